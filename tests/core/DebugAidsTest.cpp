/*
 * Drives the application's debug keys, overlays, screenshots and image report on headless
 * surfaces, and checks the flags, message boxes, pixels and files they leave behind. The fixture
 * installs a headless surface library, and each test then calls Start to build and initialise an
 * application in a temporary folder. Input goes in either through Press and Release, which pass
 * the window procedure and the deferred queue, or through SetModifiers followed by a direct
 * OnDebugKey call. Time is read from mClock, so tests can predict update counts and frame rates.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/files/Folders.h"
#include "core/debug/ModVal.h"
#include "core/debug/PerfTimer.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "media/fonts/Font.h"
#include "media/imagefiles/ImageLib.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "platform/device3d/Device3D.h"
#include "platform/surface/Surface.h"
#include "platform/window/VirtualKeys.h"
#include "tests/core/AppFixture.h"

using testsupport::AppTest;
using Zest::ZestAppBase;

namespace {

// Windows virtual-key codes, which count up from F1 at 112: F2 is 113 and F11 is 122.
constexpr int kF2 = 113;
constexpr int kF3 = 114;
constexpr int kF8 = 119;
constexpr int kF11 = 122;

// A file that cannot be opened gives an empty string, so callers check for empty before they look
// at the text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses lstat, which does not follow links, so a symbolic link to a folder answers false here.
bool IsRealFolder(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Holds one application per test. Tweakable values and timer globals are process-wide, so they are
// reset on both sides of each test.
class DebugAidsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Zest::ResetModVals();
        Zest::ResetPerfTimerGlobals();
        auto surfaces = plat::CreateHeadlessSurfaceLibrary();
        // The raw pointer is taken before the move hands the library over; it is for looking at
        // surfaces and owns nothing.
        mSurfaces = surfaces.get();
        plat::SetSurfaceLibrary(std::move(surfaces));
    }
    void TearDown() override
    {
        // The application goes first, while the surface library it was started on is still
        // installed.
        mApp.reset();
        plat::SetSurfaceLibrary(nullptr);
        Zest::ResetModVals();
        Zest::ResetPerfTimerGlobals();
        AppTest::TearDown();
    }

    // before runs on the application object just before it starts.
    void Start(const std::function<void(ZestAppBase&)>& before = nullptr)
    {
        mApp = std::make_unique<ZestAppBase>();
        mApp->mProgramFolder = mTempDir;
        // No loading thread starts by itself; tests that run the loop call FinishLoading to set
        // the matching flags.
        mApp->mAutoStartLoadingThread = false;
        if (before)
            before(*mApp);
        mApp->Init();
        mApp->mInMainLoop = true;
        mWindow = mApp->mHWnd;
        plat::GetWindowSystem().ShowWindow(mWindow, plat::SW_SHOW_);
        // Start-up and ShowWindow may have queued input of their own. Both queues are emptied,
        // without dispatching, so that a test sees only the keys it sends.
        mApp->mDeferredMessages.clear();
        plat::Message m;
        while (plat::GetWindowSystem().PeekMessage(m)) {
        }
    }

    // A key as the window gets it, handed on through the input queue.
    void Press(uint32_t key, bool system = false)
    {
        // The window procedure only takes the key in; its effect comes when the deferred messages
        // are processed, so the queue is run dry before returning. Pass system for keys that
        // Windows reports as system keys, such as Alt and whatever is pressed while Alt is down.
        ZestAppBase::WindowProc(mWindow, system ? plat::WM_SYSKEYDOWN_ : plat::WM_KEYDOWN_, key, 0);
        while (mApp->ProcessDeferredMessages()) {
        }
    }
    void Release(uint32_t key, bool system = false)
    {
        ZestAppBase::WindowProc(mWindow, system ? plat::WM_SYSKEYUP_ : plat::WM_KEYUP_, key, 0);
        while (mApp->ProcessDeferredMessages()) {
        }
    }
    void SetModifiers(bool shift, bool ctrl, bool alt)
    {
        // Writes the key table directly and sends no message. All three modifiers are set each
        // time, so nothing carries over from an earlier call.
        mApp->mWidgetManager->mKeyDown[plat::VK_SHIFT_] = shift;
        mApp->mWidgetManager->mKeyDown[plat::VK_CONTROL_] = ctrl;
        mApp->mWidgetManager->mKeyDown[plat::VK_MENU_] = alt;
    }
    void RunFor(uint32_t ms)
    {
        // The signed difference keeps working when the tick counter wraps: with end at 5 and the
        // clock at 0xFFFFFFFB it is -10, so the loop goes on. It ends only because running the
        // loop moves mClock. A failed ASSERT_TRUE leaves this helper, not the test that called it.
        uint32_t end = mClock.Ticks() + ms;
        while (static_cast<int32_t>(mClock.Ticks() - end) < 0)
            ASSERT_TRUE(mApp->RunLoopStep(nullptr));
    }
    void FinishLoading()
    {
        mApp->mLoadingThreadHandled = true;
        mApp->mYieldMainThread = false;
    }

    // The overlay text drawn the way the overlay draws it, for comparing.
    std::vector<uint32_t> OverlayLike(const std::string& text)
    {
        // The reference takes its size from mOverlayImage, which must therefore exist already,
        // even when the result is compared with another image.
        Zest::MemoryImage* overlay = mApp->mOverlayImage;
        Zest::MemoryImage reference(mApp.get());
        reference.Create(overlay->GetWidth(), overlay->GetHeight());
        reference.ForceAlphaFlags(false, false);
        Zest::Graphics g(&reference);
        g.SetColor(Zest::Color(0, 0, 0));
        g.FillRect(0, 0, reference.GetWidth(), reference.GetHeight());
        g.SetFont(mApp->mOverlayFont);
        g.SetColor(Zest::Color(255, 255, 255));
        // DrawString places the baseline, so passing the ascent puts the top of the text at the
        // top edge.
        g.DrawString(text, 2, mApp->mOverlayFont->GetAscent());
        std::vector<uint32_t> bits = BitsOf(&reference);
        for (uint32_t& pixel : bits)
            pixel |= 0xFF000000u;  // an opaque image
        return bits;
    }
    // Copies the pixels row after row, so the pixel at x, y is element y * width + x.
    static std::vector<uint32_t> BitsOf(Zest::MemoryImage* image)
    {
        const uint32_t* bits = image->GetBits();
        return std::vector<uint32_t>(bits, bits + image->GetWidth() * image->GetHeight());
    }

    std::string DataFolder() const { return Zest::GetAppDataFolder(); }

    plat::HeadlessSurfaceLibrary* mSurfaces = nullptr;
    std::unique_ptr<ZestAppBase> mApp;
    plat::WindowHandle mWindow = nullptr;
};

// Goes through real key messages, because the on/off switch sits in front of OnDebugKey. F3
// toggles the display, so mShowFPS staying true after the last press shows that the key no longer
// arrived.
TEST_F(DebugAidsTest, CtrlAltDSwitchesTheDebugKeysThatReachTheAidsOnlyWhileOn)
{
    Start();
    Press(kF3);
    EXPECT_FALSE(mApp->mShowFPS);  // a plain key for the widgets

    Press(plat::VK_CONTROL_);
    Press(plat::VK_MENU_, true);
    Press('D', true);
    Release('D', true);
    Release(plat::VK_MENU_, true);
    Release(plat::VK_CONTROL_);
    EXPECT_TRUE(mApp->mDebugKeysEnabled);

    Press(kF3);
    EXPECT_TRUE(mApp->mShowFPS);
    Press(plat::VK_SHIFT_);
    // With the display already on in another mode, Shift+F3 changes the mode and leaves it
    // showing.
    Press(kF3);
    Release(plat::VK_SHIFT_);
    EXPECT_TRUE(mApp->mShowFPS);
    EXPECT_EQ(mApp->mShowFPSMode, 1);

    Press(plat::VK_CONTROL_);
    Press(plat::VK_MENU_, true);
    Press('D', true);
    Release('D', true);
    Release(plat::VK_MENU_, true);
    Release(plat::VK_CONTROL_);
    EXPECT_FALSE(mApp->mDebugKeysEnabled);
    Press(kF3);
    EXPECT_TRUE(mApp->mShowFPS);
}

// The return value says whether the key is kept from the widgets, not whether it did something: F2
// and F3 act and still return false.
TEST_F(DebugAidsTest, KeysThatAreUsedGoNoFurther)
{
    Start();
    struct Case {
        int key;
        bool shift;
        bool ctrl;
        bool used;
    };
    // Each case really runs its key on the same application, so F8 opens message boxes and F10
    // alters the loop as the list goes on. F2 starts the timer, which TearDown resets.
    const Case cases[] = {
        {'R', false, false, false}, {kF2, false, false, false},       {kF3, false, false, false},
        {kF3, true, false, false},  {kF8, false, false, true},        {kF8, true, false, true},
        {plat::VK_F10_, false, true, true}, {plat::VK_F10_, true, false, true}, {plat::VK_F10_, false, false, true},
        {kF11, false, false, true}, {kF11, true, false, true},        {'A', false, false, false},
        {plat::VK_F1_, false, false, false},
    };
    for (const Case& c : cases) {
        SetModifiers(c.shift, c.ctrl, false);
        EXPECT_EQ(mApp->OnDebugKey(c.key), c.used) << c.key << " shift " << c.shift << " ctrl " << c.ctrl;
    }
}

TEST_F(DebugAidsTest, LoopKeysChangeOnlyTheLoopsSpeed)
{
    Start();
    FinishLoading();
    RunFor(50);

    SetModifiers(false, true, false);
    // Ctrl+F10 is a toggle between quarter speed and normal speed.
    mApp->OnDebugKey(plat::VK_F10_);
    EXPECT_EQ(mApp->mUpdateMultiplier, 0.25);
    mApp->OnDebugKey(plat::VK_F10_);
    EXPECT_EQ(mApp->mUpdateMultiplier, 1.0);

    // F10 runs exactly one more update, then the loop holds.
    SetModifiers(false, false, false);
    mApp->OnDebugKey(plat::VK_F10_);
    // Step mode 1 means one update is due, 2 that it has run and the loop holds, and 0 that the
    // loop runs freely.
    EXPECT_EQ(mApp->mStepMode, 1);
    int before = mApp->mUpdateCount;
    // Twenty steps give the loop ample chance to update again, so a count of exactly one more
    // shows that it holds.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(mApp->RunLoopStep(nullptr));
    EXPECT_EQ(mApp->mUpdateCount, before + 1);
    EXPECT_EQ(mApp->mStepMode, 2);
    mApp->OnDebugKey(plat::VK_F10_);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(mApp->RunLoopStep(nullptr));
    EXPECT_EQ(mApp->mUpdateCount, before + 2);

    // Shift+F10 runs on.
    SetModifiers(true, false, false);
    mApp->OnDebugKey(plat::VK_F10_);
    EXPECT_EQ(mApp->mStepMode, 0);
    RunFor(100);
    // The count stood at before + 2. At 10 ms an update, 100 ms adds about ten, which leaves a
    // margin of two.
    EXPECT_GE(mApp->mUpdateCount, before + 10);
}

// The same key starts the timer and then stops it; only the stop opens a box. The times vary, so
// just the start of the text is compared.
TEST_F(DebugAidsTest, PerformanceTimerStartsAndReports)
{
    Start();
    SetModifiers(false, false, false);
    EXPECT_FALSE(mApp->OnDebugKey(kF2));
    EXPECT_TRUE(Zest::PerfTimer::IsRunning());
    int boxes = plat::MessageBoxCount();
    EXPECT_FALSE(mApp->OnDebugKey(kF2));
    EXPECT_FALSE(Zest::PerfTimer::IsRunning());
    ASSERT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(plat::LastMessageBox().caption, "Perf Results");
    EXPECT_EQ(plat::LastMessageBox().text.rfind("Total Time: ", 0), 0u);
}

TEST_F(DebugAidsTest, VideoStatisticsAndTheThreeDSwitchAreShown)
{
    Start();
    SetModifiers(false, false, false);
    EXPECT_TRUE(mApp->OnDebugKey(kF8));
    EXPECT_EQ(plat::LastMessageBox().caption, "Video Stats");
    std::string expected = "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n";
    // The image count is read from the application, since start-up may create images of its own.
    // The sizes carry thousands separators: 256 MB is 262,144 KB.
    expected += "Num Images: " + std::to_string(mApp->mImageSet.size()) + "\r\n";
    expected += "Num Sounds: 0\r\n";
    expected += "Video Memory: 0/262,144 KB\r\n";  // all of the headless device's memory is free
    expected += "Texture Memory: 0 KB\r\nA8R8G8B8: 0 - 0 KB\r\nA4R4G4B4: 0 - 0 KB\r\nR5G6B5: 0 - 0 KB\r\n"
                "Palette8: 0 - 0 KB\r\n";
    EXPECT_EQ(plat::LastMessageBox().text, expected);

    // Asking for 3-D where it cannot start leaves it off and says so.
    plat::Device3DConfig noDevice;
    // Makes device creation fail, so the switch is attempted and has to fall back.
    noDevice.failingCalls = {"CreateDevice"};
    plat::SetDevice3DConfig(noDevice);
    SetModifiers(true, false, false);
    EXPECT_TRUE(mApp->OnDebugKey(kF8));
    // The device configuration and the error text are global, so both are put back before the
    // checks for the sake of later tests.
    plat::ResetDevice3DConfig();
    Zest::LastD3DErrorText.clear();
    EXPECT_EQ(plat::LastMessageBox().caption, "Mode Switch");
    EXPECT_EQ(plat::LastMessageBox().text, "3D-Mode: OFF");
    EXPECT_FALSE(mApp->Is3DAccelerated());
}

// What the statistics say of this system follows the start-up 3-D test:
// passed, passed with a warning (too little video memory to choose 3-D on
// its own), refused (too little to use it at all).
struct ThreeDVerdict {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Compared with the device's 256 MB: a minimum of 100000 refuses 3-D outright, while a minimum
    // of 6 with 100000 recommended only warns.
    int32_t minimumMB;
    int32_t recommendedMB;
    bool supported;
    bool recommended;
    const char* firstLine;
};

// googletest finds this by its name and argument type, and prints the case's name in failure
// messages instead of its raw bytes.
void PrintTo(const ThreeDVerdict& c, std::ostream* os) { *os << c.name; }

class VideoStatisticsVerdictTest : public DebugAidsTest, public ::testing::WithParamInterface<ThreeDVerdict> {};

TEST_P(VideoStatisticsVerdictTest, NameTheStartUpTestsVerdict)
{
    const ThreeDVerdict& c = GetParam();
    // The limits have to be in place before Init, because the 3-D test runs during start-up.
    Start([&](ZestAppBase& app) {
        app.mAutoEnable3D = true;
        app.mMinVidMemory3D = c.minimumMB;
        app.mRecommendedVidMemory3D = c.recommendedMB;
    });
    ASSERT_NE(mApp->mDDInterface, nullptr);
    ASSERT_TRUE(mApp->mDDInterface->mD3DTestRan);
    EXPECT_EQ(mApp->Is3DSupported(), c.supported);
    EXPECT_EQ(mApp->Is3DRecommended(), c.recommended);
    SetModifiers(false, false, false);
    EXPECT_TRUE(mApp->OnDebugKey(kF8));
    EXPECT_EQ(plat::LastMessageBox().caption, "Video Stats");
    const std::string text = plat::LastMessageBox().text;
    // Cuts the text at its first line break, since the lines after it depend on the device and the
    // images loaded.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), c.firstLine) << text;
    // Only the case that passes starts in 3-D by itself, so only there must the text name a
    // device.
    if (mApp->Is3DAccelerated()) {
        EXPECT_NE(text.find("\r\n3D Device: "), std::string::npos) << text;
    }
}

// The headless device has 256 MB of video memory.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, VideoStatisticsVerdictTest,
    ::testing::Values(
        ThreeDVerdict{"Passed", 6, 14, true, true, "3D-Mode is On (3D is Recommended on this system)"},
        ThreeDVerdict{"Warned", 6, 100000, true, false, "3D-Mode is Off (3D is Supported on this system)"},
        ThreeDVerdict{"Refused", 100000, 100000, false, false, "3D-Mode is Off (3D is Unsupported on this system)"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DebugAidsTest, AltRReloadsTheTweakablesAndClearsTheKeysWhenNothingChanged)
{
    Start();
    SetModifiers(false, false, false);
    int boxes = plat::MessageBoxCount();
    EXPECT_FALSE(mApp->OnDebugKey('R'));  // R alone does nothing
    EXPECT_EQ(plat::MessageBoxCount(), boxes);

    // A key held down beforehand, which the reload must clear along with the Alt that SetModifiers
    // sets next.
    mApp->mWidgetManager->mKeyDown['X'] = true;
    SetModifiers(false, false, true);
    EXPECT_FALSE(mApp->OnDebugKey('R'));
    EXPECT_EQ(plat::LastMessageBox().caption, "MODVAL WARNING!");
    EXPECT_EQ(plat::LastMessageBox().text, "WARNING: No file changes detected.  Files parsed: \r\n  none");
    for (int i = 0; i < 255; ++i)
        EXPECT_FALSE(mApp->mWidgetManager->mKeyDown[i]) << i;
}

TEST_F(DebugAidsTest, FramesPerSecondOverlayShowsZeroFirstThenTheCount)
{
    Start();
    FinishLoading();
    RunFor(50);
    mApp->mDebugKeysEnabled = true;
    SetModifiers(false, false, false);
    mApp->OnDebugKey(kF3);
    ASSERT_TRUE(mApp->mShowFPS);

    // Less than a second has gone by, so there is no finished count yet and the overlay reads
    // zero.
    RunFor(20);
    ASSERT_NE(mApp->mOverlayImage, nullptr);
    EXPECT_EQ(mApp->mOverlayImage->GetWidth(), 50);
    EXPECT_EQ(mApp->mOverlayImage->GetHeight(), mApp->mOverlayFont->GetHeight() + 4);
    EXPECT_EQ(mApp->mOverlayFPS, 0);
    EXPECT_EQ(BitsOf(mApp->mOverlayImage), OverlayLike("FPS: 0"));

    // One draw per 10 ms update.
    RunFor(1000);
    // 1000 ms at one draw per 10 ms makes 100 draws.
    EXPECT_EQ(mApp->mOverlayFPS, 100);
    EXPECT_EQ(BitsOf(mApp->mOverlayImage), OverlayLike("FPS: 100"));

    // The presented frame carries the overlay in the lower right corner.
    mApp->mForcePresent = true;
    mApp->DrawFrame();
    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    ASSERT_EQ(frame.width, 640);
    int overlayHeight = mApp->mOverlayImage->GetHeight();
    // The overlay is 50 wide and keeps 10 pixels from the right and bottom edges of the 640 x 480
    // frame, so it begins at x = 580.
    int left = 640 - 50 - 10;
    int top = 480 - overlayHeight - 10;
    // The overlay covers what lay there, earlier overlays included (the
    // software blend of an opaque pixel may keep 1/256 of what was beneath).
    std::vector<uint32_t> expected = OverlayLike("FPS: 100");
    int lit = 0;
    for (int y = 0; y < overlayHeight; ++y) {
        for (int x = 0; x < 50; ++x) {
            uint32_t shown = frame.PixelAt(left + x, top + y);
            uint32_t wanted = expected[y * 50 + x];
            // Compares blue, green and red separately and leaves alpha out; a difference of one in
            // a channel is the blend's rounding.
            for (int shift : {0, 8, 16}) {
                int a = static_cast<int>((shown >> shift) & 0xFF);
                int b = static_cast<int>((wanted >> shift) & 0xFF);
                ASSERT_LE(std::abs(a - b), 1) << x << "," << y;
            }
            // The text is white on black, so one channel is enough to tell a lit pixel. Counting
            // them guards against two blank images comparing equal.
            if ((wanted & 0xFF) > 128)
                ++lit;
        }
    }
    EXPECT_GT(lit, 10);  // the text is there
    // The pixels just left of and just above the corner must still be black, which pins the
    // overlay's position.
    EXPECT_EQ(frame.PixelAt(left - 1, top) & 0xFFFFFF, 0u);
    EXPECT_EQ(frame.PixelAt(left, top - 1) & 0xFFFFFF, 0u);

    // Switching it off and on starts the count again.
    mApp->OnDebugKey(kF3);
    EXPECT_FALSE(mApp->mShowFPS);
    mApp->OnDebugKey(kF3);
    RunFor(20);
    EXPECT_EQ(mApp->mOverlayFPS, 0);
}

TEST_F(DebugAidsTest, MouseOverlayAndDemoClock)
{
    Start();
    mApp->mDebugKeysEnabled = true;
    SetModifiers(true, false, false);
    // Shift+F3 from the hidden state goes straight to the mouse position, mode 1.
    mApp->OnDebugKey(kF3);
    ASSERT_EQ(mApp->mShowFPSMode, 1);
    mApp->mWidgetManager->mLastMouseX = 12;
    mApp->mWidgetManager->mLastMouseY = -34;
    mApp->PrepareDebugOverlay();
    EXPECT_EQ(BitsOf(mApp->mOverlayImage), OverlayLike("12,-34"));

    // The demo clock counts down the recorded run's remaining time, redrawn
    // at most once a second of the demo's own speed.
    mApp->mPlayingDemo = true;
    // At 100 updates a second, 372300 updates are 3723 seconds: 3600 + 120 + 3.
    mApp->mDemoLength = 372300 + 50;  // 1 h 2 min 3 s of updates after 50
    mApp->mUpdateCount = 50;
    mApp->PrepareDebugOverlay();
    ASSERT_NE(mApp->mDemoClockImage, nullptr);
    // OverlayLike uses the size of the mouse overlay, so this also requires the demo clock to have
    // that size.
    EXPECT_EQ(BitsOf(mApp->mDemoClockImage), OverlayLike("01:02:03"));
    // 372200 updates remain, which is 01:02:02, but after 999 ms the old picture must stay. One
    // millisecond more completes the second and the new time appears.
    mApp->mUpdateCount = 150;
    mClock.Advance(999);
    mApp->PrepareDebugOverlay();
    EXPECT_EQ(BitsOf(mApp->mDemoClockImage), OverlayLike("01:02:03"));
    mClock.Advance(1);
    mApp->PrepareDebugOverlay();
    EXPECT_EQ(BitsOf(mApp->mDemoClockImage), OverlayLike("01:02:02"));
    // At four times the speed a demo second lasts 1000 / 4 = 250 ms, so that much is enough for
    // the next redraw. 372100 updates remain, giving 01:02:01.
    mApp->mUpdateMultiplier = 4.0;
    mApp->mUpdateCount = 250;
    mClock.Advance(250);
    mApp->PrepareDebugOverlay();
    EXPECT_EQ(BitsOf(mApp->mDemoClockImage), OverlayLike("01:02:01"));
    mApp->mUpdateMultiplier = 1.0;
    mApp->mPlayingDemo = false;
}

// The screenshot reads the primary surface back, whatever its format.
struct ShotCase {
    // The four colours below are raw pixel values in this format, not ARGB.
    plat::PixelFormat format;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t white;
};

class ScreenshotTest : public DebugAidsTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ScreenshotTest, WritesTheShownFrameAsTheNextNumberedPng)
{
    const ShotCase& c = GetParam();
    // Set before Start, so that the application starts up on a desktop of this format.
    mSurfaces->SetDesktopFormat(c.format);
    Start();
    std::string folder = DataFolder() + "_screenshots";
    Zest::MakeDirectories(folder);
    // Only image1, image2 and image7 count: Image20 has a capital letter, imagex has no number and
    // image30 is not a png. The next number follows the highest, 7, so the gap from 3 to 6 is not
    // filled and image8 comes next.
    for (const char* name : {"image1.png", "image2.png", "image7.png", "Image20.png", "imagex.png", "image30.jpg"})
        std::ofstream(folder + "/" + name) << "x";
    // The files above were written with std::ofstream, behind the back of the path cache.
    plat::ClearResolverCache();

    // Four bands of colour on the draw surface, presented.
    plat::Surface* draw = mApp->mDDInterface->GetDrawSurface();
    ASSERT_NE(draw, nullptr);
    plat::SurfaceDesc desc;
    ASSERT_FALSE(plat::SurfaceFailed(draw->Lock(nullptr, desc, plat::DDLOCK_WAIT_)));
    int bytes = plat::BytesPerPixel(desc.pixelFormat);
    for (int y = 0; y < desc.height; ++y) {
        for (int x = 0; x < desc.width; ++x) {
            // Bands 160 pixels wide in red, green, blue and white. The lower half of the red band
            // is made black, so a picture turned upside down would be noticed.
            uint32_t value = x < 160 ? c.red : x < 320 ? c.green : x < 480 ? c.blue : c.white;
            if (y >= 240 && x < 160)
                value = 0;
            // Rows are pitch bytes apart, which may be more than width times bytes per pixel.
            // Bytes go in lowest first: 0xF800 is stored as 00 F8.
            auto* p = static_cast<uint8_t*>(desc.surface) + y * desc.pitch + x * bytes;
            for (int b = 0; b < bytes; ++b)
                p[b] = static_cast<uint8_t>(value >> (8 * b));
        }
    }
    // The surface has to be unlocked before Redraw can present it.
    draw->Unlock(nullptr);
    ASSERT_TRUE(mApp->mDDInterface->Redraw(nullptr));

    ASSERT_TRUE(mApp->TakeScreenshot());
    std::unique_ptr<ImageLib::Image> shot = ImageLib::ReadPNG(folder + "/image8.png");
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->mWidth, 640);
    ASSERT_EQ(shot->mHeight, 480);
    const uint32_t* px = shot->GetBits();
    // Full 0xFF channels are expected for 16-bit pixels too, so five or six bits must widen to the
    // whole range. Alpha is opaque although the values written had none.
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[200], 0xFF00FF00u);
    EXPECT_EQ(px[400], 0xFF0000FFu);
    EXPECT_EQ(px[639], 0xFFFFFFFFu);
    // The first pixel of the bottom row, in the black part.
    EXPECT_EQ(px[479 * 640], 0xFF000000u);

    // image8 now exists and is the highest, so a second shot must become image9.
    ASSERT_TRUE(mApp->TakeScreenshot());
    EXPECT_TRUE(plat::FileExists(folder + "/image9.png"));
}

INSTANTIATE_TEST_SUITE_P(Formats, ScreenshotTest,
                         ::testing::Values(ShotCase{plat::kFormatX8R8G8B8, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                           ShotCase{plat::kFormatR5G6B5, 0xF800, 0x07E0, 0x001F, 0xFFFF}));

TEST_F(DebugAidsTest, ImageReportListsEveryImageLargestFirstWithEscapedPaths)
{
    Start();
    auto small = std::make_unique<Zest::MemoryImage>(mApp.get());
    // 4 x 2 pixels of 4 bytes each are the 32 bytes expected in the report.
    small->Create(4, 2);
    uint32_t* bits = small->GetBits();
    for (int i = 0; i < 8; ++i)
        bits[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x102030);
    // Holds each character that HTML needs escaped, and a backslash that must come through
    // unchanged.
    small->mFilePath = "data\\<b>&\"odd\"'.png";

    auto paletted = std::make_unique<Zest::MemoryImage>(mApp.get());
    paletted->Create(8, 8);
    uint32_t* pb = paletted->GetBits();
    // Two colours fit easily in a palette. Once palletized the image takes 64 index bytes and 256
    // entries of 4 bytes: 64 + 1024 = 1088.
    for (int i = 0; i < 64; ++i)
        pb[i] = (i % 3 == 0) ? 0xFFFF0000u : 0xFF00FF00u;
    ASSERT_TRUE(paletted->Palletize());
    paletted->SetVolatile(true);

    ASSERT_TRUE(mApp->DumpImages());
    std::string folder = DataFolder() + "_dump";
    std::string html = ReadText(folder + "/imagelist.html");
    ASSERT_FALSE(html.empty());

    EXPECT_EQ(html.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    EXPECT_NE(html.find("</B></FONT><BR>Total Image Allocation: "), std::string::npos);
    // The closing tags are 31 characters long, so this compares the very end of the report.
    EXPECT_EQ(html.substr(html.size() - 31), "</TABLE></CENTER></BODY></HTML>");
    EXPECT_NE(html.find("<TD>data\\&lt;b&gt;&amp;&quot;odd&quot;&#39;.png</TD>"), std::string::npos);
    // The search is case-sensitive: the report's own tag is <B>, so a lower-case one could only
    // come from the unescaped path.
    EXPECT_EQ(html.find("<b>"), std::string::npos);

    // The cells are matched together with their neighbours, so a value in the wrong column fails.
    // The palletized row must have an empty mBits cell.
    size_t smallRow = html.find("<TD ALIGN=RIGHT>4 x 2<BR>32 bytes</TD>\n<TD>mBits<BR>32</TD>\n<TD>&nbsp;</TD>");
    size_t palettedRow = html.find("<TD ALIGN=RIGHT>8 x 8<BR>1,088 bytes</TD>\n<TD>&nbsp;</TD>\n"
                                   "<TD>Palletized<BR>1,088</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                                   "<TD>Volatile</TD>\n");
    ASSERT_NE(smallRow, std::string::npos);
    ASSERT_NE(palettedRow, std::string::npos);
    EXPECT_LT(palettedRow, smallRow);

    // One row and two files per image; the small one's copy reads back.
    size_t rows = 0;
    for (size_t at = html.find("<TR>"); at != std::string::npos; at = html.find("<TR>", at + 1))
        ++rows;
    // The extra row is the table's heading.
    EXPECT_EQ(rows, mApp->mImageSet.size() + 1);
    // Searching backwards from the size cell finds the nearest link before it, which belongs to
    // the same row.
    size_t link = html.rfind("<A HREF=", smallRow);
    ASSERT_NE(link, std::string::npos);
    // Skips the 8 characters of the tag and takes an 11-character name: three letters, four digits
    // and .png. The thumbnail has the same four digits.
    std::string png = html.substr(link + 8, 11);
    std::string jpg = "thumb" + png.substr(3, 4) + ".jpg";
    std::unique_ptr<ImageLib::Image> copy = ImageLib::ReadPNG(folder + "/" + png);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->mWidth, 4);
    ASSERT_EQ(copy->mHeight, 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(copy->GetBits()[i], small->GetBits()[i]) << i;
    std::unique_ptr<ImageLib::Image> thumb = ImageLib::ReadJPEG(folder + "/" + jpg);
    ASSERT_NE(thumb, nullptr);
    // Thumbnails are 64 x 64 even for a 4 x 2 image.
    EXPECT_EQ(thumb->mWidth, 64);
    EXPECT_EQ(thumb->mHeight, 64);

    // The palette image keeps its palette; its copy gives the pixels.
    EXPECT_NE(paletted->mColorTable, nullptr);
    link = html.rfind("<A HREF=", palettedRow);
    std::unique_ptr<ImageLib::Image> palettedCopy = ImageLib::ReadPNG(folder + "/" + html.substr(link + 8, 11));
    ASSERT_NE(palettedCopy, nullptr);
    // Pixel 0 was red because 0 is divisible by 3, and pixel 1 green.
    EXPECT_EQ(palettedCopy->GetBits()[0], 0xFFFF0000u);
    EXPECT_EQ(palettedCopy->GetBits()[1], 0xFF00FF00u);
}

TEST_F(DebugAidsTest, ImageReportFolderIsRemovedWithoutFollowingLinks)
{
    Start();
    std::string folder = DataFolder() + "_dump";
    std::string outside = mTempDir + "/outside";
    Zest::MakeDirectories(outside);
    // The file that must survive: deleting through a link would take it along.
    std::ofstream(outside + "/keep.txt") << "keep";

    // A link inside the old report folder: removed, not entered.
    Zest::MakeDirectories(folder + "/sub");
    std::ofstream(folder + "/old.txt") << "old";
    std::ofstream(folder + "/sub/older.txt") << "older";
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/link").c_str()), 0);
    plat::ClearResolverCache();
    ASSERT_TRUE(mApp->DumpImages());
    EXPECT_TRUE(plat::FileExists(outside + "/keep.txt"));
    EXPECT_FALSE(plat::FileExists(folder + "/old.txt"));
    EXPECT_FALSE(plat::DirectoryExists(folder + "/sub"));
    struct stat st{};
    // lstat looks at the link itself, so failure means that the entry is gone and not merely its
    // target.
    EXPECT_NE(lstat((folder + "/link").c_str(), &st), 0);
    EXPECT_TRUE(plat::FileExists(folder + "/imagelist.html"));

    // The report folder itself a link: the link goes, a real folder takes
    // its place, and nothing is written where it pointed.
    ASSERT_TRUE(plat::RemoveTree(folder));
    ASSERT_EQ(symlink(outside.c_str(), folder.c_str()), 0);
    plat::ClearResolverCache();
    ASSERT_TRUE(mApp->DumpImages());
    EXPECT_TRUE(IsRealFolder(folder));
    EXPECT_TRUE(plat::FileExists(folder + "/imagelist.html"));
    EXPECT_TRUE(plat::FileExists(outside + "/keep.txt"));
    EXPECT_FALSE(plat::FileExists(outside + "/imagelist.html"));
}

} // namespace
