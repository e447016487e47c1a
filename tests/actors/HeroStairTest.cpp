// The cat on hanging stairs: taking hold by stair kind, climbing, the
// bridge's sag, sliding down a slope, swinging and pumping on a rope
// ladder, letting go, and bending the stair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/Stair.h"
#include "actors/hero/Hero.h"
#include "tests/actors/TestLevel.h"
#include "tools/AnimationStrip.h"
#include "world/objects/Folder.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

constexpr const char* kStairRopeImage = "data\\objects\\stair\\rope.tga";
// Two independent bits make four kinds: hanging or laid across, fixed or free. kHanging alone is
// the rope ladder, neither bit is the loose bridge, and kFixed alone is the fixed bridge used in
// the first test.
constexpr uint16_t kLadder = cHeroStair::kHanging | cHeroStair::kFixed;
constexpr uint16_t kRope = cHeroStair::kHanging;
constexpr uint16_t kBridge = 0;
constexpr float kStairPi = 3.1415927f;

// Builds stairs and puts the cat into a chosen state by hand, so that a test can call one stair
// method without running ticks. The tests here add their stairs first, then call Start, and then
// Seat the cat or set its ride themselves.
class HeroStairTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        WriteHeroData();
        // The strip must be on disk before AddStair runs, since each segment it adds names this
        // image.
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kStairRopeImage, 1));
        // The floor lies at y = 0 and y grows downwards, so the stairs, with their negative
        // heights, are above it.
        SetLines({{-1000, 0, 1000, 0, 0}});
    }

    uint16_t AddFolder()
    {
        ObjectSpec spec;
        spec.type = kFolderType;
        AddObject(spec);
        // The count after the add serves as the folder's index, so indices start from 1.
        return static_cast<uint16_t>(mLevel->mObjects.count);
    }

    // A stair whose segments' 10 x 10 boxes are centred on the points.
    std::vector<cStair*> AddStair(const std::vector<std::pair<float, float>>& points, uint16_t flags)
    {
        // The folder comes first because the segments need its index as their parent. Each call
        // makes a new one, which keeps two stairs apart even when they are of the same kind.
        const uint16_t folder = AddFolder();
        std::vector<cStair*> segments;
        for (const auto& point : points) {
            ObjectSpec spec;
            spec.type = cStair::kTypeId;
            spec.flags = kProtoUpdated | kProtoSolid;
            spec.image = kStairRopeImage;
            spec.frameCount = 1;
            spec.position[0] = point.first;
            spec.position[1] = point.second;
            // An offset of minus half the size centres the box: a segment at (0, -200) covers -5
            // to 5 across and -205 to -195 down.
            spec.boxOffset[0] = spec.boxOffset[1] = -5.0f;
            spec.size[0] = spec.size[1] = 10.0f;
            spec.parentIndex = folder;
            spec.properties.Byte(100, (flags & cHeroStair::kFixed) != 0 ? 1 : 0)
                .Byte(101, (flags & cHeroStair::kHanging) != 0 ? 1 : 0);
            segments.push_back(dynamic_cast<cStair*>(AddObject(spec)));
            // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and
            // this function returns a vector.
            EXPECT_NE(segments.back(), nullptr);
            // Touched over its drawn box.
            segments.back()->mCollisionOffset[0] = segments.back()->mCollisionOffset[1] = -5.0f;
            segments.back()->mCollisionSize[0] = segments.back()->mCollisionSize[1] = 10.0f;
        }
        return segments;
    }

    // A vertical stair of n segments 20 apart hanging from (x, top).
    std::vector<cStair*> AddHanging(float x, float top, int n, uint16_t flags)
    {
        std::vector<std::pair<float, float>> points;
        // Four segments from -200 end at -140. The path is 20 x (n - 1) long, so the stairs of
        // eight used below measure 140.
        for (int k = 0; k < n; ++k)
            points.push_back({x, top + 20.0f * static_cast<float>(k)});
        return AddStair(points, flags);
    }

    void Start(float heroX = -500.0f)
    {
        // The default start is far to the left of the stairs, so the cat doesn't touch one while
        // the respawn float is finished.
        AddHero(heroX, 0.0f);
        StartLevel();
        FinishRespawn();
    }

    // The cat holding the segment with its box top (hanging stairs) or its
    // hands (bridges) at the point, seated.
    void Seat(cStair* segment, float x, float holdY)
    {
        mHero->mPosition[0] = x;
        // The box top is 40 above the position, so a hold at -250 puts the position at -210.
        mHero->mPosition[1] = holdY + 40.0f;
        // The ride has to be set before StairHoldPoint is called, since the hold is worked out on
        // the stair of that segment.
        mHero->mRide = segment;
        mHero->mRideHeld = 1;
        // At rest, so that a velocity seen later comes from the stair step under test and not from
        // the row before.
        mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
        float hold[2];
        mHero->StairHoldPoint(hold);
        mHero->SeatOnStair();
        // The hold point is given as the place for the cat's position, not for its hands, so it
        // can be copied straight in.
        mHero->mPosition[0] = hold[0];
        mHero->mPosition[1] = hold[1];
        mHero->mAirborne = 1;
    }

    // The controls as one tick's resolve leaves them.
    void Controls(int8_t x, int8_t y, uint8_t jump = 0, uint8_t action = 0)
    {
        // The old values move to the previous fields before the new ones are written. Calling with
        // jump 0 and then jump 1 therefore looks like a fresh press, while two calls with jump 1
        // look like a held key.
        cHeroControls& c = mHero->mControls;
        c.previousX = c.x;
        c.previousY = c.y;
        c.previousJump = c.jump;
        c.previousAction = c.action;
        c.previousKeyboardX = c.keyboardX;
        c.x = c.keyboardX = x;
        c.y = y;
        c.jump = jump;
        c.action = action;
    }
};

} // namespace

