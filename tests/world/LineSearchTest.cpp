// The line search of moving objects (cCollisionGrid::ForEachLineMeetingBox)
// and the contacts Move takes from it, against plain searches over all lines
// on seeded random levels: the same lines in the same order, and so the same
// contacts in the same order, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "world/collision/CollisionGrid.h"
#include "world/collision/Contact.h"
#include "world/objects/Kinematic.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/collision/SweptCollision.h"
#include "tests/world/WorldFixture.h"
#include "tests/world/LineKit.h"

// A namespace of its own: the test programs are built in batches of files.
namespace linesearchtest {
namespace {

using worldtest::WorldTest;

// A small generator of its own, so that the levels are the same everywhere.
class Random {
public:
    explicit Random(uint32_t seed) : mState(seed * 2654435761u + 1u) {}
    uint32_t Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() >> 8) / 16777216.0f; }
    int32_t Int(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    bool Chance(int32_t percent) { return static_cast<int32_t>(Next() % 100u) < percent; }

private:
    uint32_t mState;
};

using worldtest::CollisionLineOf;

uint8_t RandomFlags(Random& random)
{
    uint8_t flags = random.Chance(70) ? kLineSolid : 0;
    if (random.Chance(30))
        flags |= kLineHero;
    if (random.Chance(8))
        flags |= kLineOutline | kLineOff;
    return flags;
}

// A coordinate on a cell or band edge of a grid of the given half size, or a
// hair beside one, where rounding and clamping decide.
float NearEdge(Random& random, int32_t half, float span)
{
    const float step = random.Chance(50) ? 256.0f : 32.0f;
    const float edge = std::floor(random.Range(-span, span) / step) * step + static_cast<float>(half % 256);
    const float hairs[] = {0.0f, 0.5f, -0.5f, 0.25f, -0.75f, 1e-3f, -1e-3f};
    return edge + hairs[random.Next() % 7];
}

// Bumpy floors, long lines and walls across cells, a crowded patch of more
// than 64 lines in one cell, lines on cell and band edges, lines beyond the
// map, points, and a few of huge or non-finite coordinates.
std::vector<cCollisionLine> RandomLevel(Random& random, int32_t mapSize)
{
    const float span = static_cast<float>(mapSize) * 0.6f;
    const int32_t half = (mapSize / 256 + 1) * 128;
    std::vector<cCollisionLine> lines;
    for (int32_t floor = random.Int(1, 4); floor > 0; --floor) {
        float x = random.Range(-span, span);
        float y = random.Range(-span, span);
        for (int32_t k = random.Int(5, 60); k > 0; --k) {
            const float nx = x + random.Range(2.0f, 40.0f);
            const float ny = random.Chance(40) ? y : y + random.Range(-12.0f, 12.0f);
            lines.push_back(CollisionLineOf(x, y, nx, ny, RandomFlags(random)));
            x = nx;
            y = ny;
        }
    }
    for (int32_t k = random.Int(0, 12); k > 0; --k) {
        const float x = random.Range(-span, span);
        const float y = random.Range(-span, span);
        lines.push_back(CollisionLineOf(x, y, x + random.Range(-600, 600), y + random.Range(-600, 600), RandomFlags(random)));
    }
    for (int32_t k = random.Int(0, 6); k > 0; --k) {
        const float x = random.Range(-span, span);
        const float y = random.Range(-span, span);
        lines.push_back(CollisionLineOf(x, y, x, y - random.Range(10, 400), RandomFlags(random)));
    }
    if (random.Chance(60)) {
        const float cx = random.Range(-span, span);
        const float cy = random.Range(-span, span);
        for (int32_t k = random.Int(60, 150); k > 0; --k) {
            const float x = cx + random.Range(-60, 60);
            const float y = cy + random.Range(-60, 60);
            lines.push_back(CollisionLineOf(x, y, x + random.Range(-30, 30), y + random.Range(-30, 30), RandomFlags(random)));
        }
    }
    for (int32_t k = random.Int(0, 20); k > 0; --k) {
        const float x = NearEdge(random, half, span);
        const float y = NearEdge(random, half, span);
        const bool across = random.Chance(50);
        lines.push_back(CollisionLineOf(x, y, across ? NearEdge(random, half, span) : x + random.Range(-3, 3),
                             across ? y : NearEdge(random, half, span), RandomFlags(random)));
    }
    for (int32_t k = random.Int(0, 3); k > 0; --k) {
        const float x = random.Range(-span, span);
        const float y = random.Range(-span, span);
        lines.push_back(CollisionLineOf(x, y, x, y, RandomFlags(random)));
    }
    if (random.Chance(30)) {
        const float far = static_cast<float>(mapSize) * 2.0f;
        lines.push_back(CollisionLineOf(-far, far, -far + 50, far, kLineSolid));
        lines.push_back(CollisionLineOf(far, -far, far + 10, -far - 80, 0));
    }
    if (random.Chance(20)) {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        lines.push_back(CollisionLineOf(-1e30f, 0, 1e30f, 5, kLineSolid));
        lines.push_back(CollisionLineOf(0, -inf, 10, 10, kLineSolid));
        lines.push_back(CollisionLineOf(nan, 0, 10, 10, kLineSolid));
        lines.push_back(CollisionLineOf(5, 5, 20, nan, 0));
    }
    // The line order is the grid's order within a cell: mix the kinds.
    for (size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[random.Next() % i]);
    return lines;
}

bool MeetsInside(const cCollisionLine& line, const float min[2], const float max[2])
{
    const float lineMin[2] = {line.x1 < line.x2 ? line.x1 : line.x2, line.y1 < line.y2 ? line.y1 : line.y2};
    const float lineMax[2] = {line.x1 < line.x2 ? line.x2 : line.x1, line.y1 < line.y2 ? line.y2 : line.y1};
    return lineMin[0] < max[0] && lineMax[0] > min[0] && lineMin[1] < max[1] && lineMax[1] > min[1];
}

// The plain search: every switched-on line of the level that shares a cell
// with the box and whose box meets the box's inside, ordered as the cell walk
// meets them: by the first shared cell row by row, then by line order.
std::vector<const cCollisionLine*> ReferenceSearch(const cCollisionGrid& grid, const float min[2],
                                                   const float max[2])
{
    struct Found {
        int32_t row, column;
        size_t index;
    };
    std::vector<Found> found;
    if (grid.mCells.empty())
        return {};
    int32_t c0, c1, r0, r1;
    grid.BoxCells(min, max, c0, c1, r0, r1);
    for (size_t i = 0; i < grid.mLines.size(); ++i) {
        const cCollisionLine& line = grid.mLines[i];
        int32_t lc0, lc1, lr0, lr1;
        grid.LineCells(line, lc0, lc1, lr0, lr1);
        if ((line.flags & kLineOff) != 0 || lc1 < c0 || lc0 > c1 || lr1 < r0 || lr0 > r1 || !MeetsInside(line, min, max))
            continue;
        found.push_back({std::max(lr0, r0), std::max(lc0, c0), i});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.row != b.row ? a.row < b.row : a.column != b.column ? a.column < b.column : a.index < b.index;
    });
    std::vector<const cCollisionLine*> lines;
    for (const Found& f : found)
        lines.push_back(&grid.mLines[f.index]);
    return lines;
}

