// The surface image's storage: surfaces made from the memory copy with a
// colour key for transparent pixels, pixels read back, the counted lock, the
// trade between the two copies, and the screen image the widgets draw into.
#include "display/surface/DDImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/widgets/Widget.h"
#include "core/widgets/WidgetManager.h"
#include "media/images/Graphics.h"
#include "tests/display/DisplayImageFixture.h"

namespace {

using displaytest::DisplayImageFormatTest;
using displaytest::DisplayImageTest;

// Each format's read-back of white and of (0x12, 0x34, 0x56): the low bits
// of every channel come back zero.
struct ReadBack {
    const char* mName;
    uint32_t mWhite;
    uint32_t mColour;
};

const ReadBack kReadBacks[] = {
    {"x8r8g8b8", 0xFFFFFFFFu, 0xFF123456u},
    {"r5g6b5", 0xFFF8FCF8u, 0xFF103450u},
    {"x1r5g5b5", 0xFFF8F8F8u, 0xFF103050u},
};

TEST_P(DisplayImageFormatTest, PixelsReadBackFromTheSurfaceWithTheLowBitsDropped)
{
    Zest::DDImage* image = MakeImage(2, 1, {0xFFFFFFFFu, 0xFF123456u});
    ASSERT_TRUE(image->GenerateDDSurface());
    EXPECT_EQ(ReadSurface(image->mSurface.get()), (std::vector<uint32_t>{Native(0xFFFFFFFFu), Native(0xFF123456u)}));

    image->DeleteMemoryBuffers();
    ASSERT_EQ(image->mBits, nullptr);
    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    const ReadBack* expected = nullptr;
    for (const ReadBack& r : kReadBacks)
        if (std::string(r.mName) == GetParam().mName)
            expected = &r;
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(bits[0], expected->mWhite);
    EXPECT_EQ(bits[1], expected->mColour);
    EXPECT_EQ(bits[2], Zest::kBitsSentinel);
    // Reading back keeps the surface.
    EXPECT_NE(image->mSurface, nullptr);
}

TEST_P(DisplayImageFormatTest, TransparentPixelsTakeTheirOwnColourAsKeyWhenNoVisiblePixelHasIt)
{
    Zest::DDImage* image = MakeImage(3, 1, {0xFF000000u, 0x00F0A040u, 0xFFFFFFFFu});
    ASSERT_TRUE(image->mHasTrans);
    ASSERT_TRUE(image->GenerateDDSurface());
    plat::ColorKey key;
    ASSERT_FALSE(plat::SurfaceFailed(image->mSurface->GetColorKey(plat::DDCKEY_SRCBLT_, key)));
    EXPECT_EQ(key.low, Native(0x00F0A040u));
    EXPECT_EQ(key.high, key.low);
    EXPECT_EQ(ReadSurface(image->mSurface.get())[1], key.low);

    // Read back, the transparent pixel is an opaque pixel of the key colour
    // (whose channels lose no bits in any of the three layouts).
    image->DeleteMemoryBuffers();
    EXPECT_EQ(image->GetBits()[1], 0xFFF0A040u);
}

// The first transparent pixel is black, and so is a visible one: the key
// becomes the lowest value that no visible pixel converts to.
TEST_P(DisplayImageFormatTest, AKeyTakenByAVisiblePixelIsSearchedForFromZero)
{
    // The smallest step of the blue channel converts to the value 1.
    const uint32_t blueStep = 1u << (8 - std::popcount(mFormat.blueMask));
    struct Case {
        std::vector<uint32_t> mPixels;
        uint32_t mKey;
    };
    const Case cases[] = {
        {{0x00000000u, 0xFF000000u, 0xFFFFFFFFu}, 1},
        {{0x00000000u, 0xFF000000u, 0xFF000000u | blueStep}, 2},
        {{0x00000000u, 0xFF000000u | blueStep, 0xFF000000u}, 2},
        // Transparent pixels do not take values; only visible ones do.
        {{0x00000000u, 0x00000000u | blueStep, 0xFF000000u}, 1},
    };
    for (const Case& c : cases) {
        Zest::DDImage* image = MakeImage(3, 1, c.mPixels);
        ASSERT_TRUE(image->GenerateDDSurface());
        plat::ColorKey key;
        ASSERT_FALSE(plat::SurfaceFailed(image->mSurface->GetColorKey(plat::DDCKEY_SRCBLT_, key)));
        EXPECT_EQ(key.low, c.mKey);
        std::vector<uint32_t> pixels = ReadSurface(image->mSurface.get());
        for (size_t i = 0; i < c.mPixels.size(); ++i)
            EXPECT_EQ(pixels[i], (c.mPixels[i] >> 24) == 0 ? c.mKey : Native(c.mPixels[i])) << i;
    }
}

TEST_P(DisplayImageFormatTest, AnOpaqueImageHasNoColourKey)
{
    Zest::DDImage* image = MakeFilled(2, 2, 0xFF102030u);
    ASSERT_TRUE(image->GenerateDDSurface());
    plat::ColorKey key;
    EXPECT_TRUE(plat::SurfaceFailed(image->mSurface->GetColorKey(plat::DDCKEY_SRCBLT_, key)));
}

// The keyed copy of a surface image skips exactly its transparent pixels.
TEST_P(DisplayImageFormatTest, KeyedCopyLeavesTheTransparentPixels)
{
    Zest::DDImage* source = MakeImage(3, 1, {0x00000000u, 0xFF000000u, 0xFF0000FFu});
    ASSERT_TRUE(source->GenerateDDSurface());
    Zest::DDImage* dest = MakeFilled(3, 1, 0xFF808080u);
    ASSERT_TRUE(dest->GenerateDDSurface());
    plat::RectI all{0, 0, 3, 1};
    ASSERT_FALSE(plat::SurfaceFailed(
        dest->mSurface->Blt(&all, source->mSurface.get(), &all, plat::DDBLT_WAIT_ | plat::DDBLT_KEYSRC_, nullptr)));
    EXPECT_EQ(ReadSurface(dest->mSurface.get()),
              (std::vector<uint32_t>{Native(0xFF808080u), Native(0xFF000000u), Native(0xFF0000FFu)}));
}

TEST_P(DisplayImageFormatTest, LocksAreCountedAndOnlyTheLastUnlockReleasesTheSurface)
{
    Zest::DDImage* image = MakeFilled(4, 4, 0xFF336699u);
    plat::SurfaceDesc probe;
    ASSERT_TRUE(image->LockSurface());
    ASSERT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mLockedSurfaceDesc.width, 4);
    EXPECT_EQ(image->mLockedSurfaceDesc.pixelFormat, mFormat);
    ASSERT_TRUE(image->LockSurface());
    EXPECT_EQ(image->mLockCount, 2);
    EXPECT_EQ(image->mSurface->Lock(nullptr, probe, plat::DDLOCK_WAIT_), plat::DDERR_SURFACEBUSY_);

    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(image->mLockCount, 1);
    EXPECT_EQ(image->mSurface->Lock(nullptr, probe, plat::DDLOCK_WAIT_), plat::DDERR_SURFACEBUSY_);

    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(image->mLockCount, 0);
    ASSERT_EQ(image->mSurface->Lock(nullptr, probe, plat::DDLOCK_WAIT_), plat::DD_OK_);
    image->mSurface->Unlock(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, DisplayImageFormatTest, ::testing::ValuesIn(displaytest::kFormats), displaytest::FormatName);

// A 32-bit desktop with blue in the high byte: the key is compared and
// written in the surface's own layout, so a visible pixel whose colour,
// converted, equals the transparent pixel's raw colour stays visible.
TEST_F(DisplayImageTest, ThirtyTwoBitKeysGoThroughTheSurfaceMasks)
{
    Start(plat::PixelFormat{plat::DDPF_RGB_, 32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0});
    Zest::DDImage* source = MakeImage(2, 1, {0x00010203u, 0xFF030201u});
    ASSERT_TRUE(source->GenerateDDSurface());
    plat::ColorKey key;
    ASSERT_FALSE(plat::SurfaceFailed(source->mSurface->GetColorKey(plat::DDCKEY_SRCBLT_, key)));
    EXPECT_EQ(key.low, 0x00030201u);  // (1, 2, 3) with red in the low byte
    EXPECT_EQ(ReadSurface(source->mSurface.get()), (std::vector<uint32_t>{0x00030201u, 0x00010203u}));

    // When a visible pixel converts to the transparent pixel's value, the
    // lowest free value is taken.
    Zest::DDImage* taken = MakeImage(3, 1, {0x00010203u, 0xFF010203u, 0xFF000000u});
    ASSERT_TRUE(taken->GenerateDDSurface());
    ASSERT_FALSE(plat::SurfaceFailed(taken->mSurface->GetColorKey(plat::DDCKEY_SRCBLT_, key)));
    EXPECT_EQ(key.low, 1u);
}

TEST_F(DisplayImageTest, AnImageWithPartialAlphaNeverGetsASurface)
{
    Start(plat::kFormatR5G6B5);
    Zest::DDImage* image = MakeImage(2, 1, {0xFF000000u, 0x80FFFFFFu});
    EXPECT_FALSE(image->GenerateDDSurface());
    EXPECT_EQ(image->GetSurface(), nullptr);
    EXPECT_FALSE(image->LockSurface());
    EXPECT_EQ(image->mLockCount, 0);

    // Every fill goes to the memory copy.
    image->FillRect(Zest::Rect(0, 0, 1, 1), Zest::Color(255, 0, 0), Zest::DRAWMODE_NORMAL);
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mBits[0], 0xFFFF0000u);
}

