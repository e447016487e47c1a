#pragma once
#include <cstdint>

namespace Zest {

// The display's pixel format, read by the software image when it builds
// display-ready copies of its pixels. The display derives from it.
class NativeDisplay {
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;

    int32_t mRGBBits = 0;  // bits per pixel
    int32_t mRedMask = 0;
    int32_t mGreenMask = 0;
    int32_t mBlueMask = 0;
    int32_t mRedBits = 0;
    int32_t mGreenBits = 0;
    int32_t mBlueBits = 0;
    int32_t mRedShift = 0;  // position of the lowest bit of each mask
    int32_t mGreenShift = 0;
    int32_t mBlueShift = 0;
};

} // namespace Zest
