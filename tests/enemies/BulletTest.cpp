// Bullets: the masks of the mode words, the box from SetScale, the energy
// lost per contact with what it sounds, raises and spins, exploding by age
// or by time in contact (once, telling the owner once), whom they hurt and
// whom they spare, leaving the view, surviving deactivation, passing
// through the ground until clear, and the speed limit.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/ParticleNames.h"
#include "enemies/Bullet.h"
#include "enemies/EnemyTypes.h"
#include "media/images/Image.h"
#include "tests/actors/TestLevel.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "world/effects/BombExplosion.h"
#include "world/CameraGlobals.h"
#include "world/collision/Contact.h"
#include "world/ImageCache.h"
#include "world/objects/Kinematic.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleSystem.h"
#include "world/RandomSeed.h"
#include "world/SoundTable.h"

namespace {

using actortest::LevelFrame;
using actortest::LevelTest;
using actortest::ObjectSpec;

constexpr const char* kStoneImage = "DATA\\OBJECTS\\OTHER\\stone1.tga";
constexpr const char* kHitSound = "STONE_HIT";
constexpr int32_t kStoneWidth = 12;
constexpr int32_t kStoneHeight = 16;

struct DamageCall {
    float amount;
    cInstance* source;
    float push[2];
    bool propagate;
};

// Stands in for what a bullet meets and for its launchers and owners of
// later kinds (traps, cannons, enemy units): a still kinematic object with
// a 20 x 20 box above its position, the class word the test gives it, that
// writes down the damage it is asked to take and every bullet that tells
// it that it has finished.
class StandIn : public cKinematic {
public:
    static constexpr uint16_t kTypeId = 60021;

    void Update() override {}
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override
    {
        mCalls.push_back({amount, source, {push[0], push[1]}, propagate});
        return true;
    }
    void OnSpawnedFinished(cInstance* object) override { mFinished.push_back(object); }

    std::vector<DamageCall> mCalls;
    std::vector<cInstance*> mFinished;
};

class BulletTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterEnemyTypes();
        RegisterObjectType(StandIn::kTypeId, &CreateObjectOf<StandIn>);
        fixtures::TgaLayout tga;
        tga.width = kStoneWidth;
        tga.height = kStoneHeight;
        tga.descriptor = 0x20;
        tga.pixels.assign(static_cast<size_t>(kStoneWidth * kStoneHeight * 3), 0x80);
        ASSERT_TRUE(fixtures::WriteGameFile(kStoneImage, fixtures::MakeTga(tga)));
    }

    // A stand-in whose box spans x - 10 .. x + 10 and y - 20 .. y.
    StandIn* AddStandIn(float x, float y, uint16_t classWord)
    {
        ObjectSpec spec;
        spec.type = StandIn::kTypeId;
        spec.flags = kProtoSolid | kProtoUpdated;
        spec.position[0] = x;
        spec.position[1] = y;
        auto* object = dynamic_cast<StandIn*>(AddObject(spec));
        EXPECT_NE(object, nullptr);
        object->mCollisionOffset[0] = -10.0f;
        object->mCollisionOffset[1] = -20.0f;
        object->mCollisionSize[0] = 20.0f;
        object->mCollisionSize[1] = 20.0f;
        object->mTouchMask = kClassHazard;
        object->mClassWord = classWord;
        return object;
    }

    // The level with its lines and stand-ins made so far, started, the view
    // centred on (0, 0): -400 .. 400 by -300 .. 300.
    void Start()
    {
        StartLevel();
        MoveView(0.0f, 0.0f);
    }

    // Spawned as a launcher does it: the stone picture cut into one row on
    // the bullet's own template, placed, the box from the cel size (12 x
    // 16, centred on the position), no gravity. It joins the level at the
    // end of the next tick.
    cBullet* Launch(uint16_t mode, float x, float y, float vx, float vy, cInstance* launcher = nullptr)
    {
        cInstance* object = mLevel->SpawnObject(cBullet::kTypeId);
        auto* bullet = dynamic_cast<cBullet*>(object);
        EXPECT_NE(bullet, nullptr);
        if (bullet == nullptr)
            return nullptr;
        bullet->mLayer = mLayer;
        bullet->SetLauncher(launcher);
        bullet->SetMode(mode);
        bullet->mProto->mImage = gImageCache->GetImage(kStoneImage, 0)->image;
        EXPECT_NE(bullet->mProto->mImage, nullptr);
        bullet->mProto->mFrameCount = 1;
        bullet->mAcceleration[0] = 0.0f;
        bullet->mAcceleration[1] = 0.0f;
        bullet->mVelocity[0] = vx;
        bullet->mVelocity[1] = vy;
        const float at[2] = {x, y};
        bullet->SetPosition(at);
        const float scale[2] = {1.0f, 1.0f};
        bullet->SetScale(scale);
        return bullet;
    }

    // Whether the level still holds the object (a spawned object that
    // switched itself off is deleted at the end of its tick).
    bool InLevel(const cInstance* object) const
    {
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k) {
            if (mLevel->mObjects.items[k] == object)
                return true;
        }
        return false;
    }

    // Pool emitters started during the last tick: running, one step old.
    int32_t FreshEmitters() const
    {
        int32_t count = 0;
        const cParticleSystem& system = *mLevel->mParticles;
        for (int32_t k = 0; k < system.mEmitterCount; ++k) {
            const cParticleEmitter& e = system.mEmitters[k];
            count += e.IsActive() && e.mClock == 10 ? 1 : 0;
        }
        return count;
    }

    // Switched off and gone at the end of a tick, whether it had joined
    // the level or not.
    void Discard(cBullet* bullet)
    {
        if (InLevel(bullet))
            bullet->mState = static_cast<uint16_t>(bullet->mState & ~kStateEnabled);
        else
            bullet->mState = 0;
        Tick(1);
        EXPECT_FALSE(InLevel(bullet));
    }

    // A contact as the move reports it, at the bullet's place and speed.
    static void Contact(cBullet* bullet)
    {
        cContact contact;
        contact.normal[1] = -1.0f;
        bullet->ApplyContact(contact, bullet->mPosition, bullet->mVelocity);
    }
};

