// Tutorial characters: when the hero counts as near (a wider margin while a
// hint is on screen), the hint asked for on every talking update, the
// random speaking and pointing animations (never "idle"), the way back to
// idling, the talk sound by its period and offset, and one preset per level
// with a talk sound of each character's own.
#include <gtest/gtest.h>

#include <string>

#include "actors/Tutorial.h"
#include "tests/actors/RandomRoll.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

constexpr int32_t kTalkFrames = 3;  // every animation; one frame per tick

struct TalkSound {
    std::string name = "TUTORIAL_TALK";
    int32_t period = 3000;
    int32_t offset = 0;
};

class TutorialTest : public LevelTest {
protected:
    // "tutorial.ini": every section a strip whose 1 x 1 frame is drawn at
    // (-20, -60) from the position, and the talk sound.
    void WriteTutorialData(const TalkSound& sound = TalkSound())
    {
        fixtures::IniWriter ini;
        ini.Section("default").Key("sprx", -20).Key("spry", -60).Key("bbx", -20).Key("bby", -60);
        ini.Key("bbxs", 40).Key("bbys", 60);
        for (int32_t k = 0; k < cTutorialPreset::kAnimationCount; ++k) {
            const std::string image = std::string("DATA\\OBJECTS\\TUTORIAL\\") + kTutorialSections[k] + ".tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(image, kTalkFrames));
            ini.Section(kTutorialSections[k]).Key("name", image).Key("frames", kTalkFrames).Key("time", kTalkFrames * 10);
        }
        ini.Section(kTutorialTalkSection).Key("name", sound.name).Key("period", sound.period).Key("offset", sound.offset);
        ASSERT_TRUE(ini.Write(kTutorialIniPath));
        IniFreeCache();
    }

    cTutorial* AddTutorial(float x, float y, const std::string& hint = "HINT_JUMP")
    {
        ObjectSpec spec;
        spec.type = cTutorial::kTypeId;
        spec.flags = kProtoUpdated;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.properties.String(cTutorial::kHintProperty, hint);
        auto* tutorial = dynamic_cast<cTutorial*>(AddObject(spec));
        EXPECT_NE(tutorial, nullptr);
        return tutorial;
    }

    // The hero on a floor at y = 0 at x, and one character at (500, 0).
    cTutorial* StartWithTutorial(float heroX, const TalkSound& sound = TalkSound(), const std::string& hint = "HINT_JUMP")
    {
        WriteHeroData();
        WriteTutorialData(sound);
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(heroX, 0.0f);
        cTutorial* tutorial = AddTutorial(500.0f, 0.0f, hint);
        StartLevel();
        return tutorial;
    }

    // Puts the hero's collision box at a box-relative place: its left and
    // top edges where the test wants them.
    void PlaceHeroBox(float left, float top)
    {
        float offset[2];
        float size[2];
        mHero->GetBox(offset, size);
        mHero->mPosition[0] = left - offset[0];
        mHero->mPosition[1] = top - offset[1];
    }

    void HeroBoxSize(float out[2])
    {
        float offset[2];
        mHero->GetBox(offset, out);
    }

    bool TalksAfterUpdate(cTutorial* tutorial)
    {
        const size_t before = mContext->mHints.size();
        tutorial->Update();
        return mContext->mHints.size() == before + 1;
    }
};

TEST_F(TutorialTest, TalksWithinTheMarginThatDependsOnAHintOnScreen)
{
    cTutorial* tutorial = StartWithTutorial(-500.0f);
    FinishRespawn();
    // The drawn box is (480, -60) .. (481, -59); the hero's collision box
    // may be far from it.
    ASSERT_EQ(tutorial->mPosition[0] + tutorial->mBoxOffset[0], 480.0f);
    ASSERT_EQ(tutorial->mPosition[1] + tutorial->mBoxOffset[1], -60.0f);
    ASSERT_EQ(tutorial->mSize[0], 1.0f);
    ASSERT_EQ(tutorial->mSize[1], 1.0f);
    float hero[2];
    HeroBoxSize(hero);

    enum Side { kRight, kLeft, kBelow, kAbove };
    struct Case {
        Side side;
        float gap;  // between the hero's box and the drawn box
        bool hintShown;
        bool talks;
    };
    const Case cases[] = {
        {kRight, 149.5f, false, true}, {kRight, 150.0f, false, false}, {kRight, 160.0f, true, true},
        {kRight, 169.5f, true, true},  {kRight, 170.0f, true, false},  {kRight, 160.0f, false, false},
        {kLeft, 149.5f, false, true},  {kLeft, 150.0f, false, false},  {kLeft, 169.5f, true, true},
        {kLeft, 170.0f, true, false},  {kBelow, 149.5f, false, true},  {kBelow, 150.0f, false, false},
        {kBelow, 169.5f, true, true},  {kBelow, 170.0f, true, false},  {kAbove, 149.5f, false, true},
        {kAbove, 150.0f, false, false}, {kAbove, 169.5f, true, true},  {kAbove, 170.0f, true, false},
        {kRight, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "side " << c.side << " gap " << c.gap << " hint " << c.hintShown);
        mContext->mHintShown = c.hintShown;
        // The other axis overlaps the drawn box.
        float left = 475.0f;
        float top = -70.0f;
        switch (c.side) {
        case kRight: left = 481.0f + c.gap; break;
        case kLeft: left = 480.0f - c.gap - hero[0]; break;
        case kBelow: top = -59.0f + c.gap; break;
        case kAbove: top = -60.0f - c.gap - hero[1]; break;
        }
        PlaceHeroBox(left, top);
        EXPECT_EQ(TalksAfterUpdate(tutorial), c.talks);
    }
}