TEST_F(HeroStairTest, TakingHoldDependsOnTheKindOfStairAndWhereTheCatIs)
{
    auto ladder = AddHanging(0, -200, 4, kLadder);
    auto rope = AddHanging(100, -200, 4, kRope);
    auto bridge = AddStair({{200, -100}, {250, -100}, {300, -100}}, kBridge);
    auto fixedBridge = AddStair({{400, -100}, {450, -100}, {500, -100}}, cHeroStair::kFixed);
    Start();
    // The candidate stands for a segment the cat touches but doesn't hold yet. lastLeft is the
    // segment it last let go of; the "just left" rows name a different segment of the same stair,
    // so the whole stair must be refused, not just that segment.
    struct Row {
        const char* name;
        cStair* candidate;
        bool airborne;
        float velocityY;
        int8_t y;
        bool jump;
        cInstance* lastLeft;
        bool expected;
    };
    // Negative velocity is rising. In the air a hanging stair is refused only while rising with
    // jump held or when just left, whereas a bridge needs a falling cat. From the ground only the
    // ladder is taken, with down pressed and not by its last segment, below which there is nothing
    // to climb.
    const Row rows[] = {
        {"rope from the air", rope[1], true, -1.0f, 0, false, nullptr, true},
        {"ladder from the air", ladder[1], true, -1.0f, 0, false, nullptr, true},
        {"rope just left", rope[1], true, 1.0f, 0, false, rope[2], false},
        {"rope while rising with jump held", rope[1], true, -1.0f, 0, true, nullptr, false},
        {"rope while falling with jump held", rope[1], true, 1.0f, 0, true, nullptr, true},
        {"bridge while falling", bridge[1], true, 0.5f, 0, false, nullptr, true},
        {"bridge while rising", bridge[1], true, -0.5f, 0, false, nullptr, false},
        {"bridge just left", bridge[1], true, 0.5f, 0, false, bridge[0], false},
        {"fixed bridge while falling", fixedBridge[1], true, 0.5f, 0, false, nullptr, true},
        {"ladder from the ground with down", ladder[1], false, 0.0f, 1, false, nullptr, true},
        {"ladder from the ground without down", ladder[1], false, 0.0f, 0, false, nullptr, false},
        {"ladder's last segment from the ground", ladder[3], false, 0.0f, 1, false, nullptr, false},
        {"ladder just left from the ground", ladder[1], false, 0.0f, 1, false, ladder[0], false},
        {"rope from the ground", rope[1], false, 0.0f, 1, false, nullptr, false},
        {"bridge from the ground", bridge[1], false, 0.0f, 1, false, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mHero->mRide = row.candidate;
        mHero->mRideHeld = 0;
        mHero->mAirborne = row.airborne ? 1 : 0;
        mHero->mVelocity[1] = row.velocityY;
        mHero->mLastRideLeft = row.lastLeft;
        Controls(0, row.y, row.jump ? 1 : 0);
        EXPECT_EQ(mHero->CanMountStair(), row.expected);
    }
    // Held already, or during the end of a life: never.
    mHero->mRide = rope[1];
    // This is the state of the accepted "rope from the air" row, so each refusal below is due to
    // the one field changed for it.
    mHero->mAirborne = 1;
    mHero->mLastRideLeft = nullptr;
    Controls(0, 0);
    mHero->mRideHeld = 1;
    EXPECT_FALSE(mHero->CanMountStair());
    // Released again, or the next check would pass because of the hold and say nothing about
    // mDeathState.
    mHero->mRideHeld = 0;
    mHero->mDeathState = 1;
    EXPECT_FALSE(mHero->CanMountStair());
}

TEST_F(HeroStairTest, FallingOntoARopeLadderTheCatTakesHoldAndHangsFromIt)
{
    auto rope = AddHanging(0, -300, 6, kRope);
    Start(-10.0f);
    // Falling beside the rope's top, its hands 5 right of it.
    mHero->mPosition[0] = 5.0f;
    // The hands are at -290, 10 below the anchor and between the first two segments.
    mHero->mPosition[1] = -250.0f;
    mHero->mAirborne = 1;
    mHero->mGroundlessTicks = 10;
    mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
    int ticks = 0;
    // The limit of 60 ticks turns a missed rope into a failed assertion that prints the tick
    // count, instead of an endless loop.
    while (mHero->mRideHeld == 0 && ticks < 60) {
        Tick(1);



        ++ticks;
    }
    ASSERT_EQ(mHero->mRideHeld, 1) << ticks;
    ASSERT_NE(mHero->mRide, nullptr);
    // Which segment gets caught depends on the fall, so the shared folder is compared rather than
    // the segment.
    EXPECT_EQ(mHero->mRide->mParent, rope[0]->mParent);
    Tick(2);
    EXPECT_TRUE(mHero->IsOnStair());
    // The line bit is off while the cat is on the stair; letting go sets it again, as a later test
    // checks.
    EXPECT_EQ(mHero->mTouchMask & 0x40, 0);
    EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimVRope);
    // The hands are on the rope, which hangs nearly straight below its anchor.
    EXPECT_NEAR(mHero->mPosition[0], 0.0f, 3.0f);
    EXPECT_NEAR(mHero->HoldPointY(), -300.0f + mHero->mHoldDistance, 3.0f);
}

