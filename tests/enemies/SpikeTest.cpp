// Spike zones: the push and the damage they give the hero, whom else they
// hurt, and the emitters of each kind.
#include <string>
#include <vector>

#include "enemies/EnemyTypes.h"
#include "enemies/Spike.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/Kinematic.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleType.h"

namespace {

using actortest::LevelTest;
using actortest::ObjectSpec;

constexpr int16_t kKindProperty = 145;

// One damage an object was asked to take.
struct SpikeDamageCall {
    float amount;
    cInstance* source;
    float push[2];
    bool propagate;
};

// Stands in for the objects a zone may meet other than the hero (enemy
// units, rolling items, bullets): a kinematic object that touches hazards,
// never moves, carries the class word the test gives it and writes down
// every damage it is asked to take.
class SpikeStandIn : public cKinematic {
public:
    static constexpr uint16_t kTypeId = 60001;

    void Update() override {}
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override
    {
        mCalls.push_back({amount, source, {push[0], push[1]}, propagate});
        return true;
    }

    std::vector<SpikeDamageCall> mCalls;
};

class SpikeTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterEnemyTypes();
        RegisterObjectType(SpikeStandIn::kTypeId, &CreateObjectOf<SpikeStandIn>);
    }

    // A zone of the kind whose collision box is offset and size from the
    // position. Solid, so that it meets the hero from any side.
    cSpike* AddZone(uint8_t kind, float x, float y, float offsetX, float offsetY, float width, float height)
    {
        ObjectSpec spec;
        spec.type = cSpike::kTypeId;
        spec.flags = kProtoSolid | kProtoUpdated;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = offsetX;
        spec.boxOffset[1] = offsetY;
        spec.size[0] = width;
        spec.size[1] = height;
        spec.properties.Byte(kKindProperty, kind);
        auto* zone = dynamic_cast<cSpike*>(AddObject(spec));
        EXPECT_NE(zone, nullptr);
        return zone;
    }

    // A 20 x 20 stand-in standing at the point.
    SpikeStandIn* AddStandIn(float x, float y)
    {
        ObjectSpec spec;
        spec.type = SpikeStandIn::kTypeId;
        spec.flags = kProtoSolid | kProtoUpdated;
        spec.position[0] = x;
        spec.position[1] = y;
        auto* object = dynamic_cast<SpikeStandIn*>(AddObject(spec));
        EXPECT_NE(object, nullptr);
        object->mCollisionOffset[0] = -10.0f;
        object->mCollisionOffset[1] = -20.0f;
        object->mCollisionSize[0] = 20.0f;
        object->mCollisionSize[1] = 20.0f;
        object->mTouchMask = kClassHazard;
        return object;
    }

    // The hero data, a floor at y = 0 and the hero on it at x = 0, with the
    // objects the test adds; then the level starts and the hero floats in.
    void BuildLevel()
    {
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(0.0f, 0.0f);
        // Health to spare, so that no touch while the hero floats in kills it.
        mContext->mMaxHealth = 5.0f;
        mContext->mHealth = 5.0f;
    }

    void Start()
    {
        StartLevel();
        FinishRespawn();
        ReadyHero();
    }

    // Full health, nothing left of an earlier hit, at rest, no sounds heard.
    void ReadyHero()
    {
        mContext->mMaxHealth = 5.0f;
        mContext->mHealth = 5.0f;
        mHero->mInvulnerableTicks = 0;
        mHero->mVelocity[0] = 0.0f;
        mHero->mVelocity[1] = 0.0f;
        actortest::PlayedSounds().clear();
    }

    int32_t LiveParticles() const
    {
        int32_t count = 0;
        for (const cParticle* p = mLevel->mParticles->mHead; p != nullptr; p = p->next)
            ++count;
        return count;
    }
};

TEST_F(SpikeTest, TheFactoryMakesAZoneThatReadsItsKindAndJoinsTheHazards)
{
    BuildLevel();
    cSpike* plain = AddZone(0, 100, 0, -20, -4, 40, 8);
    cSpike* spouting = AddZone(2, 200, 0, -20, -4, 40, 8);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(spouting, nullptr);
    EXPECT_EQ(plain->mKind, 0);
    EXPECT_EQ(spouting->mKind, 2);
    EXPECT_EQ(spouting->HazardKind(), 2);
    EXPECT_EQ(plain->mClassWord, 0);
    // The collision box is the box the level gives it.
    EXPECT_EQ(spouting->mCollisionOffset[0], -20.0f);
    EXPECT_EQ(spouting->mCollisionOffset[1], -4.0f);
    EXPECT_EQ(spouting->mCollisionSize[0], 40.0f);
    EXPECT_EQ(spouting->mCollisionSize[1], 8.0f);
    StartLevel();
    EXPECT_EQ(plain->mClassWord, kClassHazard);
    EXPECT_EQ(spouting->mClassWord, kClassHazard);
}

