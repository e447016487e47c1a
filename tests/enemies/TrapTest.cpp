// The trap: its first projectile, the range and timed triggers, shaking,
// the launch (velocity, spin, mode, trails and effects by kind), reloads
// and bursts, kept projectiles, growth, deactivation and projectiles that
// vanish without telling the trap.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "enemies/Bullet.h"
#include "media/images/Image.h"
#include "enemies/Trap.h"
#include "tests/enemies/HazardFixture.h"
#include "tools/AnimationStrip.h"
#include "tools/IniWriter.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/particles/ParticleTypes.h"
#include "world/RandomSeed.h"

namespace {

using hazardtest::HazardTest;

// Offset x, offset y, width, height: the box reaches 16 units to each side of the trap's position,
// so a full-size projectile measures 32 by 32.
constexpr float kTrapBox[4] = {-16.0f, -16.0f, 32.0f, 32.0f};
constexpr float kTrapX = 0.0f;
constexpr float kTrapY = -100.0f;

// With these defaults neither trigger is set up (range 0 by 0, timed -1), so a test opts in to the
// trigger it wants. Times are in milliseconds. Launch, spread and resulting velocity differ by a
// factor of 100: a launch of -800 becomes -8.0.
struct TrapSettings {
    uint8_t kind = 6;
    int16_t range[2] = {0, 0};
    int16_t shake[2] = {0, 0};
    uint8_t spin = 0;
    uint8_t bounce = 0;
    uint8_t keep = 0;
    uint8_t kickable = 0;
    int32_t reload = -1;
    int32_t grow = -1;
    int32_t shakeTime = 2000;
    int32_t timed = -1;
    int16_t launch[2] = {0, 0};
    int16_t spread[2] = {0, 0};
    int16_t acceleration[2] = {0, 0};
    int32_t lifetime = -1;
    uint16_t burst = 0;
    uint32_t burstPause = 0;
};

// Every setting is written, defaults included, so a field a test leaves alone still reaches the
// trap with the value from TrapSettings. The number and the width of each record must match what
// the trap reads.
leveltools::PropertyRecords TrapRecords(const TrapSettings& s)
{
    leveltools::PropertyRecords r;
    r.Byte(145, s.kind).Short(128, s.range[0]).Short(129, s.range[1]).Short(126, s.shake[0]).Short(127, s.shake[1]);
    r.Byte(115, s.spin).Byte(116, s.bounce).Byte(130, s.keep).Byte(135, s.kickable);
    r.Int(120, s.reload).Int(121, s.grow).Int(123, s.shakeTime).Int(119, s.timed);
    r.Short(124, s.launch[0]).Short(125, s.launch[1]).Short(133, s.spread[0]).Short(134, s.spread[1]);
    r.Short(112, s.acceleration[0]).Short(113, s.acceleration[1]).Int(122, s.lifetime);
    r.UShort(131, s.burst).UInt(132, s.burstPause);
    return r;
}

class TrapTest : public HazardTest {
protected:
    void SetUp() override
    {
        HazardTest::SetUp();
        fixtures::IniWriter ini;
        // The order matters: a trap's kind is the index into this list, so kind 0 is "acid" and
        // the default kind 6 is "bullet". TrailsAndEffectKindsByKind repeats the same order for
        // its expected sounds.
        const char* sections[] = {"acid", "forest_cone", "lava_cone", "lava_volcano",
                                  "icecle", "snow_volcano", "bullet", "kaktus"};
        for (const char* section : sections) {
            const std::string name = section;
            ini.Section(name)
                .Key("shake", "SHAKE_" + name)
                .Key("charge", "CHARGE_" + name)
                .Key("fall", "FALL_" + name)
                .Key("land", "LAND_" + name)
                .Key("start", "START_" + name);
        }
        ASSERT_TRUE(ini.Write("DATA\\OBJECTS\\TRAP\\trap.ini"));
        // The file has just been rewritten on disk, so cached ini data is dropped before a trap
        // reads its sounds.
        IniFreeCache();
    }

