#pragma once
// A falling plate (type 1117): it starts to shake when the hero steps on
// one of its collision lines (the hero's contact handling calls OnDamage
// on the lines' owner), falls after its delay with those lines switched
// off, and, 5000 ms after it has fallen out of view, stands at its place
// again with its lines on, fading in during its last second away. Leaving
// the active area puts it back at once.
//
// Its own collision class is 0: it meets the hero only through its lines,
// so its template needs kProtoFindable (and kProtoUpdated, to be found
// among the active objects).
#include <cstdint>

#include "world/objects/Unit.h"

class cFallSurface : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1117;
    // Ticks the plate stays active after its box has left the view.
    static constexpr uint16_t kLingerTicks = 500;
    static constexpr float kGravity = 0.3f;  // units per tick, each tick
    static constexpr uint32_t kGoneMilliseconds = 5000;
    static constexpr uint32_t kFadeInFrom = 4000;

    cFallSurface();

    // 126, 127 the jitter (signed 16 bits, 1/100 unit); 137 the fall delay
    // (unsigned 32 bits, ms); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The collision box from the drawn box, bounds, the start position and
    // the linger limit.
    void Init() override;
    void Draw() override;
    // Shaking, then falling, then gone and back; see the .cpp.
    void Update() override;
    void Integrate() override;  // position += velocity
    void Deactivate() override;  // restored when anything has happened
    // A step on the plate starts its shaking ("SHAKE_PLATE"); later ones
    // change nothing. Always true.
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;

    // At rest at the start position, still, with its lines on again.
    void Restore();

    int16_t mJitter[2] = {0, 0};  // x, y amplitude at the end of the delay, 1/100 unit
    uint32_t mFallDelay = 0;      // ms of shaking before the fall
    uint8_t mShaking = 0;
    uint8_t mFalling = 0;
    uint8_t mGone = 0;
    uint32_t mClock = 0;  // ms shaken, or ms since the plate left the view
};
