// The hero's ground and air movement, tick by tick from rest on a flat
// floor after the respawn float. Expected values are worked out here from
// the movement rules in single precision, in the order the rules give.
#include <cmath>
#include <vector>

#include "actors/ParticleNames.h"
#include "tests/actors/TestLevel.h"
#include "world/collision/CollisionLine.h"
#include "world/particles/ParticleSystem.h"

namespace {

using actortest::CountSound;
using actortest::LevelTest;

// Adds and clamps, but only while the speed is below the limit.
float Approach(float v, float add, float limit)
{
    if (std::fabs(v) < limit) {
        v += add;
        if (v > limit)
            v = limit;
        if (v < -limit)
            v = -limit;
    }
    return v;
}

int CountParticles(const cLevel& level, const cParticleType* type)
{
    int count = 0;
    for (const cParticle* p = level.mParticles->mHead; p != nullptr; p = p->next)
        count += p->type == type ? 1 : 0;
    return count;
}

using HeroMovementTest = LevelTest;

TEST_F(HeroMovementTest, TheRespawnFloatLasts151TicksAndTakesNoInput)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    cHero* hero = AddHero(0.0f, -100.0f);
    StartLevel();
    EXPECT_EQ(hero->mRespawning, 1);
    Key(kKeyRight, true);
    Tick(150);
    EXPECT_EQ(hero->mRespawning, 1);
    EXPECT_EQ(hero->mStateTicks, 150);
    Tick(1);
    EXPECT_EQ(hero->mRespawning, 0);
    // It fell onto the floor without walking.
    EXPECT_EQ(hero->mPosition[0], 0.0f);
    EXPECT_EQ(hero->mPosition[1], 0.0f);
}

struct GroundCase {
    const char* name;
    int extraKey;  // -1 none
    float add;     // per tick
    float limit;
    uint8_t animation;
    uint8_t crouching;
    const char* sound;  // the periodic sound, period 0 in the test data: every tick
};

TEST_F(HeroMovementTest, RunningWalkingAndCrouchingSpeeds)
{
    const GroundCase cases[] = {
        {"run", -1, 1.0f * 1.0f, 3.0f, kHeroAnimRun, 0, "HERO_RUN"},
        {"walk", kKeyWalk, 1.0f * 0.1f * 1.0f, 1.5f, kHeroAnimWalk, 0, "HERO_WALK"},
        {"crouch", kKeyAction, 1.0f * 0.1f * 1.0f, 0.75f, kHeroAnimCrouch, 1, "HERO_CROUCH"},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor();
        Key(kKeyRight, true);
        if (c.extraKey >= 0)
            Key(static_cast<uint8_t>(c.extraKey), true);
        float v = 0.0f;
        float x = 0.0f;
        for (int tick = 1; tick <= 25; ++tick) {
            v *= 0.9f;
            if (tick == 1)
                v = 0.0f;  // the first press is a change of direction
            v = Approach(v, c.add, c.limit);
            x += v;
            Tick();
            ASSERT_EQ(hero->mVelocity[0], v) << "tick " << tick;
            ASSERT_EQ(hero->mPosition[0], x) << "tick " << tick;
            ASSERT_EQ(hero->mVelocity[1], 0.0f) << "tick " << tick;
            ASSERT_EQ(hero->mPosition[1], 0.0f) << "tick " << tick;
        }
        EXPECT_EQ(hero->mAnimationIndex, c.animation);
        EXPECT_EQ(hero->mCrouching, c.crouching);
        EXPECT_EQ(hero->mFacing, 0);
        EXPECT_EQ(CountSound(c.sound), 25);
        EXPECT_EQ(actortest::PlayedSounds().size(), 25u);
    }
}

struct TurnCase {
    const char* name;
    uint8_t floorFlags;
    int32_t bootsTime;
};

