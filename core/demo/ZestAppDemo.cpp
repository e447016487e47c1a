// Demo recording and playback. A demo holds everything from the outside
// world that influenced a run: the random seed, the input as the widgets got
// it, activation and minimising, the end of loading, settings reads and
// writes and whatever a caller synchronises. Because the game only takes
// input between fixed updates, the same events at the same update numbers
// replay the run exactly.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/Folders.h"
#include "base/Paths.h"
#include "base/Random.h"
#include "base/Strings.h"
#include "core/widgets/WidgetManager.h"
#include "core/app/ZestAppBase.h"
#include "platform/Backend.h"
#include "platform/files/CrashSafeFile.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/window/PromptBox.h"
#include "platform/window/QuitRequest.h"
#include "platform/files/Settings.h"
#include "platform/system/Clock.h"
#include "platform/system/FaultHandler.h"
#include "platform/system/FixedText.h"
#include "platform/system/Thread.h"
#include "platform/window/Window.h"

namespace Zest {

namespace {

constexpr uint32_t kDemoMagic = 0x42BEEF78;
constexpr uint32_t kDemoVersion = 2;
constexpr size_t kMaxVersionLength = 255;
// The smallest event is a header (4 bits), the form bit and a 5-bit command
// without a body. Fewer bits than that at the end of the stream are the
// padding of its last byte, never an event.
constexpr int32_t kSmallestEventBits = 10;
// Long-form positions are 12-bit unsigned.
constexpr int32_t kMaxDemoCoordinate = 4095;
// How long a fault or a fatal end on another thread than the main one waits
// for the main thread's addition to the recording to be in: an addition
// is a few writes to memory, and the fatal end saves within
// plat::kFatalEndSaveMilliseconds.
constexpr uint32_t kDemoStandStillMilliseconds = 100;

// Where the bytes of a demo file go: memory for a normal write, a file
// descriptor for a write from the fault handler. Nothing on the way
// allocates, so the crash path can share it.
class DemoSink {
public:
    virtual bool Put(const void* data, size_t size) = 0;

protected:
    ~DemoSink() = default;
};

class MemorySink final : public DemoSink {
public:
    std::vector<uint8_t> mBytes;
    bool Put(const void* data, size_t size) override
    {
        const auto* b = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), b, b + size);
        return true;
    }
};

class CrashFileSink final : public DemoSink {
public:
    explicit CrashFileSink(plat::CrashSafeFile& file) : mFile(file) {}
    bool Put(const void* data, size_t size) override { return mFile.Write(data, size); }

private:
    plat::CrashSafeFile& mFile;
};

void StoreLE16(uint8_t* to, uint32_t v)
{
    to[0] = static_cast<uint8_t>(v);
    to[1] = static_cast<uint8_t>(v >> 8);
}

void StoreLE32(uint8_t* to, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool PutLE32(DemoSink& sink, uint32_t v)
{
    uint8_t b[4];
    StoreLE32(b, v);
    return sink.Put(b, 4);
}

// Appends bit fields to the end of an event stream whose last byte may be
// partly filled, in the stream's own bit order, through a small fixed
// buffer.
class TailBitWriter {
public:
    TailBitWriter(DemoSink& sink, uint8_t partial, int32_t usedBits) : mSink(sink), mUsed(usedBits)
    {
        mBytes[0] = partial;
    }
    void Bits(uint32_t value, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            if ((value >> i) & 1u)
                mBytes[mCount] = static_cast<uint8_t>(mBytes[mCount] | (1u << mUsed));
            if (++mUsed == 8) {
                mUsed = 0;
                if (++mCount == sizeof mBytes) {
                    mOk = mSink.Put(mBytes, mCount) && mOk;
                    mCount = 0;
                }
                mBytes[mCount] = 0;
            }
        }
    }
    bool Finish()
    {
        size_t n = mCount + (mUsed > 0 ? 1 : 0);
        if (n > 0)
            mOk = mSink.Put(mBytes, n) && mOk;
        return mOk;
    }

private:
    DemoSink& mSink;
    uint8_t mBytes[256] = {};
    size_t mCount = 0;
    int32_t mUsed = 0;
    bool mOk = true;
};

