#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/LevelWriter.h"
#include "world/level/Context.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/level/LevelExit.h"
#include "world/level/LevelHero.h"
#include "world/level/LevelWarrior.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/objects/Unit.h"
#include "tests/platform/TempFolder.h"
#include "tests/world/WorldFixture.h"

using leveltools::LayerChunk;
using leveltools::LevelFile;
using leveltools::ObjectChunk;
using leveltools::PropertyRecords;
using leveltools::TemplateChunk;
using worldtest::WorldTest;

namespace {

// TestHero is registered under this number and the hero template in MakeLevel carries it; the two
// must agree for a loaded level to contain a TestHero.
constexpr uint16_t kHeroTypeId = 1001;

// --- stand-ins for the classes above the world ---------------------------------

class TestHero : public cUnit, public cLevelHero {
public:
    void Init() override { InitRememberPosition(); }
    cInstance* HeroObject() override { return this; }
    void GetHeroBox(int16_t box[4]) const override
    {
        for (int k = 0; k < 4; ++k)
            box[k] = mHeroBox[k];
    }
    void OnMouse(int32_t button, const int16_t point[2]) override
    {
        mButton = button;
        mPoint[0] = point[0];
        mPoint[1] = point[1];
    }
    void SetControl(uint8_t index, bool down, int32_t time) override
    {
        mControlIndex = index;
        mControlDown = down;
        mControlTime = time;
    }
    void GetCameraHints(int32_t look[2], int32_t lock[2]) const override
    {
        for (int k = 0; k < 2; ++k) {
            look[k] = mLook[k];
            lock[k] = mLock[k];
        }
    }
    // Counts the call and still runs the base reset, because the restart test also expects the
    // hero to be back at its start position.
    void Reset() override
    {
        ++mResets;
        cUnit::Reset();
    }

    // Offset from the hero's position, then width and height. The centre is -5 + 10 / 2 = 0 and
    // -10 + 20 / 2 = 0, so it falls on the hero's own position, and the camera tests can expect
    // exactly (1000, 500).
    int16_t mHeroBox[4] = {-5, -10, 10, 20};
    int32_t mLook[2] = {0, 0};
    int32_t mLock[2] = {0, 0};
    // Starts at a value no test sends, so a mouse call that does not arrive cannot pass for one
    // that does. mControlIndex starts at -1 for the same reason.
    int32_t mButton = 99;
    int16_t mPoint[2] = {0, 0};
    int32_t mControlIndex = -1;
    bool mControlDown = false;
    int32_t mControlTime = 0;
    int32_t mResets = 0;
};

// A placed coin: order number 157, kind 75; its Init takes the context's
// description of its kind.
class TestPlacedCoin : public cDynamic, public cLevelCoin {
public:
    // Takes the two coin records itself and passes the rest to cDynamic. The position records 39
    // and 40 that At writes take that second way, so dropping the default branch would leave coins
    // unplaced.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override
    {
        switch (id) {
        case 157: TransferUShort(reading, text, stream, &mOrder); return true;
        case 75: TransferByte(reading, text, stream, &mKind); return true;
        default: return cDynamic::TransferProperty(id, reading, text, stream, typeCode);
        }
    }
    // Runs after the properties are read, since it needs mKind to pick the description. A coin
    // without a level or context, or with a kind past the table, keeps a null mBonus.
    void Init() override
    {
        cDynamic::Init();
        // The kind comes from the level file and indexes a table of kBonusKindCount entries, so it
        // is checked before use.
        if (mLevel != nullptr && mLevel->mContext != nullptr && mKind < kBonusKindCount)
            mBonus = &mLevel->mContext->mBonusInfo[mKind];
    }
    const cBonusInfo* CoinBonus() const override { return mBonus; }
    uint8_t CoinKind() const override { return mKind; }
    uint16_t CoinOrder() const override { return mOrder; }
    bool CountsAsCoin() const override { return true; }

    uint16_t mOrder = 0;
    uint8_t mKind = 0;
    // Points into the context's table and does not own it. While it is null, collecting the coin
    // raises the coin count but adds no score.
    const cBonusInfo* mBonus = nullptr;
};

// What a respawned coin was given, written down by its Init.
struct SpawnRecord {
    uint8_t kind = 0;
    float velocity[2] = {0, 0};
    float position[2] = {0, 0};
    const cLayer* layer = nullptr;
    uint32_t fadeIn = 0;
    uint32_t lifetime = 0;
    // Starts at -1 because the tests expect zero gravity; a zero default would hide a missing
    // SetupRespawn call.
    float gravity[2] = {-1, -1};
    // False until SetupRespawn says otherwise, so a dynamic coin that did not come from a respawn
    // is not counted as a coin.
    bool counts = false;
};

// One list for the whole test program. LevelContextTest clears it in SetUp, and tests with several
// phases clear it again in between.
std::vector<SpawnRecord>& Spawns()
{
    static std::vector<SpawnRecord> spawns;
    return spawns;
}

// Gathers its record over several calls: SetBonus gives kind and velocity, SetupRespawn the timing
// and gravity, and Init adds the place and files it. Both setters must therefore come before Init,
// or the filed record shows defaults.
class TestDynamicCoin : public cDynamic, public cLevelCoin, public cLevelDynamicCoin {
public:
    void SetBonus(uint8_t kind, const float velocity[2]) override
    {
        mRecord.kind = kind;
        mRecord.velocity[0] = velocity[0];
        mRecord.velocity[1] = velocity[1];
        // The description is looked up here and not in Init, so the coin must already belong to a
        // level when SetBonus is called; otherwise mBonus stays null.
        if (mLevel != nullptr && mLevel->mContext != nullptr && kind < kBonusKindCount)
            mBonus = &mLevel->mContext->mBonusInfo[kind];
    }
    void SetupRespawn(uint32_t fadeInTicks, uint32_t lifetimeTicks, const float gravity[2], bool countsAsCoin) override
    {
        mRecord.fadeIn = fadeInTicks;
        mRecord.lifetime = lifetimeTicks;
        mRecord.gravity[0] = gravity[0];
        mRecord.gravity[1] = gravity[1];
        mRecord.counts = countsAsCoin;
    }
    // Like the game's dynamic coin, a spawned one switches itself on.
    void Init() override
    {
        cDynamic::Init();
        // Position and layer are read at this moment, which makes the tests check that the spawner
        // sets them before it calls Init.
        mRecord.position[0] = mPosition[0];
        mRecord.position[1] = mPosition[1];
        mRecord.layer = mLayer;
        // Stores a copy, so the record can still be read after the level has deleted the coin.
        // Later changes to mRecord do not reach the list.
        Spawns().push_back(mRecord);
        mState = static_cast<uint16_t>(mState | kStateEnabled);
    }
    const cBonusInfo* CoinBonus() const override { return mBonus; }
    uint8_t CoinKind() const override { return mRecord.kind; }
    uint16_t CoinOrder() const override { return 0; }
    bool CountsAsCoin() const override { return mRecord.counts; }

