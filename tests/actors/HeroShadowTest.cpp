// The hero's shadow on the floor lines below it, read through the recording
// drawing target: alphas by distance, clipping to the line, the front-side
// rule, one piece per line, sloped pieces, and the tint flag afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "actors/Rounding.h"
#include "actors/hero/HeroShadow.h"
#include "tests/actors/TestLevel.h"
#include "world/CameraGlobals.h"
#include "world/collision/CollisionGrid.h"

namespace actortest {
namespace {

using worldtest::PlainImage;

constexpr float kDepth = 100.0f;
constexpr int32_t kShadowWidth = 64;
constexpr int32_t kShadowHeight = 16;

// Expected alpha at a distance below the anchor, by the rule in single
// precision: 255 (depth - d) / depth to the nearest integer, halves to even.
int32_t AlphaAt(float distance)
{
    return RoundHalfEven(255.0f * (kDepth - distance) / kDepth);
}

class HeroShadowTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        // World points land on the screen where they are: (x, y) - (100, 50)
        // + (100, 50).
        gCameraCentre[0] = 100.0f;
        gCameraCentre[1] = 50.0f;
        gScreenHalfSize[0] = 100.0f;
        gScreenHalfSize[1] = 50.0f;
        gDrawOffset[0] = gDrawOffset[1] = 0.0f;
    }

    // The shadow of an anchor over the given lines, on a fresh recording.
    void Shadow(const std::vector<LineSpec>& lines, float ax, float ay)
    {
        SetLines(lines);
        mFrame.reset();  // the old frame lets go of the level context first
        mFrame = std::make_unique<LevelFrame>();
        const float anchor[2] = {ax, ay};
        DrawHeroShadow(anchor, static_cast<float>(kShadowWidth), kDepth, mLevel, &mImage, nullptr);
    }

    int32_t Pieces() const
    {
        return static_cast<int32_t>(mFrame->mTarget.mImages.size() + mFrame->mTarget.mQuads.size());
    }

    PlainImage mImage{kShadowWidth, kShadowHeight};
    std::unique_ptr<LevelFrame> mFrame;
};

TEST_F(HeroShadowTest, HorizontalFloorsFadeWithDistanceHalvesToEven)
{
    struct Case {
        float distance;  // of the floor below the anchor
        bool drawn;
        int32_t alpha;
    };
    const Case cases[] = {
        {0.0f, true, 255},   {1.0f, true, 252},     {30.0f, true, 178},  // 178.5
        {50.0f, true, 128},  // 127.5
        {70.0f, true, 76},   // 76.5: plain rounding would give 77
        {99.0f, true, 3},    {99.5f, true, 1},      // 1.275
        {100.0f, false, 0},  {150.0f, false, 0},    {-1.0f, false, 0},   {-0.5f, false, 0},
    };
    const float ax = 300.0f;
    const float ay = 200.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Shadow({{0.0f, ay + c.distance, 600.0f, ay + c.distance, 0}}, ax, ay);
        ASSERT_TRUE(mFrame->mTarget.mQuads.empty());
        if (!c.drawn) {
            EXPECT_TRUE(mFrame->mTarget.mImages.empty());
        } else {
            EXPECT_EQ(AlphaAt(c.distance), c.alpha);
            ASSERT_EQ(mFrame->mTarget.mImages.size(), 1u);
            const worldtest::ImageCall& call = mFrame->mTarget.mImages[0];
            EXPECT_EQ(call.image, &mImage);
            EXPECT_EQ(call.color.mAlpha, c.alpha);
            EXPECT_EQ(call.color.mRed, 255);
            EXPECT_EQ(call.color.mGreen, 255);
            EXPECT_EQ(call.color.mBlue, 255);
            EXPECT_EQ(call.mode, Zest::DRAWMODE_NORMAL);
            // Centred on the line, from the shadow's left edge, the whole image.
            EXPECT_EQ(call.x, ax - 32.0f);
            EXPECT_EQ(call.y, ay + c.distance - 8.0f);
            EXPECT_EQ(call.source, Zest::Rect(0, 0, kShadowWidth, kShadowHeight));
        }
        EXPECT_FALSE(mFrame->mGraphics.GetTintImages());
    }
}

