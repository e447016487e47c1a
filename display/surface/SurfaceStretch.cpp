// The nearest-neighbour stretch on a locked surface: source positions step
// in 16.16 fixed point over the source's premultiplied NativeAlpha words.
#include <algorithm>

#include "display/surface/SurfaceDraw.h"
#include "display/surface/SurfaceLayouts.h"
#include "media/MemoryImage.h"
#include "media/PixelBlend.h"

namespace Zest::SurfaceDraw {

using namespace detail;
using pixel::TruncInt;

namespace {

enum class StretchKind { kBlend, kTintedBlend, kAdd, kTintedAdd };

// Writes one texel word t over a destination pixel; texels that draw
// nothing in the kind are skipped by the caller's test.
template <class L>
struct StretchWriter {
    using W = typename L::Word;
    L mLayout;
    StretchKind mKind;
    uint32_t mTintAlpha = 255;
    W mT[3] = {};  // tint channel x tint alpha / 255

    // Whether the texel leaves the destination as it is.
    bool Skips(uint32_t t) const
    {
        switch (mKind) {
        case StretchKind::kBlend:
            return (t >> 24) == 0;
        case StretchKind::kTintedBlend:
            return (t >> 24) * mTintAlpha / 255 == 0;
        case StretchKind::kAdd:
        case StretchKind::kTintedAdd:
            break;
        }
        return t == 0;
    }

    W operator()(W d, uint32_t t) const
    {
        W out = 0;
        switch (mKind) {
        case StretchKind::kBlend: {
            // The whole word is added: a 32-bit destination receives the
            // alpha in its top byte.
            const W keep = 256 - (t >> 24);
            out = t;
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                out += (((d & m) * keep) >> 8) & m;
            }
            return out;
        }
        case StretchKind::kTintedBlend: {
            const W keep = 256 - (t >> 24) * mTintAlpha / 255;
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                out += (((d & m) * keep + (t & m) * mT[ch]) >> 8) & m;
            }
            return out;
        }
        case StretchKind::kAdd:
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                int32_t sh = mLayout.Shift(ch);
                out |= static_cast<W>(Saturate(((d & m) + (t & m)) >> sh, mLayout.Bits(ch))) << sh;
            }
            return out;
        case StretchKind::kTintedAdd:
            break;
        }
        for (int ch = 0; ch < 3; ++ch) {
            W m = mLayout.Mask(ch);
            int32_t sh = mLayout.Shift(ch);
            out |= static_cast<W>(Saturate(((d & m) >> sh) + ((t & m) >> sh) * mT[ch] / 256, mLayout.Bits(ch))) << sh;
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

template <class L, class Texels>
void StretchRows(const SurfacePixels& to, const StretchWriter<L>& writer, const Texels& texels, int32_t srcWidth,
                 int32_t srcHeight, const Rect& dr, int64_t xStart, int64_t yStart, int64_t xStep, int64_t yStep,
                 bool mirror)
{
    using Pixel = typename L::Pixel;
    // The destination columns that lie on the surface, as a range of i.
    int64_t firstI = 0, lastI = dr.mWidth - 1;
    if (mirror) {
        // Column of i: dr.x + dr.width - 1 - i.
        firstI = std::max<int64_t>(firstI, static_cast<int64_t>(dr.mX) + dr.mWidth - to.mWidth);
        lastI = std::min<int64_t>(lastI, static_cast<int64_t>(dr.mX) + dr.mWidth - 1);
    } else {
        firstI = std::max<int64_t>(firstI, -static_cast<int64_t>(dr.mX));
        lastI = std::min<int64_t>(lastI, static_cast<int64_t>(to.mWidth) - 1 - dr.mX);
    }
    int64_t yPos = yStart;
    for (int32_t j = 0; j < dr.mHeight; ++j, yPos += yStep) {
        const int64_t Y = static_cast<int64_t>(dr.mY) + j;
        const int64_t sy = yPos >> 16;
        if (Y < 0 || sy < 0 || sy >= srcHeight)
            continue;
        if (Y >= to.mHeight)
            break;
        Pixel* row = Row<L>(to, static_cast<int32_t>(Y));
        const size_t rowBase = static_cast<size_t>(sy) * static_cast<size_t>(srcWidth);
        int64_t x = xStart + firstI * xStep;
        for (int64_t i = firstI; i <= lastI; ++i, x += xStep) {
            const int64_t sx = x >> 16;
            // Samples past the source (a rectangle reaching beyond it) draw
            // nothing.
            if (sx < 0 || sx >= srcWidth)
                continue;
            const uint32_t t = texels[rowBase + static_cast<size_t>(sx)];
            if (writer.Skips(t))
                continue;
            Pixel& d = mirror ? row[dr.mX + dr.mWidth - 1 - i] : row[dr.mX + i];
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
    StretchKind kind = drawMode == DRAWMODE_NORMAL ? (white ? StretchKind::kBlend : StretchKind::kTintedBlend)
                                                   : (white ? StretchKind::kAdd : StretchKind::kTintedAdd);
    WithLayout(to, [&](auto layout) {
        using L = decltype(layout);
        StretchWriter<L> writer{layout, kind};
        writer.mTintAlpha = static_cast<uint32_t>(color.mAlpha);
        const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
        for (int ch = 0; ch < 3; ++ch)
            writer.mT[ch] = static_cast<uint32_t>(comps[ch] * color.mAlpha / 255);
        if (source.mColorTable != nullptr)
            StretchRows(to, writer, PaletteTexels{words, source.mColorIndices}, source.mWidth, source.mHeight,
                        destRect, xStart, yStart, xStep, yStep, mirror);
        else
            StretchRows(to, writer, DirectTexels{words}, source.mWidth, source.mHeight, destRect, xStart, yStart,
                        xStep, yStep, mirror);
    });
}

} // namespace Zest::SurfaceDraw
