/*
 * Tests the particle emitters and the sound that SpawnBombExplosion starts for an object, and the
 * lasting smoke of cEffectSource. The explosion tests hand a fixed object to a particle system and
 * read its emitter pool directly, comparing it slot by slot with a table of expected shapes, rates
 * and lifetimes. The sound test puts a recording sound manager into the application and looks at
 * the ids it was asked to play. Particle types live in globals, so the fixtures reset the globals
 * and build the types before anything is spawned, and reset the globals again afterwards.
 */
#include "world/effects/BombExplosion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/Random.h"
#include "media/sound/SoundManager.h"
#include "tests/core/AppFixture.h"
#include "world/objects/Dynamic.h"
#include "world/effects/EffectSource.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/SinCos.h"
#include "world/SoundTable.h"
#include "world/WorldGlobals.h"

namespace {

class BombExplosionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorldGlobals();
        BuildSinCosTables();
        // A fixed seed makes the random draws the same on every run; TearDown puts the seed back
        // to 0 for the tests that follow.
        Zest::SeedRandom(5);
        CreateParticleTypes(nullptr);
        // Gives the pool 250 emitters, the number AFullPoolHandsItsFirstEmitterOver has to use up.
        mSystem.Init(250, 5000);
        // Position (100, 200), a 30 x 40 box above it: box centre (100, 180),
        // diagonal 50.
        mObject.mPosition[0] = 100;
        mObject.mPosition[1] = 200;
        mObject.mBoxOffset[0] = -15;
        mObject.mBoxOffset[1] = -40;
        mObject.mSize[0] = 30;
        mObject.mSize[1] = 40;
    }
    void TearDown() override
    {
        ResetWorldGlobals();
        Zest::SeedRandom(0);
    }

    // Walks the pool by index, so the result is in slot order. The pointers lead into mSystem
    // itself, which lets a test check the slot as well as the contents.
    std::vector<const cParticleEmitter*> Running() const
    {
        std::vector<const cParticleEmitter*> out;
        for (int32_t i = 0; i < mSystem.mEmitterCount; ++i)
            if (mSystem.mEmitters[i].IsActive())
                out.push_back(&mSystem.mEmitters[i]);
        return out;
    }

    cParticleSystem mSystem;
    cDynamic mObject;
};

struct Shape {
    int32_t type;
    float x, y;    // centre or point
    float r0, r1;  // ring radii, smaller first
    float sx, sy;  // ring scales
};

Shape RingAt(float x, float y, float r0, float r1, float sx = 1, float sy = 1)
{
    return Shape{kShapeRing, x, y, r0, r1, sx, sy};
}
// The zeros are placeholders: ExpectShape compares radii and scales for rings and leaves them out
// for points.
Shape PointAt(float x, float y)
{
    return Shape{kShapePoint, x, y, 0, 0, 0, 0};
}

// One row of the expectation table. The entries are indices into gParticleTypes, in the order the
// emitter must hold them. With duration 0 the rate is the size of a single burst: the wood row
// with rate 30 yields 30 pieces in one update.
struct ExpectedEmitter {
    int32_t duration;
    Shape position;
    Shape velocity;
    float rate;
    std::vector<int> entries;
    int32_t lifetimeMin, lifetimeRange;
};

struct KindCase {
    uint8_t kind;
    std::vector<ExpectedEmitter> emitters;
};

// Serves position and velocity shapes alike, since both are a cEmitterShape. For a ring, s10 holds
// the smaller radius and s9 the larger one, the reverse of what the field numbers suggest.
void ExpectShape(const cEmitterShape& shape, const Shape& expected)
{
    EXPECT_EQ(shape.type, expected.type);
    EXPECT_FLOAT_EQ(shape.s1, expected.x);
    EXPECT_FLOAT_EQ(shape.s2, expected.y);
    if (expected.type == kShapeRing) {
        EXPECT_FLOAT_EQ(shape.s10, expected.r0);
        EXPECT_FLOAT_EQ(shape.s9, expected.r1);
        EXPECT_FLOAT_EQ(shape.s5, expected.sx);
        EXPECT_FLOAT_EQ(shape.s6, expected.sy);
    }
}