std::vector<const cCollisionLine*> FastSearch(const cCollisionGrid& grid, const float min[2], const float max[2])
{
    std::vector<const cCollisionLine*> lines;
    grid.ForEachLineMeetingBox(min, max, [&](cCollisionLine& line) { lines.push_back(&line); });
    return lines;
}

// The general cell walk, filtered by the same box test.
std::vector<const cCollisionLine*> CellWalkSearch(cCollisionGrid& grid, const float min[2], const float max[2])
{
    std::vector<const cCollisionLine*> lines;
    grid.ForEachLineInBox(min, max, false, [&](cCollisionLine& line) {
        if (MeetsInside(line, min, max))
            lines.push_back(&line);
    });
    return lines;
}

// A query box: mostly small ones about a line's end or a cell or band edge,
// some large, flat or empty, a few out of the map or not finite.
void RandomBox(Random& random, const cCollisionGrid& grid, float min[2], float max[2])
{
    const float span = static_cast<float>(grid.mHalfWidth) * 1.2f;
    float x, y;
    const int32_t kind = random.Int(0, 9);
    if (kind <= 4 && !grid.mLines.empty()) {
        const cCollisionLine& line = grid.mLines[random.Next() % grid.mLines.size()];
        const bool first = random.Chance(50);
        x = (first ? line.x1 : line.x2) + random.Range(-30, 30);
        y = (first ? line.y1 : line.y2) + random.Range(-30, 30);
    } else if (kind <= 6) {
        x = NearEdge(random, grid.mHalfWidth, span);
        y = NearEdge(random, grid.mHalfHeight, span);
    } else {
        x = random.Range(-span, span);
        y = random.Range(-span, span);
    }
    const bool large = random.Chance(15);
    const float w = random.Chance(5) ? 0.0f : random.Range(0, large ? 700.0f : 45.0f);
    const float h = random.Chance(5) ? 0.0f : random.Range(0, large ? 700.0f : 45.0f);
    min[0] = x;
    min[1] = y;
    max[0] = x + w;
    max[1] = y + h;
    if (random.Chance(2)) {
        min[random.Next() % 2] = std::numeric_limits<float>::quiet_NaN();
    } else if (random.Chance(2)) {
        min[0] = -std::numeric_limits<float>::infinity();
        max[1] = 1e35f;
    }
}