    // The trap must be placed before the level starts. EXPECT is used because ASSERT cannot return
    // from a function with a result; a failed cast is reported and null still goes back to the
    // caller.
    cTrap* AddTrap(const TrapSettings& s, uint16_t flags = kProtoUpdated)
    {
        auto* trap = dynamic_cast<cTrap*>(Place(cTrap::kTypeId, kTrapX, kTrapY, kTrapBox, flags, TrapRecords(s)));
        EXPECT_NE(trap, nullptr);
        return trap;
    }

    // A trap alone in a level with a floor at y = 0, after the first tick.
    cTrap* StartTrap(const TrapSettings& s)
    {
        cTrap* trap = AddTrap(s);
        StartWithoutHero({{-1000, 0, 1000, 0, 0}});
        return trap;
    }

    // Resolves the trap's reference through the level and gives null when it is empty. Launching a
    // projectile that is not kept empties the reference, so tests fetch the pointer before the
    // launch.
    cBullet* HeldOf(cTrap* trap) { return trap->mHeldBullet.Get(mLevel); }

    // Ticks until the trap leaves the armed state; the ticks taken, or -1.
    int TicksToLaunch(cTrap* trap, int limit = 2000)
    {
        for (int k = 1; k <= limit; ++k) {
            Tick();
            if (trap->mTrapState != kTrapArmed && trap->mTrapState != kTrapShaking)
                return k;
        }
        return -1;
    }
};

TEST_F(TrapTest, DefaultsHoldTheFirstProjectileAtTheCentreForEver)
{
    cTrap* trap = StartTrap(TrapSettings());
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(trap->mNewBullet.Empty());
    EXPECT_EQ(trap->mTrapState, kTrapArmed);
    EXPECT_EQ(bullet->mOwner, trap);
    // For the default options these three bits make up the 0x0a2 that
    // ModeBitsAfterTheLaunchFollowTheOptions expects before a launch.
    EXPECT_EQ(bullet->mMode, kBulletKeepInactive | kBulletPassLines | kBulletExplodeOnContact);
    EXPECT_EQ(bullet->mTouchMask, kBulletPassTouchMask);
    EXPECT_EQ(bullet->mResponseMask, kBulletPassResponseMask);
    // The first projectile is made at full size and joined the level.
    EXPECT_FLOAT_EQ(bullet->mCollisionSize[0], 32.0f);
    EXPECT_FLOAT_EQ(bullet->mCollisionSize[1], 32.0f);
    EXPECT_EQ(IndexOf(bullet) != 0, true);
    // 1000 ticks are 10000 ms of timer, far past the other delays used here, so a timer that ran
    // without a trigger set would show.
    Tick(1000);
    EXPECT_EQ(trap->mTrapState, kTrapArmed);
    EXPECT_EQ(HeldOf(trap), bullet);
    EXPECT_FLOAT_EQ(bullet->mPosition[0], kTrapX);
    EXPECT_FLOAT_EQ(bullet->mPosition[1], kTrapY);
}

TEST_F(TrapTest, SoundNamesComeFromTheKindAndAreCutTo31Characters)
{
    // Replaces the file from SetUp with one that has a single section and no "charge" key, so both
    // a cut name and a missing key can be seen. It must be written before the traps are added.
    fixtures::IniWriter ini;
    const std::string longName(40, 'L');
    ini.Section("bullet").Key("shake", longName).Key("start", "START_bullet");
    ASSERT_TRUE(ini.Write("DATA\\OBJECTS\\TRAP\\trap.ini"));
    IniFreeCache();
    TrapSettings s;
    cTrap* bullet = AddTrap(s);
    // Kinds 0 to 7 have a section. The first trap's records were already built from s, so changing
    // the kind here affects only the second trap.
    s.kind = 9;
    cTrap* beyond = AddTrap(s);
    StartWithoutHero({});
    EXPECT_EQ(std::string(bullet->mShakeSound), longName.substr(0, 31));
    EXPECT_EQ(std::string(bullet->mStartSound), "START_bullet");
    EXPECT_EQ(std::string(bullet->mChargeSound), "");
    EXPECT_EQ(std::string(beyond->mShakeSound), "");
    EXPECT_EQ(std::string(beyond->mStartSound), "");
    // A kind beyond the table still makes and holds its projectile.
    EXPECT_NE(HeldOf(beyond), nullptr);
}

// The distance from the trap to the hero box's corner is rounded on each axis, its sign dropped,
// and must be strictly below the range on both axes. Against 100, 98.5 rounds to 98 and triggers,
// while -99.5 rounds to -100 and does not.
TEST_F(TrapTest, RangeTriggerComparesTheRoundedCornerOfTheHeroBox)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    cHero* hero = AddHero(600.0f, 0.0f);
    TrapSettings s;
    s.range[0] = 100;
    s.range[1] = 400;
    cTrap* trap = AddTrap(s);
    StartLevel();
    float offset[2];
    float size[2];
    hero->GetBox(offset, size);
    struct Case {
        float dx, dy;
        bool triggered;
    } cases[] = {
        {99.0f, 0.0f, true},     {99.4f, 399.4f, true},  {99.5f, 0.0f, false},  // ties go to even: 100
        {98.5f, 0.0f, true},     {-99.5f, 0.0f, false},  {-98.5f, -398.5f, true},
        {100.0f, 0.0f, false},   {0.0f, 399.5f, false},  {0.0f, -400.0f, false},
    };
    for (const Case& c : cases) {
        // The box offset is subtracted so that the corner, not the hero's position, lands exactly
        // dx and dy from the trap. IsTriggered is then asked directly, with no tick in between
        // that could move the hero.
        hero->mPosition[0] = kTrapX + c.dx - offset[0];
        hero->mPosition[1] = kTrapY + c.dy - offset[1];
        EXPECT_EQ(trap->IsTriggered(), c.triggered) << c.dx << ", " << c.dy;
    }
}