TEST_F(DisplayImageTest, DrawingOnTheSurfaceLeavesItTheOnlyCopyUntilThePixelsAreRead)
{
    Start(plat::kFormatX8R8G8B8);
    Zest::DDImage* image = MakeFilled(4, 2, 0xFF000000u);
    image->FillRect(Zest::Rect(0, 0, 2, 2), Zest::Color(255, 255, 255), Zest::DRAWMODE_NORMAL);
    EXPECT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(image->mNativeAlphaData, nullptr);
    // The pinned opaque fill: 255 becomes 254 on a 32-bit surface.
    EXPECT_EQ(SurfacePixel(image->mSurface.get(), 0, 0), 0x00FEFEFEu);

    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFFFEFEFEu);
    EXPECT_EQ(bits[3], 0xFF000000u);
    EXPECT_NE(image->mSurface, nullptr);

    // Changing the bits drops the surface without reading it back.
    image->mBits[3] = 0xFF00FF00u;
    image->OnBitsChanged();
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(image->GetBits()[3], 0xFF00FF00u);
}

TEST_F(DisplayImageTest, ModesOtherThanNormalAndAdditiveDrawNothingAndStillFreeTheMemoryCopy)
{
    Start(plat::kFormatR5G6B5);
    Zest::DDImage* image = MakeFilled(2, 2, 0xFF204060u);
    ASSERT_TRUE(image->GenerateDDSurface());
    std::vector<uint32_t> before = ReadSurface(image->mSurface.get());
    image->FillRect(Zest::Rect(0, 0, 2, 2), Zest::Color(255, 255, 255), 2);
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(ReadSurface(image->mSurface.get()), before);

    // Without a surface the memory copy is the only one and stays.
    Zest::DDImage* memoryOnly = MakeFilled(2, 2, 0xFF204060u);
    memoryOnly->DrawLine(0, 0, 1, 1, Zest::Color(255, 255, 255), 2);
    ASSERT_NE(memoryOnly->mBits, nullptr);
    EXPECT_EQ(memoryOnly->mBits[0], 0xFF204060u);
}

