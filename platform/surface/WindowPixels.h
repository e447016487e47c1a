#pragma once
// The primary's picture written into a window's own pixels: converted to the
// window's layout and scaled onto the rectangle shown in one nearest-pixel
// pass. Plain memory in and out, so a test drives it without a window.
#include <cstdint>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/surface/StretchRule.h"

namespace plat {

// The layout of a window's pixels: how wide each is and where its channels
// sit in the value its bytes make, read little-endian.
struct WindowPixelLayout {
    int32_t bytes = 4;
    uint32_t redMask = 0x00FF0000u;
    uint32_t greenMask = 0x0000FF00u;
    uint32_t blueMask = 0x000000FFu;
};

class WindowPictureWriter {
public:
    // Ready for pictures of format into pixels of layout; false where one of
    // the two cannot be converted.
    bool Init(const PixelFormat& format, const WindowPixelLayout& layout);

    // The picture onto the rectangle shown of the target, each pixel from
    // the source pixel under its centre; a row that takes the same source
    // row as the one above it is a copy of that row.
    void Write(uint8_t* target, int32_t targetPitch, const PictureRect& shown, const uint8_t* pixels, int32_t pitch,
               int32_t width, int32_t height);

private:
    // One channel: where it sits in each layout and how wide it is there.
    struct Channel {
        uint32_t fromMask = 0;
        int fromShift = 0;
        int fromBits = 0;
        int toShift = 0;
        int toBits = 0;
        static Channel Of(uint32_t fromMask, uint32_t toMask);
        uint32_t Convert(uint32_t v) const;
    };

    uint32_t Convert(uint32_t v) const
    {
        return mChannels[0].Convert(v) | mChannels[1].Convert(v) | mChannels[2].Convert(v);
    }
    uint32_t Pixel(const uint8_t* p) const;

    int32_t mFrom = 0;
    int32_t mTo = 0;
    bool mCopy = false;
    Channel mChannels[3];
    std::vector<uint32_t> mTable;  // every 16-bit source pixel converted
    std::vector<int32_t> mColumns;  // byte offset of the source pixel per column shown
    int32_t mColumnsFrom = 0;
};

} // namespace plat
