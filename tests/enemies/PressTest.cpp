// The press: its cycle's ticks from each initial state with and without a
// start delay, the eased positions, its sounds and back loop, its active
// area, and the cat crushed under it.
#include <cmath>
#include <string>
#include <vector>

#include "enemies/Press.h"
#include "tests/enemies/HazardFixture.h"

namespace {

using hazardtest::HazardTest;

constexpr float kBox[4] = {-20, -20, 40, 20};

struct Timing {
    uint16_t down = 1000;
    uint16_t up = 1000;
    uint16_t hold = 0;
    uint16_t wait = 0;
    int16_t travel[2] = {0, 0};
    uint16_t startDelay = 0;
    uint8_t initial = 0;
};

leveltools::PropertyRecords PressRecords(const Timing& t)
{
    leveltools::PropertyRecords records;
    records.Short(104, t.travel[0]).Short(105, t.travel[1]);
    records.UShort(106, t.down).UShort(107, t.up).UShort(108, t.hold).UShort(109, t.wait).UShort(110, t.startDelay);
    records.Byte(111, t.initial);
    return records;
}

// k = 1 - cos(f pi / 2) in double, as a float.
float Eased(float fraction)
{
    return static_cast<float>(1.0 - std::cos(static_cast<double>(fraction) * 3.1415927 / 2.0));
}

class PressTest : public HazardTest {
protected:
    cPressUnit* AddPress(const Timing& timing, float x = 0.0f, float y = -200.0f)
    {
        auto* press = dynamic_cast<cPressUnit*>(
            Place(cPressUnit::kTypeId, x, y, kBox, kProtoSolid | kProtoUpdated, PressRecords(timing)));
        EXPECT_NE(press, nullptr);
        return press;
    }

