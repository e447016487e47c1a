/*
 * Checks how emitters turn elapsed time into particles, how they move, and how they share the
 * system's pools. A system step advances the living particles by 10, removes those past their
 * lifetime, and only then runs the emitters, so freed slots can be refilled in the same step and
 * new particles start at age 0. Most tests start an emitter from the pool, adjust its public
 * fields, step the system and read the live list. Adjustments have to follow Start, which resets
 * nearly all of those fields.
 */
#include "world/particles/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/Random.h"
#include "world/particles/ParticleSystem.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

constexpr uint32_t kEmitterSeed = 77;
constexpr float kEmitterStill[2] = {0, 0};

// A point shape returns the same value for each sample, so positions and velocities built from it
// can be compared exactly in spite of the random generator.
cEmitterShape Point(float x, float y)
{
    cEmitterShape shape;
    shape.type = kShapePoint;
    shape.s1 = x;
    shape.s2 = y;
    return shape;
}

class ParticleEmitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorldGlobals();
        BuildSinCosTables();
        // A fixed seed makes the random choices repeat from run to run, which the tests on ranges,
        // clamping and type selection rely on.
        Zest::SeedRandom(kEmitterSeed);
        mSystem.Init(4, 100);
    }
    void TearDown() override
    {
        ResetWorldGlobals();
        Zest::SeedRandom(0);
    }

    // Walks the linked list instead of reading a counter, so it also notices a particle that was
    // taken from the pool but not linked in.
    int LiveCount() const
    {
        int count = 0;
        for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next)
            ++count;
        return count;
    }
    std::vector<int> LiveSlots() const
    {
        std::vector<int> slots;
        // Pointer distance from the start of the pool gives the slot number. The order of the
        // result is list order, meaning order of birth, not slot order.
        for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next)
            slots.push_back(static_cast<int>(p - mSystem.mParticles.get()));
        return slots;
    }
    // A pool emitter started at the origin with a long particle life.
    cParticleEmitter* StartEmitter(int32_t duration, float rate, int32_t delay = 0, int32_t lifetime = 100000)
    {
        cParticleEmitter* emitter = mSystem.FindFreeEmitter();
        EXPECT_TRUE(emitter->Start(duration, Point(0, 0), Point(0, 0), rate, &mType, lifetime, 0, delay));
        return emitter;
    }

    // A member so that it outlives the particles pointing at it. It has the alive flag alone and
    // no image, which is enough to run.
    cParticleType mType{kEmitterStill, nullptr, kParticleAlive, 1.0f, 0.5f, 1};
    cParticleSystem mSystem;
};

struct CountCase {
    int32_t duration;
    float rate;
    int32_t delay;
    int32_t lastActiveStep;  // the emitter is inactive after this step; 0: never
};

class ParticleEmitterCountTest : public ParticleEmitterTest, public ::testing::WithParamInterface<CountCase> {};

