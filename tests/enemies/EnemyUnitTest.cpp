// The enemy unit base through a small unit of its own: the hero's touches
// and what they do, the freeze and sleep hooks with the frozen tint, the
// coins it drops, one preset per name, the world box over the range and
// the probes.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "actors/DynamicCoin.h"
#include "enemies/EnemyTypes.h"
#include "enemies/EnemyUnit.h"
#include "tests/actors/TestLevel.h"
#include "world/collision/CollisionLine.h"
#include "world/IniReader.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/RandomSeed.h"

namespace {

using actortest::LevelTest;
using actortest::LineSpec;
using actortest::ObjectSpec;

// The tests all write their preset to this one path, so an earlier test's contents can be on disk
// or in the ini cache until WritePreset replaces both.
constexpr const char* kPresetPath = "data\\objects\\enemies\\probe.ini";
// The units share this name too, which is what lets OnePresetPerName expect two of them to point
// at one preset.
constexpr const char* kPresetName = "probe_enemy";

// A unit of the base with a 20 x 20 box whose bottom centre is its
// position; it writes down the hooks it is given.
class TestUnit : public cEnemyUnit {
public:
    static constexpr uint16_t kTypeId = 60020;

    // The preset is read here, so a test has to call WritePreset before it adds a unit. The class
    // word is set last, after the base's Init and the preset load, so that neither can leave
    // another value in it.
    void Init() override
    {
        cEnemyUnit::Init();
        LoadPreset(kPresetName, kPresetPath);
        mClassWord = kClassEnemy;
    }
    bool IsWaterAttackable() const override { return mWaterAttackable; }
    // Tells the order of damage and hook by the text it records. With mHeroHurtBefore aimed at the
    // hero's invulnerability count, a positive count means the damage came first; with a null
    // pointer or a count of 0 it records the plain "hurt hero".
    void OnHurtHero() override
    {
        // The hero has already taken the damage when this is called.
        mEvents.push_back(mHeroHurtBefore != nullptr && *mHeroHurtBefore > 0 ? "hurt hero after damage"
                                                                              : "hurt hero");
    }
    // Passes the call on to the base after recording it, unlike OnSleep and OnWake, which record
    // and do nothing else.
    void OnFreeze() override
    {
        mEvents.push_back("freeze");
        cEnemyUnit::OnFreeze();
    }
    void OnSleep() override { mEvents.push_back("sleep"); }
    void OnWake() override { mEvents.push_back("wake"); }

    bool mWaterAttackable = false;
    // Not owned. Tests that care about the order of damage and hook point it at the hero's
    // mInvulnerableTicks; the others leave it null.
    const int32_t* mHeroHurtBefore = nullptr;
    // Hooks in the order they were called. Tests compare the whole list, so a hook called twice
    // fails as surely as one that is missing.
    std::vector<std::string> mEvents;
};

class EnemyUnitTest : public LevelTest {
protected:
    // The base fixture is set up first, then the types are registered, since AddUnit creates its
    // object through the registered type id. Resetting the random seeds keeps one test's rolls
    // from changing another's.
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterEnemyTypes();
        RegisterObjectType(TestUnit::kTypeId, &CreateObjectOf<TestUnit>);
        ResetRandomSeedGlobals();
    }

    // Replaces the preset file and drops the cached ini, without which a later read of the same
    // path could still answer with the previous contents.
    void WritePreset(const fixtures::IniWriter& ini)
    {
        ASSERT_TRUE(ini.Write(kPresetPath));
        IniFreeCache();
    }

    // Values the expectations are worked out from: 1.5 damage takes 10 health to 8.5, 250.7 has a
    // fraction to lose, and the angles 45 and 405 span one full turn.
    static fixtures::IniWriter FullPreset()
    {
        fixtures::IniWriter ini;
        ini.Section("damage")
            .Key("coll_damage", "1.5")
            .Key("impulse_vel", "6")
            .Key("impulse_time", "250.7")
            .Key("damage_vel_x", "3")
            .Key("damage_vel_y", "2");
        ini.Section("drop_item").Key("min", 3).Key("delta", 10).Key("a0", 45).Key("a1", 405);
        return ini;
    }