// What each explosion kind emits for the object of the fixture:
// P = (100, 200), B = (100, 180), D = 50.
const std::vector<ExpectedEmitter> kWood = {
    {0, RingAt(100, 180, 0, 25), RingAt(0, -2, 1, 2), 30, {21, 22, 23}, 700, 500},
    {200, RingAt(100, 180, 0, 12.5f), RingAt(0, -1, 0, 1), 200, {24}, 500, 250},
};

// The numbers follow from the fixture's object. The box of 30 x 40 has the diagonal 50, so the
// radii 25 and 12.5 are a half and a quarter of it. Other kinds are placed from the object's
// position instead: y = 264 is 200 + 64 and y = 232 is 200 + 32. Kinds 3, 0, 11 and 255 are listed
// with no emitters, so they must start nothing.
std::vector<KindCase> KindCases()
{
    std::vector<ExpectedEmitter> bomb = {
        {120, RingAt(100, 200, 0, 8), RingAt(0, -1.1f, 0, 1), 30, {34}, 800, 200},
        {200, RingAt(100, 200, 0, 8), RingAt(0, -1.1f, 0, 1), 30, {32}, 800, 200},
        {120, RingAt(100, 200, 0, 32), RingAt(0, 0, 1, 3), 200, {33}, 800, 200},
        {0, PointAt(100, 200), PointAt(0, 0), 1, {31}, 200, 0},
    };
    // The bomb's own four emitters come first and the two of the wood burst after them, six in
    // all. The order matters because the test matches rows to pool slots by index.
    bomb.insert(bomb.end(), kWood.begin(), kWood.end());
    return {
        {1, kWood},
        {2,
         {
             {0, RingAt(100, 180, 0, 25), RingAt(0, -2, 1, 2), 20, {14, 15, 16, 17, 18}, 700, 500},
             {200, RingAt(100, 180, 0, 12.5f), RingAt(0, -1, 0, 1), 100, {19}, 500, 250},
             {200, RingAt(100, 180, 0, 12.5f), RingAt(0, -1, 0, 1), 50, {20}, 500, 250},
         }},
        {3, {}},
        {4, bomb},
        {5,
         {
             {120, RingAt(100, 200, 0, 8), RingAt(0, -1.1f, 0, 1), 15, {69}, 300, 250},
             {120, RingAt(100, 200, 0, 32), RingAt(0, -2, 0, 1.5f), 200, {68}, 250, 250},
         }},
        {6,
         {
             {100, RingAt(100, 264, 0, 16), RingAt(0, -0.25f, 0, 0.5f), 10, {71}, 500, 500},
             {120, RingAt(100, 264, 0, 32), RingAt(0, -1, 0, 1), 200, {70}, 250, 250},
         }},
        {7,
         {
             {100, RingAt(100, 232, 0, 16), RingAt(-0.2f, -0.25f, 0, 0.5f), 10, {75}, 500, 500},
             {100, RingAt(100, 232, 0, 16), RingAt(0.2f, -0.25f, 0, 0.5f), 10, {76}, 500, 500},
             {120, RingAt(100, 232, 0, 32), RingAt(0, -1, 0, 1), 200, {74}, 250, 250},
         }},
        {8,
         {
             {100, RingAt(100, 200, 0, 16), RingAt(-0.2f, -0.25f, 0, 0.5f), 10, {72}, 500, 500},
             {100, RingAt(100, 200, 0, 16), RingAt(0.2f, -0.25f, 0, 0.5f), 10, {73}, 500, 500},
         }},
        {9, {{0, RingAt(100, 232, 0, 8), RingAt(0, -2.5f, 0, 1.5f, 0.5f, 1), 10, {77}, 400, 200}}},
        {10, {{100, RingAt(100, 232, 0, 8), RingAt(0, -2.5f, 0, 1.5f, 0.5f, 1), 40, {80}, 400, 200}}},
        {0, {}},
        {11, {}},
        {255, {}},
    };
}

