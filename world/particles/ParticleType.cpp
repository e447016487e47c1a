#include "world/particles/ParticleType.h"

#include "media/images/Image.h"

cParticleType::cParticleType(const float acceleration[2], Zest::Image* image, uint16_t flags, float damping,
                             float middle, int32_t cycles)
    : mFlags(flags),
      mDamping(damping),
      mAcceleration{acceleration[0], acceleration[1]},
      mMiddle(middle),
      mCycles(cycles),
      mImage(image)
{
}

bool cParticleType::CanRun() const
{
    if ((mFlags & kParticleAlive) == 0)
        return false;  // its particles would look like free slots while still in the list
    if (!(mMiddle > 0.0f))
        return false;  // the first half of the cycle would divide by it (NaN included)
    if ((mFlags & kParticleWobble) != 0 && mWobblePeriod <= 0)
        return false;  // the wobble divides the age by the period
    return true;
}

bool cParticleType::CanDraw() const
{
    return mImage != nullptr && mImage->mNumRows >= 1 && mImage->mNumCols >= 1;
}
