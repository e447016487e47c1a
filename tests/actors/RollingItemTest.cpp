// Rolling barrels and stones: the kick and its push spread over 300 ms, rest
// time adding up to the break, a fast item counting as pushed, whom each
// kind hurts, the thrown stone's launcher and its way through enemies, the
// placed stone's own push after its delay, dust and the landing burst, the
// rolling sound, the tilt and sound variant from pinned rolls, activation
// and deactivation, boxes broken by rolling items, and the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actors/Box.h"
#include "actors/LaunchStone.h"
#include "actors/ParticleNames.h"
#include "actors/RollingItem.h"
#include "actors/RollingStone.h"
#include "media/sound/SoundManager.h"
#include "tests/actors/CoinFixture.h"
#include "tests/actors/SoundRecorder.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "world/collision/CollisionLine.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"

namespace {

using actortest::CountSound;
using actortest::LevelFrame;
using actortest::ObjectSpec;
using actortest::PlayedSounds;
using actortest::StateForNext;

constexpr uint16_t kTargetType = 1390;
constexpr float kHalf = 16.0f;  // items are 32 x 32 about their position
constexpr uint8_t kGround = kLineSolid | kLineHero;
constexpr const char* kStoneImage = "data\\objects\\other\\stone.tga";

// A stand-in for an enemy unit or any other object an item meets: a
// kinematic object that nothing pushes and that pushes nothing, with a box
// of 20 x 20 about its position, writing down every hit it receives.
class Target : public cKinematic {
public:
    struct Hit {
        float amount;
        cInstance* source;
        float push[2];
        bool propagate;
        float sourceX;  // where the source was when it hit
    };

    void Init() override
    {
        cActionUnit::Init();
        mCollisionOffset[0] = mCollisionOffset[1] = -10.0f;
        mCollisionSize[0] = mCollisionSize[1] = 20.0f;
    }
    void Update() override {}
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override
    {
        mHits.push_back({amount, source, {push[0], push[1]}, propagate, source->mPosition[0]});
        return true;
    }

    std::vector<Hit> mHits;
};

using actortest::RecordingSoundManager;
using PlayedLoop = actortest::PlayedSound;

class RollingTest : public actortest::CoinTest {
protected:
    void SetUp() override
    {
        CoinTest::SetUp();
        RegisterObjectType(kTargetType, &CreateObjectOf<Target>);
    }

    // An item of the type resting on y = 0 at x (or wherever y puts it).
    template <class T = cRollingItem>
    T* AddItem(uint16_t type, float x, float y = -kHalf,
               const leveltools::PropertyRecords& properties = leveltools::PropertyRecords())
    {
        ObjectSpec spec;
        spec.type = type;
        spec.flags = kProtoUpdated | kProtoSolid;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = spec.boxOffset[1] = -kHalf;
        spec.size[0] = spec.size[1] = 2.0f * kHalf;
        spec.properties = properties;
        auto* item = dynamic_cast<T*>(AddObject(spec));
        EXPECT_NE(item, nullptr);
        return item;
    }

    Target* AddTarget(float x, float y, uint16_t classWord)
    {
        ObjectSpec spec;
        spec.type = kTargetType;
        spec.flags = kProtoUpdated | kProtoSolid;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = spec.boxOffset[1] = -10.0f;
        spec.size[0] = spec.size[1] = 20.0f;
        auto* target = dynamic_cast<Target*>(AddObject(spec));
        EXPECT_NE(target, nullptr);
        target->mClassWord = classWord;
        return target;
    }

    // A level without the hero: the lines, every object's Init, the view's
    // centre held at the point, and the first tick, in which the objects in
    // view enter the active area (and are reset).
    void StartWithoutHero(const std::vector<actortest::LineSpec>& lines, float viewX = 0.0f, float viewY = -100.0f)
    {
        SetLines(lines);
        LinkFolders(*mLevel);
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            mLevel->mObjects.items[k]->Init();
        BuildObjectGrids(*mLevel);
        mContext->RestartLevel();
        mLevel->EnableObjects();
        MoveView(viewX, viewY);
        Tick();
    }

    static void Kick(cRollingItem* item, float kickerDx)
    {
        cDynamic kicker;
        kicker.mPosition[0] = item->mPosition[0] + kickerDx - 5.0f;
        kicker.mBoxOffset[0] = 0.0f;
        kicker.mSize[0] = 10.0f;  // its centre is at item + kickerDx
        item->Kick(&kicker);
    }

    // A sound manager that hands out recorded instances, and a sound table
    // with the rolling sounds: "BAREL_MOVE" a set of two variants,
    // "STONE_MOVE" one sound.
    RecordingSoundManager* UseRecordedSounds()
    {
        auto* manager = new RecordingSoundManager();
        mApp->mSoundManager = manager;  // owned by the application
        gSoundTable = new cSoundTable();
        const char* names[] = {"ROLL_A", "ROLL_B", "STONE_MOVE", "BAREL_MOVE"};
        for (int k = 0; k < 4; ++k) {
            gSoundTable->mEntries.push_back(std::make_unique<cSoundEntry>());
            gSoundTable->mEntries.back()->mName = names[k];
            gSoundTable->mEntries.back()->mSound = k < 3 ? 31 + k : kNoSound;
        }
        gSoundTable->Find("BAREL_MOVE")->mVariants = {gSoundTable->Find("ROLL_A"), gSoundTable->Find("ROLL_B")};
        return manager;
    }