// The total owed is worked out from the elapsed time on each step, not added up from fractions, so
// rounding errors don't accumulate. At 50 per second the first step owes 0.5, which rounds to 0,
// and the second owes 1. For a timed emitter elapsed time stops at the duration: 33.3 over 500
// gives 16.65, so 17 in total.
TEST_P(ParticleEmitterCountTest, EmittedAfterEachStepFollowsTheRate)
{
    const CountCase& c = GetParam();
    // A larger pool than the fixture's, so running out of slots can't hide an error in the count.
    mSystem.Init(4, 1000);
    cParticleEmitter* emitter = StartEmitter(c.duration, c.rate, c.delay);
    for (int32_t step = 1; step <= 150; ++step) {
        SCOPED_TRACE(step);
        mSystem.Update();
        // Time since the delay ran out. It is 0 on the step where the clock equals the delay, and
        // that step already counts as running.
        int64_t elapsed = static_cast<int64_t>(step) * 10 - c.delay;
        int32_t expected = 0;
        if (elapsed >= 0) {
            if (c.duration == 0)
                expected = static_cast<int32_t>(std::nearbyint(c.rate));
            else
                expected = static_cast<int32_t>(std::nearbyint(
                    c.rate * static_cast<float>(std::min<int64_t>(elapsed, c.duration > 0 ? c.duration : elapsed)) /
                    1000.0f));
        }
        ASSERT_EQ(emitter->mEmitted, expected);
        ASSERT_EQ(LiveCount(), expected);
        // The emitter goes inactive during the step that reaches its end, after emitting what that
        // step owes. For a duration of 500 and a delay of 30 that is step 53.
        ASSERT_EQ(emitter->IsActive(), c.lastActiveStep == 0 || step < c.lastActiveStep);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BurstsRatesDelays, ParticleEmitterCountTest,
    ::testing::Values(CountCase{0, 30, 0, 1},      // a burst of 30 on the first step
                      CountCase{0, 30, 200, 20},   // elapsed is 0 on the 20th step: the burst fires then
                      CountCase{0, 2.5f, 0, 1},    // nearest(2.5) is 2
                      CountCase{1000, 50, 0, 100}, // 0 after the first step (0.5 to even), 50 at the end
                      CountCase{500, 33.3f, 30, 53},
                      CountCase{-1, 20, 0, 0}));   // endless

TEST_F(ParticleEmitterTest, BeforeItsDelayTheEmitterNeitherMovesNorEmits)
{
    cParticleEmitter* emitter = StartEmitter(0, 5, 200);
    emitter->mVelocity[0] = 1.5f;
    // Steps 1 to 19 bring the clock to 190, still below the delay of 200. The velocity is set from
    // the start, so a position still at 0 shows that waiting emitters skip motion as well.
    for (int step = 1; step < 20; ++step) {
        mSystem.Update();
        ASSERT_EQ(emitter->mPosition[0], 0);
        ASSERT_EQ(emitter->mPositionShape.s1, 0);
        ASSERT_EQ(LiveCount(), 0);
    }
    mSystem.Update();
    EXPECT_EQ(emitter->mPosition[0], 1.5f);
    EXPECT_EQ(emitter->mPositionShape.s1, 1.5f);
    EXPECT_EQ(LiveCount(), 5);
    // Particles spawned by this step's emitters are first stepped next time.
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next) {
        EXPECT_EQ(p->age, 0);
        EXPECT_EQ(p->x, 1.5f);  // the shape moved before it was sampled
    }
}

// Each step moves by the current velocity, then scales the velocity by the damping and adds the
// acceleration. The vertical part goes 0, 1, then 1 * 0.5 + 1 = 1.5. Accelerating before damping
// would give 0.5 after the first step.
TEST_F(ParticleEmitterTest, MotionDampsThenAccelerates)
{
    cParticleEmitter* emitter = StartEmitter(-1, 0);
    emitter->mVelocity[0] = 4;
    emitter->mDamping = 0.5f;
    emitter->mAcceleration[1] = 1;
    mSystem.Update();
    EXPECT_EQ(emitter->mPosition[0], 4);
    EXPECT_EQ(emitter->mVelocity[0], 2);
    EXPECT_EQ(emitter->mVelocity[1], 1);
    mSystem.Update();
    EXPECT_EQ(emitter->mPosition[0], 6);
    EXPECT_EQ(emitter->mPosition[1], 1);
    EXPECT_EQ(emitter->mVelocity[1], 1.5f);
}

TEST_F(ParticleEmitterTest, ANegativeClockStartsTheCountOver)
{
    // At 100 per second one particle is owed per step. The lifetime of 5 lets each die on the
    // following step, so the pool doesn't fill up.
    cParticleEmitter* emitter = StartEmitter(-1, 100, 0, 5);
    for (int step = 0; step < 10; ++step)
        mSystem.Update();
    EXPECT_EQ(emitter->mEmitted, 10);
    // If only the clock restarted, the ten already emitted would exceed what the new clock owes
    // and the emitter would fall silent until it caught up. Count and clock therefore restart
    // together, and one step later they are 1 and 10.
    emitter->mClock = -1;
    mSystem.Update();
    EXPECT_EQ(emitter->mClock, 10);
    EXPECT_EQ(emitter->mEmitted, 1);

    // The clock wraps to negative after weeks of running; that restarts it too.
    emitter->mClock = std::numeric_limits<int32_t>::max() - 5;
    mSystem.Update();
    EXPECT_LT(emitter->mClock, 0);
    mSystem.Update();
    EXPECT_EQ(emitter->mClock, 10);
    EXPECT_EQ(emitter->mEmitted, 1);
}

