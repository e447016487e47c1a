// The main window, the display start in it, and the window procedure that
// queues input so it reaches the game only between fixed updates.
#include "base/DebugPrint.h"
#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "media/sound/SoundManager.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/window/QuitRequest.h"
#include "platform/window/VirtualKeys.h"

namespace Zest {

namespace {

bool IsQueuedMessage(uint32_t message)
{
    switch (message) {
    case plat::WM_MOVE_:
    case plat::WM_SIZE_:
    case plat::WM_CLOSE_:
    case plat::WM_SYSCOLORCHANGE_:
    case plat::WM_DISPLAYCHANGE_:
    case plat::WM_ACTIVATEAPP_:
    case plat::WM_KEYDOWN_:
    case plat::WM_KEYUP_:
    case plat::WM_CHAR_:
    case plat::WM_SYSKEYDOWN_:
    case plat::WM_SYSKEYUP_:
    case plat::WM_TIMER_:
    case plat::WM_MOUSEWHEEL_:
        return true;
    default:
        return message >= plat::WM_MOUSEMOVE_ && message <= plat::WM_MBUTTONDBLCLK_;
    }
}

// A mouse button message as the widgets take it: the click code (1 left,
// 2 left double, -1 right, -2 right double, 3 middle; 0 for a message that
// is no click) and whether the button goes down.
struct Click {
    int code;
    bool down;
};

Click ClickOf(uint32_t message)
{
    switch (message) {
    case plat::WM_LBUTTONDOWN_: return {1, true};
    case plat::WM_LBUTTONUP_: return {1, false};
    case plat::WM_LBUTTONDBLCLK_: return {2, true};
    case plat::WM_RBUTTONDOWN_: return {-1, true};
    case plat::WM_RBUTTONUP_: return {-1, false};
    case plat::WM_RBUTTONDBLCLK_: return {-2, true};
    case plat::WM_MBUTTONDOWN_: return {3, true};
    case plat::WM_MBUTTONUP_: return {3, false};
    default: return {0, false};
    }
}

} // namespace

intptr_t ZestAppBase::WindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    auto* app = static_cast<ZestAppBase*>(plat::GetWindowSystem().GetUserData(window));
    if (app == nullptr)
        return 0;
    return app->HandleWindowMessage(window, message, wParam, lParam);
}