TEST_F(TrapTest, HeroInRangeStartsTheShakeAndTheLaunchFollowsAfterTheShakeTime)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    cHero* hero = AddHero(300.0f, 0.0f);  // out of range, with the trap in view
    TrapSettings s;
    s.range[0] = 100;
    s.range[1] = 400;
    s.launch[1] = -800;
    cTrap* trap = AddTrap(s);
    StartLevel();
    Tick(5);
    EXPECT_EQ(trap->mTrapState, kTrapArmed);
    float offset[2];
    float size[2];
    hero->GetBox(offset, size);
    // Only x changes: the corner is now 50 away, inside the range of 100, and the wide y range of
    // 400 covers the height between floor and trap.
    hero->mPosition[0] = kTrapX + 50.0f - offset[0];
    Tick();
    EXPECT_EQ(trap->mTrapState, kTrapShaking);
    // The tick that starts the shake also resets the timer, so the shake time counts from 0.
    EXPECT_EQ(trap->mTimer, 0u);
    EXPECT_EQ(actortest::CountSound("SHAKE_bullet"), 1);
    // The hero leaving does not stop it; 2000 ms of timer later it flies.
    hero->mPosition[0] = 300.0f;
    // 199 ticks bring the timer to 1990. The next makes it 2000, and the shake ends on reaching
    // its time, unlike the timed trigger, which has to pass its own.
    Tick(199);
    EXPECT_EQ(trap->mTrapState, kTrapShaking);
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    Tick();
    EXPECT_EQ(trap->mTrapState, kTrapReload);
    // The launch value is in hundredths: -800 / 100 = -8.0, and negative y is up.
    EXPECT_FLOAT_EQ(bullet->mVelocity[1], -8.0f);
    EXPECT_EQ(actortest::CountSound("SHAKE_bullet"), 1);
    EXPECT_EQ(actortest::CountSound("START_bullet"), 1);
}

TEST_F(TrapTest, TimedTriggerFiresOnTheFirstTickPastItsTime)
{
    TrapSettings s;
    s.timed = 3000;
    s.shakeTime = 0;  // the launch comes in the trigger's own tick
    cTrap* trap = StartTrap(s);
    // The start's tick was the first: the timer is 10.
    Tick(299);
    // 10 + 299 * 10 = 3000 equals the set time and does not fire yet; the comparison is strict, so
    // 3010 is the first value that does.
    EXPECT_EQ(trap->mTimer, 3000u);
    EXPECT_EQ(trap->mTrapState, kTrapArmed);
    Tick();
    // The state goes to reload even though reload is -1 here; the state after a launch depends on
    // whether the projectile is kept.
    EXPECT_EQ(trap->mTrapState, kTrapReload);
    EXPECT_TRUE(trap->mHeldBullet.Empty());
}

