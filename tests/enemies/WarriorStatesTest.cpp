// Ground warriors in play: sleeping and waking, the idle and its delays,
// patrol legs, the engagement order, runs, hits, throw series, defeat and
// the freeze and sleep bonuses.
#include <string>
#include <vector>

#include "actors/DynamicCoin.h"
#include "actors/hero/HeroControls.h"
#include "enemies/Bullet.h"
#include "world/collision/CollisionLine.h"
#include "tests/enemies/WarriorFixture.h"

namespace {

using warriortest::Placement;
using warriortest::PresetData;
using warriortest::WarriorTest;
using P = cWarriorPreset;

// A sleeper: it sleeps at the start of its range and wakes for a hero
// within 50.
PresetData Sleeper()
{
    PresetData data;
    data.animations = {{"idle0", 4}, {"sleep", 4}, {"sleep_out", 3}};
    data.params = {{"watch_dist", "50"}, {"idle_damp", "0.5"}, {"gravity", "0.5"}};
    return data;
}

// A walker: 2 pixels a tick at once, no run, no fight.
PresetData Walker()
{
    PresetData data;
    data.animations = {{"idle0", 4}, {"move", 4}};
    data.params = {{"accel", "2"}, {"max_velocity", "2"}, {"damp", "1"}, {"idle_damp", "0"}, {"gravity", "0.5"}};
    return data;
}

int CoinsSpawned(const cLevel* level)
{
    int count = 0;
    for (uint32_t k = 0; k < level->mSpawnList.count; ++k)
        count += dynamic_cast<cDynamicCoin*>(level->mSpawnList.items[k]) != nullptr ? 1 : 0;
    return count;
}

TEST_F(WarriorTest, ASleeperStartsAsleepACrouchingCatPassesAndAStandingOneWakesIt)
{
    WritePreset(warriortest::kPandaIni, Sleeper());
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithHero(Floor());
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateAsleep);
    EXPECT_EQ(warrior->mAnimationIndex, P::kSleep);
    Tick();
    EXPECT_EQ(warrior->mDefenceless, 1);
    // The sleep sound at each completed loop of the sleep animation.
    actortest::PlayedSounds().clear();
    Tick(8);
    EXPECT_EQ(actortest::CountSound("W_SLEEP"), 2);

    // Crouching 40 pixels from its box: within the watch reach, unseen.
    Key(kKeyAction, true);
    Tick(2);
    ASSERT_EQ(mHero->mCrouching, 1);
    PutHero(50.0f);
    Tick(20);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateAsleep);
    Key(kKeyAction, false);
    // The hero stands up in its update, before the warrior looks.
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateWaking, 5), 1);
    EXPECT_EQ(warrior->mAnimationIndex, P::kSleepOut);
    // "sleep_out" played forward, once; then an idle.
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateIdle, 10), 3);
    EXPECT_EQ(warrior->mDefenceless, 0);
}

TEST_F(WarriorTest, AStartDelayMakesASleeperStartIdleAndEndsItsFirstIdleAfterIt)
{
    WritePreset(warriortest::kPandaIni, Sleeper());
    Placement placement;
    placement.startDelay = 2000;
    placement.idleTime = 50;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
    EXPECT_EQ(warrior->mFirstIdle, 1);
    // The timer shows 2010 on the 201st tick: more than the delay.
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateFallingAsleep, 300), 201);
    EXPECT_EQ(warrior->mFirstIdle, 0);
    // "sleep_out" backward, then asleep.
    EXPECT_EQ(warrior->mPlayer.mFlags & kAnimReverse, kAnimReverse);
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateAsleep, 10), 3);
}