// The whole ".dmo" image: header, marker block, last update, events. With
// closeWithFiller, the stream is closed at update closeAt with a filler
// event, written after the recorded bytes without touching the recording;
// never before the recording's last event (a fatal error on another thread
// may have noted an update the main thread had already recorded past).
bool EmitDemoFile(const ZestAppBase& app, DemoSink& sink, bool closeWithFiller, int32_t closeAt)
{
    if (closeWithFiller)
        closeAt = std::max(closeAt, app.mLastDemoUpdateCnt);
    const std::string& version = app.mProductVersion;
    const size_t length = std::min(version.size(), kMaxVersionLength);
    uint8_t head[14];
    StoreLE32(head, kDemoMagic);
    StoreLE32(head + 4, kDemoVersion);
    StoreLE32(head + 8, app.mRandomSeed);
    StoreLE16(head + 12, static_cast<uint32_t>(length));
    bool ok = sink.Put(head, sizeof head);
    ok = ok && sink.Put(version.data(), length);

    // The marker block is a buffer image written from bit 0: a count, then
    // each name (16-bit length and bytes) and update number.
    uint32_t blockSize = 4;
    for (const DemoMarker& marker : app.mDemoMarkers)
        blockSize += 2 + static_cast<uint32_t>(std::min<size_t>(marker.mName.size(), 0xFFFF)) + 4;
    ok = ok && PutLE32(sink, blockSize);
    ok = ok && PutLE32(sink, static_cast<uint32_t>(app.mDemoMarkers.size()));
    for (const DemoMarker& marker : app.mDemoMarkers) {
        size_t nameLength = std::min<size_t>(marker.mName.size(), 0xFFFF);
        uint8_t len[2];
        StoreLE16(len, static_cast<uint32_t>(nameLength));
        ok = ok && sink.Put(len, 2);
        ok = ok && sink.Put(marker.mName.data(), nameLength);
        ok = ok && PutLE32(sink, static_cast<uint32_t>(marker.mUpdate));
    }
    ok = ok && PutLE32(sink, static_cast<uint32_t>(closeAt));

    const Buffer& events = app.mDemoBuffer;
    const uint8_t* data = events.Data();
    const int32_t bits = events.BitCount();
    const size_t whole = static_cast<size_t>(bits / 8);
    if (!closeWithFiller) {
        if (data != nullptr)
            ok = ok && sink.Put(data, static_cast<size_t>(events.ByteCount()));
        return ok;
    }
    if (data != nullptr && whole > 0)
        ok = ok && sink.Put(data, whole);
    const int32_t used = bits % 8;
    TailBitWriter tail(sink, used > 0 && data != nullptr ? data[whole] : 0, used);
    // The same header as WriteDemoEventHeader writes: fillers bridge a gap
    // wider than 15 updates.
    int32_t gap = closeAt - app.mLastDemoUpdateCnt;
    while (gap > 15) {
        tail.Bits(15, 4);
        tail.Bits(0, 1);
        tail.Bits(DEMO_FILLER, 5);
        gap -= 15;
    }
    tail.Bits(static_cast<uint32_t>(gap), 4);
    tail.Bits(0, 1);
    tail.Bits(DEMO_FILLER, 5);
    return tail.Finish() && ok;
}

