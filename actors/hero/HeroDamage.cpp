// What hurts or throws the hero: damage with its invulnerable time and the
// god mode that keeps the health, and the knock-back of jumpads, boxes and
// stomped enemies.
#include "actors/hero/Hero.h"
#include "actors/hero/HeroHazard.h"
#include "world/level/Context.h"

namespace {

constexpr int32_t kInvulnerableTicks = 100;

} // namespace

bool cHero::OnDamage(float amount, cInstance* source, float* push, bool /*propagate*/)
{
    if (amount < 0.0f && mInvulnerableTicks > 0)
        return false;
    if (mDeathState != 0 || mWinState != 0)
        return false;
    if (source != nullptr && source->mProto != nullptr && source->mProto->mType == cHeroHazard::kSpikeZoneType) {
        const auto* hazard = dynamic_cast<const cHeroHazard*>(source);
        const cContext* context = Context();
        if (hazard != nullptr && hazard->HazardKind() == 1 && context != nullptr && context->AreBootsActive())
            return false;
    }
    if (push != nullptr) {
        mVelocity[0] += push[0];
        mVelocity[1] += push[1];
    }
    if (amount < 0.0f) {
        PlaySound("HERO_DAMAGE", 1.0f);
        cContext* context = Context();
        if (context != nullptr)
            context->AddHealth(gGodMode != 0 ? 0.0f : amount);
        mInvulnerableTicks = kInvulnerableTicks;
        mBlinkPhase = 5;
        mDamageAnimationRequest = 1;
        if (context != nullptr && context->mHealth <= 0.0f) {
            mDeathState = 1;
            SetAnimScale(1.0f);
            SetAnimSpeed(1.0f);
        }
    }
    return true;
}

bool cHero::Knockback(const float push[2], const float impulse[2], uint32_t milliseconds)
{
    if (mWinState != 0 || mDeathState != 0 || mRespawning != 0)
        return false;
    mVelocity[0] += impulse[0];
    mVelocity[1] += impulse[1];
    mPush[0] = push[0];
    mPush[1] = push[1];
    SetAnimation(kHeroAnimJumpUp, false, false, false);
    // In signed arithmetic: a time below 10 ms gives no push at all rather
    // than one that never ends.
    int64_t ticks = static_cast<int64_t>(milliseconds) * 100 / 1000 - 1;
    if (ticks < 0)
        ticks = 0;
    mPushTicksLeft = static_cast<uint32_t>(ticks);
    mPushTicksTotal = static_cast<uint32_t>(ticks);
    mJumpPhase = ticks != 0 ? 1 : 0;
    mDoubleJumpUsed = 0;
    return true;
}