    // Live particles of a type that the last tick made.
    int32_t NewParticles(ParticleName name) const
    {
        const cParticleType* type = FindParticleType(name, DustGroup(mContext->mWorld));
        int32_t count = 0;
        for (const cParticle* p = mLevel->mParticles->mHead; p != nullptr; p = p->next)
            count += p->type == type && p->age == 0 ? 1 : 0;
        return count;
    }
};

// --- kick and push ----------------------------------------------------------------------------

// Only a kicker more than 1 unit to either side of the barrel's centre
// kicks it, and away from itself; the push waits to be spread.
TEST_F(RollingTest, KickThresholds)
{
    struct Case {
        float kickerDx;
        bool kicked;
        float push;
    };
    const Case cases[] = {{-40.0f, true, 0.2f}, {-1.01f, true, 0.2f},  {-1.0f, false, 0.0f}, {0.0f, false, 0.0f},
                          {1.0f, false, 0.0f},  {1.01f, true, -0.2f}, {40.0f, true, -0.2f}};
    for (size_t k = 0; k < std::size(cases); ++k)
        AddItem(cRollingBarell::kTypeId, -300.0f + 100.0f * static_cast<float>(k));
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}});
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kickerDx);
        auto* barrel = dynamic_cast<cRollingItem*>(mLevel->mObjects.items[k++]);
        Kick(barrel, c.kickerDx);
        EXPECT_EQ(barrel->IsPushed(), c.kicked);
        EXPECT_EQ(barrel->mPush[0], c.push);
        EXPECT_EQ(barrel->mPush[1], 0.0f);
        EXPECT_EQ(barrel->mPushDuration, c.kicked ? 300u : 0u);
        EXPECT_EQ(barrel->mVelocity[0], 0.0f);
    }
}

// The kick's push grows over 300 ms: 0, 0.2/30, 0.4/30, ... added in the
// updates after it, 2.9 in all, and nothing after. The first two updates
// count as rest: the speed is taken before the push is added.
TEST_F(RollingTest, KickPushIsSpreadOver300Milliseconds)
{
    auto* barrel = AddItem(cRollingBarell::kTypeId, 0.0f);
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}});
    Tick(3);
    Kick(barrel, -30.0f);
    float expected = 0.0f;
    for (int tick = 1; tick <= 35; ++tick) {
        SCOPED_TRACE(tick);
        const uint32_t clock = static_cast<uint32_t>(10 * (tick - 1));
        if (clock < 300)
            expected += 0.2f * (static_cast<float>(clock) / 300.0f);
        Tick();
        EXPECT_FLOAT_EQ(barrel->mVelocity[0], expected);
        EXPECT_EQ(barrel->mVelocity[1], 0.0f);
        EXPECT_EQ(barrel->mPushClock, clock + 10);
    }
    EXPECT_NEAR(barrel->mVelocity[0], 2.9f, 1e-4f);
    EXPECT_EQ(barrel->mRestTime, 20u);
    EXPECT_TRUE(Enabled(barrel));
}

// --- rest and break -------------------------------------------------------------------------

// Held against a wall the barrel never moves: the rest time grows by 10 in
// every update after the kick and the barrel breaks in the 21st, with its
// sound and its explosion. Rolling first, it brings 20 ms from the kick to
// the wall and breaks in the 19th update at rest there.
TEST_F(RollingTest, RestTimeAddsUpToTheBreak)
{
    struct Case {
        const char* name;
        float wallX;
        uint32_t restBeforeWall;
        int updatesAtWall;  // counting rest, the last one breaks
    };
    const Case cases[] = {{"against the wall", kHalf, 0, 21}, {"rolling into it", 150.0f, 20, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto* barrel = AddItem(cRollingBarell::kTypeId, 0.0f);
        StartWithoutHero({{-1000, 0, 1000, 0, kGround}, {c.wallX, -200, c.wallX, 0, kLineSolid}});
        Tick(3);
        Kick(barrel, -30.0f);
        // Up to the wall; the update that stops it there still moved.
        int ticks = 0;
        while (barrel->mPosition[0] + kHalf < c.wallX - 0.001f && ticks++ < 500)
            Tick();
        ASSERT_LT(ticks, 500);
        EXPECT_EQ(barrel->mRestTime, c.restBeforeWall);
        PlayedSounds().clear();
        for (int update = 1; update < c.updatesAtWall; ++update) {
            Tick();
            ASSERT_TRUE(Enabled(barrel)) << update;
        }
        EXPECT_EQ(barrel->mRestTime, 200u);
        Tick();
        EXPECT_FALSE(Enabled(barrel));
        EXPECT_EQ(CountSound("BAREL_DESTROY"), 1);
        bool exploding = false;
        for (int32_t k = 0; k < mLevel->mParticles->mEmitterCount; ++k)
            exploding = exploding || mLevel->mParticles->mEmitters[k].IsActive() ||
                        mLevel->mParticles->mEmitters[k].mEmitted > 0;
        EXPECT_TRUE(exploding);
    }
}

// A barrel falling freely is damped until its speed at the start of an
// update passes 5; from that update on it counts as pushed and falls
// undamped, and once it has lain on the floor for 200 ms it breaks.
TEST_F(RollingTest, FastItemBecomesPushedAndBreaksAtRest)
{
    auto* barrel = AddItem(cRollingBarell::kTypeId, 0.0f, -600.0f);
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}}, 0.0f, -300.0f);
    float v = 0.3f;  // after the first tick
    bool pushed = false;
    int fallTicks = 1;
    while (!pushed) {
        SCOPED_TRACE(fallTicks);
        // The update that finds it fast still damps it.
        const bool before = pushed;
        pushed = pushed || v > 5.0f;
        v = before ? v + 0.3f : v * 0.98f + 0.3f;
        Tick();
        ++fallTicks;
        ASSERT_EQ(barrel->IsPushed(), pushed);
        ASSERT_FLOAT_EQ(barrel->mVelocity[1], v);
    }
    EXPECT_EQ(fallTicks, 22);
    EXPECT_EQ(barrel->mPushDuration, 0u);
    // Down on the floor, then 200 ms of rest.
    int ticks = 0;
    while (barrel->mRestTime == 0 && ticks++ < 200)
        Tick();
    EXPECT_FLOAT_EQ(barrel->mPosition[1], -kHalf);
    for (int update = 2; update <= 20; ++update)
        Tick();
    EXPECT_TRUE(Enabled(barrel));
    Tick();
    EXPECT_FALSE(Enabled(barrel));
    EXPECT_EQ(CountSound("BAREL_DESTROY"), 1);
}

