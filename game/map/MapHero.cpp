#include "game/map/MapHero.h"

#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/VectorMath.h"

namespace {

constexpr const char* kMapHeroSections[kMapHeroAnimationCount] = {"idle", "move"};

// The hero's sparks are the built-in looks it shares with the level's hero:
// rockets and fireworks in warm white.
constexpr int32_t kMapHeroRocketSpark = 55;    // "rocket_spark"
constexpr int32_t kMapHeroFireworkSpark = 56;  // "firework_spark"

// Each half of a fade (the feet or the head) takes this many updates.
constexpr int32_t kHalfFadeTicks = cMapHero::kFadeTicks / 2;

// A walk closer than this to its target takes the difference itself as
// the step rather than dividing by an almost zero length.
constexpr float kShortestStep = 0.001f;

// Two emitters of the level's particles, rockets then fireworks, each the
// first free one (or emitter 0 when all run).
void StartMapHeroSparks(cMapHero& hero, const cEmitterShape& positions, const cEmitterShape& velocities)
{
    cParticleSystem* system = hero.mLevel != nullptr ? hero.mLevel->mParticles.get() : nullptr;
    if (system == nullptr)
        return;
    for (int32_t entry : {kMapHeroRocketSpark, kMapHeroFireworkSpark}) {
        if (cParticleEmitter* emitter = system->FindFreeEmitter())
            emitter->Start(700, positions, velocities, 70.0f, gParticleTypes[entry], 1000, 500, 0);
    }
}

uint32_t WhiteWithAlpha(int32_t alpha)
{
    return (static_cast<uint32_t>(alpha & 0xFF) << 24) | 0x00FFFFFFu;
}

} // namespace

cMapHero::cMapHero()
{
    for (cAnimation& animation : mHeroAnimations)
        animation = cAnimation();
}

void cMapHero::Init()
{
    cActionUnit::Init();
    mClassWord = 0;
    for (int32_t k = 0; k < kMapHeroAnimationCount; ++k)
        LoadAnimation(kMapHeroIniPath, &mHeroAnimations[k], kMapHeroSections[k]);
    SetAnimationTable(mHeroAnimations, kMapHeroAnimationCount);
    SetAnimation(kMapHeroIdle, true, false, true);
    if ((mState & kStateSpawned) != 0) {
        if (mProto != nullptr)
            mProto->mFlags |= kProtoSolid | kProtoPersistent | kProtoNoImages | kProtoUpdated;
        mState = static_cast<uint16_t>(mState | kStateEnabled | kStateActive);
    }
    SpawnMapHeroAppearSparks(*this);
    mHeroState = MapHeroAppearing;
    mStateTicks = 0;
}

void cMapHero::Update()
{
    cActionUnit::Update();
    switch (mHeroState) {
    case MapHeroGone:
        return;
    case MapHeroAppearing:
    case MapHeroVanishing:
        // Standing still through the whole fade, even with a target set.
        SetAnimation(kMapHeroIdle, true, false, false);
        mVelocity[0] = 0.0f;
        mVelocity[1] = 0.0f;
        if (mStateTicks < kFadeTicks) {
            ++mStateTicks;
        } else {
            mHeroState = mHeroState == MapHeroAppearing ? MapHeroWalking : MapHeroGone;
            mStateTicks = 0;
        }
        return;
    default:
        break;
    }
    if (mHasArrived != 0) {
        mVelocity[0] = 0.0f;
        mVelocity[1] = 0.0f;
        SetAnimation(kMapHeroIdle, true, false, false);
        return;
    }
    const float d[2] = {mTarget[0] - mPosition[0], mTarget[1] - mPosition[1]};
    const float length = VectorLength(d);
    if (length > kShortestStep) {
        mVelocity[0] = d[0] / length;
        mVelocity[1] = d[1] / length;
    } else {
        mVelocity[0] = d[0];
        mVelocity[1] = d[1];
    }
    SetAnimation(kMapHeroMove, true, false, false);
    // The last step is still a whole pixel: the hero may end up to a pixel
    // past the target.
    if (length < 1.0f)
        mHasArrived = 1;
    SetFacing(mVelocity[0] < 0.0f);
}

