// The exit's flag: lowered it does nothing; raised, its counter runs, its
// cloth grows a tick behind the counter and climbs from the bottom of its box
// to the top, with or without a cloth image.
#include <gtest/gtest.h>

#include "tests/actors/ExitFixture.h"

namespace actortest {
namespace {

class EntranceFlagTest : public ExitTest {
protected:
    cEntranceFlag* StartFlag(const ExitData& data = ExitData())
    {
        WriteExitData(data);
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(0.0f, 0.0f);
        cEntranceFlag* flag = AddFlag(200.0f, 0.0f);
        StartLevel();
        FinishRespawn();
        // The box the cloth climbs is the pole's outline.
        EXPECT_EQ(flag->mCollisionOffset[0], -4.0f);
        EXPECT_EQ(flag->mCollisionOffset[1], -80.0f);
        EXPECT_EQ(flag->mCollisionSize[0], 8.0f);
        EXPECT_EQ(flag->mCollisionSize[1], 80.0f);
        return flag;
    }

    // The recorded quads of one draw of the flag.
    std::vector<worldtest::QuadCall> DrawFlag(cEntranceFlag* flag)
    {
        LevelFrame frame;
        PlaceCamera();
        flag->Draw();
        return frame.mTarget.mQuads;
    }
};

TEST_F(EntranceFlagTest, InitReadsTheClothAndStartsLoweredAtScaleZero)
{
    cEntranceFlag* flag = StartFlag();
    EXPECT_EQ(flag->mClassWord, 0);
    EXPECT_EQ(flag->mCloth.frames, 4);
    EXPECT_EQ(flag->mCloth.time, 4);
    ASSERT_NE(flag->mCloth.image, nullptr);
    EXPECT_EQ(flag->mPlayer.mLength, 4 * 1024);
    EXPECT_EQ(flag->mPlayer.mStep, 1024);
    EXPECT_EQ(flag->mPlayer.mPosition, 0);
    EXPECT_NE(flag->mPlayer.mFlags & kAnimLoop, 0);
    EXPECT_EQ(flag->mPlayer.mScale[0], 0.0f);
    EXPECT_EQ(flag->mPlayer.mScale[1], 0.0f);
    EXPECT_EQ(flag->mCounter, 0u);
    EXPECT_EQ(flag->mRaised, 0);
    EXPECT_EQ(flag->mStartPosition[0], 200.0f);
}

TEST_F(EntranceFlagTest, ALoweredFlagNeverRunsAndDrawsOnlyItsOwnImage)
{
    cEntranceFlag* flag = StartFlag();
    Tick(50);
    EXPECT_EQ(flag->mCounter, 0u);
    EXPECT_EQ(flag->mPlayer.mPosition, 0);
    EXPECT_EQ(flag->mFrameSize[1], 0.0f);
    const auto quads = DrawFlag(flag);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].image, flag->mProto->mImage);
}

TEST_F(EntranceFlagTest, TheCounterRunsOnlyWhileRaisedAndUpdatedByTheLevel)
{
    cEntranceFlag* flag = StartFlag();
    flag->mRaised = 1;
    Tick(30);
    EXPECT_EQ(flag->mCounter, 300u);
    // Out of the view the level no longer updates it: the counter waits.
    MoveView(3000.0f, 0.0f);
    Tick(20);
    EXPECT_EQ(flag->mCounter, 300u);
}

