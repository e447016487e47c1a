/*
 * Checks the collision arithmetic from the bottom up: the sweep of two shapes along one axis, the
 * choice of the contact axis, whole polygons and segments, then the velocity changes, push-outs
 * and contact lists that use the results. One number carries two meanings throughout: a positive
 * value is the time of contact as a fraction of the motion, while zero or less is an overlap that
 * exists already, with its depth as the size. The sweeps read the longest allowed time from the
 * same variable that receives the result. Besides worked cases, a slow reference is compared with
 * SweepPolygons over many generated inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "world/collision/CollisionLine.h"
#include "world/collision/Contact.h"
#include "world/objects/Dynamic.h"
#include "world/collision/SweptCollision.h"
#include "tests/world/WorldFixture.h"

namespace {

// A w x h box with its top-left corner at the origin, in the corner order of
// level objects: top left, bottom left, bottom right, top right.
struct Box {
    // y grows downward, so the bottom corners have the larger y.
    float p[4][2];
    Box(float w, float h) : p{{0, 0}, {0, h}, {w, h}, {w, 0}} {}
};

// --- SweepAxis ---------------------------------------------------------------------------

struct AxisCase {
    const char* name;
    float offset;  // A's offset from B along x
    float motion;  // A's motion along x
    float maxTime;
    bool hit;
    // The entry time if the shapes start apart, or minus the depth if they overlap. Not compared
    // on a miss.
    float value;
};

TEST(SweepAxisTest, GapsEntryAndExitTimes)
{
    // A and B are 10 wide on the axis (1, 0).
    const float a[2][2] = {{0, 0}, {10, 0}};
    const float b[2][2] = {{0, 0}, {10, 0}};
    // Seen from B, an offset of 7 puts A at 7 to 17 against 0 to 10, so the two gaps are -3 and
    // -17 and the larger one is the depth. An offset of 20 leaves a gap of 10, closed by a motion
    // of -15 after 10 / 15. The cases around 1e-7 use a maximum time of 1e9 so that only the size
    // of the motion decides: 10 / 5e-8 = 2e8 would still be early enough.
    const AxisCase cases[] = {
        {"overlap now: the larger gap", 7, 0, 1, true, -3},
        {"overlap from the other side", -8, 0, 1, true, -2},
        {"touching at the start is an overlap of 0", 10, 0, 1, true, 0},
        {"closing in", 20, -15, 1, true, 10.0f / 15.0f},
        {"closing in from the left", -30, 40, 1, true, 0.5f},
        {"contact exactly at the maximum time", 20, -10, 1, true, 1},
        {"contact after the maximum time", 20, -9.99f, 1, false, 0},
        {"a shorter maximum time", 20, -15, 0.5f, false, 0},
        {"moving apart", 20, 5, 1, false, 0},
        {"motion below 1e-7", 20, -5e-8f, 1e9f, false, 0},
        {"motion just at 1e-7", 20, -1e-7f, 1e9f, true, 1e8f},
    };
    const float axis[2] = {1, 0};
    for (const AxisCase& c : cases) {
        const float offset[2] = {c.offset, 0};
        const float motion[2] = {c.motion, 0};
        // A value that no case expects, to show that a miss leaves the output untouched.
        float value = 12345;
        EXPECT_EQ(SweepAxis(axis, a, 2, b, 2, offset, motion, c.maxTime, &value), c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(value, c.value) << c.name;
        } else {
            EXPECT_EQ(value, 12345) << c.name;
        }
    }
}

TEST(SweepAxisTest, NonFiniteCoordinatesSeparate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Without the NaN this is the "closing in" case, which hits. A NaN in the projection has to
    // end as a miss and not as a contact with a NaN time.
    const float a[2][2] = {{nan, 0}, {10, 0}};
    const float b[2][2] = {{0, 0}, {10, 0}};
    const float axis[2] = {1, 0};
    const float offset[2] = {20, 0};
    const float motion[2] = {-15, 0};
    float value = 0;
    EXPECT_FALSE(SweepAxis(axis, a, 2, b, 2, offset, motion, 1, &value));
}

// --- PickContactAxis ------------------------------------------------------------------------

TEST(PickContactAxisTest, LargestPositiveTimeFirstOfEqual)
{
    // Shapes meet only when they overlap on all axes, so the last entry time decides, and a time
    // beats the overlap of -5. Axes 1 and 2 tie at 0.5; the first wins, giving (1, 0) and not (0,
    // -1). Times aren't divided by the axis length, as it cancels out of gap / speed.
    const float axes[4][2] = {{0, 3}, {4, 0}, {0, -2}, {3, 4}};
    const float values[4] = {-5, 0.5f, 0.5f, 0.25f};
    float normal[2];
    float time;
    ASSERT_TRUE(PickContactAxis(axes, values, 4, normal, &time));
    EXPECT_EQ(time, 0.5f);
    EXPECT_FLOAT_EQ(normal[0], 1);
    EXPECT_FLOAT_EQ(normal[1], 0);
}

TEST(PickContactAxisTest, LeastPenetrationPerUnitLength)
{
    // Values along unnormalised axes: -30 on a 10-long axis is -3.
    const float axes[3][2] = {{10, 0}, {0, 10}, {0, 2}};
    // Per unit length the depths are 3, 1 and 2, so the second axis wins although its raw value
    // isn't the smallest in size.
    const float values[3] = {-30, -10, -4};
    float normal[2];
    float time;
    ASSERT_TRUE(PickContactAxis(axes, values, 3, normal, &time));
    EXPECT_FLOAT_EQ(time, -1);
    EXPECT_EQ(normal[0], 0);
    EXPECT_FLOAT_EQ(normal[1], 1);
}

TEST(PickContactAxisTest, TiesGoToALaterDiagonalAxis)
{
    float normal[2];
    float time;
    {
        // The third axis is 5 long, so -10 is also a depth of 2. It takes the tie from the axes
        // along x and y before it.
        const float axes[3][2] = {{2, 0}, {0, 1}, {3, 4}};
        const float values[3] = {-4, -2, -10};  // -2 each per unit length
        ASSERT_TRUE(PickContactAxis(axes, values, 3, normal, &time));
        EXPECT_FLOAT_EQ(time, -2);
        EXPECT_FLOAT_EQ(normal[0], 0.6f);
        EXPECT_FLOAT_EQ(normal[1], 0.8f);
    }
    {
        // A later axis along x or y does not take the tie.
        const float axes[3][2] = {{3, 4}, {2, 0}, {0, 1}};
        const float values[3] = {-10, -4, -2};
        ASSERT_TRUE(PickContactAxis(axes, values, 3, normal, &time));
        EXPECT_FLOAT_EQ(normal[0], 0.6f);
        EXPECT_FLOAT_EQ(normal[1], 0.8f);
    }
    {
        // A value of 0 is a touching contact and not a miss. With no diagonal axis in the tie the
        // first one stays.
        const float axes[2][2] = {{1, 0}, {0, 1}};
        const float values[2] = {0, 0};
        ASSERT_TRUE(PickContactAxis(axes, values, 2, normal, &time));
        EXPECT_EQ(time, 0);
        EXPECT_EQ(normal[0], 1);
        EXPECT_EQ(normal[1], 0);
    }
}

TEST(PickContactAxisTest, NoAxesNoContact)
{
    float normal[2] = {7, 7};
    float time = 7;
    EXPECT_FALSE(PickContactAxis(nullptr, nullptr, 0, normal, &time));
    // An axis of length 0 has no direction and can't be normalised, so it is passed over, and with
    // nothing left there is no contact.
    const float zero[1][2] = {{0, 0}};
    const float value[1] = {0};
    // The outputs keep their old values on a miss, as the time shows.
    EXPECT_FALSE(PickContactAxis(zero, value, 1, normal, &time));
    EXPECT_EQ(time, 7);
}

// --- SweepPolygons ---------------------------------------------------------------------------

struct PolygonCase {
    const char* name;
    float offset[2];
    float motion[2];
    bool hit;
    // Of unit length and pointing from B towards A, the way A has to move to get free.
    float normal[2];
    float time;
};

TEST(SweepPolygonsTest, BoxesAgainstBoxes)
{
    const Box a(10, 10);
    const Box b(10, 10);
    // Falling from -20, A's bottom edge is 10 above B and closes that with 20 of motion, at 0.5.
    // In the diagonal case the gaps are 5 along x and 2 along y, closed at 0.5 and 0.2; they touch
    // only at the later time, so x gives the normal. Falling short has a gap of 20 and only 15 of
    // motion.
    const PolygonCase cases[] = {
        // Overlapping by 3 along x and 1 along y: the least penetration is y.
        {"overlap, A below and right", {7, 9}, {0, 0}, true, {0, 1}, -1},
        {"overlap, A above and left", {-7, -9}, {0, 0}, true, {0, -1}, -1},
        {"overlap 1 along x", {9, -2}, {0, 0}, true, {1, 0}, -1},
        {"falling onto B", {0, -20}, {0, 20}, true, {0, -1}, 0.5f},
        {"moving left into B", {15, 3}, {-10, 0}, true, {1, 0}, 0.5f},
        {"diagonal approach: the later entry", {-15, -12}, {10, 10}, true, {-1, 0}, 0.5f},
        {"passing beside B", {15, -20}, {0, 40}, false, {0, 0}, 0},
        {"falling short", {0, -30}, {0, 15}, false, {0, 0}, 0},
        {"still and apart", {0, -30}, {0, 0}, false, {0, 0}, 0},
        // Apart along x with no motion along x: never a contact, whatever y says.
        {"apart with no motion across the gap", {20, 0}, {0, 100}, false, {0, 0}, 0},
    };
    for (const PolygonCase& c : cases) {
        float normal[2] = {9, 9};
        // Goes in as the longest allowed time and comes out as the result, so it has to be set
        // again before each call.
        float time = 1;
        EXPECT_EQ(SweepPolygons(a.p, 4, b.p, 4, c.offset, c.motion, normal, &time), c.hit) << c.name;
        if (!c.hit) {
            EXPECT_EQ(time, 1) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(time, c.time) << c.name;
        EXPECT_NEAR(normal[0], c.normal[0], 1e-6) << c.name;
        EXPECT_NEAR(normal[1], c.normal[1], 1e-6) << c.name;
    }
}

TEST(SweepPolygonsTest, BoxAgainstALine)
{
    const Box a(10, 10);
    // A line is passed as a polygon of two points. The box's bottom edge is at -30 + 10 = -20, so
    // 40 of motion reaches the line halfway.
    const float line[2][2] = {{0, 0}, {100, 0}};
    float normal[2];
    float time = 1;
    const float offset[2] = {40, -30};
    const float motion[2] = {0, 40};
    ASSERT_TRUE(SweepPolygons(a.p, 4, line, 2, offset, motion, normal, &time));
    EXPECT_FLOAT_EQ(time, 0.5f);
    EXPECT_NEAR(normal[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(normal[1], -1);
}

// The general test as documented, one axis after another through SweepAxis
// and PickContactAxis: the reference for a body against a line.
bool AxisByAxisBodyAgainstLine(const float a[4][2], const float b[2][2], const float offset[2],
                               const float motion[2], float normal[2], float* time)
{
    // Four edge normals of the body, two of the line and the line's own direction.
    float axes[7][2];
    int32_t count = 0;
    // The walk begins with the closing edge, from corner 3 to corner 0. The order of the axes is
    // part of the result, because PickContactAxis settles ties by it.
    for (int32_t i = 0; i < 4; ++i) {
        const float* from = a[i == 0 ? 3 : i - 1];
        axes[count][0] = -(a[i][1] - from[1]);
        axes[count][1] = a[i][0] - from[0];
        ++count;
    }
    // Both passes give the line's normal, once in each direction.
    for (int32_t i = 0; i < 2; ++i) {
        const float* from = b[i == 0 ? 1 : 0];
        axes[count][0] = -(b[i][1] - from[1]);
        axes[count][1] = b[i][0] - from[0];
        ++count;
    }
    // The line's direction is needed to tell a body past one of the line's ends from one that
    // touches it.
    axes[count][0] = b[1][0] - b[0][0];
    axes[count][1] = b[1][1] - b[0][1];
    ++count;
    float kept[7][2];
    float values[7];
    int32_t tested = 0;
    for (int32_t i = 0; i < count; ++i) {
        // A body of width 0 or a line of length 0 yields axes without a direction. They are
        // skipped, and the kept axes move up so that they stay paired with their values.
        if (axes[i][0] == 0.0f && axes[i][1] == 0.0f)
            continue;
        // One axis on which the shapes stay apart settles the miss. Nothing has been written to
        // normal or time by then, so both keep the caller's values.
        if (!SweepAxis(axes[i], a, 4, b, 2, offset, motion, *time, &values[tested]))
            return false;
        kept[tested][0] = axes[i][0];
        kept[tested][1] = axes[i][1];
        ++tested;
    }
    float n[2];
    float t;
    if (!PickContactAxis(kept, values, tested, n, &t))
        return false;
    // The results are compared bit for bit, so even the order of these sums and divisions matters:
    // float addition isn't associative.
    float centreA[2] = {0, 0};
    for (int32_t i = 0; i < 4; ++i) {
        centreA[0] += a[i][0];
        centreA[1] += a[i][1];
    }
    centreA[0] /= 4.0f;
    centreA[1] /= 4.0f;
    const float centreB[2] = {(b[0][0] + b[1][0]) / 2.0f, (b[0][1] + b[1][1]) / 2.0f};
    const float apart[2] = {centreA[0] + offset[0] - centreB[0], centreA[1] + offset[1] - centreB[1]};
    // Turns the normal towards A. A 10 x 10 box at offset (40, -30) over a line from (0, 0) to
    // (100, 0) has its centre (-5, -25) away from the line's, so a normal of (0, 1) gives -25 and
    // becomes (0, -1). A product of 0 or NaN leaves the normal as it is.
    if (n[0] * apart[0] + n[1] * apart[1] < 0.0f) {
        n[0] = -n[0];
        n[1] = -n[1];
    }
    normal[0] = n[0];
    normal[1] = n[1];
    *time = t;
    return true;
}

// Comparing floats with == would take 0 and -0 as equal and a NaN as different from itself; their
// bits tell exactly whether two results agree.
uint32_t Bits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Coordinates where the arithmetic has its edge cases: whole and halved
// values that make gaps and products exactly 0 (of either sign), slopes,
// tiny and huge values, infinities and NaN.
float EdgyValue(uint32_t& state, float scale)
{
    // A xorshift generator: a state of 0 would stay 0 forever, so the seed must not be 0.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, which a
    // float holds exactly.
    const float unit = static_cast<float>(state >> 8) / 16777216.0f;
    switch (state % 16) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    // Whole numbers from -4 to 3.
    case 2: return std::floor(unit * 8.0f) - 4.0f;
    case 3: return 1e-8f * (unit - 0.5f);
    // Bit 6 picks the sign; the switch uses only the low four bits, so the two choices don't share
    // a bit.
    case 4: return (state & 64) != 0 ? 1e30f : -1e30f;
    case 5: return (state & 64) != 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    // Ten of the sixteen cases end here, with values between -scale / 2 and scale / 2.
    default: return (unit - 0.5f) * scale;
    }
}

TEST(SweepPolygonsTest, ABodyAgainstALineGivesTheAxisByAxisResultBitForBit)
{
    // A fixed seed makes each run draw the same inputs, so the trial number in a failure is enough
    // to find the case again.
    uint32_t state = 2463534242u;
    int32_t hits = 0;
    int32_t overlaps = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        float a[4][2];
        // Two of three trials use an upright box; the rest take four unrelated corners, which may
        // form a crossed or concave shape.
        const bool box = trial % 3 != 0;
        if (box) {
            // The bodies of the game: boxes about the object's position.
            const float x0 = std::floor(EdgyValue(state, 40.0f));
            const float y0 = std::floor(EdgyValue(state, 40.0f));
            // The size can be 0, which makes edges without a direction, or infinite or NaN.
            const float w = std::fabs(EdgyValue(state, 30.0f));
            const float h = std::fabs(EdgyValue(state, 30.0f));
            const float corners[4][2] = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
            std::memcpy(a, corners, sizeof a);
        } else {
            for (auto& point : a) {
                point[0] = EdgyValue(state, 40.0f);
                point[1] = EdgyValue(state, 40.0f);
            }
        }
        // The line starts at the origin, since offset already places the body relative to it; one
        // in four is exactly horizontal. Values in a braced list are evaluated from left to right,
        // so the draws keep a fixed order, which function arguments would not guarantee.
        const float b[2][2] = {{0, 0}, {EdgyValue(state, 80.0f), trial % 4 == 0 ? 0.0f : EdgyValue(state, 20.0f)}};
        const float offset[2] = {EdgyValue(state, 60.0f), EdgyValue(state, 60.0f)};
        const float motion[2] = {EdgyValue(state, 20.0f), EdgyValue(state, 20.0f)};
        const float maxTime = trial % 5 == 0 ? std::fabs(EdgyValue(state, 2.0f)) : 1.0f;
        // Both sides start from the same values, so on a miss the comparisons below also check
        // that neither one touched its outputs.
        float normal[2] = {7, 7};
        float time = maxTime;
        float expectedNormal[2] = {7, 7};
        float expectedTime = maxTime;
        const bool hit = SweepPolygons(a, 4, b, 2, offset, motion, normal, &time);
        const bool expected = AxisByAxisBodyAgainstLine(a, b, offset, motion, expectedNormal, &expectedTime);
        ASSERT_EQ(hit, expected) << "trial " << trial;
        ASSERT_EQ(Bits(time), Bits(expectedTime)) << "trial " << trial;
        ASSERT_EQ(Bits(normal[0]), Bits(expectedNormal[0])) << "trial " << trial;
        ASSERT_EQ(Bits(normal[1]), Bits(expectedNormal[1])) << "trial " << trial;
        hits += hit ? 1 : 0;
        // A hit at time 0 counts as an overlap, like one below 0.
        overlaps += hit && time <= 0.0f ? 1 : 0;
    }
    // Both kinds of contact were met often.
    EXPECT_GT(hits, 10000);
    // If the generator gave almost nothing but misses, the comparisons above would show little;
    // these bounds keep that from going unnoticed.
    EXPECT_GT(overlaps, 2000);
}

TEST(SweepPolygonsTest, ShapeSizesOutsideTheLimitsMiss)
{
    const Box a(10, 10);
    const float offset[2] = {0, 0};
    const float motion[2] = {0, 0};
    float normal[2];
    float time = 1;
    // The shapes share the corner (0, 0) at offset 0, so with valid sizes they would touch. Only
    // the number of points makes these calls miss: 1 is too few, 0 as well, and one above
    // kMaxShapePoints too many.
    EXPECT_FALSE(SweepPolygons(a.p, 4, a.p, 1, offset, motion, normal, &time));
    EXPECT_FALSE(SweepPolygons(a.p, 0, a.p, 4, offset, motion, normal, &time));
    float many[kMaxShapePoints + 1][2] = {};
    EXPECT_FALSE(SweepPolygons(many, kMaxShapePoints + 1, a.p, 4, offset, motion, normal, &time));
}

// --- segments ------------------------------------------------------------------------------

struct SegmentCase {
    const char* name;
    float line[2][2];
    float offset[2];
    float motion[2];
    bool hit;
    // Depends on the direction in which the line is drawn and not on the side A comes from.
    float normal[2];
    float time;
};

TEST(SweepSegmentsTest, NormalsFaceTheLinesWalkableSide)
{
    // A: a vertical segment 5 long, from its offset upward.
    const float a[2][2] = {{0, 0}, {0, -5}};
    // A line with direction (dx, dy) has the normal (dy, -dx) at unit length: drawn to the right
    // it is (0, -1), drawn to the left (0, 1). So rising from below still gives (0, -1), where
    // SweepPolygons would turn the normal towards A. At an offset of y = 2, A spans -3 to 2 and
    // sticks out least below the line, by 2.
    const SegmentCase cases[] = {
        {"falling onto a left-to-right line", {{0, 0}, {10, 0}}, {5, -10}, {0, 20}, true, {0, -1}, 0.5f},
        {"the same line drawn right to left faces down", {{10, 0}, {0, 0}}, {5, -10}, {0, 20}, true, {0, 1}, 0.5f},
        {"rising into the line from below", {{0, 0}, {10, 0}}, {5, 15}, {0, -20}, true, {0, -1}, 0.5f},
        {"already across the line", {{0, 0}, {10, 0}}, {5, 2}, {0, 0}, true, {0, -1}, -2},
        {"beside the line", {{0, 0}, {10, 0}}, {15, -10}, {0, 20}, false, {0, 0}, 0},
        {"moving away", {{0, 0}, {10, 0}}, {5, -10}, {0, -20}, false, {0, 0}, 0},
    };
    for (const SegmentCase& c : cases) {
        float normal[2] = {9, 9};
        float time = 1;
        EXPECT_EQ(SweepSegments(a, c.line, c.offset, c.motion, normal, &time), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_FLOAT_EQ(time, c.time) << c.name;
        EXPECT_NEAR(normal[0], c.normal[0], 1e-6) << c.name;
        EXPECT_FLOAT_EQ(normal[1], c.normal[1]) << c.name;
    }
}

TEST(SweepSegmentsTest, FeetStripLandsOnAOneWayLine)
{
    // The feet strip of a 20 x 20 box whose bottom edge is 10 above the line.
    const float corners[5][2] = {{-10, -20}, {-10, 0}, {10, 0}, {10, -20}, {10, -20}};
    float feet[4][2];
    // The strip is the lowest 8 of the box, here from (-10, -8) to (10, 0).
    GetFeetStrip(corners, feet);
    const float line[2][2] = {{0, 0}, {100, 0}};
    const float offset[2] = {50, -10};
    float normal[2];
    float time = 1;
    const float down[2] = {3, 20};
    ASSERT_TRUE(SweepBoxSegment(feet, line, offset, down, normal, &time));
    EXPECT_FLOAT_EQ(time, 0.5f);
    EXPECT_NEAR(normal[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(normal[1], -1);
    // The first call left 0.5 here, so the longest allowed time has to be set again.
    time = 1;
    const float up[2] = {0, -20};
    // The strip is already above the line and moves further away, so a jump isn't caught by it.
    EXPECT_FALSE(SweepBoxSegment(feet, line, offset, up, normal, &time));
}

TEST(SweepSegmentsTest, DegenerateAndNonFiniteLinesGiveNoNaN)
{
    const float a[2][2] = {{0, 0}, {10, 0}};
    const float offset[2] = {0, -10};
    const float motion[2] = {0, 20};
    {
        // A line of length 0 has no direction: only A's axes are tested.
        const float point[2][2] = {{5, 0}, {5, 0}};
        float normal[2];
        float time = 1;
        // A lies 10 above the point and moves 20, so its own normal gives 0.5; dividing by the
        // line's length of 0 would have made the normal NaN.
        ASSERT_TRUE(SweepSegments(a, point, offset, motion, normal, &time));
        EXPECT_FLOAT_EQ(time, 0.5f);
        EXPECT_TRUE(std::isfinite(normal[0]) && std::isfinite(normal[1]));
        EXPECT_FLOAT_EQ(std::hypot(normal[0], normal[1]), 1);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[][2][2] = {{{nan, 0}, {10, 0}}, {{0, 0}, {inf, 0}}, {{-inf, 0}, {inf, 0}}};
    for (const auto& line : bad) {
        float normal[2] = {9, 9};
        float time = 1;
        // Hit or miss are both accepted for these lines; only a reported contact has to be free of
        // NaN, as it would spread into positions and velocities.
        if (SweepSegments(a, line, offset, motion, normal, &time)) {
            EXPECT_FALSE(std::isnan(time));
            EXPECT_FALSE(std::isnan(normal[0]) || std::isnan(normal[1]));
        }
    }
}

// --- impulses and push-outs ----------------------------------------------------------------

struct ImpulseCase {
    float v[2];
    float n[2];
    float restitution, friction;
    // To be added to v; it isn't the new velocity itself.
    float change[2];
};

TEST(ContactImpulseTest, KeepsTangentAndReflectsNormal)
{
    // The part of v along the surface is scaled by 1 - friction and the part along n by
    // -restitution; the change is the new velocity minus v. In the second case (4, 2) becomes (3,
    // -1), so the change is (-1, -3). Against the wall (-6, 1) becomes (6, 0), a change of (12,
    // -1).
    const ImpulseCase cases[] = {
        // The new velocity is (3, 0).
        {{3, 4}, {0, -1}, 0, 0, {0, -4}},
        // Friction 0.25 keeps 3 of 4 along the surface; restitution 0.5
        // turns 2 into the surface into 1 away from it.
        {{4, 2}, {0, -1}, 0.5f, 0.25f, {-1, -3}},
        // Full restitution and friction against a wall.
        {{-6, 1}, {1, 0}, 1, 1, {12, -1}},
        // A velocity already leaving the surface is changed too: the caller
        // decides when a contact applies.
        {{0, -2}, {0, -1}, 0, 0, {0, 2}},
    };
    for (const ImpulseCase& c : cases) {
        float change[2];
        ContactImpulse(c.v, c.n, c.restitution, c.friction, change);
        EXPECT_FLOAT_EQ(change[0], c.change[0]) << c.v[0] << "," << c.v[1];
        EXPECT_FLOAT_EQ(change[1], c.change[1]) << c.v[0] << "," << c.v[1];
    }
}

TEST(ContactImpulseTest, PushOutsMoveAlongTheNormal)
{
    const float up[2] = {0, -1};
    float v[2] = {1, 1};
    // Subtracts depth times normal: (1, 1) - (-2) x (0, -1) = (1, -1).
    PushOut(v, up, -2);  // a penetration of 2: pushed 2 along the normal
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], -1);

    const float right[2] = {1, 0};
    float a[2] = {0, 5};
    float b[2] = {10, 5};
    // Each side takes half of the depth of 4: a moves 2 along the normal and b 2 against it, so
    // the normal has to point from b to a.
    SplitPushOut(a, b, right, -4);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[1], 5);
    EXPECT_EQ(b[0], 8);
    EXPECT_EQ(b[1], 5);
}

// --- object shapes -------------------------------------------------------------------------

TEST(ObjectShapeTest, BodyTopEdgeAndFeetFromTheCorners)
{
    // The corners are uneven, so that a mix-up of two of them shows. The fifth one lies far off
    // and must not enter into the body, the top edge or the feet.
    const float corners[5][2] = {{-10, -30}, {-12, 0}, {14, 2}, {10, -28}, {99, 99}};
    float body[4][2];
    GetSolidBody(corners, body);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(body[k][0], corners[k][0]);
        EXPECT_EQ(body[k][1], corners[k][1]);
    }
    float top[2][2];
    GetTopEdge(corners, top);
    const float wantTop[2][2] = {{-10, -30}, {10, -28}};
    float feet[4][2];
    GetFeetStrip(corners, feet);
    // Each upper point lies 8 straight above its bottom corner, 0 - 8 and 2 - 8 = -6; it doesn't
    // follow the slanted side of the body.
    const float wantFeet[4][2] = {{-12, -8}, {-12, 0}, {14, 2}, {14, -6}};
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(top[k][0], wantTop[k][0]);
        EXPECT_EQ(top[k][1], wantTop[k][1]);
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(feet[k][0], wantFeet[k][0]);
        EXPECT_EQ(feet[k][1], wantFeet[k][1]);
    }
}

// --- contact lists -------------------------------------------------------------------------

cContact At(float time, cInstance* object, cCollisionLine* line)
{
    cContact contact;
    contact.time = time;
    contact.object = object;
    contact.line = line;
    return contact;
}

using ContactListTest = worldtest::WorldTest;

TEST_F(ContactListTest, OrderedByTimeWithoutDuplicates)
{
    cCollisionLine lines[4];
    cContactList list;
    EXPECT_TRUE(list.Insert(At(0.5f, nullptr, &lines[0])));
    EXPECT_TRUE(list.Insert(At(-1, nullptr, &lines[1])));
    EXPECT_TRUE(list.Insert(At(0.5f, nullptr, &lines[2])));  // after the equal time
    EXPECT_TRUE(list.Insert(At(0.25f, nullptr, &lines[3])));
    // A contact is known by its object and line and not by its time: the same line is refused even
    // though it would now come earlier, and its first time of 0.5 stays.
    EXPECT_FALSE(list.Insert(At(0.1f, nullptr, &lines[2])));  // the same line again
    ASSERT_EQ(list.Count(), 4);
    const cCollisionLine* order[] = {&lines[1], &lines[3], &lines[0], &lines[2]};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(list[i].line, order[i]) << i;

    cDynamic dynamic;
    cInstance* object = &dynamic;
    // An object without a line is told apart by the object alone, so its second contact at 0.9 is
    // refused.
    EXPECT_TRUE(list.Insert(At(0.3f, object, nullptr)));
    EXPECT_FALSE(list.Insert(At(0.9f, object, nullptr)));
    EXPECT_TRUE(list.Holds(object, nullptr));

    // Takes the index of the last entry to keep: entries 0 and 1 stay, while the object and the
    // two contacts at 0.5 go. An index of -1 therefore empties the list.
    list.CutAfter(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Insert(At(0.5f, nullptr, &lines[0])));  // dropped entries may come back
    list.CutAfter(-1);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ContactListTest, FullListDropsNewEntries)
{
    // One line for each contact, as a repeated line would be refused as a duplicate before the
    // list is full.
    static cCollisionLine lines[cContactList::kCapacity + 1];
    cContactList list;
    for (int32_t i = 0; i < cContactList::kCapacity; ++i)
        EXPECT_TRUE(list.Insert(At(static_cast<float>(i), nullptr, &lines[i])));
    // The new contact is earlier than all the others, yet it doesn't push out a later one: on a
    // full list the order of arrival decides, not the time.
    EXPECT_FALSE(list.Insert(At(-5, nullptr, &lines[cContactList::kCapacity])));
    EXPECT_EQ(list.Count(), cContactList::kCapacity);
    EXPECT_EQ(list[0].time, 0);
}

} // namespace
