// The cat in water and in tunnels: the air meter, the water attack, the
// surface of levels whose water has one, the swim animations and loops,
// the bubbles, entering the water, and climbing narrow shafts.
#include <cmath>
#include <memory>

#include "media/sound/SoundManager.h"
#include "tests/actors/SoundRecorder.h"
#include "tests/actors/TestLevel.h"
#include "world/Animation.h"
#include "world/particles/ParticleSystem.h"

namespace actortest {
namespace {

constexpr uint8_t kSurfaceWater = kLevelWater | kLevelWaterBelowZero;
constexpr float kMaxAir = 1000.0f;

using LoopSoundManager = actortest::RecordingSoundManager;

class HeroSwimTest : public LevelTest {
protected:
    // The cat at (x, y) in a level of the water flags, after its respawn
    // float, with a full tank of kMaxAir and three health.
    cHero* StartInWater(uint8_t flags, float x, float y, const std::vector<LineSpec>& lines = {})
    {
        WriteHeroData();
        SetLines(lines);
        mLevel->mSettings.flags = flags;
        mContext->mMaxAir = kMaxAir;
        mContext->mMaxHealth = 3.0f;
        mContext->mHealth = 3.0f;
        cHero* hero = AddHero(x, y);
        StartLevel();
        FinishRespawn();
        return hero;
    }

    // Puts the cat somewhere with a velocity, as if it had swum there.
    void Place(float x, float y, float vx = 0.0f, float vy = 0.0f)
    {
        mHero->mPosition[0] = x;
        mHero->mPosition[1] = y;
        mHero->mVelocity[0] = vx;
        mHero->mVelocity[1] = vy;
    }

    // The two loops, each a sound of its own.
    LoopSoundManager* UseLoopSounds()
    {
        auto* manager = new LoopSoundManager();
        mApp->mSoundManager = manager;  // owned by the application
        gSoundTable = new cSoundTable();
        const char* names[] = {"HERO_AIR_CHARGE", "HERO_WATER_IDLE"};
        for (int k = 0; k < 2; ++k) {
            gSoundTable->mEntries.push_back(std::make_unique<cSoundEntry>());
            gSoundTable->mEntries.back()->mName = names[k];
            gSoundTable->mEntries.back()->mSound = 40 + k;
        }
        return manager;
    }

