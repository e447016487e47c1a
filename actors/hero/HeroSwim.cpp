// The hero in water and in narrow tunnels: swimming with the air meter, the
// surface of levels whose water has one, the water attack that enemies
// fear, the bubbles and the splash; climbing inside vertical shafts of the
// level's lines with up and down strokes.
#include <cmath>

#include "actors/ParticleNames.h"
#include "actors/hero/Hero.h"
#include "world/collision/Contact.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/VectorMath.h"

namespace {

constexpr float kPi = 3.1415927f;

// --- swimming ---
constexpr float kSwimAccel = 0.1f;
constexpr float kSwimLimitX = 2.0f;
constexpr float kSwimLimitY = 1.5f;
constexpr float kSwimDamping = 0.97f;
constexpr float kSinking = 0.001f;
// Close under the surface the hero falls back towards the water, a little
// deeper a rise is braked.
constexpr float kFallBackDepth = 90.0f;
constexpr float kBrakeDepth = 120.0f;
constexpr float kFallBack = 0.6f;
constexpr float kBrake = 0.4f;
// The swim box's top within this many box heights under the surface counts
// as at the surface.
constexpr float kSurfaceBand = 1.5f;
constexpr float kAirPerTick = 10.0f;
constexpr float kAirGivenBack = 0.33f;  // of the maximum, after an empty tank hurt

// --- the water attack ---
constexpr uint32_t kAttackTicks = 100;
// Equal to the ticks left when the thrust ends, so a new attack can start as soon as the last one
// stops pushing.
constexpr uint32_t kAttackRestart = 50;  // no new attack while more ticks are left
constexpr uint32_t kThrustTicks = 50;
// Taken in each tick of the attack on top of the normal drain, so a full attack of 100 ticks costs
// 2000.
constexpr float kAttackAir = 20.0f;
constexpr float kThrust = 0.3f;
constexpr float kThrustSpeed = 0.3f;

// --- bubbles ---
// Bubbles and sparks are kept under this line in levels with a surface.
constexpr float kBubbleLine = 32.0f;
constexpr float kIdleBubbleRadius = 8.0f;
constexpr int32_t kSplashMs = 200;

// --- tunnels ---
constexpr float kTunnelReach = 100.0f;
constexpr uint32_t kStrokeTicks = 50;
constexpr float kStrokeAccel = 0.2f;
constexpr float kStrokeLimit = 3.0f;
constexpr float kTunnelDamping = 0.9f;

int32_t Sign(int32_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The hero's box as an emitter's rectangle, its top held under the line in
// levels with a surface.
cEmitterShape BoxShape(const cHero& hero, bool surface)
{
    float offset[2];
    float size[2];
    hero.GetBox(offset, size);
    const float left = hero.mPosition[0] + offset[0];
    float top = hero.mPosition[1] + offset[1];
    // Taken before the top is moved, so the rectangle shrinks instead of sliding down: a box from
    // 10 to 50 becomes 32 to 50. Callers first make sure that the bottom is not above the line, or
    // the rectangle would be upside down.
    const float bottom = top + size[1];
    if (surface && top < kBubbleLine)
        top = kBubbleLine;
    cEmitterShape shape;
    shape.SetRect(left, top, left + size[0], bottom);
    return shape;
}

} // namespace

bool cHero::IsSurfaceLevel() const
{
    return mLevel != nullptr && (mLevel->mSettings.flags & kLevelWaterBelowZero) != 0;
}

// --- air ---------------------------------------------------------------------------------

void cHero::EnterWater()
{
    // An attack cut short by leaving the water leaves its ticks behind; without this reset it
    // would go on at the next dive.
    mWaterAttackTicks = 0;
    mSwimming = 1;
    RefillAir();
}

void cHero::RefillAir()
{
    if (cContext* context = Context())
        context->SetAir(context->mMaxAir, false);
    // Read and cleared by the next UpdateSwim, which keeps the charging sound going. The flag
    // lasts one tick, so the sound stops soon after refilling does.
    mAirCharging = 1;
}

void cHero::DrainAir()
{
    cContext* context = Context();
    if (context == nullptr)
        return;
    // Below a quarter of the maximum the warning sounds: with 1000 that is under 250. It is tested
    // before this tick's air is taken.
    if (context->mAir < context->mMaxAir / 4.0f)
        mPeriodicSounds[kHeroSoundAirWarning].PlayAt(this);
    context->SetAir(context->mAir - kAirPerTick, false);
    // An empty tank hurts and then gives back a third, so that the damage does not repeat every
    // tick. With a maximum of 1000 the hero gets 330, enough for 33 ticks of plain swimming.
    if (context->mAir < 0.01f) {
        float push[2] = {0.0f, 0.0f};
        OnDamage(-1.0f, this, push, true);
        context->SetAir(context->mAir + context->mMaxAir * kAirGivenBack, false);
    }
}

// --- swimming ------------------------------------------------------------------------------

void cHero::UpdateSwim()
{
    cContext* context = Context();
    const bool surface = IsSurfaceLevel();
    if (surface) {
        // The old value is saved before the new test, so the two differ exactly in the tick in
        // which the feet cross the surface.
        mPreviousFeetInWater = mFeetInWater;
        mFeetInWater = AreFeetInWater() ? 1 : 0;
    }

    if (mAirCharging != 0) {
        if (!mAirChargeLoop.IsPlaying())
            PlaySoundLoop(mAirChargeLoop, 1.0f);
    } else {
        mAirChargeLoop.Stop();
    }
    // Cleared after the sound has been handled and before the air is updated, since RefillAir
    // further down sets it again for the next tick.
    mAirCharging = 0;

    const int8_t x = InputX();
    int32_t facing = mFacing;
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
    ApproachClamp(&mVelocity[0], static_cast<float>(x) * kSwimAccel, kSwimLimitX);

    int32_t v = InputY();
    // Keys come first; the pointer is asked only when no vertical key is held and keyboard mode is
    // off.
    if (v == 0 && mControls.keyboardMode == 0)
        v = Sign(mControls.steerOffset[1]);
    const bool jump = InputJump();

    if (surface) {
        // Height y grows downwards. Above 90 the hero is pushed down by 0.6 per tick, and from 90
        // to 120 a rise is cut to 0.4 of its speed, so -1 becomes -0.4. In both cases the vertical
        // input is ignored, which keeps the hero from swimming out into the air.
        if (mPosition[1] < kFallBackDepth)
            mVelocity[1] += kFallBack;
        else if (mPosition[1] <= kBrakeDepth && mVelocity[1] <= -0.1f)
            mVelocity[1] *= kBrake;
        else
            ApproachClamp(&mVelocity[1], jump ? -0.1f : static_cast<float>(v) * kSwimAccel, kSwimLimitY);
    } else {
        ApproachClamp(&mVelocity[1], static_cast<float>(v) * kSwimAccel, kSwimLimitY);
    }
    mVelocity[1] += kSinking;

    if (surface) {
        const cAnimation& swim = mHeroAnimations[kHeroAnimSwim];
        // Uses the box of the swimming animation whatever is playing, so the test does not flicker
        // as the animation changes. With a box top of -20 and a height of 40, a hero at y 70 has
        // its top at 50, under the limit of 60, and is at the surface.
        const float top = static_cast<float>(swim.box[1]) + mPosition[1];
        const bool atSurface = top < kSurfaceBand * static_cast<float>(swim.box[3]);
        if (atSurface && jump) {
            // The attack may have left the hero squashed and slowed, and nothing below runs any
            // more to undo it, so both are reset before the jump.
            SetAnimScale(1.0f);
            SetAnimSpeed(1.0f);
            Jump(false);
            mStandUpPending = 1;
            mSwimming = 0;
            if (context != nullptr)
                context->SetAir(0.0f, false);
            // The return skips the code below that would stop the idle sound, so the loops are
            // ended here.
            StopLoopSounds();
            return;
        }
        // Only floating still at the surface refills the air; swimming along it drains like
        // swimming below.
        if (atSurface && mAnimationIndex == kHeroAnimSwimIdle)
            RefillAir();
        else
            DrainAir();
    } else {
        DrainAir();
    }

    // Damping comes before the attack's thrust, so a thrust acts at full strength in the tick it
    // is given.
    mVelocity[0] *= kSwimDamping;
    mVelocity[1] *= kSwimDamping;

    // Swimming and floating hand over through "swim_idle_in": backwards
    // into a stroke, forwards into floating.
    const bool turning = mAnimationIndex == kHeroAnimSwimIdleIn && mPlayer.mLoops == 0;
    // While the hand-over animation is in its first loop, both branches below leave it running;
    // restarting it on every change of input would make it stutter.
    if (x != 0) {
        if (mAnimationIndex == kHeroAnimSwimIdle) {
            SetAnimation(kHeroAnimSwimIdleIn, false, true, false);
        } else if (!turning) {
            SetAnimation(kHeroAnimSwim, true, false, false);
            mPeriodicSounds[kHeroSoundSwim].PlayAt(this);
        }
    } else {
        if (mAnimationIndex == kHeroAnimSwim) {
            SetAnimation(kHeroAnimSwimIdleIn, false, false, false);
        } else if (!turning) {
            // Set only on the change into floating, not in every tick spent there.
            if (mAnimationIndex != kHeroAnimSwimIdle)
                mStandUpPending = 1;
            SetAnimation(kHeroAnimSwimIdle, true, false, false);
        }
    }

    // Any change of the action starts an attack, pressing or releasing. Blocked input counts as a
    // previous state of not pressed.
    const bool actionChanged = InputAction() != (mControls.inputBlocked == 0 && mControls.previousAction != 0);
    const bool newJump = jump && mControls.previousJump == 0;
    // In levels with a surface jump is kept for rising and for leaping out of the water, so there
    // it does not attack.
    if ((actionChanged || (!surface && newJump)) && mWaterAttackTicks <= kAttackRestart) {
        PlaySound("HERO_WATER_ATTACK", 1.0f);
        mWaterAttackTicks = kAttackTicks;
    }

    const bool floating = mAnimationIndex == kHeroAnimSwimIdle || mAnimationIndex == kHeroAnimSwimIdleIn;
    if (mWaterAttackTicks > 0) {
        if (context != nullptr)
            context->SetAir(context->mAir - kAttackAir, false);
        // Counted down before use, so the share left runs from 0.99 to 0.
        --mWaterAttackTicks;
        const float t = static_cast<float>(mWaterAttackTicks) / static_cast<float>(kAttackTicks);
        // Two full waves over the attack, shrinking with the share left. At 62 ticks a swimming
        // hero is about 1.31 wide and 0.85 high; at 0 ticks both scales are exactly 1, so the
        // attack ends without a leftover squash.
        const float s = std::sin(4.0f * kPi * t);
        if (floating) {
            // The box follows the squashed frame.
            mPlayer.mScale[0] = 1.0f - 0.25f * s * t;
            mPlayer.mScale[1] = 1.0f + 0.5f * s * t;
            RefreshBoxFromFrame();
        } else {
            SetAnimScaleX(1.0f + 0.5f * s * t);
            SetAnimScaleY(1.0f - 0.25f * s * t);
        }
    }

    // The ticks left never exceed 100, so this unsigned subtraction cannot wrap. Without an attack
    // it gives 100 and there is no thrust; after a start the thrust lasts until 50 ticks are left.
    if (kAttackTicks - mWaterAttackTicks < kThrustTicks) {
        SetAnimSpeed(kThrustSpeed);
        if (x != 0) {
            mVelocity[0] += kThrust * static_cast<float>(x);
            // Angles are in degrees: 0 right, 90 up, 180 left, 270 down. A sideways direction wins
            // over a vertical one.
            mWaterAttackAngle = x > 0 ? 0.0f : 180.0f;
        } else {
            if (v != 0)
                mVelocity[1] += kThrust * static_cast<float>(v);
            else if (mAnimationIndex != kHeroAnimSwim)
                mVelocity[1] -= kThrust;
            if (v < 0)
                mWaterAttackAngle = 90.0f;
            else if (v > 0)
                mWaterAttackAngle = 270.0f;
            else
                mWaterAttackAngle = mAnimationIndex == kHeroAnimSwim ? 270.0f : 90.0f;
        }
    } else {
        // Outside the thrust the angle and the animation speed go back to normal every tick, so
        // nothing else has to undo them.
        mWaterAttackAngle = 0.0f;
        SetAnimSpeed(1.0f);
    }

    if (mAnimationIndex == kHeroAnimSwimIdle) {
        if (!mWaterIdleLoop.IsPlaying())
            PlaySoundLoop(mWaterIdleLoop, 1.0f);
    } else {
        mWaterIdleLoop.Stop();
    }

    // While floating the camera keeps still sideways and follows the vertical input; while
    // swimming it looks only ahead.
    if (mAnimationIndex == kHeroAnimSwimIdle || mAnimationIndex == kHeroAnimSwimIdleIn) {
        mCameraHold[0] = 1;
        mCameraLook[1] = Sign(v);
    } else {
        mCameraLook[1] = 0;
    }
    mCameraLook[0] = mFacing == 0 ? 1 : -1;
}

// --- bubbles and splash ----------------------------------------------------------------

void cHero::EmitAttackBubbles()
{
    const bool surface = IsSurfaceLevel();
    float offset[2];
    float size[2];
    GetBox(offset, size);
    // A hero wholly above the line makes no bubbles. The test also guards BoxShape, whose top is
    // moved down to the line.
    if (surface && mPosition[1] + offset[1] + size[1] < kBubbleLine)
        return;
    const cEmitterShape shape = BoxShape(*this, surface);
    // Walks the emitters by number, so the attack emitters must stay next to each other in their
    // enumeration, with these two as its ends.
    for (int k = kHeroEmitAttackBubbleBig; k <= kHeroEmitAttackSpark; ++k) {
        mEmitters[k].mPositionShape = shape;
        mEmitters[k].Update();
    }
}

void cHero::EmitSwimBubbles()
{
    const bool surface = IsSurfaceLevel();
    float offset[2];
    float size[2];
    GetBox(offset, size);
    if (surface && mPosition[1] + offset[1] + size[1] < kBubbleLine)
        return;
    const cEmitterShape shape = BoxShape(*this, surface);
    // The same test as for the thrust in UpdateSwim, so the attack's bubbles show exactly while
    // the hero is being pushed. The rest of the attack uses the ordinary ones.
    const bool attacking = kAttackTicks - mWaterAttackTicks < kThrustTicks;
    const int first = attacking ? kHeroEmitAttackBubbleBig : kHeroEmitSwimBubbleBig;
    const int last = attacking ? kHeroEmitAttackSpark : kHeroEmitSwimBubbleSmall;
    for (int k = first; k <= last; ++k) {
        mEmitters[k].mPositionShape = shape;
        mEmitters[k].Update();
    }
}

void cHero::EmitIdleBubbles()
{
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float top = mPosition[1] + offset[1];
    // These bubbles leave from the top of the box, so the top decides here, not the bottom as for
    // the other bubbles.
    if (IsSurfaceLevel() && top < kBubbleLine)
        return;
    cEmitterShape ring;
    ring.SetRing(mPosition[0] + offset[0] + size[0] / 2.0f, top, kIdleBubbleRadius, 0.0f, 1.0f, 1.0f);
    for (int k = kHeroEmitIdleBubbleBig; k <= kHeroEmitIdleBubbleSmall; ++k) {
        mEmitters[k].mPositionShape = ring;
        mEmitters[k].Update();
    }
}

void cHero::EmitSplash()
{
    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    // Without a particle system only the drops are missing; the sound below is played in either
    // case.
    if (system != nullptr) {
        float offset[2];
        float size[2];
        GetBox(offset, size);
        cEmitterShape line;
        // The drops start along a level line as wide as the hero's box, at the bubble line and not
        // at the hero's own height.
        line.type = kShapeLine;
        line.s1 = mPosition[0] + offset[0];
        line.s2 = kBubbleLine;
        line.s3 = size[0];
        line.s4 = 0.0f;
        cEmitterShape ring;
        ring.SetRing(0.0f, -3.0f, 1.5f, 0.0f, 1.0f, 1.0f);
        const struct {
            ParticleName type;
            float rate;
        } parts[2] = {{ParticleName::SplashDrop, 40.0f}, {ParticleName::SplashSpark, 50.0f}};
        for (const auto& part : parts) {
            // When no emitter is free this part of the splash is left out.
            cParticleEmitter* emitter = system->FindFreeEmitter();
            if (emitter != nullptr)
                emitter->Start(kSplashMs, line, ring, part.rate, FindParticleType(part.type), 500, 300, 0);
        }
    }
    PlaySound("HERO_WATER_DROP", 1.0f);
}

// --- tunnels ----------------------------------------------------------------------------------

bool cHero::FindTunnel()
{
    mTunnelCentre = 0.0f;
    if (mLevel == nullptr)
        return false;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float middle = mPosition[0] + offset[0] + size[0] / 2.0f;
    const float rows[2] = {mPosition[1] + offset[1], mPosition[1] + offset[1] + size[1]};
    float reach[2] = {0.0f, 0.0f};  // left, right
    for (const float y : rows) {
        for (int side = 0; side < 2; ++side) {
            const float point[2] = {middle, y};
            const float motion[2] = {side == 0 ? -kTunnelReach : kTunnelReach, 0.0f};
            cContact hit;
            if (!SweepAgainstGeometry(hit, point, point, motion, kTouchSolidLines, this, false, mLevel, false))
                return false;
            // The hit time is the share of the sweep covered before the hit: 0.3 means a wall 30
            // away. A start already touching a line may give less than 0, which counts as no
            // distance.
            float distance = hit.time * kTunnelReach;
            if (distance < 0.0f)
                distance = 0.0f;
            // Each side keeps the larger of its two distances, so a ledge at one height does not
            // make the tunnel look narrower.
            if (distance > reach[side])
                reach[side] = distance;
        }
    }
    // The two reaches together are the width, so a tunnel is at most 100 wide although each look
    // reaches that far alone.
    if (reach[0] + reach[1] > kTunnelReach)
        return false;
    // With the middle at 200, the left wall 30 away and the right wall 50 away, the walls are at
    // 170 and 250 and the centre at 210.
    mTunnelCentre = middle + (reach[1] - reach[0]) / 2.0f;
    return true;
}

// Must follow a FindTunnel that succeeded, since the velocity set here carries the box's middle
// onto mTunnelCentre in one step.
void cHero::EnterTunnel()
{
    mInTunnel = 1;
    SetAnimation(kHeroAnimTunnelIn, false, false, false);
    mJumpPhase = 0;
    mTunnelStrokeTicks = 0;
    // No direction yet, so a hero that leaves the tunnel before its first stroke does not jump.
    mTunnelStrokeDirection = 0;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    mVelocity[0] = mTunnelCentre - (mPosition[0] + offset[0] + size[0] / 2.0f);
    PlaySound("HERO_LAND", 1.0f);
}

void cHero::UpdateTunnel()
{
    UpdateGroundState();
    // Drops the centring speed from EnterTunnel after its one step; inside, the hero moves only up
    // and down.
    mVelocity[0] = 0.0f;
    mIdleTime = 0;
    mVelocity[1] *= kTunnelDamping;

    const int8_t x = InputX();
    int32_t facing = mFacing;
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

    // Looked for again every tick, because the walls can end. The last stroke's direction outlives
    // its ticks, so a hero that climbed out at the top leaps, while one that slid out at the
    // bottom just falls.
    if (!FindTunnel()) {
        mInTunnel = 0;
        if (mTunnelStrokeDirection < 0)
            Jump(false);
        return;
    }

    const int8_t y = InputY();
    const int32_t steer = mControls.keyboardMode == 0 ? Sign(mControls.steerOffset[1]) : 0;
    // Keys come before the pointer, and the pointer before the action and jump buttons, which
    // count only when neither gives a direction. Down wins over up.
    const bool down = y > 0 || (y == 0 && steer > 0) || (y == 0 && steer == 0 && InputAction());
    const bool up = !down && (y < 0 || (y == 0 && steer < 0) || (y == 0 && steer == 0 && InputJump()));
    const bool running = mTunnelStrokeTicks > 0;
    if (down) {
        // A running stroke is not restarted in its own direction, so holding the input gives one
        // stroke every 50 ticks. The opposite direction takes over at once.
        if (!(running && mTunnelStrokeDirection > 0)) {
            SetAnimation(kHeroAnimTunnel, false, false, true);
            mTunnelStrokeTicks = kStrokeTicks;
            mTunnelStrokeDirection = 1;
            mPeriodicSounds[kHeroSoundClimb].PlayAt(this);
            mCameraLook[1] = 1;
        }
    } else if (up) {
        if (!(running && mTunnelStrokeDirection < 0)) {
            SetAnimation(kHeroAnimTunnel, false, true, true);
            mTunnelStrokeTicks = kStrokeTicks;
            mTunnelStrokeDirection = -1;
            mPeriodicSounds[kHeroSoundClimb].PlayAt(this);
            mCameraLook[1] = -1;
        }
    }
    if (mTunnelStrokeTicks > 0) {
        // The push fades as the stroke runs out: 0.2 * 49 / 50 = 0.196 in its first tick, 0.1
        // halfway and nothing in the last. With the damping above, this makes each stroke a surge
        // that dies away.
        --mTunnelStrokeTicks;
        ApproachClamp(&mVelocity[1],
                      static_cast<float>(mTunnelStrokeDirection) * kStrokeAccel *
                          static_cast<float>(mTunnelStrokeTicks) / static_cast<float>(kStrokeTicks),
                      kStrokeLimit);
    }
}