TEST_F(BombExplosionTest, EachKindStartsItsEmittersInOrder)
{
    for (const KindCase& c : KindCases()) {
        // The cast makes the kind print as a number in a failure message; a uint8_t would be
        // printed as a character.
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Empties the pool, so that the emitters of this kind start at slot 0 again instead of
        // behind those of the kind before.
        mSystem.Clear();
        SpawnBombExplosion(c.kind, &mObject, &mSystem);
        std::vector<const cParticleEmitter*> running = Running();
        // An assertion rather than an expectation, because the loop below uses the same index for
        // both lists. A mismatch ends the whole test, so later kinds are not looked at.
        ASSERT_EQ(running.size(), c.emitters.size());
        for (size_t i = 0; i < running.size(); ++i) {
            SCOPED_TRACE(i);
            const cParticleEmitter& e = *running[i];
            const ExpectedEmitter& want = c.emitters[i];
            // Taken from the front of the pool, one after the other.
            EXPECT_EQ(&e, &mSystem.mEmitters[i]);
            EXPECT_EQ(e.mDuration, want.duration);
            EXPECT_EQ(e.mDelay, 0);
            ExpectShape(e.mPositionShape, want.position);
            ExpectShape(e.mVelocityShape, want.velocity);
            EXPECT_FLOAT_EQ(e.mRate, want.rate);
            EXPECT_EQ(e.mLifetimeMin, want.lifetimeMin);
            EXPECT_EQ(e.mLifetimeRange, want.lifetimeRange);
            // Guards the inner loop in the same way: the lengths must agree before the types are
            // compared by index.
            ASSERT_EQ(e.mTypeCount, static_cast<int32_t>(want.entries.size()));
            for (size_t t = 0; t < want.entries.size(); ++t)
                EXPECT_EQ(e.mTypes[t], gParticleTypes[want.entries[t]]);
        }
    }
}

TEST_F(BombExplosionTest, WoodBurstsThirtyPiecesWithinHalfTheDiagonalOfTheBoxCentre)
{
    SpawnBombExplosion(kExplosionWood, &mObject, &mSystem);
    // One update is enough, as the burst has duration 0 and lets out its whole rate at once.
    mSystem.Update();
    int wood = 0;
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next) {
        // The wood explosion also starts an emitter of type 24, whose particles share the list and
        // must not be counted.
        if (p->type != gParticleTypes[21] && p->type != gParticleTypes[22] && p->type != gParticleTypes[23])
            continue;
        ++wood;
        // The limit is half the diagonal, 50 / 2 = 25; the small addition allows for rounding in
        // the float positions.
        EXPECT_LE(std::hypot(p->x - 100.0f, p->y - 180.0f), 25.0f + 1e-3f);
    }
    EXPECT_EQ(wood, 30);
}

TEST_F(BombExplosionTest, AFullPoolHandsItsFirstEmitterOver)
{
    // Kind 9 of the table, with entry 77, starts a single emitter, so one call for each slot fills
    // the pool exactly.
    for (int32_t i = 0; i < mSystem.mEmitterCount; ++i)
        SpawnBombExplosion(kExplosionGreen, &mObject, &mSystem);
    EXPECT_EQ(Running().size(), 250u);
    // A puff starts two emitters, entry 72 and then entry 73. With no slot free, both land in slot
    // 0 and 73 is what remains.
    SpawnBombExplosion(kExplosionPuff, &mObject, &mSystem);
    // Both puffs took the first emitter, the second start replacing the first.
    EXPECT_EQ(mSystem.mEmitters[0].mTypes[0], gParticleTypes[73]);
    // Slot 1 still holds the entry from the filling loop, which shows that the second emitter did
    // not move on to the next slot.
    EXPECT_EQ(mSystem.mEmitters[1].mTypes[0], gParticleTypes[77]);
}

// Leaving out the object, the system or the particle types must each make the call do nothing. The
// types are deleted last, since the first two checks need them present to prove that the null
// argument is what stops the call.
TEST_F(BombExplosionTest, WithoutObjectSystemOrBuiltTypesNothingRuns)
{
    SpawnBombExplosion(kExplosionWood, nullptr, &mSystem);
    SpawnBombExplosion(kExplosionWood, &mObject, nullptr);
    EXPECT_TRUE(Running().empty());
    DeleteParticleTypes();
    SpawnBombExplosion(kExplosionBomb, &mObject, &mSystem);
    EXPECT_TRUE(Running().empty());
}

// --- the bomb's sound ---------------------------------------------------------

