#include <algorithm>
#include <iterator>

#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "platform/window/QuitRequest.h"
#include "platform/window/VirtualKeys.h"
#include "tests/core/AppFixture.h"
#include "tests/core/WidgetTestSupport.h"

using testsupport::AppTest;
using Zest::ZestAppBase;

namespace {

class PreviewApp : public ZestAppBase {
public:
    int mSwallowKey = -1;
    int mDebugKeys = 0;
    bool PreviewKeyDown(int key, bool, bool) override { return key == mSwallowKey; }
    bool OnDebugKey(int) override
    {
        ++mDebugKeys;
        return true;
    }
};

class WindowProcTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        mHeadless = static_cast<plat::HeadlessWindowSystem*>(&plat::GetWindowSystem());
        StartApp();
    }
    // A fresh application, its window shown and its queue empty.
    void StartApp()
    {
        mApp.reset();
        mApp = std::make_unique<PreviewApp>();
        mApp->mProgramFolder = mTempDir;
        mApp->mAutoStartLoadingThread = false;
        mApp->Init();
        mApp->mInMainLoop = true;
        mWindow = mApp->mHWnd;
        plat::GetWindowSystem().ShowWindow(mWindow, plat::SW_SHOW_);
        // Start from a quiet queue.
        mApp->mDeferredMessages.clear();
        plat::Message m;
        while (plat::GetWindowSystem().PeekMessage(m)) {
        }
    }
    void TearDown() override
    {
        mApp.reset();
        AppTest::TearDown();
    }

    intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        return ZestAppBase::WindowProc(mWindow, message, wParam, lParam);
    }
    // Hands every queued message to the application, one at a time.
    void Drain()
    {
        while (mApp->ProcessDeferredMessages()) {
        }
    }
    std::vector<uint32_t> Queued() const
    {
        std::vector<uint32_t> kinds;
        for (const auto& m : mApp->mDeferredMessages)
            kinds.push_back(m.mMessage);
        return kinds;
    }

    plat::HeadlessWindowSystem* mHeadless = nullptr;
    std::unique_ptr<PreviewApp> mApp;
    plat::WindowHandle mWindow = nullptr;
};

TEST_F(WindowProcTest, NothingIsQueuedAfterCloseAndOneDisplayChangeWaits)
{
    Send(plat::WM_SYSCOLORCHANGE_);
    Send(plat::WM_KEYDOWN_, 'A');
    Send(plat::WM_DISPLAYCHANGE_);
    Send(plat::WM_SYSCOLORCHANGE_);
    Send(plat::WM_CLOSE_);
    Send(plat::WM_KEYDOWN_, 'B');
    Send(plat::WM_TIMER_, 100);
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{plat::WM_SYSCOLORCHANGE_, plat::WM_KEYDOWN_, plat::WM_CLOSE_}));
}

TEST_F(WindowProcTest, OneQueuedMessageIsHandledPerLoopStep)
{
    plat::WindowSystem& windows = plat::GetWindowSystem();
    windows.PostMessage(mWindow, plat::WM_KEYDOWN_, 'A', 0);
    windows.PostMessage(mWindow, plat::WM_KEYDOWN_, 'B', 0);
    windows.PostMessage(mWindow, plat::WM_KEYDOWN_, 'C', 0);
    mApp->mLoopState = Zest::LOOP_PUMP;
    mApp->RunLoopStep(nullptr);
    EXPECT_TRUE(mApp->mWidgetManager->mKeyDown['A']);
    EXPECT_FALSE(mApp->mWidgetManager->mKeyDown['B']);
    EXPECT_EQ(mApp->mLoopState, Zest::LOOP_PUMP);
    mApp->RunLoopStep(nullptr);
    EXPECT_TRUE(mApp->mWidgetManager->mKeyDown['B']);
    EXPECT_FALSE(mApp->mWidgetManager->mKeyDown['C']);
    mApp->RunLoopStep(nullptr);
    EXPECT_TRUE(mApp->mWidgetManager->mKeyDown['C']);
    EXPECT_EQ(mApp->mLoopState, Zest::LOOP_UPDATE_OR_DRAW);
}

