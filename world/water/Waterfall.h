#pragma once
// Scenery that draws its template's image like a plain object and lays the
// template's second image over it, scrolling endlessly in one direction:
// falling water, flowing streams, drifting mist.
//
// A level file normally gives all five properties. Whatever it leaves out
// stays 0: a period of 0 (or a second image without size) draws the base
// image alone, since the overlay would have no speed to scroll at.
#include <cstdint>

#include "world/objects/Dynamic.h"

constexpr uint16_t kWaterfallType = 205;

class cWaterfall : public cDynamic {
public:
    cWaterfall() = default;

    // 92 direction (degrees), 93 and 94 the scales, 95 the period, 96 the
    // alpha.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The base resolution, then the direction in radians.
    void ResolveResources(int32_t arg) override;
    void Init() override;  // bounds; clock 0
    void Draw() override;
    void Update() override;  // clock + 10

    // The overlay's texture shift along u and v at the current clock.
    void GetScroll(float out[2]) const;

    int32_t mClock = 0;  // ms since Init
    float mDirection = 0;  // degrees as read, radians after ResolveResources
    float mScale[2] = {0, 0};  // repeats of the second image across and down the box
    uint16_t mPeriod = 0;  // ms to move one image length along the direction
    uint8_t mAlpha = 0;    // of the overlay
};
