// Mines: the swing on their path, the touchers that set them off, the
// blast's damage and push by distance, the shared preset and the reset.
#include <cmath>
#include <string>
#include <vector>

#include "enemies/BombBird.h"
#include "enemies/FishWarrior.h"
#include "enemies/Mine.h"
#include "tests/enemies/HazardFixture.h"
#include "world/objects/Kinematic.h"
#include "world/objects/ObjectFactory.h"

namespace {

using hazardtest::HazardTest;

constexpr int16_t kPhaseProperty = 53;
constexpr int16_t kAmplitudeXProperty = 54;
constexpr int16_t kAmplitudeYProperty = 55;
constexpr int16_t kHalfPeriodXProperty = 158;
constexpr int16_t kHalfPeriodYProperty = 159;

constexpr uint16_t kFishType = 1119;
constexpr uint16_t kBirdType = 1122;
constexpr uint16_t kWarriorType = 1107;

struct MineDamageCall {
    float amount;
    cInstance* source;
    float push[2];
    bool propagate;
};

// Stands in for a fish warrior, a bomb bird or a ground warrior where a
// test reads the damage calls themselves (their push above all): a still
// kinematic object of the given template type with a 20 x 20 collision box
// centred on its position, touching mines, writing down every damage it is
// asked to take.
class MineStandIn : public cKinematic {
public:
    void Init() override
    {
        mCollisionOffset[0] = mCollisionOffset[1] = -10.0f;
        mCollisionSize[0] = mCollisionSize[1] = 20.0f;
        mTouchMask = kClassBubble;
        InitRememberPosition();
    }
    void Update() override {}
    void Integrate() override {}
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override
    {
        mCalls.push_back({amount, source, {push[0], push[1]}, propagate});
        return true;
    }

    std::vector<MineDamageCall> mCalls;
};

struct Swing {
    int16_t amplitude[2];
    int16_t halfPeriod[2];
    uint32_t phase;
};

// The path's point at a clock, worked out here as the mine must: the angle
// in double precision kept as a float, then its cosine or sine.
void ExpectedSwing(const float centre[2], const Swing& swing, uint32_t clock, float out[2])
{
    out[0] = centre[0];
    out[1] = centre[1];
    if (swing.halfPeriod[0] != 0) {
        const auto angle = static_cast<float>(static_cast<double>(clock) * 3.1415927 / swing.halfPeriod[0]);
        out[0] += std::cos(angle) * static_cast<float>(swing.amplitude[0]);
    }
    if (swing.halfPeriod[1] != 0) {
        const auto angle = static_cast<float>(static_cast<double>(clock) * 3.1415927 / swing.halfPeriod[1]);
        out[1] += std::sin(angle) * static_cast<float>(swing.amplitude[1]);
    }
}

class MineTest : public HazardTest {
protected:
    void SetUp() override
    {
        HazardTest::SetUp();
        for (uint16_t type : {kFishType, kBirdType, kWarriorType})
            RegisterObjectType(type, &CreateObjectOf<MineStandIn>);
        WriteMineData();
    }

    // "mine.ini": an "idle" strip of two frames with a 20 x 20 box centred
    // on the position.
    void WriteMineData()
    {
        fixtures::IniWriter ini;
        const std::string image = "DATA\\OBJECTS\\MINE\\idle.tga";
        ASSERT_TRUE(fixtures::WriteAnimationStrip(image, 2));
        ini.Section("idle").Key("name", image).Key("frames", 2).Key("time", 200);
        ini.Key("bbx", -10).Key("bby", -10).Key("bbxs", 20).Key("bbys", 20);
        ASSERT_TRUE(ini.Write(kMineIniPath));
        IniFreeCache();
    }

    cMine* AddMine(float x, float y, const Swing& swing = Swing{})
    {
        leveltools::PropertyRecords properties;
        properties.Short(kAmplitudeXProperty, swing.amplitude[0]).Short(kAmplitudeYProperty, swing.amplitude[1]);
        properties.Short(kHalfPeriodXProperty, swing.halfPeriod[0]);
        properties.Short(kHalfPeriodYProperty, swing.halfPeriod[1]);
        properties.UInt(kPhaseProperty, swing.phase);
        const float box[4] = {-10.0f, -10.0f, 20.0f, 20.0f};
        // Solid, as the level files' templates have it: the collision pass
        // only meets solid bodies.
        auto* mine = dynamic_cast<cMine*>(Place(cMine::kTypeId, x, y, box, kProtoSolid | kProtoUpdated, properties));
        EXPECT_NE(mine, nullptr);
        return mine;
    }