TEST_F(WindowProcTest, CaptureStaysWhileAnotherButtonIsHeld)
{
    plat::WindowSystem& windows = plat::GetWindowSystem();
    Send(plat::WM_LBUTTONDOWN_, plat::MK_LBUTTON_, plat::MakeLParam(10, 10));
    Send(plat::WM_RBUTTONDOWN_, plat::MK_LBUTTON_ | plat::MK_RBUTTON_, plat::MakeLParam(10, 10));
    Send(plat::WM_LBUTTONUP_, plat::MK_RBUTTON_, plat::MakeLParam(11, 10));
    Drain();
    EXPECT_EQ(windows.GetCapture(), mWindow);
    EXPECT_EQ(mApp->mWidgetManager->mDownButtons, 2);
    Send(plat::WM_RBUTTONUP_, 0, plat::MakeLParam(11, 10));
    Drain();
    EXPECT_EQ(windows.GetCapture(), nullptr);
}

TEST_F(WindowProcTest, AltEnterSwitchesScreenModeUnlessFullScreenWasForced)
{
    ASSERT_TRUE(mApp->mIsWindowed);
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    EXPECT_FALSE(mApp->mIsWindowed);
    EXPECT_FALSE(mApp->mWidgetManager->mKeyDown[plat::VK_RETURN_]);
    mWindow = mApp->mHWnd;  // a new window was made for the new mode
    Send(plat::WM_SYSKEYUP_, plat::VK_RETURN_);
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    EXPECT_TRUE(mApp->mIsWindowed);

    mWindow = mApp->mHWnd;
    Send(plat::WM_SYSKEYUP_, plat::VK_RETURN_);
    mApp->mForceFullscreen = true;
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    EXPECT_TRUE(mApp->mIsWindowed);
    // Where no other mode can be had, Alt+Enter does nothing: neither its
    // press nor the release the screens act on is an Enter for them.
    EXPECT_FALSE(mApp->mWidgetManager->mKeyDown[plat::VK_RETURN_]);
    mApp->mWidgetManager->mKeyDown[plat::VK_RETURN_] = true;
    Send(plat::WM_SYSKEYUP_, plat::VK_RETURN_);
    Drain();
    EXPECT_TRUE(mApp->mWidgetManager->mKeyDown[plat::VK_RETURN_]) << "the release of Alt+Enter reached the screens";
    mApp->mWidgetManager->mKeyDown[plat::VK_RETURN_] = false;
    // The colour depth that only full screen takes does the same.
    mApp->mForceFullscreen = false;
    mApp->mTriedColorDepthFallback = true;
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    EXPECT_TRUE(mApp->mIsWindowed);
    EXPECT_FALSE(mApp->mWidgetManager->mKeyDown[plat::VK_RETURN_]);
    // A plain Enter after it is the game's.
    Send(plat::WM_SYSKEYUP_, plat::VK_RETURN_);
    Send(plat::WM_KEYDOWN_, plat::VK_RETURN_);
    Drain();
    EXPECT_TRUE(mApp->mWidgetManager->mKeyDown[plat::VK_RETURN_]);
}

// A close that waits behind the Alt+Enter of a mode switch (a request to end
// that came with the key) ends the run all the same, though the switch has
// made the window it was asked of anew, in either direction.
TEST_F(WindowProcTest, ACloseQueuedBehindAModeSwitchStillEndsTheRun)
{
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "from a window" : "from full screen");
        StartApp();
        if (!windowed) {
            mApp->SwitchScreenMode(false);
            mWindow = mApp->mHWnd;
            mApp->mDeferredMessages.clear();
        }
        ASSERT_EQ(mApp->mIsWindowed, windowed);
        Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
        Send(plat::WM_CLOSE_);
        Drain();
        EXPECT_EQ(mApp->mIsWindowed, !windowed) << "the mode did not switch";
        EXPECT_NE(mApp->mHWnd, mWindow) << "the window was not made anew";
        EXPECT_TRUE(mApp->mShutdown.load()) << "the close was dropped with the window it was asked of";
    }
}