// --- whom they hurt ---------------------------------------------------------------------------

// A pushed stone hurts the hero once and breaks on him, also when he
// refuses the hit; an unpushed stone and any barrel leave him alone. A
// stone already broken in this collision pass does nothing more.
TEST_F(RollingTest, StonesHurtTheCatAndBreakBarrelsDoNot)
{
    struct Case {
        const char* name;
        uint16_t type;
        bool pushed;
        bool invulnerable;
        bool hurts;
        bool breaks;
    };
    const Case cases[] = {
        {"placed stone", cRollingStone::kTypeId, true, false, true, true},
        {"placed stone, invulnerable hero", cRollingStone::kTypeId, true, true, false, true},
        {"placed stone lying", cRollingStone::kTypeId, false, false, false, false},
        {"thrown stone", cLaunchStone::kTypeId, true, false, true, true},
        {"barrel", cRollingBarell::kTypeId, true, false, false, false},
    };
    std::vector<cRollingItem*> items;
    for (const Case& c : cases)
        items.push_back(AddItem(c.type, 300.0f + 100.0f * static_cast<float>(items.size())));
    StartOnFloor(kGround);
    mContext->mMaxHealth = mContext->mHealth = 10.0f;
    for (size_t k = 0; k < items.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        cRollingItem* item = items[k];
        if (c.pushed) {
            const float push[2] = {1.0f, 0.0f};
            item->Push(push, 0);
        }
        mHero->mInvulnerableTicks = c.invulnerable ? 50 : 0;
        PlayedSounds().clear();
        item->OnTouch(mHero);
        mHero->mInvulnerableTicks = c.invulnerable ? 50 : 0;
        item->OnTouch(mHero);
        EXPECT_EQ(CountSound("HERO_DAMAGE"), c.hurts ? 1 : 0);
        EXPECT_EQ(Enabled(item), !c.breaks);
        EXPECT_EQ(CountSound("STONE_DESTROY"), c.breaks ? 1 : 0);
        EXPECT_EQ(CountSound("BAREL_DESTROY"), 0);
    }
}

// In play: a stone pushed at the standing hero rolls into him, hurts him
// once and breaks with its explosion.
TEST_F(RollingTest, RollingStoneBreaksOnTheHero)
{
    auto* stone = AddItem<cRollingStone>(cRollingStone::kTypeId, -200.0f);
    StartOnFloor(kGround);
    const float push[2] = {3.0f, 0.0f};
    stone->Push(push, 0);
    mHero->mInvulnerableTicks = 0;
    PlayedSounds().clear();
    for (int k = 0; k < 200 && Enabled(stone); ++k)
        Tick();
    EXPECT_FALSE(Enabled(stone));
    EXPECT_EQ(CountSound("HERO_DAMAGE"), 1);
    EXPECT_EQ(CountSound("STONE_DESTROY"), 1);
    EXPECT_GT(mHero->mInvulnerableTicks, 0);
}

