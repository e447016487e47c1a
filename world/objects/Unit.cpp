/*
 * Keeps a unit's position beside the start position it returns to, and judges from both whether
 * the unit is still in the active area. SetPosition and InitRememberPosition record the start, and
 * Activate goes back to it through Reset. The collision box, an offset and a size, supplies the
 * unit's corners.
 */
#include "world/objects/Unit.h"

#include <algorithm>

#include "world/objects/Instance.h"

void cUnit::GetCorners(float out[5][2]) const
{
    const float l = mCollisionOffset[0];
    const float t = mCollisionOffset[1];
    const float r = l + mCollisionSize[0];
    const float b = t + mCollisionSize[1];
    const float corners[5][2] = {{l, t}, {l, b}, {r, b}, {r, t}, {r, t}};
    for (int k = 0; k < 5; ++k) {
        out[k][0] = corners[k][0];
        out[k][1] = corners[k][1];
    }
}

void cUnit::SetPosition(const float point[2])
{
    mPosition[0] = mStartPosition[0] = point[0];
    mPosition[1] = mStartPosition[1] = point[1];
}

void cUnit::GetWorldAABB(float min[2], float max[2]) const
{
    for (int axis = 0; axis < 2; ++axis) {
        float a = mStartPosition[axis];
        float b = mPosition[axis];
        // With start x 100, position x 40 and bounds of -10 and 10, the box runs from 30 to 110.
        min[axis] = (a < b ? a : b) + mBounds[axis];
        max[axis] = (a < b ? b : a) + mBounds[axis + 2];
    }
}

bool cUnit::IsInActiveArea()
{
    float min[2];
    float max[2];
    GetWorldAABB(min, max);
    if (BoxIntersectsView(mLevel, min, max)) {
        mLingerCount = 0;
        return true;
    }
    // The count stops at 65535, because wrapping to 0 would bring it below the limit again. With a
    // limit of 3, successive calls out of view answer true, true, false.
    if (mLingerCount < UINT16_MAX)
        ++mLingerCount;
    return mLingerCount < mLingerLimit;
}

void cUnit::Activate()
{
    Reset();
}

void cUnit::GetVelocity(float out[2]) const
{
    out[0] = mVelocity[0];
    out[1] = mVelocity[1];
}

void cUnit::Reset()
{
    mPosition[0] = mStartPosition[0];
    mPosition[1] = mStartPosition[1];
}

void cUnit::InitRememberPosition()
{
    UpdateBounds();
    mStartPosition[0] = mPosition[0];
    mStartPosition[1] = mPosition[1];
}

void cUnit::TakeCollisionBoxFromOutline()
{
    float corners[5][2];
    // The base version is named explicitly: the unit's own override would return the collision box
    // that is being computed here.
    cInstance::GetCorners(corners);
    float min[2] = {corners[0][0], corners[0][1]};
    float max[2] = {corners[0][0], corners[0][1]};
    for (const auto& corner : corners) {
        for (int axis = 0; axis < 2; ++axis) {
            min[axis] = std::min(min[axis], corner[axis]);
            max[axis] = std::max(max[axis], corner[axis]);
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        mCollisionOffset[axis] = min[axis];
        mCollisionSize[axis] = max[axis] - min[axis];
    }
}