    // The real fish warrior and bomb bird in place of the stand-ins, with
    // kinds whose presets give a still fish and a still bird with 20 x 20
    // boxes, each with a "sleep" picture (a freeze leaves them alive).
    void UseRealFishAndBirds()
    {
        RegisterObjectType(kFishType, &CreateObjectOf<cFishWarrior>);
        RegisterObjectType(kBirdType, &CreateObjectOf<cBombBird>);
        const std::string strip = "DATA\\OBJECTS\\FISH\\still.tga";
        ASSERT_TRUE(fixtures::WriteAnimationStrip(strip, 2));
        const struct {
            const char* file;
            std::vector<const char*> sections;
        } presets[] = {
            {"data\\objects\\shark\\shark.ini", {"idle", "sleep"}},
            {"DATA\\OBJECTS\\RIDE_BOMB\\ride_bomb.ini", {"fly_empty", "sleep"}},
        };
        for (const auto& preset : presets) {
            fixtures::IniWriter ini;
            for (const char* section : preset.sections) {
                ini.Section(section).Key("name", strip).Key("frames", 2).Key("time", 20);
                ini.Key("bbx", -10).Key("bby", -10).Key("bbxs", 20).Key("bbys", 20);
            }
            ini.Section("sound").Key("stun", "STUNNED");
            ASSERT_TRUE(ini.Write(preset.file));
        }
        IniFreeCache();
    }