// A little-endian reader over the bytes of a demo file that never reads
// past them.
class FileCursor {
public:
    explicit FileCursor(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
    size_t Remaining() const { return mBytes.size() - mPos; }
    size_t Position() const { return mPos; }
    bool U32(uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        out = static_cast<uint32_t>(mBytes[mPos]) | static_cast<uint32_t>(mBytes[mPos + 1]) << 8 |
              static_cast<uint32_t>(mBytes[mPos + 2]) << 16 | static_cast<uint32_t>(mBytes[mPos + 3]) << 24;
        mPos += 4;
        return true;
    }
    bool U16(uint32_t& out)
    {
        if (Remaining() < 2)
            return false;
        out = static_cast<uint32_t>(mBytes[mPos]) | static_cast<uint32_t>(mBytes[mPos + 1]) << 8;
        mPos += 2;
        return true;
    }
    bool Take(size_t n, const uint8_t*& out)
    {
        if (Remaining() < n)
            return false;
        out = mBytes.data() + mPos;
        mPos += n;
        return true;
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

std::string FormatDemoTime(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    return FormatString("%02d:%02d:%02d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                        static_cast<int>(ms / 1000 - (ms / 60000) * 60));
}

int32_t ClampToInt32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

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

// The temporary name a recording is written to at a fault, beside its
// target: "FOLDER/.NAME.crash". Made in the caller's room, without
// allocating, as a fault handler may; false when it does not fit.
bool DemoCrashTempName(const char* target, size_t length, char* temp, size_t room)
{
    if (length + sizeof(".crash") + 1 > room)
        return false;
    size_t slash = 0;
    for (size_t i = 0; i < length; ++i) {
        if (target[i] == '/')
            slash = i + 1;
    }
    size_t n = 0;
    for (size_t i = 0; i < slash; ++i)
        temp[n++] = target[i];
    temp[n++] = '.';
    for (size_t i = slash; i < length; ++i)
        temp[n++] = target[i];
    for (const char* c = ".crash"; *c != '\0'; ++c)
        temp[n++] = *c;
    temp[n] = '\0';
    return true;
}

// The names a recording is written to at a fault when the main thread had
// not made them yet (a program that set the recording itself a moment
// before): the file name as given, with slashes, and the temporary name
// beside it, made in the caller's room without allocating. False when they
// do not fit.
bool DemoCrashNamesInPlace(const std::string& file, char* target, size_t targetRoom, char* temp, size_t tempRoom)
{
    const size_t length = file.size();
    if (length == 0 || length + 1 > targetRoom)
        return false;
    for (size_t i = 0; i < length; ++i)
        target[i] = file[i] == '\\' ? '/' : file[i];
    target[length] = '\0';
    return DemoCrashTempName(target, length, temp, tempRoom);
}

} // namespace

// --- event headers -----------------------------------------------------------

void ZestAppBase::WriteDemoEventHeader()
{
    int32_t gap = mUpdateCount - mLastDemoUpdateCnt;
    // A gap wider than the 4-bit field is bridged with filler events.
    while (gap > 15) {
        mDemoBuffer.PutBits(15, 4);
        mLastDemoUpdateCnt += 15;
        mDemoBuffer.PutBits(0, 1);
        mDemoBuffer.PutBits(DEMO_FILLER, 5);
        ++mDemoCmdOrder;
        gap = mUpdateCount - mLastDemoUpdateCnt;
    }
    mDemoBuffer.PutBits(static_cast<uint32_t>(gap), 4);
    ++mDemoCmdOrder;
    mLastDemoUpdateCnt = mUpdateCount;
}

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
            static_cast<int>(mUpdateCount), FormatDemoTime(static_cast<int64_t>(mUpdateCount) * frame).c_str(),
            static_cast<int>(mDemoLength), FormatDemoTime(static_cast<int64_t>(mDemoLength) * frame).c_str());
        NoteFatalError();
        CopyToStandardError(text, false);
        MessageBoxNarrow(text, "Demo Playback", plat::kMbOk | plat::kMbIconInformation);
    } else if (!mDemoIsShort && mDemoCmdNum == DEMO_FILLER) {
        // Only a fault or a fatal end closes a recording with a filler: the
        // replay has reached where that run ended, and goes no further.
        const std::string text = FormatString(
            "The demo ends here, at update %d (%s), where its recorded run ended at a fault or a fatal error.",
            static_cast<int>(mUpdateCount),
            FormatDemoTime(static_cast<int64_t>(mUpdateCount) * mFrameTime).c_str());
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

// --- recording -----------------------------------------------------------------

bool ZestAppBase::RecordingDemoInput() const
{
    return mRecordingDemo && !mShutdown;
}

// The two sides meet as in Dekker's lock: the adder counts itself in before
// it looks whether the recording stands still, the writer says so before it
// looks whether an addition is under way, each with a sequentially
// consistent store and load, so at least one of them sees the other.
ZestAppBase::DemoAddition::DemoAddition(ZestAppBase& app) : mApp(app)
{
    mApp.mDemoAdditions.fetch_add(1);
    mOpen = !mApp.mDemoStandsStill.load();
}

ZestAppBase::DemoAddition::~DemoAddition()
{
    mApp.mDemoAdditions.fetch_sub(1);
}

void ZestAppBase::RecordDemoCommand(int32_t command)
{
    WriteDemoEventHeader();
    mDemoBuffer.PutBits(0, 1);
    mDemoBuffer.PutBits(static_cast<uint32_t>(command), 5);
}

void ZestAppBase::RecordDemoInputEvent(int32_t command)
{
    if (DemoAddition add(*this); add && RecordingDemoInput())
        RecordDemoCommand(command);
}

void ZestAppBase::RecordDemoKey(int32_t command, int32_t key)
{
    DemoAddition add(*this);
    if (!add || !RecordingDemoInput())
        return;
    RecordDemoCommand(command);
    mDemoBuffer.PutBits(static_cast<uint32_t>(key) & 0xFF, 8);
}

void ZestAppBase::RecordDemoChar(int32_t& character)
{
    DemoAddition add(*this);
    if (!add || !RecordingDemoInput())
        return;
    // Characters beyond the wide form cannot be replayed: the widgets get
    // what the demo holds.
    character &= 0xFFFF;
    RecordDemoCommand(DEMO_KEY_CHAR);
    bool wide = character > 0xFF;
    mDemoBuffer.PutBits(wide ? 1 : 0, 1);
    mDemoBuffer.PutBits(static_cast<uint32_t>(character), wide ? 16 : 8);
}

void ZestAppBase::RecordDemoWheel(int32_t& notches)
{
    DemoAddition add(*this);
    if (!add || !RecordingDemoInput())
        return;
    notches = std::clamp(notches, -128, 127);
    RecordDemoCommand(DEMO_MOUSE_WHEEL);
    mDemoBuffer.PutBits(static_cast<uint32_t>(notches) & 0xFF, 8);
}

void ZestAppBase::RecordDemoFlag(int32_t command, bool flag)
{
    DemoAddition add(*this);
    if (!add || !RecordingDemoInput())
        return;
    RecordDemoCommand(command);
    if (command == DEMO_SIZE)
        mDemoBuffer.PutBool(flag);
    else
        mDemoBuffer.PutBits(flag ? 1 : 0, 1);
}

bool ZestAppBase::RecordDemoMouseMove(int32_t& x, int32_t& y)
{
    DemoAddition add(*this);
    if (!add || !RecordingDemoInput())
        return true;
    // The widgets get the position the demo can hold. A short step may go
    // anywhere, below 0 too; a long-form position is unsigned 12-bit, so it
    // is clamped rather than wrapped. A move to where the demo already is
    // would not be replayed, so it is not dispatched either.
    auto shortStep = [](int32_t stepX, int32_t stepY) {
        return stepX > -32 && stepX < 32 && stepY > -32 && stepY < 32;
    };
    if (!shortStep(x - mDemoMouseX, y - mDemoMouseY)) {
        x = std::clamp(x, 0, kMaxDemoCoordinate);
        y = std::clamp(y, 0, kMaxDemoCoordinate);
    }
    int32_t dx = x - mDemoMouseX;
    int32_t dy = y - mDemoMouseY;
    if (dx == 0 && dy == 0)
        return false;
    if (shortStep(dx, dy)) {
        WriteDemoEventHeader();
        mDemoBuffer.PutBits(1, 1);
        mDemoBuffer.PutBits(0, 1);
        mDemoBuffer.PutBits(static_cast<uint32_t>(dx), 6);
        mDemoBuffer.PutBits(static_cast<uint32_t>(dy), 6);
    } else {
        RecordDemoCommand(DEMO_MOUSE_MOVE);
        mDemoBuffer.PutBits(static_cast<uint32_t>(x), 12);
        mDemoBuffer.PutBits(static_cast<uint32_t>(y), 12);
    }
    mDemoMouseX = x;
    mDemoMouseY = y;
    return true;
}

void ZestAppBase::RecordDemoMouseButton(bool down, int32_t code)
{
    DemoAddition add(*this);
    if (!add || !RecordingDemoInput())
        return;
    WriteDemoEventHeader();
    mDemoBuffer.PutBits(1, 1);
    mDemoBuffer.PutBits(1, 1);
    mDemoBuffer.PutBits(down ? 1 : 0, 1);
    mDemoBuffer.PutBits(static_cast<uint32_t>(code), 3);
}

// --- synchronised values ----------------------------------------------------

void ZestAppBase::SyncBufferWithDemo(Buffer& buffer)
{
    if (mPlayingDemo) {
        if (mDemoStopped || !ReadDemoCommand(DEMO_SYNC) || !DemoEventFits(32))
            return;
        // The count is written from an unsigned size.
        const uint32_t n = static_cast<uint32_t>(mDemoBuffer.GetLong());
        if (!DemoEventFits(static_cast<int64_t>(n) * 8))
            return;
        buffer.Reset();
        for (uint32_t i = 0; i < n; ++i)
            buffer.PutByte(mDemoBuffer.GetByte());
    } else if (DemoAddition add(*this); add && mRecordingDemo) {
        RecordDemoCommand(DEMO_SYNC);
        mDemoBuffer.PutLong(buffer.ByteCount());
        mDemoBuffer.PutBytes(buffer.Data(), buffer.ByteCount());
    }
}

void ZestAppBase::SyncStringWithDemo(std::string& text)
{
    Buffer b;
    b.PutString(text);
    SyncBufferWithDemo(b);
    b.Rewind();
    text = b.GetString();
}

void ZestAppBase::SyncBoolWithDemo(bool& value)
{
    Buffer b;
    b.PutBool(value);
    SyncBufferWithDemo(b);
    b.Rewind();
    value = b.GetBool();
}

// --- the file ---------------------------------------------------------------------

bool ZestAppBase::ReadDemoFile(std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(mDemoFileName, bytes)) {
        error = "Demo file not found: " + mDemoFileName;
        return false;
    }
    const std::string invalid = "Invalid demo file.";
    FileCursor in(bytes);
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t seed = 0;
    if (!in.U32(magic) || magic != kDemoMagic) {
        error = invalid;
        return false;
    }
    uint32_t length = 0;
    const uint8_t* text = nullptr;
    if (!in.U32(version) || !in.U32(seed) || !in.U16(length) ||
        !in.Take(std::min<size_t>(length, kMaxVersionLength), text)) {
        error = invalid;
        return false;
    }
    std::string stored(reinterpret_cast<const char*>(text), std::min<size_t>(length, kMaxVersionLength));
    if (stored != mProductVersion) {
        error = "This demo file appears to be for '" + stored + "'";
        return false;
    }

    std::list<DemoMarker> markers;
    if (version > 1) {
        uint32_t blockSize = 0;
        if (!in.U32(blockSize) || blockSize >= in.Remaining()) {
            error = invalid;
            return false;
        }
        const uint8_t* blockBytes = nullptr;
        in.Take(blockSize, blockBytes);
        Buffer block;
        block.SetBytes(blockBytes, static_cast<int32_t>(blockSize));
        int32_t count = block.GetLong();
        int32_t found = 0;
        // A marker that does not fit whole in the block is missing.
        while (found < count && block.BitsLeft() >= 16) {
            int32_t nameLength = block.GetShort();
            int64_t need = (nameLength > 0 ? static_cast<int64_t>(nameLength) : 0) * 8 + 32;
            if (block.BitsLeft() < need)
                break;
            DemoMarker marker;
            for (int32_t i = 0; i < nameLength; ++i)
                marker.mName.push_back(static_cast<char>(block.GetByte()));
            marker.mUpdate = block.GetLong();
            markers.push_back(std::move(marker));
            ++found;
        }
        if (found < count) {
            error = invalid;
            return false;
        }
    }

    uint32_t lastUpdate = 0;
    // The last update and at least one byte of events.
    // An update count is an int: a run never reaches a larger one.
    if (in.Remaining() < 5 || !in.U32(lastUpdate) || lastUpdate > static_cast<uint32_t>(INT32_MAX)) {
        error = invalid;
        return false;
    }
    const uint8_t* events = nullptr;
    const size_t streamOffset = in.Position();
    size_t eventBytes = in.Remaining();
    in.Take(eventBytes, events);
    if (eventBytes > static_cast<size_t>(INT32_MAX / 8) ||
        !mDemoBuffer.SetBytes(events, static_cast<int32_t>(eventBytes))) {
        error = invalid;
        return false;
    }
    mDemoBuffer.Rewind();

    mRandomSeed = seed;
    SeedRandom(seed);
    mDemoMarkers = std::move(markers);
    mDemoLength = static_cast<int32_t>(lastUpdate);
    mDemoStreamOffset = static_cast<int32_t>(streamOffset);
    mDemoEventBit = 0;
    mLastDemoUpdateCnt = 0;
    mDemoNeedsCommand = true;
    mDemoCmdOrder = -1;
    mDemoHeldEvent = -1;
    mDemoEnded = false;
    mDemoStopped = false;
    mDemoLoadingComplete = false;
    return true;
}

bool ZestAppBase::WriteDemoFile()
{
    MemorySink sink;
    // A recording a fatal error closed ends where the error came, as one a
    // fault closed does.
    const int32_t closedAt = mDemoClosedAt.load();
    if (closedAt >= 0)
        EmitDemoFile(*this, sink, true, closedAt);
    else
        EmitDemoFile(*this, sink, false, mUpdateCount);
    MakeDirectories(GetFileDirectory(mDemoFileName));
    if (plat::WriteFileAtomic(mDemoFileName, sink.mBytes.data(), sink.mBytes.size())) {
        plat::RemoveFileNow(mOldestDemoToRemove.c_str());
        return true;
    }
    // A recording asked for and lost is worth a word, even at exit. Where
    // the box cannot be seen (the run ends at a request to end, which
    // answers every box as closed, headless or not) the word goes to
    // standard error; a headless box puts its own text there.
    const std::string text = "Could not write the demo file: " + mDemoFileName;
    if (plat::QuitRequested()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    plat::ShowMessageBox(text, "Demo Recording", plat::kMbOk | plat::kMbIconError);
    return false;
}

bool ZestAppBase::DemoRecordingCounts() const
{
    return mRecordingDemo && (mDemoRecordingBegun || !mDemoRecordingAsked);
}

void ZestAppBase::MakeDemoCrashNames()
{
    if (mDemoCrashNamesMade)
        return;
    mDemoCrashTarget = plat::ResolvePath(mDemoFileName);
    std::string temp(mDemoCrashTarget.size() + sizeof(".crash") + 1, '\0');
    DemoCrashTempName(mDemoCrashTarget.data(), mDemoCrashTarget.size(), temp.data(), temp.size());
    temp.resize(std::strlen(temp.c_str()));
    mDemoCrashTemp = std::move(temp);
    MakeDirectories(GetFileDirectory(mDemoFileName));
    mDemoCrashNamesMade = true;
}

void ZestAppBase::BeginDemoRecording()
{
    if (mDemoRecordingBegun)
        return;
    // The oldest numbered demo makes room once the new one is written, not
    // now: a run killed on the way leaves every numbered demo as it was.
    if (mDemoNumbersKept > 0) {
        const std::string oldest = OldestNumberedDemo(GetAppDataFolder(), mDemoPrefix, mDemoNumbersKept);
        mOldestDemoToRemove = oldest.empty() ? std::string() : plat::ResolvePath(oldest);
    }
    // Made now, while that is still safe: a fault or a fatal end may come
    // on any thread, holding the allocator's lock.
    MakeDemoCrashNames();
    mDemoRecordingBegun = true;
}

void ZestAppBase::NoteFatalError()
{
    mFatalError = true;
    if (!mRecordingDemo || mPlayingDemo)
        return;
    // The main thread alone adds to the recording; another thread takes
    // the update it last reached. Nothing is added from here on.
    const int32_t at = plat::IsMainThread() ? mUpdateCount : mDemoUpdatesSeen.load();
    int32_t none = -1;
    mDemoClosedAt.compare_exchange_strong(none, at);
    mDemoStandsStill.store(true);
}

bool ZestAppBase::HoldDemoRecordingStill()
{
    // On the main thread, which alone adds to the recording, nothing is
    // added while it writes.
    if (plat::IsMainThread())
        return true;
    // From another thread (the display lost where the loading thread met it
    // first, a fault there), the main thread is asked to add nothing more,
    // and waited for until what it is adding is in. A main thread stopped
    // in the middle of an addition (at a fault every other thread is
    // stopped) never finishes it: the recording is given up rather than
    // written while its buffer may be moving.
    mDemoStandsStill.store(true);
    const uint32_t start = plat::GetTicks();
    while (mDemoAdditions.load() != 0) {
        if (plat::GetTicks() - start >= kDemoStandStillMilliseconds)
            return false;
        plat::SleepMs(1);
    }
    return true;
}


bool ZestAppBase::WriteDemoFileOnCrash()
{
    bool closed = false;
    // A start that ended before the recording the command line asked for
    // began (no display, a bad switch, another copy running, its data
    // missing, a fault on the way) has recorded nothing worth the player's
    // last demo.
    if (DemoRecordingCounts() && HoldDemoRecordingStill()) {
        // The main thread may be past its last update by now; another
        // thread closes the stream where that update was last seen. A
        // fatal error closed it where the error came.
        const int32_t closedAt = mDemoClosedAt.load();
        int32_t closeAt = closedAt;
        if (closeAt < 0)
            closeAt = plat::IsMainThread() ? mUpdateCount : mDemoUpdatesSeen.load();
        char targetRoom[4096];
        char tempRoom[sizeof targetRoom + 8];
        const char* target = nullptr;
        const char* temp = nullptr;
        if (mDemoCrashNamesMade) {
            target = mDemoCrashTarget.c_str();
            temp = mDemoCrashTemp.c_str();
        } else if (DemoCrashNamesInPlace(mDemoFileName, targetRoom, sizeof targetRoom, tempRoom, sizeof tempRoom)) {
            target = targetRoom;
            temp = tempRoom;
        }
        plat::CrashSafeFile file;
        if (target != nullptr && file.Open(temp, target)) {
            CrashFileSink sink(file);
            bool emitted = EmitDemoFile(*this, sink, true, closeAt);
            closed = file.Commit() && emitted;
        }
        if (closed) {
            plat::RemoveFileNow(mOldestDemoToRemove.c_str());
        } else {
            // No box can be shown from here, and the report does not name
            // the demo: a recording lost is said where the end's own words
            // went, without waiting on standard error.
            char room[4200];
            plat::FixedText text(room, sizeof room);
            text.Add("Could not write the demo file: ").Add(target != nullptr ? target : mDemoFileName.c_str());
            text.Add("\n");
            plat::WriteToStandardError(text.Data(), text.Size());
        }
    }
    mRecordingDemo = false;
    mPlayingDemo = false;
    return closed;
}

// --- playback ---------------------------------------------------------------------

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

void ZestAppBase::HandlePlaybackKey(int character)
{
    // Seconds back from the end for '4' ... '9'.
    static const int32_t kBackMs[] = {120000, 90000, 60000, 30000, 10000, 5000};
    int32_t frame = mFrameTime > 0 ? mFrameTime : 1;
    switch (character) {
    case '+':
        mUpdateMultiplier *= 1.5;
        break;
    case '-':
        mUpdateMultiplier /= 1.5;
        break;
    case '=':
        mUpdateMultiplier = 1.0;
        break;
    case '0':
        mTargetUpdate = mDemoLength;
        break;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        mTargetUpdate = mDemoLength - kBackMs[character - '4'] / frame;
        break;
    case 'J':
    case 'j':
        ShowJumpToTime();
        break;
    case 'L':
    case 'l':
        ShowMarkerList();
        break;
    case 'M':
    case 'm':
        mRunToMarker = true;
        break;
    case 'N':
    case 'n':
        mTargetUpdate = mUpdateCount + 1;
        mRedrawRequest = true;
        break;
    case 'P':
    case 'p':
        mPaused = !mPaused;
        ResetTimeAccumulator();
        break;
    case 'S':
    case 's':
        ToggleDemoSound();
        break;
    default:
        break;
    }
}

void ZestAppBase::ToggleDemoSound()
{
    if (GetMusicVolume() != 0) {
        mToggledMusicVolume = GetMusicVolume();
        SetMusicVolume(0);
    } else {
        SetMusicVolume(mToggledMusicVolume);
    }
    if (GetSfxVolume() != 0) {
        mToggledSfxVolume = GetSfxVolume();
        SetSfxVolume(0);
    } else {
        SetSfxVolume(mToggledSfxVolume);
    }
}

void ZestAppBase::ShowMarkerList()
{
    // Only markers still ahead; times count back from the end of the demo.
    std::vector<std::string> lines;
    std::vector<int32_t> updates;
    for (const DemoMarker& marker : mDemoMarkers) {
        if (marker.mUpdate <= mUpdateCount)
            continue;
        int64_t t = (static_cast<int64_t>(mDemoLength) - marker.mUpdate) * mFrameTime;
        lines.push_back(marker.mName + " (" + FormatDemoTime(t) + ")");
        updates.push_back(marker.mUpdate);
    }
    int chosen = plat::ShowListPrompt("Marker List", lines);
    if (chosen < 0 || chosen >= static_cast<int>(updates.size()))
        return;
    // The playback may have moved on while the list was open.
    if (updates[static_cast<size_t>(chosen)] > mUpdateCount)
        mTargetUpdate = updates[static_cast<size_t>(chosen)];
}

void ZestAppBase::ShowJumpToTime()
{
    // The last text is kept in the settings directly: the demo must not see
    // this read or write, or the replay would differ from the recording.
    plat::SettingsStore& store = plat::GetSettingsStore();
    const std::string key = "SOFTWARE\\" + mRegKey;
    std::string text;
    plat::RegValue stored;
    if (!mRegKey.empty() && store.ReadValue(key, "DemoJumpTime", stored) && stored.type == plat::kRegString) {
        size_t n = std::min<size_t>(stored.data.size(), 1000);
        text.assign(stored.data.begin(), stored.data.begin() + static_cast<std::ptrdiff_t>(n));
        text = text.substr(0, text.find('\0'));
    }
    if (!plat::ShowTextPrompt("Jump To Time", text))
        return;
    if (text.size() > 500)
        text.resize(500);
    if (!mRegKey.empty()) {
        plat::RegValue value;
        value.type = plat::kRegString;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        if (store.KeyExists(key) || store.CreateKey(key))
            store.WriteValue(key, "DemoJumpTime", value);
    }
    // "m:s" and "h:m:s" both work: each part shifts the earlier ones up by 60.
    int64_t seconds = 0;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        seconds = std::clamp<int64_t>(seconds * 60 + std::strtol(part.c_str(), nullptr, 10), -(int64_t{1} << 40),
                                      int64_t{1} << 40);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    int32_t frame = mFrameTime > 0 ? mFrameTime : 1;
    mTargetUpdate = ClampToInt32(static_cast<int64_t>(mDemoLength) - (seconds + 1) * 1000 / frame);
}

} // namespace Zest
