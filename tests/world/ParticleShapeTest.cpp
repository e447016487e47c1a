/*
 * Checks how cEmitterShape stores, samples, moves and centres its kinds of shape, down to the
 * number and order of random draws. The expected points come from the generator's own values:
 * NextRand01 reads them ahead and rewinds, the shape draws the same ones, and DrawsMade then finds
 * how far the sequence got. All of this shares one generator, so it has to stand at the start of
 * kShapeSeed's sequence just before a counted call. DrawsMade moves it on, which is why the tests
 * seed again between counted samples.
 */
#include "world/particles/ParticleShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Random.h"

namespace {

constexpr uint32_t kShapeSeed = 20240611;

// The uniform values the next draws will give, with the generator put back
// where it was so the code under test draws the same ones.
std::vector<float> NextRand01(int count)
{
    // The modulo keeps four decimal digits, so a raw 123456 becomes 0.3456 and the largest value
    // is 0.9999, not 1.
    Zest::SeedRandom(kShapeSeed);
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(static_cast<float>(Zest::RandomInt() % 10000) / 10000.0f);
    Zest::SeedRandom(kShapeSeed);
    return values;
}

// How many draws a call made: the position of the next value in the sequence.
int DrawsMade(int limit = 8)
{
    // Takes one more value, then replays the sequence until that value turns up. After two draws
    // the next value is the third one, found at i = 2. With the default limit, up to seven draws
    // can be told; past that the result is -1, which no test here expects.
    int32_t next = Zest::RandomInt();
    Zest::SeedRandom(kShapeSeed);
    for (int i = 0; i < limit; ++i) {
        if (Zest::RandomInt() == next)
            return i;
    }
    return -1;
}

class ParticleShapeTest : public ::testing::Test {
protected:
    // The generator outlives the fixture, so a fixed seed is put back for whatever test runs next.
    void TearDown() override { Zest::SeedRandom(0); }
};

TEST_F(ParticleShapeTest, SettersSortTheirPairs)
{
    cEmitterShape rect;
    // The x values 10 and -4 swap places while the y values -2 and 8 are already in order: each
    // pair is sorted on its own.
    rect.SetRect(10, -2, -4, 8);
    EXPECT_EQ(rect.type, kShapeRect);
    EXPECT_EQ(rect.s1, -4);
    EXPECT_EQ(rect.s2, -2);
    EXPECT_EQ(rect.s3, 10);
    EXPECT_EQ(rect.s4, 8);

    cEmitterShape ring;
    ring.SetRing(5, 6, 2, 9, 1.5f, 0.5f);
    EXPECT_EQ(ring.type, kShapeRing);
    EXPECT_EQ(ring.s1, 5);
    EXPECT_EQ(ring.s2, 6);
    EXPECT_EQ(ring.s5, 1.5f);
    EXPECT_EQ(ring.s6, 0.5f);
    EXPECT_EQ(ring.s9, 9);  // larger radius
    EXPECT_EQ(ring.s10, 2);

    cEmitterShape arc;
    // The arguments run centre, radii, speeds, angles, which is not the order of the fields: the
    // angles come last here but land in s5 and s6.
    arc.SetArc(1, 2, 3, 7, 0.9f, 0.2f, 6.28f, 0.5f);
    EXPECT_EQ(arc.type, kShapeArc);
    EXPECT_EQ(arc.s5, 0.5f);  // angles, smaller first
    EXPECT_EQ(arc.s6, 6.28f);
    EXPECT_EQ(arc.s7, 0.2f);  // speeds, smaller first
    EXPECT_EQ(arc.s8, 0.9f);
    EXPECT_EQ(arc.s9, 7);  // radii, larger first
    EXPECT_EQ(arc.s10, 3);
}

TEST_F(ParticleShapeTest, SampleDrawsInTheWrittenOrder)
{
    std::vector<float> r = NextRand01(3);
    float out[2];

    cEmitterShape point;
    point.s1 = 3;
    point.s2 = 4;
    point.Sample(out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(DrawsMade(), 0);

    // One draw serves both coordinates, which keeps the point on the segment. s3 and s4 are an
    // offset from the start, not an end point: a draw of 0.5 would give (6, -8).
    for (int32_t type : {kShapeLine, kShapeTrail}) {
        SCOPED_TRACE(type);
        cEmitterShape line;
        line.type = type;
        line.s1 = 1;
        line.s2 = 2;
        line.s3 = 10;
        line.s4 = -20;
        Zest::SeedRandom(kShapeSeed);
        line.Sample(out);
        EXPECT_EQ(out[0], 1 + 10 * r[0]);
        EXPECT_EQ(out[1], 2 + -20 * r[0]);
        EXPECT_EQ(DrawsMade(), 1);
    }

    cEmitterShape rect;
    rect.SetRect(0, 0, 100, 50);
    // A rectangle needs separate draws, x first and then y; sharing one would put every point on
    // the diagonal.
    Zest::SeedRandom(kShapeSeed);
    rect.Sample(out);
    EXPECT_EQ(out[0], 100 * r[0]);
    EXPECT_EQ(out[1], 50 * r[1]);
    EXPECT_EQ(DrawsMade(), 2);

    // The arc and codes nobody knows give the origin without drawing.
    for (int32_t type : {static_cast<int32_t>(kShapeArc), 8, -1}) {
        cEmitterShape other;
        other.type = type;
        other.s1 = 7;
        // Presetting 5 shows that the zeros are really written, and s1 = 7 shows that they do not
        // depend on the shape's position.
        out[0] = out[1] = 5;
        Zest::SeedRandom(kShapeSeed);
        other.Sample(out);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(DrawsMade(), 0);
    }
}

TEST_F(ParticleShapeTest, TriangleFoldsItsFarHalfParallelogramDoesNot)
{
    cEmitterShape triangle;
    triangle.type = kShapeTriangle;
    triangle.s1 = 10;
    triangle.s2 = 20;
    triangle.s5 = 4;  // edges along the axes: the point is (10 + 4u, 20 + 4v)
    triangle.s7 = 0;
    triangle.s6 = 0;
    triangle.s8 = 4;
    cEmitterShape parallelogram = triangle;
    parallelogram.type = kShapeParallelogram;

    Zest::SeedRandom(kShapeSeed);
    bool farHalfSeen = false;
    for (int i = 0; i < 400; ++i) {
        float out[2];
        triangle.Sample(out);
        EXPECT_LT((out[0] - 10) + (out[1] - 20), 4.0f);
        parallelogram.Sample(out);
        EXPECT_GE(out[0], 10);
        EXPECT_LT(out[0], 14);
        EXPECT_GE(out[1], 20);
        EXPECT_LT(out[1], 24);
        // Draws of 0.8 and 0.7 give offsets 3.2 and 2.8, whose sum 6 lies past the diagonal.
        // Without one such point, a parallelogram that folded like the triangle would still pass
        // the range checks.
        farHalfSeen = farHalfSeen || (out[0] - 10) + (out[1] - 20) > 4.0f;
    }
    EXPECT_TRUE(farHalfSeen);
}

TEST_F(ParticleShapeTest, RingTakesItsRadiusFromAThirdDrawOnlyWhenTheRadiiDiffer)
{
    std::vector<float> r = NextRand01(3);
    float dx = r[0] - 0.5f;
    float dy = r[1] - 0.5f;
    float length = std::sqrt(dx * dx + dy * dy);
    // Two draws close to 0.5 would leave no usable direction to divide by, so a seed that gives
    // them stops the test here.
    ASSERT_GT(length, 0.001f);
    dx /= length;
    dy /= length;

    float out[2];
    cEmitterShape circle;
    circle.SetRing(100, 200, 8, 8, 1, 0.5f);
    circle.Sample(out);
    EXPECT_EQ(out[0], 100 + dx * 8 * 1);
    EXPECT_EQ(out[1], 200 + dy * 8 * 0.5f);
    EXPECT_EQ(DrawsMade(), 2);

    cEmitterShape ring;
    ring.SetRing(100, 200, 2, 10, 2, 1);
    Zest::SeedRandom(kShapeSeed);
    ring.Sample(out);
    // The third draw picks the radius after the first two have fixed the direction: 0.25 would
    // give 2 + 8 * 0.25 = 4.
    float radius = 2 + (10 - 2) * r[2];
    EXPECT_EQ(out[0], 100 + dx * radius * 2);
    EXPECT_EQ(out[1], 200 + dy * radius * 1);
    EXPECT_EQ(DrawsMade(), 3);
}

TEST_F(ParticleShapeTest, ArcGivesPositionAndAddedVelocityCounterClockwise)
{
    std::vector<float> r = NextRand01(3);
    cEmitterShape arc;
    arc.SetArc(50, 60, 4, 12, 1, 3, 0.5f, 2.5f);
    float position[2] = {0, 0};
    float velocity[2] = {1, -1};
    float angle = arc.SampleArc(position, velocity);

    float expectedAngle = 0.5f + (2.5f - 0.5f) * r[0];
    float speed = 1 + (3 - 1) * r[1];
    // The radius runs from the larger value down to the smaller, so a draw of 0.25 gives 10 and
    // not 6.
    float radius = 12 + (4 - 12) * r[2];
    EXPECT_EQ(angle, expectedAngle);
    EXPECT_EQ(position[0], 50 + std::cos(expectedAngle) * radius);
    // The sine is subtracted because y grows downwards; a growing angle then turns
    // counter-clockwise on screen.
    EXPECT_EQ(position[1], 60 - std::sin(expectedAngle) * radius);
    EXPECT_EQ(velocity[0], 1 + std::cos(expectedAngle) * speed);
    EXPECT_EQ(velocity[1], -1 + -std::sin(expectedAngle) * speed);
    EXPECT_EQ(DrawsMade(), 3);
}

struct MoveCase {
    int32_t type;
    float expected[4];  // s1 .. s4 after moving by (2, -3) from (1, 1, 10, 10)
};

class ParticleShapeMoveTest : public ::testing::TestWithParam<MoveCase> {};

// The rectangle's s3 and s4 are a second corner and shift with the first. A trail has them
// replaced by the reversed move: it starts at (3, -2), and the offset (-2, 3) leads back to (1,
// 1). The unlisted code 9 changes nothing.
TEST_P(ParticleShapeMoveTest, MovesWhatTheTypeHolds)
{
    const MoveCase& c = GetParam();
    cEmitterShape shape;
    shape.type = c.type;
    shape.s1 = 1;
    shape.s2 = 1;
    shape.s3 = 10;
    shape.s4 = 10;
    shape.s5 = 5;
    const float v[2] = {2, -3};
    shape.Move(v);
    EXPECT_EQ(shape.s1, c.expected[0]);
    EXPECT_EQ(shape.s2, c.expected[1]);
    EXPECT_EQ(shape.s3, c.expected[2]);
    EXPECT_EQ(shape.s4, c.expected[3]);
    EXPECT_EQ(shape.s5, 5);
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, ParticleShapeMoveTest,
    ::testing::Values(MoveCase{kShapePoint, {3, -2, 10, 10}}, MoveCase{kShapeLine, {3, -2, 10, 10}},
                      MoveCase{kShapeRect, {3, -2, 12, 7}}, MoveCase{kShapeTriangle, {3, -2, 10, 10}},
                      MoveCase{kShapeParallelogram, {3, -2, 10, 10}}, MoveCase{kShapeRing, {3, -2, 10, 10}},
                      MoveCase{kShapeArc, {3, -2, 10, 10}},
                      // The trail now runs from the new position back to the old one.
                      MoveCase{kShapeTrail, {3, -2, -2, 3}}, MoveCase{9, {1, 1, 10, 10}}));

TEST_F(ParticleShapeTest, CentreIsTheRectangleMidpointOrTheFirstPoint)
{
    float out[2] = {-1, -1};
    cEmitterShape rect;
    rect.SetRect(0, 10, 20, 30);
    rect.GetCentre(out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 20);

    cEmitterShape ring;
    ring.SetRing(7, 8, 1, 2, 1, 1);
    ring.GetCentre(out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);

    // out still holds the ring's centre at this point, and the last two checks compare against it,
    // so the order of the calls matters.
    cEmitterShape unknown;
    unknown.type = 12;
    unknown.s1 = 99;
    unknown.GetCentre(out);
    EXPECT_EQ(out[0], 7);  // untouched
    EXPECT_EQ(out[1], 8);
}

} // namespace
