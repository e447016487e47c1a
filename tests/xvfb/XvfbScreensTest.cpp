// The real game in a real SDL window under a virtual X server: the sample
// tree the build writes, a player on file, the main menu after its fade and
// the first level a fixed number of updates after it came in. What the
// window shows after each of those presents is read back from the window and
// compared with the pictures in tests/xvfb/reference.
//
// Time is the test clock's, and every step waits for a state of the game
// rather than for wall time, so the same updates lead to the same frames on
// every run. Keys go through the window procedure as the window delivers
// them, and the virtual display's pointer waits in a corner outside the
// window, so nothing of the X server's own input reaches the game.
//
// The other tests drive the game as a player's hand would, with real X input
// events (the XTest extension) that reach it through SDL: the pointer and the
// game's own arrow, the volume slider, Alt+Enter, and the full screen on a
// display without a window manager.
//
// Run as `test_xvfb --update-references` (make xvfb-references) to write the
// pictures anew after an intended change to what these screens show.
#include <gtest/gtest.h>

#include <SDL.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the heap in use (its own interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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
#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/OptionsDialogs.h"
#include "game/dialogs/PlayerDialogs.h"
#include "game/dialogs/BaseMenu.h"
#include "game/ui/LytFile.h"
#include "game/ui/EditBox.h"
#include "game/ui/Object.h"
#include "game/ui/ObjCheckbox.h"
#include "platform/device3d/Device3D.h"
#include "platform/gl/GlDevice3D.h"
#include "enemies/EnemyTypes.h"
#include "game/map/MapTypes.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "media/imagefiles/ImageLib.h"
#include "media/sound/MusicInterface.h"
#include "platform/Backend.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/window/PromptBox.h"
#include "tests/core/LoopSteps.h"
#include "platform/files/Settings.h"
#include "platform/surface/Surface.h"
#include "platform/system/System.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowCommon.h"
#include "tests/game/SampleTreeKit.h"
#include "tests/xvfb/GlDevicePair.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"
#include "tools/ProfileWriter.h"
#include "world/WorldGlobals.h"

namespace {

bool gUpdateReferences = false;

// How far a screenshot may stray from its reference: a channel counts as the
// same within kChannelTolerance (glyphs rasterised by another FreeType, a
// rounding of another compiler), and at most kMaxDifferingShare of the
// pixels may differ beyond it (a glyph edge here and there). A wrong
// picture, a missing sprite or a shifted layout is far outside both.
constexpr int kChannelTolerance = 8;
constexpr double kMaxDifferingShare = 0.005;

constexpr int kKeyEnter = 13;

// A picture as 0xAARRGGBB words, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

bool WritePicture(const std::string& path, const Picture& picture)
{
    ImageLib::Image image;
    if (!image.Create(picture.width, picture.height))
        return false;
    std::copy(picture.pixels.begin(), picture.pixels.end(), image.GetBits());
    return ImageLib::WritePNG(path, &image);
}

bool ReadPicture(const std::string& path, Picture& picture)
{
    std::unique_ptr<ImageLib::Image> image = ImageLib::ReadPNG(path);
    if (!image)
        return false;
    picture.width = image->mWidth;
    picture.height = image->mHeight;
    const uint32_t* bits = image->GetBits();
    picture.pixels.assign(bits, bits + static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    return true;
}

class XvfbScreens : public ::testing::Test, protected xvfbgame::GameInWindow {
protected:
    void SetUp() override
    {
        mOutputDir = CATGAME_XVFB_OUTPUT;
        std::filesystem::create_directories(mOutputDir);
        ASSERT_NO_FATAL_FAILURE(PrepareTree("/tmp/catgame-xvfb-XXXXXX", &mClock));

        // A player on file who has not started yet: the menu greets him
        // without asking a name, the window is a window (not the whole
        // virtual screen), and the pointer is the system's, which the read
        // back does not see.
        ASSERT_NO_FATAL_FAILURE(WritePlayer(0, 0));
    }

    void TearDown() override { Restore(); }

    // The game as the program starts it, up to its first update after the
    // loading thread (which is waited for on the wall clock: its work is
    // not counted in updates).
    // softwareGl: the GL device is listed on the virtual display's processor
    // rasteriser too, so its tests run here.
    void Boot(bool forceSoftware = true, bool softwareGl = true)
    {
        plat::Device3DConfig config = plat::GetDevice3DConfig();
        config.softwareGl = softwareGl;
        plat::SetDevice3DConfig(config);
        // The virtual display's pointer away from where the window opens,
        // so no hover of the X pointer reaches the menus.
        SDL_WarpMouseGlobal(1023, 767);
        ASSERT_NO_FATAL_FAILURE(StartGame(forceSoftware));
        ASSERT_TRUE(Tick(1));
    }

    // Runs the frame loop until one more update has run, n times.
    bool Tick(int n) { return testsupport::RunLoopUpdates(*mApp, n); }

    // n updates as the loop runs them, without the frames between: every
    // frame is drawn in software, and only the two presented for the
    // screenshots matter here. The updates are the same either way.
    bool UpdateOnly(int n) { return testsupport::RunUpdatesOnly(*mApp, n); }

    void Note(const char* what)
    {
        if (std::getenv("CATGAME_XVFB_TRACE") != nullptr)
            std::fprintf(stderr, "%lld ms: %s at update %d\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - mStarted)
                                                    .count()),
                         what, mApp ? mApp->mUpdateCount : -1);
    }
    std::chrono::steady_clock::time_point mStarted = std::chrono::steady_clock::now();

    void Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        Zest::ZestAppBase::WindowProc(mApp->mHWnd, message, wParam, lParam);
        while (mApp->ProcessDeferredMessages()) {
        }
    }
    void KeyDown(int key) { Send(plat::WM_KEYDOWN_, static_cast<uintptr_t>(key)); }
    void KeyUp(int key) { Send(plat::WM_KEYUP_, static_cast<uintptr_t>(key)); }
    void PressKey(int key)
    {
        KeyDown(key);
        KeyUp(key);
    }