TEST(LineSearchTest, MeetsTheLinesOfThePlainSearchInTheCellWalksOrder)
{
    int64_t met = 0;
    int64_t banded = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        Random random(seed);
        const int32_t mapSize = random.Int(0, 3000);
        cCollisionGrid grid;
        ASSERT_TRUE(grid.Setup(mapSize, random.Int(0, 3000)));
        ASSERT_TRUE(grid.SetLines(RandomLevel(random, mapSize)));
        for (const cCollisionCell& cell : grid.mCells)
            banded += cell.bands != cCollisionCell::kNoBands ? 1 : 0;
        for (int query = 0; query < 400; ++query) {
            float min[2];
            float max[2];
            RandomBox(random, grid, min, max);
            const std::vector<const cCollisionLine*> reference = ReferenceSearch(grid, min, max);
            ASSERT_EQ(FastSearch(grid, min, max), reference)
                << "seed " << seed << " query " << query << ": " << min[0] << "," << min[1] << " - " << max[0]
                << "," << max[1];
            ASSERT_EQ(CellWalkSearch(grid, min, max), reference) << "seed " << seed << " query " << query;
            met += static_cast<int64_t>(reference.size());
        }
    }
    // The levels did exercise the search: lines were met, crowded cells cut.
    EXPECT_GT(met, 10000);
    EXPECT_GT(banded, 50);
}

TEST(LineSearchTest, FollowsLinesSwitchedOffAndOnAgain)
{
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    std::vector<cCollisionLine> lines;
    for (int k = 0; k < 40; ++k)
        lines.push_back(CollisionLineOf(-200.0f + 10.0f * static_cast<float>(k), 0, -190.0f + 10.0f * static_cast<float>(k), 0,
                             kLineSolid | kLineOutline));
    ASSERT_TRUE(grid.SetLines(std::move(lines)));
    const float min[2] = {-105, -5};
    const float max[2] = {-75, 5};
    ASSERT_EQ(FastSearch(grid, min, max).size(), 4u);
    grid.mLines[11].flags |= kLineOff;
    EXPECT_EQ(FastSearch(grid, min, max), ReferenceSearch(grid, min, max));
    EXPECT_EQ(FastSearch(grid, min, max).size(), 3u);
    grid.mLines[11].flags &= static_cast<uint8_t>(~kLineOff);
    EXPECT_EQ(FastSearch(grid, min, max).size(), 4u);
}

TEST(LineSearchTest, ABoxOnABandEdgeMeetsTheLinesOnBothSides)
{
    // Cell (2, 2) of a 1024-wide grid starts at world 0; its column bands
    // are 16 units wide. Lines end on the band edge at x 32 and start there.
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    std::vector<cCollisionLine> lines;
    for (int k = 0; k < 20; ++k) {
        const float y = 10.0f + static_cast<float>(k);
        lines.push_back(CollisionLineOf(0, y, 32, y, kLineSolid));
        lines.push_back(CollisionLineOf(32, y, 64, y, kLineSolid));
    }
    ASSERT_TRUE(grid.SetLines(std::move(lines)));
    ASSERT_NE(grid.mCells[2 * 4 + 2].bands, cCollisionCell::kNoBands);
    const float boxes[][4] = {
        {31.5f, 0, 32.5f, 40},  // across the edge: both sides
        {31.9f, 0, 32.0f, 40},  // up to the edge: only the left lines reach inside
        {32.0f, 0, 32.1f, 40},  // from the edge: only the right ones
        {32.0f, 0, 32.0f, 40},  // flat on the edge: none
    };
    const size_t expected[] = {40, 20, 20, 0};
    for (size_t i = 0; i < std::size(boxes); ++i) {
        const float min[2] = {boxes[i][0], boxes[i][1]};
        const float max[2] = {boxes[i][2], boxes[i][3]};
        EXPECT_EQ(FastSearch(grid, min, max), ReferenceSearch(grid, min, max)) << "box " << i;
        EXPECT_EQ(FastSearch(grid, min, max).size(), expected[i]) << "box " << i;
    }
}

