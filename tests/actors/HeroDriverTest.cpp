// The hero's tick driver: the speed limit, lava, the camera hints, the
// level's ends (all coins, time limit, death) and the restart.
#include <cmath>
#include <string>
#include <vector>

#include "actors/hero/HeroHazard.h"
#include "tests/actors/TestLevel.h"
#include "world/collision/CollisionLine.h"

namespace {

using actortest::CountSound;
using actortest::LevelTest;

using HeroDriverTest = LevelTest;

// Drives the hero through the level fixture tick by tick and compares its public state with exact
// expected values. A test sets up the level and context, brings the hero past its respawn float,
// changes a field, presses a key or calls a hero method, then ticks and reads back the hero's
// fields, the context's events and the sounds counted. Table-driven tests either rebuild the
// fixture between cases or reset by hand the fields that a previous case changed. Tick counts
// matter throughout: one tick more or less moves a state change to the other side of an assertion.
int CountEvents(const std::vector<std::string>& events, const std::string& name)
{
    int count = 0;
    for (const std::string& event : events)
        count += event == name ? 1 : 0;
    return count;
}

struct SpeedCase {
    const char* name;
    // Chosen backwards from the velocity wanted after damping and gravity, since the limit applies
    // to that result and not to the start.
    float start[2];  // velocity before the tick
};

TEST_F(HeroDriverTest, TheSpeedLimitScalesAbove50AndLeaves50Alone)
{
    // In the air the tick damps by 0.9 and adds 0.6 of gravity; these
    // starts give (29.99993, 40.00005), whose length is exactly 50 in single
    // precision, and a speed of about 90.
    const SpeedCase cases[] = {
        {"exactly the limit", {33.333255767822266f, 43.77783966064453f}},
        {"above the limit", {100.0f, 0.0f}},
        {"below the limit", {20.0f, -10.0f}},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Google Test runs SetUp and TearDown once around the whole test body, so the loop tears
        // down and sets up again to give the case a fresh level. The calls stay balanced in this
        // order, and the hero must be fetched anew afterwards.
        TearDown();
        SetUp();
        WriteHeroData();
        cHero* hero = AddHero(0.0f, 0.0f);  // no lines: it falls freely
        StartLevel();
        // The velocity is set after the float has ended, so that a single ordinary tick acts on
        // it.
        FinishRespawn();
        hero->mVelocity[0] = c.start[0];
        hero->mVelocity[1] = c.start[1];
        // The expectation repeats the arithmetic in single precision because the comparison below
        // is exact. For (100, 0) this gives (90, 0.6), length about 90.002, which scales to about
        // (49.999, 0.333); (20, -10) gives (18, -8.4) and stays as it is.
        float v[2] = {c.start[0] * 0.9f, c.start[1] * 0.9f + 0.6f};
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        // Strictly greater: a length of exactly 50 must come through without a multiplication that
        // could change the last bit.
        if (length > 50.0f) {
            const float factor = 50.0f / length;
            v[0] *= factor;
            v[1] *= factor;
        }
        Tick();
        EXPECT_EQ(hero->mVelocity[0], v[0]);
        EXPECT_EQ(hero->mVelocity[1], v[1]);
    }
}

TEST_F(HeroDriverTest, LavaHurtsOncePerInvulnerableSpellUnlessBootsRun)
{
    for (int32_t boots : {0, 15000}) {
        SCOPED_TRACE(boots);
        TearDown();
        SetUp();
        mLevel->mSettings.flags = kLevelLava;
        mContext->mMaxHealth = 10.0f;
        mContext->mHealth = 10.0f;
        mContext->mBootsTime = boots;
        cHero* hero = StartOnFloor();
        EXPECT_EQ(mContext->mHealth, 10.0f);  // no lava during the float
        std::vector<int> hurtTicks;
        float health = mContext->mHealth;
        // 205 ticks reach just past the third hit at tick 201, so both a late and an extra hit
        // would show up in the list.
        for (int tick = 1; tick <= 205; ++tick) {
            Tick();
            if (mContext->mHealth != health) {
                // 0.25 is exact in binary, so repeated subtraction from 10 can be compared without
                // a tolerance.
                EXPECT_EQ(mContext->mHealth, health - 0.25f);
                health = mContext->mHealth;
                hurtTicks.push_back(tick);
            }
        }
        // Every hit makes the hero invulnerable for 100 ticks.
        const std::vector<int> expected = boots == 0 ? std::vector<int>{1, 101, 201} : std::vector<int>{};
        EXPECT_EQ(hurtTicks, expected);
        EXPECT_EQ(CountSound("HERO_DAMAGE"), static_cast<int>(expected.size()));
        EXPECT_EQ(hero->mDeathState, 0);
    }
}

struct LookCase {
    const char* name;
    uint8_t keyboardMode;
    // Compared with a middle of 300: 451 is 151 below it and looks down, while 450 is exactly 150
    // away and does not count.
    int32_t pointerY;
    bool downKey;
    int32_t look;
};

// The pointer matters in mouse mode alone: keyboard mode ignores 500, which is 200 below the
// middle. The down key overrides even a pointer 300 above it.
TEST_F(HeroDriverTest, AStandingHeroLooksDownOrWhereThePointerIs)
{
    const LookCase cases[] = {
        {"keyboard, nothing", 1, 500, false, 0},
        {"keyboard, down key", 1, 300, true, 1},
        {"mouse, pointer 151 below the middle", 0, 451, false, 1},
        {"mouse, pointer 150 below the middle", 0, 450, false, 0},
        {"mouse, pointer 151 above the middle", 0, 149, false, -1},
        {"mouse, pointer 150 above the middle", 0, 150, false, 0},
        {"mouse, down key wins", 0, 0, true, 1},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor();
        hero->mControls.keyboardMode = c.keyboardMode;
        mContext->mPointer[1] = c.pointerY;
        if (c.downKey)
            Key(kKeyDown, true);
        Tick();
        int32_t look[2];
        int32_t hold[2];
        // Index 0 of both arrays is the horizontal hint and index 1 the vertical one.
        hero->GetCameraHints(look, hold);
        EXPECT_EQ(look[0], 1);  // facing right
        EXPECT_EQ(look[1], c.look);
        EXPECT_EQ(hold[0], 1);  // standing holds the look-ahead
        EXPECT_EQ(hold[1], 0);
    }
}

struct CoinsCase {
    const char* name;
    uint8_t allCoins;
    int32_t total;
    int32_t collected;
    bool wins;
};

// A win walks mWinState through 1 (pending), 2 (animation), 3 (standing) and 4 (reported). From
// the first tick that is 1 + 1 + 5 + 150 = 157 ticks until the event. A total of zero must not
// count as all collected, although 0 equals 0.
TEST_F(HeroDriverTest, CollectingAllCoinsWinsOnceTheHeroHasStoodThrough)
{
    const CoinsCase cases[] = {
        {"all collected", 1, 3, 3, true},
        {"one missing", 1, 3, 2, false},
        {"a level without coins", 1, 0, 0, false},
        {"not asked for", 0, 3, 3, false},
    };
    for (const CoinsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor();
        mLevel->mSettings.allCoins = c.allCoins;
        mContext->mCoinsTotal = c.total;
        mContext->mCoinsCollected = c.collected;
        Tick();
        EXPECT_EQ(hero->mWinState, c.wins ? 1 : 0);
        if (!c.wins) {
            // Well beyond the 157 ticks a win needs, so a delayed win would be caught too.
            Tick(300);
            EXPECT_TRUE(mContext->mEvents.empty());
            continue;
        }
        Tick();
        EXPECT_EQ(hero->mWinState, 2);
        EXPECT_EQ(hero->mAnimationIndex, kHeroAnimWin);
        EXPECT_EQ(CountSound("HERO_WIN"), 1);
        Tick(5);  // the five frames of "win"
        EXPECT_EQ(hero->mWinState, 3);
        EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
        Tick(149);
        EXPECT_EQ(hero->mWinState, 3);
        EXPECT_TRUE(mContext->mEvents.empty());
        Tick();
        EXPECT_EQ(hero->mWinState, 4);
        EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"items gathered"});
        // State 4 is final here: the event must not be sent again while the hero keeps ticking.
        Tick(50);
        EXPECT_EQ(mContext->mEvents.size(), 1u);
    }
}

