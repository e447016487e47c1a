#pragma once
// A scenery image that drifts across its layer at a constant speed, comes
// back on the far side once it has left every position its layer can show,
// and swings about its drift path on two independent cosine curves (type
// 213). Nothing touches it; it only updates and draws.
#include <cstdint>

#include "world/objects/Dynamic.h"

class cCloud : public cDynamic {
public:
    static constexpr uint16_t kTypeId = 213;

    cCloud() = default;

    // 124, 125 the drift speeds (floats, units per second as read), 165, 166
    // the swing half-periods (ms), 167, 168 the swing amplitudes; then the
    // ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The base resolution, then the drift speeds from units per second to
    // units per tick.
    void ResolveResources(int32_t arg) override;
    // The clock, the drift and the wrap.
    void Update() override;
    // As a plain image object, at the swung position.
    void Draw() override;

    // How far from the map's centre (0) the cloud's layer can ever show on
    // an axis: half the screen plus, by the parallax, the rest of half the
    // map. The halves are whole units, as the camera's limits are.
    float Reach(int axis) const;
    // The position the cloud is drawn at this clock.
    void SwungPosition(float out[2]) const;

    float mDrift[2] = {0, 0};        // world units per tick once resolved
    int32_t mHalfPeriod[2] = {0, 0};  // ms; 0: no swing on that axis
    float mAmplitude[2] = {0, 0};     // world units
    int32_t mClock = 0;               // ms of updates since creation
};