TEST_F(WarriorTest, IdleTimeZeroEndsTheIdleOnItsFirstTick)
{
    struct Case {
        const char* name;
        PresetData data;
        int32_t after;
    } cases[] = {
        {"a sleeper at home falls asleep again", Sleeper(), cWarrior::kStateFallingAsleep},
        {"a walker without a range starts another idle", Walker(), cWarrior::kStateIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WritePreset(warriortest::kPandaIni, c.data);
        Placement placement;
        placement.startDelay = 10;  // starts idle
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor());
        ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
        Tick();  // 10 is not more than the delay of 10
        EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
        EXPECT_EQ(warrior->mStateTimer, 10u);
        Tick();  // the first idle is over; the next lasts the idle time 0
        EXPECT_EQ(warrior->mWarriorState, c.after);
        EXPECT_EQ(warrior->mStateTimer, 0u);
        if (c.after == cWarrior::kStateIdle) {
            EXPECT_EQ(warrior->mSkipRun, 1);
            Tick();
            EXPECT_EQ(warrior->mStateTimer, 0u);  // over again at once
        }
    }
}

TEST_F(WarriorTest, APatrolWalksItsLegsTurningAtTheEnds)
{
    PresetData data = Walker();
    data.stepSound = "W_STEP";
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.rangeX = 200;
    placement.idleTime = 100;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    EXPECT_EQ(warrior->mDirection, 1);
    EXPECT_EQ(warrior->mTargetEnd, cWarrior::kTargetLeft);  // at home
    EXPECT_FLOAT_EQ(warrior->mEnds[0], 0.0f);
    EXPECT_FLOAT_EQ(warrior->mEnds[1], 200.0f);
    // The idle ends when its timer shows 110; idling makes no steps.
    actortest::PlayedSounds().clear();
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateWalking), 11);
    EXPECT_EQ(actortest::CountSound("W_STEP"), 0);
    // Each walking tick its step sound (period 0).
    Tick(5);
    EXPECT_EQ(actortest::CountSound("W_STEP"), 5);
    EXPECT_EQ(warrior->mTargetEnd, cWarrior::kTargetRight);
    EXPECT_EQ(warrior->mDirection, 1);
    EXPECT_EQ(warrior->mAnimationIndex, P::kMove);
    EXPECT_GT(TicksUntil(warrior, cWarrior::kStateIdle), 0);
    // Past the right end it turns and idles, the run skipped.
    EXPECT_GT(warrior->mPosition[0], 200.0f);
    EXPECT_LT(warrior->mPosition[0], 206.0f);
    EXPECT_EQ(warrior->mDirection, -1);
    EXPECT_EQ(warrior->mSkipRun, 1);
    EXPECT_EQ(warrior->mProto->mFlags & kProtoMirrorX, 0);  // facing left: unmirrored
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateWalking), 11);
    EXPECT_EQ(warrior->mTargetEnd, cWarrior::kTargetLeft);
    EXPECT_EQ(warrior->mDirection, -1);
    EXPECT_GT(TicksUntil(warrior, cWarrior::kStateIdle), 0);
    EXPECT_LT(warrior->mPosition[0], 0.0f);
    EXPECT_EQ(warrior->mDirection, 1);
    EXPECT_NE(warrior->mProto->mFlags & kProtoMirrorX, 0);
}

