/*
 * Runs a small cParticleSystem step by step and checks pool setup, ageing, motion, floors, wobble
 * and the linked list of live particles. Most tests build a cParticleType, put particles into the
 * pool with Place, call Update and read the particle or the ends of the list. A step adds 10 to a
 * particle's age. A particle that dies leaves the list and has its flags set to 0, which is how
 * the tests recognise a free slot.
 */
#include "world/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include "base/Random.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

constexpr float kSystemStill[2] = {0, 0};

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorldGlobals();
        // The wobble test reads gSinTable for its expected values, so the table has to be filled
        // before a test body runs.
        BuildSinCosTables();
        Zest::SeedRandom(5);
        mSystem.Init(3, 8);
    }
    void TearDown() override
    {
        ResetWorldGlobals();
        Zest::SeedRandom(0);
    }

    // A live particle placed by hand.
    cParticle* Place(const cParticleType& type, float x, float y, float vx, float vy, int32_t lifetime = 1000)
    {
        // The result is used without a null test, so one of the eight slots must be free. The
        // particle keeps only a pointer to the type, which therefore has to stay alive for as long
        // as the test calls Update.
        cParticle* p = mSystem.TakeFreeParticle();
        p->type = &type;
        p->flags = type.mFlags;
        p->x = x;
        p->y = y;
        p->velocity[0] = vx;
        p->velocity[1] = vy;
        p->age = 0;
        p->lifetime = lifetime;
        return p;
    }

    cParticleSystem mSystem;
};

TEST_F(ParticleSystemTest, InitMakesIdlePoolsOwnedByTheSystem)
{
    // A second Init on a used system has to clear what was changed in between, the draw offset
    // included.
    mSystem.mDrawOffset[0] = 5;
    mSystem.Init(3, 8);
    EXPECT_EQ(mSystem.mEmitterCount, 3);
    EXPECT_EQ(mSystem.mParticleCount, 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mSystem.mEmitters[i].mOwner, &mSystem);
        EXPECT_FALSE(mSystem.mEmitters[i].IsActive());
        EXPECT_EQ(mSystem.mEmitters[i].mFlags, 0);
        EXPECT_EQ(mSystem.mEmitters[i].mPositionTable, nullptr);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mSystem.mParticles[i].flags, 0);
    EXPECT_EQ(mSystem.mHead, nullptr);
    EXPECT_EQ(mSystem.mTail, nullptr);
    EXPECT_EQ(mSystem.mDrawOffset[0], 0);

    cParticleSystem none;
    // Negative counts end up as 0, and an empty system still has to survive a request for a
    // particle and an update.
    none.Init(-1, -5);
    EXPECT_EQ(none.mEmitterCount, 0);
    EXPECT_EQ(none.mParticleCount, 0);
    EXPECT_EQ(none.TakeFreeParticle(), nullptr);
    none.Update();
}

TEST_F(ParticleSystemTest, AParticleWhoseAgeEqualsItsLifetimeLivesOneMoreStep)
{
    cParticleType type(kSystemStill, nullptr, kParticleAlive, 1, 0.5f, 1);
    Place(type, 0, 0, 0, 0, 30);
    // With a lifetime of 30 the ages after the steps are 10, 20 and 30, and 30 is not yet past the
    // limit. The fourth step brings 40 and removes the particle.
    for (int step = 1; step <= 3; ++step) {
        mSystem.Update();
        ASSERT_NE(mSystem.mHead, nullptr) << step;
        EXPECT_EQ(mSystem.mHead->age, step * 10);
    }
    mSystem.Update();
    EXPECT_EQ(mSystem.mHead, nullptr);
    EXPECT_EQ(mSystem.mParticles[0].flags, 0);
}

TEST_F(ParticleSystemTest, ParticlesMoveThenAccelerateThenDamp)
{
    const float acceleration[2] = {1, 0.5f};
    cParticleType type(acceleration, nullptr, kParticleAlive, 0.5f, 0.5f, 1);
    cParticle* p = Place(type, 10, 20, 2, -4);
    mSystem.Update();
    EXPECT_EQ(p->x, 12);
    EXPECT_EQ(p->y, 16);
    // The position has used the old velocity by now. Acceleration comes before damping: (2 + 1) *
    // 0.5 is 1.5, while the other order would give 2.
    EXPECT_EQ(p->velocity[0], (2 + 1) * 0.5f);
    EXPECT_EQ(p->velocity[1], (-4 + 0.5f) * 0.5f);
}

TEST_F(ParticleSystemTest, ABouncingParticleNeverGoesBelowItsFloor)
{
    const float gravity[2] = {0, 0.5f};
    cParticleType type(gravity, nullptr, kParticleAlive | kParticleBounce, 1, 0.5f, 1);
    type.mFloorY = 10;
    cParticle* p = Place(type, 0, 9, 0, 3);
    mSystem.Update();
    // The move takes y from 9 to 12, past the floor at 10, so it is set back to 10. The speed of 3
    // turns to -3 and only then gains gravity, which leaves -2.5.
    EXPECT_EQ(p->y, 10);
    EXPECT_EQ(p->velocity[1], -3 + 0.5f);
    for (int i = 0; i < 200; ++i) {
        mSystem.Update();
        ASSERT_LE(p->y, 10);
    }
}