TEST_F(ParticleEmitterTest, ANewParticleTakesTheLowestFreeSlotAndJoinsTheEndOfTheList)
{
    StartEmitter(0, 6);
    mSystem.Update();
    ASSERT_EQ(LiveSlots(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Slots 4 and 1 die in the next step.
    mSystem.mParticles[4].lifetime = 5;
    mSystem.mParticles[1].lifetime = 5;
    StartEmitter(0, 1);
    mSystem.Update();
    EXPECT_EQ(LiveSlots(), (std::vector<int>{0, 2, 3, 5, 1}));
    StartEmitter(0, 2);
    mSystem.Update();
    EXPECT_EQ(LiveSlots(), (std::vector<int>{0, 2, 3, 5, 1, 4, 6}));
}

TEST_F(ParticleEmitterTest, AFullPoolStopsTheStepAndARateEmitterMakesUpTheBacklog)
{
    mSystem.Init(4, 10);
    // A rate of 1000 per second owes 10 particles each step, which is exactly the size of this
    // pool.
    cParticleEmitter* emitter = StartEmitter(-1, 1000);  // 10 a step
    mSystem.Update();
    EXPECT_EQ(LiveCount(), 10);
    EXPECT_EQ(emitter->mEmitted, 10);
    mSystem.Update();
    EXPECT_EQ(emitter->mEmitted, 10);  // 10 owed, no room

    for (int slot : {0, 3, 5, 7, 9})
        mSystem.mParticles[slot].lifetime = 5;
    mSystem.Update();
    EXPECT_EQ(LiveCount(), 10);
    // By the third step 30 are owed in total and 10 were emitted. Only particles that found a slot
    // are counted, so the remaining debt is kept and paid when room appears.
    EXPECT_EQ(emitter->mEmitted, 15);  // 20 owed, 5 places

    // A burst into a full pool spawns nothing and still ends.
    cParticleEmitter* burst = StartEmitter(0, 3);
    mSystem.Update();
    EXPECT_FALSE(burst->IsActive());
    EXPECT_EQ(burst->mEmitted, 0);
}

TEST_F(ParticleEmitterTest, WhenEveryEmitterRunsTheFirstIsTakenOver)
{
    cParticleEmitter* first = StartEmitter(-1, 100);
    cParticleEmitter* second = StartEmitter(0, 1);
    StartEmitter(-1, 100);
    StartEmitter(-1, 100);
    EXPECT_EQ(first, &mSystem.mEmitters[0]);
    EXPECT_EQ(second, &mSystem.mEmitters[1]);
    // With no idle emitter the search falls back to slot 0, so a caller can receive one that is
    // still working and will cut off its effect by starting it.
    EXPECT_EQ(mSystem.FindFreeEmitter(), first);

    mSystem.Update();  // the burst ends
    // An ended emitter is preferred to taking over a running one, even though it isn't in the
    // first slot.
    EXPECT_EQ(mSystem.FindFreeEmitter(), second);

    // Lets the emitter build up a count and a clock, so the zeros expected after the restart prove
    // a reset.
    for (int i = 0; i < 5; ++i)
        mSystem.Update();
    EXPECT_GT(first->mEmitted, 0);
    first->mHeadType = &mType;
    cParticleType other(kEmitterStill, nullptr, kParticleAlive | kParticleAdditive, 1.0f, 0.5f, 1);
    ASSERT_TRUE(first->Start(0, Point(5, 5), Point(0, 0), 2, &other, 100, 0, 0));
    EXPECT_EQ(first->mEmitted, 0);
    EXPECT_EQ(first->mClock, 0);
    EXPECT_EQ(first->mHeadType, nullptr);
    EXPECT_EQ(first->mTypeCount, 1);
    EXPECT_EQ(first->mTypes[0], &other);
    EXPECT_EQ(first->mPosition[0], 5);

    cParticleSystem empty;
    empty.Init(0, 10);
    // An empty pool is the one case here that yields null, since there is no first emitter to take
    // over.
    EXPECT_EQ(empty.FindFreeEmitter(), nullptr);
}

TEST_F(ParticleEmitterTest, StartSetsEveryDefault)
{
    cParticleEmitter* emitter = mSystem.FindFreeEmitter();
    // Fills several fields with values that aren't defaults, to separate what Start resets from
    // what it leaves alone. Rotation and flags are left alone, so an emitter reused from the pool
    // carries them over from its previous use.
    emitter->mRotation = 0.25f;
    emitter->mFlags = 3;
    emitter->mInherit = 1;
    emitter->mColour[1] = 0.5f;
    static const float table[2] = {1, 2};
    emitter->mPositionTable = table;
    emitter->mPositionCount = 1;
    cEmitterShape rect;
    rect.SetRect(10, 20, 30, 60);
    ASSERT_TRUE(emitter->Start(2000, rect, Point(1, 2), 40, &mType, 300, 50, 70));
    // The emitter's position is the centre of its position shape: (10 + 30) / 2 = 20 and (20 + 60)
    // / 2 = 40.
    EXPECT_EQ(emitter->mPosition[0], 20);
    EXPECT_EQ(emitter->mPosition[1], 40);
    EXPECT_EQ(emitter->mVelocity[0], 0);
    EXPECT_EQ(emitter->mRotation, 0.25f);  // unchanged
    EXPECT_EQ(emitter->mFlags, 3);          // unchanged
    EXPECT_EQ(emitter->mColour[1], 1);
    EXPECT_EQ(emitter->mDuration, 2000);
    EXPECT_EQ(emitter->mDelay, 70);
    EXPECT_EQ(emitter->mRate, 40);
    EXPECT_EQ(emitter->mLifetimeMin, 300);
    EXPECT_EQ(emitter->mLifetimeRange, 50);
    EXPECT_EQ(emitter->mActive, 1);
    EXPECT_EQ(emitter->mDamping, 1);
    EXPECT_EQ(emitter->mInherit, 0);
    EXPECT_EQ(emitter->mPositionTable, nullptr);
    EXPECT_EQ(emitter->mPositionCount, 0);
    EXPECT_EQ(emitter->mRotationMin, 0);
    // A full turn in radians: unless told otherwise, particles start at any rotation.
    EXPECT_EQ(emitter->mRotationRange, 6.2831855f);
    EXPECT_EQ(emitter->mOwner, &mSystem);
    EXPECT_EQ(emitter->mVelocityShape.s2, 2);
}

TEST_F(ParticleEmitterTest, AtMostFiveTypesAndOnlyOnesThatCanRun)
{
    cParticleEmitter* emitter = StartEmitter(-1, 10);
    cParticleType types[4] = {mType, mType, mType, mType};
    // Start has already stored one type, so four more fill the list. The sixth is refused without
    // disturbing the five that are there.
    for (auto& type : types)
        EXPECT_TRUE(emitter->AddType(&type));
    EXPECT_FALSE(emitter->AddType(&mType));
    EXPECT_EQ(emitter->mTypeCount, 5);

    cParticleEmitter* other = StartEmitter(-1, 10);
    // The wobble flag needs a positive period, and none is set here.
    cParticleType wobbly(kEmitterStill, nullptr, kParticleAlive | kParticleWobble, 1, 0.5f, 1);
    EXPECT_FALSE(other->AddType(&wobbly));
    EXPECT_FALSE(other->AddType(nullptr));
    EXPECT_EQ(other->mTypeCount, 1);

    // Every type of the list gets chosen.
    mSystem.Init(4, 1000);
    emitter = StartEmitter(0, 500);
    for (auto& type : types)
        emitter->AddType(&type);
    mSystem.Update();
    bool seen[5] = {};
    // Types are compared by address. The array elements are contiguous, so the distance from its
    // start plus 1 gives 1 to 4, and 0 is left for mType. With 500 particles and five types,
    // missing one by chance is practically impossible.
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next)
        seen[p->type == &mType ? 0 : p->type - types + 1] = true;
    for (bool s : seen)
        EXPECT_TRUE(s);
}

struct RefusedEmitterCase {
    const char* name;
    uint16_t flags;
    float middle;
    int32_t wobblePeriod;
    bool nullType;
    int32_t lifetimeMin;
    float rate;
};

class ParticleEmitterRefusedTest : public ParticleEmitterTest, public ::testing::WithParamInterface<RefusedEmitterCase> {};

// A refused Start isn't a no-op: an emitter that was running is stopped and loses its types.
// Callers that ignore the false result get silence and not the previous effect.
TEST_P(ParticleEmitterRefusedTest, StartRefusesWhatCouldNotRunAndTheEmitterStaysQuiet)
{
    const RefusedEmitterCase& c = GetParam();
    cParticleType type(kEmitterStill, nullptr, c.flags, 1.0f, c.middle, 1);
    type.mWobblePeriod = c.wobblePeriod;

    cParticleEmitter* emitter = StartEmitter(-1, 100);  // running before the refused start
    mSystem.Update();
    int before = LiveCount();
    EXPECT_FALSE(
        emitter->Start(-1, Point(0, 0), Point(0, 0), c.rate, c.nullType ? nullptr : &type, c.lifetimeMin, 0, 0));
    EXPECT_FALSE(emitter->IsActive());
    EXPECT_EQ(emitter->mTypeCount, 0);
    // Rows with a bad lifetime or rate have a type that can run, so AddType would accept it. It is
    // asked only where the type itself is the reason for refusal, which keeps the list empty for
    // the forced run below.
    if (c.nullType || !type.CanRun()) {
        EXPECT_FALSE(emitter->AddType(c.nullType ? nullptr : &type));
    }

    // Even forced to run, an emitter without a type that can run emits nothing.
    emitter->mActive = 1;
    for (int i = 0; i < 5; ++i)
        mSystem.Update();
    EXPECT_EQ(LiveCount(), before);
}

// NaN compares false with everything, so a check written as middle <= 0 would let it through;
// conditions on these inputs have to be phrased so that NaN fails them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    InvalidInputs, ParticleEmitterRefusedTest,
    ::testing::Values(RefusedEmitterCase{"NullType", 1, 0.5f, 0, true, 100, 10},
                      RefusedEmitterCase{"NoAliveBit", kParticleAdditive, 0.5f, 0, false, 100, 10},
                      RefusedEmitterCase{"MiddleZero", 1, 0.0f, 0, false, 100, 10},
                      RefusedEmitterCase{"MiddleNegative", 1, -0.5f, 0, false, 100, 10},
                      RefusedEmitterCase{"MiddleNaN", 1, kNaN, 0, false, 100, 10},
                      RefusedEmitterCase{"WobblePeriodZero", kParticleAlive | kParticleWobble, 0.5f, 0, false, 100, 10},
                      RefusedEmitterCase{"WobblePeriodNegative", kParticleAlive | kParticleWobble, 0.5f, -500, false, 100, 10},
                      RefusedEmitterCase{"LifetimeZero", 1, 0.5f, 0, false, 0, 10},
                      RefusedEmitterCase{"LifetimeNegative", 1, 0.5f, 0, false, -20, 10},
                      RefusedEmitterCase{"RateNaN", 1, 0.5f, 0, false, 100, kNaN},
                      RefusedEmitterCase{"RateInfinite", 1, 0.5f, 0, false, 100, kInf},
                      RefusedEmitterCase{"RateNegative", 1, 0.5f, 0, false, 100, -1}),
    [](const ::testing::TestParamInfo<RefusedEmitterCase>& test) { return std::string(test.param.name); });