    SpawnRecord mRecord;
    const cBonusInfo* mBonus = nullptr;
};

class TestWarrior : public cDynamic, public cLevelWarrior {
public:
    // A minimum and the amount that may come on top: 2 to 2 + 3 = 5 coins for one warrior. The
    // expected drop scores of the loading test are built on these two numbers.
    void GetDropRange(int32_t* minimum, int32_t* delta) const override
    {
        *minimum = 2;
        *delta = 3;
    }
};

class TestExit : public cDynamic, public cLevelExit {
public:
    bool IsExitOpen() const override { return mOpen; }
    bool mOpen = false;
};

// Scores: small coin 10, big coin 50, lucky star 500, everything else 1.
void LoadTestBonus(uint8_t kind, const char* section, cBonusInfo* out)
{
    // Copies the section name into the sound field as a marker, so a test can tell that each kind
    // was loaded with its own section. snprintf cuts a name that is too long and still ends it
    // with a zero.
    out->kind = kind;
    out->score = kind == kBonusCoinSmall ? 10 : kind == kBonusCoinBig ? 50 : kind == kBonusLuckyStar ? 500 : 1;
    std::snprintf(out->sound, sizeof(out->sound), "%s", section);
}

// A context that writes down the calls of its overridable operations.
class RecordingContext : public cContext {
public:
    // Writes down mLives as it is during the call, which shows whether the callback runs before or
    // after the new value is stored. The base versions of OnLostLife and OnGameOver are not run.
    void OnLostLife() override { mCalls.push_back("OnLostLife " + std::to_string(mLives)); }
    void OnGameOver() override { mCalls.push_back("OnGameOver " + std::to_string(mLives)); }
    // Unlike the two callbacks above, this one goes on to the base, because the level tests need
    // the hero to be really reset.
    void RestartLevel() override
    {
        mCalls.push_back("RestartLevel");
        cContext::RestartLevel();
    }
    // Lets a test switch the ending state on and off; while it is on, UpdateLevel is expected to
    // spawn no coins.
    bool IsLevelEnding() const override { return mEnding; }

