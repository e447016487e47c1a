/*
 * Drives the display object through Init, Redraw and Cleanup against an in-memory surface library
 * whose calls can be made to fail by name. The fixture installs that library, then builds the
 * application and the display on top of it. A test first sets the desktop format, screen size,
 * application fields or faults, because Init works from them. It then paints the draw surface,
 * calls Redraw and reads the last presented frame back from the library. The table-driven suites
 * repeat this path for pixel formats, refresh rates, aspect ratios, failing calls and the decision
 * whether 3-D mode is used.
 */
#include "display/DDInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DirectXErrors.h"
#include "display/d3d/D3DInterface.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "tests/display/FaultySurfaces.h"
#include "tests/display/HeadlessWorld.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Fault;
using testsupport::FaultPlan;
using Zest::DDInterface;
using Zest::HResult;

// The display with its 3-D hooks under the test's control.
class TestDisplay : public DDInterface {
public:
    using DDInterface::DDInterface;

    // When set, InitRenderer reports success without creating a renderer, so the 3-D branches of
    // Init and Redraw can be reached on a surface library that has no 3-D side.
    bool mRendererStarts = false;
    // Chooses between the four scripted results below and the base class's own 3-D test.
    bool mScriptedTest = false;
    // An empty string stands for no failure, and likewise for no warning in mWarning.
    std::string mFailure;
    std::string mWarning;
    bool mIsNew = false;
    // Counts forwarded and scripted runs alike, so a test can tell that a run was skipped and not
    // merely without effect.
    int mTestsRun = 0;

protected:
    // Left at its default this falls through to the real start-up, which is what the tests of a
    // missing renderer rely on.
    bool InitRenderer() override
    {
        if (mRendererStarts)
            return true;
        return DDInterface::InitRenderer();
    }

    // The result is handed over through the base class's own fields, the place from which
    // RunD3DTest takes its decision. The count goes up before the branch, so both ways are
    // counted.
    void TestD3D(plat::WindowHandle window) override
    {
        ++mTestsRun;
        if (!mScriptedTest) {
            DDInterface::TestD3D(window);
            return;
        }
        mD3DFailureReason = mFailure;
        mD3DWarning = mWarning;
        mD3DResultIsNew = mIsNew;
    }
};

// An application object in a headless world, a headless surface library
// behind a stand-in that fails on demand, and a display for it.
class DisplayTest : public ::testing::Test, protected displaytest::HeadlessWorld {
protected:
    // The order matters: the surface library must be installed before the application and the
    // display are built and used, and the display needs the application's pointer.
    void SetUp() override
    {
        EnterHeadlessWorld("zestdisplay");

        auto headless = plat::CreateHeadlessSurfaceLibrary();
        // Taken before the move below, which empties the unique_ptr. The wrapper then owns the
        // library, and this plain pointer stays the way to set formats and read frames behind the
        // display's back.
        mSurfaces = headless.get();
        mPlan = std::make_shared<FaultPlan>();
        plat::SetSurfaceLibrary(std::make_unique<testsupport::FaultySurfaceLibrary>(std::move(headless), mPlan));

        mApp = std::make_unique<Zest::ZestAppBase>();
        mDisplay = std::make_unique<TestDisplay>(mApp.get());
    }

    // The display goes first because it was built on the application, and both go before the
    // headless world they were made in.
    void TearDown() override
    {
        mDisplay.reset();
        mApp.reset();
        LeaveHeadlessWorld();
    }

    // The cast to a reference throws std::bad_cast if another window system is installed, so a
    // wrong set-up stops the test at once.
    plat::HeadlessWindowSystem& Windows() { return dynamic_cast<plat::HeadlessWindowSystem&>(plat::GetWindowSystem()); }

    // The window takes its size from the application, so a test that wants another size must
    // change mWidth and mHeight before it calls Init. The handle is kept for tests that call Init
    // a second time.
    plat::WindowHandle MakeWindow(int x, int y)
    {
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
        desc.x = x;
        desc.y = y;
        desc.width = mApp->mWidth;
        desc.height = mApp->mHeight;
        mWindow = plat::GetWindowSystem().CreateWindow(desc);
        return mWindow;
    }

    // A window placed away from the screen's corner, so presenting must find it.
    int InitWindowed() { return mDisplay->Init(MakeWindow(100, 50), true); }
    int InitFullScreen() { return mDisplay->Init(MakeWindow(0, 0), false); }

    // Writes value(x, y) into every pixel of a surface.
    template <class F>
    static void Paint(plat::Surface* surface, F value)
    {
        // The ASSERT macros return from the function they stand in, which is why Paint must be
        // void. A failed lock ends the painting but not the calling test.
        plat::SurfaceDesc d;
        ASSERT_EQ(surface->Lock(nullptr, d, plat::DDLOCK_WAIT_), plat::DD_OK_);
        int32_t bytes = plat::BytesPerPixel(d.pixelFormat);
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                uint32_t v = value(x, y);
                // Rows are found through the pitch, which may be larger than width times bytes.
                // The copy takes the first bytes of v, on a little-endian machine its low ones:
                // for a 16-bit format 0xFC08 fills two bytes and the upper half is dropped.
                std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch + x * bytes, &v,
                            static_cast<size_t>(bytes));
            }
        ASSERT_EQ(surface->Unlock(nullptr), plat::DD_OK_);
    }

    static void PaintAll(plat::Surface* surface, uint32_t value)
    {
        Paint(surface, [value](int32_t, int32_t) { return value; });
    }

    // Not owned. It points into the library that SetUp installed and is valid while that library
    // stays installed.
    plat::HeadlessSurfaceLibrary* mSurfaces = nullptr;
    // Shared with the wrapped library, so a fault added or cleared after Init still affects later
    // calls.
    std::shared_ptr<FaultPlan> mPlan;
    // Declared ahead of mDisplay, so that even without TearDown the display would be destroyed
    // first.
    std::unique_ptr<Zest::ZestAppBase> mApp;
    std::unique_ptr<TestDisplay> mDisplay;
    plat::WindowHandle mWindow = nullptr;
};

