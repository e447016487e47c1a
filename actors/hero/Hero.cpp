/*
 * Sets up the hero and runs his tick. Update resolves the controls, lets respawning, winning or
 * dying take over the tick, and otherwise gives movement to one handler chosen by his state. The
 * handlers and the boarding steps work through mVelocity, which the later integration turns into
 * movement. PostUpdate then clears the ground and elevator flags, so they must be set afresh
 * before the next Update. Reset puts him back at the start position and leaves mRespawning set, so
 * the next Update begins with the respawn.
 */
#include "actors/hero/Hero.h"

#include <cmath>
#include <cstdlib>

#include "actors/ParticleNames.h"
#include "world/collision/Contact.h"
#include "world/level/Context.h"
#include "world/ImageCache.h"
#include "world/level/Level.h"
#include "world/effects/Light.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/VectorMath.h"

// LoadAssets stores section k as animation k, so this order must match the kHeroAnim indices used
// with SetAnimation.
const char* const kHeroAnimSections[kHeroAnimCount] = {
    "run",     "stand",     "walk",        "crouch", "brake",     "idle2",        "idle3",  "idle3_in",
    "jump_up", "jump_down", "jump_double", "swim",   "swim_idle", "swim_idle_in", "tunnel", "tunnel_in",
    "stair",   "h_rope",    "v_rope",      "d_rope", "kick",      "damage",       "die",    "win",
};

const char* const kHeroSoundSections[kHeroSoundCount] = {
    "snd_run", "snd_walk", "snd_crouch", "snd_stair", "snd_rope", "snd_swim", "snd_clime", "snd_air_warning",
};

uint8_t gGodMode = 0;

namespace {

constexpr uint16_t kStairType = 1109;

// Template bits every hero carries: ignored by the sweeps that pass solid
// objects over, kept in the lists, no template image (it draws its
// animations), updated.
constexpr uint16_t kHeroProtoFlags = kProtoSolid | kProtoPersistent | kProtoNoImages | kProtoUpdated;

// The greatest length of the velocity, in units per tick.
constexpr float kSpeedLimit = 50.0f;

uint16_t TypeOf(const cInstance* object)
{
    return object != nullptr && object->mProto != nullptr ? object->mProto->mType : 0;
}

// Picks one variant when the hero is loaded, and that one serves until the assets are loaded
// again. Null without a sound table or when the name is not found.
cSoundEntry* LoopEntry(const char* name)
{
    if (gSoundTable == nullptr)
        return nullptr;
    cSoundEntry* entry = gSoundTable->Find(name);
    return entry != nullptr ? entry->PickVariant() : nullptr;
}

// The emitters' velocity rings; positions come from the hero's box each time
// an emitter steps.
struct EmitterSetup {
    ParticleName type;
    float rate;
    int32_t lifeMin;
    float centreY;
    float radius;
};

} // namespace

// The total must be above zero, or a level that asks for all coins but has none would be won at
// once, as 0 is at least 0.
bool AllCoinsWon(const cContext& context)
{
    return context.mLevel != nullptr && context.mLevel->mSettings.allCoins != 0 && context.mCoinsTotal > 0 &&
           context.mCoinsCollected >= context.mCoinsTotal;
}

cHero::cHero()
{
    mMass = 2.0f;
    mControls.Clear();
}

cHero::~cHero()
{
    // Stop releases the playing instances (only while a sound manager
    // exists); the entries belong to the sound table.
    StopLoopSounds();
}

// Null while the hero has no level or the level no context; callers test for it.
cContext* cHero::Context() const
{
    return mLevel != nullptr ? mLevel->mContext : nullptr;
}

// --- level object --------------------------------------------------------------

