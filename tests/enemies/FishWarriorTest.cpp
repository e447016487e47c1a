// Fish warriors: the state chosen at reset, hovering and turning to face
// the cat, the patrol with and without a pause at its ends, free jumps and
// jump attacks, the way back into the band, the bite, the explosion on the
// ground, freeze, sleep and death, the kinds and their presets, the tilt
// and the drawing.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "actors/Bubble.h"
#include "actors/hero/Hero.h"
#include "enemies/BombBird.h"
#include "enemies/Bullet.h"
#include "enemies/FishWarrior.h"
#include "enemies/Mine.h"
#include "tools/ImageFixtures.h"
#include "tests/enemies/HazardFixture.h"
#include "world/objects/Proto.h"

namespace {

using hazardtest::HazardTest;

constexpr const char* kFishIni = "data\\objects\\fish\\fish.ini";
constexpr const char* kKamikazeIni = "data\\objects\\fly_bird\\kamikaze.ini";
constexpr float kPi = 3.1415927f;

// What a kind's .ini holds: which animations have a picture (a strip of
// the given frames, one frame a tick, a 20 x 20 box centred on the
// position), the [param] keys, the sounds and the drops.
struct FishData {
    bool idle = true;
    bool swim = true;
    bool turn = false;
    bool attack = false;
    bool sleep = false;
    int32_t frames = 2;      // of every animation but the swim
    int32_t swimFrames = 2;
    std::vector<std::pair<std::string, float>> params;
    std::string stun = "FISH_STUN";
    int32_t dropMin = 0;
};

struct WarriorPlacement {
    int16_t rangeX = 0;
    int16_t rangeY = 0;
    uint32_t startDelay = 0;
    uint8_t kind = 0;
    uint16_t delay = 0;
    uint16_t halfPeriod = 0;
    uint16_t boostReach = 0;
    int16_t jumpRange = 0;
    uint16_t jumpPower = 100;
};

class FishWarriorTest : public HazardTest {
protected:
    void SetUp() override
    {
        HazardTest::SetUp();
        gRandomSeed.state = kRandomSeedStart;
        mContext->mRandom.state = kRandomSeedStart;
    }

    void WritePreset(const char* iniPath, const FishData& data = FishData())
    {
        fixtures::IniWriter ini;
        const struct {
            const char* section;
            bool present;
            int32_t frames;
        } animations[] = {
            {"idle", data.idle, data.frames},   {"swim", data.swim, data.swimFrames},
            {"turn", data.turn, data.frames},   {"attack", data.attack, data.frames},
            {"sleep", data.sleep, data.frames},
        };
        for (const auto& a : animations) {
            ini.Section(a.section);
            if (a.present) {
                const std::string strip = std::string("DATA\\OBJECTS\\FISH\\") + a.section + ".tga";
                ASSERT_TRUE(fixtures::WriteAnimationStrip(strip, a.frames));
                ini.Key("name", strip).Key("frames", a.frames).Key("time", a.frames * 10);
            } else {
                ini.Key("frames", 1);
            }
            ini.Key("bbx", -10).Key("bby", -10).Key("bbxs", 20).Key("bbys", 20);
        }
        ini.Section("param");
        // Whole values as integers: the int keys are read with atoi.
        for (const auto& [key, value] : data.params) {
            if (value == std::trunc(value))
                ini.Key(key, static_cast<int32_t>(value));
            else
                ini.Key(key, value);
        }
        ini.Section("sound").Key("stun", data.stun).Key("attack", "FISH_ATTACK").Key("jump", "FISH_JUMP");
        ini.Key("fly", "FISH_FLY");
        ini.Section("damage").Key("impulse_vel", 6).Key("impulse_time", 100).Key("coll_damage", 1);
        ini.Key("damage_vel_x", 3).Key("damage_vel_y", 2);
        ini.Section("drop_item").Key("min", data.dropMin).Key("delta", 0);
        ASSERT_TRUE(ini.Write(iniPath));
        IniFreeCache();
    }

    cFishWarrior* AddFish(float x, float y, const WarriorPlacement& p = WarriorPlacement())
    {
        leveltools::PropertyRecords properties;
        properties.Short(cEnemyUnit::kRangeXProperty, p.rangeX).Short(cEnemyUnit::kRangeYProperty, p.rangeY);
        properties.UInt(cEnemyUnit::kStartDelayProperty, p.startDelay);
        properties.Byte(cFishWarrior::kKindProperty, p.kind);
        properties.UShort(cFishWarrior::kDelayProperty, p.delay);
        properties.UShort(cFishWarrior::kHalfPeriodProperty, p.halfPeriod);
        properties.UShort(cFishWarrior::kBoostReachProperty, p.boostReach);
        properties.Short(cFishWarrior::kJumpRangeProperty, p.jumpRange);
        properties.UShort(cFishWarrior::kJumpPowerProperty, p.jumpPower);
        const float box[4] = {-10.0f, -10.0f, 20.0f, 20.0f};
        auto* fish = dynamic_cast<cFishWarrior*>(Place(cFishWarrior::kTypeId, x, y, box, kProtoSolid | kProtoUpdated,
                                                       properties));
        EXPECT_NE(fish, nullptr);
        return fish;
    }

    // The cat on a floor at y 0, its respawn float over.
    cHero* StartWithCat(float x)
    {
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        cHero* hero = AddHero(x, 0.0f);
        StartLevel();
        FinishRespawn();
        return hero;
    }

