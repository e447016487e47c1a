// Full screen on a screen that is not 4:3 (a full HD one in the test list),
// in a real window under a virtual X server, on both 3-D devices:
// - the X pointer, with the game's own arrow following it, visits the black
//   bars beside the picture and comes back over it; the bars are black
//   afterwards, in what the window shows and in the next frame;
// - twenty mode switches leave the heap where it was, on the screen where a
//   full-screen frame's worth kept per switch adds up fastest.
#include <gtest/gtest.h>

#include <SDL.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own counts of its heap (its interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "enemies/EnemyTypes.h"
#include "game/map/MapTypes.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "media/sound/MusicInterface.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/surface/Surface.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "platform/window/WindowCommon.h"
#include "platform/device3d/Device3D.h"
#include "tests/core/LoopSteps.h"
#include "tests/game/SampleTreeKit.h"
#include "tests/xvfb/GlDevicePair.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"
#include "tools/ProfileWriter.h"
#include "world/WorldGlobals.h"

namespace {

// The window's pixels as 0x00RRGGBB words.
struct WindowShot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// true: the GL device; false: the software device.
class XvfbWide : public ::testing::TestWithParam<bool>, protected xvfbgame::GameInWindow {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_GetDisplayBounds(0, &mScreen), 0) << SDL_GetError();
        if (mScreen.w * 3 == mScreen.h * 4)
            GTEST_SKIP() << "a 4:3 screen has no bars";
        if (GetParam())
            CATGAME_SKIP_WITHOUT_GL();
        // SDL as a player has it, not pinned to its software renderer as the
        // screenshot tests pin it: what a present costs and keeps depends
        // on that.
        if (const char* pinned = std::getenv("SDL_RENDER_DRIVER"))
            mPinnedRenderer = pinned;
        unsetenv("SDL_RENDER_DRIVER");
        // The cursor thread sleeps for real: the wall clock runs this game.
        ASSERT_NO_FATAL_FAILURE(PrepareTree("/tmp/catgame-bars-XXXXXX", nullptr));
        // A player on file who plays in full screen with the game's arrow.
        ASSERT_NO_FATAL_FAILURE(WritePlayer(1, 1));

        plat::Device3DConfig config = plat::GetDevice3DConfig();
        config.softwareGl = true;
        plat::SetDevice3DConfig(config);
        ASSERT_NO_FATAL_FAILURE(StartGame(!GetParam()));
        ASSERT_TRUE(testsupport::RunLoopUpdates(*mApp, 1));
    }

    void TearDown() override
    {
        Restore();
        if (!mPinnedRenderer.empty())
            setenv("SDL_RENDER_DRIVER", mPinnedRenderer.c_str(), 1);
    }

    std::string DeviceName() const
    {
        const Zest::DDInterface* display = mApp->mDDInterface;
        if (display == nullptr || display->mDeviceChoice >= display->mDeviceChoices.size())
            return "";
        return display->mDeviceChoices[display->mDeviceChoice].name;
    }

    WindowShot Read()
    {
        plat::PresentedFrame frame;
        WindowShot shot;
        EXPECT_TRUE(plat::GetSurfaceLibrary().ReadWindowPixels(mApp->mHWnd, frame));
        if (frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4u)
            return shot;
        shot.width = frame.width;
        shot.height = frame.height;
        shot.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
        std::memcpy(shot.pixels.data(), frame.pixels.data(), frame.pixels.size());
        for (uint32_t& p : shot.pixels)
            p &= 0xFFFFFFu;
        return shot;
    }

    // Pixels of the bars (the window outside the 800 x 600 picture scaled
    // to fit and centred) that are not black; a pixel next to the picture's
    // edge is left out, where a rounding may put the picture's last column.
    static int LitBarPixels(const WindowShot& shot, int& firstX, int& firstY)
    {
        const double scale = std::min(shot.width / 800.0, shot.height / 600.0);
        const int width = static_cast<int>(800 * scale), height = static_cast<int>(600 * scale);
        const int left = (shot.width - width) / 2, top = (shot.height - height) / 2;
        int lit = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const bool nearPicture = x >= left - 1 && x <= left + width && y >= top - 1 && y <= top + height;
                if (!nearPicture && shot.pixels[static_cast<size_t>(y) * shot.width + x] != 0 && lit++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        return lit;
    }

    SDL_Rect mScreen{};
    xinput::XInput mInput;
    std::string mPinnedRenderer;
};

