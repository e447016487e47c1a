/*
 * Checks how a level's collision lines travel between a file and a grid, from the path made out of
 * the map's name, through encoding and parsing, to LoadCollisionGrid. The expected bytes come from
 * the clntools writer, so the game's encoder and parser are held against a second builder of the
 * format. The loading tests share a fixture that gives each test its own temporary folder and
 * grid. They check three things together: the result code, what the grid holds afterwards, and
 * which files lie in the folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "world/collision/CollisionFile.h"
#include "world/collision/CollisionGrid.h"
#include "tests/platform/TempFolder.h"
#include "tools/ClnWriter.h"

using clntools::ClnLayout;
using clntools::ClnLine;
using testutil::TempFolder;

namespace {

ClnLine MakeLine(float x1, float y1, float x2, float y2, int32_t value, uint8_t flags)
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

// The third line carries extremes through the format: a huge and an infinite coordinate, the
// lowest value and all flag bits. Infinity equals itself, so the tests can compare fields with
// EXPECT_EQ, which a NaN would always fail.
const std::vector<ClnLine>& ThreeLines()
{
    static const std::vector<ClnLine> lines = {
        MakeLine(-300, 10, 300, 10, 7, kLineSolid),
        MakeLine(0.25f, -400.5f, 0, 10, -123456, kLineOutline | kLineHero),
        MakeLine(1e30f, std::numeric_limits<float>::infinity(), 5, 5, INT32_MIN, 0xFF),
    };
    return lines;
}

// A failed read is reported but does not stop the test, because ASSERT macros cannot be used in a
// function that returns a value.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::ReadWholeFile(path, bytes)) << path;
    return bytes;
}

class CollisionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.Path().empty());
        // The cache is not part of the fixture, so whatever an earlier test left in it would
        // otherwise carry over into this one.
        plat::ClearResolverCache();
    }

    TempFolder mFolder;
    cCollisionGrid mGrid;
};

// The ending is matched in any case but written as lower case ".cln", and the rest of the path
// keeps its spelling and slashes. Just the last ".map" counts: "levels/a.map.map" keeps its first
// one, and a folder named "x.map" is left alone. A path without that ending comes back unchanged.
TEST(CollisionFilePathTest, OnlyATrailingMapBecomesCln)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DATA\\MAPS\\map1-1.map", "DATA\\MAPS\\map1-1.cln"},
        {"levels/a.map.map", "levels/a.map.cln"},
        {"x.map/level.map", "x.map/level.cln"},
        {"DATA\\MAPS\\MAP2-3.MAP", "DATA\\MAPS\\MAP2-3.cln"},
        {"maps/x.map.bak", "maps/x.map.bak"},
        {"test", "test"},
        {".map", ".cln"},
        {"map", "map"},
        {"", ""},
    };
    for (const auto& [map, cln] : cases)
        EXPECT_EQ(CollisionFilePath(map), cln) << map;
}

// A file is a 5-byte header, one version byte and a 4-byte count, followed by 21 bytes per line:
// four floats, the 4-byte value at offset 16 and the flags at offset 20. Three lines therefore
// take 5 + 3 * 21 = 68 bytes.
TEST(CollisionFileCodecTest, EncodedBytesAreTheWritersBytes)
{
    std::vector<cCollisionLine> lines;
    for (const ClnLine& l : ThreeLines()) {
        cCollisionLine line;
        line.x1 = l.x1;
        line.y1 = l.y1;
        line.x2 = l.x2;
        line.y2 = l.y2;
        line.value = l.value;
        line.flags = l.flags;
        lines.push_back(line);
    }
    const std::vector<uint8_t> bytes = EncodeCollisionFile(lines);
    EXPECT_EQ(bytes, clntools::BuildCln(ThreeLines()));
    ASSERT_EQ(bytes.size(), 5u + 3u * 21u);
    // Version, count, then the first record's x1 (-300.0f = 0xC3960000).
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{3, 3, 0, 0, 0, 0x00, 0x00, 0x96, 0xC3}));
    EXPECT_EQ(bytes[5 + 16], 7);   // value, low byte first
    EXPECT_EQ(bytes[5 + 20], kLineSolid);
    EXPECT_EQ(EncodeCollisionFile({}), (std::vector<uint8_t>{3, 0, 0, 0, 0}));
}

TEST(CollisionFileCodecTest, ParseRefusesHeadersAndCountsThatDoNotFit)
{
    const std::vector<uint8_t> good = clntools::BuildCln(ThreeLines());
    std::vector<cCollisionLine> lines(1);
    EXPECT_FALSE(ParseCollisionFile(nullptr, 0, lines));
    EXPECT_TRUE(lines.empty());
    // Each proper prefix, 0 to 67 of the 68 bytes, has to be refused, wherever the cut falls. The
    // vector gets one element before each call, so finding it empty proves that a refusal clears
    // the output.
    for (size_t size = 0; size < good.size(); ++size) {
        lines.resize(1);
        EXPECT_FALSE(ParseCollisionFile(good.data(), size, lines)) << size;
        EXPECT_TRUE(lines.empty()) << size;
    }
    ASSERT_TRUE(ParseCollisionFile(good.data(), good.size(), lines));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].y1, -400.5f);
    EXPECT_EQ(lines[2].value, INT32_MIN);
    EXPECT_EQ(lines[2].flags, 0xFF);
}

// --- loading -----------------------------------------------------------------------------

TEST_F(CollisionFileTest, LinesAreReadIntoTheGrid)
{
    ASSERT_TRUE(clntools::WriteCln(mFolder / "level.cln", ThreeLines()));
    ASSERT_EQ(LoadCollisionGrid(mFolder / "level.map", mGrid, 1000, 1000), CollisionFileResult::Loaded);
    ASSERT_EQ(mGrid.mLines.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ClnLine& want = ThreeLines()[i];
        const cCollisionLine& got = mGrid.mLines[i];
        EXPECT_EQ(got.x1, want.x1) << i;
        EXPECT_EQ(got.y1, want.y1) << i;
        EXPECT_EQ(got.x2, want.x2) << i;
        EXPECT_EQ(got.y2, want.y2) << i;
        EXPECT_EQ(got.value, want.value) << i;
        EXPECT_EQ(got.flags, want.flags) << i;
        // The stamp is not stored in the file; a loaded line starts at 0, as one that no query has
        // met.
        EXPECT_EQ(got.stamp, 0u) << i;
    }
    EXPECT_EQ(mGrid.mColumns, 4);
    EXPECT_EQ(mGrid.mRows, 4);
    // Row 2, columns 0 to 3; column 2, rows 0 to 2; columns and rows 2 to 3
    // (the huge and infinite end point lies in the last cell).
    EXPECT_EQ(mGrid.mEntryCount, 4u + 3u + 4u);
    // The file is only read.
    EXPECT_EQ(ReadBytes(mFolder / "level.cln"), clntools::BuildCln(ThreeLines()));
}

TEST_F(CollisionFileTest, MissingFileIsCreatedAsItsFiveBytes)
{
    mGrid.mLines.resize(2);  // whatever the grid held before is dropped
    EXPECT_EQ(LoadCollisionGrid(mFolder / "level.map", mGrid, 1000, 1000), CollisionFileResult::Created);
    EXPECT_TRUE(mGrid.mLines.empty());
    EXPECT_EQ(mGrid.mCells.size(), 16u);
    EXPECT_EQ(ReadBytes(mFolder / "level.cln"), (std::vector<uint8_t>{3, 0, 0, 0, 0}));
    // The map file itself never exists here, so loading needs just its path. The listing also
    // shows that writing leaves no temporary file behind.
    EXPECT_EQ(testutil::ListNames(mFolder.Path()), (std::vector<std::string>{"level.cln"}));
    // Later loads read the same empty result.
    EXPECT_EQ(LoadCollisionGrid(mFolder / "level.map", mGrid, 1000, 1000), CollisionFileResult::Loaded);
    EXPECT_TRUE(mGrid.mLines.empty());
}

// Without a ".map" ending the given name is itself the collision file, and a map of size 0 x 0 is
// still accepted.
TEST_F(CollisionFileTest, PathWithoutMapUsesThePathItself)
{
    EXPECT_EQ(LoadCollisionGrid(mFolder / "test", mGrid, 0, 0), CollisionFileResult::Created);
    EXPECT_EQ(ReadBytes(mFolder / "test"), (std::vector<uint8_t>{3, 0, 0, 0, 0}));
}

TEST_F(CollisionFileTest, FileSpelledInAnotherCaseIsReadNotWritten)
{
    ASSERT_TRUE(plat::CreateDirectory(mFolder / "Maps"));
    ASSERT_TRUE(clntools::WriteCln(mFolder / "Maps/Level1.CLN", ThreeLines()));
    EXPECT_EQ(LoadCollisionGrid(mFolder.Path() + "\\MAPS\\level1.map", mGrid, 1000, 1000),
              CollisionFileResult::Loaded);
    EXPECT_EQ(mGrid.mLines.size(), 3u);
    // The listing would show a second "level1.cln" if the loader had missed the existing file and
    // created its own.
    EXPECT_EQ(testutil::ListNames(mFolder / "Maps"), (std::vector<std::string>{"Level1.CLN"}));
    EXPECT_EQ(testutil::ListNames(mFolder.Path()), (std::vector<std::string>{"Maps"}));
}

TEST_F(CollisionFileTest, WriteFailureIsReported)
{
    EXPECT_EQ(LoadCollisionGrid(mFolder / "no-such-folder/level.map", mGrid, 1000, 1000),
              CollisionFileResult::WriteFailed);
    EXPECT_TRUE(mGrid.mLines.empty());
    EXPECT_EQ(mGrid.mCells.size(), 16u);  // the level still gets its empty grid
    EXPECT_TRUE(testutil::ListNames(mFolder.Path()).empty());
}

// The size is checked before the file is looked for, so nothing is created. Unlike the other
// failures tested here, this one leaves the grid without cells.
TEST_F(CollisionFileTest, NegativeMapSizeIsRefusedWithoutTouchingTheFile)
{
    EXPECT_EQ(LoadCollisionGrid(mFolder / "level.map", mGrid, -1, 1000), CollisionFileResult::BadMapSize);
    EXPECT_TRUE(mGrid.mCells.empty());
    EXPECT_TRUE(testutil::ListNames(mFolder.Path()).empty());
}

struct BadFileCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST_F(CollisionFileTest, BadFilesAreRefusedAndKept)
{
    const std::vector<uint8_t> good = clntools::BuildCln(ThreeLines());
    // Writes a header count that is independent of the records behind it. withCount(3, 2) promises
    // 68 bytes but supplies 5 + 2 * 21 = 47.
    auto withCount = [](int32_t count, size_t records) {
        ClnLayout layout;
        layout.declaredCount = count;
        return clntools::BuildCln(std::vector<ClnLine>(ThreeLines().begin(), ThreeLines().begin() + records),
                                  layout);
    };
    const BadFileCase cases[] = {
        {"empty", {}},
        {"header cut short", {3, 0, 0, 0}},
        {"last record cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"count above the records", withCount(3, 2)},
        {"negative count", withCount(-1, 1)},
        {"most negative count", withCount(INT32_MIN, 0)},
        {"huge count", withCount(INT32_MAX, 3)},
    };
    // Grid and file name are reused from case to case. A file of zero bytes counts as bad, not as
    // missing, so it is not replaced by a new empty one.
    for (const BadFileCase& c : cases) {
        const std::string path = mFolder / "bad.cln";
        ASSERT_TRUE(plat::WriteFileAtomic(path, c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(LoadCollisionGrid(mFolder / "bad.map", mGrid, 1000, 1000), CollisionFileResult::BadFile)
            << c.name;
        EXPECT_TRUE(mGrid.mLines.empty()) << c.name;
        EXPECT_EQ(mGrid.mEntryCount, 0u) << c.name;
        EXPECT_EQ(mGrid.mCells.size(), 16u) << c.name;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;  // never written over
    }
}

TEST_F(CollisionFileTest, LinesFillingMoreThanTheGridTakesAreRefused)
{
    // Corner to corner of a 1024 x 1024 grid: five such lines are too many.
    const std::vector<ClnLine> lines(5, MakeLine(-1e9f, -1e9f, 1e9f, 1e9f, 0, kLineSolid));
    ASSERT_TRUE(clntools::WriteCln(mFolder / "big.cln", lines));
    // The file parses; it is the grid that refuses the lines, and the loader reports this as
    // BadFile too. 262143 / 256 + 1 gives 1024 cells a side, so five lines need 5 * 2^20 entries.
    EXPECT_EQ(LoadCollisionGrid(mFolder / "big.map", mGrid, 262143, 262143), CollisionFileResult::BadFile);
    EXPECT_TRUE(mGrid.mLines.empty());
}

// Too few bytes make a file bad, but extra ones after the last counted record do not, nor does a
// version other than 3.
TEST_F(CollisionFileTest, VersionByteAndTrailingBytesAreNotLookedAt)
{
    ClnLayout layout;
    layout.version = 9;
    std::vector<uint8_t> bytes = clntools::BuildCln(ThreeLines(), layout);
    bytes.push_back(0xAB);
    bytes.push_back(0xCD);
    ASSERT_TRUE(plat::WriteFileAtomic(mFolder / "odd.cln", bytes.data(), bytes.size()));
    EXPECT_EQ(LoadCollisionGrid(mFolder / "odd.map", mGrid, 1000, 1000), CollisionFileResult::Loaded);
    EXPECT_EQ(mGrid.mLines.size(), 3u);
}

} // namespace
