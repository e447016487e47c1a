#include "actors/Box.h"

#include "actors/DynamicCoin.h"
#include "actors/hero/Hero.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"
#include "world/RandomSeed.h"

namespace {

constexpr int16_t kKindProperty = 145;
constexpr float kPi = 3.14159265f;
constexpr float kCoinBaseSpeed[2] = {1.0f, 3.0f};
constexpr float kCoinRandomSpeed[2] = {2.0f, 5.0f};

} // namespace

cBox::cBox()
{
    mClassWord = kClassBox;
}

bool cBox::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == kKindProperty) {
        TransferByte(reading, text, stream, &mKind);
        return true;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

void cBox::Init()
{
    InitRememberPosition();
    // A unit's corners are its collision box, and a box has no animation to
    // give it one: it collides with the box it is drawn over.
    mCollisionOffset[0] = mBoxOffset[0];
    mCollisionOffset[1] = mBoxOffset[1];
    mCollisionSize[0] = mSize[0];
    mCollisionSize[1] = mSize[1];
}

bool cBox::Breaks(const cInstance* other)
{
    if (other == nullptr)
        return false;
    if (other->mProto != nullptr && other->mProto->mType == cHero::kTypeId)
        return true;
    return other->mClassWord == kClassHazard || other->mClassWord == kClassRolling;
}

uint8_t cBox::CoinCount(int32_t roll)
{
    return static_cast<uint8_t>(5 + roll * 5 / 32768);
}

void cBox::OnTouch(cInstance* other)
{
    // A box already broken in this collision pass breaks only once.
    if ((mState & kStateEnabled) == 0 || !Breaks(other))
        return;
    if (other->mProto != nullptr && other->mProto->mType == cHero::kTypeId) {
        // Refused during the respawn float, death and win; the box breaks
        // all the same.
        if (auto* hero = dynamic_cast<cHero*>(other))
            hero->Knockback(kPush, kImpulse, kPushMilliseconds);
    }
    const uint8_t count = CoinCount(gRandomSeed.Next());
    SpawnCoinBurst(count, mPosition, mLevel, kCoinBaseSpeed, kCoinRandomSpeed, other, mLayer, 0.0f, kPi);
    PlaySound("BOX", 1.0f);
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}