TEST_F(HeroStairTest, ClimbingMovesOneAndAHalfAndOneAnimationStepPerTick)
{
    auto ladder = AddHanging(0, -300, 8, kLadder);
    Start();
    Seat(ladder[2], 0.0f, -250.0f);
    // The hold distance runs along the path from the top, whichever segment was given: from -300
    // down to -250 is 50, though ladder[2] itself is at 40.
    ASSERT_FLOAT_EQ(mHero->mHoldDistance, 50.0f);
    struct Row {
        const char* name;
        int8_t y;
        float distance;
        int32_t frameSteps;
    };
    const Row rows[] = {{"down", 1, 51.5f, 1}, {"up", -1, 48.5f, 1}, {"still", 0, 50.0f, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Seated anew for each row, so every climb starts from 50 and not from where the last row
        // ended.
        Seat(ladder[2], 0.0f, -250.0f);
        mHero->SetAnimation(kHeroAnimStair, true, false, true);
        const int32_t before = mHero->mPlayer.mPosition;
        Controls(0, row.y);
        ASSERT_TRUE(mHero->UpdateStair());
        EXPECT_FLOAT_EQ(mHero->mHoldDistance, row.distance);
        EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimStair);
        // The animation doesn't play by itself on a stair; climbing moves it by hand, so it stands
        // still when the cat does.
        EXPECT_EQ(mHero->mPlayer.mFlags & kAnimPlaying, 0);
        // This reduces the change to moved or not moved, so climbing up passes whichever way the
        // frames run.
        EXPECT_EQ((mHero->mPlayer.mPosition - before) != 0 ? 1 : 0, row.frameSteps);
        // The velocity puts the hands on the new point of the ladder.
        EXPECT_NEAR(mHero->mPosition[1] + mHero->mVelocity[1] - 40.0f, -300.0f + row.distance, 1e-3);
        EXPECT_NEAR(mHero->mVelocity[0], 0.0f, 1e-5);
    }
    // Counted over the three rows together: as many sounds as there are rows that climb.
    EXPECT_EQ(CountSound("HERO_STAIR"), 2);
    // Climbing through the level: down three ticks.
    Seat(ladder[2], 0.0f, -250.0f);
    Key(kKeyDown, true);
    Tick(3);
    EXPECT_NEAR(mHero->mHoldDistance, 54.5f, 1e-3);
    EXPECT_NEAR(mHero->mPosition[1] - 40.0f, -300.0f + 54.5f, 1e-3);
}