void cHero::Init()
{
    // Does the whole set-up itself instead of calling the base Init.
    UpdateBounds();
    mStartPosition[0] = mPosition[0];
    mStartPosition[1] = mPosition[1];
    mClassWord = 1;
    mTouchMask = kHeroTouchMask;
    mResponseMask = kHeroResponseMask;
    if (mProto != nullptr) {
        // The bits are added to the prototype and not to this object, so they hold for whatever
        // else uses the same prototype.
        mProto->mFlags = static_cast<uint16_t>(mProto->mFlags | kHeroProtoFlags);
        mProto->mType = kTypeId;
    }
    mState = static_cast<uint16_t>(mState | kStateEnabled | kStateActive);
    mBoxFromFrame = 0;
    for (int k = 0; k < 4; ++k) {
        mCornerColour[k] = 0xFFFFFFFFu;
        mCornerSecondColour[k] = 0;
    }
    // Must come before StartEmitters and Reset, and fills the array that the animation table
    // points into.
    LoadAssets();
    SetAnimationTable(mHeroAnimations, kHeroAnimCount);
    mGroundlessTicks = 0;
    StartEmitters();
    if (gImageCache != nullptr) {
        mShadowImage = gImageCache->GetImage(kHeroShadowImage, 0)->image;
        mWaveImage = gImageCache->GetImage(kHeroWaveImage, 0)->image;
    }
    mAimAngle = 0;
}

void cHero::LoadAssets()
{
    for (int k = 0; k < kHeroAnimCount; ++k)
        LoadAnimation(kHeroIniPath, &mHeroAnimations[k], kHeroAnimSections[k]);
    for (int k = 0; k < kHeroSoundCount; ++k)
        mPeriodicSounds[k].Load(kHeroSoundSections[k], kHeroIniPath);
    mAirChargeLoop.mEntry = LoopEntry("HERO_AIR_CHARGE");
    mWaterIdleLoop.mEntry = LoopEntry("HERO_WATER_IDLE");
}

void cHero::StartEmitters()
{
    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    const cContext* context = Context();
    const int32_t group = DustGroup(context != nullptr ? context->mWorld : 0);
    const uint8_t flags = mLevel != nullptr ? mLevel->mSettings.flags : 0;
    // Both bits are needed: a level wholly under water has only the first one and gets the
    // ordinary bubbles.
    const bool surface = (flags & (kLevelWater | kLevelWaterBelowZero)) == (kLevelWater | kLevelWaterBelowZero);
    const ParticleName bubbleBig = surface ? ParticleName::SurfaceBubbleBig : ParticleName::BubbleBig;
    const ParticleName bubbleSmall = surface ? ParticleName::SurfaceBubbleSmall : ParticleName::BubbleSmall;
    const ParticleName spark = surface ? ParticleName::SurfaceAttackSpark : ParticleName::AttackSpark;
    // Row k sets up mEmitters[k], so moving a row changes which effect each emitter index gives.
    const EmitterSetup setups[kHeroEmitterCount] = {
        {ParticleName::RunDust, 20, 1000, -1.0f, 0.5f},
        {ParticleName::WalkDust, 35, 500, -0.5f, 0.25f},
        {bubbleBig, 10, 500, -0.5f, 0.25f},
        {bubbleSmall, 30, 500, -0.5f, 0.25f},
        {bubbleBig, 3, 500, -0.5f, 0.25f},
        {bubbleSmall, 5, 500, -0.5f, 0.25f},
        {bubbleBig, 50, 500, -0.5f, 0.25f},
        {bubbleSmall, 50, 500, -0.5f, 0.25f},
        {spark, 100, 500, -0.5f, 0.25f},
    };
    const cEmitterShape point;
    for (int k = 0; k < kHeroEmitterCount; ++k) {
        const EmitterSetup& setup = setups[k];
        cEmitterShape ring;
        ring.SetRing(0.0f, setup.centreY, setup.radius, 0.0f, 1.0f, 1.0f);
        mEmitters[k].mOwner = system;
        mEmitters[k].Start(-1, point, ring, setup.rate, FindParticleType(setup.type, group), setup.lifeMin, 500,
                           0);
        mEmitters[k].mOwner = system;
    }
}