    // Adds a unit with its position at the bottom centre of its box: at (100, -100) the box spans
    // x 90 to 110 and y -120 to -100. A failed cast is reported here but null is still returned,
    // so callers that go on to use the pointer may assert on it.
    TestUnit* AddUnit(float x, float y, const leveltools::PropertyRecords& properties = {})
    {
        ObjectSpec spec;
        spec.type = TestUnit::kTypeId;
        spec.flags = kProtoUpdated;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = -10.0f;
        spec.boxOffset[1] = -20.0f;
        spec.size[0] = 20.0f;
        spec.size[1] = 20.0f;
        spec.properties = properties;
        auto* unit = dynamic_cast<TestUnit*>(AddObject(spec));
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    // Puts the same box as in AddUnit's spec straight on the live unit. The tests call it once the
    // level has started, so that their distances rest on these numbers.
    static void FixBox(TestUnit* unit)
    {
        unit->mCollisionOffset[0] = -10.0f;
        unit->mCollisionOffset[1] = -20.0f;
        unit->mCollisionSize[0] = 20.0f;
        unit->mCollisionSize[1] = 20.0f;
    }

    // Counts the coins in the level's spawn list and passes over anything else there. The list is
    // not emptied here, so a second drop in one test adds to the first.
    int CoinsSpawned() const
    {
        int count = 0;
        for (uint32_t i = 0; i < mLevel->mSpawnList.count; ++i)
            if (dynamic_cast<cDynamicCoin*>(mLevel->mSpawnList.items[i]) != nullptr)
                ++count;
        return count;
    }
};

// One touch: the unit's flags, the hero's state and where its box centre
// and feet are, against the answer and its effects.
struct TouchCase {
    const char* name;
    uint8_t touchActive, frozen, spiky, defenceless;
    bool waterAttackable, swimming;
    uint8_t heroAnimation;
    // Works as a countdown from 100: 100 to 51 is a fresh attack, 0 to 49 ticks old, while 50 is
    // too old and 101 is out of range.
    uint32_t waterTicks;
    float heroVelocity[2];
    float heroCentreX;  // the unit's centre x is 100
    float heroBottom;   // the unit's box spans y -120 .. -100; the stomp line is -104
    // 2 means the hero was hurt and 1 that the hero defeated the unit. 0 covers the rest,
    // including the frozen unit, which is defeated all the same.
    int32_t result;
    // Kept apart from the result because touching a frozen unit counts a defeat while the answer
    // stays 0.
    int defeated;       // defeats counted
    bool hurt;
    float velocity[2];  // the hero's velocity afterwards
};

TEST_F(EnemyUnitTest, HeroTouchesAgainstTheirResults)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(100.0f, -100.0f);
    cHero* hero = StartOnFloor(0, -300.0f);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->mPreset, nullptr);
    FixBox(unit);
    // The loop sets this count to 0 before each touch, so a positive value inside the hook can
    // only come from that touch's damage.
    unit->mHeroHurtBefore = &hero->mInvulnerableTicks;
    float heroOffset[2];
    float heroSize[2];
    hero->GetBox(heroOffset, heroSize);
    // Centres level with the unit's: the water push runs along x only.
    const float levelBottom = -110.0f + heroSize[1] / 2.0f;
    // Feet low enough that the hero's centre is below the unit's.
    const float lowBottom = -110.0f + heroSize[1] / 2.0f + 5.0f;
    // Holds only if the hero is more than 12 high. The row with the feet exactly on the stomp line
    // needs it: the hero's centre must still be above the unit's at -110 for the knock to go up,
    // giving -2 on y.
    ASSERT_LT(-104.0f - heroSize[1] / 2.0f, -110.0f);

    // A hurt hero gains the preset's (3, 2), signed by the side of the unit his centre is on, with
    // 0 on an axis where the centres are level. Swimming at 1 from the left gives 1 - 3 = -2, and
    // swimming away at -1 gives -4. The water attack looks at one axis, chosen by the animation:
    // the rows with 11 are decided by x, while the row with 0 passes because direction and
    // velocity are both 0 on y.
    const TouchCase cases[] = {
        {"switched off", 0, 0, 0, 0, false, false, 0, 0, {0, 0}, 80, lowBottom, 0, 0, false, {0, 0}},
        {"frozen, from the side", 1, 1, 1, 0, false, false, 0, 0, {0, 0}, 80, lowBottom, 0, 1, false, {0, 0}},
        {"side from the left", 1, 0, 0, 0, false, false, 0, 0, {0, 0}, 80, lowBottom, 2, 0, true, {-3, 2}},
        {"feet on the stomp line, right", 1, 0, 0, 0, false, false, 0, 0, {0, 0}, 120, -104.0f, 2, 0, true, {3, -2}},
        {"level centres x", 1, 0, 0, 0, false, false, 0, 0, {0, 0}, 100, lowBottom, 2, 0, true, {0, 2}},
        {"stomp just above the line", 1, 0, 0, 0, false, false, 0, 0, {0, 0}, 95, -104.01f, 1, 1, false, {0, -6}},
        {"spiky stomped", 1, 0, 1, 0, false, false, 0, 0, {0, 0}, 95, -110.0f, 2, 0, true, {-3, -2}},
        {"spiky defenceless stomped", 1, 0, 1, 1, false, false, 0, 0, {0, 0}, 95, -110.0f, 1, 1, false, {0, -6}},
        {"defenceless from the side", 1, 0, 0, 1, false, false, 0, 0, {0, 0}, 80, lowBottom, 0, 0, false, {0, 0}},
        {"swimming, not attackable", 1, 0, 0, 0, false, true, 11, 100, {1, 0}, 80, lowBottom, 2, 0, true, {-2, 2}},
        {"water attack swimming at it", 1, 0, 0, 0, true, true, 11, 100, {1, 0}, 80, levelBottom, 1, 1, false, {1, 0}},
        {"water attack swimming away", 1, 0, 0, 0, true, true, 11, 100, {-1, 0}, 80, levelBottom, 2, 0, true, {-4, 0}},
        {"water attack, both signs 0 on y", 1, 0, 0, 0, true, true, 0, 100, {0, 0}, 80, levelBottom, 1, 1, false, {0, 0}},
        {"water attack 49 ticks old", 1, 0, 0, 0, true, true, 11, 51, {1, 0}, 80, levelBottom, 1, 1, false, {1, 0}},
        {"water attack 50 ticks old", 1, 0, 0, 0, true, true, 11, 50, {1, 0}, 80, levelBottom, 2, 0, true, {-2, 0}},
        {"water attack counter above 100", 1, 0, 0, 0, true, true, 11, 101, {1, 0}, 80, levelBottom, 2, 0, true, {-2, 0}},
        {"spiky against the water attack", 1, 0, 1, 0, true, true, 11, 100, {1, 0}, 80, levelBottom, 2, 0, true, {-2, 0}},
        {"spiky defenceless water attack", 1, 0, 1, 1, true, true, 11, 100, {1, 0}, 80, levelBottom, 1, 1, false, {1, 0}},
        {"defenceless, water attack away", 1, 0, 0, 1, true, true, 11, 100, {-1, 0}, 80, levelBottom, 0, 0, false, {-1, 0}},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        unit->mTouchActive = c.touchActive;
        unit->mFrozen = c.frozen;
        unit->mSpiky = c.spiky;
        unit->mDefenceless = c.defenceless;
        unit->mWaterAttackable = c.waterAttackable;
        // One unit and one hero serve for all rows, so whatever a touch may change is put back
        // before the next.
        unit->mEvents.clear();
        hero->mSwimming = c.swimming ? 1 : 0;
        hero->mAnimationIndex = c.heroAnimation;
        hero->mWaterAttackTicks = c.waterTicks;
        hero->mVelocity[0] = c.heroVelocity[0];
        hero->mVelocity[1] = c.heroVelocity[1];
        hero->mInvulnerableTicks = 0;
        // Solves the box for the position: the centre is position + offset + half the size, and on
        // the next line the bottom is position + offset + the full size.
        hero->mPosition[0] = c.heroCentreX - heroOffset[0] - heroSize[0] / 2.0f;
        hero->mPosition[1] = c.heroBottom - heroOffset[1] - heroSize[1];
        hero->mDeathState = 0;
        mContext->mMaxHealth = 20.0f;
        mContext->mHealth = 10.0f;
        mContext->mEnemiesDefeated = 0;
        actortest::PlayedSounds().clear();

        EXPECT_EQ(unit->OnHeroTouch(hero), c.result);
        EXPECT_EQ(mContext->mEnemiesDefeated, c.defeated);
        // The sound goes with the answer 1, not with the defeat: the frozen row counts a defeat
        // and plays nothing.
        EXPECT_EQ(actortest::CountSound("HERO_MONSTER"), c.result == 1 ? 1 : 0);
        EXPECT_FLOAT_EQ(mContext->mHealth, c.hurt ? 8.5f : 10.0f);
        EXPECT_EQ(unit->mEvents,
                  c.hurt ? std::vector<std::string>{"hurt hero after damage"} : std::vector<std::string>{});
        EXPECT_NEAR(hero->mVelocity[0], c.velocity[0], 1e-5f);
        EXPECT_NEAR(hero->mVelocity[1], c.velocity[1], 1e-5f);
    }
}