    bool ScreenShown(int slot) const { return CurrentScreen() == slot && Zest::GameFadeDone(); }

    // Draws and presents the state after the last update (whatever the loop
    // chose to draw before), then reads the window back.
    Picture PresentAndRead()
    {
        mApp->mWidgetManager->MarkAllDirty();
        mApp->mForcePresent = true;
        EXPECT_TRUE(mApp->DrawFrame()) << "the frame was not presented";
        plat::PresentedFrame frame;
        Picture picture;
        EXPECT_TRUE(plat::GetSurfaceLibrary().ReadWindowPixels(mApp->mHWnd, frame))
            << "the window could not be read back";
        if (frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4u ||
            plat::BytesPerPixel(frame.format) != 4) {
            ADD_FAILURE() << "the read-back frame is not a block of 32-bit pixels";
            return picture;
        }
        picture.width = frame.width;
        picture.height = frame.height;
        picture.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
        // X8R8G8B8 words in the machine's own order, as the image block.
        std::memcpy(picture.pixels.data(), frame.pixels.data(), picture.pixels.size() * 4);
        return picture;
    }

    // Compares a screenshot with its reference, or writes it as the new
    // reference. On a mismatch the screenshot and a picture of where it
    // differs (white where a channel is off by more than the tolerance, the
    // reference dimmed elsewhere) go next to the build.
    void CheckAgainstReference(const std::string& name, const Picture& actual)
    {
        ASSERT_EQ(actual.width, 800) << name;
        ASSERT_EQ(actual.height, 600) << name;
        const std::string reference = std::string(CATGAME_XVFB_REFERENCES) + "/" + name + ".png";
        if (gUpdateReferences) {
            std::filesystem::create_directories(CATGAME_XVFB_REFERENCES);
            ASSERT_TRUE(WritePicture(reference, actual)) << reference;
            std::printf("wrote %s\n", reference.c_str());
            return;
        }
        const std::string actualPath = mOutputDir + "/" + name + "-actual.png";
        const std::string diffPath = mOutputDir + "/" + name + "-diff.png";
        std::filesystem::remove(actualPath);
        std::filesystem::remove(diffPath);
        Picture expected;
        if (!ReadPicture(reference, expected)) {
            WritePicture(actualPath, actual);
            FAIL() << "no reference " << reference << " (make xvfb-references); the screenshot is " << actualPath;
        }
        if (expected.width != actual.width || expected.height != actual.height) {
            WritePicture(actualPath, actual);
            FAIL() << name << ": " << actual.width << "x" << actual.height << ", the reference is "
                   << expected.width << "x" << expected.height << "; the screenshot is " << actualPath;
        }
        Picture diff = expected;
        size_t differing = 0;
        int worst = 0;
        for (size_t i = 0; i < actual.pixels.size(); ++i) {
            int off = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((actual.pixels[i] >> shift) & 0xFF);
                const int e = static_cast<int>((expected.pixels[i] >> shift) & 0xFF);
                off = std::max(off, std::abs(a - e));
            }
            worst = std::max(worst, off);
            if (off > kChannelTolerance) {
                ++differing;
                diff.pixels[i] = 0xFFFFFFFFu;
            } else {
                const uint32_t e = expected.pixels[i];
                diff.pixels[i] = 0xFF000000u | ((e >> 2) & 0x003F3F3Fu);
            }
        }
        const double share = static_cast<double>(differing) / static_cast<double>(actual.pixels.size());
        if (share > kMaxDifferingShare) {
            WritePicture(actualPath, actual);
            WritePicture(diffPath, diff);
            ADD_FAILURE() << name << ": " << differing << " pixels (" << share * 100.0
                          << " %) differ by more than " << kChannelTolerance << " in a channel (at most "
                          << kMaxDifferingShare * 100.0 << " % may; the largest difference is " << worst
                          << "); see " << actualPath << " and " << diffPath;
        }
    }

    // --- real input --------------------------------------------------------


    // On the GL device, the frames of the next updates are shown from the
    // card, with under a tenth of a frame's texels read back or sent each.
    void ExpectFramesFromTheCard(const char* where)
    {
        SCOPED_TRACE(where);
        const uint64_t tenth = 800u * 600u / 10u;
        ASSERT_TRUE(Tick(10));
        const plat::GlTraffic before = plat::GetGlTraffic();
        ASSERT_TRUE(Tick(40));
        const plat::GlTraffic after = plat::GetGlTraffic();
        const uint64_t fromCard = after.cardPresents - before.cardPresents;
        const uint64_t fromMemory = after.memoryPresents - before.memoryPresents;
        if (std::getenv("CATGAME_XVFB_TRACE") != nullptr)
            std::fprintf(stderr, "%s: %llu frames from the card, %llu from memory, %llu texels read, %llu sent\n", where,
                         static_cast<unsigned long long>(fromCard), static_cast<unsigned long long>(fromMemory),
                         static_cast<unsigned long long>(after.texelsRead - before.texelsRead),
                         static_cast<unsigned long long>(after.texelsSent - before.texelsSent));
        ASSERT_GT(fromCard + fromMemory, 0u) << "no frame presented";
        EXPECT_EQ(fromMemory, 0u) << fromCard << " frames shown from the card";
        EXPECT_LT((after.texelsRead - before.texelsRead) / (fromCard + fromMemory), tenth);
        EXPECT_LT((after.texelsSent - before.texelsSent) / (fromCard + fromMemory), tenth);
    }

    // The window covers the whole X screen.
    void ExpectCoversTheScreen()
    {
        SDL_Rect screen;
        ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
        int x = -1, y = -1, width = 0, height = 0;
        SDL_GetWindowPosition(NativeWindow(), &x, &y);
        SDL_GetWindowSize(NativeWindow(), &width, &height);
        EXPECT_EQ(x, screen.x);
        EXPECT_EQ(y, screen.y);
        EXPECT_EQ(width, screen.w);
        EXPECT_EQ(height, screen.h);
    }


    const sObjectVector& ScreenObjects(int slot) const
    {
        return dynamic_cast<Zest::CBaseMenu*>(mApp->mScreens[slot])->mObjects;
    }


    // The window as it shows now, without drawing or presenting anything.
    Picture ReadShown()
    {
        plat::PresentedFrame frame;
        Picture picture;
        EXPECT_TRUE(plat::GetSurfaceLibrary().ReadWindowPixels(mApp->mHWnd, frame));
        picture.width = frame.width;
        picture.height = frame.height;
        picture.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
        if (frame.pixels.size() == picture.pixels.size() * 4)
            std::memcpy(picture.pixels.data(), frame.pixels.data(), frame.pixels.size());
        return picture;
    }

    xinput::XInput mInput;
    plat::TestClock mClock{1000};
    std::string mOutputDir;

    // The 3-D device the display ended up with, by its list's name.
    std::string DeviceName() const
    {
        const Zest::DDInterface* display = mApp->mDDInterface;
        if (display == nullptr || display->mDeviceChoice >= display->mDeviceChoices.size())
            return "";
        return display->mDeviceChoices[display->mDeviceChoice].name;
    }

    void PlayToMenuAndFirstLevel();
};