// Counts the instances made and the plays of each sound id.
class CountingSoundManager : public Zest::SoundManager {
public:
    // A silent sound that reports its id to the manager when played. It keeps a plain pointer to
    // the manager, which therefore has to outlive a call to Play.
    class Instance : public Zest::SoundInstance {
    public:
        Instance(CountingSoundManager* owner, int id) : mOwner(owner), mId(id) {}
        void Release() override {}
        void SetBaseVolume(double) override {}
        void SetBasePan(int) override {}
        void AdjustPitch(double) override {}
        void SetVolume(double) override {}
        void SetPan(int) override {}
        bool Play(bool, bool) override
        {
            mOwner->mPlays.push_back(mId);
            return true;
        }
        void Stop() override {}
        bool IsPlaying() override { return false; }
        bool IsReleased() override { return false; }
        double GetVolume() override { return 1.0; }

    private:
        CountingSoundManager* mOwner;
        int mId;
    };

    CountingSoundManager() : Zest::SoundManager(nullptr, false) {}
    // Passes the id on unchanged, so what ends up in mPlays is the mSound value of the table entry
    // that was used.
    std::shared_ptr<Zest::SoundInstance> CreateInstance(int id) override
    {
        return std::make_shared<Instance>(this, id);
    }

    std::vector<int> mPlays;
};

class BombSoundTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetWorldGlobals();
        CreateParticleTypes(nullptr);
        mApp = std::make_unique<Zest::ZestAppBase>();
        mSounds = new CountingSoundManager();
        mApp->mSoundManager = mSounds;
        gSoundTable = new cSoundTable();
        auto entry = std::make_unique<cSoundEntry>();
        // The table ties this name to sound id 7, the number the test later expects in mPlays. The
        // spelling is part of the key and has to stay as it is.
        entry->mName = "BOMB_EXPLOSON_1";
        entry->mSound = 7;
        gSoundTable->mEntries.push_back(std::move(entry));
        mSystem.Init(250, 5000);
        // The sound case needs an object that belongs to a level, which the emitter tests do
        // without.
        mObject.mLevel = &mLevel;
        mObject.mPosition[0] = mLevel.mCameraCentre[0];  // where the listener is
        mObject.mPosition[1] = mLevel.mCameraCentre[1];
    }
    void TearDown() override
    {
        ResetWorldGlobals();
        // Destroying the application also destroys the sound manager, so mSounds must not be used
        // after this line.
        mApp.reset();
        AppTest::TearDown();
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    CountingSoundManager* mSounds = nullptr;  // owned by the application
    cLevel mLevel;
    cParticleSystem mSystem;
    cDynamic mObject;
};

TEST_F(BombSoundTest, OnlyTheBombPlaysItsSoundAndOnlyOnce)
{
    // Kind 4, the bomb, is left out here. The pool is not cleared between calls and need not be:
    // these kinds start 16 emitters and the bomb 6 more, far below 250.
    for (uint8_t kind : {1, 2, 3, 5, 6, 7, 8, 9, 10})
        SpawnBombExplosion(kind, &mObject, &mSystem);
    EXPECT_TRUE(mSounds->mPlays.empty());
    SpawnBombExplosion(kExplosionBomb, &mObject, &mSystem);
    // The braces make a list with the single element 7, so this checks the id and the number of
    // plays together.
    EXPECT_EQ(mSounds->mPlays, std::vector<int>{7});
}

// --- the effect source -------------------------------------------------------

class EffectSourceTest : public BombExplosionTest {
protected:
    void SetUp() override
    {
        BombExplosionTest::SetUp();
        mLevel = std::make_unique<cLevel>();
        mSource.reset(static_cast<cEffectSource*>(CreateObjectByType(cEffectSource::kTypeId)));
        // The source gets a plain pointer to the level, which the fixture owns; this is why
        // TearDown destroys the source first.
        mSource->mLevel = mLevel.get();
        mSource->mPosition[0] = 300;
        mSource->mPosition[1] = 400;
        // The centre follows from position, offset and half the size: 300 - 20 + 20 = 300 and 400
        // - 10 + 30 = 420.
        mSource->mCollisionOffset[0] = -20;
        mSource->mCollisionOffset[1] = -10;
        mSource->mCollisionSize[0] = 40;
        mSource->mCollisionSize[1] = 60;  // centre (300, 420)
    }
    void TearDown() override
    {
        mSource.reset();
        mLevel.reset();
        BombExplosionTest::TearDown();
    }