// A pushed barrel hurts objects whose class word is exactly 4 (one hit, no
// push, propagated), and nothing else; a lying one hurts nothing.
TEST_F(RollingTest, BarrelsHurtOnlyEnemyUnits)
{
    struct Case {
        uint16_t classWord;
        bool pushed;
        bool hurt;
    };
    const Case cases[] = {{kClassEnemy, true, true},   {kClassEnemy, false, false},
                          {kClassEnemy | kClassRolling, true, false}, {kClassHazard, true, false},
                          {kClassRolling, true, false}, {0x0001, true, false}};
    auto* barrel = AddItem(cRollingBarell::kTypeId, 0.0f);
    std::vector<Target*> targets;
    for (const Case& c : cases)
        targets.push_back(AddTarget(30.0f, -10.0f, c.classWord));
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}});
    for (size_t k = 0; k < targets.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.classWord);
        barrel->mPushed = c.pushed ? 1 : 0;
        barrel->OnTouch(targets[k]);
        ASSERT_EQ(targets[k]->mHits.size(), c.hurt ? 1u : 0u);
        if (c.hurt) {
            const Target::Hit& hit = targets[k]->mHits[0];
            EXPECT_EQ(hit.amount, -1.0f);
            EXPECT_EQ(hit.source, barrel);
            EXPECT_EQ(hit.push[0], 0.0f);
            EXPECT_EQ(hit.push[1], 0.0f);
            EXPECT_TRUE(hit.propagate);
        }
        EXPECT_TRUE(Enabled(barrel));
    }
}

// Stones hurt the enemy units they move towards and roll on; a thrown
// stone never touches its launcher.
TEST_F(RollingTest, StonesHurtEnemiesTheyMoveTowards)
{
    struct Case {
        const char* name;
        uint16_t type;
        float velocity[2];
        float targetX;
        bool launcher;
        bool hurt;
    };
    const Case cases[] = {
        {"ahead", cRollingStone::kTypeId, {2.0f, 0.0f}, 20.0f, false, true},
        {"behind", cRollingStone::kTypeId, {2.0f, 0.0f}, -20.0f, false, false},
        {"beside, falling", cRollingStone::kTypeId, {0.0f, 1.0f}, 20.0f, false, false},
        {"still", cRollingStone::kTypeId, {0.0f, 0.0f}, 20.0f, false, false},
        {"thrown, ahead", cLaunchStone::kTypeId, {-2.0f, 0.0f}, -20.0f, false, true},
        {"thrown, its launcher ahead", cLaunchStone::kTypeId, {2.0f, 0.0f}, 20.0f, true, false},
    };
    std::vector<cRollingItem*> stones;
    std::vector<Target*> targets;
    for (const Case& c : cases) {
        const float x = 200.0f * static_cast<float>(stones.size());
        stones.push_back(AddItem(c.type, x));
        targets.push_back(AddTarget(x + c.targetX, -kHalf, kClassEnemy));
    }
    StartWithoutHero({{-1000, 0, 2000, 0, kGround}});
    for (size_t k = 0; k < stones.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const float none[2] = {0.0f, 0.0f};
        stones[k]->Push(none, 0);
        stones[k]->mVelocity[0] = c.velocity[0];
        stones[k]->mVelocity[1] = c.velocity[1];
        if (c.launcher)
            dynamic_cast<cLaunchStone*>(stones[k])->SetLauncher(targets[k]);
        stones[k]->OnTouch(targets[k]);
        ASSERT_EQ(targets[k]->mHits.size(), c.hurt ? 1u : 0u);
        if (c.hurt) {
            EXPECT_EQ(targets[k]->mHits[0].amount, -1.0f);
            EXPECT_EQ(targets[k]->mHits[0].source, stones[k]);
            EXPECT_TRUE(targets[k]->mHits[0].propagate);
        }
        EXPECT_TRUE(Enabled(stones[k]));
    }
}

// A stone thrown along the floor passes through an enemy unit without
// being pushed back, hurting it only while it moves towards its centre;
// the enemy that threw it stays untouched, and is forgotten once it is
// switched off.
TEST_F(RollingTest, ThrownStonePassesThroughEnemies)
{
    ASSERT_TRUE(fixtures::WriteAnimationStrip(kStoneImage, 1));
    Target* thrower = AddTarget(-60.0f, -10.0f, kClassEnemy);
    Target* enemy = AddTarget(100.0f, -10.0f, kClassEnemy);
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}});

    // As a thrower sets one up.
    auto* stone = dynamic_cast<cLaunchStone*>(mLevel->SpawnObject(cLaunchStone::kTypeId));
    ASSERT_NE(stone, nullptr);
    stone->SetLauncher(thrower);
    stone->mLayer = mLayer;
    stone->mProto->mImage = gImageCache->GetImage(kStoneImage, 0)->image;
    ASSERT_NE(stone->mProto->mImage, nullptr);
    stone->mProto->mFrameCount = 1;
    const float none[2] = {0.0f, 0.0f};
    stone->Push(none, 0);
    stone->mLingerLimit = 100;
    stone->mVelocity[0] = 4.0f;
    const float at[2] = {-60.0f, -8.0f};
    stone->SetPosition(at);
    const float scale[2] = {16.0f, 16.0f};  // the 1 x 1 picture made 16 x 16
    stone->SetScale(scale);
    EXPECT_EQ(stone->mSize[0], 16.0f);
    EXPECT_EQ(stone->mCollisionOffset[1], -8.0f);

    for (int k = 0; k < 70; ++k)
        Tick();
    ASSERT_TRUE(Enabled(stone));
    EXPECT_EQ(stone->mLevel, mLevel);
    EXPECT_TRUE(thrower->mHits.empty());
    EXPECT_EQ(stone->Launcher(), thrower);
    // Through the enemy at an unchanged speed.
    EXPECT_GT(stone->mPosition[0], 150.0f);
    EXPECT_FLOAT_EQ(stone->mVelocity[0], 4.0f);
    ASSERT_FALSE(enemy->mHits.empty());
    for (const Target::Hit& hit : enemy->mHits) {
        EXPECT_EQ(hit.source, stone);
        EXPECT_LT(hit.sourceX, 100.0f);
    }
    // A launcher switched off is forgotten.
    thrower->mState = static_cast<uint16_t>(thrower->mState & ~kStateEnabled);
    Tick();
    EXPECT_EQ(stone->Launcher(), nullptr);
}