TEST_F(TrapTest, ShakingOffsetsComeFromTheContextGenerator)
{
    TrapSettings s;
    s.timed = 10;
    s.shake[0] = 6;
    s.shake[1] = 3;
    s.shakeTime = 100;
    cTrap* trap = StartTrap(s);
    Tick();  // timer 20 > 10: shaking from here
    ASSERT_EQ(trap->mTrapState, kTrapShaking);
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    // Shaking began with timer 0, so these nine ticks end at 90, below the shake time of 100.
    for (int k = 0; k < 9; ++k) {
        // Copying the generator before each tick predicts the trap's draws, x first and then y.
        // The match also requires that nothing else draws from this generator ahead of the trap
        // during the tick.
        cRandomSeed copy = mContext->mRandom;
        const float dx = static_cast<float>(copy.NextSigned()) * 6.0f * (1.0f / 32768.0f);
        const float dy = static_cast<float>(copy.NextSigned()) * 3.0f * (1.0f / 32768.0f);
        Tick();
        ASSERT_EQ(trap->mTrapState, kTrapShaking) << k;
        // Each offset is taken from the centre and not from the last position, so the shaking
        // cannot drift.
        EXPECT_FLOAT_EQ(bullet->mPosition[0], kTrapX + dx) << k;
        EXPECT_FLOAT_EQ(bullet->mPosition[1], kTrapY + dy) << k;
        EXPECT_GE(dx, -6.0f);
        EXPECT_LT(dx, 6.0f);
    }
    Tick();  // timer 100: the launch puts it back at the centre
    EXPECT_EQ(trap->mTrapState, kTrapReload);
    EXPECT_FLOAT_EQ(bullet->mPosition[0], kTrapX);
    EXPECT_FLOAT_EQ(bullet->mPosition[1], kTrapY);
}

TEST_F(TrapTest, LaunchVelocityAddsTheSpreadFromTwoGlobalDraws)
{
    const uint32_t states[] = {kRandomSeedStart, 1u, 0x7fff0000u, 0xffffffffu, 123456789u};
    for (uint32_t state : states) {
        SCOPED_TRACE(state);
        TrapSettings s;
        s.launch[1] = -800;
        s.spread[0] = 200;
        cTrap* trap = StartTrap(s);
        cBullet* bullet = HeldOf(trap);
        ASSERT_NE(bullet, nullptr);
        // The seed is set after the trap has started, so draws made during the start cannot shift
        // the sequence. This is the global generator, not the context's one used for shaking and
        // spin.
        gRandomSeed.state = state;
        cRandomSeed copy = gRandomSeed;
        copy.NextSigned();  // the first draw is y's, whose spread is 0
        const int32_t b = copy.NextSigned();
        trap->Launch();
        // The division is done in integers and truncates toward zero before the scaling to
        // hundredths. With a spread of 200, a draw of -32768 gives -200 and so -2.0, while 32767
        // gives 199 and so 1.99.
        const float vx = static_cast<float>(b * 200 / 32768) / 100.0f;
        EXPECT_FLOAT_EQ(bullet->mVelocity[0], vx);
        EXPECT_FLOAT_EQ(bullet->mVelocity[1], -8.0f);
        EXPECT_GE(bullet->mVelocity[0], -2.0f);
        EXPECT_LE(bullet->mVelocity[0], 1.99f + 1e-6f);
        // Equal states prove that the launch takes exactly two draws, even though the y spread is
        // 0. Skipping the unused draw would change x.
        EXPECT_EQ(gRandomSeed.state, copy.state);
        // Each round needs a fresh level, so the fixture is rebuilt by hand. The loop ends with
        // SetUp because the framework still calls TearDown once after the test; trap and bullet
        // pointers are dead from here on.
        TearDown();
        SetUp();
    }
}

TEST_F(TrapTest, SpinStartsBetween90And180DegreesFromTheContextGenerator)
{
    TrapSettings s;
    s.spin = 1;
    cTrap* trap = StartTrap(s);
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    cRandomSeed copy = mContext->mRandom;
    const int32_t r = copy.Next();
    trap->Launch();
    // The first draw from the context generator sets the angle: 0 gives 90, 16384 gives 135, and
    // the largest, 32767, stays just under 180.
    EXPECT_FLOAT_EQ(bullet->mSpin, 90.0f + static_cast<float>(r) * 90.0f / 32768.0f);
    EXPECT_GE(bullet->mSpin, 90.0f);
    EXPECT_LT(bullet->mSpin, 180.0f);
    EXPECT_FLOAT_EQ(bullet->mSpinRate, 20.0f);
}

