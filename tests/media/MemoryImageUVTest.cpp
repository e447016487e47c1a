// The software image's texture-coordinate draws, read back pixel by pixel.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "media/Graphics.h"
#include "media/MemoryImage.h"

namespace {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;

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
    auto texture = Pixels(2, 1, {kRed, kBlue});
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
        {0, 4, 0, 2, {kRed, kBlue, kRed, kBlue}},
        // Scrolled by a quarter of the texture.
        {0, 4, 0.5f, 2.5f, {kBlue, kRed, kBlue, kRed}},
        // Negative coordinates wrap the same way.
        {0, 4, -2, 0, {kRed, kBlue, kRed, kBlue}},
        // Pixels whose centres lie in [1, 3): columns 1 and 2.
        {1, 2, 0, 1, {kBlack, kRed, kBlue, kBlack}},
        // Centres in [0.6, 2.6) are columns 1 and 2, sampled 0.4 texels
        // past a texel's centre: weights 154 and 102 of 256.
        {0.6f, 2, 0, 1, {kBlack, 0xFF990066u, 0xFF660099u, kBlack}},
        // Partly outside the image: only what falls inside, each pixel a
        // quarter of the way between the two texels.
        {-2, 4, 0, 1, {0xFF4000BFu, 0xFF4000BFu, kBlack, kBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " width " << c.width << " range " << c.left << ".."
                                        << c.right);
        auto dest = Filled(4, 2, kBlack);
        dest->StretchBltUV(texture.get(), c.x, 0, c.width, 1, Color::White, Zest::DRAWMODE_NORMAL, false, c.left, 0,
                           c.right, 1);
        EXPECT_EQ(Row(*dest, 0), c.row);
        EXPECT_EQ(Row(*dest, 1), std::vector<uint32_t>(4, kBlack));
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
        {"plain", Color(255, 255, 255), Zest::DRAWMODE_NORMAL, kBlack, 0xFF0064C8u},
        {"tinted", Color(255, 128, 0), Zest::DRAWMODE_NORMAL, kBlack, 0xFF003200u},
        // Half alpha over black: each channel (s x 128) >> 8.
        {"half alpha", Color(255, 255, 255, 128), Zest::DRAWMODE_NORMAL, kBlack, 0xFF003264u},
        {"additive", Color(255, 255, 255), Zest::DRAWMODE_ADDITIVE, 0xFF101010u, 0xFF1074D8u},
        {"additive saturates", Color(255, 255, 255), Zest::DRAWMODE_ADDITIVE, 0xFF808080u, 0xFF80E4FFu},
        {"additive at half alpha", Color(255, 255, 255, 128), Zest::DRAWMODE_ADDITIVE, kBlack, 0xFF003264u},
        {"other modes draw nothing", Color(255, 255, 255), 2, kBlack, kBlack},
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
    auto second = Pixels(2, 1, {kRed, kBlue});
    struct Case {
        const char* name;
        Color color;
        float left2;
        float right2;
        std::vector<uint32_t> row1;
        std::vector<uint32_t> row2;
    };
    const Case cases[] = {
        {"spanned once", Color::White, 0, 1, {kBlack, kRed, 0xFF00007Fu, kBlack},
         {kBlack, kBlack, kBlue, kBlack}},
        {"scrolled by half the texture", Color::White, 0.5f, 1.5f, {kBlack, kBlue, 0xFF7F0000u, kBlack},
         {kBlack, kBlack, kRed, kBlack}},
        // The colour's alpha weighs in; its channels do not.
        {"half alpha", Color(0, 0, 0, 128), 0, 1, {kBlack, 0xFF7F0000u, 0xFF00003Fu, kBlack},
         {kBlack, kBlack, 0xFF00007Fu, kBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = Filled(4, 3, kBlack);
        Zest::Graphics g(dest.get());
        g.SetTintImages(true);
        g.SetColor(c.color);
        g.DrawImageDualTexture(image.get(), 1, 1, second.get(), c.left2, 0, c.right2, 1);
        EXPECT_EQ(Row(*dest, 0), std::vector<uint32_t>(4, kBlack));
        EXPECT_EQ(Row(*dest, 1), c.row1);
        EXPECT_EQ(Row(*dest, 2), c.row2);
    }
}

TEST(MemoryImageUVTest, DualTextureIsClippedToTheDestination)
{
    auto image = Filled(3, 3, 0xFFFFFFFFu);
    auto second = Filled(1, 1, kRed);
    auto dest = Filled(2, 2, kBlack);
    dest->BltDualTexture(image.get(), -1, -1, 3, 3, Rect(0, 0, 3, 3), Color::White, Zest::DRAWMODE_NORMAL,
                         second.get(), 0, 0, 1, 1, 0);
    EXPECT_EQ(Row(*dest, 0), (std::vector<uint32_t>{kRed, kRed}));
    EXPECT_EQ(Row(*dest, 1), (std::vector<uint32_t>{kRed, kRed}));
    EXPECT_EQ(dest->GetBits()[4], Zest::kBitsSentinel);
}

} // namespace