TEST_F(EnemyUnitTest, AStompBouncesTheHeroWithThePresetsImpulse)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(100.0f, -100.0f);
    cHero* hero = StartOnFloor(0, -300.0f);
    FixBox(unit);
    float heroOffset[2];
    float heroSize[2];
    hero->GetBox(heroOffset, heroSize);
    hero->mPosition[0] = 100.0f - heroOffset[0] - heroSize[0] / 2.0f;
    // The feet are level with the top of the unit's box at -120, well above the stomp line at
    // -104.
    hero->mPosition[1] = -120.0f - heroOffset[1] - heroSize[1];
    hero->mVelocity[0] = 2.0f;
    hero->mVelocity[1] = 1.0f;
    EXPECT_EQ(unit->OnHeroTouch(hero), 1);
    EXPECT_FLOAT_EQ(hero->mVelocity[0], 2.0f);
    // The impulse is added to the velocity instead of replacing it: 1 - 6 = -5. The sideways speed
    // of 2 is left alone.
    EXPECT_FLOAT_EQ(hero->mVelocity[1], -5.0f);
    EXPECT_FLOAT_EQ(hero->mPush[0], 0.0f);
    EXPECT_FLOAT_EQ(hero->mPush[1], -6.0f);
    // 250.7 ms read as 250: 25 ticks less the first.
    EXPECT_EQ(hero->mPushTicksLeft, 24u);
}

