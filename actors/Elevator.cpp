/*
 * Moves a platform between its start and a far end through a small state machine of waits and
 * runs. Each Update works out where the platform should be as an offset from the start, on a
 * straight line or a curve through the parent's children, and turns the gap to the present
 * position into the velocity that Integrate adds. Size, alpha and class word change along with the
 * run. OnTouch leaves a flag that the next Update uses for sagging and starting, then clears. Init
 * must come first, since resizing and fading work from the boxes and alpha it saves.
 */
#include "actors/Elevator.h"

#include <algorithm>
#include <cmath>

#include "actors/hero/Hero.h"
#include "world/objects/Folder.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"

namespace {

enum : int16_t {
    kFirstWaitProperty = 53,
    kPathXProperty = 54,
    kPathYProperty = 55,
    kTravelTimeProperty = 56,
    kStartOnTouchProperty = 57,
    kSagDepthProperty = 58,
    kSagTimeProperty = 59,
    kEasingProperty = 60,
    kEndWaitProperty = 61,
    kSizeChangeXProperty = 62,
    kSizeChangeYProperty = 63,
    kFadeProperty = 64,
    kSmoothPathProperty = 65,
    kFaceMotionProperty = 66,
};

constexpr uint32_t kTickMilliseconds = 10;
constexpr uint16_t kLingerTicks = 500;
// Runs shorter than this play no travel sounds; the finish sound plays this
// long before the end of a run.
constexpr int32_t kTravelSoundMilliseconds = 500;
// A negative or tiny easing would raise 0 to a negative power at the ends
// of a run and send the platform to infinity.
constexpr float kLeastExponent = 0.01f;
// The corner alpha at or below which a fading platform lets things through.
constexpr uint32_t kSolidAlpha = 16;
constexpr int32_t kLeastSmoothPoints = 4;

} // namespace

// Two mirrored halves that meet at 0.5: with exponent 2, t = 0.25 gives 0.125 and t = 0.75 gives
// 0.875. t must lie in 0 .. 1, or pow would get a negative base.
float EaseInOut(float t, float exponent)
{
    if (t < 0.5f)
        return std::pow(2.0f * t, exponent) / 2.0f;
    return 1.0f - std::pow(2.0f * (1.0f - t), exponent) / 2.0f;
}

// --- cSplinePath ------------------------------------------------------------------------

float cSplinePath::ParamAt(float fraction) const
{
    const float count = static_cast<float>(Count());
    float s = fraction * (count - 1.0f);
    if (s < 0.0f)
        s = 0.0f;
    if (s > count)
        s = count;
    return s;
}

void cSplinePath::SelectSegment(int32_t segment)
{
    // The four points stay loaded while the segment is the same; BuildPath sets mSegment to -1 to
    // force a fresh load.
    if (segment == mSegment)
        return;
    mSegment = segment;
    const int32_t last = Count() - 1;
    for (int32_t k = 0; k < 4; ++k) {
        // Indices past either end repeat the end point, which also keeps the reads inside the
        // array: with 5 points segment 0 loads 0, 0, 1, 2 and segment 3 loads 2, 3, 4, 4.
        int32_t index = segment - 1 + k;
        if (index < 0)
            index = 0;
        if (index > last)
            index = last;
        mControl[k][0] = mPoints[static_cast<size_t>(index) * 2];
        mControl[k][1] = mPoints[static_cast<size_t>(index) * 2 + 1];
    }
}

void cSplinePath::PointAt(float fraction, float out[2])
{
    if (Count() == 0) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const float s = ParamAt(fraction);
    const int32_t k = static_cast<int32_t>(std::floor(s));
    const float t = s - static_cast<float>(k);
    SelectSegment(k);
    mFraction = t;
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Catmull-Rom weights, which add up to 1. At t = 0 just w1 is left, so the curve passes
    // through the points themselves; at t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    const float w0 = -0.5f * t3 + t2 - 0.5f * t;
    const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    const float w3 = 0.5f * t3 - 0.5f * t2;
    for (int axis = 0; axis < 2; ++axis)
        out[axis] = mControl[1][axis] * w1 + mControl[0][axis] * w0 + mControl[2][axis] * w2 + mControl[3][axis] * w3;
}

// --- cElevator --------------------------------------------------------------------------

cElevator::cElevator()
{
    mLingerLimit = kLingerTicks;
    mClassWord = 0;
}