TEST_F(XvfbScreens, MainMenuAndFirstLevelMatchTheReferences)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    Note("booted");
    EXPECT_EQ(DeviceName(), "Software");
    PlayToMenuAndFirstLevel();
}

// The same frames drawn through the graphics card: the references were
// drawn by the software device.
TEST_F(XvfbScreens, TheGlDeviceDrawsTheMenuAndFirstLevelAsTheSoftwareDevice)
{
    CATGAME_SKIP_WITHOUT_GL();
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    EXPECT_EQ(DeviceName(), "OpenGL");
    EXPECT_TRUE(mApp->Is3DAccelerated());
    EXPECT_NE(mApp->GetVideoStatsText().find("3D Device: OpenGL (OpenGL: "), std::string::npos)
        << mApp->GetVideoStatsText();
    PlayToMenuAndFirstLevel();
}

TEST_F(XvfbScreens, ForcingTheSoftwareDeviceKeepsThreeDMode)
{
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    EXPECT_EQ(DeviceName(), "Software");
    EXPECT_TRUE(mApp->Is3DAccelerated());
}

// As a player starts it here: the virtual display's GL rasterises on the
// processor, so the game draws with the software device, in 3-D mode.
TEST_F(XvfbScreens, AGlOnTheProcessorLeavesTheFramesToTheSoftwareDevice)
{
    CATGAME_SKIP_WITHOUT_GL();
    ASSERT_NO_FATAL_FAILURE(Boot(false, false));
    plat::ResetDevice3DConfig();
    std::string description;
    ASSERT_TRUE(plat::GlDeviceAvailable(description));
    if (!plat::GlRendererIsSoftware(description))
        GTEST_SKIP() << "this display's GL is a card: " << description;
    EXPECT_EQ(DeviceName(), "Software");
    EXPECT_TRUE(mApp->Is3DAccelerated());
}

TEST_F(XvfbScreens, WithoutAGlContextTheSoftwareDeviceDrawsInThreeD)
{
    plat::Device3DConfig config;
    config.failingCalls = {"GlCreateContext"};
    plat::SetDevice3DConfig(config);
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    plat::ResetDevice3DConfig();
    EXPECT_EQ(DeviceName(), "Software");
    EXPECT_TRUE(mApp->Is3DAccelerated());
}

TEST_F(XvfbScreens, AGlDriverThatFailsTheStartUpTestGivesWayToTheSoftwareDevice)
{
    CATGAME_SKIP_WITHOUT_GL();
    plat::Device3DConfig config;
    config.failingCalls = {"GlDrawPrimitive"};
    plat::SetDevice3DConfig(config);
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    plat::ResetDevice3DConfig();
    EXPECT_EQ(DeviceName(), "Software");
    EXPECT_TRUE(mApp->Is3DAccelerated());
    std::string reason;
    EXPECT_TRUE(Zest::ReadRegString("Test3D\\HardwareFailureReason", reason));
    EXPECT_NE(reason.find("Alpha blend Not Supported"), std::string::npos) << reason;
    // The frame the software device draws reaches the window.
    ASSERT_TRUE(Tick(1));
    plat::PresentedFrame frame;
    mApp->mForcePresent = true;
    EXPECT_TRUE(mApp->DrawFrame());
}

// On the GL device the frame is drawn, composed and presented on the card:
// on the main menu and in the first level, at steady state, no frame reads
// back or sends up more than a tenth of a frame's texels, and every frame
// is shown from the card. (The pixels are the references', above.)
TEST_F(XvfbScreens, OnTheGlDeviceTheFrameStaysOnTheCard)
{
    CATGAME_SKIP_WITHOUT_GL();
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    ASSERT_EQ(DeviceName(), "OpenGL");
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    PressKey(kKeyEnter);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_MAIN_MENU); }, 1000));
    ExpectFramesFromTheCard("main menu");
    ASSERT_TRUE(UpdateOnly(1));
    PressKey(kKeyEnter);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_LOAD_LEVEL); }, 6000));
    ASSERT_TRUE(RunUntil(
        [&] {
            PressKey(kKeyEnter);
            return CurrentScreen() == Zest::SLOT_GAME;
        },
        1000));
    ASSERT_TRUE(RunUntil([&] { return Zest::GameFadeDone(); }, 1000));
    KeyDown(plat::VK_RIGHT_);
    ExpectFramesFromTheCard("level 1-1");
    KeyUp(plat::VK_RIGHT_);
}

// A card that fails at any moment, in the start-up test, at its first
// present or on a later state combination, gives way to the software device
// in 3-D mode: the reason is kept and the window shows moving frames.
struct GlFailure {
    const char* call;
    bool afterStart;     // refused once the start-up test has passed
    const char* reason;  // in the kept reason
};