TEST_F(DisplayImageTest, ReleasingTheBitsKeepsAWantedSurfaceAsTheOnlyCopy)
{
    Start(plat::kFormatX1R5G5B5);
    Zest::DDImage* image = MakeFilled(3, 3, 0xFF0000F8u);
    Zest::DDImageRequestSurface(image);
    image->ReleaseBits();
    EXPECT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_TRUE(Zest::DDImageHasSurface(image));

    // Around a display start the surface is read back and dropped, and made
    // again afterwards.
    image->FreeNativeData();
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mBits[4], 0xFF0000F8u);
    image->ApplyLoadOptions();
    EXPECT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
}

TEST_F(DisplayImageTest, PalletizingDropsTheSurface)
{
    Start(plat::kFormatX8R8G8B8);
    Zest::DDImage* image = MakeImage(2, 1, {0xFF112233u, 0xFF445566u});
    ASSERT_TRUE(image->GenerateDDSurface());
    EXPECT_TRUE(image->Palletize());
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mColorTable, nullptr);
    EXPECT_EQ(image->GetBits()[1], 0xFF445566u);
}

TEST_F(DisplayImageTest, TheDisplayWrapsItsSurfacesInOpaqueImages)
{
    Start(plat::kFormatX8R8G8B8);
    Zest::DDImage* screen = mDisplay->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mSurface.get(), mDisplay->GetDrawSurface());
    EXPECT_EQ(screen->GetWidth(), kWidth);
    EXPECT_EQ(screen->GetHeight(), kHeight);
    EXPECT_TRUE(screen->mExternalSurface);
    EXPECT_FALSE(screen->mHasAlpha || screen->mHasTrans);
    ASSERT_NE(mDisplay->mOldCursorAreaImage, nullptr);
    EXPECT_EQ(mDisplay->mOldCursorAreaImage->mSurface, mDisplay->mOldCursorArea);
    EXPECT_EQ(mDisplay->mNewCursorAreaImage->GetWidth(), 64);
    EXPECT_TRUE(mDisplay->IsCursorAreaImage(mDisplay->mNewCursorAreaImage));
    EXPECT_FALSE(mDisplay->IsCursorAreaImage(screen));
    // Not in 3-D mode: no image is the renderer's target.
    EXPECT_FALSE(screen->IsD3DDrawTarget());
    EXPECT_FALSE(Zest::IsD3DDrawTarget(screen));

    // An external surface is never traded for the memory copy.
    screen->FreeNativeData();
    screen->ReleaseBits();
    EXPECT_EQ(screen->mSurface.get(), mDisplay->GetDrawSurface());

    // Video-memory drawing puts the screen image on the back surface, where
    // only the hardware copies draw.
    mDisplay->UseVideoMemoryDrawSurface(true);
    screen = mDisplay->GetScreenImage();
    EXPECT_EQ(screen->mSurface, mDisplay->mBackSurface);
    EXPECT_TRUE(screen->mNoLock);
    EXPECT_EQ(screen->GetBits(), nullptr);
}