TEST_F(HeroMovementTest, TurningOnNormalGroundIceAndIceWithBoots)
{
    const TurnCase cases[] = {
        {"normal ground", kLineHero, 0},
        {"ice", kLineIcy, 0},
        {"ice with boots", kLineIcy, 15000},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor(c.floorFlags);
        mContext->mBootsTime = c.bootsTime;
        const bool onIce = (c.floorFlags & kLineIcy) != 0 && c.bootsTime == 0;
        const float k = onIce ? 0.04f : 1.0f;
        float v = 0.0f;
        int8_t last = 0;
        float afterTurn = 0.0f;
        Key(kKeyRight, true);
        for (int tick = 1; tick <= 40; ++tick) {
            if (tick == 21)
                Key(kKeyLeft, true);  // pressed later: left wins
            const int8_t input = tick <= 20 ? 1 : -1;
            v *= onIce ? 0.99f : 0.9f;
            if (!onIce && input != last)
                v = 0.0f;
            v = Approach(v, static_cast<float>(input) * k, 3.0f);
            last = input;
            Tick();
            ASSERT_EQ(hero->mVelocity[0], v) << "tick " << tick;
            if (tick == 21)
                afterTurn = v;
        }
        EXPECT_EQ(hero->mFacing, 1);
        if (onIce)
            EXPECT_GT(afterTurn, 0.0f);  // still sliding the old way
        else
            EXPECT_EQ(afterTurn, -1.0f);  // stopped, then one tick of acceleration
    }
}

// The vertical motion of a jump from the floor: damping, gravity, then the
// push of the jump phase, one tick at a time. A second jump may be pressed
// on one tick after the first.
struct JumpModel {
    float vy = 0.0f;
    float y = 0.0f;
    float push = 0.0f;
    uint32_t left = 0;
    uint32_t total = 0;
    bool phase = false;
    bool doubleUsed = false;

    void Start(float impulse, float perTick)
    {
        vy -= impulse;
        push = perTick;
        left = total = 50;
        phase = true;
    }
    // One tick in the air; true when the second jump was taken.
    bool Step(bool newPress)
    {
        vy *= 0.9f;
        vy += 0.6f;
        bool doubled = false;
        if (phase) {
            if (newPress && !doubleUsed && left < total * 80 / 100) {
                vy -= 2.0f;
                Start(0.0f, -1.3f);
                doubleUsed = true;
                doubled = true;
            }
            if (left > 0) {
                vy += push * static_cast<float>(left) / static_cast<float>(total);
                --left;
            }
            if (left == 0)
                phase = false;
        }
        y += vy;
        return doubled;
    }
};

TEST_F(HeroMovementTest, AJumpsFirstVelocitiesAndItsPeak)
{
    cHero* hero = StartOnFloor();
    Key(kKeyJump, true);
    Tick();
    JumpModel model;
    model.vy = 0.0f * 0.9f + 0.6f;
    model.Start(3.0f, -1.7f);
    model.y += model.vy;
    EXPECT_EQ(hero->mVelocity[1], model.vy);
    EXPECT_EQ(hero->mPosition[1], model.y);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimJumpUp);
    EXPECT_EQ(CountSound("HERO_JUMP"), 1);
    Key(kKeyJump, false);

    float peak = model.y;
    int peakTick = 1;
    float heroPeak = hero->mPosition[1];
    int heroPeakTick = 1;
    for (int tick = 2; tick < 200; ++tick) {
        model.Step(false);
        if (model.y >= 0.0f)
            break;  // the landing tick meets the floor
        Tick();
        ASSERT_EQ(hero->mVelocity[1], model.vy) << "tick " << tick;
        ASSERT_EQ(hero->mPosition[1], model.y) << "tick " << tick;
        if (model.y < peak) {
            peak = model.y;
            peakTick = tick;
        }
        if (hero->mPosition[1] < heroPeak) {
            heroPeak = hero->mPosition[1];
            heroPeakTick = tick;
        }
    }
    EXPECT_EQ(heroPeak, peak);
    EXPECT_EQ(heroPeakTick, peakTick);
    EXPECT_GT(peakTick, 10);
    EXPECT_EQ(CountSound("HERO_LAND"), 0);
}

