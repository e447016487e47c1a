// The hero on hanging stairs: taking hold of a ladder, rope ladder or
// bridge, climbing and walking it, swinging and pumping on a rope ladder,
// sliding down a sloped bridge, letting go, and bending the stair under
// its weight.
//
// The hold point is where the hands are: the box top on hanging stairs,
// 15 above it on bridges. Every velocity set here is the step that puts the
// hold point on its target in this tick's integration.
#include <cmath>

#include "actors/Stair.h"
#include "actors/hero/Hero.h"
#include "world/objects/Folder.h"
#include "world/VectorMath.h"
#include "world/level/WayPoint.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr uint16_t kLineMaskBit = 0x40;
// Bridges hold 15 above the box top.
constexpr float kBridgeHoldOffset = -15.0f;
// A path no longer than this has no length to divide by: no swing from the
// run and no pumping.
constexpr float kMinPathLength = 0.001f;
// Distances and speeds here are per tick, because the update adds them once per call: a full
// second of climbing costs as many steps of 1.5 as there are ticks.
constexpr float kClimbStep = 1.5f;
constexpr float kWalkStep = 1.5f;
constexpr float kLevelSlope = 0.01f;
constexpr float kSlideAcceleration = 0.1f;
constexpr float kSlideLimit = 5.0f;
constexpr float kMaxSag = 30.0f;
// Applied once per tick, so a swing left alone loses half its speed in about 23 ticks (0.97 to the
// 23rd is about 0.5).
constexpr float kSwingDamping = 0.97f;
constexpr float kDriveDamping = 0.986f;
constexpr float kPumpStrength = 0.02f;
constexpr float kPumpFullLength = 50.0f;
constexpr float kDriveReturn = 0.002f;
// About 0.063. Times kDriveToSpeed this adds at most about 0.0009 to the swing speed per tick,
// which the damping holds near 0.03. Pumping alone therefore stays far below kSwingSpeedLimit.
constexpr float kDriveLimit = kPi / 50.0f;
constexpr float kSwingSpeedLimit = kPi / 10.0f;
constexpr float kDriveToSpeed = 0.014f;
constexpr float kNoSwingDistance = 0.1f;
constexpr float kShapeMargin = 2.0f;
constexpr float kMinLineSpan = 0.001f;
constexpr uint32_t kLeaveMs = 500;
constexpr float kJumpOffImpulseY = -3.0f;
constexpr float kRopeJumpPush[2] = {0.0f, -1.7f};
constexpr float kBridgeJumpImpulse[2] = {0.0f, -3.0f};
constexpr float kBridgeJumpPush[2] = {0.0f, -2.0f};

// Gives 0 for a null object or one without a prototype, so callers can compare the result with a
// type id without checking first.
uint16_t TypeOf(const cInstance* object)
{
    return object != nullptr && object->mProto != nullptr ? object->mProto->mType : 0;
}

// The type id is compared before the cast, so anything that is not a stair, null included, comes
// back as null. Callers test only the result.
const cStair* AsStair(const cInstance* object)
{
    return TypeOf(object) == cStair::kTypeId ? dynamic_cast<const cStair*>(object) : nullptr;
}

// The centres of the folder's first and last objects.
bool FolderEnds(const cFolder* folder, float first[2], float last[2])
{
    // An empty folder must stop here, since count - 1 below would index outside the list. With a
    // single child both ends are the same point.
    if (folder == nullptr || folder->mChildren.count == 0)
        return false;
    const cInstance* a = folder->mChildren.items[0];
    const cInstance* b = folder->mChildren.items[folder->mChildren.count - 1];
    if (a == nullptr || b == nullptr)
        return false;
    a->GetCentre(first);
    b->GetCentre(last);
    return true;
}

// Symmetric around zero; the limit must not be negative.
float Clamp(float value, float limit)
{
    return value > limit ? limit : value < -limit ? -limit : value;
}

// Moves a segment so that its centre is at the point and keeps its own
// physics off it for a step.
void PlaceSegment(cStair& segment, float x, float y)
{
    float centre[2];
    segment.GetCentre(centre);
    // The centre need not be the position, so the segment is shifted by the difference. With the
    // position at 100, the centre at 110 and a wanted x of 120, the position becomes 110.
    segment.mPosition[0] += x - centre[0];
    segment.mPosition[1] += y - centre[1];
    segment.mVelocity[0] = segment.mVelocity[1] = 0.0f;
    segment.mSkip = 1;
}