TEST_F(BulletTest, TheFactoryMakesABulletWithItsStartingValues)
{
    RegisterEnemyTypes();
    cDynamic* object = CreateObjectByType(1114);
    auto* bullet = dynamic_cast<cBullet*>(object);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->mClassWord, 0x80);
    EXPECT_EQ(bullet->mTouchMask, 102);
    EXPECT_EQ(bullet->mResponseMask, 98);
    EXPECT_EQ(bullet->mMass, 0.0f);
    EXPECT_EQ(bullet->mRestitution, 1.0f);
    EXPECT_EQ(bullet->mFriction, 0.0f);
    EXPECT_EQ(bullet->mLingerLimit, 0);
    EXPECT_EQ(bullet->mRestitutionDecay, 0.75f);
    EXPECT_EQ(bullet->mAcceleration[1], 2.0f);
    EXPECT_EQ(bullet->mContactDamping[0], 0.5f);
    EXPECT_EQ(bullet->mMaxSpeed, -1.0f);
    EXPECT_EQ(bullet->mBaseSize[0], -1.0f);
    EXPECT_EQ(bullet->mMode, 0);
    EXPECT_EQ(bullet->mLifetime, 0);
    EXPECT_EQ(bullet->AddEmitter(), &bullet->mEmitter);
    EXPECT_EQ(bullet->mEmitterCount, 1);
    EXPECT_EQ(bullet->AddEmitter(), nullptr);  // one slot only
    delete object;
}

TEST_F(BulletTest, EveryModeWordSetsTheMasksItImplies)
{
    struct Case {
        uint16_t mode;
        uint16_t touch;
        uint16_t response;
    };
    const Case cases[] = {
        {0x000, 102, 98}, {0x001, 102, 98}, {0x002, 102, 98}, {0x004, 102, 98}, {0x010, 4, 0},
        {0x020, 4, 0},    {0x030, 4, 0},    {0x040, 102, 98}, {0x060, 4, 0},    {0x080, 102, 98},
        {0x0A1, 4, 0},    {0x100, 102, 98}, {0x200, 102, 98}, {0x212, 4, 0},    {0x3FF, 4, 0},
        {0x3CF, 102, 98},
    };
    auto* bullet = dynamic_cast<cBullet*>(CreateObjectByType(1114));
    ASSERT_NE(bullet, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        bullet->SetMode(c.mode);
        EXPECT_EQ(bullet->mMode, c.mode);
        EXPECT_EQ(bullet->mTouchMask, c.touch);
        EXPECT_EQ(bullet->mResponseMask, c.response);
    }
    // The word alone, as a cannon writes it, leaves the masks to the caller.
    bullet->SetMode(0x010);
    bullet->SetModeWord(0x001);
    EXPECT_EQ(bullet->mMode, 0x001);
    EXPECT_EQ(bullet->mTouchMask, 4);
    delete bullet;
}

