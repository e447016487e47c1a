// What playback does in the frame loop: updates wait for the recorded end of
// loading and for the events of their update, and a playback asked to run
// ahead (to a time, a marker, the end, one step) runs its updates back to
// back, silent, drawing about once a second and once where it arrives.
#include "core/app/ZestAppBase.h"
#include "media/sound/SoundManager.h"
#include "platform/system/Clock.h"
#include "platform/system/Thread.h"

namespace Zest {

bool ZestAppBase::PlaybackHoldsUpdate()
{
    if (mLoadingThreadCompleted && !mLoadingThreadHandled && mDemoLoadingComplete) {
        mLoadingThreadHandled = true;
        plat::SetCurrentThreadPriority(plat::ThreadPriority::Normal);
        mYieldMainThread = false;
        OnLoadingDone();
    }
    if (mLoadingThreadHandled != mDemoLoadingComplete)
        return true;
    // All events recorded after update N are replayed before N + 1.
    return DemoHoldsUpdate();
}

bool ZestAppBase::FastForwardDemo()
{
    const double fraction = 1.0;

    if (mPlayingDemo && (mUpdateCount < mTargetUpdate || mRunToMarker)) {
        if (!mMutedForFastForward && !mRedrawRequest) {
            mMutedForFastForward = true;
            Mute(true);
        }
        if (!mFastForwardTimeSet) {
            mFastForwardTimeSet = true;
            mFastForwardDrawTime = plat::GetTicks();
        }
        while (mUpdateCount < mTargetUpdate || mRunToMarker) {
            ResetTimeAccumulator();
            int32_t before = mUpdateCount;
            if (UpdateOnce()) {
                ProcessDeferredDeletes();
                UpdateFraction(fraction);
                ProcessDeferredDeletes();
            }
            // Either way the step is over: the next one pumps, which replays
            // the events that hold the updates back. An update held for
            // another reader's event gets the frame the timed loop draws
            // before it pumps again: drawing can be what asks for it (a
            // display that failed writes down why), and the playback ends
            // when nothing has asked by the next pump, so a fast run must
            // give that frame as a run at speed does.
            if (mUpdateCount == before) {
                if (DemoWaitsForReader())
                    DrawFrame();
                mLoopState = LOOP_DONE;
                return true;
            }
            if (plat::GetTicks() - mFastForwardDrawTime >= 1000 || mRedrawRequest) {
                mRedrawRequest = false;
                mFastForwardDrawTime = plat::GetTicks();
                DrawFrame();
                mLoopState = LOOP_DONE;
                return true;
            }
        }
        // Arrived: the moment reached is shown now, paused or not. The
        // frames on the way come a second apart, and a paused playback draws
        // nothing more until it moves on: without this one the screen kept
        // the moment the run began. A frame changes nothing an update reads,
        // so the replay stays what it was.
        if (!mShutdown)
            DrawFrame();
    }
    if (mMutedForFastForward) {
        mMutedForFastForward = false;
        if (mSoundManager != nullptr)
            mSoundManager->StopAllSounds();
        Unmute(true);
    }
    return false;
}

} // namespace Zest
