#include "world/Camera.h"

#include <cmath>

#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/level/ObjectGrid.h"
#include "world/RandomSeed.h"

namespace {

cLevel* LevelOf(const cContext* context)
{
    return context != nullptr ? context->mLevel : nullptr;
}

// The follow along one axis: nothing within the dead zone, a quadratic
// catch-up over catchUp units beyond it, and past that the camera trailing
// the target by trail.
float Follow(float d, float zone, float catchUp, float trail)
{
    if (d < -(zone + catchUp))
        return d + trail;
    if (d < -zone) {
        float t = (d + zone) / -catchUp;
        return t * t * (d + zone);
    }
    if (d <= zone)
        return 0.0f;
    if (d <= zone + catchUp) {
        float t = (d - zone) / catchUp;
        return t * t * (d - zone);
    }
    return d - trail;
}

// Across: a catch-up over 100 units (to 130), and beyond it a jump that
// leaves the camera trailing by exactly 130.
float FollowX(float d)
{
    constexpr float kZone = cCamera::kDeadZone[0];
    constexpr float kCatchUp = 100.0f;
    return Follow(d, kZone, kCatchUp, kZone + kCatchUp);
}

// Up and down: a catch-up over as much again as the dead zone (to 160,
// where it is continuous), trailing by the dead zone beyond.
float FollowY(float d)
{
    constexpr float kZone = cCamera::kDeadZone[1];
    return Follow(d, kZone, kZone, kZone);
}

float Damping(float difference)
{
    float size = std::fabs(difference);
    return size < 50.0f ? 0.7f + size * 0.2f / 50.0f : 0.9f;
}

float Clamp(float value, int32_t half)
{
    // The lower bound first: a map smaller than the screen has a negative
    // half and ends at -half.
    const float bound = static_cast<float>(half);
    if (value < -bound)
        return -bound;
    if (value > bound)
        return bound;
    return value;
}

} // namespace

void cCamera::Init(const float centre[2], cContext* context)
{
    mContext = context;
    for (int axis = 0; axis < 2; ++axis) {
        mOffsetTarget[axis] = 0;
        mPosition[axis] = centre[axis];
        mOffset[axis] = 0;
        mOffsetVelocity[axis] = 0;
        mShakeOffset[axis] = 0;
    }
    // A new level starts still, whatever the last one was doing.
    mShakeCount = 0;
    mShakeRemaining = 0;
    mShakeLength = 0;

    float view[2];
    Update(centre, view);
    if (cLevel* level = LevelOf(mContext)) {
        const int32_t screen[2] = {level->mScreenSize[0], level->mScreenSize[1]};
        InitCamera(*level, screen, view);
    }
    mLock[0] = mLock[1] = 0;
}

void cCamera::Update(const float target[2], float viewCentre[2])
{
    // The look-ahead spring: a pull of at most 10 toward the target offset,
    // a velocity of at most 5, damped harder near the target.
    const float dx = mLock[0] != 0 ? 0.0f : mOffsetTarget[0] - mOffset[0];
    const float dy = mLock[1] != 0 ? 0.0f : mOffsetTarget[1] - mOffset[1];
    float ax = dx;
    float ay = dy;
    const float pull = std::sqrt(dx * dx + dy * dy);
    if (pull > 10.0f) {
        const float scale = 10.0f / pull;
        ax = dx * scale;
        ay = dy * scale;
    }
    mOffsetVelocity[0] += ax * 0.008f;
    mOffsetVelocity[1] += ay * 0.01f;
    const float speed = std::sqrt(mOffsetVelocity[0] * mOffsetVelocity[0] + mOffsetVelocity[1] * mOffsetVelocity[1]);
    if (speed > 5.0f) {
        const float scale = 5.0f / speed;
        mOffsetVelocity[0] *= scale;
        mOffsetVelocity[1] *= scale;
    }
    mOffset[0] += mOffsetVelocity[0];
    mOffset[1] += mOffsetVelocity[1];
    mOffsetVelocity[0] *= Damping(dx);
    mOffsetVelocity[1] *= Damping(dy);

    mPosition[0] += FollowX(target[0] - mPosition[0]);
    mPosition[1] += FollowY(target[1] - mPosition[1]);

    // The shake displaces the view only; the followed position keeps no
    // trace of it.
    if (mShakeCount > 0) {
        --mShakeRemaining;
        if (mShakeRemaining < 1)
            --mShakeCount;
        float fade = 1.0f;
        if (mShakeLength >= 1)
            fade = std::sin(static_cast<float>(mShakeRemaining) / static_cast<float>(mShakeLength));
        const float amplitude[2] = {mShakeAmplitude[0] * fade, mShakeAmplitude[1] * fade};
        for (int axis = 0; axis < 2; ++axis)
            mShakeOffset[axis] = amplitude[axis] * static_cast<float>(gRandomSeed.NextSigned()) / 32768.0f;
    } else {
        mShakeOffset[0] = mShakeOffset[1] = 0;
    }

    viewCentre[0] = mPosition[0] + mOffset[0] + mShakeOffset[0];
    viewCentre[1] = mPosition[1] + mOffset[1] + mShakeOffset[1];
    ClampToLevel(viewCentre);
}

void cCamera::Follow(const float target[2])
{
    float view[2];
    Update(target, view);
    if (cLevel* level = LevelOf(mContext))
        SetCamera(*level, view);
}

void cCamera::ClampToLevel(float point[2]) const
{
    const cLevel* level = LevelOf(mContext);
    if (level == nullptr)
        return;
    point[0] = Clamp(point[0], level->mWidth / 2 - level->mScreenSize[0] / 2);
    point[1] = Clamp(point[1], level->mHeight / 2 - level->mScreenSize[1] / 2);
    if ((level->mSettings.flags & kLevelViewAboveMinus80) != 0 && point[1] > -80.0f)
        point[1] = -80.0f;
}

void cCamera::StartShake(int32_t ticks, float amplitudeX, float amplitudeY)
{
    if (mShakeCount < UINT8_MAX)
        ++mShakeCount;
    mShakeRemaining = ticks;
    mShakeLength = ticks;
    mShakeOffset[0] = mShakeOffset[1] = 0;
    mShakeAmplitude[0] = amplitudeX;
    mShakeAmplitude[1] = amplitudeY;
}