TEST_F(HeroShadowTest, PiecesAreClippedToTheLineColumnsRoundedHalvesToEven)
{
    struct Case {
        float x1, x2;  // floor ends, relative to the shadow's left edge
        float left;    // expected piece start, relative likewise
        int32_t u0, u1;
    };
    const Case cases[] = {
        {-50.0f, 200.0f, 0.0f, 0, 64},     // covers the shadow
        {10.0f, 200.0f, 10.0f, 10, 64},    // starts 10 in: image from column 10
        {-50.0f, 54.0f, 0.0f, 0, 54},      // ends 10 before the right edge
        {10.5f, 53.5f, 10.5f, 10, 54},     // 10.5 -> 10 and 10.5 -> 10: halves to even
        {11.5f, 52.5f, 11.5f, 12, 52},     // 11.5 -> 12 on both sides
        {20.0f, 30.0f, 20.0f, 20, 30},     // inside on both sides
        {64.0f, 100.0f, 64.0f, 64, 64},    // touches the right edge only: nothing left
    };
    const float ax = 300.0f;
    const float ay = 200.0f;
    const float edge = ax - 32.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1);
        Shadow({{edge + c.x1, ay + 20.0f, edge + c.x2, ay + 20.0f, 0}}, ax, ay);
        if (c.u0 >= c.u1) {
            EXPECT_EQ(Pieces(), 0);
            continue;
        }
        ASSERT_EQ(mFrame->mTarget.mImages.size(), 1u);
        const worldtest::ImageCall& call = mFrame->mTarget.mImages[0];
        EXPECT_EQ(call.x, edge + c.left);
        EXPECT_EQ(call.source, Zest::Rect(c.u0, 0, c.u1 - c.u0, kShadowHeight));
    }
}