TEST_F(DisplayImageTest, OnTheThreeDTargetTheSurfaceCannotBeLocked)
{
    Start(plat::kFormatX8R8G8B8, true);
    Zest::DDImage* screen = mDisplay->GetScreenImage();
    EXPECT_TRUE(screen->IsD3DDrawTarget());
    EXPECT_TRUE(Zest::IsD3DDrawTarget(screen));
    EXPECT_FALSE(screen->LockSurface());
    EXPECT_FALSE(screen->UnlockSurface());
    EXPECT_EQ(screen->mLockCount, 0);
    // Any other image locks as usual in 3-D mode.
    Zest::DDImage* image = MakeFilled(2, 2, 0xFF000000u);
    EXPECT_FALSE(image->IsD3DDrawTarget());
    ASSERT_TRUE(image->LockSurface());
    EXPECT_TRUE(image->UnlockSurface());
}

// Text is drawn straight onto a surface image's surface: an enclosing lock
// is let go for the drawing and taken again, and the memory copy goes.
TEST_F(DisplayImageTest, FontsDrawOnTheSurfaceAroundTheImagesOwnLock)
{
    Start(plat::kFormatR5G6B5);
    Zest::DDImage* image = MakeFilled(4, 4, 0xFF000000u);
    ASSERT_TRUE(image->LockSurface());
    int draws = 0;
    bool drawn = Zest::DrawOnDDImageSurface(image, [&](const plat::SurfaceDesc& locked) {
        ++draws;
        ASSERT_NE(locked.surface, nullptr);
        EXPECT_EQ(locked.width, 4);
        uint16_t white = 0xFFFF;
        std::memcpy(locked.surface, &white, 2);
    });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(image->mLockCount, 1);
    plat::SurfaceDesc probe;
    EXPECT_EQ(image->mSurface->Lock(nullptr, probe, plat::DDLOCK_WAIT_), plat::DDERR_SURFACEBUSY_);
    // The kept description is the renewed lock's.
    EXPECT_NE(image->mLockedSurfaceDesc.surface, nullptr);
    ASSERT_TRUE(image->UnlockSurface());
    EXPECT_EQ(SurfacePixel(image->mSurface.get(), 0, 0), 0xFFFFu);

    // Anything else is drawn another way.
    Zest::MemoryImage* software = MakeMemoryImage(2, 2, std::vector<uint32_t>(4, 0xFF000000u));
    EXPECT_FALSE(Zest::DrawOnDDImageSurface(software, [&](const plat::SurfaceDesc&) { ++draws; }));
    Zest::DDImage* translucent = MakeFilled(2, 2, 0x80000000u);
    EXPECT_FALSE(Zest::DrawOnDDImageSurface(translucent, [&](const plat::SurfaceDesc&) { ++draws; }));
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(Zest::DDImageHasSurface(software));
}