// The push is read from the hero's box against the zone's: x by the sides of
// the centres (none when they are equal), y up when the hero's feet are
// above the zone's middle and down otherwise. Kind 1 never pushes; kinds 3
// and above behave as kind 0. With boots running only kind 1 is refused.
TEST_F(SpikeTest, ATouchPushesTheHeroAwayFromTheZoneByItsKind)
{
    BuildLevel();
    const uint8_t kinds[] = {0, 1, 2, 3, 7, 255};
    std::vector<cSpike*> zones;
    for (int k = 0; k < 6; ++k)
        zones.push_back(AddZone(kinds[k], 500.0f + 200.0f * static_cast<float>(k), 300.0f, -40, -6, 80, 12));
    Start();

    struct Case {
        float dx, dy;  // hero position from the zone's position
        const char* where;
    };
    const Case cases[] = {
        {20.0f, -10.0f, "right, feet above the middle"},
        {-20.0f, -10.0f, "left, feet above the middle"},
        {0.0f, -10.0f, "exactly above the centre"},
        {0.25f, -0.5f, "just right, feet just above the middle"},
        {-0.25f, 0.0f, "just left, feet at the middle"},
        {20.0f, 20.0f, "right, from below"},
        {-35.0f, 5.0f, "left, feet below the middle"},
        {0.0f, 40.0f, "under the centre"},
    };
    float heroOffset[2];
    float heroSize[2];
    mHero->GetBox(heroOffset, heroSize);
    for (int boots = 0; boots < 2; ++boots) {
        mContext->mBootsTime = boots != 0 ? 5000 : 0;
        for (cSpike* zone : zones) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.where) + ", kind " + std::to_string(zone->mKind) +
                             (boots != 0 ? ", boots on" : ""));
                ReadyHero();
                const float at[2] = {zone->mPosition[0] + c.dx, zone->mPosition[1] + c.dy};
                mHero->SetPosition(at);
                zone->OnTouch(mHero);

                float expected[2] = {0.0f, 0.0f};
                if (zone->mKind != 1) {
                    const float heroCentreX = at[0] + heroOffset[0] + heroSize[0] / 2.0f;
                    const float heroBottom = at[1] + heroOffset[1] + heroSize[1];
                    const float zoneCentreX = zone->mPosition[0] + (-40.0f) + 80.0f / 2.0f;
                    const float zoneCentreY = zone->mPosition[1] + (-6.0f) + 12.0f / 2.0f;
                    expected[0] = heroCentreX > zoneCentreX ? 10.0f : heroCentreX < zoneCentreX ? -10.0f : 0.0f;
                    expected[1] = zoneCentreY > heroBottom ? -10.0f : 10.0f;
                }
                const bool accepted = !(boots != 0 && zone->mKind == 1);
                if (!accepted) {
                    expected[0] = 0.0f;
                    expected[1] = 0.0f;
                }
                EXPECT_EQ(mHero->mVelocity[0], expected[0]);
                EXPECT_EQ(mHero->mVelocity[1], expected[1]);
                EXPECT_EQ(mContext->mHealth, accepted ? 4.0f : 5.0f);
                EXPECT_EQ(actortest::CountSound("HERO_DAMAGE"), accepted ? 1 : 0);
                EXPECT_EQ(mHero->mInvulnerableTicks, accepted ? 100 : 0);
            }
        }
    }
    // The table's worked values, spelled out once.
    ReadyHero();
    const float onTop[2] = {zones[0]->mPosition[0] + 20.0f, zones[0]->mPosition[1] - 10.0f};
    mHero->SetPosition(onTop);
    zones[0]->OnTouch(mHero);
    EXPECT_EQ(mHero->mVelocity[0], 10.0f);
    EXPECT_EQ(mHero->mVelocity[1], -10.0f);
}

TEST_F(SpikeTest, ATouchWhileTheHeroIsInvulnerableNeitherHurtsNorPushes)
{
    BuildLevel();
    cSpike* zone = AddZone(0, 500, 300, -40, -6, 80, 12);
    Start();
    const float onTop[2] = {520.0f, 290.0f};
    mHero->SetPosition(onTop);
    zone->OnTouch(mHero);
    ASSERT_EQ(mContext->mHealth, 4.0f);
    mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
    zone->OnTouch(mHero);
    EXPECT_EQ(mContext->mHealth, 4.0f);
    EXPECT_EQ(mHero->mVelocity[0], 0.0f);
    EXPECT_EQ(mHero->mVelocity[1], 0.0f);
    EXPECT_EQ(actortest::CountSound("HERO_DAMAGE"), 1);
}