TEST_F(WarriorTest, AWallTurnsAWalkerAndABlockedFarEndIsChosenAwayFrom)
{
    struct Case {
        const char* name;
        float wallX;
        float startX;
        int32_t legDirection;
    } cases[] = {
        // Heading right from 0, the wall at 101 turns it short of the end.
        {"wall ahead on the leg", 101.0f, 0.0f, 1},
        // The far (right) end is behind a wall right beside it: left instead.
        {"blocked far end", 12.0f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WritePreset(warriortest::kPandaIni, Walker());
        Placement placement;
        placement.rangeX = 200;
        placement.idleTime = 100;
        cWarrior* warrior = AddWarrior(c.startX, -5.0f, placement);
        std::vector<actortest::LineSpec> lines = Floor();
        lines.push_back({c.wallX, 50, c.wallX, -100, kLineSolid});
        StartWithHero(lines);
        ASSERT_EQ(TicksUntil(warrior, cWarrior::kStateWalking), 11);
        EXPECT_EQ(warrior->mDirection, c.legDirection);
        EXPECT_EQ(warrior->mTargetEnd, c.legDirection > 0 ? cWarrior::kTargetRight : cWarrior::kTargetLeft);
        ASSERT_GT(TicksUntil(warrior, cWarrior::kStateIdle), 0);
        EXPECT_EQ(warrior->mDirection, -c.legDirection);
        if (c.legDirection > 0) {
            // Turned by the probe 2 pixels ahead of its box; the last step
            // of the walk brings it against the wall at most.
            EXPECT_LE(warrior->mPosition[0] + 10.0f, c.wallX);
            EXPECT_GE(warrior->mPosition[0] + 10.0f + 2.0f + 2.0f, c.wallX);
            EXPECT_LT(warrior->mPosition[0], 150.0f);
        }
    }
}

// Reaches of each engagement: attack within 30, throw within 150, run
// within 300.
PresetData Fighter()
{
    PresetData data;
    data.animations = {{"idle0", 4},      {"move", 4},      {"run", 4},       {"attack_intro", 3},
                       {"hit_start", 2},  {"throw_in", 3},  {"throw_out", 2}, {"attack_outro", 2}};
    data.params = {{"accel", "0.5"},        {"max_velocity", "1"}, {"damp", "1"},
                   {"run_dist", "300"},     {"run_accel", "0.5"},  {"max_run_velocity", "2"},
                   {"run_damp", "1"},       {"attack_dist", "30"}, {"attack_delta", "5"},
                   {"hit_dist", "40"},      {"damage_power", "2"}, {"idle_damp", "0.5"},
                   {"throw_id", "2"},       {"throw_dist", "150"}, {"gravity", "0.5"}};
    return data;
}

TEST_F(WarriorTest, TheHeroInReachStartsAnAttackAThrowOrARunInThatOrder)
{
    struct Case {
        const char* name;
        float gap;  // from the warrior's box to the hero's, to the right
        int32_t state;
    } cases[] = {
        {"within every reach: attack", 20.0f, cWarrior::kStateAttackIntro},
        {"within throw and run: throw", 100.0f, cWarrior::kStateThrowIn},
        {"within the run only: run", 250.0f, cWarrior::kStateRunning},
        {"out of reach: idle", 400.0f, cWarrior::kStateIdle},
    };
    for (const Case& c : cases) {
        for (int16_t range : {-200, 0}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(range);
            TearDown();
            SetUp();
            WritePreset(warriortest::kPandaIni, Fighter());
            Placement placement;
            placement.rangeX = range;  // faces left: the hero is behind it
            placement.idleTime = 10000;
            cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
            StartWithHero(Floor(), 10.0f + c.gap + 10.0f);
            ASSERT_EQ(warrior->mDirection, -1);
            Tick();
            // Without a range it never runs: it turns to the hero and idles
            // on, the run skipped.
            const bool noRun = range == 0 && c.state == cWarrior::kStateRunning;
            EXPECT_EQ(warrior->mWarriorState, noRun ? cWarrior::kStateIdle : c.state);
            EXPECT_EQ(warrior->mSkipRun, noRun ? 1 : 0);
            // It turned to the hero, except when it stays idle.
            EXPECT_EQ(warrior->mDirection, c.state == cWarrior::kStateIdle ? -1 : 1);
        }
    }
}

TEST_F(WarriorTest, AfterTurningTheIdleStartsNoRunButStillAttacks)
{
    PresetData data = Fighter();
    data.params["throw_dist"] = "0";
    data.params["max_velocity"] = "2";
    data.params["accel"] = "2";
    data.params["idle_damp"] = "0";
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.rangeX = 100;
    placement.idleTime = 200;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    ASSERT_GT(TicksUntil(warrior, cWarrior::kStateWalking), 0);
    ASSERT_GT(TicksUntil(warrior, cWarrior::kStateIdle), 0);
    ASSERT_EQ(warrior->mSkipRun, 1);
    ASSERT_EQ(warrior->mDirection, -1);
    // Within the run reach, in front: no run while this idle lasts.
    PutHero(warrior->mPosition[0] - 10.0f - 150.0f - 10.0f);
    Tick(15);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
    // Within the attack reach: it attacks all the same.
    PutHero(warrior->mPosition[0] - 10.0f - 20.0f - 10.0f);
    mHero->mInvulnerableTicks = 1000000;
    Tick();
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateAttackIntro);
}