TEST(LineSearchTest, BoxesOnWholeUnitsAndFarOutFindTheCellsTheGridGives)
{
    // Long lines reach far beyond a small map in every direction, so that a
    // box far out still meets them in the edge cells it is clamped to, and
    // short ones lie on cell edges. The boxes' corners sit on whole units
    // and cell edges (where floor and ceiling decide), on -0, where whole
    // numbers stop being exact floats, and about the 2^30 beyond which the
    // cells are found the general way.
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    std::vector<cCollisionLine> lines;
    const float far = 3e9f;
    for (int k = -3; k <= 3; ++k) {
        const float at = 100.0f * static_cast<float>(k) + 0.5f;
        lines.push_back(CollisionLineOf(-far, at, far, at + 1.0f, kLineSolid));
        lines.push_back(CollisionLineOf(at, -far, at - 1.0f, far, kLineSolid));
        lines.push_back(CollisionLineOf(at - 20.0f, -256.0f, at + 20.0f, -256.0f, kLineSolid));
        lines.push_back(CollisionLineOf(-256.0f, at - 20.0f, -256.0f, at + 20.0f, kLineSolid));
    }
    lines.push_back(CollisionLineOf(-far, -far, far, far, kLineSolid));
    lines.push_back(CollisionLineOf(-far, far, far, -far, kLineSolid));
    ASSERT_TRUE(grid.SetLines(std::move(lines)));
    // The cells of this grid start at -512, -256, 0 and 256.
    const float corners[] = {0.0f,        -0.0f,        0.5f,          -0.5f,          255.0f,
                             -256.0f,     256.0f,       -257.0f,       511.5f,         -512.0f,
                             16777215.0f, 16777217.0f,  -16777218.0f,  3.3e7f,         -3.3e7f,
                             1073741760.0f, -1073741760.0f, 1073741952.0f, -1073741952.0f, 2.5e9f};
    Random random(11);
    int64_t met = 0;
    for (int query = 0; query < 20000; ++query) {
        const float x = corners[random.Next() % std::size(corners)] + (random.Chance(30) ? random.Range(-1, 1) : 0.0f);
        const float y = corners[random.Next() % std::size(corners)] + (random.Chance(30) ? random.Range(-1, 1) : 0.0f);
        const float w = random.Chance(20) ? 0.0f : random.Range(0, 40);
        const float h = random.Chance(20) ? 0.0f : random.Range(0, 40);
        const float min[2] = {x, y};
        const float max[2] = {x + w, y + h};
        const std::vector<const cCollisionLine*> reference = ReferenceSearch(grid, min, max);
        ASSERT_EQ(FastSearch(grid, min, max), reference)
            << "query " << query << ": " << min[0] << "," << min[1] << " - " << max[0] << "," << max[1];
        met += static_cast<int64_t>(reference.size());
    }
    EXPECT_GT(met, 5000);
}

TEST(LineSearchTest, BandSetsStayWithinTwoWordsPerEntryAndAnAllowance)
{
    // Seventeen long diagonals over the same block of 128 x 128 cells: every
    // cell of the block is crowded, more than the allowance can cut. The
    // cells left over are walked entry by entry, with the same lines met.
    cCollisionGrid grid;
    ASSERT_TRUE(grid.Setup(262143, 262143));
    std::vector<cCollisionLine> lines;
    for (int k = 0; k < 17; ++k) {
        const float shift = 3.0f * static_cast<float>(k);
        lines.push_back(CollisionLineOf(-60000 + shift, -60000, -60000 + 32000 + shift, -60000 + 32000, kLineSolid));
    }
    ASSERT_TRUE(grid.SetLines(std::move(lines)));
    EXPECT_LE(grid.mBandWords.size(), 2 * grid.mPool.size() + cCollisionGrid::kBandWordAllowance);
    size_t banded = 0;
    size_t crowded = 0;
    for (const cCollisionCell& cell : grid.mCells) {
        banded += cell.bands != cCollisionCell::kNoBands ? 1 : 0;
        crowded += cell.count >= cCollisionGrid::kBandedCellMin ? 1 : 0;
    }
    EXPECT_GT(banded, 0u);
    EXPECT_LT(banded, crowded);
    Random random(7);
    for (int query = 0; query < 300; ++query) {
        const float at = random.Range(-60000, -28000);
        const float min[2] = {at + random.Range(-20, 20), at + random.Range(-20, 20)};
        const float max[2] = {min[0] + random.Range(0, 60), min[1] + random.Range(0, 60)};
        ASSERT_EQ(FastSearch(grid, min, max), ReferenceSearch(grid, min, max)) << "query " << query;
    }
}