class XvfbGlFailure : public XvfbScreens, public ::testing::WithParamInterface<GlFailure> {};

TEST_P(XvfbGlFailure, GivesWayToTheSoftwareDeviceInThreeD)
{
    CATGAME_SKIP_WITHOUT_GL();
    const GlFailure& failure = GetParam();
    plat::Device3DConfig config;
    config.failingCalls = {failure.call};
    if (!failure.afterStart)
        plat::SetDevice3DConfig(config);
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    if (failure.afterStart) {
        EXPECT_EQ(DeviceName(), "OpenGL");
        config.softwareGl = true;
        plat::SetDevice3DConfig(config);
    }
    // The frame that finds the failure is not shown; the display is made
    // again on the software device, which shows the next ones.
    mApp->mWidgetManager->MarkAllDirty();
    mApp->mForcePresent = true;
    mApp->DrawFrame();
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(DeviceName(), "Software");
    EXPECT_TRUE(mApp->Is3DAccelerated());
    std::string reason;
    EXPECT_TRUE(Zest::ReadRegString("Test3D\\HardwareFailureReason", reason));
    EXPECT_NE(reason.find(failure.reason), std::string::npos) << reason;
    const int32_t before = mApp->mDDInterface->mInitCount;
    Picture shown;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Tick(1));
        shown = PresentAndRead();
    }
    EXPECT_EQ(mApp->mDDInterface->mInitCount, before) << "the display was made again on every frame";
    EXPECT_TRUE(std::any_of(shown.pixels.begin(), shown.pixels.end(),
                            [](uint32_t p) { return (p & 0xFFFFFFu) != 0; }))
        << "the window stays black";
}

INSTANTIATE_TEST_SUITE_P(Calls, XvfbGlFailure,
                         ::testing::Values(GlFailure{"GlPresentProgram", false, "GlPresentProgram refused"},
                                           GlFailure{"GlStateProgram", true, "GlStateProgram refused"},
                                           GlFailure{"GlFramebuffer", false, "incomplete"}),
                         [](const ::testing::TestParamInfo<GlFailure>& param) { return std::string(param.param.call); });

// A display with GLX but no GL driver that loads, or one that answers the
// making of a GL context with an X error: the game starts, on the software
// device in 3-D mode, and shows moving frames, whether the player asked for
// the software device or not. GL is set up once a process, so the game runs
// in a child of this test program, on the same display.
TEST_F(XvfbScreens, OnABrokenGlTheGameStartsAndPresents)
{
    const char* mode = std::getenv("CATGAME_XVFB_BROKEN_GL");
    if (mode == nullptr)
        GTEST_SKIP() << "runs in a child of XvfbBrokenGl.TheGameStartsWithAndWithoutTheSoftwareSwitch";
    if (std::string(mode) == "xerror") {
        plat::Device3DConfig config;
        config.failingCalls = {"GlXError"};
        plat::SetDevice3DConfig(config);
    }
    ASSERT_NO_FATAL_FAILURE(Boot(std::string(mode) == "software3d"));
    EXPECT_EQ(DeviceName(), "Software");
    EXPECT_TRUE(mApp->Is3DAccelerated());
    Picture shown;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Tick(1));
        shown = PresentAndRead();
    }
    EXPECT_TRUE(std::any_of(shown.pixels.begin(), shown.pixels.end(),
                            [](uint32_t p) { return (p & 0xFFFFFFu) != 0; }))
        << "the window stays black";
}

TEST(XvfbBrokenGl, TheGameStartsWithAndWithoutTheSoftwareSwitch)
{
    const std::string empty = std::filesystem::temp_directory_path() / ("catgame-nogl-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    for (const char* mode : {"gl", "software3d", "xerror"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        if (std::string(mode) != "xerror")
            env.push_back("LIBGL_DRIVERS_PATH=" + empty);
        env.push_back(std::string("CATGAME_XVFB_BROKEN_GL=") + mode);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::read_symlink("/proc/self/exe");
        std::string filter = "--gtest_filter=XvfbScreens.OnABrokenGlTheGameStartsAndPresents";
        std::string brief = "--gtest_brief=1";
        char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the child ended with status " << status << " (its output is above)";
    }
    std::filesystem::remove_all(empty);
}

void XvfbScreens::PlayToMenuAndFirstLevel()
{

    // The splash hands over to the resource-loading screen, which offers to
    // go on; Enter leads to the main menu.
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
    PressKey(kKeyEnter);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_MAIN_MENU); }, 1000));
    ASSERT_TRUE(Tick(1));
    Note("main menu");
    CheckAgainstReference("main-menu", PresentAndRead());

    // Start: the player's first start plays the intro, then the first
    // level loads; Enter goes on once it has.
    ASSERT_TRUE(UpdateOnly(1));
    PressKey(kKeyEnter);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_INTRO_STORY); }, 1000));
    EXPECT_EQ(Zest::gLevelMapName, "DATA\\MAPS\\map1-1.map");
    Note("intro");
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_LOAD_LEVEL); }, 6000));
    Note("level loading");
    ASSERT_TRUE(RunUntil(
        [&] {
            PressKey(kKeyEnter);
            return CurrentScreen() == Zest::SLOT_GAME;
        },
        1000));
    ASSERT_TRUE(RunUntil([&] { return Zest::GameFadeDone(); }, 1000));
    Note("first level");

    // The cat runs right to the tutorial character, whose hint comes up,
    // and comes to rest.
    KeyDown(plat::VK_RIGHT_);
    ASSERT_TRUE(UpdateOnly(200));
    KeyUp(plat::VK_RIGHT_);
    ASSERT_TRUE(UpdateOnly(50));
    ASSERT_TRUE(Tick(1));
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_GAME);
    Note("first level shot");
    CheckAgainstReference("first-level", PresentAndRead());
}

