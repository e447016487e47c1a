/*
 * Checks the software image: its lazily allocated pixels, transparency flags, palette form and the
 * caches derived from the pixels. The tests build images with a null application pointer and feed
 * them literal pixels through Fill, which also settles the flags. Reading through Pixels calls
 * GetBits, which allocates missing pixels or expands a palette back into them. Checks on a null
 * mBits or on the palette fields therefore have to come before that read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/images/MemoryImage.h"

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;

namespace {

// The display formats the native caches are built for.
struct Display8888 : Zest::NativeDisplay {
    Display8888()
    {
        // Mask, width and shift describe the same layout and must agree: a mask is (2^bits - 1) <<
        // shift, so red is 0xFF << 16 = 0xFF0000.
        mRGBBits = 32;
        mRedMask = 0xFF0000;
        mGreenMask = 0xFF00;
        mBlueMask = 0xFF;
        mRedBits = mGreenBits = mBlueBits = 8;
        mRedShift = 16;
        mGreenShift = 8;
        mBlueShift = 0;
    }
};

struct Display565 : Zest::NativeDisplay {
    Display565()
    {
        // Green has the sixth bit: 0x3F << 5 = 0x7E0, while red is 0x1F << 11 = 0xF800. The alpha
        // byte is not part of these 16 bits.
        mRGBBits = 16;
        mRedMask = 0xF800;
        mGreenMask = 0x7E0;
        mBlueMask = 0x1F;
        mRedBits = 5;
        mGreenBits = 6;
        mBlueBits = 5;
        mRedShift = 11;
        mGreenShift = 5;
        mBlueShift = 0;
    }
};

// An image without an application object, filled with the given pixels.
void Fill(MemoryImage& image, int width, int height, const std::vector<uint32_t>& pixels, bool commit = true)
{
    // SetBits gets no length, so the vector must hold at least width * height pixels. With commit
    // left true the flags are already up to date on return.
    image.SetBits(pixels.data(), width, height, commit);
}

// Returns a copy that stays valid when the image later changes. On a palettized image the GetBits
// call has a side effect: it restores the 32-bit pixels and drops the palette.
std::vector<uint32_t> Pixels(MemoryImage& image)
{
    const uint32_t* bits = image.GetBits();
    return std::vector<uint32_t>(bits, bits + image.mWidth * image.mHeight);
}

TEST(MemoryImageTest, NewImageHasNoFlagsAndUpdateKeepsThem)
{
    MemoryImage image(nullptr);
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
    image.UpdateAlphaFlags();
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
    EXPECT_EQ(image.mBits, nullptr);
}

TEST(MemoryImageTest, CreateSetsBothFlagsAndLeavesTransparencyBeforeBitsExist)
{
    MemoryImage image(nullptr);
    image.Create(3, 2);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    EXPECT_EQ(image.mBits, nullptr);
    // With no pixels allocated yet, the image counts as wholly transparent: full transparency
    // stays set, partial alpha is cleared.
    image.UpdateAlphaFlags();
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);

    // The first GetBits allocates 3 * 2 = 6 zeroed pixels and one extra word, the sentinel at
    // index 6.
    const uint32_t* bits = image.GetBits();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits[i], 0u);
    EXPECT_EQ(bits[6], Zest::kBitsSentinel);
}

TEST(MemoryImageTest, AlphaScanLooksAtEveryPixel)
{
    // Alpha 0 sets trans and alpha 1 to 254 sets alpha; 255 sets neither. The rows use the edge
    // values 0x01 and 0xFE, and the last one has both kinds, so a scan stopping at its first hit
    // would miss trans.
    struct Case {
        std::vector<uint32_t> pixels;
        bool trans;
        bool alpha;
    };
    const Case cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0xFF000000, 0x00FFFFFF}, true, false},
        {{0x01000000, 0xFF000000}, false, true},
        {{0xFE000000, 0x00000000, 0xFF000000}, true, true},
    };
    for (const auto& c : cases) {
        MemoryImage image(nullptr);
        Fill(image, static_cast<int>(c.pixels.size()), 1, c.pixels);
        EXPECT_EQ(image.mHasTrans, c.trans);
        EXPECT_EQ(image.mHasAlpha, c.alpha);
    }
}

TEST(MemoryImageTest, ForcedFlagsSurviveDrawingAndUpdates)
{
    MemoryImage image(nullptr);
    image.Create(2, 2);
    // The pixels outside the filled one stay zero, so an ordinary scan would report transparency.
    // Forcing comes first to show that neither the drawing nor the update overrides it.
    image.ForceAlphaFlags(false, false);
    image.FillRect(Rect(0, 0, 1, 1), Color(1, 2, 3, 128), 0);
    image.UpdateAlphaFlags();
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
    EXPECT_TRUE(image.mForcedMode);
}

TEST(MemoryImageTest, SetBitsWithItsOwnBufferDoesNothing)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0xFF000000, 0xFF000001});
    // Taken after Fill, which counts as a change itself.
    int before = image.mBitsChangedCount;
    uint32_t* own = image.GetBits();
    image.SetBits(own, 2, 1, true);
    EXPECT_EQ(image.mBitsChangedCount, before);
    EXPECT_EQ(image.GetBits(), own);
}

TEST(MemoryImageTest, SetBitsCopiesAndMarksTheChange)
{
    MemoryImage image(nullptr);
    // These small values all have alpha 0, which is why the later scan must find transparency.
    std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
    image.SetBits(pixels.data(), 3, 2, false);
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 2);
    EXPECT_EQ(Pixels(image), pixels);
    EXPECT_EQ(image.mBits[6], Zest::kBitsSentinel);
    // An exact 1 works only because a new image starts counting at zero; other tests compare with
    // an earlier count.
    EXPECT_EQ(image.mBitsChangedCount, 1);
    EXPECT_TRUE(image.mBitsChanged);
    // Without commit the flags wait for the next scan.
    EXPECT_FALSE(image.mHasTrans);
    image.UpdateAlphaFlags();
    EXPECT_TRUE(image.mHasTrans);
}

TEST(MemoryImageTest, ClearBitsMakesEveryPixelTransparentBlack)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 2, {0xFFFFFFFF, 0x80808080, 1, 2});
    image.ClearBits();
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST(MemoryImageTest, RunLengthsOfAlphaClasses)
{
    MemoryImage image(nullptr);
    Fill(image, 6, 2,
         {0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000, 0x80FFFFFF, 0x7F000000,  //
          0xFF000000, 0xFF000000, 0xFF000000, 0x01000000, 0xFE000000, 0x00000000});
    // Each entry counts the pixels of the same alpha class (0, 255 or between) from that pixel to
    // the end of its run. Row one has classes 0 0, 255, then three in between, giving 2 1, 1, 3 2
    // 1. Colour plays no part: 0x00000000 and 0x00FFFFFF share a run.
    const uint8_t* runs = image.GetRLAlphaData();
    std::vector<uint8_t> got(runs, runs + 12);
    EXPECT_EQ(got, (std::vector<uint8_t>{2, 1, 1, 3, 2, 1, 3, 2, 1, 2, 1, 1}));
}

TEST(MemoryImageTest, RunLengthsAreCappedAt255)
{
    MemoryImage image(nullptr);
    std::vector<uint32_t> pixels(300, 0xFF123456);
    Fill(image, 300, 1, pixels);
    const uint8_t* runs = image.GetRLAlphaData();
    // At x the run still has 300 - x pixels. That is 255 at x = 45, so entries 0 to 45 hold the
    // largest byte value and entry 46 is the first below it, 254.
    for (int i = 0; i < 46; ++i)
        ASSERT_EQ(runs[i], 255) << i;
    for (int i = 46; i < 300; ++i)
        ASSERT_EQ(runs[i], 300 - i) << i;
}

TEST(MemoryImageTest, OnePixelWideImageIsAllOnes)
{
    MemoryImage image(nullptr);
    // Vertical neighbours share a class here, so a run that continued into the next row would show
    // up as a 2.
    Fill(image, 1, 4, {0xFF000000, 0xFF000000, 0, 0});
    const uint8_t* runs = image.GetRLAlphaData();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(runs[i], 1);
}

TEST(MemoryImageTest, ChangesDropTheDrawCaches)
{
    MemoryImage image(nullptr);
    Display8888 display;
    Fill(image, 2, 1, {0xFF000000, 0x80FFFFFF});
    // Asserted rather than expected: the null checks below prove nothing unless all three caches
    // were really built first.
    ASSERT_NE(image.GetRLAlphaData(), nullptr);
    ASSERT_NE(image.GetNativeAlphaData(&display), nullptr);
    ASSERT_NE(image.GetRLAdditiveData(&display), nullptr);
    int before = image.mBitsChangedCount;
    image.OnBitsChanged();
    EXPECT_EQ(image.mBitsChangedCount, before + 1);
    EXPECT_EQ(image.mRLAlphaData, nullptr);
    EXPECT_EQ(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(image.mRLAdditiveData, nullptr);
    EXPECT_NE(image.mBits, nullptr);
}

TEST(MemoryImageTest, NativeDataIsPremultipliedInTheDisplaysLayout)
{
    MemoryImage image(nullptr);
    Fill(image, 3, 1, {0x80FF8040, 0xFFFFFFFF, 0x00FFFFFF});
    Display8888 wide;
    const uint32_t* native = image.GetNativeAlphaData(&wide);
    // Alpha 0x80 roughly halves each channel: 0xFF becomes 0x80, 0x80 becomes 0x40 and 0x40
    // becomes 0x20. Alpha itself stays in the top byte.
    EXPECT_EQ(native[0], 0x80804020u);
    EXPECT_EQ(native[1], 0xFFFFFFFFu);
    EXPECT_EQ(native[2], 0x00000000u);

    // A second image, because the first already holds native data built for the 32-bit display.
    MemoryImage narrow(nullptr);
    Fill(narrow, 1, 1, {0x80FF8040});
    Display565 display;
    // The premultiplied 80 40 20 is cut to 5, 6 and 5 bits: 16 << 11 = 0x8000, 16 << 5 = 0x200 and
    // 4, together 0x8204. Alpha keeps its full eight bits above them.
    EXPECT_EQ(narrow.GetNativeAlphaData(&display)[0], 0x80008204u);
}

TEST(MemoryImageTest, NativeDataGoesBackToStraightColour)
{
    Display8888 display;
    // The way back loses a little to rounding: 0x80FF8040 went in above, and each colour channel
    // returns one lower.
    EXPECT_EQ(Zest::NativeToARGB(0x80804020u, display), 0x80FE7F3Fu);
    // Red at full alpha times 256 needs all 32 bits.
    EXPECT_EQ(Zest::NativeToARGB(0xFFFFFFFFu, display), 0xFFFFFFFFu);
    EXPECT_EQ(Zest::NativeToARGB(Zest::ARGBToNative(0xFF804020u, display), display), 0xFF804020u);
}

TEST(MemoryImageTest, AdditiveRunsSeparateBlackFromColour)
{
    MemoryImage image(nullptr);
    // Only colour decides here, not alpha: opaque and transparent black form one run of two. A red
    // of 1 already counts as colour and joins the half-transparent white.
    Fill(image, 4, 1, {0xFF000000, 0x00000000, 0xFF010000, 0x80FFFFFF});
    Display8888 display;
    const uint8_t* runs = image.GetRLAdditiveData(&display);
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 4), (std::vector<uint8_t>{2, 1, 2, 1}));
}

// The low byte is 3 * i modulo 256, which differs for all i below 256. At i = 256 it is 0 again,
// but the bytes above differ from those of i = 0, so 257 colours are still distinct.
std::vector<uint32_t> DistinctColours(int count)
{
    std::vector<uint32_t> pixels;
    for (int i = 0; i < count; ++i)
        pixels.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x010203));
    return pixels;
}

TEST(MemoryImageTest, PalettizeAt256ColoursFreesTheBitsAndComesBack)
{
    MemoryImage image(nullptr);
    std::vector<uint32_t> pixels = DistinctColours(256);
    // Repeats use the palette position of the first appearance.
    pixels.push_back(pixels[5]);
    pixels.push_back(pixels[0]);
    // Fills up to 272 pixels without a new colour, keeping the count at exactly 256, the most that
    // byte indices can address.
    pixels.resize(16 * 17, pixels[200]);
    Fill(image, 16, 17, pixels);

    EXPECT_TRUE(image.Palletize());
    EXPECT_TRUE(image.mWantPal);
    EXPECT_EQ(image.mBits, nullptr);
    ASSERT_NE(image.mColorTable, nullptr);
    ASSERT_NE(image.mColorIndices, nullptr);
    EXPECT_EQ(image.mColorTable[0], pixels[0]);
    EXPECT_EQ(image.mColorTable[255], pixels[255]);
    EXPECT_EQ(image.mColorIndices[256], 5);
    EXPECT_EQ(image.mColorIndices[257], 0);
    EXPECT_EQ(image.mColorIndices[271], 200);
    // Asking again while already palettized succeeds.
    EXPECT_TRUE(image.Palletize());

    // This read rebuilds the pixels from table and indices and then frees both, so it has to
    // follow the palette checks.
    EXPECT_EQ(Pixels(image), pixels);
    EXPECT_EQ(image.mColorTable, nullptr);
    EXPECT_EQ(image.mColorIndices, nullptr);
}

TEST(MemoryImageTest, PalettizeFailsAt257ColoursAndKeepsTheBits)
{
    MemoryImage image(nullptr);
    std::vector<uint32_t> pixels = DistinctColours(257);
    // Padding repeats an existing colour, so the count stays one over the limit. A failed attempt
    // must leave no half-built palette and no request flag behind.
    pixels.resize(260, pixels[0]);
    Fill(image, 26, 10, pixels);
    EXPECT_FALSE(image.Palletize());
    EXPECT_FALSE(image.mWantPal);
    EXPECT_EQ(image.mColorTable, nullptr);
    EXPECT_EQ(image.mColorIndices, nullptr);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(Pixels(image), pixels);
}

TEST(MemoryImageTest, PaletteOrderIsFirstAppearanceNotValue)
{
    std::vector<uint32_t> pixels = {0xFF000009, 0xFF000001, 0xFF000009, 0xFF000005, 0xFF000001};
    std::vector<uint8_t> indices(pixels.size());
    uint32_t palette[256] = {};
    ASSERT_TRUE(Zest::BuildPalette(pixels.data(), indices.data(), 5, 1, palette));
    // Traced: ...09 takes entry 0, ...01 entry 1, the repeat reuses 0, ...05 takes 2 and the last
    // reuses 1. Sorting by value would put ...01 first.
    EXPECT_EQ(indices, (std::vector<uint8_t>{0, 1, 0, 2, 1}));
    EXPECT_EQ(palette[0], 0xFF000009u);
    EXPECT_EQ(palette[1], 0xFF000001u);
    EXPECT_EQ(palette[2], 0xFF000005u);
}

TEST(MemoryImageTest, PalettizedImageScansAndRunsThroughItsPalette)
{
    MemoryImage image(nullptr);
    Fill(image, 4, 1, {0xFF000000, 0x80000000, 0x80000000, 0xFF000000});
    ASSERT_TRUE(image.Palletize());
    // Fill's own scan saw no transparency, so the flags expected below can only come from a new
    // scan, made through the palette.
    image.OnBitsChanged();
    image.UpdateAlphaFlags();
    EXPECT_TRUE(image.mHasAlpha);
    // The unused palette entries are zero, so the scan finds transparency.
    EXPECT_TRUE(image.mHasTrans);
    const uint8_t* runs = image.GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 4), (std::vector<uint8_t>{1, 2, 1, 1}));
    // Still null: scan and runs both worked without expanding the palette.
    EXPECT_EQ(image.mBits, nullptr);
}

TEST(MemoryImageTest, CopyOfPalettizedImageIsPalettized)
{
    MemoryImage image(nullptr);
    std::vector<uint32_t> pixels = {0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    Fill(image, 2, 2, pixels);
    ASSERT_TRUE(image.Palletize());
    MemoryImage copy(image);
    EXPECT_EQ(copy.mBits, nullptr);
    ASSERT_NE(copy.mColorTable, nullptr);
    // The copy needs its own table, as either image may free its palette when its pixels are read.
    EXPECT_NE(copy.mColorTable, image.mColorTable);
    EXPECT_TRUE(copy.mWantPal);
    EXPECT_EQ(Pixels(copy), pixels);
}

TEST(MemoryImageTest, CopyTakesPixelsFlagsAndCaches)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0x80FFFFFF, 0xFF000000});
    image.mD3DFlags = 4;
    image.SetVolatile(true);
    // Built before copying so that there is a cache to duplicate; the copy must hold its own
    // buffer.
    image.GetRLAlphaData();
    MemoryImage copy(image);
    EXPECT_EQ(copy.mWidth, 2);
    EXPECT_NE(copy.mBits, image.mBits);
    EXPECT_EQ(copy.mBits[2], Zest::kBitsSentinel);
    EXPECT_EQ(Pixels(copy), Pixels(image));
    EXPECT_EQ(copy.mD3DFlags, 4);
    EXPECT_TRUE(copy.mIsVolatile);
    EXPECT_TRUE(copy.mHasAlpha);
    EXPECT_EQ(copy.mBitsChangedCount, image.mBitsChangedCount);
    ASSERT_NE(copy.mRLAlphaData, nullptr);
    EXPECT_NE(copy.mRLAlphaData, image.mRLAlphaData);
    EXPECT_EQ(copy.mD3DData, nullptr);
}

TEST(MemoryImageTest, CreateAfterPalettizeStartsFromZeroPixels)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0xFF0000FF, 0xFF00FF00});
    ASSERT_TRUE(image.Palletize());
    // If the old palette outlived Create, GetBits would expand two indices into nine pixels.
    image.Create(3, 3);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(9, 0));
}

TEST(MemoryImageTest, ReleaseWithoutADisplayKeepsTheOnlyCopy)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0xFF0000FF, 0xFF00FF00});
    // With no application there is no display holding the pixels, so the request is only recorded
    // in mPurgeBits.
    image.ReleaseBits();
    EXPECT_TRUE(image.mPurgeBits);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00}));
}

TEST(MemoryImageTest, LoadOptionsPalettizeOnRequest)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0xFF0000FF, 0xFF00FF00});
    // Here the flag is set beforehand as a request; a direct Palletize call sets it itself on
    // success.
    image.mWantPal = true;
    image.ApplyLoadOptions();
    EXPECT_NE(image.mColorTable, nullptr);
    EXPECT_EQ(image.mBits, nullptr);
}

TEST(MemoryImageTest, FreeingCachesKeepsThePixels)
{
    MemoryImage image(nullptr);
    Display8888 display;
    Fill(image, 2, 1, {0x80FF8040, 0xFF000000});
    image.GetNativeAlphaData(&display);
    image.GetRLAlphaData();
    image.GetRLAdditiveData(&display);
    // Drops only the two caches built for a display; alpha runs do not depend on one and stay
    // until FreeAllCaches.
    image.FreeNativeData();
    EXPECT_EQ(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(image.mRLAdditiveData, nullptr);
    EXPECT_NE(image.mRLAlphaData, nullptr);
    image.FreeAllCaches();
    EXPECT_EQ(image.mRLAlphaData, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0x80FF8040, 0xFF000000}));
}

} // namespace
