// Ground warriors against the cat and the props: the stomp, spiky
// warriors, a rolling barrel and a cannon stone, the hedgehog's attack
// loop, the lunge, a placed-mirrored warrior, leaving and re-entering the
// active area, and a hit made of no pictures.
#include <string>
#include <vector>

#include "actors/RollingItem.h"
#include "enemies/Bullet.h"
#include "tests/enemies/WarriorFixture.h"

namespace {

using warriortest::Placement;
using warriortest::PresetData;
using actortest::ObjectSpec;
using warriortest::WarriorTest;

// A warrior that can idle, walk and sleep but has no attack pictures and no attack distances, so
// tests of contact are not disturbed by an attack of his own.
PresetData Standing()
{
    PresetData data;
    data.animations = {{"idle0", 4}, {"move", 4}, {"sleep", 4}};
    data.params = {{"accel", "2"}, {"max_velocity", "2"}, {"damp", "1"}, {"idle_damp", "0.5"}, {"gravity", "0.5"}};
    return data;
}

// The touch is made by calling OnHeroTouch once, not by letting the cat fall, so the result, the
// counter and the health belong to a single contact. The warrior's box reaches from -40 to 0, so
// its lowest fifth starts at -8, far below the cat's feet at -30.
TEST_F(WarriorTest, AStompDefeatsAWarriorThatIsNotSpikyAndBouncesTheCat)
{
    struct Case {
        const char* name;
        const char* contact;  // "damage_on_contact"
        bool asleep;
        int32_t result;
    } cases[] = {
        {"plain", "0", false, cEnemyUnit::kTouchUnitHit},
        {"spiky", "1", false, cEnemyUnit::kTouchHeroHurt},
        {"spiky but asleep", "1", true, cEnemyUnit::kTouchUnitHit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PresetData data = Standing();
        data.params["damage_on_contact"] = c.contact;
        // A watch distance of 10 leaves the cat out of sight, so the warrior is asleep after the
        // first tick. The other cases give no watch distance.
        if (c.asleep)
            data.params["watch_dist"] = "10";
        WritePreset(warriortest::kPandaIni, data);
        cWarrior* warrior = AddWarrior(0.0f, -5.0f);
        StartWithHero(Floor());
        Tick();
        // Sleep does not clear the spikes: the sleeping warrior is still marked spiky, and it is
        // the defenceless mark that lets the stomp through.
        EXPECT_EQ(warrior->mSpiky, c.contact[0] == '1' ? 1 : 0);
        EXPECT_EQ(warrior->mDefenceless, c.asleep ? 1 : 0);
        // The cat's feet above the lowest fifth of the warrior's box.
        PutHero(0.0f, -30.0f);
        // Without this the cat could be shielded from the spikes, and the loss of health would not
        // show.
        mHero->mInvulnerableTicks = 0;
        mContext->mMaxHealth = 20.0f;
        // Health starts below its maximum, so that neither a loss nor a gain would be hidden by a
        // limit.
        mContext->mHealth = 10.0f;
        const int32_t defeated = mContext->mEnemiesDefeated;
        EXPECT_EQ(warrior->OnHeroTouch(mHero), c.result);
        const bool stomped = c.result == cEnemyUnit::kTouchUnitHit;
        EXPECT_EQ(warrior->mWarriorState == cWarrior::kStateDefeated, stomped);
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated + (stomped ? 1 : 0));
        // Spikes cost one point, 10 to 9; a stomp costs nothing.
        EXPECT_FLOAT_EQ(mContext->mHealth, stomped ? 10.0f : 9.0f);
        if (stomped) {
            EXPECT_LT(mHero->mVelocity[1], 0.0f);  // thrown upward
        }
    }
}

TEST_F(WarriorTest, DamageOnAttackMakesItSpikyOnlyWhileItHits)
{
    PresetData data;
    // There is no intro and no prefix, so the attack goes into the hit start within the tick that
    // begins it. Its 20 frames keep him there while the spikes are checked.
    data.animations = {{"idle0", 4}, {"hit_start", 20}};
    data.params = {{"attack_dist", "30"}, {"hit_dist", "40"}, {"damage_on_attack", "1"}};
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    // The long idle time keeps him standing where the distances below are measured from.
    placement.idleTime = 10000;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    Tick();
    EXPECT_EQ(warrior->mSpiky, 0);
    // Half the warrior's width, a gap of 20 and half the cat's width. The gap is inside both the
    // attack distance of 30 and the hit distance of 40.
    PutHero(-10.0f - 20.0f - 10.0f);
    // The cat must not be hurt by the attack, as this test is about the spikes and not the blow.
    mHero->mInvulnerableTicks = 1000000;
    Tick();
    ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateHitStart);
    EXPECT_EQ(warrior->mSpiky, 1);
}

