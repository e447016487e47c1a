// The level fixture and the fixture writers the actor tests build on.
#include <string>

#include "tests/actors/TestLevel.h"
#include "world/Animation.h"
#include "world/IniReader.h"
#include "world/objects/ObjectFlags.h"

namespace {

using actortest::LevelTest;

using TestLevelTest = LevelTest;

// The writer leaves out a key whose value is empty, so the expected text has no line for it and
// the later read of that key returns false. The readers return whether a value was found and leave
// the value itself in a global, gIniInt or gIniFloat.
TEST_F(TestLevelTest, TheIniWriterWritesWhatTheReaderTakes)
{
    fixtures::IniWriter ini;
    ini.Section("run").Key("name", "data\\a.tga").Key("frames", 4).Key("empty", "").Key("scale", 0.1f);
    EXPECT_EQ(ini.Text(), "[run]\nname=data\\a.tga\nframes=4\nscale=0.1\n");
    ASSERT_TRUE(ini.Write("data\\objects\\test\\t.ini"));
    // Frees the cache first, so the reads below cannot be answered from an earlier copy of the
    // file.
    IniFreeCache();
    ASSERT_TRUE(IniReadInt("data\\objects\\test\\t.ini", "run", "frames"));
    EXPECT_EQ(gIniInt, 4);
    EXPECT_FALSE(IniReadInt("data\\objects\\test\\t.ini", "run", "empty"));
    ASSERT_TRUE(IniReadFloat("data\\objects\\test\\t.ini", "run", "scale"));
    EXPECT_EQ(gIniFloat, 0.1f);
}

// The ini time of 30 loads as 3, counted in ticks of ten milliseconds, so three frames get one
// tick each. The strip stacks its frames downwards, hence an image 1 wide and 3 high.
TEST_F(TestLevelTest, AnAnimationStripMovesOneFramePerTickAndEnds)
{
    fixtures::IniWriter ini;
    ini.Section("strip").Key("name", "data\\strip.tga").Key("frames", 3).Key("time", 30);
    ASSERT_TRUE(ini.Write("data\\strip.ini"));
    ASSERT_TRUE(fixtures::WriteAnimationStrip("data\\strip.tga", 3));
    IniFreeCache();
    cAnimation animation;
    LoadAnimation("data\\strip.ini", &animation, "strip");
    ASSERT_NE(animation.image, nullptr);
    EXPECT_EQ(animation.image->mWidth, 1);
    EXPECT_EQ(animation.image->mHeight, 3);
    EXPECT_EQ(animation.frames, 3);
    EXPECT_EQ(animation.time, 3);
    cAnimPlayer player;
    player.mAnimation = &animation;
    player.UpdateStep(&animation);
    player.Start(0, false, false);
    // Frames 0, 1, 2, one per advance; the third advance ends the run.
    EXPECT_EQ(player.GetFrame(), 0);
    EXPECT_FALSE(player.Advance());
    EXPECT_EQ(player.GetFrame(), 1);
    EXPECT_FALSE(player.Advance());
    EXPECT_EQ(player.GetFrame(), 2);
    // The player stays on the last frame and counts one finished loop.
    EXPECT_TRUE(player.Advance());
    EXPECT_EQ(player.GetFrame(), 2);
    EXPECT_EQ(player.mLoops, 1);
}

// Type, flags and image name are found through the object's mProto, while position, size, layer
// and level sit on the instance itself.
TEST_F(TestLevelTest, ObjectsComeFromTheFactoryWithTheirRecords)
{
    actortest::ObjectSpec spec;
    spec.type = 4321;  // nobody registered it: a plain object
    spec.flags = kProtoUpdated;
    spec.image = "nothing.tga";
    spec.position[0] = 12.0f;
    spec.position[1] = -7.0f;
    spec.size[0] = 30.0f;
    spec.size[1] = 20.0f;
    cInstance* object = AddObject(spec);
    EXPECT_EQ(object->mProto->mType, 4321);
    EXPECT_EQ(object->mProto->mFlags, kProtoUpdated);
    EXPECT_STREQ(object->mProto->mImageName, "nothing.tga");
    EXPECT_EQ(object->mPosition[0], 12.0f);
    EXPECT_EQ(object->mPosition[1], -7.0f);
    EXPECT_EQ(object->mSize[0], 30.0f);
    EXPECT_EQ(object->mLayer, mLayer);
    EXPECT_EQ(object->mLevel, mLevel);
}

TEST_F(TestLevelTest, StartOnFloorLeavesTheHeroStandingAfterItsFloat)
{
    // The respawn float is already over on return, so mRespawning is 0.
    cHero* hero = StartOnFloor();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->mPosition[1], 0.0f);
    EXPECT_EQ(hero->mRespawning, 0);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
    EXPECT_EQ(hero->mCollisionSize[1], 40.0f);
}

TEST_F(TestLevelTest, TicksAddTenMillisecondsAndKeysTakeTheGameTime)
{
    cHero* hero = StartOnFloor();
    const uint32_t start = mContext->mGameTime;
    EXPECT_EQ(start, 1510u);  // the respawn float
    // The press is stamped before any tick, at 1510; the three ticks then bring the clock to 1540.
    Key(kKeyJump, true);
    EXPECT_EQ(hero->mControls.keys[kKeyJump].pressTime, start);
    Tick(3);
    EXPECT_EQ(mContext->mGameTime, start + 30);
    MoveView(2000.0f, 100.0f);
    Tick();
    EXPECT_EQ(mLevel->mCameraCentre[0], 2000.0f);
    EXPECT_EQ(mLevel->mCameraCentre[1], 100.0f);
}

} // namespace