void cHero::Reset()
{
    // The masks change during play, for instance when a stair is let go, so they are put back to
    // the hero's defaults here.
    mTouchMask = kHeroTouchMask;
    mResponseMask = kHeroResponseMask;
    mControls.Clear();
    mPointerFromHero[0] = mPointerFromHero[1] = 0;
    SetAnimScale(1.0f);
    RefreshBoxFromFrame();
    SetAnimSpeed(1.0f);
    mVelocity[0] = mVelocity[1] = 0;
    mLastInputX = 0;
    mGroundlessTicks = 0;
    mAirborne = mPreviousAirborne = mOnElevator = mOnWideElevator = mGroundLine = 0;
    mFeetInWater = mPreviousFeetInWater = mSwimming = mRunning = mDoubleJumpUsed = mSlippery = 0;
    mInTunnel = mCrouching = mSeated = mRideHeld = 0;
    mJumpPhase = 0;
    mTunnelStrokeTicks = 0;
    mTunnelStrokeDirection = 0;
    mRideDistance = 0;
    mSwingAngle = mSwingSpeed = mSwingDrive = mHoldDistance = mPathLength = mHoldOffset = 0;
    mQueuedDamage = 0;
    mIdleTime = 0;
    mIdleDelay = 2000;
    mIdleLoops = 0;
    mDamageAnimationRequest = 0;
    mInvulnerableTicks = 0;
    mBlinkPhase = 0;
    mDeathState = 0;
    mWinState = 0;
    // Drops the remembered objects, so that no ride or damage source from before the reset acts on
    // the new life.
    mRide = mLastRideLeft = mSamePathObject = mQueuedDamageSource = nullptr;

    const uint8_t flags = mLevel != nullptr ? mLevel->mSettings.flags : 0;
    // Tests the start position because mPosition is restored only further down. With water below
    // zero a start at y 100 begins swimming, one at y -50 begins standing.
    const bool water = (flags & kLevelWater) != 0 &&
                       ((flags & kLevelWaterBelowZero) == 0 || mStartPosition[1] > 0.0f);
    if (water) {
        SetAnimation(kHeroAnimSwimIdle, true, false, true);
        mSwimming = 1;
        mWaterAttackTicks = 0;
        if (cContext* context = Context())
            context->SetAir(context->mMaxAir, false);
        mAirCharging = 1;
        mFeetInWater = 1;
        mPreviousFeetInWater = 1;
    } else {
        SetAnimation(kHeroAnimStand, true, false, true);
    }
    mStandUpPending = 0;
    mTunnelCentre = 0;
    mWaterAttackTicks = 0;
    mWaterAttackAngle = 0;
    mAirCharging = 0;
    mKickCooldown = 0;
    // Makes the following updates run UpdateRespawn and return early for as long as it stays set.
    mRespawning = 1;
    mStateTicks = 0;
    mCameraLook[0] = mCameraLook[1] = 0;
    mCameraHold[0] = mCameraHold[1] = 0;
    StopLoopSounds();
    // Restored before the sparkles are emitted, so that they appear at the start and not where the
    // hero was lost.
    mPosition[0] = mStartPosition[0];
    mPosition[1] = mStartPosition[1];
    EmitRespawnSparkles();
}

