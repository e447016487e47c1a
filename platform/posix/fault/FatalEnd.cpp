// The end at once of a fatal error (platform/system/Process.h). It comes
// where the run cannot go on (the display lost, an X error about the
// game's own window), on any thread, and its every step that may wait is
// bounded as a fault report's are: standard error and output may be a
// full pipe nobody reads or a stopped terminal, and a process that waits
// on them for good has lost its window and still holds its place, deaf to
// SIGTERM.
#include <atomic>
#include <cstdio>

#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"
#include "platform/system/FaultHandler.h"
#include "platform/system/Process.h"

namespace plat {

namespace {

std::atomic<FatalEndSaver> gFatalEndSaver{nullptr};
// The thread that ends the process; 0 until one does.
std::atomic<uint32_t> gEndingThread{0};

void SaveForTheEnd(void* saver)
{
    (*static_cast<FatalEndSaver*>(saver))();
}

void FlushEveryStream(void*)
{
    std::fflush(nullptr);
}

// A fault reported on another thread ends the process with the crash's
// status once its report is done: this end, which that fault's stop did
// not reach (the thread blocks it, or had not been told yet), leaves the
// report whole.
void LeaveTheEndToAFaultReportedElsewhere(uint32_t self)
{
    const uint32_t reporting = fault::ReportingThread();
    if (reporting == 0 || reporting == self)
        return;
    for (;;)
        pause();
}

} // namespace

void SetFatalEndSaver(FatalEndSaver saver)
{
    gFatalEndSaver.store(saver);
}

void EndProcessAtOnce(int status, std::string_view message)
{
    // A reader of standard error that has gone makes the writes below fail
    // instead of ending the process by SIGPIPE, with a status not its own.
    IgnoreBrokenPipes();
    const uint32_t self = CurrentThreadNumber();
    LeaveTheEndToAFaultReportedElsewhere(self);
    uint32_t ending = 0;
    if (!gEndingThread.compare_exchange_strong(ending, self)) {
        // Called again from inside one of the end's own steps: those are
        // left where they are.
        if (ending == self)
            _exit(status);
        // Another thread ends the process, within its bounds.
        for (;;)
            pause();
    }
    // Straight to the descriptor, not through the stream, whose lock a
    // thread stuck writing to it may hold.
    if (!message.empty())
        WriteToStandardError(message.data(), message.size());
    if (FatalEndSaver saver = gFatalEndSaver.load())
        fault::RunWithin(kFatalEndSaveMilliseconds, &SaveForTheEnd, &saver);
    // Standard output's text still in its buffer, and any other stream's.
    fault::RunWithin(kStandardErrorWaitMilliseconds, &FlushEveryStream, nullptr);
    LeaveTheEndToAFaultReportedElsewhere(self);
    _exit(status);
}

} // namespace plat
