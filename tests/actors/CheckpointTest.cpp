// Checkpoints: the hero's first touch wakes one and moves the respawn point
// to it, later and older touches change nothing, a restart after a lost
// life brings the hero back there, the animations go from sleep to wake-up
// to random idles, and one preset serves a level.
#include <gtest/gtest.h>

#include <string>

#include "actors/Checkpoint.h"
#include "tests/actors/RandomRoll.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

// Frames of each animation (time = frames x 10 ms: one frame per tick).
constexpr int32_t kSleepFrames = 3;
constexpr int32_t kWakeFrames = 2;
constexpr int32_t kIdleFrames = 2;

class CheckpointTest : public LevelTest {
protected:
    // "checkpoint.ini": every section an image strip under a name of its
    // own (tag keeps a rewritten file from meeting its old images in the
    // cache), and a collision box of 80 x 40 above the position.
    void WriteCheckpointData(int32_t sleepFrames = kSleepFrames, const std::string& tag = "")
    {
        fixtures::IniWriter ini;
        ini.Section("default").Key("bbx", -40).Key("bby", -40).Key("bbxs", 80).Key("bbys", 40);
        for (int32_t k = 0; k < cCheckpointPreset::kAnimationCount; ++k) {
            const int32_t frames = k == kCheckpointSleep ? sleepFrames : k == kCheckpointWakeUp ? kWakeFrames : kIdleFrames;
            const std::string image = "DATA\\OBJECTS\\CHECKPOINT\\" + tag + kCheckpointSections[k] + ".tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(image, frames));
            ini.Section(kCheckpointSections[k]).Key("name", image).Key("frames", frames).Key("time", frames * 10);
        }
        ASSERT_TRUE(ini.Write(kCheckpointIniPath));
        IniFreeCache();
    }

    cCheckpoint* AddCheckpoint(float x, float y)
    {
        ObjectSpec spec;
        spec.type = cCheckpoint::kTypeId;
        // Solid, as the level files' templates have it: the pass tests the
        // touch against its body.
        spec.flags = kProtoUpdated | kProtoSolid;
        spec.position[0] = x;
        spec.position[1] = y;
        auto* checkpoint = dynamic_cast<cCheckpoint*>(AddObject(spec));
        EXPECT_NE(checkpoint, nullptr);
        return checkpoint;
    }

    // The hero on a floor at y = 0 from x = 0, the checkpoints made before
    // the level starts.
    void StartWithHero()
    {
        WriteHeroData();
        WriteCheckpointData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(0.0f, 0.0f);
    }

    void ExpectRespawnAt(float x, float y)
    {
        EXPECT_EQ(mHero->mStartPosition[0], x);
        EXPECT_EQ(mHero->mStartPosition[1], y);
    }
};

TEST_F(CheckpointTest, FirstHeroTouchWakesItMovesTheRespawnPointAndPlaysOnce)
{
    StartWithHero();
    cCheckpoint* checkpoint = AddCheckpoint(200.0f, -7.0f);
    StartLevel();
    FinishRespawn();
    EXPECT_EQ(checkpoint->mClassWord, kClassStation);
    EXPECT_EQ(checkpoint->mAwake, 0);
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointSleep);
    ExpectRespawnAt(0.0f, 0.0f);

    checkpoint->OnTouch(mHero);
    EXPECT_EQ(checkpoint->mAwake, 1);
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointWakeUp);
    // Its reference point, not the middle of its box.
    ExpectRespawnAt(200.0f, -7.0f);
    EXPECT_EQ(CountSound("CHECKPOINT"), 1);

    // Later touches change nothing, even with the hero's start moved since.
    mHero->mStartPosition[0] = 5.0f;
    checkpoint->OnTouch(mHero);
    ExpectRespawnAt(5.0f, -7.0f);
    EXPECT_EQ(CountSound("CHECKPOINT"), 1);
}

TEST_F(CheckpointTest, TheLevelsCollisionPassDeliversTheTouch)
{
    StartWithHero();
    // Its box spans x -10 .. 70 and y -40 .. 0, over the hero standing at 0.
    cCheckpoint* checkpoint = AddCheckpoint(30.0f, 0.0f);
    StartLevel();
    Tick();
    EXPECT_EQ(checkpoint->mAwake, 1);
    ExpectRespawnAt(30.0f, 0.0f);
    FinishRespawn();
    EXPECT_EQ(CountSound("CHECKPOINT"), 1);
}