void cHero::Update()
{
    cActionUnit::Update();
    cContext* context = Context();
    const int32_t hold = context != nullptr && context->IsStoryActive() ? 1 : 0;
    // The camera wishes are rebuilt each tick; a look that is not asked for again falls back to 0.
    mCameraLook[0] = mCameraLook[1] = 0;
    mCameraHold[0] = mCameraHold[1] = hold;
    mCrouching = 0;
    // Kept from before the movement handler runs, to find the top of a jump further down.
    mTickStartVelocity[0] = mVelocity[0];
    mTickStartVelocity[1] = mVelocity[1];
    // Must run before the axes and pointer offsets are read below.
    mControls.Resolve();

    // Keys run unless walk is held; without a key the pointer steers, and
    // its distance from the hero decides between running and walking, with
    // some hysteresis.
    if (mControls.x != 0) {
        // A direction key means running at first; the walk key and a narrow elevator can still
        // take it back below.
        mRunning = 1;
    } else {
        const int16_t steer = mControls.steerOffset[0];
        mControls.x = static_cast<int8_t>(steer > 0 ? 1 : steer < 0 ? -1 : 0);
        // A pointer 120 or more above or below the hero means running, however near it is
        // sideways.
        if (std::abs(static_cast<int32_t>(mControls.pointerOffset[1])) >= 120) {
            mRunning = 1;
        } else {
            const int32_t d = std::abs(static_cast<int32_t>(mControls.pointerOffset[0]));
            // At a distance of 120 a running hero goes on running and a walking one goes on
            // walking; it takes more than 140 to start and 100 or less to stop.
            mRunning = (mRunning != 0 ? d > 100 : d > 140) ? 1 : 0;
        }
    }
    if (mControls.inputBlocked == 0 && mControls.walk != 0)
        mRunning = 0;
    // Placed after the choices above so that it overrides both keys and pointer.
    if (mOnElevator != 0 && mOnWideElevator == 0)
        mRunning = 0;

    if (mInvulnerableTicks > 0)
        --mInvulnerableTicks;
    // Counts 5 down to -5 and starts again, a cycle of 11 ticks.
    if (mBlinkPhase <= -5)
        mBlinkPhase = 5;
    else
        --mBlinkPhase;

    // The counters above still run during a respawn; movement, damage from lava and boarding do
    // not.
    if (mRespawning != 0) {
        UpdateRespawn();
        return;
    }

    // Hanging on a stair or rope holds the level's end back until the hero
    // lets go.
    const bool onStair = TypeOf(mRide) == kStairType && mRideHeld != 0 && mSeated != 0;
    // While he holds a stair this also puts off dying, the time limit and the fall out of the
    // level.
    if (!onStair) {
        // Tested before the death state, so once the win has begun a death no longer takes over.
        if (mWinState != 0) {
            UpdateWin();
            return;
        }
        // Only starts the win; the rest of this tick still runs, and UpdateWin takes over from the
        // next one.
        if (context != nullptr && AllCoinsWon(*context)) {
            mWinState = 1;
            SetAnimScale(1.0f);
            SetAnimSpeed(1.0f);
        }
        if (mDeathState != 0) {
            UpdateDeath();
            return;
        }
        // The limit is in seconds and the game time in milliseconds: 90 becomes 90000. A limit of
        // 0 means no limit.
        const uint32_t limit = mLevel != nullptr ? static_cast<uint32_t>(mLevel->mSettings.timeLimit) * 1000u : 0u;
        if (context != nullptr && limit != 0 && context->mGameTime > limit) {
            // A state other than 0 sends the next updates to UpdateDeath, so the context is not
            // told of the timeout again while it lasts.
            mDeathState = 3;
            context->OnTimeOut();
            SetAnimScale(1.0f);
            SetAnimSpeed(1.0f);
        }
        // Below every line and the lowest view nothing catches the cat
        // again: it is lost as into a lose trigger, so that a level with a
        // hole in its floor (or a box that slips through it) never holds
        // the player for ever.
        if (mDeathState == 0 && mLevel != nullptr && mPosition[1] + mCollisionOffset[1] > mLevel->LowerBound())
            FallOut();
    }

    // The one movement handler of this tick.
    if (mSwimming != 0) {
        // The order is the priority: swimming goes before any ride, and a ride before the tunnel
        // and the ground.
        UpdateSwim();
    } else if (IsOnStair()) {
        // Noted before UpdateStair, because mRide is cleared when the hold ends.
        mLastRideLeft = mRide;
        if (!UpdateStair()) {
            // A false result means the hero has let go: the touch bit comes back and the seat is
            // cleared, so the next tick uses another handler.
            mTouchMask = static_cast<uint16_t>(mTouchMask | 0x40);
            mSeated = 0;
            mRideHeld = 0;
            mRide = nullptr;
        }
    } else if (IsRidingJumpad()) {
        RideJumpad();
    } else if (IsRidingCannon()) {
        RideCannon();
    } else if (mInTunnel != 0) {
        UpdateTunnel();
    } else {
        UpdateGroundAir();
        // Into the water unless a jump is under way; into a shaft while
        // jumping or at the top of a jump.
        const bool topOfJump = mTickStartVelocity[1] < 0.0f && mVelocity[1] >= 0.0f;
        if (IsHalfInWater() && mJumpPhase == 0)
            EnterWater();
        else if (mAirborne != 0 && (InputJump() || topOfJump) && FindTunnel())
            EnterTunnel();
    }

    // The lava surface is y 0 with y growing downwards, so feet less than one unit above it
    // already burn. The damage is asked for on every such tick, with no push and the hero as its
    // own source.
    if (mLevel != nullptr && (mLevel->mSettings.flags & kLevelLava) != 0 &&
        mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] > -1.0f &&
        !(context != nullptr && context->AreBootsActive())) {
        float push[2] = {0.0f, 0.0f};
        OnDamage(-0.25f, this, push, true);
    }

    const float speed = VectorLength(mVelocity);
    // Scales both parts alike to keep the direction: (60, 80) has length 100 and becomes (30, 40).
    if (speed > kSpeedLimit) {
        const float factor = kSpeedLimit / speed;
        mVelocity[0] *= factor;
        mVelocity[1] *= factor;
    }

    // Taking hold of a stair: the integration of this tick puts the hold
    // point on it.
    if (CanMountStair()) {
        // Comes after the speed limit, because a shortened velocity would not reach the hold
        // point. The result also chooses between sitting on the stair and swinging from it.
        float holdPoint[2];
        if (StairHoldPoint(holdPoint))
            SeatOnStair();
        else
            StartRopeSwing(holdPoint);
        // A velocity equal to the distance lands exactly in one step: from (96, 53) to a hold
        // point at (100, 50) it is (4, -3).
        mVelocity[0] = holdPoint[0] - mPosition[0];
        mVelocity[1] = holdPoint[1] - mPosition[1];
        mRideHeld = 1;
    }

    // Boarding: the integration of this tick puts the hero's centre on the
    // ride.
    if (CanMountRide()) {
        float centre[2];
        GetCentre(centre);
        // Measured from the hero's centre and not his position, so the centre ends up on the
        // ride's position.
        mVelocity[0] = mRide->mPosition[0] - centre[0];
        mVelocity[1] = mRide->mPosition[1] - centre[1];
        mRideHeld = 1;
    }

    // A ride candidate that was not taken this tick is forgotten.
    if (mRideHeld == 0)
        mRide = nullptr;
    mSamePathObject = nullptr;

    // Stored after the movement handlers, which therefore still find the previous tick's input in
    // it.
    mLastInputX = InputX();
    mDamageAnimationRequest = 0;

    // On a turning pad the hero turns with it.
    if (!IsRidingJumpad()) {
        // The double jump turns him by 8 a tick towards the side he faces; any other animation
        // sets him upright at once.
        if (mAnimationIndex == kHeroAnimJumpDouble)
            mAngle += mFacing == 1 ? 8.0f : -8.0f;
        else
            mAngle = 0.0f;
    }

    // Bubbles while the feet are in water, and a splash as they enter it.
    if (mFeetInWater != 0) {
        // One kind of bubbles per tick, the attack first, then movement, then idling.
        if (mWaterAttackTicks > 50)
            EmitAttackBubbles();
        else if (std::fabs(mVelocity[0]) > 0.1f)
            EmitSwimBubbles();
        else
            EmitIdleBubbles();
        // The previous value is still 0 only when the feet have just entered, so standing in water
        // makes no further splash.
        if (mPreviousFeetInWater == 0)
            EmitSplash();
    }

    // Not reached during a respawn, a win or a death, so the cooldown waits through them.
    if (mKickCooldown > 0)
        --mKickCooldown;
}