// The screens act on the release of Enter. The Enter of an Alt+Enter, its
// repeats while held and its release, switches the mode once and does
// nothing else, whichever of Alt and Enter is let go first; the next press
// of Enter is an ordinary key again.
TEST_F(WindowProcTest, TheEnterOfAnAltEnterOnlySwitchesTheMode)
{
    constexpr intptr_t kRepeat = intptr_t{1} << 30;
    constexpr intptr_t kRelease = (intptr_t{1} << 30) | (intptr_t{1} << 31);
    struct Case {
        const char* name;
        bool altFirst;  // Alt is released before Enter
    };
    for (const Case& c : {Case{"Enter released first", false}, Case{"Alt released first", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        testsupport::EventWidget screen("S", &log);
        screen.Resize(0, 0, 50, 50);
        mApp->mWidgetManager->AddWidget(&screen);
        mApp->mWidgetManager->SetFocus(&screen);
        const bool windowed = mApp->mIsWindowed;

        Send(plat::WM_SYSKEYDOWN_, plat::VK_MENU_);
        Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
        Drain();
        mWindow = mApp->mHWnd;  // a new window was made for the new mode
        // The new window hears of the held key as a key already down, then
        // of its repeats.
        Send(plat::WM_KEYDOWN_, plat::VK_RETURN_, kRepeat);
        Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_, kRepeat);
        Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_, kRepeat);
        if (c.altFirst) {
            Send(plat::WM_KEYUP_, plat::VK_MENU_, kRelease);
            Send(plat::WM_KEYUP_, plat::VK_RETURN_, kRelease);
        } else {
            Send(plat::WM_SYSKEYUP_, plat::VK_RETURN_, kRelease);
            Send(plat::WM_KEYUP_, plat::VK_MENU_, kRelease);
        }
        Drain();
        EXPECT_NE(mApp->mIsWindowed, windowed);
        for (const std::string& event : log)
            EXPECT_EQ(event.find(" 13"), std::string::npos) << event;  // Enter reached the screen
        EXPECT_NE(std::find(log.begin(), log.end(), "S keyup 18"), log.end());  // Alt did

        log.clear();
        Send(plat::WM_KEYDOWN_, plat::VK_RETURN_);
        Send(plat::WM_KEYUP_, plat::VK_RETURN_, kRelease);
        Drain();
        EXPECT_EQ(log, (std::vector<std::string>{"S keydown 13", "S keyup 13"}));
        mApp->mWidgetManager->RemoveWidget(&screen);
    }
}

// The focus left while Enter was held: its release went elsewhere. A later
// press of Enter is the game's, press and release.
TEST_F(WindowProcTest, AnEnterAfterAnAltEnterWhoseReleaseWentElsewhereIsTheGames)
{
    std::vector<std::string> log;
    testsupport::EventWidget screen("S", &log);
    screen.Resize(0, 0, 50, 50);
    mApp->mWidgetManager->AddWidget(&screen);
    mApp->mWidgetManager->SetFocus(&screen);
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    mWindow = mApp->mHWnd;
    mHeadless->SetActiveWindow(mWindow);
    Send(plat::WM_ACTIVATEAPP_, 1);
    Drain();
    Send(plat::WM_ACTIVATEAPP_, 0);
    Drain();
    Send(plat::WM_ACTIVATEAPP_, 1);
    Drain();
    log.clear();
    Send(plat::WM_KEYDOWN_, plat::VK_RETURN_);
    Send(plat::WM_KEYUP_, plat::VK_RETURN_, (intptr_t{1} << 30) | (intptr_t{1} << 31));
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"S keydown 13", "S keyup 13"}));
    mApp->mWidgetManager->RemoveWidget(&screen);
}