// What tells one picture from another in a box: the bounding box of the
// pixels that differ clearly (more than 60 in a channel) and their count.
struct Difference {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

Difference DifferenceIn(const Picture& a, const Picture& b, int boxLeft, int boxTop, int boxWidth, int boxHeight)
{
    Difference d;
    for (int y = std::max(boxTop, 0); y < std::min(boxTop + boxHeight, a.height); ++y) {
        for (int x = std::max(boxLeft, 0); x < std::min(boxLeft + boxWidth, a.width); ++x) {
            const uint32_t pa = a.pixels[static_cast<size_t>(y) * a.width + x];
            const uint32_t pb = b.pixels[static_cast<size_t>(y) * b.width + x];
            int off = 0;
            for (int shift = 0; shift < 24; shift += 8)
                off = std::max(off, std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF)));
            if (off <= 60)
                continue;
            ++d.count;
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x);
            d.bottom = std::max(d.bottom, y);
        }
    }
    return d;
}

// The game's own arrow (the player uses image cursors) is drawn where the
// pointer is, follows it, and its tip, the hot spot, is where the pointer
// is, which is where a click lands. In a window, the pointer of the X
// server is hidden (its hidden pointer the read back would not show anyway).
TEST_F(XvfbScreens, TheGamesArrowFollowsThePointerWithItsTipOnIt)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    ASSERT_NO_FATAL_FAILURE(WritePlayer(0, 1));
    // The cursor thread sleeps for real: the wall clock runs this game.
    plat::SetClock(nullptr);
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    PressKey(kKeyEnter);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_MAIN_MENU); }, 1000));
    mApp->StartCursorThread();

    // Two places of open sky, away from the buttons and from each other.
    const plat::PointI places[2] = {{150, 250}, {580, 330}};
    Picture shots[2];
    for (int i = 0; i < 2; ++i) {
        MoveTo(mInput, places[i]);
        ASSERT_TRUE(PumpUntil([&] {
            return mApp->mDDInterface->mCursorX == places[i].x && mApp->mDDInterface->mCursorY == places[i].y;
        })) << "the arrow did not reach " << places[i].x << "," << places[i].y;
        PumpFor(100);
        shots[i] = ReadShown();
        ASSERT_EQ(shots[i].width, 800);
        ASSERT_EQ(shots[i].height, 600);
        WritePicture(mOutputDir + "/pointer-" + std::to_string(i) + ".png", shots[i]);
    }
    EXPECT_EQ(plat::GetCursorService().GetCursor(), nullptr) << "the X pointer shows beside the arrow";
    for (int i = 0; i < 2; ++i) {
        const plat::PointI p = places[i];
        const Difference d = DifferenceIn(shots[i], shots[1 - i], p.x - 32, p.y - 32, 64, 64);
        SCOPED_TRACE(::testing::Message() << "pointer at " << p.x << "," << p.y << "; the arrow is at " << d.left
                                          << "," << d.top << " to " << d.right << "," << d.bottom << ", "
                                          << d.count << " pixels");
        EXPECT_GE(d.count, 150);
        EXPECT_NEAR(d.left, p.x, 1);
        EXPECT_NEAR(d.top, p.y, 1);
        EXPECT_GE(d.right, p.x + 12);
        EXPECT_GE(d.bottom, p.y + 20);
    }
}

// The sound bar of the options dialog follows a drag, the effects' volume
// with it, and the player's file keeps it.
TEST_F(XvfbScreens, ADragOnTheSoundBarChangesTheSavedVolume)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    PressKey(kKeyEnter);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_MAIN_MENU); }, 1000));

    ClickAt(mInput, Middle(ScreenObjects(Zest::SLOT_MAIN_MENU), "btnOptions"));
    Zest::CBaseDialog* options = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        options = dynamic_cast<Zest::CBaseDialog*>(mApp->FindDialog(Zest::DIALOG_OPTIONS));
        return options != nullptr;
    })) << "the options dialog did not open";
    ASSERT_TRUE(RunUntil([&] { return options->mFade.direction == 0; }, 200)) << "the dialog did not fade in";
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.7f);

    // From the bar's middle to a quarter of its length, over the other
    // objects first, as a hand comes to it.
    sObject* bar = FindLytObject("barSound", options->mObjects);
    ASSERT_NE(bar, nullptr);
    const int y = bar->mY + bar->mHeight / 2;
    MoveTo(mInput, Middle(options->mObjects, "btnOk"));
    PumpFor(50);
    MoveTo(mInput, plat::PointI{bar->mX + bar->mWidth / 2, y});
    PumpFor(50);
    mInput.Button(1, true);
    PumpFor(50);
    for (int step = 1; step <= 4; ++step) {
        MoveTo(mInput, plat::PointI{bar->mX + bar->mWidth / 2 - step * bar->mWidth / 16, y});
        PumpFor(30);
    }
    mInput.Button(1, false);
    PumpFor(50);
    EXPECT_NEAR(gCurrentProfile->soundVolume, 0.25f, 0.01f);
    EXPECT_NEAR(mApp->GetSfxVolume(), 0.25, 0.01);
    EXPECT_NEAR(gCurrentProfile->musicVolume, 0.5f, 0.0001f);

    // The player's file, written as the game ends.
    mApp.reset();
    ASSERT_TRUE(LoadProfiles());
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_NEAR(gCurrentProfile->soundVolume, 0.25f, 0.01f);
    EXPECT_NEAR(gCurrentProfile->musicVolume, 0.5f, 0.0001f);
}

// Alt+Enter switches the window mode and nothing else: the loading screen,
// which goes on at the release of Enter, stays.
TEST_F(XvfbScreens, AltEnterOnTheLoadingScreenOnlySwitchesTheWindowMode)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
    ASSERT_TRUE(mApp->mIsWindowed);

    // The keyboard follows the pointer where no window manager gives it.
    MoveTo(mInput, plat::PointI{400, 100});
    PumpFor(50);
    mInput.Key("Alt_L", true);
    PumpFor(30);
    mInput.Key("Return", true);
    ASSERT_TRUE(PumpUntil([&] { return !mApp->mIsWindowed; })) << "Alt+Enter did not switch the mode";
    PumpFor(30);
    mInput.Key("Return", false);
    PumpFor(30);
    mInput.Key("Alt_L", false);
    PumpFor(300);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
    EXPECT_FALSE(mApp->mIsWindowed);
    EXPECT_EQ(Zest::gLoadingState.load(), 2);
}

