// Steering the hero with the pointer: which of keyboard and mouse steers,
// the cursor kinds asked for on each switch, the dead zones and latches
// around the hero's box on the screen, the offsets and the aim angle, and
// the running decision that the tick driver takes from them.
//
// The hero stands at (0, 0) with the box (-10, -40) .. (10, 0). With the
// camera at (0, -20), half a screen of (400, 300), no draw offset and the
// layer's parallax 1, its box on the screen is (390, 280) .. (410, 320) and
// its centre (400, 300).
#include <cmath>
#include <vector>

#include "tests/actors/TestLevel.h"
#include "world/CameraGlobals.h"

namespace {

using actortest::HeroData;
using actortest::LevelTest;

class HeroMouseTest : public LevelTest {
protected:
    cHero* StartHero()
    {
        cHero* hero = StartOnFloor();
        PlaceView(0.0f, -20.0f);
        return hero;
    }

    // The level's camera, held there; the steering reads it as it last
    // moved, drawn or not.
    void PlaceView(float x, float y)
    {
        mLevel->mScreenSize[0] = 800;
        mLevel->mScreenSize[1] = 600;
        MoveView(x, y);
        gDrawOffset[0] = 0.0f;
        gDrawOffset[1] = 0.0f;
    }

    // The cursor kinds asked for since the given count.
    std::vector<int32_t> KindsSince(size_t count) const
    {
        const std::vector<int32_t>& kinds = CursorKinds();
        return std::vector<int32_t>(kinds.begin() + static_cast<std::ptrdiff_t>(count), kinds.end());
    }
};

struct SteerStep {
    const char* name;
    int32_t mode;
    int16_t x, y;
    uint8_t keyboardMode;
    int16_t steer[2];
    int16_t pointer[2];
    uint8_t latch[2];
    int16_t fromHero[2];
    std::vector<int32_t> kinds;  // cursor kinds asked for by this step
};

TEST_F(HeroMouseTest, KeyboardAndMouseSteeringDeadZonesAndLatches)
{
    cHero* hero = StartHero();
    ASSERT_EQ(hero->mControls.keyboardMode, 1);
    const SteerStep steps[] = {
        {"a button hands the steering to the mouse; over the hero nothing steers and both axes latch", -1, 400, 300, 0,
         {0, 0}, {0, 0}, {1, 1}, {0, 20}, {0}},
        {"just beside the box the latch holds x", 0, 411, 300, 0, {0, 0}, {11, 0}, {1, 1}, {11, 20}, {}},
        {"60 from where the pointer left the box: still latched", 0, 460, 300, 0, {0, 0}, {60, 0}, {1, 1}, {60, 20},
         {}},
        {"61: the latch lets go and x steers", 0, 461, 300, 0, {61, 0}, {61, 0}, {0, 1}, {61, 20}, {}},
        {"back over the box: latched again where it is now", 0, 405, 300, 0, {0, 0}, {0, 0}, {1, 1}, {5, 20}, {}},
        {"65 from there to the left: steers", 0, 340, 300, 0, {-60, 0}, {-60, 0}, {0, 1}, {-60, 20}, {}},
        {"21 below the box's row anchor: y still latched", 0, 340, 321, 0, {-60, 0}, {-60, 21}, {0, 1}, {-60, 41},
         {}},
        {"26 below: y lets go", 0, 340, 326, 0, {-60, 26}, {-60, 26}, {0, 0}, {-60, 46}, {}},
        {"a direction key hands the steering to the keys and hides the pointer", 1, 340, 326, 1, {0, 0}, {0, 0},
         {0, 0}, {0, 0}, {11}},
        {"a second key changes nothing", 1, 340, 326, 1, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {}},
        {"25 pixels on both axes keep the keys steering", 0, 365, 351, 1, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {}},
        {"26 pixels hand it back to the mouse", 0, 366, 326, 0, {-34, 26}, {-34, 26}, {0, 0}, {-34, 46}, {0}},
        {"a button while the mouse steers asks for nothing", -1, 366, 326, 0, {-34, 26}, {-34, 26}, {0, 0},
         {-34, 46}, {}},
        {"above and left of the box", 0, 0, 0, 0, {-400, -300}, {-400, -300}, {0, 0}, {-400, -280}, {}},
    };
    float aim = hero->mAimAngle;
    for (const SteerStep& s : steps) {
        SCOPED_TRACE(s.name);
        const size_t before = CursorKinds().size();
        Pointer(s.mode, s.x, s.y);
        const cHeroControls& c = hero->mControls;
        EXPECT_EQ(c.keyboardMode, s.keyboardMode);
        for (int axis = 0; axis < 2; ++axis) {
            SCOPED_TRACE(axis);
            EXPECT_EQ(c.steerOffset[axis], s.steer[axis]);
            EXPECT_EQ(c.pointerOffset[axis], s.pointer[axis]);
            EXPECT_EQ(c.latch[axis], s.latch[axis]);
            EXPECT_EQ(hero->mPointerFromHero[axis], s.fromHero[axis]);
        }
        EXPECT_EQ(KindsSince(before), s.kinds);
        // The aim follows the pointer only while the mouse steers.
        if (s.keyboardMode == 0)
            aim = -std::atan2(static_cast<float>(s.y - 300), static_cast<float>(s.x - 400));
        EXPECT_EQ(hero->mAimAngle, aim);
    }
    EXPECT_EQ(CursorKind(), 0);
}

TEST_F(HeroMouseTest, TheAimAngleIsZeroToTheRightAndAQuarterTurnUp)
{
    cHero* hero = StartHero();
    constexpr float kPi = 3.14159265358979f;
    struct AimCase {
        int16_t x, y;
        float angle;
    };
    const AimCase cases[] = {
        {600, 300, 0.0f}, {400, 100, kPi / 2}, {200, 300, -kPi},  // straight left: -(+pi)
        {400, 500, -kPi / 2}, {500, 200, kPi / 4},
    };
    Pointer(-1, 600, 300);
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        Pointer(0, c.x, c.y);
        EXPECT_NEAR(hero->mAimAngle, c.angle, 1e-6f);
    }
}

