// The hero's rides: boarding a turning jumpad or a cannon, riding it,
// leaving it, and the integration step that moves the hero, applies a
// press's queued crush and seats it on the ride it boards.
//
// A ride goes from proposed (touched this tick, HeroTouch.cpp) to held (the
// boarding velocity carries the hero's centre onto it) to seated, and back
// to none when the hero lets go. A jumpad it left stays remembered as the
// last ride left, so that it is not boarded again at once.
#include <cmath>

#include "actors/Cannon.h"
#include "actors/Jumpad.h"
#include "actors/hero/Hero.h"
#include "actors/hero/HeroStair.h"
#include "world/VectorMath.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kSeatTolerance = 0.001f;
constexpr float kBarrelTurnStep = 0.0021991148f;  // 0.0007 pi per tick
// Jumping out of a cannon.
constexpr float kCannonJumpImpulse[2] = {0.0f, -3.0f};
constexpr float kCannonJumpPush[2] = {0.0f, -1.7f};
constexpr uint32_t kCannonJumpMs = 500;

uint16_t TypeOf(const cInstance* object)
{
    return object != nullptr && object->mProto != nullptr ? object->mProto->mType : 0;
}

} // namespace

bool cHero::IsOnStair() const
{
    return mRide != nullptr && mRideHeld != 0 && mSeated != 0 && TypeOf(mRide) == cHeroStair::kTypeId;
}

bool cHero::IsRidingCannon() const
{
    return mRide != nullptr && mRideHeld != 0 && mSeated != 0 && TypeOf(mRide) == cCannon::kTypeId;
}

bool cHero::CanMountRide() const
{
    if (mDeathState != 0 || mWinState != 0 || mRespawning != 0)
        return false;
    if (mRide == nullptr || mRideHeld != 0 || TypeOf(mRide) == cHeroStair::kTypeId)
        return false;
    // No boarding while rising with jump held.
    if (InputJump() && mVelocity[1] <= 0.0f)
        return false;
    if (mRide == mLastRideLeft)
        return false;
    if (mAirborne != 0)
        return true;
    // From the ground only by pressing down.
    return InputY() > 0 || (mControls.keyboardMode == 0 && mControls.steerOffset[1] > 0);
}

void cHero::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];

    if (mQueuedDamageSource != nullptr) {
        float push[2] = {0.0f, 0.0f};
        cInstance* source = mQueuedDamageSource;
        const float amount = mQueuedDamage;
        mQueuedDamageSource = nullptr;
        mQueuedDamage = 0.0f;
        OnDamage(amount, source, push, true);
    }

    if (mRideHeld != 0 && mSeated == 0) {
        bool seated = false;
        if (TypeOf(mRide) == cHeroStair::kTypeId) {
            float hold[2];
            seated = StairHoldPoint(hold);
            if (seated)
                SeatOnStair();
        } else if (mRide != nullptr) {
            float centre[2];
            GetCentre(centre);
            seated = std::fabs(centre[0] - mRide->mPosition[0]) <= kSeatTolerance &&
                     std::fabs(centre[1] - mRide->mPosition[1]) <= kSeatTolerance;
        }
        if (seated) {
            mSeated = 1;
        } else {
            mRideHeld = 0;
            mRide = nullptr;
        }
        mVelocity[0] = mVelocity[1] = 0.0f;
    }
    if (mRideHeld != 0) {
        // The stair bends under the hero; a fixed one stays as it is.
        const auto* stair = IsOnStair() ? dynamic_cast<const cHeroStair*>(mRide) : nullptr;
        if (stair != nullptr && (stair->StairFlags() & cHeroStair::kFixed) == 0) {
            if ((stair->StairFlags() & cHeroStair::kHanging) != 0)
                ShapeRope();
            else
                ShapeStair();
        }
        return;
    }

    // The ride left is remembered only while the hero still touches a ride
    // of its path, and never past a landing or the end of a fall.
    if (mLastRideLeft != nullptr)
        mLastRideLeft = mSamePathObject;
    if (mGroundlessTicks == 0)
        mLastRideLeft = nullptr;
    else if (mTickStartVelocity[1] > 0.0f && mVelocity[1] <= 0.0f)
        mLastRideLeft = nullptr;
}

bool cHero::ShouldLeaveJumpad() const
{
    if (mDeathState != 0 || mWinState != 0 || mRespawning != 0)
        return true;
    return InputJump() && mControls.previousJump == 0;
}

void cHero::RideJumpad()
{
    auto* jumpad = dynamic_cast<cJumpad*>(mRide);
    SetAnimation(kHeroAnimStand, true, false, false);
    mAngle = mRide->mAngle;
    mLastRideLeft = mRide;
    if (!ShouldLeaveJumpad())
        return;
    if (jumpad != nullptr)
        jumpad->Bounce(this);
    mAngle = 0.0f;
    mRideHeld = 0;
    mRide = nullptr;
    mSeated = 0;
}

bool cHero::ShouldLeaveCannon()
{
    if (mDeathState != 0 || mWinState != 0 || mRespawning != 0)
        return true;
    if (InputJump() && mControls.previousJump == 0) {
        Knockback(kCannonJumpPush, kCannonJumpImpulse, kCannonJumpMs);
        return true;
    }
    return false;
}

void cHero::RideCannon()
{
    auto* cannon = dynamic_cast<cCannon*>(mRide);
    SetAnimation(kHeroAnimStand, true, false, false);
    if (cannon != nullptr) {
        const int32_t facing = std::fabs(AngleDiff(cannon->mBarrelAngle, 0.0f)) <= kPi / 2.0f ? 0 : 1;
        if (facing != mFacing) {
            mFacing = facing;
            SetFacing(facing == 1);
        }
        if (mControls.keyboardMode == 0) {
            cannon->mKeySteering = 0;
            cannon->mTargetAngle = mAimAngle;
        } else if (mControls.inputBlocked == 0) {
            // Down, or right alone, turns the barrel clockwise; up, or left
            // alone, counter-clockwise.
            const int8_t x = mControls.x;
            const int8_t y = mControls.y;
            if (y > 0 || (y == 0 && x > 0)) {
                cannon->mTurnSpeed -= kBarrelTurnStep;
                cannon->mKeySteering = 1;
            } else if (y < 0 || (y == 0 && x < 0)) {
                cannon->mTurnSpeed += kBarrelTurnStep;
                cannon->mKeySteering = 1;
            }
        }
        if (InputAction())
            cannon->FireStone();
    }
    if (ShouldLeaveCannon()) {
        mRideHeld = 0;
        mRide = nullptr;
        mSeated = 0;
    }
}
