// The hero's ordinary movement: walking, running, crouching, jumping,
// double jumping, falling and landing on normal and slippery ground, the
// dust of its feet and the idle animations when it stands still.
#include <cmath>

#include "actors/ParticleNames.h"
#include "actors/hero/Hero.h"
#include "world/collision/Contact.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/RandomSeed.h"
#include "world/VectorMath.h"

namespace {

// Where the game screen's pointer makes a standing hero look up or down:
// more than 150 pixels from the middle of a 600-pixel screen.
constexpr int32_t kScreenMiddleY = 300;
constexpr int32_t kLookDistance = 150;

constexpr uint32_t kJumpPushTicks = 50;
// A double jump needs fewer than 80 % of the push ticks left.
constexpr uint32_t kDoubleJumpPercent = 80;

// The segment along the bottom edge of a box, as an emitter's line shape.
cEmitterShape BottomEdge(const float position[2], const float offset[2], const float size[2])
{
    cEmitterShape shape;
    // A line shape holds a start and an extent, not two end points, so s3 is the width and s4 is 0
    // for a level edge.
    shape.type = kShapeLine;
    shape.s1 = position[0] + offset[0];
    shape.s2 = position[1] + offset[1] + size[1];
    shape.s3 = size[0];
    shape.s4 = 0.0f;
    return shape;
}

} // namespace