// Both props start 150 to the left and move right into a standing warrior. The barrel is a placed
// object that is pushed, the stone a bullet spawned into the running level, so they are set up at
// different moments.
TEST_F(WarriorTest, ARollingBarrelAndACannonStoneEachDefeatAWarrior)
{
    for (bool barrel : {true, false}) {
        SCOPED_TRACE(barrel ? "barrel" : "cannon stone");
        TearDown();
        SetUp();
        PresetData data = Standing();
        data.dropMin = 2;
        WritePreset(warriortest::kPandaIni, data);
        Placement placement;
        placement.idleTime = 100000;
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        cRollingItem* item = nullptr;
        if (barrel) {
            ObjectSpec spec;
            spec.type = cRollingBarell::kTypeId;
            spec.flags = kProtoUpdated | kProtoSolid;
            spec.position[0] = -150.0f;
            // The box is 24 high and centred, so a centre at -12 rests its lower edge on the floor
            // at 0.
            spec.position[1] = -12.0f;
            spec.boxOffset[0] = spec.boxOffset[1] = -12.0f;
            spec.size[0] = spec.size[1] = 24.0f;
            item = dynamic_cast<cRollingItem*>(AddObject(spec));
            ASSERT_NE(item, nullptr);
        }
        StartWithHero(Floor());
        Tick();
        if (barrel) {
            const float push[2] = {4.0f, 0.0f};
            item->Push(push, 0);
        } else {
            // As the cannon sets its stone up.
            auto* stone = dynamic_cast<cBullet*>(mLevel->SpawnObject(cBullet::kTypeId));
            ASSERT_NE(stone, nullptr);
            stone->mLayer = mLayer;
            stone->SetMode(0x001);
            const float still[2] = {0.0f, 0.0f};
            // No acceleration, so the stone keeps its height of -20, half way up the warrior, for
            // the whole flight.
            stone->SetAcceleration(still);
            const float size[2] = {16.0f, 16.0f};
            stone->SetBaseSize(size);
            stone->mLingerLimit = 100;
            // At 10 a tick the stone needs about 14 ticks for the 140 to the warrior's left edge.
            stone->mVelocity[0] = 10.0f;
            const float at[2] = {-150.0f, -20.0f};
            stone->SetPosition(at);
            const float whole[2] = {1.0f, 1.0f};
            stone->SetScale(whole);
        }
        const int32_t defeated = mContext->mEnemiesDefeated;
        int guard = 0;
        // The guard ends the loop after 200 ticks, so a prop that misses gives a failed check
        // below and not an endless test.
        while (warrior->mWarriorState != cWarrior::kStateDefeated && guard++ < 200)
            Tick();
        EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateDefeated);
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
        // Prop and warrior may still overlap after the defeat; the further ticks show that it is
        // counted once.
        Tick(5);
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    }
}