// The first start of a new player is full screen. Without a window manager
// the game covers the screen itself: the picture fills it, scaled to fit,
// and a click on "Click to go on" where it is drawn goes on.
TEST_F(XvfbScreens, FullScreenWithoutAWindowManagerMapsAClickToWhatIsDrawn)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (mInput.WindowManagerRuns())
        GTEST_SKIP() << "a window manager runs on this display";
    ASSERT_NO_FATAL_FAILURE(WritePlayer(1, 0));
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_FALSE(mApp->mIsWindowed);
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
    PumpFor(100);

    ASSERT_NO_FATAL_FAILURE(ExpectCoversTheScreen());
    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);

    // The picture at the window's size: the loading screen's button drawn
    // where the scaling puts it.
    mApp->mWidgetManager->MarkAllDirty();
    mApp->mForcePresent = true;
    ASSERT_TRUE(mApp->DrawFrame());
    const Picture shown = ReadShown();
    EXPECT_EQ(shown.width, screen.w);
    EXPECT_EQ(shown.height, screen.h);
    WritePicture(mOutputDir + "/full-screen-loading.png", shown);

    ClickAt(mInput, Middle(ScreenObjects(Zest::SLOT_LOADING), "btnClickHere"));
    EXPECT_TRUE(RunUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU; }, 1000))
        << "the click did not reach \"Click to go on\"";
}


// Without a window manager: a demo's prompt takes the keyboard and, when it
// closes, hands it back to the game's window; where the keyboard went to no
// window at all, a click on the game's window takes it back.
TEST_F(XvfbScreens, WithoutAWindowManagerTheKeyboardComesBackAfterAPromptAndAtAClick)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (mInput.WindowManagerRuns())
        GTEST_SKIP() << "a window manager runs on this display";
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    PressKey(kKeyEnter);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_MAIN_MENU); }, 1000));
    MoveTo(mInput, plat::PointI{400, 100});
    PumpFor(100);
    auto keyReaches = [&] {
        mInput.Key("a", true);
        const bool reached = PumpUntil([&] { return mApp->mWidgetManager->mKeyDown['A']; }, 1000);
        mInput.Key("a", false);
        PumpFor(50);
        return reached;
    };
    ASSERT_TRUE(keyReaches()) << "a key did not reach the game before the prompt";

    std::thread hand([&] {
        xinput::XInput own;
        int x = 0, y = 0, width = 0, height = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!own.FindWindow("Jump To Time", x, y, width, height) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        own.Key("Escape", true);
        own.Key("Escape", false);
    });
    std::string text = "0:00";
    plat::ShowTextPrompt("Jump To Time", text);
    hand.join();
    PumpFor(100);
    EXPECT_TRUE(keyReaches()) << "the keyboard did not come back after the prompt";

    mInput.FocusNowhere();
    PumpFor(100);
    ClickAt(mInput, plat::PointI{400, 100});
    EXPECT_TRUE(keyReaches()) << "a click on the game's window did not bring the keyboard back";
}

// --- every screen shape ----------------------------------------------------
//
// These run on X screens of several shapes (the 4:3 screen of the others, a
// 16:9 and a 16:10 one: see CMakeLists.txt). What the picture must do there:
// fill the largest part of the screen it fits in at one scale both ways,
// centred with black bars beside it, and take the pointer by the same rule.

// The heap the process holds: what a mode switch leaves behind shows here,
// freed memory that the sanitizer's quarantine keeps does not.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Where the 800 x 600 picture shows on a window of this size.
struct Placed {
    double scale = 1.0;
    int x = 0, y = 0, width = 0, height = 0;
};
Placed PictureIn(int width, int height)
{
    Placed p;
    p.scale = std::min(width / 800.0, height / 600.0);
    p.width = static_cast<int>(800 * p.scale);
    p.height = static_cast<int>(600 * p.scale);
    p.x = (width - p.width) / 2;
    p.y = (height - p.height) / 2;
    return p;
}