    std::vector<std::string> mCalls;
    bool mEnding = false;
};

// --- lives, health, air ----------------------------------------------------------

using ContextTest = WorldTest;

TEST_F(ContextTest, SetLivesCallsBackOnlyWhenLivesFall)
{
    // A fall that leaves at least one life gives OnLostLife, a value of zero or less gives
    // OnGameOver and is stored as 0. The row from 0 to -1 shows that game over is reported even
    // though the stored value stays the same.
    struct Case {
        int32_t before;
        int32_t value;
        const char* call;  // expected call, or "" for none
        int32_t after;
    } const cases[] = {
        {3, 4, "", 4},
        {3, 3, "", 3},
        {3, 2, "OnLostLife 3", 2},  // called before the value is stored
        {3, 1, "OnLostLife 3", 1},
        {3, 0, "OnGameOver 3", 0},
        {3, -2, "OnGameOver 3", 0},
        {0, -1, "OnGameOver 0", 0},
        {0, 5, "", 5},
    };
    for (const auto& c : cases) {
        // A new context for each row keeps the calls of one case out of the next.
        RecordingContext context;
        context.mLives = c.before;
        context.SetLives(c.value, false);
        EXPECT_EQ(context.mLives, c.after) << c.before << " -> " << c.value;
        if (c.call[0] == 0)
            EXPECT_TRUE(context.mCalls.empty()) << c.before << " -> " << c.value;
        else
            EXPECT_EQ(context.mCalls, std::vector<std::string>{c.call}) << c.before << " -> " << c.value;
    }
}

TEST_F(ContextTest, HealthAndAirStayBetweenZeroAndTheirMaximum)
{
    // The rows are inside the range, exactly at the maximum, above it, at zero and below it. 7 is
    // cut to 5 and -1 is raised to 0.
    struct Case {
        float value;
        float expect;
    } const cases[] = {{2.5f, 2.5f}, {5.0f, 5.0f}, {7.0f, 5.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        cContext context;
        context.mMaxHealth = 5.0f;
        context.mMaxAir = 5.0f;
        context.SetHealth(c.value, false);
        context.SetAir(c.value, false);
        EXPECT_EQ(context.mHealth, c.expect) << c.value;
        EXPECT_EQ(context.mAir, c.expect) << c.value;
    }
    cContext context;
    context.mMaxHealth = 5.0f;
    context.mHealth = 4.5f;
    // 4.5 + 1 would be 5.5 and is held to 5, so the next step gives 5 - 2 = 3 and not 3.5. The
    // overshoot is lost, not saved up. These values are exact in binary, so comparing with
    // EXPECT_EQ is sound.
    context.AddHealth(1.0f);
    EXPECT_EQ(context.mHealth, 5.0f);
    context.AddHealth(-2.0f);
    EXPECT_EQ(context.mHealth, 3.0f);
}

TEST_F(ContextTest, TheBaseQuestionsAnswerNo)
{
    cContext context;
    EXPECT_FALSE(context.AreBootsActive());
    EXPECT_FALSE(context.IsFreezeActive());
    EXPECT_FALSE(context.IsSleepActive());
    EXPECT_FALSE(context.IsHintShown());
    EXPECT_FALSE(context.IsLevelEnding());
    EXPECT_FALSE(context.IsStoryActive());
    EXPECT_EQ(context.GetFreezeTime(), 0);
    EXPECT_EQ(context.GetSleepTime(), 0);
    EXPECT_EQ(context.mRandom.state, kRandomSeedStart);
    EXPECT_EQ(context.mLevel, nullptr);
}

// --- bonuses -------------------------------------------------------------------------

class BonusTest : public WorldTest {
protected:
    // Fills the bonus table by hand because these tests make no level, and it is CreateLevel that
    // normally fills it. Health starts half a point under its maximum so that the cap can be seen
    // when armour is collected.
    void SetUp() override
    {
        WorldTest::SetUp();
        for (int32_t kind = 0; kind < kBonusKindCount; ++kind)
            LoadTestBonus(static_cast<uint8_t>(kind), kBonusSectionNames[kind], &mContext.mBonusInfo[kind]);
        mContext.mLives = 3;
        mContext.mMaxHealth = 5.0f;
        mContext.mHealth = 4.5f;
        // The templates give the coins their type ids. OnBonusCollected looks at the type id as
        // well as the class, so unattached coins would not do here.
        mPlaced.Attach(nullptr, &mPlacedTemplate);
        mDynamic.Attach(nullptr, &mDynamicTemplate);
    }
    void Collect(cLevelCoin& coin, cInstance& object, uint8_t kind)
    {
        if (auto* placed = dynamic_cast<TestPlacedCoin*>(&coin))
            placed->mBonus = &mContext.mBonusInfo[kind];
        if (auto* dynamicCoin = dynamic_cast<TestDynamicCoin*>(&coin))
            dynamicCoin->mBonus = &mContext.mBonusInfo[kind];
        mContext.OnBonusCollected(&object);
    }

    // Members are destroyed in reverse order, so the coins go before the templates and before the
    // context whose table their mBonus points into. Keep the coins last.
    RecordingContext mContext;
    cProto mPlacedTemplate{cLevelCoin::kPlacedType};
    cProto mDynamicTemplate{cLevelCoin::kDynamicType};
    TestPlacedCoin mPlaced;
    TestDynamicCoin mDynamic;
};

TEST_F(BonusTest, ACoinAddsItsKindsScoreAndCounts)
{
    Collect(mPlaced, mPlaced, kBonusCoinBig);
    EXPECT_EQ(mContext.mScore, 50);
    EXPECT_EQ(mContext.mCoinsCollected, 1);
    // A dynamic coin counts as a coin only when the respawn made it one.
    Collect(mDynamic, mDynamic, kBonusCoinSmall);
    // 50 + 10 = 60: the score is added even though the dynamic coin does not count, so score and
    // coin count are independent.
    EXPECT_EQ(mContext.mScore, 60);
    EXPECT_EQ(mContext.mCoinsCollected, 1);
    // Does by hand what SetupRespawn does when its last argument is true.
    mDynamic.mRecord.counts = true;
    Collect(mDynamic, mDynamic, kBonusCoinSmall);
    EXPECT_EQ(mContext.mScore, 70);
    EXPECT_EQ(mContext.mCoinsCollected, 2);
}

TEST_F(BonusTest, LifeArmourAndLuckyStarDoMore)
{
    // A bonus with a special effect still passes through the common path, so this life also adds
    // its score of 1 and the later sum includes it.
    Collect(mPlaced, mPlaced, kBonusLife);
    EXPECT_EQ(mContext.mLives, 4);
    EXPECT_TRUE(mContext.mCalls.empty()) << "more lives call nothing";
    Collect(mPlaced, mPlaced, kBonusArmor);
    EXPECT_EQ(mContext.mHealth, 5.0f) << "held to the maximum";
    Collect(mDynamic, mDynamic, kBonusLuckyStar);
    EXPECT_EQ(mContext.mLuckyStarsCollected, 1);
    Collect(mDynamic, mDynamic, kBonusFreeze);  // the game screen's to carry out
    EXPECT_EQ(mContext.mLives, 4);
    // Life, armour, lucky star and freeze in the order collected, 503 together. The freeze has no
    // effect of its own here but its score is still added.
    EXPECT_EQ(mContext.mScore, 1 + 1 + 500 + 1);
}

TEST_F(BonusTest, WhatIsNotACoinChangesNothing)
{
    // A coin class under another type id, and another class under a coin's
    // type id.
    cProto otherTemplate(kPlainObjectType);
    TestPlacedCoin misplaced;
    misplaced.Attach(nullptr, &otherTemplate);
    // A life description is the telling choice: if the object were wrongly taken for a coin,
    // score, coin count and lives would all change.
    misplaced.mBonus = &mContext.mBonusInfo[kBonusLife];
    mContext.OnBonusCollected(&misplaced);
    // Has the placed coin's type id but no cLevelCoin base, so accepting it by type id alone would
    // treat it as something it is not.
    cDynamic impostor;
    impostor.Attach(nullptr, &mPlacedTemplate);
    mContext.OnBonusCollected(&impostor);
    mContext.OnBonusCollected(nullptr);
    EXPECT_EQ(mContext.mScore, 0);
    EXPECT_EQ(mContext.mCoinsCollected, 0);
    EXPECT_EQ(mContext.mLives, 3);
}

TEST_F(BonusTest, ACoinWithoutItsDescriptionOnlyCounts)
{
    // No Collect here: the coin's mBonus is still null, which is the case under test.
    mContext.OnBonusCollected(&mPlaced);
    EXPECT_EQ(mContext.mCoinsCollected, 1);
    EXPECT_EQ(mContext.mScore, 0);
}

TEST_F(ContextTest, TheExitIsOpenWhenTheReachedExitSaysSo)
{
    cContext context;
    EXPECT_FALSE(context.IsExitOpen());
    TestExit exit;
    context.OnExitReached(&exit);
    EXPECT_EQ(context.mExit, &exit);
    EXPECT_FALSE(context.IsExitOpen());
    exit.mOpen = true;
    EXPECT_TRUE(context.IsExitOpen());
    cDynamic notAnExit;
    // The last object reached replaces the earlier exit even when it is no exit itself. The answer
    // becomes no although the first exit is still open.
    context.OnExitReached(&notAnExit);
    EXPECT_FALSE(context.IsExitOpen());
}

// --- the hero's input ----------------------------------------------------------------

TEST_F(ContextTest, InputReachesTheHeroNarrowedTo16Bits)
{
    cContext context;
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464, while -5 passes unchanged.
    const int32_t mouse[2] = {70000, -5};
    context.MouseToHero(1, mouse);  // no hero: nothing
    context.SetHeroKey(4, true, 100);
    context.RestartLevel();

    TestHero hero;
    context.mHero = &hero;
    // The button is passed at full width, negative values included; the point is what gets
    // narrowed.
    context.MouseToHero(-2, mouse);
    EXPECT_EQ(hero.mButton, -2);
    EXPECT_EQ(hero.mPoint[0], static_cast<int16_t>(70000 - 65536));
    EXPECT_EQ(hero.mPoint[1], -5);
    context.SetHeroKey(8, true, 1230);
    EXPECT_EQ(hero.mControlIndex, 8);
    EXPECT_TRUE(hero.mControlDown);
    EXPECT_EQ(hero.mControlTime, 1230);
}

TEST_F(ContextTest, RestartClearsHeroLostAndResetsTheHero)
{
    cContext context;
    TestHero hero;
    // Start and current position differ, so the reset shows as a move from 400 back to 40.
    hero.mStartPosition[0] = 40;
    hero.mPosition[0] = 400;
    context.mHero = &hero;
    context.mHeroLost = 1;
    context.RestartLevel();
    EXPECT_EQ(context.mHeroLost, 0);
    EXPECT_EQ(hero.mResets, 1);
    EXPECT_EQ(hero.mPosition[0], 40.0f);
}

// --- presets -----------------------------------------------------------------------------

std::vector<std::string>& Deaths()
{
    // A log of destructor calls in the order they happen. The order is what the tests compare,
    // since a unit may read its preset while it is being destroyed.
    static std::vector<std::string> deaths;
    return deaths;
}

class TestPreset : public cPreset {
public:
    ~TestPreset() override { Deaths().push_back("preset " + mName); }
    // Runs the real load and then notes the path and the number of loads, so a cache hit can be
    // told from a second load that happens to give equal contents.
    void Load(const char* name, const char* iniPath) override
    {
        cPreset::Load(name, iniPath);
        mPath = iniPath;
        ++mLoads;
    }
    std::string mPath;
    int32_t mLoads = 0;
};

// Shares the base class with TestPreset but not the type, for asking for a cached name as the
// wrong kind.
class OtherPreset : public cPreset {};

TEST_F(ContextTest, PresetsAreCachedPerExactNameAndShared)
{
    cPresetList list;
    TestPreset* first = FindOrLoadPreset<TestPreset>(list, "warrior", "data\\objects\\warrior.ini");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mName, "warrior");
    EXPECT_EQ(first->mPath, "data\\objects\\warrior.ini");
    // On a hit the path is ignored: the second call names another file and still gets the first
    // preset, with no second load.
    EXPECT_EQ(FindOrLoadPreset<TestPreset>(list, "warrior", "elsewhere.ini"), first);
    EXPECT_EQ(first->mLoads, 1);
    EXPECT_EQ(FindPreset(list, "warrior"), first);

    // Case and a trailing blank make other presets.
    TestPreset* upper = FindOrLoadPreset<TestPreset>(list, "Warrior", "a.ini");
    TestPreset* blank = FindOrLoadPreset<TestPreset>(list, "warrior ", "a.ini");
    EXPECT_NE(upper, first);
    EXPECT_NE(blank, first);
    EXPECT_NE(blank, upper);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back(), blank) << "new presets go to the end";
    EXPECT_EQ(FindPreset(list, "warrio"), nullptr);
    EXPECT_EQ(FindPreset(list, nullptr), nullptr);
    // A name taken by a preset of another kind is not handed out as this one.
    EXPECT_EQ(FindOrLoadPreset<OtherPreset>(list, "warrior", "a.ini"), nullptr);
    // The refused request adds nothing either, so a name stays with the kind that took it first.
    EXPECT_EQ(list.size(), 3u);

