/*
 * Runs a tile whose one edge bends under a spring, a push from the hero and a periodic sway.
 * Update advances the clock and the spring, GetDisplacement turns that state into a shift, and
 * Draw applies the shift to two corners of the quad. The tests set the tile's fields directly,
 * step it, and read either the fields or the quad caught by a LevelFrame. Expected values follow
 * from the stiffness, force and limits chosen in the fixture.
 */
#include "world/effects/SkewTile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/world/WorldFixture.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/RandomSeed.h"
#include "world/objects/Unit.h"

namespace {

using worldtest::LevelFrame;
using worldtest::PlainImage;

// The hero as the tile sees it: a box about its position and a velocity.
class StandInHero : public cUnit, public cLevelHero {
public:
    // The unit and the hero interface are one object here, so the position and velocity set by a
    // test belong to the hero the tile meets.
    cInstance* HeroObject() override { return this; }
    void GetHeroBox(int16_t box[4]) const override
    {
        for (int k = 0; k < 4; ++k)
            box[k] = mHeroBox[k];
    }
    // Left, top, width and height relative to the position: at x = 95 the box spans 85 to 105.
    int16_t mHeroBox[4] = {-10, -20, 20, 40};
};

class SkewTileTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The level has to exist before the tile can be attached to it.
        mContext.CreateLevel();
        mTile.Attach(mContext.mLevel, nullptr);
        mTile.mProto->mImage = &mImage;
        mTile.mPosition[0] = 100;
        mTile.mPosition[1] = 200;
        mTile.mSize[0] = 40;
        mTile.mSize[1] = 60;  // box 100..140 x 200..260
        mTile.mStiffness = 0.1f;
        mTile.mStep = 1.0f;
        mTile.mDamping = 0.9f;
        mTile.mBendLimit[0] = 100;
        mTile.mBendLimit[1] = 100;
    }

    // Screen points of the recorded quad's six vertices.
    static std::vector<std::pair<float, float>> Points(const LevelFrame& frame)
    {
        std::vector<std::pair<float, float>> points;
        for (const auto& v : frame.mTarget.mQuads.back().vertices)
            points.emplace_back(v.mX, v.mY);
        return points;
    }
    static bool Has(const std::vector<std::pair<float, float>>& points, float x, float y)
    {
        // Corners are searched for by position, because the order of the six vertices depends on
        // the mirroring.
        return std::any_of(points.begin(), points.end(), [&](const auto& p) {
            return std::fabs(p.first - x) < 1e-3f && std::fabs(p.second - y) < 1e-3f;
        });
    }

    cContext mContext;
    // Declared after the context, so the tile is destroyed first, while the context still exists.
    cSkewTile mTile;
    PlainImage mImage{32, 32};
};

TEST_F(SkewTileTest, TheFactoryMakesIt)
{
    cDynamic* made = CreateObjectByType(kSkewTileType);
    EXPECT_NE(dynamic_cast<cSkewTile*>(made), nullptr);
    // The caller owns what the factory makes.
    delete made;
}

TEST_F(SkewTileTest, ABentTileSwingsBackAndSettles)
{
    mTile.mBend[0] = 20;
    // Tracks the furthest swing to the other side; the final value alone could not tell a swing
    // from a slow creep back to 0.
    float lowest = 20;
    for (int step = 0; step < 600; ++step) {
        mTile.Update();
        lowest = std::min(lowest, mTile.mBend[0]);
    }
    EXPECT_LT(lowest, -1.0f);  // it swung past the middle
    EXPECT_NEAR(mTile.mBend[0], 0.0f, 0.01f);
    EXPECT_NEAR(mTile.mBendVelocity[0], 0.0f, 0.01f);
    // Each update adds 10 to the clock: 600 x 10 = 6000.
    EXPECT_EQ(mTile.mClock, 6000);
}