intptr_t ZestAppBase::HandleWindowMessage(plat::WindowHandle window, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam)
{
    if (mIsScreenSaver && CheckScreensaverPassword(window, message, wParam))
        return 0;

    switch (message) {
    case plat::WM_DESTROY_:
        DebugPrintf("DESTROYED HWND: %p\r\n", static_cast<void*>(window));
        return DefaultWindowProc(window, message, wParam, lParam);
    case plat::WM_ENABLE_:
        mWindowDisabled = (wParam == 0);
        return DefaultWindowProc(window, message, wParam, lParam);
    case plat::WM_PAINT_:
        if (!mInitialized || mCrashing)
            return DefaultWindowProc(window, message, wParam, lParam);
        if (mInMainLoop)
            Redraw(nullptr);
        return 0;
    case plat::WM_QUERYOPEN_:
        return CanRestore() ? DefaultWindowProc(window, message, wParam, lParam) : 0;
    case plat::WM_ENDSESSION_:
        Shutdown();
        return DefaultWindowProc(window, message, wParam, lParam);
    case plat::WM_SETCURSOR_:
        if (!mCrashing)
            ApplyCursor();
        return 1;
    case plat::WM_ERASEBKGND_:
        return 1;
    case plat::WM_NCLBUTTONDOWN_: {
        intptr_t result = DefaultWindowProc(window, message, wParam, lParam);
        // Dragging the frame stalls the loop; those milliseconds are not owed.
        ResetTimeAccumulator();
        return result;
    }
    case plat::WM_SYSCHAR_:
        if (IsAltKeyUsed(static_cast<int>(wParam)))
            return 0;
        return DefaultWindowProc(window, message, wParam, lParam);
    case plat::WM_SYSCOMMAND_:
        if ((wParam & 0xFFF0) == plat::SC_MONITORPOWER_) {
            mLastMonitorPowerTime = plat::GetTicks();
            if (!mLoadingThreadHandled)
                return 0;
        } else if ((wParam & 0xFFF0) == plat::SC_SCREENSAVE_) {
            if (!(mLoadingThreadHandled && mIsWindowed))
                return 0;
        }
        return DefaultWindowProc(window, message, wParam, lParam);
    default:
        break;
    }

    if (!IsQueuedMessage(message))
        return DefaultWindowProc(window, message, wParam, lParam);

    if (message == plat::WM_ACTIVATEAPP_ && !mPlayingDemo && window == mHWnd)
        mActive = (wParam != 0);

    // A system window is up over the full-screen display: input is its own.
    // A close is no input: it is queued as ever and ends the run once the
    // loop reads it. Default handling would drop it, and a request to end
    // behind it is told to the window only once.
    if (mNoDefer && message != plat::WM_CLOSE_)
        return DefaultWindowProc(window, message, wParam, lParam);

    bool keyDown = (message == plat::WM_KEYDOWN_ || message == plat::WM_SYSKEYDOWN_);
    bool keyUp = (message == plat::WM_KEYUP_ || message == plat::WM_SYSKEYUP_);
    if (keyDown || keyUp) {
        if (wParam == plat::VK_CONTROL_)
            mCtrlDown = keyDown;
        else if (wParam == plat::VK_MENU_)
            mAltDown = keyDown;
        if (keyDown && PreviewKeyDown(static_cast<int>(wParam), mCtrlDown, mAltDown))
            return 0;
    }

    if (mPlayingDemo) {
        if (message == plat::WM_CHAR_)
            HandlePlaybackKey(static_cast<int>(wParam));
        else if (message == plat::WM_KEYDOWN_)
            OnDebugKey(static_cast<int>(wParam));
    }

    bool queue = true;
    if (!mDeferredMessages.empty()) {
        uint32_t newest = mDeferredMessages.back().mMessage;
        if (newest == plat::WM_CLOSE_)
            return 0;  // the program is ending; nothing after the close counts
        if (newest == plat::WM_TIMER_ && message == plat::WM_TIMER_)
            return DefaultWindowProc(window, message, wParam, lParam);
    }
    if (message == plat::WM_SYSCOLORCHANGE_ || message == plat::WM_DISPLAYCHANGE_) {
        for (const QueuedMessage& m : mDeferredMessages) {
            if (m.mMessage == plat::WM_SYSCOLORCHANGE_ || m.mMessage == plat::WM_DISPLAYCHANGE_) {
                queue = false;
                break;
            }
        }
    }
    if (queue) {
        QueuedMessage entry;
        entry.mWindow = window;
        entry.mMessage = message;
        entry.mWParam = wParam;
        entry.mLParam = lParam;
        mDeferredMessages.push_back(entry);
    }

    if (message == plat::WM_SIZE_)
        mMinimizedBySize = (wParam == plat::SIZE_MINIMIZED_);
    if (message == plat::WM_SYSKEYDOWN_ && wParam != plat::VK_F4_)
        return 0;  // no other Alt key reaches the system menu
    if (message == plat::WM_CLOSE_) {
        OnCloseRequest();
        return 0;  // the queued entry ends the program, not the window's destruction
    }
    return DefaultWindowProc(window, message, wParam, lParam);
}

intptr_t ZestAppBase::DefaultWindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == mNotifyMessage && mNotifyMessage != 0 && window == mHWnd) {
        OnNotifyMessage(wParam, lParam);
        return 0;
    }
    // Alt+F4 closes the window as the system would.
    if (message == plat::WM_SYSKEYDOWN_ && wParam == plat::VK_F4_ && window == mHWnd) {
        plat::GetWindowSystem().PostMessage(window, plat::WM_CLOSE_, 0, 0);
        return 0;
    }
    return 0;
}

