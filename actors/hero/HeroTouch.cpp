// How the hero meets everything else: the touches of the level's collision
// pass (the exit, lose triggers, bubble vents, the rides it may board, the
// barrels and bullets it kicks) and the contacts of its movement (ground,
// line flags, elevators, presses and the owners of collision lines).
//
// Contacts with moving solids (a press, an elevator) come in during the
// level's collision pass, before the movement; the press's crush is only
// queued there and applied by Integrate at the end of the same tick.
#include <cmath>

#include "actors/Cannon.h"
#include "actors/Jumpad.h"
#include "actors/hero/Hero.h"
#include "actors/hero/HeroKick.h"
#include "actors/hero/HeroStair.h"
#include "world/collision/CollisionLine.h"
#include "world/collision/Contact.h"
#include "world/level/Context.h"
#include "world/objects/Folder.h"
#include "world/level/Level.h"
#include "world/level/LevelExit.h"

namespace {

constexpr uint16_t kLoseTriggerType = 1126;
constexpr uint16_t kBubbleSourceType = 1120;
constexpr uint16_t kStairType = cHeroStair::kTypeId;
constexpr uint16_t kPressType = 1110;
constexpr uint16_t kElevatorType = 1101;
constexpr uint16_t kBreakableSurfaceType = 208;

constexpr float kAirRefill = 100.0f;
constexpr float kGroundNormalY = -0.2f;
constexpr float kWideElevator = 300.0f;
// A breakable surface hears only a hit faster than this into its line.
constexpr float kHardHit = -4.0f;
constexpr float kSwingBounceSpeed = 0.009424779f;  // 3 pi / 1000
constexpr int32_t kKickCooldownTicks = 15;
constexpr float kKickSpeed = 5.0f;
constexpr float kKickRestitution = 1.0f;
constexpr float kKickDecay = 0.7f;

uint16_t TypeOf(const cInstance* object)
{
    return object != nullptr && object->mProto != nullptr ? object->mProto->mType : 0;
}

bool IsTurningJumpad(const cInstance* object)
{
    const auto* jumpad = TypeOf(object) == cJumpad::kTypeId ? dynamic_cast<const cJumpad*>(object) : nullptr;
    return jumpad != nullptr && jumpad->IsTurning();
}

// An interval widened on the side its velocity points to.
void Widen(float* low, float* high, float velocity)
{
    if (velocity > 0.0f)
        *high += velocity;
    else if (velocity < 0.0f)
        *low += velocity;
}

} // namespace

void cHero::OnTouch(cInstance* other)
{
    if (other == nullptr)
        return;
    cContext* context = Context();
    const uint16_t type = TypeOf(other);

    // A cat that is already winning or dying neither wins again nor loses
    // a life: the first end of the level holds.
    if (type == cLevelExit::kTypeId) {
        if (mWinState == 0 && mDeathState == 0) {
            if (context != nullptr)
                context->OnExitReached(other);
            mWinState = 1;
            SetAnimScale(1.0f);
            SetAnimSpeed(1.0f);
        }
        return;
    }
    if (type == kLoseTriggerType) {
        if (mWinState == 0 && mDeathState == 0)
            FallOut();
        return;
    }
    if (type == kBubbleSourceType) {
        mAirCharging = 1;
        if (context != nullptr)
            context->SetAir(context->mAir + kAirRefill, false);
        return;
    }

    bool candidate = false;
    if (type == kStairType)
        candidate = mRideHeld == 0 && other->mParent != nullptr && other->mParent->mChildren.count >= 2;
    else if (type == cJumpad::kTypeId)
        candidate = IsTurningJumpad(other);
    else if (type == cCannon::kTypeId)
        candidate = true;
    if (candidate) {
        float heroOffset[2];
        float heroSize[2];
        float offset[2];
        float size[2];
        GetBox(heroOffset, heroSize);
        other->GetBox(offset, size);
        const float otherMin[2] = {other->mPosition[0] + offset[0], other->mPosition[1] + offset[1]};
        const float otherMax[2] = {otherMin[0] + size[0], otherMin[1] + size[1]};
        const float dx = otherMax[0] - (mPosition[0] + heroOffset[0] + heroSize[0]);
        const float dy = otherMax[1] - (mPosition[1] + heroOffset[1] + heroSize[1]);
        const float distance = dx * dx + dy * dy;
        // The hands: a narrow strip in the middle of the box's top sixth,
        // reaching as far as the hero moves this tick.
        float zoneMin[2] = {mPosition[0] + heroOffset[0] / 4.0f, mPosition[1] + heroOffset[1]};
        float zoneMax[2] = {zoneMin[0] + heroSize[0] / 4.0f, zoneMin[1] + heroSize[1] / 6.0f};
        Widen(&zoneMin[0], &zoneMax[0], mVelocity[0]);
        Widen(&zoneMin[1], &zoneMax[1], mVelocity[1]);
        const bool inReach = zoneMin[0] < otherMax[0] && otherMin[0] < zoneMax[0] && zoneMin[1] < otherMax[1] &&
                             otherMin[1] < zoneMax[1];
        if ((mRide == nullptr || distance < mRideDistance) && inReach) {
            mRide = other;
            mRideDistance = distance;
        }
        // Objects without a folder share the level's top as their path.
        if (mLastRideLeft != nullptr && mLastRideLeft->mParent == other->mParent)
            mSamePathObject = mLastRideLeft;
        return;
    }

    if (type == cKickableItem::kBarrelType) {
        auto* barrel = dynamic_cast<cKickableItem*>(other);
        if (barrel != nullptr && !barrel->IsPushed()) {
            barrel->Kick(this);
            if (mJumpPhase == 0) {
                SetAnimation(kHeroAnimKick, false, false, false);
                PlaySound("HERO_KICK", 1.0f);
            }
        }
        return;
    }
    if (type == cKickableBullet::kBulletType) {
        auto* bullet = dynamic_cast<cKickableBullet*>(other);
        cKinematic* body = other->AsKinematic();
        if (bullet == nullptr || body == nullptr || bullet->Ignores(this) ||
            (bullet->ModeWord() & cKickableBullet::kKickableMode) == 0 || bullet->FallAcceleration() <= 0.0f ||
            mKickCooldown > 0)
            return;
        float bulletCentre[2];
        float heroCentre[2];
        other->GetCentre(bulletCentre);
        GetCentre(heroCentre);
        const float dx = bulletCentre[0] - heroCentre[0];
        const float side = dx > 0.0f ? 1.0f : dx < 0.0f ? -1.0f : 0.0f;
        bullet->SetMode(static_cast<uint16_t>(bullet->ModeWord() | cKickableBullet::kLeaveViewMode));
        body->mVelocity[0] += side * (std::fabs(mVelocity[0]) + kKickSpeed);
        body->mVelocity[1] -= kKickSpeed;
        body->mRestitution = kKickRestitution;
        bullet->SetRestitutionDecay(kKickDecay);
        mKickCooldown = kKickCooldownTicks;
        if (mJumpPhase == 0) {
            SetAnimation(kHeroAnimKick, false, false, false);
            PlaySound("HERO_KICK", 1.0f);
        }
    }
}

