/*
 * Exercises the collision grid from the bottom up: Setup divides the map into cells, SetLines
 * enters each line into the cells its end points span, and box queries walk those cells. The cells
 * share one pool of pointers into mLines, and a query number stamped on the lines keeps a line
 * that lies in several cells from being met twice. Setup has to succeed before lines can be
 * entered. The last tests use object boxes to switch outline lines off and on and to find a
 * flagged object by one of its edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "world/collision/CollisionGrid.h"
#include "world/objects/Dynamic.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PtrArray.h"
#include "tests/world/WorldFixture.h"
#include "tests/world/LineKit.h"

using worldtest::WorldTest;

namespace {

using worldtest::CollisionLineOf;

// The cells (column, row) that hold the line, in row order.
std::vector<std::pair<int32_t, int32_t>> CellsOf(const cCollisionGrid& grid, const cCollisionLine* line)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t row = 0; row < grid.mRows; ++row) {
        for (int32_t column = 0; column < grid.mColumns; ++column) {
            uint32_t count = 0;
            cCollisionLine* const* lines = grid.CellLines(column, row, count);
            for (uint32_t i = 0; i < count; ++i) {
                // Compared by address, so two lines with equal coordinates stay apart. A line
                // entered twice in one cell would be listed twice and fail the comparison with
                // Block.
                if (lines[i] == line)
                    cells.emplace_back(column, row);
            }
        }
    }
    return cells;
}

// Both ranges include their ends, and the order is that of CellsOf, row by row, so the two results
// can be compared directly.
std::vector<std::pair<int32_t, int32_t>> Block(int32_t c0, int32_t c1, int32_t r0, int32_t r1)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t row = r0; row <= r1; ++row)
        for (int32_t column = c0; column <= c1; ++column)
            cells.emplace_back(column, row);
    return cells;
}

// How often each line of the grid is met by one query over the box.
std::vector<int> Visits(cCollisionGrid& grid, const float min[2], const float max[2], bool includeOff = false)
{
    std::vector<int> visits(grid.mLines.size(), 0);
    // The callback gets a reference into mLines, so its distance from the start of the vector is
    // the line's number. The grid cannot be const here, because a query stamps the lines it meets.
    grid.ForEachLineInBox(min, max, includeOff,
                          [&](cCollisionLine& line) { ++visits[static_cast<size_t>(&line - grid.mLines.data())]; });
    return visits;
}

// --- sizes -------------------------------------------------------------------------------

struct SizeCase {
    int32_t width, height;
    bool ok;
    // These are all 0 when the size is refused.
    int32_t columns, rows, totalWidth, totalHeight, halfWidth, halfHeight;
};

// A side gets size / 256 + 1 cells: 1000 gives 3 + 1 = 4, hence a total of 1024 and a half of 512,
// while 255 gives 1 and 256 already gives 2. The limit is 1024 cells a side, so 262144, which
// would need 1025, is refused. One bad side is enough to refuse the whole map.
TEST(CollisionGridTest, CellsPerMapSize)
{
    const SizeCase cases[] = {
        {1000, 1000, true, 4, 4, 1024, 1024, 512, 512},
        {0, 0, true, 1, 1, 256, 256, 128, 128},
        {255, 256, true, 1, 2, 256, 512, 128, 256},
        {262143, 262143, true, 1024, 1024, 262144, 262144, 131072, 131072},  // the largest grid taken
        {262144, 262143, false, 0, 0, 0, 0, 0, 0},
        {-1, 100, false, 0, 0, 0, 0, 0, 0},
        {100, -256, false, 0, 0, 0, 0, 0, 0},
        {INT32_MAX, INT32_MAX, false, 0, 0, 0, 0, 0, 0},
    };
    for (const SizeCase& c : cases) {
        cCollisionGrid grid;
        EXPECT_EQ(grid.Setup(c.width, c.height), c.ok) << c.width << " x " << c.height;
        EXPECT_EQ(grid.mColumns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(grid.mRows, c.rows);
        EXPECT_EQ(grid.mTotalWidth, c.totalWidth);
        EXPECT_EQ(grid.mTotalHeight, c.totalHeight);
        EXPECT_EQ(grid.mHalfWidth, c.halfWidth);
        EXPECT_EQ(grid.mHalfHeight, c.halfHeight);
        EXPECT_EQ(grid.mCells.size(), static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows));
        // The cell size holds even after a refused Setup.
        EXPECT_EQ(grid.mCellWidth, 256);
        EXPECT_EQ(grid.mCellHeight, 256);
    }
}

// The map is centred on the origin, so a cell is (v + 512) / 256, clamped to 0 to 3. For example,
// -257 gives 255 / 256 = 0, -256 gives 256 / 256 = 1, and 512 gives 4, which is clamped to 3. The
// coordinates are 64 bits wide, and half the maximum leaves room for adding the 512.
TEST(CollisionGridTest, CoordinatesOutsideTheMapGoToTheEdgeCells)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));  // 4 x 4 cells, half 512
    const std::pair<int64_t, int32_t> cases[] = {
        {-1000000, 0}, {-513, 0}, {-512, 0}, {-257, 0}, {-256, 1}, {-1, 1}, {0, 2},
        {255, 2},      {256, 3},  {511, 3},  {512, 3},  {10000, 3}, {INT64_MAX / 2, 3},
    };
    for (const auto& [v, cell] : cases) {
        EXPECT_EQ(grid.ColumnOf(v), cell) << v;
        EXPECT_EQ(grid.RowOf(v), cell) << v;
    }
}

// --- lines in cells --------------------------------------------------------------------------

TEST(CollisionGridTest, LineAcrossTheMapLiesInEveryCellItCrosses)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    ASSERT_TRUE(grid.SetLines({CollisionLineOf(-300, 10, 300, 10)}));
    // Row (10 + 512) / 256 = 2, columns 212 / 256 = 0 to 812 / 256 = 3.
    EXPECT_EQ(CellsOf(grid, &grid.mLines[0]), Block(0, 3, 2, 2));
    EXPECT_EQ(grid.mEntryCount, 4u);
    EXPECT_EQ(grid.mPool.size(), 4u);
}

struct LineCellCase {
    cCollisionLine line;
    int32_t c0, c1, r0, r1;
};

// A line is entered by its end points alone, in whichever order they come. For the diagonal, -400
// gives 112 / 256 = 0 and 100 gives 612 / 256 = 2, while 10 gives 522 / 256 = 2. That makes 3 x 3
// = 9 entries, so a query may be handed a line that does not cross the cell asked about.
TEST(CollisionGridTest, LineCellsCoverTheBoxOfItsEndCells)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const LineCellCase cases[] = {
        // A diagonal holds every cell of its bounding box, also those it misses.
        {CollisionLineOf(-400, -400, 100, 10), 0, 2, 0, 2},
        {CollisionLineOf(100, 10, -400, -400), 0, 2, 0, 2},
        // End points beyond the map's edges go to the edge cells.
        {CollisionLineOf(-5000, 600, 5000, 600), 0, 3, 3, 3},
        {CollisionLineOf(0, -9000, 0, 9000), 2, 2, 0, 3},
        // Rounded to the nearest unit, ties to even: -256.5 and -255.5 both
        // become -256 (column 1); -256.6 becomes -257 (column 0).
        {CollisionLineOf(-256.5f, 0, -255.5f, 0), 1, 1, 2, 2},
        {CollisionLineOf(-256.6f, 0, -256.6f, 0), 0, 0, 2, 2},
        // Huge and non-finite coordinates are clamped (a NaN counts as 0).
        {CollisionLineOf(-kInf, kNaN, 1e30f, 5), 0, 3, 2, 2},
        {CollisionLineOf(kNaN, kInf, kNaN, -kInf), 2, 2, 0, 3},
    };
    for (const LineCellCase& c : cases) {
        cCollisionGrid grid;
        ASSERT_TRUE(grid.Setup(1000, 1000));
        ASSERT_TRUE(grid.SetLines({c.line}));
        EXPECT_EQ(CellsOf(grid, &grid.mLines[0]), Block(c.c0, c.c1, c.r0, c.r1))
            << c.line.x1 << "," << c.line.y1 << " - " << c.line.x2 << "," << c.line.y2;
        // With a single line in the grid, the entry count is the area of its block, each cell
        // counted once.
        EXPECT_EQ(grid.mEntryCount, static_cast<uint32_t>((c.c1 - c.c0 + 1) * (c.r1 - c.r0 + 1)));
    }
}

TEST(CollisionGridTest, CellsShareOnePoolInCellOrder)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    ASSERT_TRUE(grid.SetLines({CollisionLineOf(-300, 10, 300, 10), CollisionLineOf(0, 0, 10, 10), CollisionLineOf(0, -400, 0, 10)}));
    EXPECT_EQ(grid.mEntryCount, 4u + 1u + 3u);
    uint32_t next = 0;
    for (const cCollisionCell& cell : grid.mCells) {
        // The start of an empty cell is not checked, as there is nothing to read from it. For the
        // others it must be the sum of the counts before it, which leaves no gaps or overlaps in
        // the pool.
        if (cell.count != 0) {
            EXPECT_EQ(cell.first, next);
        }
        next += cell.count;
    }
    EXPECT_EQ(next, grid.mEntryCount);
    // Cell (2, 2) holds all three, in line order.
    uint32_t count = 0;
    cCollisionLine* const* lines = grid.CellLines(2, 2, count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(lines[0], &grid.mLines[0]);
    EXPECT_EQ(lines[1], &grid.mLines[1]);
    EXPECT_EQ(lines[2], &grid.mLines[2]);
    // Columns run from 0 to 3, so 4 lies outside. The count still holds 3 from the call above and
    // must be set back to 0.
    EXPECT_EQ(grid.CellLines(4, 0, count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(CollisionGridTest, TooManyCellEntriesAreRefused)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(262143, 262143));  // 1024 x 1024 cells
    // Each line from corner to corner lies in all 2^20 cells; five are more
    // than the 2^22 entries a grid takes.
    const cCollisionLine across = CollisionLineOf(-200000, -200000, 200000, 200000);
    // Five lines need 5 * 1048576 = 5242880 entries, more than the 4194304 allowed. The refusal
    // drops all the lines instead of keeping those that fit.
    EXPECT_FALSE(grid.SetLines(std::vector<cCollisionLine>(5, across)));
    EXPECT_TRUE(grid.mLines.empty());
    EXPECT_TRUE(grid.mPool.empty());
    EXPECT_EQ(grid.mEntryCount, 0u);
    // The cells survive the refusal, so the same grid takes a smaller set without another Setup.
    EXPECT_TRUE(grid.SetLines({across}));
    EXPECT_EQ(grid.mEntryCount, 1u << 20);

    // Setup was not called, so there is no cell to put a line in; an empty set needs none and
    // succeeds.
    cCollisionGrid noCells;
    EXPECT_FALSE(noCells.SetLines({across}));
    EXPECT_TRUE(noCells.SetLines({}));
}

// --- queries ---------------------------------------------------------------------------------

struct BoxCase {
    float min[2], max[2];
    int32_t c0, c1, r0, r1;
};

// Queries round differently from lines, which go to the nearest unit. In the first case the top
// -256.5 is raised to -256, row 1, and the bottom -0.5 to 0, row 2. In the second case the right
// side -0.5 is lowered to -1, which is column 511 / 256 = 1; rounding it up would have added
// column 2.
TEST(CollisionGridTest, QueryBoxFloorsColumnsAndCeilsRows)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    const BoxCase cases[] = {
        {{-512.5f, -256.5f}, {511.9f, -0.5f}, 0, 3, 1, 2},
        {{-256.5f, -257.0f}, {-0.5f, -256.0f}, 0, 1, 0, 1},
        {{0, 0}, {0, 0}, 2, 2, 2, 2},
        {{-1e30f, -1e30f}, {1e30f, 1e30f}, 0, 3, 0, 3},
    };
    for (const BoxCase& c : cases) {
        int32_t c0, c1, r0, r1;
        grid.BoxCells(c.min, c.max, c0, c1, r0, r1);
        EXPECT_EQ(c0, c.c0) << c.min[0] << "," << c.min[1];
        EXPECT_EQ(c1, c.c1) << c.min[0] << "," << c.min[1];
        EXPECT_EQ(r0, c.r0) << c.min[0] << "," << c.min[1];
        EXPECT_EQ(r1, c.r1) << c.min[0] << "," << c.min[1];
    }
}

TEST(CollisionGridTest, QueryMeetsEachLineOnceAndPassesOverSwitchedOffLines)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    ASSERT_TRUE(grid.SetLines({CollisionLineOf(-300, 10, 300, 10), CollisionLineOf(-400, -400, 400, 400, kLineOff | kLineOutline),
                               CollisionLineOf(-500, -500, -490, -490)}));
    const float min[2] = {-500, -500};
    const float max[2] = {500, 500};
    // The first line lies in 4 cells and the second in all 16, yet each may be counted once at
    // most. The second is passed over until the caller asks for switched-off lines.
    EXPECT_EQ(Visits(grid, min, max), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(Visits(grid, min, max, true), (std::vector<int>{1, 1, 1}));
    // A box over one cell meets only the lines of that cell.
    const float cellMin[2] = {300, 300};
    const float cellMax[2] = {310, 310};
    // 300 gives (300 + 512) / 256 = 3, so the query reads cell (3, 3), which holds just the
    // diagonal.
    EXPECT_EQ(Visits(grid, cellMin, cellMax, true), (std::vector<int>{0, 1, 0}));
    // Lines take the query's number.
    EXPECT_EQ(grid.mLines[1].stamp, grid.mQueryStamp);
    EXPECT_NE(grid.mLines[0].stamp, grid.mQueryStamp);
}

TEST(CollisionGridTest, QueryStampWrapClearsTheLinesStamps)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    ASSERT_TRUE(grid.SetLines({CollisionLineOf(-300, 10, 300, 10), CollisionLineOf(-300, -300, 300, 300)}));
    const float min[2] = {-500, -500};
    const float max[2] = {500, 500};
    // The counter is about to wrap, and the lines still carry the number of
    // an old query that the wrapped counter is about to reuse.
    grid.mQueryStamp = UINT32_MAX;
    grid.mLines[0].stamp = 1;
    grid.mLines[1].stamp = 1;
    // The counter goes from its maximum to 1. Without clearing the stamps, both lines would look
    // as if this query had already met them. The number 0 is left out, since it is the stamp of a
    // freshly loaded line.
    EXPECT_EQ(Visits(grid, min, max), (std::vector<int>{1, 1}));
    EXPECT_EQ(grid.mQueryStamp, 1u);
    EXPECT_EQ(Visits(grid, min, max), (std::vector<int>{1, 1}));
    EXPECT_EQ(grid.mQueryStamp, 2u);
}

TEST(CollisionGridTest, QueriesOnAGridWithoutCellsMeetNothing)
{
    cCollisionGrid grid;
    EXPECT_FALSE(grid.Setup(-5, 5));
    const float min[2] = {-10, -10};
    const float max[2] = {10, 10};
    int met = 0;
    grid.ForEachLineInBox(min, max, true, [&](cCollisionLine&) { ++met; });
    EXPECT_EQ(met, 0);
    // Starts at a value other than 0 to show that the call sets the count even when it returns
    // null.
    uint32_t count = 7;
    EXPECT_EQ(grid.CellLines(0, 0, count), nullptr);
    EXPECT_EQ(count, 0u);
}

// --- switching outline lines off and on ------------------------------------------------------

using CollisionOutlineTest = WorldTest;

// A 20 x 20 object at (100, 50) with its box above its position: outline
// (90, 30), (90, 50), (110, 50), (110, 30), (110, 30).
void PlaceBox(cDynamic& object)
{
    object.mPosition[0] = 100;
    object.mPosition[1] = 50;
    // The left side is 100 - 10 = 90 and the top is 50 - 20 = 30. With a size of 20 the box ends
    // at 110 and 50, so the position is the middle of its bottom edge.
    object.mBoxOffset[0] = -10;
    object.mBoxOffset[1] = -20;
    object.mSize[0] = 20;
    object.mSize[1] = 20;
}

TEST_F(CollisionOutlineTest, CollisionBoxIsTheWorldBoxAndOutline)
{
    cDynamic object;
    PlaceBox(object);
    const cCollisionBox box = GetObjectCollisionBox(object);
    EXPECT_EQ(box.min[0], 90);
    EXPECT_EQ(box.min[1], 30);
    EXPECT_EQ(box.max[0], 110);
    EXPECT_EQ(box.max[1], 50);
    // The fifth point repeats the fourth, not the first. The step between them has no length, and
    // the top edge is the one that leads from the last point back to the first.
    const float outline[5][2] = {{90, 30}, {90, 50}, {110, 50}, {110, 30}, {110, 30}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(box.outline[k][0], outline[k][0]) << k;
        EXPECT_EQ(box.outline[k][1], outline[k][1]) << k;
    }
}

TEST_F(CollisionOutlineTest, OnlyOutlineLinesThatMatchAnEdgeAreSwitched)
{
    cDynamic object;
    PlaceBox(object);
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    ASSERT_TRUE(grid.SetLines({
        CollisionLineOf(110, 30, 90, 30, kLineOutline),               // 0: top edge (point 4 to 0)
        CollisionLineOf(90, 50, 90, 30, kLineOutline | kLineSolid),   // 1: left edge, reversed
        CollisionLineOf(90, 50, 110, 50, kLineSolid),                 // 2: bottom edge, not an outline line
        CollisionLineOf(95, 30, 105, 30, kLineOutline),               // 3: inside the box, not an edge
        CollisionLineOf(110, 50, 110, 30.001f, kLineOutline),         // 4: almost the right edge
        CollisionLineOf(110, 50, 110, 30, kLineOutline | kLineIcy),   // 5: right edge
    }));
    DisableCollisionUnder(grid, object);
    const uint8_t off[] = {kLineOff, kLineOff, 0, 0, 0, kLineOff};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(grid.mLines[i].flags & kLineOff, off[i]) << "line " << i;
    // Just the off bit changes; the line's other flags have to survive being switched off and on
    // again.
    EXPECT_EQ(grid.mLines[5].flags, kLineOutline | kLineIcy | kLineOff);

    // A line switched off by something else stays off unless it is an edge.
    grid.mLines[3].flags |= kLineOff;
    EnableCollisionInBox(grid, GetObjectCollisionBox(object));
    const uint8_t after[] = {0, 0, 0, kLineOff, 0, 0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(grid.mLines[i].flags & kLineOff, after[i]) << "line " << i;
    EXPECT_EQ(grid.mLines[1].flags, kLineOutline | kLineSolid);
}

// The box and its outline are tested separately. Raising min[1] to 31 leaves the outline as it
// was, so the line still matches the top edge at y = 30, but the box no longer reaches it and the
// line stays off.
TEST_F(CollisionOutlineTest, SwitchingOnNeedsTheBoxToMeetTheLine)
{
    cDynamic object;
    PlaceBox(object);
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    ASSERT_TRUE(grid.SetLines({CollisionLineOf(110, 30, 90, 30, kLineOutline | kLineOff)}));
    cCollisionBox box = GetObjectCollisionBox(object);
    box.min[1] = 31;  // the box no longer reaches the top edge
    EnableCollisionInBox(grid, box);
    EXPECT_NE(grid.mLines[0].flags & kLineOff, 0);
    box.min[1] = 30;  // touching counts
    EnableCollisionInBox(grid, box);
    EXPECT_EQ(grid.mLines[0].flags & kLineOff, 0);
}

TEST_F(CollisionOutlineTest, FlaggedObjectIsFoundByOneOfItsEdges)
{
    // This object has the same box as the flagged one and comes before it in the list, so a search
    // that ignored the flag would return it first.
    cDynamic plain;
    PlaceBox(plain);
    cDynamic flagged;
    PlaceBox(flagged);
    flagged.mOwnProto.mFlags = kProtoFindable;
    cDynamic elsewhere;
    PlaceBox(elsewhere);
    elsewhere.mPosition[0] = 300;
    elsewhere.mOwnProto.mFlags = kProtoFindable;

    cPtrArray<cInstance> objects;
    // Object lists can hold null entries, and the search has to step over them.
    PtrArrayPush<cInstance>(objects, nullptr);
    PtrArrayPush<cInstance>(objects, &plain);
    PtrArrayPush<cInstance>(objects, &elsewhere);
    PtrArrayPush<cInstance>(objects, &flagged);

    // The bottom edge is given from right to left, against the direction of the outline, and must
    // still match.
    const float bottom[4] = {110, 50, 90, 50};
    EXPECT_EQ(FindFlaggedObjectAt(objects, bottom), &flagged);
    // With its position at 300, the other object has its right edge at 310, so the coordinates
    // decide between two objects that both carry the flag.
    const float right[4] = {310, 30, 310, 50};
    EXPECT_EQ(FindFlaggedObjectAt(objects, right), &elsewhere);
    // This piece lies on the top edge, but its ends are not corners of the box, so it finds
    // nothing.
    const float inside[4] = {95, 30, 105, 30};
    EXPECT_EQ(FindFlaggedObjectAt(objects, inside), nullptr);
    // The edge still matches, but the flag is read at the time of the search, so clearing it hides
    // the object at once.
    flagged.mOwnProto.mFlags = 0;
    EXPECT_EQ(FindFlaggedObjectAt(objects, bottom), nullptr);
}

} // namespace