// The release of the switch's Enter went to the window the switch
// replaced, and the new window never heard of the key held: the next press
// of Enter is a fresh one, and the game's; a second Alt+Enter straight
// after the first switches again.
TEST_F(WindowProcTest, AFreshEnterAfterAnAltEnterWhoseReleaseWasLostActs)
{
    constexpr intptr_t kRelease = (intptr_t{1} << 30) | (intptr_t{1} << 31);
    std::vector<std::string> log;
    testsupport::EventWidget screen("S", &log);
    screen.Resize(0, 0, 50, 50);
    mApp->mWidgetManager->AddWidget(&screen);
    mApp->mWidgetManager->SetFocus(&screen);
    const bool windowed = mApp->mIsWindowed;
    log.clear();
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    ASSERT_NE(mApp->mIsWindowed, windowed);
    mWindow = mApp->mHWnd;
    Send(plat::WM_KEYDOWN_, plat::VK_RETURN_);
    Send(plat::WM_KEYUP_, plat::VK_RETURN_, kRelease);
    Drain();
    std::vector<std::string> keys;
    std::copy_if(log.begin(), log.end(), std::back_inserter(keys),
                 [](const std::string& e) { return e.find(" key") != std::string::npos; });
    EXPECT_EQ(keys, (std::vector<std::string>{"S keydown 13", "S keyup 13"}));

    // Alt+Enter, and Alt+Enter again with the first release lost.
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    ASSERT_EQ(mApp->mIsWindowed, windowed);
    mWindow = mApp->mHWnd;
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
    Drain();
    EXPECT_NE(mApp->mIsWindowed, windowed) << "the second Alt+Enter did not switch";
    mApp->mWidgetManager->RemoveWidget(&screen);
}

// A key held through Alt+Enter, either way: the new window, made and shown
// after the old one went, has the keyboard only once the window system
// says so, and until then the game is still the player's. The screens are
// told of no release and no focus lost; the game stays active, the held
// key down for them. The window system's word that the player left, later,
// takes the focus away as ever.
TEST_F(WindowProcTest, AKeyHeldThroughAModeSwitchStaysDownForTheScreens)
{
    constexpr int kRight = 0x27;
    for (const bool fromWindow : {false, true}) {
        SCOPED_TRACE(fromWindow ? "window to full screen" : "full screen to window");
        StartApp();
        if (!fromWindow) {
            mApp->SwitchScreenMode(false);
            mWindow = mApp->mHWnd;
            mApp->mDeferredMessages.clear();
        }
        ASSERT_EQ(mApp->mIsWindowed, fromWindow);
        mHeadless->SetActiveWindow(mWindow);
        Send(plat::WM_ACTIVATEAPP_, 1);
        Drain();
        ASSERT_TRUE(mApp->mHasFocus);
        std::vector<std::string> log;
        testsupport::EventWidget screen("S", &log);
        screen.Resize(0, 0, 50, 50);
        mApp->mWidgetManager->AddWidget(&screen);
        mApp->mWidgetManager->SetFocus(&screen);
        log.clear();

        Send(plat::WM_KEYDOWN_, kRight);
        Send(plat::WM_SYSKEYDOWN_, plat::VK_MENU_);
        Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);
        Drain();
        ASSERT_NE(mApp->mIsWindowed, fromWindow) << "the mode did not switch";
        mWindow = mApp->mHWnd;
        EXPECT_TRUE(mApp->mActive);
        EXPECT_TRUE(mApp->mHasFocus);
        EXPECT_EQ(log, (std::vector<std::string>{"S keydown 39", "S keydown 18"}));
        // The table of held keys is the one a replay of the recorded presses
        // builds: the switch is not in a recording.
        EXPECT_TRUE(mApp->mWidgetManager->mKeyDown[kRight]);
        EXPECT_TRUE(mApp->mWidgetManager->mKeyDown[plat::VK_MENU_]);

        // The new window gets the keyboard.
        mHeadless->SetActiveWindow(mWindow);
        Send(plat::WM_ACTIVATEAPP_, 1);
        Drain();
        EXPECT_EQ(log, (std::vector<std::string>{"S keydown 39", "S keydown 18"}));
        // The player leaves.
        mHeadless->SetActiveWindow(nullptr);
        Send(plat::WM_ACTIVATEAPP_, 0);
        Drain();
        EXPECT_FALSE(mApp->mHasFocus);
        EXPECT_NE(std::find(log.begin(), log.end(), "S lostfocus"), log.end());
        mApp->mWidgetManager->RemoveWidget(&screen);
    }
}

