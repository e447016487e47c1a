/*
 * Gives an object a collision box made from its corner points and stored relative to its position.
 * ResolveResources fills it, and GetBox and GetCentre read only the stored values, so later
 * changes to the corners show there once UpdateBoundsFromCorners has run again.
 */
#include "world/objects/BoundInstance.h"

void cBoundInstance::ResolveResources(int32_t arg)
{
    cInstance::ResolveResources(arg);
    UpdateBoundsFromCorners();
}

void cBoundInstance::GetBox(float offset[2], float size[2]) const
{
    offset[0] = mCollisionOffset[0];
    offset[1] = mCollisionOffset[1];
    size[0] = mCollisionSize[0];
    size[1] = mCollisionSize[1];
}

void cBoundInstance::GetCentre(float out[2]) const
{
    out[0] = mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f;
    out[1] = mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2.0f;
}

void cBoundInstance::UpdateBoundsFromCorners()
{
    float corners[5][2];
    GetCorners(corners);
    // Starting from a real corner keeps the origin out of the box: x values from 5 to 20 give
    // offset 5 and size 15, not 0 and 20.
    float min[2] = {corners[0][0], corners[0][1]};
    float max[2] = {corners[0][0], corners[0][1]};
    for (int k = 1; k < 5; ++k) {
        for (int axis = 0; axis < 2; ++axis) {
            if (corners[k][axis] < min[axis])
                min[axis] = corners[k][axis];
            if (corners[k][axis] > max[axis])
                max[axis] = corners[k][axis];
        }
    }
    mCollisionOffset[0] = min[0];
    mCollisionOffset[1] = min[1];
    mCollisionSize[0] = max[0] - min[0];
    mCollisionSize[1] = max[1] - min[1];
}