void cHero::ApplyContact(const cContact& contact, const float position[2], const float velocity[2])
{
    if (contact.line != nullptr && (contact.line->flags & kLineOutline) != 0)
        HitLineOwner(contact);
    if (contact.normal[1] < kGroundNormalY)
        mGroundlessTicks = 0;
    if (TypeOf(contact.object) == kPressType) {
        // A closing press passes through an invulnerable hero, and crushes
        // once: the damage waits for Integrate.
        if (mInvulnerableTicks > 0 || mQueuedDamageSource != nullptr)
            return;
        if (contact.time < 0.0f) {
            mQueuedDamage = -1.0f;
            mQueuedDamageSource = contact.object;
            return;
        }
    }
    cKinematic::ApplyContact(contact, position, velocity);
    if (contact.object != nullptr) {
        if (TypeOf(contact.object) == kElevatorType) {
            mOnElevator = 1;
            if (contact.object->mSize[0] > kWideElevator)
                mOnWideElevator = 1;
        }
    } else if (contact.line != nullptr) {
        if ((contact.line->flags & kLineHero) != 0)
            mGroundLine = 1;
        if ((contact.line->flags & kLineIcy) != 0)
            mSlippery = 1;
        // A stair that moves, held or only reached for, swings back off the
        // wall.
        const auto* stair = TypeOf(mRide) == kStairType ? dynamic_cast<const cHeroStair*>(mRide) : nullptr;
        if (stair != nullptr && (stair->StairFlags() & cHeroStair::kFixed) == 0) {
            if ((stair->StairFlags() & cHeroStair::kHanging) != 0 && std::fabs(mSwingSpeed) > kSwingBounceSpeed)
                PlaySound("HERO_LAND", 1.0f);
            mSwingSpeed = -mSwingSpeed * 0.5f;
        }
    }
}

void cHero::HitLineOwner(const cContact& contact)
{
    if (mLevel == nullptr || contact.line == nullptr)
        return;
    const cCollisionLine& line = *contact.line;
    const float segment[4] = {line.x1, line.y1, line.x2, line.y2};
    cInstance* owner = mLevel->FindFlaggedObjectAt(segment);
    if (owner == nullptr)
        return;
    const float into = mVelocity[0] * contact.normal[0] + mVelocity[1] * contact.normal[1];
    if (TypeOf(owner) == kBreakableSurfaceType && into >= kHardHit)
        return;
    float push[2] = {0.0f, 0.0f};
    owner->OnDamage(0.0f, this, push, true);
}
