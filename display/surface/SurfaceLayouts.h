#pragma once
// Shared by the surface routines: the pixel layouts they are specialised
// for, the dispatch onto them and the spread form of 16-bit pixels.
//
// Each routine is written once over a layout; the three layouts the
// display meets (x8r8g8b8, r5g6b5, x1r5g5b5) have their masks known at
// compile time, every other layout is read from the surface's masks at run
// time. Channel arithmetic is 32-bit unsigned on the known layouts; a
// run-time layout computes in 64 bits, which gives the same numbers where 32
// bits suffice and stays right for masks reaching the top byte.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "display/surface/SurfaceDraw.h"
#include "media/images/NativeDisplay.h"

// For the helpers of the pixel loops: inlined into each loop, they are
// built for the same processor as the loop that calls them.
#if defined(__GNUC__) || defined(__clang__)
#define ZEST_SURFACE_INLINE __attribute__((always_inline)) inline
#else
#define ZEST_SURFACE_INLINE inline
#endif

namespace Zest::SurfaceDraw::detail {

template <class PixelT, uint32_t RedMask, uint32_t GreenMask, uint32_t BlueMask>
struct FixedLayout {
    using Pixel = PixelT;
    using Word = uint32_t;
    static constexpr bool kFixed = true;
    static constexpr uint32_t kMask[3] = {RedMask, GreenMask, BlueMask};
    static constexpr int32_t kShift[3] = {std::countr_zero(RedMask), std::countr_zero(GreenMask),
                                          std::countr_zero(BlueMask)};
    static constexpr int32_t kBits[3] = {std::popcount(RedMask), std::popcount(GreenMask), std::popcount(BlueMask)};

    static constexpr uint32_t Mask(int c) { return kMask[c]; }
    static constexpr int32_t Shift(int c) { return kShift[c]; }
    static constexpr int32_t Bits(int c) { return kBits[c]; }
};

using X8R8G8B8 = FixedLayout<uint32_t, 0x00FF0000u, 0x0000FF00u, 0x000000FFu>;
using R5G6B5 = FixedLayout<uint16_t, 0xF800u, 0x07E0u, 0x001Fu>;
using X1R5G5B5 = FixedLayout<uint16_t, 0x7C00u, 0x03E0u, 0x001Fu>;

template <class PixelT>
struct RuntimeLayout {
    using Pixel = PixelT;
    using Word = uint64_t;
    static constexpr bool kFixed = false;
    uint32_t mMask[3] = {};
    int32_t mShift[3] = {};
    int32_t mBits[3] = {};

    explicit RuntimeLayout(const SurfacePixels& to)
    {
        const Channel* channels[3] = {&to.mRed, &to.mGreen, &to.mBlue};
        for (int c = 0; c < 3; ++c) {
            mMask[c] = channels[c]->mMask;
            mShift[c] = channels[c]->mShift;
            mBits[c] = channels[c]->mBits;
        }
    }
    uint32_t Mask(int c) const { return mMask[c]; }
    int32_t Shift(int c) const { return mShift[c]; }
    int32_t Bits(int c) const { return mBits[c]; }
};

template <class L>
constexpr bool kIs16 = sizeof(typename L::Pixel) == 2;

// What an additive fill or line adds to each channel, in the layout's own
// channel width: the colour scaled by its alpha, its low bits dropped (or
// widened for channels above eight bits).
template <class L>
void AdditiveAmounts(L layout, const Color& color, typename L::Word (&k)[3])
{
    using W = typename L::Word;
    const uint32_t comps[3] = {static_cast<uint32_t>(color.mRed), static_cast<uint32_t>(color.mGreen),
                               static_cast<uint32_t>(color.mBlue)};
    for (int ch = 0; ch < 3; ++ch) {
        uint32_t amount = static_cast<uint32_t>(color.mAlpha) * comps[ch] / 255;
        int32_t drop = 8 - layout.Bits(ch);
        W v = drop >= 0 ? static_cast<W>(amount >> drop) : static_cast<W>(amount) << -drop;
        k[ch] = kIs16<L> ? (v & 0xFFFFu) : v;
    }
}

// Calls f with the surface's layout, or does nothing for a surface that
// cannot be drawn on.
template <class F>
void WithLayout(const SurfacePixels& to, F&& f)
{
    if (!to.IsDrawable())
        return;
    const uint32_t r = to.mRed.mMask, g = to.mGreen.mMask, b = to.mBlue.mMask;
    if (to.mBitCount == 32) {
        if (r == X8R8G8B8::kMask[0] && g == X8R8G8B8::kMask[1] && b == X8R8G8B8::kMask[2])
            f(X8R8G8B8{});
        else
            f(RuntimeLayout<uint32_t>(to));
    } else {
        if (r == R5G6B5::kMask[0] && g == R5G6B5::kMask[1] && b == R5G6B5::kMask[2])
            f(R5G6B5{});
        else if (r == X1R5G5B5::kMask[0] && g == X1R5G5B5::kMask[1] && b == X1R5G5B5::kMask[2])
            f(X1R5G5B5{});
        else
            f(RuntimeLayout<uint16_t>(to));
    }
}

template <class L>
typename L::Pixel* Row(const SurfacePixels& to, int32_t y)
{
    return reinterpret_cast<typename L::Pixel*>(to.mBits + static_cast<intptr_t>(y) * to.mPitch);
}

// Channels are clamped where the display's saturation tables would be read:
// entry i of a channel's table is min(i, 2^bits - 1), so the clamp gives
// the same value without a table that could disagree with the surface's
// masks.
template <class W>
inline W Saturate(W value, int32_t bits)
{
    const W top = static_cast<W>((uint64_t{1} << bits) - 1);
    return std::min(value, top);
}

// The spread form of a 16-bit pixel: green moved to the high half, red and
// blue left in the low half, each with free bits above it, so that one
// multiply scales all three.
constexpr uint32_t kSpread565 = 0x07E0F81Fu;
constexpr uint32_t kSpread555 = 0x03E07C1Fu;

inline uint32_t Spread(uint32_t x, uint32_t mask)
{
    x &= 0xFFFFu;
    return (x | x << 16) & mask;
}

inline uint32_t Fold(uint32_t x)
{
    return (x & 0xFFFFu) | (x >> 16);
}

// The spread mask of a 16-bit layout with blue lowest: 5-6-5 or 5-5-5 by
// the green mask, 0 for any other.
inline uint32_t SpreadMaskForGreen(uint32_t greenMask)
{
    if (greenMask == 0x07E0u)
        return kSpread565;
    if (greenMask == 0x03E0u)
        return kSpread555;
    return 0;
}

// Whether the display's layout, in which the sources' caches are built, is
// the surface's.
inline bool SameLayout(const NativeDisplay& display, const SurfacePixels& to)
{
    return display.mRGBBits == to.mBitCount && static_cast<uint32_t>(display.mRedMask) == to.mRed.mMask &&
           static_cast<uint32_t>(display.mGreenMask) == to.mGreen.mMask &&
           static_cast<uint32_t>(display.mBlueMask) == to.mBlue.mMask;
}

// The source's words as the blits read them: one NativeAlpha word per
// pixel, or for a palettized source one per palette entry looked up
// through the pixel's index.
struct NativeSource {
    const uint32_t* mWords = nullptr;
    const uint8_t* mIndices = nullptr;  // set for a palettized source
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

} // namespace Zest::SurfaceDraw::detail
