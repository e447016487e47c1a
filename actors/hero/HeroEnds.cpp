// The ends of a life and of a level as the hero plays them: the respawn
// float after every (re)start, the win after the exit or all coins, the
// death after the health runs out, and the stand-still after a time-out or
// a fall. While one runs, it replaces all movement.
#include "actors/ParticleNames.h"
#include "actors/hero/Hero.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/particles/ParticleSystem.h"

namespace {

// The test against this is strict, so a count that starts at 0 lets the float run for 150 ticks
// and ends it on the 151st.
constexpr int32_t kRespawnTicks = 150;  // the float ends once the count passes it
constexpr int32_t kWinStandTicks = 150;

// Two bursts of sparkles, rockets and fireworks, from the first free
// emitters of the level's particles.
void StartSparkles(cLevel* level, const cEmitterShape& positions, const cEmitterShape& velocities)
{
    cParticleSystem* system = level != nullptr ? level->mParticles.get() : nullptr;
    if (system == nullptr)
        return;
    // Each burst looks for an emitter of its own, so when none is free that burst is dropped
    // without an error.
    for (ParticleName name : {ParticleName::SparkleRocket, ParticleName::SparkleFirework}) {
        if (cParticleEmitter* emitter = system->FindFreeEmitter())
            emitter->Start(700, positions, velocities, 100.0f, FindParticleType(name), 1000, 500, 0);
    }
}

} // namespace

// Opening shared by the win and the death. Damping comes before gravity, so a free fall settles
// where 0.9 * v + 0.6 = v, at 6 units per tick.
void cHero::StartEndTick()
{
    mCameraHold[0] = mCameraHold[1] = 1;
    UpdateGroundState();
    mVelocity[0] *= 0.9f;
    mVelocity[1] *= 0.9f;
    mVelocity[1] += 0.6f;
}

void cHero::UpdateRespawn()
{
    UpdateGroundState();
    mVelocity[0] *= 0.9f;
    mVelocity[1] *= 0.9f;
    ++mStateTicks;
    const uint8_t flags = mLevel != nullptr ? mLevel->mSettings.flags : 0;
    // Without the below-zero flag the whole level is water; with it, only where the hero's
    // collision point has y above 0, since y grows down. A missing level counts as dry.
    const bool underWater = (flags & kLevelWater) != 0 &&
                            ((flags & kLevelWaterBelowZero) == 0 || mPosition[1] + mCollisionOffset[1] > 0.0f);
    // Gravity is left out under water, so the damping alone brings the hero to rest and it floats.
    if (!underWater)
        mVelocity[1] += 0.6f;
    if (mStateTicks > kRespawnTicks)
        mRespawning = 0;
}

// Steps through the win: 1 waits for the ground, 2 plays the win animation, 3 stands, 4 is
// finished. StartWin() enters at 2 and so skips the wait and the check of state 1.
void cHero::UpdateWin()
{
    StartEndTick();
    cContext* context = Context();
    switch (mWinState) {
    case 1:
        if (mAirborne != 0)
            break;
        if (context != nullptr && (context->IsExitOpen() || AllCoinsWon(*context))) {
            mWinState = 2;
            SetAnimation(kHeroAnimWin, false, false, false);
            PlaySound("HERO_WIN", 1.0f);
        } else {
            // The state stays 1 here, so the exit and the coins are checked again on the next
            // tick.
            SetAnimation(kHeroAnimStand, true, false, false);
        }
        break;
    case 2:
        if (AnimationLooped()) {
            SetAnimation(kHeroAnimStand, true, false, false);
            mWinState = 3;
            // The respawn float counts in the same field, so it has to start from 0 before state 3
            // uses it.
            mStateTicks = 0;
            EmitWinSparkles();
        }
        break;
    case 3:
        if (mStateTicks < kWinStandTicks)
            ++mStateTicks;
        if (mStateTicks >= kWinStandTicks) {
            // Leaving state 3 before the context is told makes this report happen once. If all
            // coins are won and the exit is open too, the coins take precedence.
            mWinState = 4;
            if (context != nullptr) {
                if (AllCoinsWon(*context))
                    context->OnItemsGathered();
                else if (context->IsExitOpen())
                    context->OnWin();
            }
        }
        break;
    default: break;
    }
}

void cHero::UpdateDeath()
{
    StartEndTick();
    // These two states have no death animation: the hero only stands or falls, and no life is
    // taken from here.
    if (mDeathState == 3 || mDeathState == 4) {
        if (mAirborne == 0)
            SetAnimation(kHeroAnimStand, true, false, false);
        else
            SetAnimation(kHeroAnimJumpDown, false, false, false);
        return;
    }
    // The death animation waits for the ground; a hero that dies in the air keeps falling until
    // then.
    if (mAirborne == 0 && mAnimationIndex != kHeroAnimDie) {
        SetAnimation(kHeroAnimDie, false, false, false);
        PlaySound("HERO_DEATH", 1.0f);
    }
    if (mAnimationIndex != kHeroAnimDie)
        return;
    // The finished animation stays set on later ticks, so state 2 is what keeps a second life from
    // being taken.
    if (AnimationLooped() && mDeathState != 2) {
        mDeathState = 2;
        LoseLife();
    }
}

void cHero::LoseLife()
{
    cContext* context = Context();
    if (context == nullptr)
        return;
    // With this flag set the loss is reported but the count is left alone; otherwise 3 lives
    // become 2.
    if (context->mNoLifeLoss != 0)
        context->OnLostLife();
    else
        context->SetLives(context->mLives - 1, false);
}

void cHero::FallOut()
{
    // State 4 sends later calls of UpdateDeath() into its early return, so the life taken here is
    // not taken again after an animation.
    mDeathState = 4;
    LoseLife();
    if (cContext* context = Context())
        context->mHeroLost = 1;
}

void cHero::StartWin()
{
    mWinState = 2;
    SetAnimation(kHeroAnimWin, false, false, false);
    PlaySound("HERO_WIN", 1.0f);
    if (cContext* context = Context())
        context->OnWin();
    SetAnimScale(1.0f);
    RefreshBoxFromFrame();
    SetAnimSpeed(1.0f);
}

void cHero::EmitRespawnSparkles()
{
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float left = mPosition[0] + offset[0];
    const float top = mPosition[1] + offset[1];
    cEmitterShape positions;
    // For a box 40 wide with its top left at (100, 400) this gives (68, 250) to (172, 400), a
    // strip over the hero and 32 units beyond each side.
    positions.SetRect(left - 32.0f, top - 150.0f, left + size[0] + 32.0f, top);
    // Falling onto the hero: (0, 0.5) plus a random share of (0, 2.5).
    cEmitterShape velocities;
    velocities.type = kShapeLine;
    velocities.s1 = 0.0f;
    velocities.s2 = 0.5f;
    velocities.s3 = 0.0f;
    velocities.s4 = 2.5f;
    StartSparkles(mLevel, positions, velocities);
}

void cHero::EmitWinSparkles()
{
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float left = mPosition[0] + offset[0];
    const float bottom = mPosition[1] + offset[1] + size[1];
    cEmitterShape positions;
    positions.SetRect(left, bottom - 32.0f, left + size[0], bottom);
    // Rising from the feet.
    cEmitterShape velocities;
    velocities.SetRing(0.0f, -5.0f, 2.0f, 0.0f, 1.0f, 1.0f);
    StartSparkles(mLevel, positions, velocities);
}