// StartWin skips the pending state and reports immediately, unlike the coin win, which reports at
// the end of the standing phase.
TEST_F(HeroDriverTest, StartWinTellsTheContextAtOnce)
{
    cHero* hero = StartOnFloor();
    hero->StartWin();
    EXPECT_EQ(hero->mWinState, 2);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"win"});
    // Longer than the 5 + 150 ticks of animation and standing, so the sequence has run out before
    // the event count is checked.
    Tick(200);
    EXPECT_EQ(hero->mWinState, 4);
    EXPECT_EQ(mContext->mEvents.size(), 1u);  // neither an exit nor coins: nothing more
}

TEST_F(HeroDriverTest, TheTimeLimitEndsTheLevelWithoutTakingALife)
{
    // The limit is in seconds while mGameTime is in milliseconds; 0 means no limit.
    for (uint16_t limit : {uint16_t{2}, uint16_t{0}}) {
        SCOPED_TRACE(limit);
        TearDown();
        SetUp();
        mLevel->mSettings.timeLimit = limit;
        mContext->mLives = 3;
        cHero* hero = StartOnFloor();  // the float runs to 1510 ms
        // At 10 ms a tick the loop stops at exactly 2000. Two seconds reached is not yet a
        // time-out; the next tick, at 2010, passes the limit.
        while (mContext->mGameTime < 2000)
            Tick();
        EXPECT_EQ(hero->mDeathState, 0);
        Tick();
        EXPECT_EQ(hero->mDeathState, limit != 0 ? 3 : 0);
        EXPECT_EQ(CountEvents(mContext->mEvents, "time-out"), limit != 0 ? 1 : 0);
        Tick(100);
        EXPECT_EQ(CountEvents(mContext->mEvents, "time-out"), limit != 0 ? 1 : 0);
        EXPECT_EQ(mContext->mLives, 3);
    }
}