// The box is base size x scale about the anchor x scale; a base of
// (-1, -1) becomes the cel of the picture as this bullet's template cuts
// it, and the shared cached image is never cut.
TEST_F(BulletTest, SetScaleMakesTheBoxFromBaseSizeAnchorAndScale)
{
    struct Case {
        float base[2];
        uint8_t frames;  // on the template
        float anchor[2];
        float scale[2];
        float size[2];
        float offset[2];
    };
    const Case cases[] = {
        {{-1, -1}, 1, {0, 0}, {1, 1}, {12, 16}, {-6, -8}},
        {{-1, -1}, 0, {0, 0}, {1, 1}, {12, 16}, {-6, -8}},  // the image's own single row
        {{-1, -1}, 2, {0, 0}, {1, 1}, {12, 8}, {-6, -4}},
        {{-1, -1}, 4, {3, -4}, {2, 0.5f}, {24, 2}, {-6, -3}},
        {{16, 16}, 1, {0, 0}, {1, 1}, {16, 16}, {-8, -8}},
        {{16, 16}, 1, {2, 6}, {1.5f, 1}, {24, 16}, {-9, -2}},
        {{-1, -1}, 1, {5, 5}, {0, 0}, {0, 0}, {0, 0}},  // a growing trap bullet
        {{30, 10}, 1, {-2, 3}, {0, 0}, {0, 0}, {0, 0}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE("base " + std::to_string(c.base[0]) + " frames " + std::to_string(c.frames) + " scale " +
                     std::to_string(c.scale[0]));
        cBullet* bullet = Launch(0, 100, 100, 0, 0);
        ASSERT_NE(bullet, nullptr);
        bullet->mProto->mFrameCount = c.frames;
        bullet->SetBaseSize(c.base);
        bullet->mAnchor[0] = c.anchor[0];
        bullet->mAnchor[1] = c.anchor[1];
        bullet->SetScale(c.scale);
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_EQ(bullet->mSize[axis], c.size[axis]);
            EXPECT_EQ(bullet->mBoxOffset[axis], c.offset[axis]);
            EXPECT_EQ(bullet->mCollisionSize[axis], c.size[axis]);
            EXPECT_EQ(bullet->mCollisionOffset[axis], c.offset[axis]);
        }
        EXPECT_EQ(bullet->mProto->mImage->mNumRows, 1);
        Discard(bullet);
    }
    // Without a picture the cel size is none.
    cBullet* bare = Launch(0, 100, 100, 0, 0);
    ASSERT_NE(bare, nullptr);
    bare->mProto->mImage = nullptr;
    const float minusOne[2] = {-1, -1};
    bare->SetBaseSize(minusOne);
    const float one[2] = {1, 1};
    bare->SetScale(one);
    EXPECT_EQ(bare->mCollisionSize[0], 0.0f);
    EXPECT_EQ(bare->mCollisionSize[1], 0.0f);
}

TEST_F(BulletTest, ASpawnedBulletJoinsEnabledAndActiveWithItsOwnTemplateFlags)
{
    Start();
    cBullet* bullet = Launch(0x001, 50, 50, 0, 0);
    ASSERT_NE(bullet, nullptr);
    const uint16_t levelFlags = bullet->mProto->mFlags;
    Tick(1);
    ASSERT_TRUE(InLevel(bullet));
    EXPECT_EQ(bullet->mProto, &bullet->mOwnProto);
    EXPECT_EQ(bullet->mProto->mFlags, levelFlags | 0x000F);
    EXPECT_EQ(bullet->mState & (kStateEnabled | kStateActive), kStateEnabled | kStateActive);
    EXPECT_EQ(bullet->mStartPosition[0], 50.0f);
    EXPECT_EQ(bullet->mStartPosition[1], 50.0f);
}

// With 0x001 and one contact per tick the restitution after n contacts is
// 0.75^n: the hit sound on the first five contact ticks, the bounce effect
// on the first two, the spin up to the eighth; without 0x001 every contact
// tick sounds and raises the effect at full strength.
TEST_F(BulletTest, EachContactTakesEnergyAndDecidesSoundEffectAndSpin)
{
    Start();
    for (const uint16_t decay : {uint16_t{0x001}, uint16_t{0x000}}) {
        SCOPED_TRACE(decay != 0 ? "with decay" : "without decay");
        cBullet* bullet = Launch(static_cast<uint16_t>(decay | kBulletSpin), 0, 0, 0, 0);
        ASSERT_NE(bullet, nullptr);
        std::snprintf(bullet->mHitSound, sizeof(bullet->mHitSound), "%s", kHitSound);
        bullet->mBounceEffect = kExplosionSpark;
        bullet->mSpinRate = 20.0f;
        Tick(1);
        ASSERT_TRUE(InLevel(bullet));
        actortest::PlayedSounds().clear();

        float restitution = 1.0f;
        float spin = 0.0f;
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE("contact " + std::to_string(n));
            Contact(bullet);
            if (decay != 0)
                restitution *= 0.75f;
            EXPECT_EQ(bullet->mRestitution, restitution);
            const int soundsBefore = actortest::CountSound(kHitSound);
            Tick(1);
            const bool sound = restitution > 0.2f;
            const bool effect = restitution > 0.5f;
            if (restitution > 0.1f)
                spin += 20.0f * restitution;
            EXPECT_EQ(actortest::CountSound(kHitSound) - soundsBefore, sound ? 1 : 0);
            EXPECT_EQ(FreshEmitters(), effect ? 2 : 0);  // the spark kind starts two
            EXPECT_EQ(bullet->mSpin, spin);
            if (decay != 0) {
                EXPECT_EQ(sound, n <= 5);
                EXPECT_EQ(effect, n <= 2);
                EXPECT_EQ(restitution > 0.1f, n <= 8);
            }
        }
        // A tick without a contact sounds nothing and raises nothing.
        const int soundsBefore = actortest::CountSound(kHitSound);
        Tick(1);
        EXPECT_EQ(actortest::CountSound(kHitSound), soundsBefore);
        EXPECT_EQ(FreshEmitters(), 0);
        Discard(bullet);
    }
}