bool ZestAppBase::CheckScreensaverPassword(plat::WindowHandle window, uint32_t message, uintptr_t wParam)
{
    // No password check exists here (there is no system screensaver
    // password); what stays is telling input that ends the screensaver from
    // the small mouse jitter that should not.
    constexpr uint32_t kWmActivate = 0x0006;
    constexpr uint32_t kWmNcActivate = 0x0086;
    constexpr uintptr_t kScClose = 0xF060;
    constexpr uintptr_t kScNextWindow = 0xF040;
    constexpr uintptr_t kScPrevWindow = 0xF050;

    if (mScreensaverClosing)
        return false;
    plat::WindowSystem& windows = plat::GetWindowSystem();

    bool activity = false;
    switch (message) {
    case plat::WM_SYSCOMMAND_: {
        uintptr_t command = wParam & 0xFFF0;
        return command == plat::SC_SCREENSAVE_ || command == kScClose || command == kScNextWindow ||
               command == kScPrevWindow;
    }
    case plat::WM_MOUSEMOVE_: {
        plat::PointI p;
        windows.GetCursorPos(p);
        if (p.x != mScreensaverCursor.x || p.y != mScreensaverCursor.y) {
            ++mScreensaverMoves;
            mScreensaverCursor = p;
        }
        if (mScreensaverMoves <= 3)
            return true;
        activity = true;
        break;
    }
    case kWmActivate:
    case plat::WM_ACTIVATEAPP_:
    case kWmNcActivate:
        if (wParam != 0)
            return false;
        activity = true;
        break;
    case plat::WM_CLOSE_:
    case plat::WM_KEYDOWN_:
    case plat::WM_SYSKEYDOWN_:
    case plat::WM_LBUTTONDOWN_:
    case plat::WM_RBUTTONDOWN_:
    case plat::WM_MBUTTONDOWN_:
        activity = true;
        break;
    default:
        return false;
    }

    if (!activity || window != mHWnd)
        return false;
    // The monitor waking up sends moves and activations of its own.
    bool wakeUpNoise = message == plat::WM_CLOSE_ || message == plat::WM_MOUSEMOVE_ || message == kWmActivate ||
                       message == plat::WM_ACTIVATEAPP_ || message == kWmNcActivate;
    if (wakeUpNoise && plat::GetTicks() - mLastMonitorPowerTime < 1000 && mLastMonitorPowerTime != 0)
        return false;
    mScreensaverClosing = true;
    windows.PostMessage(window, plat::WM_CLOSE_, 0, 0);
    return false;
}

void ZestAppBase::CheckMouseInside()
{
    if (mHWnd == nullptr || mDDInterface == nullptr)
        return;
    plat::WindowSystem& windows = plat::GetWindowSystem();
    plat::RectI client = windows.GetClientRectOnScreen(mHWnd);
    plat::PointI cursor;
    bool inside = false;
    if (windows.GetCursorPos(cursor) && windows.WindowFromPoint(cursor) == mHWnd) {
        int right = client.left + mDDInterface->mPresentationRect.mWidth;
        int bottom = client.top + mDDInterface->mPresentationRect.mHeight;
        inside = cursor.x >= client.left && cursor.y >= client.top && cursor.x < right && cursor.y < bottom;
    }
    if (inside == mMouseIn)
        return;
    RecordDemoInputEvent(inside ? DEMO_MOUSE_ENTER : DEMO_MOUSE_EXIT);
    if (!inside)
        mWidgetManager->MouseExit();
    mMouseIn = inside;
    ApplyCursor();
}

bool ZestAppBase::ProcessDeferredMessages()
{
    if (mDeferredMessages.empty())
        return false;
    QueuedMessage entry = mDeferredMessages.front();
    mDeferredMessages.pop_front();

    // Input is recorded where it is dispatched, as the widgets get it.
    if (!mPlayingDemo)
        DispatchQueuedMessage(entry);

    if (entry.mMessage == plat::WM_CLOSE_ && (entry.mWindow == mHWnd || entry.mWindow == mInvisHWnd)) {
        RecordDemoInputEvent(DEMO_CLOSE);
        mDemoStopped = true;
        Shutdown();
    }
    return !mDeferredMessages.empty();
}

