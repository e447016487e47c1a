// Rectangle fills and lines drawn straight onto locked surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "display/surface/SurfaceDraw.h"
#include "tests/display/SurfaceFixtures.h"

namespace {

using namespace surfacetest;
using Zest::Color;
using Zest::Rect;
namespace draw = Zest::SurfaceDraw;

// Layouts beyond the display's own that fills and lines must still follow:
// four bits a channel, and ten bits a channel reaching the top byte.
const Format kWideAndNarrow[] = {
    {"x4r4g4b4", {plat::DDPF_RGB_, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0}},
    {"x2r10g10b10", {plat::DDPF_RGB_, 32, 0x3FF00000u, 0x000FFC00u, 0x000003FFu, 0}},
};

// Fills and solid lines are checked over this joined list. The anti-aliased tests don't loop over
// it, because x4r4g4b4 draws nothing there.
std::vector<Format> FillFormats()
{
    std::vector<Format> all = AllFormats();
    all.insert(all.end(), std::begin(kWideAndNarrow), std::end(kWideAndNarrow));
    return all;
}

// --- the formulas, one pixel at a time ---------------------------------------------

uint32_t FillPixel(const plat::PixelFormat& f, uint32_t p, const Color& c)
{
    // The 16-bit and 32-bit paths round differently. The two must stay apart here, or one of the
    // two depths would fail.
    const bool is16 = f.bitCount == 16;
    const uint64_t a = static_cast<uint64_t>(c.mAlpha);
    const uint64_t comps[3] = {static_cast<uint64_t>(c.mRed), static_cast<uint64_t>(c.mGreen),
                               static_cast<uint64_t>(c.mBlue)};
    std::vector<Chan> ch = Channels(f);
    uint64_t v = 0;
    // Opaque fills ignore p, so bits outside the three masks come out as 0. Full 255 in an 8-bit
    // field gives 255 x 255 >> 8 = 254, while the extra 1 on 16 bits gives 256 x m >> 8 = m, the
    // whole field.
    if (c.mAlpha == 255) {
        for (int i = 0; i < 3; ++i)
            v |= ((is16 ? (comps[i] + 1) * ch[i].m : comps[i] * ch[i].m) >> 8) & ch[i].m;
        return static_cast<uint32_t>(v);
    }
    // Alpha and component are multiplied and rounded first, then scaled by the mask. For alpha 128
    // and component 255, 32 bits give (32640 + 127) >> 8 = 127 and then 128, but 16 bits give 128
    // and then 129.
    for (int i = 0; i < 3; ++i)
        v += (((((a * comps[i] + (is16 ? 128 : 127)) >> 8) + 1) * ch[i].m) >> 8) & ch[i].m;
    // The old pixel is weighted by 256 - a, and 16-bit layouts add the mask before the shift. With
    // p = 31 in a five-bit field and a = 1, (31 x 255 + 31) >> 8 stays 31, where it would drop to
    // 30 without the addition. The two halves are summed, not OR-ed, because in ten-bit fields
    // they can exceed the field and carry.
    for (int i = 0; i < 3; ++i)
        v += (((p & ch[i].m) * (256 - a) + (is16 ? ch[i].m : 0)) >> 8) & ch[i].m;
    return static_cast<uint32_t>(v) & ValueMask(f);
}

// Expected result of additive fills and additive lines alike. Each channel is moved down to bit 0,
// raised and limited there, then moved back, so that no channel can spill into its neighbour. Bits
// outside the masks come out as 0.
uint32_t AddPixel(const plat::PixelFormat& f, uint32_t p, const Color& c)
{
    const int32_t comps[3] = {c.mRed, c.mGreen, c.mBlue};
    uint64_t v = 0;
    std::vector<Chan> ch = Channels(f);
    for (int i = 0; i < 3; ++i) {
        uint64_t amount = static_cast<uint64_t>(c.mAlpha * comps[i] / 255);
        // The 8-bit amount is fitted to the field by shifting alone: 128 becomes 16 in five bits
        // and 512 in ten. A full 255 therefore adds 1020, not 1023, to a ten-bit channel.
        uint64_t k = ch[i].n <= 8 ? amount >> (8 - ch[i].n) : amount << (ch[i].n - 8);
        v |= Clamp(((p & ch[i].m) >> ch[i].sh) + k, ch[i].n) << ch[i].sh;
    }
    return static_cast<uint32_t>(v);
}

// Differs from FillPixel in its rounding: half the mask is added before the shift at either depth.
// Opaque white in a five-bit channel gives (255 x 31 + 15) >> 8 = 30, where a fill gives 31.
uint32_t LinePixel(const plat::PixelFormat& f, uint32_t p, const Color& c)
{
    const uint64_t a = static_cast<uint64_t>(c.mAlpha);
    const uint64_t comps[3] = {static_cast<uint64_t>(c.mRed), static_cast<uint64_t>(c.mGreen),
                               static_cast<uint64_t>(c.mBlue)};
    std::vector<Chan> ch = Channels(f);
    uint64_t v = 0;
    if (c.mAlpha == 255) {
        for (int i = 0; i < 3; ++i)
            v |= ((comps[i] * ch[i].m + ch[i].m / 2) >> 8) & ch[i].m;
        return static_cast<uint32_t>(v);
    }
    // No 1 is added to the scaled component here, unlike in FillPixel. With alpha 0 and channels
    // of up to eight bits the first sum is 0 and the second gives back the old colour bits.
    for (int i = 0; i < 3; ++i)
        v += (((((a * comps[i] + 128) >> 8) * ch[i].m) + ch[i].m / 2) >> 8) & ch[i].m;
    for (int i = 0; i < 3; ++i)
        v += (((p & ch[i].m) * (256 - a) + ch[i].m / 2) >> 8) & ch[i].m;
    return static_cast<uint32_t>(v) & ValueMask(f);
}

// A third of the colours take their alpha from the edge values, so the separate opaque branch
// comes up about once in fourteen colours instead of once in 256.
Color RandomColor(std::mt19937& rng)
{
    static const int kAlphas[] = {0, 1, 128, 254, 255};
    int alpha = rng() % 3 == 0 ? kAlphas[rng() % 5] : static_cast<int>(rng() % 256);
    // C++ leaves the order in which these arguments are evaluated open, so the same seed may give
    // other colours under another compiler. The expectations are computed from the finished colour
    // and don't depend on it.
    return Color(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), alpha);
}