// In the level: a stone falling onto the floor meets it in its move; the
// contact reverses the fall at the restitution in force and the next update
// damps the velocity by half and sounds the hit.
TEST_F(BulletTest, AFallingBulletBouncesOffTheFloorWithLessEnergy)
{
    SetLines({{-1000, 0, 1000, 0, kLineSolid}});
    Start();
    cBullet* bullet = Launch(kBulletDecay, 0, -50, 0, 0);
    ASSERT_NE(bullet, nullptr);
    bullet->mAcceleration[1] = 2.0f;
    std::snprintf(bullet->mHitSound, sizeof(bullet->mHitSound), "%s", kHitSound);
    Tick(1);
    int ticks = 0;
    while (bullet->mRestitution == 1.0f && ticks < 100) {
        Tick(1);
        ++ticks;
    }
    ASSERT_LT(ticks, 100);
    EXPECT_EQ(bullet->mRestitution, 0.75f);
    EXPECT_EQ(bullet->mContactCount, 1);
    EXPECT_LE(bullet->mVelocity[1], 0.0f);  // sent back up
    EXPECT_LE(bullet->mPosition[1] + bullet->mCollisionOffset[1] + bullet->mCollisionSize[1], 0.001f);
    const float up = bullet->mVelocity[1];
    EXPECT_EQ(actortest::CountSound(kHitSound), 0);
    Tick(1);
    EXPECT_EQ(actortest::CountSound(kHitSound), 1);
    EXPECT_EQ(bullet->mContactCount, 0);
    if (bullet->mRestitution == 0.75f) {
        EXPECT_EQ(bullet->mVelocity[1], (up + 2.0f) * 0.5f);
    }
}

// By age with 0x100: on the first update whose age before counting exceeds
// the lifetime. Without 0x100, by the time in contact: a bullet resting
// with a contact every tick and a lifetime of 500 goes on its 52nd contact
// tick. Either way the owner hears of it once, and the hit sound and the
// explosion effect come once.
TEST_F(BulletTest, ABulletExplodesByAgeOrByTimeInContactAndTellsItsOwnerOnce)
{
    struct Case {
        const char* name;
        uint16_t mode;
        int32_t lifetime;
        int contactFrom;  // first update tick with a contact; 0 none
        int explodesOn;   // update tick
    };
    const Case cases[] = {
        {"by age", kBulletTimed, 50, 0, 7},
        {"by age, in contact all along", kBulletTimed, 500, 1, 52},  // both due at once
        {"by age, late contacts", kBulletTimed, 100, 5, 12},
        {"by contact time", 0, 500, 1, 52},
        {"by contact time, late contacts", 0, 500, 11, 62},
        {"by contact time, lifetime 30", 0, 30, 1, 5},
    };
    SetLines({});
    StandIn* owner = AddStandIn(1000, 1000, 0);
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->mFinished.clear();
        cBullet* bullet = Launch(c.mode, 0, 0, 0, 0);
        ASSERT_NE(bullet, nullptr);
        bullet->mLifetime = c.lifetime;
        bullet->SetOwner(owner);
        std::snprintf(bullet->mHitSound, sizeof(bullet->mHitSound), "%s", kHitSound);
        bullet->mExplosionEffect = kExplosionBomb;  // plays "BOMB_EXPLOSON_1"
        Tick(1);
        ASSERT_TRUE(InLevel(bullet));
        actortest::PlayedSounds().clear();
        int tick = 0;
        for (tick = 1; tick <= 200; ++tick) {
            if (c.contactFrom != 0 && tick >= c.contactFrom)
                Contact(bullet);
            ASSERT_TRUE(owner->mFinished.empty());
            Tick(1);
            if (!InLevel(bullet))
                break;
        }
        EXPECT_EQ(tick, c.explodesOn);
        ASSERT_EQ(owner->mFinished.size(), 1u);
        EXPECT_EQ(owner->mFinished[0], bullet);
        EXPECT_EQ(actortest::CountSound("BOMB_EXPLOSON_1"), 1);
        // The contact ticks before sound the hit at their restitution (1.0
        // without decay); the explosion adds one.
        const int contactTicks = c.contactFrom != 0 ? c.explodesOn - c.contactFrom + 1 : 0;
        EXPECT_EQ(actortest::CountSound(kHitSound), contactTicks + 1);
    }
}

