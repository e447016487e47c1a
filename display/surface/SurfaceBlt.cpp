// Unscaled blits onto a locked surface: the cached alpha path (runs of the
// source's RLAlpha bytes over its premultiplied NativeAlpha words), the
// software copy of sources without partial alpha, the volatile path that
// converts ARGB pixels as it goes, and the additive blit.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "display/surface/SurfaceDraw.h"
#include "display/surface/SurfaceLayouts.h"
#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"

namespace Zest::SurfaceDraw {

using namespace detail;

namespace {

// A source read straight from its words, or through a palette.
struct DirectWords {
    // Indexed by source pixel, like PaletteWords below, so the same row loops can be built for
    // either kind of source. Both structs only borrow their pointers, which must stay valid until
    // the blit ends.
    const uint32_t* mWords;
    uint32_t operator[](size_t i) const { return mWords[i]; }
};
struct PaletteWords {
    const uint32_t* mPalette;
    const uint8_t* mIndices;
    uint32_t operator[](size_t i) const { return mPalette[mIndices[i]]; }
};

template <class F>
void WithWords(const uint32_t* words, const uint8_t* indices, F&& f)
{
    // With indices, words is the palette and has one entry per colour; without them it has one
    // word per pixel. The choice is made here once per blit, so the pixel loops need not test it.
    if (indices != nullptr)
        f(PaletteWords{words, indices});
    else
        f(DirectWords{words});
}

// The NativeAlpha words of a source, per pixel or per palette entry. Null
// when the source has none to give.
NativeSource NativeWordsOf(MemoryImage& source, NativeDisplay& display)
{
    NativeSource n;
    n.mWidth = source.mWidth;
    n.mHeight = source.mHeight;
    // A palette without indices cannot say which entry a pixel uses, so the source is given up
    // before its words are fetched.
    if (source.mColorTable != nullptr && source.mColorIndices == nullptr)
        return n;
    n.mWords = source.GetNativeAlphaData(&display);
    if (source.mColorTable != nullptr)
        n.mIndices = source.mColorIndices;
    return n;
}

bool IsByteLayout(uint32_t r, uint32_t g, uint32_t b)
{
    // The three masks may come in any order, but each must fill one of the low three bytes
    // exactly. The packed 32-bit arithmetic below depends on that spacing.
    auto isByte = [](uint32_t m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u; };
    return isByte(r) && isByte(g) && isByte(b);
}

// How a tint is applied: not at all, the same factor on every channel, or
// one factor per channel.
enum class Tint { kWhite, kGrey, kChannels };

// The copy and blend operations of the cached alpha path, for one layout
// and one kind of tint. Kept small and passed by value, so that the pixel
// loops hold every factor in registers.
template <class L, Tint T>
struct CachedOps {
    using W = typename L::Word;
    using Pixel = typename L::Pixel;

    L mLayout;
    uint32_t mSpread = 0;      // 16 bits: spread mask of 5-6-5 or 5-5-5, else 0
    bool mByteLayout = false;  // 32 bits: every channel one byte
    // The three channel masks joined. Blend uses it to drop the alpha byte of a source word before
    // adding in the general form.
    uint32_t mColourMask = 0;
    uint32_t mTintAlpha = 255;
    uint32_t mT[3] = {};  // tint factor per channel, tint alpha x channel / 255

    // Gives the pixel for a source word whose alpha is 255, without reading the destination.
    // Untinted, the word is stored as it is; in 16 bits the cast cuts off the upper half, where
    // the alpha lies.
    Pixel Copy(uint32_t s) const
    {
        if constexpr (T == Tint::kWhite) {
            return static_cast<Pixel>(s);
        } else if constexpr (T == Tint::kGrey) {
            // Grey means that the three factors are equal, so mT[0] stands for all of them and
            // several channels share one multiplication. In 16 bits the factor is cut to five
            // bits: t = 128 becomes 16, and a channel of 31 gives 31 * 16 >> 5 = 15. In 32 bits
            // red and blue stay apart because 255 * 255 still fits the 16 bits each of them has.
            const uint32_t t = mT[0];
            if constexpr (kIs16<L>)
                return static_cast<Pixel>(Fold(((Spread(s, mSpread) * (t >> 3)) >> 5) & mSpread));
            else
                return static_cast<Pixel>((((t * (s & 0xFF00FFu)) >> 8) & 0xFF00FFu) |
                                          ((((s & 0xFF00u) * t) >> 8) & 0xFF00u));
        } else {
            // Each channel is scaled in place and masked again, which removes the fraction bits
            // that the shift pushes into the channel below.
            W out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                out += (((s & m) * static_cast<W>(mT[ch])) >> 8) & m;
            }
            return static_cast<Pixel>(out);
        }
    }