// An emitter doesn't have to come from the pool. Its owner names the system that receives the
// particles, but whoever holds the emitter has to call Update on it.
TEST_F(ParticleEmitterTest, AnEmbeddedEmitterIsSteppedByItsOwnerIntoTheNamedSystem)
{
    cParticleEmitter embedded;
    EXPECT_FALSE(embedded.IsActive());
    embedded.Update();  // never started: nothing, no crash

    ASSERT_TRUE(embedded.Start(0, Point(3, 4), Point(0, 0), 4, &mType, 1000, 0, 0));
    // The burst isn't used up by this call: without an owner nothing happens, and the same burst
    // still fires once the owner is set.
    embedded.Update();  // no owner yet
    EXPECT_EQ(LiveCount(), 0);

    embedded.mOwner = &mSystem;
    embedded.Update();
    EXPECT_EQ(LiveCount(), 4);
    EXPECT_FALSE(embedded.IsActive());
    embedded.Update();  // a finished burst does not fire again
    EXPECT_EQ(LiveCount(), 4);
    mSystem.Update();   // the system steps only its own pool
    EXPECT_EQ(LiveCount(), 4);
}

TEST_F(ParticleEmitterTest, TablesOfOneLengthPairUpAndEmptyOnesAreIgnored)
{
    static const float positions[6] = {10, 0, 20, 0, 30, 0};
    static const float directions[6] = {1, 0, 2, 0, 3, 0};
    cParticleEmitter* emitter = StartEmitter(0, 40);
    emitter->mPositionTable = positions;
    emitter->mPositionCount = 3;
    emitter->mDirectionTable = directions;
    emitter->mDirectionCount = 3;
    emitter->mSpeedMin = 0.5f;
    // With tables of equal length one random index serves both, so position 20 goes with direction
    // 2. The direction is scaled by the speed, giving 2 * 0.5 = 1. Drawing two separate indexes
    // would break the relation checked below.
    mSystem.Update();
    ASSERT_EQ(LiveCount(), 40);
    bool seen[3] = {};
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next) {
        EXPECT_EQ(p->velocity[0], p->x / 10 * 0.5f);
        seen[static_cast<int>(p->x) / 10 - 1] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

    // A table pointer with no entries is no table (and draws nothing).
    mSystem.Clear();
    // Counts of 0 and -2 both mean no table. The emitter falls back to its shapes, which put the
    // particles at 0 with no velocity. Drawing a random index below a count of 0 has no valid
    // answer, so the check has to come before the draw.
    emitter = StartEmitter(0, 3);
    emitter->mPositionTable = positions;
    emitter->mPositionCount = 0;
    emitter->mDirectionTable = directions;
    emitter->mDirectionCount = -2;
    mSystem.Update();
    ASSERT_EQ(LiveCount(), 3);
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next) {
        EXPECT_EQ(p->x, 0);
        EXPECT_EQ(p->velocity[0], 0);
    }
}