// Velocity is worked out first, then jumps, then the animation. The early returns set the priority
// of animations: damage, a new jump, falling, kick, a running jump push, moving, and standing
// last.
void cHero::UpdateGroundAir()
{
    const uint32_t idleTime = mIdleTime;
    // Only StepIdle() puts the saved time back, so a tick that returns before it starts the idle
    // wait anew.
    mIdleTime = 0;
    UpdateGroundState();

    cContext* context = Context();
    // Active boots cancel the ice entirely: damping, steering strength and the stop on a change of
    // direction are then those of normal ground.
    const bool onIce = mSlippery != 0 && !(context != nullptr && context->AreBootsActive());
    const float damping = onIce ? 0.99f : 0.9f;
    mVelocity[0] *= damping;
    mVelocity[1] *= damping;

    const int8_t x = InputX();
    int32_t facing = mFacing;
    // Keys and steering come first. A hero without input turns by pointerOffset, which OnMouse()
    // keeps up to date even while the dead zone holds steerOffset at 0, so it can face the pointer
    // without walking.
    if (x > 0)
        facing = 0;
    else if (x < 0)
        facing = 1;
    else if (mControls.keyboardMode == 0 && mControls.pointerOffset[0] != 0)
        facing = mControls.pointerOffset[0] > 0 ? 0 : 1;
    if (facing != mFacing) {
        mFacing = facing;
        SetFacing(facing == 1);
    }

    // On normal ground a change of direction stops the hero at once.
    if (!onIce && x != mLastInputX)
        mVelocity[0] = 0.0f;

    const float k = onIce ? 0.04f : 1.0f;
    const float fx = static_cast<float>(x);
    // In the air neither ice, crouching nor running matters: the factor k is left out and the
    // values are those of a run on normal ground.
    if (mAirborne != 0) {
        ApproachClamp(&mVelocity[0], fx, 3.0f);
    } else if (InputAction()) {
        mCrouching = 1;
        ApproachClamp(&mVelocity[0], fx * 0.1f * k, 0.75f);
    } else if (mRunning == 0) {
        ApproachClamp(&mVelocity[0], fx * 0.1f * k, 1.5f);
    } else {
        ApproachClamp(&mVelocity[0], fx * k, 3.0f);
    }

    mVelocity[1] += 0.6f;
    mCameraLook[0] = mFacing == 0 ? 1 : -1;

    // The ground state can still say grounded just after a jump, so the sign of the velocity
    // decides. From rest a jump leaves 0.6 - 3 = -2.4, and the next tick makes that -2.16 + 0.6 =
    // -1.56, which keeps the jump phase alive.
    if (mAirborne == 0 && mVelocity[1] >= 0.0f) {
        mJumpPhase = 0;
        // Needing the previous tick to be airborne gives one sound and one puff per landing, not
        // one on each tick on the ground.
        if (mPreviousAirborne != 0 && !AreFeetInWater()) {
            PlaySound("HERO_LAND", 1.0f);
            EmitLandingDust();
        }
    }

    if (mDamageAnimationRequest != 0)
        SetAnimation(kHeroAnimDamage, false, false, false);
    // Until the damage animation has run through, jumps and the push of a running jump are held
    // up; the damping, steering and gravity above still apply.
    if (mAnimationIndex == kHeroAnimDamage && !AnimationLooped())
        return;

    const bool jump = InputJump();
    const int8_t y = InputY();
    if (mJumpPhase == 0) {
        // Holding jump jumps again on the tick of landing.
        if ((jump || y < 0) && mAirborne == 0) {
            // Returning keeps the jump animation from being replaced below; the push begins on the
            // next tick.
            Jump(false);
            return;
        }
    } else if (mJumpPhase == 1) {
        // A held jump button does not count, so the press that began the first jump cannot also
        // trigger the second.
        const bool newJump = jump && mControls.previousJump == 0;
        const bool newY = y != 0 && y != mControls.previousY;
        // With 50 push ticks the limit is 50 * 80 / 100 = 40, so at most 39 may be left. That is
        // reached after 11 pushes, on the 12th tick of the push.
        if (mDoubleJumpUsed == 0 && (newJump || newY) &&
            mPushTicksLeft < mPushTicksTotal * kDoubleJumpPercent / 100u)
            Jump(true);
        // The push fades in a straight line, from 50/50 of its strength to 1/50. A double jump
        // begun just above gets its first full push in this same tick.
        if (mPushTicksLeft > 0) {
            const float share = static_cast<float>(mPushTicksLeft);
            const float total = static_cast<float>(mPushTicksTotal);
            mVelocity[0] += mPush[0] * share / total;
            mVelocity[1] += mPush[1] * share / total;
            --mPushTicksLeft;
        }
        // Phase 0 in the air also closes the window for a double jump, because a jump from phase 0
        // needs the ground.
        if (mPushTicksLeft == 0)
            mJumpPhase = 0;
    }

    // This stands before the kick test, so a fall replaces a kick animation that is still playing.
    if (mAirborne != 0 && mVelocity[1] >= 0.0f) {
        SetAnimation(kHeroAnimJumpDown, false, false, false);
        return;
    }

    // Dust follows the real speed, not the input, so a hero sliding without input raises it too.
    if (mGroundLine != 0 && std::fabs(mVelocity[0]) > 0.0f && !AreFeetInWater())
        EmitStepDust();

    if (mAnimationIndex == kHeroAnimKick && !AnimationLooped())
        return;
    // While the push lasts, the animation set by Jump() stays.
    if (mJumpPhase > 0)
        return;

    if (mRunning == 0)
        mCameraHold[0] = 1;

    if (x != 0) {
        if (InputAction()) {
            mPeriodicSounds[kHeroSoundCrouch].PlayAt(this);
            SetAnimation(kHeroAnimCrouch, true, false, false);
        } else if (mRunning != 0) {
            mPeriodicSounds[kHeroSoundRun].PlayAt(this);
            SetAnimation(kHeroAnimRun, true, false, false);
        } else {
            mPeriodicSounds[kHeroSoundWalk].PlayAt(this);
            SetAnimation(kHeroAnimWalk, true, false, false);
        }
        return;
    }

    // Standing: the camera may look down, or where the pointer is.
    mCameraHold[0] = 1;
    if (y > 0) {
        mCameraLook[1] = 1;
    } else if (mControls.keyboardMode == 0 && mOnElevator == 0 && gCurrentGame != nullptr) {
        // Pointer y 460 is 160 below the middle and looks down, 140 looks up, and exactly 450 or
        // 150 does neither.
        const int32_t pointerY = gCurrentGame->mPointer[1];
        if (pointerY - kScreenMiddleY > kLookDistance)
            mCameraLook[1] = 1;
        else if (kScreenMiddleY - pointerY > kLookDistance)
            mCameraLook[1] = -1;
    }
    StepIdle(idleTime);
}