// The rope's angle from the downward vertical to the hands, dx and dy from
// its anchor. Hands at the anchor give the rope no direction (atan2 of
// nothing would make it a quarter turn, the rope stretched out sideways
// and the cat climbing down it along the level): it hangs straight.
float RopeAngle(float dx, float dy)
{
    if (dx * dx + dy * dy <= kNoSwingDistance * kNoSwingDistance)
        return 0.0f;
    // With y growing downwards, hands straight below give 0, to the right a quarter turn, to the
    // left minus a quarter turn. Above and left of the anchor the result passes kPi, up to 1.5
    // kPi, which is why callers fold it back.
    return kHalfPi - std::atan2(dy, dx);
}

} // namespace

// Only the sign of the pointer's vertical offset counts, 1 being down. Blocked input and keyboard
// mode both give 0, so this never competes with the keys.
int8_t cHero::SteerY() const
{
    if (mControls.inputBlocked != 0 || mControls.keyboardMode != 0)
        return 0;
    const int16_t offset = mControls.steerOffset[1];
    return static_cast<int8_t>(offset > 0 ? 1 : offset < 0 ? -1 : 0);
}

// The sum that StairHoldPoint undoes when it turns a point on the stair into a hero position. Both
// must use the same offsets, or the hero jumps when seated.
float cHero::HoldPointY() const
{
    return mPosition[1] + mCollisionOffset[1] + mHoldOffset;
}

bool cHero::CanMountStair() const
{
    if (mDeathState != 0 || mWinState != 0 || mRespawning != 0)
        return false;
    // A jump still held while the hero is rising or level must not catch the stair again, or
    // jumping off would end on the same stair.
    if (InputJump() && mVelocity[1] <= 0.0f)
        return false;
    const cStair* stair = AsStair(mRide);
    if (stair == nullptr || mRideHeld != 0)
        return false;
    // The whole folder counts as left, not just the one segment, so the hero cannot catch a
    // neighbouring segment of the stair it has just let go.
    const bool folderLeft = mLastRideLeft != nullptr && mLastRideLeft->mParent == mRide->mParent;
    const uint16_t flags = stair->mFlags;
    if (mAirborne != 0) {
        // In the air a hanging stair can be caught rising or falling, a bridge only while falling,
        // so the hero can jump up through a bridge from below.
        if ((flags & cHeroStair::kHanging) != 0)
            return !folderLeft;
        return mVelocity[1] > 0.0f && !folderLeft;
    }
    // From the ground only a rigid ladder, climbing down, and never from its
    // bottom segment.
    const uint16_t ladder = cHeroStair::kHanging | cHeroStair::kFixed;
    if ((flags & ladder) != ladder || folderLeft)
        return false;
    if (!(InputY() > 0 || SteerY() > 0))
        return false;
    // The bottom segment has nothing below it to climb to: with 5 children, index 4 gives 5 < 5
    // and is refused.
    return mRide->mParent != nullptr && static_cast<uint32_t>(stair->mIndex) + 1 < mRide->mParent->mChildren.count;
}

