/*
 * Holds the behaviour enemies share: reading presets, meeting the hero, freezing and sleeping,
 * dropping coins and probing the ground. A touch goes from OnTouch to OnHeroTouch, which decides
 * from the unit's flags and the hero's position or swimming whether the unit or the hero is hurt.
 * Update compares the context's freeze and sleep with the unit's own flags and calls the hooks
 * when they change, and Draw tints a frozen unit. LoadPreset needs the level to be set, and
 * contact damage and drops take their numbers from the preset it finds. The probes and reach tests
 * change nothing and only answer questions about the surroundings.
 */
#include "enemies/EnemyUnit.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "actors/DynamicCoin.h"
#include "actors/hero/Hero.h"
#include "world/collision/Contact.h"
#include "world/level/Context.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/PropertyStream.h"
#include "world/RandomSeed.h"

namespace {

// Static collision lines and moving platforms.
constexpr uint16_t kProbeMask = 98;
// While the hero plays this animation, OnHeroTouch judges a water attack by horizontal movement,
// otherwise by vertical movement.
constexpr int32_t kSwimAnimation = 11;
// A water attack hurts while it is younger than this many ticks.
constexpr uint32_t kWaterAttackTicks = 100;
// The age is 100 minus the hero's counter, so a counter of 80 gives age 20 and hurts the unit,
// while 30 gives 70 and does not.
constexpr uint32_t kWaterAttackWindow = 50;
// The lowest fifth of the unit's box is not a stomp.
constexpr float kStompLine = 0.8f;
// Milliseconds of colour blending at the start of a freeze.
constexpr int32_t kTintBlendMs = 200;
// Blinking covers the last second of a freeze, in steps of kBlinkStepMs.
constexpr int32_t kBlinkMs = 1000;
constexpr int32_t kBlinkStepMs = 80;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// Zero has its own result, so a hero at rest does not count as approaching a unit whose centre
// differs from his on the tested axis.
int32_t Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

float Dot(const float a[2], const float b[2])
{
    return a[0] * b[0] + a[1] * b[1];
}

} // namespace

// The reader hands its value back through a global. Zeroing that first makes a missing key read as
// 0 instead of the value left by an earlier key.
float ReadPresetFloat(const char* iniPath, const char* section, const char* key)
{
    gIniFloat = 0.0f;
    IniReadFloat(iniPath, section, key);
    return gIniFloat;
}

int32_t ReadPresetInt(const char* iniPath, const char* section, const char* key)
{
    gIniInt = 0;
    IniReadInt(iniPath, section, key);
    return gIniInt;
}

// For values that must not be negative: the number read is held to the range from 0 to FLT_MAX.
float ReadPresetDistance(const char* iniPath, const char* section, const char* key)
{
    return IniHoldFloat(ReadPresetFloat(iniPath, section, key), 0.0f, FLT_MAX, iniPath, section, key);
}

int32_t ReadPresetTime(const char* iniPath, const char* section, const char* key)
{
    return IniHoldInt(ReadPresetInt(iniPath, section, key), 0, INT32_MAX, iniPath, section, key);
}

// Copies at most size - 1 characters, so a field of 8 keeps the first 7 of a longer name. The size
// must be at least 1. A key that cannot be read gives an empty name.
void ReadPresetName(const char* iniPath, const char* section, const char* key, char* field, size_t size)
{
    char value[256];
    if (!IniReadString(iniPath, section, key, value, static_cast<int32_t>(sizeof(value))))
        value[0] = '\0';
    // strncpy leaves out the terminator when the name fills the space, hence the explicit one on
    // the next line.
    std::strncpy(field, value, size - 1);
    field[size - 1] = '\0';
}

// The box offset is relative to the position: at x 100 with offset -10 and width 20 the centre is
// 100, with offset 0 it is 110.
void cEnemyUnit::BoxCentre(const cInstance* object, float out[2])
{
    float position[2];
    float offset[2];
    float size[2];
    object->GetPosition(position);
    object->GetBox(offset, size);
    out[0] = position[0] + offset[0] + size[0] / 2.0f;
    out[1] = position[1] + offset[1] + size[1] / 2.0f;
}

