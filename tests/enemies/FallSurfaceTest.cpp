// Falling plates: shaking from the step with the amplitude growing over
// the delay, the fall with the lines off, gravity, gone out of view and
// back after the wait with a fade-in, and the return on leaving the active
// area. The shaking takes the drawing's noise (gDrawNoise) on every drawn
// frame, so each test draws a known number of frames.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "enemies/FallSurface.h"
#include "tests/enemies/HazardFixture.h"
#include "world/QuadDraw.h"
#include "world/RandomSeed.h"

namespace {

using hazardtest::HazardTest;

constexpr uint16_t kPlateFlags = kProtoUpdated | kProtoFindable;
// The plate's box: 100 wide, 20 high, its top edge on the position's y.
constexpr float kPlateBox[4] = {-50, 0, 100, 20};

struct Corner {
    float x;
    float y;
};

class FallSurfaceTest : public HazardTest {
protected:
    cFallSurface* AddPlate(float x, float y, uint32_t delay, int16_t jitterX = 0, int16_t jitterY = 0)
    {
        leveltools::PropertyRecords records;
        records.Short(126, jitterX).Short(127, jitterY).UInt(137, delay);
        auto* plate = dynamic_cast<cFallSurface*>(Place(cFallSurface::kTypeId, x, y, kPlateBox, kPlateFlags, records));
        EXPECT_NE(plate, nullptr);
        if (plate != nullptr)
            plate->mProto->mImage = &mImage;
        return plate;
    }

    // The plate's top edge as a line that belongs to it.
    static actortest::LineSpec EdgeOf(float x, float y) { return {x - 50.0f, y, x + 50.0f, y, kLineOutline}; }

    bool EdgeOff(float x, float y)
    {
        cCollisionLine* line = LineAt(x - 50.0f, y, x + 50.0f, y);
        EXPECT_NE(line, nullptr);
        return line != nullptr && (line->flags & kLineOff) != 0;
    }

    // Draws the plate once: its quads, and the top-left corner of the first.
    std::vector<worldtest::QuadCall> Draw(cFallSurface* plate, Corner* corner = nullptr)
    {
        worldtest::LevelFrame frame;
        plate->Draw();
        if (corner != nullptr && !frame.mTarget.mQuads.empty()) {
            corner->x = corner->y = 1e9f;
            for (const Zest::ColoredTriVertex& v : frame.mTarget.mQuads[0].vertices) {
                corner->x = std::min(corner->x, v.mX);
                corner->y = std::min(corner->y, v.mY);
            }
        }
        return frame.mTarget.mQuads;
    }

    static void Step(cFallSurface* plate)
    {
        float push[2] = {0.0f, 0.0f};
        EXPECT_TRUE(plate->OnDamage(0.0f, nullptr, push, false));
    }

