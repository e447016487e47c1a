/*
 * Moves heavy round items through lying, rolling and breaking. Kick and Push only set the item
 * going; Update then applies the push, gravity, turning, dust and the rest count that ends in
 * Destroy. Movement reports back through ApplyContact, whose floor and ground marks are read by
 * the next Update and then aged or cleared by PostUpdate. The virtual Destroy lets each kind add
 * its own explosion and sound through Break.
 */
#include "actors/RollingItem.h"

#include <cmath>

#include "actors/ParticleNames.h"
#include "world/effects/BombExplosion.h"
#include "world/collision/CollisionLine.h"
#include "world/collision/Contact.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/objects/PropertyStream.h"
#include "world/RandomSeed.h"

namespace {

constexpr int16_t kKindProperty = 145;
constexpr float kMass = 1000.0f;
constexpr uint16_t kLinger = 700;  // ticks
// Launch stones, boxes, both kinds of lines, rolling items, enemies,
// elevators and the hero; it is pushed by all of them but boxes.
constexpr uint16_t kTouchMask = 0x1177;
// Differs from the touch mask only in 0x0100, the bit of the boxes: they are touched but do not
// push back.
constexpr uint16_t kResponseMask = 0x1077;

constexpr float kDamping = 0.98f;
constexpr float kRestSpeed = 0.001f;
constexpr float kGravity = 0.3f;
// Chosen to meet kMaxTurn at a speed of 15: 15 * 40 / 15 = 40 degrees, so the turn does not jump
// where the cap takes over.
constexpr float kTurnPerSpeed = 40.0f / 15.0f;  // degrees per unit of speed
constexpr float kMaxTurn = 40.0f;               // degrees per tick
constexpr uint32_t kAirborneTicks = 6;
// Negative y points up, so a contact counts as a floor when its normal leans upwards by more than
// this.
constexpr float kFloorNormal = -0.2f;

constexpr float kDustRate = 35.0f;
constexpr int32_t kDustLife = 500;
constexpr int32_t kDustLifeRange = 500;
constexpr float kBurstCount = 10.0f;
constexpr int32_t kBurstLife = 500;
constexpr int32_t kBurstLifeRange = 250;

// A line along the bottom edge of the collision box.
cEmitterShape BottomEdge(const cInstance& item)
{
    float offset[2];
    float size[2];
    item.GetBox(offset, size);
    cEmitterShape line;
    line.type = kShapeLine;
    line.s1 = item.mPosition[0] + offset[0];
    line.s2 = item.mPosition[1] + offset[1] + size[1];
    line.s3 = size[0];
    line.s4 = 0.0f;
    return line;
}

// Without a level or context the world counts as 0, which gives the pale dust.
int32_t WorldDustGroup(const cLevel* level)
{
    const cContext* context = level != nullptr ? level->mContext : nullptr;
    return DustGroup(context != nullptr ? context->mWorld : 0);
}

} // namespace

cRollingItem::cRollingItem()
{
    mMass = kMass;
    mRestitution = 0.0f;
    mFriction = 0.0f;
    mLingerLimit = kLinger;
    mClassWord = kClassRolling;
    mTouchMask = kTouchMask;
    mResponseMask = kResponseMask;
}

cRollingItem::~cRollingItem()
{
    mRollingSound.Stop();
}