TEST_F(WarriorTest, ARunLastsWhileTheHeroStaysWithinTheExtendedReach)
{
    PresetData data = Fighter();
    data.params["max_run_velocity"] = "0.01";  // hardly closes in
    data.params["run_dist"] = "100";
    data.params["throw_dist"] = "0";
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.rangeX = 200;
    placement.idleTime = 10000;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    // 110 from its box: beyond the run reach, within 1.2 times it.
    StartWithHero(Floor(), 10.0f + 110.0f + 10.0f);
    Tick(10);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
    PutHero(10.0f + 90.0f + 10.0f);
    Tick();
    ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateRunning);
    PutHero(10.0f + 110.0f + 10.0f);
    for (int k = 0; k < 30; ++k) {
        Tick();
        ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateRunning) << "tick " << k;
        PutHero(warrior->mPosition[0] + 10.0f + 110.0f + 10.0f);
    }
    // Beyond 120 it stops at the end of the run's loop (4 ticks at most).
    PutHero(warrior->mPosition[0] + 10.0f + 130.0f + 10.0f);
    const int ticks = TicksUntil(warrior, cWarrior::kStateIdle, 4);
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(warrior->mSkipRun, 1);
}

TEST_F(WarriorTest, TheHitReachesAHeroBehindTheWarrior)
{
    struct Case {
        const char* name;
        float heroX;
        bool hurt;
        float pushX;
    } cases[] = {
        {"behind, within the hit reach", -10.0f - 30.0f - 10.0f, true, -3.0f},
        {"in front, within the hit reach", 10.0f + 30.0f + 10.0f, true, 3.0f},
        {"behind, beyond it", -10.0f - 50.0f - 10.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WritePreset(warriortest::kPandaIni, Fighter());
        Placement placement;
        placement.rangeX = 200;  // faces right
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor(), c.heroX);
        ASSERT_EQ(warrior->mDirection, 1);
        mHero->mInvulnerableTicks = 0;
        mContext->mMaxHealth = 20.0f;
        mContext->mHealth = 10.0f;
        warrior->MeleeHit();
        EXPECT_FLOAT_EQ(mContext->mHealth, c.hurt ? 8.0f : 10.0f);
        if (c.hurt) {
            // Pushed away from the warrior and down: its centre is above
            // the hero's feet.
            EXPECT_EQ(mHero->mVelocity[0] > 0.0f, c.pushX > 0.0f);
        }
    }
}

