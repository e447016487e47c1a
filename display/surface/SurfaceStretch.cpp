// The nearest-neighbour stretch on a locked surface: source positions step
// in 16.16 fixed point over the source's premultiplied NativeAlpha words.
#include <algorithm>
#include <type_traits>

#include "display/surface/SurfaceDraw.h"
#include "display/surface/SurfaceLayouts.h"
#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"

namespace Zest::SurfaceDraw {

using namespace detail;
using pixel::TruncInt;

namespace {

enum class StretchKind { kBlend, kTintedBlend, kAdd, kTintedAdd };

// Writes one texel word t over a destination pixel; texels that draw
// nothing in the kind are skipped by the caller's test.
template <class L, StretchKind K>
struct StretchWriter {
    using W = typename L::Word;
    static constexpr StretchKind kKind = K;
    L mLayout;
    uint32_t mTintAlpha = 255;
    W mT[3] = {};  // tint channel x tint alpha / 255

    // Whether the texel leaves the destination as it is.
    bool Skips(uint32_t t) const
    {
        if constexpr (K == StretchKind::kBlend)
            return (t >> 24) == 0;
        else if constexpr (K == StretchKind::kTintedBlend)
            return (t >> 24) * mTintAlpha / 255 == 0;
        else
            return t == 0;
    }

    W operator()(W d, uint32_t t) const
    {
        W out = 0;
        if constexpr (K == StretchKind::kBlend) {
            // The whole word is added: a 32-bit destination receives the
            // alpha in its top byte.
            const W keep = 256 - (t >> 24);
            if constexpr (L::kFixed) {
                // Channels of at most eight bits keep nothing of the
                // destination under an opaque texel: d x 1 >> 8 falls below
                // every mask.
                if (keep == 1)
                    return t;
                if constexpr (std::is_same_v<L, X8R8G8B8>) {
                    // Red and blue share one multiply, their products apart.
                    return t + ((((d & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu) + ((((d & 0xFF00u) * keep) >> 8) & 0xFF00u);
                }
            }
            out = t;
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                out += (((d & m) * keep) >> 8) & m;
            }
        } else if constexpr (K == StretchKind::kTintedBlend) {
            const W keep = 256 - (t >> 24) * mTintAlpha / 255;
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                out += (((d & m) * keep + (t & m) * mT[ch]) >> 8) & m;
            }
        } else if constexpr (K == StretchKind::kAdd) {
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                int32_t sh = mLayout.Shift(ch);
                out |= Saturate<W>(((d & m) + (t & m)) >> sh, mLayout.Bits(ch)) << sh;
            }
        } else {
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                int32_t sh = mLayout.Shift(ch);
                out |= Saturate<W>(((d & m) >> sh) + ((t & m) >> sh) * mT[ch] / 256, mLayout.Bits(ch)) << sh;
            }
        }
        return out;
    }
};

struct DirectTexels {
    const uint32_t* mWords;
    uint32_t operator[](size_t i) const { return mWords[i]; }
};
struct PaletteTexels {
    const uint32_t* mWords;
    const uint8_t* mIndices;
    uint32_t operator[](size_t i) const { return mWords[mIndices[i]]; }
};

// The positions i = 0, 1, ... of a row (first at start, step apart, 16.16)
// whose texel column lies in 0 ... size - 1, narrowed from first ... last.
void LimitToSource(int64_t start, int64_t step, int64_t size, int64_t& first, int64_t& last)
{
    const int64_t end = size << 16;  // first position past the source
    if (step < 0) {
        last = first - 1;  // a source of negative width has nothing to give
        return;
    }
    if (step == 0) {
        if (start < 0 || start >= end)
            last = first - 1;
        return;
    }
    if (start < 0)
        first = std::max(first, (-start + step - 1) / step);
    last = std::min(last, start >= end ? -1 : (end - 1 - start) / step);
}

template <class L, StretchKind K, bool Mirror, class Texels>
ZEST_VECTOR_CLONES void StretchRows(const SurfacePixels& to, StretchWriter<L, K> writer, Texels texels,
                                    int32_t srcWidth, int32_t srcHeight, Rect dr, int64_t xStart, int64_t yStart,
                                    int64_t xStep, int64_t yStep)
{
    using Pixel = typename L::Pixel;
    // The destination columns that lie on the surface, as a range of i.
    int64_t firstI = 0, lastI = dr.mWidth - 1;
    if (Mirror) {
        // Column of i: dr.x + dr.width - 1 - i.
        firstI = std::max<int64_t>(firstI, static_cast<int64_t>(dr.mX) + dr.mWidth - to.mWidth);
        lastI = std::min<int64_t>(lastI, static_cast<int64_t>(dr.mX) + dr.mWidth - 1);
    } else {
        firstI = std::max<int64_t>(firstI, -static_cast<int64_t>(dr.mX));
        lastI = std::min<int64_t>(lastI, static_cast<int64_t>(to.mWidth) - 1 - dr.mX);
    }
    // Samples past the source (a rectangle reaching beyond it) draw nothing.
    LimitToSource(xStart, xStep, srcWidth, firstI, lastI);
    if (firstI > lastI)
        return;
    const int64_t anchor = Mirror ? static_cast<int64_t>(dr.mX) + dr.mWidth - 1 : dr.mX;
    const int32_t height = dr.mHeight;
    // Rows above the surface are not visited at all.
    const int32_t firstJ = dr.mY < 0 ? static_cast<int32_t>(std::min<int64_t>(-static_cast<int64_t>(dr.mY), height)) : 0;
    int64_t yPos = yStart + firstJ * yStep;
    for (int32_t j = firstJ; j < height; ++j, yPos += yStep) {
        const int64_t Y = static_cast<int64_t>(dr.mY) + j;
        const int64_t sy = yPos >> 16;
        if (sy < 0 || sy >= srcHeight)
            continue;
        if (Y >= to.mHeight)
            break;
        Pixel* row = Row<L>(to, static_cast<int32_t>(Y)) + anchor;
        const size_t rowBase = static_cast<size_t>(sy) * static_cast<size_t>(srcWidth);
        int64_t x = xStart + firstI * xStep;
        for (int64_t i = firstI; i <= lastI; ++i, x += xStep) {
            const uint32_t t = texels[rowBase + static_cast<size_t>(x >> 16)];
            if (writer.Skips(t))
                continue;
            Pixel& d = Mirror ? row[-i] : row[i];
            d = static_cast<Pixel>(writer(static_cast<typename L::Word>(d), t));
        }
    }
}

} // namespace

