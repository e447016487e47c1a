// The main window, the display start in it, and the window procedure that
// queues input so it reaches the game only between fixed updates.
#include "core/Common.h"
#include "core/WidgetManager.h"
#include "core/ZestAppBase.h"
#include "display/DDInterface.h"
#include "platform/Clock.h"

namespace Zest {

namespace {

// Tells which messages wait in mDeferredMessages. Mouse moves and buttons are matched as one range
// of message numbers; the wheel message lies just above that range and so is listed by name.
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

} // namespace

// The user data is null while a window is being created and again once CreateMainWindow has
// detached it, so messages sent at those times end here with 0.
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
    switch (message) {
    case plat::WM_DESTROY_:
        DebugPrintf("DESTROYED HWND: %p\r\n", static_cast<void*>(window));
        return 0;
    case plat::WM_ENABLE_:
        mWindowDisabled = (wParam == 0);
        return 0;
    case plat::WM_PAINT_:
        // Painting is not queued; it happens at once, but only while the main loop runs, so a
        // paint during start-up or a crash is ignored.
        if (mInitialized && !mCrashing && mInMainLoop)
            Redraw(nullptr);
        return 0;
    case plat::WM_ENDSESSION_:
        Shutdown();
        return 0;
    default:
        break;
    }

    if (IsQueuedMessage(message)) {
        // The flag changes on arrival, while its consequences (sound, focus, callbacks) wait for
        // UpdateActiveState when the message is taken from the queue. During playback the real
        // activation is ignored.
        if (message == plat::WM_ACTIVATEAPP_ && !mPlayingDemo && window == mHWnd)
            mActive = (wParam != 0);
        // With mNoDefer set, a queueable message is dropped here, after mActive has been updated.
        if (mNoDefer)
            return 0;

        if (message == plat::WM_KEYDOWN_ || message == plat::WM_SYSKEYDOWN_ || message == plat::WM_KEYUP_ ||
            message == plat::WM_SYSKEYUP_) {
            bool down = (message == plat::WM_KEYDOWN_ || message == plat::WM_SYSKEYDOWN_);
            // 17 and 18 are the virtual key codes of Ctrl and Alt. They are tracked before the
            // preview call so that it sees the state including this very key.
            if (wParam == 17)
                mCtrlDown = down;
            else if (wParam == 18)
                mAltDown = down;
            // A key press the preview consumes is never queued, though its release still is.
            if (down && PreviewKeyDown(static_cast<int>(wParam), mCtrlDown, mAltDown))
                return 0;
        }

        bool queue = true;
        if (!mDeferredMessages.empty()) {
            uint32_t newest = mDeferredMessages.back().mMessage;
            // Once a close request is the newest entry, nothing is queued behind it until it is
            // taken. Timer messages merge only when adjacent: timer, key, timer keeps all three.
            if (newest == plat::WM_CLOSE_)
                queue = false;
            else if (newest == plat::WM_TIMER_ && message == plat::WM_TIMER_)
                queue = false;
        }
        // These two count as the same event, and the whole queue is searched, so at most one of
        // them is pending.
        if (queue && (message == plat::WM_SYSCOLORCHANGE_ || message == plat::WM_DISPLAYCHANGE_)) {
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

        // Runs on arrival even if the message was not queued; mMinimized follows later in
        // ProcessDeferredMessages.
        if (message == plat::WM_SIZE_)
            mMinimizedBySize = (wParam == plat::SIZE_MINIMIZED_);
        if (message == plat::WM_CLOSE_)
            OnCloseRequest();
        return 0;
    }

    // The zero test keeps message 0 from matching while no notify message has been set.
    if (message == mNotifyMessage && mNotifyMessage != 0 && window == mHWnd) {
        OnNotifyMessage(wParam, lParam);
        return 0;
    }
    return 0;
}

// Handles one message per call and returns true while more wait, counting those queued during the
// handling.
bool ZestAppBase::ProcessDeferredMessages()
{
    if (mDeferredMessages.empty())
        return false;
    // Copied and removed before it is handled, because handling may add to the queue.
    QueuedMessage entry = mDeferredMessages.front();
    mDeferredMessages.pop_front();

    if (mRecordingDemo && !mShutdown) {
        // The 0 bit marks the long form, so ReadDemoEventHeader then reads a 5-bit command. This
        // must be written before the Shutdown call further down.
        if (entry.mMessage == plat::WM_CLOSE_ && (entry.mWindow == mHWnd || entry.mWindow == mInvisHWnd)) {
            WriteDemoEventHeader();
            mDemoBuffer.PutBits(0, 1);
            mDemoBuffer.PutBits(DEMO_CLOSE, 5);
        }
    }

    // Playback ignores the real window's moves, sizes, activation and timers; only a close still
    // takes effect below.
    if (!mPlayingDemo) {
        switch (entry.mMessage) {
        case plat::WM_MOVE_:
            if (entry.mWindow == mHWnd && mIsWindowed) {
                plat::WindowPlacement placement;
                // Only a normally shown window updates the preferred position, which
                // CreateMainWindow uses when it builds the next window.
                if (plat::GetWindowSystem().GetWindowPlacement(mHWnd, placement) &&
                    (placement.showCmd == plat::SW_SHOWNORMAL_ || placement.showCmd == plat::SW_SHOW_)) {
                    mPreferredX = placement.normalPosition.left;
                    mPreferredY = placement.normalPosition.top;
                }
            }
            break;
        case plat::WM_SIZE_:
            if (entry.mWindow == mHWnd && !mShutdown) {
                bool minimized = (entry.mWParam == plat::SIZE_MINIMIZED_);
                // Acting only on a change keeps repeated size messages from muting or unmuting
                // again.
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
            }
            break;
        case plat::WM_ACTIVATEAPP_:
            if (entry.mWindow == mHWnd && !mCrashing && !mShutdown) {
                UpdateActiveState();
                if (mActive && !mIsWindowed)
                    mWidgetManager->MarkAllDirty();
            }
            break;
        case plat::WM_TIMER_:
            if (!mCrashing && mInMainLoop) {
                uint32_t t = plat::GetTicks();
                // The unsigned difference stays right when the tick counter wraps. With the last
                // timer at 1000, one at 1500 changes nothing, while one at 1600 sets
                // mTimerResumeTime to 1600.
                if (t - mLastTimerTime > 500)
                    mTimerResumeTime = t;
                mLastTimerTime = t;
            }
            break;
        default:
            break;
        }
    }

    if (entry.mMessage == plat::WM_CLOSE_ && (entry.mWindow == mHWnd || entry.mWindow == mInvisHWnd)) {
        mDemoStopped = true;
        Shutdown();
    }
    return !mDeferredMessages.empty();
}

// The application has focus only when it is active and not minimized. Callers update those two
// flags first; calling again without a change does nothing, so the callbacks run once per
// transition.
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
        if (mMuteOnLostFocus)
            Mute(true);
        mWidgetManager->LostFocus();
        OnAppDeactivated();
        // A button held while focus goes may be released over another window, so the capture and
        // the pressed state are both given up here.
        plat::GetWindowSystem().ReleaseCapture();
        mWidgetManager->CancelMousePress();
    }
}