struct ScreenBoxCase {
    const char* name;
    float camera[2];
    float parallax[2];
    float drawOffset[2];
    int32_t boxWidth;
    int32_t x1, x2, y1;  // the box on the screen
    int32_t centre[2];
};

TEST_F(HeroMouseTest, TheScreenBoxFollowsCameraAndParallaxButNoDrawOffset)
{
    const ScreenBoxCase cases[] = {
        {"plain", {0, -20}, {1, 1}, {0, 0}, 20, 390, 410, 280, {400, 300}},
        // The offset the last draw left shifted only its picture.
        {"parallax, and a draw offset left behind", {100, 10}, {0.5f, 2}, {3, -2}, 20, 340, 360, 240, {350, 260}},
        // 390.5 and 410.5 go up, away from zero.
        {"corners halfway between pixels", {-0.5f, -20.5f}, {1, 1}, {0, 0}, 20, 391, 411, 281, {401, 301}},
        {"negative corners halfway between pixels", {410.5f, -20}, {1, 1}, {0, 0}, 20, -21, -1, 280, {-11, 300}},
        // (-21 + 0) / 2 truncates towards 0.
        {"a negative odd sum", {411, -20}, {1, 1}, {0, 0}, 21, -21, 0, 280, {-10, 300}},
    };
    for (const ScreenBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        HeroData data;
        data.box[2] = c.boxWidth;
        WriteHeroData(data);
        SetLines({{-1000, 0, 1000, 0, 0}});
        cHero* hero = AddHero(0.0f, 0.0f);
        StartLevel();
        FinishRespawn();
        ASSERT_EQ(hero->mPosition[0], 0.0f);
        ASSERT_EQ(hero->mPosition[1], 0.0f);
        mLayer->mParallax[0] = c.parallax[0];
        mLayer->mParallax[1] = c.parallax[1];
        PlaceView(c.camera[0], c.camera[1]);
        gDrawOffset[0] = c.drawOffset[0];
        gDrawOffset[1] = c.drawOffset[1];

        // Far above and left of the box: every offset counts from the centre,
        // the one from the hero's top from its top edge.
        Pointer(-1, -100, -100);
        const cHeroControls& controls = hero->mControls;
        EXPECT_EQ(controls.pointerOffset[0], -100 - c.centre[0]);
        EXPECT_EQ(controls.pointerOffset[1], -100 - c.centre[1]);
        EXPECT_EQ(hero->mPointerFromHero[0], -100 - c.centre[0]);
        EXPECT_EQ(hero->mPointerFromHero[1], -100 - c.y1);
        // The box's columns count as over the hero, the next ones do not.
        const int32_t probes[4][2] = {{c.x1, 1}, {c.x2, 1}, {c.x1 - 1, 0}, {c.x2 + 1, 0}};
        for (const auto& probe : probes) {
            SCOPED_TRACE(probe[0]);
            Pointer(0, static_cast<int16_t>(probe[0]), -100);
            EXPECT_EQ(controls.pointerOffset[0], probe[1] != 0 ? 0 : probe[0] - c.centre[0]);
        }
    }
}

