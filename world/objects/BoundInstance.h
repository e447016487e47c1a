#pragma once
// A level object with a collision box of its own, apart from the box it is
// drawn over. GetBox and GetCentre answer with the collision box.
#include "world/objects/Dynamic.h"

class cBoundInstance : public cDynamic {
public:
    cBoundInstance() = default;

    // The base resolution, then the collision box from the corner points.
    void ResolveResources(int32_t arg) override;
    void GetBox(float offset[2], float size[2]) const override;
    void GetCentre(float out[2]) const override;

    // The collision box becomes the axis-aligned box of the five corner
    // points (mirrored and turned as the template and angle say).
    virtual void UpdateBoundsFromCorners();

    float mCollisionOffset[2] = {0, 0};  // relative to the position
    float mCollisionSize[2] = {0, 0};
};
