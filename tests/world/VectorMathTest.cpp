/*
 * Checks the plane geometry helpers with small numbers that can be followed by hand, mostly at
 * their edges: angles past half a turn, zero divisors, the zero vector and points outside a
 * segment. The tests share no state, and results come back as return values or through the arrays
 * passed in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "world/VectorMath.h"

namespace {

TEST(VectorMathTest, AngleDiffWrapsOnce)
{
    // The raw difference of 6 is more than half a turn, so a full turn comes off and about -0.283
    // is left.
    EXPECT_NEAR(AngleDiff(3.0f, -3.0f), 6.0f - 6.2831853f, 1e-5);
    EXPECT_NEAR(AngleDiff(-3.0f, 3.0f), -6.0f + 6.2831853f, 1e-5);
    EXPECT_FLOAT_EQ(AngleDiff(0.5f, 0.2f), 0.3f);
    // One wrap only: far-apart angles are not brought all the way into range.
    EXPECT_NEAR(AngleDiff(10.0f, 0.0f), 10.0f - 6.2831853f, 1e-5);
}

struct ClampCase {
    float v, add, limit, expected;
};

TEST(VectorMathTest, ApproachClampOnlyActsBelowTheLimit)
{
    // 4 + 3 would pass the limit and stops at 5, while 6 is already beyond it and stays as it is,
    // even when the step points back as in the last case.
    const ClampCase cases[] = {
        {4, 3, 5, 5}, {6, 3, 5, 6}, {-4.5f, -2, 5, -5}, {5, -1, 5, 5}, {1, 1, 5, 2}, {-6, 10, 5, -6},
    };
    for (const ClampCase& c : cases) {
        float v = c.v;
        ApproachClamp(&v, c.add, c.limit);
        EXPECT_EQ(v, c.expected) << c.v << " + " << c.add << " limit " << c.limit;
    }
}

TEST(VectorMathTest, DivisionsByZeroScaleByATenThousandth)
{
    float in[2] = {10, -20};
    float out[2];
    VecDivide(out, in, 0);
    EXPECT_FLOAT_EQ(out[0], 0.001f);
    EXPECT_FLOAT_EQ(out[1], -0.002f);
    VecDivide(out, in, 4);
    EXPECT_EQ(out[0], 2.5f);
    ScaleByInverseLength(in, 0);
    EXPECT_FLOAT_EQ(in[0], 0.001f);
}

TEST(VectorMathTest, NormalizeLeavesTheZeroVector)
{
    float zero[2] = {0, 0};
    VecNormalize(zero);
    EXPECT_EQ(zero[0], 0);
    EXPECT_EQ(zero[1], 0);
    float v[2] = {3, 4};
    EXPECT_EQ(VectorLength(v), 5);
    VecNormalize(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);
}

TEST(VectorMathTest, TransformPointUsesTheTopTwoRows)
{
    float m[9];
    SetMatrix3x3(m, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    float p[2] = {10, 100};
    // The same array is input and output, so both coordinates must be read before either is
    // written. The third column is added as a shift: 10 + 200 + 3 = 213.
    TransformPoint(m, p, p);
    EXPECT_EQ(p[0], 213);
    EXPECT_EQ(p[1], 546);
}

TEST(VectorMathTest, ExtendIntervalWidensInTheDirectionOfTheMovement)
{
    float start;
    float end;
    // The interval 10 + 2 long by 4 ends at 16, and the movement of 5 pushes that end to 21. A
    // movement of -5 pulls the start from 12 to 7 instead.
    ExtendInterval(&start, &end, 10, 5, 2, 4);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 21);
    ExtendInterval(&start, &end, 10, -5, 2, 4);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 16);
}

TEST(VectorMathTest, ProjectPointOnSegmentSignsAndSides)
{
    const float a[2] = {0, 0};
    const float b[2] = {10, 0};
    float r[2];
    const float below[2] = {5, -3};
    // r[0] is the signed distance to the side and r[1] the way along the segment. The return value
    // tells whether the foot lies before, on or past it.
    EXPECT_EQ(ProjectPointOnSegment(a, b, below, r), 0);
    EXPECT_FLOAT_EQ(r[0], -3);
    EXPECT_FLOAT_EQ(r[1], 5);
    const float beyond[2] = {12, 1};
    EXPECT_EQ(ProjectPointOnSegment(a, b, beyond, r), 1);
    EXPECT_FLOAT_EQ(r[0], 1);
    const float before[2] = {-1, 1};
    EXPECT_EQ(ProjectPointOnSegment(a, b, before, r), -1);
    // A segment too short to have a direction gives the plain dot product.
    const float b2[2] = {0.0005f, 0};
    const float p[2] = {2, 0};
    EXPECT_EQ(ProjectPointOnSegment(a, b2, p, r), 1);
    EXPECT_FLOAT_EQ(r[1], 0.001f);
}

} // namespace
