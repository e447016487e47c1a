// Lines on a locked surface: the stepping line (normal and additive) and
// Wu's anti-aliased line.
#include <algorithm>
#include <cmath>
#include <utility>

#include "display/surface/SurfaceDraw.h"
#include "display/surface/SurfaceLayouts.h"
#include "media/images/PixelBlend.h"

namespace Zest::SurfaceDraw {

using namespace detail;
using pixel::TruncInt;

// Draws normal, additive and anti-aliased lines straight into a surface's pixels, and works out
// the pixel rectangle covering a horizontal or vertical line. The drawing entry points go through
// WithLayout, which picks the pixel layout, so the routines behind them are compiled once per
// layout. LineNormal and LineAdditive prepare their channel constants first; WalkPixels then clips
// the positions WalkLine produces and hands the remaining pixels to their blend. LineAA does its
// own stepping and splits a row or column between two pixels by a 16.16 fraction. Nothing is kept
// between calls.
bool StraightLineRect(double x1, double y1, double x2, double y2, Rect& out)
{
    if (y1 == y2) {
        // Both end pixels count, hence the 1 in the width: x from 9.2 to 2.7 gives left 2 and
        // width 9 - 2 + 1 = 8. A single point also takes this branch and gives 1 by 1.
        int32_t left = TruncInt(std::min(x1, x2));
        int32_t right = TruncInt(std::max(x1, x2));
        out = Rect(left, TruncInt(y1), right - left + 1, TruncInt(y2 - y1 + 1));
        return true;
    }
    if (x1 == x2) {
        int32_t top = TruncInt(std::min(y1, y2));
        int32_t bottom = TruncInt(std::max(y1, y2));
        out = Rect(TruncInt(x1), top, 1, bottom - top + 1);
        return true;
    }
    // A slanted line leaves out untouched, so the result must be tested before out is used.
    return false;
}

namespace {

int64_t TruncLong(long double v)
{
    return TruncInt(static_cast<double>(v));
}

// The stepping line over real end points, shared by the normal and the
// additive line: the major axis advances one pixel at a time from the
// first end point, the minor one when the error term says so, and the walk
// stops as soon as a minor step would leave the line's bounding box. plot
// gets every visited pixel, which may lie outside the surface; the walk
// gives up once it has left the surface for good.
template <class Plot>
void WalkLine(double x1, double y1, double x2, double y2, int32_t width, int32_t height, Plot plot)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    // The box keeps the real end points, not truncated ones, and is taken before any swapping
    // below.
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    long double dx = static_cast<long double>(x2) - x1;
    long double dy = static_cast<long double>(y2) - y1;
    // An exact diagonal counts as y-major.
    const bool xMajor = std::fabs(dx) > std::fabs(dy);

    // Written for a y-major line; an x-major one swaps the axes going in
    // and coming out.
    double major1 = y1, major2 = y2, minor1 = x1;
    long double dMajor = dy, dMinor = dx;
    double majorLimit = height, minorLimit = width;
    double minMinor = minX, maxMinor = maxX, minMajor = minY, maxMajor = maxY;
    if (xMajor) {
        major1 = x1;
        major2 = x2;
        minor1 = y1;
        dMajor = dx;
        dMinor = dy;
        majorLimit = width;
        minorLimit = height;
        std::swap(minMinor, minMajor);
        std::swap(maxMinor, maxMajor);
    }
    // Walking always goes towards larger major values. Starting from the other end also reverses
    // the minor direction, so dMinor changes sign with dMajor.
    if (dMajor < 0) {
        std::swap(major1, major2);
        minor1 = xMajor ? y2 : x2;
        dMajor = -dMajor;
        dMinor = -dMinor;
    }
    int32_t step = 1;
    if (dMinor < 0) {
        step = -1;
        dMinor = -dMinor;
    }
    auto emit = [&](int64_t minor, int64_t major) {
        if (xMajor)
            plot(major, minor);
        else
            plot(minor, major);
    };