// --- the placed stone's own push -------------------------------------------------------------

// Self-push (300, 0), delay 2000, duration 500: the stone starts once it has
// been active for more than 2000 ms, with (3, 0) spread over 500 ms. Time
// out of the active area does not count.
TEST_F(RollingTest, SelfPushingStoneStartsAfterItsDelay)
{
    leveltools::PropertyRecords properties;
    properties.Short(112, 300).Short(113, 0).UInt(53, 2000).UInt(114, 500).Byte(145, 7);
    auto* stone = AddItem<cRollingStone>(cRollingStone::kTypeId, 0.0f, -kHalf, properties);
    auto* still = AddItem<cRollingStone>(cRollingStone::kTypeId, -200.0f);  // no self-push
    StartWithoutHero({{-1000, 0, 3000, 0, kGround}});
    EXPECT_EQ(stone->mSelfPush[0], 300);
    EXPECT_EQ(stone->mDelay, 2000u);
    EXPECT_EQ(stone->mSelfPushDuration, 500u);
    EXPECT_EQ(stone->mKind, 7);
    stone->mLingerLimit = 0;
    EXPECT_EQ(stone->mStoneClock, 10u);  // the first tick

    Tick(49);
    EXPECT_EQ(stone->mStoneClock, 500u);
    // Out of view for a while: neither the clock nor the stone moves on.
    MoveView(-2500.0f, -100.0f);
    Tick(30);
    EXPECT_EQ(stone->mState & kStateActive, 0);
    EXPECT_EQ(stone->mStoneClock, 500u);
    MoveView(0.0f, -100.0f);
    while (stone->mStoneClock < 2000u)
        Tick();
    EXPECT_FALSE(stone->IsPushed());
    Tick();
    ASSERT_TRUE(stone->IsPushed());
    EXPECT_EQ(stone->mPush[0], 3.0f);
    EXPECT_EQ(stone->mPush[1], 0.0f);
    EXPECT_EQ(stone->mPushDuration, 500u);
    EXPECT_EQ(stone->mVelocity[0], 0.0f);
    float expected = 0.0f;
    for (uint32_t clock = 0; clock < 100; clock += 10) {
        expected += 3.0f * (static_cast<float>(clock) / 500.0f);
        Tick();
        EXPECT_FLOAT_EQ(stone->mVelocity[0], expected) << clock;
    }
    EXPECT_GT(stone->mPosition[0], 0.0f);
    EXPECT_FALSE(still->IsPushed());
    EXPECT_EQ(still->mPosition[0], -200.0f);
}

// --- dust ---------------------------------------------------------------------------------------