TEST_F(HeroStairTest, ABridgeSagsUnderTheCatAtMostThirtyAtTheMiddleAndNotAtTheEnds)
{
    auto bridge = AddStair({{0, -100}, {50, -100}, {100, -100}, {150, -100}, {200, -100}}, kBridge);
    Start();
    struct Row {
        float x;
        float sag;
    };
    // The sag grows evenly from either end to the middle: at x = 50, halfway there, it is 30 x 50
    // / 100 = 15.
    const Row rows[] = {{0, 0}, {50, 15}, {100, 30}, {150, 15}, {200, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        // The same middle segment is given for every x, so the hold must come from the cat's place
        // along the whole bridge.
        Seat(bridge[2], row.x, -100.0f);
        // On a bridge the hands reach 15 above the box top, so they are 55 above the position
        // rather than 40.
        EXPECT_FLOAT_EQ(mHero->mHoldOffset, -15.0f);
        EXPECT_FLOAT_EQ(mHero->mPathLength, 200.0f);
        Controls(0, 0);
        ASSERT_TRUE(mHero->UpdateStair());
        const float handsAfter = mHero->HoldPointY() + mHero->mVelocity[1];
        EXPECT_NEAR(handsAfter, -100.0f + row.sag, 1e-4);
        EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimHRope);
    }
    // Off either end the cat lets go.
    Seat(bridge[2], 100.0f, -100.0f);
    // The last segment is at 200, so this is half a pixel past the path. UpdateStair reports a
    // lost hold by returning false.
    mHero->mPosition[0] = 200.5f;
    EXPECT_FALSE(mHero->UpdateStair());
    // Walking: 1.5 a tick, facing the move.
    Seat(bridge[2], 100.0f, -100.0f);
    Controls(-1, 0);
    ASSERT_TRUE(mHero->UpdateStair());
    EXPECT_FLOAT_EQ(mHero->mHoldDistance, 98.5f);
    EXPECT_EQ(mHero->mFacing, 1);
    EXPECT_NEAR(mHero->mVelocity[0], -1.5f, 1e-5);
}

