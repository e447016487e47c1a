/*
 * Drives several kinds of swimming and flying enemy with one state machine, tuned by a preset that
 * Init picks from the kind. Each Update lets the base follow the bonuses, ends or starts the turn
 * and attack animations, sets the tilt, and then works out a velocity. Outside jumps BandStep
 * first steers the height along a sine wave, and StateStep then adds swimming, damping or a jump's
 * impulse. A jump leaves the wave, so its end sets mResync and the next BandStep rejoins the wave
 * at the height reached. Without a preset the fish is switched off and the other methods have to
 * cope with a null mFishPreset.
 */
#include "enemies/FishWarrior.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "world/effects/BombExplosion.h"
#include "world/collision/Contact.h"
#include "world/level/Context.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"
#include "world/objects/Proto.h"
#include "world/VectorMath.h"

namespace {

constexpr uint32_t kTickMilliseconds = 10;
constexpr float kPi = 3.1415927f;
constexpr float kDeadFallSpeed = 5.0f;
constexpr float kTiltStep = 5.0f;
// The tilt facing left adds this to a value in degrees, not 180: the
// kinds are drawn with it.
constexpr float kLeftTiltOffset = 3.14159f;
constexpr uint16_t kTouchMask = 0x400;
// This is the ordinary touch bit 0x400 with the two terrain bits 0x60 added, so a kind that
// explodes on terrain keeps its usual touches.
constexpr uint16_t kTerrainTouchMask = 0x460;
constexpr uint16_t kTerrainResponseMask = 0x60;

struct FishKind {
    const char* presetName;
    const char* iniPath;
    float scale;
    bool waterAttackable;
};

// The kind property of the level is the row number here, so a reordered row would change the fish
// in existing levels: kind 1 is the shark, kind 4 the kamikaze bird.
constexpr FishKind kFishKinds[cFishWarrior::kKindCount] = {
    {"f_fish", "data\\objects\\fish\\fish.ini", 0.9f, true},
    {"f_shark", "data\\objects\\shark\\shark.ini", 1.0f, true},
    {"f_bird", "data\\objects\\fly_bird\\fly_bird.ini", 1.0f, false},
    {"f_jump_fish", "data\\objects\\fish\\jump_fish.ini", 1.0f, true},
    {"f_kamkadze", "data\\objects\\fly_bird\\kamikaze.ini", 0.65f, false},
};

int32_t Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

float Degrees(float radians)
{
    return radians * 180.0f / kPi;
}

} // namespace