// --- Move -------------------------------------------------------------------------------------

struct MoveRecord {
    std::vector<cContact> contacts;
    float position[2];
    float velocity[2];
};

// A kinematic box that keeps every contact Move hands it.
class Body : public cKinematic {
public:
    Body(cLevel* level, float width, float height)
    {
        mLevel = level;
        mCollisionOffset[0] = -width / 2;
        mCollisionOffset[1] = -height;
        mCollisionSize[0] = width;
        mCollisionSize[1] = height;
        mTouchMask = kTouchSolidLines | kTouchOneWayLines;
    }
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override
    {
        contacts.push_back(contact);
        cKinematic::ApplyContact(contact, position, velocity);
    }

    std::vector<cContact> contacts;
};

// Move as the plain search and the time-ordered contact list make it: every
// contact of the lines met goes into the list, the first one is handled, and
// the rest is gathered again from there.
MoveRecord ReferenceMove(const cKinematic& body, const cCollisionGrid& grid)
{
    float corners[5][2];
    body.GetCorners(corners);
    float solid[4][2];
    float feet[4][2];
    GetSolidBody(corners, solid);
    GetFeetStrip(corners, feet);
    float boxOffset[2];
    float boxSize[2];
    body.GetBox(boxOffset, boxSize);
    MoveRecord record;
    body.GetPosition(record.position);
    body.GetVelocity(record.velocity);
    float* position = record.position;
    float* velocity = record.velocity;
    std::vector<const cCollisionLine*> handled;
    while (handled.size() < static_cast<size_t>(cContactList::kCapacity)) {
        float min[2];
        float max[2];
        for (int axis = 0; axis < 2; ++axis) {
            min[axis] = position[axis] + boxOffset[axis];
            max[axis] = min[axis] + boxSize[axis];
            if (velocity[axis] > 0)
                max[axis] += velocity[axis];
            else
                min[axis] += velocity[axis];
        }
        cContactList contacts;
        for (const cCollisionLine* line : ReferenceSearch(grid, min, max)) {
            if (std::find(handled.begin(), handled.end(), line) != handled.end())
                continue;
            const bool isSolid = (line->flags & kLineSolid) != 0;
            if ((body.mTouchMask & (isSolid ? kTouchSolidLines : kTouchOneWayLines)) == 0)
                continue;
            const float segment[2][2] = {{0, 0}, {line->x2 - line->x1, line->y2 - line->y1}};
            const float offset[2] = {position[0] - line->x1, position[1] - line->y1};
            cContact contact;
            contact.time = 1.0f;
            bool hit = false;
            if (isSolid)
                hit = SweepPolygons(solid, 4, segment, 2, offset, velocity, contact.normal, &contact.time);
            else if (velocity[1] > -0.0001f)
                hit = SweepBoxSegment(feet, segment, offset, velocity, contact.normal, &contact.time);
            if (hit) {
                contact.line = const_cast<cCollisionLine*>(line);
                contacts.Insert(contact);
            }
        }
        if (contacts.Count() == 0)
            break;
        const cContact contact = contacts[0];
        if (contact.time < 0)
            PushOut(position, contact.normal, contact.time);
        if (velocity[0] * contact.normal[0] + velocity[1] * contact.normal[1] < 0) {
            if (contact.time > 0) {
                position[0] += velocity[0] * contact.time;
                position[1] += velocity[1] * contact.time;
            }
            float change[2];
            ContactImpulse(velocity, contact.normal, body.mRestitution, body.mFriction, change);
            velocity[0] += change[0];
            velocity[1] += change[1];
        }
        record.contacts.push_back(contact);
        handled.push_back(contact.line);
    }
    return record;
}

uint32_t BitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void ExpectSameBits(const float a[2], const float b[2], const char* what)
{
    EXPECT_EQ(BitsOf(a[0]), BitsOf(b[0])) << what << " x " << a[0] << " / " << b[0];
    EXPECT_EQ(BitsOf(a[1]), BitsOf(b[1])) << what << " y " << a[1] << " / " << b[1];
}