TEST_F(TutorialTest, AsksForItsHintOnEveryTalkingTickEvenAnEmptyOne)
{
    const std::string hints[] = {"HINT_JUMP", ""};
    for (const std::string& hint : hints) {
        SCOPED_TRACE(hint);
        TearDown();
        SetUp();
        cTutorial* tutorial = StartWithTutorial(420.0f, TalkSound(), hint);
        EXPECT_EQ(std::string(tutorial->mHint), hint);
        FinishRespawn();
        mContext->mHints.clear();
        Tick(7);
        ASSERT_EQ(mContext->mHints.size(), 7u);
        for (const std::string& asked : mContext->mHints)
            EXPECT_EQ(asked, hint);
    }
}

TEST_F(TutorialTest, TheHintNameIsReadCutToItsFieldAndWrittenWithItsZero)
{
    WriteTutorialData();
    const std::string longName(200, 'h');
    cTutorial* cut = AddTutorial(0.0f, 0.0f, longName);
    EXPECT_EQ(std::string(cut->mHint), longName.substr(0, 127));

    cTutorial* tutorial = AddTutorial(0.0f, 0.0f, "HINT_JUMP");
    cPropertyStream stream;
    EXPECT_TRUE(tutorial->TransferProperty(cTutorial::kHintProperty, false, false, stream, 0));
    ASSERT_EQ(stream.mPosition, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.mData), 10), std::string("HINT_JUMP\0", 10));
}

TEST_F(TutorialTest, NoHeroMeansNoTalk)
{
    WriteTutorialData();
    cTutorial* tutorial = AddTutorial(0.0f, 0.0f);
    StartLevel();
    ASSERT_EQ(mContext->mHero, nullptr);
    const uint32_t state = gRandomSeed.state;
    Tick(5);
    tutorial->Update();
    EXPECT_TRUE(mContext->mHints.empty());
    EXPECT_EQ(tutorial->mAnimationIndex, 0);
    EXPECT_EQ(gRandomSeed.state, state);
}

TEST_F(TutorialTest, TheRandomPickNeverChoosesIdle)
{
    cTutorial* tutorial = StartWithTutorial(-500.0f);
    PlaceHeroBox(490.0f, -40.0f);
    // Roll r picks 1 + r x 9 / 32768.
    struct Roll {
        int32_t r;
        uint8_t animation;
    };
    const Roll rolls[] = {{0, 1}, {3640, 1}, {3641, 2}, {16384, 5}, {29127, 8}, {29128, 9}, {32767, 9}};
    for (const Roll& roll : rolls) {
        SCOPED_TRACE(roll.r);
        tutorial->SetAnimation(0, true, false, true);  // idle picks at once
        gRandomSeed.state = StateBeforeRoll(roll.r);
        tutorial->Update();
        EXPECT_EQ(tutorial->mAnimationIndex, roll.animation);
        EXPECT_EQ(tutorial->mPlayer.mFlags & kAnimLoop, 0);
    }
    // Talking, an animation under way plays on without a roll; the tick it
    // ends rolls the next.
    tutorial->SetAnimation(4, false, false, true);
    gRandomSeed.state = 7;
    for (int k = 0; k < kTalkFrames - 1; ++k)
        tutorial->Update();
    EXPECT_EQ(gRandomSeed.state, 7u);
    EXPECT_EQ(tutorial->mAnimationIndex, 4);
    gRandomSeed.state = StateBeforeRoll(32767);
    tutorial->Update();
    EXPECT_EQ(tutorial->mAnimationIndex, 9);
}

