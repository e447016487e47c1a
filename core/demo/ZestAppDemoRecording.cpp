// The recording's life, and the fields that hold each step:
// - Asked: "-record" and "-recnum" set mRecordingDemo and
//   mDemoRecordingAsked (HandleCommandLineParam); a program may set
//   mRecordingDemo itself, before Init or after it. "-recnum" also names
//   the numbered demo (mDemoFileName) and how many are kept
//   (mDemoNumbersKept).
// - Begun: BeginDemoRecording, once the start has passed every check that
//   may end it (Start; for a loop run without it, the first loop step or
//   the loading thread's start), sets mDemoRecordingBegun, makes the names
//   a fault writes to (MakeDemoCrashNames: mDemoCrashTarget, mDemoCrashTemp,
//   mDemoCrashNamesMade; Init makes them already for a recording set before
//   it) and finds the numbered demo the new one replaces
//   (mOldestDemoToRemove).
// - Added to: the main thread alone adds events to mDemoBuffer (Record*,
//   SyncBufferWithDemo), each inside a DemoAddition (mDemoAdditions), the
//   last at mLastDemoUpdateCnt; the loop leaves its update count in
//   mDemoUpdatesSeen for a write from another thread.
// - Closed: a fatal error (NoteFatalError) notes its update in
//   mDemoClosedAt and stops the additions (mDemoStandsStill); a fault
//   closes it where the main thread is, or was last seen. A closed
//   recording ends with a filler at that update.
// - Written: at a normal end by the destructor (WriteDemoFile, a box where
//   it fails); at a fault or a fatal end by WriteDemoFileOnCrash, without
//   allocating (standard error where it fails). Once the new demo is
//   written, the numbered demo it replaces goes.
// Whether an end writes the recording at all is one rule,
// DemoRecordingCounts: one the command line asked for once it has begun,
// one the program set itself always.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Paths.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "core/demo/DemoInternal.h"
#include "core/files/Folders.h"
#include "platform/files/CrashSafeFile.h"
#include "platform/files/Files.h"
#include "platform/system/Clock.h"
#include "platform/system/FaultHandler.h"
#include "platform/system/FixedText.h"
#include "platform/system/Thread.h"
#include "platform/window/MessageBox.h"
#include "platform/window/QuitRequest.h"

namespace Zest {

namespace {

// Long-form positions are 12-bit unsigned.
constexpr int32_t kMaxDemoCoordinate = 4095;
// How long a fault or a fatal end on another thread than the main one waits
// for the main thread's addition to the recording to be in: an addition
// is a few writes to memory, and the fatal end saves within
// plat::kFatalEndSaveMilliseconds.
constexpr uint32_t kDemoStandStillMilliseconds = 100;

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

// --- events -------------------------------------------------------------------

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

// --- the recording's ends -------------------------------------------------------

bool ZestAppBase::WriteDemoFile()
{
    demo::MemorySink sink;
    // A recording a fatal error closed ends where the error came, as one a
    // fault closed does.
    const int32_t closedAt = mDemoClosedAt.load();
    if (closedAt >= 0)
        demo::EmitDemoFile(*this, sink, true, closedAt);
    else
        demo::EmitDemoFile(*this, sink, false, mUpdateCount);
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
            demo::CrashFileSink sink(file);
            bool emitted = demo::EmitDemoFile(*this, sink, true, closeAt);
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

} // namespace Zest