class LineSearchMoveTest : public WorldTest {
protected:
    cLevel mLevel;
};

TEST_F(LineSearchMoveTest, MoveHandlesTheContactsOfThePlainSearchInOrder)
{
    int64_t handled = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Random random(seed + 1000);
        const int32_t mapSize = random.Int(300, 3000);
        cCollisionGrid& grid = mLevel.mCollisionGrid;
        ASSERT_TRUE(grid.Setup(mapSize, mapSize));
        ASSERT_TRUE(grid.SetLines(RandomLevel(random, mapSize)));
        for (int trial = 0; trial < 40; ++trial) {
            Body body(&mLevel, random.Range(1, 40), random.Range(1, 40));
            body.mRestitution = random.Chance(30) ? 0.0f : random.Range(0, 1);
            body.mFriction = random.Chance(50) ? 0.0f : random.Range(0, 1);
            if (random.Chance(10))
                body.mTouchMask = random.Chance(50) ? kTouchSolidLines : kTouchOneWayLines;
            const cCollisionLine& near = grid.mLines[random.Next() % grid.mLines.size()];
            body.mPosition[0] = near.x1 + random.Range(-20, 20);
            body.mPosition[1] = near.y1 + random.Range(-20, 30);
            body.mVelocity[0] = random.Range(-15, 15);
            body.mVelocity[1] = random.Range(-15, 15);
            // A few ticks under gravity, so that bodies also come to rest on
            // the lines and slide along them.
            for (int tick = 0; tick < 6; ++tick) {
                body.contacts.clear();
                const MoveRecord reference = ReferenceMove(body, grid);
                body.Move();
                const std::string where = "seed " + std::to_string(seed) + " trial " + std::to_string(trial) +
                                          " tick " + std::to_string(tick);
                SCOPED_TRACE(where);
                ASSERT_EQ(body.contacts.size(), reference.contacts.size());
                for (size_t i = 0; i < reference.contacts.size(); ++i) {
                    EXPECT_EQ(body.contacts[i].line, reference.contacts[i].line) << "contact " << i;
                    EXPECT_EQ(BitsOf(body.contacts[i].time), BitsOf(reference.contacts[i].time)) << "contact " << i;
                    ExpectSameBits(body.contacts[i].normal, reference.contacts[i].normal, "normal");
                }
                if (!reference.contacts.empty()) {
                    ExpectSameBits(body.mPosition, reference.position, "position");
                    ExpectSameBits(body.mVelocity, reference.velocity, "velocity");
                }
                handled += static_cast<int64_t>(reference.contacts.size());
                if (HasFailure())
                    return;
                body.Integrate();
                body.mVelocity[1] += 0.5f;
            }
        }
    }
    EXPECT_GT(handled, 2000);
}

TEST_F(LineSearchMoveTest, MoreThan64ContactsKeepTheFirst64OfTheList)
{
    // Seventy floors under a falling box, each a little higher than the one
    // before: the box would meet the last first, but the list of a gather
    // takes only the first 64 contacts, so the 64th floor is handled first.
    std::vector<cCollisionLine> lines;
    for (int k = 0; k < 70; ++k) {
        const float y = 110.0f - 0.1f * static_cast<float>(k);
        lines.push_back(CollisionLineOf(-50, y, 50, y, kLineSolid));
    }
    cCollisionGrid& grid = mLevel.mCollisionGrid;
    ASSERT_TRUE(grid.Setup(1000, 1000));
    ASSERT_TRUE(grid.SetLines(std::move(lines)));
    Body body(&mLevel, 20, 20);
    body.mPosition[0] = 0;
    body.mPosition[1] = 90;
    body.mVelocity[0] = 0;
    body.mVelocity[1] = 30;
    const MoveRecord reference = ReferenceMove(body, grid);
    body.Move();
    ASSERT_FALSE(reference.contacts.empty());
    EXPECT_EQ(reference.contacts[0].line, &grid.mLines[63]);
    ASSERT_EQ(body.contacts.size(), reference.contacts.size());
    for (size_t i = 0; i < reference.contacts.size(); ++i) {
        EXPECT_EQ(body.contacts[i].line, reference.contacts[i].line) << "contact " << i;
        EXPECT_EQ(BitsOf(body.contacts[i].time), BitsOf(reference.contacts[i].time)) << "contact " << i;
    }
    ExpectSameBits(body.mPosition, reference.position, "position");
    ExpectSameBits(body.mVelocity, reference.velocity, "velocity");
}

} // namespace
} // namespace linesearchtest
