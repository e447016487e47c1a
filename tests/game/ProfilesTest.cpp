/*
 * Checks how players, high scores and records are kept in memory and in their files, and how
 * numbers and short texts are formatted. Most tests build a file byte by byte, load it, and
 * compare the profile and score globals, the files in the folder, the error log and the texts
 * meant for the player. The file names are relative, so the fixture gives every test its own
 * temporary working folder and resets the globals before and after. Failed writes are produced
 * with a process-wide size limit on atomic writes, which has to be lifted before a test can write
 * its next input file. Tests that collect message boxes install a handler that refers to a local
 * vector and remove it before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/screens/Profiles.h"
#include "platform/files/FailedSave.h"
#include "platform/window/FailedSaveBox.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "tools/ProfileWriter.h"

namespace {

namespace fs = std::filesystem;

// The files are built field by field at their offsets by the fixture writer.
namespace pw = profiletools;
using profiletools::Bytes;
using profiletools::Join;
using profiletools::Put32;
using profiletools::PutFloat;

// The length is bounded by the field's 20 bytes, so a name without a zero byte comes back as 20
// characters instead of running on into the next field.
std::string Name(const char (&name)[20])
{
    return std::string(name, strnlen(name, 20));
}

// Every test runs in a fresh working folder with the globals at their start.
class Profiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "zestprofiles-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        // The old working folder is noted before the change, because the tests use bare names such
        // as "profile.dat" that resolve against the current folder.
        mOldCwd = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(mFolder));
        // The resolver's cache is dropped after the folder change here and after the removal in
        // TearDown, so that nothing looked up in one test's folder carries over to another.
        plat::ClearResolverCache();
        ResetProfileGlobals();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own line that lifts the limit. Lifting it here
        // keeps one failure from making the writes of later tests fail too.
        plat::SetAtomicWriteLimit(SIZE_MAX);
        ResetProfileGlobals();
        // The process leaves the folder before it is removed. The error_code form of remove_all
        // reports trouble without throwing out of TearDown.
        plat::SetCurrentDirectory(mOldCwd);
        std::error_code ec;
        fs::remove_all(mFolder, ec);
        plat::ClearResolverCache();
    }

    static void WriteFile(const char* name, const Bytes& bytes)
    {
        // A failed ASSERT returns only from this helper, not from the test that called it; the
        // test is marked as failed but runs on.
        ASSERT_TRUE(plat::WriteFileAtomic(name, bytes.data(), bytes.size()));
    }
    static Bytes ReadFile(const char* name)
    {
        Bytes bytes;
        // ASSERT can only be used in functions that return void, so this reports with EXPECT and
        // still returns whatever was read.
        EXPECT_TRUE(plat::ReadWholeFile(name, bytes)) << name;
        return bytes;
    }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mFolder))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no fixed order, so the names are sorted before
        // tests compare them with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> ProfileNames()
    {
        std::vector<std::string> names;
        for (const cProfile& p : gProfiles)
            names.push_back(Name(p.name));
        return names;
    }
    // A text about the folder's files, "{folder}" standing for the folder's
    // whole path on disk: texts about files name them from the root.
    std::string InFolder(std::string text) const
    {
        // The temporary folder may be reached through a symbolic link. The canonical path is the
        // one the expected texts have to contain.
        const std::string folder = fs::canonical(mFolder).string();
        for (size_t at = text.find("{folder}"); at != std::string::npos; at = text.find("{folder}", at))
            text.replace(at, 8, folder);
        return text;
    }
    // The name in the header is left out on purpose: deleting the last player keeps that name
    // although no player matches it.
    static void ExpectNoProfiles()
    {
        EXPECT_TRUE(gProfiles.empty());
        EXPECT_EQ(gCurrentProfile, nullptr);
        EXPECT_EQ(gProfileHeader.count, 0u);
    }

    std::string mFolder;
    std::string mOldCwd;
};

// --- a new player ----------------------------------------------------------------------

TEST_F(Profiles, NewPlayerGetsTheDefaultsAndTheCurrentChoices)
{
    // The two passes give both settings opposite values and then swap them, so a new player that
    // took fixed defaults, or mixed the two up, would fail in one of the passes.
    for (bool choice : {false, true}) {
        ResetProfileGlobals();
        gFullScreen = choice;
        gCustomCursors = !choice;
        ASSERT_TRUE(AddProfile("Anna"));
        ASSERT_EQ(gProfiles.size(), 1u);
        const cProfile& p = gProfiles.front();
        // This compares addresses: the current player is the element inside gProfiles, not a copy,
        // so changes made through the pointer are the ones that get saved.
        EXPECT_EQ(gCurrentProfile, &p);
        EXPECT_EQ(Name(p.name), "Anna");
        EXPECT_EQ(p.fullScreen, choice ? 1 : 0);
        EXPECT_EQ(p.customCursors, choice ? 0 : 1);
        EXPECT_EQ(p.musicVolume, 0.5f);
        EXPECT_EQ(p.soundVolume, 0.7f);
        EXPECT_EQ(p.lives, 3);
        EXPECT_EQ(p.world, 0);
        EXPECT_EQ(p.level, 0);
        EXPECT_EQ(p.score, 0);
        EXPECT_EQ(p.stars, 0);
        EXPECT_EQ(p.firstStart, 1);
        EXPECT_EQ(p.shopIntroState, 0);
        for (int8_t shop : p.shopLevel)
            EXPECT_EQ(shop, -1);
        const uint32_t keys[7] = {37, 39, 38, 40, 32, 17, 16};  // arrows, Space, Ctrl, Shift
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(p.keys[i], keys[i]) << i;
        // All 10 * 20 = 200 level entries have to start without stars and locked.
        for (int w = 0; w < 10; ++w)
            for (int l = 0; l < 20; ++l) {
                const LevelEntry* e = p.LevelEntryAt(w, l);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->starBits, 0u);
                EXPECT_EQ(e->unlocked, 0);
            }
        EXPECT_EQ(gProfileHeader.count, 1u);
        EXPECT_EQ(Name(gProfileHeader.currentName), "Anna");
    }
}

TEST_F(Profiles, NamesAreBytesComparedExactlyAndCutTo19)
{
    ASSERT_TRUE(AddProfile("Anna"));
    EXPECT_FALSE(AddProfile("Anna"));
    EXPECT_TRUE(AddProfile("anna"));          // case makes another player
    EXPECT_TRUE(AddProfile("J\xF6rg \x80"));  // Windows-1252 bytes stay as given
    EXPECT_FALSE(AddProfile("J\xF6rg \x80"));
    EXPECT_TRUE(AddProfile("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_FALSE(AddProfile("ABCDEFGHIJKLMNOPQRS"));  // the same 19 bytes
    // The list keeps the order in which players were added, and the three refused calls left no
    // entry behind.
    EXPECT_EQ(ProfileNames(),
              (std::vector<std::string>{"Anna", "anna", "J\xF6rg \x80", "ABCDEFGHIJKLMNOPQRS"}));
    EXPECT_EQ(gProfileHeader.count, 4u);
    EXPECT_EQ(Name(gProfileHeader.currentName), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(gCurrentProfile, &gProfiles.back());

    cProfile* found = nullptr;
    ASSERT_TRUE(FindProfileByName("anna", found));
    EXPECT_EQ(found, &*std::next(gProfiles.begin()));
    // A failed search must not write to its output. The pointer starts at a real player, so either
    // a null or another player stored there would show.
    cProfile* untouched = found;
    EXPECT_FALSE(FindProfileByName("ANNA", untouched));
    EXPECT_EQ(untouched, found);
}

TEST_F(Profiles, LevelEntriesOutsideTheTableAreRefused)
{
    ASSERT_TRUE(AddProfile("Anna"));
    cProfile& p = *gCurrentProfile;
    const struct {
        int32_t world, level;
        bool valid;
    } cases[] = {
        {0, 0, true}, {9, 19, true}, {3, 7, true},
        {-1, 0, false}, {10, 0, false}, {0, -1, false}, {0, 20, false},
        {INT32_MIN, 0, false}, {0, INT32_MAX, false}, {1, -20, false},  // -20 would land on world 0
    };
    // World and level have to be checked separately. A check of the combined index alone would
    // accept world 1, level -20, since 1 * 20 - 20 = 0 is a valid index.
    for (const auto& c : cases)
        EXPECT_EQ(p.LevelEntryAt(c.world, c.level) != nullptr, c.valid) << c.world << " " << c.level;
    EXPECT_EQ(p.LevelEntryAt(3, 7), p.LevelEntryAt(3, 7));
    // Swapped arguments must give another entry: world 3, level 7 is index 3 * 20 + 7 = 67, while
    // world 7, level 3 is index 143.
    EXPECT_NE(p.LevelEntryAt(3, 7), p.LevelEntryAt(7, 3));
    // The const overload has to hand out the same entry and keep the same bounds.
    const cProfile& constant = p;
    EXPECT_EQ(constant.LevelEntryAt(3, 7), p.LevelEntryAt(3, 7));
    EXPECT_EQ(constant.LevelEntryAt(0, 20), nullptr);
}

// --- the profile file -----------------------------------------------------------------

TEST_F(Profiles, SavedFileHasTheFieldsAtTheirOffsetsAndReadsBack)
{
    gFullScreen = false;
    ASSERT_TRUE(AddProfile("Anna"));
    ASSERT_TRUE(AddProfile("B\xE9la"));
    cProfile& b = gProfiles.back();
    // Nearly every field of the second player moves away from its default, so a field written at
    // the wrong offset or left out shows up in the byte comparison below.
    b.fullScreen = 1;
    b.customCursors = 0;
    b.musicVolume = 0.25f;
    b.soundVolume = 1.0f;
    b.world = 2;
    b.maxWorld = 3;
    b.level = 17;
    b.maxLevel = 19;
    b.score = 123456;
    b.lives = -1;
    b.stars = 42;
    b.shopLevel[0] = 2;
    b.shopLevel[3] = -1;
    b.shopIntroState = 3;
    b.shopTutorialShown = 1;
    b.firstStart = 0;
    b.keys[4] = 0x5A;
    b.LevelEntryAt(0, 0)->starBits = 0x3FFFFFFF;
    b.LevelEntryAt(0, 0)->unlocked = 1;
    b.LevelEntryAt(2, 17)->starBits = 0x80000001u;
    b.LevelEntryAt(9, 19)->unlocked = 1;
    // The current player is the first again, as the player list leaves it.
    std::memcpy(gProfileHeader.currentName, "Anna", 5);
    // The current player is held twice, as this pointer and as the name in the header. The file
    // stores only the name, so both are set to agree.
    gCurrentProfile = &gProfiles.front();
    gProfileHeader.recordSize = 0;  // saving always writes 1760

    ASSERT_TRUE(SaveProfiles());

    // The expected record starts from a default one and is patched by byte offset rather than
    // through cProfile, so a change in the layout of the struct cannot alter both sides alike.
    Bytes second = pw::NewProfileRecord("B\xE9la", 0, 1);
    second[20] = 1;
    second[21] = 0;
    PutFloat(second, 24, 0.25f);
    PutFloat(second, 28, 1.0f);
    Put32(second, 32, 2);
    Put32(second, 36, 3);
    Put32(second, 40, 17);
    Put32(second, 44, 123456);
    // The -1 lives are stored as a 32-bit two's complement number, which is four bytes of 0xFF.
    Put32(second, 48, 0xFFFFFFFF);
    // The highest level is not beside the level: the level is at 40, then come the score at 44 and
    // the lives at 48, and only then this field at 52.
    Put32(second, 52, 19);
    Put32(second, 56, 42);
    second[60] = 2;
    second[63] = 0xFF;
    // The level table starts at 64 with 8 bytes an entry: four for the star bits, then the
    // unlocked byte at +4 and three reserved bytes.
    Put32(second, 64, 0x3FFFFFFF);
    second[68] = 1;
    // World 2, level 17 is entry 2 * 20 + 17 = 57, so its star bits are at 64 + 8 * 57 = 520.
    Put32(second, 64 + 8 * (2 * 20 + 17), 0x80000001u);
    // World 9, level 19 is the last entry, 199. Its unlocked byte is at 64 + 1592 + 4 = 1660, and
    // the table ends at 1664, where the shop intro state follows.
    second[64 + 8 * 199 + 4] = 1;
    second[1664] = 3;
    second[1665] = 1;
    second[1666] = 0;
    // The keys start at 1668 with four bytes each, which puts keys[4] at 1684.
    Put32(second, 1668 + 16, 0x5A);
    const Bytes expected = Join({pw::ProfileHeader(2, "Anna"), pw::NewProfileRecord("Anna", 0, 1), second});
    const Bytes written = ReadFile("profile.dat");
    // The size is asserted before the loop so that the indexing stays inside the file: 28 + 2 *
    // 1760 = 3548 bytes. Comparing byte by byte names the first offset that differs.
    ASSERT_EQ(written.size(), 28u + 2 * 1760u);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "byte " << i;
    // The atomic write must leave no temporary file beside the finished one.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"profile.dat"});

    // Emptying the globals first makes sure the values checked below come from the file and not
    // from the players still in memory.
    ResetProfileGlobals();
    ASSERT_TRUE(LoadProfiles());
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Anna", "B\xE9la"}));
    EXPECT_EQ(gCurrentProfile, &gProfiles.front());
    EXPECT_EQ(gProfileHeader.count, 2u);
    EXPECT_EQ(gProfileHeader.recordSize, 1760u);
    const cProfile& r = gProfiles.back();
    EXPECT_EQ(r.fullScreen, 1);
    EXPECT_EQ(r.musicVolume, 0.25f);
    EXPECT_EQ(r.level, 17);
    EXPECT_EQ(r.lives, -1);
    EXPECT_EQ(r.shopLevel[0], 2);
    EXPECT_EQ(r.shopLevel[1], -1);
    EXPECT_EQ(r.keys[4], 0x5Au);
    EXPECT_EQ(r.LevelEntryAt(2, 17)->starBits, 0x80000001u);
    EXPECT_EQ(r.LevelEntryAt(9, 19)->unlocked, 1);
    // What was read is written again unchanged.
    ASSERT_TRUE(SaveProfiles());
    EXPECT_EQ(ReadFile("profile.dat"), expected);
}

TEST_F(Profiles, ReservedBytesAreWrittenAsZeros)
{
    Bytes record = pw::NewProfileRecord("Anna");
    // These offsets lie in the gaps between fields: 22 and 23 before the volume at 24, 69 to 71
    // after the first entry's unlocked byte, 1667 before the keys at 1668, and 1696 to 1759 after
    // the seven keys, since 1668 + 7 * 4 = 1696.
    for (size_t at : {22u, 23u, 69u, 70u, 71u, 1667u, 1696u, 1759u})
        record[at] = 0xAB;
    WriteFile("profile.dat", Join({pw::ProfileHeader(1, "Anna"), record}));
    ASSERT_TRUE(LoadProfiles());
    ASSERT_TRUE(SaveProfiles());
    EXPECT_EQ(ReadFile("profile.dat"), Join({pw::ProfileHeader(1, "Anna"), pw::NewProfileRecord("Anna")}));
}

TEST_F(Profiles, DamagedFilesAreRefusedWithoutPlayers)
{
    const Bytes one = pw::NewProfileRecord("Anna");
    const Bytes header = pw::ProfileHeader(1, "Anna");
    // Each file breaks one rule. The record size of 1761 comes with one extra byte, so the file is
    // long enough for what it claims and is refused for the size alone. The huge count times 1760
    // does not fit in 32 bits, so a length check done in that width could wrap around.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"shorter than the header", Bytes(header.begin(), header.end() - 1)},
        {"record size 1759", Join({pw::ProfileHeader(1, "Anna", 1759), one})},
        {"record size 0", Join({pw::ProfileHeader(1, "Anna", 0), one})},
        {"record size 1761", Join({pw::ProfileHeader(1, "Anna", 1761), one, Bytes(1, 0)})},
        {"count 0", Join({pw::ProfileHeader(0, "Anna"), one})},
        {"no whole record", Join({pw::ProfileHeader(1, "Anna"), Bytes(one.begin(), one.end() - 1)})},
        {"huge count, header only", pw::ProfileHeader(0xFFFFFFFF, "Anna")},
    };
    EXPECT_FALSE(LoadProfiles());  // no file at all
    ExpectNoProfiles();
    for (const auto& c : cases) {
        // This player has to be gone after the refused load; without it, a load that returned
        // early and left the old players in place would go unnoticed.
        ASSERT_TRUE(AddProfile("left over"));  // a load starts from nothing
        WriteFile("profile.dat", c.file);
        EXPECT_FALSE(LoadProfiles()) << c.what;
        ExpectNoProfiles();
    }
}

TEST_F(Profiles, CountIsTakenOnlyAsFarAsTheFileHoldsWholeRecords)
{
    const Bytes a = pw::NewProfileRecord("Anna"), b = pw::NewProfileRecord("Bert"), c = pw::NewProfileRecord("Cleo");
    // The number of players taken is the smaller of the header's count and the whole records
    // present. A count of 5 with two records and 100 bytes of a third gives two players; a count
    // of 1 with three records gives one.
    const struct {
        uint32_t count;
        Bytes records;
        std::vector<std::string> names;
    } cases[] = {
        {5, Join({a, b}), {"Anna", "Bert"}},
        {5, Join({a, b, Bytes(c.begin(), c.begin() + 100)}), {"Anna", "Bert"}},
        {0xFFFFFFFF, Join({a}), {"Anna"}},
        {1, Join({a, b, c}), {"Anna"}},  // records beyond the count are not taken
        {3, Join({a, b, c, Bytes(7, 0xEE)}), {"Anna", "Bert", "Cleo"}},
    };
    for (const auto& k : cases) {
        WriteFile("profile.dat", Join({pw::ProfileHeader(k.count, "Bert"), k.records}));
        ASSERT_TRUE(LoadProfiles()) << k.count;
        EXPECT_EQ(ProfileNames(), k.names);
        // The header's count is corrected to the number of players really loaded, so a later save
        // does not repeat the wrong one.
        EXPECT_EQ(gProfileHeader.count, k.names.size());
    }
}

TEST_F(Profiles, CurrentPlayerComesFromTheHeaderOrIsTheFirst)
{
    const struct {
        std::string currentName;
        std::string current;
    } cases[] = {
        {"Bert", "Bert"},
        {"Cleo", "Cleo"},
        {"bert", "Anna"},  // no match: the first
        {"", "Anna"},
    };
    for (const auto& c : cases) {
        WriteFile("profile.dat", Join({pw::ProfileHeader(3, c.currentName), pw::NewProfileRecord("Anna"),
                                       pw::NewProfileRecord("Bert"), pw::NewProfileRecord("Cleo")}));
        ASSERT_TRUE(LoadProfiles());
        ASSERT_NE(gCurrentProfile, nullptr);
        EXPECT_EQ(Name(gCurrentProfile->name), c.current) << c.currentName;
        // When the stored name matches nobody, the header takes the first player's name too, which
        // keeps it in step with the pointer.
        EXPECT_EQ(Name(gProfileHeader.currentName), c.current) << c.currentName;
    }
}

TEST_F(Profiles, UnterminatedNamesEndAtTheirLastByte)
{
    Bytes header = pw::ProfileHeader(2, "");
    Bytes first = pw::NewProfileRecord("");
    Bytes second = pw::NewProfileRecord("");
    // All 20 bytes of each name field are filled, leaving no room for a terminator. Loading gives
    // the last byte up for one, so 19 characters remain.
    for (size_t i = 0; i < 20; ++i) {
        header[4 + i] = 'X';
        first[i] = 'A';
        second[i] = 'X';
    }
    WriteFile("profile.dat", Join({header, first, second}));
    ASSERT_TRUE(LoadProfiles());
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{std::string(19, 'A'), std::string(19, 'X')}));
    EXPECT_EQ(Name(gProfileHeader.currentName), std::string(19, 'X'));
    // The header's name and the second player's name are cut in the same way, so they still match
    // each other and the second player is found as current.
    EXPECT_EQ(gCurrentProfile, &gProfiles.back());
    ASSERT_TRUE(SaveProfiles());
    const Bytes saved = ReadFile("profile.dat");
    // Byte 19 of each name field must now be zero: offset 23 in the header, 47 in the first record
    // and 28 + 1760 + 19 = 1807 in the second.
    EXPECT_EQ(saved[4 + 19], 0);
    EXPECT_EQ(saved[28 + 19], 0);
    EXPECT_EQ(saved[28 + 1760 + 19], 0);
}

// --- deleting ---------------------------------------------------------------------------

TEST_F(Profiles, DeletingMakesANeighbourCurrent)
{
    // Cleo is the current player in every case, as the last one added. Deleting Bert still makes
    // Anna current, so the choice follows the deleted player's place in the list, not who was
    // current before.
    const struct {
        const char* deleted;
        const char* current;
        std::vector<std::string> left;
    } cases[] = {
        {"Bert", "Anna", {"Anna", "Cleo"}},  // the one before
        {"Cleo", "Bert", {"Anna", "Bert"}},
        {"Anna", "Bert", {"Bert", "Cleo"}},  // the first: the one after
        {"Dora", "Cleo", {"Anna", "Bert", "Cleo"}},  // unknown: nothing happens
    };
    for (const auto& c : cases) {
        ResetProfileGlobals();
        for (const char* name : {"Anna", "Bert", "Cleo"})
            ASSERT_TRUE(AddProfile(name));
        DeleteProfile(c.deleted);
        EXPECT_EQ(ProfileNames(), c.left) << c.deleted;
        ASSERT_NE(gCurrentProfile, nullptr);
        EXPECT_EQ(Name(gCurrentProfile->name), c.current) << c.deleted;
        EXPECT_EQ(Name(gProfileHeader.currentName), c.current) << c.deleted;
        EXPECT_EQ(gProfileHeader.count, c.left.size());
    }
}

TEST_F(Profiles, DeletingTheOnlyPlayerLeavesNoCurrentPlayer)
{
    ASSERT_TRUE(AddProfile("Anna"));
    // The score table is empty and 5000 would take first place, so the 0 returned below can only
    // come from there being no current player.
    gCurrentProfile->score = 5000;
    DeleteProfile("Anna");
    ExpectNoProfiles();
    EXPECT_EQ(Name(gProfileHeader.currentName), "Anna");  // kept, matching nothing
    EXPECT_EQ(SubmitHighScore(), 0);
    EXPECT_EQ(gHighScores[0].score, 0u);

    ASSERT_TRUE(SaveProfiles());
    // Saving without players writes the 28-byte header alone. Loading that file returns false,
    // because there is no player to take from it.
    EXPECT_EQ(ReadFile("profile.dat"), pw::ProfileHeader(0, "Anna"));
    EXPECT_FALSE(LoadProfiles());
    ExpectNoProfiles();

    ASSERT_TRUE(AddProfile("Bert"));  // a new player is current again
    EXPECT_EQ(gCurrentProfile, &gProfiles.front());
    EXPECT_EQ(Name(gProfileHeader.currentName), "Bert");
}

// --- failed writes ------------------------------------------------------------------

TEST_F(Profiles, FailedSaveKeepsTheOldFileAndIsReported)
{
    const Bytes old = Join({pw::ProfileHeader(1, "Anna"), pw::NewProfileRecord("Anna")});
    const Bytes oldScores = pw::HighScoreTable({{"Anna", 900}});
    WriteFile("profile.dat", old);
    WriteFile("highscore.dat", oldScores);
    ASSERT_TRUE(LoadProfiles());
    ASSERT_TRUE(LoadHighScores());
    // Bert is only in memory, so the players to save differ from the file on disk and a write that
    // slipped through would be seen.
    ASSERT_TRUE(AddProfile("Bert"));
    gCurrentProfile->score = 1000;

    // Each failure keeps the old file; the log has the failure once (the
    // same reason again says nothing new).
    std::string profileLog;
    // The whole file needs 28 + 2 * 1760 = 3548 bytes, so every limit stops it: before the first
    // byte, inside the first record, and exactly after one complete record, where a cut file would
    // look like a valid shorter one.
    for (size_t limit : {size_t(0), size_t(100), size_t(28 + 1760)}) {
        plat::SetAtomicWriteLimit(limit);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveProfiles()) << limit;
        profileLog += testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadFile("profile.dat"), old) << limit;
        // The listing also shows that the broken-off write left no temporary file behind.
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"highscore.dat", "profile.dat"})) << limit;
    }
    // The three logs are joined and the message is counted over all of them; the search goes on
    // one character after each hit.
    size_t logged = 0;
    for (size_t at = profileLog.find("profile.dat could not be written ("); at != std::string::npos;
         at = profileLog.find("profile.dat could not be written (", at + 1))
        ++logged;
    EXPECT_EQ(logged, 1u) << profileLog;

    // The new entry stays in the table; the file keeps the old one.
    plat::SetAtomicWriteLimit(30);
    testing::internal::CaptureStderr();
    // A limit of 30 stops the 240-byte table from being written, yet the place is still returned
    // because the entry went into the table in memory.
    EXPECT_EQ(SubmitHighScore(), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("highscore.dat"), std::string::npos) << log;
    EXPECT_EQ(ReadFile("highscore.dat"), oldScores);
    EXPECT_EQ(Name(gHighScores[0].name), "Bert");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"highscore.dat", "profile.dat"}));

    plat::SetAtomicWriteLimit(SIZE_MAX);
    // An earlier failure does not block saving: once the limit is lifted, the same call writes
    // both players.
    EXPECT_TRUE(SaveProfiles());
    EXPECT_EQ(ReadFile("profile.dat").size(), 28u + 2 * 1760u);
}

TEST_F(Profiles, ANameWithControlBytesDoesNotSpoilTheHighScoreFile)
{
    // A damaged profile.dat can hand over a name no one typed; the table
    // written with it must still be one the next start reads.
    ASSERT_TRUE(AddProfile("Bert"));
    // These bytes replace the "e" and the "r" of "Bert". The high score file refuses control bytes
    // in names when it is read, so they have to be replaced before the name is written.
    gCurrentProfile->name[1] = '\x01';
    gCurrentProfile->name[2] = '\x7F';
    gCurrentProfile->score = 1000;
    EXPECT_EQ(SubmitHighScore(), 1);

    // The table is emptied so that the entry checked below can only come from the file, where both
    // control bytes have become question marks.
    gHighScores = {};
    ASSERT_TRUE(LoadHighScores());
    EXPECT_EQ(gHighScoreFileCheck.state, PlayerFileState::Read);
    EXPECT_EQ(Name(gHighScores[0].name), "B??t");
    EXPECT_EQ(gHighScores[0].score, 1000u);
}

TEST_F(Profiles, AFailedSaveIsToldToThePlayerOncePerFile)
{
    std::vector<std::string> boxes;
    // The handler stores each text in a local vector instead of opening a box. It has to be taken
    // out again before the test returns, or a later message would write to a vector that is gone.
    plat::SetMessageBoxHandler([&](std::string_view text, std::string_view, uint32_t) {
        boxes.emplace_back(text);
        return plat::kIdOk;
    });
    plat::TellFailedSavesInBoxes();
    // What has already been reported is remembered across calls, so it is cleared first; otherwise
    // an earlier failure could swallow the first box expected here.
    plat::ResetFailedSaves();
    WriteFile("highscore.dat", pw::HighScoreTable({{"Anna", 900}}));
    ASSERT_TRUE(LoadHighScores());
    ASSERT_TRUE(AddProfile("Bert"));
    gCurrentProfile->score = 1000;

    testing::internal::CaptureStderr();
    // A limit of 100 bytes is below both the profile file and the 240-byte score table, so all
    // four attempts to write fail.
    plat::SetAtomicWriteLimit(100);
    EXPECT_FALSE(SaveProfiles());
    EXPECT_FALSE(SaveProfiles());
    EXPECT_EQ(SubmitHighScore(), 1);
    // A higher score enters the table again and causes a second failed write of the same file,
    // which must not bring up another box.
    gCurrentProfile->score = 2000;
    EXPECT_EQ(SubmitHighScore(), 1);
    plat::SetAtomicWriteLimit(SIZE_MAX);
    testing::internal::GetCapturedStderr();
    plat::SetMessageBoxHandler(nullptr);
    plat::ResetFailedSaves();

    // Four failed writes give two boxes, one for each file, in the order in which the files first
    // failed.
    ASSERT_EQ(boxes.size(), 2u);
    // Each named by its whole path: the player has to find the folder.
    const std::string folder = plat::GetCurrentDirectory() + "/";
    // rfind with position 0 can only match at the very start, so this is a test for the beginning
    // of the text.
    EXPECT_EQ(boxes[0].rfind(folder + "profile.dat could not be written: No space left on device.", 0), 0u)
        << boxes[0];
    EXPECT_EQ(boxes[1].rfind(folder + "highscore.dat could not be written: No space left on device.", 0), 0u)
        << boxes[1];
}

// A player's first start in a folder the game cannot write to (a full disk
// stands in for a read-only folder: the tests run where permissions stop
// nothing), and a later start there: the box names profile.dat by its whole
// path as it is on disk, folders of any script included, and says that the
// earlier file is kept only where there was one.
TEST_F(Profiles, TheFailedSaveBoxNamesTheWholePathAndKeepsOnlyAFileThatWasThere)
{
    std::vector<std::string> boxes;
    plat::SetMessageBoxHandler([&](std::string_view text, std::string_view, uint32_t) {
        boxes.emplace_back(text);
        return plat::kIdOk;
    });
    plat::TellFailedSavesInBoxes();
    // "Größe Ωμέγα 猫のゲーム", as the system spells it.
    const char* const scripts = "Gr\xC3\xB6\xC3\x9F" "e \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
                                "\xE7\x8C\xAB\xE3\x81\xAE\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
    // One setup for a failed save. The flag says whether a file is there beforehand, which decides
    // both the wording of the box and whether a file may exist afterwards.
    struct Case {
        const char* name;
        const char* folder;
        bool fileThere;
    };
    const Case cases[] = {
        {"first start, plain folder", "Games", false},
        {"first start, folder of three scripts", scripts, false},
        {"later start, plain folder", "Games", true},
        {"later start, folder of three scripts", scripts, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter puts every case under a parent folder of its own, so the second use of the
        // same folder name does not meet a file from the first.
        const fs::path folder = fs::path(mFolder) / std::to_string(++n) / c.folder;
        fs::create_directories(folder);
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.string()));
        ResetProfileGlobals();
        // Reports are given once per file, so the memory of them is cleared for each case to get
        // its own box.
        plat::ResetFailedSaves();
        const Bytes old = Join({pw::ProfileHeader(1, "Anna"), pw::NewProfileRecord("Anna")});
        if (c.fileThere)
            WriteFile("profile.dat", old);
        ASSERT_TRUE(AddProfile("Bert"));

        boxes.clear();
        testing::internal::CaptureStderr();
        // The limit goes on only now and comes off right after the save: WriteFile uses the same
        // atomic write and could not have placed the earlier file under it.
        plat::SetAtomicWriteLimit(0);
        EXPECT_FALSE(SaveProfiles());
        plat::SetAtomicWriteLimit(SIZE_MAX);
        const std::string log = testing::internal::GetCapturedStderr();

        // The expected path is taken from the disk in canonical form, since the box is to show the
        // folder as it really is and not the relative name the game opens.
        const std::string path = fs::canonical(folder).string() + "/profile.dat";
        const std::string expected =
            path + " could not be written: No space left on device.\n\n" +
            (c.fileThere ? "The file that was there before is kept as it was; what changed in this run is not saved in it."
                         : "What changed in this run is not saved.");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], expected);
        // The log words the same two outcomes differently from the box: the previous file is kept,
        // or nothing is saved.
        EXPECT_NE(log.find(path + " could not be written (No space left on device); " +
                           (c.fileThere ? "the previous file is kept" : "nothing is saved")),
                  std::string::npos)
            << log;
        // A failed first save must not leave an empty or partial file that the next start would
        // try to read.
        EXPECT_EQ(fs::exists(folder / "profile.dat"), c.fileThere);
        if (c.fileThere) {
            EXPECT_EQ(ReadFile("profile.dat"), old);
        }
    }
    plat::SetMessageBoxHandler(nullptr);
    plat::ResetFailedSaves();
}

// --- files that do not read ---------------------------------------------------------------

// A broken input the fuzz corpus keeps, by its path in the corpus.
Bytes CorpusFile(const std::string& relative)
{
    Bytes bytes;
    // A missing corpus file fails the test through EXPECT here, and the caller goes on with the
    // bytes as they are.
    EXPECT_TRUE(plat::ReadWholeFile(std::string(FUZZ_CORPUS_DIR) + "/" + relative, bytes)) << relative;
    return bytes;
}

// Standard error tells of every file the player is told of in the same
// words: each line told, up to its colon, is logged, then a semicolon.
void ExpectLoggedAsTold(const std::string& log, const std::string& told)
{
    // An empty text has no lines, so a file that read in full passes without any demand on the
    // log.
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);) {
        // The part before the first colon is shared by both texts. "profile.dat could not be read
        // in full: it is kept" for the player must appear as "profile.dat could not be read in
        // full;" in the log. A line without a colon is taken whole.
        const std::string words = line.substr(0, line.find(':'));
        EXPECT_NE(log.find(words + ";"), std::string::npos) << "told: " << line << "\nlogged: " << log;
    }
}

TEST_F(Profiles, AProfileFileThatDoesNotReadInFullIsKeptAsideWhole)
{
    const Bytes a = pw::NewProfileRecord("Anna"), b = pw::NewProfileRecord("Bert");
    Bytes five = pw::ProfileHeader(5, "Anna");
    // The file holds five full players; the case that uses it keeps 900 bytes, which is less than
    // the header and one record (28 + 1760), so nobody can be taken from it.
    for (const char* name : {"Anna", "Bert", "Cleo", "Dora", "Emil"})
        five = Join({five, pw::NewProfileRecord(name)});
    const struct {
        const char* what;
        Bytes file;
        std::vector<std::string> players;  // taken from it
        bool keptAside;
        const char* told;  // the start of what the player is told, "" nothing
    } cases[] = {
        {"one player, record size 1700", CorpusFile("fuzz_profile/one_player_record_size_1700.dat"), {}, true,
         "{folder}/profile.dat could not be read in full: it is kept as {folder}/profile.dat.bad, and the game "
         "starts without players."},
        {"random bytes", CorpusFile("fuzz_profile/random_bytes.dat"), {}, true,
         "{folder}/profile.dat could not be read in full: it is kept as {folder}/profile.dat.bad,"},
        {"three bytes", Bytes{1, 2, 3}, {}, true, "{folder}/profile.dat could not be read in full:"},
        {"count 0 and a record", Join({pw::ProfileHeader(0, "Anna"), a}), {}, true,
         "{folder}/profile.dat could not be read in full:"},
        {"five players cut in the first record", Bytes(five.begin(), five.begin() + 900), {}, true,
         "{folder}/profile.dat could not be read in full: it is kept as {folder}/profile.dat.bad, and the game "
         "starts without players."},
        {"count above the records", Join({pw::ProfileHeader(3, "Anna"), a, b}), {"Anna", "Bert"}, true,
         "{folder}/profile.dat could be read only in part: the whole file is kept as {folder}/profile.dat.bad."},
        {"a record beyond the count", Join({pw::ProfileHeader(1, "Anna"), a, b}), {"Anna"}, true,
         "{folder}/profile.dat could be read only in part:"},
        {"a tail after the records", Join({pw::ProfileHeader(2, "Anna"), a, b, Bytes(5, 7)}), {"Anna", "Bert"}, true,
         "{folder}/profile.dat could be read only in part:"},
        {"two players", Join({pw::ProfileHeader(2, "Anna"), a, b}), {"Anna", "Bert"}, false, ""},
        {"no players, as the game writes it", pw::ProfileHeader(0, "Anna"), {}, false, ""},
        {"empty", {}, {}, false, ""},
    };
    for (const auto& c : cases) {
        ResetProfileGlobals();
        std::error_code ec;
        // The folder is emptied for each case, because a copy left by the case before would push
        // the next one to a numbered name.
        for (const std::string& name : FolderNames())
            fs::remove(fs::path(mFolder) / name, ec);
        WriteFile("profile.dat", c.file);

        testing::internal::CaptureStderr();
        // The result says whether any player was loaded, not whether the file was in order: a file
        // read in part returns true and is still kept aside.
        EXPECT_EQ(LoadProfiles(), !c.players.empty()) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ProfileNames(), c.players) << c.what;
        const std::string told = UnreadPlayerFilesText();
        EXPECT_EQ(told.rfind(InFolder(c.told), 0), 0u) << c.what << ": " << told;
        // An empty prefix matches every text, so the check above proves nothing for the cases that
        // expect silence; this one makes them exact.
        EXPECT_EQ(told.empty(), c.told[0] == '\0') << c.what << ": " << told;
        ExpectLoggedAsTold(log, told);
        // The exit writes what was read or a file the game wrote itself, never
        // the nothing a damaged file gave.
        EXPECT_EQ(ProfilesWorthSaving(), !c.players.empty() || (!c.keptAside && !c.file.empty())) << c.what;
        // Saving here plays the part of the game's exit. It comes before the comparisons below to
        // show that it does not touch the copy kept aside.
        if (ProfilesWorthSaving()) {
            ASSERT_TRUE(SaveProfiles()) << c.what;
        }
        if (c.keptAside) {
            EXPECT_EQ(gProfileFileCheck.state, PlayerFileState::KeptAside) << c.what;
            EXPECT_EQ(ReadFile("profile.dat.bad"), c.file) << c.what;
            // The damaged file was moved away, not copied, so profile.dat exists again only if
            // players were taken from it and the save above wrote them.
            EXPECT_EQ(plat::FileExists("profile.dat"), !c.players.empty()) << c.what;
        } else if (!c.file.empty()) {
            // Files in good order come back byte for byte after the save. This includes the header
            // without players, whose stored name has to survive the load.
            EXPECT_EQ(ReadFile("profile.dat"), c.file) << c.what;
        }
    }
}

TEST_F(Profiles, EveryDamagedFileIsKeptBesideTheEarlierOnes)
{
    const Bytes first = CorpusFile("fuzz_profile/random_bytes.dat");
    const Bytes second = CorpusFile("fuzz_profile/one_player_record_size_1700.dat");
    WriteFile("profile.dat", first);
    EXPECT_FALSE(LoadProfiles());
    // After a refused file there is nothing worth saving until a player is added; then a new
    // profile.dat is written where the moved one used to be.
    ASSERT_TRUE(AddProfile("Anna"));  // the new-player dialog
    ASSERT_TRUE(ProfilesWorthSaving());
    ASSERT_TRUE(SaveProfiles());

    WriteFile("profile.dat", second);
    EXPECT_FALSE(LoadProfiles());
    // The second damaged file finds the plain ".bad" name taken and goes to ".bad.2", and the text
    // for the player names that copy.
    EXPECT_EQ(UnreadPlayerFilesText(), InFolder("{folder}/profile.dat could not be read in full: it is kept as "
                                                "{folder}/profile.dat.bad.2, and the game starts without players."));
    EXPECT_EQ(ReadFile("profile.dat.bad"), first);
    EXPECT_EQ(ReadFile("profile.dat.bad.2"), second);
    // There is no profile.dat in the list: the second load moved it away and nothing has been
    // saved since.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"profile.dat.bad", "profile.dat.bad.2"}));
}

TEST_F(Profiles, AFileThatCannotBeMovedAsideIsNeverWritten)
{
    // Every name either could be moved to is taken.
    for (const std::string base : {"profile.dat.bad", "highscore.dat.bad"}) {
        // The first copy has no number, so the names run "profile.dat.bad", "profile.dat.bad.2"
        // and on up to the limit. Creating an output stream is enough to make each empty file.
        for (int n = 1; n <= plat::kMaxAsideCopies; ++n)
            std::ofstream(fs::path(mFolder) / (n == 1 ? base : base + "." + std::to_string(n)));
    }
    const Bytes broken = CorpusFile("fuzz_profile/random_bytes.dat");
    WriteFile("profile.dat", broken);
    WriteFile("highscore.dat", Bytes{9, 9, 9});

    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadProfiles());
    // The two loaders differ here: the players' one returns false when it has no player to offer,
    // while the scores' one returns true because the file was there.
    EXPECT_TRUE(LoadHighScores());
    EXPECT_EQ(gProfileFileCheck.state, PlayerFileState::Stuck);
    EXPECT_EQ(gHighScoreFileCheck.state, PlayerFileState::Stuck);
    // Both files are told of in one text, the players first and the scores after a line break.
    EXPECT_EQ(UnreadPlayerFilesText(),
              InFolder("{folder}/profile.dat could not be read in full nor moved aside: it is left as it is, and "
                       "the players of this run are not saved.\n"
                       "{folder}/highscore.dat could not be read in full nor moved aside: it is left as it is, and "
                       "the high scores of this run are not saved."));

    ASSERT_TRUE(AddProfile("Anna"));
    gCurrentProfile->score = 100;
    // A file that could not be moved is still the only copy of its data, so saving is refused for
    // the rest of the run although nothing would stop the write itself.
    EXPECT_FALSE(SaveProfiles());
    EXPECT_EQ(SubmitHighScore(), 1);  // in the table, not in the file
    const std::string log = testing::internal::GetCapturedStderr();
    ExpectLoggedAsTold(log, UnreadPlayerFilesText());
    // Besides the reasons given at loading, each refused write is logged under the file's own
    // path.
    EXPECT_NE(log.find(InFolder("{folder}/profile.dat is not written")), std::string::npos) << log;
    EXPECT_NE(log.find(InFolder("{folder}/highscore.dat is not written")), std::string::npos) << log;
    EXPECT_EQ(ReadFile("profile.dat"), broken);
    EXPECT_EQ(ReadFile("highscore.dat"), (Bytes{9, 9, 9}));
}

TEST_F(Profiles, AHighScoreFileOfAnotherSizeIsKeptAsideWholeBeforeTheNextEntry)
{
    // The table is ten entries of 24 bytes, 240 in all. Cutting it at 30 bytes leaves Anna's entry
    // whole and six bytes of Bert's name, which counts as read in part.
    const Bytes table = pw::HighScoreTable({{"Anna", 300}, {"Bert", 200}});
    const struct {
        const char* what;
        Bytes file;
        uint32_t firstScore;  // as the table takes it
        const char* told;
    } cases[] = {
        {"the table", table, 300, ""},
        {"cut after one entry", Bytes(table.begin(), table.begin() + 30), 300,
         "{folder}/highscore.dat could be read only in part: the whole file is kept as {folder}/highscore.dat.bad."},
        {"three bytes", Bytes{1, 2, 3}, 0,
         "{folder}/highscore.dat could not be read in full: it is kept as {folder}/highscore.dat.bad, and the high "
         "scores start empty."},
        {"a tail after the table", Join({table, Bytes(60, 0x55)}), 300,
         "{folder}/highscore.dat could be read only in part:"},
    };
    for (const auto& c : cases) {
        ResetProfileGlobals();
        std::error_code ec;
        for (const std::string& name : FolderNames())
            fs::remove(fs::path(mFolder) / name, ec);
        WriteFile("highscore.dat", c.file);
        testing::internal::CaptureStderr();
        const bool loaded = LoadHighScores();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << c.what;
        EXPECT_EQ(gHighScores[0].score, c.firstScore) << c.what;
        const std::string told = UnreadPlayerFilesText();
        EXPECT_EQ(told.rfind(InFolder(c.told), 0), 0u) << c.what << ": " << told;
        EXPECT_EQ(told.empty(), c.told[0] == '\0') << c.what << ": " << told;
        ExpectLoggedAsTold(log, told);

        ASSERT_TRUE(AddProfile("Zoe"));
        gCurrentProfile->score = 1000;
        // 1000 beats every score in these files, so the entry takes first place and the file is
        // sure to be written.
        EXPECT_EQ(SubmitHighScore(), 1) << c.what;
        // The new file has the full size whatever the length of the one it replaces.
        EXPECT_EQ(ReadFile("highscore.dat").size(), 240u) << c.what;
        if (c.told[0] != '\0') {
            // The copy must still hold every original byte after the new table is written,
            // including the bytes the table had no use for.
            EXPECT_EQ(ReadFile("highscore.dat.bad"), c.file) << c.what;
        } else {
            EXPECT_FALSE(plat::FileExists("highscore.dat.bad")) << c.what;
        }
    }
}

// --- high scores ------------------------------------------------------------------------

using Table = std::vector<std::pair<std::string, uint32_t>>;

TEST_F(Profiles, HighScoreTakesThePlaceOfTheFirstEntryItBeats)
{
    const Table full = {{"A", 1000}, {"B", 900}, {"C", 800}, {"D", 700}, {"E", 600},
                        {"F", 500}, {"G", 400}, {"H", 300}, {"I", 200}, {"J", 100}};
    // Places count from 1, and 0 means the score did not get in. An entry is passed only by a
    // higher score: 30 against 40, 30, 30, 10 lands in place 4, after both equal ones. In the full
    // table 650 first beats 600, takes place 5 and pushes the last entry out.
    const struct {
        const char* what;
        Table before;
        int32_t score;
        int32_t place;
        Table after;  // empty when nothing may change
    } cases[] = {
        {"empty table", {}, 50, 1, {{"Zoe", 50}}},
        {"below four entries", {{"A", 40}, {"B", 30}, {"C", 20}, {"D", 10}}, 5, 5,
         {{"A", 40}, {"B", 30}, {"C", 20}, {"D", 10}, {"Zoe", 5}}},
        {"between, ties stay above", {{"A", 40}, {"B", 30}, {"C", 30}, {"D", 10}}, 30, 4,
         {{"A", 40}, {"B", 30}, {"C", 30}, {"Zoe", 30}, {"D", 10}}},
        {"best of all", {{"A", 40}, {"B", 30}}, 41, 1, {{"Zoe", 41}, {"A", 40}, {"B", 30}}},
        {"full: the tenth drops out", full, 650, 5,
         {{"A", 1000}, {"B", 900}, {"C", 800}, {"D", 700}, {"Zoe", 650},
          {"E", 600}, {"F", 500}, {"G", 400}, {"H", 300}, {"I", 200}}},
        {"full: equal to the tenth", full, 100, 0, {}},
        {"full: below the tenth", full, 99, 0, {}},
        {"score 0", {}, 0, 0, {}},
        // The table is unsigned, as the file stores it.
        {"negative score", {{"A", 40}}, -1, 1, {{"Zoe", 0xFFFFFFFF}, {"A", 40}}},
    };
    for (const auto& c : cases) {
        ResetProfileGlobals();
        // Resetting the globals clears the memory only; the file of the case before has to be
        // deleted, or the check that nothing was written could not work.
        plat::DeleteFile("highscore.dat");
        const Bytes before = pw::HighScoreTable(c.before);
        // For an empty table no file is made, so a score that does not get in must leave the
        // folder without one.
        if (!c.before.empty()) {
            WriteFile("highscore.dat", before);
            ASSERT_TRUE(LoadHighScores()) << c.what;
        }
        ASSERT_TRUE(AddProfile("Zoe"));
        // The profile's score is signed and the table's is not, so -1 becomes 0xFFFFFFFF there and
        // stands above any other score.
        gCurrentProfile->score = c.score;
        EXPECT_EQ(SubmitHighScore(), c.place) << c.what;
        if (c.place == 0) {
            // Nothing written, nothing changed.
            EXPECT_EQ(plat::FileExists("highscore.dat"), !c.before.empty()) << c.what;
            if (!c.before.empty()) {
                EXPECT_EQ(ReadFile("highscore.dat"), before) << c.what;
            }
            for (size_t i = 0; i < 10; ++i) {
                EXPECT_EQ(gHighScores[i].score, i < c.before.size() ? c.before[i].second : 0u) << c.what;
            }
            continue;
        }
        EXPECT_EQ(ReadFile("highscore.dat"), pw::HighScoreTable(c.after)) << c.what;
        // All ten entries are compared, so the ones past the expected list must be empty and not
        // hold remains of the shifting.
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(Name(gHighScores[i].name), i < c.after.size() ? c.after[i].first : "") << c.what << " " << i;
            EXPECT_EQ(gHighScores[i].score, i < c.after.size() ? c.after[i].second : 0u) << c.what << " " << i;
        }
    }
}

TEST_F(Profiles, ShiftingStopsAtTheFirstEmptyEntry)
{
    // An emptied entry in the middle: it is filled, and what lies below it
    // stays where it is. No file the game reads has such a gap, so the
    // table is set in memory.
    const Table withGap = {{"A", 40}, {"B", 30}, {"", 0}, {"D", 10}};
    for (size_t i = 0; i < withGap.size(); ++i) {
        std::strcpy(gHighScores[i].name, withGap[i].first.c_str());
        gHighScores[i].score = withGap[i].second;
    }
    ASSERT_TRUE(AddProfile("Zoe"));
    gCurrentProfile->score = 35;
    // 35 first beats B, in the second entry. B moves down into the gap in the third, which ends
    // the shifting, so D stays fourth instead of moving to fifth.
    EXPECT_EQ(SubmitHighScore(), 2);
    EXPECT_EQ(ReadFile("highscore.dat"), pw::HighScoreTable({{"A", 40}, {"Zoe", 35}, {"B", 30}, {"D", 10}}));
}

TEST_F(Profiles, HighScoreFileIsReadOverAnEmptyTable)
{
    EXPECT_FALSE(LoadHighScores());  // missing
    WriteFile("highscore.dat", {});
    EXPECT_FALSE(LoadHighScores());  // empty

    // A short file fills the start of the table; the rest is empty.
    Bytes shortFile = pw::HighScoreTable({{"Anna", 300}, {"Bert", 200}});
    // The first entry takes 24 bytes and Bert's name 20 more, which leaves two of the four bytes
    // of his score. The low byte comes first and 200 fits in it, so the missing upper bytes, being
    // zero, do not change the value.
    shortFile.resize(24 + 22);  // Bert's name and half of his score
    WriteFile("highscore.dat", shortFile);
    ASSERT_TRUE(LoadHighScores());
    EXPECT_EQ(Name(gHighScores[0].name), "Anna");
    EXPECT_EQ(gHighScores[0].score, 300u);
    EXPECT_EQ(Name(gHighScores[1].name), "Bert");
    EXPECT_EQ(gHighScores[1].score, 200u);  // the low bytes made it
    for (size_t i = 2; i < 10; ++i)
        EXPECT_EQ(gHighScores[i].score, 0u);

    // A long file gives its first 240 bytes.
    Bytes longFile = pw::HighScoreTable({{"Anna", 300}, {"B", 90}, {"C", 80}, {"D", 70}, {"E", 60},
                                         {"F", 50}, {"G", 40}, {"H", 30}, {"I", 20}, {std::string(19, 'N'), 7}});
    // The 60 added bytes lie behind the 240 of the table and must not reach any entry.
    longFile.resize(300, 0x55);
    WriteFile("highscore.dat", longFile);
    ASSERT_TRUE(LoadHighScores());
    // The last entry is the one to look at: its 19 characters and terminator fill the name field
    // exactly, right before the end of the part that is read.
    EXPECT_EQ(Name(gHighScores[9].name), std::string(19, 'N'));
    EXPECT_EQ(gHighScores[9].score, 7u);
}

// 240 bytes that no run of the game wrote, in the shape the fuzzing found:
// a fixed stream of arbitrary bytes.
Bytes ArbitraryTable()
{
    Bytes bytes(240);
    // The start value is fixed, so the bytes are the same in every run. The unsigned arithmetic
    // wraps modulo 2^32, and the top byte is used because the low bits of such a generator repeat
    // after short cycles.
    uint32_t state = 0x2604'4903u;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return bytes;
}

TEST_F(Profiles, AHighScoreTableTheGameCannotHaveWrittenIsKeptAsideUnread)
{
    const Bytes good = pw::HighScoreTable({{"Anna", 300}, {"Bert", 200}, {"Carl", 100}});
    // Returns a copy of the good table with some bytes replaced from the given offset; the good
    // table itself stays unchanged for the other cases.
    auto with = [&good](size_t at, std::initializer_list<uint8_t> patch) {
        Bytes bytes = good;
        std::copy(patch.begin(), patch.end(), bytes.begin() + long(at));
        return bytes;
    };
    Bytes unterminated = good;
    // Bytes 24 to 43 are the whole name field of the second entry, so no zero is left to end the
    // name.
    std::fill(unterminated.begin() + 24, unterminated.begin() + 44, uint8_t('N'));
    Bytes tooHigh = good;
    // The second score is at 24 + 20 = 44. Setting it to 301 puts it just one above the 300 before
    // it, which breaks the falling order.
    Put32(tooHigh, 24 + 20, 301);
    Bytes lowBelowEmpty = pw::HighScoreTable({{"Anna", 300}, {"", 0}, {"Carl", 100}});
    // The file is 300 bytes long, but its first 240 are already not a valid table, so it is
    // refused as a whole instead of being read in part like other long files.
    Bytes longUnterminated = Join({unterminated, Bytes(60, 0)});
    const struct {
        const char* what;
        Bytes file;
    } refused[] = {
        {"arbitrary bytes", ArbitraryTable()},
        {"a name with no terminator", unterminated},
        {"a control byte in a name", with(1, {0x01})},
        {"a tab in a name", with(24 + 2, {'\t'})},
        {"a delete byte in a name", with(48, {0x7F})},
        {"a score above the one before", tooHigh},
        {"a score below an empty entry", lowBelowEmpty},
        {"a long file whose table is not the game's", longUnterminated},
    };
    for (const auto& c : refused) {
        ResetProfileGlobals();
        std::error_code ec;
        for (const std::string& name : FolderNames())
            fs::remove(fs::path(mFolder) / name, ec);
        WriteFile("highscore.dat", c.file);
        EXPECT_TRUE(LoadHighScores()) << c.what;  // there, and dealt with
        // Nothing from a refused table may be used, not even the entries before the bad one, which
        // would have been readable.
        for (const HighScoreEntry& entry : gHighScores) {
            EXPECT_EQ(entry.score, 0u) << c.what;
            EXPECT_EQ(Name(entry.name), "") << c.what;
        }
        EXPECT_EQ(UnreadPlayerFilesText(), InFolder("{folder}/highscore.dat could not be read in full: it is kept as "
                                                    "{folder}/highscore.dat.bad, and the high scores start empty."))
            << c.what;
        EXPECT_EQ(ReadFile("highscore.dat.bad"), c.file) << c.what;

        ASSERT_TRUE(AddProfile("Zoe"));
        gCurrentProfile->score = 50;
        // A score of 50 comes first only if the table is really empty: the readable entries of the
        // patched files hold 100 and more.
        EXPECT_EQ(SubmitHighScore(), 1) << c.what;
        EXPECT_EQ(ReadFile("highscore.dat"), pw::HighScoreTable({{"Zoe", 50}})) << c.what;
        EXPECT_EQ(ReadFile("highscore.dat.bad"), c.file) << c.what;
    }

    // What the game itself may have written reads: equal scores, names in
    // a code page's upper half, anything after a name's terminator, empty
    // entries after the filled ones, scores of any size in order.
    Bytes afterTerminator = good;
    // "Anna" ends with the zero at offset 4, so offsets 5 and 19 are inside the name field but
    // behind the terminator, where even a control byte is no reason to refuse the file.
    afterTerminator[5] = 0x07;
    afterTerminator[19] = 0xFF;
    const struct {
        const char* what;
        Bytes file;
    } read[] = {
        {"ties", pw::HighScoreTable({{"A", 30}, {"B", 30}, {"C", 30}})},
        {"upper-half bytes", pw::HighScoreTable({{"Zo\xEB", 30}, {"\x80\xFF", 20}})},
        {"bytes after the terminator", afterTerminator},
        {"large scores", pw::HighScoreTable({{"A", 0xFFFFFFFFu}, {"B", 0x88E0'0000u}, {"C", 1}})},
        {"a full table", pw::HighScoreTable({{"A", 10}, {"B", 9}, {"C", 8}, {"D", 7}, {"E", 6},
                                             {"F", 5}, {"G", 4}, {"H", 3}, {"I", 2}, {"J", 1}})},
    };
    for (const auto& c : read) {
        ResetProfileGlobals();
        std::error_code ec;
        for (const std::string& name : FolderNames())
            fs::remove(fs::path(mFolder) / name, ec);
        WriteFile("highscore.dat", c.file);
        EXPECT_TRUE(LoadHighScores()) << c.what;
        EXPECT_EQ(UnreadPlayerFilesText(), "") << c.what;
        // The first score is put together from bytes 20 to 23, lowest first. The top byte is made
        // unsigned before its shift by 24, since a value of 128 or more would otherwise reach the
        // sign bit of an int.
        EXPECT_EQ(gHighScores[0].score, uint32_t(c.file[20] | c.file[21] << 8 | c.file[22] << 16 | uint32_t(c.file[23]) << 24))
            << c.what;
        EXPECT_FALSE(plat::FileExists("highscore.dat.bad")) << c.what;
    }
}

// --- record file ---------------------------------------------------------------------

TEST_F(Profiles, RecordFileTakesWholeRecordsOnly)
{
    EXPECT_FALSE(LoadRecordFile());
    // A record is 32 bytes and a remainder is dropped: 70 bytes give two records and leave six
    // over. A file of 10 bytes holds no record but still loads, unlike a missing one.
    const struct {
        size_t size;
        size_t records;
    } cases[] = {{10, 0}, {32, 1}, {70, 2}, {96, 3}};
    for (const auto& c : cases) {
        Bytes file(c.size);
        for (size_t i = 0; i < c.size; ++i)
            file[i] = uint8_t(i);
        WriteFile("record.dat", file);
        ASSERT_TRUE(LoadRecordFile()) << c.size;
        ASSERT_EQ(gRecords.size(), c.records) << c.size;
        if (c.records > 1) {
            // Each byte holds its own offset, so the second record has to begin with 32; any other
            // value would mean the records were split at the wrong place.
            EXPECT_EQ(gRecords[1][0], 32);
        }
    }
    ClearRecords();
    EXPECT_TRUE(gRecords.empty());
}

// --- text ----------------------------------------------------------------------------------

TEST(FormatThousands, GroupsTheDigitsAndPutsTheSignInFront)
{
    // The signs are tested with group sizes in mind: -100 must not become "-,100". INT32_MIN has
    // no positive counterpart in 32 bits, so turning the sign around in that type would not give
    // its digits.
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {1000, "1,000"}, {999, "999"}, {0, "0"}, {7, "7"}, {100000, "100,000"},
        {1234567, "1,234,567"}, {INT32_MAX, "2,147,483,647"},
        {-1, "-1"}, {-100, "-100"}, {-999, "-999"}, {-1000, "-1,000"}, {-123456, "-123,456"},
        {INT32_MIN, "-2,147,483,648"},
    };
    for (const auto& c : cases) {
        char out[32];
        // The buffer is filled with a letter first, so a missing terminator shows as extra
        // characters in the comparison instead of being hidden by a zero that was already there.
        std::memset(out, 'x', sizeof out);
        FormatThousands(c.value, out);
        EXPECT_STREQ(out, c.text) << c.value;
    }
}

TEST(FormatString64, CutsLongTextsAndAlwaysTerminates)
{
    char out[64];
    FormatString64(out, "%s-%d", "level", 12);
    EXPECT_STREQ(out, "level-12");
    // The temporary string lives until the end of the full statement, so its pointer is valid
    // during the call. Of its 100 characters 63 fit, and the last of the 64 bytes is for the
    // terminator.
    FormatString64(out, "%s", std::string(100, 'a').c_str());
    EXPECT_EQ(std::string(out), std::string(63, 'a'));
}

} // namespace
