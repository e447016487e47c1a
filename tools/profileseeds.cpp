// profileseeds FOLDER: writes the seed inputs of the player-file fuzz targets
// into FOLDER/fuzz_profile and FOLDER/fuzz_highscore, each a small valid file
// or a typical way of being broken.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/ProfileWriter.h"

namespace {

using namespace profiletools;

bool gOk = true;

void Write(const std::string& path, const Bytes& bytes)
{
    if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "profileseeds: cannot write %s\n", path.c_str());
        gOk = false;
    }
}

// A player well into the game: a later world, shop items, stars on levels,
// other keys.
Bytes Played(const std::string& name)
{
    Bytes b = NewProfileRecord(name, 0, 1);
    Put32(b, 32, 2);       // world
    Put32(b, 36, 2);       // maxWorld
    Put32(b, 40, 5);       // level
    Put32(b, 44, 45210);   // score
    Put32(b, 52, 6);       // maxLevel
    Put32(b, 56, 17);      // stars
    b[60] = 1;
    b[62] = 0;
    Put32(b, 64, 0x7);            // stars of world 1, level 1
    b[64 + 4] = 1;
    Put32(b, 64 + 8 * 45, 0x3FFFFFFF);  // world 3, level 6
    b[1664] = 3;
    b[1665] = 1;
    b[1666] = 0;
    Put32(b, 1668 + 16, 'X');
    return b;
}

void ProfileSeeds(const std::string& dir)
{
    const Bytes anna = NewProfileRecord("Anna");
    const Bytes bert = Played("Bert");
    Write(dir + "/two_players.dat", Join({ProfileHeader(2, "Bert"), anna, bert}));
    Write(dir + "/one_player.dat", Join({ProfileHeader(1, "Anna"), anna}));
    Write(dir + "/no_current_match.dat", Join({ProfileHeader(2, "Nobody"), anna, bert}));
    Write(dir + "/count_zero.dat", Join({ProfileHeader(0, "Anna"), anna}));
    Write(dir + "/count_above_records.dat", Join({ProfileHeader(7, "Anna"), anna, bert}));
    Write(dir + "/wrong_record_size.dat", Join({ProfileHeader(1, "Anna", 1700), anna}));
    Bytes cut = Join({ProfileHeader(2, "Bert"), anna, bert});
    cut.resize(cut.size() - 900);
    Write(dir + "/cut_short.dat", cut);
    const Bytes fullHeader = ProfileHeader(1, "Anna");
    Write(dir + "/header_cut.dat", Bytes(fullHeader.begin(), fullHeader.begin() + 20));

    // Names without a terminator, and a world and level far outside the
    // table of level entries.
    Bytes header = ProfileHeader(1, "");
    Bytes wild = Played("");
    for (size_t i = 0; i < 20; ++i) {
        header[4 + i] = 'Q';
        wild[i] = 'Q';
    }
    Put32(wild, 32, 0x7FFFFFFF);
    Put32(wild, 40, 0xFFFFFFEC);  // -20
    Write(dir + "/unterminated_wild.dat", Join({header, wild}));
}

void HighScoreSeeds(const std::string& dir)
{
    Write(dir + "/full.dat", HighScoreTable({{"Anna", 90000}, {"Bert", 81000}, {"Cleo", 70500}, {"Dora", 64000},
                                             {"Emil", 50000}, {"Fred", 42000}, {"Gina", 30000}, {"Hugo", 22000},
                                             {"Iris", 10000}, {"Jan", 1500}}));
    Write(dir + "/four.dat", HighScoreTable({{"Anna", 3000}, {"Bert", 3000}, {"J\xF6rg", 2000}, {"Cleo", 10}}));
    Bytes cut = HighScoreTable({{"Anna", 3000}, {"Bert", 2000}});
    cut.resize(30);
    Write(dir + "/cut_short.dat", cut);
    Bytes hole = HighScoreTable({{"Anna", 3000}, {"", 0}, {"Bert", 20}, {"Cleo", 0xFFFFFFFF}});
    for (size_t i = 0; i < 20; ++i)
        hole[24 * 9 + i] = 'Z';
    Put32(hole, 24 * 9 + 20, 5);
    hole.resize(260, 0x41);
    Write(dir + "/hole_unterminated_long.dat", hole);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: profileseeds FOLDER\n");
        return 2;
    }
    const std::string profiles = std::string(argv[1]) + "/fuzz_profile";
    const std::string scores = std::string(argv[1]) + "/fuzz_highscore";
    plat::CreateDirectory(profiles);
    plat::CreateDirectory(scores);
    ProfileSeeds(profiles);
    HighScoreSeeds(scores);
    return gOk ? 0 : 1;
}
