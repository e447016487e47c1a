// The rotated blit on a locked surface: every destination pixel of the
// rotated box is traced back into the source in 16.16 fixed point and
// filtered bilinearly from four texels weighted by their alpha.
#include <algorithm>
#include <cmath>

#include "display/surface/SurfaceDraw.h"
#include "display/surface/SurfaceLayouts.h"
#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"

namespace Zest::SurfaceDraw {

using namespace detail;
using pixel::TruncInt;

namespace {

// Shifts right by n, or left by -n: channel widths above 16 bits would ask
// for negative counts.
template <class W>
W ShiftRight(W value, int32_t n)
{
    return n >= 0 ? value >> n : value << -n;
}

// Narrows a row to the pixels whose samples, with their right and lower
// neighbours, lie inside an extent of `size` texels along one axis. start
// is the row's first position on the axis and step its change per pixel,
// both 16.16. False when no pixel of the row qualifies on this axis.
bool LimitAxis(int64_t start, int64_t step, int64_t size, bool isV, int64_t& first, int64_t& last)
{
    const int64_t full = size << 16;
    if (step < 0) {
        if ((start >> 16) < 0)
            return false;
        first = std::max(first, (full - start - 0x27FFF) / step);
        last = std::min(last, isV ? -(start / step) : (0x7FFF - start) / step);
    } else if (step > 0) {
        if ((start >> 16) >= size - 1)
            return false;
        first = std::max(first, (0x10000 - start) / step);
        last = std::min(last, (full - start - 0x17FFF) / step);
    } else if (start < 0 || start >= full - 0x10000) {
        return false;
    }
    return true;
}

// The filtered colour of one destination pixel: channel sums over the four
// texels, each weighted by its bilinear weight times its alpha (0 ... 255),
// and what remains of the destination's weight (256 - the four weights).
struct Sample {
    uint32_t mRed;
    uint32_t mGreen;
    uint32_t mBlue;
    uint32_t mKeep;
};

template <class Texels>
inline Sample Bilinear(const Texels& texels, size_t ix, size_t stride, int64_t u, int64_t v, bool scaleByTint,
                       uint32_t tintAlpha)
{
    const uint32_t p00 = texels[ix];
    const uint32_t p10 = texels[ix + 1];
    const uint32_t p01 = texels[ix + stride];
    const uint32_t p11 = texels[ix + stride + 1];
    // Odd fractions keep the products below within 32 bits.
    const uint32_t fu = (static_cast<uint32_t>(u) & 0xFFFEu) + 1;
    const uint32_t fv = (static_cast<uint32_t>(v) & 0xFFFEu) + 1;
    uint32_t a00 = ((((0x10000u - fu) * (0x10000u - fv)) >> 16) * (p00 >> 24)) >> 16;
    uint32_t a10 = (((fu * (0x10000u - fv)) >> 16) * (p10 >> 24)) >> 16;
    uint32_t a01 = ((((0x10000u - fu) * fv) >> 16) * (p01 >> 24)) >> 16;
    uint32_t a11 = (((fu * fv) >> 16) * (p11 >> 24)) >> 16;
    if (scaleByTint) {
        a00 = (a00 * tintAlpha) >> 8;
        a10 = (a10 * tintAlpha) >> 8;
        a01 = (a01 * tintAlpha) >> 8;
        a11 = (a11 * tintAlpha) >> 8;
    }
    auto sum = [&](int shift) {
        return ((p00 >> shift) & 0xFFu) * a00 + ((p10 >> shift) & 0xFFu) * a10 + ((p01 >> shift) & 0xFFu) * a01 +
               ((p11 >> shift) & 0xFFu) * a11;
    };
    return Sample{sum(16), sum(8), sum(0), 256 - (a00 + a10 + a01 + a11)};
}

enum class Writer { kGeneric, kTinted, kPacked32, k565, k555, kAdditive };

template <class L>
struct RotateWriter {
    using W = typename L::Word;
    L mLayout;
    Writer mKind;
    uint32_t mTint[3] = {};    // tinted: the colour's channels; additive: alpha x channel / 255
    uint32_t mTintAlpha = 255;

    W DestTerm(W d, int ch, uint32_t keep) const
    {
        W m = mLayout.Mask(ch);
        return (((d & m) * keep) >> 8) & m;
    }