bool cElevator::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kFirstWaitProperty:
        return TransferUInt(reading, text, stream, &mFirstWait);
    case kPathXProperty:
        return TransferShort(reading, text, stream, &mPathX);
    case kPathYProperty:
        return TransferShort(reading, text, stream, &mPathY);
    case kTravelTimeProperty:
        return TransferInt(reading, text, stream, &mTravelTime);
    case kStartOnTouchProperty:
        return TransferByte(reading, text, stream, &mStartOnTouch);
    case kSagDepthProperty:
        return TransferShort(reading, text, stream, &mSagDepth);
    case kSagTimeProperty:
        return TransferInt(reading, text, stream, &mSagTime);
    case kEasingProperty:
        return TransferShort(reading, text, stream, &mEasing);
    case kEndWaitProperty:
        return TransferInt(reading, text, stream, &mEndWait);
    case kSizeChangeXProperty:
        return TransferShort(reading, text, stream, &mSizeChange[0]);
    case kSizeChangeYProperty:
        return TransferShort(reading, text, stream, &mSizeChange[1]);
    case kFadeProperty:
        return TransferByte(reading, text, stream, &mFade);
    case kSmoothPathProperty:
        return TransferByte(reading, text, stream, &mSmoothPath);
    case kFaceMotionProperty:
        return TransferByte(reading, text, stream, &mFaceMotion);
    default:
        return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cElevator::Init()
{
    InitRememberPosition();
    // Nothing has set the collision box yet: the platform collides with the
    // outline it is drawn over.
    TakeCollisionBoxFromOutline();
    // Milliseconds to ticks of 10 ms: 500 becomes 50. Under 10 ms it becomes 0, which turns the
    // sag off.
    mSagTime = mSagTime * 100 / 1000;
    mClassWord = kClassElevator;
    if (mEasing == 0)
        mEasing = 100;
    // Saved after the outline has set the collision box, as SizeBoxes derives later sizes from
    // these.
    mSavedCollisionBox[0] = mCollisionOffset[0];
    mSavedCollisionBox[1] = mCollisionOffset[1];
    mSavedCollisionBox[2] = mCollisionSize[0];
    mSavedCollisionBox[3] = mCollisionSize[1];
    mSavedInstanceBox[0] = mBoxOffset[0];
    mSavedInstanceBox[1] = mBoxOffset[1];
    mSavedInstanceBox[2] = mSize[0];
    mSavedInstanceBox[3] = mSize[1];
    mSavedAlpha = mProto != nullptr ? mProto->mColour[kAlpha] : 255;
    mElevatorState = FirstState();
    mFinishSoundPlayed = mStartSoundPlayed = 0;
    BuildPath();
}

// A start on touch goes before the waits. With just an end wait the platform still begins in
// kWaitingAtStart, but its first wait of 0 is over at the first update.
int32_t cElevator::FirstState() const
{
    if (mStartOnTouch != 0)
        return kWaitingForHero;
    if (mEndWait > 0 || mFirstWait > 0)
        return kWaitingAtStart;
    return kRunning;
}

void cElevator::BuildPath()
{
    mPath.mPoints.clear();
    mPath.mSegment = -1;
    if (mSmoothPath == 0 || mParent == nullptr)
        return;
    const cPtrArray<cInstance>& children = mParent->mChildren;
    if (children.count < static_cast<uint32_t>(kLeastSmoothPoints))
        return;
    for (uint32_t k = 0; k < children.count; ++k) {
        float position[2] = {0.0f, 0.0f};
        if (children.items[k] != nullptr)
            children.items[k]->GetPosition(position);
        // Kept relative to the start, like mPathX and mPathY: a child at (300, 200) with the start
        // at (100, 150) gives (200, 50).
        mPath.mPoints.push_back(position[0] - mStartPosition[0]);
        mPath.mPoints.push_back(position[1] - mStartPosition[1]);
    }
    mPath.mSegment = -1;
    mPath.mLargestParameter = static_cast<float>(mPath.Count());
}

bool cElevator::HasSmoothPath() const
{
    return mSmoothPath != 0 && mPath.Count() >= kLeastSmoothPoints;
}

void cElevator::Reset()
{
    cUnit::Reset();
    mDirection = 0;
    mTouched = 0;
    mSagCounter = 0;
    mFinishSoundPlayed = mStartSoundPlayed = 0;
    mFirstWaitPending = 1;
    mPhase = 0;
    SizeBoxes(0.0f);
    SetAlpha(mSavedAlpha);
    mElevatorState = FirstState();
    // Back at the start with its saved size and alpha, it is as solid as a
    // platform that has just come home: otherwise one that had faded or
    // shrunk away would stay passable through the whole wait.
    UpdateClassWord(true);
}

