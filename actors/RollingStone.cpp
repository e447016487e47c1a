/*
 * Gives stones their damage rules and lets a placed stone start rolling by itself. OnTouch acts
 * only while the stone is enabled and pushed: the hero breaks it, while an enemy is hurt only if
 * the stone moves towards it. The placed stone reads a delay and push from its properties, and its
 * Update hands them to Push once the delay has passed.
 */
#include "actors/RollingStone.h"

#include "actors/hero/Hero.h"
#include "world/effects/BombExplosion.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"

namespace {

constexpr int16_t kDelayProperty = 53;
constexpr int16_t kSelfPushXProperty = 112;
constexpr int16_t kSelfPushYProperty = 113;
constexpr int16_t kSelfPushDurationProperty = 114;
constexpr int16_t kKindProperty = 145;

} // namespace

// --- every stone ----------------------------------------------------------------

cBaseStone::cBaseStone()
{
    mRollingSound.mEntry = PickRollingSound("STONE_MOVE");
}

void cBaseStone::OnTouch(cInstance* other)
{
    // A stone that broke earlier in the tick is still in the collision
    // pass; it hurts nothing any more.
    if ((mState & kStateEnabled) == 0 || mPushed == 0 || other == nullptr)
        return;
    if (other->mProto != nullptr && other->mProto->mType == cHero::kTypeId) {
        // It breaks on the hero whether he took the hit or not.
        Hurt(other, this);
        Destroy();
        // Later contacts in the same pass are then stopped by the first check of OnTouch.
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        return;
    }
    if (other->mClassWord != kClassEnemy)
        return;
    float centre[2];
    other->GetCentre(centre);
    // The sign of the dot product tells the direction. Moving at (3, 0) with the enemy 20 to the
    // right gives 60 and hurts; 20 to the left gives -60 and does not, nor does exactly sideways.
    const float towards = mVelocity[0] * (centre[0] - mPosition[0]) + mVelocity[1] * (centre[1] - mPosition[1]);
    if (towards > 0.0f)
        Hurt(other, this);
}

void cBaseStone::Destroy()
{
    Break(kExplosionRocks, "STONE_DESTROY");
}

// --- the placed stone -------------------------------------------------------------

bool cRollingStone::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kDelayProperty:
        TransferUInt(reading, text, stream, &mDelay);
        return true;
    case kSelfPushXProperty:
        TransferShort(reading, text, stream, &mSelfPush[0]);
        return true;
    case kSelfPushYProperty:
        TransferShort(reading, text, stream, &mSelfPush[1]);
        return true;
    case kSelfPushDurationProperty:
        TransferUInt(reading, text, stream, &mSelfPushDuration);
        return true;
    case kKindProperty:
        TransferByte(reading, text, stream, &mKind);
        return true;
    default:
        // Goes past cRollingItem, whose only property, the kind, is handled above.
        return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cRollingStone::Update()
{
    cRollingItem::Update();
    mStoneClock += 10;
    // An item already pushed, by its own speed for one, skips this. So does a stone that just
    // broke in the call above, since breaking leaves mPushed set.
    if ((mSelfPush[0] != 0 || mSelfPush[1] != 0) && mStoneClock > mDelay && mPushed == 0) {
        // The stored push is in hundredths: 150 becomes 1.5.
        const float push[2] = {static_cast<float>(mSelfPush[0]) / 100.0f, static_cast<float>(mSelfPush[1]) / 100.0f};
        Push(push, mSelfPushDuration);
    }
}