    // The source word is premultiplied, so its colour is added without another multiplication by
    // its own alpha; only the destination is faded by it. Callers leave out runs of alpha 0.
    Pixel Blend(Pixel dest, uint32_t s) const
    {
        const uint32_t A = s >> 24;
        const W d = dest;
        if constexpr (T == Tint::kWhite) {
            // Running from 256 down to 1, this lets an alpha of 255 remove the destination
            // completely: 255 * 1 >> 8 is 0. With alpha 128, a destination of 200 fades to 200 *
            // 128 >> 8 = 100, and the source channel is added to that.
            const uint32_t keep = 256 - A;
            if constexpr (kIs16<L>) {
                // The plain addition has no clamp. It relies on premultiplied channels leaving
                // room for the faded destination; a larger source channel would carry into its
                // neighbour. A 16-bit layout without a spread mask takes the channel loop further
                // down.
                if (mSpread != 0)
                    return static_cast<Pixel>(
                        Fold(((Spread(static_cast<uint32_t>(d), mSpread) * (keep >> 3)) >> 5) & mSpread) +
                        (s & 0xFFFFu));
            } else if (mByteLayout) {
                uint32_t d32 = static_cast<uint32_t>(d);
                // s is added whole, so the top byte of the result is the source's alpha. The
                // destination's own top byte is masked away.
                return static_cast<Pixel>(((((d32 & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu) + s +
                                          ((((d32 & 0xFF00u) * keep) >> 8) & 0xFF00u));
            }
            W out = s & mColourMask;
            for (int ch = 0; ch < 3; ++ch) {
                W m = mLayout.Mask(ch);
                out += (((d & m) * keep) >> 8) & m;
            }
            return static_cast<Pixel>(out);
        } else {
            // The tint's alpha fades the destination less, while mT already carries it for the
            // source. With A = 128 and a tint alpha of 128, f is 256 - 64 = 192. A white tint then
            // has t = 128, and a destination of 200 under a premultiplied 128 gives (200 * 192 +
            // 128 * 128) >> 8 = 214.
            const uint32_t f = 256 - A * mTintAlpha / 255;
            if constexpr (T == Tint::kGrey) {
                const uint32_t t = mT[0];
                if constexpr (kIs16<L>) {
                    // Both products are summed before the shift, so their fractions are dropped
                    // once and not twice. Both factors lose their low three bits to fit the gaps
                    // between the spread channels.
                    return static_cast<Pixel>(Fold(((Spread(s, mSpread) * (t >> 3) +
                                                     Spread(static_cast<uint32_t>(d), mSpread) * (f >> 3)) >>
                                                    5) &
                                                   mSpread));
                } else {
                    uint32_t d32 = static_cast<uint32_t>(d);
                    // Red and blue can share a word only while each sum stays below 65536. It does
                    // as long as no source channel exceeds A: the rounding in f then leaves at
                    // most 65534.
                    return static_cast<Pixel>(((((d32 & 0xFF00FFu) * f + (s & 0xFF00FFu) * t) >> 8) & 0xFF00FFu) |
                                              ((((d32 & 0xFF00u) * f + (s & 0xFF00u) * t) >> 8) & 0xFF00u));
                }
            } else {
                W out = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    W m = mLayout.Mask(ch);
                    out += (((d & m) * f + (s & m) * static_cast<W>(mT[ch])) >> 8) & m;
                }
                return static_cast<Pixel>(out);
            }
        }
    }
};

// Walks the rows of s run by run. run(d, index, count) is called for every
// run with the destination of its first pixel, the source index of that
// pixel and the number of pixels; mirrored, d is the run's rightmost
// destination pixel and the run goes leftwards from it.
template <class L, class RunFn>
ZEST_SURFACE_INLINE void ForEachRun(const SurfacePixels& to, const uint8_t* runs, int32_t srcWidth, int32_t x, int32_t y, const Rect& s,
                bool mirror, RunFn run)
{
    // s must already be clipped to both source and target, since nothing here checks bounds.
    // Clipping may start a row in the middle of a run, so the byte at any pixel has to count from
    // that pixel onwards.
    const int32_t width = s.mWidth, height = s.mHeight;
    const size_t first = static_cast<size_t>(s.mY) * static_cast<size_t>(srcWidth) + static_cast<size_t>(s.mX);
    for (int32_t j = 0; j < height; ++j) {
        typename L::Pixel* row = Row<L>(to, y + j) + x;
        const size_t base = first + static_cast<size_t>(j) * static_cast<size_t>(srcWidth);
        int32_t i = 0;
        while (i < width) {
            const size_t index = base + static_cast<size_t>(i);
            // A count of 0 would never advance the loop, so at least one pixel is taken. A run
            // reaching past the clipped row is cut: at i = 7 of width 10, a byte of 20 gives 3.
            const int32_t count = std::clamp<int32_t>(runs[index], 1, width - i);
            // Mirrored with width 10, the run at i = 0 starts at column 9 and one at i = 4 starts
            // at column 5. The source is still read from left to right.
            run(mirror ? row + (width - 1 - i) : row + i, index, count);
            i += count;
        }
    }
}

template <class Ops, class Words, class Pixel>
ZEST_SURFACE_INLINE void CopyRun(Ops ops, Words words, Pixel* d, size_t index, int32_t count, bool mirror)
{
    // The direction is tested once per run, outside the pixel loops. Source indices rise in both
    // cases; only the destination steps backwards when mirrored.
    if (mirror) {
        for (int32_t k = 0; k < count; ++k)
            d[-k] = ops.Copy(words[index + static_cast<size_t>(k)]);
    } else {
        for (int32_t k = 0; k < count; ++k)
            d[k] = ops.Copy(words[index + static_cast<size_t>(k)]);
    }
}

// Shared by the alpha and the additive paths: Ops needs only a Blend that takes the old
// destination pixel and a source word.
template <class Ops, class Words, class Pixel>
ZEST_SURFACE_INLINE void BlendRun(Ops ops, Words words, Pixel* d, size_t index, int32_t count, bool mirror)
{
    if (mirror) {
        for (int32_t k = 0; k < count; ++k)
            d[-k] = ops.Blend(d[-k], words[index + static_cast<size_t>(k)]);
    } else {
        for (int32_t k = 0; k < count; ++k)
            d[k] = ops.Blend(d[k], words[index + static_cast<size_t>(k)]);
    }
}

template <class L, Tint T, class Words>
ZEST_VECTOR_CLONES void CachedAlphaRows(const SurfacePixels& to, CachedOps<L, T> ops, Words words,
                                        const uint8_t* runs, int32_t srcWidth, int32_t x, int32_t y, Rect s,
                                        bool mirror)
{
    // An opaque run is copied when untinted, or tinted by an opaque colour.
    const bool copies = T == Tint::kWhite || ops.mTintAlpha == 255;
    ForEachRun<L>(to, runs, srcWidth, x, y, s, mirror, [=](typename L::Pixel* d, size_t index, int32_t count) {
        // The first pixel decides for the whole run, so a run must not mix transparent, opaque and
        // partly transparent pixels. Within a blended run each pixel still uses its own alpha.
        const uint32_t alpha = words[index] >> 24;
        if (alpha == 0)
            return;
        // Under a translucent tint even an opaque run must let the destination show through, so it
        // is blended.
        if (alpha == 255 && copies)
            CopyRun(ops, words, d, index, count, mirror);
        else
            BlendRun(ops, words, d, index, count, mirror);
    });
}

// Turns the colour into the factors that Copy and Blend use. T must come from TintFor for the same
// layout and colour, because the grey forms read mT[0] alone and do not test whether the layout
// suits them.
template <class L, Tint T>
CachedOps<L, T> MakeCachedOps(L layout, const Color& color)
{
    CachedOps<L, T> ops{layout};
    for (int ch = 0; ch < 3; ++ch)
        ops.mColourMask |= layout.Mask(ch);
    if constexpr (kIs16<L>)
        ops.mSpread = SpreadMaskForGreen(layout.Mask(1));
    else
        ops.mByteLayout = IsByteLayout(layout.Mask(0), layout.Mask(1), layout.Mask(2));
    ops.mTintAlpha = static_cast<uint32_t>(color.mAlpha);
    const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
    // With alpha 128 and a component of 200 the factor is 128 * 200 / 255 = 100. The components
    // are expected to lie in 0 to 255, as nothing clamps them here.
    for (int ch = 0; ch < 3; ++ch)
        ops.mT[ch] = static_cast<uint32_t>(color.mAlpha * comps[ch] / 255);
    return ops;
}

template <class L>
Tint TintFor(L layout, const Color& color)
{
    if (color.IsWhite())
        return Tint::kWhite;
    // The finished factors are compared, not the colour's components, since different components
    // can round to equal factors: alpha 1 with 100, 50 and 0 gives 0 three times and counts as
    // grey. The formula must stay the same as in MakeCachedOps.
    const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
    uint32_t t[3];
    for (int ch = 0; ch < 3; ++ch)
        t[ch] = static_cast<uint32_t>(color.mAlpha * comps[ch] / 255);
    // The single-factor forms exist for the spread 16-bit layouts and for
    // a channel per byte.
    bool spreadable = false;
    if constexpr (kIs16<L>)
        spreadable = SpreadMaskForGreen(layout.Mask(1)) != 0;
    else
        spreadable = IsByteLayout(layout.Mask(0), layout.Mask(1), layout.Mask(2));
    return t[0] == t[1] && t[1] == t[2] && spreadable ? Tint::kGrey : Tint::kChannels;
}

void CachedAlphaBlt(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                    const Rect& srcRect, const Color& color, bool mirror)
{
    NativeSource native = NativeWordsOf(source, display);
    // The run table is asked for only once the words exist. A null runs then stands for either one
    // missing, and the single test below covers both.
    const uint8_t* runs = native.mWords != nullptr ? source.GetRLAlphaData() : nullptr;
    Rect s = srcRect;
    if (runs == nullptr || !pixel::ClipBlt(x, y, s, native.mWidth, native.mHeight, to.mWidth, to.mHeight, mirror))
        return;
    // Layout, tint and kind of source are each settled once here, through nested generic lambdas,
    // so every combination gets its own row loop. A new Tint value needs a case in this switch, or
    // it draws nothing.
    WithLayout(to, [&](auto layout) {
        using L = decltype(layout);
        auto rows = [&](auto ops) {
            WithWords(native.mWords, native.mIndices, [&](auto words) {
                CachedAlphaRows(to, ops, words, runs, native.mWidth, x, y, s, mirror);
            });
        };
        switch (TintFor(layout, color)) {
        case Tint::kWhite:
            rows(MakeCachedOps<L, Tint::kWhite>(layout, color));
            break;
        case Tint::kGrey:
            rows(MakeCachedOps<L, Tint::kGrey>(layout, color));
            break;
        case Tint::kChannels:
            rows(MakeCachedOps<L, Tint::kChannels>(layout, color));
            break;
        }
    });
}

// --- the software copy ----------------------------------------------------------------

template <class L, class Words>
ZEST_VECTOR_CLONES void OpaqueRows(const SurfacePixels& to, Words words, int32_t srcWidth, int32_t x, int32_t y,
                                   Rect s, bool keyed)
{
    using Pixel = typename L::Pixel;
    const int32_t width = s.mWidth, height = s.mHeight;
    const size_t first = static_cast<size_t>(s.mY) * static_cast<size_t>(srcWidth) + static_cast<size_t>(s.mX);
    for (int32_t j = 0; j < height; ++j) {
        Pixel* d = Row<L>(to, y + j) + x;
        const size_t base = first + static_cast<size_t>(j) * static_cast<size_t>(srcWidth);
        // Here the alpha byte is only a yes or no: any value but 0 copies the pixel in full. A
        // transparent pixel has its old destination value written back.
        if (keyed) {
            for (int32_t i = 0; i < width; ++i) {
                uint32_t w = words[base + static_cast<size_t>(i)];
                d[i] = (w >> 24) != 0 ? static_cast<Pixel>(w) : d[i];
            }
        } else if constexpr (!kIs16<L> && std::is_same_v<Words, DirectWords>) {
            // Unkeyed 32-bit words are already finished pixels, so the row is copied as bytes,
            // including the top byte. Palette sources and 16-bit targets need the loop below.
            std::memcpy(d, words.mWords + base, static_cast<size_t>(width) * sizeof(uint32_t));
        } else {
            for (int32_t i = 0; i < width; ++i)
                d[i] = static_cast<Pixel>(words[base + static_cast<size_t>(i)]);
        }
    }
}

void OpaqueBlt(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
               const Rect& srcRect)
{
    // Relies on NormalBlt having checked that the target has the display's layout, because the
    // words are stored without conversion.
    NativeSource native = NativeWordsOf(source, display);
    Rect s = srcRect;
    if (native.mWords == nullptr ||
        !pixel::ClipBlt(x, y, s, native.mWidth, native.mHeight, to.mWidth, to.mHeight, false))
        return;
    const bool keyed = source.mHasTrans;
    // Only the pixel size matters here. Whole words are copied and no channel mask is used, so a
    // 5-5-5 target goes through R5G6B5 unharmed.
    if (to.mBitCount == 32) {
        WithWords(native.mWords, native.mIndices, [&](auto words) {
            OpaqueRows<X8R8G8B8>(to, words, native.mWidth, x, y, s, keyed);
        });
    } else {
        WithWords(native.mWords, native.mIndices, [&](auto words) {
            OpaqueRows<R5G6B5>(to, words, native.mWidth, x, y, s, keyed);
        });
    }
}

// --- the volatile path ----------------------------------------------------------------

// One ARGB pixel p over a destination pixel d, per layout.
template <class L>
struct VolatileOps {
    using W = typename L::Word;
    L mLayout;
    enum class Form { k565, k555, k32, kChannels } mForm = Form::kChannels;

    explicit VolatileOps(L layout, bool rgbOrder) : mLayout(layout)
    {
        // The packed forms place red in the high bits and blue in the low ones. Any other order
        // keeps kChannels, which follows the layout's masks.
        if (!rgbOrder)
            return;
        if constexpr (kIs16<L>) {
            if (layout.Mask(1) == 0x07E0u)
                mForm = Form::k565;
            else if (layout.Mask(1) == 0x03E0u)
                mForm = Form::k555;
        } else if (IsByteLayout(layout.Mask(0), layout.Mask(1), layout.Mask(2))) {
            // The two-group form assumes a channel per byte.
            mForm = Form::k32;
        }
    }

    // Mixes the straight, not premultiplied, colour of p into dest by p's alpha. The three packed
    // forms compute dest + (p - dest) * alpha; the last one weighs the two sides separately.
    W operator()(W dest, uint32_t p) const
    {
        switch (mForm) {
        case Form::k565: {
            uint32_t b = Spread(static_cast<uint32_t>(dest), kSpread565);
            // Moves green to bits 21 to 26 and leaves red at 11 to 15 and blue at 0 to 4, matching
            // the spread destination, so that one multiplication serves all three.
            uint32_t x = ((p & 0xFC00u) << 11) | ((p >> 3) & 0x1Fu) | ((p >> 8) & 0xF800u);
            // Alpha is cut to five bits, so 0 to 7 leave the pixel unchanged, and 128 becomes 16:
            // blue going from 0 towards 31 reaches 31 * 16 >> 5 = 15. x - b may wrap below zero;
            // that only disturbs bits 27 and up after the shift, which the mask removes.
            b = (b + (((p >> 27) * (x - b)) >> 5)) & kSpread565;
            return Fold(b);
        }
        case Form::k555: {
            uint32_t b = Spread(static_cast<uint32_t>(dest), kSpread555);
            uint32_t x = ((p >> 3) & 0x1Fu) | ((p >> 9) & 0x7C00u) | ((p & 0xF800u) << 10);
            b = (b + (((p >> 27) * (x - b)) >> 5)) & kSpread555;
            return Fold(b);
        }
        case Form::k32: {
            uint32_t d = static_cast<uint32_t>(dest);
            uint32_t a = p >> 24;
            uint32_t out = 0;
            // Green is mixed apart from red and blue to leave room for the products. A negative
            // difference wraps, but after the shift its error lies above bit 23 and is masked off.
            // The top byte of the result is 0.
            for (uint32_t g : {0xFF00u, 0xFF00FFu})
                out |= ((d & g) + ((((p & g) - (d & g)) * a) >> 8)) & g;
            return out;
        }
        case Form::kChannels:
            break;
        }
        const W a = p >> 24;
        const W c[3] = {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
        W out = 0;
        for (int ch = 0; ch < 3; ++ch) {
            W m = mLayout.Mask(ch);
            // In 16 bits the product comes before the division and keeps the fraction of c * a:
            // the largest, 255 * 255 * 0xF800, still fits 32 bits. The wider masks divide first,
            // which keeps the product smaller but loses that fraction.
            if constexpr (kIs16<L>)
                out += (((dest & m) * (256 - a) + (c[ch] * a * m) / 256 + m / 2) >> 8) & m;
            else
                out += (((dest & m) * (256 - a) + m * ((c[ch] * a) / 256) + m / 2) >> 8) & m;
        }
        return out;
    }
};

// Works from the source's ARGB pixels and not from its cached native words, so it needs neither
// the display nor a matching layout. It takes no tint and cannot mirror.
void VolatileBlt(const SurfacePixels& to, MemoryImage& source, int32_t x, int32_t y, const Rect& srcRect)
{
    pixel::SourcePixels argb(&source);
    if (argb.mBits == nullptr && (argb.mPalette == nullptr || argb.mIndices == nullptr))
        return;
    Rect s = srcRect;
    if (!pixel::ClipBlt(x, y, s, argb.mWidth, argb.mHeight, to.mWidth, to.mHeight, false))
        return;
    WithLayout(to, [&](auto layout) {
        using L = decltype(layout);
        VolatileOps<L> ops(layout, to.mRGBOrder);
        const int32_t width = s.mWidth, height = s.mHeight;
        const size_t srcWidth = static_cast<size_t>(argb.mWidth);
        const size_t first = static_cast<size_t>(s.mY) * srcWidth + static_cast<size_t>(s.mX);
        auto rows = [&](auto words) {
            for (int32_t j = 0; j < height; ++j) {
                typename L::Pixel* d = Row<L>(to, y + j) + x;
                const size_t base = first + static_cast<size_t>(j) * srcWidth;
                for (int32_t i = 0; i < width; ++i)
                    d[i] = static_cast<typename L::Pixel>(
                        ops(static_cast<typename L::Word>(d[i]), words[base + static_cast<size_t>(i)]));
            }
        };
        // Direct pixels win over a palette when both exist. The test at the top guarantees that
        // the other branch has both palette and indices.
        if (argb.mBits != nullptr)
            rows(DirectWords{argb.mBits});
        else
            rows(PaletteWords{argb.mPalette, argb.mIndices});
    });
}

// --- additive -------------------------------------------------------------------------

template <class L, bool White>
struct AddOps {
    using W = typename L::Word;
    L mLayout;
    W mT[3] = {};

    // Adds the source to the unfaded destination, channel by channel. The source's alpha byte is
    // not read, and bits outside the three masks come out as 0.
    typename L::Pixel Blend(typename L::Pixel dest, uint32_t s) const
    {
        const W d = dest;
        W out = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const W m = mLayout.Mask(ch);
            const int32_t sh = mLayout.Shift(ch);
            W sum;
            // The sum may need one bit more than the channel has; shifted down it is a plain
            // number that can be limited. In five bits 20 + 20 gives 40 and is held at 31. Tinted,
            // a source of 31 with a factor of 128 adds 31 * 128 / 256 = 15.
            if constexpr (White)
                sum = ((d & m) + (s & m)) >> sh;
            else
                sum = ((d & m) >> sh) + mT[ch] * ((s & m) >> sh) / 256;
            out |= Saturate<W>(sum, mLayout.Bits(ch)) << sh;
        }
        return static_cast<typename L::Pixel>(out);
    }
};

// Uses the same run walker as the alpha path but with the additive run table, in which a run's
// first pixel has to tell whether the whole run is black. The mask keeps the alpha byte out of
// that test.
template <class L, bool White, class Words>
ZEST_VECTOR_CLONES void AdditiveRows(const SurfacePixels& to, AddOps<L, White> ops, Words words, const uint8_t* runs,
                                     int32_t srcWidth, int32_t x, int32_t y, Rect s, bool mirror)
{
    ForEachRun<L>(to, runs, srcWidth, x, y, s, mirror, [=](typename L::Pixel* d, size_t index, int32_t count) {
        // A black run adds nothing: it is not even read.
        if ((words[index] & 0xFFFFFFu) != 0)
            BlendRun(ops, words, d, index, count, mirror);
    });
}

void AdditiveBltRows(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                     const Rect& srcRect, const Color& color, bool mirror)
{
    if (!SameLayout(display, to))
        return;
    // The flags are refreshed before the native words and the run table are requested, so neither
    // is asked for under outdated flags.
    source.UpdateAlphaFlags();
    NativeSource native = NativeWordsOf(source, display);
    const uint8_t* runs = native.mWords != nullptr ? source.GetRLAdditiveData(&display) : nullptr;
    Rect s = srcRect;
    if (runs == nullptr || !pixel::ClipBlt(x, y, s, native.mWidth, native.mHeight, to.mWidth, to.mHeight, mirror))
        return;
    WithLayout(to, [&](auto layout) {
        using L = decltype(layout);
        auto rows = [&](auto ops) {
            const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
            // The factors are filled in for both variants, but the white one does not read them.
            for (int ch = 0; ch < 3; ++ch)
                ops.mT[ch] = static_cast<uint32_t>(color.mAlpha * comps[ch] / 255);
            WithWords(native.mWords, native.mIndices, [&](auto words) {
                AdditiveRows(to, ops, words, runs, native.mWidth, x, y, s, mirror);
            });
        };
        if (color.IsWhite())
            rows(AddOps<L, true>{layout});
        else
            rows(AddOps<L, false>{layout});
    });
}

} // namespace

BltPath ChooseNormalBltPath(MemoryImage& source, const Color& color, const BltFacts& facts)
{
    // Must come first, as mHasAlpha is read below. NormalBlt does not refresh the flags itself, so
    // a path should be chosen here for the source before it is drawn.
    source.UpdateAlphaFlags();
    const bool white = color.IsWhite();
    // Tinted drawing is excluded because VolatileBlt has no colour to apply.
    if (source.mIsVolatile && !facts.mSourceHasSurface && !facts.mDestScreenInVideoMemory && white)
        return BltPath::kVolatile;
    BltPath path = BltPath::kHardware;
    // Partial alpha or a tint needs per-pixel work. An untinted source without alpha is copied in
    // software if it has no surface, or if it lies in video memory and the target does not;
    // otherwise kHardware remains.
    if (source.mHasAlpha || !white)
        path = BltPath::kCachedAlpha;
    else if (!facts.mSourceHasSurface || (!facts.mDestVideoMemory && facts.mSourceVideoMemory))
        path = BltPath::kOpaque;
    // On the screen in video memory only the surface-to-surface copy draws.
    if (path != BltPath::kHardware && facts.mDestScreenInVideoMemory)
        return BltPath::kNone;
    return path;
}

void NormalBlt(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
               const Rect& srcRect, const Color& color, BltPath path)
{
    if (!to.IsDrawable())
        return;
    // The cached paths draw nothing on a target whose layout differs from the display's, since
    // their words are in the display's format. For kNone and kHardware the target is left
    // untouched, so a hardware copy is up to the caller.
    switch (path) {
    case BltPath::kVolatile:
        VolatileBlt(to, source, x, y, srcRect);
        break;
    case BltPath::kCachedAlpha:
        if (SameLayout(display, to))
            CachedAlphaBlt(to, display, source, x, y, srcRect, color, false);
        break;
    case BltPath::kOpaque:
        if (SameLayout(display, to))
            OpaqueBlt(to, display, source, x, y, srcRect);
        break;
    case BltPath::kNone:
    case BltPath::kHardware:
        break;
    }
}

void NormalBltMirror(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                     const Rect& srcRect, const Color& color)
{
    if (!to.IsDrawable() || !SameLayout(display, to))
        return;
    // No path is chosen for mirrored drawing, so the flags are refreshed here. Sources without
    // alpha take the cached alpha path too, as it is the one that can mirror; their opaque runs
    // are simply copied.
    source.UpdateAlphaFlags();
    CachedAlphaBlt(to, display, source, x, y, srcRect, color, true);
}

void AdditiveBlt(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                 const Rect& srcRect, const Color& color)
{
    // The layout check and the refresh of the flags happen in AdditiveBltRows, for this and the
    // mirrored form alike.
    if (to.IsDrawable())
        AdditiveBltRows(to, display, source, x, y, srcRect, color, false);
}

void AdditiveBltMirror(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                       const Rect& srcRect, const Color& color)
{
    // Mirroring swaps left and right within the drawn rectangle; the rows keep their order from
    // top to bottom.
    if (to.IsDrawable())
        AdditiveBltRows(to, display, source, x, y, srcRect, color, true);
}

} // namespace Zest::SurfaceDraw
