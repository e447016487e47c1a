#pragma once
#include <cstdint>

namespace Zest {

// Left edge, top edge and size; the right and bottom edges are exclusive.
struct Rect {
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;

    Rect() = default;
    Rect(int32_t x, int32_t y, int32_t width, int32_t height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    bool operator==(const Rect&) const = default;
};

} // namespace Zest
