#include "actors/Cloud.h"

#include <cmath>

#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/PropertyStream.h"

namespace {

constexpr float kPi = 3.14159265f;

// The swing on one axis: amplitude x cos(pi (clock mod 2H) / H), the clock
// taken as unsigned so that it never turns the phase negative.
float Swing(int32_t clock, int32_t halfPeriod, float amplitude)
{
    const uint32_t period = 2u * static_cast<uint32_t>(halfPeriod);
    // Only a half-period of -2^31 doubles to 0; it never wraps.
    const uint32_t phase = period != 0 ? static_cast<uint32_t>(clock) % period : static_cast<uint32_t>(clock);
    return amplitude * std::cos(kPi * static_cast<float>(phase) / static_cast<float>(halfPeriod));
}

} // namespace

bool cCloud::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case 124: TransferFloatText(reading, text, stream, &mDrift[0]); return true;
    case 125: TransferFloatText(reading, text, stream, &mDrift[1]); return true;
    case 165: TransferInt(reading, text, stream, &mHalfPeriod[0]); return true;
    case 166: TransferInt(reading, text, stream, &mHalfPeriod[1]); return true;
    case 167: TransferFloatText(reading, text, stream, &mAmplitude[0]); return true;
    case 168: TransferFloatText(reading, text, stream, &mAmplitude[1]); return true;
    default: return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cCloud::ResolveResources(int32_t arg)
{
    cInstance::ResolveResources(arg);
    mDrift[0] /= 100.0f;
    mDrift[1] /= 100.0f;
}

float cCloud::Reach(int axis) const
{
    if (mLevel == nullptr)
        return 0.0f;
    const int32_t map = axis == 0 ? mLevel->mWidth : mLevel->mHeight;
    const int32_t halfScreen = mLevel->mScreenSize[axis] / 2;
    float parallax[2];
    GetParallax(parallax);
    return static_cast<float>(halfScreen) + static_cast<float>(map / 2 - halfScreen) * parallax[axis];
}

void cCloud::Update()
{
    mClock += 10;
    mPosition[0] += mDrift[0];
    mPosition[1] += mDrift[1];
    for (int axis = 0; axis < 2; ++axis) {
        const float reach = Reach(axis);
        const float low = mPosition[axis] + mBoxOffset[axis];
        const float high = low + mSize[axis];
        // Leaving forward, it comes back a whole quad before the far limit
        // (the offset is not taken off there); leaving backward, its leading
        // edge comes back on the far limit.
        if (mDrift[axis] > 0.0f) {
            if (low > reach)
                mPosition[axis] = -reach - mSize[axis];
        } else if (high < -reach) {
            mPosition[axis] = reach - mBoxOffset[axis];
        }
    }
}

void cCloud::SwungPosition(float out[2]) const
{
    for (int axis = 0; axis < 2; ++axis) {
        out[axis] = mPosition[axis];
        if (mHalfPeriod[axis] != 0)
            out[axis] = mPosition[axis] + Swing(mClock, mHalfPeriod[axis], mAmplitude[axis]);
    }
}

void cCloud::Draw()
{
    // The base drawing at the swung position (also the pivot of a turned
    // quad); the stored position stays where the drift put it.
    const float stored[2] = {mPosition[0], mPosition[1]};
    SwungPosition(mPosition);
    cInstance::Draw();
    mPosition[0] = stored[0];
    mPosition[1] = stored[1];
}