void cElevator::OnTouch(cInstance* other)
{
    if (other != nullptr && other->mProto != nullptr && other->mProto->mType == cHero::kTypeId)
        mTouched = 1;
}

void cElevator::GetWorldAABB(float min[2], float max[2]) const
{
    const float far[2] = {mStartPosition[0] + mPathX, mStartPosition[1] + mPathY};
    for (int axis = 0; axis < 2; ++axis) {
        const float a = mStartPosition[axis];
        const float b = far[axis];
        min[axis] = (a < b ? a : b) + mBounds[axis];
        max[axis] = (a < b ? b : a) + mBounds[axis + 2];
    }
}

void cElevator::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

// Clears both sound flags for the new state. The plate sounds are for platforms that change size
// without moving; moving ones get their sounds in Update.
void cElevator::SetState(int32_t state, bool silent)
{
    mFinishSoundPlayed = mStartSoundPlayed = 0;
    const bool plate = mPathX == 0 && mPathY == 0 && (mSizeChange[0] != 0 || mSizeChange[1] != 0);
    if (!silent && state == kRunning && mElevatorState != kRunning && plate)
        PlaySound(mDirection == 1 ? "PLATE_START" : "PLATE_FINISH", 1.0f);
    mElevatorState = state;
}

void cElevator::SizeBoxes(float u)
{
    for (int axis = 0; axis < 2; ++axis) {
        // Half of the change goes to the offset, so the centre stays put: offset -20 and width 40
        // with a change of 10 become -25 and 50. Starting from the saved boxes keeps rounding from
        // piling up.
        const float change = u * static_cast<float>(mSizeChange[axis]);
        mCollisionOffset[axis] = mSavedCollisionBox[axis] - change / 2.0f;
        mCollisionSize[axis] = mSavedCollisionBox[axis + 2] + change;
        mBoxOffset[axis] = mSavedInstanceBox[axis] - change / 2.0f;
        mSize[axis] = mSavedInstanceBox[axis + 2] + change;
    }
}

void cElevator::SetAlpha(uint8_t alpha)
{
    for (uint32_t& colour : mCornerColour)
        colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
}

// Needs size and alpha already set. Alpha matters just for a fading platform, and an empty box is
// passable either way. An alpha of exactly 16 is solid on arrival but not during a run.
void cElevator::UpdateClassWord(bool arrival)
{
    const uint32_t alpha = mCornerColour[0] >> 24;
    const bool visible = arrival ? alpha >= kSolidAlpha : alpha > kSolidAlpha;
    const bool solid = mCollisionSize[0] > 0.0f && mCollisionSize[1] > 0.0f && (visible || mFade == 0);
    mClassWord = solid ? kClassElevator : 0;
}

void cElevator::FarEnd(float out[2])
{
    if (HasSmoothPath()) {
        mPath.PointAt(1.0f, out);
    } else {
        out[0] = mPathX;
        out[1] = mPathY;
    }
}