TEST_F(EntranceFlagTest, TheClothScaleLagsOneTickBehindTheCounter)
{
    cEntranceFlag* flag = StartFlag();
    flag->mRaised = 1;
    struct Step {
        int updates;        // raised updates so far
        float scale;        // the player's scale afterwards
        float frameHeight;  // the geometry this update took
    };
    // Cel 12 x 20: the geometry of update k uses the scale set by update k - 1.
    const Step steps[] = {
        {1, 0.0f, 0.0f},           {2, 10.0f / 500.0f, 0.0f},  {3, 20.0f / 500.0f, 20.0f * (10.0f / 500.0f)},
        {50, 490.0f / 500.0f, 20.0f * (480.0f / 500.0f)},      {51, 1.0f, 20.0f * (490.0f / 500.0f)},
        {52, 1.0f, 20.0f},         {80, 1.0f, 20.0f},
    };
    int done = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.updates);
        for (; done < step.updates; ++done)
            flag->Update();
        EXPECT_EQ(flag->mCounter, static_cast<uint32_t>(10 * step.updates));
        EXPECT_FLOAT_EQ(flag->mPlayer.mScale[0], step.scale);
        EXPECT_FLOAT_EQ(flag->mPlayer.mScale[1], step.scale);
        EXPECT_FLOAT_EQ(flag->mFrameSize[1], step.frameHeight);
        EXPECT_FLOAT_EQ(flag->mFrameSize[0], step.frameHeight * 12.0f / 20.0f);
    }
    // One frame per tick, looping over the four.
    EXPECT_EQ(flag->mPlayer.GetFrame(), 80 % 4);
}

TEST_F(EntranceFlagTest, TheClothClimbsFromTheBottomOfTheBoxToItsTop)
{
    struct Case {
        const char* name;
        int32_t frameHeight;
        int updates;
    };
    // The box is 80 high from y = -80. With a frame taller than the box the
    // offset is negative: the cloth starts above the bottom and moves down.
    const Case cases[] = {{"half-way up", 20, 60}, {"at the top", 20, 100}, {"past a second", 20, 130},
                          {"taller than the box", 100, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ExitData data;
        data.clothFrame[1] = c.frameHeight;
        data.clothHotSpot[0] = -6;
        data.clothHotSpot[1] = 0;
        cEntranceFlag* flag = StartFlag(data);
        flag->mRaised = 1;
        for (int k = 0; k < c.updates; ++k)
            flag->Update();
        const float frameHeight = static_cast<float>(c.frameHeight);
        ASSERT_FLOAT_EQ(flag->mFrameSize[1], frameHeight);
        const uint32_t counter = flag->mCounter;
        const float yOffset = counter <= 1000u ? (80.0f - frameHeight) * static_cast<float>(1000u - counter) / 1000.0f
                                               : 0.0f;
        const auto quads = DrawFlag(flag);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].image, flag->mCloth.image);  // the cloth first, then the pole
        EXPECT_EQ(quads[1].image, flag->mProto->mImage);
        const QuadRect cloth = RectOf(quads[0].vertices);
        EXPECT_FLOAT_EQ(cloth.left, ScreenX(200.0f - 6.0f));
        EXPECT_FLOAT_EQ(cloth.top, ScreenY(-80.0f + yOffset));
        EXPECT_FLOAT_EQ(cloth.right - cloth.left, 12.0f);
        EXPECT_FLOAT_EQ(cloth.bottom - cloth.top, frameHeight);
    }
}

TEST_F(EntranceFlagTest, WithoutAClothImageTheCounterStillRunsButNothingGrows)
{
    ExitData data;
    data.clothImage.clear();
    cEntranceFlag* flag = StartFlag(data);
    EXPECT_EQ(flag->mCloth.image, nullptr);
    flag->mRaised = 1;
    for (int k = 0; k < 120; ++k)
        flag->Update();
    EXPECT_EQ(flag->mCounter, 1200u);
    EXPECT_EQ(flag->mPlayer.mPosition, 0);
    EXPECT_EQ(flag->mFrameSize[1], 0.0f);
    const auto quads = DrawFlag(flag);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].image, flag->mProto->mImage);
}

TEST_F(EntranceFlagTest, AFreshlyRaisedFlagDrawsAClothOfSizeZero)
{
    cEntranceFlag* flag = StartFlag();
    flag->mRaised = 1;
    for (int k = 0; k < 2; ++k) {
        flag->Update();
        const auto quads = DrawFlag(flag);
        ASSERT_EQ(quads.size(), 2u);
        const QuadRect cloth = RectOf(quads[0].vertices);
        EXPECT_EQ(cloth.right - cloth.left, 0.0f);
        EXPECT_EQ(cloth.bottom - cloth.top, 0.0f);
    }
}

} // namespace
} // namespace actortest