TEST_F(WarriorTest, AnAttackRunsItsChainHurtsOnceAndEndsWithItsOutro)
{
    WritePreset(warriortest::kPandaIni, Fighter());
    Placement placement;
    placement.rangeX = 200;
    placement.idleTime = 10000;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor(), 10.0f + 20.0f + 10.0f);
    mHero->mInvulnerableTicks = 0;
    mContext->mMaxHealth = 20.0f;
    mContext->mHealth = 10.0f;
    actortest::PlayedSounds().clear();
    Tick();
    ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateAttackIntro);
    EXPECT_EQ(warrior->mHitTime, 0u);
    // The intro of 3 frames; then no prefix: the hit starts at once.
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateHitStart, 5), 3);
    EXPECT_EQ(actortest::CountSound("W_ATTACK"), 1);
    EXPECT_EQ(warrior->mHitTime, 10u);
    // "hit_start" loops 2 frames; the hit lands as its loop ends.
    Tick(2);
    EXPECT_FLOAT_EQ(mContext->mHealth, 8.0f);
    // The hero still in reach: without a delay the next hit starts at once.
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateHitStart);
    EXPECT_EQ(warrior->mStateTimer, 0u);
    EXPECT_EQ(warrior->mHitTime, 30u);
    EXPECT_EQ(actortest::CountSound("W_ATTACK"), 2);
    // Out of reach, the attack ends with its outro once the hit is done.
    PutHero(900.0f);
    Tick(2);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateAttackOutro);
    EXPECT_EQ(warrior->mStateTimer, 0u);
    EXPECT_EQ(warrior->mAnimationIndex, P::kAttackOutro);
    EXPECT_EQ(TicksUntil(warrior, cWarrior::kStateIdle, 5), 2);
}

TEST_F(WarriorTest, ARapidSeriesThrowsAtTheEndOfEachIdleWithoutTurning)
{
    PresetData data;
    data.animations = {{"idle0", 4}, {"throw_in", 2}, {"throw_out", 2}};
    data.params = {{"throw_id", "2"}, {"throw_dist", "100"}, {"throw_rapid", "3"}, {"idle_damp", "0.5"}};
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.idleTime = 50;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    // Near, behind the warrior (which faces left).
    StartWithHero(Floor(), 10.0f + 40.0f + 10.0f);
    ASSERT_EQ(warrior->mDirection, -1);
    actortest::PlayedSounds().clear();
    // The hero's nearness starts no throw: the idle runs its time out.
    Tick(5);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
    Tick();
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateThrowIn);
    EXPECT_EQ(warrior->mRapidThrowsLeft, 2);
    // Three throws of throw-in and throw-out, 4 ticks each, then an idle.
    const int ticks = TicksUntil(warrior, cWarrior::kStateIdle, 20);
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(actortest::CountSound("W_FIRE"), 3);
    EXPECT_EQ(warrior->mDirection, -1);
    EXPECT_EQ(warrior->mRapidThrowsLeft, 0);
    for (cBullet* arrow : Spawned<cBullet>())
        EXPECT_EQ(arrow->mVelocity[0], -10.0f);
    EXPECT_EQ(Spawned<cBullet>().size(), 3u);
}