// --- fills -------------------------------------------------------------------------

TEST(SurfaceFill, OpaqueWhiteIs254On32BitsAndEveryBitOn16)
{
    // The first value follows from 255 x 255 >> 8 = 254 = 0xFE in each byte. The 16-bit values
    // have every colour bit set, which leaves the top bit of the third layout 0.
    const struct {
        Format format;
        uint32_t expected;
    } cases[] = {
        {kFormats[0], 0x00FEFEFEu},
        {kFormats[1], 0xFFFFu},
        {kFormats[2], 0x7FFFu},
    };
    for (const auto& c : cases) {
        TestSurface s(c.format.mFormat, 6, 4);
        // The rectangle covers columns 1 to 3 and rows 1 to 2. Two opposite corners are read, then
        // one pixel just outside on the left, the right and below, which relies on a new surface
        // holding zeros.
        draw::NormalFillRect(s.Pixels(), Rect(1, 1, 3, 2), Color::White);
        EXPECT_EQ(s.Get(1, 1), c.expected) << c.format.mName;
        EXPECT_EQ(s.Get(3, 2), c.expected) << c.format.mName;
        EXPECT_EQ(s.Get(0, 1), 0u) << c.format.mName;
        EXPECT_EQ(s.Get(4, 2), 0u) << c.format.mName;
        EXPECT_EQ(s.Get(1, 3), 0u) << c.format.mName;
    }
}