void StretchBltNearest(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, const Rect& destRect,
                       const RectD& srcRect, const Color& color, DrawMode drawMode, bool mirror)
{
    source.UpdateAlphaFlags();
    if (!to.IsDrawable() || !SameLayout(display, to) || destRect.mWidth <= 0 || destRect.mHeight <= 0)
        return;
    if (source.mColorTable != nullptr && source.mColorIndices == nullptr)
        return;
    const uint32_t* words = source.GetNativeAlphaData(&display);
    if (words == nullptr)
        return;
    const int64_t xStart = TruncInt(srcRect.mX * 65536);
    const int64_t yStart = TruncInt(srcRect.mY * 65536);
    const int64_t xStep = TruncInt(srcRect.mWidth * 65536 / destRect.mWidth);
    const int64_t yStep = TruncInt(srcRect.mHeight * 65536 / destRect.mHeight);
    const bool white = color.IsWhite();
    const StretchKind kind = drawMode == DRAWMODE_NORMAL ? (white ? StretchKind::kBlend : StretchKind::kTintedBlend)
                                                         : (white ? StretchKind::kAdd : StretchKind::kTintedAdd);
    WithLayout(to, [&](auto layout) {
        using L = decltype(layout);
        auto rows = [&](auto writer) {
            writer.mTintAlpha = static_cast<uint32_t>(color.mAlpha);
            const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
            for (int ch = 0; ch < 3; ++ch)
                writer.mT[ch] = static_cast<uint32_t>(comps[ch] * color.mAlpha / 255);
            auto withTexels = [&](auto texels) {
                if (mirror)
                    StretchRows<L, decltype(writer)::kKind, true>(to, writer, texels, source.mWidth, source.mHeight,
                                                                  destRect, xStart, yStart, xStep, yStep);
                else
                    StretchRows<L, decltype(writer)::kKind, false>(to, writer, texels, source.mWidth,
                                                                   source.mHeight, destRect, xStart, yStart, xStep,
                                                                   yStep);
            };
            if (source.mColorTable != nullptr)
                withTexels(PaletteTexels{words, source.mColorIndices});
            else
                withTexels(DirectTexels{words});
        };
        switch (kind) {
        case StretchKind::kBlend:
            rows(StretchWriter<L, StretchKind::kBlend>{layout});
            break;
        case StretchKind::kTintedBlend:
            rows(StretchWriter<L, StretchKind::kTintedBlend>{layout});
            break;
        case StretchKind::kAdd:
            rows(StretchWriter<L, StretchKind::kAdd>{layout});
            break;
        case StretchKind::kTintedAdd:
            rows(StretchWriter<L, StretchKind::kTintedAdd>{layout});
            break;
        }
    });
}

} // namespace Zest::SurfaceDraw