// A missing section reads as zero damage and zero knock, yet the touch still answers 2 and still
// calls the hook.
TEST_F(EnemyUnitTest, APresetWithoutDamageStillHurtsWithNothing)
{
    WritePreset(fixtures::IniWriter().Section("drop_item").Key("min", 1));
    TestUnit* unit = AddUnit(100.0f, -100.0f);
    cHero* hero = StartOnFloor(0, 80.0f);
    FixBox(unit);
    unit->mHeroHurtBefore = &hero->mInvulnerableTicks;
    hero->mVelocity[0] = 0.0f;
    hero->mVelocity[1] = 0.0f;
    hero->mInvulnerableTicks = 0;
    mContext->mMaxHealth = 20.0f;
    mContext->mHealth = 10.0f;
    EXPECT_EQ(unit->OnHeroTouch(hero), 2);
    EXPECT_FLOAT_EQ(mContext->mHealth, 10.0f);
    EXPECT_FLOAT_EQ(hero->mVelocity[0], 0.0f);
    EXPECT_FLOAT_EQ(hero->mVelocity[1], 0.0f);
    // The plain text is expected although the pointer is set: a hit of 0 leaves the
    // invulnerability count at 0.
    EXPECT_EQ(unit->mEvents, std::vector<std::string>{"hurt hero"});
}

// OnTouch is given whatever object was met and reacts only to the hero; OnHeroTouch, used by the
// tests above, is the reaction itself.
TEST_F(EnemyUnitTest, OnlyTheHerosTouchIsAnswered)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(100.0f, -100.0f);
    TestUnit* other = AddUnit(110.0f, -100.0f);
    cHero* hero = StartOnFloor(0, 80.0f);
    FixBox(unit);
    mContext->mMaxHealth = 20.0f;
    mContext->mHealth = 10.0f;
    hero->mInvulnerableTicks = 0;
    unit->OnTouch(other);
    EXPECT_TRUE(unit->mEvents.empty());
    EXPECT_FLOAT_EQ(mContext->mHealth, 10.0f);
    unit->OnTouch(hero);
    // mHeroHurtBefore is null in this test, so the plain text says nothing about the order of
    // damage and hook.
    EXPECT_EQ(unit->mEvents, std::vector<std::string>{"hurt hero"});
    EXPECT_FLOAT_EQ(mContext->mHealth, 8.5f);
}