TEST_F(WarriorTest, TheThrowDelayEndsAtItsTimeAndTheHitDelayOnlyAfterIt)
{
    struct Case {
        const char* name;
        bool throwing;
        int32_t state;
        int ticks;
    } cases[] = {
        {"throw delay: at least 500", true, cWarrior::kStateThrowDelay, 50},
        {"hit delay: more than 500", false, cWarrior::kStateHitDelay, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PresetData data;
        if (c.throwing) {
            data.animations = {{"idle0", 4}, {"throw_in", 2}, {"throw_delay", 10}};
            data.params = {{"throw_id", "2"}, {"throw_dist", "100"}, {"throw_delay", "500"}};
        } else {
            data.animations = {{"idle0", 4}, {"hit_start", 2}, {"hit_delay", 10}};
            data.params = {{"attack_dist", "30"}, {"hit_dist", "40"}, {"hit_delay", "500"}};
        }
        WritePreset(warriortest::kPandaIni, data);
        Placement placement;
        placement.idleTime = 10000;
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor(), -10.0f - 20.0f - 10.0f);
        mHero->mInvulnerableTicks = 1000000;  // stays where it is
        ASSERT_GT(TicksUntil(warrior, c.state, 20), 0);
        EXPECT_EQ(warrior->mStateTimer, 0u);
        int ticks = 0;
        while (warrior->mWarriorState == c.state && ticks < 200) {
            Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(WarriorTest, DefeatIsCountedOnceDropsCoinsLeapsAndFallsOutOfTheLevel)
{
    PresetData data = Walker();
    data.dropMin = 3;
    WritePreset(warriortest::kPandaIni, data);
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithHero(Floor());
    Tick();
    const int32_t defeated = mContext->mEnemiesDefeated;
    actortest::PlayedSounds().clear();
    float push[2] = {0.0f, 0.0f};
    // Any amount, 0 as well.
    EXPECT_TRUE(warrior->OnDamage(0.0f, nullptr, push, false));
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateDefeated);
    EXPECT_EQ(warrior->mVelocity[1], -10.0f);
    EXPECT_EQ(warrior->mClassWord, 0);
    EXPECT_EQ(warrior->mTouchMask, 0);
    EXPECT_EQ(warrior->mResponseMask, 0);
    EXPECT_EQ(CoinsSpawned(mLevel), 3);
    EXPECT_EQ(actortest::CountSound("W_STUN"), 1);
    EXPECT_FALSE(warrior->OnDamage(-1.0f, nullptr, push, true));
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    EXPECT_EQ(actortest::CountSound("W_STUN"), 1);

    const float startY = warrior->mPosition[1];
    Tick();
    EXPECT_LT(warrior->mPosition[1], startY);  // up first
    EXPECT_EQ(warrior->mTouchActive, 0);
    bool belowFloor = false;
    int guard = 0;
    while (Enabled(warrior) && guard++ < 2000) {
        Tick();
        belowFloor = belowFloor || warrior->mPosition[1] > 50.0f;
    }
    EXPECT_TRUE(belowFloor);
    EXPECT_FALSE(Enabled(warrior));
    // Gone once its drawn box was out of the view's bottom (200).
    EXPECT_GT(warrior->mPosition[1] + warrior->mBoxOffset[1], 200.0f);
}

TEST_F(WarriorTest, AFrozenWarriorHangsSlowsAndFallsToTheCatsTouch)
{
    PresetData data = Walker();
    data.params["idle_damp"] = "0.5";
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.rangeX = 200;
    placement.idleTime = 0;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    cHero* hero = StartWithHero(Floor());
    ASSERT_GT(TicksUntil(warrior, cWarrior::kStateWalking, 5), 0);
    Tick(3);
    ASSERT_EQ(warrior->mVelocity[0], 2.0f);
    warrior->mVelocity[1] = -1.0f;  // as if rising
    mContext->mFreezeTime = 5000;
    const uint32_t timer = warrior->mStateTimer;
    Tick();
    ASSERT_EQ(warrior->mFrozen, 1);
    EXPECT_EQ(warrior->mVelocity[0], 1.0f);
    Tick();
    EXPECT_EQ(warrior->mVelocity[0], 0.5f);
    EXPECT_EQ(warrior->mStateTimer, timer);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateWalking);
    EXPECT_EQ(warrior->mPlayer.mFlags & kAnimPlaying, 0);
    const int32_t defeated = mContext->mEnemiesDefeated;
    EXPECT_EQ(warrior->OnHeroTouch(hero), cEnemyUnit::kTouchNothing);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateDefeated);
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    // Defeated, the freeze no longer holds it: it leaps and falls.
    Tick();
    EXPECT_EQ(warrior->mVelocity[1], -10.0f + 0.5f);
}

TEST_F(WarriorTest, FrozenWithoutSpeedTheWarriorKeepsItsVerticalSpeed)
{
    WritePreset(warriortest::kPandaIni, Walker());
    cWarrior* warrior = AddWarrior(0.0f, -300.0f);
    StartWithHero({});  // nothing to stand on
    mContext->mFreezeTime = 5000;
    Tick();
    warrior->mVelocity[1] = 0.75f;
    const float y = warrior->mPosition[1];
    Tick(4);
    EXPECT_EQ(warrior->mVelocity[1], 0.75f);  // no gravity
    EXPECT_FLOAT_EQ(warrior->mPosition[1], y + 3.0f);
}