void ZestAppBase::DispatchQueuedMessage(const QueuedMessage& entry)
{
    int32_t key = static_cast<int32_t>(entry.mWParam);
    switch (entry.mMessage) {
    case plat::WM_KEYDOWN_:
    case plat::WM_SYSKEYDOWN_:
        mLastInputTime = mLastTimerTime;
        // Bit 30: the key was down already (a repeat, or a key held while
        // the window came to the front).
        DispatchKeyDown(key, entry.mMessage == plat::WM_SYSKEYDOWN_, (entry.mLParam & (intptr_t{1} << 30)) != 0);
        return;
    case plat::WM_KEYUP_:
    case plat::WM_SYSKEYUP_:
        mLastInputTime = mLastTimerTime;
        if (key == plat::VK_RETURN_ && mModeSwitchEnterHeld) {
            // The screens act on the release of Enter; this one ends the
            // Alt+Enter that switched the mode, whether Alt is let go first
            // or not.
            mModeSwitchEnterHeld = false;
            return;
        }
        RecordDemoKey(DEMO_KEY_UP, key);
        mWidgetManager->KeyUp(key);
        return;
    case plat::WM_CHAR_:
        mLastInputTime = mLastTimerTime;
        RecordDemoChar(key);
        mWidgetManager->KeyChar(key);
        return;
    case plat::WM_MOVE_:
        if (entry.mWindow == mHWnd && mIsWindowed)
            RememberWindowPosition();
        return;
    case plat::WM_SIZE_:
        if (entry.mWindow == mHWnd && !mShutdown) {
            RecordDemoFlag(DEMO_SIZE, entry.mWParam == plat::SIZE_MINIMIZED_);
            ApplyWindowSizeChange(entry.mWParam);
        }
        return;
    case plat::WM_SYSCOLORCHANGE_:
    case plat::WM_DISPLAYCHANGE_:
        mWidgetManager->MarkAllDirty();
        return;
    case plat::WM_ACTIVATEAPP_:
        if (entry.mWindow == mHWnd && !mCrashing && !mShutdown) {
            // The state the window procedure left, which is what is acted on.
            RecordDemoFlag(DEMO_ACTIVATE, mActive);
            UpdateActiveState();
            if (mActive && !mIsWindowed)
                mWidgetManager->MarkAllDirty();
            if (mIsOpeningURL && !mActive)
                UrlOpened(mOpeningURL);
        }
        return;
    case plat::WM_TIMER_:
        if (!mCrashing && mInMainLoop)
            HandleFrameTimer();
        return;
    case plat::WM_MOUSEWHEEL_: {
        int32_t notches = plat::HiWordSigned(static_cast<intptr_t>(entry.mWParam)) / 120;
        RecordDemoWheel(notches);
        mWidgetManager->MouseWheel(notches);
        return;
    }
    default:
        break;
    }

    if (entry.mMessage >= plat::WM_MOUSEMOVE_ && entry.mMessage <= plat::WM_MBUTTONDBLCLK_ && !mCrashing)
        DispatchMouseMessage(entry);
}

void ZestAppBase::DispatchKeyDown(int key, bool systemKey, bool wasDown)
{
    // A held Alt+Enter switches once: its repeats, and the press the new
    // window is told of for a key already down, belong to it too. A fresh
    // press of Enter means the switch's Enter was let go, even where its
    // release went to the window the switch replaced.
    if (key == plat::VK_RETURN_ && mModeSwitchEnterHeld) {
        if (wasDown)
            return;
        mModeSwitchEnterHeld = false;
    }
    // Alt+Enter switches between windowed and full screen where both work.
    // Where no window can be had (a screen no larger than the game, a
    // colour depth only full screen takes) it does nothing: its Enter, and
    // the release the screens act on, never reach them as a plain Enter.
    if (key == plat::VK_RETURN_ && systemKey) {
        // The keys held stay held for the screens: a recording never hears
        // of the switch, so a table cleared here would differ from the one a
        // replay builds, and a screen that passes over the keys held as it
        // came up (the level's end) would take a release the replay does
        // not. Every key let go while the windows changed is told of as let
        // go when the new window is made.
        if (CanSwitchScreenMode())
            SwitchScreenMode(!mWindowed);
        mModeSwitchEnterHeld = true;
        return;
    }
    // Ctrl+Alt+D turns the debug keys on or off in every build, release
    // included: testers use them on the shipped program. The Windows system
    // sound that marks it has no counterpart here.
    if (key == 'D' && mWidgetManager->mKeyDown[plat::VK_CONTROL_] && mWidgetManager->mKeyDown[plat::VK_MENU_])
        mDebugKeysEnabled = !mDebugKeysEnabled;
    if (mDebugKeysEnabled && OnDebugKey(key))
        return;
    RecordDemoKey(DEMO_KEY_DOWN, key);
    mWidgetManager->KeyDown(key);
}