// Gives the position the hero must have for its hands to be on the stair, and sets mHoldOffset,
// mHoldDistance and mPathLength, which the swing and the update rely on. False means the hero is
// beyond the stair's reach. Without a usable stair it returns the hero's own position and leaves
// those fields alone.
bool cHero::StairHoldPoint(float out[2])
{
    const cStair* stair = AsStair(mRide);
    cFolder* folder = mRide != nullptr ? mRide->mParent : nullptr;
    float first[2];
    float last[2];
    if (stair == nullptr || !FolderEnds(folder, first, last)) {
        out[0] = mPosition[0];
        out[1] = mPosition[1];
        return false;
    }
    bool result;
    if ((stair->mFlags & cHeroStair::kHanging) != 0) {
        // Must be set before the offsets are taken off at the end, since the value left from an
        // earlier bridge would shift the hero by 15.
        mHoldOffset = 0.0f;
        const float point[2] = {mPosition[0], mPosition[1] + mCollisionOffset[1]};
        result = ProjectOntoPath(folder, point, &mHoldDistance);
        PathPointAtDistance(&mHoldDistance, folder, out);
        // The length of a hanging stair is the straight distance between its end centres, while a
        // bridge below uses only the horizontal distance.
        const float span[2] = {last[0] - first[0], last[1] - first[1]};
        mPathLength = VectorLength(span);
    } else {
        mHoldOffset = kBridgeHoldOffset;
        // Bridges are measured along x from the first segment. This presumes that the first child
        // is the left end; past either end the hold point becomes that end and the result is
        // false.
        mHoldDistance = mPosition[0] - first[0];
        if (mHoldDistance < 0.0f) {
            out[0] = first[0];
            out[1] = first[1];
            result = false;
        } else if (mPosition[0] > last[0]) {
            out[0] = last[0];
            out[1] = last[1];
            result = false;
        } else {
            out[0] = mPosition[0];
            // With the first segment at y 200, a slope of 0.1 and a distance of 50, the hands go
            // to 205.
            out[1] = first[1] + stair->mSlope * mHoldDistance;
            result = true;
        }
        mPathLength = last[0] - first[0];
    }
    // Turns the hands' point into the hero's position. On a bridge with a collision offset of -20
    // the position lies 35 below the point held.
    out[1] -= mCollisionOffset[1] + mHoldOffset;
    return result;
}

void cHero::SeatOnStair()
{
    mTouchMask = static_cast<uint16_t>(mTouchMask & ~kLineMaskBit);
    mSeated = 1;
    const cStair* stair = AsStair(mRide);
    // A bridge uses mSwingSpeed as its sliding speed, so a value left from a rope would send the
    // hero sliding at once. Hanging stairs are left alone here; StartRopeSwing clears the values
    // itself.
    if (stair != nullptr && (stair->mFlags & cHeroStair::kHanging) == 0)
        mSwingAngle = mSwingSpeed = mSwingDrive = 0.0f;
}

// Expects the point that StairHoldPoint has just given, with the fields it set. Only a hanging
// stair that is not fixed gets a swing; the others end with all three values at zero. A horizontal
// speed of 3 on a straight rope of length 100 starts a swing of 2 * 3 / 100 = 0.06 per tick, and
// less the further the rope already leans.
void cHero::StartRopeSwing(const float hold[2])
{
    mSwingAngle = mSwingSpeed = mSwingDrive = 0.0f;
    const cStair* stair = AsStair(mRide);
    float first[2];
    float last[2];
    if (stair == nullptr || (stair->mFlags & (cHeroStair::kHanging | cHeroStair::kFixed)) != cHeroStair::kHanging ||
        !FolderEnds(mRide->mParent, first, last))
        return;
    // The hands' height on the rope, not the position it puts the hero at.
    const float holdY = hold[1] + mCollisionOffset[1] + mHoldOffset;
    float angle = RopeAngle(mPosition[0] - first[0], holdY - first[1]);
    if (angle > kPi)
        angle = kPi - angle;
    mSwingAngle = angle;
    // The run carries into the swing.
    if (std::fabs(angle) < kHalfPi && mHoldDistance > kNoSwingDistance && mPathLength > kMinPathLength)
        mSwingSpeed += 2.0f * mVelocity[0] * (1.0f - std::fabs(angle) / kHalfPi) / mPathLength;
}

// The sideways step of the rope's far end in one tick: a swing speed of 0.1 on a length of 100
// gives about 10. Leaving the rope turns it into horizontal speed.
float cHero::RopeSwingOffset() const
{
    return std::sin(mSwingSpeed) * mPathLength;
}