void cFishPreset::Load(const char* name, const char* iniPath)
{
    cEnemyPreset::Load(name, iniPath);
    LoadAnimation(iniPath, &mAnimations[kIdle], "idle");
    LoadAnimation(iniPath, &mAnimations[kSwim], "swim");
    LoadAnimation(iniPath, &mAnimations[kTurn], "turn");
    LoadAnimation(iniPath, &mAnimations[kAttack], "attack");
    LoadAnimation(iniPath, &mAnimations[kSleep], "sleep");
    ReadPresetName(iniPath, "sound", "stun", mStunSound, sizeof(mStunSound));
    ReadPresetName(iniPath, "sound", "attack", mAttackSound, sizeof(mAttackSound));
    ReadPresetName(iniPath, "sound", "jump", mJumpSound, sizeof(mJumpSound));
    ReadPresetName(iniPath, "sound", "fly", mFlySound, sizeof(mFlySound));
    // The damp values are factors applied on each tick, not amounts taken off: 0.9 turns a speed
    // of 4 into 3.6. A missing key reads as 0 and wipes the old speed on every tick.
    mMoveDampX = ReadPresetFloat(iniPath, "param", "move_damp_x");
    mDelayDampX = ReadPresetFloat(iniPath, "param", "delay_damp_x");
    mVelocityX = ReadPresetFloat(iniPath, "param", "velocity_x");
    mMaxVelocityX = ReadPresetFloat(iniPath, "param", "max_velocity_x");
    mVelocityY = ReadPresetFloat(iniPath, "param", "velocity_y");
    mMaxVelocityY = ReadPresetFloat(iniPath, "param", "max_velocity_y");
    mBoostX = ReadPresetFloat(iniPath, "param", "boost_x");
    mMaxBoostX = ReadPresetFloat(iniPath, "param", "max_boost_x");
    mDampY = ReadPresetFloat(iniPath, "param", "damp_y");
    mAttackDist = ReadPresetDistance(iniPath, "param", "attack_dist");
    mImpulseJump[0] = ReadPresetFloat(iniPath, "param", "impulse_jump_x");
    mImpulseJump[1] = ReadPresetFloat(iniPath, "param", "impulse_jump_y");
    mJumpDamp[0] = ReadPresetFloat(iniPath, "param", "jump_damp_x");
    mJumpDamp[1] = ReadPresetFloat(iniPath, "param", "jump_damp_y");
    mStartJump = ReadPresetFloat(iniPath, "param", "start_jump");
    mFinishJump = ReadPresetFloat(iniPath, "param", "finish_jump");
    // Flags are kept in one byte and tested against 0, so values from 1 to 255 all mean on.
    mCanJumpAttack = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "can_jump_attack"));
    mCanJumpRotate = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "can_jump_rotate"));
    mDeltaJumpAttack = static_cast<int16_t>(ReadPresetInt(iniPath, "param", "delta_jump_attack"));
    mDamageOnContact = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "damage_on_contact"));
    mDamageOnJump = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "damage_on_jump"));
    mTerrainExplode = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "terrain_expl"));
}

cFishPreset* FindOrLoadFishPreset(cPresetList& list, const char* name, const char* iniPath)
{
    return FindOrLoadPreset<cFishPreset>(list, name, iniPath);
}

cFishWarrior::~cFishWarrior()
{
    ReleaseFlySound();
}