TEST(SurfaceFill, NormalAndAdditiveFollowTheChannelFormulasInEveryLayout)
{
    std::mt19937 rng(1234);
    for (const Format& f : FillFormats()) {
        // Forty rounds give twenty normal and twenty additive fills per layout. The left edge runs
        // from -4 to 13 on a surface 13 wide and sizes start at 0, so empty rectangles and ones
        // wholly outside come up too.
        for (int round = 0; round < 40; ++round) {
            TestSurface s(f.mFormat, 13, 9);
            s.FillRandom(rng);
            std::vector<uint32_t> before = s.Snapshot();
            Color color = RandomColor(rng);
            // Rectangles reaching past every edge are cut to the surface.
            Rect rect(static_cast<int>(rng() % 18) - 4, static_cast<int>(rng() % 14) - 4,
                      static_cast<int>(rng() % 16), static_cast<int>(rng() % 12));
            bool additive = round % 2 == 1;
            if (additive)
                draw::AdditiveFillRect(s.Pixels(), rect, color);
            else
                draw::NormalFillRect(s.Pixels(), rect, color);
            for (int y = 0; y < s.Height(); ++y)
                for (int x = 0; x < s.Width(); ++x) {
                    uint32_t old = before[static_cast<size_t>(y * s.Width() + x)];
                    // The right and bottom edges are exclusive. The rectangle needs no clipping
                    // here because the loops visit surface pixels only.
                    bool inside = x >= rect.mX && x < rect.mX + rect.mWidth && y >= rect.mY &&
                                  y < rect.mY + rect.mHeight;
                    uint32_t expected = !inside ? old : additive ? AddPixel(f.mFormat, old, color)
                                                                 : FillPixel(f.mFormat, old, color);
                    ASSERT_EQ(s.Get(x, y), expected)
                        << Describe(f, additive ? "additive" : "normal") << " at " << x << "," << y << " colour "
                        << color.mRed << "," << color.mGreen << "," << color.mBlue << "," << color.mAlpha;
                }
        }
    }
}

TEST(SurfaceFill, AdditiveSaturatesEachChannel)
{
    TestSurface s(plat::kFormatR5G6B5, 3, 1);
    // Red rises from 10 to 26 here. The full green and the zero blue must stay, as the colour adds
    // nothing to them.
    s.Set(0, 0, 10u << 11 | 0x07E0u);
    // Red would reach 20 + 16 = 36, past the five-bit limit, so it stops at 31.
    s.Set(1, 0, 20u << 11 | 5u);
    // This pixel lies just right of the two-pixel rectangle and must keep its value.
    s.Set(2, 0, 0x1234u);
    draw::AdditiveFillRect(s.Pixels(), Rect(0, 0, 2, 1), Color(255, 0, 0, 128));
    // 128 x 255 / 255 = 128, three bits dropped: 16 more red, at most 31.
    EXPECT_EQ(s.Get(0, 0), 26u << 11 | 0x07E0u);
    EXPECT_EQ(s.Get(1, 0), 31u << 11 | 5u);
    EXPECT_EQ(s.Get(2, 0), 0x1234u);

    for (const Format& f : kFormats) {
        TestSurface t(f.mFormat, 4, 2);
        std::mt19937 rng(7);
        t.FillRandom(rng);
        std::vector<uint32_t> before = t.Snapshot();
        // Row 0 gets white at full alpha, which fills every channel whatever it held. Row 1 gets
        // alpha 0, which adds nothing. Bits outside the masks are kept out of both comparisons.
        uint32_t colourBits = f.mFormat.redMask | f.mFormat.greenMask | f.mFormat.blueMask;
        draw::AdditiveFillRect(t.Pixels(), Rect(0, 0, 4, 1), Color(255, 255, 255, 255));
        draw::AdditiveFillRect(t.Pixels(), Rect(0, 1, 4, 1), Color(255, 255, 255, 0));
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(t.Get(x, 0) & colourBits, colourBits) << f.mName;
            EXPECT_EQ(t.Get(x, 1) & colourBits, before[static_cast<size_t>(4 + x)] & colourBits) << f.mName;
        }
    }
}

