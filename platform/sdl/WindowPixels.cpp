/*
 * Writes a picture of 16- or 32-bit pixels into a rectangle of a 32-bit window buffer, scaling by
 * nearest source pixel and converting colour layouts on the way. Init picks the cheapest
 * conversion for a pair of layouts and has to return true before Write is used. Write then works
 * row by row, taking source offsets from a column table that it keeps between calls while the
 * widths stay the same.
 */
#include "platform/sdl/WindowPixels.h"

#include "platform/SurfaceCommon.h"

#include <cstring>

namespace plat {

// A copy where the two layouts agree, a table for 16-bit pixels, channel by
// channel otherwise.
bool WindowPictureWriter::Init(const PixelFormat& format, const WindowPixelLayout& layout)
{
    mFrom = BytesPerPixel(format);
    mTo = layout.bytes;
    // The offsets kept here are in bytes of the old source pixel size, so a new format must have
    // them rebuilt.
    mColumns.clear();
    if ((mFrom != 2 && mFrom != 4) || mTo != 4)
        return false;
    // Only the colour masks are compared; on a match the bits outside them are copied along as
    // they are.
    mCopy = mFrom == 4 && format.redMask == layout.redMask && format.greenMask == layout.greenMask &&
            format.blueMask == layout.blueMask;
    if (mCopy)
        return true;
    mChannels[0] = Channel::Of(format.redMask, layout.redMask);
    mChannels[1] = Channel::Of(format.greenMask, layout.greenMask);
    mChannels[2] = Channel::Of(format.blueMask, layout.blueMask);
    // The table is filled through Convert, so the channels must be set first.
    if (mFrom == 2) {
        mTable.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            mTable[v] = Convert(v);
    }
    return true;
}

WindowPictureWriter::Channel WindowPictureWriter::Channel::Of(uint32_t fromMask, uint32_t toMask)
{
    Channel c;
    c.fromMask = fromMask;
    // __builtin_ctz is undefined for zero, hence the test for a channel without bits.
    c.fromShift = fromMask ? __builtin_ctz(fromMask) : 0;
    c.fromBits = __builtin_popcount(fromMask);
    c.toShift = toMask ? __builtin_ctz(toMask) : 0;
    c.toBits = __builtin_popcount(toMask);
    return c;
}

uint32_t WindowPictureWriter::Channel::Convert(uint32_t v) const
{
    if (fromBits == 0 || toBits == 0)
        return 0;
    uint32_t value = (v & fromMask) >> fromShift;
    // Widened by repeating the high bits, so full intensity stays full.
    uint32_t wide = value << (32 - fromBits);
    // Each pass doubles the valid high bits. From 5 bits to 8, 10110 (22) becomes 1011010110,
    // whose top eight bits are 10110101 (181); 31 becomes 255. A narrower target skips the loop
    // and drops low bits.
    for (int have = fromBits; have < toBits; have *= 2)
        wide |= wide >> have;
    return (wide >> (32 - toBits)) << toShift;
}

uint32_t WindowPictureWriter::Pixel(const uint8_t* p) const
{
    if (mFrom == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return mTable[v];
    }
    uint32_t v;
    // Copied bytewise because p need not be aligned for a 32-bit read.
    std::memcpy(&v, p, 4);
    return mCopy ? v : Convert(v);
}

void WindowPictureWriter::Write(uint8_t* target, int32_t targetPitch, const PictureRect& shown,
                                const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height)
{
    const bool unscaledColumns = shown.width == width;
    // Both widths decide the offsets, so a change in either rebuilds them.
    if (static_cast<int32_t>(mColumns.size()) != shown.width || mColumnsFrom != width) {
        mColumns.resize(static_cast<size_t>(shown.width));
        for (int32_t x = 0; x < shown.width; ++x)
            mColumns[static_cast<size_t>(x)] = NearestSource(x, width, shown.width) * mFrom;
        mColumnsFrom = width;
    }
    const int32_t* columns = mColumns.data();
    const size_t rowBytes = static_cast<size_t>(shown.width) * 4u;
    StretchRowsNearest(
        0, shown.height, 0, shown.height, 0, height, rowBytes,
        [&](int32_t y) {
            return target + static_cast<size_t>(shown.y + y) * static_cast<size_t>(targetPitch) +
                   static_cast<size_t>(shown.x) * 4u;
        },
        [&](uint8_t* out, int32_t sy) {
            const uint8_t* in = pixels + static_cast<size_t>(sy) * static_cast<size_t>(pitch);
            // Whole rows can be copied even when the height is scaled, since sy already names the
            // source row.
            if (unscaledColumns && mCopy) {
                std::memcpy(out, in, rowBytes);
            } else if (mCopy) {
                for (int32_t x = 0; x < shown.width; ++x)
                    std::memcpy(out + static_cast<size_t>(x) * 4u, in + columns[x], 4);
            } else {
                for (int32_t x = 0; x < shown.width; ++x) {
                    const uint32_t v = Pixel(in + columns[x]);
                    std::memcpy(out + static_cast<size_t>(x) * 4u, &v, 4);
                }
            }
        });
}

} // namespace plat
