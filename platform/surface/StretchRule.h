#pragma once
// The nearest-pixel stretch rule every stretch of a picture follows: the
// memory blits, the presents into the window and the card's copies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plat {

// Where a picture shows in a window of another size: the largest rectangle
// of its aspect that fits, centred, black borders beside it.
struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
inline PictureRect LetterboxRect(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight)
{
    const float scale = std::min(static_cast<float>(windowWidth) / static_cast<float>(pictureWidth),
                                 static_cast<float>(windowHeight) / static_cast<float>(pictureHeight));
    PictureRect r;
    r.width = static_cast<int>(static_cast<float>(pictureWidth) * scale);
    r.height = static_cast<int>(static_cast<float>(pictureHeight) * scale);
    r.x = (windowWidth - r.width) / 2;
    r.y = (windowHeight - r.height) / 2;
    return r;
}

// The source pixel a stretched pixel takes, counted from the start of each
// span: the one under the destination pixel's centre. A graphics card's
// nearest-pixel copy follows the same rule, so every stretch, in memory or
// on the card, gives the same picture.
inline int32_t NearestSource(int64_t destOffset, int64_t sourceSpan, int64_t destSpan)
{
    return static_cast<int32_t>((2 * destOffset + 1) * sourceSpan / (2 * destSpan));
}

// The rows of a nearest-pixel stretch: destination rows [first, last) of a
// span that starts at destStart take their source rows from a span that
// starts at sourceStart. fillRow(row, sourceRow) writes a row anew; a row
// that takes the same source row as the one above it is a copy of that row.
template <class RowAt, class FillRow>
void StretchRowsNearest(int32_t first, int32_t last, int64_t destStart, int64_t destSpan, int32_t sourceStart,
                        int64_t sourceSpan, size_t rowBytes, RowAt rowAt, FillRow fillRow)
{
    int32_t previousSy = -1;
    const uint8_t* previousRow = nullptr;
    for (int32_t y = first; y < last; ++y) {
        const int32_t sy = sourceStart + NearestSource(y - destStart, sourceSpan, destSpan);
        uint8_t* row = rowAt(y);
        if (sy == previousSy) {
            std::memcpy(row, previousRow, rowBytes);
            continue;
        }
        fillRow(row, sy);
        previousSy = sy;
        previousRow = row;
    }
}

} // namespace plat
