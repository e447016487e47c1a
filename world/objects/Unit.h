#pragma once
// The base of every unit: something that moves, remembers where it was
// placed and goes back there when it comes into the active area again.
// Abstract: each unit class sets these fields in its own constructor.
#include <cstdint>

#include "world/objects/BoundInstance.h"

class cUnit : public cBoundInstance {
public:
    // The collision box's corners (left, top), (left, bottom),
    // (right, bottom), (right, top) and (right, top) again; never mirrored
    // or turned.
    void GetCorners(float out[5][2]) const override;
    // Moves the unit and remembers the point as its start position.
    void SetPosition(const float point[2]) override;
    // The box spanning the start position and the position, widened by the
    // bounds, so that a unit is kept while its way home is in view.
    void GetWorldAABB(float min[2], float max[2]) const override;
    // In view: the linger count restarts and the answer is true. Out of
    // view the count grows each call and the unit stays while it is below
    // the limit (a limit of 0 drops it at once).
    bool IsInActiveArea() override;
    void Activate() override;  // Reset
    void GetVelocity(float out[2]) const override;

    // Back to the start position.
    virtual void Reset();

    // The Init of units that remember where they start: bounds, then the
    // start position := the position.
    void InitRememberPosition();

    // The collision box := the box of the outline the unit is drawn over
    // (the template's corner points with mirroring and turning). A unit's
    // own corners are its collision box, so a unit without an animation
    // that sets one would otherwise collide at a single point.
    void TakeCollisionBoxFromOutline();

    float mVelocity[2] = {0, 0};  // world units per tick
    float mStartPosition[2] = {0, 0};
    uint16_t mLingerCount = 0;  // ticks spent out of view
    uint16_t mLingerLimit = 0;  // ticks a unit stays active out of view

protected:
    cUnit() = default;
};
