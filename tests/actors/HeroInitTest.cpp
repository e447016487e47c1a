// The hero as the factory makes it and as Init and Reset leave it.
#include <string>

#include "actors/ParticleNames.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/ObjectFlags.h"

namespace {

using actortest::LevelTest;

using HeroInitTest = LevelTest;

// Checks a hero at three stages: fresh from the factory, after a level start with known hero data,
// and after starts in different water settings. The tests write the hero data first, then place
// the hero and start the level, and read the fields straight after without running a tick. The
// table-driven tests rebuild the fixture for each row, so no level state carries over from one
// case to the next.
TEST_F(HeroInitTest, TheFactoryMakesAHeroForType1001)
{
    cDynamic* object = CreateObjectByType(cHero::kTypeId);
    EXPECT_NE(dynamic_cast<cHero*>(object), nullptr);
    EXPECT_EQ(dynamic_cast<cHero*>(object)->mMass, 2.0f);
    // No level has started yet, so the keyboard mode is already on before Init runs.
    EXPECT_EQ(dynamic_cast<cHero*>(object)->mControls.keyboardMode, 1);
    // The object was never added to a level, so the test frees it itself.
    delete object;
}

TEST_F(HeroInitTest, InitSetsTheHerosClassMasksFlagsAndAnimations)
{
    actortest::HeroData data;
    data.frames[kHeroAnimBrake] = 0;  // a section without an image
    WriteHeroData(data);
    cHero* hero = AddHero(10.0f, -5.0f);
    StartLevel();
    EXPECT_EQ(hero->mClassWord, 1);
    EXPECT_EQ(hero->mTouchMask, 0xFFFF);
    EXPECT_EQ(hero->mResponseMask, 0x0B72);
    EXPECT_EQ(hero->mProto->mType, cHero::kTypeId);
    // Masking leaves the higher bits free: 0x1F would pass, 0x0E would fail because bit 0 is
    // clear.
    EXPECT_EQ(hero->mProto->mFlags & 0xF, 0xF);
    EXPECT_EQ(hero->mState & (kStateEnabled | kStateActive), kStateEnabled | kStateActive);
    EXPECT_EQ(hero->mBoxFromFrame, 0);
    EXPECT_EQ(hero->mAnimations, hero->mHeroAnimations);
    EXPECT_EQ(hero->mAnimationCount, kHeroAnimCount);
    for (int k = 0; k < kHeroAnimCount; ++k) {
        SCOPED_TRACE(kHeroAnimSections[k]);
        // Both sides are booleans, so this checks two ways: the brake section with 0 frames must
        // have no image, and a section with frames must have one.
        EXPECT_EQ(hero->mHeroAnimations[k].image == nullptr, data.frames[k] == 0);
        if (data.frames[k] > 0) {
            EXPECT_EQ(hero->mHeroAnimations[k].frames, data.frames[k]);
            EXPECT_EQ(hero->mHeroAnimations[k].time, data.frames[k]);
        }
    }
    EXPECT_NE(hero->mShadowImage, nullptr);
    EXPECT_NE(hero->mWaveImage, nullptr);
    EXPECT_EQ(hero->mPeriodicSounds[kHeroSoundRun].mName, "HERO_RUN");
    EXPECT_EQ(hero->mPeriodicSounds[kHeroSoundClimb].mName, "HERO_CLIME");
    // The camera frames the stand box; the respawn point is where it was
    // placed.
    int16_t box[4];
    hero->GetHeroBox(box);
    EXPECT_EQ(box[0], data.box[0]);
    EXPECT_EQ(box[1], data.box[1]);
    EXPECT_EQ(box[2], data.box[2]);
    EXPECT_EQ(box[3], data.box[3]);
    EXPECT_EQ(hero->mStartPosition[0], 10.0f);
    EXPECT_EQ(hero->mStartPosition[1], -5.0f);
    // The context keeps the hero as its base class, so the cast makes both sides the same pointer
    // type.
    EXPECT_EQ(mContext->mHero, static_cast<cLevelHero*>(hero));
}

// One row of settings and the types expected from them. The group applies only to the two dust
// types; bubble and spark are looked up without one.
struct EmitterCase {
    uint8_t world;
    uint8_t levelFlags;
    ParticleName walkDust;
    int32_t group;
    ParticleName bubble;
    ParticleName spark;
};

TEST_F(HeroInitTest, TheNineEmittersTakeTheirTypesFromTheWorldAndTheWater)
{
    // Worlds 1 and 2 share dust group 1, world 3 has group 2, and worlds 0 and 4 fall to group 0.
    // The surface variants need both water bits: row 2 has only the first and row 4 only the
    // second, and both keep the plain types.
    const EmitterCase cases[] = {
        {0, 0, ParticleName::WalkDust, 0, ParticleName::BubbleBig, ParticleName::AttackSpark},
        {1, 0, ParticleName::WalkDust, 1, ParticleName::BubbleBig, ParticleName::AttackSpark},
        {2, kLevelWater, ParticleName::WalkDust, 1, ParticleName::BubbleBig, ParticleName::AttackSpark},
        {3, kLevelWater | kLevelWaterBelowZero, ParticleName::WalkDust, 2, ParticleName::SurfaceBubbleBig,
         ParticleName::SurfaceAttackSpark},
        {4, kLevelWaterBelowZero, ParticleName::WalkDust, 0, ParticleName::BubbleBig, ParticleName::AttackSpark},
    };
    for (const EmitterCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.world));
        // The framework sets the fixture up once per test, so each row tears it down and builds it
        // again. World and flags must then be set before the level starts, since the emitters take
        // their types at that point.
        TearDown();
        SetUp();
        WriteHeroData();
        mContext->mWorld = c.world;
        mLevel->mSettings.flags = c.levelFlags;
        cHero* hero = AddHero(0.0f, -100.0f);
        StartLevel();
        EXPECT_EQ(DustGroup(c.world), c.group);
        const cParticleEmitter* e = hero->mEmitters;
        for (int k = 0; k < kHeroEmitterCount; ++k) {
            EXPECT_TRUE(e[k].IsActive()) << k;
            EXPECT_LT(e[k].mDuration, 0) << k;
            EXPECT_EQ(e[k].mOwner, mLevel->mParticles.get()) << k;
            EXPECT_EQ(e[k].mLifetimeRange, 500) << k;
        }
        EXPECT_EQ(e[kHeroEmitRunDust].mTypes[0], FindParticleType(ParticleName::RunDust, c.group));
        EXPECT_EQ(e[kHeroEmitWalkDust].mTypes[0], FindParticleType(c.walkDust, c.group));
        EXPECT_EQ(e[kHeroEmitSwimBubbleBig].mTypes[0], FindParticleType(c.bubble));
        EXPECT_EQ(e[kHeroEmitAttackSpark].mTypes[0], FindParticleType(c.spark));
        EXPECT_EQ(e[kHeroEmitRunDust].mRate, 20.0f);
        EXPECT_EQ(e[kHeroEmitRunDust].mLifetimeMin, 1000);
        EXPECT_EQ(e[kHeroEmitRunDust].mVelocityShape.s2, -1.0f);
        EXPECT_EQ(e[kHeroEmitRunDust].mVelocityShape.s9, 0.5f);
        EXPECT_EQ(e[kHeroEmitWalkDust].mRate, 35.0f);
        EXPECT_EQ(e[kHeroEmitWalkDust].mLifetimeMin, 500);
        EXPECT_EQ(e[kHeroEmitWalkDust].mVelocityShape.s2, -0.5f);
        EXPECT_EQ(e[kHeroEmitWalkDust].mVelocityShape.s9, 0.25f);
        EXPECT_EQ(e[kHeroEmitIdleBubbleSmall].mRate, 5.0f);
        EXPECT_EQ(e[kHeroEmitAttackSpark].mRate, 100.0f);
    }
}