    int32_t EmitterClock(int index) const { return mHero->mEmitters[index].mClock; }
};

// --- air ----------------------------------------------------------------------------------

TEST_F(HeroSwimTest, AirDrainsTenATickAndAnEmptyTankHurtsOnceAndGivesBackAThird)
{
    cHero* hero = StartInWater(kLevelWater, 0, 300);
    ASSERT_EQ(hero->mSwimming, 1);
    EXPECT_EQ(mContext->mAir, kMaxAir);
    Tick(5);
    EXPECT_FLOAT_EQ(mContext->mAir, kMaxAir - 50.0f);

    // The warning only under a quarter of the tank.
    mContext->mAir = 255.0f;
    Tick();
    EXPECT_EQ(CountSound("HERO_AIR_WARNING"), 0);
    Tick();
    EXPECT_EQ(CountSound("HERO_AIR_WARNING"), 1);

    mContext->mAir = 25.0f;
    Tick(2);
    EXPECT_FLOAT_EQ(mContext->mAir, 5.0f);
    EXPECT_EQ(mContext->mHealth, 3.0f);
    Tick();
    EXPECT_EQ(mContext->mHealth, 2.0f);
    EXPECT_EQ(CountSound("HERO_DAMAGE"), 1);
    EXPECT_FLOAT_EQ(mContext->mAir, kMaxAir * 0.33f);
    // Emptied again while still invulnerable: no hurt, but the third back.
    mContext->mAir = 5.0f;
    Tick();
    EXPECT_EQ(mContext->mHealth, 2.0f);
    EXPECT_EQ(CountSound("HERO_DAMAGE"), 1);
    EXPECT_FLOAT_EQ(mContext->mAir, kMaxAir * 0.33f);
}

TEST_F(HeroSwimTest, TheWaterAttackCostsTwentyATickAndRestartsOnlyAfterItsFirstHalf)
{
    cHero* hero = StartInWater(kLevelWater, 0, 300);
    Key(6, true);
    Tick();
    EXPECT_EQ(CountSound("HERO_WATER_ATTACK"), 1);
    EXPECT_EQ(hero->mWaterAttackTicks, 99u);
    EXPECT_FLOAT_EQ(mContext->mAir, kMaxAir - 30.0f);
    // Floating, the frame and the box squash together.
    {
        const float t = 0.99f;
        const float sn = std::sin(4.0f * 3.1415927f * t);
        EXPECT_FLOAT_EQ(hero->mPlayer.mScale[0], 1.0f - 0.25f * sn * t);
        EXPECT_FLOAT_EQ(hero->mPlayer.mScale[1], 1.0f + 0.5f * sn * t);
        EXPECT_NEAR(hero->mCollisionSize[1], 40.0f * hero->mPlayer.mScale[1], 1e-3f);
    }
    // Let go within the first 50 ticks: still the one attack.
    Tick(20);
    Key(6, false);
    Tick();
    EXPECT_EQ(CountSound("HERO_WATER_ATTACK"), 1);
    EXPECT_EQ(hero->mWaterAttackTicks, 78u);
    EXPECT_FLOAT_EQ(mContext->mAir, kMaxAir - 22.0f * 30.0f);
    // 50 ticks left: a new press starts a new attack.
    Tick(28);
    ASSERT_EQ(hero->mWaterAttackTicks, 50u);
    Key(6, true);
    Tick();
    EXPECT_EQ(CountSound("HERO_WATER_ATTACK"), 2);
    EXPECT_EQ(hero->mWaterAttackTicks, 99u);
    // Played out: 20 a tick for the attack's 100 ticks, then 10 again.
    Tick(99);
    EXPECT_EQ(hero->mWaterAttackTicks, 0u);
    const float before = mContext->mAir;
    Tick();
    EXPECT_FLOAT_EQ(mContext->mAir, before - 10.0f);
    EXPECT_EQ(hero->mWaterAttackAngle, 0.0f);
}

TEST_F(HeroSwimTest, AJumpPressAttacksOnlyWhereTheWaterHasNoSurface)
{
    struct Case {
        uint8_t flags;
        float y;
        int attacks;
    };
    const Case cases[] = {{kLevelWater, 300, 1}, {kSurfaceWater, 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        cHero* hero = StartInWater(c.flags, 0, c.y);
        Key(4, true);
        Tick();
        EXPECT_EQ(CountSound("HERO_WATER_ATTACK"), c.attacks);
        EXPECT_EQ(hero->mSwimming, 1);
    }
}

TEST_F(HeroSwimTest, TheAttackThrustsTheWayOfTheKeysForItsFirstFiftyTicks)
{
    cHero* hero = StartInWater(kLevelWater, 0, 300);
    Key(1, true);
    Tick(3);  // swimming to the right
    Key(6, true);
    Tick();
    EXPECT_EQ(hero->mWaterAttackAngle, 0.0f);
    // Swimming, the other way round.
    {
        const float t = 0.99f;
        const float sn = std::sin(4.0f * 3.1415927f * t);
        ASSERT_EQ(hero->mAnimationIndex, kHeroAnimSwim);
        EXPECT_FLOAT_EQ(hero->mPlayer.mScale[0], 1.0f + 0.5f * sn * t);
        EXPECT_FLOAT_EQ(hero->mPlayer.mScale[1], 1.0f - 0.25f * sn * t);
    }
    EXPECT_FLOAT_EQ(hero->mPlayer.mSpeed, 0.3f);
    Tick(48);
    EXPECT_EQ(hero->mWaterAttackTicks, 51u);
    EXPECT_FLOAT_EQ(hero->mPlayer.mSpeed, 0.3f);
    Tick();
    EXPECT_EQ(hero->mWaterAttackTicks, 50u);
    EXPECT_FLOAT_EQ(hero->mPlayer.mSpeed, 1.0f);
}

// --- the surface -------------------------------------------------------------------------------

TEST_F(HeroSwimTest, NearTheSurfaceTheCatFallsBackAndARiseIsBrakedFurtherDown)
{
    struct Case {
        float y, vy;
        float expected;  // velocity y after one tick
    };
    const Case cases[] = {
        {80, 0.0f, (0.0f + 0.6f + 0.001f) * 0.97f},     // falls back
        {100, -1.0f, (-1.0f * 0.4f + 0.001f) * 0.97f},  // braked
        {100, -0.05f, (-0.05f + 0.001f) * 0.97f},      // too slow to brake
        {130, -1.0f, (-1.0f + 0.001f) * 0.97f},        // free
    };
    StartInWater(kSurfaceWater, 0, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Place(0, c.y, 0, c.vy);
        Tick();
        EXPECT_FLOAT_EQ(mHero->mVelocity[1], c.expected);
    }
}

TEST_F(HeroSwimTest, JumpingOutWorksOnlyWithinOneAndAHalfBoxHeightsOfTheSurface)
{
    // The swim box is 40 high from 40 above the position: the top is within
    // 60 of the surface while the position is above 100.
    struct Case {
        float y;
        bool out;
    };
    const Case cases[] = {{95, true}, {99, true}, {101, false}, {200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        TearDown();
        SetUp();
        cHero* hero = StartInWater(kSurfaceWater, 0, 300);
        Place(0, c.y);
        Key(4, true);
        Tick();
        EXPECT_EQ(hero->mSwimming, c.out ? 0 : 1);
        EXPECT_EQ(CountSound("HERO_JUMP"), c.out ? 1 : 0);
        if (c.out) {
            EXPECT_EQ(mContext->mAir, 0.0f);
            EXPECT_LT(hero->mVelocity[1], -2.0f);
            EXPECT_EQ(hero->mJumpPhase, 1u);
        }
    }
}

TEST_F(HeroSwimTest, FloatingAtTheSurfaceRefillsTheTankAndSwimmingThereDrainsIt)
{
    StartInWater(kSurfaceWater, 0, 300);
    Place(0, 95);
    mContext->mAir = 100.0f;
    Tick();
    EXPECT_EQ(mContext->mAir, kMaxAir);
    Key(1, true);
    Tick(3);
    ASSERT_NE(mHero->mAnimationIndex, kHeroAnimSwimIdle);
    EXPECT_LT(mContext->mAir, kMaxAir);
}

// --- animations and loops ------------------------------------------------------------------------

TEST_F(HeroSwimTest, SwimmingAndFloatingHandOverThroughTheTurnAnimation)
{
    cHero* hero = StartInWater(kLevelWater, 0, 300);
    ASSERT_EQ(hero->mAnimationIndex, kHeroAnimSwimIdle);
    Key(1, true);
    Tick();
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimSwimIdleIn);
    EXPECT_NE(hero->mPlayer.mFlags & kAnimReverse, 0);
    int turnTicks = 1;
    while (hero->mAnimationIndex == kHeroAnimSwimIdleIn && turnTicks < 10) {
        Tick();
        ++turnTicks;
    }
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimSwim);
    EXPECT_GE(turnTicks, 2);  // the two frames play out first
    EXPECT_GE(CountSound("HERO_SWIM"), 1);
    Tick(5);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimSwim);