    Deaths().clear();
    // The list owns its presets: clearing it destroys all three, and pointers such as first, upper
    // and blank are dangling from here on.
    ClearPresets(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Deaths().size(), 3u);
    ClearPresets(list);  // an empty list: nothing
    EXPECT_EQ(Deaths().size(), 3u);
}

// A unit that reads its preset as it goes, as the game's units may.
class PresetUser : public cDynamic {
public:
    // Reads the preset during destruction. If the presets were freed before the level's objects,
    // this would touch freed memory, so both CreateLevel and the context's destructor must end the
    // level first.
    ~PresetUser() override { Deaths().push_back("unit of " + mPreset->mName); }
    cPreset* mPreset = nullptr;
};

TEST_F(ContextTest, TheLevelGoesBeforeItsPresets)
{
    Deaths().clear();
    {
        cContext context;
        // Two rounds cover both ways a level ends: the second CreateLevel ends the first level,
        // and leaving the scope ends the second through the destructor.
        for (int round = 0; round < 2; ++round) {
            context.CreateLevel();
            auto* unit = new PresetUser();
            // The same name is used in both rounds. The second call has to make a new preset,
            // because CreateLevel emptied the cache along with the old level.
            unit->mPreset = FindOrLoadPreset<TestPreset>(context.mPresets, "round", "x.ini");
            // Hands the unit over to the level, which deletes it with its other objects; the test
            // must not delete it.
            PtrArrayPush(context.mLevel->mObjects, static_cast<cInstance*>(unit));
        }
        // The second CreateLevel ended the first round.
        EXPECT_EQ(Deaths(), (std::vector<std::string>{"unit of round", "preset round"}));
        EXPECT_EQ(context.mPresets.size(), 1u);
    }
    // So did the destructor the second.
    EXPECT_EQ(Deaths().size(), 4u);
    EXPECT_EQ(Deaths()[2], "unit of round");
    EXPECT_EQ(Deaths()[3], "preset round");
}