// Stand; after the idle delay idle2 looped 1 to 3 times, or idle3_in, idle3
// looped 1 to 3 times and idle3_in backwards; then stand again with a new
// delay.
void cHero::StepIdle(uint32_t idleTime)
{
    // Each standing tick adds 10, so a delay of 2000 is reached on the 200th. Past the delay the
    // time keeps growing, and each tick goes on to the switch until a finished idle animation sets
    // it back to 0.
    mIdleTime = idleTime + 10;
    if (mIdleTime < mIdleDelay) {
        SetAnimation(kHeroAnimStand, true, false, false);
        return;
    }
    // idle3_in serves as both the way in and the way out under one index; this flag tells them
    // apart. It is read before any SetAnimation() below can change the player.
    const bool reversed = (mPlayer.mFlags & kAnimReverse) != 0;
    switch (mAnimationIndex) {
    case kHeroAnimStand:
        mIdleLoops = 1u + static_cast<uint32_t>(gRandomSeed.NextInt(3));
        if (gRandomSeed.NextInt(100) < 50)
            SetAnimation(kHeroAnimIdle2, true, false, false);
        else
            SetAnimation(kHeroAnimIdle3In, false, false, false);
        break;
    case kHeroAnimIdle2:
        if (static_cast<uint32_t>(mPlayer.mLoops) >= mIdleLoops) {
            SetAnimation(kHeroAnimStand, true, false, false);
            mIdleTime = 0;
            mIdleDelay = 2000u + static_cast<uint32_t>(gRandomSeed.NextInt(2000));
        }
        break;
    case kHeroAnimIdle3:
        if (static_cast<uint32_t>(mPlayer.mLoops) >= mIdleLoops)
            SetAnimation(kHeroAnimIdle3In, false, true, false);
        break;
    case kHeroAnimIdle3In:
        if (AnimationLooped()) {
            if (!reversed) {
                SetAnimation(kHeroAnimIdle3, true, false, false);
            } else {
                SetAnimation(kHeroAnimStand, true, false, false);
                mIdleTime = 0;
                mIdleDelay = 2000u + static_cast<uint32_t>(gRandomSeed.NextInt(2000));
            }
        }
        break;
    default: SetAnimation(kHeroAnimStand, true, false, false); break;
    }
}

// A jump is an impulse at once plus a push spread over the next ticks. Leaving damping and gravity
// aside, the push adds 1.7 * 25.5 = 43.35 upward in all, or 1.3 * 25.5 = 33.15 for a double jump.
// The impulse is added to the current velocity, so a hero already falling gains less height.
void cHero::Jump(bool isDouble)
{
    mJumpPhase = 1;
    mDoubleJumpUsed = isDouble ? 1 : 0;
    if (!isDouble) {
        PlaySound("HERO_JUMP", 1.0f);
        mVelocity[1] -= 3.0f;
        mPush[0] = 0.0f;
        mPush[1] = -1.7f;
        SetAnimation(kHeroAnimJumpUp, false, false, false);
    } else {
        PlaySound("HERO_DOUBLE_JUMP", 1.0f);
        mVelocity[1] -= 2.0f;
        mPush[0] = 0.0f;
        mPush[1] = -1.3f;
        SetAnimation(kHeroAnimJumpDouble, false, false, false);
    }
    // Both are set again for a double jump, which drops what was left of the first push.
    mPushTicksLeft = kJumpPushTicks;
    mPushTicksTotal = kJumpPushTicks;
}

void cHero::Move()
{
    // After the box has grown, its top is brought down under a ceiling: the
    // bottom edge swept up by the height above the position finds it.
    if (mStandUpPending != 0 && mLevel != nullptr) {
        float offset[2];
        float size[2];
        GetBox(offset, size);
        // The box offset is negative when the box starts above the position, so this is the
        // distance from the position up to the box's top.
        const float height = -offset[1];
        const float start[2] = {mPosition[0] + offset[0], mPosition[1] + offset[1] + size[1]};
        const float end[2] = {start[0] + size[0], start[1]};
        const float motion[2] = {0.0f, -height};
        cContact hit;
        // The hit time is the share of the way that was free: with a height of 80 and a hit at
        // 0.75, the top 20 units are blocked and the hero moves down by 20.
        if (SweepAgainstGeometry(hit, start, end, motion, kTouchSolidLines, this, false, mLevel, false))
            mPosition[1] += (1.0f - hit.time) * height;
    }
    // Cleared even when there was no level or no hit, so the correction is tried once, before the
    // base class moves the hero.
    mStandUpPending = 0;
    cKinematic::Move();
}

void cHero::EmitStepDust()
{
    if (mCrouching != 0)
        return;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    // Walking and running have emitters of the hero's own, moved to its feet on each call, whereas
    // landing dust borrows a free one from the level.
    cParticleEmitter& emitter = mEmitters[mRunning != 0 ? kHeroEmitRunDust : kHeroEmitWalkDust];
    emitter.mPositionShape = BottomEdge(mPosition, offset, size);
    emitter.Update();
}

void cHero::EmitLandingDust()
{
    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    cParticleEmitter* emitter = system != nullptr ? system->FindFreeEmitter() : nullptr;
    if (emitter == nullptr)
        return;
    const cContext* context = Context();
    float offset[2];
    float size[2];
    GetBox(offset, size);
    cEmitterShape velocities;
    velocities.SetRing(0.0f, -0.5f, 0.5f, 0.0f, 5.0f, 1.0f);
    // The dust's look depends on the context's world; without a context the group of world 0 is
    // used.
    emitter->Start(0, BottomEdge(mPosition, offset, size), velocities, 10.0f,
                   FindParticleType(ParticleName::Dust, DustGroup(context != nullptr ? context->mWorld : 0)), 500,
                   250, 0);
}