TEST_F(CheckpointTest, TheLatestCheckpointWinsAndAnOlderOneChangesNothing)
{
    StartWithHero();
    cCheckpoint* first = AddCheckpoint(200.0f, 0.0f);
    cCheckpoint* second = AddCheckpoint(400.0f, -20.0f);
    StartLevel();
    FinishRespawn();
    first->OnTouch(mHero);
    ExpectRespawnAt(200.0f, 0.0f);
    second->OnTouch(mHero);
    ExpectRespawnAt(400.0f, -20.0f);
    first->OnTouch(mHero);
    ExpectRespawnAt(400.0f, -20.0f);
    EXPECT_EQ(CountSound("CHECKPOINT"), 2);
}

TEST_F(CheckpointTest, RestartAfterALostLifeBringsTheHeroBackToTheCheckpoint)
{
    mContext->mLives = 3;
    mContext->mMaxHealth = 1.0f;
    mContext->mHealth = 1.0f;
    StartWithHero();
    cCheckpoint* checkpoint = AddCheckpoint(400.0f, -20.0f);
    StartLevel();
    FinishRespawn();
    checkpoint->OnTouch(mHero);

    float push[2] = {0.0f, 0.0f};
    ASSERT_TRUE(mHero->OnDamage(-1.0f, nullptr, push, false));
    Tick(20);
    ASSERT_EQ(mHero->mDeathState, 2);
    mContext->RestartLevel();
    EXPECT_EQ(mHero->mPosition[0], 400.0f);
    EXPECT_EQ(mHero->mPosition[1], -20.0f);
    FinishRespawn();
    // It floats down onto the floor below the checkpoint.
    EXPECT_EQ(mHero->mPosition[0], 400.0f);
    EXPECT_EQ(mHero->mPosition[1], 0.0f);
    // The awake checkpoint stays awake and is not touched anew.
    EXPECT_EQ(checkpoint->mAwake, 1);
    EXPECT_EQ(CountSound("CHECKPOINT"), 1);
}

TEST_F(CheckpointTest, OtherObjectsDoNothing)
{
    StartWithHero();
    cCheckpoint* checkpoint = AddCheckpoint(200.0f, 0.0f);
    StartLevel();
    FinishRespawn();
    // Anything whose template is not the hero's, whatever its class word.
    struct Toucher {
        uint16_t type;
        uint16_t classWord;
    };
    const Toucher touchers[] = {
        {kPlainObjectType, 0}, {kPlainObjectType, 0x1}, {cCheckpoint::kTypeId, kClassStation}, {1002, kClassEnemy}};
    for (const Toucher& t : touchers) {
        SCOPED_TRACE(t.type);
        ObjectSpec spec;
        spec.type = t.type;
        spec.position[0] = 200.0f;
        cInstance* other = AddObject(spec);
        other->mClassWord = t.classWord;
        checkpoint->OnTouch(other);
        EXPECT_EQ(checkpoint->mAwake, 0);
        EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointSleep);
    }
    checkpoint->OnTouch(nullptr);
    EXPECT_EQ(checkpoint->mAwake, 0);
    ExpectRespawnAt(0.0f, 0.0f);
    EXPECT_EQ(CountSound("CHECKPOINT"), 0);
}

TEST_F(CheckpointTest, SleepsThroughOnePassThenHoldsItsLastFrame)
{
    StartWithHero();
    cCheckpoint* checkpoint = AddCheckpoint(600.0f, 0.0f);
    StartLevel();
    EXPECT_NE(checkpoint->mPlayer.mFlags & kAnimLoop, 0);
    // The looped pass ends on its third tick; "sleep" then plays unlooped.
    for (int k = 0; k < kSleepFrames; ++k)
        checkpoint->Update();
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointSleep);
    EXPECT_EQ(checkpoint->mPlayer.mFlags & kAnimLoop, 0);
    EXPECT_EQ(checkpoint->mPlayer.GetFrame(), 0);
    const uint32_t state = gRandomSeed.state;
    for (int k = 0; k < 10; ++k)
        checkpoint->Update();
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointSleep);
    EXPECT_EQ(checkpoint->mPlayer.GetFrame(), kSleepFrames - 1);
    // Asleep it never rolls.
    EXPECT_EQ(gRandomSeed.state, state);
}

