// The software cursor on a pillar-boxed full screen: the bars beside the
// stretched picture are drawn by no frame, so the cursor must never reach
// them, neither in a presented frame nor moved by the cursor thread between
// frames; near the picture's edge only its part over the picture shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "media/images/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "platform/surface/Surface.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "tests/display/HeadlessWorld.h"

namespace {

namespace fs = std::filesystem;

// A 3-D display whose renderer is taken as started: the pillar box is what
// matters here, not what draws into the buffer.
class PillarBoxDisplay : public Zest::DDInterface {
public:
    using DDInterface::DDInterface;

protected:
    bool InitRenderer() override { return true; }
};

constexpr uint32_t kPicture = 0x00FFFFFFu;
constexpr uint32_t kArrow = 0xFFFF0000u;

class CursorBars : public ::testing::Test, protected displaytest::HeadlessWorld {
protected:
    void SetUp() override
    {
        EnterHeadlessWorld("zestbars");
        auto headless = plat::CreateHeadlessSurfaceLibrary();
        mSurfaces = headless.get();
        plat::SetSurfaceLibrary(std::move(headless));

        // A 160 x 120 picture on a 400 x 200 screen: stretched to 266 x 200
        // at x = 67, bars of 67 pixels on either side.
        dynamic_cast<plat::HeadlessWindowSystem&>(plat::GetWindowSystem()).SetScreenSize(400, 200);
        mApp = std::make_unique<Zest::ZestAppBase>();
        mApp->mWidth = 160;
        mApp->mHeight = 120;
        mApp->mDisplayFlag = true;
        mDisplay = std::make_unique<PillarBoxDisplay>(mApp.get());
        mDisplay->mIs3D = true;
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
        desc.width = 160;
        desc.height = 120;
        plat::WindowHandle window = plat::GetWindowSystem().CreateWindow(desc);
        ASSERT_EQ(mDisplay->Init(window, false), Zest::DDInterface::RESULT_OK) << mDisplay->mErrorString;
        ASSERT_TRUE(mDisplay->mIsAspectCorrected);
        ASSERT_EQ(mDisplay->mPresentationRect, Zest::Rect(67, 0, 266, 200));
        Fill(mDisplay->GetDrawSurface(), kPicture);

        mArrowImage = std::make_unique<Zest::MemoryImage>(mApp.get());
        std::vector<uint32_t> pixels(8 * 8, kArrow);
        mArrowImage->SetBits(pixels.data(), 8, 8, true);
        mDisplay->SetCursorImage(mArrowImage.get());
    }

    void TearDown() override
    {
        mDisplay.reset();
        mArrowImage.reset();
        mApp.reset();
        LeaveHeadlessWorld();
    }

    static void Fill(plat::Surface* surface, uint32_t value)
    {
        plat::SurfaceDesc desc;
        ASSERT_GE(surface->Lock(nullptr, desc, plat::DDLOCK_WAIT_), 0);
        for (int32_t y = 0; y < desc.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.surface) + y * desc.pitch);
            for (int32_t x = 0; x < desc.width; ++x)
                row[x] = value;
        }
        surface->Unlock(nullptr);
    }

    void Present(int x, int y)
    {
        mDisplay->mNextCursorX = x;
        mDisplay->mNextCursorY = y;
        ASSERT_TRUE(mDisplay->Redraw(nullptr)) << mDisplay->mErrorString;
    }

    uint32_t Shown(int x, int y) const { return mSurfaces->GetLastFrame().PixelAt(x, y) & 0xFFFFFFu; }

    // Pixels of either bar that are not black in the frame last shown.
    int LitBarPixels() const
    {
        const plat::PresentedFrame frame = mSurfaces->GetLastFrame();
        int lit = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if ((x < 67 || x >= 333) && (frame.PixelAt(x, y) & 0xFFFFFFu) != 0)
                    ++lit;
        return lit;
    }

    plat::HeadlessSurfaceLibrary* mSurfaces = nullptr;
    std::unique_ptr<Zest::ZestAppBase> mApp;
    std::unique_ptr<PillarBoxDisplay> mDisplay;
    std::unique_ptr<Zest::MemoryImage> mArrowImage;
};

// Visits to the bars in presented frames, on both sides, then frames over
// the picture: the bars are black in every frame, and the arrow shows over
// the picture.
TEST_F(CursorBars, FramesNeverDrawTheCursorIntoTheBars)
{
    const struct {
        int x, y;
    } visits[] = {{20, 100}, {380, 50}, {66 - 4, 150}, {0, 0}, {399, 199}};
    for (const auto& visit : visits) {
        SCOPED_TRACE(::testing::Message() << "pointer at " << visit.x << "," << visit.y);
        ASSERT_NO_FATAL_FAILURE(Present(visit.x, visit.y));
        EXPECT_EQ(LitBarPixels(), 0);
        ASSERT_NO_FATAL_FAILURE(Present(200, 100));
        EXPECT_EQ(LitBarPixels(), 0) << "an arrow stayed in a bar";
        EXPECT_EQ(Shown(200, 100), kArrow & 0xFFFFFFu);
    }
}

// Across the picture's edge only the part over the picture is drawn.
TEST_F(CursorBars, AtThePicturesEdgeOnlyThePartOverThePictureShows)
{
    ASSERT_NO_FATAL_FAILURE(Present(68, 100));
    EXPECT_EQ(Shown(67, 100), kArrow & 0xFFFFFFu);
    EXPECT_EQ(Shown(66, 100), 0u);
    EXPECT_EQ(Shown(64, 100), 0u);
    EXPECT_EQ(LitBarPixels(), 0);
    ASSERT_NO_FATAL_FAILURE(Present(200, 100));
    EXPECT_EQ(LitBarPixels(), 0);
    EXPECT_EQ(Shown(67, 100), kPicture);
}

// Between frames the cursor thread moves the arrow on the screen itself:
// into a bar, along it, and back out; the bars stay black, and the next
// frame is whole again.
TEST_F(CursorBars, TheCursorThreadLeavesTheBarsBlack)
{
    ASSERT_NO_FATAL_FAILURE(Present(200, 100));
    const struct {
        int x, y;
    } moves[] = {{100, 100}, {60, 100}, {30, 100}, {30, 140}, {70, 140}, {200, 140}, {395, 20}, {300, 20}};
    for (const auto& move : moves) {
        SCOPED_TRACE(::testing::Message() << "pointer at " << move.x << "," << move.y);
        mDisplay->MoveCursor(move.x, move.y);
        EXPECT_EQ(LitBarPixels(), 0);
    }
    EXPECT_EQ(Shown(300, 20), kArrow & 0xFFFFFFu);
    EXPECT_EQ(Shown(200, 140), kPicture);
    ASSERT_NO_FATAL_FAILURE(Present(20, 20));
    EXPECT_EQ(LitBarPixels(), 0);
    EXPECT_EQ(Shown(300, 20), kPicture);
}

} // namespace