    // Integer error stepping, with the start's fraction shifting the first decision. From (0,0) to
    // (4,1): twoMinor is 2, twoDiff -6 and error starts at 2 - 4 = -2. It reads -2, 0, 2 at x = 1,
    // 2, 3, so y steps at x = 3 and the pixels are (0,0), (1,0), (2,0), (3,1), (4,1).
    int64_t minor = TruncInt(minor1);
    const int64_t twoMinor = TruncLong(2 * dMinor);
    const int64_t twoDiff = TruncLong(2 * (dMinor - dMajor));
    const long double frac = minor1 - std::trunc(minor1);
    int64_t error = TruncLong(frac * static_cast<long double>(twoMinor) +
                              static_cast<long double>(TruncLong(2 * dMinor - dMajor)));
    emit(minor, TruncInt(major1));
    for (int64_t major = TruncInt(major1 + 1); major2 >= static_cast<double>(major); ++major) {
        // major only grows, so nothing further can be visible. A negative major must not stop the
        // walk, as the line may still enter the surface.
        if (static_cast<double>(major) >= majorLimit)
            return;
        if (error < 1) {
            error += twoMinor;
        } else {
            minor += step;
            double m = static_cast<double>(minor);
            double M = static_cast<double>(major);
            if (m < minMinor || m > maxMinor || M < minMajor || M > maxMajor)
                return;
            // Only the edge being walked towards ends the walk; a line starting beyond the
            // opposite edge can still come in.
            if ((step > 0 && m >= minorLimit) || (step < 0 && m < 0))
                return;
            error += twoDiff;
        }
        emit(minor, major);
    }
}

template <class L>
using Word = typename L::Word;

// op receives the whole pixel widened to the layout's word and returns its full replacement, so
// bits it leaves out are written as zero.
template <class L, class Op>
void WalkPixels(const SurfacePixels& to, double x1, double y1, double x2, double y2, Op op)
{
    WalkLine(x1, y1, x2, y2, to.mWidth, to.mHeight, [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= to.mWidth || y >= to.mHeight)
            return;
        typename L::Pixel& p = Row<L>(to, static_cast<int32_t>(y))[x];
        p = static_cast<typename L::Pixel>(op(static_cast<Word<L>>(p)));
    });
}

template <class L>
void LineNormal(const SurfacePixels& to, L layout, double x1, double y1, double x2, double y2, const Color& color)
{
    using W = Word<L>;
    const W a = static_cast<uint32_t>(color.mAlpha);
    const W c[3] = {static_cast<uint32_t>(color.mRed), static_cast<uint32_t>(color.mGreen),
                    static_cast<uint32_t>(color.mBlue)};
    // Half the mask is added before each shift, on both bit counts.
    if (color.mAlpha == 255) {
        // An opaque colour needs no destination, so the pixel value is built once. Multiplying by
        // the mask scales and positions a channel together: 128 on mask 0x1F gives (128 * 31 + 15)
        // >> 8 = 15.
        W v = 0;
        for (int ch = 0; ch < 3; ++ch) {
            W m = layout.Mask(ch);
            v |= ((c[ch] * m + m / 2) >> 8) & m;
        }
        WalkPixels<L>(to, x1, y1, x2, y2, [v](W) { return v; });
        return;
    }
    // Alpha 128 on channel 200 gives 100, which on mask 0x1F becomes (100 * 31 + 15) >> 8 = 12.
    W premultiplied = 0;
    for (int ch = 0; ch < 3; ++ch) {
        W m = layout.Mask(ch);
        premultiplied += (((((a * c[ch] + 128) >> 8) * m) + m / 2) >> 8) & m;
    }
    // The weights total at most 256 for components of 0 to 255, so fields up to eight bits wide do
    // not carry into each other and can be added. The largest product on x8r8g8b8, 256 * 0xFF0000
    // plus half the mask, still fits 32 bits.
    const W keep = 256 - a;
    WalkPixels<L>(to, x1, y1, x2, y2, [&](W p) {
        W out = premultiplied;
        for (int ch = 0; ch < 3; ++ch) {
            W m = layout.Mask(ch);
            out += (((p & m) * keep + m / 2) >> 8) & m;
        }
        return out;
    });
}