// --- whole levels -----------------------------------------------------------------------

// Templates of the level files below, by index.
enum : uint16_t { kHeroTemplate, kCoinTemplate, kSecretTemplate, kWarriorTemplate, kBoxTemplate, kFishTemplate,
                  kBirdTemplate };

// Property ids 39 and 40 hold x and y. They are appended after the extra records, so the caller
// supplies what is special to the object and leaves its position to this function.
ObjectChunk At(uint16_t templateIndex, float x, float y, PropertyRecords extra = {})
{
    ObjectChunk chunk;
    chunk.templateIndex = templateIndex;
    chunk.properties = std::move(extra);
    chunk.properties.Float(39, x).Float(40, y);
    return chunk;
}

// Ids 157 and 75 are the ones TestPlacedCoin::TransferProperty reads. All coins lie at y = 100, so
// tests tell them apart by x.
ObjectChunk Coin(float x, uint16_t order, uint8_t kind)
{
    return At(kCoinTemplate, x, 100, PropertyRecords().UShort(157, order).Byte(75, kind));
}

class LevelContextTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Stops the setup when no temporary folder could be made, since each level here is written
        // to a file first.
        ASSERT_FALSE(mFolder.Path().empty());
        // Registration has to come before a level is loaded, because the loader makes objects
        // through this table. Repeating it for each test also undoes a test that registered
        // nothing for a type.
        RegisterObjectType(kHeroTypeId, &CreateObjectOf<TestHero>);
        RegisterObjectType(cLevelCoin::kPlacedType, &CreateObjectOf<TestPlacedCoin>);
        RegisterObjectType(cLevelCoin::kDynamicType, &CreateObjectOf<TestDynamicCoin>);
        RegisterObjectType(cLevelWarrior::kTypeId, &CreateObjectOf<TestWarrior>);
        // Must be set before CreateLevel, which uses the loader to fill the context's bonus table.
        SetBonusInfoLoader(&LoadTestBonus);
        Spawns().clear();
    }

    // A level 4000 by 2000 with the hero at (1000, 500), the given coins
    // and, when asked, one of each counted kind; every object in the layer
    // "player".
    LevelFile MakeLevel(const std::vector<ObjectChunk>& coins, bool counted = false)
    {
        LevelFile file;
        file.width = 4000;
        file.height = 2000;
        // Listed in the order of the template enum above.
        const uint16_t types[] = {kHeroTypeId, cLevelCoin::kPlacedType, kSecretTriggerType, cLevelWarrior::kTypeId,
                                  1116, 1119, 1122};
        for (uint16_t type : types) {
            TemplateChunk chunk;
            chunk.type = type;
            file.templates.push_back(chunk);
        }
        file.objects.push_back(At(kHeroTemplate, 1000, 500));
        for (const ObjectChunk& coin : coins)
            file.objects.push_back(coin);
        if (counted) {
            // The warrior appears twice, so totals that multiply by the number of warriors can be
            // told from those that do not. With the fish and the bird that makes four enemies; the
            // secret and the box are not among them.
            for (uint16_t t : {kSecretTemplate, kWarriorTemplate, kWarriorTemplate, kBoxTemplate, kFishTemplate,
                               kBirdTemplate})
                file.objects.push_back(At(t, 0, 0));
        }
        LayerChunk layer;
        layer.name = "player";
        // Layer members are object numbers counted from 1, so k stands for file.objects[k - 1].
        // Starting at 0 would shift the whole layer by one object.
        for (uint16_t k = 1; k <= file.objects.size(); ++k)
            layer.members.push_back(k);
        file.layers.push_back(layer);
        return file;
    }

    std::string Write(const LevelFile& file)
    {
        const std::string path = mFolder / "level.map";
        EXPECT_TRUE(leveltools::WriteLevel(path, file));
        return path;
    }

    // CreateLevel must come first: LoadLevel returns false on a context without a level. It also
    // clears the per-level state, so a test that needs a flag during loading has to make the two
    // calls itself.
    bool Load(const LevelFile& file)
    {
        mContext.CreateLevel();
        return mContext.LoadLevel(Write(file).c_str());
    }

    float PlaceX(uint32_t k) const { return mContext.mCoinOrder.items[k]->mPosition[0]; }

    testutil::TempFolder mFolder;
    RecordingContext mContext;
};