// With no format, size or fault set, this pins the defaults: a 640 x 480 picture, reduced to the
// ratio 4:3, in a window on a desktop 1024 wide. A windowed picture is not aspect corrected, so
// the presentation rectangle is the whole picture.
TEST_F(DisplayTest, WindowedInitDescribesTheDisplay)
{
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK) << mDisplay->mErrorString;
    EXPECT_TRUE(mDisplay->mInitialized);
    EXPECT_EQ(mDisplay->mInitCount, 1);
    EXPECT_EQ(mDisplay->mDisplayWidth, 640);
    EXPECT_EQ(mDisplay->mDisplayHeight, 480);
    EXPECT_EQ(mDisplay->mDrawAspect, Zest::Ratio(4, 3));
    EXPECT_EQ(mDisplay->mDesktopWidth, 1024);
    EXPECT_EQ(mDisplay->mPresentationRect, Zest::Rect(0, 0, 640, 480));
    EXPECT_EQ(mApp->mScreenBounds, Zest::Rect(0, 0, 640, 480));
    EXPECT_FALSE(mDisplay->mIsAspectCorrected);
    EXPECT_TRUE(Zest::SurfaceIsRGBOrder.load());
    ASSERT_NE(mDisplay->GetDrawSurface(), nullptr);
    // The windowed back surface exists for drawing in video memory.
    EXPECT_NE(mDisplay->mBackSurface, nullptr);
    EXPECT_NE(mDisplay->mOldCursorArea, nullptr);
    EXPECT_NE(mDisplay->mNewCursorArea, nullptr);

    // No 3-D test was asked for, and none ran.
    EXPECT_EQ(mDisplay->mTestsRun, 0);
    EXPECT_FALSE(mDisplay->mD3DTestRan);

    // A second Init rebuilds everything on the same object.
    ASSERT_EQ(mDisplay->Init(mWindow, true), DDInterface::RESULT_OK);
    // The count goes up with each successful Init; the failure tests below expect it to stay at 0.
    EXPECT_EQ(mDisplay->mInitCount, 2);
}

// One desktop layout with what Init should derive from its masks. A shift is the position of a
// channel's lowest bit and a bit count is the width of its mask; for r5g6b5 red starts at bit 11
// and is 5 bits wide.
struct FormatCase {
    const char* name;
    plat::PixelFormat format;
    int32_t redShift, greenShift, blueShift;
    int32_t redBits, greenBits, blueBits;
    uint32_t orange;  // (255, 128, 64) in the format
    uint32_t teal;    // (0, 200, 160)
};

// GoogleTest finds this overload through the type's namespace and uses it in failure messages,
// where it would otherwise print the struct's raw bytes. The other case types have one for the
// same reason.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class DisplayFormat : public DisplayTest, public ::testing::WithParamInterface<FormatCase> {};

// The frame drawn into the draw surface is what the primary shows after
// Redraw, pixel for pixel, in the desktop's own format.
TEST_P(DisplayFormat, FrameArrivesInThePrimary)
{
    const FormatCase& c = GetParam();
    // Must come before Init: in a window the display takes over the desktop's format and works out
    // its masks, shifts and tables from it.
    mSurfaces->SetDesktopFormat(c.format);
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK) << mDisplay->mErrorString;

    EXPECT_EQ(mDisplay->mRGBBits, static_cast<int32_t>(c.format.bitCount));
    EXPECT_EQ(static_cast<uint32_t>(mDisplay->mRedMask), c.format.redMask);
    EXPECT_EQ(static_cast<uint32_t>(mDisplay->mGreenMask), c.format.greenMask);
    EXPECT_EQ(static_cast<uint32_t>(mDisplay->mBlueMask), c.format.blueMask);
    EXPECT_EQ(mDisplay->mRedShift, c.redShift);
    EXPECT_EQ(mDisplay->mGreenShift, c.greenShift);
    EXPECT_EQ(mDisplay->mBlueShift, c.blueShift);
    EXPECT_EQ(mDisplay->mRedBits, c.redBits);
    EXPECT_EQ(mDisplay->mGreenBits, c.greenBits);
    EXPECT_EQ(mDisplay->mBlueBits, c.blueBits);

    // Each saturation table clamps a sum of two channel values.
    int32_t redMax = (1 << c.redBits) - 1;
    // Two values of at most max add up to at most 2 * max, so a table needs 2 * max + 1 entries.
    // With 5 bits max is 31: there are 63 entries, index 30 gives 30 and index 62 gives 31. Green
    // with 6 bits maps index 64 to 63.
    int32_t greenMax = (1 << c.greenBits) - 1;
    ASSERT_EQ(mDisplay->mRedAddTable.size(), static_cast<size_t>(2 * redMax + 1));
    ASSERT_EQ(mDisplay->mGreenAddTable.size(), static_cast<size_t>(2 * greenMax + 1));
    EXPECT_EQ(mDisplay->mRedAddTable[redMax - 1], redMax - 1);
    EXPECT_EQ(mDisplay->mRedAddTable[2 * redMax], redMax);
    EXPECT_EQ(mDisplay->mGreenAddTable[greenMax + 1], greenMax);

    // The colour changes between columns 319 and 320, and the checks below read both sides of that
    // edge and the outer corners, so a frame shifted by one pixel or read with a wrong pitch shows
    // up.
    Paint(mDisplay->GetDrawSurface(), [&](int32_t x, int32_t) { return x < 320 ? c.orange : c.teal; });
    ASSERT_TRUE(mDisplay->Redraw(nullptr)) << mDisplay->mErrorString;

    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    EXPECT_EQ(frame.format, c.format);
    EXPECT_EQ(frame.PixelAt(0, 0), c.orange);
    EXPECT_EQ(frame.PixelAt(319, 479), c.orange);
    EXPECT_EQ(frame.PixelAt(320, 0), c.teal);
    EXPECT_EQ(frame.PixelAt(639, 479), c.teal);
}