TEST_F(HeroMovementTest, LandingSoundsAndRaisesDustOnceAndJumpHeldJumpsAgain)
{
    cHero* hero = StartOnFloor();
    const cParticleType* dust = FindParticleType(ParticleName::Dust, DustGroup(mContext->mWorld));
    ASSERT_NE(dust, nullptr);
    Key(kKeyJump, true);
    Tick();
    Key(kKeyJump, false);
    int ticks = 0;
    while (CountSound("HERO_LAND") == 0 && ticks < 300) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(CountSound("HERO_LAND"), 1);
    EXPECT_EQ(hero->mAirborne, 0);
    EXPECT_EQ(hero->mPreviousAirborne, 1);
    EXPECT_EQ(CountParticles(*mLevel, dust), 10);
    // Holding jump jumps again on a landing tick.
    Key(kKeyJump, true);
    Tick();
    EXPECT_EQ(CountSound("HERO_JUMP"), 2);
    Tick(3);
    EXPECT_EQ(CountSound("HERO_LAND"), 1);
}

TEST_F(HeroMovementTest, ALandingInWaterIsSilentAndRaisesNoDust)
{
    WriteHeroData();
    mLevel->mSettings.flags = kLevelWater | kLevelWaterBelowZero;
    SetLines({{-1000, 100, 1000, 100, kLineHero}});
    cHero* hero = AddHero(0.0f, -50.0f);
    StartLevel();
    FinishRespawn();
    EXPECT_EQ(hero->mSwimming, 0);
    for (int k = 0; k < 300 && hero->mPosition[1] < 100.0f; ++k)
        Tick();
    Tick(3);
    EXPECT_EQ(hero->mPosition[1], 100.0f);
    EXPECT_EQ(hero->mAirborne, 0);
    EXPECT_EQ(CountSound("HERO_LAND"), 0);
    const cParticleType* dust = FindParticleType(ParticleName::Dust, DustGroup(mContext->mWorld));
    EXPECT_EQ(CountParticles(*mLevel, dust), 0);
}

TEST_F(HeroMovementTest, TheDoubleJumpWindowOpensOnceFewerThan40PushTicksAreLeft)
{
    // Ticks after the jump at which jump is pressed anew.
    for (int press : {2, 11, 12, 13, 30, 50, 51}) {
        SCOPED_TRACE(press);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor();
        Key(kKeyJump, true);
        Tick();
        JumpModel model;
        model.vy = 0.0f * 0.9f + 0.6f;
        model.Start(3.0f, -1.7f);
        model.y += model.vy;
        Key(kKeyJump, false);
        // The rule: a push still running with fewer than 40 of its 50 ticks
        // left (one push tick is used by every tick after the jump's).
        const uint32_t leftBefore = press <= 50 ? 50u - static_cast<uint32_t>(press - 1) : 0u;
        const bool allowed = press <= 50 && leftBefore < 40u;
        bool doubled = false;
        for (int tick = 1; tick <= press + 5; ++tick) {
            if (tick == press)
                Key(kKeyJump, true);
            if (tick == press + 1)
                Key(kKeyJump, false);
            // After a double jump a further press does nothing: once per jump.
            const bool again = allowed && tick == press + 3;
            if (again)
                Key(kKeyJump, true);
            if (model.Step(tick == press || again))
                doubled = true;
            Tick();
            ASSERT_EQ(hero->mVelocity[1], model.vy) << "tick " << tick;
        }
        EXPECT_EQ(doubled, allowed);
        EXPECT_EQ(hero->mDoubleJumpUsed, allowed ? 1 : 0);
        EXPECT_EQ(CountSound("HERO_DOUBLE_JUMP"), allowed ? 1 : 0);
        if (allowed) {
            EXPECT_EQ(hero->mAnimationIndex, kHeroAnimJumpDouble);
            // The spin: 8 degrees a tick, clockwise while facing right.
            EXPECT_EQ(hero->mAngle, -8.0f * 6.0f);
        }
    }
}