// On a line of flag 0x2: a rolling barrel steps its dust emitter every
// update; a barrel that lands after more than 6 ticks in the air makes one
// burst of 10 dust particles instead in the update after it lands, and
// rolls dust again after that. A short hop lands without a burst, and a
// line without the flag raises no dust at all.
TEST_F(RollingTest, LandingBurstAgainstRollingDust)
{
    struct Case {
        const char* name;
        float height;  // of the box bottom above the floor
        uint8_t floorFlags;
        bool burst;
        bool dust;
    };
    const Case cases[] = {{"long fall", 60.0f, kGround, true, true},
                          {"short hop", 1.0f, kGround, false, true},
                          {"plain floor", 60.0f, kLineSolid, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto* barrel = AddItem(cRollingBarell::kTypeId, 0.0f, -kHalf - c.height);
        StartWithoutHero({{-1000, 0, 1000, 0, c.floorFlags}});
        const float push[2] = {1.0f, 0.0f};
        barrel->Push(push, 0);
        // Until the move that reaches the floor.
        int air = 0;
        while (barrel->mTicksSinceFloor > 0 || air == 0) {
            Tick();
            ASSERT_LT(++air, 100);
            if (barrel->mTicksSinceFloor == 0)
                break;
        }
        EXPECT_EQ(barrel->mAirborne, c.height > 10.0f ? 1 : 0);
        const int32_t dustClock = barrel->mDust.mClock;
        Tick();  // the update after the landing
        EXPECT_EQ(NewParticles(ParticleName::Dust), c.burst ? 10 : 0);
        EXPECT_EQ(barrel->mDust.mClock, dustClock + (c.dust && !c.burst ? 10 : 0));
        Tick(5);
        EXPECT_EQ(NewParticles(ParticleName::Dust), 0);
        EXPECT_EQ(barrel->mDust.mClock, dustClock + (c.dust ? 50 + (c.burst ? 0 : 10) : 0));
    }
}

// The dust follows the bottom edge of the box with the walking dust of the
// world: 35 particles a second of rolling.
TEST_F(RollingTest, RollingDustAlongTheBottomEdge)
{
    for (uint8_t world : {0, 1, 3}) {
        SCOPED_TRACE(static_cast<int>(world));
        TearDown();
        SetUp();
        mContext->mWorld = world;
        auto* barrel = AddItem(cRollingBarell::kTypeId, 0.0f);
        StartWithoutHero({{-1000, 0, 1000, 0, kGround}});
        EXPECT_EQ(barrel->mDust.mTypes[0], FindParticleType(ParticleName::WalkDust, DustGroup(world)));
        EXPECT_EQ(barrel->mDust.mDuration, -1);
        EXPECT_EQ(barrel->mDust.mRate, 35.0f);
        const float push[2] = {2.0f, 0.0f};
        barrel->Push(push, 0);
        Tick(100);  // 1 s of rolling
        EXPECT_EQ(barrel->mDust.mEmitted, 35);
        const cEmitterShape& line = barrel->mDust.mPositionShape;
        EXPECT_EQ(line.type, kShapeLine);
        EXPECT_EQ(line.s2, 0.0f);
        EXPECT_EQ(line.s3, 2.0f * kHalf);
        EXPECT_EQ(line.s4, 0.0f);
    }
}

// --- sound ------------------------------------------------------------------------------------

// A kick starts the rolling loop at the barrel; it runs through the push
// and stops once the barrel rests after it. A push of duration 0 stops at
// the first rest; breaking and leaving the active area stop it too.
TEST_F(RollingTest, RollingSoundStartsAndStops)
{
    RecordingSoundManager* manager = UseRecordedSounds();
    auto* kicked = AddItem(cRollingBarell::kTypeId, 0.0f);
    auto* pushed = AddItem<cRollingStone>(cRollingStone::kTypeId, 200.0f);
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}, {kHalf, -200, kHalf, 0, kLineSolid},
                      {200.0f + kHalf, -200, 200.0f + kHalf, 0, kLineSolid}});
    Tick(2);
    ASSERT_TRUE(manager->mPlayed.empty());

    Kick(kicked, -30.0f);
    ASSERT_EQ(manager->mPlayed.size(), 1u);
    const PlayedLoop& roll = *manager->mPlayed[0];
    EXPECT_TRUE(roll.sound == 31 || roll.sound == 32);
    EXPECT_TRUE(roll.looping);
    EXPECT_EQ(roll.plays, 1);

    const float push[2] = {0.5f, 0.0f};
    pushed->Push(push, 0);
    ASSERT_EQ(manager->mPlayed.size(), 2u);
    const PlayedLoop& stone = *manager->mPlayed[1];
    EXPECT_EQ(stone.sound, 33);
    Tick();  // the stone meets its wall
    EXPECT_FALSE(stone.released);
    Tick();  // and rests after its push
    EXPECT_TRUE(stone.released);
    EXPECT_TRUE(Enabled(pushed));

    // The barrel at its wall: its push runs 300 ms, it breaks first.
    for (int k = 0; k < 18; ++k)
        Tick();
    EXPECT_FALSE(roll.released);
    Tick();
    EXPECT_FALSE(Enabled(kicked));
    EXPECT_TRUE(roll.released);
    EXPECT_EQ(manager->mPlayed.size(), 2u);
}

// The barrel takes a variant of "BAREL_MOVE" when it is made and the tilt
// below 6.3 degrees when it starts, both from gRandomSeed; the placed stone
// takes "STONE_MOVE", which has no variants, without a roll. Without the
// table there is no sound.
TEST_F(RollingTest, SoundVariantAndTiltFromPinnedRolls)
{
    UseRecordedSounds();
    struct Case {
        uint16_t type;
        int32_t variantRoll;  // -1: none taken
        int32_t tiltRoll;
    };
    const Case cases[] = {{cRollingBarell::kTypeId, 0, 0},         {cRollingBarell::kTypeId, 32767, 16384},
                          {cRollingBarell::kTypeId, 16384, 32767}, {cRollingStone::kTypeId, -1, 8192},
                          {cLaunchStone::kTypeId, -1, 100}};
    const cSoundEntry* variants[2] = {gSoundTable->Find("ROLL_A"), gSoundTable->Find("ROLL_B")};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.variantRoll));
        gRandomSeed.state = StateForNext(c.variantRoll >= 0 ? c.variantRoll : c.tiltRoll);
        auto* item = AddItem(c.type, 0.0f);
        if (c.variantRoll >= 0) {
            EXPECT_EQ(item->mRollingSound.mEntry, variants[c.variantRoll * 2 / 32768]);
            gRandomSeed.state = StateForNext(c.tiltRoll);
        } else {
            EXPECT_EQ(item->mRollingSound.mEntry, gSoundTable->Find("STONE_MOVE"));
        }
        item->Init();
        EXPECT_FLOAT_EQ(item->mRollingAngle, static_cast<float>(c.tiltRoll) * 6.2831855f / 32768.0f);
    }
    delete gSoundTable;
    gSoundTable = nullptr;
    auto* silent = AddItem(cRollingBarell::kTypeId, 0.0f);
    EXPECT_EQ(silent->mRollingSound.mEntry, nullptr);
}