TEST_F(SkewTileTest, AHeroStandingAtTheSidePushesItToTheBalanceOrTheLimit)
{
    StandInHero hero;
    hero.mPosition[0] = 95;  // box 85..105: overlaps the tile's left edge
    hero.mPosition[1] = 230;  // centre level with the tile's: pushed up
    mContext.mHero = &hero;
    // The push settles where the spring balances it, at 1.0 / 0.1 = 10, well inside the limit of
    // 100.
    mTile.mPushForce = 1.0f;
    for (int step = 0; step < 600; ++step)
        mTile.Update();
    EXPECT_NEAR(mTile.mBend[0], 10.0f, 0.01f);   // force / stiffness, to the right
    EXPECT_NEAR(mTile.mBend[1], -10.0f, 0.01f);

    mTile.mBendLimit[0] = 4;
    // One step is enough: a bend of 10 beyond the new limit is cut to 4 at once.
    mTile.Update();
    EXPECT_FLOAT_EQ(mTile.mBend[0], 4.0f);

    // A moving hero adds its velocity's share; above the tile it pushes down.
    mTile.mBend[0] = mTile.mBend[1] = 0;
    // The velocity must be cleared along with the bend, so that the next step starts from rest and
    // shows the push alone.
    mTile.mBendVelocity[0] = mTile.mBendVelocity[1] = 0;
    mTile.mPushFactor = 0.5f;
    hero.mVelocity[0] = 2;
    hero.mPosition[1] = 215;
    mTile.Update();
    // The limit of 4 set above still holds, so 2 is not a clamped value.
    EXPECT_FLOAT_EQ(mTile.mBend[0], 2.0f);  // 0.5 x 2 + 1
    EXPECT_FLOAT_EQ(mTile.mBend[1], 1.0f);

    // Boxes that only touch do not overlap.
    mTile.mBend[0] = mTile.mBend[1] = 0;
    mTile.mBendVelocity[0] = mTile.mBendVelocity[1] = 0;
    // Only x changes. The boxes still overlap in y, so the shared edge at x = 100 alone decides
    // the result.
    hero.mPosition[0] = 90;  // box 80..100
    mTile.Update();
    EXPECT_EQ(mTile.mBend[0], 0.0f);
    // The hero is local to this test while the context belongs to the fixture and outlives it, so
    // the pointer must be dropped here.
    mContext.mHero = nullptr;
}

TEST_F(SkewTileTest, WithoutLimitsTheSpringNeverMoves)
{
    StandInHero hero;
    hero.mPosition[0] = 120;
    hero.mPosition[1] = 230;
    mContext.mHero = &hero;
    mTile.mPushForce = 5;
    // With limits of 0 the bend stays 0 despite the overlapping hero and the force of 5, while the
    // clock runs on and still drives the sway.
    mTile.mBendLimit[0] = mTile.mBendLimit[1] = 0;
    mTile.mSwayPeriod[0] = 1000;
    mTile.mSwayAmplitude[0] = 4;
    for (int step = 0; step < 50; ++step)
        mTile.Update();
    EXPECT_EQ(mTile.mBend[0], 0.0f);
    EXPECT_EQ(mTile.mBend[1], 0.0f);
    EXPECT_EQ(mTile.mClock, 500);
    float shift[2];
    mTile.GetDisplacement(shift);
    EXPECT_NEAR(shift[0], 4.0f, 1e-4f);  // only the sway
    EXPECT_EQ(shift[1], 0.0f);
    mContext.mHero = nullptr;
}

TEST_F(SkewTileTest, TheSwayRepeatsEveryTwoPeriods)
{
    mTile.mSwayPeriod[1] = 1000;
    mTile.mSwayAmplitude[1] = 4;
    struct Case {
        int32_t clock;
        float shift;
    };
    // The shifts follow 4 x sin(pi x clock / 1000): one period is only half a wave, so clock 1500
    // gives -4 and the pattern repeats at 2000.
    const Case cases[] = {{0, 0}, {500, 4}, {1000, 0}, {1500, -4}, {2000, 0}, {2500, 4}};
    for (const Case& c : cases) {
        mTile.mClock = c.clock;
        float shift[2];
        mTile.GetDisplacement(shift);
        EXPECT_EQ(shift[0], 0.0f);
        EXPECT_NEAR(shift[1], c.shift, 0.02f) << c.clock;
    }
}