TEST_F(HeroMovementTest, BlockedInputStopsTheHeroButNotGravity)
{
    cHero* hero = StartOnFloor();
    Key(kKeyRight, true);
    Tick(10);
    EXPECT_EQ(hero->mVelocity[0], 3.0f);
    hero->mControls.inputBlocked = 1;
    mContext->mStory = true;
    Tick();
    EXPECT_EQ(hero->mVelocity[0], 0.0f);  // x dropped to 0 on normal ground
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
    int32_t look[2];
    int32_t hold[2];
    hero->GetCameraHints(look, hold);
    EXPECT_EQ(hold[0], 1);
    EXPECT_EQ(hold[1], 1);
    Key(kKeyJump, true);
    Key(kKeyAction, true);
    Tick(5);
    EXPECT_EQ(CountSound("HERO_JUMP"), 0);
    EXPECT_EQ(hero->mCrouching, 0);
    EXPECT_EQ(hero->mPosition[1], 0.0f);

    // Let go, jump, and block in the air: it falls back and lands.
    hero->mControls.inputBlocked = 0;
    mContext->mStory = false;
    Key(kKeyJump, false);
    Key(kKeyAction, false);
    Tick();
    Key(kKeyJump, true);
    Tick();
    EXPECT_EQ(CountSound("HERO_JUMP"), 1);
    hero->mControls.inputBlocked = 1;
    Tick(200);
    EXPECT_EQ(hero->mPosition[1], 0.0f);
    EXPECT_EQ(hero->mAirborne, 0);
    EXPECT_EQ(CountSound("HERO_JUMP"), 1);
}

struct StandUpCase {
    const char* name;
    bool ceiling;
    uint8_t pending;
    float expectedY;
};

TEST_F(HeroMovementTest, StandingUpFitsTheBoxUnderALowCeiling)
{
    // The hero at y = 100 with its box from y = 60 to 100; a ceiling (drawn
    // right to left, so it faces down) at y = 70 cuts 10 units off its top.
    const float height = 40.0f;
    const float t = (100.0f - 70.0f) / height;
    const StandUpCase cases[] = {
        {"under a ceiling", true, 1, 100.0f + (1.0f - t) * height},
        {"nothing pending", true, 0, 100.0f},
        {"no ceiling", false, 1, 100.0f},
    };
    for (const StandUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteHeroData();
        std::vector<actortest::LineSpec> lines = {{-1000, 500, 1000, 500, 0}};
        if (c.ceiling)
            lines.push_back({100, 70, -100, 70, kLineSolid});
        SetLines(lines);
        cHero* hero = AddHero(0.0f, 100.0f);
        StartLevel();
        ASSERT_EQ(hero->mCollisionOffset[1], -height);
        // Without line bits in its touch mask the kinematic movement leaves
        // the hero alone, so only the stand-up moves it.
        hero->mTouchMask = 0;
        hero->mVelocity[0] = hero->mVelocity[1] = 0.0f;
        hero->mStandUpPending = c.pending;
        hero->Move();
        EXPECT_EQ(hero->mPosition[1], c.expectedY);
        EXPECT_EQ(hero->mStandUpPending, 0);
    }
}

struct DustCase {
    const char* name;
    uint8_t floorFlags;
    int extraKey;
    int runEmitted;   // > 0: some
    int walkEmitted;
};

TEST_F(HeroMovementTest, StepDustRisesOnlyOnGroundLinesAndNotWhileCrouching)
{
    const DustCase cases[] = {
        {"running on ground", kLineHero, -1, 1, 0},
        {"walking on ground", kLineHero, kKeyWalk, 0, 1},
        {"crouching on ground", kLineHero, kKeyAction, 0, 0},
        {"running on a plain line", 0, -1, 0, 0},
    };
    for (const DustCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor(c.floorFlags);
        Key(kKeyRight, true);
        if (c.extraKey >= 0)
            Key(static_cast<uint8_t>(c.extraKey), true);
        Tick(20);
        EXPECT_EQ(hero->mEmitters[kHeroEmitRunDust].mEmitted > 0, c.runEmitted > 0);
        EXPECT_EQ(hero->mEmitters[kHeroEmitWalkDust].mEmitted > 0, c.walkEmitted > 0);
    }
}

