/*
 * Spawns, moves, draws and removes coins that fall and bounce. SpawnCoinBurst takes a kind for
 * each coin from ChooseDropKind, fans the velocities out and hands kind, place and source to the
 * new object. Update then damps, ages and drops the coin, ApplyContact weakens its bounce, and
 * OnTouch either notes its source or lets the hero collect it. Touches raise mTouchingSource
 * between updates; Update reads it and then clears it. Expiry and collection both end in Finish.
 */
#include "actors/DynamicCoin.h"

#include <cmath>

#include "actors/BonusKinds.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"
#include "world/RandomSeed.h"

namespace {

constexpr int16_t kCoinKindProperty = 75;
constexpr float kCoinDamping = 0.98f;
constexpr float kBounceLoss = 0.92f;
constexpr float kRestThreshold = 0.1f;
constexpr uint16_t kDefaultLingerTicks = 500;

} // namespace

cDynamicCoin::cDynamicCoin()
{
    mMass = 0.0f;
    mRestitution = 1.0f;
    mFriction = 0.5f;
    mClassWord = kClassStation;
    mTouchMask = kMask;
    mResponseMask = kMask;
}

bool cDynamicCoin::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == kCoinKindProperty) {
        TransferByte(reading, text, stream, &mKind);
        return true;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

// Copies the description's animation into the coin, so the table handed on points at a member that
// lives as long as the coin. Without a description Draw shows nothing.
void cDynamicCoin::SetBonus(uint8_t kind, const float velocity[2])
{
    mKind = kind;
    mBonus = FindBonusInfo(mLevel, kind);
    if (mBonus != nullptr)
        mAnimation = mBonus->animation;
    SetAnimationTable(&mAnimation, 1);
    SetAnimation(0, true, false, true);
    mVelocity[0] = velocity[0];
    mVelocity[1] = velocity[1];
}

void cDynamicCoin::SetupRespawn(uint32_t fadeInTicks, uint32_t lifetimeTicks, const float gravity[2],
                                bool countsAsCoin)
{
    mFadeIn = fadeInTicks;
    mLifetime = lifetimeTicks;
    mGravity[0] = gravity[0];
    mGravity[1] = gravity[1];
    mCounted = countsAsCoin ? 1 : 0;
}

void cDynamicCoin::SetSource(const cInstance* source)
{
    mSource = source;
    mSourceId = source != nullptr ? source->mId : 0;
}

bool cDynamicCoin::IsSource(const cInstance* other) const
{
    // The id is compared as well as the address, because a later object may be created at the
    // address of a source that is gone.
    return other != nullptr && other == mSource && other->mId == mSourceId;
}

void cDynamicCoin::Init()
{
    cActionUnit::Init();
    mAge = 0;
    if (mKind >= kBonusKindCount) {
        // Never switched on: a spawned coin does not join the level, a
        // placed one goes at its first update.
        ReportBadBonusKind(*this, mKind);
        mOff = 1;
        mBonus = nullptr;
        mClassWord = 0;
        mTouchMask = 0;
        mResponseMask = 0;
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        return;
    }
    mBonus = FindBonusInfo(mLevel, mKind);
    if (mBonus != nullptr)
        mAnimation = mBonus->animation;
    SetAnimationTable(&mAnimation, 1);
    SetAnimation(0, true, false, true);
    if ((mState & kStateSpawned) != 0) {
        if (mProto != nullptr)
            mProto->mFlags |= kProtoSolid | kProtoPersistent | kProtoNoImages | kProtoUpdated;
        mState = static_cast<uint16_t>(mState | kStateEnabled | kStateActive);
        const int32_t destroyTime = mBonus != nullptr ? mBonus->destroyTime : 0;
        // Milliseconds become ticks of 10 ms: a destroy time of 5000 gives 500 ticks.
        if (destroyTime > 0)
            mLingerLimit = static_cast<uint16_t>((static_cast<uint32_t>(destroyTime) & 0xFFFFu) * 100u / 1000u);
        else
            mLingerLimit = kDefaultLingerTicks;
    }
}

void cDynamicCoin::Finish()
{
    // Only the context's own coins are in its count: a burst coin going
    // must not make room for more respawned ones.
    if (mCounted != 0 && mLevel != nullptr && mLevel->mContext != nullptr)
        --mLevel->mContext->mDynamicCoinsAlive;
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

void cDynamicCoin::Update()
{
    if (mOff != 0) {
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        return;
    }
    cActionUnit::Update();
    // Damping comes before gravity, so with the default 0.3 per tick the fall speed levels off
    // near 15, where the 2% loss equals the gain.
    mVelocity[0] *= kCoinDamping;
    mVelocity[1] *= kCoinDamping;
    // Must run before mTouchingSource is cleared below, as it judges the touches since the
    // previous update.
    if (mTouchingSource == 0 || mAge > kSourceTicks)
        SetSource(nullptr);
    ++mAge;
    if (mLifetime != 0 && mAge > mLifetime) {
        Finish();
        return;
    }
    // Starting from 1, the factor 0.92 brings restitution under 0.1 at the 28th contact (about
    // 0.097); zero then stays zero under further multiplication.
    if (mRestitution < kRestThreshold)
        mRestitution = 0.0f;
    // A level with water holds the coin up, except that with kLevelWaterBelowZero it still falls
    // while at or above height 0 (y grows downward).
    bool falls = true;
    if (mLevel != nullptr && (mLevel->mSettings.flags & kLevelWater) != 0)
        falls = (mLevel->mSettings.flags & kLevelWaterBelowZero) != 0 && mPosition[1] <= 0.0f;
    if (falls) {
        mVelocity[0] += mGravity[0];
        mVelocity[1] += mGravity[1];
    }
    mTouchingSource = 0;
}

void cDynamicCoin::ApplyContact(const cContact& contact, const float position[2], const float velocity[2])
{
    cKinematic::ApplyContact(contact, position, velocity);
    mRestitution *= kBounceLoss;
}

void cDynamicCoin::OnTouch(cInstance* other)
{
    if (other == nullptr)
        return;
    // Tested before the hero check, since the source may be the hero himself: his touch then keeps
    // the source remembered instead of collecting the coin.
    if (mSource != nullptr && IsSource(other)) {
        mTouchingSource = 1;
        return;
    }
    if (other->mProto == nullptr || other->mProto->mType != kHeroType)
        return;
    if (mBonus == nullptr || (mState & kStateEnabled) == 0 || mClassWord == 0)
        return;
    if (mBonus->sound[0] != 0)
        PlaySound(mBonus->sound, 1.0f);
    // The context is told while the coin is still enabled and counted. Finish and the cleared
    // class word then make the guard above reject a second touch.
    if (mLevel != nullptr && mLevel->mContext != nullptr)
        mLevel->mContext->OnBonusCollected(this);
    Finish();
    mClassWord = 0;
    mTouchMask = 0;
    mResponseMask = 0;
}

bool cDynamicCoin::IsInActiveArea()
{
    if (mCounted != 0)
        return true;
    return cUnit::IsInActiveArea();
}

void cDynamicCoin::Deactivate()
{
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

void cDynamicCoin::Reset()
{
    cUnit::Reset();
    mVelocity[0] = 0.0f;
    mVelocity[1] = 0.0f;
}

void cDynamicCoin::Draw()
{
    if (mBonus == nullptr)
        return;
    if (mAge < mFadeIn) {
        // mAge below mFadeIn rules out a division by zero and keeps alpha under 255: at age 10 of
        // 50 it is 51. The corner colours are restored because the fade replaces their own alpha.
        const uint32_t alpha = mAge * 255u / mFadeIn;
        uint32_t saved[4];
        for (int32_t k = 0; k < 4; ++k) {
            saved[k] = mCornerColour[k];
            mCornerColour[k] = (mCornerColour[k] & 0x00FFFFFFu) | (alpha << 24);
        }
        cActionUnit::Draw();
        for (int32_t k = 0; k < 4; ++k)
            mCornerColour[k] = saved[k];
        return;
    }
    if (mLifetime != 0) {
        // Signed: a lifetime under 100 ticks blinks from the start.
        const int64_t intoBlink = static_cast<int64_t>(mAge) - static_cast<int64_t>(mLifetime) +
                                  static_cast<int64_t>(kBlinkTicks);
        // With a lifetime of 1000 the coin is hidden at ages 901 to 909, shown from 910 to 919,
        // hidden from 920 to 929, and so on.
        if (intoBlink > 0 && (intoBlink / kBlinkPhaseTicks) % 2 == 0)
            return;
    }
    cActionUnit::Draw();
}

// --- drops ------------------------------------------------------------------------

void DropWeights(int32_t lives, float health, int32_t weights[4])
{
    if (lives < 3) {
        // Gives 21, 14 and 7 for 0, 1 and 2 lives.
        weights[0] = (63 - 21 * lives) / 3;
        weights[1] = health < 4.0f ? static_cast<int32_t>((4.0f - health) * 80.0f * 0.25f) : 45;
    } else {
        weights[0] = 5;
        weights[1] = health < 4.0f ? static_cast<int32_t>((4.0f - health) * 50.0f * 0.25f) : 20;
    }
    weights[2] = 100;
    weights[3] = 500;
}

uint8_t ChooseDropKind(cLevel* level)
{
    if (level == nullptr || level->mContext == nullptr)
        return kBonusCoinSmall;
    cContext& context = *level->mContext;
    int32_t weights[4];
    DropWeights(context.mLives, context.mHealth, weights);
    static constexpr uint8_t kKinds[4] = {kBonusLife, kBonusArmor, kBonusCoinBig, kBonusCoinSmall};
    // Scales a draw below 32768 to 0 .. 999, which the running sum splits: with 3 lives and health
    // 4, rolls 0 .. 4 give a life, 5 .. 24 armour, 25 .. 124 a big coin and the rest a small one.
    const int32_t roll = context.mRandom.Next() * 1000 / 32768;
    int32_t sum = 0;
    for (int32_t k = 0; k < 4; ++k) {
        sum += weights[k];
        if (sum > roll)
            return kKinds[k];
    }
    return kBonusCoinSmall;
}

void SpawnCoinBurst(uint8_t count, const float point[2], cLevel* level, const float baseSpeed[2],
                    const float randomSpeed[2], cInstance* source, cLayer* layer, float firstAngle,
                    float lastAngle)
{
    if (count == 0 || level == nullptr)
        return;
    // Dividing by count leaves the last angle out, so a full circle gets no doubled direction: 4
    // coins over 0 to pi go at 0, pi/4, pi/2 and 3pi/4.
    const float step = (lastAngle - firstAngle) / static_cast<float>(count);
    float angle = firstAngle;
    for (uint32_t k = 0; k < count; ++k, angle += step) {
        const uint8_t kind = ChooseDropKind(level);
        if (kind >= kBonusKindCount)
            continue;
        auto* coin = dynamic_cast<cDynamicCoin*>(level->SpawnObject(cDynamicCoin::kTypeId));
        if (coin == nullptr)
            continue;
        const int32_t r1 = gRandomSeed.Next();
        const int32_t r2 = gRandomSeed.Next();
        const float velocity[2] = {
            std::cos(angle) * (baseSpeed[0] + static_cast<float>(r1) * randomSpeed[0] / 32768.0f),
            -std::sin(angle) * (baseSpeed[1] + static_cast<float>(r2) * randomSpeed[1] / 32768.0f),
        };
        coin->mLayer = layer;
        coin->SetBonus(kind, velocity);
        coin->SetPosition(point);
        coin->SetSource(source);
        // Counts as touching from the start, or an update before the first touch would forget the
        // source at once.
        coin->mTouchingSource = 1;
        if (kind == kBonusLife || kind == kBonusArmor) {
            coin->mGravity[0] = 0.0f;
            coin->mGravity[1] = 0.0f;
        }
    }
}