    worldtest::PlainImage mImage{4, 4};
};

TEST_F(FallSurfaceTest, ReadsItsPropertiesAndLingers)
{
    cFallSurface* plate = AddPlate(0.0f, 0.0f, 1234, -200, 300);
    StartWithoutHero({EdgeOf(0.0f, 0.0f)});
    EXPECT_EQ(plate->mJitter[0], -200);
    EXPECT_EQ(plate->mJitter[1], 300);
    EXPECT_EQ(plate->mFallDelay, 1234u);
    EXPECT_EQ(plate->mLingerLimit, 500u);
    EXPECT_EQ(plate->mClassWord, 0u);
    EXPECT_EQ(plate->mShaking, 0u);
    Tick(200);  // nothing happens without a step
    EXPECT_EQ(plate->mClock, 0u);
    EXPECT_EQ(plate->mPosition[1], 0.0f);
    EXPECT_FALSE(EdgeOff(0.0f, 0.0f));
}

// The cat stepping on the plate's line starts the shaking once; on the
// 101st tick of a 1000 ms delay the plate's lines go off with "FALL_PLATE"
// and the cat falls with the plate, which gains 0.3 a tick.
TEST_F(FallSurfaceTest, TheCatsStepShakesThePlateAndItFalls)
{
    WriteHeroData();
    cFallSurface* plate = AddPlate(300.0f, 0.0f, 1000);
    AddHero(0.0f, 0.0f);
    SetLines({{-1000, 0, 200, 0, 0}, EdgeOf(300.0f, 0.0f)});
    StartLevel();
    FinishRespawn();
    ASSERT_EQ(plate->mShaking, 0u);
    mHero->mPosition[0] = 300.0f;
    mHero->mPosition[1] = -2.0f;
    int ticks = 0;
    while (plate->mShaking == 0 && ticks < 10) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(plate->mShaking, 1u);
    EXPECT_EQ(plate->mClock, 0u);  // the step came after the plate's update
    EXPECT_EQ(actortest::PlayedSounds(), std::vector<std::string>{"SHAKE_PLATE"});
    for (int tick = 1; tick <= 100; ++tick) {
        Tick();
        ASSERT_EQ(plate->mFalling, 0u) << tick;
        ASSERT_FALSE(EdgeOff(300.0f, 0.0f));
    }
    EXPECT_EQ(plate->mClock, 1000u);
    EXPECT_EQ(mHero->mPosition[1], 0.0f);
    EXPECT_EQ(actortest::CountSound("SHAKE_PLATE"), 1);
    Tick();
    EXPECT_EQ(plate->mFalling, 1u);
    EXPECT_EQ(plate->mClock, 1010u);
    EXPECT_TRUE(EdgeOff(300.0f, 0.0f));
    EXPECT_EQ(actortest::CountSound("FALL_PLATE"), 1);
    EXPECT_EQ(plate->mVelocity[1], 0.0f);  // gravity from the next tick
    float speed = 0.0f;
    float y = 0.0f;
    for (int tick = 1; tick <= 10; ++tick) {
        Tick();
        speed += 0.3f;
        y += speed;
        ASSERT_EQ(plate->mVelocity[1], speed) << tick;
        ASSERT_EQ(plate->mPosition[1], y) << tick;
    }
    EXPECT_GT(mHero->mPosition[1], 0.0f);
    // More steps change nothing.
    Step(plate);
    EXPECT_EQ(actortest::CountSound("SHAKE_PLATE"), 1);
}

// The fall comes on the first update whose clock exceeds the delay.
TEST_F(FallSurfaceTest, TheFallTickForEachDelay)
{
    struct Case {
        uint32_t delay;
        int fallTick;  // updates after the step
    };
    const Case cases[] = {{0, 1}, {10, 2}, {15, 2}, {1000, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        TearDown();  // a fresh level for each
        SetUp();
        cFallSurface* plate = AddPlate(0.0f, 0.0f, c.delay);
        StartWithoutHero({EdgeOf(0.0f, 0.0f)});
        Step(plate);
        for (int tick = 1; tick < c.fallTick; ++tick)
            Tick();
        EXPECT_EQ(plate->mFalling, 0u);
        EXPECT_EQ(actortest::CountSound("FALL_PLATE"), 0);
        Tick();
        EXPECT_EQ(plate->mFalling, 1u);
        EXPECT_TRUE(EdgeOff(0.0f, 0.0f));
        EXPECT_EQ(actortest::CountSound("FALL_PLATE"), 1);
    }
}

// Shaking: each frame takes two values of the drawing's noise, the first
// for y, the second for x, and moves the plate by value * (jitter * clock /
// delay * 0.01) / 32768; a frame before the first step, or once falling,
// takes none. With a delay of 0 a frame drawn before the next update
// stands still. The game generator, which the updates roll with, never
// moves while drawing: a replay draws as many frames as its machine can.
TEST_F(FallSurfaceTest, ShakingGrowsOverTheDelayAndDrawsTheNoiseEachFrame)
{
    cFallSurface* plate = AddPlate(0.0f, 0.0f, 1000, 200, -100);
    cFallSurface* sudden = AddPlate(300.0f, 0.0f, 0, 200, 300);
    StartWithoutHero({EdgeOf(0.0f, 0.0f), EdgeOf(300.0f, 0.0f)});
    gDrawNoise.state = kRandomSeedStart;
    Corner rest{};
    ASSERT_EQ(Draw(plate, &rest).size(), 1u);
    EXPECT_EQ(gDrawNoise.state, kRandomSeedStart);

    Step(plate);
    EXPECT_EQ(actortest::CountSound("SHAKE_PLATE"), 1);
    Tick(50);
    ASSERT_EQ(plate->mClock, 500u);
    const uint32_t rolled = gRandomSeed.state;
    cRandomSeed expected = gDrawNoise;
    float largest = 0.0f;
    for (int frame = 0; frame < 40; ++frame) {
        const auto a = static_cast<float>(expected.NextSigned());
        const auto b = static_cast<float>(expected.NextSigned());
        const float kx = 200.0f * 500.0f / 1000.0f * 0.01f;
        const float ky = -100.0f * 500.0f / 1000.0f * 0.01f;
        Corner shaken{};
        ASSERT_EQ(Draw(plate, &shaken).size(), 1u);
        ASSERT_EQ(gDrawNoise.state, expected.state);
        ASSERT_EQ(gRandomSeed.state, rolled);
        EXPECT_FLOAT_EQ(shaken.x - rest.x, b * kx / 32768.0f);
        EXPECT_FLOAT_EQ(shaken.y - rest.y, a * ky / 32768.0f);
        largest = std::max(largest, std::fabs(shaken.x - rest.x));
    }
    // At half the delay the horizontal amplitude is a half of 2 units.
    EXPECT_LE(largest, 1.0f);
    EXPECT_GT(largest, 0.5f);

    Step(sudden);
    const uint32_t before = gDrawNoise.state;
    Corner still{};
    Corner suddenRest{};
    sudden->mShaking = 0;
    Draw(sudden, &suddenRest);
    sudden->mShaking = 1;
    ASSERT_EQ(Draw(sudden, &still).size(), 1u);
    EXPECT_EQ(still.x, suddenRest.x);
    EXPECT_EQ(still.y, suddenRest.y);
    cRandomSeed twice{before};
    twice.Next();
    twice.Next();
    EXPECT_EQ(gDrawNoise.state, twice.state);
    Tick();
    EXPECT_EQ(sudden->mFalling, 1u);
    const uint32_t falling = gDrawNoise.state;
    Draw(sudden);
    EXPECT_EQ(gDrawNoise.state, falling);
}

// Out of view the falling plate is gone; 5000 ms later it stands at home
// with its lines on, drawn fading in white from 4000 ms, while its start
// keeps it in the active area.
TEST_F(FallSurfaceTest, GoneOutOfViewThenRestoredAfterTheWaitWithAFadeIn)
{
    cFallSurface* plate = AddPlate(0.0f, 200.0f, 0);
    plate->mCornerSecondColour[0] = 0x11223344u;
    StartWithoutHero({EdgeOf(0.0f, 200.0f)});  // the view reaches y 300
    Corner home{};
    Draw(plate, &home);
    Step(plate);
    Tick();  // falls
    int ticks = 0;
    while (plate->mGone == 0 && ticks < 100) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(plate->mGone, 1u);
    // Its box's top had passed the view's bottom before this tick's move.
    EXPECT_GT(plate->mPosition[1] - plate->mVelocity[1], 300.0f);
    EXPECT_EQ(plate->mClock, 0u);
    const float speed = plate->mVelocity[1];
    for (int tick = 1; tick <= 400; ++tick) {
        Tick();
        ASSERT_TRUE(Draw(plate).empty()) << tick;
    }
    EXPECT_EQ(plate->mClock, 4000u);
    EXPECT_EQ(plate->mVelocity[1], speed);  // no more gravity
    EXPECT_TRUE(Active(plate));
    struct Fade {
        int ticks;  // after the last
        int32_t alpha;
    };
    const Fade fades[] = {{1, 2}, {49, 127}, {50, 255}};
    for (const Fade& f : fades) {
        Tick(f.ticks);
        SCOPED_TRACE(plate->mClock);
        Corner corner{};
        const std::vector<worldtest::QuadCall> quads = Draw(plate, &corner);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(corner.x, home.x);
        EXPECT_EQ(corner.y, home.y);
        for (const Zest::ColoredTriVertex& v : quads[0].vertices)
            EXPECT_EQ(v.mDiffuse, PackColor(255, 255, 255, f.alpha));
        EXPECT_TRUE(EdgeOff(0.0f, 200.0f));
    }
    EXPECT_EQ(plate->mClock, 5000u);
    EXPECT_EQ(plate->mGone, 1u);
    Tick();
    EXPECT_EQ(plate->mGone, 0u);
    EXPECT_EQ(plate->mShaking, 0u);
    EXPECT_EQ(plate->mFalling, 0u);
    EXPECT_EQ(plate->mClock, 0u);
    EXPECT_EQ(plate->mPosition[1], 200.0f);
    EXPECT_EQ(plate->mVelocity[1], 0.0f);
    EXPECT_FALSE(EdgeOff(0.0f, 200.0f));
    Corner again{};
    const std::vector<worldtest::QuadCall> quads = Draw(plate, &again);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(again.x, home.x);
    EXPECT_EQ(again.y, home.y);
    EXPECT_EQ(quads[0].vertices[0].mDiffuse, plate->mCornerColour[0]);  // its own colours again
    // The cycle can start again.
    Step(plate);
    EXPECT_EQ(actortest::CountSound("SHAKE_PLATE"), 2);
}

// Scrolled away while it shakes, the plate falls and lingers out of view;
// on the 500th tick out of view it leaves the active area and is restored
// at once, and comes back into play at rest.
TEST_F(FallSurfaceTest, RestoredAtOnceAfterLeavingTheActiveArea)
{
    cFallSurface* plate = AddPlate(0.0f, 0.0f, 100);
    StartWithoutHero({EdgeOf(0.0f, 0.0f)});
    Step(plate);
    Tick(5);
    MoveView(5000.0f, 0.0f);
    for (int tick = 1; tick < 500; ++tick) {
        Tick();
        ASSERT_TRUE(Active(plate)) << tick;
    }
    EXPECT_EQ(plate->mGone, 1u);
    EXPECT_TRUE(EdgeOff(0.0f, 0.0f));
    Tick();
    EXPECT_FALSE(Active(plate));
    EXPECT_EQ(plate->mShaking, 0u);
    EXPECT_EQ(plate->mFalling, 0u);
    EXPECT_EQ(plate->mGone, 0u);
    EXPECT_EQ(plate->mPosition[1], 0.0f);
    EXPECT_EQ(plate->mVelocity[1], 0.0f);
    EXPECT_FALSE(EdgeOff(0.0f, 0.0f));
    MoveView(0.0f, 0.0f);
    Tick(20);
    EXPECT_TRUE(Active(plate));
    EXPECT_EQ(plate->mShaking, 0u);
    EXPECT_EQ(plate->mPosition[1], 0.0f);
}

} // namespace
