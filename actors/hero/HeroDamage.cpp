// What hurts or pushes the hero: damage with its invulnerable time and the
// god mode that keeps the health.
#include "actors/hero/Hero.h"
#include "world/Context.h"

namespace {

constexpr int32_t kInvulnerableTicks = 100;

} // namespace

bool cHero::OnDamage(float amount, cInstance* /*source*/, float* push, bool /*propagate*/)
{
    if (amount < 0.0f && mInvulnerableTicks > 0)
        return false;
    if (mDeathState != 0 || mWinState != 0)
        return false;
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