TEST_F(ParticleEmitterTest, NewParticlesTakeOffsetInheritedVelocityColourAndLifetime)
{
    cParticleEmitter* emitter = mSystem.FindFreeEmitter();
    ASSERT_TRUE(emitter->Start(0, Point(100, 50), Point(1, -1), 50, &mType, 200, 100, 0));
    emitter->mVelocity[0] = 4;
    // The share of the emitter's own velocity that is added to a new particle: 1 + 4 * 0.5 = 3.
    // The offset applies to the position alone.
    emitter->mInherit = 0.5f;
    emitter->mSpawnOffset[0] = -7;
    emitter->mSpawnOffset[1] = 3;
    emitter->mColour[0] = 0.9f;
    emitter->mColourRange[0] = 0.5f;
    emitter->mColour[2] = 0.2f;
    // Ranges may be negative. Red is drawn from 0.9 to 1.4 and blue from 0.2 down to -0.8, so
    // about four in five of each leave 0..1 and have to be clamped. That is why the test can
    // demand both limits.
    emitter->mColourRange[2] = -1.0f;
    emitter->mRotationMin = 1;
    emitter->mRotationRange = 0.5f;
    mSystem.Update();
    ASSERT_EQ(LiveCount(), 50);
    bool clampedHigh = false;
    bool clampedLow = false;
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next) {
        EXPECT_EQ(p->x, 100 + 4 - 7);  // the emitter moved first
        EXPECT_EQ(p->y, 50 + 3);
        EXPECT_EQ(p->velocity[0], 1 + 4 * 0.5f);
        EXPECT_EQ(p->velocity[1], -1);
        EXPECT_GE(p->colour[0], 0.9f);
        EXPECT_LE(p->colour[0], 1.0f);
        EXPECT_GE(p->colour[2], 0.0f);
        EXPECT_LE(p->colour[2], 0.2f);
        clampedHigh = clampedHigh || p->colour[0] == 1.0f;
        clampedLow = clampedLow || p->colour[2] == 0.0f;
        EXPECT_EQ(p->colour[1], 1);
        EXPECT_GE(p->lifetime, 200);
        EXPECT_LT(p->lifetime, 300);
        EXPECT_GE(p->rotation, 1.0f);
        EXPECT_LT(p->rotation, 1.5f);
        EXPECT_EQ(p->flags, kParticleAlive);
        EXPECT_EQ(p->type, &mType);
    }
    EXPECT_TRUE(clampedHigh);
    EXPECT_TRUE(clampedLow);
}