    Key(1, false);
    Tick();
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimSwimIdleIn);
    EXPECT_EQ(hero->mPlayer.mFlags & kAnimReverse, 0);
    turnTicks = 1;
    while (hero->mAnimationIndex == kHeroAnimSwimIdleIn && turnTicks < 10) {
        Tick();
        ++turnTicks;
    }
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimSwimIdle);
    EXPECT_GE(turnTicks, 2);
}

TEST_F(HeroSwimTest, TheAirChargeAndWaterIdleLoopsStartAndStop)
{
    LoopSoundManager* sounds = UseLoopSounds();
    cHero* hero = StartInWater(kSurfaceWater, 0, 300);
    ASSERT_NE(hero->mAirChargeLoop.mEntry, nullptr);
    // Floating deep down: the water-idle loop, no charging.
    Tick();
    EXPECT_TRUE(hero->mWaterIdleLoop.IsPlaying());
    EXPECT_FALSE(hero->mAirChargeLoop.IsPlaying());
    // At the surface the tank fills: the charge loop from the next tick on.
    Place(0, 95);
    Tick();
    EXPECT_FALSE(hero->mAirChargeLoop.IsPlaying());
    Tick();
    EXPECT_TRUE(hero->mAirChargeLoop.IsPlaying());
    Tick(3);
    EXPECT_TRUE(hero->mAirChargeLoop.IsPlaying());
    // Down again: the charge loop stops the tick after the last refill.
    Place(0, 300);
    Tick();
    EXPECT_TRUE(hero->mAirChargeLoop.IsPlaying());
    Tick();
    EXPECT_FALSE(hero->mAirChargeLoop.IsPlaying());
    // Swimming off: the idle loop stops with the idle animation.
    Key(1, true);
    Tick();
    EXPECT_FALSE(hero->mWaterIdleLoop.IsPlaying());
    EXPECT_EQ(sounds->mPlayed.size(), 2u);
    for (const auto& record : sounds->mPlayed)
        EXPECT_TRUE(record->released);
}