void cEnemyPreset::Load(const char* name, const char* iniPath)
{
    cPreset::Load(name, iniPath);
    mCollDamage = ReadPresetFloat(iniPath, "damage", "coll_damage");
    mImpulseVel = ReadPresetFloat(iniPath, "damage", "impulse_vel");
    // A time in whole milliseconds, read as a decimal: the largest float
    // below 2^31 still converts.
    mImpulseTime = static_cast<int32_t>(
        IniHoldFloat(ReadPresetFloat(iniPath, "damage", "impulse_time"), 0.0f, 2147483520.0f, iniPath, "damage",
                     "impulse_time"));
    mDamageVel[0] = ReadPresetFloat(iniPath, "damage", "damage_vel_x");
    mDamageVel[1] = ReadPresetFloat(iniPath, "damage", "damage_vel_y");
    mDropMin = ReadPresetInt(iniPath, "drop_item", "min");
    mDropDelta = ReadPresetInt(iniPath, "drop_item", "delta");
    // The angles stay in whole degrees here; DropItems turns them into radians.
    mDropAngle[0] = ReadPresetInt(iniPath, "drop_item", "a0");
    mDropAngle[1] = ReadPresetInt(iniPath, "drop_item", "a1");
}

cEnemyPreset* FindOrLoadEnemyPreset(cPresetList& list, const char* name, const char* iniPath)
{
    return FindOrLoadPreset<cEnemyPreset>(list, name, iniPath);
}

cEnemyUnit::cEnemyUnit()
{
    // With both masks empty the unit touches and responds to nothing until they are set elsewhere.
    mTouchMask = 0;
    mResponseMask = 0;
    mMass = 10.0f;
    mRestitution = 0.0f;
    mFriction = 0.0f;
}

// True means the property was handled here. Other ids go straight to cInstance.
bool cEnemyUnit::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kStartDelayProperty:
        TransferUInt(reading, text, stream, &mStartDelay);
        return true;
    case kRangeXProperty:
        TransferShort(reading, text, stream, &mRange[0]);
        return true;
    case kRangeYProperty:
        TransferShort(reading, text, stream, &mRange[1]);
        return true;
    default:
        return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cEnemyUnit::Init()
{
    cActionUnit::Init();
    // White with a zero second colour is the untinted state that Draw saves and puts back around
    // the freeze tint.
    std::fill(std::begin(mCornerColour), std::end(mCornerColour), 0xFFFFFFFFu);
    std::fill(std::begin(mCornerSecondColour), std::end(mCornerSecondColour), 0u);
    mLingerLimit = kLingerTicks;
    mFrozen = 0;
    mAsleep = 0;
}

void cEnemyUnit::Reset()
{
    cUnit::Reset();
    mSpiky = 0;
    mTouchActive = 1;
    mDefenceless = 0;
    // If a freeze or sleep is still running, the next Update finds the flag cleared and calls
    // OnFreeze or OnSleep again.
    mFrozen = 0;
    mAsleep = 0;
}

void cEnemyUnit::Draw()
{
    if (mFrozen == 0) {
        cActionUnit::Draw();
        return;
    }
    // The same drawing with each corner's pair tinted, the unit's own
    // colours put back afterwards.
    uint32_t own[4];
    uint32_t ownSecond[4];
    // The tint is computed from the corner's current colours, so without this copy each frame
    // would blend on top of the last one and the unit would stay tinted after the freeze.
    std::copy(std::begin(mCornerColour), std::end(mCornerColour), own);
    std::copy(std::begin(mCornerSecondColour), std::end(mCornerSecondColour), ownSecond);
    for (int corner = 0; corner < 4; ++corner)
        ComputeFreezeTint(&mCornerColour[corner], &mCornerSecondColour[corner]);
    cActionUnit::Draw();
    std::copy(own, own + 4, mCornerColour);
    std::copy(ownSecond, ownSecond + 4, mCornerSecondColour);
}