void ZestAppBase::RememberWindowPosition()
{
    // Only a window in its normal place says where to open next time.
    plat::WindowPlacement placement;
    if (plat::GetWindowSystem().GetWindowPlacement(mHWnd, placement) &&
        (placement.showCmd == plat::SW_SHOWNORMAL_ || placement.showCmd == plat::SW_SHOW_)) {
        mPreferredX = placement.normalPosition.left;
        mPreferredY = placement.normalPosition.top;
    }
}

void ZestAppBase::ApplyWindowSizeChange(uintptr_t sizeType)
{
    bool minimized = (sizeType == plat::SIZE_MINIMIZED_);
    if (minimized != mMinimized) {
        mMinimized = minimized;
        if (minimized) {
            if (mMuteOnLostFocus)
                Mute(true);
        } else {
            if (mMuteOnLostFocus)
                Unmute(true);
            mWidgetManager->MarkAllDirty();
        }
    }
    UpdateActiveState();
    // Maximising stands for asking for the full screen.
    if (sizeType == plat::SIZE_MAXIMIZED_)
        SwitchScreenMode(false);
}

void ZestAppBase::HandleFrameTimer()
{
    uint32_t t = plat::GetTicks();
    if (t - mLastTimerTime > 500)
        mTimerResumeTime = t;
    mLastTimerTime = t;
    if (mIsOpeningURL && t - mTimerResumeTime > 5000)
        CheckUrlOpening(t);
    CheckMouseInside();
}

void ZestAppBase::CheckUrlOpening(uint32_t now)
{
    // The browser taking the focus is the only sign that the address opened;
    // still holding the focus long after means it did not.
    uint32_t elapsed = now - mOpeningURLTime;
    if (elapsed > 8000 && !mActive)
        UrlOpened(mOpeningURL);
    else if (elapsed > 12000 && mActive)
        UrlOpenFailed(mOpeningURL);
}

void ZestAppBase::DispatchMouseMessage(const QueuedMessage& entry)
{
    int x = plat::LoWordSigned(entry.mLParam);
    int y = plat::HiWordSigned(entry.mLParam);
    mWidgetManager->RemapMouse(x, y);
    mLastInputTime = mLastTimerTime;
    if (RecordDemoMouseMove(x, y))
        mWidgetManager->MouseMove(x, y);
    if (!mMouseIn) {
        RecordDemoInputEvent(DEMO_MOUSE_ENTER);
        mMouseIn = true;
        ApplyCursor();
    }

    Click click = ClickOf(entry.mMessage);
    if (click.code == 0)
        return;
    plat::WindowSystem& windows = plat::GetWindowSystem();
    RecordDemoMouseButton(click.down, click.code);
    if (click.down) {
        windows.SetCapture(entry.mWindow);
        mWidgetManager->MouseDown(x, y, click.code);
        return;
    }
    // The capture stays while any other button is still held.
    int bit = click.code == 1 ? 1 : click.code == -1 ? 2 : 4;
    if ((mWidgetManager->mDownButtons & ~bit) == 0)
        windows.ReleaseCapture();
    mWidgetManager->MouseUp(x, y, click.code);
}