// --- activation --------------------------------------------------------------------------------

// Out of the active area past its linger limit, a lying barrel only goes to
// sleep and comes back at its start, still; a pushed one is gone for good.
// Both stop their sound.
TEST_F(RollingTest, ActivationAndDeactivation)
{
    RecordingSoundManager* manager = UseRecordedSounds();
    auto* lying = AddItem(cRollingBarell::kTypeId, 0.0f);
    auto* rolling = AddItem(cRollingBarell::kTypeId, 100.0f);
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}});
    EXPECT_EQ(lying->mLingerLimit, 700u);
    lying->mLingerLimit = rolling->mLingerLimit = 3;
    lying->mVelocity[0] = 2.0f;  // a nudge below the pushing speed
    Kick(rolling, -30.0f);
    Tick(10);
    EXPECT_FALSE(lying->IsPushed());
    EXPECT_GT(lying->mPosition[0], 0.0f);
    ASSERT_EQ(manager->mPlayed.size(), 1u);

    MoveView(-3000.0f, -100.0f);
    Tick(2);
    EXPECT_NE(lying->mState & kStateActive, 0);
    EXPECT_TRUE(Enabled(rolling));
    Tick();
    EXPECT_EQ(lying->mState & kStateActive, 0);
    EXPECT_TRUE(Enabled(lying));
    EXPECT_FALSE(Enabled(rolling));
    EXPECT_TRUE(manager->mPlayed[0]->released);

    MoveView(0.0f, -100.0f);
    Tick();
    EXPECT_NE(lying->mState & kStateActive, 0);
    EXPECT_EQ(lying->mPosition[0], 0.0f);
    EXPECT_EQ(lying->mVelocity[0], 0.0f);
    EXPECT_FALSE(Enabled(rolling));
}

// Activate resets the item: a barrel comes back unpushed and silent, with
// its rest time cleared but its tilt and kind kept; a thrown stone only goes
// back to where it was thrown from, still pushed, and its sound starts
// again. A thrown stone is gone whenever it leaves the active area.
TEST_F(RollingTest, ResetAndActivateByKind)
{
    RecordingSoundManager* manager = UseRecordedSounds();
    auto* barrel = AddItem(cRollingBarell::kTypeId, 0.0f, -kHalf, leveltools::PropertyRecords().Byte(145, 4));
    auto* stone = AddItem(cLaunchStone::kTypeId, 300.0f);
    StartWithoutHero({{-1000, 0, 1000, 0, kGround}});
    const float barrelTilt = barrel->mRollingAngle;
    for (cRollingItem* item : {barrel, stone}) {
        const float push[2] = {1.0f, 0.0f};
        item->Push(push, 200);
        item->mPosition[0] += 50.0f;
        item->mRestTime = 40;
        item->mRollingSound.Stop();
        item->Activate();
    }
    EXPECT_FALSE(barrel->IsPushed());
    EXPECT_EQ(barrel->mPosition[0], 0.0f);
    EXPECT_EQ(barrel->mRestTime, 0u);
    EXPECT_EQ(barrel->mPushDuration, 0u);
    EXPECT_EQ(barrel->mPush[0], 0.0f);
    EXPECT_EQ(barrel->mKind, 4);
    EXPECT_EQ(barrel->mRollingAngle, barrelTilt);
    EXPECT_TRUE(stone->IsPushed());
    EXPECT_EQ(stone->mPosition[0], 300.0f);
    EXPECT_EQ(stone->mRestTime, 40u);
    // Two pushes, and the stone's loop once more.
    ASSERT_EQ(manager->mPlayed.size(), 3u);
    EXPECT_TRUE(manager->mPlayed[0]->released);
    EXPECT_FALSE(manager->mPlayed[2]->released);
    EXPECT_EQ(manager->mPlayed[2]->sound, 33);

    // Leaving the active area, a thrown stone is gone, pushed or not.
    auto* lyingStone = AddItem(cLaunchStone::kTypeId, 500.0f);
    lyingStone->Init();
    lyingStone->Deactivate();
    EXPECT_FALSE(Enabled(lyingStone));
    stone->Deactivate();
    EXPECT_FALSE(Enabled(stone));
    EXPECT_TRUE(manager->mPlayed[2]->released);
}

// --- boxes ------------------------------------------------------------------------------------