void cEnemyUnit::ComputeFreezeTint(uint32_t* colour, uint32_t* secondColour) const
{
    const cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    const int32_t left = context != nullptr ? context->GetFreezeTime() : 0;
    // The context reports the time left, so the time elapsed has to be derived from the full
    // length.
    const int32_t elapsed = kFreezeLength - left;
    if (elapsed < kTintBlendMs) {
        // The blend factor runs from 0 up to just under 1: 50 ms into the freeze it is 0.25.
        const float t = static_cast<float>(elapsed) / static_cast<float>(kTintBlendMs);
        *colour = LerpColor(kFrozenColour, *colour, t);
        *secondColour = LerpColor(kFrozenSecondColour, *secondColour, t);
        return;
    }
    // Odd steps leave the corner's own colours alone. With 900 ms left, 900 / 80 is 11 and the
    // unit shows its own colours; with 850 ms left it is 10 and the frozen ones return.
    if (left < kBlinkMs && (left / kBlinkStepMs) % 2 != 0)
        return;
    *colour = kFrozenColour;
    *secondColour = kFrozenSecondColour;
}

void cEnemyUnit::Update()
{
    cActionUnit::Update();
    const cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    // Without a context neither freeze nor sleep counts as active, so a unit that was frozen or
    // asleep is released.
    const bool freeze = context != nullptr && context->IsFreezeActive();
    // mFrozen remembers the state of the last tick, so OnFreeze runs once when a freeze begins and
    // not on every tick of it.
    if (freeze && mFrozen == 0) {
        OnFreeze();
        mFrozen = 1;
    } else if (!freeze && mFrozen != 0) {
        mFrozen = 0;
        // Playback is switched on here and not in a hook, so it resumes even for a unit that
        // overrides OnFreeze.
        mPlayer.mFlags = static_cast<uint8_t>(mPlayer.mFlags | kAnimPlaying);
    }
    const bool sleep = context != nullptr && context->IsSleepActive();
    if (sleep && mAsleep == 0) {
        OnSleep();
        mAsleep = 1;
    } else if (!sleep && mAsleep != 0) {
        OnWake();
        mAsleep = 0;
    }
}

void cEnemyUnit::OnTouch(cInstance* other)
{
    // The cheap type comparison rejects other objects before the dynamic cast, which still guards
    // against an object that carries the hero's type but is not a cHero.
    if (other == nullptr || other->mProto == nullptr || other->mProto->mType != kHeroType)
        return;
    if (auto* hero = dynamic_cast<cHero*>(other))
        OnHeroTouch(hero);
}