TEST_F(HeroMovementTest, TheIdleSequenceFollowsTheGenerator)
{
    // One seed that picks idle3 and one that picks idle2.
    for (uint32_t seed : {kRandomSeedStart, 3u}) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor();
        gRandomSeed.state = seed;
        cRandomSeed expected;
        expected.state = seed;

        // 2000 ms of standing: the idle time reaches the delay on the 200th
        // tick.
        Tick(199);
        EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
        EXPECT_EQ(hero->mIdleTime, 1990u);
        Tick();
        const uint32_t loops = 1u + static_cast<uint32_t>(expected.NextInt(3));
        const bool idle2 = expected.NextInt(100) < 50;
        EXPECT_EQ(hero->mIdleLoops, loops);
        std::vector<uint8_t> wanted;
        if (idle2)
            wanted = {kHeroAnimIdle2, kHeroAnimStand};
        else
            wanted = {kHeroAnimIdle3In, kHeroAnimIdle3, kHeroAnimIdle3In, kHeroAnimStand};
        std::vector<uint8_t> seen = {hero->mAnimationIndex};
        for (int k = 0; k < 100 && hero->mAnimationIndex != kHeroAnimStand; ++k) {
            Tick();
            if (hero->mAnimationIndex != seen.back())
                seen.push_back(hero->mAnimationIndex);
        }
        EXPECT_EQ(seen, wanted);
        EXPECT_EQ(hero->mIdleTime, 0u);
        EXPECT_EQ(hero->mIdleDelay, 2000u + static_cast<uint32_t>(expected.NextInt(2000)));
        EXPECT_EQ(gRandomSeed.state, expected.state);
        // Moving starts the count again.
        Key(kKeyRight, true);
        Tick();
        EXPECT_EQ(hero->mIdleTime, 0u);
    }
}

} // namespace

namespace {

using HeroLedgeTest = actortest::LevelTest;

TEST_F(HeroLedgeTest, FallingOffALedgeShowsJumpDownAfterSixGroundlessTicks)
{
    WriteHeroData();
    SetLines({{-1000, 0, 0, 0, 0}, {0, 400, 1000, 400, 0}});
    cHero* hero = AddHero(-100.0f, 0.0f);
    StartLevel();
    FinishRespawn();
    Key(kKeyRight, true);
    int ticks = 0;
    while (hero->mAnimationIndex != kHeroAnimJumpDown && ticks < 200) {
        ASSERT_EQ(hero->mAirborne, 0);
        Tick();
        ++ticks;
    }
    ASSERT_EQ(hero->mAnimationIndex, kHeroAnimJumpDown);
    // The ground state saw 7 groundless ticks; PostUpdate has counted one
    // more since.
    EXPECT_EQ(hero->mAirborne, 1);
    EXPECT_EQ(hero->mGroundlessTicks, 8u);
    EXPECT_GT(hero->mPosition[1], 0.0f);
    EXPECT_EQ(CountSound("HERO_JUMP"), 0);
}

TEST_F(HeroLedgeTest, AJumpPressedWhileCrouchingIsANormalJump)
{
    cHero* hero = StartOnFloor();
    Key(kKeyAction, true);
    Key(kKeyRight, true);
    Tick(5);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimCrouch);
    Key(kKeyJump, true);
    Tick();
    EXPECT_EQ(CountSound("HERO_JUMP"), 1);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimJumpUp);
    EXPECT_EQ(hero->mVelocity[1], 0.0f * 0.9f + 0.6f - 3.0f);
    EXPECT_EQ(hero->mDoubleJumpUsed, 0);
}

} // namespace