// Full screen in 3-D mode on a screen wider than the game: the whole draw
// buffer is shown in the middle, and the pointer over that picture maps
// onto the whole buffer, corner to corner, drawn where it lands.
TEST_F(WindowProcTest, FullScreenOnAWideScreenMapsThePictureOntoTheWholeGame)
{
    const int oldWidth = mHeadless->GetSystemMetric(plat::SM_CXSCREEN_);
    const int oldHeight = mHeadless->GetSystemMetric(plat::SM_CYSCREEN_);
    struct Case {
        int screenWidth, screenHeight;
        Zest::Rect picture;
    };
    // The game is 640 x 480.
    for (const Case& c : {Case{1280, 720, Zest::Rect(160, 0, 960, 720)},
                          Case{1920, 1200, Zest::Rect(160, 0, 1600, 1200)}}) {
        SCOPED_TRACE(c.screenWidth);
        mHeadless->SetScreenSize(c.screenWidth, c.screenHeight);
        mApp->mDDInterface->mIs3D = true;
        mApp->SwitchScreenMode(false, true, true);
        ASSERT_FALSE(mApp->mIsWindowed);
        ASSERT_TRUE(mApp->mDDInterface->mIsAspectCorrected);
        EXPECT_EQ(mApp->mDDInterface->mPresentationRect, c.picture);
        Zest::WidgetManager& manager = *mApp->mWidgetManager;
        EXPECT_EQ(manager.mMouseDestRect, Zest::Rect(0, 0, 640, 480));
        EXPECT_EQ(manager.mWidth, 640);
        EXPECT_EQ(manager.mHeight, 480);
        int x = c.picture.mX, y = c.picture.mY;
        manager.RemapMouse(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        x = c.picture.mX + c.picture.mWidth - 1;
        y = c.picture.mY + c.picture.mHeight - 1;
        manager.RemapMouse(x, y);
        EXPECT_EQ(x, 639);
        EXPECT_EQ(y, 479);
    }
    mApp->SwitchScreenMode(true, true, true);
    mHeadless->SetScreenSize(oldWidth, oldHeight);
}

TEST_F(WindowProcTest, AltKeysStayAwayFromTheSystemMenu)
{
    plat::WindowSystem& windows = plat::GetWindowSystem();
    EXPECT_EQ(Send(plat::WM_SYSCHAR_, 'r'), 0);
    EXPECT_EQ(Send(plat::WM_SYSCHAR_, '\r'), 0);
    EXPECT_TRUE(mApp->IsAltKeyUsed('R'));
    EXPECT_FALSE(mApp->IsAltKeyUsed('x'));

    // Alt+F4 closes; other Alt keys are queued and go no further.
    EXPECT_EQ(Send(plat::WM_SYSKEYDOWN_, 'X'), 0);
    Send(plat::WM_SYSKEYDOWN_, plat::VK_F4_);
    plat::Message m;
    bool closePosted = false;
    while (windows.PeekMessage(m))
        closePosted |= (m.message == plat::WM_CLOSE_);
    EXPECT_TRUE(closePosted);
}

TEST_F(WindowProcTest, PreviewKeyDownSwallowsAndModifiersAreTracked)
{
    mApp->mSwallowKey = 'Q';
    Send(plat::WM_KEYDOWN_, plat::VK_CONTROL_);
    EXPECT_TRUE(mApp->mCtrlDown);
    Send(plat::WM_KEYDOWN_, 'Q');
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{plat::WM_KEYDOWN_}));
    Send(plat::WM_KEYUP_, plat::VK_CONTROL_);
    EXPECT_FALSE(mApp->mCtrlDown);
}

TEST_F(WindowProcTest, CtrlAltDTogglesDebugKeys)
{
    Send(plat::WM_KEYDOWN_, plat::VK_CONTROL_);
    Send(plat::WM_KEYDOWN_, plat::VK_MENU_);
    Send(plat::WM_KEYDOWN_, 'D');
    Drain();
    EXPECT_TRUE(mApp->mDebugKeysEnabled);
    EXPECT_EQ(mApp->mDebugKeys, 1);  // the toggling key itself goes to the debug keys
    Send(plat::WM_KEYDOWN_, 'K');
    Drain();
    EXPECT_EQ(mApp->mDebugKeys, 2);
    EXPECT_FALSE(mApp->mWidgetManager->mKeyDown['K']);
}