// The checks run in a fixed order: inactive, frozen, attack in water or stomp on land, and last
// the damage to the hero. Each earlier case returns, so one touch never hurts both sides. The
// result tells an overriding class which of them was hurt.
int32_t cEnemyUnit::OnHeroTouch(cHero* hero)
{
    if (mTouchActive == 0)
        return kTouchNothing;
    float noPush[2] = {0.0f, 0.0f};
    // A frozen unit takes the hit from any side and cannot hurt the hero. The result is still
    // kTouchNothing, so a caller does not learn of this hit from it.
    if (mFrozen != 0) {
        OnDamage(-1.0f, hero, noPush, true);
        return kTouchNothing;
    }
    // Without a preset the defaults of a fresh cEnemyPreset stand in, so the code below needs no
    // null checks.
    const cEnemyPreset blank;
    const cEnemyPreset& preset = mPreset != nullptr ? *mPreset : blank;

    float heroCentre[2];
    float unitCentre[2];
    BoxCentre(hero, heroCentre);
    BoxCentre(this, unitCentre);
    float push[2] = {0.0f, 0.0f};
    bool pushed = false;

    if (IsWaterAttackable() && hero->mSwimming != 0) {
        const int axis = hero->mAnimationIndex == kSwimAnimation ? 0 : 1;
        // The hero approaches when he moves towards the unit's centre: hero at 250, unit at 300
        // and velocity 2 give 1 on both sides, velocity -2 does not match.
        const bool approaching = Sign(unitCentre[axis] - heroCentre[axis]) == Sign(hero->mVelocity[axis]);
        const uint32_t age = kWaterAttackTicks - hero->mWaterAttackTicks;
        // Being defenceless overrides spikes, here as in the stomp test below.
        if (age < kWaterAttackWindow && (mSpiky == 0 || mDefenceless != 0) && approaching) {
            OnDamage(-1.0f, hero, noPush, true);
            PlaySound("HERO_MONSTER", 1.0f);
            return kTouchUnitHit;
        }
        if (mDefenceless != 0)
            return kTouchNothing;
        float away[2] = {heroCentre[0] - unitCentre[0], heroCentre[1] - unitCentre[1]};
        const float length = std::sqrt(away[0] * away[0] + away[1] * away[1]);
        // With both centres on the same point there is no direction, and the push stays zero
        // instead of dividing by zero.
        if (length > 0.0f) {
            away[0] /= length;
            away[1] /= length;
        }
        // In water the push points straight away from the unit and the first damage velocity is
        // its whole strength: an offset of (30, 40) and a velocity of 5 give (3, 4).
        push[0] = away[0] * preset.mDamageVel[0];
        push[1] = away[1] * preset.mDamageVel[0];
        pushed = true;
    } else {
        float heroPosition[2];
        float heroOffset[2];
        float heroSize[2];
        hero->GetPosition(heroPosition);
        hero->GetBox(heroOffset, heroSize);
        float offset[2];
        float size[2];
        GetBox(offset, size);
        // The y axis points down. A box with its top at 100 and a height of 50 puts the line at
        // 140, so a hero whose feet are at 130 stomps and one at 145 does not.
        const float stompLine = mPosition[1] + offset[1] + kStompLine * size[1];
        const float heroBottom = heroPosition[1] + heroOffset[1] + heroSize[1];
        const bool stomp = stompLine > heroBottom;
        if (stomp && (mSpiky == 0 || mDefenceless != 0)) {
            OnDamage(-1.0f, hero, noPush, true);
            PlaySound("HERO_MONSTER", 1.0f);
            // Negative y throws the hero upwards off the unit.
            const float impulse[2] = {0.0f, -preset.mImpulseVel};
            hero->Knockback(impulse, impulse, static_cast<uint32_t>(preset.mImpulseTime));
            return kTouchUnitHit;
        }
        if (!stomp && mDefenceless != 0)
            return kTouchNothing;
    }
    if (!pushed) {
        // On land the hero is pushed to the side he stands on, and not sideways at all when the
        // centres share the same x. Vertically he goes up when the unit's centre is below his,
        // otherwise down.
        push[0] = preset.mDamageVel[0] * static_cast<float>(Sign(heroCentre[0] - unitCentre[0]));
        push[1] = unitCentre[1] > heroCentre[1] ? -preset.mDamageVel[1] : preset.mDamageVel[1];
    }
    // Damage is passed as a negative amount, as with the -1 the unit receives above.
    hero->OnDamage(-preset.mCollDamage, this, push, true);
    OnHurtHero();
    return kTouchHeroHurt;
}

// Ignores the amount and counts a defeated enemy on each call that has a context, so a class whose
// units take several hits should call this only for the last one.
bool cEnemyUnit::OnDamage(float, cInstance*, float*, bool)
{
    if (mLevel != nullptr && mLevel->mContext != nullptr)
        ++mLevel->mContext->mEnemiesDefeated;
    return true;
}

// A class has to override this with true for the water rules in OnHeroTouch to apply; otherwise a
// swimming hero is judged by the stomp rules.
bool cEnemyUnit::IsWaterAttackable() const
{
    return false;
}

void cEnemyUnit::OnHurtHero() {}

void cEnemyUnit::OnFreeze()
{
    mPlayer.mFlags = static_cast<uint8_t>(mPlayer.mFlags & ~kAnimPlaying);
}

void cEnemyUnit::OnSleep() {}

void cEnemyUnit::OnWake() {}

void cEnemyUnit::LoadPreset(const char* name, const char* iniPath)
{
    // The preset stays null without a level and context. OnHeroTouch then uses defaults and
    // DropItems drops nothing.
    mPreset = mLevel != nullptr && mLevel->mContext != nullptr
                  ? FindOrLoadEnemyPreset(mLevel->mContext->mPresets, name, iniPath)
                  : nullptr;
}