void cHero::PostUpdate()
{
    // Counts the ticks since it was last set to 0; UpdateGroundState takes 0 as standing on
    // something.
    ++mGroundlessTicks;
    // Cleared only after Update has used them, so ground that still carries the hero must report
    // itself again every tick.
    mOnElevator = 0;
    mOnWideElevator = 0;
    mGroundLine = 0;
    mSlippery = 0;
    LightObjectCorners(this);
}

bool cHero::IsInActiveArea()
{
    // No position is tested, so the hero counts as active wherever he is in the level.
    return true;
}

// --- what the context asks -------------------------------------------------------

cInstance* cHero::HeroObject()
{
    return this;
}

void cHero::GetHeroBox(int16_t box[4]) const
{
    // Uses the standing animation's box whatever he is doing, so the answer does not shrink while
    // he crouches or swims.
    for (int k = 0; k < 4; ++k)
        box[k] = mHeroAnimations[kHeroAnimStand].box[k];
}

void cHero::SetControl(uint8_t index, bool down, int32_t time)
{
    mControls.SetKey(index, down, static_cast<uint32_t>(time));
}

void cHero::GetCameraHints(int32_t look[2], int32_t lock[2]) const
{
    for (int k = 0; k < 2; ++k) {
        look[k] = mCameraLook[k];
        lock[k] = mCameraHold[k];
    }
}