void cMapHero::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

bool cMapHero::IsInActiveArea()
{
    return true;
}

void cMapHero::GetFadeAlphas(int32_t& top, int32_t& bottom) const
{
    const int32_t c = mStateTicks;
    switch (mHeroState) {
    case MapHeroAppearing:
        // From the feet upwards.
        if (c < kHalfFadeTicks) {
            top = 0;
            bottom = c * 255 / kHalfFadeTicks;
        } else {
            top = (c - kHalfFadeTicks) * 255 / kHalfFadeTicks;
            bottom = 255;
        }
        return;
    case MapHeroVanishing:
        // From the head downwards.
        if (c < kHalfFadeTicks) {
            top = 255 - c * 255 / kHalfFadeTicks;
            bottom = 255;
        } else {
            top = 0;
            bottom = 255 - (c - kHalfFadeTicks) * 255 / kHalfFadeTicks;
        }
        return;
    case MapHeroGone:
        top = 0;
        bottom = 0;
        return;
    default:
        top = 255;
        bottom = 255;
        return;
    }
}

void cMapHero::Draw()
{
    if (mHeroState == MapHeroGone)
        return;
    if (mHeroState != MapHeroAppearing && mHeroState != MapHeroVanishing) {
        cActionUnit::Draw();
        return;
    }
    // The fade replaces the corner colours for this one draw only; the
    // second colours stay the hero's own.
    int32_t top = 0;
    int32_t bottom = 0;
    GetFadeAlphas(top, bottom);
    uint32_t own[4];
    for (int k = 0; k < 4; ++k)
        own[k] = mCornerColour[k];
    mCornerColour[0] = mCornerColour[1] = WhiteWithAlpha(top);
    mCornerColour[2] = mCornerColour[3] = WhiteWithAlpha(bottom);
    cActionUnit::Draw();
    for (int k = 0; k < 4; ++k)
        mCornerColour[k] = own[k];
}

void cMapHero::WalkTo(const float point[2])
{
    mTarget[0] = point[0];
    mTarget[1] = point[1];
    mHasArrived = 0;
}

bool cMapHero::StartVanishing()
{
    if (mHeroState == MapHeroVanishing || mHeroState == MapHeroGone)
        return false;
    SpawnMapHeroVanishSparks(*this);
    mHeroState = MapHeroVanishing;
    mStateTicks = 0;
    return true;
}

void SpawnMapHeroAppearSparks(cMapHero& hero)
{
    const float left = hero.mPosition[0] + hero.mCollisionOffset[0];
    const float top = hero.mPosition[1] + hero.mCollisionOffset[1];
    cEmitterShape positions;
    positions.SetRect(left - 16.0f, top - 100.0f, left + hero.mCollisionSize[0] + 16.0f, top);
    // Falling onto the hero: (0, 0.5) plus a random share of (0, 0.5).
    cEmitterShape velocities;
    velocities.type = kShapeLine;
    velocities.s1 = 0.0f;
    velocities.s2 = 0.5f;
    velocities.s3 = 0.0f;
    velocities.s4 = 0.5f;
    StartMapHeroSparks(hero, positions, velocities);
}

void SpawnMapHeroVanishSparks(cMapHero& hero)
{
    const float left = hero.mPosition[0] + hero.mCollisionOffset[0];
    const float bottom = hero.mPosition[1] + hero.mCollisionOffset[1] + hero.mCollisionSize[1];
    cEmitterShape positions;
    positions.SetRect(left, bottom - 32.0f, left + hero.mCollisionSize[0], bottom);
    // Rising from the feet.
    cEmitterShape velocities;
    velocities.SetRing(0.0f, -2.0f, 0.7f, 0.0f, 1.0f, 1.0f);
    StartMapHeroSparks(hero, positions, velocities);
}
