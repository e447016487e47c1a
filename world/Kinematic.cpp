#include "world/Kinematic.h"

void cKinematic::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

void cKinematic::ApplyContact(const cContact&, const float position[2], const float velocity[2])
{
    mPosition[0] = position[0];
    mPosition[1] = position[1];
    mVelocity[0] = velocity[0];
    mVelocity[1] = velocity[1];
}

cKinematic* cKinematic::AsKinematic()
{
    return this;
}

void cKinematic::ExtraHook(int32_t, int32_t) {}