    // A fish (kind 1, the shark: unscaled) or a bird hovering where it is put.
    cEnemyUnit* AddReal(uint16_t type, float x, float y)
    {
        leveltools::PropertyRecords properties;
        properties.Byte(cFishWarrior::kKindProperty, type == kFishType ? 1 : 0);
        const float box[4] = {-10.0f, -10.0f, 20.0f, 20.0f};
        auto* unit = dynamic_cast<cEnemyUnit*>(Place(type, x, y, box, kProtoSolid | kProtoUpdated, properties));
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    static bool Dead(const cEnemyUnit* unit)
    {
        if (const auto* fish = dynamic_cast<const cFishWarrior*>(unit))
            return fish->mFishState == cFishWarrior::kStateDead;
        if (const auto* bird = dynamic_cast<const cBombBird*>(unit))
            return bird->mBirdState == cBombBird::kStateDead;
        return false;
    }

    MineStandIn* AddStandIn(uint16_t type, float x, float y)
    {
        const float box[4] = {-10.0f, -10.0f, 20.0f, 20.0f};
        auto* object = dynamic_cast<MineStandIn*>(Place(type, x, y, box, kProtoSolid | kProtoUpdated));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(MineTest, InitReadsThePathTakesTheSharedPresetAndDropsTheTint)
{
    const Swing swing = {{100, -30}, {1000, 250}, 500};
    cMine* first = AddMine(100.0f, 50.0f, swing);
    cMine* second = AddMine(300.0f, 50.0f);
    first->mCornerColour[2] = 0x80102030u;
    first->mCornerSecondColour[1] = 0x11223344u;
    StartWithoutHero({});

    EXPECT_EQ(first->mAmplitude[0], 100);
    EXPECT_EQ(first->mAmplitude[1], -30);
    EXPECT_EQ(first->mHalfPeriod[0], 1000);
    EXPECT_EQ(first->mHalfPeriod[1], 250);
    EXPECT_EQ(first->mPhase, 500u);
    EXPECT_EQ(first->mClassWord, kClassBubble);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(first->mCornerColour[k], 0xFFFFFFFFu);
        EXPECT_EQ(first->mCornerSecondColour[k], 0u);
    }
    EXPECT_EQ(first->mStartPosition[0], 100.0f);
    EXPECT_EQ(first->mStartPosition[1], 50.0f);

    // One "o_mine" in the list, found by the second mine.
    int presets = 0;
    for (cPreset* preset : mContext->mPresets)
        presets += preset->mName == kMinePresetName ? 1 : 0;
    EXPECT_EQ(presets, 1);
    ASSERT_NE(first->mPreset, nullptr);
    EXPECT_EQ(first->mPreset, second->mPreset);
    EXPECT_EQ(first->mAnimations, &first->mPreset->mIdle);
    EXPECT_EQ(first->mAnimationCount, 1);
    EXPECT_EQ(first->mPlayer.mAnimation, &first->mPreset->mIdle);
    EXPECT_NE(first->mPreset->mIdle.image, nullptr);
    EXPECT_EQ(first->mPreset->mIdle.frames, 2);

    // The box over the whole path: amplitudes as magnitudes.
    float min[2];
    float max[2];
    first->GetWorldAABB(min, max);
    EXPECT_EQ(min[0], 100.0f - 100.0f + first->mBounds[0]);
    EXPECT_EQ(min[1], 50.0f - 30.0f + first->mBounds[1]);
    EXPECT_EQ(max[0], 100.0f + 100.0f + first->mBounds[2]);
    EXPECT_EQ(max[1], 50.0f + 30.0f + first->mBounds[3]);
}

// The first tick of the level resets each mine to its phase and runs one
// tick; every later tick moves it to the next point of its path, its
// velocity being the step it made.
TEST_F(MineTest, TheMineSwingsOnItsPathFromItsPhase)
{
    struct Case {
        Swing swing;
        const char* what;
    };
    const Case cases[] = {
        {{{100, 0}, {1000, 0}, 0}, "horizontal, from the right end"},
        {{{100, 0}, {1000, 0}, 500}, "horizontal, from the middle"},
        {{{40, 60}, {300, 700}, 0}, "both axes"},
        {{{-25, -70}, {-400, 130}, 90}, "negative amplitude and half period"},
        {{{80, 80}, {0, 0}, 1234}, "no half periods: standing at the centre"},
        {{{0, 50}, {0, 500}, 0}, "vertical only"},
    };
    std::vector<cMine*> mines;
    for (int k = 0; k < 6; ++k)
        mines.push_back(AddMine(-300.0f + 120.0f * static_cast<float>(k), 0.0f, cases[k].swing));
    StartWithoutHero({});

    for (int tick = 1; tick <= 250; ++tick) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(std::string(cases[k].what) + ", tick " + std::to_string(tick));
            cMine* mine = mines[k];
            const uint32_t clock = cases[k].swing.phase + 10u * static_cast<uint32_t>(tick);
            ASSERT_EQ(mine->mSwingClock, clock);
            float expected[2];
            ExpectedSwing(mine->mStartPosition, cases[k].swing, clock, expected);
            float before[2];
            ExpectedSwing(mine->mStartPosition, cases[k].swing, clock - 10u, before);
            // On the path up to the rounding of position += step.
            ASSERT_NEAR(mine->mPosition[0], expected[0], 1e-4f);
            ASSERT_NEAR(mine->mPosition[1], expected[1], 1e-4f);
            if (tick > 1) {
                float velocity[2];
                mine->GetVelocity(velocity);
                ASSERT_NEAR(velocity[0], expected[0] - before[0], 1e-4f);
                ASSERT_NEAR(velocity[1], expected[1] - before[1], 1e-4f);
            }
        }
        Tick();
    }
}

TEST_F(MineTest, ASwingOfAHundredGoesEndToEndInItsHalfPeriodAndResetsToItsPhase)
{
    cMine* fromEnd = AddMine(0.0f, 0.0f, {{100, 0}, {1000, 0}, 0});
    cMine* fromMiddle = AddMine(0.0f, 100.0f, {{100, 0}, {1000, 0}, 500});
    StartWithoutHero({});

    // Reset at the phase's point, without a step.
    fromEnd->Reset();
    fromMiddle->Reset();
    EXPECT_EQ(fromEnd->mSwingClock, 0u);
    EXPECT_FLOAT_EQ(fromEnd->mPosition[0], 100.0f);
    EXPECT_EQ(fromEnd->mPosition[1], 0.0f);
    EXPECT_NEAR(fromMiddle->mPosition[0], 0.0f, 1e-4f);
    EXPECT_EQ(fromMiddle->mPosition[1], 100.0f);
    EXPECT_EQ(fromEnd->mVelocity[0], 0.0f);

    Tick(50);  // clocks 500 and 1000
    EXPECT_NEAR(fromEnd->mPosition[0], 0.0f, 1e-4f);
    EXPECT_NEAR(fromMiddle->mPosition[0], -100.0f, 1e-4f);
    Tick(50);  // clocks 1000 and 1500
    EXPECT_NEAR(fromEnd->mPosition[0], -100.0f, 1e-4f);
    EXPECT_NEAR(fromMiddle->mPosition[0], 0.0f, 1e-4f);
    Tick(100);  // clocks 2000 and 2500: a whole swing
    EXPECT_NEAR(fromEnd->mPosition[0], 100.0f, 1e-4f);
    EXPECT_NEAR(fromMiddle->mPosition[0], 0.0f, 1e-3f);

    // Out of view the mines leave the active area; back in view they start
    // again from their phases (and take that tick's step).
    MoveView(3000.0f, 3000.0f);
    Tick(3);
    EXPECT_FALSE(Active(fromEnd));
    MoveView(0.0f, 0.0f);
    Tick();
    ASSERT_TRUE(Active(fromEnd));
    EXPECT_EQ(fromEnd->mSwingClock, 10u);
    EXPECT_EQ(fromMiddle->mSwingClock, 510u);
    float expected[2];
    ExpectedSwing(fromMiddle->mStartPosition, {{100, 0}, {1000, 0}, 500}, 510u, expected);
    EXPECT_FLOAT_EQ(fromMiddle->mPosition[0], expected[0]);
    ExpectedSwing(fromEnd->mStartPosition, {{100, 0}, {1000, 0}, 0}, 10u, expected);
    EXPECT_FLOAT_EQ(fromEnd->mPosition[0], expected[0]);
}

// A fish or a bird sets the mine off as the level's collision pass finds
// it over the mine: the explosion sound, the bomb explosion with its own
// sound, the blast, the mine switched off and out of the active list after
// the tick. The toucher dies in the blast like anything else in range, and
// so do the fish and birds near it, counted once each; those 150 or more
// away live on. A warrior leaves the mine armed.
TEST_F(MineTest, OnlyTheCatAFishOrABirdSetsTheMineOff)
{
    UseRealFishAndBirds();
    struct Case {
        uint16_t type;
        bool explodes;
    };
    const Case cases[] = {
        {kFishType, true},
        {kBirdType, true},
        {kWarriorType, false},
    };
    std::vector<cMine*> mines;
    std::vector<cInstance*> touchers;
    std::vector<cEnemyUnit*> near;
    std::vector<cEnemyUnit*> far;
    for (int k = 0; k < 3; ++k) {
        const float x = -400.0f + 400.0f * static_cast<float>(k);
        mines.push_back(AddMine(x, 0.0f));
        if (cases[k].type == kWarriorType)
            touchers.push_back(AddStandIn(cases[k].type, x, 100.0f));
        else
            touchers.push_back(AddReal(cases[k].type, x, 100.0f));
        // The other kind beside the mine, one within the blast and one at
        // its edge.
        const uint16_t other = cases[k].type == kFishType ? kBirdType : kFishType;
        near.push_back(AddReal(other, x + 60.0f, -80.0f));
        far.push_back(AddReal(other, x - 90.0f, 120.0f));
    }
    StartWithoutHero({});
    // The birds start their flights; here they hang where they were put.
    for (std::vector<cEnemyUnit*>* units : {&near, &far})
        for (cEnemyUnit* unit : *units)
            if (auto* bird = dynamic_cast<cBombBird*>(unit)) {
                bird->mPosition[0] = bird->mStartPosition[0];
                bird->mPosition[1] = bird->mStartPosition[1];
            }

    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("type " + std::to_string(cases[k].type));
        actortest::PlayedSounds().clear();
        const int32_t defeated = mContext->mEnemiesDefeated;
        cMine* mine = mines[k];
        mine->OnTouch(nullptr);
        EXPECT_TRUE(Enabled(mine));
        // The toucher comes over the mine.
        cInstance* toucher = touchers[k];
        const float over[2] = {mine->mPosition[0] + 5.0f, mine->mPosition[1]};
        toucher->SetPosition(over);
        if (auto* unit = dynamic_cast<cEnemyUnit*>(toucher)) {
            ASSERT_FALSE(Dead(unit));
            EXPECT_EQ(dynamic_cast<cKinematic*>(toucher)->mTouchMask & kClassBubble, kClassBubble);
        }
        ASSERT_TRUE(Active(toucher));
        ASSERT_TRUE(Active(near[k]));
        Tick();
        EXPECT_EQ(Enabled(mine), !cases[k].explodes);
        EXPECT_EQ(actortest::CountSound("MINE_EXPLOSION"), cases[k].explodes ? 1 : 0);
        EXPECT_EQ(actortest::CountSound("BOMB_EXPLOSON_1"), cases[k].explodes ? 1 : 0);
        if (auto* unit = dynamic_cast<cEnemyUnit*>(toucher)) {
            EXPECT_TRUE(Dead(unit));
        } else {
            EXPECT_TRUE(static_cast<MineStandIn*>(toucher)->mCalls.empty());
        }
        EXPECT_EQ(Dead(near[k]), cases[k].explodes);
        EXPECT_FALSE(Dead(far[k]));
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated + (cases[k].explodes ? 2 : 0));
        EXPECT_EQ(actortest::CountSound("STUNNED"), cases[k].explodes ? 2 : 0);
        bool listed = false;
        for (uint32_t j = 0; j < mLevel->mActiveList.count; ++j)
            listed = listed || mLevel->mActiveList.items[j] == mine;
        EXPECT_EQ(listed, !cases[k].explodes);
    }
}

