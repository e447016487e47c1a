// Playback: the events read back at their updates, the updates held until
// their events are in, and the ways a playback ends (the recorded close, the
// end of the data, an event that makes no sense where the run is).
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "core/demo/DemoInternal.h"
#include "core/widgets/WidgetManager.h"
#include "platform/Backend.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

namespace Zest {

namespace {

// The smallest event is a header (4 bits), the form bit and a 5-bit command
// without a body. Fewer bits than that at the end of the stream are the
// padding of its last byte, never an event.
constexpr int32_t kSmallestEventBits = 10;

// Events that the code which made them reads back at the same point of the
// run (settings, transfers, synchronised values); the pump leaves them to it.
bool IsReaderCommand(int32_t command)
{
    return command == DEMO_REGISTRY_READ || command == DEMO_REGISTRY_WRITE || command == DEMO_HTTP_RESULT ||
           command == DEMO_SYNC;
}

std::string CommandName(int32_t command)
{
    switch (command) {
    case DEMO_MOUSE_MOVE: return "mouse move";
    case DEMO_ACTIVATE: return "activation";
    case DEMO_SIZE: return "minimise or restore";
    case DEMO_KEY_DOWN: return "key down";
    case DEMO_KEY_UP: return "key up";
    case DEMO_KEY_CHAR: return "character";
    case DEMO_CLOSE: return "window close";
    case DEMO_MOUSE_ENTER: return "mouse entering";
    case DEMO_MOUSE_EXIT: return "mouse leaving";
    case DEMO_LOADING_COMPLETE: return "loading end";
    case DEMO_REGISTRY_READ: return "settings read";
    case DEMO_REGISTRY_WRITE: return "settings write";
    case DEMO_HTTP_RESULT: return "transfer result";
    case DEMO_SYNC: return "synchronised value";
    case DEMO_MOUSE_WHEEL: return "mouse wheel";
    case DEMO_DISPLAY_MODE: return "display mode";
    case DEMO_FILLER: return "filler";
    default: return FormatString("command %d", static_cast<int>(command));
    }
}

// Why playback stopped reaches standard error: headless the message box
// goes there itself, but a box in a window, or none at all once the run is
// ending, would leave a script that plays demos without it.
void CopyToStandardError(const std::string& text, bool runEnding)
{
    if (!runEnding && plat::GetBackend().headless)
        return;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

std::string WithArticle(const std::string& name)
{
    return (std::strchr("aeiou", name[0]) != nullptr ? "an " : "a ") + name;
}

} // namespace

bool ZestAppBase::ReadDemoEventHeader()
{
    if (mDemoNeedsCommand) {
        mDemoEventBit = mDemoBuffer.BitCount() - mDemoBuffer.BitsLeft();
        // Widened: a damaged stream may count past what an int holds; such an
        // event lies after the recorded end, which the caller refuses.
        const int64_t update = static_cast<int64_t>(mLastDemoUpdateCnt) + mDemoBuffer.GetBits(4, false);
        mLastDemoUpdateCnt = static_cast<int32_t>(std::min<int64_t>(update, INT32_MAX));
        mDemoIsShort = mDemoBuffer.GetBits(1, false) == 1;
        mDemoCmdNum = mDemoBuffer.GetBits(mDemoIsShort ? 1 : 5, false);
        ++mDemoCmdOrder;
        mDemoNeedsCommand = false;
    }
    return mUpdateCount == mLastDemoUpdateCnt;
}

bool ZestAppBase::PeekDemoEvent()
{
    if (mDemoEnded || mDemoStopped)
        return false;
    if (!mDemoNeedsCommand)
        return true;
    const int32_t left = mDemoBuffer.BitsLeft();
    if (left < kSmallestEventBits) {
        // The padding of the last byte is less than a byte; a whole byte
        // more is an event cut off.
        if (left >= 8) {
            mDemoEventBit = mDemoBuffer.BitCount() - left;
            RejectDemoEvent("an event cut short by the end of the data");
            return false;
        }
        mDemoEnded = true;
        return false;
    }
    ReadDemoEventHeader();
    // Nothing of a recording happens after its last update.
    if (mLastDemoUpdateCnt > mDemoLength) {
        RejectDemoEvent(WithArticle(DemoEventName()) +
                        FormatString(" after the recorded end at update %d", static_cast<int>(mDemoLength)));
        return false;
    }
    return true;
}

bool ZestAppBase::DemoHoldsUpdate()
{
    if (!mPlayingDemo)
        return false;
    // A playback that stopped runs no further: the run is ending.
    if (mDemoStopped)
        return true;
    // Past the last event the run stands still at its last update; the
    // playback ends there as a demo's recorded close ends it.
    if (!PeekDemoEvent()) {
        if (!mDemoStopped)
            EndDemoAtDataEnd();
        return true;
    }
    if (mUpdateCount != mLastDemoUpdateCnt)
        return false;
    // An event of this update is still pending. Input waits for the next
    // pump, which replays it. An event of another reader (settings, a
    // transfer, a synchronised value) was read in the recorded run before
    // its next update: it gets one more round of the loop, and one still
    // there after a further pump is asked for by nobody. Waiting for it
    // would hold the run for ever.
    if (!mDemoIsShort && IsReaderCommand(mDemoCmdNum)) {
        if (mDemoHeldEvent != mDemoCmdOrder) {
            mDemoHeldEvent = mDemoCmdOrder;
            mDemoHeldAtPump = mDemoPumps;
        } else if (mDemoHeldAtPump != mDemoPumps) {
            RejectDemoEvent(WithArticle(DemoEventName()) + " that the run never asks for");
        }
    }
    return true;
}

bool ZestAppBase::DemoWaitsForReader() const
{
    return mPlayingDemo && !mDemoStopped && !mDemoNeedsCommand && !mDemoIsShort && IsReaderCommand(mDemoCmdNum) &&
           mUpdateCount == mLastDemoUpdateCnt && mDemoHeldEvent == mDemoCmdOrder && mDemoHeldAtPump == mDemoPumps;
}

void ZestAppBase::EndDemoAtDataEnd()
{
    if (mShutdown)
        return;
    // Without this the run would wait for input that never comes, for
    // ever, and a headless playback would never exit. A file cut short (or
    // written when the recording broke off) stops before the update its
    // recording reached: the player is told where, and the run fails.
    if (mUpdateCount < mDemoLength) {
        const int64_t frame = mFrameTime;
        const std::string text = FormatString(
            "The demo's recorded data ends here, at update %d (%s); the recording ran to update %d (%s).",
            static_cast<int>(mUpdateCount), demo::FormatDemoTime(static_cast<int64_t>(mUpdateCount) * frame).c_str(),
            static_cast<int>(mDemoLength), demo::FormatDemoTime(static_cast<int64_t>(mDemoLength) * frame).c_str());
        NoteFatalError();
        CopyToStandardError(text, false);
        MessageBoxNarrow(text, "Demo Playback", plat::kMbOk | plat::kMbIconInformation);
    } else if (!mDemoIsShort && mDemoCmdNum == DEMO_FILLER) {
        // Only a fault or a fatal end closes a recording with a filler: the
        // replay has reached where that run ended, and goes no further.
        const std::string text = FormatString(
            "The demo ends here, at update %d (%s), where its recorded run ended at a fault or a fatal error.",
            static_cast<int>(mUpdateCount),
            demo::FormatDemoTime(static_cast<int64_t>(mUpdateCount) * mFrameTime).c_str());
        CopyToStandardError(text, false);
        MessageBoxNarrow(text, "Demo Playback", plat::kMbOk | plat::kMbIconInformation);
    }
    Shutdown();
}

bool ZestAppBase::ReadDemoCommand(int32_t command)
{
    // A replay that met a fatal error of its own (told already: a resource
    // the recorded run had, or one it failed on sooner) is on its way out;
    // what it reads and writes now is none of the recording's, which went
    // on without it.
    if (mFatalError && !mDemoStopped) {
        mDemoStopped = true;
        mDemoEnded = true;
        return false;
    }
    if (!PeekDemoEvent()) {
        if (mDemoStopped)
            return false;
        // No events left. A recording closed by a fault holds none of its
        // shutdown's settings writes; anywhere else the run asks for what
        // the demo does not have.
        if (mShutdown)
            return false;
        StopDemoPlayback(FormatString("Invalid demo file at byte %lld (update %d): the data ends where the run "
                                      "expects %s.",
                                      static_cast<long long>(mDemoStreamOffset) + mDemoBuffer.ByteCount(),
                                      static_cast<int>(mUpdateCount), WithArticle(CommandName(command)).c_str()));
        return false;
    }
    if (mDemoIsShort || mDemoCmdNum != command) {
        RejectDemoEvent(WithArticle(DemoEventName()) + " where the run expects " +
                        WithArticle(CommandName(command)));
        return false;
    }
    mDemoNeedsCommand = true;
    return true;
}

std::string ZestAppBase::DemoEventName() const
{
    if (mDemoIsShort)
        return mDemoCmdNum == 0 ? "mouse step" : "mouse button";
    return CommandName(mDemoCmdNum);
}

void ZestAppBase::RejectDemoEvent(const std::string& what)
{
    StopDemoPlayback(FormatString("Invalid demo file at byte %lld (update %d): %s.",
                                  static_cast<long long>(mDemoStreamOffset) + mDemoEventBit / 8,
                                  static_cast<int>(mLastDemoUpdateCnt), what.c_str()));
}

bool ZestAppBase::DemoEventFits(int64_t bits)
{
    if (mDemoBuffer.BitsLeft() >= bits)
        return true;
    RejectDemoEvent("the " + DemoEventName() + " is cut short by the end of the data");
    return false;
}

void ZestAppBase::StopDemoPlayback(const std::string& reason)
{
    // The demo no longer matches the run: nothing more is read from it and
    // the run ends, as when the file could not be read at start-up, with a
    // failure status.
    if (mDemoStopped && mDemoEnded)
        return;
    mDemoStopped = true;
    mDemoEnded = true;
    mTargetUpdate = 0;
    mRunToMarker = false;
    NoteFatalError();
    CopyToStandardError(reason, mShutdown);
    if (mShutdown)
        return;
    ShowError(reason);
    Shutdown();
}

void ZestAppBase::PlayDemoStep()
{
    if (!mPlayingDemo)
        return;
    ++mDemoPumps;
    Buffer& b = mDemoBuffer;
    while (!mShutdown && !mDemoStopped) {
        if (!PeekDemoEvent() || mUpdateCount != mLastDemoUpdateCnt)
            return;
        // These belong to the code that made them (settings, transfers,
        // synchronised values), which reads them at the same point of the
        // run; they stay pending for it.
        if (!mDemoIsShort && IsReaderCommand(mDemoCmdNum))
            return;
        mDemoNeedsCommand = true;

        if (mDemoIsShort) {
            if (mDemoCmdNum == 0) {
                if (!DemoEventFits(12))
                    return;
                int32_t dx = b.GetBits(6, true);
                int32_t dy = b.GetBits(6, true);
                mDemoMouseX = mDemoMouseX + dx;
                mDemoMouseY = mDemoMouseY + dy;
                mWidgetManager->MouseMove(mDemoMouseX, mDemoMouseY);
            } else {
                if (!DemoEventFits(4))
                    return;
                bool down = b.GetBits(1, false) != 0;
                int32_t code = b.GetBits(3, true);
                // Left, left double, right, right double, middle.
                if (code == 0 || code < -2 || code > 3) {
                    RejectDemoEvent(FormatString("a mouse button with code %d", static_cast<int>(code)));
                    return;
                }
                if (down)
                    mWidgetManager->MouseDown(mDemoMouseX, mDemoMouseY, code);
                else
                    mWidgetManager->MouseUp(mDemoMouseX, mDemoMouseY, code);
            }
            continue;
        }

        switch (mDemoCmdNum) {
        case DEMO_MOUSE_MOVE:
            if (!DemoEventFits(24))
                return;
            mDemoMouseX = b.GetBits(12, false);
            mDemoMouseY = b.GetBits(12, false);
            mWidgetManager->MouseMove(mDemoMouseX, mDemoMouseY);
            break;
        case DEMO_ACTIVATE:
            if (!DemoEventFits(1))
                return;
            mActive = b.GetBits(1, false) != 0;
            UpdateActiveState();
            if (mActive && !mIsWindowed)
                mWidgetManager->MarkAllDirty();
            if (mIsOpeningURL && !mActive)
                UrlOpened(mOpeningURL);
            break;
        case DEMO_SIZE: {
            bool minimized = false;
            if (!ReadDemoFlag(minimized))
                return;
            if (!mShutdown)
                ApplyWindowSizeChange(minimized ? plat::SIZE_MINIMIZED_ : plat::SIZE_RESTORED_);
            break;
        }
        case DEMO_KEY_DOWN:
        case DEMO_KEY_UP: {
            if (!DemoEventFits(8))
                return;
            const int32_t key = b.GetBits(8, false);
            if (mDemoCmdNum == DEMO_KEY_DOWN)
                mWidgetManager->KeyDown(key);
            else
                mWidgetManager->KeyUp(key);
            break;
        }
        case DEMO_KEY_CHAR: {
            if (!DemoEventFits(1))
                return;
            int32_t wide = b.GetBits(1, false);
            if (!DemoEventFits((wide + 1) * 8))
                return;
            mWidgetManager->KeyChar(b.GetBits((wide + 1) * 8, false));
            break;
        }
        case DEMO_CLOSE:
            Shutdown();
            break;
        case DEMO_MOUSE_ENTER:
            mMouseIn = true;
            ApplyCursor();
            break;
        case DEMO_MOUSE_EXIT:
            mWidgetManager->MouseExit();
            mMouseIn = false;
            ApplyCursor();
            break;
        case DEMO_LOADING_COMPLETE:
            mDemoLoadingComplete = true;
            break;
        case DEMO_MOUSE_WHEEL:
            if (!DemoEventFits(8))
                return;
            mWidgetManager->MouseWheel(b.GetBits(8, true));
            break;
        case DEMO_DISPLAY_MODE:
            if (!ReadDemoDisplayMode())
                return;
            break;
        default:
            // Fillers, and the commands no recorder writes: they carry no
            // body, so they are consumed without effect and the stream
            // stays in step; the recorded length still bounds the run.
            break;
        }
    }
}

bool ZestAppBase::ReadDemoFlag(bool& flag)
{
    if (!DemoEventFits(8))
        return false;
    const uint8_t byte = mDemoBuffer.GetByte();
    // Written as a whole byte, 0 or 1.
    if (byte > 1) {
        RejectDemoEvent(WithArticle(DemoEventName()) + FormatString(" with a flag byte of %d", static_cast<int>(byte)));
        return false;
    }
    flag = byte != 0;
    return true;
}

bool ZestAppBase::ReadDemoDisplayMode()
{
    bool windowed = false;
    if (!ReadDemoFlag(windowed) || !DemoEventFits(8))
        return false;
    mWindowed = windowed;
    mRefreshRate = mDemoBuffer.GetByte();
    return true;
}

} // namespace Zest