bool SameColour(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

class XvfbShapes : public XvfbScreens, public ::testing::WithParamInterface<bool> {
protected:
    // true: the GL device; false: the software device.
    bool Gl() const { return GetParam(); }
    void BootOnDevice()
    {
        ASSERT_NO_FATAL_FAILURE(Boot(!Gl()));
        ASSERT_EQ(DeviceName(), Gl() ? "OpenGL" : "Software");
    }

    void ToMainMenuByEnter()
    {
        ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
        PressKey(kKeyEnter);
        ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_MAIN_MENU); }, 1000));
    }


    // The game's picture (its draw buffer, 800 x 600) as the window shows
    // it: at every sampled point of the picture the window shows its colour
    // where the letterbox rule puts it, and the bars beside it are black.
    void ExpectWholePictureCentred(const std::string& name)
    {
        mApp->mWidgetManager->MarkAllDirty();
        mApp->mForcePresent = true;
        ASSERT_TRUE(mApp->DrawFrame());
        const Picture shown = ReadShown();
        WritePicture(mOutputDir + "/" + name + ".png", shown);
        plat::Surface* draw = mApp->mDDInterface->GetDrawSurface();
        ASSERT_NE(draw, nullptr);
        plat::SurfaceDesc desc;
        ASSERT_GE(draw->Lock(nullptr, desc, plat::DDLOCK_WAIT_ | plat::DDLOCK_READONLY_), 0);
        ASSERT_EQ(desc.pixelFormat.bitCount, 32u);
        std::vector<uint32_t> game(800 * 600);
        for (int y = 0; y < 600; ++y)
            std::memcpy(&game[static_cast<size_t>(y) * 800], static_cast<const uint8_t*>(desc.surface) + y * desc.pitch,
                        800 * 4);
        draw->Unlock(nullptr);

        const Placed p = PictureIn(shown.width, shown.height);
        SCOPED_TRACE(::testing::Message() << name << ": " << shown.width << "x" << shown.height << ", picture at "
                                          << p.x << "," << p.y << " " << p.width << "x" << p.height);
        int samples = 0, same = 0;
        for (int gy = 10; gy < 600; gy += 20) {
            for (int gx = 10; gx < 800; gx += 20) {
                const int sx = p.x + static_cast<int>((gx + 0.5) * p.scale);
                const int sy = p.y + static_cast<int>((gy + 0.5) * p.scale);
                ++samples;
                if (sx < shown.width && sy < shown.height &&
                    SameColour(shown.pixels[static_cast<size_t>(sy) * shown.width + sx], game[gy * 800 + gx], 40))
                    ++same;
            }
        }
        EXPECT_GE(same * 100, samples * 95) << same << " of " << samples << " points show the game's colour";
        // The bars: a column or row beside the picture, all black.
        int lit = 0;
        for (int y = 0; y < shown.height; y += 7) {
            for (int x = 0; x < shown.width; x += 7) {
                const bool inside = x >= p.x - 1 && x <= p.x + p.width && y >= p.y - 1 && y <= p.y + p.height;
                if (!inside && (shown.pixels[static_cast<size_t>(y) * shown.width + x] & 0xFFFFFFu) != 0)
                    ++lit;
            }
        }
        EXPECT_EQ(lit, 0) << "the bars beside the picture are not black";
    }

    // The game's arrow reaches the point of the picture the X pointer is
    // over, and the game reads the pointer there.
    void ArrowTo(plat::PointI place)
    {
        MoveTo(mInput, place);
        ASSERT_TRUE(PumpUntil([&] {
            int x = mApp->mDDInterface->mCursorX, y = mApp->mDDInterface->mCursorY;
            mApp->mWidgetManager->RemapMouse(x, y);
            return std::abs(x - place.x) <= 1 && std::abs(y - place.y) <= 1;
        })) << "the arrow did not reach " << place.x << "," << place.y;
        EXPECT_NEAR(mApp->mWidgetManager->mLastMouseX, place.x, 1);
        EXPECT_NEAR(mApp->mWidgetManager->mLastMouseY, place.y, 1);
    }

    // Each key pressed and let go at once: the X server's repeat of a key
    // held over a slow loop step would type it again.
    void Type(std::initializer_list<const char*> keys)
    {
        for (const char* key : keys) {
            mInput.Key(key, true);
            mInput.Key(key, false);
            PumpFor(30);
        }
    }
    void AltEnter()
    {
        mInput.Key("Alt_L", true);
        PumpFor(30);
        mInput.Key("Return", true);
    }
    void LetGoOfAltEnter()
    {
        mInput.Key("Return", false);
        PumpFor(30);
        mInput.Key("Alt_L", false);
    }
};

// A new player's first start is full screen: the whole loading screen shows,
// centred; a click on "Click to go on" reaches it. In the name dialog the
// player switches to a window with Alt+Enter and presses Return: the name is
// taken; a second Alt+Enter straight after the next switches back. The
// game's arrow has its tip where the X pointer is, and the game reads the
// pointer there.
TEST_P(XvfbShapes, AnyScreenFirstStartNameAndPointer)
{
    if (Gl())
        CATGAME_SKIP_WITHOUT_GL();
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    plat::DeleteFile(kProfileFileName);
    // The cursor thread sleeps for real: the wall clock runs this game.
    plat::SetClock(nullptr);
    ASSERT_NO_FATAL_FAILURE(BootOnDevice());
    ASSERT_FALSE(mApp->mIsWindowed);
    ASSERT_TRUE(mApp->mCustomCursorsEnabled);
    mApp->StartCursorThread();
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
    // The pointer has not moved since the window came: where the game has
    // it already is where it rests on the picture, not its place on the
    // screen unscaled.
    {
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowSize(NativeWindow(), &width, &height);
        const Placed p = PictureIn(width, height);
        const int gameX = std::clamp(static_cast<int>((x - p.x) / p.scale), 0, 799);
        const int gameY = std::clamp(static_cast<int>((y - p.y) / p.scale), 0, 599);
        const Zest::WidgetManager& manager = *mApp->mWidgetManager;
        if (manager.mLastMouseX != 0 || manager.mLastMouseY != 0) {
            EXPECT_NEAR(manager.mLastMouseX, gameX, 2) << "pointer at " << x << "," << y;
            EXPECT_NEAR(manager.mLastMouseY, gameY, 2) << "pointer at " << x << "," << y;
        }
    }
    ASSERT_NO_FATAL_FAILURE(ArrowTo(plat::PointI{400, 100}));
    ExpectCoversTheScreen();
    ExpectWholePictureCentred(std::string("first-start-") + (Gl() ? "gl" : "software"));
    // Scaled onto a screen of another shape, the picture still never
    // leaves the card.
    if (Gl())
        ExpectFramesFromTheCard("first start in full screen");

    ClickAt(mInput, Middle(ScreenObjects(Zest::SLOT_LOADING), "btnClickHere"));
    ASSERT_TRUE(RunUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU; }, 1000))
        << "the click did not reach \"Click to go on\"";

    Zest::CDialogName* dialog = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
            dialog = dynamic_cast<Zest::CDialogName*>(mApp->FindDialog(Zest::DIALOG_NAME));
            return dialog != nullptr && dialog->mFade.direction == 0;
        },
        1000))
        << "the name dialog did not come up";
    ASSERT_NE(dialog->mNameEdit, nullptr);
    Type({"a", "n", "n"});
    ASSERT_TRUE(PumpUntil([&] { return dialog->mNameEdit->GetText().size() == 3; }))
        << "the typed name did not arrive: \"" << dialog->mNameEdit->GetText() << "\"";
    const std::string name = dialog->mNameEdit->GetText();

    AltEnter();
    ASSERT_TRUE(PumpUntil([&] { return mApp->mIsWindowed; })) << "Alt+Enter did not switch the mode";
    PumpFor(30);
    LetGoOfAltEnter();
    PumpFor(200);
    ASSERT_NE(mApp->FindDialog(Zest::DIALOG_NAME), nullptr) << "the Enter of Alt+Enter went to the dialog";
    Type({"Return"});
    EXPECT_TRUE(PumpUntil([&] { return gCurrentProfile != nullptr && gCurrentProfile->name == name; }))
        << "Return after Alt+Enter did not take the name";

    // Alt+Enter, and again at once after the first is let go of.
    AltEnter();
    ASSERT_TRUE(PumpUntil([&] { return !mApp->mIsWindowed; })) << "Alt+Enter did not switch the mode";
    LetGoOfAltEnter();
    AltEnter();
    EXPECT_TRUE(PumpUntil([&] { return mApp->mIsWindowed; })) << "the second Alt+Enter did not switch";
    LetGoOfAltEnter();
    AltEnter();
    ASSERT_TRUE(PumpUntil([&] { return !mApp->mIsWindowed; })) << "Alt+Enter did not switch the mode";
    LetGoOfAltEnter();
    ASSERT_TRUE(RunUntil([&] { return ScreenShown(Zest::SLOT_MAIN_MENU); }, 1000));
    PumpFor(200);
    ExpectCoversTheScreen();

    // Two places of open sky.
    const plat::PointI places[2] = {{150, 250}, {580, 330}};
    Picture shots[2];
    plat::PointI screen[2];
    for (int i = 0; i < 2; ++i) {
        screen[i] = ScreenPoint(places[i]);
        ASSERT_NO_FATAL_FAILURE(ArrowTo(places[i]));
        shots[i] = PresentAndRead();
    }
    const Placed p = PictureIn(shots[0].width, shots[0].height);
    for (int i = 0; i < 2; ++i) {
        const int reach = static_cast<int>(32 * p.scale) + 2;
        const Difference d = DifferenceIn(shots[i], shots[1 - i], screen[i].x - reach, screen[i].y - reach,
                                          2 * reach, 2 * reach);
        SCOPED_TRACE(::testing::Message() << "pointer at " << screen[i].x << "," << screen[i].y
                                          << "; the arrow is at " << d.left << "," << d.top << " to " << d.right
                                          << "," << d.bottom << ", " << d.count << " pixels");
        EXPECT_GE(d.count, 100);
        EXPECT_NEAR(d.left, screen[i].x, 2 + p.scale);
        EXPECT_NEAR(d.top, screen[i].y, 2 + p.scale);
    }
}


