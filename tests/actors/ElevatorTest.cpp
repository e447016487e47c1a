// Elevators and plates: the run's ticks and its arrival, the first state and
// the waits, the ease curve, sinking under the cat, size change and fade
// with the class word, the travel and plate sounds, turning toward the
// motion, smooth paths through the points of a folder, and the cat carried
// along.
//
// Most tests step one elevator by hand (its update, then its integration,
// as the level does) so that every tick is known; the cat's tests run the
// whole level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/Elevator.h"
#include "actors/hero/Hero.h"
#include "actors/hero/HeroControls.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/Folder.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

// The properties of one elevator, as a level file gives them.
struct ElevatorSetup {
    float position[2] = {0.0f, -200.0f};
    float boxOffset[2] = {-32.0f, -8.0f};
    float size[2] = {64.0f, 16.0f};
    int16_t path[2] = {0, 0};
    int32_t travel = 0;  // 0: the property is left out (the default is 1)
    uint32_t firstWait = 0;
    int32_t endWait = 0;
    uint8_t startOnTouch = 0;
    int16_t sagDepth = 0;
    int32_t sagTime = 0;
    int16_t easing = 0;
    int16_t sizeChange[2] = {0, 0};
    uint8_t fade = 0;
    uint8_t smooth = 0;
    uint8_t faceMotion = 0;
    uint8_t alpha = 255;  // the template colour's alpha
    uint16_t parent = 0;
};

class ElevatorTest : public LevelTest {
protected:
    cElevator* AddElevator(const ElevatorSetup& setup)
    {
        ObjectSpec spec;
        spec.type = cElevator::kTypeId;
        spec.flags = kProtoUpdated;
        for (int axis = 0; axis < 2; ++axis) {
            spec.position[axis] = setup.position[axis];
            spec.boxOffset[axis] = setup.boxOffset[axis];
            spec.size[axis] = setup.size[axis];
        }
        spec.parentIndex = setup.parent;
        leveltools::PropertyRecords& p = spec.properties;
        p.UInt(53, setup.firstWait).Short(54, setup.path[0]).Short(55, setup.path[1]);
        if (setup.travel != 0)
            p.Int(56, setup.travel);
        p.Byte(57, setup.startOnTouch).Short(58, setup.sagDepth).Int(59, setup.sagTime);
        p.Short(60, setup.easing).Int(61, setup.endWait);
        p.Short(62, setup.sizeChange[0]).Short(63, setup.sizeChange[1]);
        p.Byte(64, setup.fade).Byte(65, setup.smooth).Byte(66, setup.faceMotion);
        auto* elevator = dynamic_cast<cElevator*>(AddObject(spec));
        EXPECT_NE(elevator, nullptr);
        if (elevator != nullptr) {
            elevator->mProto->mColour[kAlpha] = setup.alpha;
            for (uint32_t& colour : elevator->mCornerColour)
                colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(setup.alpha) << 24);
        }
        return elevator;
    }

    uint16_t AddFolder()
    {
        ObjectSpec spec;
        spec.type = kFolderType;
        AddObject(spec);
        return static_cast<uint16_t>(mLevel->mObjects.count);
    }

    void AddPoint(float x, float y, uint16_t parent)
    {
        ObjectSpec spec;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.parentIndex = parent;
        AddObject(spec);
    }

    // A level of the elevators added so far, Init run, nothing ticked; a
    // cat far off on a floor to touch them by hand.
    void Build()
    {
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(-800.0f, 0.0f);
        StartLevel();
    }

    // One tick of the elevator alone: its update, then the integration
    // that puts it on its target. Touched by the cat when asked.
    static void Step(cElevator* elevator, bool touched = false, cInstance* hero = nullptr)
    {
        if (touched)
            elevator->OnTouch(hero);
        elevator->Update();
        elevator->Integrate();
    }

    static float OffsetX(const cElevator* e) { return e->mPosition[0] - e->mStartPosition[0]; }
    static float OffsetY(const cElevator* e) { return e->mPosition[1] - e->mStartPosition[1]; }
};

