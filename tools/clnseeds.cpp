// clnseeds FOLDER: writes the seed inputs of the ".cln" fuzz target into
// FOLDER/fuzz_cln, each a small valid file or a typical way of being broken.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/ClnWriter.h"

namespace {

using clntools::ClnLayout;
using clntools::ClnLine;

bool gOk = true;

ClnLine Line(float x1, float y1, float x2, float y2, int32_t value, uint8_t flags)
{
    ClnLine line;
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
    line.value = value;
    line.flags = flags;
    return line;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "clnseeds: cannot write %s\n", path.c_str());
        gOk = false;
    }
}

ClnLayout Counted(int32_t count)
{
    ClnLayout layout;
    layout.declaredCount = count;
    return layout;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: clnseeds FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/fuzz_cln";
    plat::CreateDirectory(dir);

    // A floor with a one-way ledge, a wall, an icy slope and the four edges
    // of a breakable block (outline lines, one switched off).
    const std::vector<ClnLine> level = {
        Line(-1900, 1400, 1900, 1400, 0, 0x01),   Line(-600, 900, -200, 900, 0, 0x00),
        Line(-1900, -1400, -1900, 1400, 0, 0x03), Line(200, 1200, 900, 1000, 42, 0x05),
        Line(1000, 600, 1064, 600, 0, 0x09),      Line(1064, 600, 1064, 664, 0, 0x09),
        Line(1064, 664, 1000, 664, 0, 0x19),      Line(1000, 664, 1000, 600, -1, 0x09),
    };
    Write(dir + "/level.cln", clntools::BuildCln(level));
    Write(dir + "/empty.cln", clntools::BuildCln({}));

    std::vector<uint8_t> cut = clntools::BuildCln(level);
    cut.resize(cut.size() - 10);
    Write(dir + "/cut_short.cln", cut);
    Write(dir + "/count_above_records.cln", clntools::BuildCln(level, Counted(9)));
    Write(dir + "/negative_count.cln", clntools::BuildCln({level[0]}, Counted(-1)));

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Write(dir + "/huge_coordinates.cln",
          clntools::BuildCln({Line(-inf, nan, 1e30f, 5, 0, 0x01), Line(nan, nan, nan, nan, 0, 0x01),
                              Line(-3e38f, -3e38f, 3e38f, 3e38f, 0, 0x40), Line(0, 0, 0, 0, 0, 0x01)}));

    std::vector<uint8_t> trailing = clntools::BuildCln({level[0]});
    trailing.insert(trailing.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    Write(dir + "/trailing_bytes.cln", trailing);
    Write(dir + "/header_cut.cln", {3, 1, 0});
    return gOk ? 0 : 1;
}
