#pragma once
// Pixel arithmetic shared by the software image's drawing files. Pixels are
// straight ARGB words; every division truncates toward zero.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "media/images/Image.h"
#include "media/images/MemoryImage.h"

// Marks a hot pixel loop to be built twice on x86-64 Linux, for the base
// processor and for one with AVX2, the loader picking the one the
// processor runs. The loops are integer arithmetic only, so both builds give
// the same pixels; the wider one just does more of them at a time. Clang
// cannot clone templates, so its builds (the fuzz targets) take the base
// processor's loop only.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define ZEST_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZEST_VECTOR_CLONES
#endif

namespace Zest::pixel {

inline uint32_t A(uint32_t p) { return p >> 24; }
inline uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t B(uint32_t p) { return p & 0xFF; }

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// Saturating look-up; sums outside the table (colours out of range) clamp.
inline uint32_t Sat(const uint8_t* table, int32_t n)
{
    if (n < 0)
        n = 0;
    else if (n > 511)
        n = 511;
    return table[n];
}

// A double truncated toward zero into an int, saturating instead of
// overflowing for values out of range.
inline int32_t TruncInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The composite blend: lays channels s with effective alpha a (1 ... 255)
// over d, keeping a straight result.
inline uint32_t Composite(uint32_t d, int32_t a, int32_t sr, int32_t sg, int32_t sb)
{
    int32_t da = static_cast<int32_t>(A(d));
    int32_t f = da + (255 - da) * a / 255;
    int32_t w = a * 255 / f;
    int32_t r = (sr * w + static_cast<int32_t>(R(d)) * (256 - w)) >> 8;
    int32_t g = (sg * w + static_cast<int32_t>(G(d)) * (256 - w)) >> 8;
    int32_t b = (sb * w + static_cast<int32_t>(B(d)) * (256 - w)) >> 8;
    return Pack(static_cast<uint32_t>(f), static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                static_cast<uint32_t>(b));
}

// The composite of the white normal copy: the same F and W, with the blue
// channel's two products shifted apart.
inline uint32_t CopyBlend(uint32_t d, uint32_t a, uint32_t sr, uint32_t sg, uint32_t sb)
{
    uint32_t da = A(d);
    uint32_t f = da + (255 - da) * a / 255;
    uint32_t w = a * 255 / f;
    uint32_t r = (sr * w + R(d) * (256 - w)) >> 8;
    uint32_t g = (sg * w + G(d) * (256 - w)) >> 8;
    uint32_t b = ((B(d) * (256 - w)) >> 8) + ((sb * w) >> 8);
    return Pack(f, r, g, b);
}

// One source pixel over an opaque one: each channel
// (s * a + d * (256 - a)) >> 8, blue as the sum of its two products each
// shifted down, the result opaque. Every sum stays below 65536 for any
// alpha, so the arithmetic is done in 16 bits, which lets the compiler put
// eight channels in one vector. On an opaque pixel this is what CopyBlend
// gives (F = 255, W = a), and alpha 0 leaves the pixel as it was.
inline uint32_t BlendOntoOpaque(uint32_t q, uint32_t p)
{
    const uint16_t a = static_cast<uint16_t>(p >> 24);
    const uint16_t keep = static_cast<uint16_t>(256 - a);
    auto channel = [](uint32_t word, int shift) { return static_cast<uint16_t>((word >> shift) & 0xFF); };
    uint16_t r = static_cast<uint16_t>(channel(p, 16) * a + channel(q, 16) * keep) >> 8;
    uint16_t g = static_cast<uint16_t>(channel(p, 8) * a + channel(q, 8) * keep) >> 8;
    uint16_t b = static_cast<uint16_t>(static_cast<uint16_t>(channel(q, 0) * keep) >> 8) +
                 static_cast<uint16_t>(static_cast<uint16_t>(channel(p, 0) * a) >> 8);
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// A right shift by n, or a left shift when n is negative: channel widths
// above eight bits, which a display may report, turn the usual right shifts
// into left ones. Shifts of a whole word or more give 0.
inline uint32_t ShiftDown(uint32_t value, int32_t n)
{
    if (n >= 32 || n <= -32)
        return 0;
    return n >= 0 ? value >> n : value << -n;
}

inline uint32_t ShiftUp(uint32_t value, int32_t n) { return ShiftDown(value, -n); }

// Cuts the source rectangle to the source and the destination span to the
// destination, so a bad rectangle never reads or writes past the pixels.
// Mirrored, source column s.x + i lands on x + s.width - 1 - i, so a cut on
// one side of the source comes off the other side of the span.
inline bool ClipBlt(int32_t& x, int32_t& y, Rect& s, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                    int32_t dstHeight, bool mirror)
{
    int64_t sx = s.mX, sy = s.mY, sw = s.mWidth, sh = s.mHeight, dx = x, dy = y;
    if (sx < 0) {
        if (!mirror)
            dx -= sx;
        sw += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        sh += sy;
        sy = 0;
    }
    if (sx + sw > srcWidth) {
        int64_t cut = sx + sw - srcWidth;
        sw -= cut;
        if (mirror)
            dx += cut;
    }
    sh = std::min<int64_t>(sh, srcHeight - sy);
    if (dx < 0) {
        if (!mirror)
            sx -= dx;
        sw += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        sh += dy;
        dy = 0;
    }
    if (dx + sw > dstWidth) {
        int64_t cut = dx + sw - dstWidth;
        sw -= cut;
        if (mirror)
            sx += cut;
    }
    sh = std::min<int64_t>(sh, dstHeight - dy);
    if (sw <= 0 || sh <= 0)
        return false;
    s = Rect(static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(sw), static_cast<int32_t>(sh));
    x = static_cast<int32_t>(dx);
    y = static_cast<int32_t>(dy);
    return true;
}

// Reads a source image's pixels without converting it: a palettized image
// through its palette, any other through its bits.
struct SourcePixels {
    const uint32_t* mBits = nullptr;
    const uint32_t* mPalette = nullptr;
    const uint8_t* mIndices = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;

    explicit SourcePixels(MemoryImage* image)
        : mWidth(image->mWidth), mHeight(image->mHeight)
    {
        if (image->mBits == nullptr && image->mColorTable != nullptr && image->mColorIndices != nullptr) {
            mPalette = image->mColorTable;
            mIndices = image->mColorIndices;
        } else {
            mBits = image->GetBits();
        }
    }

    // i may be the word right after the last pixel (the sentinel, or the
    // extra index byte of a palettized image).
    uint32_t At(size_t i) const { return mBits != nullptr ? mBits[i] : mPalette[mIndices[i]]; }
    uint32_t At(int32_t x, int32_t y) const
    {
        return At(static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x));
    }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
};

} // namespace Zest::pixel
