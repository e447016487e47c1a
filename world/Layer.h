#pragma once
// A drawing layer of the level. Only what its members read while drawing
// is here so far: the parallax by which the camera moves the layer, and its
// name. Reading the layer from the level file, its member list and its own
// drawing join it with the level.
#include <cstdint>

#include "world/Dynamic.h"

constexpr uint16_t kLayerType = 1;

class cLayer : public cDynamic {
public:
    cLayer() = default;

    float mParallax[2] = {1.0f, 1.0f};
    char mName[kPropertyStringSize] = {};
    uint8_t mIndex = 0;  // place in the level's layer list
};