// Through the level's object pass: the hero standing in a zone is hurt once
// (then invulnerable), objects whose class word holds the enemy bit are hurt
// without a push on every tick they overlap it, and nothing else is hurt.
TEST_F(SpikeTest, InTheLevelOnlyTheHeroAndEnemyClassObjectsAreHurt)
{
    BuildLevel();
    // The zone's middle lies below the floor: the hero stands on it.
    cSpike* zone = AddZone(0, 0, 0, -400, -4, 800, 12);
    struct Other {
        uint16_t classWord;
        bool hurt;
    };
    const Other others[] = {
        {kClassEnemy, true},
        {kClassEnemy | kClassRolling, true},
        {kClassRolling, false},
        {kClassHazard, false},  // a bullet, or another zone
        {kClassStation, false},
        {0, false},
    };
    std::vector<SpikeStandIn*> standIns;
    for (int k = 0; k < 6; ++k)
        standIns.push_back(AddStandIn(100.0f + 50.0f * static_cast<float>(k), 0.0f));
    StartLevel();
    for (int k = 0; k < 6; ++k)
        standIns[k]->mClassWord = others[k].classWord;
    FinishRespawn();
    ReadyHero();
    for (SpikeStandIn* object : standIns)
        object->mCalls.clear();

    ASSERT_EQ(mHero->mDeathState, 0);
    Tick(1);
    EXPECT_EQ(mContext->mHealth, 4.0f);
    EXPECT_EQ(actortest::CountSound("HERO_DAMAGE"), 1);
    // Centred over the zone, feet above its middle: thrown straight up.
    EXPECT_EQ(mHero->mVelocity[0], 0.0f);
    EXPECT_LT(mHero->mVelocity[1], -9.0f);
    Tick(2);
    EXPECT_EQ(mContext->mHealth, 4.0f);  // invulnerable
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("class word " + std::to_string(others[k].classWord));
        const std::vector<SpikeDamageCall>& calls = standIns[k]->mCalls;
        ASSERT_EQ(calls.size(), others[k].hurt ? 3u : 0u);
        for (const SpikeDamageCall& call : calls) {
            EXPECT_EQ(call.amount, -1.0f);
            EXPECT_EQ(call.source, zone);
            EXPECT_EQ(call.push[0], 0.0f);
            EXPECT_EQ(call.push[1], 0.0f);
            EXPECT_TRUE(call.propagate);
        }
    }
}

