#include "world/particles/FlyerManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/Random.h"
#include "world/ImageCache.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "tests/world/WorldFixture.h"

namespace {

using worldtest::LevelFrame;
using worldtest::PlainImage;
using worldtest::QuadRecorder;

class FlyerManagerTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Zest::SeedRandom(9);
        CreateParticleTypes(nullptr);
        mCoin = AddCachedImage("coin.png", 32, 128);  // four 32 x 32 frames
        mTemplate.mAnimation.frames = 4;
        mTemplate.mAnimation.time = 40;
        mTemplate.mAnimation.image = mCoin;
        mTemplate.mAnimation.frameOffset[0] = -16;
        mTemplate.mAnimation.frameOffset[1] = -16;
    }
    void TearDown() override
    {
        Zest::SeedRandom(0);
        WorldTest::TearDown();
    }

    cFlyer& From(float x, float y, float tx, float ty, int32_t kind = 0, int32_t clock = 0)
    {
        mTemplate.mPosition[0] = x;
        mTemplate.mPosition[1] = y;
        mTemplate.mTarget[0] = tx;
        mTemplate.mTarget[1] = ty;
        mTemplate.mKind = kind;
        mTemplate.mClock = clock;
        return mTemplate;
    }
    int Particles() const
    {
        int count = 0;
        for (const cParticle* p = mManager.mParticles->mHead; p != nullptr; p = p->next)
            ++count;
        return count;
    }

    PlainImage* mCoin = nullptr;
    cFlyer mTemplate;
    cFlyerManager mManager;
};

TEST_F(FlyerManagerTest, ADartSpeedsUpStepByStepAndBurstsAtItsTarget)
{
    mManager.Add(From(100, 300, 200, 300));
    cFlyer* flyer = mManager.mFlying.at(0);
    EXPECT_EQ(flyer, &mManager.mPool[0]);
    EXPECT_EQ(flyer->mInUse & 1, 1);
    EXPECT_FLOAT_EQ(flyer->mHeading, 0.0f);

    // Moves of 0.5, 1, 1.5 ...: after n steps it has gone 0.25 n (n + 1).
    int steps = 0;
    float travelled = 0;
    while (!mManager.mFlying.empty()) {
        float before = flyer->mPosition[0];
        mManager.Update();
        ++steps;
        if (mManager.mFlying.empty())
            break;
        travelled = flyer->mPosition[0] - 100;
        EXPECT_FLOAT_EQ(flyer->mPosition[0] - before, 0.5f * static_cast<float>(steps));
        EXPECT_FLOAT_EQ(flyer->mPosition[1], 300.0f);
        ASSERT_LT(steps, 100);
    }
    // 19 steps go 95 pixels; the 20th begins 5 short with speed 9.5, less
    // than speed + 1: it arrives without moving.
    EXPECT_EQ(steps, 20);
    EXPECT_FLOAT_EQ(travelled, 95.0f);
    EXPECT_EQ(flyer->mInUse & 1, 0);
    // One glow and two and two sparks, in the same update.
    EXPECT_EQ(Particles(), 5);
    for (const cParticle* p = mManager.mParticles->mHead; p != nullptr; p = p->next)
        EXPECT_LE(std::hypot(p->x - 200.0f, p->y - 300.0f), 24.0f + 1e-3f);
}

TEST_F(FlyerManagerTest, ADelayedFlyerStaysHiddenAndStillUntilItsClockReachesZero)
{
    mManager.Add(From(100, 300, 400, 300, 0, -500));
    cFlyer* flyer = mManager.mFlying.at(0);
    QuadRecorder target;
    Zest::Graphics g(&target);
    for (int step = 1; step < 50; ++step) {
        mManager.Update();
        mManager.Draw(g);
        ASSERT_FLOAT_EQ(flyer->mPosition[0], 100.0f);
    }
    EXPECT_TRUE(target.mQuads.empty());
    EXPECT_EQ(flyer->mClock, -10);
    mManager.Update();  // the 50th step: clock 0, and it already moves
    EXPECT_EQ(flyer->mClock, 0);
    EXPECT_FLOAT_EQ(flyer->mPosition[0], 100.5f);
    mManager.Draw(g);
    EXPECT_EQ(target.mQuads.size(), 1u);
}

