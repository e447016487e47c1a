// The software image's texture-coordinate draws, read back pixel by pixel.
#include <cmath>
#include <cstdint>
#include <random>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "media/images/UVDraw.h"

namespace {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;

constexpr uint32_t kUvRed = 0xFFFF0000u;
constexpr uint32_t kUvBlue = 0xFF0000FFu;
constexpr uint32_t kUvBlack = 0xFF000000u;

std::unique_ptr<MemoryImage> Pixels(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(argb.data(), width, height, true);
    return image;
}

std::unique_ptr<MemoryImage> Filled(int32_t width, int32_t height, uint32_t argb)
{
    return Pixels(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb));
}

std::vector<uint32_t> Row(MemoryImage& image, int32_t y)
{
    const uint32_t* bits = image.GetBits();
    return std::vector<uint32_t>(bits + y * image.mWidth, bits + (y + 1) * image.mWidth);
}

TEST(MemoryImageUVTest, StretchedRangeWrapsAroundTheTexture)
{
    auto texture = Pixels(2, 1, {kUvRed, kUvBlue});
    struct Case {
        float x;
        float width;
        float left;
        float right;
        std::vector<uint32_t> row;
    };
    const Case cases[] = {
        // Twice across four pixels, every centre on a texel's centre: red,
        // blue, red, blue.
        {0, 4, 0, 2, {kUvRed, kUvBlue, kUvRed, kUvBlue}},
        // Scrolled by a quarter of the texture.
        {0, 4, 0.5f, 2.5f, {kUvBlue, kUvRed, kUvBlue, kUvRed}},
        // Negative coordinates wrap the same way.
        {0, 4, -2, 0, {kUvRed, kUvBlue, kUvRed, kUvBlue}},
        // Pixels whose centres lie in [1, 3): columns 1 and 2.
        {1, 2, 0, 1, {kUvBlack, kUvRed, kUvBlue, kUvBlack}},
        // Centres in [0.6, 2.6) are columns 1 and 2, sampled 0.4 texels
        // past a texel's centre: weights 154 and 102 of 256.
        {0.6f, 2, 0, 1, {kUvBlack, 0xFF990066u, 0xFF660099u, kUvBlack}},
        // Partly outside the image: only what falls inside, each pixel a
        // quarter of the way between the two texels.
        {-2, 4, 0, 1, {0xFF4000BFu, 0xFF4000BFu, kUvBlack, kUvBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " width " << c.width << " range " << c.left << ".."
                                        << c.right);
        auto dest = Filled(4, 2, kUvBlack);
        dest->StretchBltUV(texture.get(), c.x, 0, c.width, 1, Color::White, Zest::DRAWMODE_NORMAL, false, c.left, 0,
                           c.right, 1);
        EXPECT_EQ(Row(*dest, 0), c.row);
        EXPECT_EQ(Row(*dest, 1), std::vector<uint32_t>(4, kUvBlack));
        EXPECT_TRUE(texture->mDrawn);
    }
}

TEST(MemoryImageUVTest, StretchedRangeIsTintedAndBlendedByMode)
{
    auto texture = Filled(1, 1, 0xFF0064C8u);  // red 0, green 100, blue 200
    struct Case {
        const char* name;
        Color color;
        Zest::DrawMode mode;
        uint32_t under;
        uint32_t expected;
    };
    const Case cases[] = {
        {"plain", Color(255, 255, 255), Zest::DRAWMODE_NORMAL, kUvBlack, 0xFF0064C8u},
        {"tinted", Color(255, 128, 0), Zest::DRAWMODE_NORMAL, kUvBlack, 0xFF003200u},
        // Half alpha over black: each channel (s x 128) >> 8.
        {"half alpha", Color(255, 255, 255, 128), Zest::DRAWMODE_NORMAL, kUvBlack, 0xFF003264u},
        {"additive", Color(255, 255, 255), Zest::DRAWMODE_ADDITIVE, 0xFF101010u, 0xFF1074D8u},
        {"additive saturates", Color(255, 255, 255), Zest::DRAWMODE_ADDITIVE, 0xFF808080u, 0xFF80E4FFu},
        {"additive at half alpha", Color(255, 255, 255, 128), Zest::DRAWMODE_ADDITIVE, kUvBlack, 0xFF003264u},
        {"other modes draw nothing", Color(255, 255, 255), 2, kUvBlack, kUvBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = Filled(2, 1, c.under);
        dest->StretchBltUV(texture.get(), 0, 0, 1, 1, c.color, c.mode, false, 0, 0, 1, 1);
        EXPECT_EQ(Row(*dest, 0), (std::vector<uint32_t>{c.expected, c.under}));
    }
}

TEST(MemoryImageUVTest, DualTextureTakesTheSecondColourThroughTheImagesAlpha)
{
    // The image: opaque, half and clear pixels; the second texture: red
    // then blue across the drawn part.
    auto image = Pixels(2, 2, {0xFF123456u, 0x80123456u, 0x00123456u, 0xFF123456u});
    auto second = Pixels(2, 1, {kUvRed, kUvBlue});
    struct Case {
        const char* name;
        Color color;
        float left2;
        float right2;
        std::vector<uint32_t> row1;
        std::vector<uint32_t> row2;
    };
    const Case cases[] = {
        {"spanned once", Color::White, 0, 1, {kUvBlack, kUvRed, 0xFF00007Fu, kUvBlack},
         {kUvBlack, kUvBlack, kUvBlue, kUvBlack}},
        {"scrolled by half the texture", Color::White, 0.5f, 1.5f, {kUvBlack, kUvBlue, 0xFF7F0000u, kUvBlack},
         {kUvBlack, kUvBlack, kUvRed, kUvBlack}},
        // The colour's alpha weighs in; its channels do not.
        {"half alpha", Color(0, 0, 0, 128), 0, 1, {kUvBlack, 0xFF7F0000u, 0xFF00003Fu, kUvBlack},
         {kUvBlack, kUvBlack, 0xFF00007Fu, kUvBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = Filled(4, 3, kUvBlack);
        Zest::Graphics g(dest.get());
        g.SetTintImages(true);
        g.SetColor(c.color);
        g.DrawImageDualTexture(image.get(), 1, 1, second.get(), c.left2, 0, c.right2, 1);
        EXPECT_EQ(Row(*dest, 0), std::vector<uint32_t>(4, kUvBlack));
        EXPECT_EQ(Row(*dest, 1), c.row1);
        EXPECT_EQ(Row(*dest, 2), c.row2);
    }
}

TEST(MemoryImageUVTest, DualTextureIsClippedToTheDestination)
{
    auto image = Filled(3, 3, 0xFFFFFFFFu);
    auto second = Filled(1, 1, kUvRed);
    auto dest = Filled(2, 2, kUvBlack);
    dest->BltDualTexture(image.get(), -1, -1, 3, 3, Rect(0, 0, 3, 3), Color::White, Zest::DRAWMODE_NORMAL,
                         second.get(), 0, 0, 1, 1, 0);
    EXPECT_EQ(Row(*dest, 0), (std::vector<uint32_t>{kUvRed, kUvRed}));
    EXPECT_EQ(Row(*dest, 1), (std::vector<uint32_t>{kUvRed, kUvRed}));
    EXPECT_EQ(dest->GetBits()[4], Zest::kBitsSentinel);
}

} // namespace

namespace {

// Texel indices wrap by integer remainders where that is exact and by fmod
// beyond: the same texels either way, on odd sizes, negative and far-off
// indices, and either side of 2^52.
TEST(UVSample, WrapsAsTheRemainderOfTheTexelIndex)
{
    const auto byFmod = [](double i, int32_t n) {
        double m = std::fmod(i, static_cast<double>(n));
        if (m < 0)
            m += n;
        return static_cast<int32_t>(m);
    };
    std::vector<double> indices = {0.0, 1.0, 2.0, 4.0, 5.0, -1.0, -2.0, -5.0, -6.0, 1e6, -1e6, 1e15, -1e15, 1e17, -1e17,
                                   4503599627370496.0, -4503599627370496.0, 4503599627370495.0, -4503599627370495.0};
    std::mt19937 random(41);
    for (int k = 0; k < 400; ++k)
        indices.push_back(static_cast<double>(static_cast<int32_t>(random() % 20001) - 10000));
    for (const int32_t n : {1, 3, 5, 64}) {
        for (const double i : indices) {
            int32_t first = -1;
            int32_t second = -1;
            Zest::uvdraw::WrapTexels(i, n, first, second);
            EXPECT_EQ(first, byFmod(i, n)) << i << " of " << n;
            EXPECT_EQ(second, byFmod(i + 1, n)) << i << " + 1 of " << n;
        }
    }
}

} // namespace
