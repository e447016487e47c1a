/*
 * Moves a mine along a closed swing path and sets off its blast on contact. Reset loads the swing
 * clock from the phase, Update advances the clock and stores the distance to the new path point as
 * velocity, and Integrate applies that velocity, so each Update needs one Integrate after it.
 * OnTouch runs the blast through DamageAround and then clears the enabled bit, which also stops
 * later touches. The same type test decides who triggers the mine and who is hurt.
 */
#include "enemies/Mine.h"

#include <cmath>

#include "actors/hero/Hero.h"
#include "world/effects/BombExplosion.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"

namespace {

constexpr int16_t kPhaseProperty = 53;
constexpr int16_t kAmplitudeXProperty = 54;
constexpr int16_t kAmplitudeYProperty = 55;
constexpr int16_t kHalfPeriodXProperty = 158;
constexpr int16_t kHalfPeriodYProperty = 159;

constexpr uint32_t kTickMilliseconds = 10;
constexpr uint16_t kFishWarriorType = 1119;
constexpr uint16_t kBombBirdType = 1122;

// The angle of a swing axis at the clock, in double precision and stored
// as a float.
float SwingAngle(uint32_t clock, int16_t halfPeriod)
{
    // The caller must rule out a zero half period, the divisor here. With 2000, a clock of 1000
    // gives pi / 2 and a clock of 2000 gives pi, half a swing.
    const double pi = 3.1415927;
    return static_cast<float>(static_cast<double>(clock) * pi / static_cast<double>(halfPeriod));
}

} // namespace

void cMinePreset::Load(const char* name, const char* iniPath)
{
    cPreset::Load(name, iniPath);
    LoadAnimation(iniPath, &mIdle, "idle");
}

cMine::cMine()
{
    mClassWord = kClassBubble;
}

bool cMine::IsBlastTarget(uint16_t type)
{
    // Mines are not in this set, so one blast does not set off another mine.
    return type == cHero::kTypeId || type == kFishWarriorType || type == kBombBirdType;
}

bool cMine::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kPhaseProperty:
        TransferUInt(reading, text, stream, &mPhase);
        return true;
    case kAmplitudeXProperty:
        TransferShort(reading, text, stream, &mAmplitude[0]);
        return true;
    case kAmplitudeYProperty:
        TransferShort(reading, text, stream, &mAmplitude[1]);
        return true;
    case kHalfPeriodXProperty:
        TransferShort(reading, text, stream, &mHalfPeriod[0]);
        return true;
    case kHalfPeriodYProperty:
        TransferShort(reading, text, stream, &mHalfPeriod[1]);
        return true;
    default:
        return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cMine::Init()
{
    cActionUnit::Init();
    mClassWord = kClassBubble;
    if (mLevel != nullptr && mLevel->mContext != nullptr)
        mPreset = FindOrLoadPreset<cMinePreset>(mLevel->mContext->mPresets, kMinePresetName, kMineIniPath);
    if (mPreset != nullptr)
        SetAnimationTable(&mPreset->mIdle, 1);
    SetAnimation(0, true, false, true);
}

void cMine::GetSwingPosition(float out[2]) const
{
    out[0] = mStartPosition[0];
    out[1] = mStartPosition[1];
    // X follows a cosine and Y a sine: at clock 0 the mine stands at the full X amplitude and at
    // its start height.
    if (mHalfPeriod[0] != 0)
        out[0] += std::cos(SwingAngle(mSwingClock, mHalfPeriod[0])) * static_cast<float>(mAmplitude[0]);
    if (mHalfPeriod[1] != 0)
        out[1] += std::sin(SwingAngle(mSwingClock, mHalfPeriod[1])) * static_cast<float>(mAmplitude[1]);
}

void cMine::Update()
{
    cActionUnit::Update();
    mSwingClock += kTickMilliseconds;
    float target[2];
    GetSwingPosition(target);
    // Measured from the actual position, so a mine that was displaced returns to its path in one
    // step.
    mVelocity[0] = target[0] - mPosition[0];
    mVelocity[1] = target[1] - mPosition[1];
}

void cMine::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

void cMine::OnTouch(cInstance* other)
{
    if (other == nullptr || other->mProto == nullptr || !IsBlastTarget(other->mProto->mType))
        return;
    // A second toucher in the same collision pass finds the mine spent.
    if ((mState & kStateEnabled) == 0)
        return;
    PlaySound("MINE_EXPLOSION", 1.0f);
    // The toucher gets no damage of its own here; it is hurt only if this pass finds it in the
    // active list and in range.
    DamageAround();
    if (mLevel != nullptr)
        SpawnBombExplosion(kExplosionBomb, this, mLevel->mParticles.get());
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

void cMine::DamageAround()
{
    if (mLevel == nullptr)
        return;
    float centre[2];
    GetCentre(centre);
    const float radiusSquared = kBlastRadius * kBlastRadius;
    for (uint32_t k = 0; k < mLevel->mActiveList.count; ++k) {
        cInstance* other = mLevel->mActiveList.items[k];
        if (other == nullptr || other->mProto == nullptr || !IsBlastTarget(other->mProto->mType))
            continue;
        if ((other->mState & (kStateEnabled | kStateActive)) != (kStateEnabled | kStateActive))
            continue;
        float theirs[2];
        other->GetCentre(theirs);
        const float d[2] = {theirs[0] - centre[0], theirs[1] - centre[1]};
        const float d2 = d[0] * d[0] + d[1] * d[1];
        // A centre exactly 150 away is out of reach.
        if (!(d2 < radiusSquared))
            continue;
        float push[2] = {d[0], d[1]};
        const float dist = std::sqrt(d2);
        // Guards the division: on a nearly shared centre the push stays the tiny raw offset.
        if (dist > 0.001f) {
            // For an offset of (30, 40), d2 is 2500 and dist 50, so k2 is 0.8 and the push (24,
            // 32), 40 long.
            float k2 = 5.0f * (radiusSquared - d2) / (dist * d2);
            // The push's length is dist * k2; near the centre it is held
            // at the cap, still pointing away from the mine.
            if (dist * k2 > kMaxPush)
                k2 = kMaxPush / dist;
            push[0] = d[0] * k2;
            push[1] = d[1] * k2;
        }
        other->OnDamage(-1.0f, this, push, true);
    }
}

void cMine::GetWorldAABB(float min[2], float max[2]) const
{
    for (int axis = 0; axis < 2; ++axis) {
        // Amplitudes may be negative; -80 around a start of 500 still spans 420 to 580 before the
        // bounds are added.
        const float reach = static_cast<float>(std::abs(static_cast<int32_t>(mAmplitude[axis])));
        min[axis] = mStartPosition[axis] - reach + mBounds[axis];
        max[axis] = mStartPosition[axis] + reach + mBounds[axis + 2];
    }
}

void cMine::Reset()
{
    mPosition[0] = mStartPosition[0];
    mPosition[1] = mStartPosition[1];
    mSwingClock = mPhase;
    // Writing straight into the position is fine because the path is computed from the start
    // position, not the current one.
    GetSwingPosition(mPosition);
    mVelocity[0] = mVelocity[1] = 0.0f;
}
