// The rotated (and float-positioned) blit and the nearest-neighbour stretch
// on locked surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "display/surface/SurfaceDraw.h"
#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"
#include "tests/display/SurfaceFixtures.h"

namespace {

using namespace surfacetest;
using Zest::Color;
using Zest::NativeDisplay;
using Zest::Rect;
using Zest::RectD;
using Zest::pixel::TruncInt;
namespace draw = Zest::SurfaceDraw;

// Few enough distinct values for a palette: three alphas, four levels a
// channel.
void Quantise(std::vector<uint32_t>& argb)
{
    // Three alphas times four levels in each of three channels make at most 3 * 64 = 192 distinct
    // values, which fits a 256-entry palette. For example 0x40FF8123 becomes 0x80C08000.
    for (uint32_t& p : argb) {
        uint32_t a = p >> 24;
        p = (a == 0 ? 0u : a == 255 ? 0xFF000000u : 0x80000000u) | (p & 0xC0C0C0u);
    }
}

// --- the rotated blit, one pixel at a time -----------------------------------------

struct Rotation {
    // Where the unrotated picture's top left corner would land on the surface. Fractions are
    // allowed and shift the sampling.
    float x = 0, y = 0;
    // The part of the picture to draw, in texels. ExpectedRotation indexes the picture with it
    // unchecked, so for that use it must lie inside the picture.
    Rect srcRect;
    Rect clip;
    Color color = Color::White;
    // 0 blends by alpha; RotatedPixel treats every other value as additive.
    int32_t mode = 0;
    // Radians, as it goes straight into std::cos and std::sin.
    double angle = 0;
    // The centre of rotation, measured from the corner at x, y and not from the surface's origin.
    float cx = 0, cy = 0;
};

// A negative count shifts left instead, so that counts such as 16 - n stay defined for any channel
// width n.
uint64_t ShiftR(uint64_t v, int32_t n)
{
    return n >= 0 ? v >> n : v << -n;
}

// The stretch's narrowing rule, written out a second way: the first and last
// pixels of a row whose samples and their right and lower neighbours stay
// inside the rectangle.
bool Narrow(int64_t start, int64_t step, int64_t size, bool isV, int64_t& first, int64_t& last)
{
    // Positions are 16.16 fixed point. The range is narrowed in place with max and min, so calling
    // this for u and then for v leaves the pixels that satisfy both axes.
    if (step < 0) {
        // Sampling moves towards 0 here, so a row that starts below 0 can never enter the
        // rectangle.
        if ((start >> 16) < 0)
            return false;
        // With size 10, start 10.0 and step -1.0 this gives 0x27FFF / 0x10000 = 2: the first
        // sample is texel 8, whose neighbour 9 is the last one inside.
        first = std::max(first, ((size << 16) - start - 0x27FFF) / step);
        // The axes end differently. From 9.0 with step -1.0, v runs 9 pixels down to texel 0,
        // while u stops after 8, at texel 1, because its sample may not fall below 0x7FFF.
        last = std::min(last, isV ? -(start / step) : (0x7FFF - start) / step);
    } else if (step > 0) {
        if ((start >> 16) >= size - 1)
            return false;
        // A row starting exactly on texel 0 loses its first pixel: start 0 and step 1.0 give first
        // = 1. A start of 0.5 gives 0 and keeps it.
        first = std::max(first, (0x10000 - start) / step);
        // With size 10, start 0 and step 1.0 this is 0x88001 / 0x10000 = 8, so the right or lower
        // neighbour is texel 9, the last one.
        last = std::min(last, ((size << 16) - start - 0x17FFF) / step);
    } else if (start < 0 || start >= (size << 16) - 0x10000) {
        // With no step the whole row shares one position, so it is kept or dropped as a whole. The
        // last texel has no neighbour and is dropped.
        return false;
    }
    return true;
}

// The four texels p come in the order top left, top right, bottom left, bottom right. They are
// weighted by the fractions of u and v, and the result is blended over, or added to, the
// destination value d.
uint32_t RotatedPixel(const plat::PixelFormat& f, uint32_t d, const uint32_t p[4], uint32_t u, uint32_t v,
                      const Rotation& r)
{
    const bool additive = r.mode != 0;
    const bool white = r.color.IsWhite();
    // The fractions are forced odd, so they run from 1 to 0xFFFF. A fraction of 0 would make the
    // product 0x10000 * 0x10000, which overflows 32 bits to 0 and would lose the texel.
    uint32_t fu = (u & 0xFFFEu) + 1, fv = (v & 0xFFFEu) + 1;
    uint32_t w[4] = {((0x10000u - fu) * (0x10000u - fv)) >> 16, (fu * (0x10000u - fv)) >> 16,
                     ((0x10000u - fu) * fv) >> 16, (fu * fv) >> 16};
    uint32_t a[4], total = 0;
    for (int i = 0; i < 4; ++i) {
        // The bilinear weight times the texel's alpha. An opaque texel hit exactly has w = 0xFFFE,
        // and 0xFFFE * 255 >> 16 = 254, not 255.
        a[i] = (w[i] * (p[i] >> 24)) >> 16;
        // A tint alpha of 255 still takes a little off: 254 * 255 >> 8 = 253. The additive case
        // leaves the tint's alpha for later, where it is multiplied into the tint's components.
        if (!additive && !white)
            a[i] = (a[i] * static_cast<uint32_t>(r.color.mAlpha)) >> 8;
        total += a[i];
    }
    // The destination's share. The bilinear weights add up to at most 0x10000, so total is at most
    // 255 and k lies in 1 to 256; 256 means the destination is kept in full.
    uint32_t k = 256 - total;
    // Sums of red, green and blue, each texel scaled by its own alpha weight. They stay below
    // 0x10000, so the upper 8 of 16 bits are the blended channel.
    uint64_t S[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            S[c] += ((p[i] >> (16 - 8 * c)) & 0xFFu) * a[i];
    std::vector<Chan> ch = Channels(f);
    const bool rgbOrder = f.blueMask < f.greenMask && f.greenMask < f.redMask;
    const int32_t comps[3] = {r.color.mRed, r.color.mGreen, r.color.mBlue};
    uint64_t out = 0;
    if (additive) {
        for (int c = 0; c < 3; ++c) {
            uint64_t t = static_cast<uint64_t>(comps[c] * r.color.mAlpha / 255);
            int32_t n = ch[c].n;
            // The order of shift and multiply differs by channel and shows in the result. For an
            // opaque white texel, S = 64770, in 5-bit channels with t = 255, red is cut to 31
            // first and gives 31 * 255 >> 8 = 30, while green and blue multiply first and give 31.
            uint64_t add = c == 0 ? (ShiftR(S[0] << 16, 32 - n) * t) >> 8
                           : c == 1 ? ShiftR((S[1] << 8) * t, 32 - n)
                                    : ShiftR(S[2] * t, 24 - n);
            // The sum saturates instead of carrying into the next channel. The pixel is rebuilt
            // from its three channels alone, so unused bits come out 0.
            out |= Clamp(add + ((d & ch[c].m) >> ch[c].sh), n) << ch[c].sh;
        }
        return static_cast<uint32_t>(out);
    }
    uint32_t colour = static_cast<uint32_t>((S[0] >> 8) << 16 | (S[1] >> 8) << 8 | (S[2] >> 8));
    // The two common 16-bit layouts blend all channels with one multiply: green is moved to the
    // upper half word, which leaves room above each field for the product.
    if (white && f.bitCount == 16 && rgbOrder && (f.greenMask == 0x07E0u || f.greenMask == 0x03E0u)) {
        const bool is565 = f.greenMask == 0x07E0u;
        uint32_t spread = SpreadOf(f.greenMask);
        // The weight is cut to 5 bits here, so the k = 2 left by an opaque texel becomes 0 and
        // nothing of the destination remains, unlike in 32 bits. k = 256 becomes 32 and keeps the
        // destination exactly.
        uint32_t e = ((SpreadPixel(d, spread) * (k >> 3)) >> 5) & spread;
        // The top bits of each 8-bit channel are moved to their spread places. Adding cannot carry
        // between fields, because the two shares together never exceed the full weight of 256.
        if (is565)
            e += ((colour & 0xFC00u) << 11) + ((colour >> 8) & 0xF800u) + ((colour >> 3) & 0x1Fu);
        else
            e += ((colour & 0xF800u) << 10) + ((colour >> 9) & 0x7C00u) + ((colour >> 3) & 0x1Fu);
        return FoldPixel(e) & 0xFFFFu;
    }
    // Red and blue share one multiply, green has its own. The destination's top byte is masked
    // away, so the result has 0 there.
    if (white && f.bitCount == 32 && rgbOrder)
        return colour + ((((d & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) + ((((d & 0xFF00u) * k) >> 8) & 0xFF00u);
    // Any other layout or tint goes channel by channel, through the masks.
    for (int c = 0; c < 3; ++c) {
        int32_t n = ch[c].n;
        uint64_t term;
        if (white) {
            term = c == 0 ? ShiftR(S[0] << 16, 32 - n) : c == 1 ? ShiftR(S[1] << 8, 24 - n) : ShiftR(S[2], 16 - n);
        } else {
            // One is added so that a component of 255 multiplies by 256 and changes nothing.
            uint64_t t = static_cast<uint64_t>(comps[c]) + 1;
            // Red and green keep the sum's low bits through the tint, blue drops them first. With
            // S = 511 and a component of 128, an 8-bit red gives 511 * 129 >> 16 = 1 but blue
            // gives 1 * 129 >> 8 = 0.
            term = c == 0   ? ShiftR(((S[0] << 16) >> 8) * t, 32 - n)
                   : c == 1 ? ShiftR(((S[1] << 8) >> 8) * t, 24 - n)
                            : ShiftR((S[2] >> 8) * t, 16 - n);
        }
        out |= (term << ch[c].sh) + ((((d & ch[c].m) * k) >> 8) & ch[c].m);
    }
    return static_cast<uint32_t>(out) & ValueMask(f);
}

// Starts from the surface's present pixels, so it has to be called before the blit under test
// draws on that surface.
std::vector<uint32_t> ExpectedRotation(const TestSurface& s, const plat::PixelFormat& f,
                                       const std::vector<uint32_t>& argb, int32_t srcWidth, const Rotation& r)
{
    std::vector<uint32_t> out = s.Snapshot();
    RectD box;
    if (!Zest::GetRotatedDestRect(r.clip, r.srcRect, r.x, r.y, r.angle, r.cx, r.cy, box))
        return out;
    // Going one pixel right on the surface moves the sample by cos in u and by sin in v, both in
    // 16.16.
    int64_t cosF = TruncInt(std::cos(r.angle) * 65536), sinF = TruncInt(std::sin(r.angle) * 65536);
    int64_t destX = TruncInt(box.mX), destY = TruncInt(box.mY);
    for (int64_t j = 0; j < box.mHeight; ++j) {
        int64_t Y = destY + j;
        // The offset from the centre of rotation is narrowed to float before it is used. The
        // comparison is exact, so even this rounding counts.
        float dx = static_cast<float>(static_cast<double>(destX) - r.cx - r.x);
        float dy = static_cast<float>(static_cast<double>(Y) - r.cy - r.y);
        // The surface position is turned back into the picture. With angle 0 this reduces to destX
        // - x, so x = 2.5 and destX = 2 start the row at -0.5.
        int64_t uRow = TruncInt((dx * std::cos(r.angle) - dy * std::sin(r.angle) + r.cx) * 65536);
        int64_t vRow = TruncInt((dx * std::sin(r.angle) + dy * std::cos(r.angle) + r.cy) * 65536);
        int64_t first = 0, last = TruncInt(box.mWidth - 1);
        if (!Narrow(uRow, cosF, r.srcRect.mWidth, false, first, last) ||
            !Narrow(vRow, sinF, r.srcRect.mHeight, true, first, last))
            continue;
        for (int64_t i = first; i <= last; ++i) {
            int64_t X = destX + i;
            // The clip may be larger than the surface. The pixel is skipped but i still counts, so
            // later samples keep their place.
            if (X < 0 || Y < 0 || X >= s.Width() || Y >= s.Height())
                continue;
            int64_t u = uRow + i * cosF, v = vRow + i * sinF;
            // Narrow has kept u and v at least one texel short of the rectangle's far edges, which
            // is what allows reading the right and lower neighbours below.
            size_t ix = static_cast<size_t>((r.srcRect.mY + (v >> 16)) * srcWidth + r.srcRect.mX + (u >> 16));
            uint32_t p[4] = {argb[ix], argb[ix + 1], argb[ix + static_cast<size_t>(srcWidth)],
                             argb[ix + static_cast<size_t>(srcWidth) + 1]};
            uint32_t& d = out[static_cast<size_t>(Y * s.Width() + X)];
            d = RotatedPixel(f, d, p, static_cast<uint32_t>(u), static_cast<uint32_t>(v), r);
        }
    }
    return out;
}

// Uses the same destination box as ExpectedRotation, and likewise draws nothing when there is
// none.
void Rotate(TestSurface& s, Zest::MemoryImage& image, const Rotation& r)
{
    RectD box;
    if (!Zest::GetRotatedDestRect(r.clip, r.srcRect, r.x, r.y, r.angle, r.cx, r.cy, box))
        return;
    draw::BltRotated(s.Pixels(), image, r.x, r.y, r.srcRect, box, r.color, r.mode, r.angle, r.cx, r.cy);
}

TEST(SurfaceRotate, EveryWriterFollowsItsFormulasInEveryLayout)
{
    // The fixed seed makes each run draw the same cases, so a failing round can be repeated.
    std::mt19937 rng(77);
    const Color colours[] = {Color::White, Color(255, 255, 255, 128), Color(40, 200, 120, 255),
                             Color(250, 90, 10, 60), Color(255, 255, 255, 0)};
    for (const Format& f : AllFormats()) {
        for (int round = 0; round < 30; ++round) {
            const int32_t sw = 6 + static_cast<int32_t>(rng() % 20), sh = 6 + static_cast<int32_t>(rng() % 20);
            std::vector<uint32_t> argb = RandomPicture(rng, sw, sh, true, true);
            auto image = MakeImage(sw, sh, argb);
            bool palette = round % 5 == 4;
            if (palette) {
                // The expected pixels are computed from argb, so the reduced colours must replace
                // it there as well as in the image.
                Quantise(argb);
                image = MakeImage(sw, sh, argb);
                ASSERT_TRUE(image->Palletize());
            }
            TestSurface s(f.mFormat, 40, 32);
            s.FillRandom(rng);
            Rotation r;
            r.x = static_cast<float>(rng() % 400) / 10.0f - 8.0f;
            r.y = static_cast<float>(rng() % 300) / 10.0f - 6.0f;
            int32_t rx = static_cast<int32_t>(rng() % 3), ry = static_cast<int32_t>(rng() % 3);
            // The offset and size add up to at most sw and sh, and sizes are at least 2, so the
            // unchecked reads in ExpectedRotation stay in the picture.
            r.srcRect = Rect(rx, ry, sw - rx - static_cast<int32_t>(rng() % 3), sh - ry - static_cast<int32_t>(rng() % 3));
            // Inside the surface, the whole surface, or reaching past it.
            r.clip = round % 3 == 0 ? Rect(3, 2, 30, 25) : round % 3 == 1 ? Rect(0, 0, 40, 32) : Rect(-9, -7, 60, 50);
            r.color = colours[static_cast<size_t>(round) % std::size(colours)];
            r.mode = round % 4 == 1 ? 1 : round % 7 == 3 ? 3 : 0;
            // Every sixth round is unrotated, which makes the v step 0; the others spread over
            // nearly the full circle.
            r.angle = round % 6 == 0 ? 0.0 : (static_cast<double>(rng() % 6283) / 1000.0 - 3.1415);
            r.cx = static_cast<float>(r.srcRect.mWidth) / 2.0f;
            r.cy = static_cast<float>(r.srcRect.mHeight) / 2.0f;
            // Must come before the blit, as it reads the destination pixels that the blit
            // overwrites.
            std::vector<uint32_t> expected = ExpectedRotation(s, f.mFormat, argb, sw, r);
            Rotate(s, *image, r);
            std::vector<uint32_t> got = s.Snapshot();
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], expected[i]) << f.mName << " round " << round << " pixel " << i % 40 << ","
                                               << i / 40 << " angle " << r.angle << " mode " << r.mode
                                               << (palette ? " palette" : "");
        }
    }
}

TEST(SurfaceRotate, FloatBlitAtAnIntegerPositionDropsTheFirstColumnAndLastRowAndColumn)
{
    std::vector<uint32_t> argb(100);
    // The largest colour, 99 * 0x020305 = 0xC72AEF, stays within 24 bits, so every texel remains
    // opaque.
    for (int i = 0; i < 100; ++i)
        argb[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(i * 0x020305);
    auto image = MakeImage(10, 10, argb);
    TestSurface s(plat::kFormatR5G6B5, 16, 16);
    s.FillWith(0x0821u);  // not a value the source can give
    Rotation r;
    r.x = 3;
    r.y = 2;
    r.srcRect = Rect(0, 0, 10, 10);
    r.clip = Rect(0, 0, 16, 16);
    Rotate(s, *image, r);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Across, the samples kept are 1 to 8, hence columns 3 + 1 to 3 + 8. Down, v has no
            // step along a row, and only row 9, which has no lower neighbour, is dropped, hence 2
            // + 0 to 2 + 8.
            bool drawn = x >= 4 && x <= 11 && y >= 2 && y <= 10;
            EXPECT_EQ(s.Get(x, y) != 0x0821u, drawn) << x << "," << y;
        }
}

TEST(SurfaceRotate, OpaqueWhiteGives253OverBlackAnd254OverWhite)
{
    auto image = MakeImage(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    TestSurface s(plat::kFormatX8R8G8B8, 8, 2);
    for (int x = 0; x < 8; ++x)
        s.Set(x, 1, 0x00FFFFFFu);
    Rotation r;
    r.srcRect = Rect(0, 0, 4, 4);
    r.clip = Rect(0, 0, 8, 2);
    Rotate(s, *image, r);
    // Weight 254 for the texel, 2 kept of the destination.
    EXPECT_EQ(s.Get(1, 0), 0x00FDFDFDu);
    // The texel gives 255 * 254 >> 8 = 253 and the white destination adds 255 * 2 >> 8 = 1.
    EXPECT_EQ(s.Get(1, 1), 0x00FEFEFEu);
}

TEST(SurfaceRotate, TransparentSourceLeavesTheDestination)
{
    for (const Format& f : kFormats) {
        // The colour is not 0 although alpha is, so a routine that ignored alpha would be noticed.
        auto image = MakeImage(8, 8, std::vector<uint32_t>(64, 0x00FF8040u));
        TestSurface s(f.mFormat, 12, 12);
        std::mt19937 rng(4);
        s.FillRandom(rng);
        // Blending with k = 256 returns the channels exactly but clears unused bits, so those are
        // cleared beforehand to allow comparing whole values.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                s.Set(x, y, s.Get(x, y) & (f.mFormat.redMask | f.mFormat.greenMask | f.mFormat.blueMask));
        std::vector<uint32_t> before = s.Snapshot();
        Rotation r;
        r.x = 2.5f;
        r.y = 1.25f;
        r.srcRect = Rect(0, 0, 8, 8);
        r.clip = Rect(0, 0, 12, 12);
        r.angle = 0.4;
        r.cx = 4;
        r.cy = 4;
        Rotate(s, *image, r);
        EXPECT_EQ(s.Snapshot(), before) << f.mName;
    }
}

TEST(SurfaceRotate, EveryModeButNormalAdds)
{
    std::mt19937 rng(12);
    std::vector<uint32_t> argb = RandomPicture(rng, 9, 7, true, true);
    auto image = MakeImage(9, 7, argb);
    std::vector<std::vector<uint32_t>> results;
    for (int32_t mode : {1, 2, 3}) {
        TestSurface s(plat::kFormatR5G6B5, 14, 12);
        // Seeded anew for each mode, so all three start from the same destination and can be
        // compared with each other.
        std::mt19937 same(3);
        s.FillRandom(same);
        Rotation r;
        r.x = 1.5f;
        r.y = 2.0f;
        r.srcRect = Rect(0, 0, 9, 7);
        r.clip = Rect(0, 0, 14, 12);
        r.mode = mode;
        r.angle = 0.7;
        r.cx = 4.5f;
        r.cy = 3.5f;
        Rotate(s, *image, r);
        results.push_back(s.Snapshot());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);

    // A tint of alpha 0 adds nothing: only the unused top byte is cleared.
    TestSurface s(plat::kFormatX8R8G8B8, 14, 12);
    s.FillRandom(rng);
    std::vector<uint32_t> before = s.Snapshot();
    Rotation r;
    r.srcRect = Rect(0, 0, 9, 7);
    r.clip = Rect(0, 0, 14, 12);
    r.mode = 1;
    r.color = Color(255, 255, 255, 0);
    r.angle = 0.3;
    Rotate(s, *image, r);
    std::vector<uint32_t> after = s.Snapshot();
    // The additive tint is 255 * 0 / 255 = 0, so each channel gets its own value back.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] & 0xFFFFFFu, before[i] & 0xFFFFFFu) << i;
}

TEST(SurfaceRotate, RectanglesReachingPastTheSourceReadNothingOutside)
{
    auto image = MakeImage(6, 5, std::vector<uint32_t>(30, 0xFF336699u));
    TestSurface s(plat::kFormatX1R5G5B5, 20, 20);
    // A rectangle overlapping the picture on all sides, one past its far corner, one wholly to its
    // left, and a single texel, which has no neighbours to blend with.
    for (const Rect& sr : {Rect(-3, -2, 12, 9), Rect(4, 3, 8, 8), Rect(-10, 0, 4, 5), Rect(0, 0, 1, 1)}) {
        Rotation r;
        r.x = 5;
        r.y = 4;
        r.srcRect = sr;
        r.clip = Rect(-5, -5, 40, 40);  // reaching past the surface too
        r.angle = 0.9;
        r.cx = 3;
        r.cy = 3;
        Rotate(s, *image, r);
    }
    // No pixel values are compared; getting through the draws is the check.
    SUCCEED();
}

// --- the stretch, one pixel at a time ---------------------------------------------

uint32_t StretchedPixel(const plat::PixelFormat& f, uint32_t d, uint32_t t, const Color& color, int32_t mode)
{
    const bool white = color.IsWhite();
    const uint64_t tA = static_cast<uint64_t>(color.mAlpha);
    const int32_t comps[3] = {color.mRed, color.mGreen, color.mBlue};
    std::vector<Chan> ch = Channels(f);
    uint64_t out = 0;
    if (mode == 0 && white) {
        uint32_t A = t >> 24;
        if (A == 0)
            return d;
        // The texel's colour goes in unscaled and only the destination is weighted. In 32 bits the
        // texel's alpha stays in the top byte; in 16 bits the value mask cuts it off.
        out = t;
        for (const Chan& c : ch)
            out += (((d & c.m) * (256 - A)) >> 8) & c.m;
        return static_cast<uint32_t>(out) & ValueMask(f);
    }
    if (mode == 0) {
        // Faint texels can vanish under a tint: alpha 2 with tint alpha 100 gives 200 / 255 = 0,
        // and the pixel keeps even its unused bits.
        uint64_t A2 = (t >> 24) * tA / 255;
        if (A2 == 0)
            return d;
        for (int i = 0; i < 3; ++i) {
            uint64_t T = static_cast<uint64_t>(comps[i] * color.mAlpha / 255);
            // Both products are added before the shift, so their fractions count together.
            out += (((d & ch[i].m) * (256 - A2) + (t & ch[i].m) * T) >> 8) & ch[i].m;
        }
        return static_cast<uint32_t>(out) & ValueMask(f);
    }
    // A texel of 0 leaves the pixel alone, unused bits included. Any other value rebuilds it from
    // its channels and clears those bits.
    if (t == 0)
        return d;
    for (int i = 0; i < 3; ++i) {
        uint64_t T = static_cast<uint64_t>(comps[i] * color.mAlpha / 255);
        // The sum is formed in 64 bits, so an overflow is still visible to the clamp: 20 + 20 in a
        // 5-bit channel becomes 31.
        uint64_t sum = white ? ((d & ch[i].m) + (t & ch[i].m)) >> ch[i].sh
                             : ((d & ch[i].m) >> ch[i].sh) + ((t & ch[i].m) >> ch[i].sh) * T / 256;
        out |= Clamp(sum, ch[i].n) << ch[i].sh;
    }
    return static_cast<uint32_t>(out);
}

TEST(SurfaceStretch, EveryWriterFollowsItsFormulasInEveryLayout)
{
    std::mt19937 rng(31);
    const Color colours[] = {Color::White, Color(255, 255, 255, 100), Color(20, 250, 90, 255),
                             Color(120, 60, 200, 30)};
    for (const Format& f : AllFormats()) {
        NativeDisplay display = DisplayFor(f.mFormat);
        for (int round = 0; round < 32; ++round) {
            const int32_t sw = 3 + static_cast<int32_t>(rng() % 30), sh = 3 + static_cast<int32_t>(rng() % 20);
            std::vector<uint32_t> argb = RandomPicture(rng, sw, sh, true, true);
            bool palette = round % 4 == 2;
            if (palette)
                Quantise(argb);
            auto image = MakeImage(sw, sh, argb);
            if (palette) {
                ASSERT_TRUE(image->Palletize());
            }
            TestSurface s(f.mFormat, 48, 30);
            s.FillRandom(rng);
            const Rect dest(static_cast<int32_t>(rng() % 20) - 5, static_cast<int32_t>(rng() % 14) - 4,
                            1 + static_cast<int32_t>(rng() % 50), 1 + static_cast<int32_t>(rng() % 30));
            // An offset of at most 2 and a size of sw - 3 end inside the picture. The size can be
            // 0, which the check on the clipped rectangle has to catch before the divisions.
            const Rect src(static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 3), sw - 3, sh - 3);
            const Rect clip = round % 3 == 0 ? Rect(0, 0, 48, 30) : round % 3 == 1 ? Rect(4, 3, 30, 20)
                                                                                 : Rect(-8, -6, 70, 50);
            const bool mirror = round % 3 == 1;
            const Color color = colours[static_cast<size_t>(round) % std::size(colours)];
            const int32_t mode = round % 5 == 3 ? 1 : round % 7 == 5 ? 2 : 0;

            Rect dr;
            RectD sr;
            bool any = mirror ? Zest::ClipStretchRectsMirror(dest, dr, src, clip, sr)
                              : Zest::ClipStretchRects(dest, dr, src, clip, sr);
            std::vector<uint32_t> expected = s.Snapshot();
            if (any && dr.mWidth > 0 && dr.mHeight > 0) {
                // The clipped source rectangle is in picture coordinates, fractions included, so
                // no source offset is added again when indexing.
                int64_t xStart = TruncInt(sr.mX * 65536), yPos = TruncInt(sr.mY * 65536);
                int64_t xStep = TruncInt(sr.mWidth * 65536 / dr.mWidth);
                int64_t yStep = TruncInt(sr.mHeight * 65536 / dr.mHeight);
                for (int32_t j = 0; j < dr.mHeight; ++j, yPos += yStep) {
                    int64_t x = xStart;
                    for (int32_t i = 0; i < dr.mWidth; ++i, x += xStep) {
                        // When mirrored, the source is still walked left to right while the
                        // surface is filled from the right edge.
                        int32_t X = mirror ? dr.mX + dr.mWidth - 1 - i : dr.mX + i, Y = dr.mY + j;
                        if (X < 0 || Y < 0 || X >= 48 || Y >= 30)
                            continue;
                        size_t index = static_cast<size_t>((yPos >> 16) * sw + (x >> 16));
                        uint32_t& d = expected[static_cast<size_t>(Y * 48 + X)];
                        d = StretchedPixel(f.mFormat, d, Zest::ARGBToNative(argb[index], display), color, mode);
                    }
                }
                draw::StretchBltNearest(s.Pixels(), display, *image, dr, sr, color, mode, mirror);
            }
            std::vector<uint32_t> got = s.Snapshot();
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], expected[i]) << f.mName << " round " << round << " pixel " << i % 48 << ","
                                               << i / 48 << (mirror ? " mirrored" : "") << " mode " << mode;
        }
    }
}

TEST(SurfaceStretch, DoublingDrawsEveryColumnTwice)
{
    NativeDisplay display = DisplayFor(plat::kFormatX8R8G8B8);
    std::vector<uint32_t> argb(10);
    for (uint32_t i = 0; i < 10; ++i)
        argb[i] = 0xFF000000u | (i * 20u);
    auto image = MakeImage(10, 1, argb);
    TestSurface s(plat::kFormatX8R8G8B8, 20, 1);
    Rect dr;
    RectD sr;
    ASSERT_TRUE(Zest::ClipStretchRects(Rect(0, 0, 20, 1), dr, Rect(0, 0, 10, 1), Rect(0, 0, 20, 1), sr));
    // Ten texels over twenty pixels make a step of one half, so the texel index runs 0, 0, 1, 1, 2
    // and so on.
    EXPECT_EQ(TruncInt(sr.mWidth * 65536 / dr.mWidth), 0x8000);
    draw::StretchBltNearest(s.Pixels(), display, *image, dr, sr, Color::White, 0, false);
    for (uint32_t x = 0; x < 20; ++x)
        EXPECT_EQ(s.Get(static_cast<int32_t>(x), 0) & 0xFFu, (x / 2) * 20u) << x;
}

TEST(SurfaceStretch, TransparentTexelsAndTransparentTintsDrawNothing)
{
    for (const Format& f : kFormats) {
        NativeDisplay display = DisplayFor(f.mFormat);
        auto clear = MakeImage(4, 4, std::vector<uint32_t>(16, 0x00FFFFFFu));
        auto solid = MakeImage(4, 4, std::vector<uint32_t>(16, 0xFF80C040u));
        TestSurface s(f.mFormat, 9, 9);
        std::mt19937 rng(2);
        // The unused bits are left random here, so the final comparison also demands that no pixel
        // is rewritten.
        s.FillRandom(rng);
        std::vector<uint32_t> before = s.Snapshot();
        const Rect dr(1, 1, 7, 6);
        const RectD sr(0, 0, 4, 4);
        for (int32_t mode : {0, 1, 2})
            for (bool mirror : {false, true}) {
                draw::StretchBltNearest(s.Pixels(), display, *clear, dr, sr, Color::White, mode, mirror);
                draw::StretchBltNearest(s.Pixels(), display, *clear, dr, sr, Color(9, 8, 7, 200), mode, mirror);
            }
        // An opaque source with tint alpha 0 has a combined alpha of 255 * 0 / 255 = 0 and is
        // skipped.
        draw::StretchBltNearest(s.Pixels(), display, *solid, dr, sr, Color(255, 0, 0, 0), 0, false);
        EXPECT_EQ(s.Snapshot(), before) << f.mName;
    }
}

TEST(SurfaceStretch, MirroredRowsSwapTheSides)
{
    NativeDisplay display = DisplayFor(plat::kFormatR5G6B5);
    // Both rows are red then blue, so the result does not depend on how two rows are spread over
    // three.
    auto image = MakeImage(2, 2, {0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu});
    TestSurface s(plat::kFormatR5G6B5, 6, 3);
    Rect dr;
    RectD sr;
    ASSERT_TRUE(Zest::ClipStretchRectsMirror(Rect(1, 0, 4, 3), dr, Rect(0, 0, 2, 2), Rect(0, 0, 6, 3), sr));
    draw::StretchBltNearest(s.Pixels(), display, *image, dr, sr, Color::White, 0, true);
    for (int y = 0; y < 3; ++y) {
        // Two texels over four columns give two columns each, in reverse: blue in 1 and 2, red in
        // 3 and 4. Columns 0 and 5 lie outside the destination.
        EXPECT_EQ(s.Get(1, y), 0x001Fu) << y;
        EXPECT_EQ(s.Get(2, y), 0x001Fu) << y;
        EXPECT_EQ(s.Get(3, y), 0xF800u) << y;
        EXPECT_EQ(s.Get(4, y), 0xF800u) << y;
        EXPECT_EQ(s.Get(0, y), 0u) << y;
        EXPECT_EQ(s.Get(5, y), 0u) << y;
    }
}

} // namespace