TEST_F(HeroDriverTest, AHeroKilledInMidAirFallsLandsDiesAndLosesOneLife)
{
    for (uint8_t noLifeLoss : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(noLifeLoss));
        TearDown();
        SetUp();
        mContext->mLives = 3;
        mContext->mMaxHealth = 1.0f;
        mContext->mHealth = 1.0f;
        mContext->mNoLifeLoss = noLifeLoss;
        cHero* hero = StartOnFloor();
        Key(kKeyJump, true);
        Tick(10);
        // Up is negative y, so this makes sure that the hit lands well clear of the floor.
        ASSERT_LT(hero->mPosition[1], -20.0f);
        float push[2] = {0.0f, 0.0f};
        EXPECT_TRUE(hero->OnDamage(-1.0f, nullptr, push, false));
        EXPECT_EQ(hero->mDeathState, 1);
        int ticks = 0;
        // The cap of 300 keeps a hero that never lands from hanging the test.
        while (hero->mAnimationIndex != kHeroAnimDie && ticks < 300) {
            Tick();
            ++ticks;
            // The loss is reported after the death animation, so no event may appear during the
            // fall.
            ASSERT_TRUE(mContext->mEvents.empty());
        }
        EXPECT_EQ(hero->mPosition[1], 0.0f);  // on the floor when it dies
        EXPECT_EQ(CountSound("HERO_DEATH"), 1);
        Tick(5);
        EXPECT_EQ(hero->mDeathState, 1);
        Tick();  // the sixth frame of "die" ends it
        EXPECT_EQ(hero->mDeathState, 2);
        Tick(50);
        // The event is the same with mNoLifeLoss set; just the life counter differs.
        EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"lost life"});
        EXPECT_EQ(mContext->mLives, noLifeLoss != 0 ? 3 : 2);
        EXPECT_EQ(CountSound("HERO_DEATH"), 1);
    }
}

TEST_F(HeroDriverTest, RestartLevelBringsTheHeroBackToItsStart)
{
    cHero* hero = StartOnFloor(0, 40.0f);
    // The key stays held across the restart, so the check of its down flag below proves that the
    // restart clears the controls.
    Key(kKeyRight, true);
    Tick(30);
    EXPECT_GT(hero->mPosition[0], 100.0f);
    mContext->RestartLevel();
    EXPECT_EQ(hero->mPosition[0], 40.0f);
    EXPECT_EQ(hero->mPosition[1], 0.0f);
    EXPECT_EQ(hero->mRespawning, 1);
    EXPECT_EQ(hero->mStateTicks, 0);
    EXPECT_EQ(hero->mControls.keys[kKeyRight].down, 0);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
    EXPECT_EQ(hero->mVelocity[0], 0.0f);
}

} // namespace