TEST_F(HeroStairTest, OnASlopedBridgeTheCatSlidesDownFasterAndFaster)
{
    // Down to the right: slope 0.5.
    auto bridge = AddStair({{0, -200}, {100, -150}, {200, -100}}, kBridge);
    Start();
    Seat(bridge[1], 100.0f, -150.0f);
    // The bridge drops 50 for every 100 across. A positive slope means down to the right, as y
    // grows downwards.
    ASSERT_FLOAT_EQ(bridge[1]->mSlope, 0.5f);
    float previous = mHero->mHoldDistance;
    // The speed gains 0.05 a tick and is then the distance moved in that tick: 0.05, 0.10 and
    // 0.15, or 0.30 after three ticks.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        Controls(0, 0);
        ASSERT_TRUE(mHero->UpdateStair());
        EXPECT_NEAR(mHero->mSwingSpeed, 0.05f * static_cast<float>(k), 1e-5);
        EXPECT_NEAR(mHero->mHoldDistance - previous, 0.05f * static_cast<float>(k), 1e-4);
        EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimDRope);
        previous = mHero->mHoldDistance;
        // Nothing integrates here, so the step is added by hand; otherwise the next update would
        // start from the old place.
        mHero->mPosition[0] += mHero->mVelocity[0];
    }
    // The slide speed is limited to 5.
    mHero->mSwingSpeed = 4.99f;
    Controls(0, 0);
    ASSERT_TRUE(mHero->UpdateStair());
    EXPECT_FLOAT_EQ(mHero->mSwingSpeed, 5.0f);
}

TEST_F(HeroStairTest, PumpingARopeLadderSwingsItAndTheSwingDiesDown)
{
    auto rope = AddHanging(0, -300, 8, kRope);
    Start();
    Seat(rope[4], 0.0f, -220.0f);
    ASSERT_FLOAT_EQ(mHero->mHoldDistance, 80.0f);
    ASSERT_FLOAT_EQ(mHero->mPathLength, 140.0f);
    // A new press pumps with full strength far down a long rope.
    Controls(1, 0);
    // A pump needs a direction that differs from the last input. Setting 0 here makes the right
    // key a new press; setting 1 further down makes it a held one.
    mHero->mLastInputX = 0;
    ASSERT_TRUE(mHero->UpdateStair());
    EXPECT_NEAR(mHero->mSwingDrive, 0.02f, 1e-6);
    // The rope hangs straight and at rest, so the drive is all that adds speed: 0.014 x 0.02 =
    // 0.00028.
    EXPECT_NEAR(mHero->mSwingSpeed, 0.014f * 0.02f, 1e-7);
    // Held, the key no longer pumps: the drive only decays.
    mHero->mLastInputX = 1;
    const float drive = mHero->mSwingDrive;
    Controls(1, 0);
    ASSERT_TRUE(mHero->UpdateStair());
    EXPECT_LT(mHero->mSwingDrive, drive);
    // Higher up the pump is weaker: the square root of the share of 50.
    Seat(rope[1], 0.0f, -287.5f);
    // Cleared so that the drive checked below is this one pump's, without what the earlier ones
    // left.
    mHero->mSwingDrive = mHero->mSwingSpeed = 0.0f;
    ASSERT_FLOAT_EQ(mHero->mHoldDistance, 12.5f);
    Controls(-1, 0);
    mHero->mLastInputX = 0;
    ASSERT_TRUE(mHero->UpdateStair());
    // 12.5 is a quarter of 50 and its square root is 0.5, so the pump has half strength. The sign
    // follows the key, here left.
    EXPECT_NEAR(mHero->mSwingDrive, -0.02f * 0.5f, 1e-6);

    // Left alone in the level, a swing dies down, slowly.
    Seat(rope[4], 0.0f, -220.0f);
    mHero->mSwingSpeed = 0.05f;
    float peak = 0.0f;
    for (int k = 0; k < 300; ++k) {
        Tick(1);
        // The largest size of the angle over many ticks is used, because a single reading could
        // catch the rope passing straight down and give almost zero.
        peak = std::max(peak, std::fabs(mHero->mSwingAngle));
    }
    for (int k = 300; k < 2500; ++k)
        Tick(1);
    ASSERT_TRUE(mHero->IsOnStair());
    float late = 0.0f;
    // As many ticks as the first measurement, so the two peaks can be compared.
    for (int k = 2500; k < 2800; ++k) {
        Tick(1);
        late = std::max(late, std::fabs(mHero->mSwingAngle));
    }
    // The lower bound proves that the rope really swung, and the upper one that it stayed below
    // level with its anchor.
    EXPECT_GT(peak, 0.5f);
    EXPECT_LT(peak, kStairPi / 2.0f);
    EXPECT_LT(late, peak * 0.6f);
}

