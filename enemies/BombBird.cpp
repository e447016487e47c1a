/*
 * Moves an enemy across the view on a sine wave and lets it drop at most one bomb per flight. Init
 * turns the kind byte into a preset held by the level's context; without one the object is
 * switched off. StartFlight places it at a view edge, and Update then takes one branch a tick:
 * falling dead, flying, slowed by a bonus, or waiting for the next flight. Drawing, the world box
 * and the active test all read mFlying, while mBirdState tells a living bird from a dead one.
 * DropBomb hands a configured cBullet to the level, which from then on moves by itself.
 */
#include "enemies/BombBird.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "enemies/Bullet.h"
#include "media/images/Image.h"
#include "world/level/Context.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"
#include "world/objects/Proto.h"
#include "world/VectorMath.h"

namespace {

// Each Update counts as this many milliseconds in mTimer and mPhase, so a half period of 1000
// takes 100 updates.
constexpr uint32_t kTickMilliseconds = 10;
constexpr float kPi = 3.1415927f;
constexpr float kDeadFallSpeed = 5.0f;
constexpr float kDeadDamping = 0.98f;
constexpr float kDeadGravity = 0.01f;
constexpr float kFishScale = 0.9f;
// These two are row numbers in kBirdKinds; reordering that table means changing them too.
constexpr uint8_t kFishKind = 2;
constexpr uint8_t kSharkKind = 3;
constexpr uint8_t kBombExplosion = 4;

struct BirdKind {
    const char* presetName;
    const char* iniPath;
};

// Indexed by mKind, which goes through the property stream, so the order of the rows is part of
// the stored data.
constexpr BirdKind kBirdKinds[cBombBird::kKindCount] = {
    {"b_bombbird", "DATA\\OBJECTS\\RIDE_BOMB\\ride_bomb.ini"},
    {"b_bird", "DATA\\OBJECTS\\RIDE_BOMB\\ride_bird.ini"},
    {"b_fish", "DATA\\OBJECTS\\FISH\\ride_fish.ini"},
    {"b_shark", "DATA\\OBJECTS\\SHARK\\ride_shark.ini"},
};

// Gives the box in world coordinates with y growing downward, so min is the top left corner. The
// hero and the bird are measured the same way, which lets their boxes be compared directly.
void BoxOf(const cInstance* object, float min[2], float max[2])
{
    float position[2];
    float offset[2];
    float size[2];
    object->GetPosition(position);
    object->GetBox(offset, size);
    for (int axis = 0; axis < 2; ++axis) {
        min[axis] = position[axis] + offset[axis];
        max[axis] = min[axis] + size[axis];
    }
}

// The larger fraction of the wave's speed a bonus takes away: it slows to
// a halt over the first half second and comes back over the last.
float BonusSlowdown(bool on, int32_t left)
{
    // The result is the share of a normal wave tick that is still made: 1 with 10000 ms left, 0.5
    // at 9750, 0 from 9500 down to 500, 0.5 again at 250 and 1 at 0. A bonus that is off gives 0,
    // so it cannot outweigh the other one in Update's maximum.
    if (!on)
        return 0.0f;
    if (left > 9500 && left <= 10000)
        return static_cast<float>(left - 9500) / 500.0f;
    if (left >= 0 && left < 500)
        return static_cast<float>(500 - left) / 500.0f;
    return 0.0f;
}

} // namespace

void cBirdPreset::Load(const char* name, const char* iniPath)
{
    cEnemyPreset::Load(name, iniPath);
    LoadAnimation(iniPath, &mAnimations[kFlyEmpty], "fly_empty");
    LoadAnimation(iniPath, &mAnimations[kFlyBomb], "fly_bomb");
    LoadAnimation(iniPath, &mAnimations[kSleep], "sleep");
    mStartVelocity = ReadPresetFloat(iniPath, "param", "start_velocity");
    mStartAccel = ReadPresetFloat(iniPath, "param", "start_accel");
    mIdleDamp = ReadPresetFloat(iniPath, "param", "idle_damp");
    char bomb[256];
    if (!IniReadString(iniPath, "param", "bomb", bomb, static_cast<int32_t>(sizeof(bomb))))
        bomb[0] = '\0';
    // A missing key, an empty value and a picture the cache does not have all end in a null mBomb,
    // which StartFlight takes as a bird that flies empty.
    mBomb = nullptr;
    if (bomb[0] != '\0' && gImageCache != nullptr) {
        cImageCacheEntry* entry = gImageCache->GetImage(bomb, 0);
        mBomb = entry != nullptr ? entry->image : nullptr;
    }
    ReadPresetName(iniPath, "sound", "stun", mStunSound, sizeof(mStunSound));
    ReadPresetName(iniPath, "sound", "attack", mAttackSound, sizeof(mAttackSound));
    ReadPresetName(iniPath, "sound", "fly", mFlySound, sizeof(mFlySound));
}