namespace {

struct KnockbackCase {
    uint32_t milliseconds;
    uint32_t ticks;
};

// Integer division comes first: 19 / 10 - 1 is 0, and 9 / 10 - 1 would be -1, which is held at 0.
// A push of 0 ticks still applies the impulse and gives back the double jump, but leaves
// mJumpPhase at 0.
TEST_F(HeroDriverTest, KnockbackPushTicksAndRefusals)
{
    // milliseconds / 10 - 1, never below 0.
    const KnockbackCase cases[] = {{500, 49}, {200, 19}, {20, 1}, {19, 0}, {10, 0}, {9, 0}, {0, 0}};
    cHero* hero = StartOnFloor();
    const float push[2] = {0.0f, -1.7f};
    const float impulse[2] = {0.5f, -1.0f};
    for (const KnockbackCase& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        // Undoes the previous case, so that the velocity afterwards equals the impulse alone.
        hero->mVelocity[0] = hero->mVelocity[1] = 0.0f;
        hero->mDoubleJumpUsed = 1;
        EXPECT_TRUE(hero->Knockback(push, impulse, c.milliseconds));
        EXPECT_EQ(hero->mVelocity[0], 0.5f);
        EXPECT_EQ(hero->mVelocity[1], -1.0f);
        EXPECT_EQ(hero->mPushTicksLeft, c.ticks);
        EXPECT_EQ(hero->mPushTicksTotal, c.ticks);
        EXPECT_EQ(hero->mJumpPhase, c.ticks != 0 ? 1u : 0u);
        EXPECT_EQ(hero->mDoubleJumpUsed, 0);
        EXPECT_EQ(hero->mAnimationIndex, kHeroAnimJumpUp);
    }
    // Refused during the float, the win and the death, velocity untouched.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        hero->mVelocity[0] = hero->mVelocity[1] = 0.0f;
        hero->mRespawning = which == 0 ? 1 : 0;
        hero->mWinState = which == 1 ? 1 : 0;
        hero->mDeathState = which == 2 ? 1 : 0;
        EXPECT_FALSE(hero->Knockback(push, impulse, 200));
        EXPECT_EQ(hero->mVelocity[1], 0.0f);
    }
}

TEST_F(HeroDriverTest, AKnockbackReopensTheDoubleJump)
{
    // After a knock-back of 200 ms (19 push ticks) the double jump opens once
    // fewer than 19 * 80 / 100 = 15 ticks are left: on the sixth tick after.
    for (int press : {5, 6}) {
        SCOPED_TRACE(press);
        TearDown();
        SetUp();
        cHero* hero = StartOnFloor();
        Key(kKeyJump, true);
        Tick();
        // The release makes the next Key call a new press, which the double jump needs; the first
        // press only starts the ordinary jump.
        Key(kKeyJump, false);
        Tick(11);
        Key(kKeyJump, true);
        Tick();
        // Confirms that the double jump has been spent, so a second sound can come only from the
        // knock-back having reopened it.
        ASSERT_EQ(CountSound("HERO_DOUBLE_JUMP"), 1);
        Key(kKeyJump, false);
        const float push[2] = {0.0f, -1.7f};
        const float impulse[2] = {0.0f, -1.0f};
        ASSERT_TRUE(hero->Knockback(push, impulse, 200));
        for (int tick = 1; tick <= press; ++tick) {
            if (tick == press)
                Key(kKeyJump, true);
            Tick();
        }
        // Ticks left before the pressing tick: 19 - 4 = 15 for press 5, which is not below 15, and
        // 19 - 5 = 14 for press 6, which is.
        const uint32_t leftBefore = 19u - static_cast<uint32_t>(press - 1);
        EXPECT_EQ(CountSound("HERO_DOUBLE_JUMP"), leftBefore < 19u * 80u / 100u ? 2 : 1);
    }
}

} // namespace

namespace {

struct DamageCase {
    const char* name;
    // A signed change of health: negative values hurt, while zero or more passes even an
    // invulnerable hero and still applies the push.
    float amount;
    int32_t invulnerable;
    int32_t deathState;
    int32_t winState;
    bool accepted;
    float health;  // afterwards, from 3
};

// No tick runs between the cases and the hero is shared, so each field that OnDamage reads or
// writes here is set again by hand. Health starts at its maximum of 3 and must still be 3 after
// the delta of +0.5.
TEST_F(HeroDriverTest, DamageIsRefusedWhileInvulnerableDyingOrWinning)
{
    const DamageCase cases[] = {
        {"a hit", -1.0f, 0, 0, 0, true, 2.0f},
        {"a hit while invulnerable", -1.0f, 5, 0, 0, false, 3.0f},
        {"a plain hit while invulnerable", 0.0f, 5, 0, 0, true, 3.0f},
        {"a positive delta while invulnerable", 0.5f, 5, 0, 0, true, 3.0f},
        {"a hit while dying", -1.0f, 0, 1, 0, false, 3.0f},
        {"a hit after a time-out", -1.0f, 0, 3, 0, false, 3.0f},
        {"a hit while winning", -1.0f, 0, 0, 2, false, 3.0f},
    };
    cHero* hero = StartOnFloor();
    mContext->mMaxHealth = 3.0f;
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        mContext->mHealth = 3.0f;
        hero->mVelocity[0] = hero->mVelocity[1] = 0.0f;
        hero->mInvulnerableTicks = c.invulnerable;
        hero->mDeathState = c.deathState;
        hero->mWinState = c.winState;
        // A value that a hit would not leave behind: an accepted hit sets 5, so -3 afterwards
        // proves the phase untouched.
        hero->mBlinkPhase = -3;
        float push[2] = {1.5f, -2.0f};
        EXPECT_EQ(hero->OnDamage(c.amount, nullptr, push, false), c.accepted);
        EXPECT_EQ(mContext->mHealth, c.health);
        EXPECT_EQ(hero->mVelocity[0], c.accepted ? 1.5f : 0.0f);
        const bool hurt = c.accepted && c.amount < 0.0f;
        EXPECT_EQ(hero->mInvulnerableTicks, hurt ? 100 : c.invulnerable);
        EXPECT_EQ(hero->mBlinkPhase, hurt ? 5 : -3);
        EXPECT_EQ(hero->mDamageAnimationRequest, hurt ? 1 : 0);
        // Without a tick nothing takes up the request, and it would carry over into the next case.
        hero->mDamageAnimationRequest = 0;
    }
}