// Several contacts of an exploding-on-contact bullet in one move, and an
// explosion asked for again after the bullet went off, change nothing.
TEST_F(BulletTest, ABulletThatHasGoneOffDoesNotExplodeAgain)
{
    StandIn* owner = AddStandIn(1000, 1000, 0);
    Start();
    cBullet* bullet = Launch(kBulletExplodeOnContact, 0, 0, 0, 0);
    ASSERT_NE(bullet, nullptr);
    bullet->SetOwner(owner);
    std::snprintf(bullet->mHitSound, sizeof(bullet->mHitSound), "%s", kHitSound);
    bullet->mExplosionEffect = kExplosionBomb;
    Tick(1);
    actortest::PlayedSounds().clear();
    Contact(bullet);
    Contact(bullet);
    Contact(bullet);
    bullet->Explode();
    EXPECT_EQ(bullet->mState & kStateEnabled, 0);
    ASSERT_EQ(owner->mFinished.size(), 1u);
    EXPECT_EQ(actortest::CountSound(kHitSound), 1);
    EXPECT_EQ(actortest::CountSound("BOMB_EXPLOSON_1"), 1);
    Tick(1);
    EXPECT_FALSE(InLevel(bullet));
    EXPECT_EQ(owner->mFinished.size(), 1u);
}

// In the level: an exploding-on-contact bullet dropped on the floor goes
// off in the move that meets it, once; without an owner nobody is told but
// sound and effect still come.
TEST_F(BulletTest, ABombGoesOffOnTheFloorOnce)
{
    SetLines({{-1000, 0, 1000, 0, kLineSolid}});
    StandIn* owner = AddStandIn(1000, 1000, 0);
    Start();
    for (const bool withOwner : {true, false}) {
        SCOPED_TRACE(withOwner ? "with an owner" : "without an owner");
        owner->mFinished.clear();
        cBullet* bullet = Launch(kBulletExplodeOnContact, 0, -40, 0, 9);
        ASSERT_NE(bullet, nullptr);
        bullet->SetOwner(withOwner ? owner : nullptr);
        bullet->mExplosionEffect = kExplosionBomb;
        Tick(1);
        actortest::PlayedSounds().clear();
        int tick = 0;
        while (InLevel(bullet) && tick < 20) {
            Tick(1);
            ++tick;
        }
        EXPECT_EQ(tick, 4);  // box bottom at -32, -23, -14, -5, then the move meets the floor
        EXPECT_EQ(owner->mFinished.size(), withOwner ? 1u : 0u);
        EXPECT_EQ(actortest::CountSound("BOMB_EXPLOSON_1"), 1);
    }
}

// A bullet hurts what it overlaps with one hit from its side, pushed away
// from its centre by its push strength, tick after tick; never its launcher
// or its second ignored object, which it forgets once they are switched
// off.
TEST_F(BulletTest, ABulletHurtsWhatItOverlapsButNeverTheObjectsItIgnores)
{
    StandIn* launcher = AddStandIn(0, 10, kClassEnemy);
    StandIn* second = AddStandIn(4, 10, kClassEnemy);
    StandIn* target = AddStandIn(8, 16, kClassEnemy);
    StandIn* station = AddStandIn(-6, 10, kClassStation);  // touches bullets by its own mask
    Start();
    cBullet* bullet = Launch(0x080, 0, 0, 0, 0, launcher);
    ASSERT_NE(bullet, nullptr);
    bullet->mIgnored[1] = second;
    bullet->mPushStrength[0] = 3.0f;
    bullet->mPushStrength[1] = 4.0f;
    Tick(1);  // joins
    Tick(3);
    EXPECT_TRUE(launcher->mCalls.empty());
    EXPECT_TRUE(second->mCalls.empty());
    ASSERT_EQ(target->mCalls.size(), 3u);
    ASSERT_EQ(station->mCalls.size(), 3u);
    // Target's centre (8, 6) from the bullet's (0, 0): d = (8, 6), length 10.
    const DamageCall& call = target->mCalls[0];
    EXPECT_EQ(call.amount, -1.0f);
    EXPECT_EQ(call.source, bullet);
    EXPECT_EQ(call.push[0], 8.0f * 3.0f * (1.0f / 10.0f));
    EXPECT_EQ(call.push[1], 6.0f * 4.0f * (1.0f / 10.0f));
    EXPECT_TRUE(call.propagate);
    // The station's centre (-6, 0): d = (-6, 0), length 6.
    EXPECT_EQ(station->mCalls[0].push[0], -6.0f * 3.0f * (1.0f / 6.0f));
    EXPECT_EQ(station->mCalls[0].push[1], 0.0f);

    // Switched off, the launcher is forgotten at the next integrate.
    launcher->mState = static_cast<uint16_t>(launcher->mState & ~kStateEnabled);
    EXPECT_EQ(bullet->mIgnored[0], launcher);
    bullet->Integrate();
    EXPECT_EQ(bullet->mIgnored[0], nullptr);
    EXPECT_EQ(bullet->mIgnored[1], second);
}

