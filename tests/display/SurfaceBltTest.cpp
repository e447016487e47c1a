// Unscaled blits onto locked surfaces: the cached alpha path with tints,
// the colour-keyed software copy, the volatile path, additive blits and
// the mirrored forms.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/surface/SurfaceDraw.h"
#include "media/images/MemoryImage.h"
#include "tests/display/SurfaceFixtures.h"

namespace {

using namespace surfacetest;
using Zest::Color;
using Zest::MemoryImage;
using Zest::NativeDisplay;
using Zest::Rect;
namespace draw = Zest::SurfaceDraw;
using draw::BltPath;

// True when each channel fills one of the three low bytes of a 32-bit pixel, in whatever order.
// CachedPixel needs this for its grey tint, where one factor is applied to whole bytes without
// asking which channel they hold.
bool ByteLayout(const plat::PixelFormat& f)
{
    auto isByte = [](uint32_t m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u; };
    return f.bitCount == 32 && isByte(f.redMask) && isByte(f.greenMask) && isByte(f.blueMask);
}

// --- the formulas, one pixel at a time ---------------------------------------------

// The cached alpha path's copy or blend of one NativeAlpha word s over d.
uint32_t CachedPixel(const plat::PixelFormat& f, uint32_t d, uint32_t s, const Color& color)
{
    // The top byte of the word is the alpha. Zero returns the destination whole, with any bits
    // outside its channels.
    const uint32_t A = s >> 24;
    if (A == 0)
        return d;
    const bool is16 = f.bitCount == 16;
    // The spread form moves the channels of a 16-bit pixel apart in 32 bits, so that one
    // multiplication scales all three without carries between them. A zero here sends the pixel to
    // the arithmetic by single channels.
    const uint32_t S5 = SpreadOf(f.greenMask);
    const bool white = color.IsWhite();
    const uint32_t tA = static_cast<uint32_t>(color.mAlpha);
    const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
    uint32_t t[3];
    // The tint's alpha is folded into its channels, rounding down: Color(90, 200, 30, 170) gives
    // 60, 133 and 20.
    for (int i = 0; i < 3; ++i)
        t[i] = static_cast<uint32_t>(color.mAlpha * comps[i] / 255);
    // Equal factors allow one multiplier for the whole pixel. The test is on the folded factors,
    // so Color(255, 255, 255, 0) is grey too, with a factor of 0.
    const bool grey = !white && t[0] == t[1] && t[1] == t[2] && (is16 ? S5 != 0 : ByteLayout(f));
    // Only a full source alpha under a full tint alpha drops the destination; anything less
    // blends.
    const bool copy = A == 255 && (white || tA == 255);
    std::vector<Chan> ch = Channels(f);
    if (white) {
        // A 32-bit copy keeps the alpha in the unused top byte, so the expected value has to carry
        // it as well.
        if (copy)
            return is16 ? (s & 0xFFFFu) : s;
        // Only the destination is scaled here and s is added as it is, so the formula takes s to
        // be multiplied by its alpha already.
        uint32_t keep = 256 - A;
        // The spread form has room for five bits of weight, so the lower three are dropped. Alpha
        // 200 keeps 56 of 256, a weight of 7 of 32, and a destination channel of 31 becomes 217 /
        // 32 = 6.
        if (is16 && S5 != 0)
            return (FoldPixel(((SpreadPixel(d, S5) * (keep >> 3)) >> 5) & S5) + (s & 0xFFFFu)) & 0xFFFFu;
        if (is16) {
            uint32_t out = s & 0xFFFFu;
            for (const Chan& c : ch)
                out += static_cast<uint32_t>((((d & c.m) * keep) >> 8) & c.m);
            return out & 0xFFFFu;
        }
        // Red and blue share one product and green has its own: the gap of a byte between the
        // outer two takes up their fractions, which the masks then cut off.
        return ((((d & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu) + s + ((((d & 0xFF00u) * keep) >> 8) & 0xFF00u);
    }
    // The destination's share follows both alphas. For a source alpha of 128 and a tint alpha of
    // 170, 128 x 170 / 255 = 85 and 171 of 256 remain. The tint Color(255, 255, 255, 0) leaves
    // 256, which returns the destination's channels unchanged.
    const uint32_t f8 = 256 - A * tA / 255;
    if (grey) {
        uint32_t g = t[0];
        if (is16) {
            // Both weights lose their low three bits before the sum. A grey factor of 200 becomes
            // 25 of 32, so a copied channel of 31 gives 775 / 32 = 24.
            uint32_t sum = SpreadPixel(s, S5) * (g >> 3) + (copy ? 0 : SpreadPixel(d, S5) * (f8 >> 3));
            return FoldPixel((sum >> 5) & S5) & 0xFFFFu;
        }
        if (copy)
            return (((g * (s & 0xFF00FFu)) >> 8) & 0xFF00FFu) | ((((s & 0xFF00u) * g) >> 8) & 0xFF00u);
        return ((((d & 0xFF00FFu) * f8 + (s & 0xFF00FFu) * g) >> 8) & 0xFF00FFu) |
               ((((d & 0xFF00u) * f8 + (s & 0xFF00u) * g) >> 8) & 0xFF00u);
    }
    uint64_t out = 0;
    // The channels come in the order red, green, blue, matching the factors in t. Each product is
    // cut back to its own mask before it is added, so no fraction reaches the neighbouring
    // channel. A factor of 255 still divides by 256, so a full 8-bit channel copies as 254.
    for (int i = 0; i < 3; ++i) {
        if (copy)
            out += (((s & ch[i].m) * t[i]) >> 8) & ch[i].m;
        else
            out += (((d & ch[i].m) * f8 + (s & ch[i].m) * t[i]) >> 8) & ch[i].m;
    }
    return static_cast<uint32_t>(out) & ValueMask(f);
}

// Chooses between writing and leaving, never blending. Without the key a pixel of zero alpha is
// written like any other, so keyed has to agree with the image's own flag.
uint32_t OpaquePixel(const plat::PixelFormat& f, uint32_t d, uint32_t s, bool keyed)
{
    if (keyed && (s >> 24) == 0)
        return d;
    return s & ValueMask(f);
}

// Works from the ARGB pixel p instead of a native word, converting and blending in one step. The
// 5-6-5, 5-5-5 and 32-bit layouts in the usual order have formulas of their own, and the rest go
// by their masks.
uint32_t VolatilePixel(const plat::PixelFormat& f, uint32_t d, uint32_t p)
{
    const bool rgbOrder = f.blueMask < f.greenMask && f.greenMask < f.redMask;
    const uint32_t A = p >> 24;
    if (f.bitCount == 16 && rgbOrder && f.greenMask == 0x07E0u) {
        uint32_t b = SpreadPixel(d, 0x07E0F81Fu);
        // Places p directly in the spread form: green goes to bits 21 to 26, blue to bits 0 to 4
        // and red to bits 11 to 15.
        uint32_t x = ((p & 0xFC00u) << 11) | ((p >> 3) & 0x1Fu) | ((p >> 8) & 0xF800u);
        // The weight is the top five bits of the alpha, at most 31 of 32, so even an opaque pixel
        // does not quite replace the destination: white on black gives 30, 61 and 30. Where x is
        // below b the difference wraps around, which unsigned arithmetic allows, and the mask
        // removes what spills over.
        b = (b + (((p >> 27) * (x - b)) >> 5)) & 0x07E0F81Fu;
        return FoldPixel(b) & 0xFFFFu;
    }
    if (f.bitCount == 16 && rgbOrder && f.greenMask == 0x03E0u) {
        uint32_t b = SpreadPixel(d, 0x03E07C1Fu);
        // The same steps with a green of five bits: its top five bits land on bits 21 to 25, and
        // red lies one bit lower than in 5-6-5.
        uint32_t x = ((p >> 3) & 0x1Fu) | ((p >> 9) & 0x7C00u) | ((p & 0xF800u) << 10);
        b = (b + (((p >> 27) * (x - b)) >> 5)) & 0x03E07C1Fu;
        return FoldPixel(b) & 0xFFFFu;
    }
    if (f.bitCount == 32 && rgbOrder) {
        uint32_t out = 0;
        // The same interpolation with all eight bits of the alpha. Alpha 255 moves a channel from
        // 0 towards 255 only as far as 254, and the top byte comes out zero, as neither group
        // holds it.
        for (uint32_t g : {0xFF00u, 0xFF00FFu})
            out |= ((d & g) + ((((p & g) - (d & g)) * A) >> 8)) & g;
        return out;
    }
    const uint32_t c[3] = {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
    std::vector<Chan> ch = Channels(f);
    uint64_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // The mask stands for a channel's full value, so an 8-bit component times the mask is
        // already in place. It is widened to 64 bits because such a product does not fit 32 for
        // the higher channels.
        uint64_t m = ch[i].m;
        // The two depths round at different points. For a component of 200 and alpha 100 the
        // product is 20000: the 32-bit form divides first and goes on with 78, while the 16-bit
        // form multiplies by the mask before dividing and keeps the fraction.
        if (f.bitCount == 16)
            out += (((d & m) * (256 - A) + (c[i] * A * m) / 256 + m / 2) >> 8) & m;
        else
            out += (((d & m) * (256 - A) + m * ((c[i] * A) / 256) + m / 2) >> 8) & m;
    }
    return static_cast<uint32_t>(out) & ValueMask(f);
}

uint32_t AddedPixel(const plat::PixelFormat& f, uint32_t d, uint32_t s, const Color& color)
{
    // A black source must return the destination untouched, not merely add zero: the sum below is
    // rebuilt from the three channels and would lose a 32-bit pixel's top byte.
    if ((s & 0xFFFFFFu) == 0)
        return d;
    const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
    uint64_t out = 0;
    std::vector<Chan> ch = Channels(f);
    for (int i = 0; i < 3; ++i) {
        // The source's alpha takes no part; only the tint scales what is added. In a 5-bit channel
        // 20 on 20 under white is 40 and stops at 31, while a factor of 128 adds 10 and gives 30.
        uint64_t t = static_cast<uint64_t>(color.mAlpha * comps[i] / 255);
        uint64_t sum = color.IsWhite() ? ((d & ch[i].m) + (s & ch[i].m)) >> ch[i].sh
                                       : ((d & ch[i].m) >> ch[i].sh) + t * ((s & ch[i].m) >> ch[i].sh) / 256;
        out |= Clamp(sum, ch[i].n) << ch[i].sh;
    }
    return static_cast<uint32_t>(out);
}

// Applies op to every destination pixel the blit covers: source pixel
// (sr.x + i, sr.y + j) lands on (x + i, y + j), or mirrored on
// (x + sr.width - 1 - i, y + j); pixels outside either image are skipped.
template <class Op>
std::vector<uint32_t> Expected(const TestSurface& s, const std::vector<uint32_t>& before, int32_t srcWidth,
                               int32_t srcHeight, int32_t x, int32_t y, const Rect& sr, bool mirror, Op op)
{
    // Starts from the old pixels, so whatever the blit must not touch is checked along with the
    // rest. One blit reaches a destination pixel at most once, so op always receives its old
    // value.
    std::vector<uint32_t> out = before;
    for (int32_t j = 0; j < sr.mHeight; ++j)
        for (int32_t i = 0; i < sr.mWidth; ++i) {
            int32_t sx = sr.mX + i, sy = sr.mY + j;
            // The mirrored place is counted from the full width of the rectangle, even where part
            // of it lies outside the image. Clipping drops pixels but never shifts the remaining
            // ones.
            int32_t dx = mirror ? x + sr.mWidth - 1 - i : x + i, dy = y + j;
            if (sx < 0 || sy < 0 || sx >= srcWidth || sy >= srcHeight || dx < 0 || dy < 0 || dx >= s.Width() ||
                dy >= s.Height())
                continue;
            uint32_t& d = out[static_cast<size_t>(dy * s.Width() + dx)];
            d = op(d, static_cast<size_t>(sy * srcWidth + sx));
        }
    return out;
}

// A source with at most 40 distinct colours, so that it can be palettized.
std::vector<uint32_t> FewColours(std::mt19937& rng, int32_t width, int32_t height)
{
    // The picture of 8 x 5 pixels serves as the palette and sets the limit of 40.
    std::vector<uint32_t> palette = RandomPicture(rng, 8, 5, true, true);
    std::vector<uint32_t> p(static_cast<size_t>(width * height));
    size_t i = 0;
    while (i < p.size()) {
        uint32_t v = palette[rng() % palette.size()];
        // Repeats each colour one to nine times, running on over the ends of rows, so the blits
        // meet runs as well as single pixels. The second condition cuts the last run at the end of
        // the picture.
        for (size_t k = 1 + rng() % 9; k > 0 && i < p.size(); --k)
            p[i++] = v;
    }
    return p;
}

// Failure messages print the kind as its number, counted from 0 in this order. A new kind also
// needs an entry in the test's list and a case in its switch.
enum class BltKind { kCached, kMirror, kOpaque, kVolatile, kAdditive, kAdditiveMirror };

// Taken in turn by the round number, so the 24 rounds of a tinted kind use each of the six four
// times.
const Color kColours[] = {
    Color::White,
    Color(255, 255, 255, 128),   // grey tint
    Color(200, 200, 200, 255),   // grey tint, opaque
    Color(255, 0, 0, 255),       // one channel
    Color(90, 200, 30, 170),     // channels, translucent
    Color(255, 255, 255, 0),     // transparent
};

// Computes each result pixel by pixel with the functions above and compares the whole surface, not
// just the covered part. All cases draw from one generator with a fixed seed, so a failing round
// comes back on the next run, but an added or removed draw changes every case after it.
TEST(SurfaceBlt, EveryPathFollowsItsFormulasInEveryLayout)
{
    std::mt19937 rng(2024);
    const BltKind kinds[] = {BltKind::kCached, BltKind::kMirror, BltKind::kOpaque, BltKind::kVolatile, BltKind::kAdditive,
                          BltKind::kAdditiveMirror};
    for (const Format& f : AllFormats()) {
        NativeDisplay display = DisplayFor(f.mFormat);
        for (BltKind kind : kinds)
            for (int round = 0; round < 24; ++round) {
                // Images are 5 to 44 pixels wide and 2 to 10 high, so some are wider than the 37
                // columns of the surface.
                const int32_t sw = 5 + static_cast<int32_t>(rng() % 40), sh = 2 + static_cast<int32_t>(rng() % 9);
                const bool palette = round % 4 == 3;
                const bool opaqueOnly = kind == BltKind::kOpaque;
                std::vector<uint32_t> argb = palette ? FewColours(rng, sw, sh)
                                                     : RandomPicture(rng, sw, sh, !opaqueOnly, round % 3 != 0);
                // The opaque copy knows only written and left out, so partial alphas are made full
                // before the image is built: 0x40112233 becomes 0xFF112233, and a pixel of alpha 0
                // stays as it is.
                if (opaqueOnly)
                    for (uint32_t& p : argb)
                        p = (p >> 24) != 0 ? (p | 0xFF000000u) : p;
                auto image = MakeImage(sw, sh, argb);
                if (palette) {
                    ASSERT_TRUE(image->Palletize());
                }
                image->UpdateAlphaFlags();
                // The formulas for the opaque and the volatile path have no tint, so these two
                // kinds run with white only.
                const Color color = kind == BltKind::kOpaque || kind == BltKind::kVolatile
                                        ? Color::White
                                        : kColours[static_cast<size_t>(round) % std::size(kColours)];

                TestSurface s(f.mFormat, 37, 14);
                s.FillRandom(rng);
                std::vector<uint32_t> before = s.Snapshot();
                // Positions and rectangles that reach past both images now and then.
                const int32_t x = static_cast<int32_t>(rng() % 50) - 10, y = static_cast<int32_t>(rng() % 18) - 4;
                Rect sr(static_cast<int32_t>(rng() % 6) - 2, static_cast<int32_t>(rng() % 3) - 1, sw, sh);
                // Every second round stays inside the image. With the smallest image, 5 x 2, the
                // rectangle is still 3 x 1 and so never empty.
                if (round % 2 == 0)
                    sr = Rect(1, 0, sw - 2, sh - 1);

                // Converted one by one from the original pixels, so the expectation does not
                // depend on how the image stores them, with a palette or without. The volatile
                // case reads argb instead.
                std::vector<uint32_t> native(argb.size());
                for (size_t i = 0; i < argb.size(); ++i)
                    native[i] = Zest::ARGBToNative(argb[i], display);
                bool mirror = kind == BltKind::kMirror || kind == BltKind::kAdditiveMirror;
                std::vector<uint32_t> expected;
                switch (kind) {
                case BltKind::kCached:
                case BltKind::kMirror:
                    expected = Expected(s, before, sw, sh, x, y, sr, mirror, [&](uint32_t d, size_t i) {
                        return CachedPixel(f.mFormat, d, native[i], color);
                    });
                    if (mirror)
                        draw::NormalBltMirror(s.Pixels(), display, *image, x, y, sr, color);
                    else
                        draw::NormalBlt(s.Pixels(), display, *image, x, y, sr, color, BltPath::kCachedAlpha);
                    break;
                case BltKind::kOpaque: {
                    const bool keyed = image->mHasTrans;
                    expected = Expected(s, before, sw, sh, x, y, sr, false, [&](uint32_t d, size_t i) {
                        return OpaquePixel(f.mFormat, d, native[i], keyed);
                    });
                    draw::NormalBlt(s.Pixels(), display, *image, x, y, sr, color, BltPath::kOpaque);
                    break;
                }
                case BltKind::kVolatile:
                    expected = Expected(s, before, sw, sh, x, y, sr, false, [&](uint32_t d, size_t i) {
                        return VolatilePixel(f.mFormat, d, argb[i]);
                    });
                    draw::NormalBlt(s.Pixels(), display, *image, x, y, sr, color, BltPath::kVolatile);
                    break;
                case BltKind::kAdditive:
                case BltKind::kAdditiveMirror:
                    expected = Expected(s, before, sw, sh, x, y, sr, mirror, [&](uint32_t d, size_t i) {
                        return AddedPixel(f.mFormat, d, native[i], color);
                    });
                    if (mirror)
                        draw::AdditiveBltMirror(s.Pixels(), display, *image, x, y, sr, color);
                    else
                        draw::AdditiveBlt(s.Pixels(), display, *image, x, y, sr, color);
                    break;
                }
                std::vector<uint32_t> got = s.Snapshot();
                // The 37 in the message is the width of the surface s and has to change with it,
                // or the reported column and row are wrong.
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(got[i], expected[i])
                        << f.mName << " kind " << static_cast<int>(kind) << " round " << round << " pixel "
                        << i % 37 << "," << i / 37 << " colour " << color.mRed << "," << color.mGreen << ","
                        << color.mBlue << "," << color.mAlpha << (palette ? " palette" : "");
            }
    }
}

// Spells out the grey formula with its numbers instead of calling CachedPixel. The tint's factor
// is 128 and the destination keeps 256 - 128 = 128, so after dropping three bits both weigh 16 of
// 32.
TEST(SurfaceBlt, GreyTintOn565MixesEvenly)
{
    NativeDisplay display = DisplayFor(plat::kFormatR5G6B5);
    const uint32_t argb[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF808080u};
    auto image = MakeImage(5, 1, std::vector<uint32_t>(std::begin(argb), std::end(argb)));
    TestSurface s(plat::kFormatR5G6B5, 5, 1);
    const uint32_t dest[] = {0x001Fu, 0xF800u, 0x07E0u, 0x0000u, 0xFFFFu};
    for (int i = 0; i < 5; ++i)
        s.Set(i, 0, dest[i]);
    Color half(255, 255, 255, 128);
    EXPECT_EQ(draw::ChooseNormalBltPath(*image, half, {}), BltPath::kCachedAlpha);
    draw::NormalBlt(s.Pixels(), display, *image, 0, 0, Rect(0, 0, 5, 1), half, BltPath::kCachedAlpha);
    for (int i = 0; i < 5; ++i) {
        uint32_t n = Zest::ARGBToNative(argb[i], display) & 0xFFFFu;
        uint32_t sum = SpreadPixel(n, 0x07E0F81Fu) * 16 + SpreadPixel(dest[i], 0x07E0F81Fu) * 16;
        EXPECT_EQ(s.Get(i, 0), FoldPixel((sum >> 5) & 0x07E0F81Fu)) << i;
    }
    // Red on blue: half of each.
    EXPECT_EQ(s.Get(0, 0), (15u << 11) | 15u);
}

// Blits the same image onto a black and a random surface: equal results mean that nothing of the
// destination came through, not even in the channels the tint sets to zero.
TEST(SurfaceBlt, OneChannelTintWritesWithoutReadingTheDestination)
{
    for (const Format& f : kFormats) {
        NativeDisplay display = DisplayFor(f.mFormat);
        std::mt19937 rng(8);
        std::vector<uint32_t> argb = RandomPicture(rng, 16, 3, false, false);
        auto image = MakeImage(16, 3, argb);
        TestSurface a(f.mFormat, 16, 3), b(f.mFormat, 16, 3);
        a.FillWith(0);
        b.FillRandom(rng);
        for (TestSurface* s : {&a, &b})
            draw::NormalBlt(s->Pixels(), display, *image, 0, 0, Rect(0, 0, 16, 3), Color(255, 0, 0, 255),
                            BltPath::kCachedAlpha);
        EXPECT_EQ(a.Snapshot(), b.Snapshot()) << f.mName;
        for (int x = 0; x < 16; ++x) {
            uint32_t n = Zest::ARGBToNative(argb[static_cast<size_t>(x)], display);
            // The factor 255 is divided by 256, so a full 5-bit red of 31 arrives as 30. Green and
            // blue have a factor of 0 and must be missing.
            EXPECT_EQ(a.Get(x, 0), ((n & f.mFormat.redMask) * 255 >> 8) & f.mFormat.redMask) << f.mName;
        }
    }
}

// The source is black, so it adds nothing and the result is exactly the destination's share: 256 -
// 128 = 128, or 16 of 32.
TEST(SurfaceBlt, HalfTransparentPixelKeepsSixteenThirtySecondsOn565)
{
    NativeDisplay display = DisplayFor(plat::kFormatR5G6B5);
    auto image = MakeImage(1, 1, {0x80000000u});
    TestSurface s(plat::kFormatR5G6B5, 1, 1);
    s.Set(0, 0, 0xFFFFu);
    draw::NormalBlt(s.Pixels(), display, *image, 0, 0, Rect(0, 0, 1, 1), Color::White, BltPath::kCachedAlpha);
    // 31 x 16 / 32 = 15 and 63 x 16 / 32 = 31.
    EXPECT_EQ(s.Get(0, 0), (15u << 11) | (31u << 5) | 15u);
}

TEST(SurfaceBlt, TransparentRowsAndBlackAdditiveRunsLeaveTheDestination)
{
    for (const Format& f : kFormats) {
        NativeDisplay display = DisplayFor(f.mFormat);
        // 600 transparent pixels: runs of 255, 255 and 90.
        std::vector<uint32_t> argb(600, 0x00FFFFFFu);
        // Black with full alpha, so that the additive blits have to skip it for its colour and not
        // for being transparent.
        std::vector<uint32_t> black(600, 0xFF000000u);
        auto clear = MakeImage(600, 1, argb);
        auto dark = MakeImage(600, 1, black);
        TestSurface s(f.mFormat, 600, 1);
        std::mt19937 rng(1);
        s.FillRandom(rng);
        // One snapshot serves all five blits, since none of them may change a pixel.
        std::vector<uint32_t> before = s.Snapshot();
        draw::NormalBlt(s.Pixels(), display, *clear, 0, 0, Rect(0, 0, 600, 1), Color(10, 20, 30, 40),
                        BltPath::kCachedAlpha);
        draw::NormalBltMirror(s.Pixels(), display, *clear, 0, 0, Rect(0, 0, 600, 1), Color::White);
        draw::NormalBlt(s.Pixels(), display, *clear, 0, 0, Rect(0, 0, 600, 1), Color::White, BltPath::kOpaque);
        // Black adds nothing and is not even written: a 32-bit pixel keeps
        // its unused top byte.
        draw::AdditiveBlt(s.Pixels(), display, *dark, 0, 0, Rect(0, 0, 600, 1), Color::White);
        draw::AdditiveBltMirror(s.Pixels(), display, *dark, 0, 0, Rect(0, 0, 600, 1), Color(1, 2, 3, 4));
        EXPECT_EQ(s.Snapshot(), before) << f.mName;
    }
}

// Without the limit on each channel the sum would carry into the next one: in 5-6-5 the doubled
// values are 62, 126 and 62 and have to stop at 31, 63 and 31.
TEST(SurfaceBlt, AdditiveWhiteOnWhiteStaysWhite)
{
    for (const Format& f : kFormats) {
        NativeDisplay display = DisplayFor(f.mFormat);
        auto white = MakeImage(3, 2, std::vector<uint32_t>(6, 0xFFFFFFFFu));
        TestSurface s(f.mFormat, 3, 2);
        uint32_t full = f.mFormat.redMask | f.mFormat.greenMask | f.mFormat.blueMask;
        s.FillWith(full);
        draw::AdditiveBlt(s.Pixels(), display, *white, 0, 0, Rect(0, 0, 3, 2), Color::White);
        for (uint32_t v : s.Snapshot())
            EXPECT_EQ(v, full) << f.mName;
    }
}

TEST(SurfaceBlt, TransparentPixelsAreAKeyForTheOpaqueCopy)
{
    for (const Format& f : kFormats) {
        NativeDisplay display = DisplayFor(f.mFormat);
        // The two transparent pixels differ in colour, white and black, to show that the alpha
        // makes the key and not the colour.
        auto image = MakeImage(4, 1, {0xFF102030u, 0x00FFFFFFu, 0xFFFFFFFFu, 0x00000000u});
        EXPECT_EQ(draw::ChooseNormalBltPath(*image, Color::White, {}), BltPath::kOpaque);
        TestSurface s(f.mFormat, 4, 1);
        // The value fits into 16 bits, so it can be read back unchanged at either depth.
        s.FillWith(0x1234u);
        draw::NormalBlt(s.Pixels(), display, *image, 0, 0, Rect(0, 0, 4, 1), Color::White, BltPath::kOpaque);
        EXPECT_EQ(s.Get(0, 0), Zest::ARGBToNative(0xFF102030u, display) & ValueMask(f.mFormat)) << f.mName;
        EXPECT_EQ(s.Get(1, 0), 0x1234u) << f.mName;
        EXPECT_EQ(s.Get(2, 0), Zest::ARGBToNative(0xFFFFFFFFu, display) & ValueMask(f.mFormat)) << f.mName;
        EXPECT_EQ(s.Get(3, 0), 0x1234u) << f.mName;
    }
}

TEST(SurfaceBlt, PathsAreChosenByTheImageTheTintAndTheDestination)
{
    auto opaque = MakeImage(2, 1, {0xFF000000u, 0xFF112233u});
    auto keyed = MakeImage(2, 1, {0x00000000u, 0xFF112233u});
    auto translucent = MakeImage(2, 1, {0x80000000u, 0xFF112233u});
    // Has the same pixels as translucent and differs only in being volatile, so a different path
    // for the two comes from that flag alone.
    auto shifting = MakeImage(2, 1, {0x80000000u, 0xFF112233u});
    shifting->SetVolatile(true);
    const Color tint(255, 255, 255, 100);
    using F = draw::BltFacts;
    // The flags of the facts are given by position, so a changed member order in BltFacts would
    // quietly change what the rows test. Neighbouring rows mostly differ in one input, which shows
    // what that input decides.
    const struct {
        MemoryImage* image;
        Color color;
        F facts;
        BltPath expected;
    } cases[] = {
        {opaque.get(), Color::White, F{}, BltPath::kOpaque},
        {keyed.get(), Color::White, F{}, BltPath::kOpaque},
        {opaque.get(), Color::White, F{true, false, false, false}, BltPath::kHardware},
        {keyed.get(), Color::White, F{true, false, false, false}, BltPath::kHardware},
        // A system-memory destination copies a video-memory source in software.
        {opaque.get(), Color::White, F{true, true, false, false}, BltPath::kOpaque},
        {opaque.get(), Color::White, F{true, true, true, false}, BltPath::kHardware},
        {opaque.get(), tint, F{true, false, false, false}, BltPath::kCachedAlpha},
        {translucent.get(), Color::White, F{true, false, false, false}, BltPath::kCachedAlpha},
        {shifting.get(), Color::White, F{}, BltPath::kVolatile},
        {shifting.get(), tint, F{}, BltPath::kCachedAlpha},
        {shifting.get(), Color::White, F{true, false, false, false}, BltPath::kCachedAlpha},
        // On the screen in video memory only the surface copy draws.
        {shifting.get(), Color::White, F{false, false, false, true}, BltPath::kNone},
        {translucent.get(), Color::White, F{false, false, false, true}, BltPath::kNone},
        {opaque.get(), Color::White, F{true, false, false, true}, BltPath::kHardware},
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(draw::ChooseNormalBltPath(*c.image, c.color, c.facts), c.expected) << "case " << i++;
}

// The display is 5-5-5 and the surface 5-6-5. The surface is never filled, so the test counts on a
// new one being zero; the grey source is not zero in either layout, so a stray write would show.
TEST(SurfaceBlt, ADisplayOfAnotherLayoutDrawsNothing)
{
    NativeDisplay other = DisplayFor(plat::kFormatX1R5G5B5);
    auto image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFF808080u));
    TestSurface s(plat::kFormatR5G6B5, 2, 2);
    draw::NormalBlt(s.Pixels(), other, *image, 0, 0, Rect(0, 0, 2, 2), Color::White, BltPath::kOpaque);
    draw::NormalBltMirror(s.Pixels(), other, *image, 0, 0, Rect(0, 0, 2, 2), Color::White);
    draw::AdditiveBlt(s.Pixels(), other, *image, 0, 0, Rect(0, 0, 2, 2), Color::White);
    for (uint32_t v : s.Snapshot())
        EXPECT_EQ(v, 0u);
}

TEST(SurfaceBlt, MirroredBlitsRunRightToLeft)
{
    NativeDisplay display = DisplayFor(plat::kFormatX8R8G8B8);
    auto image = MakeImage(3, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
    TestSurface s(plat::kFormatX8R8G8B8, 5, 2);
    // Starting at column 1 with a width of 3, the first source pixel lands on 1 + 3 - 1 - 0 = 3
    // and the last on 1.
    draw::NormalBltMirror(s.Pixels(), display, *image, 1, 0, Rect(0, 0, 3, 1), Color::White);
    draw::AdditiveBltMirror(s.Pixels(), display, *image, 1, 1, Rect(0, 0, 3, 1), Color::White);
    for (int row = 0; row < 2; ++row) {
        // The top byte is left out because the two rows differ there: the normal copy brings the
        // source's alpha along and the additive one does not. Columns 0 and 4 lie outside the blit
        // and are compared whole.
        EXPECT_EQ(s.Get(1, row) & 0xFFFFFFu, 0x0000FFu) << row;
        EXPECT_EQ(s.Get(2, row) & 0xFFFFFFu, 0x00FF00u) << row;
        EXPECT_EQ(s.Get(3, row) & 0xFFFFFFu, 0xFF0000u) << row;
        EXPECT_EQ(s.Get(0, row), 0u);
        EXPECT_EQ(s.Get(4, row), 0u);
    }
}

} // namespace
