/*
 * Looks up the description of a placed coin's kind, animates and draws the coin with its glow, and
 * hands it to the context when the hero touches it. Init must run first, since drawing and
 * collecting both depend on mBonus. The enabled bit and the class word together say whether the
 * coin can still be taken, while mOff marks only a coin of a bad kind.
 */
#include "actors/StaticCoin.h"

#include "actors/BonusKinds.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"

namespace {

constexpr int16_t kKindProperty = 75;
constexpr int16_t kNumberProperty = 157;

} // namespace

cStaticCoin::cStaticCoin()
{
    mClassWord = kClassStation;
}

bool cStaticCoin::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == kKindProperty) {
        TransferByte(reading, text, stream, &mKind);
        return true;
    }
    if (id == kNumberProperty) {
        TransferUShort(reading, text, stream, &mNumber);
        return true;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

void cStaticCoin::Init()
{
    cActionUnit::Init();
    mBonus = FindBonusInfo(mLevel, mKind);
    // Leaves before the animation table is set; mOff is what lets Update repeat the switching off
    // later.
    if (mKind >= kBonusKindCount) {
        ReportBadBonusKind(*this, mKind);
        mOff = 1;
        mClassWord = 0;
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        return;
    }
    // The table set below points at this coin's own member, so the coin must stay at the same
    // address while it is animated.
    if (mBonus != nullptr)
        mAnimation = mBonus->animation;
    SetAnimationTable(&mAnimation, 1);
    SetAnimation(0, true, false, true);
}

void cStaticCoin::Update()
{
    // The level switches every object on after the Inits; a coin of a bad
    // kind goes off again here, at its first update.
    if (mOff != 0) {
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        return;
    }
    cActionUnit::Update();
    // Counts only updates in which the coin is on, and drives both glow layers.
    ++mGlowClock;
}

void cStaticCoin::Draw()
{
    if (mBonus == nullptr)
        return;
    float parallax[2];
    GetParallax(parallax);
    // Drawn before the animation so that the glow lies behind the coin.
    DrawBonusGlow(0, mBonus->glow[0], mPosition, mGlowClock, parallax);
    DrawBonusGlow(1, mBonus->glow[1], mPosition, mGlowClock, parallax);
    cActionUnit::Draw();
}

void cStaticCoin::OnTouch(cInstance* other)
{
    if (other == nullptr || other->mProto == nullptr || other->mProto->mType != kHeroType)
        return;
    // A coin already taken has lost both its enabled bit and its class word, so a further touch
    // gives nothing.
    if (mBonus == nullptr || (mState & kStateEnabled) == 0 || mClassWord == 0)
        return;
    if (mBonus->sound[0] != 0)
        PlaySound(mBonus->sound, 1.0f);
    // Called before the coin is switched off, so the context still sees it enabled and with its
    // class word.
    if (mLevel != nullptr && mLevel->mContext != nullptr)
        mLevel->mContext->OnBonusCollected(this);
    // mOff stays 0, so IsCoinOff does not report a collected coin as one of a bad kind.
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
    mClassWord = 0;
}