TEST_F(SkewTileTest, InitStartsTheClockAtRandom)
{
    mTile.mSwayPeriod[0] = 300;
    mTile.mSwayPeriod[1] = 700;
    // Copying the generator lets the test predict the draw that Init makes without using it up.
    cRandomSeed copy = gRandomSeed;
    mTile.Init();
    // 1000 equals 300 + 700, the two periods together. A draw of 16384 would start the clock at
    // 1000 x 16384 / 32768 = 500.
    EXPECT_EQ(mTile.mClock, 1000 * copy.Next() / 32768);
    EXPECT_EQ(mTile.mBounds[2], 40.0f);
}

TEST_F(SkewTileTest, TheMovingEdgeIsTheSameEdgeOfThePicture)
{
    struct Case {
        uint8_t edge;
        uint16_t flags;
        bool moved[4];  // TL, TR, BR, BL
    };
    // Edges count 0 top, 1 right, 2 bottom, 3 left in the unmirrored picture. Mirroring carries
    // the edge along: edge 0 mirrored in y moves the bottom corners, while mirroring in x leaves
    // it at the top.
    const Case cases[] = {
        {0, 0, {true, true, false, false}},
        {1, 0, {false, true, true, false}},
        {2, 0, {false, false, true, true}},
        {3, 0, {true, false, false, true}},
        {0, kProtoMirrorY, {false, false, true, true}},
        {0, kProtoMirrorX, {true, true, false, false}},
        {1, kProtoMirrorX, {true, false, false, true}},
        {3, kProtoMirrorX | kProtoMirrorY, {false, true, true, false}},
    };
    const float corners[4][2] = {{100, 200}, {140, 200}, {140, 260}, {100, 260}};
    for (const Case& c : cases) {
        // A new frame per case keeps the count at one quad and gives each drawing its own
        // recorder.
        LevelFrame frame;
        mTile.mEdge = c.edge;
        mTile.mProto->mFlags = c.flags;
        // No sway is set, so the shift is exactly this bend of (5, 3).
        mTile.mBend[0] = 5;
        mTile.mBend[1] = 3;
        mTile.Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        auto points = Points(frame);
        for (int k = 0; k < 4; ++k) {
            float dx = c.moved[k] ? 5.0f : 0.0f;
            float dy = c.moved[k] ? 3.0f : 0.0f;
            EXPECT_TRUE(Has(points, corners[k][0] + dx, corners[k][1] + dy))
                << "edge " << int(c.edge) << " flags " << c.flags << " corner " << k;
        }
    }
}

TEST_F(SkewTileTest, ATiledTileDoesNotBend)
{
    LevelFrame frame;
    mTile.mProto->mFlags = kProtoTiled;
    mTile.mBend[0] = 5;
    mTile.mSwayPeriod[0] = 1000;
    mTile.mSwayAmplitude[0] = 4;
    // Clock 500 is the peak of the sway, so bend and sway together would shift an edge by 5 + 4 =
    // 9 if they were applied.
    mTile.mClock = 500;
    mTile.Draw();
    // Without this check the loop below would pass on an empty recording.
    ASSERT_FALSE(frame.mTarget.mQuads.empty());
    for (const auto& quad : frame.mTarget.mQuads) {
        for (const auto& v : quad.vertices) {
            EXPECT_GE(v.mX, 100.0f);
            EXPECT_LE(v.mX, 140.0f);
        }
    }

    // Constructed later, so this frame takes over as the current target and starts with no quads
    // from the first drawing.
    LevelFrame empty;
    mTile.mProto->mImage = nullptr;
    mTile.Draw();
    EXPECT_TRUE(empty.mTarget.mQuads.empty());
}

} // namespace