TEST_F(LevelContextTest, LoadingFindsTheHeroCountsAndPlacesTheCamera)
{
    // Two small coins, a big one and a lucky star, so the coin count, the score total and the star
    // count each get a different value: 4, 570 and 1.
    LevelFile file = MakeLevel({Coin(100, 5, kBonusCoinSmall), Coin(200, 2, kBonusCoinBig),
                                Coin(300, 5, kBonusLuckyStar), Coin(400, 1, kBonusCoinSmall)},
                               true);
    ASSERT_TRUE(Load(file));
    ASSERT_NE(mContext.mHero, nullptr);
    auto* hero = static_cast<TestHero*>(mContext.mHero->HeroObject());
    EXPECT_EQ(hero->mResets, 1) << "the level restarts";
    EXPECT_EQ(mContext.mCalls, std::vector<std::string>{"RestartLevel"});

    EXPECT_EQ(mContext.mCoinsTotal, 4);
    EXPECT_EQ(mContext.mCoinsCollected, 0);
    EXPECT_EQ(mContext.mCoinScoreTotal, 10 + 50 + 500 + 10);
    EXPECT_EQ(mContext.mLuckyStarsTotal, 1);
    EXPECT_EQ(mContext.mSecretsTotal, 1);
    EXPECT_EQ(mContext.mEnemiesTotal, 4);  // two warriors, a fish and a bird
    // Counts of coins priced as small coins at least, big coins at most.
    EXPECT_EQ(mContext.mWarriorDropScore[0], 2 * 2 * 10);
    // Two warriors with at most 2 + 3 = 5 coins each, priced as big coins, give 500. The lower
    // bound above is two warriors with 2 small coins each, 40.
    EXPECT_EQ(mContext.mWarriorDropScore[1], 2 * 5 * 50);
    EXPECT_EQ(mContext.mBoxDropScore[0], 5 * 10);
    EXPECT_EQ(mContext.mBoxDropScore[1], 10 * 50);
    EXPECT_EQ(mContext.mCoinOrder.count, 0u) << "no respawn asked for: no order";

    // The camera starts at the centre of the hero's box.
    EXPECT_EQ(mContext.mCamera.mPosition[0], 1000.0f);
    EXPECT_EQ(mContext.mCamera.mPosition[1], 500.0f);
    EXPECT_EQ(mContext.mLevel->mCameraCentre[0], 1000.0f);
    EXPECT_EQ(mContext.mLevel->mCameraCentre[1], 500.0f);
    EXPECT_NE(hero->mState & kStateEnabled, 0);
}

TEST_F(LevelContextTest, WithoutLifeLossTheWarriorsDropsAreLeftOut)
{
    // The flag has to be set between the two calls: CreateLevel would clear it, and LoadLevel
    // already uses it when adding up the drops.
    mContext.CreateLevel();
    mContext.mNoLifeLoss = 1;
    ASSERT_TRUE(mContext.LoadLevel(Write(MakeLevel({}, true)).c_str()));
    EXPECT_EQ(mContext.mWarriorDropScore[0], 0);
    EXPECT_EQ(mContext.mWarriorDropScore[1], 0);
    EXPECT_EQ(mContext.mEnemiesTotal, 4);
    EXPECT_EQ(mContext.mBoxDropScore[1], 500);
}

TEST_F(LevelContextTest, CoinsRespawnInOrderOfTheirNumbers)
{
    // Order numbers 5, 2, 5, 1 in file order: the order 1, 2, the first 5,
    // the second 5.
    LevelFile file = MakeLevel({Coin(100, 5, kBonusCoinSmall), Coin(200, 2, kBonusCoinBig),
                                Coin(300, 5, kBonusLuckyStar), Coin(400, 1, kBonusLife)});
    // Asking for at least one coin at once is what makes loading build mCoinOrder; in the loading
    // test, which leaves this setting alone, the order stays empty.
    file.settings.dynamicCoinsAtOnce = 1;
    file.settings.dynamicCoinTime = 3;
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(mContext.mCoinOrder.count, 4u);
    EXPECT_EQ(PlaceX(0), 400.0f);
    EXPECT_EQ(PlaceX(1), 200.0f);
    EXPECT_EQ(PlaceX(2), 100.0f);
    EXPECT_EQ(PlaceX(3), 300.0f);
    EXPECT_EQ(mContext.mCoinOrder.items[1]->mState & kStateEnabled, 0) << "placed coins only mark places";

    // One coin whenever none is alive, walking the order and starting again.
    const float expectX[] = {400, 200, 100, 300, 400};
    const uint8_t expectKind[] = {kBonusLife, kBonusCoinBig, kBonusCoinSmall, kBonusLuckyStar, kBonusLife};
    for (int k = 0; k < 5; ++k) {
        mContext.UpdateLevel();
        mContext.UpdateLevel();  // one is alive: nothing more
        ASSERT_EQ(Spawns().size(), static_cast<size_t>(k + 1));
        const SpawnRecord& spawn = Spawns().back();
        EXPECT_EQ(spawn.position[0], expectX[k]) << k;
        EXPECT_EQ(spawn.position[1], 100.0f);
        EXPECT_EQ(spawn.kind, expectKind[k]) << k;
        EXPECT_EQ(spawn.layer, mContext.mLevel->FindPlayerLayer());
        EXPECT_EQ(spawn.velocity[0], 0.0f);
        EXPECT_EQ(spawn.fadeIn, 25u);
        EXPECT_EQ(spawn.lifetime, 300u) << "3 seconds of 100 ticks";
        EXPECT_EQ(spawn.gravity[0], 0.0f);
        EXPECT_EQ(spawn.gravity[1], 0.0f);
        EXPECT_TRUE(spawn.counts);
        EXPECT_EQ(mContext.mDynamicCoinsAlive, 1);
        // The counter goes on rising past the number of places, reaching 5 here, and is not reset
        // when the order starts again.
        EXPECT_EQ(mContext.mCoinSpawnCounter, k + 1);
        mContext.mDynamicCoinsAlive = 0;  // as if the coin was collected
    }
}

TEST_F(LevelContextTest, AllCoinsLevelsSpawnNoMoreThanAreMissing)
{
    std::vector<ObjectChunk> coins;
    // Ten coins with order numbers 0 to 9, against a limit of three at once.
    for (uint16_t k = 0; k < 10; ++k)
        coins.push_back(Coin(100.0f * k, k, kBonusCoinSmall));
    LevelFile file = MakeLevel(coins);
    file.settings.dynamicCoinsAtOnce = 3;
    file.settings.allCoins = 1;
    ASSERT_TRUE(Load(file));
    EXPECT_FALSE(mContext.AllCoinsCollected());

    // Ten coins are missing and three may live at once, so the limit decides and three appear.
    mContext.UpdateLevel();
    EXPECT_EQ(Spawns().size(), 3u);
    EXPECT_EQ(mContext.mDynamicCoinsAlive, 3);

    Spawns().clear();
    mContext.mDynamicCoinsAlive = 0;
    // With 9 of 10 collected, one is missing. That is below the limit of three, so a single coin
    // appears.
    mContext.mCoinsCollected = 9;
    mContext.UpdateLevel();
    EXPECT_EQ(Spawns().size(), 1u);

    Spawns().clear();
    mContext.mDynamicCoinsAlive = 0;
    mContext.mCoinsCollected = 10;
    EXPECT_TRUE(mContext.AllCoinsCollected());
    mContext.UpdateLevel();
    EXPECT_TRUE(Spawns().empty());
    // 3 + 1 + 0 spawns over the three phases. Setting the collected and alive counts by hand does
    // not touch this counter.
    EXPECT_EQ(mContext.mCoinSpawnCounter, 4);
}