// --- shared state -----------------------------------------------------------------

void cHero::UpdateGroundState()
{
    // Leaving the ground is delayed and landing is immediate: 6 ticks without ground still count
    // as standing, the 7th makes him airborne, and a count of 0 lands him. Short gaps in the floor
    // therefore do not start a fall.
    mPreviousAirborne = mAirborne;
    if (mAirborne == 0) {
        if (mGroundlessTicks > 6)
            mAirborne = 1;
    } else if (mGroundlessTicks == 0) {
        mAirborne = 0;
    }
    // The old value is saved first; Update compares the two to find the tick of the splash.
    mPreviousFeetInWater = mFeetInWater;
    mFeetInWater = AreFeetInWater() ? 1 : 0;
}

bool cHero::AreFeetInWater() const
{
    const uint8_t flags = mLevel != nullptr ? mLevel->mSettings.flags : 0;
    if ((flags & kLevelWater) == 0)
        return false;
    // Without the below-zero bit the whole level is water. With it the surface is y 0, and the
    // lower edge of the collision box must be past it.
    return (flags & kLevelWaterBelowZero) == 0 || mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] > 0.0f;
}

bool cHero::IsHalfInWater() const
{
    const uint8_t flags = mLevel != nullptr ? mLevel->mSettings.flags : 0;
    if ((flags & kLevelWater) == 0)
        return false;
    // The same test at the middle of the box. With position -30, offset 10 and height 40 the feet
    // are at 20 and wet, but the middle is at 0 and does not count yet.
    return (flags & kLevelWaterBelowZero) == 0 ||
           mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2.0f > 0.0f;
}

void cHero::StopLoopSounds()
{
    mAirChargeLoop.Stop();
    mWaterIdleLoop.Stop();
}

int8_t cHero::InputX() const
{
    // This and the next three read as no input while input is blocked, though mControls keeps its
    // values; code that reads mControls directly must check the block itself.
    return mControls.inputBlocked != 0 ? 0 : mControls.x;
}

int8_t cHero::InputY() const
{
    return mControls.inputBlocked != 0 ? 0 : mControls.y;
}

bool cHero::InputJump() const
{
    return mControls.inputBlocked == 0 && mControls.jump != 0;
}

bool cHero::InputAction() const
{
    return mControls.inputBlocked == 0 && mControls.action != 0;
}

void cHero::RefreshBoxFromFrame()
{
    // Takes both the drawn and the collision box from the player's current frame, so call it after
    // a change of animation or scale that should alter them.
    mPlayer.GetFrameGeometry(mBoxOffset, mSize, mCollisionOffset, mCollisionSize, true);
}

bool cHero::AnimationLooped() const
{
    // True only in the tick whose animation step finished a pass, so it has to be asked after the
    // base update.
    return mPlayer.mLoops != mPlayer.mLoopsBeforeStep;
}
