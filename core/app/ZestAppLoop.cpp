// The frame loop: fixed 10 ms updates, draws between them, sleeps for the
// rest of a step, and deletes queued objects once their loop level is left.
#include <cmath>

#include "base/DebugPrint.h"
#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "media/sound/MusicInterface.h"
#include "platform/system/Clock.h"
#include "platform/system/Thread.h"

namespace Zest {

namespace {
// Real time that may pile up before updates give up catching it.
constexpr double kMaxAccumulatedMs = 200.0;
}

void ZestAppBase::Start()
{
    if (mShutdown)
        return;

    // Every check that may end the start is behind, the application's own
    // (its data's first reads, its main window) included: the recording
    // begins, and from here every end of the run keeps it.
    if (mRecordingDemo)
        BeginDemoRecording();

    StartCursorThread();
    if (mAutoStartLoadingThread)
        StartLoadingThread();

    plat::WindowSystem& windows = plat::GetWindowSystem();
    if (mHWnd != nullptr) {
        windows.ShowWindow(mHWnd, plat::SW_SHOW_);
        windows.SetFocus(mHWnd);
    }

    uint32_t t0 = plat::GetTicks();
    mInMainLoop = true;
    mLastInputTime = t0;
    mLastTimerTime = t0;

    MainLoop();
    ProcessDeferredDeletes();
    mInMainLoop = false;
    WaitForLoadingThread();

    uint32_t elapsed = plat::GetTicks() - t0;
    DebugPrintf("Seconds       = %g\r\n", elapsed / 1000.0);
    DebugPrintf("Sleep Count   = %d\r\n", mSleepCount);
    DebugPrintf("Update Count  = %d\r\n", mUpdateCount);
    DebugPrintf("Draw Count    = %d\r\n", mDrawCount);
    DebugPrintf("Draw Time     = %d\r\n", mDrawTime);
    DebugPrintf("Screen Blt    = %d\r\n", mScreenBltTime);
    if (mDrawTime + mScreenBltTime > 0)
        DebugPrintf("Avg FPS       = %d\r\n", mDrawCount * 1000 / (mScreenBltTime + mDrawTime));

    PreTerminate();
    SaveSettings();
}

void ZestAppBase::MainLoop()
{
    while (!mShutdown) {
        mExitToTop = false;
        RunUntilUpdated();
    }
}

bool ZestAppBase::RunUntilUpdated()
{
    for (;;) {
        bool updated = false;
        if (!RunLoopStep(&updated))
            return false;
        if (updated)
            return true;
    }
}

bool ZestAppBase::RunLoopStep(bool* updated)
{
    if (updated != nullptr)
        *updated = false;
    if (mExitToTop)
        return false;

    // A loop run without Start (a tool's, a test's own) is past the start
    // as well; so is the run of a program that set its recording itself
    // once the loop had begun.
    if (mRecordingDemo && !mDemoRecordingBegun)
        BeginDemoRecording();
    if (mLoopState == LOOP_DONE)
        mLoopState = LOOP_PUMP;
    ++mLoopDepth;

    if (mLoopState == LOOP_PUMP) {
        plat::WindowSystem& windows = plat::GetWindowSystem();
        // A box another thread waits for (the loading thread's error) is
        // shown here: windows and their events are this thread's.
        plat::ServeMainThreadCalls();
        plat::Message msg;
        while (!mShutdown && windows.PeekMessage(msg))
            WindowProc(msg.window, msg.message, msg.wParam, msg.lParam);
        PlayDemoStep();
        if (!ProcessDeferredMessages())
            mLoopState = LOOP_UPDATE_OR_DRAW;
    } else if (mStepMode == 0) {
        int32_t before = mUpdateCount;
        RunTimedFrame(true);
        if (updated != nullptr)
            *updated = (mUpdateCount != before);
    } else if (mStepMode == 2) {
        plat::SleepMs(static_cast<uint32_t>(mFrameTime));
        --mLoopDepth;
        mLoopState = LOOP_DONE;
        return true;
    } else if (mStepMode == 1) {
        mStepMode = 2;
        UpdateOnce();
        UpdateFraction(1.0);
        DrawFrame();
    }

    --mLoopDepth;
    return true;
}

bool ZestAppBase::RunTimedFrame(bool allowSleep)
{
    if (mShutdownFromOtherThread)
        Shutdown();

    double period = mFrameTime / mUpdateMultiplier;
    const double fraction = 1.0;

    if (FastForwardDemo())
        return true;

    uint32_t now = 0;
    uint32_t slept = 0;
    bool timed = !(mPaused || mUpdateMultiplier <= 0);
    if (!timed) {
        // Stopped: nothing to update or draw, but messages (the key that
        // ends a pause among them) are still pumped, a frame time apart.
        // A playback whose data has run out ends here as a playing one does
        // at the update it can no longer run, a demo without a recorded
        // close included: nothing is left that could move it on.
        if (mPlayingDemo && !PeekDemoEvent() && !mDemoStopped)
            EndDemoAtDataEnd();
        mLoopState = LOOP_DONE;
        if (allowSleep)
            plat::SleepMs(static_cast<uint32_t>(mFrameTime));
    }
    if (timed) {
        now = plat::GetTicks();
        UpdateTimeAccumulator();

        bool draw = false;
        switch (mLoopState) {
        case LOOP_UPDATE_OR_DRAW: {
            ++mUpdatesSinceDraw;
            int32_t cap = static_cast<int32_t>(std::ceil(mUpdateMultiplier * 10));
            if (mUpdatesSinceDraw >= cap && mLoadingThreadHandled) {
                draw = true;
            } else if (mTimeAccumulator < period) {
                draw = true;
            } else {
                // An update the playback holds (for the recorded end of
                // loading, or an event another reader takes) ends the step,
                // drawn, so the next one pumps: the window's messages and a
                // request to end come in whatever the playback waits on, and
                // an event nobody asks for is found out. The drawing cap
                // alone would never come while loading is not handled.
                if (UpdateOnce())
                    mLoopState = LOOP_FINISH_STEP;
                else if (mPlayingDemo)
                    draw = true;
                mUpdatedSinceDraw = true;
            }
            break;
        }
        case LOOP_FINISH_STEP:
            mLoopState = LOOP_DONE;
            ProcessDeferredDeletes();
            UpdateFraction(fraction);
            ProcessDeferredDeletes();
            mTimeAccumulator -= period;
            break;
        default:
            draw = true;
            break;
        }

        if (draw) {
            mLoopState = LOOP_DONE;
            mUpdatesSinceDraw = 0;
            if (mUpdatedSinceDraw) {
                DrawFrame();
            } else {
                int32_t ms = static_cast<int32_t>(period - mTimeAccumulator);
                if (ms >= 1) {
                    if (!allowSleep)
                        return false;
                    ++mSleepCount;
                    plat::SleepMs(static_cast<uint32_t>(ms));
                    slept = static_cast<uint32_t>(ms);
                }
            }
        }
    }

    // While the loading thread works, the main thread rests twice as long as
    // it just worked, so the loading thread gets the processor.
    if (mYieldMainThread) {
        int32_t worked = static_cast<int32_t>(plat::GetTicks() - slept - now);
        int32_t rest = worked * 2 - static_cast<int32_t>(slept);
        if (rest > 250)
            rest = 250;
        if (rest >= 0) {
            if (!allowSleep)
                return false;
            plat::SleepMs(static_cast<uint32_t>(rest));
        }
    }

    ProcessDeferredDeletes();
    return true;
}

void ZestAppBase::UpdateTimeAccumulator()
{
    uint32_t t = plat::GetTicks();
    if (mAccumulatorStamp == 0) {
        mAccumulatorStamp = t;
        return;
    }
    double total = static_cast<double>(t - mAccumulatorStamp) + mTimeAccumulator;
    mTimeAccumulator = total < kMaxAccumulatedMs ? total : kMaxAccumulatedMs;
    mAccumulatorStamp = t;
}

void ZestAppBase::ResetTimeAccumulator()
{
    mTimeAccumulator = 0.0;
    mAccumulatorStamp = plat::GetTicks();
}

bool ZestAppBase::UpdateOnce()
{
    if (mIdlePause)
        return false;

    if (mPlayingDemo) {
        if (PlaybackHoldsUpdate())
            return false;
    } else if (mLoadingThreadCompleted && !mLoadingThreadHandled) {
        plat::SetCurrentThreadPriority(plat::ThreadPriority::Normal);
        OnLoadingDone();
        mLoadingThreadHandled = true;
        mYieldMainThread = false;
        if (DemoAddition add(*this); add && mRecordingDemo)
            RecordDemoCommand(DEMO_LOADING_COMPLETE);
    }

    UpdateWidgets();
    return true;
}

void ZestAppBase::UpdateWidgets()
{
    ++mUpdateCount;
    mDemoUpdatesSeen.store(mUpdateCount, std::memory_order_relaxed);
    if (!mMinimized && mWidgetManager != nullptr)
        mWidgetManager->UpdateFrame();
    if (mMusicInterface != nullptr)
        mMusicInterface->Update();
    CleanupSharedImages();
}

void ZestAppBase::UpdateFraction(double fraction)
{
    (void)fraction;
}

bool ZestAppBase::DrawFrame()
{
    if (mRedrawFailing) {
        Redraw(nullptr);
        mUpdatedSinceDraw = false;
        return false;
    }

    if (mShowFPS)
        PrepareDebugOverlay();

    uint32_t start = plat::GetTicks();
    if (start - mLastIdleCheck >= 1000) {
        mLastIdleCheck = start;
        RunIdleCheck(start);
    }

    if (!mIdlePause && mWidgetManager != nullptr) {
        // While the loading thread works, presents are spaced out
        // (mNextPresentTime, below). A frame drawn before then, even taking
        // as long as the last one did, would be drawn over unseen: it is
        // left undrawn, its widgets stay dirty, and the frame that is
        // presented draws them. The loading thread gets that time.
        if (static_cast<int32_t>(start + mLastDrawWork - mNextPresentTime) < 0) {
            mUpdatedSinceDraw = false;
            return false;
        }
        mIsDrawing = true;
        bool drew = mWidgetManager->DrawScreen();
        mIsDrawing = false;
        uint32_t now = plat::GetTicks();
        mLastDrawWork = now - start;
        bool due = drew || now - mLastPresentTime >= 1000 || mForcePresent;
        if (due && static_cast<int32_t>(now - mNextPresentTime) >= 0) {
            ++mDrawCount;
            mDrawTime += static_cast<int32_t>(now - start);

            if (mShowFPS) {
                // Over the finished frame, so it goes out with it.
                DrawDebugOverlay(mWidgetManager->mImage);
            }

            if (mWaitForVSync && mIsWindowed && mDDInterface != nullptr) {
                uint32_t since = plat::GetTicks() - mLastPresentTime;
                uint32_t refresh = static_cast<uint32_t>(mDDInterface->mMillisecondsPerRefresh);
                if (since < refresh)
                    plat::SleepMs(refresh - since);
            }

            mLastPresentTime = plat::GetTicks();
            Redraw(nullptr);
            UpdateTimeAccumulator();
            uint32_t end = plat::GetTicks();
            mScreenBltTime = static_cast<int32_t>(end - mLastPresentTime);

            if (mLoadingThreadStarted && !mLoadingThreadCompleted) {
                uint32_t work = end - start;
                mNextPresentTime += (work > 15 ? work : 15) + 35;
                if (static_cast<int32_t>(mNextPresentTime - end) <= 0)
                    mNextPresentTime = end;
            } else {
                mNextPresentTime = end;
            }
            mUpdatedSinceDraw = false;
            mForcePresent = false;
            return true;
        }
    }

    mUpdatedSinceDraw = false;
    return false;
}

void ZestAppBase::RunIdleCheck(uint32_t now)
{
    // The idle pause follows the system screensaver's timeout in windowed
    // mode. No desktop here reports a screensaver to us, so it never starts;
    // the check keeps its shape so a pause in progress still ends.
    if (mIsScreenSaver || !mIsWindowed)
        return;
    if (now - mLastScreensaverQuery > 10000) {
        mLastScreensaverQuery = now;
        mSystemScreensaverActive = false;
        mIdleLimit = 1000;
        if (!mSystemScreensaverActive)
            mIdlePause = false;
    }
    if (static_cast<int32_t>(mLastInputTime - now) > 0)
        mLastInputTime = now;
    if (!mSystemScreensaverActive)
        return;
    if (mIdlePause) {
        if (now - mLastInputTime < mIdleLimit) {
            mIdlePause = false;
            if (mWidgetManager != nullptr)
                mWidgetManager->MarkAllDirty();
        }
    } else if (now - mLastInputTime > mIdleLimit) {
        mIdlePause = true;
    }
}

void ZestAppBase::Redraw(const Rect* dirty)
{
    if (mIsDrawing || mShutdown || mIdlePause)
        return;
    if (mDDInterface != nullptr && mDDInterface->Redraw(dirty)) {
        if (mRedrawFailing) {
            mRedrawFailing = false;
            mLastRestoreAttempt = 0;
        }
        return;
    }

    mRedrawFailing = true;
    D3DRenderTargetFailed = false;
    plat::WindowSystem& windows = plat::GetWindowSystem();
    uint32_t now = plat::GetTicks();
    bool tryNow = mActive || (now - mLastRestoreAttempt > 1000 && mIsWindowed);
    plat::WindowPlacement placement;
    bool minimisedPlacement = mHWnd != nullptr && windows.GetWindowPlacement(mHWnd, placement) &&
                              placement.showCmd == plat::SW_SHOWMINIMIZED_;
    if (!tryNow || minimisedPlacement || mMinimized)
        return;

    mLastRestoreAttempt = now;
    if (mWidgetManager != nullptr)
        mWidgetManager->mImage = nullptr;

    if ((mWidth >= windows.GetSystemMetric(plat::SM_CXFULLSCREEN_) ||
         mHeight >= windows.GetSystemMetric(plat::SM_CYFULLSCREEN_)) &&
        mWindowed) {
        if (mTriedColorDepthFallback) {
            ShowError(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            Shutdown();
        } else {
            mForceFullscreen = true;
            mWindowed = false;
            CreateMainWindow();
        }
        return;
    }

    int result = InitDisplay();
    if (mIsWindowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
        if (mActive) {
            mWindowed = false;
            CreateMainWindow();
            mForceFullscreen = true;
        }
        return;
    }
    if (result == DDInterface::RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
        return;
    }
    if (result != 0)
        return;

    ReapplyImageOptions();
    if (mWidgetManager != nullptr) {
        mWidgetManager->mImage = GetWidgetScreenImage();
        mWidgetManager->MarkAllDirty();
    }
}

void ZestAppBase::QueueDeferredDelete(std::function<void()> destroy)
{
    DeferredDelete entry;
    entry.mDepth = mLoopDepth;
    entry.mDestroy = std::move(destroy);
    mDeferredDeletes.push_back(std::move(entry));
}

void ZestAppBase::ProcessDeferredDeletes()
{
    auto it = mDeferredDeletes.begin();
    while (it != mDeferredDeletes.end()) {
        if (it->mDepth < mLoopDepth) {
            ++it;
            continue;
        }
        // Take the entry out first: a destructor may queue further deletes.
        std::function<void()> destroy = std::move(it->mDestroy);
        it = mDeferredDeletes.erase(it);
        destroy();
    }
}

} // namespace Zest