template <class L>
void LineAdditive(const SurfacePixels& to, L layout, double x1, double y1, double x2, double y2,
                  const Color& color)
{
    using W = Word<L>;
    W k[3];
    // The amounts are in channel units: alpha 128 on red 200 gives 100, or 12 in five bits. Added
    // to a field of 25 that makes 37, which the clamp below holds at 31.
    AdditiveAmounts(layout, color, k);
    WalkPixels<L>(to, x1, y1, x2, y2, [&](W p) {
        W out = 0;
        for (int ch = 0; ch < 3; ++ch) {
            W field = (p & layout.Mask(ch)) >> layout.Shift(ch);
            out |= static_cast<W>(Saturate(field + k[ch], layout.Bits(ch))) << layout.Shift(ch);
        }
        return out;
    });
}

// Blends the line's colour c (already in the surface's layout) into a pixel
// with a byte weight w.
template <class L>
struct AABlend {
    L mLayout;
    uint32_t mSpread = 0;  // 16 bits: the spread mask; 0 when the layout has none

    typename L::Word operator()(typename L::Word c, typename L::Word p, uint32_t w) const
    {
        using W = typename L::Word;
        if constexpr (kIs16<L>) {
            uint32_t x = Spread(static_cast<uint32_t>(c), mSpread);
            uint32_t y = Spread(static_cast<uint32_t>(p), mSpread);
            // Weights drop to five bits because the spread form has only that much room above its
            // fields. Weight 128 gives 16 and 16; weight 0 gives 0 and 32, which keeps the pixel
            // unchanged.
            uint32_t a = ((x * (w >> 3)) >> 5) & mSpread;
            uint32_t b = ((y * ((256 - w) >> 3)) >> 5) & mSpread;
            return static_cast<W>(Fold(a) + Fold(b));
        } else {
            // Channel by channel through the surface's own masks; on
            // x8r8g8b8 this is the byte-pair arithmetic of the 8-8-8 form.
            W out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                out |= (((c & m) * w + (p & m) * (256 - w)) >> 8) & m;
            }
            return out;
        }
    }
};