TEST_F(CheckpointTest, AwakeItPlaysARandomIdleEachTimeOneEnds)
{
    StartWithHero();
    cCheckpoint* checkpoint = AddCheckpoint(200.0f, 0.0f);
    StartLevel();
    checkpoint->OnTouch(mHero);
    // "wake_up" plays to its end; the tick it ends rolls the first idle.
    checkpoint->Update();
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointWakeUp);
    gRandomSeed.state = StateBeforeRoll(5462);  // 5462 x 6 / 32768 = 1: "idle2"
    checkpoint->Update();
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointFirstIdle + 1);
    EXPECT_EQ(checkpoint->mPlayer.mFlags & kAnimLoop, 0);

    // Each roll r picks idle 2 + r x 6 / 32768, at its boundaries.
    struct Roll {
        int32_t r;
        uint8_t animation;
    };
    const Roll rolls[] = {{0, 2}, {5461, 2}, {5462, 3}, {16384, 5}, {27307, 7}, {27306, 6}, {32767, 7}};
    for (const Roll& roll : rolls) {
        SCOPED_TRACE(roll.r);
        // An idle under way is not cut short: no roll until it ends.
        checkpoint->SetAnimation(kCheckpointFirstIdle, false, false, true);
        gRandomSeed.state = 1;
        checkpoint->Update();
        EXPECT_EQ(gRandomSeed.state, 1u);
        gRandomSeed.state = StateBeforeRoll(roll.r);
        checkpoint->Update();
        EXPECT_EQ(checkpoint->mAnimationIndex, roll.animation);
    }

    // A roll of the idle that just ended holds its last frame for the tick;
    // the next tick rolls again.
    checkpoint->SetAnimation(kCheckpointFirstIdle + 5, false, false, true);
    checkpoint->Update();
    gRandomSeed.state = StateBeforeRoll(32767);
    checkpoint->Update();
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointFirstIdle + 5);
    EXPECT_EQ(checkpoint->mPlayer.GetFrame(), kIdleFrames - 1);
    gRandomSeed.state = StateBeforeRoll(0);
    checkpoint->Update();
    EXPECT_EQ(checkpoint->mAnimationIndex, kCheckpointFirstIdle);
    EXPECT_EQ(checkpoint->mPlayer.GetFrame(), 0);
}

TEST_F(CheckpointTest, ThePresetIsSharedAndLoadsOncePerLevel)
{
    StartWithHero();
    cCheckpoint* first = AddCheckpoint(200.0f, 0.0f);
    cCheckpoint* second = AddCheckpoint(400.0f, 0.0f);
    StartLevel();
    ASSERT_NE(first->mPreset, nullptr);
    EXPECT_EQ(second->mPreset, first->mPreset);
    ASSERT_EQ(mContext->mPresets.size(), 1u);
    EXPECT_EQ(mContext->mPresets[0], first->mPreset);
    EXPECT_EQ(first->mPreset->mName, kCheckpointPresetName);
    EXPECT_EQ(first->mAnimations, first->mPreset->mAnimations);
    EXPECT_EQ(first->mPreset->mAnimations[kCheckpointSleep].frames, kSleepFrames);

    // The file changes; a checkpoint of the same level still gets the
    // preset read at the level's start.
    WriteCheckpointData(5, "new_");
    cCheckpoint* third = AddCheckpoint(600.0f, 0.0f);
    third->Init();
    EXPECT_EQ(third->mPreset, first->mPreset);
    EXPECT_EQ(third->mPreset->mAnimations[kCheckpointSleep].frames, kSleepFrames);
    EXPECT_EQ(mContext->mPresets.size(), 1u);

    // The next level reads the file again.
    mContext->CreateLevel();
    mLevel = mContext->mLevel;
    mHero = nullptr;
    EXPECT_TRUE(mContext->mPresets.empty());
    cDynamic* fresh = CreateObjectByType(cCheckpoint::kTypeId);
    PtrArrayPush(mLevel->mObjects, static_cast<cInstance*>(fresh));
    cProto proto(cCheckpoint::kTypeId);
    fresh->Attach(mLevel, &proto);
    fresh->Init();
    auto* next = dynamic_cast<cCheckpoint*>(fresh);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->mPreset, nullptr);
    EXPECT_EQ(next->mPreset->mAnimations[kCheckpointSleep].frames, 5);
    EXPECT_EQ(mContext->mPresets.size(), 1u);
}

} // namespace
} // namespace actortest