void cEnemyUnit::DropItems()
{
    cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    if (context == nullptr || mPreset == nullptr || context->mBonusLevel != 0)
        return;
    const int64_t roll = gRandomSeed.Next();
    // The roll is a fraction of 32768: min 2, delta 4 and a roll of 16384 give 2 + 2 = 4 coins. A
    // roll below 32768 never adds the full delta. Working in 64 bits keeps the product from
    // overflowing.
    const int64_t count = mPreset->mDropMin + static_cast<int64_t>(mPreset->mDropDelta) * roll / 32768;
    // Kept to what a byte holds: a large count is clamped, never wrapped
    // round to a small one.
    const auto drops = static_cast<uint8_t>(std::clamp<int64_t>(count, 0, 255));
    float centre[2];
    BoxCentre(this, centre);
    const float baseSpeed[2] = {1.0f, 3.0f};
    const float randomSpeed[2] = {2.0f, 5.0f};
    // The burst gets the hero as its source, or null when the context has none.
    cInstance* source = context->mHero != nullptr ? context->mHero->HeroObject() : nullptr;
    SpawnCoinBurst(drops, centre, mLevel, baseSpeed, randomSpeed, source, mLayer,
                   static_cast<float>(mPreset->mDropAngle[0]) * kDegreesToRadians,
                   static_cast<float>(mPreset->mDropAngle[1]) * kDegreesToRadians);
}

// Widens the current box to cover the whole stretch between the start and the end of the range. A
// range may be negative: start 100, range -60, offset -10 and width 20 cover 30 to 110.
void cEnemyUnit::GetWorldAABB(float min[2], float max[2]) const
{
    cUnit::GetWorldAABB(min, max);
    for (int axis = 0; axis < 2; ++axis) {
        const float start = mStartPosition[axis];
        const float end = start + static_cast<float>(mRange[axis]);
        const float low = std::min(start, end) + mBoxOffset[axis];
        const float high = std::max(start, end) + mBoxOffset[axis] + mSize[axis];
        min[axis] = std::min(min[axis], low);
        max[axis] = std::max(max[axis], high);
    }
}

// Sweeps the leading edge of the box forward and returns true when the way is free. The direction
// must have length 1, since it also scales the distance, and lie along an axis, since only two
// opposite corners are projected.
bool cEnemyUnit::ProbeFront(const float direction[2], float distance) const
{
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float c0[2] = {offset[0], offset[1]};
    const float c1[2] = {offset[0] + size[0], offset[1] + size[1]};
    const float normal[2] = {-direction[1], direction[0]};
    // The larger projection is the leading side, whichever way the unit faces. At (100, 50) with
    // offset (-10, -20) and size (20, 40), direction (1, 0) gives the edge from (110, 30) to (110,
    // 70).
    const float lead = std::max(Dot(direction, c0), Dot(direction, c1));
    const float front[2] = {mPosition[0] + direction[0] * lead, mPosition[1] + direction[1] * lead};
    const float n0 = Dot(normal, c0);
    const float n1 = Dot(normal, c1);
    const float start[2] = {front[0] + normal[0] * n0, front[1] + normal[1] * n0};
    const float end[2] = {front[0] + normal[0] * n1, front[1] + normal[1] * n1};
    const float motion[2] = {direction[0] * distance, direction[1] * distance};
    cContact contact;
    return !SweepAgainstGeometry(contact, start, end, motion, kProbeMask, this, true, mLevel, false);
}