TEST_F(MineTest, TheCatSetsTheMineOffAndIsHurtAndPushedAway)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    cHero* hero = AddHero(0.0f, 0.0f);
    cMine* mine = AddMine(300.0f, -200.0f);
    StartLevel();
    FinishRespawn();
    mContext->mMaxHealth = 5.0f;
    mContext->mHealth = 5.0f;
    hero->mInvulnerableTicks = 0;
    ASSERT_TRUE(Enabled(mine));
    actortest::PlayedSounds().clear();

    // The mine's centre comes 12 to the right of and 4 above the cat's.
    float heroCentre[2];
    hero->GetCentre(heroCentre);
    const float centre[2] = {heroCentre[0] + 12.0f, heroCentre[1] - 4.0f};
    mine->mStartPosition[0] = mine->mPosition[0] = centre[0];
    mine->mStartPosition[1] = mine->mPosition[1] = centre[1];
    hero->mVelocity[0] = hero->mVelocity[1] = 0.0f;
    const float before = mContext->mHealth;
    Tick();

    EXPECT_FALSE(Enabled(mine));
    EXPECT_EQ(actortest::CountSound("MINE_EXPLOSION"), 1);
    EXPECT_EQ(actortest::CountSound("HERO_DAMAGE"), 1);
    EXPECT_EQ(mContext->mHealth, before - 1.0f);
    EXPECT_GT(hero->mInvulnerableTicks, 0);
    // Pushed away, to the left and down: at about 12.6 units the push is
    // held at the cap.
    EXPECT_LT(hero->mVelocity[0], -100.0f);
}

