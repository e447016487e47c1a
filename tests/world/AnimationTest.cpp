/*
 * Checks frame animation in three layers: the player that steps a position through an animation,
 * the unit that owns a player and copies its frame geometry for drawing and collision, and the
 * loader that fills an animation from INI sections. A position counts frames with ten fraction
 * bits, so 1024 is one frame, and the expected numbers follow from that. The player tests pick an
 * animation, start it and then advance it tick by tick; the unit tests reach the same steps
 * through SetAnimation and Update. The loader tests write an INI file into a temporary folder and
 * compare the fields read back, including values too large or too small for them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <string>

#include "world/objects/ActionUnit.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"
#include "tests/platform/TempFolder.h"
#include "tests/world/QuadRecorder.h"
#include "tests/world/WorldFixture.h"

using worldtest::LevelFrame;
using worldtest::PlainImage;
using worldtest::WorldTest;

namespace {

// The animations and their image are members because the player keeps a pointer to the animation
// it was given, so a change to mFour in a test is seen at the next SetAnimation.
class AnimPlayerTest : public ::testing::Test {
protected:
    AnimPlayerTest() : mImage(64, 256)
    {
        mFour.frames = 4;
        // Time is held in units of 10 ms, and one unit is one tick at speed 1: 40 ticks for the
        // whole animation, not for each frame.
        mFour.time = 40;  // 400 ms
        mFour.image = &mImage;
        // mEight differs in its frame count alone, so its length is double that of mFour over the
        // same time.
        mEight = mFour;
        mEight.frames = 8;
    }

    PlainImage mImage;
    cAnimation mFour;
    cAnimation mEight;
    cAnimPlayer mPlayer;
};

TEST_F(AnimPlayerTest, LengthAndStepInTenFractionBits)
{
    // Length is 4 frames x 1024 = 4096. The step is 4096 / 40 = 102.4, cut to 102, and this lost
    // fraction is why a pass takes 41 ticks instead of 40.
    mPlayer.SetAnimation(&mFour, true);
    EXPECT_EQ(mPlayer.mLength, 4096);
    EXPECT_EQ(mPlayer.mStep, 102);
}

TEST_F(AnimPlayerTest, LoopingForwardWrapsAfterFortyOneTicksAndReportsOnlyThen)
{
    mPlayer.SetAnimation(&mFour, true);
    mPlayer.Start(0, true, false);
    for (int tick = 1; tick <= 40; ++tick)
        ASSERT_FALSE(mPlayer.Advance()) << tick;
    // 40 steps of 102 make 4080, still short of 4096, and 4080 / 1024 gives frame 3. The next step
    // reaches 4182, which wraps to 4182 - 4096 = 86: the remainder is carried over, not dropped.
    EXPECT_EQ(mPlayer.mPosition, 4080);
    EXPECT_EQ(mPlayer.GetFrame(), 3);
    EXPECT_TRUE(mPlayer.Advance());
    EXPECT_EQ(mPlayer.mPosition, 86);
    EXPECT_EQ(mPlayer.mLoops, 1);
    // mLoopsBeforeStep holds the loop count as it stood before the latest Advance, so it trails
    // mLoops by one on the wrapping tick and catches up on the next.
    EXPECT_EQ(mPlayer.mLoopsBeforeStep, 0);
    EXPECT_FALSE(mPlayer.Advance());
    EXPECT_EQ(mPlayer.mLoopsBeforeStep, 1);
}

TEST_F(AnimPlayerTest, OnceStopsOnTheLastFrameAndKeepsReporting)
{
    mPlayer.SetAnimation(&mFour, true);
    mPlayer.Start(0, false, false);
    for (int tick = 1; tick <= 40; ++tick)
        ASSERT_FALSE(mPlayer.Advance());
    // Step 41 would reach 4182 and is held at 4095, the last position still inside frame 3; 4096
    // would already be frame 4 of an animation that has frames 0 to 3.
    EXPECT_TRUE(mPlayer.Advance());
    EXPECT_EQ(mPlayer.mPosition, 4095);
    EXPECT_TRUE(mPlayer.Advance());
    EXPECT_EQ(mPlayer.mPosition, 4095);
    EXPECT_EQ(mPlayer.GetFrame(), 3);
    // The position no longer moves, but each Advance at the end still adds to mLoops, so here it
    // counts reports and not full passes.
    EXPECT_EQ(mPlayer.mLoops, 2);
}

TEST_F(AnimPlayerTest, ReverseStartsAtTheEndAndRunsBack)
{
    mPlayer.SetAnimation(&mFour, true);
    mPlayer.Start(0, true, true);
    // Backward play starts on the last position, length - 1, so that the first frame shown is the
    // last one.
    EXPECT_EQ(mPlayer.mPosition, 4095);
    EXPECT_EQ(mPlayer.mFlags, kAnimPlaying | kAnimReverse | kAnimLoop);
    for (int tick = 1; tick <= 40; ++tick)
        ASSERT_FALSE(mPlayer.Advance());
    // 4095 - 40 x 102 = 15. The next step falls to -87, and adding the length gives 4009, the same
    // carry as in forward play.
    EXPECT_EQ(mPlayer.mPosition, 15);
    EXPECT_TRUE(mPlayer.Advance());
    EXPECT_EQ(mPlayer.mPosition, 15 - 102 + 4096);

    mPlayer.Start(1, false, true);  // frame 1 from the end
    // The start frame is counted from the end in reverse: 4096 - 1 - 1 x 1024 = 3071.
    EXPECT_EQ(mPlayer.mPosition, 4096 - 1025);
    // Runs until the end is reported. 30 steps leave 3071 - 3060 = 11, and the 31st would go below
    // zero, so it is held at 0 and reported.
    while (!mPlayer.Advance()) {
    }
    EXPECT_EQ(mPlayer.mPosition, 0);
    EXPECT_TRUE(mPlayer.Advance());
    EXPECT_EQ(mPlayer.mPosition, 0);
}

TEST_F(AnimPlayerTest, TheAnimationsReverseByteAlsoPlaysBackwards)
{
    // The animation asks for reverse here while Start is told false; the request of either one is
    // enough to play backwards.
    mFour.reverse = 1;
    mPlayer.SetAnimation(&mFour, true);
    // Set beforehand to show that Start builds the flags anew. Mirroring has to be applied again
    // after a start, as the unit's tests below expect of SetAnimation.
    mPlayer.mFlags = kAnimMirrorX;
    mPlayer.Start(0, false, false);
    EXPECT_EQ(mPlayer.mFlags, kAnimPlaying | kAnimReverse);  // the mirror bits are cleared
    EXPECT_EQ(mPlayer.mPosition, 4095);
}

TEST_F(AnimPlayerTest, SpeedScalesTheTimeToTheNearestTick)
{
    // Speed multiplies the duration, so a larger value plays slower: 40 x 2.0 = 80 ticks gives
    // 4096 / 80 = 51. The duration is rounded to a whole tick first, with ties going to the even
    // number, and the step is cut afterwards. A duration that is zero, negative or too large gives
    // step 0, a still animation, and no division by zero.
    struct Case {
        uint16_t time;
        float speed;
        int32_t step;
    };
    const Case cases[] = {
        {40, 2.0f, 51},   {40, 0.0f, 0},      {40, 0.5f, 204},     {5, 0.5f, 2048},  // 2.5 ties to 2
        {7, 0.5f, 1024},  // 3.5 ties to 4
        {0, 1.0f, 0},     {40, -1.0f, 0},     {40, 1e30f, 0},
    };
    for (const Case& c : cases) {
        mFour.time = c.time;
        // The speed goes in before SetAnimation because that call works out the step.
        mPlayer.mSpeed = c.speed;
        mPlayer.SetAnimation(&mFour, true);
        EXPECT_EQ(mPlayer.mStep, c.step) << c.time << " x " << c.speed;
    }
}

TEST_F(AnimPlayerTest, ChangingAnimationKeepsThePhaseUnlessRestarted)
{
    mPlayer.SetAnimation(&mFour, true);
    mPlayer.Start(0, true, false);
    mPlayer.mPosition = 2048;
    mPlayer.mLoops = 3;
    mPlayer.SetAnimation(&mEight, false);
    // Halfway through 4096 is 2048, and halfway through 8192 is 4096. Without a restart the
    // position is rescaled by the ratio of the lengths, and the loop count is kept.
    EXPECT_EQ(mPlayer.mPosition, 4096);
    EXPECT_EQ(mPlayer.mLength, 8192);
    EXPECT_EQ(mPlayer.mLoops, 3);
    mPlayer.SetAnimation(&mFour, true);
    EXPECT_EQ(mPlayer.mPosition, 4096);  // restart keeps the position, clears the loops
    EXPECT_EQ(mPlayer.mLoops, 0);
}

TEST_F(AnimPlayerTest, AnimationWithoutFramesStaysAtZero)
{
    // An animation with an image but zero frames has length 0, so a reverse start at length - 1
    // would land on -1; the position has to stay at 0.
    cAnimation empty;
    empty.image = &mImage;
    mPlayer.SetAnimation(&empty, true);
    EXPECT_EQ(mPlayer.mLength, 0);
    EXPECT_EQ(mPlayer.mStep, 0);
    mPlayer.Start(0, true, true);
    EXPECT_EQ(mPlayer.mPosition, 0);
    mPlayer.Advance();
    EXPECT_EQ(mPlayer.GetFrame(), 0);
    // Leaving it for a real animation must not divide by its zero frames.
    mPlayer.mPosition = 700;
    // Rescaling the phase divides by the old length, which is 0 here. The stray position 700 is
    // dropped and play begins at 0.
    mPlayer.SetAnimation(&mFour, false);
    EXPECT_EQ(mPlayer.mPosition, 0);
    EXPECT_EQ(mPlayer.mLength, 4096);
}

// Covers the three states in which nothing can move: no animation, not started, and no image.
// Reporting true means that a caller waiting for the end of an animation is not left waiting.
TEST_F(AnimPlayerTest, APlayerThatCannotPlayReportsTrueAndStays)
{
    EXPECT_TRUE(mPlayer.Advance());  // no animation
    mPlayer.SetAnimation(&mFour, true);
    EXPECT_TRUE(mPlayer.Advance());  // not started
    EXPECT_EQ(mPlayer.mPosition, 0);
    cAnimation blank = mFour;
    blank.image = nullptr;
    mPlayer.SetAnimation(&blank, true);
    mPlayer.Start(0, true, false);
    EXPECT_TRUE(mPlayer.Advance());
    EXPECT_EQ(mPlayer.mPosition, 0);
}

// Two frames of a 64 x 128 strip, the frame at (-10, -30), the box at
// (-20, -25) and 40 x 50.
cAnimation TwoFramesWithABox(PlainImage& strip)
{
    cAnimation a;
    a.frames = 2;
    a.image = &strip;
    a.frameOffset[0] = -10;
    a.frameOffset[1] = -30;
    a.box[0] = -20;
    a.box[1] = -25;
    a.box[2] = 40;
    a.box[3] = 50;
    return a;
}

TEST_F(AnimPlayerTest, MirroringReflectsTheFrameAboutTheBox)
{
    // The image is 128 high and split into two frames, so each frame is 64 x 64.
    PlainImage strip(64, 128);
    cAnimation a = TwoFramesWithABox(strip);
    mPlayer.SetAnimation(&a, true);
    float offset[2];
    float size[2];
    // The 99s are marks: a box value the call failed to write would show up in the comparisons.
    float boxOffset[2] = {99, 99};
    float boxSize[2] = {99, 99};
    ASSERT_TRUE(mPlayer.GetFrameGeometry(offset, size, boxOffset, boxSize, false));
    EXPECT_EQ(offset[0], -10);
    EXPECT_EQ(size[1], 64);  // 128 high in the animation's two frames
    EXPECT_EQ(boxOffset[0], -20);  // without the box flag the box is the animation's, unscaled
    EXPECT_EQ(boxSize[1], 50);

    mPlayer.mFlags = kAnimMirrorX;
    mPlayer.mScale[0] = 2;
    ASSERT_TRUE(mPlayer.GetFrameGeometry(offset, size, boxOffset, boxSize, true));
    // The frame spans -10 to 54 and the box -20 to 20, so the frame sticks out 34 past the box's
    // right edge. Mirrored, it sticks out 34 past the left edge: -20 - 34 = -54. The scale is
    // applied after the mirroring, giving -108.
    EXPECT_EQ(offset[0], 2 * (-20 - ((-10 + 64) - (-20 + 40))));  // 2 x -54
    EXPECT_EQ(offset[1], -30);
    EXPECT_EQ(size[0], 128);
    EXPECT_EQ(boxOffset[0], -40);
    EXPECT_EQ(boxSize[0], 80);
    EXPECT_EQ(boxSize[1], 50);

    // With no animation set there is no geometry to give, and the call returns false.
    cAnimPlayer idle;
    EXPECT_FALSE(idle.GetFrameGeometry(offset, size, boxOffset, boxSize, true));
}

// The box is written in both cases; withBox only decides whether the
// player's scale applies to it. The frame is always scaled.
TEST_F(AnimPlayerTest, FrameGeometryWritesTheBoxScaledOnlyWithTheBoxFlag)
{
    PlainImage strip(64, 128);
    cAnimation a = TwoFramesWithABox(strip);
    mPlayer.SetAnimation(&a, true);
    // Different scales on the two axes show a mix-up between them: the 64 x 64 frame becomes 128 x
    // 192.
    mPlayer.mScale[0] = 2;
    mPlayer.mScale[1] = 3;
    struct Case {
        bool withBox;
        float boxOffset[2];
        float boxSize[2];
    };
    const Case cases[] = {
        {false, {-20, -25}, {40, 50}},
        {true, {-40, -75}, {80, 150}},
    };
    for (const Case& c : cases) {
        float offset[2] = {};
        float size[2] = {};
        float boxOffset[2] = {99, 99};
        float boxSize[2] = {99, 99};
        ASSERT_TRUE(mPlayer.GetFrameGeometry(offset, size, boxOffset, boxSize, c.withBox));
        EXPECT_EQ(offset[0], -20);
        EXPECT_EQ(offset[1], -90);
        EXPECT_EQ(size[0], 128);
        EXPECT_EQ(size[1], 192);
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_EQ(boxOffset[axis], c.boxOffset[axis]) << "withBox " << c.withBox << " axis " << axis;
            EXPECT_EQ(boxSize[axis], c.boxSize[axis]) << "withBox " << c.withBox << " axis " << axis;
        }
    }
    // Callers with no box to fill pass none.
    float offset[2];
    float size[2];
    EXPECT_TRUE(mPlayer.GetFrameGeometry(offset, size, nullptr, nullptr, false));
    EXPECT_EQ(size[0], 128);
}

// --- the animated unit ------------------------------------------------------------------

class ActionUnitTest : public WorldTest {
protected:
    // Both animations share the 64 x 256 strip. The first has four frames of 64 rows, the second
    // two of 128, so a frame's height tells which one is in use.
    void SetUp() override
    {
        WorldTest::SetUp();
        for (cAnimation& a : mTable) {
            a.frames = 4;
            a.time = 40;
            a.image = &mStrip;
            a.box[0] = -8;
            a.box[1] = -16;
            a.box[2] = 16;
            a.box[3] = 32;
            a.frameOffset[0] = -20;
        }
        mTable[1].frames = 2;
        // The table is given after Attach, and the unit points into mTable rather than copying it,
        // so a test may edit an entry later.
        mUnit.Attach(nullptr, nullptr);
        mUnit.SetAnimationTable(mTable, 2);
    }

    PlainImage mStrip{64, 256};
    // Declared before mUnit, so the table and the strip outlive the unit that points at them.
    cAnimation mTable[2];
    cActionUnit mUnit;
};

TEST_F(ActionUnitTest, ConstructionDefaults)
{
    cActionUnit unit;
    EXPECT_EQ(unit.mBoxFromFrame, 1);
    EXPECT_EQ(unit.mPlayer.mAnimation, nullptr);
    EXPECT_EQ(unit.mPlayer.mScale[0], 1.0f);
    EXPECT_EQ(unit.mPlayer.mSpeed, 1.0f);
    EXPECT_EQ(unit.mVelocity[0], 0);
    EXPECT_EQ(unit.mLingerLimit, 0);
    EXPECT_EQ(unit.mClassWord, 0);
}

TEST_F(ActionUnitTest, SetAnimationStartsAndTakesTheFrameGeometry)
{
    EXPECT_TRUE(mUnit.SetAnimation(1, true, false, false));
    EXPECT_EQ(mUnit.mPlayer.mAnimation, &mTable[1]);
    EXPECT_EQ(mUnit.mPlayer.mLength, 2048);
    EXPECT_EQ(mUnit.mBoxOffset[0], -20);
    EXPECT_EQ(mUnit.mSize[1], 128);  // the animation's two frames, not the image's rows
    EXPECT_EQ(mStrip.mNumRows, 1);
    EXPECT_EQ(mUnit.mCollisionOffset[1], -16);
    EXPECT_EQ(mUnit.mCollisionSize[1], 32);
}

TEST_F(ActionUnitTest, SameAnimationIsLeftAloneUnlessForced)
{
    mUnit.SetAnimation(0, true, false, false);
    mUnit.Update();
    mUnit.Update();
    // Two updates of 102 each. Asking for the same animation in the same direction must not move
    // this, or a caller that sets its animation on every tick would never get past the first
    // frame.
    EXPECT_EQ(mUnit.mPlayer.mPosition, 204);
    EXPECT_TRUE(mUnit.SetAnimation(0, true, false, false));  // the loop bit
    EXPECT_EQ(mUnit.mPlayer.mPosition, 204);
    mUnit.SetAnimation(0, true, false, true);
    EXPECT_EQ(mUnit.mPlayer.mPosition, 0);
    mUnit.SetAnimation(0, true, true, false);  // reverse differs: restarts at the last frame
    EXPECT_EQ(mUnit.mPlayer.mPosition, 4095);
}

TEST_F(ActionUnitTest, IndicesOutsideTheTableAreIgnored)
{
    mUnit.SetAnimation(1, true, false, false);
    // Index 2 is the first past the table's two entries. Force does not get round the range check,
    // and a refused call leaves the index and the animation as they were.
    EXPECT_FALSE(mUnit.SetAnimation(2, true, false, true));
    EXPECT_FALSE(mUnit.SetAnimation(255, false, true, true));
    EXPECT_EQ(mUnit.mAnimationIndex, 1);
    EXPECT_EQ(mUnit.mPlayer.mAnimation, &mTable[1]);

    // A unit without a table refuses even index 0.
    cActionUnit bare;
    EXPECT_FALSE(bare.SetAnimation(0, true, false, true));
}

TEST_F(ActionUnitTest, MirroringFollowsTheTemplateAndFacing)
{
    // The template's flags are the lasting record of mirroring. SetAnimation carries them over to
    // the player's flags, which a start clears.
    mUnit.mOwnProto.mFlags = kProtoMirrorY;
    mUnit.SetAnimation(0, true, false, true);
    EXPECT_EQ(mUnit.mPlayer.mFlags & (kAnimMirrorX | kAnimMirrorY), kAnimMirrorY);
    mUnit.SetFacing(true);
    EXPECT_NE(mUnit.mOwnProto.mFlags & kProtoMirrorX, 0);
    EXPECT_NE(mUnit.mPlayer.mFlags & kAnimMirrorX, 0);
    // Frame 64 wide at -20 about the box -8..8: -8 - ((-20 + 64) - 8) = -44.
    EXPECT_EQ(mUnit.mBoxOffset[0], -44);
    // A mark to tell whether the geometry is worked out again: it stays 0 if SetFacing returns
    // early, and would go back to -44 if it did not.
    mUnit.mBoxOffset[0] = 0;
    mUnit.SetFacing(true);  // already facing that way: nothing
    EXPECT_EQ(mUnit.mBoxOffset[0], 0);
    mUnit.SetFacing(false);
    EXPECT_EQ(mUnit.mOwnProto.mFlags & kProtoMirrorX, 0);
    EXPECT_EQ(mUnit.mBoxOffset[0], -20);
}

TEST_F(ActionUnitTest, SpeedChangesTheStepButNotThePosition)
{
    mUnit.SetAnimation(0, true, false, false);
    mUnit.Update();
    mUnit.SetAnimSpeed(2.0f);
    // Double the duration halves the step from 102 to 51 at once, while the position stays at 102,
    // so the picture does not jump. The next update gives 153.
    EXPECT_EQ(mUnit.mPlayer.mStep, 51);
    EXPECT_EQ(mUnit.mPlayer.mPosition, 102);
    mUnit.Update();
    EXPECT_EQ(mUnit.mPlayer.mPosition, 153);
    mUnit.SetAnimScale(0.5f);
    EXPECT_EQ(mUnit.mSize[0], 32);
    EXPECT_EQ(mUnit.mCollisionSize[1], 16);
}

TEST_F(ActionUnitTest, NewTableKeepsThePhaseOfTheCurrentIndex)
{
    mUnit.SetAnimation(0, true, false, false);
    mUnit.mPlayer.mPosition = 2048;
    // A table of one entry with twice the frames: index 0 is still valid, and position 2048 of
    // 4096 becomes 4096 of 8192.
    cAnimation other[1] = {mTable[0]};
    other[0].frames = 8;
    mUnit.SetAnimationTable(other, 1);
    EXPECT_EQ(mUnit.mPlayer.mAnimation, &other[0]);
    EXPECT_EQ(mUnit.mPlayer.mPosition, 4096);
}

TEST_F(ActionUnitTest, DrawsTheCurrentFrameUnturned)
{
    ResetCameraGlobals();
    LevelFrame frame;
    mUnit.SetAnimation(0, true, false, false);
    // Five past the start of frame 2. The fraction must not reach the texture coordinates, which
    // stay on frame edges at 2/4 and 3/4.
    mUnit.mPlayer.mPosition = 2 * 1024 + 5;
    // An angle that would move the corners if drawing used it.
    mUnit.mAngle = 45;
    mUnit.mPosition[0] = 100;
    mUnit.Draw();
    const auto& v = frame.mTarget.mQuads.at(0).vertices;
    EXPECT_EQ(v[0].mX, 80);  // 100 - 20, no rotation
    EXPECT_EQ(v[0].mY, 0);
    EXPECT_EQ(v[1].mX, 144);
    EXPECT_EQ(v[0].mV, 0.5f);  // frame 2 of 4
    EXPECT_EQ(v[2].mV, 0.75f);

    // Without an image Draw adds no quad, so the count stays at the one from before.
    mTable[0].image = nullptr;
    mUnit.Draw();
    EXPECT_EQ(frame.mTarget.mQuads.size(), 1u);
}

// --- animations from INI sections ------------------------------------------------------------

class LoadAnimationTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The layout matters to the tests: the indented "bbys" is still read, "time=" is followed
        // directly by "frames=4", and the last "bbx=" has no newline after it.
        testutil::MakeFile(mPath, "[default]\n"
                                  "time=400\n"
                                  "bbx=-3\n"
                                  "sprx=7\n"
                                  "[walk]\n"
                                  "name=walk.png\n"
                                  "frames=4\n"
                                  "bbx=5\n"
                                  "   bbys=30\n"
                                  "[odd]\n"
                                  "time=\n"
                                  "frames=4\n"
                                  "bby =9\n"
                                  "[tail]\n"
                                  "bbx=");
    }

    testutil::TempFolder mFolder;
    std::string mPath = mFolder / "unit.ini";
};

TEST_F(LoadAnimationTest, MissingKeysComeFromTheDefaultSection)
{
    // Put into the image cache under the name the section gives, so the loader finds this image
    // and the test can compare pointers.
    PlainImage* image = AddCachedImage("walk.png", 32, 128);
    cAnimation a;
    LoadAnimation(mPath.c_str(), &a, "walk");
    EXPECT_EQ(a.image, image);
    EXPECT_EQ(image->mNumRows, 1);  // the frame count stays with the animation
    EXPECT_EQ(a.frames, 4);
    EXPECT_EQ(a.time, 40);  // 400 ms from "default"
    // The section's own 5 wins over the -3 in "default".
    EXPECT_EQ(a.box[0], 5);
    EXPECT_EQ(a.box[1], 0);  // nowhere
    EXPECT_EQ(a.box[3], 30);
    EXPECT_EQ(a.frameOffset[0], 7);
    EXPECT_EQ(a.reverse, 0);
}

TEST_F(LoadAnimationTest, PinnedReaderRulesReachTheAnimation)
{
    cAnimation a;
    LoadAnimation(mPath.c_str(), &a, "odd");
    // "time=" takes the next line's text "frames=4", which reads as 0: the
    // key exists, so "default" is not asked.
    EXPECT_EQ(a.time, 0);
    EXPECT_EQ(a.frames, 4);
    // "bby =9" is not the key bby.
    EXPECT_EQ(a.box[1], 0);
    EXPECT_EQ(a.image, nullptr);
    // An empty value at the end of the file falls back to "default".
    EXPECT_EQ(ReadAnimationInt("tail", "bbx", mPath.c_str()), -3);
    EXPECT_EQ(ReadAnimationInt("nosuch", "sprx", mPath.c_str()), 7);
    EXPECT_EQ(ReadAnimationInt("nosuch", "nokey", mPath.c_str()), 0);
}


// --- values no field of an animation can hold ---------------------------------------------------

struct AbsurdAnimationValue {
    const char* key;
    const char* text;
    // The range is that of a signed 16-bit number, with sizes, frames and time also held at 0 from
    // below. Time is limited in milliseconds before the division by 10: 32767 / 10 = 3276.
    int32_t expected;  // what the animation holds
    bool logged;
};

class AbsurdAnimationValueTest : public WorldTest, public ::testing::WithParamInterface<AbsurdAnimationValue> {
protected:
    testutil::TempFolder mFolder;
    std::string mPath = mFolder / "cat.ini";
};

int32_t FieldOf(const cAnimation& a, const std::string& key)
{
    if (key == "bbx") return a.box[0];
    if (key == "bby") return a.box[1];
    if (key == "bbxs") return a.box[2];
    if (key == "bbys") return a.box[3];
    if (key == "frames") return a.frames;
    if (key == "time") return a.time;
    if (key == "sprx") return a.frameOffset[0];
    // Outside the range of every field, so a key missing from this list fails the comparison.
    return -999999;
}

TEST_P(AbsurdAnimationValueTest, IsHeldToTheFieldsRangeWithOneLogLine)
{
    const AbsurdAnimationValue& c = GetParam();
    testutil::MakeFile(mPath, std::string("[stand]\n") + c.key + "=" + c.text + "\n");
    // The log line is expected with this variable set. It is set just before loading and removed
    // right after, so that later tests in the same process do not inherit it.
    setenv("CATGAME_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    cAnimation a;
    LoadAnimation(mPath.c_str(), &a, "stand");
    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("CATGAME_DEBUG");
    EXPECT_EQ(FieldOf(a, c.key), c.expected);
    if (c.logged) {
        // One newline means one line of log, and that line has to name the file, the section, the
        // key and the text as written, so the bad entry can be found.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(mPath), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("[stand] ") + c.key + "=" + c.text), std::string::npos) << log;
    } else {
        EXPECT_EQ(log, "");
    }
}

const AbsurdAnimationValue kAbsurdAnimationValues[] = {
    {"bbxs", "-40", 0, true},
    {"bbys", "-32768", 0, true},
    {"bbxs", "99999999", 32767, true},
    {"frames", "-4", 0, true},
    {"time", "-400", 0, true},
    {"time", "400000", 3276, true},    // 32767 ms
    {"sprx", "40000", 32767, true},    // held, not wrapped to -25536
    {"bbx", "-40000", -32768, true},
    // What the reader takes as written stays: a negative box offset, a
    // number read as far as it is a whole number.
    {"bbx", "-20", -20, false},
    {"bbys", "1e30", 1, false},
    {"bbys", "48", 48, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, AbsurdAnimationValueTest, ::testing::ValuesIn(kAbsurdAnimationValues),
                         [](const auto& param) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique. Signs become underscores, and the index keeps names
                             // apart that would then be equal: bbx with -20 becomes bbx__20_8.
                             std::string name = std::string(param.param.key) + "_" + param.param.text;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + std::to_string(param.index);
                         });

} // namespace