TEST_F(TutorialTest, WalkingAwayFinishesTheAnimationThenIdles)
{
    cTutorial* tutorial = StartWithTutorial(-500.0f);
    PlaceHeroBox(490.0f, -40.0f);
    gRandomSeed.state = StateBeforeRoll(0);
    tutorial->Update();
    ASSERT_EQ(tutorial->mAnimationIndex, 1);

    PlaceHeroBox(-500.0f, -40.0f);
    for (int k = 0; k < kTalkFrames - 1; ++k) {
        tutorial->Update();
        EXPECT_EQ(tutorial->mAnimationIndex, 1);
    }
    const uint32_t state = gRandomSeed.state;
    tutorial->Update();
    EXPECT_EQ(tutorial->mAnimationIndex, 0);
    EXPECT_NE(tutorial->mPlayer.mFlags & kAnimLoop, 0);
    // Idling away from the hero: no roll, no hint.
    for (int k = 0; k < 10; ++k)
        tutorial->Update();
    EXPECT_EQ(tutorial->mAnimationIndex, 0);
    EXPECT_EQ(gRandomSeed.state, state);
    EXPECT_EQ(mContext->mHints.size(), 1u);
}

TEST_F(TutorialTest, TheTalkSoundKeepsToItsPeriodAndOffset)
{
    struct Step {
        uint32_t time;  // game time of the update, ms
        bool plays;
    };
    struct Case {
        const char* name;
        TalkSound sound;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"period 3000", {"TUTORIAL_TALK", 3000, 0},
         {{10, false}, {2990, false}, {3000, true}, {3010, false}, {5990, false}, {6000, true}, {9500, true}}},
        {"offset 500", {"TUTORIAL_TALK", 3000, 500},
         {{3000, false}, {3490, false}, {3500, true}, {6990, false}, {7000, true}}},
        {"period 0", {"TUTORIAL_TALK", 0, 0}, {{10, true}, {20, true}, {20, true}}},
        {"no name", {"", 0, 0}, {{10, false}, {5000, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cTutorial* tutorial = StartWithTutorial(-500.0f, c.sound);
        EXPECT_EQ(tutorial->mTalkSound.mName, c.sound.name);
        PlaceHeroBox(490.0f, -40.0f);
        int expected = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.time);
            mContext->mGameTime = step.time;
            tutorial->Update();
            expected += step.plays ? 1 : 0;
            EXPECT_EQ(static_cast<int>(PlayedSounds().size()), expected);
        }
        // Away from the hero it is silent whatever the time.
        PlaceHeroBox(-500.0f, -40.0f);
        mContext->mGameTime += 100000;
        tutorial->Update();
        EXPECT_EQ(static_cast<int>(PlayedSounds().size()), expected);
    }
}

TEST_F(TutorialTest, CharactersShareOnePresetButEachOwnsItsTalkSound)
{
    WriteHeroData();
    WriteTutorialData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(-500.0f, 0.0f);
    cTutorial* first = AddTutorial(500.0f, 0.0f, "HINT_ONE");
    cTutorial* second = AddTutorial(-100.0f, 0.0f, "HINT_TWO");
    StartLevel();
    ASSERT_NE(first->mPreset, nullptr);
    EXPECT_EQ(second->mPreset, first->mPreset);
    ASSERT_EQ(mContext->mPresets.size(), 1u);
    EXPECT_EQ(mContext->mPresets[0]->mName, kTutorialPresetName);
    EXPECT_EQ(first->mAnimations, first->mPreset->mAnimations);
    const cPeriodicSound& shared = first->mPreset->mTalkSound;
    EXPECT_EQ(shared.mName, "TUTORIAL_TALK");
    EXPECT_EQ(shared.mPeriod, 3000);
    // Copies, not the preset's storage.
    EXPECT_EQ(first->mTalkSound.mName, shared.mName);
    EXPECT_NE(first->mTalkSound.mName.c_str(), shared.mName.c_str());
    EXPECT_NE(first->mTalkSound.mName.c_str(), second->mTalkSound.mName.c_str());

    // Only the first talks: its last play time is its own.
    PlaceHeroBox(490.0f, -40.0f);
    mContext->mGameTime = 4000;
    first->Update();
    EXPECT_EQ(CountSound("TUTORIAL_TALK"), 1);
    EXPECT_EQ(first->mTalkSound.mLast, 4000);
    EXPECT_EQ(second->mTalkSound.mLast, 0);
    EXPECT_EQ(shared.mLast, 0);
    EXPECT_EQ(mContext->mHints, std::vector<std::string>{"HINT_ONE"});

    // The next level deletes every character, then the preset: each frees
    // only its own name, which the sanitizer build would catch otherwise.
    mContext->CreateLevel();
    mHero = nullptr;
    EXPECT_TRUE(mContext->mPresets.empty());
}

} // namespace
} // namespace actortest