TEST_F(WindowProcTest, ClearKeyStatesForgetsEveryKey)
{
    for (int key : {8, 65, 200, 254})
        mApp->mWidgetManager->KeyDown(key);
    mApp->mCtrlDown = mApp->mAltDown = true;
    mApp->ClearKeyStates();
    for (int i = 0; i < 255; ++i)
        ASSERT_FALSE(mApp->mWidgetManager->mKeyDown[i]) << i;
    EXPECT_FALSE(mApp->mCtrlDown);
    EXPECT_FALSE(mApp->mAltDown);
}

TEST_F(WindowProcTest, MouseLeavingTheClientAreaIsNoticedOnTheTimer)
{
    plat::RectI client = plat::GetWindowSystem().GetClientRectOnScreen(mWindow);
    mHeadless->SetCursorPos({client.left + 5, client.top + 5});
    mApp->mRecordingDemo = true;
    Send(plat::WM_TIMER_, 100);
    Drain();
    EXPECT_TRUE(mApp->mMouseIn);
    mHeadless->SetCursorPos({client.left + 640, client.top + 5});  // right edge is outside
    Send(plat::WM_TIMER_, 100);
    Drain();
    EXPECT_FALSE(mApp->mMouseIn);
    EXPECT_FALSE(mApp->mWidgetManager->mMouseIn);

    // Two long-form events: mouse enter (7), mouse exit (8).
    Zest::Buffer& b = mApp->mDemoBuffer;
    b.Rewind();
    b.GetBits(4, false);
    EXPECT_EQ(b.GetBits(1, false), 0);
    EXPECT_EQ(b.GetBits(5, false), Zest::DEMO_MOUSE_ENTER);
    b.GetBits(4, false);
    EXPECT_EQ(b.GetBits(1, false), 0);
    EXPECT_EQ(b.GetBits(5, false), Zest::DEMO_MOUSE_EXIT);
    mApp->mRecordingDemo = false;
}

TEST_F(WindowProcTest, RecordedMouseMovesTakeShortOrLongForm)
{
    struct Case {
        int x;
        int y;
        int bits;
    };
    // From (0, 0): a step of at most 31 on both axes is 18 bits, 32 or more 34.
    for (Case c : {Case{31, -31, 18}, Case{32, 0, 34}, Case{0, 40, 34}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.x);
        mApp->mDemoBuffer.Reset();
        mApp->mDemoMouseX = 0;
        mApp->mDemoMouseY = 0;
        mApp->mLastDemoUpdateCnt = mApp->mUpdateCount;
        mApp->mRecordingDemo = true;
        Send(plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(c.x, c.y));
        // The first move also reports the mouse entering: keep it out.
        mApp->mMouseIn = true;
        Drain();
        mApp->mRecordingDemo = false;
        EXPECT_EQ(mApp->mDemoBuffer.ByteCount(), (c.bits + 7) / 8);
        if (c.bits == 18) {
            Zest::Buffer& b = mApp->mDemoBuffer;
            b.Rewind();
            EXPECT_EQ(b.GetBits(4, false), 0);
            EXPECT_EQ(b.GetBits(1, false), 1);
            EXPECT_EQ(b.GetBits(1, false), 0);
            EXPECT_EQ(b.GetBits(6, true), c.x);
            EXPECT_EQ(b.GetBits(6, true), c.y);
        }
    }
}

TEST_F(WindowProcTest, GapsLongerThanFifteenUpdatesAreBridgedWithFillers)
{
    mApp->mRecordingDemo = true;
    mApp->mLastDemoUpdateCnt = 0;
    mApp->mUpdateCount = 40;
    mApp->WriteDemoEventHeader();
    mApp->mRecordingDemo = false;
    Zest::Buffer& b = mApp->mDemoBuffer;
    b.Rewind();
    for (int filler = 0; filler < 2; ++filler) {
        EXPECT_EQ(b.GetBits(4, false), 15);
        EXPECT_EQ(b.GetBits(1, false), 0);
        EXPECT_EQ(b.GetBits(5, false), Zest::DEMO_FILLER);
    }
    EXPECT_EQ(b.GetBits(4, false), 10);
    EXPECT_EQ(mApp->mLastDemoUpdateCnt, 40);
}