// A kicked barrel and a rolling placed stone break the box they run into
// (by their class word); a thrown stone does not touch boxes and rolls
// through.
TEST_F(RollingTest, RollingItemsBreakBoxes)
{
    struct Case {
        const char* name;
        uint16_t type;
        bool breaks;
    };
    const Case cases[] = {{"kicked barrel", cRollingBarell::kTypeId, true},
                          {"rolling stone", cRollingStone::kTypeId, true},
                          {"thrown stone", cLaunchStone::kTypeId, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto* item = AddItem(c.type, 0.0f);
        ObjectSpec spec;
        spec.type = cBox::kTypeId;
        spec.flags = kProtoUpdated | kProtoSolid;
        spec.position[0] = 150.0f;
        spec.position[1] = -kHalf;
        spec.boxOffset[0] = spec.boxOffset[1] = -kHalf;
        spec.size[0] = spec.size[1] = 2.0f * kHalf;
        cInstance* box = AddObject(spec);
        StartWithoutHero({{-1000, 0, 1000, 0, kGround}});
        if (c.type == cRollingBarell::kTypeId) {
            Kick(item, -30.0f);
        } else {
            const float push[2] = {3.0f, 0.0f};
            item->Push(push, 0);
        }
        PlayedSounds().clear();
        // The items roll on through the box's place.
        for (int k = 0; k < 300 && item->mPosition[0] < 200.0f; ++k)
            Tick();
        EXPECT_GE(item->mPosition[0], 200.0f);
        EXPECT_TRUE(Enabled(item));
        EXPECT_EQ(Enabled(box), !c.breaks);
        EXPECT_EQ(CountSound("BOX"), c.breaks ? 1 : 0);
    }
}

// In play: the cat walking right into a lying barrel kicks it once; the
// barrel rolls off to the right and breaks the box in its way, and the cat
// walking on does not kick the rolling barrel again.
TEST_F(RollingTest, TheCatKicksALyingBarrelIntoABox)
{
    auto* barrel = AddItem(cRollingBarell::kTypeId, 80.0f);
    ObjectSpec spec;
    spec.type = cBox::kTypeId;
    spec.flags = kProtoUpdated | kProtoSolid;
    spec.position[0] = 300.0f;
    spec.position[1] = -kHalf;
    spec.boxOffset[0] = spec.boxOffset[1] = -kHalf;
    spec.size[0] = spec.size[1] = 2.0f * kHalf;
    cInstance* box = AddObject(spec);
    StartOnFloor(kGround);
    PlayedSounds().clear();
    Key(kKeyRight, true);
    for (int k = 0; k < 200 && !barrel->IsPushed(); ++k)
        Tick();
    ASSERT_TRUE(barrel->IsPushed());
    EXPECT_EQ(barrel->mPush[0], 0.2f);
    EXPECT_EQ(barrel->mPushDuration, 300u);
    EXPECT_EQ(CountSound("HERO_KICK"), 1);
    for (int k = 0; k < 300 && Enabled(box); ++k)
        Tick();
    EXPECT_FALSE(Enabled(box));
    EXPECT_EQ(CountSound("BOX"), 1);
    Tick(50);
    EXPECT_EQ(CountSound("HERO_KICK"), 1);
    EXPECT_GT(barrel->mPosition[0], 300.0f);
}

// --- drawing ------------------------------------------------------------------------------------

// The template's picture over the box, turned about the position by the
// rolling angle; unturned at an angle of exactly 0 or when tiled.
TEST_F(RollingTest, DrawnTurnedByTheRollingAngle)
{
    ASSERT_TRUE(fixtures::WriteAnimationStrip(kStoneImage, 1));
    for (const float angle : {30.0f, -75.5f, 0.0f}) {
        SCOPED_TRACE(angle);
        ObjectSpec spec;
        spec.type = cRollingBarell::kTypeId;
        spec.image = kStoneImage;
        spec.position[0] = 40.0f;
        spec.position[1] = -30.0f;
        spec.boxOffset[0] = -kHalf;
        spec.boxOffset[1] = -8.0f;
        spec.size[0] = 2.0f * kHalf;
        spec.size[1] = 24.0f;
        auto* barrel = dynamic_cast<cRollingItem*>(AddObject(spec));
        ASSERT_NE(barrel, nullptr);
        barrel->Init();
        barrel->mRollingAngle = angle;
        barrel->mAngle = 10.0f;  // the object's own angle is not used
        LevelFrame frame;
        barrel->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const auto& quad = frame.mTarget.mQuads[0];
        EXPECT_EQ(quad.image, barrel->mProto->mImage);
        ASSERT_GE(quad.vertices.size(), 5u);
        const double theta = angle * 3.14159265 / 180.0;
        const double local[4][2] = {{-kHalf, -8}, {kHalf, -8}, {kHalf, 16}, {-kHalf, 16}};
        const int corner[4] = {0, 1, 2, 4};
        // Relative to the top-left corner's screen point, so the camera
        // does not matter.
        double turned[4][2];
        for (int k = 0; k < 4; ++k) {
            turned[k][0] = local[k][0] * std::cos(theta) + local[k][1] * std::sin(theta);
            turned[k][1] = -local[k][0] * std::sin(theta) + local[k][1] * std::cos(theta);
        }
        for (int k = 1; k < 4; ++k) {
            EXPECT_NEAR(quad.vertices[corner[k]].mX - quad.vertices[0].mX, turned[k][0] - turned[0][0], 1e-3) << k;
            EXPECT_NEAR(quad.vertices[corner[k]].mY - quad.vertices[0].mY, turned[k][1] - turned[0][1], 1e-3) << k;
        }
        EXPECT_EQ(barrel->mAngle, 10.0f);
    }
}

} // namespace
