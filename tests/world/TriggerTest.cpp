/*
 * Drives the level triggers by hand against a small level made of a hero, two secret triggers and
 * one plain object that share a folder. The tests move the hero, call Update on one trigger and
 * then read the armed flags, the class words and the number of reports that reached the context. A
 * trigger finds the hero through its level's context, so the fixture links level, context and hero
 * before the triggers are initialised. The last test makes a lose trigger through the object
 * factory and checks the box it offers for collisions.
 */
#include <gtest/gtest.h>

#include "world/level/Context.h"
#include "world/objects/Folder.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/level/LoseTrigger.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/SecretTrigger.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

// The hero as the world sees it: an object with a box of four 16-bit values.
class TriggerHero : public cDynamic, public cLevelHero {
public:
    cInstance* HeroObject() override { return this; }
    void GetHeroBox(int16_t box[4]) const override
    {
        for (int k = 0; k < 4; ++k)
            box[k] = mHeroBox[k];
    }
    int16_t mHeroBox[4] = {-5, -10, 10, 20};  // offset x, y, width, height
};

class CountingContext : public cContext {
public:
    void OnSecretFound() override
    {
        ++reports;
        // The base call keeps mSecretsFound counting, so the tests can compare the reports with
        // the context's own total.
        cContext::OnSecretFound();
    }
    int reports = 0;
};

class TriggerTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        mLevel.mContext = &mContext;
        mContext.mHero = &mHero;
        mHero.Attach(&mLevel, nullptr);
        mFolder.Attach(&mLevel, nullptr);
        for (cSecretTrigger* trigger : {&mFirst, &mSecond}) {
            trigger->Attach(&mLevel, &mTemplate);
            trigger->mSize[0] = 100;
            trigger->mSize[1] = 50;
            // A nonzero marker, so that the clearing done by Init shows.
            trigger->mClassWord = 0x55;
            trigger->Init();
            mFolder.AddChild(trigger);
        }
        // The triggers are 100 wide and stand 1000 apart, so a hero at x 50 overlaps the first and
        // is far from the second.
        mFirst.mPosition[0] = 0;
        mSecond.mPosition[0] = 1000;
        mFolder.AddChild(&mOther);
        mOther.mClassWord = 0x55;
    }

    // The hero's box is (x - 5, y - 10) .. (x + 5, y + 10).
    void PlaceHero(float x, float y)
    {
        mHero.mPosition[0] = x;
        mHero.mPosition[1] = y;
    }

    cLevel mLevel;
    CountingContext mContext;
    TriggerHero mHero;
    cProto mTemplate{kSecretTriggerType};
    cFolder mFolder;
    cSecretTrigger mFirst;
    cSecretTrigger mSecond;
    cDynamic mOther;  // a sibling of another type keeps its class word
};

TEST_F(TriggerTest, InitArmsAndClearsTheClassWord)
{
    EXPECT_EQ(mFirst.mArmed, 1);
    EXPECT_EQ(mFirst.mClassWord, 0);
}

TEST_F(TriggerTest, FiresOnceAndDisarmsTheSecretsOfItsFolder)
{
    // Init has already cleared this word. It is set again so that the zero found below must come
    // from the first trigger firing.
    mSecond.mClassWord = 0x55;
    PlaceHero(50, 25);
    mFirst.Update();
    EXPECT_EQ(mContext.reports, 1);
    EXPECT_EQ(mContext.mSecretsFound, 1);
    EXPECT_EQ(mFirst.mArmed, 0);
    EXPECT_EQ(mSecond.mArmed, 0);
    EXPECT_EQ(mSecond.mClassWord, 0);
    EXPECT_EQ(mOther.mClassWord, 0x55);

    mFirst.Update();
    PlaceHero(1050, 25);  // now on the sibling too
    mSecond.Update();
    EXPECT_EQ(mContext.reports, 1);
}

TEST_F(TriggerTest, ABoxThatOnlyTouchesDoesNotFire)
{
    // The trigger spans 0 .. 100 x 0 .. 50.
    const float touching[][2] = {{105, 25}, {-5, 25}, {50, -10}, {50, 60}};
    for (const auto& at : touching) {
        PlaceHero(at[0], at[1]);
        mFirst.Update();
    }
    EXPECT_EQ(mContext.reports, 0);
    EXPECT_EQ(mFirst.mArmed, 1);

    // The hero's box now starts at 99.5 and 49.5, inside the right edge at 100 and the lower edge
    // at 50.
    PlaceHero(104.5f, 59.5f);  // half a unit over on both axes
    mFirst.Update();
    EXPECT_EQ(mContext.reports, 1);
}

TEST_F(TriggerTest, NothingHappensWithoutAHeroOrContext)
{
    PlaceHero(50, 25);
    mContext.mHero = nullptr;
    mFirst.Update();
    mLevel.mContext = nullptr;
    mFirst.Update();
    cSecretTrigger unattached;
    unattached.Init();
    unattached.Update();
    EXPECT_EQ(mContext.reports, 0);
    EXPECT_EQ(mFirst.mArmed, 1);
}

TEST_F(TriggerTest, ATriggerOutsideAFolderDisarmsOnlyItself)
{
    cSecretTrigger alone;
    alone.Attach(&mLevel, &mTemplate);
    alone.mSize[0] = alone.mSize[1] = 10;
    alone.Init();
    PlaceHero(0, 0);
    // The second call finds the trigger disarmed and adds no report. mFirst also lies under the
    // hero but stays armed, as it is not updated and shares no folder with this one.
    alone.Update();
    alone.Update();
    EXPECT_EQ(mContext.reports, 1);
    EXPECT_EQ(alone.mArmed, 0);
    EXPECT_EQ(mFirst.mArmed, 1);
}

TEST_F(TriggerTest, LoseTriggerIsAHazardWithACollisionBox)
{
    cProto fileTemplate(kLoseTriggerType);
    cDynamic* made = CreateObjectByType(kLoseTriggerType);
    made->Attach(&mLevel, &fileTemplate);
    made->mBoxOffset[0] = -4;
    made->mSize[0] = 8;
    made->mSize[1] = 6;
    made->ResolveResources(0);  // the collision box from the corners
    made->Init();
    EXPECT_EQ(made->mClassWord, kClassHazard);
    float offset[2];
    float size[2];
    made->GetBox(offset, size);
    EXPECT_EQ(offset[0], -4);
    EXPECT_EQ(size[0], 8);
    EXPECT_EQ(size[1], 6);
    made->Update();  // no update of its own
    // The factory hands its object over to the caller, who has to delete it.
    delete made;
}

} // namespace