TEST_F(WindowProcTest, MinimisingMutesAndRestoringUnmutes)
{
    mHeadless->SetActiveWindow(mWindow);
    Send(plat::WM_ACTIVATEAPP_, 1);
    Drain();
    ASSERT_TRUE(mApp->mHasFocus);
    int mutes = mApp->mMuteCount;
    Send(plat::WM_SIZE_, plat::SIZE_MINIMIZED_);
    EXPECT_TRUE(mApp->mMinimizedBySize);
    Drain();
    EXPECT_TRUE(mApp->mMinimized);
    EXPECT_FALSE(mApp->mHasFocus);
    EXPECT_EQ(mApp->mMuteCount, mutes + 2);  // minimised, and focus lost
    Send(plat::WM_SIZE_, plat::SIZE_RESTORED_);
    Drain();
    EXPECT_FALSE(mApp->mMinimized);
    EXPECT_TRUE(mApp->mHasFocus);
    EXPECT_EQ(mApp->mMuteCount, mutes);
}

class PlacementTest : public AppTest {};

TEST_F(PlacementTest, WindowIsCentredOrPulledInsideTheWorkArea)
{
    struct Case {
        int preferredX;
        int preferredY;
        int x;
        int y;
    };
    // Work area 1024 x 728; the window is 640 x 480 outside.
    const Case cases[] = {
        {-1, -1, (1024 - 640) / 2, static_cast<int>(0.382 * (728 - 480))},
        {100, 50, 100, 50},
        {0, 0, 4, 4},
        {500, 300, 1024 - 640 - 4, 728 - 480 - 4},
        {380, 244, 380, 244},
        {381, 245, 1024 - 640 - 4, 728 - 480 - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preferredX << "," << c.preferredY);
        ZestAppBase app;
        app.mProgramFolder = mTempDir;
        app.mAutoStartLoadingThread = false;
        app.mPreferredX = c.preferredX;
        app.mPreferredY = c.preferredY;
        app.Init();
        plat::WindowPlacement placement;
        ASSERT_TRUE(plat::GetWindowSystem().GetWindowPlacement(app.mHWnd, placement));
        EXPECT_EQ(placement.normalPosition.left, c.x);
        EXPECT_EQ(placement.normalPosition.top, c.y);
        EXPECT_TRUE(app.mIsWindowed);
    }
}

// The two questions at the end of a run in which 3-D was switched: whether
// to keep 3-D switched on (asked only with no choice stored and no 3-D
// recommended), and whether to keep it after a scene failed. A request to
// end the program asks neither, and a Yes/No box has no close answer to
// take instead: the choice stored stays what it was before the question.
TEST_F(PlacementTest, ExitQuestionsOnlyWhenNoChoiceIsStoredOrASceneFailedAndNeverOnARequestToEnd)
{
    mStore->CreateKey("SOFTWARE\\Cat Game");
    enum Stored { kNothing, kOff };
    struct Case {
        const char* name;
        Stored before;
        bool sceneFailed;
        bool endRequested;
        int answer;  // of the one box asked, when one is
        const char* asked;  // the box's text begins so; null: no box
        bool expectStored;
        bool expectValue;
        bool expect3D;  // the display's 3-D flag afterwards
    };
    const char* const keep = "Hardware Acceleration was switched on";
    const char* const failed = "Hardware Acceleration may not have been working";
    const Case cases[] = {
        {"no choice, No", kNothing, false, false, plat::kIdNo, keep, false, false, false},
        {"no choice, Yes", kNothing, false, false, plat::kIdYes, keep, true, true, true},
        {"a choice stored", kOff, false, false, plat::kIdNo, nullptr, true, true, true},
        {"a scene failed, No", kOff, true, false, plat::kIdNo, failed, true, false, true},
        {"a scene failed, Yes", kOff, true, false, plat::kIdYes, failed, true, true, true},
        // Nothing was stored before the question: nothing is after it, and
        // the run's 3-D is not taken back.
        {"no choice, a request to end", kNothing, false, true, plat::kIdYes, nullptr, false, false, true},
        // The run's own 3-D, stored before the question, stays.
        {"a scene failed, a request to end", kOff, true, true, plat::kIdYes, nullptr, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore->DeleteValue("SOFTWARE\\Cat Game", "Is3D");
        {
            ZestAppBase app;
            app.mRegKey = "Cat Game";
            app.mCaptionPrefix = "Cat";
            app.mProgramFolder = mTempDir;
            app.mAutoStartLoadingThread = false;
            app.Init();
            if (c.before == kOff)
                Zest::WriteRegBool("Is3D", false);
            app.mChanged3DThisRun = true;
            app.mDDInterface->mIs3D = true;
            Zest::D3DRenderTargetFailed = c.sceneFailed;
            plat::ClearScriptedAnswers();
            plat::PushScriptedAnswer(c.answer);
            if (c.endRequested)
                plat::RequestQuit();
            int boxes = plat::MessageBoxCount();
            app.Confirm3DChoice();
            plat::ForgetQuitRequests();
            Zest::D3DRenderTargetFailed = false;
            EXPECT_EQ(plat::MessageBoxCount() - boxes, c.asked != nullptr ? 1 : 0);
            if (c.asked != nullptr && plat::MessageBoxCount() != boxes) {
                EXPECT_EQ(plat::LastMessageBox().caption, "Cat Hardware Acceleration Confirmation");
                EXPECT_EQ(plat::LastMessageBox().style, plat::kMbYesNo | plat::kMbIconQuestion);
                EXPECT_EQ(plat::LastMessageBox().text.rfind(c.asked, 0), 0u) << plat::LastMessageBox().text;
            }
            bool value = false;
            EXPECT_EQ(Zest::ReadRegBool("Is3D", value), c.expectStored);
            if (c.expectStored) {
                EXPECT_EQ(value, c.expectValue);
            }
            EXPECT_EQ(app.mDDInterface->mIs3D, c.expect3D);
            app.mChanged3DThisRun = false;
        }
    }
}

} // namespace