    W operator()(W d, const Sample& s) const
    {
        const W sums[3] = {s.mRed, s.mGreen, s.mBlue};
        switch (mKind) {
        case Writer::kPacked32: {
            uint32_t d32 = static_cast<uint32_t>(d);
            uint32_t colour = (s.mRed >> 8) << 16 | (s.mGreen >> 8) << 8 | (s.mBlue >> 8);
            return colour + ((((d32 & 0xFF00FFu) * s.mKeep) >> 8) & 0xFF00FFu) +
                   ((((d32 & 0xFF00u) * s.mKeep) >> 8) & 0xFF00u);
        }
        case Writer::k565:
        case Writer::k555: {
            const bool is565 = mKind == Writer::k565;
            const uint32_t spread = is565 ? kSpread565 : kSpread555;
            uint32_t colour = (s.mRed >> 8) << 16 | (s.mGreen >> 8) << 8 | (s.mBlue >> 8);
            uint32_t e = Spread(static_cast<uint32_t>(d), spread);
            e = ((e * (s.mKeep >> 3)) >> 5) & spread;
            if (is565)
                e += ((colour & 0xFC00u) << 11) + ((colour >> 8) & 0xF800u) + ((colour >> 3) & 0x1Fu);
            else
                e += ((colour & 0xF800u) << 10) + ((colour >> 9) & 0x7C00u) + ((colour >> 3) & 0x1Fu);
            return Fold(e);
        }
        case Writer::kGeneric: {
            W out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int32_t n = mLayout.Bits(ch);
                // The three channels read alike: floor(sum / 2^(16 - n)).
                W term = ch == 0   ? ShiftRight<W>(sums[0] << 16, 32 - n)
                         : ch == 1 ? ShiftRight<W>(sums[1] << 8, 24 - n)
                                   : ShiftRight<W>(sums[2], 16 - n);
                out |= (term << mLayout.Shift(ch)) + DestTerm(d, ch, s.mKeep);
            }
            return out;
        }
        case Writer::kTinted: {
            W out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int32_t n = mLayout.Bits(ch);
                const W t = static_cast<W>(mTint[ch]) + 1;
                W term = ch == 0   ? ShiftRight<W>(((sums[0] << 16) >> 8) * t, 32 - n)
                         : ch == 1 ? ShiftRight<W>(((sums[1] << 8) >> 8) * t, 24 - n)
                                   : ShiftRight<W>((sums[2] >> 8) * t, 16 - n);
                out |= (term << mLayout.Shift(ch)) + DestTerm(d, ch, s.mKeep);
            }
            return out;
        }
        case Writer::kAdditive:
            break;
        }
        W out = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t n = mLayout.Bits(ch);
            const int32_t sh = mLayout.Shift(ch);
            const W t = mTint[ch];
            W add = ch == 0   ? (ShiftRight<W>(sums[0] << 16, 32 - n) * t) >> 8
                    : ch == 1 ? ShiftRight<W>((sums[1] << 8) * t, 32 - n)
                              : ShiftRight<W>(sums[2] * t, 24 - n);
            W field = (d & mLayout.Mask(ch)) >> sh;
            out |= static_cast<W>(Saturate(add + field, n)) << sh;
        }
        return out;
    }
};

template <class L>
Writer ChooseWriter(L layout, bool rgbOrder, const Color& color, DrawMode drawMode)
{
    if (drawMode != DRAWMODE_NORMAL)
        return Writer::kAdditive;
    if (!color.IsWhite())
        return Writer::kTinted;
    if constexpr (kIs16<L>) {
        if (rgbOrder && layout.Mask(1) == 0x07E0u)
            return Writer::k565;
        if (rgbOrder && layout.Mask(1) == 0x03E0u)
            return Writer::k555;
    } else if constexpr (L::kFixed) {
        // Only x8r8g8b8 is a known 32-bit layout; the packed form is its
        // generic writer done two channels at a time.
        return Writer::kPacked32;
    }
    return Writer::kGeneric;
}

struct Geometry {
    size_t mBase = 0;      // index of the first texel that may be read
    size_t mStride = 0;    // source row length
    int64_t mLowU = 0;     // texels of the rectangle cut off on the left and top
    int64_t mLowV = 0;
    int64_t mSizeU = 0;    // texels of the rectangle inside the source
    int64_t mSizeV = 0;
};