// At the anchor the rope has no direction: a still cat there climbs down
// straight under it, the rope hanging, not stretched out sideways.
TEST_F(HeroStairTest, ClimbingDownFromARopesAnchorGoesStraightDown)
{
    auto rope = AddHanging(0, -300, 8, kRope);
    Start();
    Seat(rope[0], 0.0f, -300.0f);
    ASSERT_LE(mHero->mHoldDistance, 0.1f);
    Key(kKeyDown, true);
    // Forty ticks at 1.5 come to about 60, enough to pass the 50 checked at the end.
    for (int k = 1; k <= 40; ++k) {
        Tick(1);
        ASSERT_TRUE(mHero->IsOnStair()) << "tick " << k;
        EXPECT_NEAR(mHero->mPosition[0], 0.0f, 1.0f) << "tick " << k;
        EXPECT_NEAR(mHero->mSwingAngle, 0.0f, 0.01f) << "tick " << k;
        // Stops at the first bad tick, so a failure isn't repeated for all the ticks after it.
        if (HasFailure())
            return;
    }
    EXPECT_NEAR(mHero->HoldPointY(), -300.0f + mHero->mHoldDistance, 1.0f);
    EXPECT_GT(mHero->mHoldDistance, 50.0f);
}

TEST_F(HeroStairTest, ARunCarriesIntoTheSwing)
{
    auto rope = AddHanging(0, -300, 8, kRope);
    Start();
    struct Row {
        const char* name;
        float runX;
        float speed;
    };
    // At the angle of the hold below the anchor (0 here) the whole run goes
    // into the swing: 2 x run / path length.
    const Row rows[] = {{"running right", 3.0f, 2.0f * 3.0f / 140.0f}, {"standing", 0.0f, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set by hand instead of through Seat, which would zero the velocity and with it the run
        // being tested.
        mHero->mRide = rope[4];
        mHero->mRideHeld = 0;
        mHero->mPosition[0] = 0.0f;
        mHero->mPosition[1] = -180.0f;
        mHero->mVelocity[0] = row.runX;
        float hold[2];
        // Must come before StartRopeSwing, because it works out the path length that the swing
        // speed is divided by.
        mHero->StairHoldPoint(hold);
        mHero->StartRopeSwing(hold);
        EXPECT_NEAR(mHero->mSwingAngle, 0.0f, 1e-6);
        EXPECT_NEAR(mHero->mSwingSpeed, row.speed, 1e-6);
    }
}

TEST_F(HeroStairTest, ARopeWhoseEndsMeetNeitherSwingsFromARunNorPumps)
{
    // Every segment at one point: the path has no length.
    auto rope = AddStair({{0, -200}, {0, -200}, {0, -200}}, kRope);
    Start();
    mHero->mRide = rope[1];
    mHero->mPosition[0] = 0.0f;
    mHero->mPosition[1] = -160.0f;
    mHero->mVelocity[0] = 3.0f;
    float hold[2];
    mHero->StairHoldPoint(hold);
    ASSERT_EQ(mHero->mPathLength, 0.0f);
    // With a hold distance above zero, the missing path length is the only thing left to stop 2 x
    // 3 / 0 from becoming infinite.
    mHero->mHoldDistance = 1.0f;  // as if the projection had found some
    mHero->StartRopeSwing(hold);
    EXPECT_EQ(mHero->mSwingSpeed, 0.0f);
    mHero->mRideHeld = 1;
    mHero->SeatOnStair();
    Controls(1, 0);
    mHero->mLastInputX = 0;
    mHero->UpdateStair();
    // The return value is ignored, as only the numbers matter here. isfinite rejects infinity as
    // well as the NaN that 0 / 0 would give.
    EXPECT_TRUE(std::isfinite(mHero->mSwingDrive));
    EXPECT_TRUE(std::isfinite(mHero->mSwingSpeed));
    EXPECT_TRUE(std::isfinite(mHero->mVelocity[0]));
}

TEST_F(HeroStairTest, LettingGoByKindAndControlWithItsKnockBack)
{
    auto ladder = AddHanging(0, -300, 8, kLadder);
    auto rope = AddHanging(300, -300, 8, kRope);
    auto bridge = AddStair({{500, -100}, {600, -100}, {700, -100}}, kBridge);
    Start();
    // impulse is the change in velocity expected from letting go, and knockedBack says whether a
    // timed push starts as well.
    struct Row {
        const char* name;
        cStair* stair;
        float x;
        float holdY;
        int8_t inputX, inputY;
        uint8_t jump, action;
        int16_t pointerBelow;
        bool leaves;
        bool knockedBack;
        float impulse[2];
    };
    // The swing speed turned into a sideways velocity at the rope's full length: sin(0.1) x 140 is
    // about 13.98.
    const float swing = std::sin(0.1f) * 140.0f;
    // A jump off adds -3 upwards and starts the push; a plain drop does neither. The swing is
    // carried along by the rope's jump and by both ways off the ladder, but not by the rope's
    // action key or by a bridge. Down and sideways mean climbing and pumping on the rope, so they
    // don't let go there.
    const Row rows[] = {
        {"rope: jump", rope[3], 300, -240, 0, 0, 1, 0, 0, true, true, {swing, -3.0f}},
        {"bridge: jump", bridge[1], 600, -100, 0, 0, 1, 0, 0, true, true, {0.0f, -3.0f}},
        {"bridge: jump with the pointer below", bridge[1], 600, -100, 0, 0, 1, 0, 5, true, false, {0, 0}},
        {"rope: action", rope[3], 300, -240, 0, 0, 0, 1, 0, true, false, {0, 0}},
        {"bridge: up", bridge[1], 600, -100, 0, -1, 0, 0, 0, true, true, {0.0f, -3.0f}},
        {"bridge: down", bridge[1], 600, -100, 0, 1, 0, 0, 0, true, false, {0, 0}},
        {"rope: down climbs", rope[3], 300, -240, 0, 1, 0, 0, 0, false, false, {0, 0}},
        {"ladder: sideways drops with the swing", ladder[3], 0, -240, 1, 0, 0, 0, 0, true, false, {swing, 0}},
        {"ladder: sideways with up jumps", ladder[3], 0, -240, 1, -1, 0, 0, 0, true, true, {swing, -3.0f}},
        {"rope: sideways pumps", rope[3], 300, -240, 1, 0, 0, 0, 0, false, false, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Seat(row.stair, row.x, row.holdY);
        // Set for the bridges too, whose expected sideways impulse of 0 shows that they ignore it.
        mHero->mSwingSpeed = 0.1f;
        mHero->mPathLength = row.stair->mFlags != kBridge ? 140.0f : mHero->mPathLength;
        // A row with a knock-back leaves ticks behind, which the next row would take for its own.
        mHero->mPushTicksLeft = 0;
        mHero->mPointerFromHero[1] = row.pointerBelow;
        // Everything is released first, so that the row's keys count as new presses and not as
        // held from the row before.
        Controls(0, 0);
        Controls(row.inputX, row.inputY, row.jump, row.action);
        const float before[2] = {mHero->mVelocity[0], mHero->mVelocity[1]};
        EXPECT_EQ(mHero->CheckLeaveStair(), row.leaves);
        EXPECT_EQ(mHero->mPushTicksLeft != 0, row.knockedBack);
        EXPECT_NEAR(mHero->mVelocity[0] - before[0], row.impulse[0], 1e-4);
        EXPECT_NEAR(mHero->mVelocity[1] - before[1], row.impulse[1], 1e-4);
        if (row.knockedBack) {
            // The timed push is separate from the -3 in the velocity, and it is stronger off a
            // bridge than off a hanging stair.
            EXPECT_FLOAT_EQ(mHero->mPush[1], row.stair->mFlags == kBridge ? -2.0f : -1.7f);
        }
    }
    // Through the driver: the cat lets go, the line bit is back, "HERO_JUMP".
    Seat(rope[3], 300, -240);
    // Emptied so that a jump sound from the rows above can't satisfy the count below.
    PlayedSounds().clear();
    Key(kKeyJump, true);
    Tick(1);
    EXPECT_EQ(mHero->mRideHeld, 0);
    EXPECT_EQ(mHero->mSeated, 0);
    EXPECT_NE(mHero->mTouchMask & 0x40, 0);
    EXPECT_GE(CountSound("HERO_JUMP"), 1);
}

TEST_F(HeroStairTest, TheHeldStairBendsUnderTheCatAndItsSegmentsSkipAStep)
{
    auto rope = AddHanging(0, -300, 6, kRope);
    auto bridge = AddStair({{200, -100}, {250, -100}, {300, -100}, {350, -100}, {400, -100}}, kBridge);
    auto ladder = AddHanging(600, -300, 6, kLadder);
    Start();

    // The rope: straight from the anchor towards the hands, as far as the
    // hold (50) less 2 and one segment past it.
    Seat(rope[2], 0.0f, -250.0f);
    mHero->mPosition[0] = 30.0f;  // hands at (30, -260): 3-4-5 from the anchor
    mHero->mPosition[1] = -220.0f;
    mHero->ShapeRope();
    // The direction to the hands is (30, 40) / 50 = (0.6, 0.8), so each 20 along the rope adds
    // (12, 16). Segments 1 and 2, at 20 and 40, lie within 48; segment 3 is the one past it, and
    // segment 4 stays put. The first entry is the anchor, which the loop leaves out.
    const float expected[4][2] = {{0, -300}, {12, -284}, {24, -268}, {36, -252}};
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rope[k]->mPosition[0], expected[k][0], 1e-3);
        EXPECT_NEAR(rope[k]->mPosition[1], expected[k][1], 1e-3);
        EXPECT_EQ(rope[k]->mSkip, 1);
    }
    EXPECT_EQ(rope[4]->mSkip, 0);
    EXPECT_EQ(rope[4]->mPosition[0], 0.0f);
    // Its own physics leaves the placed segments alone for one step.
    rope[0]->Update();
    EXPECT_NEAR(rope[2]->mPosition[0], 24.0f, 1e-3);
    EXPECT_EQ(rope[2]->mSkip, 0);
    EXPECT_EQ(rope[2]->mVelocity[0], 0.0f);

    // The bridge: two straight lines from the ends to the hands.
    Seat(bridge[1], 275.0f, -100.0f);
    // The position is 55 below the hands on a bridge, 40 for the box and 15 for the hold offset,
    // which makes -25 for hands at -80.
    mHero->mPosition[1] = -100.0f + 15.0f + 40.0f + 20.0f;  // hands 20 below the line
    mHero->ShapeStair();
    // The hands are 75 from the left end and 125 from the right, and each segment takes its share
    // of the 20 from its own side: 50 / 75 gives 13.3, 100 / 125 gives 16 and 50 / 125 gives 8.
    EXPECT_NEAR(bridge[1]->mPosition[1], -100.0f + 20.0f * 50.0f / 75.0f, 1e-3);
    EXPECT_NEAR(bridge[2]->mPosition[1], -100.0f + 20.0f * 100.0f / 125.0f, 1e-3);
    EXPECT_NEAR(bridge[3]->mPosition[1], -100.0f + 20.0f * 50.0f / 125.0f, 1e-3);
    EXPECT_EQ(bridge[0]->mPosition[1], -100.0f);
    EXPECT_EQ(bridge[4]->mPosition[1], -100.0f);
    EXPECT_EQ(bridge[0]->mSkip, 0);
    EXPECT_EQ(bridge[2]->mSkip, 1);
    // Bending a bridge moves its segments up and down only.
    EXPECT_EQ(bridge[2]->mPosition[0], 300.0f);

    // A fixed ladder is never bent by the integration.
    Seat(ladder[2], 630.0f, -250.0f);
    // Called through the integration rather than the shaping method, so the choice of whether to
    // bend this kind at all is tested too.
    mHero->Integrate();
    for (cStair* segment : ladder) {
        EXPECT_EQ(segment->mSkip, 0);
        EXPECT_EQ(segment->mPosition[0], 600.0f);
    }
}

} // namespace actortest