TEST_F(ParticleEmitterTest, FromAnArcTheAngleBecomesTheRotationOnlyForTypesThatAskForIt)
{
    cParticleType pointing(kEmitterStill, nullptr, kParticleAlive | kParticleArcAngle, 1, 0.5f, 1);
    cEmitterShape arc;
    // Centre (0, 0), radius 10 and speed 2 on both axes, and angles from 1 to 2 radians. The
    // velocity comes from the arc here and not from the velocity shape, which is a point at 0.
    arc.SetArc(0, 0, 10, 10, 2, 2, 1.0f, 2.0f);
    cParticleEmitter* emitter = mSystem.FindFreeEmitter();
    ASSERT_TRUE(emitter->Start(0, arc, Point(0, 0), 20, &pointing, 100, 0, 0));
    // Neither 9 nor anything near it lies in the arc's range of angles, so the rotation shows
    // whether the arc or the emitter's own setting was used.
    emitter->mRotationMin = 9;
    emitter->mRotationRange = 0;
    mSystem.Update();
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next) {
        EXPECT_GE(p->rotation, 1.0f);
        EXPECT_LE(p->rotation, 2.0f);
        // On the circle of radius 10, sent outward at speed 2.
        EXPECT_NEAR(p->x, std::cos(p->rotation) * 10, 1e-4);
        // The sine is negated because y grows downwards on the screen, so positive angles turn
        // upwards.
        EXPECT_NEAR(p->y, -std::sin(p->rotation) * 10, 1e-4);
        EXPECT_NEAR(p->velocity[0], p->x / 5, 1e-5);
        EXPECT_NEAR(p->velocity[1], p->y / 5, 1e-5);
    }

    mSystem.Clear();
    emitter = mSystem.FindFreeEmitter();
    ASSERT_TRUE(emitter->Start(0, arc, Point(0, 0), 20, &mType, 100, 0, 0));
    emitter->mRotationMin = 9;
    emitter->mRotationRange = 0;
    mSystem.Update();
    ASSERT_EQ(LiveCount(), 20);
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next)
        EXPECT_EQ(p->rotation, 9);
}

// Extreme but finite inputs are accepted by Start, so the arithmetic has to cope with them.
// Minimum plus range exceeds what 32 bits hold, yet lifetimes must stay positive, and 3e38 times
// the elapsed 10 is beyond the range of a float.
TEST_F(ParticleEmitterTest, HugeLifetimesAndRatesStayInRange)
{
    cParticleEmitter* emitter = mSystem.FindFreeEmitter();
    ASSERT_TRUE(emitter->Start(-1, Point(0, 0), Point(0, 0), 3e38f, &mType, std::numeric_limits<int32_t>::max(),
                               std::numeric_limits<int32_t>::max(), 0));
    mSystem.Update();
    EXPECT_EQ(LiveCount(), 100);  // the pool, not the rate, is the limit
    for (int i = 0; i < 3; ++i)
        mSystem.Update();
    for (const cParticle* p = mSystem.mHead; p != nullptr; p = p->next) {
        EXPECT_GT(p->lifetime, 0);
        // Born at age 0 in the first step and advanced three times by 10. An overflowed, negative
        // lifetime would have ended these particles early.
        EXPECT_EQ(p->age, 30);
    }
}

} // namespace