// True means let go. Some ways out also push the hero off through Knockback, others simply drop
// it, so the push must be given here before returning.
bool cHero::CheckLeaveStair()
{
    if (mDeathState != 0 || mWinState != 0 || mRespawning != 0)
        return true;
    const cStair* stair = AsStair(mRide);
    const uint16_t flags = stair != nullptr ? stair->mFlags : 0;
    const bool hanging = (flags & cHeroStair::kHanging) != 0;
    // Only a fresh press counts; a jump button still held from reaching the stair does not throw
    // the hero off.
    if (InputJump() && mControls.previousJump == 0) {
        if (hanging) {
            // Jump while steering down lets go without any push, so the hero just falls.
            if (SteerY() > 0)
                return true;
            const float impulse[2] = {RopeSwingOffset(), kJumpOffImpulseY};
            Knockback(kRopeJumpPush, impulse, kLeaveMs);
            return true;
        }
        if (mPointerFromHero[1] > 0)
            return true;
        Knockback(kBridgeJumpPush, kBridgeJumpImpulse, kLeaveMs);
        return true;
    }
    // Any change of the action control lets go, pressing as well as releasing.
    if (mControls.inputBlocked == 0 && mControls.action != mControls.previousAction)
        return true;
    if (!hanging) {
        const int8_t y = InputY();
        // Only a change of the vertical input leaves a bridge, so a key held since landing does
        // nothing. Up hops off, down drops through.
        if (y != 0 && mControls.y != mControls.previousY) {
            if (y < 0)
                Knockback(kBridgeJumpPush, kBridgeJumpImpulse, kLeaveMs);
            return true;
        }
    }
    const uint16_t ladder = cHeroStair::kHanging | cHeroStair::kFixed;
    // Sideways keys leave only a fixed ladder. On a rope ladder the same keys pump the swing and
    // must not reach this.
    if ((flags & ladder) == ladder && mControls.inputBlocked == 0 && mControls.keyboardX != 0 &&
        mControls.keyboardX != mControls.previousKeyboardX) {
        if (InputY() < 0) {
            const float impulse[2] = {RopeSwingOffset(), kJumpOffImpulseY};
            Knockback(kRopeJumpPush, impulse, kLeaveMs);
        } else {
            mVelocity[0] += RopeSwingOffset();
        }
        return true;
    }
    return false;
}

