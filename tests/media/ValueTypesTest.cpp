/*
 * Checks the value types for colours, ratios, rectangles, 3x3 matrices and composed transforms by
 * comparing results on small inputs. The rectangle tables try each pair in both operand orders.
 * Matrix and transform cases send points through ExpectMaps, so they test where a point lands and
 * not how the matrix is stored. The transform cases also read the flags and fields that tell
 * whether a chain of steps still fits the simple form or has to be kept as a matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "media/Color.h"
#include "media/Ratio.h"
#include "media/Rect.h"
#include "media/Transform.h"

using Zest::Color;
using Zest::Matrix3;
using Zest::Rect;
using Zest::RectD;
using Zest::RectF;
using Zest::Transform;

namespace {

TEST(ColorTest, DefaultIsOpaqueBlack)
{
    Color c;
    EXPECT_EQ(c, Color(0, 0, 0, 255));
    EXPECT_EQ(c, Color::Black);
    EXPECT_EQ(Color(1, 2, 3).mAlpha, 255);
}

TEST(ColorTest, PackingKeepsChannelPositions)
{
    EXPECT_EQ(Color(0x11, 0x22, 0x33, 0x44).ToARGB(), 0x44112233u);
    // The packed number holds alpha in the top byte, then red, green and blue: 0x80102030 gives
    // alpha 0x80 and red 0x10.
    Color c(0x80102030u);
    EXPECT_EQ(c, Color(0x10, 0x20, 0x30, 0x80));
}

TEST(ColorTest, AlphaZeroDoesNotSurviveThePackedForm)
{
    uint32_t packed = Color(255, 0, 0, 0).ToARGB();
    EXPECT_EQ(packed, 0x00FF0000u);
    // The constructor from a packed number reads a zero alpha byte as opaque, so a fully
    // transparent red comes back as solid red.
    EXPECT_EQ(Color(packed), Color(255, 0, 0, 255));
}

TEST(ColorTest, OpaqueFormDropsOnlyTheAlpha)
{
    Color c(Color(9, 8, 7, 6), Color::Opaque);
    EXPECT_EQ(c, Color(9, 8, 7, 255));
    // A plain copy keeps alpha 6; it takes the extra Opaque argument to replace it with 255.
    Color copy = Color(9, 8, 7, 6);
    EXPECT_EQ(copy.mAlpha, 6);
}

TEST(ColorTest, WhiteIsTheOnlyNeutralColour)
{
    EXPECT_TRUE(Color::White.IsWhite());
    EXPECT_TRUE(Color(255, 255, 255).IsWhite());
    // Alpha counts as well: full colour channels with alpha 254 are not white.
    EXPECT_FALSE(Color(255, 255, 255, 254).IsWhite());
    EXPECT_FALSE(Color(255, 255, 254, 255).IsWhite());
    EXPECT_TRUE(Color(255, 255, 255, 254) != Color::White);
    EXPECT_FALSE(Color(255, 255, 255, 255) != Color::White);
}

// One intersection case; expected has to hold for a with b and for b with a, and name identifies
// the row when it fails.
struct IntersectCase {
    const char* name;
    Rect a;
    Rect b;
    Rect expected;
};

TEST(RectTest, IntersectionTable)
{
    // Values are x, y, width and height. Rectangles that only touch give a result with zero width
    // or height that keeps its position: a right edge at 10 against a left edge at 10 gives {10,
    // 0, 0, 5}. A gap of one unit gives all zeros. A negative width puts the right edge left of
    // the left one (3 - 2 = 1), which also counts as no overlap.
    const IntersectCase cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"touch right", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
        {"touch below", {0, 0, 10, 10}, {2, 10, 3, 3}, {2, 10, 3, 0}},
        {"disjoint right", {0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
        {"disjoint above", {0, 5, 10, 10}, {0, 0, 10, 4}, {0, 0, 0, 0}},
        {"negative size", {0, 0, 10, 10}, {3, 3, -2, 4}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.Intersection(c.a), c.expected) << c.name;
    }
}

// Edges past the end of the 32-bit range (a glyph of a huge width, a
// rectangle at the far corner) still intersect exactly.
TEST(RectTest, IntersectionOfExtremeRectangles)
{
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    // Here x + width can leave the 32-bit range, so the sums need a wider type. For the glyph, the
    // right edge 3 + kMax is cut to 64, which leaves a width of 61. In "touching", kMin + 2 + kMax
    // is 1, exactly the left edge of the first rectangle, so the result is empty but keeps its
    // position.
    const IntersectCase cases[] = {
        {"huge glyph in a canvas", {3, 20, kMax, kMax}, {0, 0, 64, 32}, {3, 20, 61, 12}},
        {"right edge past the range", {kMax - 5, 0, 100, 10}, {0, 0, kMax, 10}, {kMax - 5, 0, 5, 10}},
        {"far corner with itself", {kMax, kMax, kMax, kMax}, {kMax, kMax, kMax, kMax}, {kMax, kMax, kMax, kMax}},
        {"whole lower range", {kMin, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}},
        {"lower and upper range apart", {0, 0, kMax, kMax}, {kMin, kMin, kMax, kMax}, {0, 0, 0, 0}},
        {"touching", {1, 2, kMax, kMax}, {kMin + 2, kMin + 3, kMax, kMax}, {1, 2, 0, 0}},
        {"most negative size", {0, 0, 10, 10}, {kMin, kMin, kMin, kMin}, {0, 0, 0, 0}},
        {"huge negative size", {0, 0, 10, 10}, {5, 5, kMin, 3}, {0, 0, 0, 0}},
        {"everything", {kMin, kMin, kMax, kMax}, {-1, -1, kMax, kMax}, {-1, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.Intersection(c.a), c.expected) << c.name;
    }
}

TEST(RectTest, DoubleAndFloatFormsFollowTheSameRule)
{
    EXPECT_EQ(RectD(0, 0, 10, 10).Intersection(RectD(9.5, 0.25, 5, 5)), RectD(9.5, 0.25, 0.5, 5));
    EXPECT_EQ(RectD(0, 0, 10, 10).Intersection(RectD(10, 0, 5, 5)), RectD(10, 0, 0, 5));
    // A gap of 0.5 gives the default rectangle, while the touching pair above keeps its position
    // and height.
    EXPECT_EQ(RectD(0, 0, 10, 10).Intersection(RectD(10.5, 0, 5, 5)), RectD());
    EXPECT_EQ(RectF(0, 0, 1.5f, 1.5f).Intersection(RectF(0.5f, 0.5f, 4, 4)), RectF(0.5f, 0.5f, 1, 1));
    EXPECT_EQ(RectF(0, 0, 1, 1).Intersection(RectF(1.25f, 0, 1, 1)), RectF());
}

TEST(RatioTest, StoresTheReducedFraction)
{
    Zest::Ratio r;
    EXPECT_EQ(r.mNumerator, 1);
    EXPECT_EQ(r.mDenominator, 1);
    // The common divisor of 640 and 480 is 160, which leaves 4 and 3.
    r.Set(640, 480);
    EXPECT_EQ(r.mNumerator, 4);
    EXPECT_EQ(r.mDenominator, 3);
}

// Maps (x, y) through the matrix and expects (ex, ey). The small tolerance is needed because a
// float rotation by a quarter turn does not give exact zeros. The matrix is a non-const reference,
// so callers first store the result of GetMatrix in a variable.
void ExpectMaps(Matrix3& m, float x, float y, float ex, float ey)
{
    float in[2] = {x, y};
    float out[2];
    m.TransformPoint(out, in);
    EXPECT_NEAR(out[0], ex, 1e-5f) << x << "," << y;
    EXPECT_NEAR(out[1], ey, 1e-5f) << x << "," << y;
}

TEST(Matrix3Test, StepsApplyAfterTheExistingOnes)
{
    Matrix3 m;
    ExpectMaps(m, 3, 4, 3, 4);
    m.Translate(1, 0);
    m.Scale(2, 3);
    // (1, 1) -> translate (2, 1) -> scale (4, 3)
    ExpectMaps(m, 1, 1, 4, 3);
}

TEST(Matrix3Test, PositiveAngleTurnsCounterClockwiseOnScreen)
{
    Matrix3 m;
    m.Rotate(static_cast<float>(std::numbers::pi / 2));
    // y grows downward: +x turns to -y (up).
    ExpectMaps(m, 1, 0, 0, -1);
    ExpectMaps(m, 0, 1, 1, 0);
}

TEST(Matrix3Test, MultiplyPutsTheOtherMatrixAfter)
{
    Matrix3 a;
    a.Scale(2, 2);
    Matrix3 b;
    b.Translate(5, 0);
    float out[9];
    // The scale of a acts first and the translation of b second: (1, 1) goes to (2, 2) and then
    // (7, 2). The other order would give (12, 2).
    a.Multiply(b, out);
    Matrix3 product;
    for (int i = 0; i < 9; ++i)
        product.m[i] = out[i];
    ExpectMaps(product, 1, 1, 7, 2);
}

TEST(Matrix3Test, TransformVector3UsesTheWholeMatrix)
{
    Matrix3 m;
    m.Translate(3, 4);
    // The third component decides whether the translation counts: with 1 the vector moves by (3,
    // 4), with 0 further down it stays (1, 2).
    float in[3] = {1, 2, 1};
    float out[3];
    m.TransformVector3(out, in);
    EXPECT_FLOAT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 6);
    EXPECT_FLOAT_EQ(out[2], 1);
    float zeroZ[3] = {1, 2, 0};
    m.TransformVector3(out, zeroZ);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 2);
}

TEST(TransformTest, TranslationBeforeScaleMakesItComplex)
{
    Transform t;
    t.Translate(5, 0);
    // The scale also has to stretch the earlier translation: (1, 0) goes to (6, 0) and then (12,
    // 0). Scaling first and moving afterwards would give 7.
    t.Scale(2, 2);
    EXPECT_TRUE(t.mComplex);
    Matrix3 m = t.GetMatrix();
    ExpectMaps(m, 1, 0, 12, 0);
}

TEST(TransformTest, ScaleThenTranslateStaysSimple)
{
    Transform t;
    t.Scale(2, 2);
    t.Translate(5, 0);
    EXPECT_FALSE(t.mComplex);
    EXPECT_TRUE(t.mScaled);
    // A translation that follows the scale is recorded in mPostTransX, apart from mTransX, so no
    // matrix is needed yet.
    EXPECT_EQ(t.mPostTransX, 5);
    EXPECT_EQ(t.mTransX, 0);
    Matrix3 m = t.GetMatrix();
    ExpectMaps(m, 1, 0, 7, 0);
}

TEST(TransformTest, OnlyAPlainFlipStaysSimple)
{
    Transform t;
    t.Scale(-1, 1);
    EXPECT_FALSE(t.mComplex);
    EXPECT_EQ(t.mScaleX, -1);
    // Two flips would cancel out, yet the second one already makes the transform complex; only a
    // single horizontal scale by -1 is kept in mScaleX.
    t.Scale(-1, 1);
    EXPECT_TRUE(t.mComplex);

    Transform twice;
    twice.Scale(-2, 1);
    EXPECT_TRUE(twice.mComplex);

    Transform upsideDown;
    upsideDown.Scale(1, -1);
    EXPECT_TRUE(upsideDown.mComplex);
}

TEST(TransformTest, RotationsAddUpWithTranslationBetween)
{
    Transform t;
    t.Rotate(0.25f);
    t.Translate(3, 4);
    t.Rotate(0.5f);
    EXPECT_FALSE(t.mComplex);
    EXPECT_TRUE(t.mRotated);
    EXPECT_FLOAT_EQ(t.mAngle, 0.75f);
    EXPECT_EQ(t.mPostTransX, 3);
    EXPECT_EQ(t.mPostTransY, 4);
}

TEST(TransformTest, RotationAndScaleNeedTheMatrix)
{
    // Mixing rotation and scale leaves the simple form in either order, even though this scale is
    // uniform.
    Transform scaledThenRotated;
    scaledThenRotated.Scale(2, 2);
    scaledThenRotated.Rotate(0.5f);
    EXPECT_TRUE(scaledThenRotated.mComplex);

    Transform rotatedThenScaled;
    rotatedThenScaled.Rotate(0.5f);
    rotatedThenScaled.Scale(2, 2);
    EXPECT_TRUE(rotatedThenScaled.mComplex);
}

TEST(TransformTest, ComposedRotationTurnsAfterTheFirstTranslation)
{
    Transform t;
    t.Translate(1, 0);
    t.Rotate(static_cast<float>(std::numbers::pi / 2));
    t.Translate(10, 20);
    Matrix3 m = t.GetMatrix();
    // (0, 0) -> (1, 0) -> rotated (0, -1) -> (10, 19)
    ExpectMaps(m, 0, 0, 10, 19);
}

TEST(TransformTest, ComplexStepsChangeTheMatrixDirectly)
{
    Transform t;
    t.Translate(1, 0);
    // Scaling after a translation is the step that makes the transform complex, so the move and
    // the turn that follow have to act on the matrix.
    t.Scale(2, 2);
    t.Translate(0, 3);
    t.Rotate(static_cast<float>(std::numbers::pi));
    Matrix3 m = t.GetMatrix();
    // (0, 0) -> (1, 0) -> (2, 0) -> (2, 3) -> (-2, -3)
    ExpectMaps(m, 0, 0, -2, -3);
}

TEST(TransformTest, ResetAfterComplexGivesTheIdentity)
{
    Transform t;
    t.Translate(5, 0);
    t.Scale(3, 3);
    // Without a complex state to start from, the reset below would prove nothing about dropping
    // the matrix.
    ASSERT_TRUE(t.mComplex);
    t.Reset();
    EXPECT_FALSE(t.mComplex);
    Matrix3 m = t.GetMatrix();
    // Elements 0, 4 and 8 of the nine are the diagonal.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.m[i], (i == 0 || i == 4 || i == 8) ? 1.0f : 0.0f) << i;
}

} // namespace