    static bool FacesLeft(const cFishWarrior* fish) { return (fish->mProto->mFlags & kProtoMirrorX) != 0; }
};

TEST_F(FishWarriorTest, ResetChoosesTheFirstStateAndAnimation)
{
    struct Case {
        const char* name;
        uint32_t startDelay;
        int16_t rangeX;
        bool idle, swim;
        int32_t state;
        uint8_t animation;
    } cases[] = {
        {"start delay: waits", 100, 50, true, true, cFishWarrior::kStateWaitStart, 0},
        {"start delay without idle picture", 100, 50, false, true, cFishWarrior::kStateWaitStart, 1},
        {"no range: hovers", 0, 0, true, true, cFishWarrior::kStateHover, 0},
        {"no swim picture: hovers", 0, 50, true, false, cFishWarrior::kStateHover, 0},
        {"hovers without idle picture", 0, 0, false, true, cFishWarrior::kStateHover, 1},
        {"a range and a swim picture: patrols", 0, 50, true, true, cFishWarrior::kStatePatrol, 1},
        {"patrols to the left", 0, -50, true, true, cFishWarrior::kStatePatrol, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        FishData data;
        data.idle = c.idle;
        data.swim = c.swim;
        WritePreset(kFishIni, data);
        WarriorPlacement placement;
        placement.startDelay = c.startDelay;
        placement.rangeX = c.rangeX;
        cFishWarrior* fish = AddFish(100.0f, 0.0f, placement);
        StartWithoutHero({});
        fish->mVelocity[0] = 3.0f;
        fish->mTimer = 500;
        fish->Reset();
        EXPECT_EQ(fish->mFishState, c.state);
        EXPECT_EQ(fish->mAnimationIndex, c.animation);
        EXPECT_EQ(fish->mTimer, 0u);
        EXPECT_EQ(fish->mVelocity[0], 0.0f);
        EXPECT_EQ(fish->mClassWord, kClassEnemy);
        EXPECT_EQ(fish->mTouchMask, 0x400);
        EXPECT_EQ(fish->mResponseMask, 0);
        EXPECT_EQ(fish->mSpiky, 0);
        EXPECT_EQ(fish->mTouchActive, 1);
        const float far = 100.0f + static_cast<float>(c.rangeX);
        EXPECT_EQ(fish->mEnds[0], std::min(100.0f, far));
        EXPECT_EQ(fish->mEnds[1], std::max(100.0f, far));
        EXPECT_EQ(fish->mDirection, c.rangeX < 0 ? -1.0f : 1.0f);
        EXPECT_EQ(FacesLeft(fish), c.rangeX < 0);
    }
}

TEST_F(FishWarriorTest, ResetPutsTheFishOnItsWaveWithItsMasksAndSpikes)
{
    struct Case {
        const char* name;
        int16_t rangeY;
        uint32_t startDelay;
        std::vector<std::pair<std::string, float>> params;
        uint32_t phase;
        uint16_t touchMask, responseMask;
        uint8_t spiky;
    } cases[] = {
        {"on the wave at the start delay", 30, 100, {}, 100, 0x400, 0, 0},
        {"negative range: half a period later", -30, 100, {}, 500, 0x400, 0, 0},
        {"explodes on the ground: meets the lines", 30, 0, {{"terrain_expl", 1.0f}}, 0, 0x460, 0x60, 0},
        {"damage on contact: spiky", 30, 0, {{"damage_on_contact", 1.0f}}, 0, 0x400, 0, 1},
        {"damage on jump: not while swimming", 30, 0, {{"damage_on_jump", 1.0f}}, 0, 0x400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        FishData data;
        data.params = c.params;
        WritePreset(kFishIni, data);
        WarriorPlacement placement;
        placement.rangeY = c.rangeY;
        placement.startDelay = c.startDelay;
        placement.halfPeriod = 400;
        cFishWarrior* fish = AddFish(0.0f, -100.0f, placement);
        StartWithoutHero({});
        fish->mPosition[1] = 55.0f;
        fish->mResync = 1;
        fish->mTilt = 20.0f;
        fish->Reset();
        EXPECT_EQ(fish->mPhase, c.phase);
        EXPECT_FLOAT_EQ(fish->mPosition[1],
                        -100.0f + 30.0f * std::sin(static_cast<float>(c.phase) * kPi / 400.0f));
        EXPECT_EQ(fish->mResync, 0);
        EXPECT_EQ(fish->mTilt, 0.0f);
        EXPECT_EQ(fish->mTouchMask, c.touchMask);
        EXPECT_EQ(fish->mResponseMask, c.responseMask);
        EXPECT_EQ(fish->mSpiky, c.spiky);
    }
}

// Each tick on the wave: the velocity that lands it on the wave's next
// point, the phase 10 further round two half periods.
TEST_F(FishWarriorTest, AHovererBobsOnItsWave)
{
    WritePreset(kFishIni, FishData{.params = {{"damp_y", 1.0f}, {"delay_damp_x", 1.0f}}});
    WarriorPlacement placement;
    placement.rangeY = 25;
    placement.halfPeriod = 300;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    for (int k = 0; k < 100; ++k) {
        SCOPED_TRACE(k);
        const uint32_t phase = fish->mPhase;
        Tick();
        ASSERT_EQ(fish->mPhase, (phase + 10) % 600);
        ASSERT_NEAR(fish->mPosition[1], 25.0f * std::sin(static_cast<float>(phase) * kPi / 300.0f), 1e-3f);
    }
}

TEST_F(FishWarriorTest, AHovererTurnsToFaceTheCat)
{
    for (bool turnPicture : {false, true}) {
        SCOPED_TRACE(turnPicture ? "with a turn picture" : "without one");
        TearDown();
        SetUp();
        FishData data;
        data.turn = turnPicture;
        data.sleep = true;  // frozen, it lives
        data.params = {{"delay_damp_x", 0.5f}};
        WritePreset(kFishIni, data);
        cFishWarrior* fish = AddFish(0.0f, -100.0f);
        cHero* hero = StartWithCat(-200.0f);
        fish->Reset();
        ASSERT_EQ(fish->mDirection, 1.0f);
        Tick();
        // The cat is on its left: about turn.
        EXPECT_EQ(fish->mDirection, -1.0f);
        EXPECT_EQ(fish->mFishState, cFishWarrior::kStateHover);
        if (turnPicture) {
            EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kTurn);
            EXPECT_FALSE(FacesLeft(fish));
            Tick();  // frame 1
            EXPECT_FALSE(FacesLeft(fish));
            Tick();  // the run ends: it faces its way and idles again
            EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kIdle);
        }
        EXPECT_TRUE(FacesLeft(fish));
        Tick(10);
        EXPECT_EQ(fish->mDirection, -1.0f);

        // Frozen, it still turns when the cat crosses its centre.
        mContext->mFreezeTime = 5000;
        Tick();
        ASSERT_EQ(fish->mFrozen, 1);
        ASSERT_NE(fish->mFishState, cFishWarrior::kStateDead);
        hero->mPosition[0] = 200.0f;
        Tick(turnPicture ? 3 : 1);
        EXPECT_EQ(fish->mDirection, 1.0f);
        EXPECT_FALSE(FacesLeft(fish));
    }
}

TEST_F(FishWarriorTest, APatrolWithoutADelayTurnsAtOnceAtEachEnd)
{
    WritePreset(kFishIni, FishData{.params = {{"velocity_x", 4.0f}, {"max_velocity_x", 4.0f}, {"damp_y", 1.0f}}});
    WarriorPlacement placement;
    placement.rangeX = 100;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    // Four a tick; the update that finds it past an end turns it, the
    // move of that tick still going on the old way.
    std::vector<float> turns;
    float direction = fish->mDirection;
    for (int k = 0; k < 200; ++k) {
        const float x = fish->mPosition[0];
        Tick();
        ASSERT_EQ(fish->mFishState, cFishWarrior::kStatePatrol);
        if (fish->mDirection != direction) {
            turns.push_back(x);
            direction = fish->mDirection;
        }
        ASSERT_GE(fish->mPosition[0], -8.0f);
        ASSERT_LE(fish->mPosition[0], 108.0f);
    }
    ASSERT_GE(turns.size(), 3u);
    EXPECT_EQ(turns[0], 104.0f);
    EXPECT_EQ(turns[1], -4.0f);
    EXPECT_EQ(turns[2], 104.0f);
}

TEST_F(FishWarriorTest, APatrolWithADelayPausesUntilTheDelayAndALoopHavePassed)
{
    FishData data;
    data.swimFrames = 7;  // a loop of seven ticks outlasts the delay's end
    data.params = {{"velocity_x", 4.0f}, {"max_velocity_x", 4.0f}, {"delay_damp_x", 0.5f}, {"damp_y", 1.0f}};
    WritePreset(kFishIni, data);
    WarriorPlacement placement;
    placement.rangeX = 100;
    placement.delay = 200;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    int guard = 0;
    while (fish->mFishState == cFishWarrior::kStatePatrol && guard++ < 100)
        Tick();
    ASSERT_EQ(fish->mFishState, cFishWarrior::kStatePause);
    EXPECT_EQ(fish->mDirection, -1.0f);
    EXPECT_EQ(fish->mTimer, 0u);
    // Damped while it waits; it leaves on the first tick past the delay in
    // which its animation completes a loop.
    int leftAt = 0;
    int expected = 0;
    for (int k = 1; k <= 40 && leftAt == 0; ++k) {
        const float speed = fish->mVelocity[0];
        const int32_t loops = fish->mPlayer.mLoops;
        Tick();
        if (expected == 0 && k >= 21 && fish->mPlayer.mLoops != loops)
            expected = k;
        if (fish->mFishState != cFishWarrior::kStatePause)
            leftAt = k;
        else
            EXPECT_FLOAT_EQ(fish->mVelocity[0], speed * 0.5f) << "tick " << k;
    }
    EXPECT_GT(expected, 21);  // the loop, not the delay, decided
    EXPECT_EQ(leftAt, expected);
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStatePatrol);
    EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kSwim);
}