// Runs once per tick: test for leaving, find the hold distance, move it by the input, turn it into
// a target point and set the velocity that reaches it. False means the hero is no longer on the
// stair. It needs mPathLength from StairHoldPoint.
bool cHero::UpdateStair()
{
    if (CheckLeaveStair()) {
        PlaySound("HERO_JUMP", 1.0f);
        return false;
    }
    const cStair* stair = AsStair(mRide);
    cFolder* folder = mRide != nullptr ? mRide->mParent : nullptr;
    float first[2];
    float last[2];
    if (stair == nullptr || !FolderEnds(folder, first, last))
        return false;
    const uint16_t flags = stair->mFlags;
    const bool hanging = (flags & cHeroStair::kHanging) != 0;
    const bool fixed = (flags & cHeroStair::kFixed) != 0;
    const float slope = stair->mSlope;
    const float x = mPosition[0];

    if (!hanging && !fixed) {
        // Measured anew from the hero's real position, so anything that moved it since the last
        // tick is taken into account, and being carried past an end drops it.
        mHoldDistance = x - first[0];
        if (mHoldDistance < 0.0f || mHoldDistance > mPathLength)
            return false;
    } else {
        const float point[2] = {x, HoldPointY()};
        if (!ProjectOntoPath(folder, point, &mHoldDistance))
            return false;
    }

    const int8_t inputX = InputX();
    const int8_t inputY = InputY();
    const int8_t steerY = SteerY();
    // Keys and pointer steering are equal here. If they disagree, down wins, because it is tested
    // first below.
    const bool down = inputY > 0 || steerY > 0;
    const bool up = inputY < 0 || steerY < 0;
    const uint8_t sound = fixed ? kHeroSoundStair : kHeroSoundRope;
    bool stepped = false;
    if (hanging) {
        SetAnimation(fixed ? kHeroAnimStair : kHeroAnimVRope, true, false, false);
        if (down) {
            mHoldDistance += kClimbStep;
            stepped = true;
        } else if (up) {
            mHoldDistance -= kClimbStep;
            stepped = true;
        }
    } else if (std::fabs(slope) > kLevelSlope) {
        SetAnimation(kHeroAnimDRope, true, false, false);
        // A positive slope falls to the right and speeds the hero up that way. A slope of 0.2 adds
        // 0.02 per tick, reaching the limit of 5 after 250 ticks.
        mSwingSpeed = Clamp(mSwingSpeed + slope * kSlideAcceleration, kSlideLimit);
        // Walking is added to this tick's move only and not stored in the sliding speed: walking
        // left against a slide of 1 gives -0.5, until the slide outgrows 1.5.
        const float move = mSwingSpeed + kWalkStep * static_cast<float>(inputX);
        mHoldDistance += move;
        int32_t facing = mFacing;
        // Between the ends the hero faces the way it moves, and a move from 0.01 to 0.1 keeps the
        // facing. At an end it cannot move on, so the input decides.
        if (mHoldDistance > 0.0f && mHoldDistance < mPathLength) {
            if (move > 0.1f)
                facing = 0;
            else if (move < 0.01f)
                facing = 1;
        } else if (inputX != 0) {
            facing = inputX > 0 ? 0 : 1;
        }
        if (facing != mFacing) {
            mFacing = facing;
            SetFacing(facing == 1);
        }
    } else {
        SetAnimation(kHeroAnimHRope, true, false, false);
        mHoldDistance += kWalkStep * static_cast<float>(inputX);
        if (inputX != 0) {
            stepped = true;
            const int32_t facing = inputX > 0 ? 0 : 1;
            if (facing != mFacing) {
                mFacing = facing;
                SetFacing(facing == 1);
            }
        }
    }
    // The animation moves only with the hands and feet.
    mPlayer.mFlags = static_cast<uint8_t>(mPlayer.mFlags & ~kAnimPlaying);
    // Sliding does not set stepped, so a hero carried down a slope keeps its pose and makes no
    // climbing sound.
    if (stepped) {
        mPlayer.AdvanceLoop();
        mPeriodicSounds[sound].PlayAt(this);
    }

    float target[2];
    if (!hanging) {
        // The step above can overshoot an end, by up to 6.5 when sliding and walking together, so
        // the distance is brought back onto the bridge.
        if (mHoldDistance < 0.0f)
            mHoldDistance = 0.0f;
        else if (mHoldDistance > mPathLength)
            mHoldDistance = mPathLength;
        // The sag under the hero: none at the ends, the most at the middle.
        const float a = std::fabs(first[0] - x);
        // On a length of 200 the sag is 15 at 50, 30 at 100 and 15 again at 150. The test on half
        // below avoids dividing by zero on a bridge without length.
        const float half = mPathLength / 2.0f;
        float sag = 0.0f;
        if (half > kMinPathLength)
            sag = a < half ? kMaxSag * a / half : kMaxSag * (1.0f - (a - half) / half);
        target[0] = first[0] + mHoldDistance;
        target[1] = first[1] + a * slope + sag;
    } else {
        PathPointAtDistance(&mHoldDistance, folder, target);
    }

    if (hanging && !fixed) {
        mSwingSpeed *= kSwingDamping;
        mSwingDrive *= kDriveDamping;
        // The angle comes from where the hero really is, not from last tick's value, so a hero
        // stopped by a wall does not go on swinging in the numbers.
        float angle = RopeAngle(x - first[0], HoldPointY() - first[1]);
        if (angle > kPi)
            angle -= 2.0f * kPi;
        else if (angle <= -kPi)
            angle += 2.0f * kPi;
        mSwingAngle = angle;
        // At the anchor there is no lever to swing on, and a leftover speed would throw the hero
        // sideways as soon as it climbed down.
        if (mHoldDistance <= kNoSwingDistance) {
            mSwingSpeed = mSwingDrive = 0.0f;
        } else if (mPathLength > kMinPathLength) {
            // Only the tick in which the direction changes pushes. Holding a key adds nothing, so
            // the player must press in time with the swing.
            const int8_t press = inputX != mLastInputX ? inputX : 0;
            // Pumping is weaker near the anchor. Held at 12.5 on a rope of 100 the factor is
            // sqrt(0.25) = 0.5, and from 50 down it is full; a shorter rope reaches full strength
            // only at its end.
            float factor = 1.0f;
            if (mPathLength > kPumpFullLength)
                factor = mHoldDistance >= kPumpFullLength ? 1.0f : std::sqrt(mHoldDistance / kPumpFullLength);
            else
                factor = std::sqrt(mHoldDistance / mPathLength);
            mSwingDrive += kPumpStrength * static_cast<float>(press) * factor;
        }
        // Pulls the drive against the lean, as gravity would: 0.002 per tick at a quarter turn,
        // nothing when the rope hangs straight.
        mSwingDrive -= kDriveReturn * mSwingAngle / kHalfPi;
        mSwingDrive = Clamp(mSwingDrive, kDriveLimit);
        mSwingSpeed = Clamp(mSwingSpeed, kSwingSpeedLimit);
        // Limited before the speed is added, so the target may pass a quarter turn by one step;
        // the next tick measures and limits it again.
        mSwingAngle = Clamp(mSwingAngle, kHalfPi);
        mSwingSpeed += kDriveToSpeed * mSwingDrive;
        mSwingAngle += mSwingSpeed;
        // The inverse of RopeAngle. At a distance of 80 and an angle of kPi / 6 the hands go 40 to
        // the right and about 69 below the anchor.
        target[0] = first[0] + mHoldDistance * std::sin(mSwingAngle);
        target[1] = first[1] + mHoldDistance * std::cos(mSwingAngle);
    }

    mVelocity[0] = target[0] - x;
    // The target is a point for the hands, so the hold point is subtracted and not the position;
    // otherwise the hero would be off by both offsets.
    mVelocity[1] = target[1] - HoldPointY();

    if (!hanging) {
        if (inputX != 0)
            mCameraLook[0] = mFacing == 1 ? -1 : 1;
        else
            mCameraHold[0] = 1;
    } else if (down) {
        mCameraLook[1] = 1;
    } else if (up) {
        mCameraLook[1] = -1;
    } else {
        mCameraHold[1] = 1;
    }
    return true;
}

