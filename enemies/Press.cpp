#include "enemies/Press.h"

#include <cmath>

#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"

namespace {

constexpr int16_t kTravelXProperty = 104;
constexpr int16_t kTravelYProperty = 105;
constexpr int16_t kDownTimeProperty = 106;
constexpr int16_t kUpTimeProperty = 107;
constexpr int16_t kHoldTimeProperty = 108;
constexpr int16_t kWaitTimeProperty = 109;
constexpr int16_t kStartDelayProperty = 110;
constexpr int16_t kInitialStateProperty = 111;

constexpr int32_t kTickMilliseconds = 10;

// The fraction of the travel for a timer in a move of the duration: done
// over duration on the way out, left over duration on the way back, in
// single precision. A move of no length only happens with the timer at 0
// after a reset into it, and 0 / 0 has no place on the curve: the press is
// then at the move's end.
float Fraction(int32_t timer, uint16_t duration, bool out)
{
    if (duration == 0)
        return out ? 1.0f : 0.0f;
    const int32_t part = out ? timer : static_cast<int32_t>(duration) - timer;
    return static_cast<float>(part) / static_cast<float>(duration);
}

} // namespace

cPressUnit::cPressUnit()
{
    mClassWord = kClassPress;
    if (gSoundTable != nullptr) {
        cSoundEntry* entry = gSoundTable->Find("PRESS_BACK");
        if (entry != nullptr)
            mBackSound.mEntry = entry->PickVariant();
    }
}

cPressUnit::~cPressUnit()
{
    StopBackSound();
}

bool cPressUnit::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kTravelXProperty:
        TransferShort(reading, text, stream, &mTravel[0]);
        return true;
    case kTravelYProperty:
        TransferShort(reading, text, stream, &mTravel[1]);
        return true;
    case kDownTimeProperty:
        TransferUShort(reading, text, stream, &mDownTime);
        return true;
    case kUpTimeProperty:
        TransferUShort(reading, text, stream, &mUpTime);
        return true;
    case kHoldTimeProperty:
        TransferUShort(reading, text, stream, &mHoldTime);
        return true;
    case kWaitTimeProperty:
        TransferUShort(reading, text, stream, &mWaitTime);
        return true;
    case kStartDelayProperty:
        TransferUShort(reading, text, stream, &mStartDelay);
        return true;
    case kInitialStateProperty:
        TransferByte(reading, text, stream, &mInitialState);
        return true;
    default:
        return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cPressUnit::Init()
{
    // No animation gives it a collision box: it is solid over the box it
    // is drawn over.
    for (int axis = 0; axis < 2; ++axis) {
        mCollisionOffset[axis] = mBoxOffset[axis];
        mCollisionSize[axis] = mSize[axis];
    }
    InitRememberPosition();
}

void cPressUnit::StopBackSound()
{
    if (GameSoundManager() != nullptr)
        mBackSound.Stop();
}

void cPressUnit::Enter(int32_t state)
{
    mPressState = state;
    mTimer = 0;
    mVelocity[0] = mVelocity[1] = 0.0f;
}

void cPressUnit::Update()
{
    // The comparisons are signed: a timer still inside its start delay is
    // below any duration.
    switch (mPressState) {
    case kWait:
        if (mTimer > static_cast<int32_t>(mWaitTime)) {
            Enter(kOut);
            StopBackSound();
            PlaySound("PRESS_START", 1.0f);
        }
        break;
    case kOut:
        if (mTimer > static_cast<int32_t>(mDownTime)) {
            Enter(kHold);
            StopBackSound();
            PlaySound("PRESS_STOP", 1.0f);
        } else {
            MoveTo(Fraction(mTimer, mDownTime, true));
        }
        break;
    case kHold:
        if (mTimer > static_cast<int32_t>(mHoldTime)) {
            Enter(kBack);
            PlaySoundLoop(mBackSound, 1.0f);
        }
        break;
    case kBack:
        if (mTimer > static_cast<int32_t>(mUpTime)) {
            Enter(kWait);
            StopBackSound();
        } else {
            MoveTo(Fraction(mTimer, mUpTime, false));
        }
        break;
    default:
        break;
    }
    mTimer += kTickMilliseconds;
    UpdateSoundLoop(mBackSound, 1.0f);
}

void cPressUnit::MoveTo(float fraction)
{
    const double pi = 3.1415927;
    const auto k = static_cast<float>(1.0 - std::cos(static_cast<double>(fraction) * pi / 2.0));
    for (int axis = 0; axis < 2; ++axis) {
        const float target = mStartPosition[axis] + static_cast<float>(mTravel[axis]) * k;
        mVelocity[axis] = target - mPosition[axis];
    }
}

void cPressUnit::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

void cPressUnit::GetWorldAABB(float min[2], float max[2]) const
{
    for (int axis = 0; axis < 2; ++axis) {
        const float rest = mStartPosition[axis];
        const float end = rest + static_cast<float>(mTravel[axis]);
        min[axis] = (rest < end ? rest : end) + mBounds[axis];
        max[axis] = (rest < end ? end : rest) + mBounds[axis + 2];
    }
}

void cPressUnit::Deactivate()
{
    StopBackSound();
}

void cPressUnit::Reset()
{
    mPosition[0] = mStartPosition[0];
    mPosition[1] = mStartPosition[1];
    mPressState = mInitialState;
    mTimer = mInitialState == kWait || mInitialState == kHold ? -static_cast<int32_t>(mStartDelay) : 0;
    mVelocity[0] = mVelocity[1] = 0.0f;
    StopBackSound();
}