// A free jumper leaps once its delay has passed and it is near its start
// height, goes out |jump range|, comes back, and a hoverer then turns about.
TEST_F(FishWarriorTest, AFreeJumperLeapsOutAndBackThenTurnsAbout)
{
    FishData data;
    data.params = {{"impulse_jump_y", 2.0f}, {"start_jump", 1.0f},   {"finish_jump", -1.0f},
                   {"jump_damp_x", 1.0f},    {"jump_damp_y", 1.0f},  {"damp_y", 1.0f},
                   {"velocity_y", 1.0f},     {"max_velocity_y", 3.0f}, {"delay_damp_x", 1.0f}};
    WritePreset(kFishIni, data);
    WarriorPlacement placement;
    placement.jumpRange = -50;  // a positive push: upward
    placement.jumpPower = 150;
    placement.delay = 100;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    ASSERT_TRUE(fish->IsFreeJumper());
    actortest::PlayedSounds().clear();
    Tick(10);
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStateHover);
    Tick();  // the timer passes 100
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStateJumpOut);
    EXPECT_EQ(fish->mJumpStartY, 0.0f);
    // 2 x 150 % upward, moved this tick.
    EXPECT_FLOAT_EQ(fish->mVelocity[1], -3.0f);
    EXPECT_FLOAT_EQ(fish->mPosition[1], -3.0f);
    EXPECT_EQ(actortest::CountSound("FISH_JUMP"), 1);
    // Pushed up one more each tick until it is more than 50 above.
    float y = fish->mPosition[1];
    float vy = fish->mVelocity[1];
    int guard = 0;
    while (fish->mFishState == cFishWarrior::kStateJumpOut && guard++ < 100) {
        Tick();
        if (fish->mFishState == cFishWarrior::kStateJumpOut) {
            vy -= 1.0f;
            EXPECT_FLOAT_EQ(fish->mVelocity[1], vy);
        }
        y = fish->mPosition[1];
    }
    ASSERT_EQ(fish->mFishState, cFishWarrior::kStateJumpBack);
    EXPECT_LT(y, -50.0f);
    guard = 0;
    while (fish->mFishState == cFishWarrior::kStateJumpBack && guard++ < 200)
        Tick();
    // Back over its start height: stopped, off its wave, hovering, turned.
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStateHover);
    EXPECT_EQ(fish->mDirection, -1.0f);
    EXPECT_EQ(fish->mTimer, 0u);
    EXPECT_GT(fish->mPosition[1], 0.0f);
    // It jumps again after the delay.
    Tick(11);
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStateJumpOut);
    EXPECT_EQ(actortest::CountSound("FISH_JUMP"), 2);
}

