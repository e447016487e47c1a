/*
 * Draws a known square through the sprite quad functions and reads back what reached the recording
 * target. A LevelFrame makes that recorder the current level target, each draw call adds one entry
 * to mQuads, and the checks compare its vertices with corners and texture edges worked out by
 * hand. Glow sprites add the camera globals, which their fixture sets before and resets after
 * every test. The last tests check the debug rectangle's lines and the packing of colours.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "world/CameraGlobals.h"
#include "world/QuadDraw.h"
#include "tests/world/QuadRecorder.h"

using worldtest::LevelFrame;
using worldtest::PlainImage;

namespace {

// Corners run top left, top right, bottom right, bottom left, with y growing downwards. All the
// corner numbers in the checks below index this order.
const QuadPoints kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// A different value per corner, here and in kSeconds, so a colour that lands on the wrong corner
// fails the comparison.
const uint32_t kColours[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
const uint32_t kSeconds[4] = {0x11u, 0x12u, 0x13u, 0x14u};

// One pair of mirror flags and, for each of the six vertices sent, the number of the corner it
// must come from.
struct MirrorCase {
    int16_t mirrorX;
    int16_t mirrorY;
    int corners[6];
};

class QuadMirrorTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(QuadMirrorTest, SixVerticesInTheCaseOrderWithSwappedTextureCoordinates)
{
    const MirrorCase& c = GetParam();
    LevelFrame frame;
    PlainImage image(32, 64, 4);
    // The arguments after the image are mirror x, mirror y, the additive flag and the cel row.
    DrawSpriteQuad(kSquare, kColours, kSeconds, &image, c.mirrorX, c.mirrorY, 0, 1);

    // These two must be ASSERTs: the lines after them index the quad and its six vertices, which
    // would be out of range if the draw had recorded less.
    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    const auto& v = frame.mTarget.mQuads[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    // Unmirrored texture coordinates of corners 0..3 for row 1 of 4.
    const float u[4] = {0, 1, 1, 0};
    const float vv[4] = {0.25f, 0.25f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i) {
        int k = c.corners[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].mX, kSquare[k][0]);
        EXPECT_EQ(v[i].mY, kSquare[k][1]);
        EXPECT_EQ(v[i].mDiffuse, kColours[k]);
        EXPECT_EQ(v[i].mSpecular, kSeconds[k]);
        EXPECT_EQ(v[i].mU, c.mirrorX ? 1 - u[k] : u[k]);
        // Mirroring in y swaps the two edges inside the cel row. Using 1 - v as for u would turn
        // 0.25 into 0.75 and leave row 1, which spans 0.25 to 0.5.
        EXPECT_EQ(v[i].mV, c.mirrorY ? (vv[k] == 0.25f ? 0.5f : 0.25f) : vv[k]);
    }
}

// Vertex order is fixed per case, not only the set of corners. Mirrored in y alone, the triangles
// 3 2 1 and 1 0 3 share the diagonal 1-3; the other three cases split along 0-2. Colours blend
// differently across another diagonal, so a change of order can change the picture.
INSTANTIATE_TEST_SUITE_P(AllMirrors, QuadMirrorTest,
                         ::testing::Values(MirrorCase{0, 0, {0, 1, 2, 2, 3, 0}}, MirrorCase{1, 0, {1, 0, 2, 3, 2, 0}},
                                           MirrorCase{0, 1, {3, 2, 1, 1, 0, 3}},
                                           MirrorCase{1, 1, {2, 3, 0, 0, 1, 2}}));

TEST(QuadDrawTest, MirroredInXTheFirstVertexIsTheTopRightCornerWithULeft)
{
    LevelFrame frame;
    PlainImage image(16, 16);
    DrawSpriteQuad(kSquare, kColours, kSeconds, &image, 1, 0, 0, 0);
    const auto& v = frame.mTarget.mQuads.at(0).vertices;
    EXPECT_EQ(v[0].mX, 10);
    EXPECT_EQ(v[0].mY, 0);
    EXPECT_EQ(v[0].mU, 0);
    EXPECT_EQ(v[1].mX, 0);
    EXPECT_EQ(v[1].mY, 0);
    EXPECT_EQ(v[1].mU, 1);
}

TEST(QuadDrawTest, CelRowTwoOfFourCoversTheThirdQuarter)
{
    LevelFrame frame;
    PlainImage image(16, 64, 4);
    // Row 2 of 4 starts at 2/4 = 0.5 and ends at 3/4 = 0.75.
    DrawSpriteQuad(kSquare, kColours, kSeconds, &image, 0, 0, 0, 2);
    const auto& v = frame.mTarget.mQuads.at(0).vertices;
    EXPECT_EQ(v[0].mV, 0.5f);   // corner 0
    EXPECT_EQ(v[2].mV, 0.75f);  // corner 2
}

TEST(QuadDrawTest, AdditiveFlagSetsTheModeAndTintingIsSwitchedOff)
{
    LevelFrame frame;
    PlainImage image(16, 16);
    // Tinting is on with an odd colour before the draw, so a recorded white proves that the draw
    // itself switched it off.
    frame.mGraphics.SetTintImages(true);
    frame.mGraphics.SetColor(Zest::Color(1, 2, 3, 4));
    DrawSpriteQuad(kSquare, kColours, kSeconds, &image, 0, 0, 7, 0);
    EXPECT_EQ(frame.mTarget.mQuads.at(0).mode, Zest::DRAWMODE_ADDITIVE);
    EXPECT_EQ(frame.mTarget.mQuads.at(0).color, Zest::Color::White);
    EXPECT_FALSE(frame.mGraphics.GetTintImages());
    // The second draw passes flag 0 after an additive one, to show that the mode does not carry
    // over from quad to quad.
    DrawSpriteQuad(kSquare, kColours, kSeconds, &image, 0, 0, 0, 0);
    EXPECT_EQ(frame.mTarget.mQuads.at(1).mode, Zest::DRAWMODE_NORMAL);
    EXPECT_EQ(frame.mGraphics.GetDrawMode(), Zest::DRAWMODE_NORMAL);
}

TEST(QuadDrawTest, NothingWithoutAnImageOrALevelFrame)
{
    LevelFrame frame;
    DrawSpriteQuad(kSquare, kColours, kSeconds, nullptr, 0, 0, 0, 0);
    EXPECT_TRUE(frame.mTarget.mQuads.empty());
    // Takes away the target that the frame's constructor set. The destructor only writes null
    // again, so nothing has to be restored.
    Zest::gLevelGraphics = nullptr;
    PlainImage image(16, 16);
    DrawSpriteQuad(kSquare, kColours, kSeconds, &image, 0, 0, 0, 0);  // must not crash
}

TEST(QuadDrawTest, ScrolledTextureRectangleIsInPixelsOfTheWholeImage)
{
    LevelFrame frame;
    PlainImage image(32, 16, 2);
    // The last four arguments are left, top, right and bottom in pixels. Divided by the full 32 x
    // 16 they give 8/32 = 0.25, 4/16 = 0.25, 72/32 = 2.25 and 20/16 = 1.25. Dividing by the height
    // of one of the two rows would give a top of 4/8 = 0.5 instead.
    DrawSpriteQuadScrolled(kSquare, kColours, kSeconds, &image, 1, 0, 0, 8, 4, 72, 20);
    const auto& v = frame.mTarget.mQuads.at(0).vertices;
    // Mirrored in x: vertex 0 is corner 1, whose u is the left edge now.
    EXPECT_EQ(v[0].mU, 0.25f);
    EXPECT_EQ(v[0].mV, 0.25f);
    EXPECT_EQ(v[1].mU, 2.25f);   // corner 0
    EXPECT_EQ(v[3].mV, 1.25f);   // corner 3
}

TEST(QuadDrawTest, DualQuadSecondCoordinatesFollowTheFirst)
{
    LevelFrame frame;
    PlainImage image(16, 32, 2);
    PlainImage second(8, 8);
    // The four fractions are left, top, right and bottom in the second image. They must arrive
    // unchanged, and the final 5 must reach the target as its flag.
    DrawSpriteQuadDual(kSquare, kColours, kSeconds, &image, 0, 1, 1, &second, 0.1f, 0.2f, 0.3f, 0.4f, 5);
    const auto& call = frame.mTarget.mQuads.at(0);
    EXPECT_EQ(call.second, &second);
    EXPECT_EQ(call.flag, 5);
    EXPECT_EQ(call.mode, Zest::DRAWMODE_ADDITIVE);
    ASSERT_EQ(call.dualVertices.size(), 6u);
    // Mirrored in y: vertex 0 is corner 3 with (u, v) = (0, top) = (0, 0), so (left2, top2).
    const auto& v0 = call.dualVertices[0];
    EXPECT_EQ(v0.mX, 0);
    EXPECT_EQ(v0.mY, 10);
    EXPECT_EQ(v0.mU, 0);
    EXPECT_EQ(v0.mV, 0);
    EXPECT_EQ(v0.mU2, 0.1f);
    EXPECT_EQ(v0.mV2, 0.2f);
    // Vertex 2 is corner 1: (1, bottom of row 0) = (1, 0.5), so (right2, bottom2).
    const auto& v2 = call.dualVertices[2];
    EXPECT_EQ(v2.mU, 1);
    EXPECT_EQ(v2.mV, 0.5f);
    EXPECT_EQ(v2.mU2, 0.3f);
    EXPECT_EQ(v2.mV2, 0.4f);
}

class GlowSpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, so that globals not set below start from the same state whichever test ran
        // before. The values set differ per axis, so mixing up x and y shows in the result.
        ResetCameraGlobals();
        gCameraCentre[0] = 100;
        gCameraCentre[1] = 50;
        gScreenHalfSize[0] = 400;
        gScreenHalfSize[1] = 300;
        gDrawOffset[0] = 1;
        gDrawOffset[1] = 2;
    }
    void TearDown() override { ResetCameraGlobals(); }
};

TEST_F(GlowSpriteTest, UnturnedSpriteMapsThroughTheCameraWithParallax)
{
    LevelFrame frame;
    PlainImage image(16, 16, 2);
    const float offset[2] = {-4, -2};
    const float size[2] = {8, 4};
    const float centre[2] = {200, 100};
    // Parallax scales the camera centre per axis: x is moved by 0.5 x 100 = 50, y by the full 50.
    const float parallax[2] = {0.5f, 1};
    DrawGlowSprite(&image, offset, size, centre, 0, parallax, 0x80FFFFFFu, 7);
    const auto& call = frame.mTarget.mQuads.at(0);
    EXPECT_EQ(call.mode, Zest::DRAWMODE_ADDITIVE);
    const auto& v = call.vertices;
    // Corner 0: 196 - 0.5 * 100 + 400 + 1 = 547; 98 - 50 + 300 + 2 = 350.
    EXPECT_EQ(v[0].mX, 547);
    EXPECT_EQ(v[0].mY, 350);
    // Offset plus size is (4, 2), so the corner lies at (204, 102): 204 - 50 + 401 = 555 and 102 -
    // 50 + 302 = 354.
    EXPECT_EQ(v[2].mX, 555);  // corner 2
    EXPECT_EQ(v[2].mY, 354);
    EXPECT_EQ(v[2].mV, 0.5f);  // row 0 of two rows
    for (const auto& vertex : v) {
        EXPECT_EQ(vertex.mDiffuse, 0x80FFFFFFu);
        EXPECT_EQ(vertex.mSpecular, 7u);
    }
}

TEST_F(GlowSpriteTest, TurnedSpriteRotatesAboutTheCentre)
{
    LevelFrame frame;
    PlainImage image(16, 16);
    const float offset[2] = {10, 0};
    const float size[2] = {2, 2};
    const float centre[2] = {0, 0};
    // Zero parallax takes the camera centre out of the sum, leaving only half the screen plus the
    // draw offset: 401 and 302.
    const float parallax[2] = {0, 0};
    DrawGlowSprite(&image, offset, size, centre, 90, parallax, 0, 0);
    const auto& v = frame.mTarget.mQuads.at(0).vertices;
    // (10, 0) turned by 90 degrees: (x cos + y sin, -x sin + y cos) = (0, -10).
    EXPECT_NEAR(v[0].mX, 0 + 401, 1e-4);
    // A tolerance is needed because the sine and cosine of a turned sprite are rounded.
    EXPECT_NEAR(v[0].mY, -10 + 302, 1e-4);
}

TEST_F(GlowSpriteTest, NothingWithoutAnImage)
{
    LevelFrame frame;
    const float zero[2] = {0, 0};
    DrawGlowSprite(nullptr, zero, zero, zero, 0, zero, 0, 0);
    EXPECT_TRUE(frame.mTarget.mQuads.empty());
}

TEST(DebugDrawTest, RectangleIsFourLinesInItsFixedOrder)
{
    LevelFrame frame;
    DebugDrawRect(0x80102030u, 1, 2, 11, 12);
    // The context may hand a line on with its ends swapped, so each line is
    // compared as its pair of ends.
    using End = std::pair<double, double>;
    using Ends = std::set<End>;
    // The vector keeps the order of the lines, bottom, left, top, right, while each set forgets
    // the order of its two ends.
    std::vector<Ends> lines;
    for (const auto& l : frame.mTarget.mLines)
        lines.push_back(Ends{{l[0], l[1]}, {l[2], l[3]}});
    EXPECT_EQ(lines, (std::vector<Ends>{Ends{{11, 12}, {1, 12}}, Ends{{1, 12}, {1, 2}}, Ends{{1, 2}, {11, 2}},
                                        Ends{{11, 2}, {11, 12}}}));
    // The packed colour holds alpha in its top byte, then red, green and blue, whereas Color takes
    // alpha last.
    EXPECT_EQ(frame.mTarget.mLineColors.at(0), Zest::Color(0x10, 0x20, 0x30, 0x80));
    EXPECT_TRUE(frame.mGraphics.GetTintImages());
}

TEST(PackColorTest, HighValuesSaturateAndNegativesKeepTheirLowByte)
{
    // 300 is capped at 255, but -1 is cut to its low byte 0xFF rather than raised to 0. The fourth
    // argument, alpha, becomes the top byte.
    EXPECT_EQ(PackColor(300, -1, 0, 255), 0xFFFFFF00u);
    EXPECT_EQ(PackColor(1, 2, 3, 4), 0x04010203u);
    // 256 saturates to 0xFF, while -256 has a low byte of 0 and so gives 0.
    EXPECT_EQ(PackColor(255, 256, -256, 0), 0x00FFFF00u);
}

} // namespace