TEST_F(FlyerManagerTest, ASlowFlyerFirstHeadsForTheCentreAndLearnsToTurnOverTenSeconds)
{
    // Straight below the centre, its target to the right: it sets off up.
    mManager.Add(From(400, 500, 700, 500, 1));
    cFlyer* flyer = mManager.mFlying.at(0);
    const float up = 1.5f * 3.1415927f;
    EXPECT_FLOAT_EQ(flyer->mHeading, up);
    mManager.Update();
    // The limit after 10 ms is (10 / 10000)^2 of a full turn.
    EXPECT_NEAR(flyer->mHeading, up + 6.2831855f * 1e-6f, 1e-5f);
    EXPECT_FLOAT_EQ(flyer->mSpeed, 0.05f);
    for (int i = 0; i < 9; ++i)
        mManager.Update();
    // After 100 ms it has turned by the sum of (k / 1000)^2 turns, k = 1 .. 10.
    EXPECT_NEAR(flyer->mHeading, up + 6.2831855f * 385e-6f, 1e-4f);
    // Ten seconds on it can turn freely and has reached its target.
    for (int i = 0; i < 2000 && !mManager.mFlying.empty(); ++i)
        mManager.Update();
    EXPECT_TRUE(mManager.mFlying.empty());
}

TEST_F(FlyerManagerTest, TheHundredAndFirstTakesOverTheOldestInItsPlace)
{
    for (int i = 0; i < cFlyerManager::kPoolSize; ++i)
        mManager.Add(From(static_cast<float>(i), 0, 500, 500));
    EXPECT_EQ(mManager.FindFree(), nullptr);
    cFlyer* oldest = mManager.mFlying.front();
    mManager.Add(From(-50, -50, 500, 500));
    EXPECT_EQ(mManager.mFlying.size(), 100u);
    EXPECT_EQ(mManager.mFlying.front(), oldest);
    EXPECT_FLOAT_EQ(oldest->mPosition[0], -50.0f);
    EXPECT_EQ(Particles(), 0);  // taken over without a burst
}

TEST_F(FlyerManagerTest, DrawingPutsTheFramesQuadOnTheGivenContextAndGivesTheLevelFrameBack)
{
    LevelFrame level;
    QuadRecorder target;
    Zest::Graphics g(&target);
    mTemplate.mColour = 0x80FF0000u;
    mTemplate.mSecondColour = 0x00000040u;
    mTemplate.mStartFrame = 2;
    mManager.Add(From(100, 50, 700, 50));
    mManager.Draw(g);

    EXPECT_EQ(Zest::gLevelGraphics, &level.mGraphics);
    EXPECT_TRUE(level.mTarget.mQuads.empty());
    ASSERT_EQ(target.mQuads.size(), 1u);
    const auto& quad = target.mQuads[0];
    EXPECT_EQ(quad.image, mCoin);
    ASSERT_EQ(quad.vertices.size(), 6u);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f, minV = 1e9f, maxV = -1e9f;
    for (const auto& v : quad.vertices) {
        minX = std::fmin(minX, v.mX);
        maxX = std::fmax(maxX, v.mX);
        minY = std::fmin(minY, v.mY);
        maxY = std::fmax(maxY, v.mY);
        minV = std::fmin(minV, v.mV);
        maxV = std::fmax(maxV, v.mV);
        EXPECT_EQ(v.mDiffuse, 0x80FF0000u);
        EXPECT_EQ(v.mSpecular, 0x00000040u);
    }
    EXPECT_FLOAT_EQ(minX, 84.0f);
    EXPECT_FLOAT_EQ(maxX, 116.0f);
    EXPECT_FLOAT_EQ(minY, 34.0f);
    EXPECT_FLOAT_EQ(maxY, 66.0f);
    // Frame 2 of 4: the third quarter of the image.
    EXPECT_FLOAT_EQ(minV, 0.5f);
    EXPECT_FLOAT_EQ(maxV, 0.75f);
}

TEST_F(FlyerManagerTest, AfterALevelLoadTheAnimationFindsItsImageAgainByName)
{
    mManager.Add(From(100, 300, 700, 300));
    cFlyer* flyer = mManager.mFlying.at(0);

    // A level load purges the image and a new one comes under the same name.
    ++gLevelLoadCounter;
    gImageCache->RemoveImage(mCoin);
    mCoin = nullptr;
    PlainImage* reloaded = AddCachedImage("coin.png", 64, 256);
    mManager.Update();
    EXPECT_EQ(flyer->mAnimation.image, reloaded);
    EXPECT_FLOAT_EQ(flyer->mFrameSize[0], 64.0f);

    // A load that purges it for good leaves the flyer without an image: it
    // still flies but draws nothing.
    ++gLevelLoadCounter;
    gImageCache->RemoveImage(reloaded);
    mManager.Update();
    EXPECT_EQ(flyer->mAnimation.image, nullptr);
    QuadRecorder target;
    Zest::Graphics g(&target);
    mManager.Draw(g);
    EXPECT_TRUE(target.mQuads.empty());
    EXPECT_EQ(mManager.mFlying.size(), 1u);
}

} // namespace