// The cat within |jump range| on the side the jump goes, and within the
// margin horizontally.
TEST_F(FishWarriorTest, AJumpAttackerLeapsOnlyAtTheCatWithinReach)
{
    FishData data;
    data.params = {{"can_jump_attack", 1.0f}, {"delta_jump_attack", 20.0f}, {"start_jump", 1.0f},
                   {"impulse_jump_y", 2.0f}, {"jump_damp_y", 1.0f}, {"jump_damp_x", 1.0f}};
    WritePreset(kFishIni, data);
    struct Case {
        const char* name;
        float x, y;
        int16_t jumpRange;
        bool attacks;
    } cases[] = {
        {"straight below the cat", 0.0f, 80.0f, -100, true},
        {"beside it within the margin", 35.0f, 80.0f, -100, true},
        {"beside it past the margin", 45.0f, 80.0f, -100, false},
        {"too deep", 0.0f, 130.0f, -100, false},
        {"jumping down, away from the cat", -5.0f, 80.0f, 100, false},
        {"no jump range", 5.0f, 80.0f, 0, false},
    };
    std::vector<cFishWarrior*> fish;
    for (const Case& c : cases) {
        WarriorPlacement placement;
        placement.jumpRange = c.jumpRange;
        fish.push_back(AddFish(c.x, c.y, placement));
    }
    // The cat comes over once its respawn float is done: a jump at it
    // while it floats in would meet its feet and end in a stomp.
    cHero* hero = StartWithCat(-600.0f);
    hero->mPosition[0] = 0.0f;
    for (size_t k = 0; k < fish.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        fish[k]->Reset();
        EXPECT_FALSE(fish[k]->IsFreeJumper());
        EXPECT_EQ(fish[k]->CanJumpAttack(), cases[k].attacks);
    }
    // The first in the table faces the cat, then leaps at it.
    Tick(2);
    EXPECT_EQ(fish[0]->mFishState, cFishWarrior::kStateJumpOut);
    EXPECT_LT(fish[0]->mVelocity[1], 0.0f);
    EXPECT_EQ(fish[2]->mFishState, cFishWarrior::kStateHover);
}

// Knocked out of its band the fish comes back at most max_velocity_y a
// tick and takes the wave up from the height where it re-entered.
TEST_F(FishWarriorTest, BackIntoTheBandItPicksUpTheWaveWithoutAJerk)
{
    WritePreset(kFishIni,
                FishData{.params = {{"damp_y", 1.0f}, {"velocity_y", 1.0f}, {"max_velocity_y", 3.0f}, {"delay_damp_x", 1.0f}}});
    WarriorPlacement placement;
    placement.rangeY = 20;
    placement.halfPeriod = 400;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    Tick(7);
    fish->mPosition[1] = -60.0f;
    fish->mVelocity[1] = 0.0f;
    float vy = 0.0f;
    int guard = 0;
    while (fish->mPosition[1] < -20.0f && guard++ < 100) {
        Tick();
        ASSERT_EQ(fish->mResync, 1);
        vy = std::min(vy + 1.0f, 3.0f);
        ASSERT_FLOAT_EQ(fish->mVelocity[1], vy);
    }
    // Just inside: the phase is found again from the height.
    const float y = fish->mPosition[1];
    ASSERT_GE(y, -20.0f);
    long phase = std::lround(std::asin(y / 20.0f) * 400.0f / kPi);
    phase = (phase + 800) % 800;
    Tick();
    EXPECT_EQ(fish->mResync, 0);
    EXPECT_EQ(fish->mPhase, static_cast<uint32_t>(phase + 10) % 800);
    // The step onto the wave is small: no jump back to where the wave was.
    EXPECT_LT(std::fabs(fish->mVelocity[1]), 0.5f);
    EXPECT_NEAR(fish->mPosition[1], 20.0f * std::sin(static_cast<float>(phase) * kPi / 400.0f), 1e-3f);
}

TEST_F(FishWarriorTest, TheBiteRepeatsWhileTheCatStaysInReach)
{
    FishData data;
    data.attack = true;
    data.params = {{"attack_dist", 15.0f}, {"delay_damp_x", 1.0f}};
    WritePreset(kFishIni, data);
    cFishWarrior* fish = AddFish(30.0f, -20.0f);
    cHero* hero = StartWithCat(0.0f);
    fish->Reset();
    actortest::PlayedSounds().clear();
    Tick();  // it turns to face the cat
    EXPECT_EQ(fish->mDirection, -1.0f);
    EXPECT_EQ(fish->HorizontalReach(hero, 15.0f, 0.0f), -1);
    Tick();  // in front of it, within reach: the bite
    EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kAttack);
    EXPECT_EQ(actortest::CountSound("FISH_ATTACK"), 1);
    Tick(2);  // one loop of two frames: again
    EXPECT_EQ(actortest::CountSound("FISH_ATTACK"), 2);
    Tick(4);
    EXPECT_EQ(actortest::CountSound("FISH_ATTACK"), 4);
    EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kAttack);
    // The cat leaves: the bite ends with the loop.
    hero->mPosition[0] = -100.0f;
    Tick(2);
    EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kIdle);
    EXPECT_EQ(actortest::CountSound("FISH_ATTACK"), 4);
}

TEST_F(FishWarriorTest, AGroundExploderGoesUpAtItsFirstCollisionLine)
{
    for (bool explodes : {true, false}) {
        SCOPED_TRACE(explodes ? "terrain_expl" : "no terrain_expl");
        TearDown();
        SetUp();
        FishData data;
        data.params = {{"damp_y", 1.0f}, {"delay_damp_x", 1.0f}, {"terrain_expl", explodes ? 1.0f : 0.0f}};
        data.dropMin = 3;
        WritePreset(kKamikazeIni, data);
        WarriorPlacement placement;
        placement.kind = 4;
        placement.rangeY = 200;  // a wide band: nothing holds it back
        cFishWarrior* fish = AddFish(0.0f, -60.0f, placement);
        StartWithoutHero({{-200, 0, 200, 0, 0}});
        fish->Reset();
        actortest::PlayedSounds().clear();
        const int32_t defeated = mContext->mEnemiesDefeated;
        fish->mVelocity[1] = 10.0f;
        Tick(8);
        EXPECT_EQ(Enabled(fish), !explodes);
        EXPECT_EQ(actortest::CountSound("BOMB_EXPLOSON_1"), explodes ? 1 : 0);
        if (!explodes) {
            EXPECT_GT(fish->mPosition[1], 0.0f);  // through the line
        }
        // No count and no drops.
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated);
        EXPECT_EQ(mLevel->mSpawnList.count, 0u);
    }
}