TEST_F(HeroDriverTest, GodModeKeepsTheHealthAndHealthZeroKills)
{
    cHero* hero = StartOnFloor();
    mContext->mMaxHealth = 1.0f;
    mContext->mHealth = 1.0f;
    // A global that outlives the fixture, so it must be back at 0 before the test ends. The checks
    // in between are EXPECTs, which do not return early and skip that reset.
    gGodMode = 1;
    float push[2] = {0.0f, 0.0f};
    EXPECT_TRUE(hero->OnDamage(-1.0f, nullptr, push, false));
    EXPECT_EQ(mContext->mHealth, 1.0f);
    EXPECT_EQ(hero->mInvulnerableTicks, 100);
    EXPECT_EQ(actortest::CountSound("HERO_DAMAGE"), 1);
    // OnDamage merely requests the damage animation; the tick starts it.
    Tick();
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimDamage);
    gGodMode = 0;
    // The first hit counted as a hit despite god mode and left the hero invulnerable, which would
    // refuse the second one.
    hero->mInvulnerableTicks = 0;
    EXPECT_TRUE(hero->OnDamage(-1.0f, nullptr, push, false));
    EXPECT_EQ(mContext->mHealth, 0.0f);
    EXPECT_EQ(hero->mDeathState, 1);
}

TEST_F(HeroDriverTest, TheBlinkPhaseCountsFiveDownToMinusFiveAndWraps)
{
    cHero* hero = StartOnFloor();
    mContext->mMaxHealth = mContext->mHealth = 5.0f;
    float push[2] = {0.0f, 0.0f};
    ASSERT_TRUE(hero->OnDamage(-0.5f, nullptr, push, false));
    ASSERT_EQ(hero->mDeathState, 0);
    std::vector<int32_t> phases;
    // The cycle has 11 values, 5 down to -5. The hit itself sets 5, so the first tick shows 4, and
    // 12 ticks are needed to see the wrap to 5 and one step beyond.
    for (int k = 0; k < 12; ++k) {
        Tick();
        phases.push_back(hero->mBlinkPhase);
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{4, 3, 2, 1, 0, -1, -2, -3, -4, -5, 5, 4}));
    EXPECT_EQ(hero->mInvulnerableTicks, 100 - 12);
}

} // namespace

namespace {

// A stand-in for the spike zone: a hazard of a given kind.
class TestHazard : public cDynamic, public cHeroHazard {
public:
    uint8_t HazardKind() const override { return mKind; }
    uint8_t mKind = 0;
};

TEST_F(HeroDriverTest, KindOneSpikesCannotHurtAHeroInBoots)
{
    cHero* hero = StartOnFloor();
    // Five points cover exactly the five accepted hits among the six combinations. The last one
    // brings health to 0 and starts the death, so a further combination would need more health or
    // it would be refused for dying.
    mContext->mMaxHealth = mContext->mHealth = 5.0f;
    TestHazard zone;
    cProto proto(cHeroHazard::kSpikeZoneType);
    zone.Attach(mLevel, &proto);
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        for (int32_t boots : {0, 15000}) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(boots));
            zone.mKind = kind;
            mContext->mBootsTime = boots;
            // The previous accepted hit left 100 ticks of invulnerability, which would hide the
            // effect of the boots.
            hero->mInvulnerableTicks = 0;
            float push[2] = {0.0f, 0.0f};
            EXPECT_EQ(hero->OnDamage(-1.0f, &zone, push, true), !(kind == 1 && boots > 0));
        }
    }
}

} // namespace