cBirdPreset* FindOrLoadBirdPreset(cPresetList& list, const char* name, const char* iniPath)
{
    return FindOrLoadPreset<cBirdPreset>(list, name, iniPath);
}

cBombBird::~cBombBird()
{
    ReleaseFlySound();
}

void cBombBird::SwitchOff()
{
    // Only the enabled bit goes; the preset pointer and the flight sound are left to the caller.
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

void cBombBird::ReleaseFlySound()
{
    if (GameSoundManager() != nullptr)
        mFlySound.Stop();
}

bool cBombBird::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    // Any byte is accepted here; Init checks the range before the kind is used as an index.
    case kKindProperty:
        return TransferByte(reading, text, stream, &mKind);
    case kRepeatDelayProperty:
        return TransferUShort(reading, text, stream, &mRepeatDelay);
    case kHalfPeriodProperty:
        return TransferUShort(reading, text, stream, &mHalfPeriod);
    default:
        return cEnemyUnit::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cBombBird::Init()
{
    cEnemyUnit::Init();
    mTouchMask = 0x400;
    mResponseMask = 0;
    mClassWord = kClassEnemy;
    // Cleared before the kind is checked, so a bad kind and a preset that could not be loaded
    // leave by the same way out below.
    mPreset = nullptr;
    mBirdPreset = nullptr;
    if (mKind < kKindCount) {
        LoadPreset(kBirdKinds[mKind].presetName, kBirdKinds[mKind].iniPath);
    } else {
        std::fprintf(stderr, "bomb bird at (%g, %g): kind %u is not a bird kind (0 .. %d); the bird is switched off\n",
                     static_cast<double>(mPosition[0]), static_cast<double>(mPosition[1]),
                     static_cast<unsigned>(mKind), kKindCount - 1);
    }
    mFlying = 0;
    mCarriesBomb = 1;
    mLingerLimit = 0;
    // Only the sign of the horizontal range matters here, and a range of 0 flies left.
    mDirection = mRange[0] > 0 ? 1.0f : -1.0f;
    if (mBirdPreset == nullptr) {
        // Nothing to fly or draw with: the bird takes no part in the level.
        mCarriesBomb = 0;
        mClassWord = 0;
        mTouchMask = 0;
        SwitchOff();
        return;
    }
    if (mKind == kFishKind) {
        SetAnimScaleX(kFishScale);
        SetAnimScaleY(kFishScale);
    }
    // The animations stay in the preset, which other birds of the kind may share, so a change made
    // to them would show in those birds as well.
    SetAnimationTable(mBirdPreset->mAnimations, cBirdPreset::kAnimationCount);
    if (mBirdPreset->mFlySound[0] != '\0' && gSoundTable != nullptr) {
        cSoundEntry* entry = gSoundTable->Find(mBirdPreset->mFlySound);
        mFlySound.mEntry = entry != nullptr ? entry->PickVariant() : nullptr;
    }
}

void cBombBird::LoadPreset(const char* name, const char* iniPath)
{
    // Yields null without a level or its context, as the preset list lives there. Both pointers
    // are set together so that the base and this class work from the same preset.
    mBirdPreset = mLevel != nullptr && mLevel->mContext != nullptr
                      ? FindOrLoadBirdPreset(mLevel->mContext->mPresets, name, iniPath)
                      : nullptr;
    mPreset = mBirdPreset;
}

bool cBombBird::HasImage(uint8_t animation) const
{
    return mBirdPreset != nullptr && mBirdPreset->mAnimations[animation].image != nullptr;
}

// Needs mHalfPeriod above 0, as it is the divisor; the callers test it. With a half period of 1000
// and a vertical range of 40, phase 500 is 40 below the start height, phase 1500 is 40 above it,
// and 2000 begins the next wave. The range's sign is dropped here because StartFlight puts it into
// the phase.
float cBombBird::WaveY(uint32_t phase) const
{
    const float amplitude = std::fabs(static_cast<float>(mRange[1]));
    return mStartPosition[1] +
           amplitude * std::sin(static_cast<float>(phase) * kPi / static_cast<float>(mHalfPeriod));
}

void cBombBird::Reset()
{
    cEnemyUnit::Reset();
    StartFlight();
}

void cBombBird::StartFlight()
{
    if (mBirdPreset == nullptr || mLevel == nullptr)
        return;
    const float* view = mLevel->mView;
    const float speed = mBirdPreset->mStartVelocity;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    // The box, not the position, is set against the view edge. With the view's left edge at 100, a
    // box offset of -20 and a width of 40, the position becomes 80 and the box spans 60 to 100,
    // just touching the view.
    if (mDirection > 0.0f) {
        mPosition[0] = view[0] - (offset[0] + size[0]);
        mVelocity[0] = speed;
    } else {
        mPosition[0] = view[2] - offset[0];
        mVelocity[0] = -speed;
    }
    mVelocity[1] = 0.0f;
    SetFacing(mDirection < 0.0f);
    mFlying = 1;
    mTimer = 0;
    // A negative vertical range starts half a period later, which turns the sine over: the bird
    // first rises instead of sinking. The start delay only shifts the point on the wave; it does
    // not hold the flight back.
    mPhase = mStartDelay + (mRange[1] < 0 ? mHalfPeriod : 0u);
    if (mHalfPeriod > 0)
        mPosition[1] = WaveY(mPhase);
    // Both the bomb picture and the carrying animation are needed. This is decided anew for each
    // flight, so a bird that dropped its bomb has one again on the next crossing.
    mCarriesBomb = mBirdPreset->mBomb != nullptr && HasImage(cBirdPreset::kFlyBomb) ? 1 : 0;
    mBirdState = mCarriesBomb != 0 ? kStateBomb : kStateEmpty;
    SetAnimation(mCarriesBomb != 0 ? cBirdPreset::kFlyBomb : cBirdPreset::kFlyEmpty, true, false, true);
    PlaySoundLoop(mFlySound, 1.0f);
}

void cBombBird::Update()
{
    cEnemyUnit::Update();
    if (mBirdPreset == nullptr) {
        SwitchOff();
        return;
    }
    // Death comes before everything else: a dead bird no longer follows the wave, drops a bomb or
    // starts again. It is damped sideways and pulled down until its box has left the view.
    if (mBirdState == kStateDead) {
        float min[2];
        float max[2];
        BoxOf(this, min, max);
        if (BoxIntersectsView(mLevel, min, max)) {
            mVelocity[0] *= kDeadDamping;
            mVelocity[1] += kDeadGravity;
        } else {
            SwitchOff();
            ReleaseFlySound();
        }
        UpdateSoundLoop(mFlySound, 1.0f);
        return;
    }
    mTimer += kTickMilliseconds;
    const uint32_t twoPeriods = 2u * mHalfPeriod;
    if (mFlying != 0 && mFrozen == 0 && mAsleep == 0) {
        const bool bomb = mCarriesBomb != 0 && HasImage(cBirdPreset::kFlyBomb);
        SetAnimation(bomb ? cBirdPreset::kFlyBomb : cBirdPreset::kFlyEmpty, true, false, false);
        if (mHalfPeriod > 0) {
            // The vertical velocity is the gap to the wave's height, not a slope, so any drift
            // from the wave is made up on the next tick. The phase wraps at two half periods, one
            // full sine, and the modulo depends on the test above to avoid a zero divisor.
            mVelocity[1] = WaveY(mPhase) - mPosition[1];
            mPhase = (mPhase + kTickMilliseconds) % twoPeriods;
        }
        ApproachClamp(&mVelocity[0], mBirdPreset->mStartAccel * mDirection, mBirdPreset->mStartVelocity);
        // Tested after the velocities are set, because the bomb takes over the bird's velocity of
        // this tick.
        if (mCarriesBomb != 0 && IsHeroBelow()) {
            DropBomb();
            mBirdState = kStateEmpty;
            SetAnimation(cBirdPreset::kFlyEmpty, true, false, true);
        }
        if (HasLeftView()) {
            mFlying = 0;
            // The timer restarts so that the repeat delay counts from the end of the flight, not
            // from its beginning.
            mTimer = 0;
            mFlySound.Stop();
        }
    } else if (mFlying != 0) {
        // Under a freeze or sleep the bird glides to a stop. It neither drops its bomb nor ends
        // its flight until the bonus is over.
        mVelocity[0] *= mBirdPreset->mIdleDamp;
        if (mHalfPeriod > 0) {
            const cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
            const float freeze = context != nullptr ? BonusSlowdown(mFrozen != 0, context->GetFreezeTime()) : 0.0f;
            const float sleep = context != nullptr ? BonusSlowdown(mAsleep != 0, context->GetSleepTime()) : 0.0f;
            const float m = std::max(freeze, sleep);
            mVelocity[1] = WaveY(mPhase) - mPosition[1];
            // The scaled step is rounded to whole milliseconds: a share of 0.5 moves the phase by
            // 5, one of 0.04 not at all.
            const auto step = static_cast<uint32_t>(std::lround(static_cast<float>(kTickMilliseconds) * m));
            mPhase = (mPhase + step) % twoPeriods;
        }
    } else if (mRepeatDelay > 0 && mTimer > mRepeatDelay) {
        StartFlight();
    }
    UpdateSoundLoop(mFlySound, 1.0f);
}

bool cBombBird::IsHeroBelow() const
{
    const cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    if (context == nullptr || context->mHero == nullptr)
        return false;
    const cInstance* hero = context->mHero->HeroObject();
    if (hero == nullptr)
        return false;
    float heroMin[2];
    float heroMax[2];
    float min[2];
    float max[2];
    BoxOf(hero, heroMin, heroMax);
    BoxOf(this, min, max);
    // Boxes that merely touch do not count. A bird spanning x 100 to 140 with its bottom at 80
    // drops on a hero spanning 130 to 160 whose top is at 200, but not on one spanning 140 to 170.
    return heroMax[0] > min[0] && heroMin[0] < max[0] && heroMin[1] > max[1];
}

void cBombBird::DropBomb()
{
    // Cleared before anything can fail, so a bomb that could not be spawned is not tried again on
    // every tick.
    mCarriesBomb = 0;
    if (mLevel == nullptr || mBirdPreset == nullptr)
        return;
    auto* bullet = dynamic_cast<cBullet*>(mLevel->SpawnObject(cBullet::kTypeId));
    if (bullet != nullptr) {
        bullet->SetLauncher(this);
        bullet->SetOwner(this);
        bullet->mLayer = mLayer;
        bullet->SetMode(kBulletExplodeOnContact);
        Zest::Image* bomb = mBirdPreset->mBomb;
        if (bullet->mProto != nullptr) {
            // One cel row, on the bullet's own template: the cached image
            // stays as others cut it.
            bullet->mProto->mImage = bomb;
            bullet->mProto->mFrameCount = 1;
        }
        bullet->mLingerLimit = 0;
        // The bullet adds this to its velocity and then multiplies by the damping of 0.98, so the
        // fall levels off near 0.3 x 0.98 / 0.02 = 14.7 per tick.
        const float fall[2] = {0.0f, 0.3f};
        bullet->SetAcceleration(fall);
        bullet->mDamping[0] = bullet->mDamping[1] = 0.98f;
        bullet->mContactDamping[0] = bullet->mContactDamping[1] = 1.0f;
        bullet->mVelocity[0] = mVelocity[0];
        bullet->mVelocity[1] = mVelocity[1];
        float min[2];
        float max[2];
        BoxOf(this, min, max);
        // The bomb is one cel row: its cel is the whole height.
        const float celHeight = bomb != nullptr ? static_cast<float>(bomb->GetHeight()) : 0.0f;
        // The bomb's centre goes half a cel below the box: with the bottom at 200 and a cel 16
        // high it is at 208. That puts the cel where Draw showed the carried bomb, so it does not
        // jump when released.
        const float at[2] = {(min[0] + max[0]) / 2.0f, max[1] + celHeight / 2.0f};
        bullet->SetPosition(at);
        const float whole[2] = {1.0f, 1.0f};
        // Must follow the picture and frame count above, as the first SetScale takes the bullet's
        // base size from them.
        bullet->SetScale(whole);
        bullet->mExplosionEffect = kBombExplosion;
        bullet->StartLoopSound("BOMB_FALL");
    }
    PlaySound(mBirdPreset->mAttackSound, 1.0f);
}

bool cBombBird::HasLeftView() const
{
    if (mLevel == nullptr)
        return false;
    float min[2];
    float max[2];
    BoxOf(this, min, max);
    // This is the edge opposite to the one StartFlight used, and the whole box has to be past it.
    if (mDirection > 0.0f)
        return mLevel->mView[2] < min[0];
    return mLevel->mView[0] > max[0];
}

void cBombBird::GetWorldAABB(float min[2], float max[2]) const
{
    // After a flight mPosition is left outside the view, so a waiting bird is found by its
    // placement instead.
    const float* origin = mFlying != 0 ? mPosition : mStartPosition;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    for (int axis = 0; axis < 2; ++axis) {
        min[axis] = origin[axis] + offset[axis];
        max[axis] = min[axis] + size[axis];
    }
}

bool cBombBird::IsInActiveArea()
{
    if (mBirdPreset == nullptr) {
        // The level switches every object on after Init: a bird without a
        // kind is taken out again the first time the level asks.
        SwitchOff();
        return false;
    }
    // A flight begins and ends with the box outside the view or just touching it, so an area test
    // would cut it short.
    if (mFlying != 0)
        return true;
    return cUnit::IsInActiveArea();
}

void cBombBird::Deactivate()
{
    if (mBirdState == kStateDead)
        SwitchOff();
    ReleaseFlySound();
}

void cBombBird::Die()
{
    // mFlying is left alone, so a bird hit in flight is still drawn and kept active while it
    // falls. A bomb not yet dropped falls with it. Clearing the class word and masks takes the
    // body out of further touches.
    mBirdState = kStateDead;
    DropItems();
    mVelocity[1] = kDeadFallSpeed;
    mClassWord = 0;
    mTouchMask = 0;
    mResponseMask = 0;
}

bool cBombBird::OnDamage(float amount, cInstance* source, float* push, bool propagate)
{
    if (mBirdState == kStateDead)
        return false;
    // The base's answer and the amount do not decide anything: the bird dies whatever they are.
    cEnemyUnit::OnDamage(amount, source, push, propagate);
    Die();
    if (mBirdPreset != nullptr)
        PlaySound(mBirdPreset->mStunSound, 1.0f);
    return true;
}

bool cBombBird::IsWaterAttackable() const
{
    return mKind != kSharkKind;
}

void cBombBird::OnFreeze()
{
    // The sleep picture serves for a freeze as well; a bird without it dies before the base
    // handles the freeze.
    if (mBirdState != kStateDead && !HasImage(cBirdPreset::kSleep))
        Die();
    cEnemyUnit::OnFreeze();
}

void cBombBird::OnSleep()
{
    if (HasImage(cBirdPreset::kSleep)) {
        SetAnimation(cBirdPreset::kSleep, true, false, false);
        return;
    }
    if (mBirdState != kStateDead)
        Die();
}

void cBombBird::Draw()
{
    if (mFlying == 0)
        return;
    cEnemyUnit::Draw();
    Zest::Image* bomb = mBirdPreset != nullptr ? mBirdPreset->mBomb : nullptr;
    if (mCarriesBomb == 0 || bomb == nullptr || mProto == nullptr)
        return;
    // The first cel, centred under the box, drawn over a box of its own
    // (the bird's is put back afterwards) with the bird's untinted colours.
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const auto celWidth = static_cast<float>(bomb->mWidth / (bomb->mNumCols > 0 ? bomb->mNumCols : 1));
    const auto celHeight = static_cast<float>(bomb->mHeight);  // one row
    const float ownOffset[2] = {mBoxOffset[0], mBoxOffset[1]};
    const float ownSize[2] = {mSize[0], mSize[1]};
    // With a box offset of -20, a width of 40 and a cel 16 wide the left edge is -8, which centres
    // the bomb under the body.
    mBoxOffset[0] = offset[0] + size[0] / 2.0f - celWidth / 2.0f;
    mBoxOffset[1] = offset[1] + size[1];
    mSize[0] = celWidth;
    mSize[1] = celHeight;
    DrawImageQuad(bomb, 1, 0, false);
    mBoxOffset[0] = ownOffset[0];
    mBoxOffset[1] = ownOffset[1];
    mSize[0] = ownSize[0];
    mSize[1] = ownSize[1];
}