template <class L, class Texels>
void RotateRows(const SurfacePixels& to, const RotateWriter<L>& writer, const Texels& texels, const Geometry& g,
                float x, float y, const RectD& box, double angle, float centerX, float centerY, bool scaleByTint,
                uint32_t tintAlpha)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const int64_t cosF = TruncInt(c * 65536);
    const int64_t sinF = TruncInt(s * 65536);
    const int64_t destX = TruncInt(box.mX);
    const int64_t destY = TruncInt(box.mY);
    const int64_t lastColumn = TruncInt(box.mWidth - 1);
    // Rows above the surface are not visited at all.
    for (int64_t j = std::max<int64_t>(0, -destY); static_cast<double>(j) < box.mHeight; ++j) {
        const int64_t Y = destY + j;
        if (Y >= to.mHeight)
            break;
        const float dx = static_cast<float>(static_cast<double>(destX) - centerX - x);
        const float dy = static_cast<float>(static_cast<double>(Y) - centerY - y);
        const int64_t uRow = TruncInt((dx * c - dy * s + centerX) * 65536);
        const int64_t vRow = TruncInt((dx * s + dy * c + centerY) * 65536);
        // Positions relative to the part of the rectangle inside the source.
        const int64_t uStart = uRow - (g.mLowU << 16);
        const int64_t vStart = vRow - (g.mLowV << 16);
        int64_t first = 0;
        int64_t last = lastColumn;
        if (!LimitAxis(uStart, cosF, g.mSizeU, false, first, last) ||
            !LimitAxis(vStart, sinF, g.mSizeV, true, first, last))
            continue;
        first = std::max(first, -destX);
        last = std::min<int64_t>(last, to.mWidth - 1 - destX);
        if (first > last)
            continue;
        int64_t u = uStart + first * cosF;
        int64_t v = vStart + first * sinF;
        typename L::Pixel* d = Row<L>(to, static_cast<int32_t>(Y)) + destX + first;
        for (int64_t i = 0; i <= last - first; ++i, u += cosF, v += sinF) {
            size_t ix = g.mBase + static_cast<size_t>(v >> 16) * g.mStride + static_cast<size_t>(u >> 16);
            Sample sample = Bilinear(texels, ix, g.mStride, u, v, scaleByTint, tintAlpha);
            d[i] = static_cast<typename L::Pixel>(writer(static_cast<typename L::Word>(d[i]), sample));
        }
    }
}

struct ArgbTexels {
    const uint32_t* mBits;
    uint32_t operator[](size_t i) const { return mBits[i]; }
};
struct PaletteTexels {
    const uint32_t* mPalette;
    const uint8_t* mIndices;
    uint32_t operator[](size_t i) const { return mPalette[mIndices[i]]; }
};

} // namespace

void BltRotated(const SurfacePixels& to, MemoryImage& source, float x, float y, const Rect& srcRect,
                const RectD& destBox, const Color& color, DrawMode drawMode, double angle, float centerX,
                float centerY)
{
    if (!to.IsDrawable() || !(destBox.mWidth > 0) || !(destBox.mHeight > 0))
        return;
    pixel::SourcePixels texels(&source);
    if (texels.mBits == nullptr && (texels.mPalette == nullptr || texels.mIndices == nullptr))
        return;

    // The rectangle as far as it lies inside the source: a rectangle that
    // reaches past the source has nothing to sample there.
    Geometry g;
    g.mStride = static_cast<size_t>(texels.mWidth);
    g.mLowU = std::max<int64_t>(0, -static_cast<int64_t>(srcRect.mX));
    g.mLowV = std::max<int64_t>(0, -static_cast<int64_t>(srcRect.mY));
    g.mSizeU = std::min<int64_t>(srcRect.mWidth, static_cast<int64_t>(texels.mWidth) - srcRect.mX) - g.mLowU;
    g.mSizeV = std::min<int64_t>(srcRect.mHeight, static_cast<int64_t>(texels.mHeight) - srcRect.mY) - g.mLowV;
    if (g.mSizeU <= 0 || g.mSizeV <= 0)
        return;
    g.mBase = static_cast<size_t>(srcRect.mY + g.mLowV) * g.mStride + static_cast<size_t>(srcRect.mX + g.mLowU);

    const bool additive = drawMode != DRAWMODE_NORMAL;
    const bool scaleByTint = !additive && !color.IsWhite();
    const uint32_t tintAlpha = static_cast<uint32_t>(color.mAlpha);
    WithLayout(to, [&](auto layout) {
        using L = decltype(layout);
        RotateWriter<L> writer{layout, ChooseWriter(layout, to.mRGBOrder, color, drawMode)};
        writer.mTintAlpha = tintAlpha;
        const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
        for (int ch = 0; ch < 3; ++ch)
            writer.mTint[ch] = additive ? static_cast<uint32_t>(comps[ch] * color.mAlpha / 255)
                                        : static_cast<uint32_t>(comps[ch]);
        if (texels.mBits != nullptr)
            RotateRows(to, writer, ArgbTexels{texels.mBits}, g, x, y, destBox, angle, centerX, centerY, scaleByTint,
                       tintAlpha);
        else
            RotateRows(to, writer, PaletteTexels{texels.mPalette, texels.mIndices}, g, x, y, destBox, angle,
                       centerX, centerY, scaleByTint, tintAlpha);
    });
}

} // namespace Zest::SurfaceDraw
