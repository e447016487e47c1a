/*
 * Runs a plate through one cycle: rest, shaking, falling, away, and rest again. Three flags hold
 * the phase and pile up: a falling plate still has mShaking set and an absent one has all three,
 * so later phases are tested first. One clock serves both waits: it measures the shaking, is held
 * at 0 during the fall, then measures the time away. Update sets phase and speed, Integrate moves
 * the plate, and Restore clears everything for the next step on it.
 */
#include "enemies/FallSurface.h"

#include "world/collision/CollisionGrid.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"
#include "world/objects/PropertyStream.h"
#include "world/QuadDraw.h"
#include "world/RandomSeed.h"

namespace {

constexpr int16_t kJitterXProperty = 126;
constexpr int16_t kJitterYProperty = 127;
constexpr int16_t kFallDelayProperty = 137;

} // namespace

cFallSurface::cFallSurface()
{
    mClassWord = 0;
}

bool cFallSurface::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kJitterXProperty:
        TransferShort(reading, text, stream, &mJitter[0]);
        return true;
    case kJitterYProperty:
        TransferShort(reading, text, stream, &mJitter[1]);
        return true;
    case kFallDelayProperty:
        TransferUInt(reading, text, stream, &mFallDelay);
        return true;
    default:
        return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cFallSurface::Init()
{
    // No animation gives it a collision box: it is solid over the box it
    // is drawn over.
    for (int axis = 0; axis < 2; ++axis) {
        mCollisionOffset[axis] = mBoxOffset[axis];
        mCollisionSize[axis] = mSize[axis];
    }
    InitRememberPosition();
    mLingerLimit = kLingerTicks;
}

bool cFallSurface::OnDamage(float, cInstance*, float*, bool)
{
    // The flag stays set until Restore, so a second step neither replays the sound nor disturbs a
    // fall under way.
    if (mShaking == 0) {
        mShaking = 1;
        PlaySound("SHAKE_PLATE", 1.0f);
    }
    return true;
}

void cFallSurface::Update()
{
    if (mShaking == 0)
        return;
    mClock += 10;
    if (mGone != 0) {
        // The clock was 0 on the tick the plate left the view, so it reads 5010 on the 501st
        // update after that, and the plate returns.
        if (mClock > kGoneMilliseconds)
            Restore();
        return;
    }
    if (mFalling != 0) {
        mVelocity[1] += kGravity;
        float offset[2];
        float size[2];
        GetBox(offset, size);
        const float min[2] = {mPosition[0] + offset[0], mPosition[1] + offset[1]};
        const float max[2] = {min[0] + size[0], min[1] + size[1]};
        if (!BoxIntersectsView(mLevel, min, max))
            mGone = 1;
        // The time away counts from the tick the plate left the view.
        mClock = 0;
        return;
    }
    // A delay of 500 starts the fall on the 51st update, at clock 510; a delay of 0 starts it on
    // the first.
    if (mClock > mFallDelay) {
        if (mLevel != nullptr)
            mLevel->DisableCollisionUnder(this);
        PlaySound("FALL_PLATE", 1.0f);
        mFalling = 1;
    }
}

void cFallSurface::Integrate()
{
    // An absent plate keeps its speed and goes on sinking unseen, which is why Draw shows the fade
    // at the start position.
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

void cFallSurface::Restore()
{
    mVelocity[0] = mVelocity[1] = 0.0f;
    mShaking = mFalling = mGone = 0;
    mClock = 0;
    mPosition[0] = mStartPosition[0];
    mPosition[1] = mStartPosition[1];
    // This follows the move home, so that the box covers the plate's place and not the point it
    // fell to.
    if (mLevel != nullptr)
        mLevel->EnableCollisionInBox(GetObjectCollisionBox(*this));
}

void cFallSurface::Deactivate()
{
    if (mShaking != 0 || mFalling != 0 || mGone != 0)
        Restore();
}

void cFallSurface::Draw()
{
    if (mGone != 0) {
        // The bound keeps the unsigned subtraction below from wrapping: 4010 gives alpha 2, and
        // 5000 gives 255.
        if (mClock <= kFadeInFrom)
            return;
        // White, fading in over the last second away, at home already.
        const auto alpha = static_cast<int32_t>((mClock * 255u - 1020000u) / 1000u);
        const float position[2] = {mPosition[0], mPosition[1]};
        uint32_t colours[4];
        for (int k = 0; k < 4; ++k) {
            colours[k] = mCornerColour[k];
            mCornerColour[k] = PackColor(255, 255, 255, alpha);
        }
        mPosition[0] = mStartPosition[0];
        mPosition[1] = mStartPosition[1];
        cInstance::Draw();
        mPosition[0] = position[0];
        mPosition[1] = position[1];
        for (int k = 0; k < 4; ++k)
            mCornerColour[k] = colours[k];
        return;
    }
    if (mShaking != 0 && mFalling == 0) {
        // The amplitude grows over the delay; every frame takes two fresh
        // values of the drawing's own noise. Without a delay the plate falls
        // on its next update, and a frame drawn before it stands still (0 /
        // 0 is no amplitude).
        float ky = 0.0f;
        float kx = 0.0f;
        if (mFallDelay != 0) {
            // A jitter of 200 with a delay of 1000 gives an amplitude of 1 unit at clock 500.
            ky = static_cast<float>(mJitter[1]) * static_cast<float>(mClock) / static_cast<float>(mFallDelay) * 0.01f;
            kx = static_cast<float>(mJitter[0]) * static_cast<float>(mClock) / static_cast<float>(mFallDelay) * 0.01f;
        }
        const auto a = static_cast<float>(gDrawNoise.NextSigned());
        const auto b = static_cast<float>(gDrawNoise.NextSigned());
        const float position[2] = {mPosition[0], mPosition[1]};
        // The shift lasts for one drawing; the position is put back afterwards, so shakes don't
        // add up or move the plate's box.
        mPosition[0] += b * kx / 32768.0f;
        mPosition[1] += a * ky / 32768.0f;
        cInstance::Draw();
        mPosition[0] = position[0];
        mPosition[1] = position[1];
        return;
    }
    cInstance::Draw();
}