TEST_F(LevelContextTest, NothingRespawnsWithoutPlacesWhileEndingOrWithoutACoinClass)
{
    LevelFile file = MakeLevel({});
    file.settings.dynamicCoinsAtOnce = 2;
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(mContext.mCoinOrder.count, 0u);
    mContext.UpdateLevel();  // an empty order is passed over
    EXPECT_TRUE(Spawns().empty());

    file = MakeLevel({Coin(100, 0, kBonusCoinSmall)});
    file.settings.dynamicCoinsAtOnce = 2;
    ASSERT_TRUE(Load(file));
    // The level has a place and room for two coins, so the ending state is the one thing that
    // holds the spawn back.
    mContext.mEnding = true;
    mContext.UpdateLevel();
    EXPECT_TRUE(Spawns().empty());

    mContext.mEnding = false;
    // Without a registered class the factory makes a plain object. It must not raise the alive
    // count, or that slot would stay taken with no coin to free it, and the spawn counter must not
    // move on.
    RegisterObjectType(cLevelCoin::kDynamicType, nullptr);
    mContext.UpdateLevel();
    EXPECT_EQ(mContext.mDynamicCoinsAlive, 0) << "a plain object is no coin";
    EXPECT_EQ(mContext.mCoinSpawnCounter, 0);
}

TEST_F(LevelContextTest, ARespawnedCoinAppearsWithSparkles)
{
    const float still[2] = {0, 0};
    cParticleType spark(still, nullptr, kParticleAlive, 1.0f, 0.5f, 1);
    cParticleType rocket(still, nullptr, kParticleAlive, 1.0f, 0.5f, 1);
    cParticleType glow(still, nullptr, kParticleAlive, 1.0f, 0.5f, 1);
    gCoinEffectTypes.spark = &spark;
    gCoinEffectTypes.rocketSpark = &rocket;
    gCoinEffectTypes.glow = &glow;

    LevelFile file = MakeLevel({Coin(700, 0, kBonusCoinSmall)});
    file.settings.dynamicCoinsAtOnce = 1;
    ASSERT_TRUE(Load(file));
    mContext.UpdateLevel();

    const cParticleSystem& particles = *mContext.mLevel->mParticles;
    // Asks for at least two emitters, since the checks below read the first two slots: the ring
    // first, then the halo.
    ASSERT_GE(particles.mEmitterCount, 2);
    const cParticleEmitter& ring = particles.mEmitters[0];
    EXPECT_TRUE(ring.IsActive());
    EXPECT_EQ(ring.mDuration, 250);
    EXPECT_EQ(ring.mRate, 200.0f);
    EXPECT_EQ(ring.mLifetimeMin, 600);
    EXPECT_EQ(ring.mLifetimeRange, 200);
    ASSERT_EQ(ring.mTypeCount, 2);
    EXPECT_EQ(ring.mTypes[0], &spark);
    EXPECT_EQ(ring.mTypes[1], &rocket);
    EXPECT_EQ(ring.mPositionShape.type, kShapeArc);
    // The arc is centred on the place of the respawned coin, (700, 100), as is the halo's point
    // further down.
    EXPECT_EQ(ring.mPositionShape.s1, 700.0f);
    EXPECT_EQ(ring.mPositionShape.s2, 100.0f);
    const cParticleEmitter& halo = particles.mEmitters[1];
    EXPECT_TRUE(halo.IsActive());
    EXPECT_EQ(halo.mRate, 20.0f);
    EXPECT_EQ(halo.mLifetimeMin, 700);
    EXPECT_EQ(halo.mLifetimeRange, 0);
    ASSERT_EQ(halo.mTypeCount, 1);
    EXPECT_EQ(halo.mTypes[0], &glow);
    EXPECT_EQ(halo.mPositionShape.type, kShapePoint);
    EXPECT_EQ(halo.mPositionShape.s1, 700.0f);
    mContext.CreateLevel();  // the emitters go with the level before the types do
}

TEST_F(LevelContextTest, TheCameraFollowsTheHeroAndTakesItsHints)
{
    ASSERT_TRUE(Load(MakeLevel({})));
    auto* hero = static_cast<TestHero*>(mContext.mHero->HeroObject());
    // The camera starts at the hero's old x of 1000. The jump of 300 is more than the trailing
    // distance, so the camera moves to 1300 - 130 = 1170.
    hero->mPosition[0] = 1300;
    hero->mLook[0] = 1;
    hero->mLook[1] = -1;
    hero->mLock[1] = 1;
    mContext.UpdateLevel();
    EXPECT_EQ(mContext.mCamera.mPosition[0], 1170.0f);  // trails by 130
    EXPECT_EQ(mContext.mLevel->mCameraCentre[0], 1170.0f);
    // The hints are for the next update.
    EXPECT_EQ(mContext.mCamera.mOffset[0], 0.0f);
    // A look hint is a direction that is scaled to 120 units: 1 gives 120 and -1 gives -120. The
    // current offset is still 0 because the camera moved before the hints were read.
    EXPECT_EQ(mContext.mCamera.mOffsetTarget[0], 120.0f);
    EXPECT_EQ(mContext.mCamera.mOffsetTarget[1], -120.0f);
    EXPECT_EQ(mContext.mCamera.mLock[0], 0);
    EXPECT_EQ(mContext.mCamera.mLock[1], 1);

    // A lost hero leaves the camera where it is.
    mContext.mHeroLost = 1;
    // A jump this large would pull the camera along if it still followed. The offset also stays at
    // 0 although its target is 120, so the camera is not updated at all while the hero is lost.
    hero->mPosition[0] = 3000;
    mContext.UpdateLevel();
    EXPECT_EQ(mContext.mCamera.mPosition[0], 1170.0f);
    EXPECT_EQ(mContext.mCamera.mOffset[0], 0.0f);
}