TEST_F(TrapTest, ModeBitsAfterTheLaunchFollowTheOptions)
{
    struct Case {
        uint8_t keep, spin, bounce, kickable;
        int32_t reload;
        uint16_t made;
        uint16_t launched;
    } cases[] = {
        {0, 0, 0, 0, -1, 0x0a2, 0x162},
        {1, 0, 0, 0, 0, 0x0a2, 0x0e2},   // kept with no reload: survives leaving the area
        {1, 0, 0, 0, 500, 0x0a2, 0x062},
        {0, 1, 1, 1, 500, 0x2a5, 0x365},
        {1, 0, 1, 0, -1, 0x0a1, 0x0e1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launched);
        TrapSettings s;
        s.keep = c.keep;
        s.spin = c.spin;
        s.bounce = c.bounce;
        s.kickable = c.kickable;
        s.reload = c.reload;
        cTrap* trap = StartTrap(s);
        cBullet* bullet = HeldOf(trap);
        ASSERT_NE(bullet, nullptr);
        EXPECT_EQ(bullet->mMode, c.made);
        // Launch is called straight from the armed state, so no trigger or shake is needed.
        trap->Launch();
        EXPECT_EQ(bullet->mMode, c.launched);
        // Still passing the lines until it is clear of them.
        EXPECT_EQ(bullet->mTouchMask, kBulletPassTouchMask);
        EXPECT_EQ(trap->mHeldBullet.Empty(), c.keep == 0);
        // A kept projectile stays referenced and the trap waits in kTrapLaunched for its end.
        // Otherwise the trap lets go at once and moves on to reload, whatever the reload time is.
        EXPECT_EQ(trap->mTrapState, c.keep != 0 ? kTrapLaunched : kTrapReload);
        EXPECT_EQ(bullet->mLingerLimit, 300);
        TearDown();
        SetUp();
    }
}