void cFishWarrior::SwitchOff()
{
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

void cFishWarrior::ReleaseFlySound()
{
    if (GameSoundManager() != nullptr)
        mFlySound.Stop();
}

bool cFishWarrior::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kJumpPowerProperty:
        return TransferUShort(reading, text, stream, &mJumpPower);
    case kDelayProperty:
        return TransferUShort(reading, text, stream, &mDelay);
    case kHalfPeriodProperty:
        return TransferUShort(reading, text, stream, &mHalfPeriod);
    case kBoostReachProperty:
        return TransferUShort(reading, text, stream, &mBoostReach);
    case kKindProperty:
        return TransferByte(reading, text, stream, &mKind);
    case kJumpRangeProperty:
        return TransferShort(reading, text, stream, &mJumpRange);
    default:
        return cEnemyUnit::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cFishWarrior::Init()
{
    cEnemyUnit::Init();
    // Both pointers are cleared first, so that a repeated Init with an unknown kind can't go on
    // using the earlier preset.
    mPreset = nullptr;
    mFishPreset = nullptr;
    if (mKind < kKindCount) {
        LoadPreset(kFishKinds[mKind].presetName, kFishKinds[mKind].iniPath);
    } else {
        std::fprintf(stderr, "fish warrior at (%g, %g): kind %u is not a fish kind (0 .. %d); the fish is switched off\n",
                     static_cast<double>(mPosition[0]), static_cast<double>(mPosition[1]),
                     static_cast<unsigned>(mKind), kKindCount - 1);
    }
    // This catches an unknown kind as well as a level without a context and a preset name already
    // taken by another class.
    if (mFishPreset == nullptr) {
        // Nothing to swim or draw with: the fish takes no part in the level.
        mClassWord = 0;
        mTouchMask = 0;
        SwitchOff();
        return;
    }
    SetAnimScale(kFishKinds[mKind].scale);
    SetAnimationTable(mFishPreset->mAnimations, cFishPreset::kAnimationCount);
    if (mFishPreset->mFlySound[0] != '\0' && gSoundTable != nullptr) {
        // The variant is picked once, in Init, so the fish keeps the same flying sound through
        // later resets.
        cSoundEntry* entry = gSoundTable->Find(mFishPreset->mFlySound);
        mFlySound.mEntry = entry != nullptr ? entry->PickVariant() : nullptr;
    }
}

void cFishWarrior::LoadPreset(const char* name, const char* iniPath)
{
    mFishPreset = mLevel != nullptr && mLevel->mContext != nullptr
                      ? FindOrLoadFishPreset(mLevel->mContext->mPresets, name, iniPath)
                      : nullptr;
    mPreset = mFishPreset;
}

bool cFishWarrior::HasImage(uint8_t animation) const
{
    // The index must be below kAnimationCount. A missing picture changes behaviour and not just
    // looks: idle and swim stand in for each other, a turn becomes an instant flip, and a fish
    // without a sleep picture dies when frozen or put to sleep.
    return mFishPreset != nullptr && mFishPreset->mAnimations[animation].image != nullptr;
}

cInstance* cFishWarrior::Hero() const
{
    const cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    if (context == nullptr || context->mHero == nullptr)
        return nullptr;
    return context->mHero->HeroObject();
}

bool cFishWarrior::IsTurning() const
{
    // Turn starts its animation without looping, so mLoops is 0 only during the first run. After
    // that the turn counts as over, although the index stays at kTurn until Update replaces the
    // animation.
    return mAnimationIndex == cFishPreset::kTurn && (mPlayer.mFlags & kAnimLoop) == 0 && mPlayer.mLoops == 0;
}

void cFishWarrior::Reset()
{
    cEnemyUnit::Reset();
    if (mFishPreset == nullptr)
        return;
    const cFishPreset& p = *mFishPreset;
    const uint8_t idle = HasImage(cFishPreset::kIdle) ? cFishPreset::kIdle : cFishPreset::kSwim;
    if (mStartDelay > 0) {
        mFishState = kStateWaitStart;
        SetAnimation(idle, true, false, true);
    } else if (!CanPatrol()) {
        mFishState = kStateHover;
        SetAnimation(idle, true, false, true);
    } else {
        mFishState = kStatePatrol;
        SetAnimation(HasImage(cFishPreset::kSwim) ? cFishPreset::kSwim : cFishPreset::kIdle, true, false, true);
    }
    mTimer = 0;
    mClassWord = kClassEnemy;
    mTouchMask = p.mTerrainExplode != 0 ? kTerrainTouchMask : kTouchMask;
    mResponseMask = p.mTerrainExplode != 0 ? kTerrainResponseMask : 0;
    mSpiky = p.mDamageOnContact != 0 || (p.mDamageOnJump != 0 && Jumping()) ? 1 : 0;
    const float end = mStartPosition[0] + static_cast<float>(mRange[0]);
    // The ends are kept in ascending order whichever way the range points: start 300 with range
    // -100 gives 200 and 300, and the fish sets off to the left.
    if (mRange[0] < 0) {
        mEnds[0] = end;
        mEnds[1] = mStartPosition[0];
        mDirection = -1.0f;
    } else {
        mEnds[0] = mStartPosition[0];
        mEnds[1] = end;
        mDirection = 1.0f;
    }
    SetFacing(mDirection < 0.0f);
    mVelocity[0] = 0.0f;
    mVelocity[1] = 0.0f;
    mJumpStartY = 0.0f;
    mResync = 0;
    // The phase is in milliseconds. The amplitude drops the sign of the range, so a negative range
    // is kept as half a turn of the wave. With half period 1000 and start delay 500, range 40
    // starts at the sine's peak, 40 below the start position, and range -40 starts at phase 1500,
    // 40 above it.
    mPhase = mStartDelay + (mRange[1] < 0 ? mHalfPeriod : 0u);
    if (mHalfPeriod > 0) {
        const float amplitude = std::fabs(static_cast<float>(mRange[1]));
        // Placing the fish on the wave at once keeps the first BandStep from covering the whole
        // gap in a single move.
        mPosition[1] = mStartPosition[1] +
                       amplitude * std::sin(static_cast<float>(mPhase) * kPi / static_cast<float>(mHalfPeriod));
    }
    mTilt = 0.0f;
    PlaySoundLoop(mFlySound, 1.0f);
}

bool cFishWarrior::IsFreeJumper() const
{
    // Such a fish jumps by its timer and doesn't look where the hero is; CanJumpAttack is the
    // aimed counterpart.
    return mJumpRange != 0 && mFishPreset != nullptr && mFishPreset->mCanJumpAttack == 0;
}

bool cFishWarrior::CanPatrol() const
{
    return mRange[0] != 0 && HasImage(cFishPreset::kSwim);
}

bool cFishWarrior::CanJumpAttack() const
{
    if (mFishPreset == nullptr || mFishPreset->mCanJumpAttack == 0 || mJumpRange == 0)
        return false;
    const float reach = std::fabs(static_cast<float>(mJumpRange));
    const int32_t side = VerticalReach(Hero(), reach, static_cast<float>(mFishPreset->mDeltaJumpAttack));
    // The product is the direction in which StateStep pushes the jump. With range -200 and
    // start_jump 0.5 it is -1, so the hero has to be on the -1 side within 200 units.
    return side == Sign(mFishPreset->mStartJump) * Sign(static_cast<float>(mJumpRange));
}

bool cFishWarrior::IsNearStartHeight() const
{
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float centreY = mPosition[1] + offset[1] + size[1] / 2.0f;
    // The tolerance is the box height plus the current vertical speed: a box 40 high moving at 3
    // passes when its centre is less than 43 from the start height.
    return std::fabs(mVelocity[1]) + size[1] > std::fabs(mStartPosition[1] - centreY);
}

void cFishWarrior::StartJump()
{
    const cFishPreset& p = *mFishPreset;
    mFishState = kStateJumpOut;
    SetAnimation(HasImage(cFishPreset::kSwim) ? cFishPreset::kSwim : cFishPreset::kIdle, true, false, false);
    mVelocity[0] += p.mImpulseJump[0] * mDirection;
    // The jump power is a percentage and the range gives the direction: impulse 8, power 150 and
    // range -100 add -12. Adding to the velocity keeps the speed the fish already had.
    mVelocity[1] += p.mImpulseJump[1] * static_cast<float>(mJumpPower) * 0.01f *
                    static_cast<float>(Sign(static_cast<float>(mJumpRange)));
    mJumpStartY = mPosition[1];
    PlaySound(p.mJumpSound, 1.0f);
}

void cFishWarrior::Turn()
{
    // The direction changes at once, but with a turn picture the facing follows only when Update
    // sees the animation end. Until then the fish already pushes the new way while drawn in the
    // turn.
    mDirection = -mDirection;
    if (HasImage(cFishPreset::kTurn))
        SetAnimation(cFishPreset::kTurn, false, false, false);
    else
        SetFacing(mDirection < 0.0f);
}

void cFishWarrior::Hover()
{
    // The jump delay in StateStep counts from here, so each return to hovering waits for it in
    // full.
    mTimer = 0;
    mFishState = kStateHover;
    SetAnimation(HasImage(cFishPreset::kIdle) ? cFishPreset::kIdle : cFishPreset::kSwim, true, false, false);
}

void cFishWarrior::Patrol()
{
    mFishState = kStatePatrol;
    SetAnimation(HasImage(cFishPreset::kSwim) ? cFishPreset::kSwim : cFishPreset::kIdle, true, false, false);
}

void cFishWarrior::ResumeStateAnimation()
{
    // Called when a turn or attack has ended, and after a jump that ends asleep. It may change the
    // state too: a fish still waiting for its start goes to the pause, or straight to patrol
    // without an idle picture.
    switch (mFishState) {
    case kStateAsleep:
        if (!IsTurning())
            SetAnimation(cFishPreset::kSleep, true, false, false);
        break;
    case kStateHover:
        Hover();
        break;
    case kStateWaitStart:
    case kStatePause:
        if (HasImage(cFishPreset::kIdle)) {
            mFishState = kStatePause;
            SetAnimation(cFishPreset::kIdle, true, false, false);
        } else {
            Patrol();
        }
        break;
    case kStatePatrol:
    case kStateJumpOut:
    case kStateJumpBack:
        if (CanPatrol())
            Patrol();
        else
            Hover();
        break;
    default:
        break;
    }
}

void cFishWarrior::DampBoth(float factor)
{
    mVelocity[0] *= factor;
    mVelocity[1] *= factor;
}

void cFishWarrior::Update()
{
    // The base comes first because its bonus handling can call OnFreeze or OnSleep, which may
    // change the state used below.
    cEnemyUnit::Update();
    if (mFishPreset == nullptr) {
        SwitchOff();
        return;
    }
    const cFishPreset& p = *mFishPreset;
    mTimer += kTickMilliseconds;
    const int32_t reach = HorizontalReach(Hero(), p.mAttackDist, 0.0f);

    if (mAnimationIndex == cFishPreset::kTurn) {
        if (AnimationLooped()) {
            SetFacing(mDirection < 0.0f);
            ResumeStateAnimation();
            // Turning at an end of the stretch without a delay leaves the state at patrol, so a
            // free jumper leaps as soon as its turn is over.
            if (mFishState == kStatePatrol && IsFreeJumper())
                StartJump();
        }
    } else if (mAnimationIndex == cFishPreset::kAttack) {
        if (AnimationLooped()) {
            // Checked once per run of the animation: the sound repeats while the hero stays within
            // reach, and the attack finishes its run before it ends.
            if (reach != 0)
                PlaySound(p.mAttackSound, 1.0f);
            else
                ResumeStateAnimation();
        }
    } else if (reach == static_cast<int32_t>(mDirection) && HasImage(cFishPreset::kAttack) && !Jumping() &&
               mFrozen == 0 && mAsleep == 0) {
        SetAnimation(cFishPreset::kAttack, true, false, false);
        PlaySound(p.mAttackSound, 1.0f);
    }

    UpdateTilt();
    // This has to run before StateStep, because it overwrites the vertical speed on the wave and
    // would wipe out the impulse of a jump started there.
    if (!Jumping() && mFishState != kStateDead)
        BandStep();
    StateStep();

    mTouchActive = mFishState != kStateDead ? 1 : 0;
    // Set after StateStep, so that a jump begun or ended on this tick already counts.
    mSpiky = p.mDamageOnContact != 0 || (p.mDamageOnJump != 0 && Jumping()) ? 1 : 0;
    UpdateSoundLoop(mFlySound, 1.0f);
}

void cFishWarrior::UpdateTilt()
{
    const cFishPreset& p = *mFishPreset;
    float target = 0.0f;
    if (p.mCanJumpRotate != 0 && Jumping()) {
        // The maximum speed stands in for the real horizontal one, so the angle depends on the
        // vertical speed alone. At -4 with a maximum of 4 it is -45 degrees, which facing right
        // gives a target of 45, reached from 0 in nine ticks.
        const float angle = Degrees(std::atan2(mVelocity[1], p.mMaxVelocityX));
        const bool facingLeft = mProto != nullptr && (mProto->mFlags & kProtoMirrorX) != 0;
        target = facingLeft ? angle + kLeftTiltOffset : -angle;
    }
    if (std::fabs(mTilt - target) < kTiltStep)
        mTilt = target;
    else
        mTilt += mTilt < target ? kTiltStep : -kTiltStep;
}

void cFishWarrior::BandStep()
{
    const cFishPreset& p = *mFishPreset;
    const float amplitude = std::fabs(static_cast<float>(mRange[1]));
    const float top = mStartPosition[1] - amplitude;
    const float bottom = mStartPosition[1] + amplitude;
    mVelocity[1] *= p.mDampY;
    if (mPosition[1] < top) {
        // The push back is skipped when the present speed already brings the fish into the band on
        // its next move.
        if (mPosition[1] + mVelocity[1] < top)
            ApproachClamp(&mVelocity[1], p.mVelocityY, p.mMaxVelocityY);
        mResync = 1;
        return;
    }
    if (mPosition[1] > bottom) {
        if (mPosition[1] + mVelocity[1] > bottom)
            ApproachClamp(&mVelocity[1], -p.mVelocityY, p.mMaxVelocityY);
        mResync = 1;
        return;
    }
    // The wave stands still meanwhile, and the fish rejoins it from wherever it has drifted.
    if (mFrozen != 0 || mAsleep != 0) {
        mResync = 1;
        return;
    }
    const auto twoPeriods = static_cast<int64_t>(2u * mHalfPeriod);
    if (mResync != 0) {
        // Back on the wave where the fish is now, so it picks the wave up
        // without a jerk.
        int64_t phase = 0;
        if (amplitude > 0.0f && twoPeriods > 0) {
            // The band checks above keep the quotient within -1 to 1. With amplitude 40 and half
            // period 1000, a fish 20 below the start height gets phase 167, and one 20 above gets
            // -167, wrapped to 1833. The arcsine gives the quarter turns around 0, so the wave
            // resumes towards growing y.
            const float angle = std::asin((mPosition[1] - mStartPosition[1]) / amplitude);
            phase = std::lround(angle * static_cast<float>(mHalfPeriod) / kPi);
            phase = ((phase % twoPeriods) + twoPeriods) % twoPeriods;
        }
        mPhase = static_cast<uint32_t>(phase);
        mResync = 0;
    }
    if (mHalfPeriod > 0) {
        // The speed is the whole distance to the wave's next point, so an error is made up on the
        // next tick and doesn't build up.
        mVelocity[1] = mStartPosition[1] +
                       amplitude * std::sin(static_cast<float>(mPhase) * kPi / static_cast<float>(mHalfPeriod)) -
                       mPosition[1];
        mPhase = static_cast<uint32_t>((mPhase + kTickMilliseconds) % static_cast<uint32_t>(twoPeriods));
    }
}

void cFishWarrior::StateStep()
{
    const cFishPreset& p = *mFishPreset;
    switch (mFishState) {
    case kStateAsleep:
        DampBoth(p.mDelayDampX);
        if (mAsleep == 0) {
            if (CanPatrol())
                Patrol();
            else
                Hover();
        }
        break;
    case kStateHover: {
        DampBoth(p.mDelayDampX);
        if (IsTurning())
            break;
        // A free jumper is left out because it turns after each jump instead of facing the hero.
        if (mAnimationIndex != cFishPreset::kAttack && !IsFreeJumper()) {
            // Without a cat there is no side to face.
            const int32_t side = SideOf(Hero());
            if (side != 0 && side != Sign(mDirection)) {
                Turn();
                break;
            }
        }
        // A turn with its own picture ends in Hover, which restarts the timer, so after turning to
        // the hero the fish waits the delay again.
        if (mTimer > mDelay && (CanJumpAttack() || IsFreeJumper()) && !IsTurning() && IsNearStartHeight())
            StartJump();
        break;
    }
    case kStateWaitStart:
        if (mTimer > mStartDelay) {
            if (IsFreeJumper()) {
                // Too far from the start height, the fish stays in this state and tries again on
                // each tick.
                if (IsNearStartHeight())
                    StartJump();
            } else if (CanPatrol()) {
                Patrol();
            } else {
                Hover();
            }
        }
        break;
    case kStatePause:
        DampBoth(p.mDelayDampX);
        // The wait runs on to the end of an animation run, so it can last longer than the delay.
        if (mTimer > mDelay && AnimationLooped()) {
            if (IsFreeJumper()) {
                if (IsNearStartHeight())
                    StartJump();
            } else {
                Patrol();
            }
        }
        break;
    case kStatePatrol: {
        // The state stays at patrol, so the fish swims on when the freeze ends.
        if (mFrozen != 0) {
            DampBoth(p.mDelayDampX);
            break;
        }
        mVelocity[0] *= p.mMoveDampX;
        if (!IsTurning() && HorizontalReach(Hero(), static_cast<float>(mBoostReach), 0.0f) != 0) {
            // Rushing at the cat: the stretch's ends and the jump attack
            // wait until it is out of reach.
            ApproachClamp(&mVelocity[0], p.mBoostX * mDirection, p.mMaxBoostX);
            break;
        }
        ApproachClamp(&mVelocity[0], p.mVelocityX * mDirection, p.mMaxVelocityX);
        // Only the end ahead counts. With ends 200 and 300, a fish at 305 heading right turns
        // once; heading left it is then compared with 200 and not turned again while it swims
        // back.
        const bool pastEnd = (mDirection > 0.0f && mPosition[0] > mEnds[1]) ||
                             (mDirection < 0.0f && mPosition[0] < mEnds[0]);
        if (pastEnd) {
            // The state is set before Turn, so that the end of the turn animation leads into the
            // pause and not back to patrol.
            if (mDelay > 0) {
                mTimer = 0;
                mFishState = kStatePause;
            }
            Turn();
        } else if (CanJumpAttack() && !IsTurning()) {
            StartJump();
        }
        break;
    }
    case kStateJumpOut:
        mVelocity[0] *= p.mJumpDamp[0];
        mVelocity[1] *= p.mJumpDamp[1];
        // A jump from y 400 with range -150 is pushed on each tick until y is below 250.
        if (std::fabs(mJumpStartY - mPosition[1]) > std::fabs(static_cast<float>(mJumpRange)))
            mFishState = kStateJumpBack;
        else
            mVelocity[1] += p.mStartJump * static_cast<float>(Sign(static_cast<float>(mJumpRange)));
        break;
    case kStateJumpBack: {
        mVelocity[0] *= p.mJumpDamp[0];
        mVelocity[1] *= p.mJumpDamp[1];
        const float s = mJumpRange > 0 ? 1.0f : -1.0f;
        const bool out = s > 0.0f ? mPosition[1] >= mJumpStartY : mPosition[1] <= mJumpStartY;
        if (out) {
            // The push has to lead back, so finish_jump needs the opposite sign to start_jump. For
            // an upward jump s is -1, and a value of -0.4 adds 0.4 downwards on each tick until y
            // passes the start of the jump.
            mVelocity[1] += p.mFinishJump * s;
            break;
        }
        mVelocity[1] = 0.0f;
        mResync = 1;
        // OnSleep leaves a jumping fish alone, so sleep that began in mid-air takes effect here.
        if (mAsleep != 0) {
            mFishState = kStateAsleep;
            ResumeStateAnimation();
        } else if (CanPatrol()) {
            Patrol();
        } else {
            Hover();
            // The sideways impulse follows the direction, so successive jumps go to and fro.
            if (IsFreeJumper())
                Turn();
        }
        break;
    }
    case kStateDead: {
        // Update skips BandStep for a dead fish, so nothing slows its fall before it leaves the
        // view.
        float offset[2];
        float size[2];
        GetBox(offset, size);
        const float min[2] = {mPosition[0] + offset[0], mPosition[1] + offset[1]};
        const float max[2] = {min[0] + size[0], min[1] + size[1]};
        if (!BoxIntersectsView(mLevel, min, max)) {
            SwitchOff();
            ReleaseFlySound();
        }
        break;
    }
    default:
        break;
    }
}

void cFishWarrior::ApplyContact(const cContact& contact, const float position[2], const float velocity[2])
{
    cEnemyUnit::ApplyContact(contact, position, velocity);
    // Only a contact with a collision line sets off the explosion; other contacts end with the
    // base's handling.
    if (mFishPreset == nullptr || mFishPreset->mTerrainExplode == 0 || contact.line == nullptr)
        return;
    // Later contacts of the same move find it gone.
    if ((mState & kStateEnabled) == 0)
        return;
    if (mLevel != nullptr)
        SpawnBombExplosion(kExplosionBomb, this, mLevel->mParticles.get());
    SwitchOff();
    ReleaseFlySound();
}

bool cFishWarrior::IsInActiveArea()
{
    if (mFishPreset == nullptr) {
        // The level switches every object on after Init: a fish without a
        // kind is taken out again the first time the level asks.
        SwitchOff();
        return false;
    }
    return cEnemyUnit::IsInActiveArea();
}

void cFishWarrior::Deactivate()
{
    ReleaseFlySound();
    // Outside the active area the fall may not be followed to its end, so the dead fish is
    // switched off here.
    if (mFishState == kStateDead)
        SwitchOff();
}

void cFishWarrior::Die()
{
    // Callers have to rule out kStateDead first, or the coins would drop twice. The class and
    // masks are cleared so that the falling body touches nothing, and Reset sets them again.
    mFishState = kStateDead;
    DropItems();
    mVelocity[1] = kDeadFallSpeed;
    mClassWord = 0;
    mTouchMask = 0;
    mResponseMask = 0;
}

bool cFishWarrior::OnDamage(float amount, cInstance* source, float* push, bool propagate)
{
    // A falling body is refused, so the defeat is counted once. The amount isn't weighed here: one
    // hit kills.
    if (mFishState == kStateDead)
        return false;
    cEnemyUnit::OnDamage(amount, source, push, propagate);
    if (mFishPreset != nullptr)
        PlaySound(mFishPreset->mStunSound, 1.0f);
    Die();
    return true;
}

bool cFishWarrior::IsWaterAttackable() const
{
    // The kind comes from the level file and may lie outside the table, so it is checked before it
    // is used as an index.
    return mKind < kKindCount && kFishKinds[mKind].waterAttackable;
}

void cFishWarrior::OnFreeze()
{
    cEnemyUnit::OnFreeze();
    if (mFishState != kStateDead && !HasImage(cFishPreset::kSleep))
        Die();
}

void cFishWarrior::OnSleep()
{
    if (mFishState == kStateDead)
        return;
    if (!HasImage(cFishPreset::kSleep)) {
        Die();
        return;
    }
    // A jumping fish falls asleep when its jump ends.
    if (Jumping())
        return;
    // A turn under way is left to finish; Update then starts the sleep animation through
    // ResumeStateAnimation.
    mFishState = kStateAsleep;
    if (!IsTurning())
        SetAnimation(cFishPreset::kSleep, true, false, false);
}

void cFishWarrior::Draw()
{
    cAnimation* animation = mPlayer.mAnimation;
    if (animation == nullptr || animation->image == nullptr || mProto == nullptr)
        return;
    // The enemy drawing (the frozen tint on each corner), turned about the
    // position by the tilt as an instance is turned by its angle.
    uint32_t own[4];
    uint32_t ownSecond[4];
    // The fish's own colours are put back after drawing, so each frame tints them afresh and not
    // the result of the frame before.
    std::copy(std::begin(mCornerColour), std::end(mCornerColour), own);
    std::copy(std::begin(mCornerSecondColour), std::end(mCornerSecondColour), ownSecond);
    if (mFrozen != 0)
        for (int corner = 0; corner < 4; ++corner)
            ComputeFreezeTint(&mCornerColour[corner], &mCornerSecondColour[corner]);
    const float angle = mAngle;
    mAngle = mTilt;
    DrawImageQuad(animation->image, animation->frames, mPlayer.GetFrame(), true);
    mAngle = angle;
    std::copy(own, own + 4, mCornerColour);
    std::copy(ownSecond, ownSecond + 4, mCornerSecondColour);
}