// Each kind starts the emitters of its table, endless at 20 particles a
// second into the level's system; they step in the zone's update only, so
// they pause while the zone is out of view.
TEST_F(SpikeTest, EachKindStartsItsEmittersAndTheyStepOnlyWhileTheZoneIsActive)
{
    struct Expected {
        int32_t entry;  // of the built-in particle table
        int32_t lifeMin;
        bool fromCentre;
        float velocityY;
        float velocityRadius;
    };
    const Expected rising[2] = {{60, 200, false, -1.0f, 0.5f}, {61, 400, false, -0.5f, 0.5f}};
    const Expected spouting[3] = {
        {62, 400, true, -2.0f, 1.0f}, {63, 400, true, -1.0f, 0.5f}, {64, 400, true, -2.0f, 1.0f}};
    struct KindCase {
        uint8_t kind;
        int32_t count;
        const Expected* emitters;
    };
    const KindCase kinds[] = {
        {0, 0, nullptr}, {1, 2, rising}, {2, 3, spouting}, {3, 0, nullptr}, {255, 0, nullptr},
    };

    BuildLevel();
    std::vector<cSpike*> zones;
    for (const KindCase& c : kinds)
        zones.push_back(AddZone(c.kind, 60.0f * static_cast<float>(zones.size()) - 120.0f, 100.0f, -20, -5, 40, 10));
    Start();

    for (size_t z = 0; z < zones.size(); ++z) {
        const cSpike& zone = *zones[z];
        const KindCase& c = kinds[z];
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        const float min[2] = {zone.mPosition[0] - 20.0f, zone.mPosition[1] - 5.0f};
        const float centre[2] = {zone.mPosition[0] - 20.0f + 40.0f / 2.0f, zone.mPosition[1] - 5.0f + 10.0f / 2.0f};
        for (int32_t k = 0; k < cSpike::kEmitterCount; ++k) {
            const cParticleEmitter& emitter = zone.mEmitters[k];
            if (k >= c.count) {
                EXPECT_FALSE(emitter.IsActive()) << k;
                EXPECT_EQ(emitter.mClock, 0) << k;
                continue;
            }
            const Expected& e = c.emitters[k];
            SCOPED_TRACE("emitter " + std::to_string(k));
            EXPECT_TRUE(emitter.IsActive());
            EXPECT_EQ(emitter.mTypeCount, 1);
            EXPECT_EQ(emitter.mTypes[0], gParticleTypes[e.entry]);
            EXPECT_EQ(emitter.mDuration, -1);
            EXPECT_EQ(emitter.mRate, 20.0f);
            EXPECT_EQ(emitter.mDelay, 0);
            EXPECT_EQ(emitter.mLifetimeMin, e.lifeMin);
            EXPECT_EQ(emitter.mLifetimeRange, 100);
            EXPECT_EQ(emitter.mOwner, mLevel->mParticles.get());
            const cEmitterShape& where = emitter.mPositionShape;
            if (e.fromCentre) {
                EXPECT_EQ(where.type, kShapeRing);
                EXPECT_EQ(where.s1, centre[0]);
                EXPECT_EQ(where.s2, centre[1]);
                EXPECT_EQ(where.s9, 24.0f);
                EXPECT_EQ(where.s10, 0.0f);
                EXPECT_EQ(where.s5, 1.0f);
                EXPECT_EQ(where.s6, 1.0f);
            } else {
                EXPECT_EQ(where.type, kShapeRect);
                EXPECT_EQ(where.s1, min[0]);
                EXPECT_EQ(where.s2, min[1]);
                EXPECT_EQ(where.s3, min[0] + 40.0f);
                EXPECT_EQ(where.s4, min[1] + 10.0f);
            }
            const cEmitterShape& velocity = emitter.mVelocityShape;
            EXPECT_EQ(velocity.type, kShapeRing);
            EXPECT_EQ(velocity.s1, 0.0f);
            EXPECT_EQ(velocity.s2, e.velocityY);
            EXPECT_EQ(velocity.s9, e.velocityRadius);
            EXPECT_EQ(velocity.s10, 0.0f);
            EXPECT_EQ(velocity.s5, 1.0f);
            EXPECT_EQ(velocity.s6, 1.0f);
            // Running since the level started.
            EXPECT_GT(emitter.mClock, 0);
            EXPECT_GT(emitter.mEmitted, 0);
        }
    }

    // In view: one 10 ms step per tick.
    std::vector<int32_t> clocks;
    for (const cSpike* zone : zones)
        clocks.push_back(zone->mEmitters[0].mClock);
    Tick(5);
    for (size_t z = 0; z < zones.size(); ++z) {
        for (int32_t k = 0; k < kinds[z].count; ++k)
            EXPECT_EQ(zones[z]->mEmitters[k].mClock, clocks[z] + 50) << "kind " << int(kinds[z].kind) << " emitter " << k;
    }

    // Out of view the zones are not updated: clocks and counts stand, while
    // the particles already sent live on in the level's system.
    MoveView(3000.0f, 100.0f);
    Tick(1);
    std::vector<int32_t> emitted;
    for (size_t z = 0; z < zones.size(); ++z) {
        clocks[z] = zones[z]->mEmitters[0].mClock;
        emitted.push_back(zones[z]->mEmitters[0].mEmitted);
    }
    ASSERT_EQ(zones[1]->mState & kStateActive, 0);
    ASSERT_EQ(zones[2]->mState & kStateActive, 0);
    EXPECT_GT(LiveParticles(), 0);
    Tick(20);
    for (size_t z = 0; z < zones.size(); ++z) {
        EXPECT_EQ(zones[z]->mEmitters[0].mClock, clocks[z]) << "kind " << int(kinds[z].kind);
        EXPECT_EQ(zones[z]->mEmitters[0].mEmitted, emitted[z]) << "kind " << int(kinds[z].kind);
    }

    // Back in view they go on.
    MoveView(0.0f, 100.0f);
    Tick(1);
    ASSERT_NE(zones[2]->mState & kStateActive, 0);
    EXPECT_EQ(zones[1]->mEmitters[0].mClock, clocks[1] + 10);
    EXPECT_EQ(zones[2]->mEmitters[2].mClock, clocks[2] + 10);
    EXPECT_EQ(zones[0]->mEmitters[0].mClock, 0);
}

} // namespace