TEST_F(WarriorTest, TheHedgehogLoopsItsRunSoundWhileItAttacks)
{
    struct Case {
        const char* name;
        std::string runSound;
        bool loops;
    } cases[] = {
        {"a known run sound", "W_RUN", true},
        {"no run sound name", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // This makes W_RUN a known sound. It has to follow SetUp and come before the level starts,
        // because the warrior already holds his loop entry right after the start.
        UseRecordedSounds({"W_RUN"});
        PresetData data;
        data.animations = {{"idle0", 4}, {"hit_start", 20}, {"run", 4}};
        data.params = {{"attack_dist", "30"}, {"hit_dist", "40"}, {"max_attack_velocity", "1"},
                       {"run_dist", "200"},   {"max_run_velocity", "1"}, {"run_accel", "1"}, {"run_damp", "1"}};
        data.runSound = c.runSound;
        WritePreset("data\\objects\\hedgehog\\hedgehog.ini", data);
        Placement placement;
        placement.kind = cWarrior::kHedgehogKind;
        placement.idleTime = 100000;
        // The range gives him room to run toward the cat.
        placement.rangeX = 300;
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor());
        EXPECT_EQ(warrior->mAttackLoop.mEntry != nullptr, c.loops);
        EXPECT_FALSE(warrior->mAttackLoop.IsPlaying());
        // Running: no periodic run sound for the hedgehog.
        PutHero(10.0f + 150.0f + 10.0f);
        // The gap of 150 lies within the run distance of 200 and beyond the attack distance of 30,
        // so he runs and does not strike yet.
        actortest::PlayedSounds().clear();
        Tick(3);
        ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateRunning);
        EXPECT_EQ(actortest::CountSound("W_RUN"), 0);
        // He has moved while running, so the cat is placed from his present position, again with a
        // gap of 20.
        PutHero(warrior->mPosition[0] + 10.0f + 20.0f + 10.0f);
        mHero->mInvulnerableTicks = 1000000;
        Tick();
        ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateHitStart);
        EXPECT_EQ(warrior->mAttackLoop.IsPlaying(), c.loops);
        // The loop must go on through the hit and not stop after the tick that started it.
        Tick(3);
        EXPECT_EQ(warrior->mAttackLoop.IsPlaying(), c.loops);
        float push[2] = {0.0f, 0.0f};
        warrior->OnDamage(-1.0f, nullptr, push, true);
        // Defeat has to stop the loop, or the sound would outlast the attack.
        EXPECT_FALSE(warrior->mAttackLoop.IsPlaying());
    }
}

// The push shrinks evenly over attack_imp_time. A tick takes 10 ms, so after the first one 90 of
// 100 ms are left and the speed is 0.9 * 4 = 3.6. A time of 0 must give a plain 0; a division by
// it would yield a value that fails the comparison.
TEST_F(WarriorTest, TheLungeFadesOverItsTime)
{
    struct Case {
        const char* name;
        const char* time;
        float firstTick;
    } cases[] = {
        {"a lunge of 100 ms", "100", 0.9f * 4.0f},
        {"no lunge time", "0", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PresetData data;
        data.animations = {{"idle0", 4}, {"hit_start", 20}};
        data.params = {{"attack_dist", "30"},  {"hit_dist", "40"},       {"attack_damp", "1"},
                       {"attack_imp_x", "4"}, {"attack_imp_time", c.time}, {"idle_damp", "0"}};
        WritePreset(warriortest::kPandaIni, data);
        Placement placement;
        placement.idleTime = 100000;
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor());
        Tick();
        PutHero(10.0f + 20.0f + 10.0f);
        mHero->mInvulnerableTicks = 1000000;
        Tick();
        ASSERT_EQ(warrior->mWarriorState, cWarrior::kStateHitStart);
        // The tick that enters the hit start does not move him yet; the lunge begins with the next
        // one.
        ASSERT_EQ(warrior->mVelocity[0], 0.0f);
        Tick();
        EXPECT_FLOAT_EQ(warrior->mVelocity[0], c.firstTick);
    }
}