// With 0x200 a bullet spares an object whose top edge lies above its own
// and hurts one level with it or lower; without it, all of them.
TEST_F(BulletTest, AKickableBulletSparesTallerObjects)
{
    // The bullet's box: y -8 .. 8; each stand-in's top is its y - 20.
    // Stand-ins at these y have their tops at -9, -8.5, -16 (above the
    // bullet's), -8 (level with it) and 0 (below).
    const float standing[] = {11.0f, 11.5f, 4.0f, 12.0f, 20.0f};
    Start();
    for (const bool kickable : {true, false}) {
        for (const float y : standing) {
            const float top = y - 20.0f;
            const bool hurt = !kickable || top >= -8.0f;
            SCOPED_TRACE("top " + std::to_string(top) + (kickable ? " kickable" : ""));
            auto* other = dynamic_cast<StandIn*>(CreateObjectByType(StandIn::kTypeId));
            ASSERT_NE(other, nullptr);
            other->mCollisionOffset[0] = -10.0f;
            other->mCollisionOffset[1] = -20.0f;
            other->mCollisionSize[0] = 20.0f;
            other->mCollisionSize[1] = 20.0f;
            const float at[2] = {0.0f, y};
            other->SetPosition(at);
            cBullet* bullet = Launch(kickable ? 0x280 : 0x080, 0, 0, 0, 0);
            ASSERT_NE(bullet, nullptr);
            bullet->OnTouch(other);
            EXPECT_EQ(other->mCalls.size(), hurt ? 1u : 0u);
            Discard(bullet);
            delete other;
        }
    }
}

// The hero standing beside a kickable bullet on the floor is taller than
// it and is not hurt; beside a plain one it is.
TEST_F(BulletTest, TheHeroBesideAKickableBulletOnTheFloorIsNotHurt)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, kLineSolid}});
    AddHero(0.0f, 0.0f);
    StartLevel();
    FinishRespawn();
    for (const bool kickable : {true, false}) {
        SCOPED_TRACE(kickable ? "kickable" : "plain");
        mContext->mMaxHealth = 5.0f;
        mContext->mHealth = 5.0f;
        mHero->mInvulnerableTicks = 0;
        cBullet* bullet = Launch(kickable ? 0x280 : 0x080, 8, -8, 0, 0);
        ASSERT_NE(bullet, nullptr);
        Tick(1);
        Tick(2);
        EXPECT_EQ(mContext->mHealth, kickable ? 5.0f : 4.0f);
        Discard(bullet);
    }
}

// The hero's kick reaches a real bullet: a falling kickable one beside the
// hero takes 0x010 with the masks it implies, full restitution and the
// kick's decay, and flies off away from the hero and up.
TEST_F(BulletTest, TheHeroKicksAFallingKickableBullet)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, kLineSolid}});
    AddHero(0.0f, 0.0f);
    StartLevel();
    FinishRespawn();
    mContext->mMaxHealth = 5.0f;
    mContext->mHealth = 5.0f;
    cBullet* bullet = Launch(kBulletKickable | kBulletDecay, 12, -20, 0, 0);
    ASSERT_NE(bullet, nullptr);
    bullet->mAcceleration[1] = 0.3f;
    bullet->mRestitution = 0.5f;
    Tick(1);  // joins
    Tick(1);
    EXPECT_EQ(bullet->mMode, kBulletKickable | kBulletDecay | kBulletLeaveView);
    EXPECT_EQ(bullet->mTouchMask, 4);
    EXPECT_EQ(bullet->mResponseMask, 0);
    EXPECT_EQ(bullet->mRestitution, 1.0f);
    EXPECT_EQ(bullet->mRestitutionDecay, 0.7f);
    EXPECT_GT(bullet->mVelocity[0], 0.0f);
    EXPECT_LT(bullet->mVelocity[1], 0.0f);
    EXPECT_EQ(mContext->mHealth, 5.0f);  // taller than the bullet: spared
}

// With 0x010 a bullet is switched off on the first update whose box (where
// it is then) no longer overlaps the view, and it falls through the floor
// without meeting it.
TEST_F(BulletTest, ABulletWith0x010VanishesOnLeavingTheView)
{
    SetLines({{-1000, 0, 1000, 0, kLineSolid}});
    Start();
    const float right = mLevel->mView[2];
    ASSERT_EQ(right, 400.0f);
    cBullet* bullet = Launch(kBulletLeaveView, 350, -100, 10, 0);
    ASSERT_NE(bullet, nullptr);
    bullet->mLingerLimit = 100;  // the active area alone would keep it
    Tick(1);
    int tick = 0;
    while (InLevel(bullet) && tick < 100) {
        const bool outside = bullet->mPosition[0] - 6.0f >= right;
        Tick(1);
        ++tick;
        EXPECT_EQ(InLevel(bullet), !outside);
    }
    // Joined at x 350; updates see 350, 360, ... 400, 410: the box's left
    // edge reaches the view's right edge at x 406, first seen at 410.
    EXPECT_EQ(tick, 7);

    cBullet* falling = Launch(kBulletLeaveView, 0, -20, 0, 5);
    ASSERT_NE(falling, nullptr);
    Tick(1);
    Tick(10);
    ASSERT_TRUE(InLevel(falling));
    EXPECT_EQ(falling->mPosition[1], 30.0f);  // through the floor
    EXPECT_EQ(falling->mContactCount, 0);
    EXPECT_EQ(falling->mRestitution, 1.0f);
}