// --- entering the water ---------------------------------------------------------------------------

TEST_F(HeroSwimTest, JumpingOffALedgeIntoTheWaterStartsSwimmingOnceTheJumpIsOver)
{
    // A ledge at the surface, open water to its right.
    cHero* hero = StartInWater(kSurfaceWater, -40, 0, {{-1000, 0, 0, 0, 0}});
    ASSERT_EQ(hero->mSwimming, 0);
    mContext->mAir = 0.0f;
    Key(1, true);
    Key(4, true);
    Tick();
    Key(4, false);
    int ticks = 1;
    while (hero->mSwimming == 0 && ticks < 500) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(hero->mSwimming, 1);
    EXPECT_TRUE(hero->IsHalfInWater());
    EXPECT_EQ(hero->mJumpPhase, 0u);
    EXPECT_EQ(mContext->mAir, kMaxAir);
    EXPECT_EQ(hero->mWaterAttackTicks, 0u);
    EXPECT_EQ(CountSound("HERO_WATER_DROP"), 1);
    Tick(20);
    EXPECT_EQ(CountSound("HERO_WATER_DROP"), 1);
    EXPECT_EQ(hero->mSwimming, 1);
}

TEST_F(HeroSwimTest, AJumpStillPushingKeepsTheCatOutOfTheSwim)
{
    cHero* hero = StartInWater(kSurfaceWater, 0, -300);
    ASSERT_EQ(hero->mSwimming, 0);
    // Half under the surface with the last five ticks of a push to go.
    Place(0, 30);
    hero->mJumpPhase = 1;
    hero->mPush[0] = hero->mPush[1] = 0.0f;
    hero->mPushTicksLeft = 5;
    hero->mPushTicksTotal = 50;
    for (int k = 0; k < 4; ++k) {
        Tick();
        ASSERT_TRUE(hero->IsHalfInWater());
        EXPECT_EQ(hero->mSwimming, 0) << k;
    }
    Tick();
    EXPECT_EQ(hero->mJumpPhase, 0u);
    EXPECT_EQ(hero->mSwimming, 1);
    EXPECT_EQ(mContext->mAir, kMaxAir);
}

