/*
 * Checks system-font text by the pixels it leaves behind. Text is drawn on a transparent software
 * image or, through a hook, on a fake display surface, and the touched pixels are collected as a
 * set of points. Sets can be shifted, compared and bounded, so position, shadow, bold and clipping
 * are tested without stored reference pictures. Font sizes, widths, fallback faces and the
 * rebuilding of colour and alpha from two renderings are checked directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "media/fonts/SysFont.h"
#include "media/images/DisplayImageHooks.h"
#include "media/images/Graphics.h"
#include "platform/SystemFont.h"
#include "tests/media/FontFixture.h"
#include "tests/media/RecordingImage.h"

using fonttest::FontAppTest;
using fonttest::MakeCanvas;
using Zest::Color;
using Zest::Rect;
using Zest::SysFont;

namespace {

using Footprint = std::set<std::pair<int, int>>;

// The pixels that differ from the background.
Footprint FootprintOf(const uint32_t* bits, int width, int height, uint32_t background)
{
    // The pixels are expected row after row with no gap between rows.
    Footprint points;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (bits[y * width + x] != background)
                points.insert({x, y});
        }
    }
    return points;
}

// Gives a moved copy and leaves the original set as it is, so one drawing can serve as reference
// for several offsets.
Footprint Shifted(const Footprint& points, int dx, int dy)
{
    Footprint moved;
    for (const auto& [x, y] : points)
        moved.insert({x + dx, y + dy});
    return moved;
}

// The smallest rectangle round the points. Right and bottom are one past the last pixel, so points
// (3, 4) and (5, 4) give x 3, y 4, width 3, height 1.
Rect Bounds(const Footprint& points)
{
    if (points.empty())
        return Rect();
    // The start values lie beyond real coordinates, so the first point replaces all four; at 2^30
    // they still leave room in an int.
    int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
    for (const auto& [x, y] : points) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
    return Rect(left, top, right - left, bottom - top);
}

// Adds a way to draw text and see which pixels it touched, and clears the display hooks after each
// test.
class SysFontTest : public FontAppTest {
protected:
    void TearDown() override
    {
        // The hooks are global, so one left in place would be seen by later tests.
        Zest::SetDisplayImageHooks({});
        FontAppTest::TearDown();
    }

    // Draws on a transparent software image; the pixels the text touched.
    Footprint DrawOnImage(SysFont& font, int x, int y, const std::string& text, const Color& color = Color::White,
                          int width = 120, int height = 48)
    {
        auto canvas = MakeCanvas(mApp.get(), width, height, 0);
        Zest::Graphics g(canvas.get());
        font.DrawString(&g, x, y, text, color, g.mClipRect);
        mLastCanvas = FootprintOf(canvas->GetBits(), width, height, 0);
        // The canvas is gone when this function returns, so its pixels are copied for tests that
        // look at colour or alpha. The next call overwrites them.
        mLastBits.assign(canvas->GetBits(), canvas->GetBits() + width * height);
        return mLastCanvas;
    }

    Footprint mLastCanvas;
    std::vector<uint32_t> mLastBits;
};

struct SizeCase {
    int32_t points;
    int32_t pixels;
};

class SysFontSizeTest : public SysFontTest, public ::testing::WithParamInterface<SizeCase> {};

// Pixels are points * 96 / 72, rounded to the nearest: 10 points are 13.33 and give 13, 8 points
// are 10.67 and give 11. Both constructors must agree.
TEST_P(SysFontSizeTest, PointsBecomePixelsAtNinetySixDotsPerInch)
{
    SysFont font("Arial", GetParam().points);
    EXPECT_EQ(font.mHFont->GetPixelSize(), GetParam().pixels);
    SysFont screen(mApp.get(), "Tahoma", GetParam().points, plat::kAnsiCharSet);
    EXPECT_EQ(screen.mHFont->GetPixelSize(), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, SysFontSizeTest,
                         ::testing::Values(SizeCase{12, 16}, SizeCase{9, 12}, SizeCase{10, 13}, SizeCase{8, 11},
                                           SizeCase{15, 20}, SizeCase{30, 40}));

// Checks how the measures relate rather than their exact values, which depend on the font file
// found.
TEST_F(SysFontTest, MetricsHangTogether)
{
    SysFont font("Arial Unicode MS", 12);
    EXPECT_GT(font.GetAscent(), 0);
    EXPECT_GT(font.GetHeight(), font.GetAscent());
    EXPECT_GE(font.GetHeight(), 16);
    EXPECT_EQ(font.GetDescent(), font.GetHeight() - font.GetAscent());
    EXPECT_EQ(font.GetLineSpacing(), font.GetHeight() + font.GetLineSpacingOffset());
    EXPECT_EQ(font.GetLineSpacingOffset(), 0);
    EXPECT_EQ(font.GetAscentPadding(), 0);

    SysFont large("Arial Unicode MS", 24);
    EXPECT_GT(large.GetHeight(), font.GetHeight());
    EXPECT_GT(large.StringWidth("Hello"), font.StringWidth("Hello"));
}

// A string is as wide as the sum of its characters. No kerning is applied, so CharWidthKern gives
// the plain width whatever letter came before.
TEST_F(SysFontTest, WidthsAddUp)
{
    SysFont font("Tahoma", 10);
    EXPECT_EQ(font.StringWidth(""), 0);
    EXPECT_GT(font.CharWidth('W'), 0);
    EXPECT_EQ(font.CharWidth('W'), font.StringWidth("W"));
    EXPECT_EQ(font.StringWidth("Wi"), font.CharWidth('W') + font.CharWidth('i'));
    EXPECT_EQ(font.CharWidthKern('i', 'W'), font.CharWidth('i'));
    EXPECT_GT(font.CharWidth('W'), font.CharWidth('i'));
}

TEST_F(SysFontTest, UnknownFacesFallBackToDejaVuSans)
{
    SysFont font("No Such Face Anywhere", 12);
    EXPECT_EQ(font.mHFont->GetFamily(), "DejaVu Sans");
    SysFont tahoma("Tahoma", 12);
    // Which family stands in for Tahoma depends on the system, so the test asks merely for a name.
    EXPECT_FALSE(tahoma.mHFont->GetFamily().empty());
}

// Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1. 0x81 has no character assigned
// and maps to itself, and 0xE9 is the same in both.
TEST_F(SysFontTest, OneByteCharactersAreWindows1252)
{
    EXPECT_EQ(plat::Windows1252ToUnicode(0x41), 0x41u);
    EXPECT_EQ(plat::Windows1252ToUnicode(0x80), 0x20ACu);
    EXPECT_EQ(plat::Windows1252ToUnicode(0x93), 0x201Cu);
    EXPECT_EQ(plat::Windows1252ToUnicode(0x9F), 0x178u);
    EXPECT_EQ(plat::Windows1252ToUnicode(0x81), 0x81u);
    EXPECT_EQ(plat::Windows1252ToUnicode(0xE9), 0xE9u);

    SysFont font("Arial", 12);
    // The euro sign and e-acute are real glyphs, not one empty box.
    EXPECT_GT(font.CharWidth('\x80'), 0);
    EXPECT_NE(DrawOnImage(font, 2, 20, "\x80"), DrawOnImage(font, 2, 20, "\xE9"));
}

// The y passed to DrawString is the base line; the cell starts one ascent above it and is one font
// height tall.
TEST_F(SysFontTest, TheDrawnStringStaysInItsCell)
{
    SysFont font("Arial", 12);
    Footprint text = DrawOnImage(font, 10, 30, "Hello", Color(255, 0, 0));
    ASSERT_FALSE(text.empty());
    Rect box = Bounds(text);
    EXPECT_GE(box.mX, 10);
    EXPECT_LE(box.mX + box.mWidth, 10 + font.StringWidth("Hello"));
    EXPECT_GE(box.mY, 30 - font.GetAscent());
    EXPECT_LE(box.mY + box.mHeight, 30 - font.GetAscent() + font.GetHeight());
    // Without descenders the letters end on the base line.
    EXPECT_EQ(box.mY + box.mHeight, 30);
    EXPECT_GT(box.mWidth, font.StringWidth("Hello") / 2);

    // Coverage becomes alpha, and the colour stays the text's.
    for (uint32_t pixel : mLastBits) {
        if (pixel >> 24 == 0)
            continue;
        // The text is pure red. The small margins leave room for rounding at partly covered
        // pixels.
        EXPECT_GE((pixel >> 16) & 0xFF, 250u);
        EXPECT_LE((pixel >> 8) & 0xFF, 2u);
        EXPECT_LE(pixel & 0xFF, 2u);
    }
}

// Moving the text by whole pixels, through its position or the graphics translation, must give the
// same shape at a new place.
TEST_F(SysFontTest, TheTextMovesWithItsPositionAndTheTranslation)
{
    SysFont font("Arial", 12);
    Footprint base = DrawOnImage(font, 10, 30, "Hi");
    EXPECT_EQ(DrawOnImage(font, 13, 35, "Hi"), Shifted(base, 3, 5));

    auto canvas = MakeCanvas(mApp.get(), 120, 48, 0);
    Zest::Graphics g(canvas.get());
    g.Translate(4, -2);
    font.DrawString(&g, 10, 30, "Hi", Color::White, g.mClipRect);
    EXPECT_EQ(FootprintOf(canvas->GetBits(), 120, 48, 0), Shifted(base, 4, -2));
}

TEST_F(SysFontTest, NothingIsDrawnForNothing)
{
    SysFont font("Arial", 12);
    EXPECT_TRUE(DrawOnImage(font, 10, 30, "").empty());
    // A Graphics without an image has no pixels to check; the call just has to return.
    Zest::Graphics none(nullptr);
    font.DrawString(&none, 0, 10, "Hi", Color::White, Rect());
}

// "ace" has no descenders, so its plain form ends on the base line at 30 and ink below that must
// be the underline. The underline leaves the width unchanged.
TEST_F(SysFontTest, BoldItalicAndUnderline)
{
    SysFont plain("Arial", 12);
    SysFont bold("Arial", 12, true);
    SysFont italic("Arial", 12, false, true);
    SysFont underlined("Arial", 12, false, false, true);
    EXPECT_GT(bold.StringWidth("Hello"), plain.StringWidth("Hello"));
    EXPECT_EQ(underlined.StringWidth("ace"), plain.StringWidth("ace"));

    Footprint regular = DrawOnImage(plain, 10, 30, "ace");
    EXPECT_GT(DrawOnImage(bold, 10, 30, "ace").size(), regular.size());
    EXPECT_NE(DrawOnImage(italic, 10, 30, "ace"), regular);
    Rect line = Bounds(DrawOnImage(underlined, 10, 30, "ace"));
    EXPECT_EQ(Bounds(regular).mY + Bounds(regular).mHeight, 30);
    EXPECT_GT(line.mY + line.mHeight, 30);
}

TEST_F(SysFontTest, TheShadowLiesOnePixelDownAndRight)
{
    SysFont font("Arial", 12);
    Footprint plain = DrawOnImage(font, 10, 30, "Hi");
    font.mDrawShadow = true;
    Footprint shadowed = DrawOnImage(font, 10, 30, "Hi");
    Rect cell(10, 30 - font.GetAscent(), font.StringWidth("Hi"), font.GetHeight());
    for (const auto& point : Shifted(plain, 1, 1)) {
        // The shadow is cut at the cell's right and bottom edges, so a shifted point beyond them
        // need not be there.
        bool inside = point.first < cell.mX + cell.mWidth && point.second < cell.mY + cell.mHeight;
        if (inside) {
            EXPECT_TRUE(shadowed.count(point)) << point.first << "," << point.second;
        }
    }
    EXPECT_GT(shadowed.size(), plain.size());

    // Duplicate returns a raw pointer that the caller owns. The copy keeps the face and its
    // measures but starts with the shadow switched off, so it draws like the plain font.
    std::unique_ptr<Zest::Font> copy(font.Duplicate());
    auto* sysCopy = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(sysCopy, nullptr);
    EXPECT_FALSE(sysCopy->mDrawShadow);
    EXPECT_FALSE(sysCopy->mSimulateBold);
    EXPECT_EQ(sysCopy->GetAscent(), font.GetAscent());
    EXPECT_EQ(sysCopy->GetHeight(), font.GetHeight());
    EXPECT_EQ(DrawOnImage(*sysCopy, 10, 30, "Hi"), plain);
}

// The second pass adds to the first: the pixels of "l" moved one to the right must be there, and
// the total must grow.
TEST_F(SysFontTest, SimulatedBoldDrawsAgainOnePixelRight)
{
    SysFont font("Arial", 12);
    Footprint plain = DrawOnImage(font, 10, 30, "l");
    font.mSimulateBold = true;
    Footprint bold = DrawOnImage(font, 10, 30, "l");
    for (const auto& point : Shifted(plain, 1, 0))
        EXPECT_TRUE(bold.count(point));
    EXPECT_GT(bold.size(), plain.size());
}

// A display surface stand-in: one image whose pixels live in a buffer that
// the hook hands out, as the display's surface image does.
struct FakeSurface {
    Zest::Image* mImage = nullptr;
    plat::PixelFormat mFormat = plat::kFormatX8R8G8B8;
    int mWidth = 120;
    int mHeight = 48;
    std::vector<uint8_t> mPixels;
    // Counts the hook's draws, so a test can tell that the text went through the surface.
    int mCalls = 0;
};

// The hook is a plain function with no state of its own, so it finds the surface here. Null means
// that no surface is active.
FakeSurface* gSurface = nullptr;

bool DrawOnFakeSurface(Zest::Image* image, const std::function<void(const plat::SurfaceDesc&)>& draw)
{
    // Returning false tells the caller that this image is not a display surface, and the text is
    // then drawn on the image itself.
    if (gSurface == nullptr || image != gSurface->mImage)
        return false;
    ++gSurface->mCalls;
    plat::SurfaceDesc desc;
    desc.width = gSurface->mWidth;
    desc.height = gSurface->mHeight;
    // The pitch is in bytes: 120 pixels take 480 bytes at 32 bits and 240 at 16.
    desc.pitch = gSurface->mWidth * static_cast<int>(gSurface->mFormat.bitCount / 8);
    desc.pixelFormat = gSurface->mFormat;
    desc.surface = gSurface->mPixels.data();
    draw(desc);
    return true;
}

// Runs the surface tests once for each pixel format given below.
class SurfaceTextTest : public SysFontTest, public ::testing::WithParamInterface<plat::PixelFormat> {
protected:
    Footprint DrawOnSurface(SysFont& font, int x, int y, const std::string& text, float tx = 0, float ty = 0)
    {
        FakeSurface surface;
        testsupport::SizedImage image(surface.mWidth, surface.mHeight);
        surface.mImage = &image;
        surface.mFormat = GetParam();
        size_t bytes = GetParam().bitCount / 8;
        surface.mPixels.assign(static_cast<size_t>(surface.mWidth * surface.mHeight) * bytes, 0);
        gSurface = &surface;
        Zest::DisplayImageHooks hooks;
        hooks.mDrawOnSurface = DrawOnFakeSurface;
        Zest::SetDisplayImageHooks(hooks);

        Zest::Graphics g(&image);
        g.mTransX = tx;
        g.mTransY = ty;
        font.DrawString(&g, x, y, text, Color::White, g.mClipRect);
        // The surface is a local variable, so the global pointer must not outlive this call.
        gSurface = nullptr;
        EXPECT_EQ(surface.mCalls, 1);

        Footprint points;
        for (int py = 0; py < surface.mHeight; ++py) {
            for (int px = 0; px < surface.mWidth; ++px) {
                size_t at = (static_cast<size_t>(py * surface.mWidth + px)) * bytes;
                for (size_t b = 0; b < bytes; ++b) {
                    // One non-zero byte is enough to count the pixel as touched; a second one
                    // inserts the same point again, which the set ignores.
                    if (surface.mPixels[at + b] != 0)
                        points.insert({px, py});
                }
            }
        }
        return points;
    }
};

// The image drawing is the reference, and the surface drawing must match it one row lower. At 32
// bits the match is exact; at 16 bits it is bounded from both sides, with no pixel outside the
// full shape and no well covered pixel missing.
TEST_P(SurfaceTextTest, OnASurfaceTheTextStandsOneRowLower)
{
    SysFont font("Arial", 12);
    Footprint onImage = DrawOnImage(font, 10, 30, "Hi");
    ASSERT_FALSE(onImage.empty());
    // Faint edge pixels may round away in a 16-bit format; the well covered
    // ones may not.
    Footprint strong;
    for (const auto& [x, y] : onImage) {
        // An alpha of 16 still gives 2 after losing three bits in a 5-bit channel, whereas values
        // below 8 would vanish.
        if (mLastBits[static_cast<size_t>(y * 120 + x)] >> 24 >= 16)
            strong.insert({x, y});
    }
    auto check = [&](const Footprint& drawn, int dx, int dy) {
        Footprint all = Shifted(onImage, dx, dy);
        if (GetParam().bitCount == 32) {
            EXPECT_EQ(drawn, all);
            return;
        }
        for (const auto& point : drawn)
            EXPECT_TRUE(all.count(point)) << point.first << "," << point.second;
        for (const auto& point : Shifted(strong, dx, dy))
            EXPECT_TRUE(drawn.count(point)) << point.first << "," << point.second;
    };
    check(DrawOnSurface(font, 10, 30, "Hi"), 0, 1);
    // Positions are the float sums truncated: 10 + 2.75 and 30 - ascent + 1 - 1.5.
    check(DrawOnSurface(font, 10, 30, "Hi", 2.75f, -1.5f), 2, -1);
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceTextTest,
                         ::testing::Values(plat::kFormatX8R8G8B8, plat::kFormatR5G6B5, plat::kFormatX1R5G5B5));

// No surface is active, so the hook declines and the text must still appear on the ordinary image.
TEST_F(SysFontTest, OtherImagesDoNotGoThroughTheSurfaceHook)
{
    Zest::DisplayImageHooks hooks;
    hooks.mDrawOnSurface = DrawOnFakeSurface;
    Zest::SetDisplayImageHooks(hooks);
    SysFont font("Arial", 12);
    EXPECT_FALSE(DrawOnImage(font, 10, 30, "Hi").empty());
}

// One pixel of the same text drawn on white and on black, and the colour with alpha expected from
// the pair.
struct RebuildCase {
    uint32_t onWhite;
    uint32_t onBlack;
    uint32_t pixel;
};

class RebuildTest : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(RebuildTest, TwoRenderingsGiveColourAndAlpha)
{
    EXPECT_EQ(Zest::RebuildTextPixel(GetParam().onWhite, GetParam().onBlack), GetParam().pixel);
}

// In each channel the coverage is 255 - (white - black) and the colour is black * 255 / coverage;
// the pixel's alpha is the smallest of the three. For 0xC0C0FF and 0x404000, red and green have
// coverage 127 and colour 64 * 255 / 127 = 128, while blue has coverage 0. The result is
// 0x00808000, with alpha 0 although colour remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildTest,
    ::testing::Values(RebuildCase{0xFF0000, 0xFF0000, 0xFFFF0000}, RebuildCase{0xFFFFFF, 0x000000, 0x00000000},
                      RebuildCase{0x123456, 0x123456, 0xFF123456}, RebuildCase{0xFF8080, 0x800000, 0x7FFF0000},
                      RebuildCase{0x808080, 0x000000, 0x7F000000},
                      // A channel that shows no coverage carries no colour.
                      RebuildCase{0xFF8080, 0x000000, 0x00000000}, RebuildCase{0xFF0000, 0x000000, 0x00000000},
                      RebuildCase{0xC0C0FF, 0x404000, 0x00808000}));

} // namespace