// Leaving the active area switches a bullet off unless it has 0x080; with
// it the bullet sleeps where it is, neither updated nor removed, and wakes
// there when the view comes back.
TEST_F(BulletTest, ABulletWith0x080SurvivesDeactivation)
{
    Start();
    cBullet* keeper = Launch(kBulletKeepInactive, 300, 0, 0, 0);
    cBullet* plain = Launch(0, 300, 40, 0, 0);
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(plain, nullptr);
    Tick(1);
    keeper->mVelocity[0] = 1.0f;
    Tick(1);
    EXPECT_EQ(keeper->mPosition[0], 301.0f);
    MoveView(2000.0f, 0.0f);
    Tick(1);
    EXPECT_FALSE(InLevel(plain));
    ASSERT_TRUE(InLevel(keeper));
    EXPECT_EQ(keeper->mState & (kStateEnabled | kStateActive), kStateEnabled);
    Tick(20);
    EXPECT_EQ(keeper->mPosition[0], 301.0f);
    const uint32_t age = keeper->mAge;
    MoveView(0.0f, 0.0f);
    Tick(1);
    EXPECT_EQ(keeper->mState & (kStateEnabled | kStateActive), kStateEnabled | kStateActive);
    EXPECT_EQ(keeper->mPosition[0], 302.0f);  // where it slept, not where it started
    EXPECT_EQ(keeper->mAge, age);
}

// Launched from inside the ground with 0x020 | 0x040, a bullet passes
// through the lines and starts colliding on the first update at which the
// swept test finds its box clear; then it has masks 102 and 98 even with
// 0x010. Without 0x040, or with a box of no size, it never starts.
TEST_F(BulletTest, ABulletInsideTheGroundCollidesOnceItsBoxIsClear)
{
    SetLines({{-1000, 0, 1000, 0, kLineSolid}});
    Start();
    struct Case {
        uint16_t mode;
        float scale;
        int clearOn;  // update tick; 0 never
    };
    // Box bottom at +5 rising by 3 a tick: 5, 2, -1: clear on the third.
    const Case cases[] = {
        {0x0A0 | kBulletClearTest, 1.0f, 3},
        {0x0B0 | kBulletClearTest, 1.0f, 3},
        {0x0A0, 1.0f, 0},
        {0x0A0 | kBulletClearTest, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " scale " + std::to_string(c.scale));
        cBullet* bullet = Launch(c.mode, 0, -3, 0, -3);
        ASSERT_NE(bullet, nullptr);
        const float scale[2] = {c.scale, c.scale};
        bullet->SetScale(scale);
        Tick(1);
        for (int tick = 1; tick <= 6; ++tick) {
            Tick(1);
            const bool clear = c.clearOn != 0 && tick >= c.clearOn;
            EXPECT_EQ((bullet->mMode & kBulletPassLines) == 0, clear) << "tick " << tick;
            EXPECT_EQ(bullet->mTouchMask, clear ? 102 : 4) << "tick " << tick;
            EXPECT_EQ(bullet->mResponseMask, clear ? 98 : 0) << "tick " << tick;
        }
        Discard(bullet);
    }
    // Passing through: moving down through the floor meets nothing.
    cBullet* sinking = Launch(0x0A0, 0, -20, 0, 4);
    ASSERT_NE(sinking, nullptr);
    Tick(1);
    Tick(10);
    EXPECT_EQ(sinking->mPosition[1], 20.0f);
    EXPECT_EQ(sinking->mRestitution, 1.0f);
}

TEST_F(BulletTest, TheSpeedLimitScalesTheVelocityDownOnlyWhenSet)
{
    struct Case {
        float maxSpeed;
        float velocity[2];
        float expected[2];
    };
    const Case cases[] = {
        {-1.0f, {6, 8}, {6, 8}},  {0.0f, {6, 8}, {6, 8}},   {5.0f, {6, 8}, {3, 4}},
        {10.0f, {6, 8}, {6, 8}},  {20.0f, {6, 8}, {6, 8}},  {2.5f, {0, -30}, {0, -2.5f}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.maxSpeed));
        cBullet* bullet = Launch(0x080, 0, 0, c.velocity[0], c.velocity[1]);
        ASSERT_NE(bullet, nullptr);
        bullet->SetMaximumSpeed(c.maxSpeed);
        Tick(1);  // joins
        bullet->Update();
        EXPECT_FLOAT_EQ(bullet->mVelocity[0], c.expected[0]);
        EXPECT_FLOAT_EQ(bullet->mVelocity[1], c.expected[1]);
        Discard(bullet);
    }
}