TEST_F(WarriorTest, APlacedMirroredWarriorStartsTurnedWithTheOtherEndAhead)
{
    // A range to the right starts him facing right, a range of zero or to the left facing left,
    // and the mirrored mark reverses that. The target end follows the resulting direction, right
    // giving the left end and left the right end.
    struct Case {
        const char* name;
        int16_t rangeX;
        bool mirrored;
        int32_t direction;
        int32_t targetEnd;
    } cases[] = {
        {"range right", 100, false, 1, cWarrior::kTargetLeft},
        {"range right, mirrored", 100, true, -1, cWarrior::kTargetRight},
        {"range left", -100, false, -1, cWarrior::kTargetRight},
        {"no range, mirrored", 0, true, 1, cWarrior::kTargetLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WritePreset(warriortest::kPandaIni, Standing());
        Placement placement;
        placement.rangeX = c.rangeX;
        placement.mirrored = c.mirrored;
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        StartWithHero(Floor());
        EXPECT_EQ(warrior->mPlacedMirrored, c.mirrored ? 1 : 0);
        EXPECT_EQ(warrior->mDirection, c.direction);
        EXPECT_EQ(warrior->mTargetEnd, c.targetEnd);
        // The picture is mirrored when he faces right, so the flag follows the final direction and
        // not the mark from the placement.
        EXPECT_EQ((warrior->mProto->mFlags & kProtoMirrorX) != 0, c.direction > 0);
        // Each reset starts it the same way.
        warrior->Reset();
        // Reset must work from the placement. If it turned the current direction round, the second
        // reset would undo the first.
        EXPECT_EQ(warrior->mDirection, c.direction);
    }
}

TEST_F(WarriorTest, LeavingTheActiveAreaAndComingBackResetsIt)
{
    WritePreset(warriortest::kPandaIni, Standing());
    Placement placement;
    placement.rangeX = 200;
    placement.idleTime = 0;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    Tick(30);
    // He has to be clearly away from his start, or his return could not be told from having
    // stayed.
    ASSERT_GT(warrior->mPosition[0], 20.0f);
    MoveView(5000.0f, -100.0f);
    // Being out of view is borne for 699 ticks, and the 700th switches him off. Both sides of the
    // limit are checked.
    Tick(699);
    EXPECT_TRUE(Active(warrior));
    Tick();
    EXPECT_FALSE(Active(warrior));
    EXPECT_TRUE(Enabled(warrior));  // only a defeated warrior goes with it
    MoveView(0.0f, -100.0f);
    Tick();
    EXPECT_TRUE(Active(warrior));
    // Without a reset he would reappear beyond 20, where he was when he left.
    EXPECT_LT(warrior->mPosition[0], 20.0f);
    EXPECT_EQ(warrior->mDirection, 1);

    float push[2] = {0.0f, 0.0f};
    // This call defeats him, and the deactivation that follows now disables him as well, unlike
    // the one above.
    warrior->OnDamage(-1.0f, nullptr, push, true);
    warrior->Deactivate();
    EXPECT_FALSE(Enabled(warrior));
}

TEST_F(WarriorTest, AHitMadeOfNoPicturesIsMadeOnceAndTheAttackEnds)
{
    // Only the outro among the attack's pictures: the hit takes no time.
    PresetData data;
    data.animations = {{"idle0", 4}, {"attack_outro", 3}};
    // The blow is worth one point, so the health below also tells how often it landed: 10 to 9 is
    // once.
    data.params = {{"attack_dist", "30"}, {"hit_dist", "40"}, {"damage_power", "1"}};
    WritePreset(warriortest::kPandaIni, data);
    Placement placement;
    placement.idleTime = 100000;
    cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
    StartWithHero(Floor());
    PutHero(-10.0f - 20.0f - 10.0f);
    mHero->mInvulnerableTicks = 0;
    mContext->mMaxHealth = 20.0f;
    mContext->mHealth = 10.0f;
    actortest::PlayedSounds().clear();
    // One tick carries him through the hit, which has nothing to show, and into the outro. A state
    // that waited for a missing picture would hold him up, and one entered twice would show in the
    // sound count.
    Tick();
    EXPECT_EQ(warrior->mWarriorState, cWarrior::kStateAttackOutro);
    EXPECT_EQ(actortest::CountSound("W_ATTACK"), 1);
    EXPECT_FLOAT_EQ(mContext->mHealth, 9.0f);
}

} // namespace