namespace {

class ScreensaverTest : public AppTest {};

TEST_F(ScreensaverTest, ThreeSmallMovesAreIgnoredAndAKeyPressCloses)
{
    auto* headless = static_cast<plat::HeadlessWindowSystem*>(&plat::GetWindowSystem());
    headless->SetCursorPos({100, 100});
    ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.mAutoStartLoadingThread = false;
    plat::SetProcessCommandLine("catgame -screensaver");
    app.Init();
    ASSERT_TRUE(app.mIsScreenSaver);
    plat::Message m;
    while (plat::GetWindowSystem().PeekMessage(m)) {
    }
    auto closePosted = [] {
        bool found = false;
        plat::Message msg;
        while (plat::GetWindowSystem().PeekMessage(msg))
            found |= (msg.message == plat::WM_CLOSE_);
        return found;
    };

    for (int i = 1; i <= 3; ++i) {
        headless->SetCursorPos({100 + i, 100});
        ZestAppBase::WindowProc(app.mHWnd, plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(i, 0));
    }
    EXPECT_TRUE(app.mDeferredMessages.empty());  // swallowed, not queued
    EXPECT_FALSE(closePosted());

    ZestAppBase::WindowProc(app.mHWnd, plat::WM_KEYDOWN_, 'A', 0);
    EXPECT_TRUE(closePosted());
}

TEST_F(ScreensaverTest, TheFourthMoveEndsTheScreensaver)
{
    auto* headless = static_cast<plat::HeadlessWindowSystem*>(&plat::GetWindowSystem());
    ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.mAutoStartLoadingThread = false;
    plat::SetProcessCommandLine("catgame -screensaver");
    app.Init();
    plat::Message m;
    while (plat::GetWindowSystem().PeekMessage(m)) {
    }
    bool closed = false;
    for (int i = 1; i <= 4; ++i) {
        headless->SetCursorPos({10 * i, 10});
        ZestAppBase::WindowProc(app.mHWnd, plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(10 * i, 10));
        while (plat::GetWindowSystem().PeekMessage(m))
            closed |= (m.message == plat::WM_CLOSE_ && i == 4);
    }
    EXPECT_TRUE(closed);
}

TEST(ProductVersion, OnlyThisProgramHasAVersion)
{
    ZestAppBase app;
    EXPECT_EQ(app.GetProductVersion(plat::GetExecutablePath()), plat::ProductVersion());
    EXPECT_EQ(app.GetProductVersion("/bin/sh"), "");
    EXPECT_EQ(app.mProductVersion, plat::ProductVersion());
}

} // namespace