#ifndef NDEBUG
// The lock count is one thread's: a debug build stops a nested lock or an
// unlock from another thread.
TEST_F(DisplayImageTest, LockingFromASecondThreadIsCaughtInDebugBuilds)
{
    Start(plat::kFormatX8R8G8B8);
    Zest::DDImage* image = MakeFilled(2, 2, 0xFF000000u);
    ASSERT_TRUE(image->LockSurface());
    EXPECT_DEATH(
        {
            std::thread other([image] { image->UnlockSurface(); });
            other.join();
        },
        "mLockCount");
    EXPECT_DEATH(
        {
            std::thread other([image] { image->LockSurface(); });
            other.join();
        },
        "mLockCount");
    EXPECT_TRUE(image->UnlockSurface());
}
#endif

// --- the screen image the widgets draw into --------------------------------------------------

class FillWidget : public Zest::Widget {
public:
    Zest::DDImage* mScreen = nullptr;
    int32_t mLockCountSeen = -1;

    void Draw(Zest::Graphics* g) override
    {
        mLockCountSeen = mScreen->mLockCount;
        g->SetColor(Zest::Color(0, 0, 255));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

TEST_F(DisplayImageTest, TheWidgetManagerDrawsOntoTheLockedScreenImage)
{
    Start(plat::kFormatR5G6B5);
    Zest::WidgetManager manager(mApp.get());
    manager.mImage = mDisplay->GetScreenImage();
    FillWidget widget;
    widget.mScreen = mDisplay->GetScreenImage();
    widget.Resize(10, 20, 4, 3);
    manager.AddWidget(&widget);
    widget.MarkDirty();

    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(widget.mLockCountSeen, 1);
    EXPECT_EQ(mDisplay->GetScreenImage()->mLockCount, 0);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    EXPECT_EQ(frame.PixelAt(10, 20), 0x001Fu);
    EXPECT_EQ(frame.PixelAt(13, 22), 0x001Fu);
    EXPECT_EQ(frame.PixelAt(14, 22), 0u);
    manager.RemoveWidget(&widget);
}

} // namespace