    // The ticks (the first tick of the level, whose activation resets the
    // press, is tick 1) on which the press changes state, with the new
    // state, over the count of ticks.
    std::vector<std::pair<int, int32_t>> Changes(cPressUnit* press, int ticks)
    {
        std::vector<std::pair<int, int32_t>> changes;
        int32_t state = press->mPressState;
        for (int tick = 2; tick <= ticks; ++tick) {
            Tick();
            if (press->mPressState != state)
                changes.emplace_back(tick, press->mPressState);
            state = press->mPressState;
        }
        return changes;
    }
};

TEST_F(PressTest, ReadsItsPropertiesAndStartsFromTheDefaults)
{
    Timing t;
    t.down = 300;
    t.up = 400;
    t.hold = 500;
    t.wait = 600;
    t.travel[0] = -7;
    t.travel[1] = 300;
    t.startDelay = 700;
    t.initial = 2;
    cPressUnit* press = AddPress(t);
    EXPECT_EQ(press->mDownTime, 300u);
    EXPECT_EQ(press->mUpTime, 400u);
    EXPECT_EQ(press->mHoldTime, 500u);
    EXPECT_EQ(press->mWaitTime, 600u);
    EXPECT_EQ(press->mTravel[0], -7);
    EXPECT_EQ(press->mTravel[1], 300);
    EXPECT_EQ(press->mStartDelay, 700u);
    EXPECT_EQ(press->mInitialState, 2u);
    EXPECT_EQ(press->mClassWord, kClassPress);
    EXPECT_EQ(press->mLingerLimit, 0u);

    cPressUnit plain;
    EXPECT_EQ(plain.mDownTime, 1000u);
    EXPECT_EQ(plain.mUpTime, 1000u);
    EXPECT_EQ(plain.mHoldTime, 0u);
    EXPECT_EQ(plain.mWaitTime, 0u);
    EXPECT_EQ(plain.mStartDelay, 0u);
    EXPECT_EQ(plain.mInitialState, 0u);
    EXPECT_EQ(plain.mBackSound.mEntry, nullptr);  // no sound table
}

// A state ends when its timer exceeds its duration; the start delay runs
// below 0 before a first wait or hold only.
TEST_F(PressTest, TheCycleTicksFromEachInitialState)
{
    struct Case {
        const char* name;
        Timing timing;
        std::vector<std::pair<int, int32_t>> changes;
    };
    Timing defaults;
    Timing delayedWait;
    delayedWait.startDelay = 500;
    delayedWait.wait = 200;
    Timing out;
    out.initial = 1;
    out.startDelay = 500;  // not for a move
    Timing hold;
    hold.initial = 2;
    hold.startDelay = 300;
    hold.hold = 100;
    Timing back;
    back.initial = 3;
    back.startDelay = 500;
    back.wait = 50;
    const Case cases[] = {
        {"defaults", defaults, {{2, 1}, {103, 2}, {104, 3}, {205, 0}, {206, 1}}},
        {"wait 200 after a delay of 500", delayedWait, {{72, 1}, {173, 2}, {174, 3}, {275, 0}, {296, 1}}},
        {"out at once", out, {{102, 2}, {103, 3}, {204, 0}, {205, 1}}},
        {"hold 100 after a delay of 300", hold, {{42, 3}, {143, 0}, {144, 1}, {245, 2}, {256, 3}}},
        {"back at once", back, {{102, 0}, {108, 1}, {209, 2}, {210, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh level for each
        SetUp();
        cPressUnit* press = AddPress(c.timing);
        StartWithoutHero({});
        ASSERT_TRUE(Active(press));
        EXPECT_EQ(Changes(press, 300), c.changes);
    }
}

// The eased point for each tick's fraction, reached in the same tick; the
// way back runs the curve backwards. Initial state 3 is at the far end at
// once.
TEST_F(PressTest, EasedPositionsAreComputedInDoubleAndStoredAsFloats)
{
    Timing t;
    t.initial = 1;
    t.travel[0] = -30;
    t.travel[1] = 200;
    t.down = 700;
    t.up = 300;
    cPressUnit* press = AddPress(t, 10.0f, -200.0f);
    StartWithoutHero({});
    // Tick 1 moved by fraction 0; tick n by (n - 1) * 10 / 700.
    EXPECT_EQ(press->mPosition[0], 10.0f);
    EXPECT_EQ(press->mPosition[1], -200.0f);
    for (int tick = 2; tick <= 71; ++tick) {
        Tick();
        const float k = Eased(static_cast<float>((tick - 1) * 10) / 700.0f);
        ASSERT_EQ(press->mPosition[0], 10.0f + -30.0f * k) << tick;
        ASSERT_EQ(press->mPosition[1], -200.0f + 200.0f * k) << tick;
    }
    EXPECT_EQ(press->mPosition[1], 0.0f);
    Tick();  // arrival: still for a tick
    EXPECT_EQ(press->mPressState, cPressUnit::kHold);
    EXPECT_EQ(press->mVelocity[1], 0.0f);
    Tick();  // hold over: still
    EXPECT_EQ(press->mPressState, cPressUnit::kBack);
    for (int step = 1; step <= 30; ++step) {
        Tick();
        const float k = Eased(static_cast<float>(300 - step * 10) / 300.0f);
        ASSERT_EQ(press->mPosition[1], -200.0f + 200.0f * k) << step;
    }
    EXPECT_EQ(press->mPosition[1], -200.0f);

    // The worked example: a quarter turn of the curve, 58.6 units down.
    press->mPosition[1] = press->mStartPosition[1];
    press->mTravel[1] = 200;
    press->MoveTo(0.5f);
    press->Integrate();
    EXPECT_NEAR(press->mPosition[1] + 200.0f, 58.58f, 0.01f);
    EXPECT_EQ(press->mPosition[1], -200.0f + 200.0f * Eased(0.5f));

    Timing farEnd;
    farEnd.initial = 3;
    farEnd.travel[1] = 150;
    TearDown();  // a fresh level
    SetUp();
    cPressUnit* backwards = AddPress(farEnd);
    StartWithoutHero({});
    EXPECT_EQ(backwards->mPosition[1], -200.0f + 150.0f);

    // Moves of no length: reset into one, the press stands at its end.
    struct Instant {
        uint8_t initial;
        float y;
    };
    for (const Instant& c : {Instant{1, -200.0f + 150.0f}, Instant{3, -200.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.initial));
        TearDown();
        SetUp();
        Timing none;
        none.initial = c.initial;
        none.travel[1] = 150;
        none.down = 0;
        none.up = 0;
        cPressUnit* instant = AddPress(none);
        StartWithoutHero({});
        EXPECT_EQ(instant->mPosition[1], c.y);
        Tick();
        EXPECT_NE(instant->mPressState, c.initial);
    }
}

// "PRESS_START" on leaving the wait, "PRESS_STOP" on arrival, the back loop
// from the end of the hold to the rest; an initial move plays no start.
TEST_F(PressTest, SoundsAndTheBackLoop)
{
    hazardtest::RecordingSoundManager* manager = UseRecordedSounds({"PRESS_BACK"});
    Timing t;
    t.down = 100;
    t.up = 100;
    t.hold = 50;
    t.wait = 50;
    cPressUnit* press = AddPress(t);
    ASSERT_NE(press->mBackSound.mEntry, nullptr);
    StartWithoutHero({});
    EXPECT_TRUE(actortest::PlayedSounds().empty());
    Tick(5);  // the wait ends on tick 7
    EXPECT_TRUE(actortest::PlayedSounds().empty());
    Tick();
    EXPECT_EQ(actortest::PlayedSounds(), std::vector<std::string>{"PRESS_START"});
    Tick(11);  // arrival on tick 18
    EXPECT_EQ(actortest::PlayedSounds(), (std::vector<std::string>{"PRESS_START", "PRESS_STOP"}));
    EXPECT_TRUE(manager->mPlayed.empty());
    Tick(6);  // hold over on tick 24: the loop starts
    ASSERT_EQ(manager->mPlayed.size(), 1u);
    EXPECT_EQ(manager->mPlayed[0]->sound, 40);
    EXPECT_TRUE(manager->mPlayed[0]->looping);
    EXPECT_EQ(manager->mPlayed[0]->plays, 1);
    Tick(10);
    EXPECT_FALSE(manager->mPlayed[0]->released);
    Tick();  // back at rest on tick 35
    EXPECT_EQ(press->mPressState, cPressUnit::kWait);
    EXPECT_TRUE(manager->mPlayed[0]->released);
    EXPECT_EQ(manager->mPlayed.size(), 1u);
    EXPECT_EQ(actortest::CountSound("PRESS_START"), 1);

    // Starting out of a move plays no "PRESS_START".
    actortest::PlayedSounds().clear();
    press->mInitialState = cPressUnit::kOut;
    press->Reset();
    Tick(12);
    EXPECT_EQ(actortest::PlayedSounds(), std::vector<std::string>{"PRESS_STOP"});
}

// Active while any of its travel is in view, also on the far side of a
// negative travel; out of view the loop stops at once, and back in view the
// cycle starts again from its initial state and start delay.
TEST_F(PressTest, ActiveAreaSpansTheTravelAndReentryRestartsTheCycle)
{
    hazardtest::RecordingSoundManager* manager = UseRecordedSounds({"PRESS_BACK"});
    Timing t;
    t.travel[0] = -600;
    t.down = 100;
    t.up = 1000;
    t.startDelay = 100;
    cPressUnit* press = AddPress(t, 1000.0f, 0.0f);
    StartWithoutHero({}, 0.0f, 0.0f);  // the view reaches x 400; the far end is at 400 - 20
    ASSERT_TRUE(Active(press));
    float min[2];
    float max[2];
    press->GetWorldAABB(min, max);
    EXPECT_EQ(min[0], 400.0f - 20.0f);
    EXPECT_EQ(max[0], 1000.0f + 20.0f);
    EXPECT_EQ(min[1], -20.0f);
    EXPECT_EQ(max[1], 0.0f);
    Tick(11 + 11 + 2);  // delay and wait, out, arrival, hold: moving back
    ASSERT_EQ(press->mPressState, cPressUnit::kBack);
    ASSERT_EQ(manager->mPlayed.size(), 1u);
    Tick(10);
    EXPECT_LT(press->mPosition[0], 1000.0f);
    MoveView(-2000.0f, 0.0f);
    Tick();
    EXPECT_FALSE(Active(press));
    EXPECT_TRUE(manager->mPlayed[0]->released);
    const float stopped = press->mPosition[0];
    Tick(5);
    EXPECT_EQ(press->mPosition[0], stopped);
    MoveView(0.0f, 0.0f);
    Tick();
    EXPECT_TRUE(Active(press));
    EXPECT_EQ(press->mPosition[0], 1000.0f);
    EXPECT_EQ(press->mPressState, cPressUnit::kWait);
    EXPECT_EQ(press->mTimer, -100 + 10);
}

// A press closing on the cat: the crush lands once, the press then passes
// through the blinking cat, and hurts it again only when the blinking is
// over and the press still holds it.
TEST_F(PressTest, TheCatUnderAClosingPressIsHurtOncePerInvulnerability)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0.0f, 0.0f);
    Timing t;
    t.travel[1] = 120;  // the far end's box reaches 10 into the cat's head
    t.down = 200;
    t.hold = 6000;
    t.wait = 0;
    t.startDelay = 2000;  // not before the cat has floated in
    cPressUnit* press = AddPress(t, 0.0f, -150.0f);
    StartLevel();
    FinishRespawn();
    mContext->mMaxHealth = 10.0f;
    mContext->mHealth = 10.0f;
    mHero->mInvulnerableTicks = 0;
    const float home[2] = {mHero->mPosition[0], mHero->mPosition[1]};
    std::vector<int> hurt;
    for (int tick = 1; tick <= 400; ++tick) {
        const int before = actortest::CountSound("HERO_DAMAGE");
        Tick();
        if (actortest::CountSound("HERO_DAMAGE") != before)
            hurt.push_back(tick);
        if (!hurt.empty() && mHero->mInvulnerableTicks > 0) {
            // Passed through: the press neither pushes nor holds the cat.
            ASSERT_EQ(mHero->mPosition[0], home[0]) << tick;
            ASSERT_EQ(mHero->mPosition[1], home[1]) << tick;
        }
    }
    ASSERT_EQ(press->mPressState, cPressUnit::kHold);
    ASSERT_GE(hurt.size(), 3u);
    for (size_t k = 1; k < hurt.size(); ++k)
        EXPECT_EQ(hurt[k] - hurt[k - 1], 100) << k;  // the blinking's 100 ticks
    EXPECT_EQ(mContext->mHealth, 10.0f - static_cast<float>(hurt.size()));
}

} // namespace