TEST_F(HeroInitTest, ResetStartsInWaterSwimmingWithFullAir)
{
    // The swimming value also decides the expected animation, the feet-in-water flag and the air.
    struct Case {
        const char* name;
        uint8_t flags;
        float y;
        uint8_t swimming;
    };
    // Y grows downwards and the surface lies at 0, so 50 is under water and -50 above it. With the
    // water bit alone the height does not matter: -50 still swims.
    const Case cases[] = {
        {"dry", 0, 50.0f, 0},
        {"water everywhere", kLevelWater, -50.0f, 1},
        {"below the surface", kLevelWater | kLevelWaterBelowZero, 50.0f, 1},
        {"above the surface", kLevelWater | kLevelWaterBelowZero, -50.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteHeroData();
        mLevel->mSettings.flags = c.flags;
        mContext->mMaxAir = 300.0f;
        cHero* hero = AddHero(0.0f, c.y);
        StartLevel();
        EXPECT_EQ(hero->mSwimming, c.swimming);
        EXPECT_EQ(hero->mAnimationIndex, c.swimming != 0 ? kHeroAnimSwimIdle : kHeroAnimStand);
        EXPECT_EQ(hero->mFeetInWater, c.swimming);
        // A swimming start fills the air to the maximum of 300 set above; a dry start leaves it at
        // 0.
        EXPECT_EQ(mContext->mAir, c.swimming != 0 ? 300.0f : 0.0f);
        EXPECT_EQ(hero->mAirCharging, 0);
        EXPECT_EQ(hero->mRespawning, 1);
        EXPECT_EQ(hero->mIdleDelay, 2000u);
    }
}

} // namespace