TEST_F(HeroShadowTest, OnlyEnabledLinesMetFromAboveOnTheirFrontSideTakeIt)
{
    struct Case {
        const char* name;
        LineSpec line;
        int32_t pieces;
    };
    const float ay = 200.0f;
    const Case cases[] = {
        {"floor drawn left to right", {0, ay + 30, 600, ay + 30, 0}, 1},
        {"floor drawn right to left", {600, ay + 30, 0, ay + 30, 0}, 0},
        {"wall going down", {300, ay + 10, 300, ay + 90, 0}, 0},
        {"wall going up", {300, ay + 90, 300, ay + 10, 0}, 0},
        {"switched-off floor", {0, ay + 30, 600, ay + 30, kLineOff}, 0},
        {"ground floor", {0, ay + 30, 600, ay + 30, kLineHero | kLineIcy}, 1},
        {"steep slope facing down", {310, ay + 10, 290, ay + 90, 0}, 0},
        {"gentle slope facing up", {0, ay + 80, 600, ay + 20, 0}, 1},
        {"gentle slope facing down", {600, ay + 20, 0, ay + 80, 0}, 0},
        {"floor beside the shadow", {400, ay + 30, 600, ay + 30, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shadow({c.line}, 300.0f, ay);
        EXPECT_EQ(Pieces(), c.pieces);
        EXPECT_FALSE(mFrame->mGraphics.GetTintImages());
    }
}

TEST_F(HeroShadowTest, ALineInTwoCellsOfTheWalkGetsOnePiece)
{
    // The query box 96 .. 160 x 100 .. 200 crosses a cell edge on each axis;
    // the floor reaches across the column edge.
    const float ax = 128.0f;
    const float ay = 100.0f;
    Shadow({{0, 150, 300, 150, 0}}, ax, ay);
    const cCollisionGrid& grid = mLevel->mCollisionGrid;
    const float min[2] = {ax - 32.0f, ay};
    const float max[2] = {ax + 32.0f, ay + kDepth};
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    grid.BoxCells(min, max, firstColumn, lastColumn, firstRow, lastRow);
    ASSERT_LT(firstColumn, lastColumn);
    ASSERT_LT(firstRow, lastRow);
    int32_t lineFirstColumn, lineLastColumn, lineFirstRow, lineLastRow;
    grid.LineCells(grid.mLines[0], lineFirstColumn, lineLastColumn, lineFirstRow, lineLastRow);
    ASSERT_LE(lineFirstColumn, firstColumn);
    ASSERT_GE(lineLastColumn, lastColumn);

    ASSERT_EQ(mFrame->mTarget.mImages.size(), 1u);
    EXPECT_TRUE(mFrame->mTarget.mQuads.empty());
    EXPECT_EQ(mFrame->mTarget.mImages[0].color.mAlpha, AlphaAt(50.0f));
}

TEST_F(HeroShadowTest, SlopedPiecesFollowTheLineWithAnAlphaAtEachEnd)
{
    struct Case {
        const char* name;
        LineSpec line;
    };
    const float ax = 300.0f;
    const float ay = 200.0f;
    const Case cases[] = {
        // Rises from 48 to 112 below the anchor across the shadow: the far
        // end lies beyond the depth and is transparent.
        {"falling to the right", {200, ay - 20, 400, ay + 180, 0}},
        // Starts above the anchor: that end is opaque.
        {"starting above the anchor", {260, ay - 10, 340, ay + 30, 0}},
        // Rises to the right, a piece cut on its left end.
        {"rising, cut on the left", {290, ay + 60, 500, ay + 20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shadow({c.line}, ax, ay);
        ASSERT_TRUE(mFrame->mTarget.mImages.empty());
        ASSERT_EQ(mFrame->mTarget.mQuads.size(), 1u);
        const worldtest::QuadCall& quad = mFrame->mTarget.mQuads[0];
        EXPECT_EQ(quad.image, &mImage);
        EXPECT_EQ(quad.mode, Zest::DRAWMODE_NORMAL);

        // The rule, in single precision.
        const LineSpec& l = c.line;
        const float left = ax - 32.0f;
        const float right = ax + 32.0f;
        float pieceLeft = left;
        float pieceRight = right;
        float u0 = 0.0f;
        float u1 = 64.0f;
        const float minX = std::min(l.x1, l.x2);
        const float maxX = std::max(l.x1, l.x2);
        if (minX > left) {
            u0 = static_cast<float>(RoundHalfEven(minX - left));
            pieceLeft = minX;
        }
        if (maxX < right) {
            u1 = 64.0f - static_cast<float>(RoundHalfEven(right - maxX));
            pieceRight = maxX;
        }
        const float yL = l.y1 + (pieceLeft - l.x1) * (l.y2 - l.y1) / (l.x2 - l.x1);
        const float yR = l.y1 + (pieceRight - l.x1) * (l.y2 - l.y1) / (l.x2 - l.x1);
        const float dL = std::clamp(yL - ay, 0.0f, kDepth);
        const float dR = std::clamp(yR - ay, 0.0f, kDepth);
        const uint32_t aL = static_cast<uint32_t>(AlphaAt(dL));
        const uint32_t aR = static_cast<uint32_t>(AlphaAt(dR));
        const float h = static_cast<float>(kShadowHeight);
        struct ShadowCorner {
            float x, y, u, v;
            uint32_t alpha;
        };
        const ShadowCorner corners[4] = {
            {pieceLeft, yL - 0.6f * h, u0 / 64.0f, 0.0f, aL},
            {pieceRight, yR - 0.6f * h, u1 / 64.0f, 0.0f, aR},
            {pieceRight, yR + 0.4f * h, u1 / 64.0f, 1.0f, aR},
            {pieceLeft, yL + 0.4f * h, u0 / 64.0f, 1.0f, aL},
        };
        for (const ShadowCorner& corner : corners) {
            bool found = false;
            for (const Zest::ColoredTriVertex& v : quad.vertices) {
                if (v.mX != corner.x || v.mY != corner.y)
                    continue;
                found = true;
                EXPECT_EQ(v.mU, corner.u);
                EXPECT_EQ(v.mV, corner.v);
                EXPECT_EQ(v.mDiffuse, corner.alpha << 24 | 0x00FFFFFFu);
                EXPECT_EQ(v.mSpecular, 0u);
            }
            EXPECT_TRUE(found) << corner.x << ", " << corner.y;
        }
        EXPECT_FALSE(mFrame->mGraphics.GetTintImages());
    }
    // The named ends of the edge cases: opaque above the anchor, clear
    // beyond the depth.
    EXPECT_EQ(AlphaAt(0.0f), 255);
    EXPECT_EQ(AlphaAt(kDepth), 0);
}

TEST_F(HeroShadowTest, EachPieceHasItsOwnAlphaInTheNormalModeAndTintingEndsOff)
{
    const float ax = 300.0f;
    const float ay = 200.0f;
    SetLines({{0, ay + 10, 600, ay + 10, 0}, {250, ay + 60, 350, ay + 40, 0}, {0, ay + 60, 600, ay + 60, 0}});
    mFrame.reset();  // the old frame lets go of the level context first
    mFrame = std::make_unique<LevelFrame>();
    // Whatever was drawn before: additive, a dark colour, tint on.
    mFrame->mGraphics.SetDrawMode(Zest::DRAWMODE_ADDITIVE);
    mFrame->mGraphics.SetColor(Zest::Color(10, 20, 30, 40));
    mFrame->mGraphics.SetTintImages(true);
    const float anchor[2] = {ax, ay};
    DrawHeroShadow(anchor, static_cast<float>(kShadowWidth), kDepth, mLevel, &mImage, nullptr);

    ASSERT_EQ(mFrame->mTarget.mImages.size(), 2u);
    ASSERT_EQ(mFrame->mTarget.mQuads.size(), 1u);
    std::vector<int32_t> alphas;
    for (const worldtest::ImageCall& call : mFrame->mTarget.mImages) {
        EXPECT_EQ(call.mode, Zest::DRAWMODE_NORMAL);
        alphas.push_back(call.color.mAlpha);
    }
    std::sort(alphas.begin(), alphas.end());
    EXPECT_EQ(alphas, (std::vector<int32_t>{AlphaAt(60.0f), AlphaAt(10.0f)}));
    EXPECT_EQ(mFrame->mTarget.mQuads[0].mode, Zest::DRAWMODE_NORMAL);
    EXPECT_FALSE(mFrame->mGraphics.GetTintImages());

    // Nothing within the depth: nothing drawn, tinting off all the same.
    mFrame.reset();  // the old frame lets go of the level context first
    mFrame = std::make_unique<LevelFrame>();
    mFrame->mGraphics.SetTintImages(true);
    const float high[2] = {ax, ay - 500.0f};
    DrawHeroShadow(high, static_cast<float>(kShadowWidth), kDepth, mLevel, &mImage, nullptr);
    EXPECT_EQ(Pieces(), 0);
    EXPECT_FALSE(mFrame->mGraphics.GetTintImages());
}

} // namespace
} // namespace actortest
