/*
 * Converts a picture to a window's pixel layout and scales it onto a rectangle in the same pass.
 * Init has to succeed before Write, since it fixes both pixel sizes and decides between copying
 * bytes and converting channels. Write hands StretchRowsNearest one callable that finds a target
 * row and one that fills it, reading source pixels through byte offsets kept from call to call.
 */
#include "platform/surface/WindowPixels.h"

#include "platform/surface/StretchRule.h"

#include <cstring>

namespace plat {

// A copy where the two layouts agree, a table for 16-bit pixels, channel by
// channel otherwise.
bool WindowPictureWriter::Init(const PixelFormat& format, const WindowPixelLayout& layout)
{
    mFrom = BytesPerPixel(format);
    mTo = layout.bytes;
    // The offsets are multiples of the source pixel size, but Write compares only widths, so
    // offsets left from an earlier format would pass as current.
    mColumns.clear();
    // A window on a 16-bit or 24-bit X visual has 2 or 3 bytes a pixel.
    if ((mFrom != 2 && mFrom != 4) || mTo < 2 || mTo > 4)
        return false;
    mCopy = mFrom == mTo && format.redMask == layout.redMask && format.greenMask == layout.greenMask &&
            format.blueMask == layout.blueMask;
    if (mCopy)
        return true;
    mChannels[0] = Channel::Of(format.redMask, layout.redMask);
    mChannels[1] = Channel::Of(format.greenMask, layout.greenMask);
    mChannels[2] = Channel::Of(format.blueMask, layout.blueMask);
    if (mFrom == 2) {
        // The channels must be set by now, as each entry goes through them. With 65536 entries,
        // every 16-bit value Pixel reads is a valid index.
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
    // __builtin_ctz is undefined for 0, so an absent channel gets shift 0. A mask of 0xF800 gives
    // shift 11 and 5 bits.
    c.fromShift = fromMask ? __builtin_ctz(fromMask) : 0;
    c.fromBits = __builtin_popcount(fromMask);
    c.toShift = toMask ? __builtin_ctz(toMask) : 0;
    c.toBits = __builtin_popcount(toMask);
    return c;
}

uint32_t WindowPictureWriter::Channel::Convert(uint32_t v) const
{
    // An absent channel adds nothing to the pixel, and the shifts by 32 below, undefined for a
    // 32-bit value, are never reached.
    if (fromBits == 0 || toBits == 0)
        return 0;
    uint32_t value = (v & fromMask) >> fromShift;
    // Widened by repeating the high bits, so full intensity stays full.
    uint32_t wide = value << (32 - fromBits);
    // Each pass doubles the filled bits. For 5 bits to 8, the value 16 starts as 0x80000000, one
    // pass makes it 0x84000000, and its top 8 bits give 0x84. A narrower target needs no pass and
    // loses the low bits.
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
    std::memcpy(&v, p, 4);
    return Convert(v);
}

namespace {

// One row of converted pixels of the window's width: the value's low bytes,
// least significant first, as the window's masks read them.
template <int Bytes, class PixelAt>
void StoreWindowRow(uint8_t* out, int32_t count, const int32_t* columns, const uint8_t* in, PixelAt pixelAt)
{
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t v = pixelAt(in + columns[x]);
        uint8_t* to = out + static_cast<size_t>(x) * Bytes;
        if constexpr (Bytes == 4) {
            std::memcpy(to, &v, 4);
        } else if constexpr (Bytes == 2) {
            const uint16_t narrow = static_cast<uint16_t>(v);
            std::memcpy(to, &narrow, 2);
        } else {
            // Storing byte by byte keeps the write within the pixel's 3 bytes: 0x00112233 goes out
            // as 33, 22, 11, and the next pixel is untouched.
            to[0] = static_cast<uint8_t>(v);
            to[1] = static_cast<uint8_t>(v >> 8);
            to[2] = static_cast<uint8_t>(v >> 16);
        }
    }
}

} // namespace

void WindowPictureWriter::Write(uint8_t* target, int32_t targetPitch, const PictureRect& shown,
                                const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height)
{
    const bool unscaledColumns = shown.width == width;
    // Rebuilt only when either width changes, so repeated pictures of one size reuse the offsets.
    if (static_cast<int32_t>(mColumns.size()) != shown.width || mColumnsFrom != width) {
        mColumns.resize(static_cast<size_t>(shown.width));
        for (int32_t x = 0; x < shown.width; ++x)
            mColumns[static_cast<size_t>(x)] = NearestSource(x, width, shown.width) * mFrom;
        mColumnsFrom = width;
    }
    const int32_t* columns = mColumns.data();
    const size_t bytes = static_cast<size_t>(mTo);
    const size_t rowBytes = static_cast<size_t>(shown.width) * bytes;
    const auto pixelAt = [this](const uint8_t* p) { return Pixel(p); };
    StretchRowsNearest(
        0, shown.height, 0, shown.height, 0, height, rowBytes,
        [&](int32_t y) {
            return target + static_cast<size_t>(shown.y + y) * static_cast<size_t>(targetPitch) +
                   static_cast<size_t>(shown.x) * bytes;
        },
        [&](uint8_t* out, int32_t sy) {
            const uint8_t* in = pixels + static_cast<size_t>(sy) * static_cast<size_t>(pitch);
            // Equal widths and layouts make the row one unbroken run of bytes, of the same length
            // in source and target.
            if (unscaledColumns && mCopy) {
                std::memcpy(out, in, rowBytes);
            } else if (mCopy) {
                for (int32_t x = 0; x < shown.width; ++x)
                    std::memcpy(out + static_cast<size_t>(x) * bytes, in + columns[x], bytes);
            } else if (mTo == 4) {
                StoreWindowRow<4>(out, shown.width, columns, in, pixelAt);
            } else if (mTo == 3) {
                StoreWindowRow<3>(out, shown.width, columns, in, pixelAt);
            } else {
                StoreWindowRow<2>(out, shown.width, columns, in, pixelAt);
            }
        });
}

} // namespace plat