// Sweeps two short segments, one from the unit's own side of the box facing the sweep and one
// further ahead. True needs both to hit something at nearly the same contact time, which means
// level ground in front when sweeping down.
bool cEnemyUnit::ProbeGroundPair(const float sweep[2], const float ahead[2], float length, float aheadDistance,
                                 float tolerance) const
{
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float c0[2] = {offset[0], offset[1]};
    const float c1[2] = {offset[0] + size[0], offset[1] + size[1]};
    const float alongSweep = std::max(Dot(sweep, c0), Dot(sweep, c1));
    const float a[2] = {mPosition[0] + sweep[0] * alongSweep, mPosition[1] + sweep[1] * alongSweep};
    // The distance ahead is measured from the box's leading side, not from the position: with 8
    // ahead and a side 10 from the position, the second probe starts 18 away.
    const float alongAhead = aheadDistance + std::max(Dot(ahead, c0), Dot(ahead, c1));
    const float b[2] = {a[0] + ahead[0] * alongAhead, a[1] + ahead[1] * alongAhead};
    const float motion[2] = {sweep[0] * length, sweep[1] * length};
    cContact hitA;
    cContact hitB;
    const float aEnd[2] = {a[0] + 1.0f, a[1] + 1.0f};
    const float bEnd[2] = {b[0] + 1.0f, b[1] + 1.0f};
    if (!SweepAgainstGeometry(hitA, a, aEnd, motion, kProbeMask, this, false, mLevel, false))
        return false;
    if (!SweepAgainstGeometry(hitB, b, bEnd, motion, kProbeMask, this, false, mLevel, false))
        return false;
    return std::fabs(hitA.time - hitB.time) <= tolerance;
}

// Blocked means a wall in front, no ground under one of the probes, or ground that is not level.
// The direction should be 1 or -1, as ProbeFront needs a unit vector.
bool cEnemyUnit::IsBlockedAhead(float directionX, float distance) const
{
    const float front[2] = {directionX, 0.0f};
    if (!ProbeFront(front, distance))
        return true;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float down[2] = {0.0f, 1.0f};
    // The ground is searched one box height below the unit. A tolerance of 0 demands equal contact
    // times, so a step or slope between the two probes turns the unit back as a gap does.
    return !ProbeGroundPair(down, front, size[1], 4.0f * distance, 0.0f);
}

namespace {

// The reach test along axis a, with the other axis's spans overlapping.
int32_t Reach(const cInstance* unit, const cInstance* target, float reach, float margin, int a)
{
    if (target == nullptr)
        return 0;
    // Axis 0 is x and 1 is y, so this picks the other one.
    const int o = 1 - a;
    float position[2];
    float offset[2];
    float size[2];
    unit->GetPosition(position);
    unit->GetBox(offset, size);
    float targetPosition[2];
    float targetOffset[2];
    float targetSize[2];
    target->GetPosition(targetPosition);
    target->GetBox(targetOffset, targetSize);
    // The margin widens only the unit's span: 30 to 70 with margin 10 becomes 20 to 80 and meets a
    // target at 75 to 100. Spans that merely touch do not count.
    const float low = position[o] + offset[o] - margin;
    const float high = position[o] + offset[o] + size[o] + margin;
    const float targetLow = targetPosition[o] + targetOffset[o];
    const float targetHigh = targetLow + targetSize[o];
    if (!(targetLow < high && low < targetHigh))
        return 0;
    const float unitMin = position[a] + offset[a];
    const float unitMax = unitMin + size[a];
    const float targetMin = targetPosition[a] + targetOffset[a];
    const float targetMax = targetMin + targetSize[a];
    // The gap is signed. For a unit at 100 to 120, a target at 150 to 170 gives 30 and one at 50
    // to 70 gives -30, so for boxes that are apart the sign also tells the side.
    const float gap = position[a] <= targetPosition[a] ? targetMin - unitMax : targetMax - unitMin;
    if (std::fabs(gap) > reach)
        return 0;
    return gap > 0.0f ? 1 : -1;
}

} // namespace

// For a target apart from the unit, 1 means it is to the right and -1 to the left; 0 means out of
// reach or null.
int32_t cEnemyUnit::HorizontalReach(const cInstance* target, float reach, float margin) const
{
    return Reach(this, target, reach, margin, 0);
}

// Since y grows downwards, 1 stands for a separate target below and -1 for one above.
int32_t cEnemyUnit::VerticalReach(const cInstance* target, float reach, float margin) const
{
    return Reach(this, target, reach, margin, 1);
}

// Compares box centres, with no limit on distance. Equal centres give -1, and 0 is returned only
// for a null target.
int32_t cEnemyUnit::SideOf(const cInstance* target) const
{
    if (target == nullptr)
        return 0;
    float own[2];
    float other[2];
    BoxCentre(this, own);
    BoxCentre(target, other);
    return own[0] < other[0] ? 1 : -1;
}