struct FloorCase {
    uint16_t flags;
    float y;
    float vy;
    bool dies;
};

// Uses WithParamInterface because ParticleSystemTest already brings in testing::Test;
// TestWithParam would add it a second time.
class ParticleFloorTest : public ParticleSystemTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(ParticleFloorTest, DiesOnTheWrongSideOfItsFloorAfterMoving)
{
    const FloorCase& c = GetParam();
    cParticleType type(kSystemStill, nullptr, c.flags, 1, 0.5f, 1);
    Place(type, 0, c.y, 0, c.vy);
    mSystem.Update();
    // The pool holds just this one particle, so an empty list means that it died. The first case
    // starts at 0.5 and dies at -0.5, which shows that the floor is tested after the move.
    EXPECT_EQ(mSystem.mHead == nullptr, c.dies);
}

INSTANTIATE_TEST_SUITE_P(
    AboveAndBelow, ParticleFloorTest,
    ::testing::Values(FloorCase{kParticleAlive | kParticleDieAbove, 0.5f, -1, true},  // y -0.5 < floor 0
                      FloorCase{kParticleAlive | kParticleDieAbove, 0.0f, 0, false},  // on the line
                      FloorCase{kParticleAlive | kParticleDieAbove, -1.0f, 2, false},
                      FloorCase{kParticleAlive | kParticleDieBelow, 0.5f, 0, true},
                      FloorCase{kParticleAlive | kParticleDieBelow, -0.5f, 0, false},
                      FloorCase{kParticleAlive, -5.0f, 0, false},
                      // With both bits only the first one counts.
                      FloorCase{kParticleAlive | kParticleDieAbove | kParticleDieBelow, 3.0f, 0, false}));

TEST_F(ParticleSystemTest, AWobblingParticleSwaysOnTheSineTable)
{
    cParticleType type(kSystemStill, nullptr, kParticleAlive | kParticleWobble, 1, 0.5f, 1);
    type.mWobblePeriod = 500;
    type.mWobbleAmplitude = 0.05f;
    cParticle* p = Place(type, 0, 0, 0, 0, 10000000);
    float expected = 0;
    for (int step = 1; step <= 60; ++step) {
        mSystem.Update();
        // The age is scaled so that one period spans the 1024 table entries. Step 1 reads entry
        // 20; step 50, at age 500, comes to 1024, which the mask wraps to 0.
        expected += gSinTable[(step * 10 * 1024 / 500) & 1023] * 0.05f;
        ASSERT_EQ(p->velocity[0], expected) << step;
    }
    // Ages past what a 32-bit product of age and 1024 holds keep the same rule.
    p->age = 3000000;
    float before = p->velocity[0];
    mSystem.Update();
    // 3000010 * 1024 is 3072010240, more than a signed 32-bit value holds. Divided by 500 and
    // masked it gives entry 20 again, as 3000000 is a whole number of periods.
    EXPECT_EQ(p->velocity[0], before + gSinTable[(3000010LL * 1024 / 500) & 1023] * 0.05f);
}

TEST_F(ParticleSystemTest, ClearKillsEverythingAndStopsThePool)
{
    cParticleType type(kSystemStill, nullptr, kParticleAlive, 1, 0.5f, 1);
    cEmitterShape point;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mSystem.FindFreeEmitter()->Start(-1, point, point, 1000, &type, 1000, 0, 0));
    mSystem.Update();
    ASSERT_NE(mSystem.mHead, nullptr);
    mSystem.Clear();
    EXPECT_EQ(mSystem.mHead, nullptr);
    EXPECT_EQ(mSystem.mTail, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(mSystem.mEmitters[i].IsActive());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mSystem.mParticles[i].flags, 0);
    // After Clear the search for a free slot begins at the first one again.
    EXPECT_EQ(mSystem.TakeFreeParticle(), &mSystem.mParticles[0]);
}

TEST_F(ParticleSystemTest, TheLiveListStaysLinkedThroughDeathsAtEitherEnd)
{
    cParticleType type(kSystemStill, nullptr, kParticleAlive, 1, 0.5f, 1);
    cParticle* a = Place(type, 0, 0, 0, 0, 5);   // dies first step
    cParticle* b = Place(type, 0, 0, 0, 0, 100);
    cParticle* c = Place(type, 0, 0, 0, 0, 5);   // dies first step
    // Only the middle particle is left, so both ends of the list must move to it and both of its
    // links must become null.
    mSystem.Update();
    EXPECT_EQ(mSystem.mHead, b);
    EXPECT_EQ(mSystem.mTail, b);
    EXPECT_EQ(b->previous, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(a->flags, 0);
    EXPECT_EQ(c->flags, 0);

    // A slot taken but never given a type goes at the next step.
    cParticle* untyped = mSystem.TakeFreeParticle();
    EXPECT_EQ(untyped, a);
    untyped->type = nullptr;
    // Update has to drop a particle with a null type before it reads anything through that
    // pointer, and must leave b linked.
    mSystem.Update();
    EXPECT_EQ(a->flags, 0);
    EXPECT_EQ(mSystem.mHead, b);
}

} // namespace