TEST(SurfaceFill, OtherBitCountsAndEmptyRectanglesDrawNothing)
{
    // Four rows of 12 bytes use 48 of the 64 bytes. The remaining 16 show a write past the last
    // row, since all 64 are compared with the filler.
    std::vector<uint8_t> bytes(64, 0x5A);
    plat::SurfaceDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.pitch = 12;
    desc.pixelFormat = plat::kFormatR8G8B8;
    desc.surface = bytes.data();
    draw::SurfacePixels twentyFour(desc);
    EXPECT_FALSE(twentyFour.IsDrawable());
    draw::NormalFillRect(twentyFour, Rect(0, 0, 4, 4), Color::White);
    draw::AdditiveFillRect(twentyFour, Rect(0, 0, 4, 4), Color::White);
    draw::NormalDrawLine(twentyFour, 0, 0, 3, 2, Color::White);
    draw::NormalDrawLineAA(twentyFour, 0, 0, 3, 2, Color::White);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0x5A; }));

    TestSurface s(plat::kFormatX8R8G8B8, 4, 4);
    // The three rectangles are empty in different ways: zero width, a left edge beyond the 4-pixel
    // surface, and a negative width.
    draw::NormalFillRect(s.Pixels(), Rect(2, 2, 0, 5), Color::White);
    draw::NormalFillRect(s.Pixels(), Rect(5, 0, 3, 3), Color::White);
    draw::NormalFillRect(s.Pixels(), Rect(1, 1, -2, 2), Color::White);
    for (uint32_t v : s.Snapshot())
        EXPECT_EQ(v, 0u);
}

// --- lines -------------------------------------------------------------------------

std::set<std::pair<int, int>> LinePixels(double x1, double y1, double x2, double y2, int width = 12,
                                         int height = 12)
{
    // Opaque white leaves 0xFE in each colour byte, so any non-zero pixel was visited. The set
    // tells which pixels were reached, but not in what order or how often.
    TestSurface s(plat::kFormatX8R8G8B8, width, height);
    draw::NormalDrawLine(s.Pixels(), x1, y1, x2, y2, Color::White);
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (s.Get(x, y) != 0)
                out.insert({x, y});
    return out;
}