TEST_F(FishWarriorTest, AnyHitKillsOnceAndTheFishDriftsOutOfThePicture)
{
    FishData data;
    data.dropMin = 3;
    data.params = {{"damage_on_contact", 1.0f}};
    WritePreset(kFishIni, data);
    WarriorPlacement placement;
    placement.rangeX = 50;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    Tick(5);
    const int32_t defeated = mContext->mEnemiesDefeated;
    const float vx = fish->mVelocity[0];
    actortest::PlayedSounds().clear();
    float push[2] = {0.0f, 0.0f};
    EXPECT_TRUE(fish->OnDamage(-1.0f, nullptr, push, true));
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    EXPECT_EQ(actortest::CountSound("FISH_STUN"), 1);
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStateDead);
    EXPECT_EQ(fish->mVelocity[1], 5.0f);
    EXPECT_EQ(fish->mClassWord, 0);
    EXPECT_EQ(fish->mTouchMask, 0);
    EXPECT_EQ(fish->mResponseMask, 0);
    EXPECT_EQ(mLevel->mSpawnList.count, 3u);  // its coins
    // A second hit, a freeze and the sleep bonus change nothing.
    EXPECT_FALSE(fish->OnDamage(-1.0f, nullptr, push, true));
    mContext->mFreezeTime = 5000;
    mContext->mSleepTime = 5000;
    Tick();
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    EXPECT_EQ(actortest::CountSound("FISH_STUN"), 1);
    EXPECT_EQ(fish->mTouchActive, 0);
    // Nothing but its velocity moves it: 5 down a tick, its last speed across.
    const float x = fish->mPosition[0];
    const float y = fish->mPosition[1];
    Tick();
    EXPECT_EQ(fish->mPosition[1], y + 5.0f);
    EXPECT_EQ(fish->mPosition[0], x + vx);
    int guard = 0;
    while (Enabled(fish) && guard++ < 1000)
        Tick();
    EXPECT_FALSE(Enabled(fish));
    EXPECT_GT(fish->mPosition[1] - 10.0f, mLevel->mView[3] - 5.0f);
}

TEST_F(FishWarriorTest, FreezeAndSleepKillOnlyAFishWithoutASleepPicture)
{
    struct Case {
        const char* name;
        bool freeze;
        bool sleepPicture;
        bool dies;
    } cases[] = {
        {"freeze, no sleep picture", true, false, true},
        {"sleep, no sleep picture", false, false, true},
        {"freeze with a sleep picture", true, true, false},
        {"sleep with a sleep picture", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        FishData data;
        data.sleep = c.sleepPicture;
        data.params = {{"velocity_x", 2.0f}, {"max_velocity_x", 2.0f}, {"move_damp_x", 1.0f},
                       {"delay_damp_x", 0.5f}};
        WritePreset(kFishIni, data);
        WarriorPlacement placement;
        placement.rangeX = 200;
        cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
        StartWithoutHero({});
        fish->Reset();
        Tick(5);
        const int32_t defeated = mContext->mEnemiesDefeated;
        actortest::PlayedSounds().clear();
        if (c.freeze)
            mContext->mFreezeTime = 5000;
        else
            mContext->mSleepTime = 5000;
        Tick();
        EXPECT_EQ(fish->mFishState == cFishWarrior::kStateDead, c.dies);
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated);
        EXPECT_EQ(actortest::CountSound("FISH_STUN"), 0);
        if (c.dies)
            continue;
        if (c.freeze) {
            // A frozen patroller is only damped.
            EXPECT_EQ(fish->mFishState, cFishWarrior::kStatePatrol);
            EXPECT_FLOAT_EQ(fish->mVelocity[0], 1.0f);
            Tick();
            EXPECT_FLOAT_EQ(fish->mVelocity[0], 0.5f);
        } else {
            EXPECT_EQ(fish->mFishState, cFishWarrior::kStateAsleep);
            EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kSleep);
            Tick();
            EXPECT_FLOAT_EQ(fish->mVelocity[0], 0.5f);
            // Awake, it patrols on.
            mContext->mSleepTime = 0;
            Tick();
            EXPECT_EQ(fish->mFishState, cFishWarrior::kStatePatrol);
            EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kSwim);
        }
    }
}

TEST_F(FishWarriorTest, AJumpingFishFallsAsleepWhenItsJumpEnds)
{
    FishData data;
    data.sleep = true;
    data.params = {{"impulse_jump_y", 2.0f}, {"start_jump", 1.0f}, {"finish_jump", -1.0f},
                   {"jump_damp_x", 1.0f},    {"jump_damp_y", 1.0f}, {"damp_y", 1.0f}};
    WritePreset(kFishIni, data);
    WarriorPlacement placement;
    placement.jumpRange = -30;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    Tick(2);
    ASSERT_EQ(fish->mFishState, cFishWarrior::kStateJumpOut);
    mContext->mSleepTime = 5000;
    Tick();
    EXPECT_EQ(fish->mAsleep, 1);
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStateJumpOut);
    int guard = 0;
    while ((fish->mFishState == cFishWarrior::kStateJumpOut || fish->mFishState == cFishWarrior::kStateJumpBack) &&
           guard++ < 200)
        Tick();
    EXPECT_EQ(fish->mFishState, cFishWarrior::kStateAsleep);
    EXPECT_EQ(fish->mAnimationIndex, cFishPreset::kSleep);
}