bool cRollingItem::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == kKindProperty) {
        TransferByte(reading, text, stream, &mKind);
        return true;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

cSoundEntry* cRollingItem::PickRollingSound(const char* name)
{
    if (gSoundTable == nullptr)
        return nullptr;
    cSoundEntry* entry = gSoundTable->Find(name);
    return entry != nullptr ? entry->PickVariant() : nullptr;
}

void cRollingItem::Init()
{
    cActionUnit::Init();
    // An item has no animation to give it a collision box: it collides with
    // the box it is drawn over.
    for (int axis = 0; axis < 2; ++axis) {
        mCollisionOffset[axis] = mBoxOffset[axis];
        mCollisionSize[axis] = mSize[axis];
    }
    mRollingAngle = static_cast<float>(gRandomSeed.Next()) * 6.2831855f / 32768.0f;

    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    cEmitterShape velocities;
    velocities.SetRing(0.0f, -0.5f, 0.25f, 0.0f, 1.0f, 1.0f);
    mDust.mOwner = system;
    mDust.Start(-1, BottomEdge(*this), velocities, kDustRate,
                FindParticleType(ParticleName::WalkDust, WorldDustGroup(mLevel)), kDustLife, kDustLifeRange, 0);
    mDust.mOwner = system;
}

void cRollingItem::Draw()
{
    // The object's own angle is only lent to the drawing and put back afterwards, so the rolling
    // turn never leaks into the rest of the object's state.
    const float angle = mAngle;
    mAngle = mRollingAngle;
    cInstance::Draw();
    mAngle = angle;
}

void cRollingItem::Update()
{
    // Kept from before the change below, so that the landing test further down can see the one
    // update in which the item stops being airborne.
    mWasAirborne = mAirborne;
    if (mAirborne != 0 && mTicksSinceFloor == 0)
        mAirborne = 0;
    else if (mAirborne == 0 && mTicksSinceFloor > kAirborneTicks)
        mAirborne = 1;

    const float speed = std::sqrt(mVelocity[0] * mVelocity[0] + mVelocity[1] * mVelocity[1]);
    if (mPushed != 0) {
        // A duration of 0 never enters here, which also avoids dividing by it. For a kick of 0.2
        // over 300 ms the clock runs 0, 10 ... 290, so the shares add up to 14.5 and the kick
        // gives about 2.9 units of speed in all.
        if (mPushClock < mPushDuration) {
            // The push grows over its duration.
            const float share = static_cast<float>(mPushClock) / static_cast<float>(mPushDuration);
            mVelocity[0] += mPush[0] * share;
            mVelocity[1] += mPush[1] * share;
        }
        mSpeed = speed;
        UpdateSoundLoop(mRollingSound, 1.0f);
        mPushClock += 10;
        if (speed < kRestSpeed) {
            if (mPushClock > mPushDuration)
                mRollingSound.Stop();
            // The speed is taken before the push is added, so the first
            // updates after a kick count as rest too; short stops add up.
            if (mRestTime >= kBreakRestMilliseconds) {
                Destroy();
                // Destroy does not switch the item off, so each caller has to clear the enabled
                // bit itself.
                mState = static_cast<uint16_t>(mState & ~kStateEnabled);
                return;
            }
            mRestTime += 10;
        }
    } else {
        mVelocity[0] *= kDamping;
        mVelocity[1] *= kDamping;
        // The speed is the one from before the damping. The zero push changes no velocity; it only
        // marks the item as pushed and starts its sound.
        if (speed > kSelfPushSpeed) {
            const float none[2] = {0.0f, 0.0f};
            Push(none, 0);
        }
    }

    // A velocity of 3 turns the item by 8 degrees per update; from 15 on it stays at 40.
    if (std::fabs(mVelocity[0]) < 15.0f)
        mRollingAngle -= mVelocity[0] * kTurnPerSpeed;
    else
        mRollingAngle -= mVelocity[0] > 0.0f ? kMaxTurn : -kMaxTurn;

    mVelocity[1] += kGravity;

    if (mOnGround == 0)
        return;
    // The landing update gives the burst in place of the rolling dust. Gravity is already added,
    // so a downward or zero velocity is what passes.
    if (mAirborne == 0 && mVelocity[1] >= 0.0f && mWasAirborne != 0) {
        EmitLandingBurst();
        return;
    }
    if (std::fabs(mVelocity[0]) > kRestSpeed) {
        // The emitter does not follow the item by itself, so its line is moved to the current box
        // before each update.
        mDust.mPositionShape = BottomEdge(*this);
        mDust.Update();
    }
}

void cRollingItem::EmitLandingBurst()
{
    // The burst borrows a free emitter of the level, leaving mDust untouched. When none is free
    // the landing simply shows no burst.
    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    cParticleEmitter* emitter = system != nullptr ? system->FindFreeEmitter() : nullptr;
    if (emitter == nullptr)
        return;
    cEmitterShape velocities;
    velocities.SetRing(0.0f, -0.5f, 0.5f, 0.0f, 5.0f, 1.0f);
    emitter->Start(0, BottomEdge(*this), velocities, kBurstCount,
                   FindParticleType(ParticleName::Dust, WorldDustGroup(mLevel)), kBurstLife, kBurstLifeRange, 0);
}

void cRollingItem::PostUpdate()
{
    // Runs between Update and the movement: a floor met in the movement sets the count back to 0,
    // and the ground mark must be earned anew each tick.
    ++mTicksSinceFloor;
    mOnGround = 0;
}

void cRollingItem::ApplyContact(const cContact& contact, const float position[2], const float velocity[2])
{
    cKinematic::ApplyContact(contact, position, velocity);
    // Any floor, an object included, resets the tick count, but only a line with the hero flag
    // sets mOnGround. On top of an object an item is thus not airborne, yet makes no dust.
    if (contact.normal[1] < kFloorNormal)
        mTicksSinceFloor = 0;
    if (contact.object == nullptr && contact.line != nullptr && (contact.line->flags & kLineHero) != 0)
        mOnGround = 1;
}

void cRollingItem::Activate()
{
    // Reset is virtual. The one here clears mPushed, so the sound restarts only for a kind whose
    // own Reset keeps it, such as the thrown stone.
    Reset();
    if (mPushed != 0)
        mRollingSound.Play();
}

void cRollingItem::Deactivate()
{
    if (mPushed != 0)
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
    mRollingSound.Stop();
}

void cRollingItem::ClearItemState()
{
    mVelocity[0] = mVelocity[1] = 0.0f;
    mPushed = 0;
    mPushClock = 0;
    mSpeed = 0.0f;
    mRestTime = 0;
    mPush[0] = mPush[1] = 0.0f;
    mPushDuration = 0;
    mOnGround = 0;
    mAirborne = 0;
    mWasAirborne = 0;
    mTicksSinceFloor = 0;
}

void cRollingItem::Reset()
{
    cUnit::Reset();
    ClearItemState();
}

void cRollingItem::Destroy()
{
    mRollingSound.Stop();
}

void cRollingItem::Break(uint8_t explosion, const char* sound)
{
    // Must name the class: the kinds' Destroy calls Break, so a virtual call here would recurse
    // without end.
    cRollingItem::Destroy();
    SpawnBombExplosion(explosion, this, mLevel != nullptr ? mLevel->mParticles.get() : nullptr);
    PlaySound(sound, 1.0f);
}

void cRollingItem::Hurt(cInstance* other, cInstance* source)
{
    float push[2] = {0.0f, 0.0f};
    other->OnDamage(-1.0f, source, push, true);
}

void cRollingItem::Kick(cInstance* kicker)
{
    if (kicker == nullptr)
        return;
    float kickerCentre[2];
    float centre[2];
    kicker->GetCentre(kickerCentre);
    GetCentre(centre);
    // Negative when the kicker stands to the left: kicker at 90 and item at 100 give -10 and a
    // push of +0.2.
    const float dx = kickerCentre[0] - centre[0];
    if (dx >= -1.0f && dx <= 1.0f)
        return;
    mPushed = 1;
    mPush[0] = dx < -1.0f ? kKickPush : -kKickPush;
    mPush[1] = 0.0f;
    // The push clock is not restarted. It is still 0 on an unpushed item, because it runs only
    // while mPushed is set and ClearItemState clears both.
    mPushDuration = kKickMilliseconds;
    PlaySoundLoop(mRollingSound, 1.0f);
}

void cRollingItem::Push(const float vector[2], uint32_t duration)
{
    mPushed = 1;
    mPushDuration = duration;
    if (duration > 0) {
        mPush[0] = vector[0];
        mPush[1] = vector[1];
    } else {
        // mPush stays as it was; with a duration of 0 Update does not read it.
        mVelocity[0] += vector[0];
        mVelocity[1] += vector[1];
    }
    PlaySoundLoop(mRollingSound, 1.0f);
}

// --- the barrel ---------------------------------------------------------------

cRollingBarell::cRollingBarell()
{
    mRollingSound.mEntry = PickRollingSound("BAREL_MOVE");
}

void cRollingBarell::OnTouch(cInstance* other)
{
    // A barrel that broke earlier in the tick is still in the collision
    // pass; it hurts nothing any more.
    if ((mState & kStateEnabled) == 0 || mPushed == 0 || other == nullptr)
        return;
    if (other->mClassWord == kClassEnemy)
        Hurt(other, this);
}

void cRollingBarell::Destroy()
{
    Break(kExplosionWood, "BAREL_DESTROY");
}