TEST_F(EnemyUnitTest, FreezeAndSleepFollowTheBonuses)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(100.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    // The animation has to be playing beforehand, or the freeze clearing the flag and the thaw
    // setting it again could not be seen.
    unit->mPlayer.mFlags = static_cast<uint8_t>(unit->mPlayer.mFlags | kAnimPlaying);
    unit->mEvents.clear();

    mContext->mFreezeTime = 5000;
    Tick();
    EXPECT_EQ(unit->mFrozen, 1);
    EXPECT_EQ(unit->mPlayer.mFlags & kAnimPlaying, 0);
    // A second tick while still frozen: the final list holds a single "freeze", so the hook runs
    // on entering the state and not on each tick.
    Tick();
    mContext->mSleepTime = 5000;
    Tick(2);
    EXPECT_EQ(unit->mAsleep, 1);
    // The freeze ends while the unit is asleep, and the playing flag comes back at once without
    // waiting for it to wake.
    mContext->mFreezeTime = 0;
    Tick();
    EXPECT_EQ(unit->mFrozen, 0);
    EXPECT_NE(unit->mPlayer.mFlags & kAnimPlaying, 0);
    mContext->mSleepTime = 0;
    Tick(2);
    EXPECT_EQ(unit->mAsleep, 0);
    EXPECT_EQ(unit->mEvents, (std::vector<std::string>{"freeze", "sleep", "wake"}));

    mContext->mFreezeTime = 5000;
    mContext->mSleepTime = 5000;
    Tick();
    // Reset clears both states by itself; neither bonus time has been set back to 0.
    unit->Reset();
    EXPECT_EQ(unit->mFrozen, 0);
    EXPECT_EQ(unit->mAsleep, 0);
}

