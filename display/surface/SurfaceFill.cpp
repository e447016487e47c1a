// The locked surface's description, and rectangle fills on it.
#include <algorithm>
#include <bit>
#include <type_traits>

#include "display/surface/SurfaceDraw.h"
#include "display/surface/SurfaceLayouts.h"
#include "media/images/PixelBlend.h"

namespace Zest::SurfaceDraw {

using namespace detail;

namespace {

// A zero mask keeps shift and width at 0, since counting its trailing zeros would give a shift of
// 32. Otherwise the width is what remains between the zeros on either side, which assumes the
// mask's bits are contiguous: 0x07E0 has 5 zeros below and 21 above, so 32 - 21 - 5 gives 6 bits
// at shift 5.
Channel ChannelOf(uint32_t mask)
{
    Channel c;
    c.mMask = mask;
    if (mask != 0) {
        c.mShift = std::countr_zero(mask);
        c.mBits = 32 - std::countl_zero(mask) - c.mShift;
    }
    return c;
}

} // namespace

// Only borrows the locked pixels, so the object must not be used for drawing once the surface is
// unlocked.
SurfacePixels::SurfacePixels(const plat::SurfaceDesc& locked)
    : mBits(static_cast<uint8_t*>(locked.surface)),
      mPitch(locked.pitch),
      mWidth(locked.width),
      mHeight(locked.height),
      mBitCount(static_cast<int32_t>(locked.pixelFormat.bitCount)),
      mRed(ChannelOf(locked.pixelFormat.redMask)),
      mGreen(ChannelOf(locked.pixelFormat.greenMask)),
      mBlue(ChannelOf(locked.pixelFormat.blueMask)),
      mRGBOrder(locked.pixelFormat.blueMask < locked.pixelFormat.greenMask &&
                locked.pixelFormat.greenMask < locked.pixelFormat.redMask)
{
}

bool SurfacePixels::IsDrawable() const
{
    if (mBits == nullptr || mWidth <= 0 || mHeight <= 0 || (mBitCount != 16 && mBitCount != 32))
        return false;
    // A pitch too small for a row would make rows overlap.
    return mPitch >= mWidth * (mBitCount / 8);
}

namespace {

template <class L>
using Word = typename L::Word;

// Unsigned conversion of a colour component: components out of 0 ... 255
// are not clamped, only kept from being undefined arithmetic.
template <class W>
W U(int32_t v)
{
    return static_cast<W>(static_cast<uint32_t>(v));
}

// Does no bounds checks: the rectangle must already be cut by ClipToSurface. The operation gets
// the whole pixel widened to the layout's Word, and its result replaces every bit of the pixel,
// including those outside the channel masks.
template <class L, class Op>
ZEST_VECTOR_CLONES void ForEachPixel(const SurfacePixels& to, Rect r, Op op)
{
    const int32_t left = r.mX, top = r.mY, width = r.mWidth, height = r.mHeight;
    for (int32_t y = top; y < top + height; ++y) {
        typename L::Pixel* p = Row<L>(to, y) + left;
        for (int32_t i = 0; i < width; ++i)
            p[i] = static_cast<typename L::Pixel>(op(static_cast<Word<L>>(p[i])));
    }
}

template <class L>
void FillNormal(const SurfacePixels& to, L layout, const Rect& r, const Color& color)
{
    using W = Word<L>;
    const W a = U<W>(color.mAlpha);
    const W c[3] = {U<W>(color.mRed), U<W>(color.mGreen), U<W>(color.mBlue)};
    if (color.mAlpha == 255) {
        W v = 0;
        for (int ch = 0; ch < 3; ++ch) {
            W m = layout.Mask(ch);
            // Sixteen bits round up by one part in 256; 32 bits do not, so
            // 255 comes out as 254 there.
            v |= (kIs16<L> ? ((c[ch] + 1) * m) >> 8 : (c[ch] * m) >> 8) & m;
        }
        const auto value = static_cast<typename L::Pixel>(v);
        ForEachPixel<L>(to, r, [value](W) { return value; });
        return;
    }
    // Out of 256 rather than 255, so that alpha 0 keeps the destination's channels exactly: the
    // weight is then 256 and the shift by 8 undoes it.
    const W keep = 256 - a;
    const W bias = kIs16<L> ? 128 : 127;
    W premultiplied = 0;
    for (int ch = 0; ch < 3; ++ch) {
        W m = layout.Mask(ch);
        // The colour's share is the same for every pixel, so it is worked out once. For alpha 128
        // and component 255 in an 8-bit field: (32640 + 127) >> 8 is 127, plus 1 is 128, and 128 *
        // 255 >> 8 gives 127. A destination of 255 adds another 127, making 254.
        premultiplied += (((((a * c[ch] + bias) >> 8) + 1) * m) >> 8) & m;
    }
    if constexpr (std::is_same_v<L, X8R8G8B8>) {
        // Red and blue share one multiply: each product stays below 2^16,
        // so the two fields cannot reach each other.
        ForEachPixel<L>(to, r, [=](W p) {
            // Green goes separately because its product would spill into red's field.
            return premultiplied + ((((p & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu) +
                   ((((p & 0xFF00u) * keep) >> 8) & 0xFF00u);
        });
    } else if constexpr (kIs16<L>) {
        ForEachPixel<L>(to, r, [=](W p) {
            W out = premultiplied;
            for (int ch = 0; ch < 3; ++ch) {
                W m = layout.Mask(ch);
                // Adding the mask before the shift stops faint fills from darkening full channels:
                // 31 with a weight of 255 gives (7905 + 31) >> 8 = 31, where plain truncation
                // would give 30.
                out += (((p & m) * keep + m) >> 8) & m;
            }
            return out;
        });
    } else {
        ForEachPixel<L>(to, r, [=](W p) {
            W out = premultiplied;
            for (int ch = 0; ch < 3; ++ch) {
                W m = layout.Mask(ch);
                out += (((p & m) * keep) >> 8) & m;
            }
            return out;
        });
    }
}

template <class L>
void FillAdditive(const SurfacePixels& to, L layout, const Rect& r, const Color& color)
{
    using W = Word<L>;
    W k[3];
    AdditiveAmounts(layout, color, k);
    const W k0 = k[0], k1 = k[1], k2 = k[2];
    ForEachPixel<L>(to, r, [=](W p) {
        const W adds[3] = {k0, k1, k2};
        W out = 0;
        for (int ch = 0; ch < 3; ++ch) {
            // The field is moved down to bit 0 before adding, so an overflow shows up as a value
            // too large for the channel instead of carrying into its neighbour. In a 5-bit
            // channel, 20 + 15 = 35 is held at 31.
            W field = (p & layout.Mask(ch)) >> layout.Shift(ch);
            out |= Saturate<W>(field + adds[ch], layout.Bits(ch)) << layout.Shift(ch);
        }
        return out;
    });
}

Rect ClipToSurface(const SurfacePixels& to, const Rect& rect)
{
    return rect.Intersection(Rect(0, 0, to.mWidth, to.mHeight));
}

} // namespace

void NormalFillRect(const SurfacePixels& to, const Rect& rect, const Color& color)
{
    Rect r = ClipToSurface(to, rect);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    // The layout is resolved once per fill, and its type selects the FillNormal instance, so the
    // pixel loop doesn't have to test the format.
    WithLayout(to, [&](auto layout) { FillNormal(to, layout, r, color); });
}

void AdditiveFillRect(const SurfacePixels& to, const Rect& rect, const Color& color)
{
    Rect r = ClipToSurface(to, rect);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    WithLayout(to, [&](auto layout) { FillAdditive(to, layout, r, color); });
}

} // namespace Zest::SurfaceDraw