    int LevelParticles() const
    {
        int count = 0;
        for (const cParticle* p = mLevel->mParticles->mHead; p != nullptr; p = p->next)
            ++count;
        return count;
    }

    std::unique_ptr<cLevel> mLevel;
    std::unique_ptr<cEffectSource> mSource;
};

TEST_F(EffectSourceTest, TheFactoryMakesOneThatIsOffUntilItsPropertySaysOtherwise)
{
    ASSERT_NE(dynamic_cast<cEffectSource*>(mSource.get()), nullptr);
    EXPECT_EQ(mSource->mOff, 1);
    mSource->Init();
    for (int i = 0; i < 10; ++i)
        mSource->Update();
    EXPECT_EQ(mSource->mEmitterCount, 0);
    EXPECT_EQ(LevelParticles(), 0);

    // The record is a single byte of value 0. Reading it as property 145 has to turn mOff from 1
    // to 0.
    uint8_t record[1] = {0};
    cPropertyStream stream(record, 1);
    EXPECT_TRUE(mSource->TransferProperty(145, true, false, stream, kPropUInt8));
    EXPECT_EQ(mSource->mOff, 0);
}

TEST_F(EffectSourceTest, SwitchedOnItSmokesFromItsFirstUpdateForEver)
{
    mSource->mOff = 0;
    mSource->Init();
    ASSERT_EQ(mSource->mEmitterCount, 2);
    // Both bands share the box centre (300, 420) and the vertical scale 0.3; the second reaches
    // twice as far out.
    const Shape bands[2] = {RingAt(300, 420, 0, 32, 1, 0.3f), RingAt(300, 420, 0, 64, 1, 0.3f)};
    const float speeds[2] = {-1.5f, -2.0f};
    const float rates[2] = {50, 20};
    const int entries[2] = {65, 66};
    const int32_t lives[2][2] = {{500, 500}, {1000, 1000}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const cParticleEmitter& e = mSource->mEmitters[i];
        EXPECT_TRUE(e.IsActive());
        // A negative duration marks an emitter without an end, which the checks after 100 steps
        // confirm.
        EXPECT_LT(e.mDuration, 0);
        ExpectShape(e.mPositionShape, bands[i]);
        EXPECT_EQ(e.mVelocityShape.type, kShapeLine);
        EXPECT_FLOAT_EQ(e.mVelocityShape.s1, 0);
        EXPECT_FLOAT_EQ(e.mVelocityShape.s2, 0);
        EXPECT_FLOAT_EQ(e.mVelocityShape.s3, 0);
        EXPECT_FLOAT_EQ(e.mVelocityShape.s4, speeds[i]);
        EXPECT_FLOAT_EQ(e.mRate, rates[i]);
        EXPECT_EQ(e.mTypes[0], gParticleTypes[entries[i]]);
        EXPECT_EQ(e.mLifetimeMin, lives[i][0]);
        EXPECT_EQ(e.mLifetimeRange, lives[i][1]);
        // The emitter sits in the source, but its owner is the level's particle system, where
        // LevelParticles finds what it sends out.
        EXPECT_EQ(e.mOwner, mLevel->mParticles.get());
    }
    EXPECT_FALSE(mSource->mEmitters[2].IsActive());

    // 50 and 20 a second: nearest(0.5) and nearest(0.2) are 0 after one step,
    // after ten steps 5 + 2, after 100 steps 50 + 20; the level keeps them.
    mSource->Update();
    EXPECT_EQ(LevelParticles(), 0);
    for (int i = 1; i < 10; ++i)
        mSource->Update();
    EXPECT_EQ(LevelParticles(), 7);
    for (int i = 10; i < 100; ++i)
        mSource->Update();
    // Adds up what the emitters have sent out instead of counting the level's list, so the sum
    // does not depend on which particles are still alive.
    EXPECT_EQ(mSource->mEmitters[0].mEmitted + mSource->mEmitters[1].mEmitted, 70);
    EXPECT_TRUE(mSource->mEmitters[0].IsActive());
    EXPECT_TRUE(mSource->mEmitters[1].IsActive());
}

} // namespace