void cElevator::Update()
{
    mPhase += kTickMilliseconds;
    mVelocity[0] = mVelocity[1] = 0.0f;
    float offset[2] = {0.0f, 0.0f};

    // Sinking under the cat and rising back, along the ease curve.
    float sag = 0.0f;
    const int32_t sagTicks = mSagTime;
    if (mSagDepth != 0 && sagTicks > 0) {
        const auto n = static_cast<uint32_t>(sagTicks);
        // The counter climbs while touched and falls otherwise, so a reversal midway goes on from
        // the same depth. With depth 10 and 50 ticks, count 25 sinks it by 5.
        if (mTouched != 0) {
            if (mSagCounter < n)
                ++mSagCounter;
            sag = mSagCounter >= n ? static_cast<float>(mSagDepth)
                                   : mSagDepth * EaseInOut(static_cast<float>(mSagCounter) / n, 2.0f);
        } else if (mSagCounter > 0) {
            --mSagCounter;
            sag = mSagDepth * EaseInOut(static_cast<float>(mSagCounter) / n, 2.0f);
        }
    }

    switch (mElevatorState) {
    case kWaitingForHero:
        if (mTouched != 0) {
            mStartOnTouch = 0;
            if (mEndWait > 0 || (mFirstWaitPending != 0 && mFirstWait > 0)) {
                mFinishSoundPlayed = mStartSoundPlayed = 0;
                mElevatorState = kWaitingAtStart;
            } else {
                SetState(kRunning, false);
            }
            // The time spent waiting for the hero must not count toward the wait or run that
            // follows.
            mPhase = 0;
        }
        break;
    case kWaitingAtStart:
        // The first departure waits mFirstWait, later ones mEndWait. The comparison is strict:
        // from phase 0, a wait of 1000 ends on the 101st update, at phase 1010.
        if (mFirstWaitPending != 0) {
            if (mPhase > mFirstWait) {
                mPhase = 0;
                SetState(kRunning, false);
                mFirstWaitPending = 0;
            }
        } else if (static_cast<int64_t>(mPhase) > mEndWait) {
            mPhase = 0;
            SetState(kRunning, false);
        }
        break;
    case kWaitingAtEnd:
        // The offset starts at zero each update, so without this the platform would jump home
        // while it waits.
        FarEnd(offset);
        if (static_cast<int64_t>(mPhase) > mEndWait) {
            mPhase = 0;
            SetState(kRunning, false);
        }
        break;
    case kRunning: {
        const int32_t travel = mTravelTime;
        if (mPathX != 0 || mPathY != 0) {
            // A run of 2000 ms plays the finish sound from phase 1500 on; the flags keep each
            // sound to one play per run.
            if (mFinishSoundPlayed == 0 && travel >= kTravelSoundMilliseconds &&
                static_cast<int64_t>(mPhase) >= travel - kTravelSoundMilliseconds) {
                PlaySound("ELEVATOR_FINISH", 1.0f);
                mFinishSoundPlayed = 1;
            }
            if (mStartSoundPlayed == 0 && travel >= kTravelSoundMilliseconds) {
                PlaySound("ELEVATOR_START", 1.0f);
                mStartSoundPlayed = 1;
            }
        }
        // Avoids a division by zero; the offset stays zero, so the platform holds at its start
        // apart from any sag.
        if (travel <= 0)
            break;
        if (static_cast<int64_t>(mPhase) <= travel) {
            // The way back runs the same curve in reverse: at phase 500 of 2000, u is 0.25 going
            // out and 0.75 coming back. With easing 200 and mPathX 400 on a straight path that
            // gives offsets of 50 and 350.
            float u = static_cast<float>(mPhase) / static_cast<float>(travel);
            if (mDirection == 1)
                u = 1.0f - u;
            float exponent = static_cast<float>(mEasing) / 100.0f;
            if (exponent < kLeastExponent)
                exponent = kLeastExponent;
            const float e = EaseInOut(u, exponent);
            if (HasSmoothPath()) {
                mPath.PointAt(e, offset);
            } else {
                offset[0] = e * mPathX;
                offset[1] = e * mPathY;
            }
            // The size follows the run's plain share, not the eased one.
            SizeBoxes(u);
            // Alpha falls to 0 toward the far end: from a saved 200, u = 0.25 gives 150.
            if (mFade != 0)
                SetAlpha(static_cast<uint8_t>(std::lround((1.0f - u) * mSavedAlpha)));
            UpdateClassWord(false);
        } else {
            if (mDirection == 0) {
                FarEnd(offset);
                SizeBoxes(1.0f);
                if (mFade != 0)
                    SetAlpha(0);
            } else {
                SizeBoxes(0.0f);
                if (mFade != 0)
                    SetAlpha(mSavedAlpha);
            }
            UpdateClassWord(true);
            mDirection = static_cast<uint8_t>(1 - mDirection);
            mFinishSoundPlayed = mStartSoundPlayed = 0;
            mPhase = 0;
            // Even without an end wait the platform passes through a waiting state; phase 10 then
            // exceeds 0 and the next update starts the run.
            mElevatorState = mDirection == 1 ? kWaitingAtEnd : kWaitingAtStart;
        }
        break;
    }
    default:
        break;
    }
    offset[1] += sag;

    // Taking the gap to the present position, not a step along the path, lets Integrate land on
    // the target and corrects any drift: a target of 150 from 148 gives velocity 2.
    mVelocity[0] = mStartPosition[0] + offset[0] - mPosition[0];
    mVelocity[1] = mStartPosition[1] + offset[1] - mPosition[1];

    if (mFaceMotion != 0 && mProto != nullptr) {
        // At zero horizontal speed the platform keeps facing the way it last moved.
        if (mVelocity[0] < 0.0f)
            mProto->mFlags = static_cast<uint16_t>(mProto->mFlags | kProtoMirrorX);
        else if (mVelocity[0] > 0.0f)
            mProto->mFlags = static_cast<uint16_t>(mProto->mFlags & ~kProtoMirrorX);
    }
    // A touch counts for one update; the hero must touch again to keep the platform sunk.
    mTouched = 0;
}