void ZestAppBase::UpdateActiveState()
{
    bool has = mActive && !mMinimized;
    if (has == mHasFocus)
        return;
    mHasFocus = has;
    if (has) {
        if (mMuteOnLostFocus)
            Unmute(true);
        mWidgetManager->GotFocus();
        OnAppActivated();
    } else {
        // Keys are released elsewhere now.
        mModeSwitchEnterHeld = false;
        if (mMuteOnLostFocus)
            Mute(true);
        mWidgetManager->LostFocus();
        OnAppDeactivated();
        plat::GetWindowSystem().ReleaseCapture();
        mWidgetManager->CancelMousePress();
    }
}

void ZestAppBase::CreateMainWindow()
{
    plat::WindowSystem& windows = plat::GetWindowSystem();
    // Only compared, never followed, once it is gone.
    const plat::WindowHandle replaced = mHWnd;
    if (mHWnd != nullptr) {
        windows.SetUserData(mHWnd, nullptr);
        mHWnd = nullptr;
        windows.DestroyWindow(replaced);
        mWidgetManager->mImage = nullptr;
    }

    plat::WindowDesc desc;
    desc.className = "MainWindow";
    desc.title = mTitle;
    if (mPlayingDemo || mWindowed) {
        desc.style = plat::WS_POPUP_ | plat::WS_CLIPCHILDREN_ | plat::WS_CAPTION_ | plat::WS_SYSMENU_ |
                     plat::WS_MINIMIZEBOX_;
        if (mEnableMaximizeButton)
            desc.style |= plat::WS_MAXIMIZEBOX_;
        plat::RectI outer = windows.AdjustWindowRect(plat::RectI{0, 0, mWidth, mHeight}, desc.style);
        int w = outer.right - outer.left;
        int h = outer.bottom - outer.top;
        plat::RectI work = windows.GetWorkArea();
        int x = 64;
        int y = 64;
        if (mPreferredX != -1) {
            x = mPreferredX;
            y = mPreferredY;
            if (x < work.left + 4)
                x = work.left + 4;
            if (y < work.top + 4)
                y = work.top + 4;
            if (x + w >= work.right - 4)
                x = work.right - w - 4;
            if (y + h >= work.bottom - 4)
                y = work.bottom - h - 4;
        }
        desc.x = x;
        desc.y = y;
        desc.width = w;
        desc.height = h;
        mHWnd = windows.CreateWindow(desc);
        if (mPreferredX == -1) {
            int cx = work.left + (work.right - work.left - w) / 2;
            int cy = work.top + static_cast<int>(0.382 * (work.bottom - work.top - h));
            windows.MoveWindow(mHWnd, cx, cy);
        }
        mIsWindowed = true;
    } else {
        desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
        desc.exStyle = plat::WS_EX_TOPMOST_;
        desc.width = mWidth;
        desc.height = mHeight;
        mHWnd = windows.CreateWindow(desc);
        mIsWindowed = false;
    }
    windows.SetUserData(mHWnd, this);
    // A close of the window this one replaces still waits in the queue (a
    // request to end that came with the key of a mode switch before it):
    // it closes the game's window all the same.
    if (replaced != nullptr) {
        for (QueuedMessage& m : mDeferredMessages) {
            if (m.mMessage == plat::WM_CLOSE_ && m.mWindow == replaced)
                m.mWindow = mHWnd;
        }
    }

    // Where the mouse rests when the screensaver starts, once per process:
    // moves are counted from here.
    if (mIsScreenSaver && !mScreensaverCursorKnown) {
        mScreensaverCursorKnown = true;
        windows.GetCursorPos(mScreensaverCursor);
    }

    if (mDDInterface == nullptr) {
        mDDInterface = new DDInterface(this);
        bool stored = false;
        if (ReadRegBool("Is3D", stored)) {
            if (mAutoEnable3D) {
                mAutoEnable3D = false;
                mTest3D = true;
            }
            if (stored)
                mTest3D = true;
            mDDInterface->mIs3D = stored;
        }
    }

    int result = InitDisplay();
    if (Display3DTestMeasuredNow())
        DeleteRegValue("Is3D");

    if (mIsWindowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
        if (mTriedColorDepthFallback) {
            ShowError(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            RestoreDisplayAndExit(1);
        }
        mForceFullscreen = true;
        SwitchScreenMode(false);
        return;
    }
    if (!mIsWindowed &&
        (result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
        mTriedColorDepthFallback = true;
        SwitchScreenMode(true);
    } else if (result != 0) {
        if (result != DDInterface::RESULT_3D_FAIL && !mDDInterface->mIs3D) {
            ShowError(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                      DDInterface::ResultToString(result) + " " + mDDInterface->mErrorString);
            RestoreDisplayAndExit(1);
        }
        Set3DAcceleration(false, true);
        return;
    }

    // A window made in place of another (a mode switch) takes over its
    // activation: it gets the keyboard only once shown, from the window
    // manager or the server in their own time, and their word of it (or of
    // the player leaving) comes as queued activation messages, which a demo
    // records. Asked at once, the new window is not active yet; taking that
    // for the player leaving let go of every key held through the switch,
    // and paused the game, where no recording heard of it.
    bool wasActive = mActive;
    if (replaced == nullptr)
        mActive = (windows.GetActiveWindow() == mHWnd);
    mMinimizedBySize = false;
    if (mMinimized) {
        if (mMuteOnLostFocus)
            Unmute(true);
        mMinimized = false;
        UpdateActiveState();
    }
    if (mActive != wasActive)
        UpdateActiveState();

    ReapplyImageOptions();
    mWidgetManager->mImage = GetWidgetScreenImage();
    mWidgetManager->MarkAllDirty();

    windows.SetTimer(mHWnd, 100, static_cast<uint32_t>(mFrameTime));
}

int ZestAppBase::InitDisplay()
{
    PreDisplayInit();
    ReleaseNativeImageData();
    int result = mDDInterface->Init(mHWnd, mIsWindowed);
    RecordDisplayMode();
    if (result != 0)
        return result;
    // A display that shows the draw buffer scaled (pillar-boxed on a screen
    // wider than the game) shows all of it in the presentation rectangle:
    // the pointer there maps onto the whole buffer, and nothing is drawn
    // off its middle as it would be in a larger screen of the display's size.
    if (mDDInterface->mIsAspectCorrected)
        mScreenBounds = Rect(0, 0, mDDInterface->mDrawWidth, mDDInterface->mDrawHeight);
    else
        mScreenBounds = Rect((mWidth - mDDInterface->mDisplayWidth) / 2, (mHeight - mDDInterface->mDisplayHeight) / 2,
                             mDDInterface->mDisplayWidth, mDDInterface->mDisplayHeight);
    mWidgetManager->Resize(mDDInterface->mPresentationRect, mScreenBounds);
    PostDisplayInit();
    return 0;
}

void ZestAppBase::Set3DAcceleration(bool is3D, bool reinitialise)
{
    if (mDDInterface == nullptr || mDDInterface->mIs3D == is3D)
        return;
    mChanged3DThisRun = true;
    mDDInterface->mIs3D = is3D;
    if (!reinitialise)
        return;
    int result = InitDisplay();
    if (result != 0) {
        if (is3D) {
            Set3DAcceleration(false, reinitialise);
            return;
        }
        ShowError(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                  DDInterface::ResultToString(result) + " " + mDDInterface->mErrorString);
        RestoreDisplayAndExit(1);
    }
    ReapplyImageOptions();
    mWidgetManager->mImage = GetWidgetScreenImage();
    mWidgetManager->MarkAllDirty();
}

bool ZestAppBase::Is3DAccelerated() const
{
    return mDDInterface != nullptr && mDDInterface->mIs3D;
}

// The verdict of the display's start-up 3-D test (on the device it kept
// after a hardware device was refused): none before the test ran.
bool ZestAppBase::Is3DSupported() const
{
    return mDDInterface != nullptr && mDDInterface->mD3DTestRan && mDDInterface->mD3DFailureReason.empty();
}

bool ZestAppBase::Is3DRecommended() const
{
    return Is3DSupported() && mDDInterface->mD3DWarning.empty();
}

bool ZestAppBase::Display3DTestMeasuredNow() const
{
    return mDDInterface != nullptr && mDDInterface->mD3DTestRan && mDDInterface->mD3DResultIsNew;
}

// A scene was refused its render target and no present has failed since.
bool ZestAppBase::Display3DSceneFailed() const
{
    return D3DRenderTargetFailed;
}

void ZestAppBase::RecordDisplayMode()
{
    mRefreshRate = mDDInterface->mRefreshRate;
    if (DemoAddition add(*this); add && mRecordingDemo) {
        RecordDemoCommand(DEMO_DISPLAY_MODE);
        mDemoBuffer.PutBool(mWindowed);
        mDemoBuffer.PutByte(static_cast<uint8_t>(mRefreshRate));
    }
}

// A run that ends on a request from outside (a signal, the session ending)
// asks neither question: nobody is there to answer, and a Yes/No box has no
// close answer to take in the player's place. Each question's setting then
// stays as it was before the question: with none stored, none (the 3-D the
// run switched on goes unconfirmed, as before it was asked about); after a
// scene failed, the run's own 3-D, stored just before the question.
void ZestAppBase::Confirm3DChoice()
{
    if (!mChanged3DThisRun || mDDInterface == nullptr)
        return;
    std::string caption = mCaptionPrefix + " " +
                          GetString("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    bool stored = false;
    bool hasChoice = ReadRegBool("Is3D", stored);
    if (!hasChoice && !Is3DRecommended()) {
        if (mDDInterface->mIs3D) {
            if (plat::QuitRequested())
                return;
            int answer = plat::ShowMessageBox(
                GetString("HARDWARE_ACCEL_SWITCHED_ON",
                          "Hardware Acceleration was switched on during this session.\r\nIf this resulted in "
                          "slower performance, it should be switched off.\r\nWould you like to keep Hardware "
                          "Acceleration switched on?"),
                caption, plat::kMbYesNo | plat::kMbIconQuestion);
            mDDInterface->mIs3D = (answer == plat::kIdYes);
            if (answer == plat::kIdYes)
                WriteRegBool("Is3D", true);
            return;
        }
    } else {
        WriteRegBool("Is3D", mDDInterface->mIs3D);
    }

    if (Display3DSceneFailed() && !mIsScreenSaver && !plat::QuitRequested()) {
        int answer = plat::ShowMessageBox(
            GetString("HARDWARE_ACCEL_NOT_WORKING",
                      "Hardware Acceleration may not have been working correctly during this session.\r\nIf you "
                      "noticed graphics problems, you may want to turn off Hardware Acceleration.\r\nWould you "
                      "like to keep Hardware Acceleration switched on?"),
            caption, plat::kMbYesNo | plat::kMbIconQuestion);
        if (answer == plat::kIdNo)
            WriteRegBool("Is3D", false);
    }
}

void ZestAppBase::SwitchScreenMode(bool windowed, bool is3D, bool force)
{
    if (mForceFullscreen)
        windowed = false;
    if (windowed == mIsWindowed && !force) {
        Set3DAcceleration(is3D, true);
        return;
    }
    Set3DAcceleration(is3D, false);
    mWindowed = windowed;
    CreateMainWindow();
    plat::WindowSystem& windows = plat::GetWindowSystem();
    if (mHWnd != nullptr) {
        if (mIsOpeningURL) {
            windows.ShowWindow(mHWnd, plat::SW_SHOW_);
        } else {
            windows.ShowWindow(mHWnd, plat::SW_SHOWNORMAL_);
            windows.SetForegroundWindow(mHWnd);
        }
    }
    if (mSoundManager != nullptr)
        mSoundManager->SetCooperativeWindow(mHWnd, mIsWindowed);
}

void ZestAppBase::SwitchScreenMode(bool windowed)
{
    SwitchScreenMode(windowed, Is3DAccelerated(), false);
}

void ZestAppBase::SwitchScreenMode()
{
    SwitchScreenMode(mWindowed, Is3DAccelerated(), true);
}

void ZestAppBase::UrlOpenFailed(const std::string& url)
{
    (void)url;
    mIsOpeningURL = false;
}

void ZestAppBase::UrlOpened(const std::string& url)
{
    (void)url;
    mIsOpeningURL = false;
    if (mShutdownOnURLOpen)
        Shutdown();
}

} // namespace Zest