// --- bubbles --------------------------------------------------------------------------------------

TEST_F(HeroSwimTest, IdleSwimAndAttackBubblesEachStepTheirOwnEmitters)
{
    struct Case {
        const char* name;
        uint8_t flags;
        float y;
        bool swim, attack;
        bool stepped[kHeroEmitterCount];
    };
    const Case cases[] = {
        {"idle", kLevelWater, 300, false, false, {0, 0, 0, 0, 1, 1, 0, 0, 0}},
        {"swimming", kLevelWater, 300, true, false, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"attack", kLevelWater, 300, false, true, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
        {"swimming attack", kLevelWater, 300, true, true, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
        // Just under the surface: the box top above the bubble line.
        {"idle at the surface", kSurfaceWater, 60, false, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"idle a little lower", kSurfaceWater, 80, false, false, {0, 0, 0, 0, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartInWater(c.flags, 0, 300);
        Place(0, c.y);
        if (c.swim) {
            mHero->mVelocity[0] = 1.0f;
            Key(1, true);
        }
        if (c.attack)
            Key(6, true);
        int32_t before[kHeroEmitterCount];
        for (int k = 0; k < kHeroEmitterCount; ++k)
            before[k] = EmitterClock(k);
        Tick();
        for (int k = 0; k < kHeroEmitterCount; ++k)
            EXPECT_EQ(EmitterClock(k) != before[k], c.stepped[k]) << "emitter " << k;
        if (c.stepped[kHeroEmitIdleBubbleBig]) {
            const cEmitterShape& ring = mHero->mEmitters[kHeroEmitIdleBubbleBig].mPositionShape;
            EXPECT_EQ(ring.type, kShapeRing);
            EXPECT_EQ(ring.s9, 8.0f);
            EXPECT_FLOAT_EQ(ring.s2, mHero->mPosition[1] - mHero->mVelocity[1] - 40.0f);
        }
    }
}

// --- tunnels ----------------------------------------------------------------------------------------

class HeroTunnelTest : public HeroSwimTest {
protected:
    // Two solid walls from y = -800 to -500 around x, left at x - left and
    // right at x + right, each facing into the shaft; a missing wall is 0.
    static void Shaft(std::vector<LineSpec>& lines, float x, float left, float right, float top = -800,
                      float bottom = -500)
    {
        if (left > 0)
            lines.push_back({x - left, top, x - left, bottom, kLineSolid});
        if (right > 0)
            lines.push_back({x + right, bottom, x + right, top, kLineSolid});
    }

    // The cat in the air at the point, jump held, falling slowly.
    void Reach(float x, float y)
    {
        Place(x, y, 0.0f, 0.5f);
        mHero->mInTunnel = 0;
        mHero->mJumpPhase = 0;
        mHero->mGroundlessTicks = 20;
        mHero->mAirborne = 1;
        Key(4, true);
        Tick();
    }
};

TEST_F(HeroTunnelTest, OnlyAShaftOfTwoWallsAtMostAHundredWideIsEntered)
{
    struct Case {
        const char* name;
        float left, right;  // from the cat's middle; 0 no wall
        bool enters;
        float shortLeft = 0;  // the left wall ends this far above the cat's feet
    };
    const Case cases[] = {
        {"narrow", 30, 30, true},
        {"off centre", 40, 20, true},
        {"a hundred", 50, 50, true},
        {"wider", 55, 50, false},
        {"no left wall", 0, 30, false},
        {"no right wall", 30, 0, false},
        {"left wall ends above the feet", 30, 30, false, 30},
    };
    std::vector<LineSpec> lines;
    for (size_t k = 0; k < std::size(cases); ++k)
        Shaft(lines, 300.0f * static_cast<float>(k), cases[k].left, cases[k].right, -800,
              cases[k].shortLeft > 0 ? -650 : -500);
    // The short wall: its right partner reaches down.
    StartInWater(0, 0, -2000, lines);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const float x = 300.0f * static_cast<float>(k);
        Reach(x, -620);
        EXPECT_EQ(mHero->mInTunnel, c.enters ? 1 : 0);
        if (c.enters) {
            EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimTunnelIn);
            EXPECT_FLOAT_EQ(mHero->mTunnelCentre, x + (c.right - c.left) / 2.0f);
            // Centred by the integration of the same tick.
            EXPECT_FLOAT_EQ(mHero->mPosition[0], mHero->mTunnelCentre);
        }
    }
    EXPECT_EQ(CountSound("HERO_LAND"), 3);
}

TEST_F(HeroTunnelTest, DownAndUpStrokesRunFiftyTicksAndTurnAtOnce)
{
    std::vector<LineSpec> lines;
    Shaft(lines, 0, 30, 30, -1200, -200);
    StartInWater(0, 0, -2000, lines);
    Reach(0, -700);
    ASSERT_EQ(mHero->mInTunnel, 1);
    Key(4, false);
    Tick(30);
    EXPECT_EQ(mHero->mTunnelStrokeTicks, 0u);
    const float still = mHero->mPosition[1];
    Tick(5);
    EXPECT_NEAR(mHero->mPosition[1], still, 0.5f);

    Key(3, true);
    Tick();
    EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimTunnel);
    EXPECT_EQ(mHero->mPlayer.mFlags & kAnimReverse, 0);
    EXPECT_EQ(mHero->mTunnelStrokeDirection, 1);
    EXPECT_EQ(mHero->mTunnelStrokeTicks, 49u);
    EXPECT_EQ(CountSound("HERO_CLIME"), 1);
    EXPECT_EQ(mHero->mCameraLook[1], 1);
    // Held: the stroke runs out before the next one starts.
    Tick(10);
    EXPECT_EQ(mHero->mTunnelStrokeTicks, 39u);
    EXPECT_GT(mHero->mVelocity[1], 0.5f);
    Tick(39);
    EXPECT_EQ(mHero->mTunnelStrokeTicks, 0u);
    Tick();
    EXPECT_EQ(mHero->mTunnelStrokeTicks, 49u);

    // Up turns at once, the animation backwards.
    Key(3, false);
    Key(2, true);
    Tick();
    EXPECT_EQ(mHero->mTunnelStrokeDirection, -1);
    EXPECT_EQ(mHero->mTunnelStrokeTicks, 49u);
    EXPECT_NE(mHero->mPlayer.mFlags & kAnimReverse, 0);
    EXPECT_EQ(mHero->mCameraLook[1], -1);
    Tick(60);
    EXPECT_LT(mHero->mVelocity[1], -0.5f);
    EXPECT_EQ(mHero->mVelocity[0], 0.0f);
}

TEST_F(HeroTunnelTest, LeavingAtTheTopWhileStrokingUpJumpsAndAtTheBottomDoesNot)
{
    struct Case {
        uint8_t key;
        int jumps;
    };
    const Case cases[] = {{2, 1}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        TearDown();
        SetUp();
        std::vector<LineSpec> lines;
        Shaft(lines, 0, 30, 30, -800, -500);
        StartInWater(0, 0, -2000, lines);
        Reach(0, -600);
        ASSERT_EQ(mHero->mInTunnel, 1);
        Key(4, false);
        Key(c.key, true);
        int ticks = 0;
        while (mHero->mInTunnel != 0 && ticks < 2000) {
            Tick();
            ++ticks;
        }
        EXPECT_EQ(mHero->mInTunnel, 0);
        EXPECT_EQ(CountSound("HERO_JUMP"), c.jumps);
        EXPECT_EQ(mHero->mJumpPhase, c.jumps != 0 ? 1u : 0u);
    }
}

} // namespace
} // namespace actortest
