// The surface image's texture-coordinate draws on a 2-D display, read back
// from the surface (opaque images) or the ARGB copy (images with alpha).
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "display/surface/DDImage.h"
#include "media/images/Graphics.h"
#include "tests/display/DisplayImageFixture.h"

namespace {

using displaytest::DisplayImageFormatTest;
using Zest::Color;
using Zest::Rect;

constexpr uint32_t kUvRed = 0xFFFF0000u;
constexpr uint32_t kUvBlue = 0xFF0000FFu;
constexpr uint32_t kUvBlack = 0xFF000000u;

// An empty subclass gives these tests a suite name of their own, so they are instantiated with the
// formats separately from the suite that uses DisplayImageFormatTest directly.
class DDImageUVTest : public DisplayImageFormatTest {};

TEST_P(DDImageUVTest, StretchedRangeOnAnOpaqueImageDrawsOnItsSurface)
{
    Zest::MemoryImage* texture = MakeMemoryImage(2, 1, {kUvRed, kUvBlue});
    Zest::DDImage* dest = MakeFilled(4, 2, kUvBlack);
    // Twice across, scrolled by a quarter; the second row untouched.
    dest->StretchBltUV(texture, 0, 0, 4, 1, Color::White, Zest::DRAWMODE_NORMAL, false, 0.5f, 0, 2.5f, 1);
    ASSERT_NE(dest->mSurface, nullptr);
    // The image is opaque, so the draw goes to its surface, and the memory copy, which no longer
    // matches, is dropped.
    EXPECT_EQ(dest->mBits, nullptr);
    // The range from 0.5 to 2.5 over four pixels steps by 0.5, one texel of the two. It starts in
    // the second texel, so the row begins with blue and then alternates. Black converts to 0 in
    // the three layouts.
    const std::vector<uint32_t> expected = {Native(kUvBlue), Native(kUvRed), Native(kUvBlue), Native(kUvRed),
                                            0,             0,            0,             0};
    EXPECT_EQ(ReadSurface(dest->mSurface.get()), expected);
    EXPECT_TRUE(texture->mDrawn);
}

TEST_P(DDImageUVTest, AdditiveStretchAddsOnTheSurface)
{
    Zest::MemoryImage* texture = MakeMemoryImage(1, 1, {0xFF808080u});
    Zest::DDImage* dest = MakeFilled(2, 1, 0xFF808080u);
    // The sum is clamped per channel at the surface's own width: in five bits 0x80 is 16, and 16 +
    // 16 is held at 31.
    dest->StretchBltUV(texture, 0, 0, 1, 1, Color::White, Zest::DRAWMODE_ADDITIVE, false, 0, 0, 1, 1);
    const std::vector<uint32_t> surface = ReadSurface(dest->mSurface.get());
    ASSERT_EQ(surface.size(), 2u);
    // 0x80 + 0x80 saturates every channel; the neighbour keeps its grey.
    EXPECT_EQ(surface[0], Native(0xFFFFFFFFu));
    EXPECT_EQ(surface[1], Native(0xFF808080u));
}

TEST_P(DDImageUVTest, DualTextureOnAnOpaqueImageDrawsOnItsSurface)
{
    Zest::MemoryImage* image = MakeMemoryImage(2, 1, {0xFFFFFFFFu, 0x00FFFFFFu});
    Zest::MemoryImage* second = MakeMemoryImage(1, 1, {kUvRed});
    Zest::DDImage* dest = MakeFilled(3, 1, kUvBlack);
    Zest::Graphics g(dest);
    g.DrawImageDualTexture(image, 1, 0, second, 0, 0, 1, 1);
    // Drawn from x = 1, the white texel takes the second texture's red, while the texel with alpha
    // 0 leaves pixel 2 black. Pixel 0 lies outside the draw.
    EXPECT_EQ(ReadSurface(dest->mSurface.get()), (std::vector<uint32_t>{0, Native(kUvRed), 0}));
}

TEST_P(DDImageUVTest, OnAnImageWithAlphaTheCopyIsDrawn)
{
    Zest::MemoryImage* texture = MakeMemoryImage(1, 1, {kUvRed});
    Zest::DDImage* dest = MakeImage(2, 1, {0x80000000u, 0x80000000u});
    dest->StretchBltUV(texture, 0, 0, 1, 1, Color::White, Zest::DRAWMODE_NORMAL, false, 0, 0, 1, 1);
    // Alpha 0x80 keeps the image off a surface, so the result stands in the ARGB copy and is
    // compared without Native, alike for the three formats.
    ASSERT_NE(dest->mBits, nullptr);
    EXPECT_EQ(dest->mBits[0], kUvRed);
    EXPECT_EQ(dest->mBits[1], 0x80000000u);

    Zest::MemoryImage* second = MakeMemoryImage(1, 1, {kUvBlue});
    Zest::DDImage* other = MakeImage(2, 1, {0x80000000u, 0x80000000u});
    other->BltDualTexture(texture, 1, 0, 1, 1, Rect(0, 0, 1, 1), Color::White, Zest::DRAWMODE_NORMAL, second, 0, 0, 1,
                          1, 0);
    ASSERT_NE(other->mBits, nullptr);
    EXPECT_EQ(other->mBits[0], 0x80000000u);
    EXPECT_EQ(other->mBits[1], kUvBlue);
}

INSTANTIATE_TEST_SUITE_P(Formats, DDImageUVTest, ::testing::ValuesIn(displaytest::kFormats),
                         displaytest::FormatName);

} // namespace