TEST_F(FishWarriorTest, TiltsAlongItsJumpAndIsDrawnTurnedByTheTilt)
{
    FishData data;
    data.params = {{"can_jump_rotate", 1.0f}, {"max_velocity_x", 4.0f}, {"jump_damp_x", 1.0f},
                   {"jump_damp_y", 1.0f},     {"start_jump", 0.0f}};
    WritePreset(kFishIni, data);
    WarriorPlacement placement;
    placement.jumpRange = -500;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    fish->mFishState = cFishWarrior::kStateJumpOut;
    fish->mJumpStartY = 0.0f;
    struct Case {
        bool left;
        float vy;
    } cases[] = {{false, -4.0f}, {true, -4.0f}, {false, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left ? "left" : "right") + " " + std::to_string(c.vy));
        fish->SetFacing(c.left);
        const float angle = std::atan2(c.vy, 4.0f) * 180.0f / kPi;
        const float target = c.left ? angle + 3.14159f : -angle;
        // Five degrees a tick, then the target itself.
        float tilt = fish->mTilt;
        for (int k = 0; k < 20; ++k) {
            fish->mVelocity[1] = c.vy;
            fish->mPosition[1] = 0.0f;
            fish->Update();
            if (std::fabs(tilt - target) < 5.0f)
                tilt = target;
            else
                tilt += tilt < target ? 5.0f : -5.0f;
            ASSERT_FLOAT_EQ(fish->mTilt, tilt) << "tick " << k;
        }
        EXPECT_FLOAT_EQ(fish->mTilt, target);
    }
    // The drawn quad is the box turned about the position by the tilt.
    fish->mTilt = 90.0f;
    fish->mFrozen = 1;
    mContext->mFreezeTime = 5000;
    actortest::LevelFrame frame;
    fish->Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    for (const Zest::ColoredTriVertex& vertex : frame.mTarget.mQuads[0].vertices) {
        EXPECT_EQ(vertex.mDiffuse, kFrozenColour);
        EXPECT_EQ(vertex.mSpecular, kFrozenSecondColour);
    }
    const float width = fish->mSize[0];
    const float height = fish->mSize[1];
    float extent[4];
    worldtest::QuadExtent(frame.mTarget.mQuads[0], extent);
    // A quarter turn swaps the extents.
    EXPECT_NEAR(extent[2] - extent[0], height, 1e-3f);
    EXPECT_NEAR(extent[3] - extent[1], width, 1e-3f);
    EXPECT_EQ(fish->mAngle, 0.0f);
    EXPECT_EQ(fish->mCornerColour[0], 0xFFFFFFFFu);
}

TEST_F(FishWarriorTest, EachKindTakesItsOwnPreset)
{
    struct Case {
        uint8_t kind;
        const char* name;
        const char* file;
        float scale;
        bool waterAttackable;
    } cases[] = {
        {0, "f_fish", "data\\objects\\fish\\fish.ini", 0.9f, true},
        {1, "f_shark", "data\\objects\\shark\\shark.ini", 1.0f, true},
        {2, "f_bird", "data\\objects\\fly_bird\\fly_bird.ini", 1.0f, false},
        {3, "f_jump_fish", "data\\objects\\fish\\jump_fish.ini", 1.0f, true},
        {4, "f_kamkadze", "data\\objects\\fly_bird\\kamikaze.ini", 0.65f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WritePreset(c.file, FishData{.params = {{"velocity_x", 1.5f}, {"delta_jump_attack", 12.0f}}});
        WarriorPlacement placement;
        placement.kind = c.kind;
        cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
        cFishWarrior* second = AddFish(100.0f, 0.0f, placement);
        StartWithoutHero({});
        ASSERT_NE(fish->mFishPreset, nullptr);
        EXPECT_EQ(fish->mFishPreset->mName, c.name);
        EXPECT_EQ(static_cast<cEnemyPreset*>(fish->mFishPreset), fish->mPreset);
        EXPECT_EQ(second->mFishPreset, fish->mFishPreset);  // one per name
        EXPECT_EQ(fish->mFishPreset->mVelocityX, 1.5f);
        EXPECT_EQ(fish->mFishPreset->mDeltaJumpAttack, 12);
        EXPECT_EQ(fish->mFishPreset->mImpulseVel, 6.0f);  // the enemy keys too
        EXPECT_EQ(fish->mAnimations, fish->mFishPreset->mAnimations);
        EXPECT_EQ(fish->mAnimationCount, cFishPreset::kAnimationCount);
        EXPECT_EQ(fish->IsWaterAttackable(), c.waterAttackable);
        EXPECT_EQ(fish->mLingerLimit, 700);
        float offset[2];
        float size[2];
        fish->GetBox(offset, size);
        EXPECT_FLOAT_EQ(size[0], 20.0f * c.scale);
        EXPECT_FLOAT_EQ(size[1], 20.0f * c.scale);
    }
}

TEST_F(FishWarriorTest, AKindBeyondTheTableIsSwitchedOffAndLogged)
{
    WritePreset(kFishIni);
    WarriorPlacement placement;
    placement.kind = 5;
    cFishWarrior* stray = AddFish(0.0f, 0.0f, placement);
    placement.kind = 0;
    cFishWarrior* good = AddFish(50.0f, 0.0f, placement);
    testing::internal::CaptureStderr();
    StartWithoutHero({});
    const std::string log = testing::internal::GetCapturedStderr();
    Tick(5);
    EXPECT_NE(log.find("kind 5 is not a fish kind"), std::string::npos) << log;
    EXPECT_EQ(stray->mPreset, nullptr);
    EXPECT_FALSE(Enabled(stray));
    EXPECT_EQ(stray->mClassWord, 0);
    EXPECT_TRUE(Enabled(good));
    float push[2] = {0.0f, 0.0f};
    EXPECT_TRUE(stray->OnDamage(-1.0f, nullptr, push, true));  // nothing read through a preset
    stray->Draw();
}

TEST_F(FishWarriorTest, SoundNamesAreCutTo31Characters)
{
    FishData data;
    data.stun = std::string(40, 'S');
    WritePreset(kFishIni, data);
    cFishWarrior* fish = AddFish(0.0f, 0.0f);
    StartWithoutHero({});
    ASSERT_NE(fish->mFishPreset, nullptr);
    EXPECT_EQ(std::string(fish->mFishPreset->mStunSound), std::string(31, 'S'));
    EXPECT_EQ(std::string(fish->mFishPreset->mAttackSound), "FISH_ATTACK");
}

// The cat landing on a fish stomps it and bounces; on a spiky one it is hurt.
TEST_F(FishWarriorTest, TheCatStompsAFishUnlessItIsSpiky)
{
    for (bool spiky : {false, true}) {
        SCOPED_TRACE(spiky ? "spiky" : "plain");
        TearDown();
        SetUp();
        FishData data;
        data.params = {{"damage_on_contact", spiky ? 1.0f : 0.0f}};
        WritePreset(kFishIni, data);
        cFishWarrior* fish = AddFish(300.0f, -100.0f);
        cHero* hero = StartWithCat(0.0f);
        mContext->mMaxHealth = 5.0f;
        mContext->mHealth = 5.0f;
        hero->mInvulnerableTicks = 0;
        fish->Reset();
        // The fish under the cat's feet, in the upper part of its box.
        fish->mStartPosition[0] = fish->mPosition[0] = 0.0f;
        fish->mStartPosition[1] = fish->mPosition[1] = 5.0f;
        const int32_t defeated = mContext->mEnemiesDefeated;
        EXPECT_EQ(fish->OnHeroTouch(hero), spiky ? cEnemyUnit::kTouchHeroHurt : cEnemyUnit::kTouchUnitHit);
        EXPECT_EQ(fish->mFishState == cFishWarrior::kStateDead, !spiky);
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated + (spiky ? 0 : 1));
        EXPECT_EQ(mContext->mHealth, spiky ? 4.0f : 5.0f);
        if (!spiky) {
            EXPECT_FLOAT_EQ(hero->mVelocity[1], -6.0f);
        }
    }
}