// Window to full screen and back by the options dialog's box, a click each
// time where the box is drawn; then twenty switches leave the heap where it
// was.
TEST_P(XvfbShapes, AnyScreenWindowFullScreenWindowByClicksAndTwentySwitches)
{
    if (Gl())
        CATGAME_SKIP_WITHOUT_GL();
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    ASSERT_NO_FATAL_FAILURE(BootOnDevice());
    ASSERT_TRUE(mApp->mIsWindowed);
    ASSERT_NO_FATAL_FAILURE(ToMainMenuByEnter());
    ClickAt(mInput, Middle(ScreenObjects(Zest::SLOT_MAIN_MENU), "btnOptions"));
    Zest::CBaseDialog* options = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        options = dynamic_cast<Zest::CBaseDialog*>(mApp->FindDialog(Zest::DIALOG_OPTIONS));
        return options != nullptr;
    })) << "the options dialog did not open";
    ASSERT_TRUE(RunUntil([&] { return options->mFade.direction == 0; }, 200));
    auto* box = dynamic_cast<sObjCheckbox*>(FindLytObject("btnChkScreen", options->mObjects));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsChecked());

    for (bool toWindow : {false, true}) {
        SCOPED_TRACE(toWindow ? "to a window" : "to full screen");
        ClickAt(mInput, Middle(options->mObjects, "btnChkScreen"));
        ASSERT_TRUE(PumpUntil([&] { return mApp->mIsWindowed == toWindow; })) << "the click did not switch";
        PumpFor(200);
        EXPECT_EQ(box->IsChecked(), toWindow);
        if (!toWindow) {
            ExpectCoversTheScreen();
            ExpectWholePictureCentred(std::string("options-full-screen-") + (Gl() ? "gl" : "software"));
        }
    }
    ClickAt(mInput, Middle(options->mObjects, "btnOk"));
    EXPECT_TRUE(RunUntil([&] { return mApp->FindDialog(Zest::DIALOG_OPTIONS) == nullptr; }, 200))
        << "the click on OK did not close the dialog";

    // Twenty switches, each shown; two first, so that what stays for the
    // run (both modes' first start) is there before counting.
    auto switchAndShow = [&] {
        mApp->SwitchScreenMode(!mApp->mIsWindowed);
        PumpFor(30);
        mApp->mForcePresent = true;
        mApp->DrawFrame();
    };
    switchAndShow();
    switchAndShow();
    const size_t before = HeapInUse();
    for (int i = 0; i < 20; ++i)
        switchAndShow();
    const size_t after = HeapInUse();
    const double grownMb = (static_cast<double>(after) - static_cast<double>(before)) / (1024.0 * 1024.0);
    EXPECT_LT(grownMb, 10.0) << "twenty mode switches kept " << grownMb << " MB";
}

INSTANTIATE_TEST_SUITE_P(Devices, XvfbShapes, ::testing::Values(false, true),
                         [](const auto& device) { return std::string(device.param ? "Gl" : "Software"); });

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--update-references")
            gUpdateReferences = true;
    }
    // The real window, never the headless one a test environment may ask
    // for; sound stays off. Only the software renderer keeps the presented
    // picture readable after the present.
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // run-under-xvfb skips where it has no virtual X server; a display it
    // started that cannot be opened is a failure, not a run without windows.
    if (plat::GetBackend().headless) {
        std::fprintf(stderr, "%s (run under tests/xvfb/run-under-xvfb)\n", plat::NoDisplayReason().c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