TEST(SurfaceLine, WalksFromTheFirstPointAndStopsWhenAStepLeavesTheBox)
{
    using Pixels = std::set<std::pair<int, int>>;
    // A line may end well short of its second point: the third case reaches toward row 4 but stops
    // after row 1.
    const struct {
        double x1, y1, x2, y2;
        Pixels expected;
    } cases[] = {
        {0.5, 0.5, 5.5, 2.5, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        // The step to row 1 would leave the box (its bottom is 0.9).
        {0.0, 0.0, 3.0, 0.9, {{0, 0}, {1, 0}, {2, 0}}},
        // Y-major leftwards: the step to column 0 leaves the box at 0.5.
        {1.5, 0.2, 0.5, 4.7, {{1, 0}, {1, 1}}},
        // Equal lengths walk down the rows.
        {0.0, 0.0, 4.0, 4.0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // The minor step waits for the error term: column 2 twice.
        {2.0, 1.0, 1.0, 3.0, {{2, 1}, {2, 2}, {1, 3}}},
    };
    // Stopping at the box is not symmetric, so the reversed call must still walk from the same
    // end. Started from (0.5, 4.7), the third case would begin at pixel (0, 4), which its expected
    // set does not hold.
    for (const auto& c : cases) {
        EXPECT_EQ(LinePixels(c.x1, c.y1, c.x2, c.y2), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // Either order draws the same pixels.
        EXPECT_EQ(LinePixels(c.x2, c.y2, c.x1, c.y1), c.expected) << "reversed " << c.x1 << "," << c.y1;
    }
}

TEST(SurfaceLine, ReversedEndPointsDrawTheSamePixels)
{
    std::mt19937 rng(99);
    // Coordinates stay below 11.9, inside the default 12 x 12 surface, so clipping plays no part
    // in the comparison.
    std::uniform_real_distribution<double> coord(0.0, 11.9);
    for (int i = 0; i < 200; ++i) {
        double x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        ASSERT_EQ(LinePixels(x1, y1, x2, y2), LinePixels(x2, y2, x1, y1)) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

TEST(SurfaceLine, EveryVisitedPixelTakesTheLineFormula)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(0.0, 15.9);
    for (const Format& f : FillFormats()) {
        for (int round = 0; round < 30; ++round) {
            double x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
            // The visited pixels are found once on a 32-bit surface and then expected in every
            // layout, so the path must not depend on the format. The formula is applied once per
            // pixel, so blending a pixel twice would show with translucent or additive colours.
            std::set<std::pair<int, int>> on = LinePixels(x1, y1, x2, y2, 16, 16);
            TestSurface s(f.mFormat, 16, 16);
            s.FillRandom(rng);
            std::vector<uint32_t> before = s.Snapshot();
            Color color = RandomColor(rng);
            // Every third round is additive and shares its formula with the additive fill. The
            // others use the line's own rounding.
            bool additive = round % 3 == 2;
            if (additive)
                draw::AdditiveDrawLine(s.Pixels(), x1, y1, x2, y2, color);
            else
                draw::NormalDrawLine(s.Pixels(), x1, y1, x2, y2, color);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    uint32_t old = before[static_cast<size_t>(y * 16 + x)];
                    uint32_t expected = !on.count({x, y}) ? old
                                        : additive        ? AddPixel(f.mFormat, old, color)
                                                          : LinePixel(f.mFormat, old, color);
                    ASSERT_EQ(s.Get(x, y), expected) << Describe(f, additive ? "additive" : "normal") << " at " << x
                                                     << "," << y;
                }
        }
    }
}

TEST(SurfaceLine, TransparentNormalLineLeavesThePixels)
{
    for (const Format& f : kFormats) {
        TestSurface s(f.mFormat, 8, 8);
        std::mt19937 rng(3);
        s.FillRandom(rng);
        // Only the colour bits carry meaning on a 32-bit surface.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                s.Set(x, y, s.Get(x, y) & (f.mFormat.redMask | f.mFormat.greenMask | f.mFormat.blueMask));
        // Taken after the other bits are cleared. The line formula rebuilds a pixel from its
        // masked channels alone, so stray bits in this copy would count as a change.
        std::vector<uint32_t> before = s.Snapshot();
        draw::NormalDrawLine(s.Pixels(), 0.3, 0.2, 7.8, 5.1, Color(200, 100, 50, 0));
        EXPECT_EQ(s.Snapshot(), before) << f.mName;
    }
}

TEST(SurfaceLine, StraightLinesBecomeRectangles)
{
    Rect r;
    // Both end pixels belong to the line: 3.7 and 10.2 truncate to 3 and 10, which gives 10 - 3 +
    // 1 = 8 columns.
    ASSERT_TRUE(draw::StraightLineRect(3.7, 5, 10.2, 5, r));
    EXPECT_EQ(r, Rect(3, 5, 8, 1));
    // The end points come in falling order, yet the rectangle starts at the smaller row: rows 2 to
    // 9, eight in all.
    ASSERT_TRUE(draw::StraightLineRect(4, 9.9, 4, 2.1, r));
    EXPECT_EQ(r, Rect(4, 2, 1, 8));
    // Neither coordinate is shared, so there is no rectangle and the caller is told so by the
    // return value.
    EXPECT_FALSE(draw::StraightLineRect(1, 2, 3, 4, r));
}

TEST(SurfaceLine, WalksNoFurtherThanTheSurfaceAndIgnoresNonFiniteEnds)
{
    TestSurface s(plat::kFormatR5G6B5, 8, 8);
    // These three lines run millions of pixels past the surface. Their pixels are not checked;
    // they only form the picture that the non-finite calls below must leave alone.
    draw::NormalDrawLine(s.Pixels(), -3.5, -2.0, 1e7, 3e6, Color::White);
    draw::AdditiveDrawLine(s.Pixels(), 7.5, -1e6, 2.0, 1e7, Color::White);
    draw::NormalDrawLineAA(s.Pixels(), -5.0, 3.0, 1e6, 4.0, Color::White);
    std::vector<uint32_t> before = s.Snapshot();
    const double inf = std::numeric_limits<double>::infinity();
    draw::NormalDrawLine(s.Pixels(), 0, 0, inf, 3, Color::White);
    draw::NormalDrawLineAA(s.Pixels(), 0, 0, 5, std::nan(""), Color::White);
    EXPECT_EQ(s.Snapshot(), before);
}

// --- anti-aliased lines --------------------------------------------------------------

// The line's colour in the layout: nothing added before the shift.
uint64_t AAColour(const plat::PixelFormat& f, const Color& c)
{
    // Alpha is not read here; callers work it into the weight instead. In a five-bit channel 255
    // becomes 255 x 31 >> 8 = 30, and in a ten-bit one 1019.
    const uint64_t comps[3] = {static_cast<uint64_t>(c.mRed), static_cast<uint64_t>(c.mGreen),
                               static_cast<uint64_t>(c.mBlue)};
    std::vector<Chan> ch = Channels(f);
    uint64_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= ((comps[i] * ch[i].m) >> 8) & ch[i].m;
    return v;
}

uint32_t AABlend(const plat::PixelFormat& f, uint32_t p, const Color& c, uint32_t w)
{
    uint64_t colour = AAColour(f, c);
    if (f.bitCount == 16) {
        // On 16 bits the weights lose their low three bits and each half is shifted down on its
        // own. A weight of 240 gives shares of 30 and 2 out of 32, but 255 gives 31 and 0, so
        // white over black in a five-bit channel ends at 30 x 31 >> 5 = 29.
        uint32_t s = SpreadOf(f.greenMask);
        uint32_t a = ((SpreadPixel(static_cast<uint32_t>(colour), s) * (w >> 3)) >> 5) & s;
        uint32_t b = ((SpreadPixel(p, s) * ((256 - w) >> 3)) >> 5) & s;
        return (FoldPixel(a) + FoldPixel(b)) & 0xFFFFu;
    }
    // Here both products are added before the shift. The weights sum to 256, so a channel never
    // exceeds the larger of its two inputs and nothing carries into the next field.
    uint64_t v = 0;
    for (const Chan& ch : Channels(f))
        v |= (((colour & ch.m) * w + (p & ch.m) * (256 - w)) >> 8) & ch.m;
    return static_cast<uint32_t>(v);
}

TEST(SurfaceLineAA, BothEndsInOnePixelBlendItTwice)
{
    for (const Format& f : AllFormats()) {
        TestSurface s(f.mFormat, 6, 6);
        std::mt19937 rng(11);
        s.FillRandom(rng);
        std::vector<uint32_t> before = s.Snapshot();
        Color color(250, 40, 130, 255);
        draw::NormalDrawLineAA(s.Pixels(), 2.2, 3.3, 2.7, 3.6, color);
        // Fraction 0.3 x 0.2 x 65536 = 3932, weight 255 - 15 = 240.
        uint32_t old = before[3 * 6 + 2];
        // Both blends use the weight from the first point. The second point's own fractions, 0.7 x
        // 0.6, would give 148 instead. The second blend starts from the result of the first, so
        // the order of nesting matters.
        uint32_t once = AABlend(f.mFormat, old, color, 240);
        EXPECT_EQ(s.Get(2, 3), AABlend(f.mFormat, once, color, 240)) << f.mName;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                if (x != 2 || y != 3) {
                    EXPECT_EQ(s.Get(x, y), before[static_cast<size_t>(y * 6 + x)]) << f.mName << " " << x << "," << y;
                }
    }
}

TEST(SurfaceLineAA, ThirtyTwoBitPixelsBlendThroughTheSurfaceMasks)
{
    // On x8r8g8b8 the masks give the byte-pair arithmetic: red and blue
    // under 0xFF00FF, green under 0xFF00.
    {
        TestSurface s(plat::kFormatX8R8G8B8, 4, 4);
        s.FillWith(0x00204060u);
        draw::NormalDrawLineAA(s.Pixels(), 1.5, 1.25, 1.5, 1.25, Color::White);
        uint32_t c = 0x00FEFEFEu, p = 0x00204060u;
        // 0.25 x 0.5 x 65536 = 8192, and 8192 >> 8 = 32, so the weight is 223. Both ends are the
        // same point, so the pixel is blended twice with it.
        uint32_t w = 255 - ((static_cast<uint32_t>(0.25 * 0.5 * 65536)) >> 8);
        // Red and blue share one product because each needs at most 16 bits and they lie 16 bits
        // apart. Green after the first pass is (254 x 223 + 64 x 33) >> 8 = 229.
        auto pairs = [](uint32_t colour, uint32_t pixel, uint32_t weight) {
            uint32_t rb = (colour & 0xFF00FFu) * weight + (pixel & 0xFF00FFu) * (256 - weight);
            uint32_t g = (colour & 0xFF00u) * weight + (pixel & 0xFF00u) * (256 - weight);
            return ((rb & 0xFF00FF00u) | (g & 0xFF0000u)) >> 8;
        };
        EXPECT_EQ(s.Get(1, 1), pairs(c, pairs(c, p, w), w));
    }
    // Ten bits a channel: each channel is weighted in its own field.
    const plat::PixelFormat wide = kWideAndNarrow[1].mFormat;
    TestSurface s(wide, 8, 8);
    draw::NormalDrawLineAA(s.Pixels(), 1.0, 1.0, 6.0, 3.5, Color(255, 128, 0, 255));
    // The start lies on whole coordinates, so its fraction is 0 and its weight 255, not 256. Even
    // an opaque line keeps 1/256 of what was there.
    uint32_t first = s.Get(1, 1);
    EXPECT_EQ(first, AABlend(wide, 0, Color(255, 128, 0, 255), 255));
    // Red: 255 x 1023 / 256 = 1019, weighted 255/256: 1015. Green: 511, 509.
    EXPECT_EQ(first >> 20, 1015u);
    EXPECT_EQ((first >> 10) & 0x3FFu, 509u);
    EXPECT_EQ(first & 0x3FFu, 0u);
}

TEST(SurfaceLineAA, StepsWeightEachPixelAndItsNeighbour)
{
    // x-major: (0, 0) to (8, 3): slope 3/8 x 65536 = 24576 per column.
    for (const Format& f : kFormats) {
        TestSurface s(f.mFormat, 10, 6);
        Color color(255, 255, 255, 255);
        draw::NormalDrawLineAA(s.Pixels(), 0.0, 0.0, 8.0, 3.0, color);
        // The test repeats the walk in 16.16 fixed point. Column 1 has fraction 24576, so weights
        // 159 and 96. Column 3 reaches 73728, which moves to row 1 with 8192 left and weight 223.
        // Column 7 ends at 40960, and its weight 255 - 160 = 95 is what the last point at column 8
        // gets.
        int64_t fraction = 0;
        int y = 0;
        EXPECT_EQ(s.Get(0, 0), AABlend(f.mFormat, 0, color, 255)) << f.mName;
        for (int x = 1; x < 8; ++x) {
            fraction += 24576;
            if (fraction >= 65536) {
                ++y;
                fraction &= 0xFFFF;
            }
            uint32_t w = 255 - static_cast<uint32_t>(fraction >> 8);
            EXPECT_EQ(s.Get(x, y), AABlend(f.mFormat, 0, color, w)) << f.mName << " column " << x;
            EXPECT_EQ(s.Get(x, y + 1), AABlend(f.mFormat, 0, color, 255 - w)) << f.mName << " below " << x;
        }
        // The last point takes the last fraction's weight.
        EXPECT_EQ(s.Get(8, 3), AABlend(f.mFormat, 0, color, 255 - static_cast<uint32_t>(fraction >> 8)));
    }
    // Translucent: every weight is scaled by (alpha + 1) / 256.
    TestSurface s(plat::kFormatR5G6B5, 4, 8);
    // Alpha 127 gives a factor of exactly 128 / 256. Row 1 has weights 191 and 64 before scaling,
    // and 95 and 32 after it.
    Color half(255, 0, 0, 127);
    draw::NormalDrawLineAA(s.Pixels(), 1.0, 0.0, 2.0, 4.0, half);
    // y-major: slope 1/4 x 65536 = 16384; row 1 has fraction 16384.
    EXPECT_EQ(s.Get(1, 1), AABlend(plat::kFormatR5G6B5, 0, half, ((255 - 64) * 128) >> 8));
    // In a y-major line the second pixel is beside the first, not below it; running rightwards
    // puts it at x + 1.
    EXPECT_EQ(s.Get(2, 1), AABlend(plat::kFormatR5G6B5, 0, half, (64 * 128) >> 8));
}

TEST(SurfaceLineAA, NeighboursOutsideTheSurfaceAreLeft)
{
    // Leftwards down the left edge: the neighbours lie at x - 1.
    TestSurface left(plat::kFormatR5G6B5, 4, 12);
    // Once the line is in column 0 its neighbour would be column -1. Where rows are packed, that
    // address is the last column of the row above, so column 3 is checked for stray colour.
    draw::NormalDrawLineAA(left.Pixels(), 1.5, 0.0, 0.2, 10.0, Color::White);
    // Rightwards down the right edge: the neighbours lie at x + 1.
    TestSurface right(plat::kFormatX8R8G8B8, 4, 12);
    // The mirror case: column 4 would run into column 0 of the next row where rows are packed, so
    // that column must stay 0.
    draw::NormalDrawLineAA(right.Pixels(), 2.5, 0.0, 3.7, 10.0, Color::White);
    // Along the bottom row: the pixels below lie outside.
    TestSurface bottom(plat::kFormatX1R5G5B5, 12, 4);
    draw::NormalDrawLineAA(bottom.Pixels(), 0.0, 3.0, 10.5, 3.5, Color::White);
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(left.Get(2, y), 0u) << y;
        EXPECT_EQ(left.Get(3, y), 0u) << y;
        EXPECT_EQ(right.Get(0, y), 0u) << y;
        EXPECT_EQ(right.Get(1, y), 0u) << y;
    }
    // The zero checks alone would also pass if nothing were drawn, so one pixel on each line must
    // hold colour.
    EXPECT_NE(left.Get(0, 10), 0u);
    EXPECT_NE(right.Get(3, 10), 0u);
    EXPECT_NE(bottom.Get(5, 3), 0u);
}

TEST(SurfaceLineAA, SixteenBitLayoutsOtherThan565And555DrawNothing)
{
    // Fills and solid lines do draw on x4r4g4b4; the refusal belongs to the anti-aliased line
    // alone.
    TestSurface s(kWideAndNarrow[0].mFormat, 8, 8);
    draw::NormalDrawLineAA(s.Pixels(), 0.5, 0.5, 6.5, 4.0, Color::White);
    for (uint32_t v : s.Snapshot())
        EXPECT_EQ(v, 0u);
}

} // namespace
