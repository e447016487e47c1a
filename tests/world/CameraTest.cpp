/*
 * Tests the arithmetic of cCamera: following a target, the springing look-ahead offset, the shake
 * and the clamp to the map. Update moves mPosition toward the target, adds the offset and the
 * shake, and writes the clamped result to the view, leaving mPosition itself unclamped. Init and
 * Follow also carry the result into the level's mCameraCentre and mView. Most tests run a camera
 * without a context, so that a single step can be worked out by hand, while CameraLevelTest
 * supplies a level whose size sets the bounds. A shake draws from the global gRandomSeed, and the
 * tests predict it from a copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "world/Camera.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/RandomSeed.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

// A camera bound to nothing: no level, so no clamping.
class CameraStepTest : public WorldTest {
protected:
    // One step from the origin toward target; the position's change.
    void StepFromOrigin(float targetX, float targetY, float moved[2])
    {
        // A new camera for each call, so no position or velocity carries over from one case to the
        // next.
        cCamera camera;
        const float target[2] = {targetX, targetY};
        float view[2];
        camera.Update(target, view);
        moved[0] = camera.mPosition[0];
        moved[1] = camera.mPosition[1];
        EXPECT_EQ(view[0], camera.mPosition[0]) << "no offset, no shake, no clamp";
        EXPECT_EQ(view[1], camera.mPosition[1]);
    }
};

// Up to a distance of 30 nothing moves. From there to 130 the excess e = |d| - 30 gives a step of
// (e / 100)^2 * e, so 80 gives 12.5. Beyond 130 the step is |d| - 130, so 200 gives 70. The step
// therefore drops from 100 to 1 between the distances 130 and 131.
TEST_F(CameraStepTest, HorizontalFollowHasADeadZoneACurveAndATrailOf130)
{
    struct Case {
        float distance;
        float moved;
    } const cases[] = {
        {0, 0},        {20, 0},      {30, 0},       {-30, 0},
        {80, 12.5f},   {-80, -12.5f},  // (50 / 100)^2 * 50
        {130, 100},    {-130, -100},   // the curve's end: a whole 100 at once
        {131, 1},      {-131, -1},     // past it the camera trails by 130, not 30
        {200, 70},     {-1000, -870},
    };
    for (const auto& c : cases) {
        float moved[2];
        StepFromOrigin(c.distance, 0, moved);
        EXPECT_FLOAT_EQ(moved[0], c.moved) << c.distance;
        EXPECT_EQ(moved[1], 0.0f);
    }
}

// The same form as the horizontal rule with other numbers: e = |d| - 80 and a step of (e / 80)^2 *
// e, then |d| - 80 beyond 160. At 160 both formulas give 80, so there is no drop here.
TEST_F(CameraStepTest, VerticalFollowHasADeadZoneOf80AndTrailsBy80)
{
    struct Case {
        float distance;
        float moved;
    } const cases[] = {
        {50, 0},   {80, 0},      {-80, 0},
        {120, 10}, {-120, -10},  // (40 / 80)^2 * 40
        {160, 80}, {-160, -80},  // continuous at 160
        {200, 120}, {-200, -120},
    };
    for (const auto& c : cases) {
        float moved[2];
        StepFromOrigin(0, c.distance, moved);
        EXPECT_FLOAT_EQ(moved[1], c.moved) << c.distance;
        EXPECT_EQ(moved[0], 0.0f);
    }
}

TEST_F(CameraStepTest, AfterAJumpTheCurveTakesOverFrom130)
{
    cCamera camera;
    const float target[2] = {300, 0};
    float view[2];
    const float expect[] = {170, 270, 270};  // trails by 130, then 100 along the curve, then the dead zone
    // The first step leaves a distance of 300 - 170 = 130, the last one on the curve. The second
    // covers 100 and leaves 30, the edge of the dead zone, where the camera stays.
    for (float x : expect) {
        camera.Update(target, view);
        EXPECT_FLOAT_EQ(camera.mPosition[0], x);
    }
}

TEST_F(CameraStepTest, TheLookAheadSpringsTowardItsTarget)
{
    cCamera camera;
    // The followed point stays at the origin, so whatever shows up in the view comes from the
    // offset.
    camera.mOffsetTarget[0] = 120;
    const float still[2] = {0, 0};
    float view[2];
    camera.Update(still, view);
    // The pull is held to length 10: 10 * 0.008; far from the target the
    // velocity is damped by 0.9.
    EXPECT_FLOAT_EQ(camera.mOffset[0], 0.08f);
    // The offset receives the full velocity of 0.08 and the damping follows, which leaves 0.072
    // for the next step.
    EXPECT_FLOAT_EQ(camera.mOffsetVelocity[0], 0.08f * 0.9f);
    EXPECT_FLOAT_EQ(view[0], 0.08f);

    cCamera vertical;
    vertical.mOffsetTarget[1] = -120;
    vertical.Update(still, view);
    EXPECT_FLOAT_EQ(vertical.mOffset[1], -0.1f);  // 10 * 0.01
    EXPECT_FLOAT_EQ(vertical.mOffsetVelocity[1], -0.1f * 0.9f);

    // Near the target the damping is 0.7 + |d| * 0.2 / 50.
    cCamera near;
    // A difference of 5 is below the limit of 10 and pulls with its own length: 5 * 0.008 = 0.04.
    // The damping is 0.7 + 0.02 = 0.72, taken from the difference before the step. At 50 the
    // formula reaches the 0.9 that applies to distant targets.
    near.mOffsetTarget[0] = 5;
    near.Update(still, view);
    EXPECT_FLOAT_EQ(near.mOffset[0], 5 * 0.008f);
    EXPECT_FLOAT_EQ(near.mOffsetVelocity[0], 5 * 0.008f * (0.7f + 5 * 0.2f / 50));
}

TEST_F(CameraStepTest, ALockedAxisOnlyDecays)
{
    cCamera camera;
    camera.mOffsetTarget[0] = 120;
    // The lock takes away the pull toward 120 but not the motion: the velocity of 1 is still added
    // in full and then damped.
    camera.mLock[0] = 1;
    camera.mOffsetVelocity[0] = 1;
    const float still[2] = {0, 0};
    float view[2];
    camera.Update(still, view);
    EXPECT_FLOAT_EQ(camera.mOffset[0], 1);
    EXPECT_FLOAT_EQ(camera.mOffsetVelocity[0], 0.7f);  // no difference counts: damping 0.7
}

TEST_F(CameraStepTest, TheVelocityIsHeldTo5)
{
    cCamera camera;
    // The vector (6, 8) has length 10 and is scaled to length 5 as a whole, giving (3, 4).
    // Limiting each axis separately would give (5, 5).
    camera.mOffsetVelocity[0] = 6;
    camera.mOffsetVelocity[1] = 8;
    const float still[2] = {0, 0};
    float view[2];
    camera.Update(still, view);
    EXPECT_FLOAT_EQ(camera.mOffset[0], 3);
    EXPECT_FLOAT_EQ(camera.mOffset[1], 4);
    EXPECT_FLOAT_EQ(camera.mOffsetVelocity[0], 3 * 0.7f);
    EXPECT_FLOAT_EQ(camera.mOffsetVelocity[1], 4 * 0.7f);
}

// A camera bound to a context whose level is a map of the given size.
class CameraLevelTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        mContext.mLevel = new cLevel(&mContext);
        // Binds the camera directly instead of through Init, so its position and offsets keep
        // their starting values.
        mCamera.mContext = &mContext;
    }
    // The view's centre may lie half the map less half the screen from the origin, which is the
    // middle of the map. For 1600 x 1200 and the default screen that is 400 across and 300 down.
    void SetMap(int32_t width, int32_t height, int32_t screenWidth = 800, int32_t screenHeight = 600)
    {
        mContext.mLevel->mWidth = width;
        mContext.mLevel->mHeight = height;
        mContext.mLevel->mScreenSize[0] = screenWidth;
        mContext.mLevel->mScreenSize[1] = screenHeight;
    }

    cContext mContext;
    cCamera mCamera;
};

TEST_F(CameraLevelTest, TheViewStaysInsideTheMap)
{
    // Here y grows downward, so the top bound is negative and "below -80" means a larger y.
    struct Case {
        const char* what;
        int32_t map[2];
        int32_t screen[2];
        uint8_t flags;
        float in[2];
        float out[2];
    } const cases[] = {
        {"inside", {1600, 1200}, {800, 600}, 1, {123, -45}, {123, -45}},
        {"left and top", {1600, 1200}, {800, 600}, 1, {-1000, -1000}, {-400, -300}},
        {"right and bottom", {1600, 1200}, {800, 600}, 1, {1000, 1000}, {400, 300}},
        {"on the bounds", {1600, 1200}, {800, 600}, 1, {400, -300}, {400, -300}},
        // Each half is an integer division: 1601 / 2 - 801 / 2 = 400.
        {"odd sizes", {1601, 1201}, {801, 601}, 1, {1000, -1000}, {400, -300}},
        // A map narrower than the screen: half = -200, and the lower bound,
        // tested first, puts everything left of 200 at 200; what lies at or
        // right of 200 goes to the upper bound, -200.
        {"narrow map, centre", {400, 1200}, {800, 600}, 1, {0, 0}, {200, 0}},
        {"narrow map, far left", {400, 1200}, {800, 600}, 1, {-500, 0}, {200, 0}},
        {"narrow map, right", {400, 1200}, {800, 600}, 1, {250, 0}, {-200, 0}},
        {"low map", {1600, 200}, {800, 600}, 1, {0, -1000}, {0, 200}},
        // Level flag 8: the centre never goes below -80.
        {"flag 8 lifts", {1600, 1200}, {800, 600}, 9, {0, 0}, {0, -80}},
        {"flag 8 after the map clamp", {1600, 1200}, {800, 600}, 8, {0, 1000}, {0, -80}},
        {"flag 8 leaves higher points", {1600, 1200}, {800, 600}, 8, {0, -100}, {0, -100}},
    };
    for (const auto& c : cases) {
        SetMap(c.map[0], c.map[1], c.screen[0], c.screen[1]);
        mContext.mLevel->mSettings.flags = c.flags;
        float point[2] = {c.in[0], c.in[1]};
        mCamera.ClampToLevel(point);
        // Exact comparison is possible because the bounds are whole numbers, which a float holds
        // without rounding.
        EXPECT_EQ(point[0], c.out[0]) << c.what;
        EXPECT_EQ(point[1], c.out[1]) << c.what;
    }
}

TEST_F(CameraLevelTest, UpdateClampsTheViewButNotThePosition)
{
    SetMap(1600, 1200);
    const float target[2] = {2000, 0};
    float view[2];
    mCamera.Update(target, view);
    // The position trails the target by 130 as it would without a map, 2000 - 130 = 1870; the view
    // stops at the bound, 800 - 400 = 400.
    EXPECT_EQ(mCamera.mPosition[0], 1870.0f);
    EXPECT_EQ(view[0], 400.0f);
}

TEST_F(CameraLevelTest, InitPlacesTheCameraAndTheLevelsView)
{
    SetMap(4000, 4000);
    // Everything Init has to clear is given another value first; on a fresh camera the zero checks
    // below would prove nothing.
    mCamera.mOffset[0] = 50;
    mCamera.mOffsetVelocity[1] = 3;
    mCamera.mOffsetTarget[0] = 120;
    mCamera.mLock[0] = mCamera.mLock[1] = 1;
    mCamera.StartShake(100, 5, 5);
    const float centre[2] = {1000, -500};
    // A second context shows that Init binds the camera to the one passed in and writes to that
    // context's level.
    cContext other;
    other.mLevel = new cLevel(&other);
    other.mLevel->mWidth = other.mLevel->mHeight = 4000;
    mCamera.Init(centre, &other);

    EXPECT_EQ(mCamera.mContext, &other);
    EXPECT_EQ(mCamera.mPosition[0], 1000.0f);
    EXPECT_EQ(mCamera.mPosition[1], -500.0f);
    EXPECT_EQ(mCamera.mOffset[0], 0.0f);
    EXPECT_EQ(mCamera.mOffsetVelocity[1], 0.0f);
    EXPECT_EQ(mCamera.mOffsetTarget[0], 0.0f);
    EXPECT_EQ(mCamera.mLock[0], 0);
    EXPECT_EQ(mCamera.mLock[1], 0);
    EXPECT_EQ(mCamera.mShakeCount, 0);
    const cLevel& level = *other.mLevel;
    EXPECT_EQ(level.mCameraCentre[0], 1000.0f);
    EXPECT_EQ(level.mCameraCentre[1], -500.0f);
    EXPECT_EQ(level.mView[0], 600.0f);  // centre - half the 800 x 600 screen
    // This is -500 - 300. The map of 4000 allows centres up to 1600 across and 1700 down, so the
    // clamp changes nothing here.
    EXPECT_EQ(level.mView[1], -800.0f);
}

TEST_F(CameraLevelTest, FollowMovesTheLevelsView)
{
    SetMap(1600, 1200);
    const float start[2] = {0, 0};
    mCamera.Init(start, &mContext);
    const float target[2] = {1000, 0};
    mCamera.Follow(target);
    EXPECT_EQ(mCamera.mPosition[0], 870.0f);
    EXPECT_EQ(mContext.mLevel->mCameraCentre[0], 400.0f);  // clamped to the map
    // The view's left edge comes from the clamped centre: 400 less half the screen width, 400, is
    // 0.
    EXPECT_EQ(mContext.mLevel->mView[0], 0.0f);
}

// The shake's displacement of one step, the way the camera draws it from a
// copy of the generator.
void ExpectShake(const cCamera& camera, cRandomSeed& random, float fade, const char* what)
{
    // The horizontal axis draws first. The generator comes in by reference, so two draws are used
    // up per call and the copy keeps pace with the camera.
    for (int axis = 0; axis < 2; ++axis) {
        const float amplitude = camera.mShakeAmplitude[axis] * fade;
        EXPECT_EQ(camera.mShakeOffset[axis], amplitude * static_cast<float>(random.NextSigned()) / 32768.0f)
            << what << " axis " << axis;
    }
}

TEST_F(CameraStepTest, AShakeFadesWithTheSineOfTheTicksLeft)
{
    cCamera camera;
    camera.StartShake(200, 2, 3);
    EXPECT_EQ(camera.mShakeCount, 1);
    // The copy has to be taken before the first Update, or its draws would no longer match the
    // camera's.
    cRandomSeed random = gRandomSeed;
    const float still[2] = {0, 0};
    float view[2];
    for (int32_t tick = 1; tick <= 200; ++tick) {
        camera.Update(still, view);
        EXPECT_EQ(camera.mShakeRemaining, 200 - tick);
        // The argument runs in radians from just under 1 to 0, so the first step is faded by
        // sin(199 / 200), about 0.84, and the last one by 0.
        ExpectShake(camera, random, std::sin(static_cast<float>(200 - tick) / 200.0f), "fading");
        EXPECT_LE(std::fabs(camera.mShakeOffset[0]), 2.0f);
        EXPECT_LE(std::fabs(camera.mShakeOffset[1]), 3.0f);
        EXPECT_EQ(view[0], camera.mShakeOffset[0]) << "the view moves";
        EXPECT_EQ(camera.mPosition[0], 0.0f) << "the followed point does not";
        EXPECT_EQ(camera.mShakeCount, tick < 200 ? 1 : 0) << tick;
    }
    // Over: the view is still again and the generator is left alone.
    const uint32_t state = gRandomSeed.state;
    camera.Update(still, view);
    EXPECT_EQ(camera.mShakeOffset[0], 0.0f);
    EXPECT_EQ(camera.mShakeOffset[1], 0.0f);
    EXPECT_EQ(view[0], 0.0f);
    // An idle camera must draw nothing, because the generator is shared and extra draws would
    // shift the numbers of its other users.
    EXPECT_EQ(gRandomSeed.state, state);
}

TEST_F(CameraStepTest, AShakeOfNoLengthShakesOnceUnfaded)
{
    cCamera camera;
    camera.StartShake(0, 4, 4);
    cRandomSeed random = gRandomSeed;
    const float still[2] = {0, 0};
    float view[2];
    camera.Update(still, view);
    // The fade has to be 1 here; ticks left over length would be 0 / 0.
    ExpectShake(camera, random, 1.0f, "one step");
    EXPECT_EQ(camera.mShakeCount, 0);
    camera.Update(still, view);
    EXPECT_EQ(camera.mShakeOffset[0], 0.0f);
}

TEST_F(CameraStepTest, AShakeStartedDuringAnotherRestartsTheTicks)
{
    cCamera camera;
    const float still[2] = {0, 0};
    float view[2];
    camera.StartShake(10, 1, 1);
    for (int k = 0; k < 5; ++k)
        camera.Update(still, view);
    camera.StartShake(3, 1, 1);
    EXPECT_EQ(camera.mShakeCount, 2);
    // Of the first shake 5 ticks were left. The new length replaces them rather than adding to
    // them, while the count goes up to 2.
    EXPECT_EQ(camera.mShakeRemaining, 3);
    // The ticks run out once; then each step counts one shake off.
    const int expectCount[] = {2, 2, 1, 0};
    // The remaining ticks go 2, 1, 0, and the third step takes the first shake off the count. The
    // fourth finds no ticks left and takes off the second at once.
    for (int expect : expectCount) {
        camera.Update(still, view);
        EXPECT_EQ(camera.mShakeCount, expect);
    }
}

} // namespace