template <class L>
void LineAA(const SurfacePixels& to, L layout, double x1, double y1, double x2, double y2, const Color& color)
{
    using W = Word<L>;
    AABlend<L> blend{layout, 0};
    if constexpr (kIs16<L>) {
        blend.mSpread = SpreadMaskForGreen(layout.Mask(1));
        // A 16-bit layout without a spread mask draws nothing.
        if (blend.mSpread == 0)
            return;
    }
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    const uint32_t comps[3] = {static_cast<uint32_t>(color.mRed), static_cast<uint32_t>(color.mGreen),
                               static_cast<uint32_t>(color.mBlue)};
    // Alpha is left out of c; it scales the weights instead.
    W c = 0;
    for (int ch = 0; ch < 3; ++ch) {
        W m = layout.Mask(ch);
        c |= ((static_cast<W>(comps[ch]) * m) >> 8) & m;
    }
    const bool translucent = color.mAlpha < 255;
    const uint32_t alphaPlus = static_cast<uint32_t>(color.mAlpha) + 1;
    // Weights are bytes; the fraction's high byte is what the neighbour gets.
    auto weightOf = [&](int64_t fraction) {
        // The fraction must lie in 0 to 65535. At 0x4000 this pixel gets 255 - 64 = 191 and its
        // neighbour 64; with alpha 127 they become 95 and 32.
        uint32_t w = static_cast<uint8_t>(255 - (fraction >> 8));
        return translucent ? (w * alphaPlus) >> 8 : w;
    };
    auto neighbourOf = [&](int64_t fraction) {
        uint32_t w = static_cast<uint8_t>(fraction >> 8);
        return translucent ? (w * alphaPlus) >> 8 : w;
    };
    auto put = [&](int64_t x, int64_t y, uint32_t w) {
        if (x < 0 || y < 0 || x >= to.mWidth || y >= to.mHeight)
            return;
        typename L::Pixel& p = Row<L>(to, static_cast<int32_t>(y))[x];
        p = static_cast<typename L::Pixel>(blend(c, static_cast<W>(p), w));
    };

    // Rows must run downwards, since the loops only ever increase y. The column direction stays
    // free and is carried by xStep.
    if (TruncInt(y2) < TruncInt(y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t X1 = TruncInt(x1), Y1 = TruncInt(y1);
    const int64_t X2 = TruncInt(x2), Y2 = TruncInt(y2);
    const int64_t xStep = X2 >= X1 ? 1 : -1;
    const int64_t ix = (X2 - X1) * xStep;
    const int64_t iy = Y2 - Y1;

    // The starting fraction is the product of both coordinates' fractions, so it is zero if either
    // is whole; halves in both give 16384.
    int64_t fraction = TruncInt(std::fabs(y1 - std::trunc(y1)) * std::fabs(x1 - std::trunc(x1)) * 65536);
    put(X1, Y1, weightOf(fraction));
    int64_t x = X1, y = Y1;
    const double runX = (x2 - x1) * static_cast<double>(xStep);
    if (ix < iy) {
        const int64_t slope = TruncInt(runX / (y2 - y1) * 65536);
        for (int64_t i = 1; i < iy; ++i) {
            fraction += slope;
            // Passing 65536 means the line has crossed into the next column: 0xC000 + 0x8000 =
            // 0x14000 steps x and leaves 0x4000.
            if (fraction >= 65536) {
                x += xStep;
                fraction &= 0xFFFF;
            }
            ++y;
            // This leaves only the loop; the end pixel is still tried below and clipped by put.
            if (y >= to.mHeight)
                break;
            put(x, y, weightOf(fraction));
            if (x + xStep >= 0 && x + xStep < to.mWidth)
                put(x + xStep, y, neighbourOf(fraction));
        }
    } else {
        const int64_t slope = TruncInt((y2 - y1) / runX * 65536);
        for (int64_t i = 1; i < ix; ++i) {
            fraction += slope;
            if (fraction >= 65536) {
                ++y;
                fraction &= 0xFFFF;
            }
            x += xStep;
            // Columns can be left on either side, depending on xStep, but rows only at the bottom.
            if ((xStep > 0 && x >= to.mWidth) || (xStep < 0 && x < 0) || y >= to.mHeight)
                break;
            put(x, y, weightOf(fraction));
            if (y + 1 < to.mHeight)
                put(x, y + 1, neighbourOf(fraction));
        }
    }
    // Both loops stop one short of the end, which is drawn here with the last fraction and no
    // neighbour.
    put(X2, Y2, weightOf(fraction));
}

} // namespace

void NormalDrawLine(const SurfacePixels& to, double x1, double y1, double x2, double y2, const Color& color)
{
    // The lambda is instantiated for every layout WithLayout can pass, fixed and run-time, so
    // LineNormal must compile for each of them.
    WithLayout(to, [&](auto layout) { LineNormal(to, layout, x1, y1, x2, y2, color); });
}

void AdditiveDrawLine(const SurfacePixels& to, double x1, double y1, double x2, double y2, const Color& color)
{
    WithLayout(to, [&](auto layout) { LineAdditive(to, layout, x1, y1, x2, y2, color); });
}

void NormalDrawLineAA(const SurfacePixels& to, double x1, double y1, double x2, double y2, const Color& color)
{
    WithLayout(to, [&](auto layout) { LineAA(to, layout, x1, y1, x2, y2, color); });
}

} // namespace Zest::SurfaceDraw