// Builds the main window or replaces an existing one, then starts the display in it. The display
// object is created once and kept across rebuilds.
void ZestAppBase::CreateMainWindow()
{
    plat::WindowSystem& windows = plat::GetWindowSystem();
    if (mHWnd != nullptr) {
        // Detached before destruction so that the old window's last messages do not reach this
        // object.
        windows.SetUserData(mHWnd, nullptr);
        plat::WindowHandle old = mHWnd;
        mHWnd = nullptr;
        windows.DestroyWindow(old);
        mWidgetManager->mImage = nullptr;
    }

    plat::WindowDesc desc;
    desc.className = "MainWindow";
    desc.title = mTitle;
    // A demo always plays in a window, whatever mWindowed says.
    if (mPlayingDemo || mWindowed) {
        desc.style = plat::WS_POPUP_ | plat::WS_CLIPCHILDREN_ | plat::WS_CAPTION_ | plat::WS_SYSMENU_ |
                     plat::WS_MINIMIZEBOX_;
        if (mEnableMaximizeButton)
            desc.style |= plat::WS_MAXIMIZEBOX_;
        // The game size is the client area; the frame and caption are added around it.
        plat::RectI outer = windows.AdjustWindowRect(plat::RectI{0, 0, mWidth, mHeight}, desc.style);
        int w = outer.right - outer.left;
        int h = outer.bottom - outer.top;
        plat::RectI work = windows.GetWorkArea();
        int x = 64;
        int y = 64;
        // -1 means no preferred position. Otherwise the window is kept 4 pixels inside the work
        // area: with a right edge of 1024, a width of 806 and a wish of 300, x becomes 1024 - 806
        // - 4 = 214. The right and bottom limits are applied last, so they win for an oversized
        // window.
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
            // Centred across, but above the middle: 134 spare rows put the top at 51 rows below
            // the work area's top.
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
    // Attached only after creation, so activation messages sent during it are missed; the active
    // state is therefore asked for below.
    windows.SetUserData(mHWnd, this);

    if (mDDInterface == nullptr)
        mDDInterface = new DDInterface(this);

    int result = InitDisplay();
    if (result != 0) {
        ShowError(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                  DDInterface::ResultToString(result) + " " + mDDInterface->mErrorString);
        RestoreDisplayAndExit(1);
    }

    bool wasActive = mActive;
    mActive = (windows.GetActiveWindow() == mHWnd);
    mMinimizedBySize = false;
    // The new window does not start minimized, so the mute made on minimizing is undone here.
    if (mMinimized) {
        if (mMuteOnLostFocus)
            Unmute(true);
        mMinimized = false;
        UpdateActiveState();
    }
    if (mActive != wasActive)
        UpdateActiveState();

    ReapplyImageOptions();
    // Fetched again after every display start. It may be null; GetWidgetScreenImage then supplies
    // a software image.
    mWidgetManager->mImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();

    // These timer messages feed the gap check in ProcessDeferredMessages.
    windows.SetTimer(mHWnd, 100, static_cast<uint32_t>(mFrameTime));
}

// Starts or restarts the display in the current window and returns 0 on success. Native image data
// is released before Init, and callers reapply the image options afterwards. On failure the screen
// bounds and mouse mapping keep their earlier values and PostDisplayInit is not called.
int ZestAppBase::InitDisplay()
{
    PreDisplayInit();
    ReleaseNativeImageData();
    int result = mDDInterface->Init(mHWnd, mIsWindowed);
    mRefreshRate = mDDInterface->mRefreshRate;
    if (result != 0)
        return result;
    // Centres the display area within the game area; it is also the destination for mouse
    // positions.
    mScreenBounds = Rect((mWidth - mDDInterface->mDisplayWidth) / 2, (mHeight - mDDInterface->mDisplayHeight) / 2,
                         mDDInterface->mDisplayWidth, mDDInterface->mDisplayHeight);
    mWidgetManager->Resize(mDDInterface->mPresentationRect, mScreenBounds);
    PostDisplayInit();
    return 0;
}

// Without reinitialise only the flag changes, and the display picks it up at its next Init.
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
            // Falls back to 2D once: mIs3D is already true, so the nested call passes the early
            // return, and a second failure ends in the error below.
            Set3DAcceleration(false, reinitialise);
            return;
        }
        ShowError(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                  DDInterface::ResultToString(result) + " " + mDDInterface->mErrorString);
        RestoreDisplayAndExit(1);
    }
    ReapplyImageOptions();
    mWidgetManager->mImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

// False as well before the display object exists.
bool ZestAppBase::Is3DAccelerated() const
{
    return mDDInterface != nullptr && mDDInterface->mIs3D;
}

} // namespace Zest
