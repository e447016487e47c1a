#pragma once
// A decoration tile (a plant, a hanging cloth) drawn as a quad with one edge
// displaced: an idle sway of two sine waves plus a damped spring that the
// hero pushes while it overlaps the tile. It has no collision of its own. A
// tiled template is drawn as plain tiles, without bending.
#include <cstdint>

#include "world/objects/Dynamic.h"

constexpr uint16_t kSkewTileType = 204;

class cSkewTile : public cDynamic {
public:
    cSkewTile() = default;

    // 79 edge, 80 and 81 sway periods, 82 .. 90 the floats below in order
    // from the sway amplitudes to the damping.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, and a random start of the sway clock so that tiles sway out of
    // step.
    void Init() override;
    void Draw() override;
    void Update() override;

    // The displacement of the moving edge this frame: bend plus sway.
    void GetDisplacement(float out[2]) const;

    uint8_t mEdge = 0;  // 0 top, 1 right, 2 bottom, 3 left
    float mBend[2] = {0, 0};
    int16_t mSwayPeriod[2] = {0, 0};  // half the sway period in ms; 0 no sway
    float mSwayAmplitude[2] = {0, 0};
    float mBendLimit[2] = {0, 0};  // both 0: no spring
    float mPushFactor = 0;         // share of the hero's velocity
    float mPushForce = 0;
    float mBendVelocity[2] = {0, 0};
    float mStiffness = 0;
    float mStep = 0;
    float mDamping = 0;
    int32_t mClock = 0;  // ms
};