// Within boost reach of the cat the patrol speeds up to max_boost_x and
// keeps on past the end of its stretch until the cat is out of reach.
TEST_F(FishWarriorTest, TheCatWithinBoostReachSpeedsThePatrolUp)
{
    WritePreset(kFishIni, FishData{.params = {{"velocity_x", 1.0f},
                                              {"max_velocity_x", 2.0f},
                                              {"boost_x", 1.0f},
                                              {"max_boost_x", 5.0f},
                                              {"move_damp_x", 1.0f}}});
    WarriorPlacement placement;
    placement.rangeX = 100;
    placement.boostReach = 150;
    cFishWarrior* fish = AddFish(0.0f, -20.0f, placement);
    cHero* hero = StartWithCat(-300.0f);
    fish->Reset();
    // The cat far away: the plain patrol speed.
    Tick(5);
    EXPECT_FLOAT_EQ(fish->mVelocity[0], 2.0f);
    // The cat ahead within reach: one more a tick up to five.
    hero->mPosition[0] = fish->mPosition[0] + 100.0f;
    Tick();
    EXPECT_FLOAT_EQ(fish->mVelocity[0], 3.0f);
    Tick(5);
    EXPECT_FLOAT_EQ(fish->mVelocity[0], 5.0f);
    // Past its right end while the cat is within reach: no turn.
    hero->mPosition[0] = 180.0f;
    int guard = 0;
    while (fish->mPosition[0] <= 110.0f && guard++ < 100)
        Tick();
    Tick();
    EXPECT_EQ(fish->mDirection, 1.0f);
    // The cat gone: it turns at once.
    hero->mPosition[0] = -300.0f;
    Tick();
    EXPECT_EQ(fish->mDirection, -1.0f);
}

// A start delay holds the fish in its first state until the timer passes
// it; a free jumper then leaps only once it is near its start height.
TEST_F(FishWarriorTest, AStartDelayHoldsTheFirstMove)
{
    struct Case {
        const char* name;
        int16_t rangeX;
        int16_t jumpRange;
        int32_t next;
    } cases[] = {
        {"a patroller", 100, 0, cFishWarrior::kStatePatrol},
        {"a hoverer", 0, 0, cFishWarrior::kStateHover},
        {"a free jumper", 0, -40, cFishWarrior::kStateJumpOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WritePreset(kFishIni, FishData{.params = {{"velocity_x", 1.0f}, {"max_velocity_x", 1.0f},
                                                  {"impulse_jump_y", 1.0f}, {"jump_damp_y", 1.0f}}});
        WarriorPlacement placement;
        placement.rangeX = c.rangeX;
        placement.jumpRange = c.jumpRange;
        placement.startDelay = 150;
        cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
        StartWithoutHero({});
        fish->Reset();
        ASSERT_EQ(fish->mFishState, cFishWarrior::kStateWaitStart);
        if (c.jumpRange != 0) {
            // Far from its start height it waits on.
            fish->mPosition[1] = 30.0f;
            Tick(20);
            EXPECT_EQ(fish->mFishState, cFishWarrior::kStateWaitStart);
            fish->mPosition[1] = 0.0f;
            Tick();
            EXPECT_EQ(fish->mFishState, c.next);
            continue;
        }
        Tick(15);
        EXPECT_EQ(fish->mFishState, cFishWarrior::kStateWaitStart);
        EXPECT_EQ(fish->mVelocity[0], 0.0f);
        Tick();  // the timer passes 150
        EXPECT_EQ(fish->mFishState, c.next);
    }
}

// "damage_on_jump" makes the fish spiky only while it jumps: the cat
// landing on it then is hurt.
TEST_F(FishWarriorTest, ADamageOnJumpFishIsSpikyOnlyWhileItJumps)
{
    WritePreset(kFishIni, FishData{.params = {{"damage_on_jump", 1.0f}, {"impulse_jump_y", 1.0f},
                                              {"start_jump", 1.0f}, {"finish_jump", -1.0f},
                                              {"jump_damp_y", 1.0f}, {"damp_y", 1.0f}}});
    WarriorPlacement placement;
    placement.jumpRange = -20;
    placement.delay = 100;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    fish->Reset();
    std::vector<int32_t> states;
    for (int k = 0; k < 60; ++k) {
        Tick();
        const bool jumping = fish->mFishState == cFishWarrior::kStateJumpOut ||
                             fish->mFishState == cFishWarrior::kStateJumpBack;
        ASSERT_EQ(fish->mSpiky, jumping ? 1 : 0) << "tick " << k;
        if (states.empty() || states.back() != fish->mFishState)
            states.push_back(fish->mFishState);
    }
    const std::vector<int32_t> expected = {cFishWarrior::kStateHover, cFishWarrior::kStateJumpOut,
                                           cFishWarrior::kStateJumpBack, cFishWarrior::kStateHover};
    ASSERT_GE(states.size(), expected.size());
    EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + 4), expected);
}