TEST_F(EnemyUnitTest, TheFreezeTintBlendsInAndBlinksOut)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(100.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    struct {
        // Milliseconds of freeze left out of 10000. The tint is blended in over the first 200, so
        // 9950 is 50 / 200, a quarter. Below 1000 it blinks by the whole number left / 80: even
        // shows the tint, odd the unit's own colours. For example 959 / 80 is 11 and 80 / 80 is 1,
        // both odd, while 79 / 80 is 0 and even.
        int32_t left;
        uint32_t colour, second;
    } const cases[] = {
        {10000, 0xFFFFFFFFu, 0x00000000u},  // no time elapsed: its own
        {9950, 0xFFDFDFFFu, 0x00060608u},   // a quarter of the way
        {9800, kFrozenColour, kFrozenSecondColour},
        {1000, kFrozenColour, kFrozenSecondColour},
        {999, kFrozenColour, kFrozenSecondColour},  // 12 steps of 80 ms: even
        {959, 0xFFFFFFFFu, 0x00000000u},            // 11: odd, its own
        {800, kFrozenColour, kFrozenSecondColour},  // 10: even
        {80, 0xFFFFFFFFu, 0x00000000u},
        {79, kFrozenColour, kFrozenSecondColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        mContext->mFreezeTime = c.left;
        // Both values go in as the unit's own colours and come back tinted, so they are set afresh
        // for each case.
        uint32_t colour = 0xFFFFFFFFu;
        uint32_t second = 0;
        unit->ComputeFreezeTint(&colour, &second);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(EnemyUnitTest, AFrozenUnitIsDrawnWithTheTintedCorners)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(100.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    worldtest::PlainImage image(16, 32, 2);
    cAnimation animation;
    animation.frames = 2;
    animation.time = 2;
    animation.image = &image;
    unit->mAnimations = &animation;
    unit->mAnimationCount = 1;
    ASSERT_TRUE(unit->SetAnimation(0, true, false, true));

    struct {
        uint8_t frozen;
        int32_t left;
        uint32_t colour, second;
    } const cases[] = {
        {0, 9950, 0xFFFFFFFFu, 0x00000000u},  // not frozen: its own, whatever the clock
        {1, 9950, 0xFFDFDFFFu, 0x00060608u},
        {1, 5000, kFrozenColour, kFrozenSecondColour},
        {1, 959, 0xFFFFFFFFu, 0x00000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        // The state is set directly and no tick follows, so Draw has only this flag and the time
        // left to go by.
        unit->mFrozen = c.frozen;
        mContext->mFreezeTime = c.left;
        // Has to exist before Draw, whose quads it collects. A new one per case keeps the count at
        // this draw's single quad of two triangles.
        actortest::LevelFrame frame;
        unit->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        ASSERT_EQ(frame.mTarget.mQuads[0].vertices.size(), 6u);
        for (const Zest::ColoredTriVertex& vertex : frame.mTarget.mQuads[0].vertices) {
            EXPECT_EQ(vertex.mDiffuse, c.colour);
            EXPECT_EQ(vertex.mSpecular, c.second);
        }
        // The unit's own colours are kept.
        EXPECT_EQ(unit->mCornerColour[2], 0xFFFFFFFFu);
        EXPECT_EQ(unit->mCornerSecondColour[2], 0u);
    }
    // The animation and image are locals of this test while the unit lives on in the level, so its
    // pointers to them are cleared before they go out of scope.
    unit->mAnimations = nullptr;
    unit->mAnimationCount = 0;
    unit->mPlayer.mAnimation = nullptr;
}

TEST_F(EnemyUnitTest, DropsCountFromTheRollAndFanOut)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(100.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    gRandomSeed.state = 4242;
    // Rolling on a copy foretells the number DropItems will get without using it up.
    cRandomSeed copy = gRandomSeed;
    const int32_t roll = copy.Next();
    // Minimum plus a share of delta, multiplied before the whole-number division. Rolls from 0 to
    // 32767 give 3 to 12 coins, and 7 comes from rolls 13108 to 16383.
    const int expected = 3 + 10 * roll / 32768;
    // Pins the count for the direction checks below: with 7 coins no angle falls on an axis, so
    // neither component is near enough to 0 for its sign to be in doubt.
    ASSERT_EQ(expected, 7);
    unit->DropItems();
    EXPECT_EQ(CoinsSpawned(), expected);
    // From 45 degrees round to 405 in equal steps, y down: each coin's
    // velocity points along its angle.
    int k = 0;
    for (uint32_t i = 0; i < mLevel->mSpawnList.count; ++i) {
        auto* coin = dynamic_cast<cDynamicCoin*>(mLevel->mSpawnList.items[i]);
        if (coin == nullptr)
            continue;
        SCOPED_TRACE(k);
        // The step is the full turn over the count, not over the count less one: the last of 7
        // coins is at about 353.6 degrees, so none doubles the first at 405, which is 45 again.
        const double angle = (45.0 + 360.0 * k / expected) * 3.14159265358979 / 180.0;
        EXPECT_EQ(coin->mVelocity[0] > 0, std::cos(angle) > 0);
        EXPECT_EQ(coin->mVelocity[1] > 0, -std::sin(angle) > 0);
        ++k;
    }
    EXPECT_EQ(k, expected);
}

TEST_F(EnemyUnitTest, NothingDropsInABonusLevelAndTheCountStopsAt255)
{
    fixtures::IniWriter ini;
    // With a delta of 0 the roll has no effect: the count would be 300 and is cut to 255.
    ini.Section("drop_item").Key("min", 300).Key("delta", 0);
    WritePreset(ini);
    TestUnit* unit = AddUnit(100.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    mContext->mBonusLevel = 1;
    mContext->mNoLifeLoss = 0;
    unit->DropItems();
    EXPECT_EQ(CoinsSpawned(), 0);
    mContext->mBonusLevel = 0;
    // Set for the second drop to show that this flag alone does not stop the coins; the bonus
    // level does.
    mContext->mNoLifeLoss = 1;
    unit->DropItems();
    EXPECT_EQ(CoinsSpawned(), 255);
}

TEST_F(EnemyUnitTest, OnePresetPerName)
{
    WritePreset(FullPreset());
    TestUnit* first = AddUnit(100.0f, 0.0f);
    TestUnit* second = AddUnit(200.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    ASSERT_NE(first->mPreset, nullptr);
    EXPECT_EQ(first->mPreset, second->mPreset);
    EXPECT_EQ(mContext->mPresets.size(), 1u);
    EXPECT_FLOAT_EQ(first->mPreset->mCollDamage, 1.5f);
    EXPECT_EQ(first->mPreset->mImpulseTime, 250);
    EXPECT_EQ(first->mPreset->mDropAngle[1], 405);
    // A preset of another class under the name is not taken for an enemy's.
    cPresetList list;
    list.push_back(new cPreset());
    list.back()->mName = "other";
    // The name is already in the list, so the answer is null even though the file exists: the
    // entry is neither cast to an enemy preset nor doubled by a second load.
    EXPECT_EQ(FindOrLoadEnemyPreset(list, "other", kPresetPath), nullptr);
    ClearPresets(list);
}

// Times and distances are never negative; a value the field cannot hold
// (a float too large for the millisecond count, which would not convert, or
// one that is not a number) is held to the range.
TEST_F(EnemyUnitTest, AbsurdTimesAndDistancesAreHeldToTheirRange)
{
    struct Case {
        const char* text;
        // Read as a float, held to the range and then cut to whole milliseconds. The top is
        // 2147483520, the largest float below 2^31, because 2^31 itself would not fit the field.
        int32_t impulseTime;
        // Stays a float, so 1e30 passes unchanged and 1e39, beyond what a float can hold, becomes
        // FLT_MAX.
        float distance;
        int32_t time;
    };
    const Case cases[] = {
        {"250.7", 250, 250.7f, 250},
        {"-100", 0, 0.0f, 0},
        {"1e30", 2147483520, 1e30f, 1},  // the integer reading stops at the "e"
        {"1e39", 2147483520, FLT_MAX, 1},
        {"-inf", 0, 0.0f, 0},
        {"nan", 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fixtures::IniWriter ini;
        ini.Section("damage").Key("impulse_time", c.text);
        ini.Section("param").Key("watch_dist", c.text).Key("hit_delay", c.text);
        WritePreset(ini);
        // A fresh list for each case, as the name "absurd" would otherwise be found from the case
        // before and the new file never read.
        cPresetList list;
        cEnemyPreset* preset = FindOrLoadEnemyPreset(list, "absurd", kPresetPath);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->mImpulseTime, c.impulseTime);
        EXPECT_EQ(ReadPresetDistance(kPresetPath, "param", "watch_dist"), c.distance);
        EXPECT_EQ(ReadPresetTime(kPresetPath, "param", "hit_delay"), c.time);
        ClearPresets(list);
    }
}

TEST_F(EnemyUnitTest, TheWorldBoxCoversTheRange)
{
    WritePreset(FullPreset());
    leveltools::PropertyRecords left;
    left.Short(cEnemyUnit::kRangeXProperty, -1000);
    left.Short(cEnemyUnit::kRangeYProperty, 50);
    left.UInt(cEnemyUnit::kStartDelayProperty, 1234);
    TestUnit* unit = AddUnit(100.0f, 0.0f, left);
    TestUnit* still = AddUnit(150.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    EXPECT_EQ(unit->mStartDelay, 1234u);
    EXPECT_EQ(unit->mLingerLimit, 700);
    float min[2];
    float max[2];
    unit->GetWorldAABB(min, max);
    // The box alone spans x 90 to 110 and y -20 to 0. The range stretches only the side it points
    // to: 90 - 1000 = -910 on the left and 0 + 50 = 50 below.
    EXPECT_FLOAT_EQ(min[0], -910.0f);
    EXPECT_FLOAT_EQ(max[0], 110.0f);
    EXPECT_FLOAT_EQ(min[1], -20.0f);
    EXPECT_FLOAT_EQ(max[1], 50.0f);

    // The far end in view keeps it active.
    MoveView(-1200.0f, 0.0f);
    // Longer than the linger limit of 700 checked above, so a unit is active afterwards because of
    // its box and not because its time has yet to run out.
    Tick(800);
    EXPECT_NE(unit->mState & kStateActive, 0);
    // Beside it, a unit without a range has left the active area.
    EXPECT_EQ(still->mState & kStateActive, 0);
}

// Probe layouts: the unit stands with its feet at y = 0 and x = 0.
struct ProbeCase {
    const char* name;
    std::vector<LineSpec> lines;
    // True when nothing is in the way. It takes no account of the ground, so a gap leaves it true.
    bool front;    // ProbeFront((1, 0), 10)
    // True for an obstacle and also where the floor does not carry on level ahead.
    bool blocked;  // IsBlockedAhead(+1, 10)
};

TEST_F(EnemyUnitTest, ProbesAgainstWallsGapsStepsAndPlatforms)
{
    WritePreset(FullPreset());
    // The unit's front edge is at x 10 and the reach is 10, so a wall at 15 is met and one at 25
    // is not. Footing is looked for farther out: the floor that ends at 30 already blocks. One-way
    // lines do not stop the unit, solid ones do.
    const ProbeCase cases[] = {
        {"flat floor", {{-500, 0, 500, 0, 0}}, true, false},
        {"a wall within reach", {{-500, 0, 500, 0, 0}, {15, 50, 15, -100, kLineSolid}}, false, true},
        {"a wall beyond reach", {{-500, 0, 500, 0, 0}, {25, 50, 25, -100, kLineSolid}}, true, false},
        {"a one-way platform across the front", {{-500, 0, 500, 0, 0}, {12, -10, 60, -10, 0}}, true, false},
        {"a solid platform across the front", {{-500, 0, 500, 0, 0}, {12, -10, 60, -10, kLineSolid}}, false, true},
        {"a gap ahead", {{-500, 0, 30, 0, 0}, {80, 0, 500, 0, 0}}, true, true},
        {"a step down ahead", {{-500, 0, 30, 0, 0}, {30, 5, 500, 5, 0}}, true, true},
        {"the top of a slope", {{-500, 0, 20, 0, 0}, {20, 0, 200, 100, 0}}, true, true},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by hand to give each layout a level of its own. The calls stay paired, since the
        // framework has made the first SetUp and makes the last TearDown.
        TearDown();
        SetUp();
        WritePreset(FullPreset());
        // The lines, unit and hero are all in place before StartLevel, and the probes run after
        // it.
        SetLines(c.lines);
        TestUnit* unit = AddUnit(0.0f, 0.0f);
        AddHero(-300.0f, 0.0f);
        StartLevel();
        FixBox(unit);
        const float right[2] = {1.0f, 0.0f};
        EXPECT_EQ(unit->ProbeFront(right, 10.0f), c.front);
        EXPECT_EQ(unit->IsBlockedAhead(1.0f, 10.0f), c.blocked);
    }
}

TEST_F(EnemyUnitTest, ReachAndSide)
{
    WritePreset(FullPreset());
    TestUnit* unit = AddUnit(0.0f, 0.0f);
    TestUnit* target = AddUnit(50.0f, 0.0f);
    StartOnFloor(0, -300.0f);
    FixBox(unit);
    FixBox(target);
    struct {
        float x, y;
        // The sign of the gap, or 0 when out of reach. With both boxes 20 wide the gap is the
        // distance between the positions less 20: 30 at x 50 and 51 at x 71. At x 10 the boxes
        // overlap by 10, which turns the sign round, while SideOf still answers 1. The spans must
        // also overlap along y, so y -19 counts and y -20 does not.
        int32_t horizontal;  // reach 40, margin 0
        int32_t side;
    } const cases[] = {
        {50, 0, 1, 1},     // gap 30 to the right
        {-50, 0, -1, -1},  // gap 30 to the left: -30 -> -1
        {71, 0, 0, 1},     // gap 41: out of reach
        {10, 0, -1, 1},    // overlapping from the right: the opposite sign
        {50, -20, 0, 1},   // spans only touch along y
        {50, -19, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        target->mPosition[0] = c.x;
        target->mPosition[1] = c.y;
        EXPECT_EQ(unit->HorizontalReach(target, 40.0f, 0.0f), c.horizontal);
        EXPECT_EQ(unit->SideOf(target), c.side);
    }
    target->mPosition[0] = 0.0f;
    target->mPosition[1] = 40.0f;  // 20 below
    // The limit is included: the target's top is 20 below the unit's feet, which a reach of 20
    // meets and 19 does not.
    EXPECT_EQ(unit->VerticalReach(target, 20.0f, 0.0f), 1);
    EXPECT_EQ(unit->VerticalReach(target, 19.0f, 0.0f), 0);
    // No target is a valid argument for both and answers 0.
    EXPECT_EQ(unit->HorizontalReach(nullptr, 40.0f, 0.0f), 0);
    EXPECT_EQ(unit->SideOf(nullptr), 0);
}

} // namespace