TEST_F(ElevatorTest, EaseCurveValues)
{
    struct Case {
        float t;
        float exponent;
        float value;
    };
    const Case cases[] = {
        {0.0f, 2.0f, 0.0f},   {0.25f, 2.0f, 0.125f}, {0.5f, 2.0f, 0.5f},    {0.75f, 2.0f, 0.875f},
        {1.0f, 2.0f, 1.0f},   {0.3f, 1.0f, 0.3f},    {0.8f, 1.0f, 0.8f},    {0.25f, 3.0f, 0.0625f},
        {0.0f, 0.01f, 0.0f},  {1.0f, 0.01f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseInOut(c.t, c.exponent), c.value, 1e-5f) << c.t << " ^ " << c.exponent;
}

TEST_F(ElevatorTest, ARunTakesItsMotionTicksPlusOneArrivalTick)
{
    struct Case {
        int32_t travel;  // 0: the default of 1 ms
        int motionTicks;
    };
    const Case cases[] = {{0, 0}, {10, 1}, {100, 10}, {250, 25}};
    std::vector<cElevator*> elevators;
    for (const Case& c : cases) {
        ElevatorSetup setup;
        setup.path[0] = 100;
        setup.path[1] = -50;
        setup.travel = c.travel;
        elevators.push_back(AddElevator(setup));
    }
    Build();
    for (size_t n = 0; n < elevators.size(); ++n) {
        cElevator* e = elevators[n];
        const Case& c = cases[n];
        ASSERT_EQ(e->mElevatorState, cElevator::kRunning);
        EXPECT_EQ(e->mEasing, 100) << "easing 0 reads as linear";
        for (int k = 1; k <= c.motionTicks; ++k) {
            Step(e);
            ASSERT_EQ(e->mElevatorState, cElevator::kRunning) << c.travel << " tick " << k;
            const float share = static_cast<float>(k * 10) / static_cast<float>(c.travel);
            EXPECT_NEAR(OffsetX(e), 100.0f * share, 1e-3f) << c.travel << " tick " << k;
            EXPECT_NEAR(OffsetY(e), -50.0f * share, 1e-3f) << c.travel << " tick " << k;
        }
        // The arrival tick lands on the far end and turns round.
        Step(e);
        EXPECT_EQ(e->mElevatorState, cElevator::kWaitingAtEnd) << c.travel;
        EXPECT_EQ(e->mDirection, 1);
        EXPECT_EQ(e->mPhase, 0u);
        EXPECT_FLOAT_EQ(OffsetX(e), 100.0f);
        EXPECT_FLOAT_EQ(OffsetY(e), -50.0f);
        // With no end wait, the far end is left on the next tick, and the
        // way back takes as long.
        Step(e);
        EXPECT_EQ(e->mElevatorState, cElevator::kRunning);
        for (int k = 1; k <= c.motionTicks; ++k)
            Step(e);
        EXPECT_EQ(e->mElevatorState, cElevator::kRunning);
        Step(e);
        EXPECT_EQ(e->mElevatorState, cElevator::kWaitingAtStart) << c.travel;
        EXPECT_FLOAT_EQ(OffsetX(e), 0.0f);
        EXPECT_FLOAT_EQ(OffsetY(e), 0.0f);
    }
}

TEST_F(ElevatorTest, TheFirstStateFollowsTheRulesAtInitAndReset)
{
    struct Case {
        uint8_t startOnTouch;
        int32_t endWait;
        uint32_t firstWait;
        int32_t state;
    };
    const Case cases[] = {
        {1, 100, 100, cElevator::kWaitingForHero}, {1, 0, 0, cElevator::kWaitingForHero},
        {0, 100, 0, cElevator::kWaitingAtStart},   {0, 0, 100, cElevator::kWaitingAtStart},
        {0, 0, 0, cElevator::kRunning},            {0, -10, 0, cElevator::kRunning},
    };
    std::vector<cElevator*> elevators;
    for (const Case& c : cases) {
        ElevatorSetup setup;
        setup.path[0] = 100;
        setup.travel = 100;
        setup.startOnTouch = c.startOnTouch;
        setup.endWait = c.endWait;
        setup.firstWait = c.firstWait;
        elevators.push_back(AddElevator(setup));
    }
    Build();
    for (size_t n = 0; n < elevators.size(); ++n) {
        cElevator* e = elevators[n];
        EXPECT_EQ(e->mElevatorState, cases[n].state) << n;
        EXPECT_EQ(e->mClassWord, kClassElevator);
        for (int k = 0; k < 7; ++k)
            Step(e);
        e->Reset();
        EXPECT_EQ(e->mElevatorState, cases[n].state) << n;
        EXPECT_FLOAT_EQ(OffsetX(e), 0.0f);
        EXPECT_EQ(e->mFirstWaitPending, 1);
        EXPECT_EQ(e->mPhase, 0u);
    }
}

// The state of each tick, one letter per tick: W waiting for the cat, S at
// the start, R running, E at the far end.
std::string Trace(cElevator* e, int ticks, int touchTick = -1, cInstance* hero = nullptr)
{
    std::string trace;
    for (int k = 0; k < ticks; ++k) {
        if (k == touchTick)
            e->OnTouch(hero);
        e->Update();
        e->Integrate();
        trace += "RSEW"[e->mElevatorState == cElevator::kRunning        ? 0
                        : e->mElevatorState == cElevator::kWaitingAtStart ? 1
                        : e->mElevatorState == cElevator::kWaitingAtEnd   ? 2
                                                                          : 3];
    }
    return trace;
}

std::string Ticks(char state, int count) { return std::string(static_cast<size_t>(count), state); }

TEST_F(ElevatorTest, TheFirstWaitStandsInForTheEndWaitOnlyOnce)
{
    ElevatorSetup setup;
    setup.path[0] = 100;
    setup.travel = 100;
    setup.firstWait = 200;
    setup.endWait = 50;
    cElevator* waits = AddElevator(setup);
    setup.startOnTouch = 1;
    cElevator* touched = AddElevator(setup);
    setup.firstWait = 0;
    setup.endWait = 0;
    cElevator* touchedAtOnce = AddElevator(setup);
    Build();

    // The first wait: until the phase passes 200 (20 ticks waiting, the
    // 21st starts the run); 10 ticks of motion, the arrival; the end wait
    // of 50 at both ends from then on.
    const std::string cycle = Ticks('R', 11) + Ticks('E', 6) + Ticks('R', 11) + Ticks('S', 6) + Ticks('R', 1);
    EXPECT_EQ(Trace(waits, 20 + 35), Ticks('S', 20) + cycle);
    EXPECT_EQ(waits->mFirstWaitPending, 0);

    // Waiting for the cat: nothing happens until it touches; then the first
    // wait, from the touch.
    EXPECT_EQ(Trace(touched, 30, 10, mHero), Ticks('W', 10) + Ticks('S', 20));
    EXPECT_EQ(touched->mStartOnTouch, 0);
    EXPECT_EQ(Trace(touched, 2), "SR");
    EXPECT_EQ(Trace(touchedAtOnce, 5, 3, mHero), "WWWRR");
    touched->Reset();
    EXPECT_EQ(touched->mElevatorState, cElevator::kWaitingAtStart) << "a touched elevator waits for nobody again";
}

TEST_F(ElevatorTest, OnlyTheCatsTouchStartsAWaitingElevator)
{
    ElevatorSetup setup;
    setup.path[0] = 100;
    setup.travel = 100;
    setup.startOnTouch = 1;
    cElevator* e = AddElevator(setup);
    cElevator* bystander = AddElevator(ElevatorSetup());
    Build();
    e->OnTouch(bystander);
    e->OnTouch(nullptr);
    EXPECT_EQ(Trace(e, 3), "WWW");
}

TEST_F(ElevatorTest, EasingShapesTheRunAndANegativeEasingStaysFinite)
{
    struct Case {
        int16_t easing;
        float atQuarter;  // share of the path a quarter into the run
        float atHalf;
    };
    const Case cases[] = {{0, 0.25f, 0.5f}, {100, 0.25f, 0.5f}, {200, 0.125f, 0.5f}, {300, 0.0625f, 0.5f},
                          // Kept at an exponent of 0.01: nearly a jump to the middle.
                          {-50, 0.5f * std::pow(0.5f, 0.01f), 0.5f}};
    std::vector<cElevator*> elevators;
    for (const Case& c : cases) {
        ElevatorSetup setup;
        setup.path[0] = 200;
        setup.travel = 400;
        setup.easing = c.easing;
        elevators.push_back(AddElevator(setup));
    }
    Build();
    for (size_t n = 0; n < elevators.size(); ++n) {
        cElevator* e = elevators[n];
        for (int k = 1; k <= 41; ++k) {
            Step(e);
            ASSERT_TRUE(std::isfinite(OffsetX(e))) << cases[n].easing << " tick " << k;
            EXPECT_GE(OffsetX(e), 0.0f);
            EXPECT_LE(OffsetX(e), 200.0f);
            if (k == 10) {
                EXPECT_NEAR(OffsetX(e), 200.0f * cases[n].atQuarter, 1e-3f) << cases[n].easing;
            }
            if (k == 20) {
                EXPECT_NEAR(OffsetX(e), 200.0f * cases[n].atHalf, 1e-3f) << cases[n].easing;
            }
        }
        EXPECT_FLOAT_EQ(OffsetX(e), 200.0f);
    }
}

TEST_F(ElevatorTest, SagGrowsUnderTheCatAndShrinksOnTheEaseCurve)
{
    ElevatorSetup setup;
    setup.travel = -1;  // stays at its start
    setup.sagDepth = 8;
    setup.sagTime = 50;  // 5 ticks
    cElevator* e = AddElevator(setup);
    Build();
    EXPECT_EQ(e->mSagTime, 5);
    // depth * EaseInOut(c / 5, 2) for c = 1 .. 5, then back down.
    const float down[] = {0.64f, 2.56f, 5.44f, 7.36f, 8.0f, 8.0f, 8.0f};
    for (float expected : down) {
        Step(e, true, mHero);
        EXPECT_NEAR(OffsetY(e), expected, 1e-4f);
    }
    const float up[] = {7.36f, 5.44f, 2.56f, 0.64f, 0.0f, 0.0f};
    for (float expected : up) {
        Step(e);
        EXPECT_NEAR(OffsetY(e), expected, 1e-4f);
    }
    // Stepping on again midway picks up from where it was.
    Step(e, true, mHero);
    Step(e, true, mHero);
    Step(e);
    EXPECT_NEAR(OffsetY(e), 0.64f, 1e-4f);
}

TEST_F(ElevatorTest, SagRidesOnTopOfTheRun)
{
    ElevatorSetup setup;
    setup.path[1] = -100;
    setup.travel = 100;
    setup.sagDepth = -4;  // rises under the cat
    setup.sagTime = 10;   // 1 tick
    cElevator* e = AddElevator(setup);
    Build();
    Step(e, true, mHero);
    EXPECT_NEAR(OffsetY(e), -10.0f - 4.0f, 1e-4f);
    for (int k = 0; k < 10; ++k)
        Step(e, true, mHero);
    EXPECT_EQ(e->mElevatorState, cElevator::kWaitingAtEnd);
    EXPECT_NEAR(OffsetY(e), -104.0f, 1e-4f);
    Step(e);
    EXPECT_NEAR(OffsetY(e), -100.0f, 1e-4f);
}

TEST_F(ElevatorTest, SizeChangeAndFadeSetTheClassWord)
{
    struct Case {
        const char* name;
        int16_t sizeChange[2];
        uint8_t fade;
        uint8_t alpha;
        // class word after each of the 10 motion ticks and the arrival
        std::string solid;  // '2' solid, '0' passable
        std::string solidBack;
    };
    const Case cases[] = {
        {"shrinks to nothing", {-64, 0}, 0, 255, "22222222200", "22222222222"},
        {"flattens", {0, -16}, 0, 255, "22222222200", "22222222222"},
        {"grows", {32, 16}, 0, 255, "22222222222", "22222222222"},
        {"fades", {0, 0}, 1, 255, "22222222200", "22222222222"},
        // 32 fades to 16 halfway: passable while running, solid on arrival.
        {"faint", {0, 0}, 1, 32, "22220000000", "00000222222"},
        // 16 is passable while running and solid on arrival.
        {"at the bar", {0, 0}, 1, 16, "00000000000", "00000000002"},
        {"transparent without fading", {0, 0}, 0, 0, "22222222222", "22222222222"},
    };
    std::vector<cElevator*> elevators;
    for (const Case& c : cases) {
        ElevatorSetup setup;
        setup.travel = 100;
        setup.sizeChange[0] = c.sizeChange[0];
        setup.sizeChange[1] = c.sizeChange[1];
        setup.fade = c.fade;
        setup.alpha = c.alpha;
        elevators.push_back(AddElevator(setup));
    }
    Build();
    for (size_t n = 0; n < elevators.size(); ++n) {
        cElevator* e = elevators[n];
        const Case& c = cases[n];
        std::string solid;
        for (int k = 0; k < 11; ++k) {
            Step(e);
            solid += e->mClassWord == kClassElevator ? '2' : (e->mClassWord == 0 ? '0' : '?');
            if (k == 4) {
                // Halfway the boxes have half the change, kept centred.
                EXPECT_FLOAT_EQ(e->mCollisionSize[0], 64.0f + c.sizeChange[0] / 2.0f) << c.name;
                EXPECT_FLOAT_EQ(e->mCollisionSize[1], 16.0f + c.sizeChange[1] / 2.0f) << c.name;
                EXPECT_FLOAT_EQ(e->mCollisionOffset[0], -32.0f - c.sizeChange[0] / 4.0f) << c.name;
                EXPECT_FLOAT_EQ(e->mSize[0], 64.0f + c.sizeChange[0] / 2.0f) << c.name;
                EXPECT_FLOAT_EQ(e->mBoxOffset[1], -8.0f - c.sizeChange[1] / 4.0f) << c.name;
                if (c.fade != 0) {
                    EXPECT_EQ(e->mCornerColour[2] >> 24, static_cast<uint32_t>(std::lround(c.alpha / 2.0f))) << c.name;
                }
            }
        }
        EXPECT_EQ(solid, c.solid) << c.name;
        EXPECT_FLOAT_EQ(e->mCollisionSize[0], 64.0f + c.sizeChange[0]) << c.name;
        if (c.fade != 0) {
            for (uint32_t colour : e->mCornerColour)
                EXPECT_EQ(colour >> 24, 0u) << c.name;
        }
        Step(e);  // the far end is left at once
        std::string back;
        for (int k = 0; k < 11; ++k) {
            Step(e);
            back += e->mClassWord == kClassElevator ? '2' : '0';
        }
        EXPECT_EQ(back, c.solidBack) << c.name;
        EXPECT_FLOAT_EQ(e->mCollisionSize[0], 64.0f) << c.name;
        EXPECT_EQ(e->mCornerColour[0] >> 24, static_cast<uint32_t>(c.alpha)) << c.name;
    }
}

TEST_F(ElevatorTest, AResetPlatformIsSolidAgainWhileItWaits)
{
    ElevatorSetup setup;
    setup.travel = 100;
    setup.endWait = 500;
    setup.fade = 1;
    cElevator* faded = AddElevator(setup);
    setup.fade = 0;
    setup.sizeChange[0] = -64;
    cElevator* shrunk = AddElevator(setup);
    Build();
    for (cElevator* e : {faded, shrunk}) {
        // The first wait is the end wait: 50 ticks, the run and its arrival.
        for (int k = 0; k < 51 + 11; ++k)
            Step(e);
        ASSERT_EQ(e->mElevatorState, cElevator::kWaitingAtEnd);
        ASSERT_EQ(e->mClassWord, 0);
        e->Reset();
        EXPECT_EQ(e->mElevatorState, cElevator::kWaitingAtStart);
        EXPECT_EQ(e->mClassWord, kClassElevator);
        EXPECT_FLOAT_EQ(e->mCollisionSize[0], 64.0f);
        EXPECT_EQ(e->mCornerColour[3] >> 24, 255u);
        Step(e);
        EXPECT_EQ(e->mClassWord, kClassElevator) << "solid through the wait";
    }
}

TEST_F(ElevatorTest, TravelSoundsOnlyForLongRunsAndPlateSoundsOnEnteringARun)
{
    struct Case {
        const char* name;
        int16_t path;
        int16_t sizeChange;
        int32_t travel;
        uint32_t firstWait;
        int32_t endWait;
        // the sounds of the first 2 runs, the first wait and the end waits
        std::vector<std::string> sounds;
    };
    const std::string start = "ELEVATOR_START";
    const std::string finish = "ELEVATOR_FINISH";
    const Case cases[] = {
        {"short run", 100, 0, 490, 0, 10, {}},
        {"exactly long", 100, 0, 500, 0, 10, {finish, start, finish, start}},
        {"long run", 100, 0, 1000, 0, 10, {start, finish, start, finish}},
        {"long run without waits", 100, 0, 1000, 0, 0, {start, finish, start, finish}},
        {"plate", 0, 20, 1000, 0, 10, {"PLATE_FINISH", "PLATE_START"}},
        {"plate after a first wait", 0, 20, 1000, 10, 10, {"PLATE_FINISH", "PLATE_START"}},
        // Running from Init on, the first run is not entered: no plate sound.
        {"plate without waits", 0, 20, 1000, 0, 0, {"PLATE_START"}},
        {"neither", 0, 0, 1000, 10, 10, {}},
    };
    for (const Case& c : cases) {
        PlayedSounds().clear();
        ElevatorSetup setup;
        setup.path[0] = c.path;
        setup.sizeChange[0] = c.sizeChange;
        setup.travel = c.travel;
        setup.firstWait = c.firstWait;
        setup.endWait = c.endWait;
        cElevator* e = AddElevator(setup);
        e->Init();
        PlayedSounds().clear();
        // Two runs: first wait, run, end wait, run back.
        const int runTicks = c.travel / 10 + 1;
        std::vector<std::string> order;
        const int startWait = e->mElevatorState == cElevator::kRunning ? 0 : (c.firstWait > 0 ? 2 : 1);
        const int ticks = startWait + runTicks + (c.endWait / 10 + 1) + runTicks;
        for (int k = 0; k < ticks; ++k) {
            Step(e);
            if (c.path != 0 && k > 0 && PlayedSounds().size() > order.size() &&
                PlayedSounds().back() == finish) {
                // The finish sound comes half a second before the arrival.
                EXPECT_EQ(e->mPhase, static_cast<uint32_t>(std::max(c.travel - 500, 10))) << c.name;
            }
            order = PlayedSounds();
        }
        EXPECT_EQ(PlayedSounds(), c.sounds) << c.name;
    }
}

TEST_F(ElevatorTest, FaceMotionTurnsThePictureTowardTheTravel)
{
    struct Case {
        int16_t path[2];
        uint8_t face;
        uint16_t flagsOut;   // flip flag while running outward
        uint16_t flagsBack;  // and back
    };
    const Case cases[] = {
        {{-100, 0}, 1, kProtoMirrorX, 0},
        {{100, 0}, 1, 0, kProtoMirrorX},
        {{100, 0}, 0, kProtoMirrorX, kProtoMirrorX},  // left as the level file set it
        {{0, 100}, 1, kProtoMirrorX, kProtoMirrorX},  // vertical: unchanged
    };
    std::vector<cElevator*> elevators;
    for (const Case& c : cases) {
        ElevatorSetup setup;
        setup.path[0] = c.path[0];
        setup.path[1] = c.path[1];
        setup.travel = 50;
        setup.faceMotion = c.face;
        elevators.push_back(AddElevator(setup));
        elevators.back()->mProto->mFlags |= kProtoMirrorX;
    }
    Build();
    for (size_t n = 0; n < elevators.size(); ++n) {
        cElevator* e = elevators[n];
        for (int k = 0; k < 3; ++k)
            Step(e);
        EXPECT_EQ(e->mProto->mFlags & kProtoMirrorX, cases[n].flagsOut) << n;
        // Waiting at the far end does not move: the flip stays.
        for (int k = 0; k < 3; ++k)
            Step(e);
        EXPECT_EQ(e->mElevatorState, cElevator::kWaitingAtEnd);
        EXPECT_EQ(e->mProto->mFlags & kProtoMirrorX, cases[n].flagsOut) << n;
        for (int k = 0; k < 3; ++k)
            Step(e);
        EXPECT_EQ(e->mProto->mFlags & kProtoMirrorX, cases[n].flagsBack) << n;
    }
}

TEST_F(ElevatorTest, ASmoothPathPassesThroughEveryPointOfItsFolder)
{
    // The elevator and four more points: four segments, 100 ms each.
    const float points[][2] = {{0, -200}, {60, -260}, {150, -230}, {200, -300}, {320, -280}};
    const uint16_t folder = AddFolder();
    ElevatorSetup setup;
    setup.position[0] = points[0][0];
    setup.position[1] = points[0][1];
    setup.travel = 400;
    setup.smooth = 1;
    setup.path[0] = 40;  // the straight path is not taken
    setup.parent = folder;
    cElevator* e = AddElevator(setup);
    for (int k = 1; k < 5; ++k)
        AddPoint(points[k][0], points[k][1], folder);
    Build();
    ASSERT_TRUE(e->HasSmoothPath());
    EXPECT_EQ(e->mPath.Count(), 5);
    EXPECT_FLOAT_EQ(e->mPath.mLargestParameter, 5.0f);
    float previous[2] = {e->mPosition[0], e->mPosition[1]};
    for (int k = 1; k <= 40; ++k) {
        Step(e);
        if (k % 10 == 0) {
            EXPECT_NEAR(e->mPosition[0], points[k / 10][0], 1e-3f) << "tick " << k;
            EXPECT_NEAR(e->mPosition[1], points[k / 10][1], 1e-3f) << "tick " << k;
        }
        // Smooth: no step jumps far.
        EXPECT_LT(std::hypot(e->mPosition[0] - previous[0], e->mPosition[1] - previous[1]), 25.0f);
        previous[0] = e->mPosition[0];
        previous[1] = e->mPosition[1];
    }
    // Between the points the curve is the Catmull-Rom spline: halfway
    // along the second segment.
    Step(e);  // arrival at the last point
    EXPECT_EQ(e->mElevatorState, cElevator::kWaitingAtEnd);
    EXPECT_NEAR(e->mPosition[0], 320.0f, 1e-3f);
    cSplinePath& path = e->mPath;
    float mid[2];
    path.PointAt(1.5f / 4.0f, mid);
    const float expectedX = 0.5625f * (60 + 150) - 0.0625f * (0 + 200);
    EXPECT_NEAR(mid[0], expectedX, 1e-3f);
    EXPECT_EQ(path.mSegment, 1);
    EXPECT_NEAR(path.mFraction, 0.5f, 1e-5f);
}

TEST_F(ElevatorTest, TooFewPointsFallBackToTheStraightPath)
{
    const uint16_t folder = AddFolder();
    ElevatorSetup setup;
    setup.travel = 100;
    setup.smooth = 1;
    setup.path[0] = 40;
    setup.path[1] = 20;
    setup.parent = folder;
    cElevator* inSmallFolder = AddElevator(setup);
    AddPoint(100, -300, folder);
    AddPoint(200, -300, folder);
    setup.parent = 0;
    cElevator* alone = AddElevator(setup);
    Build();
    for (cElevator* e : {inSmallFolder, alone}) {
        EXPECT_FALSE(e->HasSmoothPath());
        for (int k = 0; k < 11; ++k)
            Step(e);
        EXPECT_FLOAT_EQ(OffsetX(e), 40.0f);
        EXPECT_FLOAT_EQ(OffsetY(e), 20.0f);
    }
}

TEST_F(ElevatorTest, TheActiveAreaSpansTheWholeStraightPath)
{
    ElevatorSetup setup;
    setup.position[0] = 100;
    setup.path[0] = -300;
    setup.path[1] = 50;
    cElevator* e = AddElevator(setup);
    Build();
    float min[2];
    float max[2];
    e->GetWorldAABB(min, max);
    EXPECT_FLOAT_EQ(min[0], 100.0f - 300.0f - 32.0f);
    EXPECT_FLOAT_EQ(max[0], 100.0f + 32.0f);
    EXPECT_FLOAT_EQ(min[1], -200.0f - 8.0f);
    EXPECT_FLOAT_EQ(max[1], -200.0f + 50.0f + 8.0f);
    EXPECT_TRUE(e->IsMovingPlatform());
}

// --- with the cat -------------------------------------------------------------------------

class ElevatorRideTest : public ElevatorTest {
protected:
    // The cat standing on an elevator whose top is at (300, -100), after
    // its respawn float (171 ticks).
    cElevator* RideOn(ElevatorSetup setup)
    {
        setup.position[0] = 300.0f;
        setup.position[1] = -100.0f;
        setup.boxOffset[1] = 0.0f;
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(300.0f, -100.0f);
        cElevator* e = AddElevator(setup);
        StartLevel();
        FinishRespawn();
        Tick(20);
        return e;
    }
};

TEST_F(ElevatorRideTest, TheCatIsCarriedAlongAndANarrowElevatorForbidsRunning)
{
    struct Case {
        float width;
        uint8_t wide;
    };
    for (const Case c : {Case{100.0f, 0}, Case{400.0f, 1}}) {
        SCOPED_TRACE(c.width);
        TearDown();
        SetUp();
        ElevatorSetup setup;
        setup.boxOffset[0] = -c.width / 2.0f;
        setup.size[0] = c.width;
        setup.path[0] = 200;
        setup.path[1] = -50;
        setup.travel = 2000;
        setup.startOnTouch = 1;
        cElevator* e = RideOn(setup);
        ASSERT_NE(e->mElevatorState, cElevator::kWaitingForHero) << "the cat's touch starts it";
        const float start[2] = {mHero->mPosition[0] - e->mPosition[0], mHero->mPosition[1] - e->mPosition[1]};
        Tick(100);
        EXPECT_GT(OffsetX(e), 50.0f);
        EXPECT_NEAR(mHero->mPosition[0] - e->mPosition[0], start[0], 2.0f);
        EXPECT_NEAR(mHero->mPosition[1] - e->mPosition[1], start[1], 2.0f);
        EXPECT_EQ(mHero->mOnElevator, 1);
        EXPECT_EQ(mHero->mOnWideElevator, c.wide);
        // A key held runs, except on an elevator of 300 or less.
        Key(kKeyRight, true);
        Tick(3);
        EXPECT_EQ(mHero->mRunning, c.wide);
        Key(kKeyRight, false);
    }
}

TEST_F(ElevatorRideTest, TheCatFallsThroughAFadedPlatform)
{
    ElevatorSetup setup;
    setup.boxOffset[0] = -50.0f;
    setup.size[0] = 100.0f;
    setup.travel = 300;
    setup.fade = 1;
    setup.firstWait = 2500;
    setup.endWait = 5000;
    cElevator* e = RideOn(setup);
    EXPECT_NEAR(mHero->mPosition[1], -100.0f, 1.0f) << "standing on the plate";
    EXPECT_EQ(mHero->mOnElevator, 1);
    // The wait ends after 251 ticks; the run fades it out in 30 more.
    Tick(251 - 171 + 25);
    EXPECT_EQ(e->mClassWord, kClassElevator);
    EXPECT_NEAR(mHero->mPosition[1], -100.0f, 1.0f);
    Tick(5);
    ASSERT_EQ(e->mClassWord, 0);
    Tick(60);
    EXPECT_NEAR(mHero->mPosition[1], 0.0f, 1.0f) << "fell through to the floor";
}

} // namespace
} // namespace actortest