TEST_F(TrapTest, TrailsAndEffectKindsByKind)
{
    struct Case {
        uint8_t kind;
        int32_t trailType;  // built-in table index, -1 none
        float rate;
        int32_t lifeMin, lifeRange;
        uint8_t explosion, bounce;
    } cases[] = {
        {0, 78, 30.0f, 300, 100, 9, 0}, {1, -1, 0, 0, 0, 0, 8},         {2, -1, 0, 0, 0, 7, 0},
        {3, 80, 30.0f, 300, 100, 5, 0}, {4, -1, 0, 0, 0, 6, 0},         {5, -1, 0, 0, 0, 0, 0},
        {6, -1, 0, 0, 0, 0, 0},         {7, 79, 70.0f, 200, 200, 10, 0}, {8, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Kind 8 lies beyond the eight named sections and should come out with no sound, trail or
        // effect.
        SCOPED_TRACE(static_cast<int>(c.kind));
        TrapSettings s;
        s.kind = c.kind;
        s.launch[1] = -100;
        cTrap* trap = StartTrap(s);
        cBullet* bullet = HeldOf(trap);
        ASSERT_NE(bullet, nullptr);
        trap->Launch();
        EXPECT_EQ(bullet->mExplosionEffect, c.explosion);
        EXPECT_EQ(bullet->mBounceEffect, c.bounce);
        if (c.kind < 8) {
            const std::string section[] = {"acid",   "forest_cone",  "lava_cone", "lava_volcano",
                                           "icecle", "snow_volcano", "bullet",    "kaktus"};
            EXPECT_EQ(std::string(bullet->mHitSound), "LAND_" + section[c.kind]);
        } else {
            EXPECT_EQ(std::string(bullet->mHitSound), "");
        }
        if (c.trailType < 0) {
            EXPECT_EQ(bullet->mEmitterCount, 0);
            EXPECT_FALSE(bullet->mEmitter.IsActive());
        } else {
            EXPECT_EQ(bullet->mEmitterCount, 1);
            EXPECT_TRUE(bullet->mEmitter.IsActive());
            ASSERT_EQ(bullet->mEmitter.mTypeCount, 1);
            // The pointer is compared, so the emitter must use the built-in table's own entry and
            // not a copy.
            EXPECT_EQ(bullet->mEmitter.mTypes[0], gParticleTypes[c.trailType]);
            EXPECT_FLOAT_EQ(bullet->mEmitter.mRate, c.rate);
            EXPECT_EQ(bullet->mEmitter.mLifetimeMin, c.lifeMin);
            EXPECT_EQ(bullet->mEmitter.mLifetimeRange, c.lifeRange);
            EXPECT_EQ(bullet->mEmitter.mDelay, 200);
            EXPECT_LT(bullet->mEmitter.mDuration, 0);
            EXPECT_EQ(bullet->mEmitter.mOwner, mLevel->mParticles.get());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(TrapTest, BurstsOfThreeWithReloadsBetweenAndAPauseAfter)
{
    TrapSettings s;
    s.timed = 10;
    s.shakeTime = 0;
    s.reload = 300;
    // The value counts the launches that follow the first, so 2 means three launches per burst,
    // and every third one leads to the pause.
    s.burst = 2;
    s.burstPause = 5000;
    s.launch[1] = -2000;
    cTrap* trap = StartTrap(s);
    // Armed with timer 10 after the start: the first launch is the next tick.
    // Then 31 ticks of reload (timer 310 > 300) and two armed ticks; after
    // the third launch 501 ticks of pause (5010 > 5000) and two armed ticks.
    const int expected[] = {1, 33, 33, 503, 33, 33, 503};
    int since = 0;
    int launch = 0;
    // Seven launches need 1139 ticks by the table above; the limit only stops the loop when the
    // trap stalls.
    for (int k = 0; k < 2000 && launch < 7; ++k) {
        // With no shake time the trap goes from armed to launched inside one tick, so a launch is
        // recognised by comparing the state before and after it.
        const int32_t before = trap->mTrapState;
        Tick();
        ++since;
        if (before == kTrapArmed && trap->mTrapState != kTrapArmed) {
            EXPECT_EQ(since, expected[launch]) << launch;
            EXPECT_EQ(trap->mTrapState, launch % 3 == 2 ? kTrapBurstPause : kTrapReload) << launch;
            since = 0;
            ++launch;
        }
    }
    // Without this check a trap that launched too seldom would leave the loop without failing.
    EXPECT_EQ(launch, 7);
}

TEST_F(TrapTest, KeptProjectileThatExplodesLeavesTheTrapSpent)
{
    TrapSettings s;
    s.timed = 10;
    s.shakeTime = 0;
    s.keep = 1;
    // With no reload to follow, the end of the kept projectile is also the end of the trap.
    s.reload = 0;
    // Positive y points down, toward the floor 100 units below the trap.
    s.launch[1] = 500;
    s.lifetime = 100;
    cTrap* trap = StartTrap(s);
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    Tick();
    ASSERT_EQ(trap->mTrapState, kTrapLaunched);
    // A lifetime is set, yet the launched projectile lacks the timed bit and holds the
    // keep-inactive bit, so the floor contact below is what must end it.
    EXPECT_EQ(bullet->mMode & (kBulletKeepInactive | kBulletTimed), kBulletKeepInactive);
    // Down onto the floor at y = 0, where the first contact explodes it.
    for (int k = 0; k < 100 && trap->mTrapState == kTrapLaunched; ++k)
        Tick();
    EXPECT_EQ(trap->mTrapState, kTrapSpent);
    EXPECT_TRUE(trap->mHeldBullet.Empty());
    // The trigger time of 10 is passed many times over in these 500 ticks, and a spent trap must
    // not answer it.
    Tick(500);
    EXPECT_EQ(trap->mTrapState, kTrapSpent);
}

TEST_F(TrapTest, GrowingIcicleKeepsItsTopEdgeAtTheCentre)
{
    TrapSettings s;
    s.kind = 4;
    s.timed = 10;
    s.shakeTime = 0;
    s.reload = 500;
    s.grow = 1000;
    s.launch[1] = -2000;
    cTrap* trap = StartTrap(s);
    Tick();  // the first projectile, at full size, leaves
    ASSERT_EQ(trap->mTrapState, kTrapReload);
    Tick(51);  // timer 510 > 500: the next one, of size 0
    ASSERT_EQ(trap->mTrapState, kTrapGrowing);
    EXPECT_EQ(actortest::CountSound("CHARGE_icecle"), 1);
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    EXPECT_FLOAT_EQ(bullet->mCollisionSize[1], 0.0f);
    for (int k = 1; k <= 100; ++k) {
        Tick();
        ASSERT_EQ(trap->mTrapState, kTrapGrowing) << k;
        // The size follows the timer as a share of the growth time: after 50 ticks it is 500 /
        // 1000 and the box is 16 high.
        const float scale = static_cast<float>(k * 10) / 1000.0f;
        EXPECT_FLOAT_EQ(bullet->mCollisionSize[1], 32.0f * scale) << k;
        // Position plus box offset is the top edge. As the box grows, the position must move down
        // with it, or the icicle would rise above the point it hangs from.
        EXPECT_FLOAT_EQ(bullet->mPosition[1] + bullet->mCollisionOffset[1], kTrapY) << k;
    }
    Tick();  // timer 1010
    EXPECT_EQ(trap->mTrapState, kTrapArmed);
    // The unclamped scale would be 1010 / 1000 and give 32.32, so the last step has to settle on
    // the exact full size.
    EXPECT_FLOAT_EQ(bullet->mCollisionSize[1], 32.0f);
    EXPECT_FLOAT_EQ(bullet->mPosition[1] + bullet->mCollisionOffset[1], kTrapY);
}

TEST_F(TrapTest, DeactivationEndsGrowthAndDropsAShakingProjectile)
{
    {
        TrapSettings s;
        s.timed = 10;
        s.shakeTime = 0;
        s.reload = 100;
        s.grow = 1000;
        s.launch[1] = -2000;
        cTrap* trap = StartTrap(s);
        Tick(13);  // launch, then 11 ticks of reload: growing
        ASSERT_EQ(trap->mTrapState, kTrapGrowing);
        // Together with the last of the 13 ticks, the growth timer stands at 210 of 1000, so the
        // projectile is about a fifth of its size when the trap is deactivated.
        Tick(20);
        cBullet* bullet = HeldOf(trap);
        ASSERT_NE(bullet, nullptr);
        trap->Deactivate();
        EXPECT_EQ(trap->mTrapState, kTrapArmed);
        EXPECT_EQ(trap->mTimer, 0u);
        // Deactivation completes the growth at once and leaves the projectile held, ready for the
        // next trigger.
        EXPECT_FLOAT_EQ(bullet->mCollisionSize[0], 32.0f);
        TearDown();
        SetUp();
    }
    for (int32_t reload : {-1, 200}) {
        SCOPED_TRACE(reload);
        TrapSettings s;
        s.timed = 10;
        s.reload = reload;
        cTrap* trap = StartTrap(s);
        // The first tick starts the shake and four more bring its timer to 40, well short of the
        // default 2000.
        Tick(5);
        ASSERT_EQ(trap->mTrapState, kTrapShaking);
        cBullet* bullet = HeldOf(trap);
        ASSERT_NE(bullet, nullptr);
        // The raw pointer cannot be used once the level has deleted the projectile; this reference
        // turns null instead. The trap lets go immediately, while the removal takes until the next
        // tick.
        cObjectRef watch(bullet);
        trap->Deactivate();
        EXPECT_TRUE(trap->mHeldBullet.Empty());
        EXPECT_EQ(trap->mTrapState, reload > 0 ? kTrapReload : kTrapSpent);
        Tick();
        EXPECT_EQ(watch.Get(), nullptr);  // the level removed it
        if (reload > 0) {
            Tick(20);  // timer 210 > 200: a new one
            EXPECT_EQ(trap->mTrapState, kTrapArmed);
            EXPECT_NE(HeldOf(trap), nullptr);
        }
        TearDown();
        SetUp();
    }
}

// A held projectile switched off and deleted by the level (as a kicked one
// that leaves the view), or a kept one that leaves the active area, tells
// the trap nothing: the trap takes it as finished.
TEST_F(TrapTest, ProjectileThatVanishedWithoutNoticeCountsAsFinished)
{
    for (int32_t reload : {-1, 300}) {
        SCOPED_TRACE(reload);
        TrapSettings s;
        s.reload = reload;
        cTrap* trap = StartTrap(s);
        cBullet* bullet = HeldOf(trap);
        ASSERT_NE(bullet, nullptr);
        // Clearing the bit directly switches the projectile off without any call to the trap,
        // which has to find out from its own reference.
        bullet->mState = static_cast<uint16_t>(bullet->mState & ~kStateEnabled);
        Tick();  // the level deletes it; the trap notices
        EXPECT_TRUE(trap->mHeldBullet.Empty());
        EXPECT_EQ(trap->mTrapState, reload > 0 ? kTrapReload : kTrapSpent);
        if (reload > 0) {
            // 31 ticks bring the reload timer to 310, the first value past 300.
            Tick(31);
            EXPECT_EQ(trap->mTrapState, kTrapArmed);
            EXPECT_NE(HeldOf(trap), nullptr);
        }
        TearDown();
        SetUp();
    }

    TrapSettings s;
    s.timed = 10;
    s.shakeTime = 0;
    s.keep = 1;
    // A positive reload takes the keep-inactive bit away at launch, so this kept projectile is
    // deleted when it flies out of the active area.
    s.reload = 300;
    s.launch[1] = -2000;
    cTrap* trap = StartTrap(s);
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    Tick();
    ASSERT_EQ(trap->mTrapState, kTrapLaunched);
    cObjectRef watch(bullet);
    int k = 0;
    while (k < 1000 && trap->mTrapState == kTrapLaunched) {
        Tick();
        ++k;
    }
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(trap->mTrapState, kTrapReload);
    // 31 ticks finish the reload and the 32nd is the first armed one, with timer 10. One more tick
    // would pass the trigger time and launch the new projectile.
    Tick(32);
    EXPECT_EQ(trap->mTrapState, kTrapArmed);
    EXPECT_NE(HeldOf(trap), nullptr);
}

// The trap's picture is cut into its frame count of rows on the
// projectile's own template; the cached image, shared with whatever else
// shows it, keeps its own cut. A mirrored trap mirrors its projectile.
TEST_F(TrapTest, ProjectileTakesThePictureOnItsOwnTemplate)
{
    const std::string image = "data\\objects\\trap\\cone.tga";
    ASSERT_TRUE(fixtures::WriteAnimationStrip(image, 4));
    // The object is described by hand because AddTrap has no way to pass an image or a frame
    // count.
    actortest::ObjectSpec spec;
    spec.type = cTrap::kTypeId;
    spec.flags = kProtoUpdated | kProtoMirrorX;
    spec.frameCount = 4;
    spec.image = image;
    spec.position[0] = kTrapX;
    spec.position[1] = kTrapY;
    spec.boxOffset[0] = kTrapBox[0];
    spec.boxOffset[1] = kTrapBox[1];
    spec.size[0] = kTrapBox[2];
    spec.size[1] = kTrapBox[3];
    spec.properties = TrapRecords(TrapSettings());
    auto* trap = dynamic_cast<cTrap*>(AddObject(spec));
    ASSERT_NE(trap, nullptr);
    StartWithoutHero({});
    cBullet* bullet = HeldOf(trap);
    ASSERT_NE(bullet, nullptr);
    Zest::Image* cached = gImageCache->GetImage(image.c_str(), 0)->image;
    ASSERT_NE(cached, nullptr);
    // The template points at the cached image itself, so the picture is shared and only the frame
    // count is the projectile's own.
    EXPECT_EQ(bullet->mProto->mImage, cached);
    EXPECT_EQ(bullet->mProto->mFrameCount, 4);
    // Still one row: cutting the cached image into 4 would change it for other objects that show
    // it.
    EXPECT_EQ(cached->mNumRows, 1);
    EXPECT_NE(bullet->mProto->mFlags & kProtoMirrorX, 0);
    // The mirror flag has to reach the animation player as well as the template.
    EXPECT_NE(bullet->mPlayer.mFlags & 8, 0);
    EXPECT_NE(bullet->mProto, trap->mProto);
}

} // namespace
