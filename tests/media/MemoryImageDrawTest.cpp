/*
 * Draws rectangles, lines and masked spans on tiny software images and compares the resulting
 * pixels with values worked out by hand. A test builds a Canvas of one colour, draws on it, then
 * reads single pixels through At or the whole set of altered ones through Changed. In the sloped
 * lines mode 0 blends and mode 1 adds, while level and upright lines take the path of a rectangle
 * fill. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "media/images/MemoryImage.h"

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;

namespace {

// A software image without an application object, every pixel the same.
class Canvas : public MemoryImage {
public:
    Canvas(int width, int height, uint32_t pixel) : MemoryImage(nullptr)
    {
        // The vector ends with the constructor, so the tests rely on SetBits leaving the image
        // with pixels of its own.
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height), pixel);
        SetBits(pixels.data(), width, height, false);
    }
    // Rows lie one after another without padding. There is no bounds check, so x and y must lie
    // inside the image.
    uint32_t At(int x, int y) { return GetBits()[y * mWidth + x]; }

    // The pixels that differ from the background.
    std::set<std::pair<int, int>> Changed(uint32_t background)
    {
        // The set is sorted, so the comparison does not depend on the order of drawing. A pixel
        // rewritten with the background's own value does not show up.
        std::set<std::pair<int, int>> changed;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                if (At(x, y) != background)
                    changed.insert({x, y});
        return changed;
    }
};

using Points = std::set<std::pair<int, int>>;

TEST(MemoryImageFillTest, TranslucentFillBlendsByTheNewAlpha)
{
    struct Case {
        uint32_t dest;
        Color color;
        uint32_t expected;
    };
    // The third case, traced: the new alpha is 128 + 127 * 64 / 255 = 159 (0x9F), the weight W =
    // 64 * 255 / 159 = 102, and blue becomes 255 * 102 >> 8 = 101 (0x65). The opaque case must
    // skip this blend, since 1 * 255 >> 8 would turn red 1 into 0.
    const Case cases[] = {
        {0x00000000, Color(255, 0, 0, 128), 0x80FE0000},  // W = 255
        {0xFF000000, Color(255, 0, 0, 128), 0xFF7F0000},  // W = 128
        {0x80000000, Color(0, 0, 255, 64), 0x9F000065},
        {0x12345678, Color(1, 2, 3, 255), 0xFF010203},
        {0x12345678, Color(255, 255, 255, 0), 0x12345678},
    };
    for (const auto& c : cases) {
        Canvas image(3, 3, c.dest);
        image.FillRect(Rect(1, 1, 2, 1), c.color, 0);
        EXPECT_EQ(image.At(1, 1), c.expected) << std::hex << c.dest;
        EXPECT_EQ(image.At(2, 1), c.expected);
        EXPECT_EQ(image.At(0, 1), c.dest);
        EXPECT_EQ(image.At(1, 2), c.dest);
    }
}

TEST(MemoryImageFillTest, FillIgnoresTheDrawMode)
{
    Canvas image(1, 1, 0xFF000000);
    // An additive result would be 255 * 128 / 255 = 128 (0x80) in red; 0x7F shows the normal blend
    // in spite of mode 1.
    image.FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 128), 1);
    EXPECT_EQ(image.At(0, 0), 0xFF7F0000u);
}

TEST(MemoryImageFillTest, ClearRectMakesPixelsTransparentBlack)
{
    Canvas image(3, 1, 0xFFFFFFFF);
    int before = image.mBitsChangedCount;
    // Zeros are stored, not blended, and the two cleared pixels count as a single change of the
    // image.
    image.ClearRect(Rect(1, 0, 2, 1));
    EXPECT_EQ(image.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.At(1, 0), 0u);
    EXPECT_EQ(image.At(2, 0), 0u);
    EXPECT_EQ(image.mBitsChangedCount, before + 1);
}

TEST(MemoryImageFillTest, FillPastTheEdgeStaysInside)
{
    Canvas image(2, 2, 0);
    image.FillRect(Rect(-5, 1, 100, 100), Color(9, 9, 9), 0);
    EXPECT_EQ(image.Changed(0), (Points{{0, 1}, {1, 1}}));
}

TEST(MemoryImageLineTest, OpaqueSlopedLineScalesWhiteTo254)
{
    Canvas image(6, 4, 0);
    // The blend runs even at full alpha: 255 * 255 >> 8 = 254, hence 0xFE where a fill would give
    // 0xFF.
    image.DrawLine(0, 0, 4, 2, Color::White, 0);
    Points expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    EXPECT_EQ(image.Changed(0), expected);
    for (const auto& p : expected)
        EXPECT_EQ(image.At(p.first, p.second), 0xFFFEFEFEu);
}

TEST(MemoryImageLineTest, WalkersReachBothEnds)
{
    struct Case {
        double x0, y0, x1, y1;
        Points expected;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {1, 3, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    };
    for (const auto& c : cases) {
        // Swapping the ends must give the same pixels, for flat and steep slopes and in both
        // modes.
        for (int mode = 0; mode < 2; ++mode) {
            Canvas image(6, 6, 0);
            image.DrawLine(c.x0, c.y0, c.x1, c.y1, Color::White, mode);
            EXPECT_EQ(image.Changed(0), c.expected) << c.x0 << "," << c.y0 << " mode " << mode;
        }
    }
}

TEST(MemoryImageLineTest, WalkStopsWhenTheMinorStepWouldLeaveTheBox)
{
    // The error term starts high from the fractional start, so the last
    // minor step would reach y 0, above the end at 0.6.
    Canvas image(6, 4, 0);
    image.DrawLine(0, 2.5, 4, 0.6, Color::White, 0);
    EXPECT_EQ(image.Changed(0), (Points{{0, 2}, {1, 1}, {2, 1}, {3, 1}}));
}

TEST(MemoryImageLineTest, TranslucentLineBlendsAndMakesOpaque)
{
    Canvas image(3, 3, 0xFF0000FF);
    // Red is 255 * 128 >> 8 = 127. On the clear image below, the weight stays 128 and the alpha
    // becomes 255, unlike a fill, which would give 0x80FE0000.
    image.DrawLine(0, 0, 2, 1, Color(255, 0, 0, 128), 0);
    EXPECT_EQ(image.At(0, 0), 0xFF7F007Fu);
    Canvas clear(3, 3, 0);
    clear.DrawLine(0, 0, 2, 1, Color(255, 0, 0, 128), 0);
    EXPECT_EQ(clear.At(0, 0), 0xFF7F0000u);
}

TEST(MemoryImageLineTest, AdditiveLineSaturatesAndMakesOpaque)
{
    Canvas image(3, 3, 0x00808080);
    // Green is 128 + 50 = 178 (0xB2), and blue 128 + 200 = 328 stops at 255. With alpha 128 the
    // colour is scaled first: 100 * 128 / 255 = 50 (0x32).
    image.DrawLine(0, 0, 2, 1, Color(100, 50, 200, 255), 1);
    EXPECT_EQ(image.At(0, 0), 0xFFE4B2FFu);
    Canvas faded(3, 3, 0xFF000000);
    faded.DrawLine(0, 0, 2, 1, Color(255, 100, 0, 128), 1);
    EXPECT_EQ(faded.At(0, 0), 0xFF803200u);
}

TEST(MemoryImageLineTest, LevelAndUprightLinesAreNormalFills)
{
    Canvas level(5, 3, 0xFF000000);
    // The ends come in reverse order and with fractions; columns 0 to 3 are still covered, and
    // 0x7F instead of 0x80 shows that mode 1 is ignored.
    level.DrawLine(3.7, 1, 0.2, 1, Color(255, 0, 0, 128), 1);
    EXPECT_EQ(level.Changed(0xFF000000), (Points{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(level.At(0, 1), 0xFF7F0000u);

    Canvas upright(3, 5, 0);
    upright.DrawLineAA(1, 4, 1, 2, Color::White, 0);
    EXPECT_EQ(upright.Changed(0), (Points{{1, 2}, {1, 3}, {1, 4}}));
    // A fill writes the exact colour.
    EXPECT_EQ(upright.At(1, 3), 0xFFFFFFFFu);
}

TEST(MemoryImageLineTest, OtherModesDrawNoSlopedLine)
{
    Canvas image(4, 4, 0);
    image.DrawLine(0, 0, 3, 2, Color::White, 2);
    image.DrawLineAA(0, 0, 3, 2, Color::White, 1);
    EXPECT_TRUE(image.Changed(0).empty());
}

TEST(MemoryImageLineTest, AntiAliasedLineSplitsCoverage)
{
    Canvas image(6, 4, 0);
    // At column 1 the line runs at y 0.5, so rows 0 and 1 share the coverage as 0x7F and 0x80,
    // which add up to 255. On a clear image the coverage goes into alpha while the colour stays
    // 0xFE.
    image.DrawLineAA(0, 0, 4, 2, Color::White, 0);
    EXPECT_EQ(image.At(0, 0), 0xFFFEFEFEu);
    EXPECT_EQ(image.At(1, 0), 0x7FFEFEFEu);
    EXPECT_EQ(image.At(1, 1), 0x80FEFEFEu);
    EXPECT_EQ(image.At(2, 1), 0xFFFEFEFEu);
    EXPECT_EQ(image.At(3, 1), 0x7FFEFEFEu);
    EXPECT_EQ(image.At(3, 2), 0x80FEFEFEu);
    EXPECT_EQ(image.At(4, 2), 0x7FFEFEFEu);
    EXPECT_EQ(image.Changed(0).size(), 7u);
}

TEST(MemoryImageLineTest, LinesOutsideTheImageWriteNothingOutside)
{
    Canvas image(4, 4, 0);
    // The line enters at about (0, 1) and leaves near (3, 2), so part of it must still appear.
    image.DrawLine(-10, -3, 20, 9, Color::White, 0);
    image.DrawLine(-10, -3, 20, 9, Color::White, 1);
    image.DrawLineAA(-10, -3, 20, 9, Color::White, 0);
    EXPECT_FALSE(image.Changed(0).empty());
}

TEST(MemoryImageSpanTest, CoverageSelectsThePixels)
{
    Canvas image(4, 1, 0);
    const uint8_t mask[] = {255, 0, 255};
    const Zest::Span span = {0, 1, 3};
    // The mask starts at column 1, like the span. Full coverage still blends: 10 * 255 >> 8 = 9.
    image.FillSpansMasked(&span, 1, Color(10, 20, 30), 0, mask, 1, 0, 3, 1);
    EXPECT_EQ(image.At(0, 0), 0u);
    EXPECT_EQ(image.At(1, 0), 0xFF09131Du);
    EXPECT_EQ(image.At(2, 0), 0u);
    EXPECT_EQ(image.At(3, 0), 0xFF09131Du);
}

TEST(MemoryImageSpanTest, CoverageScalesTheColourAlpha)
{
    Canvas image(2, 1, 0xFF000000);
    const uint8_t mask[] = {127, 1};
    const Zest::Span span = {0, 0, 2};
    // Coverage counts as one more than its byte, so 127 multiplies by 128, and 1 gives 200 * 2 >>
    // 8 = 1.
    image.FillSpansMasked(&span, 1, Color(255, 255, 255, 200), 0, mask, 0, 0, 2, 1);
    // a = 200 * 128 >> 8 = 100 gives 99; a = 1 leaves black
    EXPECT_EQ(image.At(0, 0), 0xFF636363u);
    EXPECT_EQ(image.At(1, 0), 0xFF000000u);
}

TEST(MemoryImageSpanTest, SpansOutsideAShortMaskGetNoCoverage)
{
    Canvas image(4, 4, 0);
    // Exactly one row of three bytes: anything else would be read past it.
    std::vector<uint8_t> mask = {255, 255, 255};
    // Rows 2 and 0 lie below and above the mask, and column 0 lies to its left.
    const Zest::Span spans[] = {{1, 0, 4}, {2, 0, 4}, {0, 0, 4}};
    image.FillSpansMasked(spans, 3, Color::White, 0, mask.data(), 1, 1, 3, 1);
    EXPECT_EQ(image.Changed(0), (Points{{1, 1}, {2, 1}, {3, 1}}));
}

} // namespace