TEST_P(XvfbWide, BarsStayBlackAfterThePointerVisitsThem)
{
    const SDL_Rect screen = mScreen;
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    ASSERT_EQ(DeviceName(), GetParam() ? "OpenGL" : "Software");
    ASSERT_FALSE(mApp->mIsWindowed);
    ASSERT_TRUE(mApp->mCustomCursorsEnabled);
    mApp->StartCursorThread();
    PumpFor(300);

    // Beside a picture as wide as the screen the bars are above and below.
    const double scale = std::min(screen.w / 800.0, screen.h / 600.0);
    const int left = (screen.w - static_cast<int>(800 * scale)) / 2;
    const int top = (screen.h - static_cast<int>(600 * scale)) / 2;
    const bool pillars = left > 0;
    const int middleX = screen.w / 2, middleY = screen.h / 2;
    struct Visit {
        int x, y;
    };
    const Visit visits[] = {
        pillars ? Visit{left / 2, middleY} : Visit{middleX, top / 2},
        pillars ? Visit{screen.w - left / 2, middleY / 2} : Visit{middleX / 2, screen.h - top / 2},
        pillars ? Visit{left - 5, middleY + 40} : Visit{middleX + 40, top - 5},
    };
    for (const Visit& visit : visits) {
        mInput.MovePointer(visit.x, visit.y);
        PumpFor(500);
        ASSERT_NEAR(mApp->mDDInterface->mNextCursorX.load(), visit.x, 2) << "the pointer did not reach the game";
        mInput.MovePointer(middleX, middleY);
        PumpFor(500);
    }

    int x = -1, y = -1;
    const WindowShot shown = Read();
    ASSERT_EQ(shown.width, screen.w);
    EXPECT_EQ(LitBarPixels(shown, x, y), 0) << "the window shows something in the bars, first at " << x << "," << y;
    mApp->mWidgetManager->MarkAllDirty();
    mApp->mForcePresent = true;
    ASSERT_TRUE(mApp->DrawFrame());
    const WindowShot next = Read();
    EXPECT_EQ(LitBarPixels(next, x, y), 0) << "the next frame has something in the bars, first at " << x << "," << y;
}

// The heap the process holds: what a mode switch leaves behind shows here,
// freed memory that the sanitizer's quarantine keeps does not.
double HeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

TEST_P(XvfbWide, TwentyModeSwitchesKeepNoMemory)
{
    ASSERT_FALSE(mApp->mIsWindowed);
    ASSERT_EQ(DeviceName(), GetParam() ? "OpenGL" : "Software");
    auto switchAndShow = [&] {
        mApp->SwitchScreenMode(!mApp->mIsWindowed);
        PumpFor(30);
        mApp->mForcePresent = true;
        mApp->DrawFrame();
    };
    // What stays for the run (both modes' first start) is there before
    // counting.
    switchAndShow();
    switchAndShow();
    const double before = HeapBytes();
    for (int i = 0; i < 20; ++i)
        switchAndShow();
    const double grownMb = (HeapBytes() - before) / (1024.0 * 1024.0);
    EXPECT_LT(grownMb, 10.0) << "twenty mode switches kept " << grownMb << " MB";
    // What the heap does not show: a renderer of SDL's made for each new
    // window (a GL one on the processor, its code and buffers mapped outside
    // the heap) kept some 20 MB of a full HD process over twenty switches.
    // The software device writes the window's own pixels and makes none.
    if (!GetParam()) {
        EXPECT_EQ(SDL_GetRenderer(static_cast<SDL_Window*>(mApp->mHWnd->native)), nullptr)
            << "the software device's frames go through a renderer";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, XvfbWide, ::testing::Values(false, true),
                         [](const auto& device) { return std::string(device.param ? "Gl" : "Software"); });

} // namespace