// The colours are the 8-bit channels with their low bits cut off. In r5g6b5 orange is 255 >> 3 =
// 31 at bit 11, 128 >> 2 = 32 at bit 5 and 64 >> 3 = 8, together 0xFC08. In x1r5g5b5 green keeps
// five bits, 128 >> 3 = 16, which gives 0x7E08.
INSTANTIATE_TEST_SUITE_P(
    Formats, DisplayFormat,
    ::testing::Values(FormatCase{"x8r8g8b8", plat::kFormatX8R8G8B8, 16, 8, 0, 8, 8, 8, 0x00FF8040u, 0x0000C8A0u},
                      FormatCase{"r5g6b5", plat::kFormatR5G6B5, 11, 5, 0, 5, 6, 5, 0xFC08u, 0x0654u},
                      FormatCase{"x1r5g5b5", plat::kFormatX1R5G5B5, 10, 5, 0, 5, 5, 5, 0x7E08u, 0x0334u}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DisplayTest, DirtyRectanglePresentsOnlyThatPart)
{
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    PaintAll(mDisplay->GetDrawSurface(), 0x111111);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    // The whole draw surface changes, so a pixel that still shows the old value proves that the
    // copy was limited and not the painting.
    PaintAll(mDisplay->GetDrawSurface(), 0x222222);
    Zest::Rect dirty(10, 20, 30, 40);
    ASSERT_TRUE(mDisplay->Redraw(&dirty));

    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    // The rectangle is x, y, width, height: it covers columns 10 to 39 and rows 20 to 59. The
    // first two checks are its corner pixels, the next three lie just outside its left, right and
    // lower edges.
    EXPECT_EQ(frame.PixelAt(10, 20), 0x222222u);
    EXPECT_EQ(frame.PixelAt(39, 59), 0x222222u);
    EXPECT_EQ(frame.PixelAt(9, 20), 0x111111u);
    EXPECT_EQ(frame.PixelAt(40, 59), 0x111111u);
    EXPECT_EQ(frame.PixelAt(39, 60), 0x111111u);
}

TEST_F(DisplayTest, FullScreenPresentsByFlipOrByBlt)
{
    ASSERT_EQ(InitFullScreen(), DDInterface::RESULT_OK) << mDisplay->mErrorString;
    int32_t width = 0, height = 0, bits = 0;
    // The call succeeds while a full-screen mode is set, and is used at the end to see that the
    // mode has been given up. The mode has the size of the picture, not of the desktop.
    ASSERT_TRUE(mSurfaces->GetDisplayMode(width, height, bits));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(bits, 32);

    PaintAll(mDisplay->GetDrawSurface(), 0x00ABCDEF);
    ASSERT_TRUE(mDisplay->Redraw(nullptr)) << mDisplay->mErrorString;
    plat::PresentedFrame flipped = mSurfaces->GetLastFrame();
    EXPECT_EQ(flipped.width, 640);
    EXPECT_EQ(flipped.PixelAt(639, 479), 0x00ABCDEFu);

    // Without page flipping the frame is blitted to the primary directly.
    mApp->mDisplayFlag = false;
    // Init is called on a display that is already running; the test relies on it to replace the
    // old surfaces without a Cleanup in between.
    ASSERT_EQ(mDisplay->Init(mWindow, false), DDInterface::RESULT_OK);
    PaintAll(mDisplay->GetDrawSurface(), 0x00123456);
    ASSERT_TRUE(mDisplay->Redraw(nullptr)) << mDisplay->mErrorString;
    EXPECT_EQ(mSurfaces->GetLastFrame().PixelAt(0, 0), 0x00123456u);

    // Leaving gives the desktop its mode back.
    mDisplay->Cleanup();
    // False means that no display mode is set any longer. The three variables are not read after
    // this.
    EXPECT_FALSE(mSurfaces->GetDisplayMode(width, height, bits));
}

TEST_F(DisplayTest, VideoMemoryDrawingPresentsTheBackSurface)
{
    // A request that Init may turn down: the flag is set before Init and has to be read again
    // afterwards.
    mDisplay->mVideoMemoryDrawing = true;
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    EXPECT_TRUE(mDisplay->mVideoMemoryDrawing);
    // The two surfaces get different values, so the presented pixel tells which of them was
    // copied.
    PaintAll(mDisplay->mBackSurface.get(), 0x00777777);
    PaintAll(mDisplay->GetDrawSurface(), 0x00000001);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    EXPECT_EQ(mSurfaces->GetLastFrame().PixelAt(5, 5), 0x00777777u);

    // Without a surface for it, drawing stays in system memory.
    mPlan->mFaults["CreateSurface video"] = Fault{plat::DDERR_OUTOFMEMORY_};
    ASSERT_EQ(mDisplay->Init(mWindow, true), DDInterface::RESULT_OK);
    EXPECT_FALSE(mDisplay->mVideoMemoryDrawing);
}

// One call that fails during Init, with the result code and the error text that must come of it.
struct InitFailure {
    const char* name;
    bool windowed;
    const char* call;        // the stand-in's name for the failing call
    HResult error;
    // How many calls of that name are let through before the fault strikes. The case NewCursorArea
    // uses 1: the first cursor surface is made and the second one fails.
    int skip;
    int expected;
    const char* reported;    // the display's name for it; null: nothing new
};

void PrintTo(const InitFailure& c, std::ostream* os) { *os << c.name; }

class DisplayInitFailure : public DisplayTest, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(DisplayInitFailure, ReturnsItsResultAndNamesTheCall)
{
    const InitFailure& c = GetParam();
    // The plan is filled before Init runs, since the calls it names are made inside Init.
    mPlan->mFaults[c.call] = Fault{c.error, c.skip};
    int result = c.windowed ? InitWindowed() : InitFullScreen();
    EXPECT_EQ(result, c.expected);
    if (c.reported != nullptr)
        EXPECT_EQ(mDisplay->mErrorString, std::string(c.reported) + ": " + Zest::DirectXErrorName(c.error));
    else
        EXPECT_EQ(mDisplay->mErrorString, "");
    EXPECT_FALSE(mDisplay->mInitialized);
    EXPECT_EQ(mDisplay->mInitCount, 0);

    // Nothing is presented after a failed Init, and no surface is made
    // against a primary that may be missing.
    EXPECT_FALSE(mDisplay->Redraw(nullptr));
    plat::SurfaceDesc desc;
    // The flags tell which fields of the description count, so size and capabilities are both
    // filled in and announced.
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_;
    desc.width = 16;
    desc.height = 16;
    desc.caps = plat::DDSCAPS_OFFSCREENPLAIN_;
    std::shared_ptr<plat::Surface> surface;
    HResult created = mDisplay->CreateSurface(desc, surface);
    // Calls that fail early leave the display without a primary surface, and then CreateSurface
    // must return an error and leave the pointer null. When the failure came after the primary was
    // made, the result is left open.
    if (mDisplay->mPrimarySurface == nullptr) {
        EXPECT_LT(created, 0);
        EXPECT_EQ(surface, nullptr);
    }
}

// The same error can end differently by mode. An invalid pixel format for the windowed primary
// gives 6 and no text, since the desktop's colour depth is refused; in full screen it counts as a
// surface failure, 3, and is named. The texts are compared letter by letter, so changing one in
// the display means changing it here.
INSTANTIATE_TEST_SUITE_P(
    Calls, DisplayInitFailure,
    ::testing::Values(
        InitFailure{"DeviceEx", true, "CreateDeviceEx", Zest::DDERR_GENERIC, 0, 2, "DirectDrawCreateEx"},
        InitFailure{"QueryInterface", true, "QueryInterface", Zest::E_NOINTERFACE, 0, 2,
                    "QueryrInterface IID_IDirectDraw"},
        InitFailure{"WindowedPrimary", true, "CreateSurface primary", Zest::DDERR_OUTOFMEMORY, 0, 3,
                    "CreateSurface Windowed Primary"},
        InitFailure{"WindowedPrimaryFormat", true, "CreateSurface primary", Zest::DDERR_INVALIDPIXELFORMAT, 0, 6,
                    nullptr},
        InitFailure{"WindowedDraw", true, "CreateSurface draw", Zest::DDERR_OUTOFVIDEOMEMORY, 0, 3,
                    "CreateSurface Windowed DrawSurface"},
        InitFailure{"WindowedClipper", true, "CreateClipper", Zest::DDERR_OUTOFMEMORY, 0, 1,
                    "CreateClipper Windowed"},
        InitFailure{"Exclusive", false, "SetCooperativeLevel", Zest::DDERR_EXCLUSIVEMODEALREADYSET, 0, 4,
                    "SetCooperativeLevel FullScreen"},
        InitFailure{"DisplayMode", false, "SetDisplayMode", Zest::DDERR_INVALIDMODE, 0, 5,
                    "SetDisplayMode FullScreen"},
        InitFailure{"FullScreenPrimary", false, "CreateSurface primary", Zest::DDERR_OUTOFVIDEOMEMORY, 0, 3,
                    "CreateSurface FullScreen Primary"},
        InitFailure{"FullScreenPrimaryFormat", false, "CreateSurface primary", Zest::DDERR_INVALIDPIXELFORMAT, 0, 3,
                    "CreateSurface FullScreen Primary"},
        InitFailure{"BackBuffer", false, "GetAttachedSurface", Zest::DDERR_NOTFOUND, 0, 3, "GetAttachedSurface"},
        InitFailure{"FullScreenDraw", false, "CreateSurface draw", Zest::DDERR_OUTOFMEMORY, 0, 3,
                    "CreateSurface FullScreen DrawSurface"},
        InitFailure{"FullScreenClipper", false, "CreateClipper", Zest::DDERR_OUTOFMEMORY, 0, 1,
                    "CreateClipper FullScreen"},
        InitFailure{"OldCursorArea", true, "CreateSurface cursor", Zest::DDERR_OUTOFMEMORY, 0, 3,
                    "CreateSurface OldCursorArea"},
        InitFailure{"NewCursorArea", false, "CreateSurface cursor", Zest::DDERR_OUTOFMEMORY, 1, 3,
                    "CreateSurface NewCursorArea"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DisplayTest, WithoutTheNewerEntryPointTheOlderInterfaceServes)
{
    // Takes the newer creation call away, so Init must go through the older one. That leaves
    // mDirectDraw7 null, and surfaces are then made through mDirectDraw.
    mPlan->mHasCreateDeviceEx = false;
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK) << mDisplay->mErrorString;
    EXPECT_EQ(mDisplay->mDirectDraw7, nullptr);
    ASSERT_NE(mDisplay->mDirectDraw, nullptr);

    // The older description carries no colour keys.
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_CKSRCBLT_;
    desc.width = 8;
    desc.height = 8;
    desc.caps = plat::DDSCAPS_OFFSCREENPLAIN_;
    desc.srcBltKey = plat::ColorKey{5, 5};
    std::shared_ptr<plat::Surface> surface;
    ASSERT_GE(mDisplay->CreateSurface(desc, surface), 0);
    plat::ColorKey key;
    // The surface is created although a key was asked for. The key is lost on the way, and code
    // that needs one has to set it on the finished surface.
    EXPECT_EQ(surface->GetColorKey(plat::DDCKEY_SRCBLT_, key), plat::DDERR_NOCOLORKEY_);

    PaintAll(mDisplay->GetDrawSurface(), 0x00010203);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    EXPECT_EQ(mSurfaces->GetLastFrame().PixelAt(1, 1), 0x00010203u);
}

// The counterpart of the test above, with the same description: here the key given at creation
// must still be on the surface.
TEST_F(DisplayTest, TheNewerInterfaceKeepsColourKeys)
{
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_CKSRCBLT_;
    desc.width = 8;
    desc.height = 8;
    desc.caps = plat::DDSCAPS_OFFSCREENPLAIN_;
    desc.srcBltKey = plat::ColorKey{5, 5};
    std::shared_ptr<plat::Surface> surface;
    ASSERT_GE(mDisplay->CreateSurface(desc, surface), 0);
    plat::ColorKey key;
    ASSERT_EQ(surface->GetColorKey(plat::DDCKEY_SRCBLT_, key), plat::DD_OK_);
    EXPECT_EQ(key.low, 5u);
}

TEST_F(DisplayTest, OlderEntryPointFailureIsReportedAsDirectDrawCreate)
{
    mPlan->mHasCreateDeviceEx = false;
    // Both settings are needed: without the first, Init would use the newer call and this fault
    // would not be met. The text then names DirectDrawCreate and not DirectDrawCreateEx.
    mPlan->mFaults["CreateDevice"] = Fault{Zest::DDERR_NODIRECTDRAWSUPPORT};
    EXPECT_EQ(InitWindowed(), DDInterface::RESULT_DD_CREATE_FAIL);
    EXPECT_EQ(mDisplay->mErrorString, "DirectDrawCreate: DDERR_NODIRECTDRAWSUPPORT");
}

TEST_F(DisplayTest, DesktopWithoutSixteenOrThirtyTwoBitsIsRefused)
{
    // The two formats have 24 and 8 bits per pixel. The error text is emptied in each round, so
    // finding it empty shows that this Init added nothing to it.
    for (const plat::PixelFormat& format : {plat::kFormatR8G8B8, plat::kFormatPalette8}) {
        mSurfaces->SetDesktopFormat(format);
        mDisplay->mErrorString.clear();
        EXPECT_EQ(InitWindowed(), DDInterface::RESULT_INVALID_COLORDEPTH) << format.bitCount;
        EXPECT_EQ(mDisplay->mErrorString, "");
        EXPECT_EQ(mDisplay->mPrimarySurface, nullptr);
    }

    // In full screen the same refusal is a surface failure.
    mSurfaces->SetDesktopFormat(plat::kFormatX8R8G8B8);
    // The desktop is back at 32 bits, so the requested depth alone causes the refusal. In full
    // screen the mode that was asked for decides, not the desktop's format.
    mDisplay->mRequestedBitsPerPixel = 24;
    EXPECT_EQ(InitFullScreen(), DDInterface::RESULT_SURFACE_FAIL);
    EXPECT_EQ(mDisplay->mErrorString, "CreateSurface FullScreen Primary: DDERR_INVALIDPIXELFORMAT");
}

TEST_F(DisplayTest, SixteenBitFullScreenModeFollowsTheRequest)
{
    mDisplay->mRequestedBitsPerPixel = 16;
    ASSERT_EQ(InitFullScreen(), DDInterface::RESULT_OK) << mDisplay->mErrorString;
    EXPECT_EQ(mDisplay->mRGBBits, 16);
    EXPECT_EQ(mDisplay->mGreenBits, 6);
    // Init by itself presents nothing; the count would be above 0 if it did.
    EXPECT_EQ(mSurfaces->GetLastFrame().presentCount, 0u);
    // 0xF800 is full red in five bits at the top of a 16-bit pixel, so it survives only if the
    // mode really is r5g6b5.
    PaintAll(mDisplay->GetDrawSurface(), 0xF800);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    EXPECT_EQ(frame.format, plat::kFormatR5G6B5);
    EXPECT_EQ(frame.PixelAt(100, 100), 0xF800u);
}

// A monitor frequency, whether reading it fails, and what Init makes of it. The flag unreliable is
// expected when the rate was replaced and not taken as reported.
struct RefreshCase {
    uint32_t hertz;
    bool callFails;
    int32_t rate;
    int32_t period;
    bool unreliable;
};

void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.hertz << (c.callFails ? " (call fails)" : ""); }

class DisplayRefresh : public DisplayTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(DisplayRefresh, ClampsToSixtyToOneHundred)
{
    const RefreshCase& c = GetParam();
    mSurfaces->SetMonitorFrequency(c.hertz);
    if (c.callFails)
        mPlan->mFaults["GetMonitorFrequency"] = Fault{Zest::DDERR_UNSUPPORTED};
    // A failed query does not fail Init; the display goes on with 60 Hz.
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    EXPECT_EQ(mDisplay->mRefreshRate, c.rate);
    EXPECT_EQ(mDisplay->mMillisecondsPerRefresh, c.period);
    EXPECT_EQ(mDisplay->mRefreshUnreliable, c.unreliable);
}

// The period is a whole-number division: 1000 / 60 = 16, 1000 / 85 = 11, 1000 / 100 = 10. Both
// limits are themselves accepted, while 50 and 120 are moved to the nearer limit and marked. In
// the last case the monitor has 85 but the query fails, so 60 is used.
INSTANTIATE_TEST_SUITE_P(Monitors, DisplayRefresh,
                         ::testing::Values(RefreshCase{0, false, 60, 16, true}, RefreshCase{50, false, 60, 16, true},
                                           RefreshCase{60, false, 60, 16, false},
                                           RefreshCase{85, false, 85, 11, false},
                                           RefreshCase{100, false, 100, 10, false},
                                           RefreshCase{120, false, 100, 10, true},
                                           RefreshCase{85, true, 60, 16, true}));

// A desktop and a draw size, with the screen mode and the rectangle that the picture should fill
// on it.
struct AspectCase {
    const char* name;
    bool windowed;
    bool is3D;
    int desktopWidth, desktopHeight;
    int drawWidth, drawHeight;
    bool corrected;
    int displayWidth, displayHeight;
    Zest::Rect presentation;
};

void PrintTo(const AspectCase& c, std::ostream* os) { *os << c.name; }

class DisplayAspect : public DisplayTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(DisplayAspect, PresentationRectangle)
{
    const AspectCase& c = GetParam();
    // The desktop size and the draw size must stand before the window is made and Init is called,
    // as both work from them.
    Windows().SetScreenSize(c.desktopWidth, c.desktopHeight);
    mApp->mWidth = c.drawWidth;
    mApp->mHeight = c.drawHeight;
    mDisplay->mIs3D = c.is3D;
    // Without this the 3-D cases would stop at the missing renderer before the rectangle could be
    // checked. It has no effect on the 2-D case.
    mDisplay->mRendererStarts = true;
    int result = c.windowed ? InitWindowed() : InitFullScreen();
    ASSERT_EQ(result, DDInterface::RESULT_OK) << mDisplay->mErrorString;
    EXPECT_EQ(mDisplay->mIsAspectCorrected, c.corrected);
    EXPECT_EQ(mDisplay->mDisplayWidth, c.displayWidth);
    EXPECT_EQ(mDisplay->mDisplayHeight, c.displayHeight);
    EXPECT_EQ(mDisplay->mPresentationRect, c.presentation);
    // Stays in the draw buffer's size even when the picture is stretched, so game coordinates do
    // not depend on the desktop.
    EXPECT_EQ(mApp->mScreenBounds, Zest::Rect(0, 0, c.drawWidth, c.drawHeight));
    int32_t width = 0, height = 0, bits = 0;
    if (!c.windowed) {
        ASSERT_TRUE(mSurfaces->GetDisplayMode(width, height, bits));
        EXPECT_EQ(width, c.displayWidth);
        EXPECT_EQ(height, c.displayHeight);
    }
}

// The picture is corrected in 3-D full screen on a desktop wider than its own shape. For 1680 x
// 1050 the width is 1050 * 4 / 3 = 1400, and (1680 - 1400) / 2 = 140 is left at either side. 1280
// x 1024 is narrower than 4:3 and 1024 x 768 equals it, so both switch to the draw size, as do 2-D
// and windowed modes.
INSTANTIATE_TEST_SUITE_P(
    Desktops, DisplayAspect,
    ::testing::Values(
        AspectCase{"Wide3D", false, true, 1680, 1050, 800, 600, true, 1680, 1050, Zest::Rect(140, 0, 1400, 1050)},
        AspectCase{"Hd3D", false, true, 1920, 1080, 640, 480, true, 1920, 1080, Zest::Rect(240, 0, 1440, 1080)},
        AspectCase{"Narrow3D", false, true, 1280, 1024, 800, 600, false, 800, 600, Zest::Rect(0, 0, 800, 600)},
        AspectCase{"Same3D", false, true, 1024, 768, 640, 480, false, 640, 480, Zest::Rect(0, 0, 640, 480)},
        AspectCase{"Wide2D", false, false, 1680, 1050, 800, 600, false, 800, 600, Zest::Rect(0, 0, 800, 600)},
        AspectCase{"WideWindowed3D", true, true, 1680, 1050, 800, 600, false, 800, 600,
                   Zest::Rect(0, 0, 800, 600)}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// On a wide desktop the draw buffer is stretched onto the middle of the
// screen, whatever dirty rectangle is asked for.
TEST_F(DisplayTest, AspectCorrectedFramesArePillarBoxed)
{
    Windows().SetScreenSize(400, 200);
    mApp->mWidth = 160;
    mApp->mHeight = 120;
    mDisplay->mIs3D = true;
    mDisplay->mRendererStarts = true;
    ASSERT_EQ(InitFullScreen(), DDInterface::RESULT_OK) << mDisplay->mErrorString;
    // 160 x 200 / 120 = 266 wide, (400 - 266) / 2 = 67 from the left.
    ASSERT_EQ(mDisplay->mPresentationRect, Zest::Rect(67, 0, 266, 200));

    PaintAll(mDisplay->GetDrawSurface(), 0x00FFFFFF);
    // Much smaller than the picture: if it were honoured, most of the stretched area would stay
    // unpainted and the checks at its far corner would fail.
    Zest::Rect dirty(0, 0, 10, 10);
    ASSERT_TRUE(mDisplay->Redraw(&dirty)) << mDisplay->mErrorString;
    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    EXPECT_EQ(frame.width, 400);
    EXPECT_EQ(frame.height, 200);
    // The picture covers columns 67 to 332, as 67 + 266 = 333 is the first one past it. The pixels
    // on both sides of each edge are read, and the bars must be black.
    EXPECT_EQ(frame.PixelAt(66, 100), 0u);
    EXPECT_EQ(frame.PixelAt(67, 0), 0x00FFFFFFu);
    EXPECT_EQ(frame.PixelAt(332, 199), 0x00FFFFFFu);
    EXPECT_EQ(frame.PixelAt(333, 100), 0u);
}

TEST_F(DisplayTest, ThreeDModeWithoutARendererFailsWithSeven)
{
    // This surface device has no 3-D side.
    mDisplay->mIs3D = true;
    EXPECT_EQ(InitWindowed(), DDInterface::RESULT_3D_FAIL);
    EXPECT_EQ(mDisplay->mErrorString,
              "3D init error: QueryInterface IID_IDirect3D7: " + Zest::DirectXErrorName(Zest::E_NOINTERFACE));
    EXPECT_FALSE(mDisplay->mInitialized);
    EXPECT_FALSE(mDisplay->Redraw(nullptr));
    // This text is global and outlives the display. Left in place, it would be taken for a pending
    // renderer error by a later test's present in 3-D mode.
    Zest::LastD3DErrorText.clear();
}

TEST_F(DisplayTest, PendingRendererErrorEndsThreeDModeAtThePresent)
{
    mDisplay->mIs3D = true;
    mDisplay->mRendererStarts = true;
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    // Set by hand, as if a drawing call had failed since the last present. Redraw finds the text,
    // returns false, turns 3-D mode off and empties the text, so the same error is not reported
    // twice.
    Zest::LastD3DErrorText = "EndScene: D3DERR_SCENE_NOT_IN_SCENE";
    EXPECT_FALSE(mDisplay->Redraw(nullptr));
    EXPECT_FALSE(mDisplay->mIs3D);
    // The early return must still reset this flag; while it is set, MoveCursor holds the drawn
    // cursor back.
    EXPECT_FALSE(mDisplay->mPresenting);
    EXPECT_EQ(Zest::LastD3DErrorText, "");
}

// A present that fails in one library call, with the mode that leads to this call and the name
// under which the display reports it.
struct RedrawFailure {
    const char* name;
    bool windowed;
    bool pageFlipping;
    const char* call;
    const char* reported;
};

void PrintTo(const RedrawFailure& c, std::ostream* os) { *os << c.name; }

class DisplayRedrawFailure : public DisplayTest, public ::testing::WithParamInterface<RedrawFailure> {};

TEST_P(DisplayRedrawFailure, ReturnsFalseAndNamesTheCall)
{
    const RedrawFailure& c = GetParam();
    // Set before Init, because the way of presenting is settled when the surfaces are built.
    mApp->mDisplayFlag = c.pageFlipping;
    ASSERT_EQ(c.windowed ? InitWindowed() : InitFullScreen(), DDInterface::RESULT_OK);
    // Noted after Init and before the fault is planted, so an unchanged count shows that the
    // failed Redraw put nothing on the screen.
    uint32_t presented = mSurfaces->GetLastFrame().presentCount;
    mPlan->mFaults[c.call] = Fault{Zest::DDERR_SURFACELOST};
    EXPECT_FALSE(mDisplay->Redraw(nullptr));
    EXPECT_EQ(mDisplay->mErrorString, std::string(c.reported) + ": DDERR_SURFACELOST");
    EXPECT_EQ(mSurfaces->GetLastFrame().presentCount, presented);
    EXPECT_FALSE(mDisplay->mPresenting);

    // Init rebuilds the display and presenting works again.
    mPlan->mFaults.clear();
    // The plan is emptied first, so the calls inside the new Init and the Redraw after it can
    // succeed.
    ASSERT_EQ(mDisplay->Init(mWindow, c.windowed), DDInterface::RESULT_OK);
    EXPECT_TRUE(mDisplay->Redraw(nullptr));
}

// With page flipping the frame is first copied to the back buffer and then flipped. A failure of
// either step is reported under the same name, so the text alone does not tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Calls, DisplayRedrawFailure,
    ::testing::Values(RedrawFailure{"Windowed", true, true, "Blt primary", "Redraw Windowed"},
                      RedrawFailure{"Flip", false, true, "Flip", "Redraw FullScreen Flip"},
                      RedrawFailure{"BackBuffer", false, true, "Blt back", "Redraw FullScreen Flip"},
                      RedrawFailure{"NoFlipping", false, false, "Blt primary", "Redraw FullScreen Blt"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Before the first Init there is no device. Redraw must return false and CreateSurface must answer
// with an error code, leaving the pointer null, instead of reaching for a missing device.
TEST_F(DisplayTest, NothingIsPresentedBeforeInit)
{
    EXPECT_FALSE(mDisplay->Redraw(nullptr));
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_;
    desc.width = 4;
    desc.height = 4;
    std::shared_ptr<plat::Surface> surface;
    EXPECT_EQ(mDisplay->CreateSurface(desc, surface), Zest::DDERR_NOTINITIALIZED);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(mSurfaces->GetLastFrame().presentCount, 0u);
}

// The codes are written as plain numbers on purpose of comparison: renumbering the constants would
// break this test. Names end at 6; 7, 8 and -1 share one fallback text.
TEST_F(DisplayTest, ResultNames)
{
    const std::pair<int, const char*> names[] = {
        {0, "RESULT_OK"},
        {1, "RESULT_FAIL"},
        {2, "RESULT_DD_CREATE_FAIL"},
        {3, "RESULT_SURFACE_FAIL"},
        {4, "RESULT_EXCLUSIVE_FAIL"},
        {5, "RESULT_DISPCHANGE_FAIL"},
        {6, "RESULT_INVALID_COLORDEPTH"},
        {7, "RESULT_UNKNOWN"},
        {8, "RESULT_UNKNOWN"},
        {-1, "RESULT_UNKNOWN"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(DDInterface::ResultToString(code), name) << code;
}

// The return value is true for a failure, so callers can leave on it directly. A failure is a
// negative code: 0 and the positive 1 both count as success and leave the earlier text alone.
TEST_F(DisplayTest, CheckDDResultKeepsTheLastFailure)
{
    mDisplay->mErrorString = "before";
    EXPECT_FALSE(mDisplay->CheckDDResult("Lock", Zest::DD_OK));
    EXPECT_FALSE(mDisplay->CheckDDResult("Lock", 1));
    EXPECT_EQ(mDisplay->mErrorString, "before");
    EXPECT_TRUE(mDisplay->CheckDDResult("Lock", Zest::DDERR_SURFACEBUSY));
    EXPECT_EQ(mDisplay->mErrorString, "Lock: DDERR_SURFACEBUSY");
}

TEST_F(DisplayTest, ClearSurfaceZeroesEveryRow)
{
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    plat::Surface* draw = mDisplay->GetDrawSurface();
    // The surface is filled with ones first, so zeros in the frame can only come from the
    // clearing. The null call in between must simply do nothing.
    PaintAll(draw, 0xFFFFFFFF);
    mDisplay->ClearSurface(draw);
    mDisplay->ClearSurface(nullptr);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    EXPECT_EQ(frame.PixelAt(0, 0), 0u);
    EXPECT_EQ(frame.PixelAt(639, 479), 0u);
}

// What the application asks for, what the 3-D test finds, and the mode before and after the
// decision.
struct TestDecision {
    const char* name;
    bool automatic;
    bool wanted;
    const char* failure;
    const char* warning;
    bool isNew;
    bool before;
    bool ran;
    bool after;
};

void PrintTo(const TestDecision& c, std::ostream* os) { *os << c.name; }

class DisplayD3DTest : public DisplayTest, public ::testing::WithParamInterface<TestDecision> {};

TEST_P(DisplayD3DTest, DecidesThreeDMode)
{
    const TestDecision& c = GetParam();
    mApp->mAutoEnable3D = c.automatic;
    mApp->mTest3D = c.wanted;
    mDisplay->mScriptedTest = true;
    mDisplay->mFailure = c.failure;
    mDisplay->mWarning = c.warning;
    mDisplay->mIsNew = c.isNew;
    mDisplay->mIs3D = c.before;
    // The scripted test does not use the window, so null will do. The return value says whether
    // the test ran, not whether it passed.
    EXPECT_EQ(mDisplay->RunD3DTest(nullptr), c.ran);
    EXPECT_EQ(mDisplay->mIs3D, c.after);
    // The test runs once per display.
    EXPECT_FALSE(mDisplay->RunD3DTest(nullptr));
    // A second call must not reach TestD3D again; the count stays at 1, or at 0 when nobody asked.
    EXPECT_EQ(mDisplay->mTestsRun, c.ran ? 1 : 0);
}

// When the choice is automatic, a clean pass turns 3-D on and a warning leaves it off. When the
// test is merely wanted, a pass turns nothing on; a failure ends 3-D, and so does a warning that
// is new. A warning already known keeps the present choice, since it was there when the choice was
// made.
INSTANTIATE_TEST_SUITE_P(
    Results, DisplayD3DTest,
    ::testing::Values(TestDecision{"NotAsked", false, false, "", "", false, true, false, true},
                      TestDecision{"AutomaticPass", true, false, "", "", false, false, true, true},
                      TestDecision{"AutomaticWarning", true, false, "", "Low video memory.", false, false, true, false},
                      TestDecision{"CachedWarningKeepsChoice", false, true, "", "Low video memory.", false, true, true,
                                   true},
                      TestDecision{"NewWarningEndsThreeD", false, true, "", "Low video memory.", true, true, true,
                                   false},
                      TestDecision{"Failure", false, true, "Not enough video memory.", "", false, true, true, false},
                      TestDecision{"WantedPassKeepsTwoD", false, true, "", "", true, false, true, false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DisplayTest, InitRunsTheThreeDTestOnceWhenAsked)
{
    mApp->mAutoEnable3D = true;
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    // Without a renderer the test fails and 3-D stays off.
    EXPECT_EQ(mDisplay->mTestsRun, 1);
    EXPECT_FALSE(mDisplay->mIs3D);
    ASSERT_EQ(mDisplay->Init(mWindow, true), DDInterface::RESULT_OK);
    // The second Init builds the display anew but keeps the result of the first test, so the count
    // does not move.
    EXPECT_EQ(mDisplay->mTestsRun, 1);
}

TEST_F(DisplayTest, MoveCursorRecordsThePositionAndWaitsForAPresent)
{
    ASSERT_EQ(InitWindowed(), DDInterface::RESULT_OK);
    // mNextCursorX and mNextCursorY hold the newest mouse position, mCursorX and mCursorY the one
    // last taken for drawing. Outside a present the two move together.
    mDisplay->MoveCursor(12, 34);
    EXPECT_EQ(mDisplay->mNextCursorX.load(), 12);
    EXPECT_EQ(mDisplay->mNextCursorY.load(), 34);
    EXPECT_EQ(mDisplay->mCursorX.load(), 12);

    // Set by hand to stand for a present under way on the same display. The new position is noted
    // at once, while the drawn one stays at 12 until the flag is down and the next Redraw catches
    // up.
    mDisplay->mPresenting = true;
    mDisplay->MoveCursor(50, 60);
    EXPECT_EQ(mDisplay->mNextCursorX.load(), 50);
    EXPECT_EQ(mDisplay->mCursorX.load(), 12);
    mDisplay->mPresenting = false;

    // The next present draws the cursor where the mouse is now.
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    EXPECT_EQ(mDisplay->mCursorX.load(), 50);
    EXPECT_EQ(mDisplay->mCursorY.load(), 60);
}

} // namespace