TEST_F(LevelContextTest, ALevelThatDoesNotLoadRunsEmpty)
{
    mContext.CreateLevel();
    // The level object survives the failed load and holds the error text, which is why UpdateLevel
    // can still be called on it below.
    EXPECT_FALSE(mContext.LoadLevel((mFolder / "missing.map").c_str()));
    EXPECT_FALSE(mContext.mLevel->mLoadError.empty());
    EXPECT_EQ(mContext.mHero, nullptr);
    EXPECT_EQ(mContext.mCoinsTotal, 0);
    EXPECT_EQ(mContext.mEnemiesTotal, 0);
    EXPECT_EQ(mContext.mCamera.mPosition[0], 0.0f);
    EXPECT_EQ(mContext.mCamera.mPosition[1], 0.0f);
    mContext.UpdateLevel();
    mContext.UpdateLevel();

    // CreateLevel was not called, so there is no level at all. Both loading and updating have to
    // cope with that.
    cContext unhosted;
    EXPECT_FALSE(unhosted.LoadLevel("x.map")) << "no level made";
    unhosted.UpdateLevel();
}

TEST_F(LevelContextTest, CreateLevelStartsAfresh)
{
    ASSERT_TRUE(Load(MakeLevel({Coin(100, 0, kBonusCoinSmall)})));
    // These values all differ from what a new level starts with, so a field that CreateLevel
    // leaves alone shows up. Score and lives are set as well because they are meant to survive.
    mContext.mGameTime = 12340;
    mContext.mHeroLost = 1;
    mContext.mNoLifeLoss = 1;
    mContext.mBonusLevel = 1;
    mContext.mWorld = 2;
    mContext.mCoinsCollected = 1;
    mContext.mSecretsFound = 3;
    mContext.mEnemiesDefeated = 4;
    mContext.mExtraStarCount = 5;
    mContext.mLuckyStarsCollected = 6;
    mContext.mScore = 777;
    mContext.mLives = 2;
    TestExit exit;
    mContext.OnExitReached(&exit);
    ASSERT_GT(mContext.mLevel->mObjects.count, 0u);

    // A new level, not the old one emptied: the allocator may well give it
    // the old one's address, so what it holds tells.
    mContext.CreateLevel();
    ASSERT_NE(mContext.mLevel, nullptr);
    // The link back to the context is needed before loading, since coins look up their
    // descriptions through mLevel->mContext.
    EXPECT_EQ(mContext.mLevel->mContext, &mContext);
    EXPECT_EQ(mContext.mLevel->mObjects.count, 0u);
    EXPECT_EQ(mContext.mHero, nullptr);
    EXPECT_EQ(mContext.mExit, nullptr);
    EXPECT_EQ(mContext.mGameTime, 0u);
    EXPECT_EQ(mContext.mHeroLost, 0);
    EXPECT_EQ(mContext.mNoLifeLoss, 0);
    EXPECT_EQ(mContext.mBonusLevel, 0);
    EXPECT_EQ(mContext.mWorld, 0);
    EXPECT_EQ(mContext.mCoinsCollected, 0);
    EXPECT_EQ(mContext.mCoinsTotal, 0);
    EXPECT_EQ(mContext.mSecretsFound, 0);
    EXPECT_EQ(mContext.mEnemiesDefeated, 0);
    EXPECT_EQ(mContext.mExtraStarCount, 0);
    EXPECT_EQ(mContext.mLuckyStarsCollected, 0);
    EXPECT_EQ(mContext.mScore, 777) << "the player's score and lives go on";
    EXPECT_EQ(mContext.mLives, 2);
    for (int32_t kind = 0; kind < kBonusKindCount; ++kind) {
        EXPECT_EQ(mContext.mBonusInfo[kind].kind, kind);
        // LoadTestBonus stores the section name as the sound, so this compares which section each
        // kind was loaded with.
        EXPECT_STREQ(mContext.mBonusInfo[kind].sound, kBonusSectionNames[kind]);
    }
    EXPECT_EQ(mContext.mBonusInfo[kBonusLuckyStar].score, 500);

    // Without a loader the descriptions are empty.
    SetBonusInfoLoader(nullptr);
    mContext.CreateLevel();
    EXPECT_EQ(mContext.mBonusInfo[kBonusLuckyStar].score, 0);
    // The kind is still filled in although no loader ran, so CreateLevel sets it itself and does
    // not rely on the loader for it.
    EXPECT_EQ(mContext.mBonusInfo[kBonusLuckyStar].kind, kBonusLuckyStar);
    EXPECT_STREQ(mContext.mBonusInfo[kBonusLuckyStar].sound, "");
}

TEST_F(LevelContextTest, AllCoinsCollectedNeedsALevelAskingForIt)
{
    LevelFile file = MakeLevel({Coin(100, 0, kBonusCoinSmall)});
    ASSERT_TRUE(Load(file));
    mContext.mCoinsCollected = 1;
    // The one coin of the level is collected, yet the answer is no because allCoins is not set in
    // the file.
    EXPECT_FALSE(mContext.AllCoinsCollected());
    file.settings.allCoins = 1;
    ASSERT_TRUE(Load(file));
    // The second Load went through CreateLevel and set the collected count back to 0, so the
    // answer is no again, this time because the coin is missing.
    EXPECT_FALSE(mContext.AllCoinsCollected());
    mContext.mCoinsCollected = 1;
    EXPECT_TRUE(mContext.AllCoinsCollected());
}

} // namespace