struct RunStep {
    const char* name;
    int16_t dx, dy;  // pointer minus the hero's screen centre
    bool walkKey;
    uint8_t running;
    int8_t x;
};

TEST_F(HeroMouseTest, TheMouseRunsFarFromTheHeroWithHysteresis)
{
    cHero* hero = StartHero();
    Pointer(-1, 400, 300);
    const RunStep steps[] = {
        {"141 to the right: runs", 141, 0, false, 1, 1},
        {"101 while running: still runs", 101, 0, false, 1, 1},
        {"100: walks", 100, 0, false, 0, 1},
        {"140 while walking: still walks", 140, 0, false, 0, 1},
        {"141 to the left: runs", -141, 0, false, 1, -1},
        {"50: walks", -50, 0, false, 0, -1},
        {"120 below: runs however near in x", -50, 120, false, 1, -1},
        {"119 above: walks", -50, -119, false, 0, -1},
        {"far, but the walk key is held", 200, 0, true, 0, 1},
    };
    for (const RunStep& s : steps) {
        SCOPED_TRACE(s.name);
        // The hero back where its box's centre is (400, 300) on the screen.
        hero->mPosition[0] = 0.0f;
        hero->mPosition[1] = 0.0f;
        Key(kKeyWalk, s.walkKey);
        Pointer(0, static_cast<int16_t>(400 + s.dx), static_cast<int16_t>(300 + s.dy));
        Tick();
        EXPECT_EQ(hero->mRunning, s.running);
        EXPECT_EQ(hero->mControls.x, s.x);
        EXPECT_EQ(hero->mVelocity[0] > 0.0f ? 1 : hero->mVelocity[0] < 0.0f ? -1 : 0, s.x);
    }
}

TEST_F(HeroMouseTest, APointerLatchedBesideTheHeroTurnsItWithoutMovingIt)
{
    cHero* hero = StartHero();
    Pointer(-1, 400, 300);  // onto the hero: both axes latch
    struct TurnStep {
        int16_t x;
        int32_t facing;  // 0 right, 1 left
    };
    // Within the dead zone the pointer only turns the hero; over the box it
    // keeps the way it faces.
    const TurnStep steps[] = {{350, 1}, {400, 1}, {450, 0}, {405, 0}, {360, 1}};
    for (const TurnStep& s : steps) {
        SCOPED_TRACE(s.x);
        Pointer(0, s.x, 300);
        ASSERT_EQ(hero->mControls.steerOffset[0], 0);
        Tick();
        EXPECT_EQ(hero->mFacing, s.facing);
        EXPECT_EQ(hero->mControls.x, 0);
        EXPECT_EQ(hero->mVelocity[0], 0.0f);
        EXPECT_EQ(hero->mPosition[0], 0.0f);
    }
}

TEST_F(HeroMouseTest, BlockedInputForcesKeyboardSteeringWithoutTouchingTheCursor)
{
    cHero* hero = StartHero();
    Pointer(-1, 700, 300);
    ASSERT_EQ(hero->mControls.keyboardMode, 0);
    ASSERT_EQ(hero->mControls.steerOffset[0], 300);
    ASSERT_EQ(CursorKinds(), std::vector<int32_t>{0});
    const float aim = hero->mAimAngle;

    hero->mControls.inputBlocked = 1;
    for (int32_t mode : {-1, 0, 1}) {
        SCOPED_TRACE(mode);
        Pointer(mode, 700, 300);
        const cHeroControls& c = hero->mControls;
        EXPECT_EQ(c.keyboardMode, 1);
        EXPECT_EQ(c.anchor[0], 700);
        EXPECT_EQ(c.anchor[1], 300);
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_EQ(c.steerOffset[axis], 0);
            EXPECT_EQ(c.pointerOffset[axis], 0);
            EXPECT_EQ(hero->mPointerFromHero[axis], 0);
        }
        EXPECT_EQ(hero->mAimAngle, aim);
    }
    EXPECT_EQ(CursorKinds(), std::vector<int32_t>{0});
    Tick(5);
    EXPECT_EQ(hero->mVelocity[0], 0.0f);

    // Freed again: the keys steer until the pointer moves more than 25.
    hero->mControls.inputBlocked = 0;
    Pointer(0, 725, 300);
    EXPECT_EQ(hero->mControls.keyboardMode, 1);
    EXPECT_EQ(CursorKinds(), std::vector<int32_t>{0});
    Pointer(0, 726, 300);
    EXPECT_EQ(hero->mControls.keyboardMode, 0);
    EXPECT_EQ(hero->mControls.steerOffset[0], 326);
    EXPECT_EQ(CursorKinds(), (std::vector<int32_t>{0, 0}));
}

} // namespace