// The blast at chosen distances: hurt below 150, pushed away with length
// 5 * (22500 - d^2) / d^2 held at 150; the unscaled difference at the
// centre; nothing at 150 and beyond, for warriors, or for what is off.
TEST_F(MineTest, TheBlastHurtsAndPushesByDistance)
{
    struct Case {
        uint16_t type;
        float dx, dy;
        bool hurt;
        float push[2];  // expected, where given; NAN: worked out from the formula
    };
    const float n = NAN;
    const Case cases[] = {
        {kFishType, 75.0f, 0.0f, true, {15.0f, 0.0f}},
        {kBirdType, 0.0f, -30.0f, true, {0.0f, -120.0f}},
        {kFishType, -18.0f, 24.0f, true, {-72.0f, 96.0f}},  // 30 away, diagonal
        {kBirdType, 149.9f, 0.0f, true, {n, 0.0f}},
        {kFishType, 0.0f, 150.0f, false, {0, 0}},
        {kBirdType, -120.0f, -90.0f, false, {0, 0}},  // exactly 150
        {kFishType, 200.0f, 0.0f, false, {0, 0}},
        {kWarriorType, 30.0f, 0.0f, false, {0, 0}},
        // Near the centre the push is held at 150: uncapped it would be
        // 161.4 at 26, 1120 at 10 and 112495 at 1.
        {kFishType, 26.0f, 0.0f, true, {150.0f, 0.0f}},
        {kBirdType, -6.0f, -8.0f, true, {-90.0f, -120.0f}},
        {kFishType, 0.0f, 1.0f, true, {0.0f, 150.0f}},
        // At the centre (within 0.001) the difference itself.
        {kBirdType, 0.0005f, 0.0f, true, {0.0005f, 0.0f}},
        {kFishType, 0.0f, 0.0f, true, {0.0f, 0.0f}},
    };
    const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    cMine* mine = AddMine(1000.0f, 1000.0f);
    std::vector<MineStandIn*> objects;
    for (int k = 0; k < count; ++k)
        objects.push_back(AddStandIn(cases[k].type, 1200.0f, 1000.0f));
    MineStandIn* off = AddStandIn(kFishType, 1200.0f, 1000.0f);
    StartWithoutHero({}, 1000.0f, 1000.0f);

    float centre[2];
    mine->GetCentre(centre);
    EXPECT_EQ(centre[0], 1000.0f);
    EXPECT_EQ(centre[1], 1000.0f);
    for (int k = 0; k < count; ++k) {
        ASSERT_TRUE(Active(objects[k]));
        const float at[2] = {centre[0] + cases[k].dx, centre[1] + cases[k].dy};
        objects[k]->SetPosition(at);
    }
    const float near[2] = {centre[0] + 20.0f, centre[1]};
    off->SetPosition(near);
    off->mState = static_cast<uint16_t>(off->mState & ~kStateEnabled);

    mine->DamageAround();
    EXPECT_TRUE(off->mCalls.empty());
    for (int k = 0; k < count; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE("type " + std::to_string(c.type) + " at (" + std::to_string(c.dx) + ", " +
                     std::to_string(c.dy) + ")");
        MineStandIn* object = objects[k];
        ASSERT_EQ(object->mCalls.size(), c.hurt ? 1u : 0u);
        if (!c.hurt)
            continue;
        const MineDamageCall& call = object->mCalls[0];
        EXPECT_EQ(call.amount, -1.0f);
        EXPECT_EQ(call.source, mine);
        EXPECT_TRUE(call.propagate);
        for (int axis = 0; axis < 2; ++axis) {
            if (std::isnan(c.push[axis]))
                continue;
            EXPECT_NEAR(call.push[axis], c.push[axis], 1e-3f) << "axis " << axis;
        }
        const float length = std::hypot(call.push[0], call.push[1]);
        EXPECT_LE(length, cMine::kMaxPush + 1e-3f);
        if (c.dx == 149.9f) {
            EXPECT_LT(length, 0.1f);
        }
    }
}

TEST_F(MineTest, ASpentMineIgnoresFurtherTouches)
{
    cMine* mine = AddMine(0.0f, 0.0f);
    MineStandIn* fish = AddStandIn(kFishType, 60.0f, 0.0f);
    MineStandIn* bird = AddStandIn(kBirdType, -60.0f, 0.0f);
    StartWithoutHero({});
    actortest::PlayedSounds().clear();

    mine->OnTouch(fish);
    EXPECT_FALSE(Enabled(mine));
    mine->OnTouch(bird);
    EXPECT_EQ(actortest::CountSound("MINE_EXPLOSION"), 1);
    EXPECT_EQ(fish->mCalls.size(), 1u);
    EXPECT_EQ(bird->mCalls.size(), 1u);
}

} // namespace