// The fly sound loops from the reset on, is released when the fish leaves
// the active area and when a dead fish has fallen out of view; a fish that
// comes back into the active area starts again from its placement.
TEST_F(FishWarriorTest, TheFlySoundLoopsWhileItLivesAndAReturnStartsFromThePlacement)
{
    UseRecordedSounds({"FISH_FLY"});
    WritePreset(kFishIni, FishData{.params = {{"velocity_x", 2.0f}, {"max_velocity_x", 2.0f}}});
    WarriorPlacement placement;
    placement.rangeX = 100;
    cFishWarrior* fish = AddFish(0.0f, 0.0f, placement);
    StartWithoutHero({});
    EXPECT_TRUE(fish->mFlySound.IsPlaying());
    Tick(20);
    EXPECT_GT(fish->mPosition[0], 30.0f);
    // Out of view long enough: deactivated, its sound released.
    MoveView(3000.0f, 0.0f);
    Tick(cEnemyUnit::kLingerTicks + 1);
    EXPECT_FALSE(Active(fish));
    EXPECT_FALSE(fish->mFlySound.IsPlaying());
    EXPECT_TRUE(Enabled(fish));
    // Back in view: reset at its placement, the sound on again.
    MoveView(0.0f, 0.0f);
    Tick();
    ASSERT_TRUE(Active(fish));
    EXPECT_TRUE(fish->mFlySound.IsPlaying());
    EXPECT_FLOAT_EQ(fish->mPosition[0], 2.0f);
    EXPECT_EQ(fish->mTimer, 10u);
    // Dead, it falls out of view, is switched off and silent.
    float push[2] = {0.0f, 0.0f};
    fish->OnDamage(-1.0f, nullptr, push, true);
    EXPECT_TRUE(fish->mFlySound.IsPlaying());
    int guard = 0;
    while (Enabled(fish) && guard++ < 1000)
        Tick();
    EXPECT_FALSE(Enabled(fish));
    EXPECT_FALSE(fish->mFlySound.IsPlaying());
}

// A big bubble rising into it, a mine it swims into and a bullet each
// defeat a fish and a bird, once, through their own damage.
TEST_F(FishWarriorTest, ABubbleAMineAndABulletEachDefeatAFishAndABird)
{
    enum Hit { kBubble, kMine, kBullet };
    for (Hit hit : {kBubble, kMine, kBullet}) {
        for (uint16_t type : {cFishWarrior::kTypeId, cBombBird::kTypeId}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(hit)) + " on " + std::to_string(type));
            TearDown();
            SetUp();
            WritePreset(kFishIni);
            fixtures::IniWriter birdIni;
            const std::string strip = "DATA\\OBJECTS\\RIDE_BOMB\\fly.tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(strip, 2));
            birdIni.Section("fly_empty").Key("name", strip).Key("frames", 2).Key("time", 20);
            birdIni.Key("bbx", -10).Key("bby", -10).Key("bbxs", 20).Key("bbys", 20);
            ASSERT_TRUE(birdIni.Write("DATA\\OBJECTS\\RIDE_BOMB\\ride_bomb.ini"));
            fixtures::IniWriter mineIni;
            mineIni.Section("idle").Key("name", strip).Key("frames", 2).Key("time", 20);
            mineIni.Key("bbx", -10).Key("bby", -10).Key("bbxs", 20).Key("bbys", 20);
            ASSERT_TRUE(mineIni.Write(kMineIniPath));
            IniFreeCache();
            fixtures::TgaLayout body;
            body.depth = 32;
            body.width = 100;
            body.height = 100;
            body.descriptor = 0x28;
            body.pixels.assign(100 * 100 * 4, 0xFF);
            ASSERT_TRUE(fixtures::WriteGameFile("DATA\\FX\\bubble_body.tga", fixtures::MakeTga(body)));
            ASSERT_TRUE(fixtures::WriteAnimationStrip(kBubbleDustImage, 1));
            ASSERT_TRUE(fixtures::WriteAnimationStrip(kBubbleGlowImage, 1));

            const float box[4] = {-10.0f, -10.0f, 20.0f, 20.0f};
            auto* unit = dynamic_cast<cEnemyUnit*>(Place(type, 0.0f, -100.0f, box, kProtoSolid | kProtoUpdated));
            ASSERT_NE(unit, nullptr);
            cInstance* other = nullptr;
            if (hit == kBubble)
                other = Place(cBubble::kTypeId, 300.0f, 250.0f, box, kProtoSolid | kProtoUpdated);
            else if (hit == kMine)
                other = Place(cMine::kTypeId, 300.0f, -250.0f, box, kProtoSolid | kProtoUpdated);
            StartWithoutHero({});
            // A bird starts its flight at the view's edge; it hangs here.
            unit->mPosition[0] = 0.0f;
            unit->mPosition[1] = -100.0f;
            const int32_t defeated = mContext->mEnemiesDefeated;
            switch (hit) {
            case kBubble: {
                auto* bubble = dynamic_cast<cBubble*>(other);
                ASSERT_NE(bubble, nullptr);
                while (bubble->mClock < 2000)
                    bubble->Update();  // full grown
                bubble->mPosition[0] = 0.0f;
                bubble->mPosition[1] = -80.0f;
                bubble->mVelocity[1] = -1.0f;
                Tick();
                EXPECT_FALSE(Enabled(bubble));
                break;
            }
            case kMine:
                other->mPosition[0] = 15.0f;
                other->mPosition[1] = -100.0f;
                Tick();
                EXPECT_FALSE(Enabled(other));
                break;
            case kBullet: {
                auto* bullet = dynamic_cast<cBullet*>(mLevel->SpawnObject(cBullet::kTypeId));
                ASSERT_NE(bullet, nullptr);
                bullet->SetPosition(unit->mPosition);
                bullet->OnTouch(unit);
                break;
            }
            }
            if (auto* fish = dynamic_cast<cFishWarrior*>(unit)) {
                EXPECT_EQ(fish->mFishState, cFishWarrior::kStateDead);
            } else {
                EXPECT_EQ(dynamic_cast<cBombBird*>(unit)->mBirdState, cBombBird::kStateDead);
            }
            EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
            float push[2] = {0.0f, 0.0f};
            EXPECT_FALSE(unit->OnDamage(-1.0f, nullptr, push, true));
        }
    }
}

} // namespace