TEST_F(WarriorTest, TheSleepBonusPutsWarriorsToSleepAndItsEndWakesOnlyNonSleepers)
{
    struct Case {
        const char* name;
        PresetData data;
        int32_t afterBonus;
    } cases[] = {
        {"a non-sleeper wakes when the bonus ends", Walker(), cWarrior::kStateIdle},
        {"a sleeper sleeps on", Sleeper(), cWarrior::kStateAsleep},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.data.animations["sleep"] = 4;
        WritePreset(warriortest::kPandaIni, c.data);
        Placement placement;
        placement.startDelay = 100000;  // starts idle, stays idle
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor());
        ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
        mContext->mSleepTime = 5000;
        Tick();
        EXPECT_EQ(warrior->mAsleep, 1);
        const bool sleepOut = c.data.animations.count("sleep_out") != 0;
        EXPECT_EQ(warrior->mWarriorState, sleepOut ? cWarrior::kStateFallingAsleep : cWarrior::kStateAsleep);
        Tick(5);
        EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateAsleep);
        // The hero within every reach: the bonus keeps it asleep.
        PutHero(30.0f);
        Tick(5);
        EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateAsleep);
        PutHero(900.0f);
        mContext->mSleepTime = 0;
        Tick();
        EXPECT_EQ(warrior->mAsleep, 0);
        EXPECT_EQ(warrior->mWarriorState, c.afterBonus);
    }
}

TEST_F(WarriorTest, ADefeatedWarriorIgnoresTheSleepBonusAndIsStillRemoved)
{
    PresetData data = Sleeper();
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.startDelay = 100000;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    float push[2] = {0.0f, 0.0f};
    ASSERT_TRUE(warrior->OnDamage(-1.0f, nullptr, push, true));
    mContext->mSleepTime = 5000;
    Tick();
    EXPECT_EQ(warrior->mAsleep, 1);
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateDefeated);
    EXPECT_EQ(warrior->mClassWord, 0);
    warrior->OnSleep();
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateDefeated);
    mContext->mSleepTime = 0;
    Tick();
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateDefeated);
    warrior->OnWake();
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateDefeated);
    int guard = 0;
    while (Enabled(warrior) && guard++ < 2000)
        Tick();
    EXPECT_FALSE(Enabled(warrior));
}

TEST_F(WarriorTest, WithoutAnyIdlePictureTheWarriorStandsIdleOnItsTimer)
{
    struct Case {
        const char* name;
        bool writePreset;
    } cases[] = {
        {"only a walk", true},
        {"no preset file at all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.writePreset) {
            PresetData data = Walker();
            data.animations = {{"move", 4}};
            WritePreset(warriortest::kPandaIni, data);
        }
        Placement placement;
        placement.rangeX = 100;
        placement.idleTime = 50;
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor());
        ASSERT_NE(warrior->mWarriorPreset, nullptr);
        EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
        const cRandomSeed before = gRandomSeed;
        Tick(5);
        EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateIdle);
        EXPECT_EQ(warrior->mPlayer.mFlags & kAnimPlaying, 0);
        EXPECT_EQ(gRandomSeed.state, before.state);  // nothing to choose from
        Tick();
        // Over after 60 ms: a walk when it can, else the next idle.
        EXPECT_EQ(warrior->mWarriorState, c.writePreset ? cWarrior::kStateWalking : cWarrior::kStateIdle);
        Tick(200);
        EXPECT_TRUE(Enabled(warrior));
    }
}

TEST_F(WarriorTest, TheIdleChoosesAmongThePresentIdlesByTheGenerator)
{
    PresetData data;
    data.animations = {{"idle1", 2}, {"idle3", 3}};
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.idleTime = 100000;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const uint8_t expected = NextIdle({P::kIdle1, P::kIdle3});
        const int32_t picked = warrior->PickIdleAnimation();
        EXPECT_EQ(picked, expected);
    }
}

} // namespace