// Lays the rope from its anchor straight to the hands. The anchor, child 0, stays put, and
// segments beyond the hands are left to their own movement.
void cHero::ShapeRope()
{
    cFolder* folder = mRide != nullptr ? mRide->mParent : nullptr;
    float first[2];
    float last[2];
    if (!FolderEnds(folder, first, last))
        return;
    float direction[2] = {mPosition[0] - first[0], HoldPointY() - first[1]};
    VecNormalize(direction);
    float along = 0.0f;
    for (uint32_t k = 1; k < folder->mChildren.count; ++k) {
        const cWayPoint* previous = folder->mChildren.items[k - 1]->AsWayPoint();
        // A segment's place is the sum of the lengths before it: with lengths of 10, child 3 sits
        // at 30. A child without a way point adds nothing.
        along += previous != nullptr ? previous->mSegmentLength : 0.0f;
        cStair* segment = StairInFolder(folder, static_cast<int32_t>(k));
        if (segment != nullptr)
            PlaceSegment(*segment, first[0] + direction[0] * along, first[1] + direction[1] * along);
        // Tested after placing, so the segment that reaches the hands is still set: held at 35
        // with lengths of 10, the last one placed is at 40.
        if (along > mHoldDistance - kShapeMargin)
            break;
    }
}

// Bends the bridge into two straight lines, from the first end to the hands and from there to the
// last end. Both end segments keep their place.
void cHero::ShapeStair()
{
    cFolder* folder = mRide != nullptr ? mRide->mParent : nullptr;
    float first[2];
    float last[2];
    if (!FolderEnds(folder, first, last))
        return;
    const float hold[2] = {mPosition[0], HoldPointY()};
    for (uint32_t k = 1; k + 1 < folder->mChildren.count; ++k) {
        cStair* segment = StairInFolder(folder, static_cast<int32_t>(k));
        if (segment == nullptr)
            continue;
        float centre[2];
        segment->GetCentre(centre);
        const float* from = centre[0] >= hold[0] ? hold : first;
        const float* to = centre[0] >= hold[0] ? last : hold;
        const float span = to[0] - from[0];
        // A segment whose line has almost no width is left where it is, since the division below
        // would blow up.
        if (std::fabs(span) <= kMinLineSpan)
            continue;
        // Only the height changes. With the first end at (0, 100) and the hands at (50, 130), a
        // segment at x 25 goes to 115.
        PlaceSegment(*segment, centre[0], from[1] + (centre[0] - from[0]) * (to[1] - from[1]) / span);
    }
}