// The first cel row of the picture as the bullet's template cuts it, over
// its box turned by the spin about the position; the cached image keeps
// its own rows.
TEST_F(BulletTest, ABulletDrawsTheTopCelOfItsTemplateTurnedByItsSpin)
{
    Start();
    cBullet* bullet = Launch(0x080, 100, 50, 0, 0);
    ASSERT_NE(bullet, nullptr);
    bullet->mProto->mFrameCount = 4;
    Tick(1);
    ResetCameraGlobals();  // the screen is the world
    for (const float spin : {0.0f, 90.0f}) {
        SCOPED_TRACE("spin " + std::to_string(spin));
        bullet->mSpin = spin;
        LevelFrame frame;
        bullet->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const auto& vertices = frame.mTarget.mQuads[0].vertices;
        ASSERT_FALSE(vertices.empty());
        float min[3] = {1e9f, 1e9f, 1e9f};
        float max[3] = {-1e9f, -1e9f, -1e9f};
        for (const auto& v : vertices) {
            const float values[3] = {v.mX, v.mY, v.mV};
            for (int k = 0; k < 3; ++k) {
                min[k] = std::min(min[k], values[k]);
                max[k] = std::max(max[k], values[k]);
            }
        }
        // 12 x 16 unturned; a quarter turn stands it 16 wide and 12 high.
        const float half[2] = {spin == 0.0f ? 6.0f : 8.0f, spin == 0.0f ? 8.0f : 6.0f};
        EXPECT_NEAR(min[0], 100.0f - half[0], 0.001f);
        EXPECT_NEAR(max[0], 100.0f + half[0], 0.001f);
        EXPECT_NEAR(min[1], 50.0f - half[1], 0.001f);
        EXPECT_NEAR(max[1], 50.0f + half[1], 0.001f);
        EXPECT_NEAR(min[2], 0.0f, 0.0001f);
        EXPECT_NEAR(max[2], 0.25f, 0.0001f);
    }
    EXPECT_EQ(bullet->mProto->mImage->mNumRows, 1);
}

// A launcher's emitter travels with the bullet: each update moves it to
// where the bullet is and steps it into the level's system.
TEST_F(BulletTest, TheEmitterFollowsTheBullet)
{
    Start();
    cBullet* bullet = Launch(0x080, 20, 30, 5, 0);
    ASSERT_NE(bullet, nullptr);
    cParticleEmitter* emitter = bullet->AddEmitter();
    ASSERT_NE(emitter, nullptr);
    cEmitterShape point;
    point.s1 = 20.0f;
    point.s2 = 30.0f;
    const cEmitterShape still;
    ASSERT_TRUE(emitter->Start(-1, point, still, 100.0f, FindParticleType(ParticleName::Dust), 500, 0, 0));
    emitter->mOwner = mLevel->mParticles.get();
    Tick(1);  // joins
    for (int tick = 1; tick <= 5; ++tick) {
        const float at[2] = {bullet->mPosition[0], bullet->mPosition[1]};
        Tick(1);
        EXPECT_EQ(emitter->mPosition[0], at[0]);
        EXPECT_EQ(emitter->mPosition[1], at[1]);
        EXPECT_EQ(emitter->mClock, 10 * tick);
    }
    EXPECT_EQ(emitter->mEmitted, 5);  // 100 a second for 50 ms
    int32_t live = 0;
    for (const cParticle* p = mLevel->mParticles->mHead; p != nullptr; p = p->next) {
        ++live;
        EXPECT_GE(p->x, 20.0f);
        EXPECT_LE(p->x, 45.0f);
    }
    EXPECT_EQ(live, 5);
}

// The loop keeps one variant of the named sound, chosen with gRandomSeed;
// an unknown or empty name leaves it empty. Without a sound manager
// nothing plays.
TEST_F(BulletTest, StartLoopSoundKeepsOneVariantOfTheName)
{
    gSoundTable = new cSoundTable();
    for (const char* name : {"FALL_A", "FALL_B", "BOMB_FALL"}) {
        gSoundTable->mEntries.push_back(std::make_unique<cSoundEntry>());
        gSoundTable->mEntries.back()->mName = name;
    }
    cSoundEntry* variants[2] = {gSoundTable->Find("FALL_A"), gSoundTable->Find("FALL_B")};
    gSoundTable->Find("BOMB_FALL")->mVariants = {variants[0], variants[1]};
    Start();
    struct Case {
        const char* name;
        uint32_t seed;
    };
    const Case cases[] = {{"BOMB_FALL", kRandomSeedStart}, {"BOMB_FALL", 1u}, {"BOMB_FALL", 7u},
                          {"FALL_B", 1u},                   {"NO_SUCH", 1u},   {"", 1u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("name ") + c.name + " seed " + std::to_string(c.seed));
        cBullet* bullet = Launch(0, 0, 0, 0, 0);
        ASSERT_NE(bullet, nullptr);
        gRandomSeed.state = c.seed;
        cRandomSeed copy = gRandomSeed;
        cSoundEntry* expected = nullptr;
        if (std::string(c.name) == "BOMB_FALL")
            expected = variants[copy.NextInt(2)];
        else if (std::string(c.name) == "FALL_B")
            expected = variants[1];
        bullet->StartLoopSound(c.name);
        EXPECT_EQ(bullet->mLoopSound.mEntry, expected);
        EXPECT_FALSE(bullet->mLoopSound.IsPlaying());
        Discard(bullet);
    }
}

} // namespace
