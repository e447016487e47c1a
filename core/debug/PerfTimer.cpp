/*
 * Measures elapsed time in two ways that share only the platform clock. The stopwatch turns
 * performance-counter ticks into milliseconds. The profiler keeps its state in gTimer: AddEvent
 * queues stamped begin and end events, FlushEvents feeds them in order to ProcessEvent, which
 * builds per-name cycle totals, and Stop converts these to milliseconds for GetResults. The
 * conversion needs a cycle rate, which is measured against the performance counter once and then
 * kept across runs.
 */
#include "core/debug/PerfTimer.h"

#include "base/Strings.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Thread.h"

namespace Zest {

PerfStopwatch gPerfStopwatch;

namespace {

struct TimerState {
    bool running = false;
    uint64_t startCycles = 0;
    uint64_t overheadCycles = 0;
    std::vector<PerfEvent> queue;
    // Names compare as the system's case-insensitive comparison does.
    std::map<std::string, PerfStats, LessNoCase> stats;
    double totalTime = 0.0;       // milliseconds of the last run
    int64_t cyclesPerSecond = 0;  // 0 until measured
    CycleCounterSource cycleSource = nullptr;
};

TimerState gTimer;

uint64_t ReadCycles()
{
    return gTimer.cycleSource ? gTimer.cycleSource() : plat::ReadCycleCounter();
}

// Differences of counter readings, wrapping instead of overflowing.
int64_t CycleSpan(uint64_t from, uint64_t to)
{
    // The unsigned subtraction stays right across a counter wrap: from 2^64 - 10 to 5 gives 15. A
    // reading that lies before from comes out negative.
    return static_cast<int64_t>(to - from);
}

// A performance counter that does not move for this many reads in a row is
// taken as missing, so the calibration cannot spin forever (a test clock
// nobody advances).
constexpr int kStillReadLimit = 1 << 20;

// Formats one report line into its own buffer, then appends it.
__attribute__((format(printf, 2, 3))) void AppendFormatted(std::string& out, const char* format,
                                                           ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring consumes a va_list, so it works on a copy and args stays usable for the second
    // vsnprintf.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        // One extra char holds the terminator that vsnprintf writes; the append below leaves it
        // out.
        std::vector<char> line(static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        out.append(line.data(), static_cast<size_t>(length));
    }
    va_end(args);
}

} // namespace

void PerfStopwatch::Start()
{
    mRunning = true;
    mStart = static_cast<int64_t>(plat::GetClock().PerfCounter());
}

void PerfStopwatch::Update()
{
    plat::Clock& clock = plat::GetClock();
    const uint64_t frequency = clock.PerfFrequency();
    // Without a usable frequency the last duration stays as it was, and the division below never
    // sees zero.
    if (frequency == 0)
        return;
    const uint64_t now = clock.PerfCounter();
    const auto elapsed = static_cast<int64_t>((now - static_cast<uint64_t>(mStart)) * 1000u);
    // Ticks times 1000 over ticks per second gives milliseconds: 25,000 ticks at 10,000,000 per
    // second are 2.5 ms.
    mDuration = static_cast<double>(elapsed) / static_cast<double>(frequency);
}

void PerfStopwatch::Stop()
{
    if (mRunning) {
        // The final reading is taken while still running; a second Stop skips it, so the duration
        // stays frozen.
        Update();
        mRunning = false;
    }
}

double PerfStopwatch::GetDuration()
{
    if (mRunning)
        Update();
    return mDuration;
}

int64_t CalibrateCyclesPerSecond()
{
    const plat::ThreadPriority oldPriority = plat::GetCurrentThreadPriority();
    plat::SetCurrentThreadPriority(plat::ThreadPriority::Highest);

    plat::Clock& clock = plat::GetClock();
    const uint64_t frequency = clock.PerfFrequency();
    if (frequency == 0)
        return 0;

    // A hundredth of the frequency is 10 ms of ticks, hence the factor 100 on return: 30,000,000
    // cycles counted in that window give 3,000,000,000 per second.
    const uint64_t target = clock.PerfCounter() + frequency / 100;
    const uint64_t c0 = ReadCycles();
    uint64_t last = clock.PerfCounter();
    int stillReads = 0;
    while (last < target) {
        const uint64_t now = clock.PerfCounter();
        if (now == last) {
            if (++stillReads >= kStillReadLimit) {
                plat::SetCurrentThreadPriority(oldPriority);
                return 0;
            }
        } else {
            stillReads = 0;
            last = now;
        }
    }
    const uint64_t c1 = ReadCycles();

    plat::SetCurrentThreadPriority(oldPriority);
    return static_cast<int64_t>((c1 - c0) * 100u);
}

int64_t GetCyclesPerSecond()
{
    if (gTimer.cyclesPerSecond == 0) {
        const int64_t measured = CalibrateCyclesPerSecond();
        // A failed calibration is stored as 1, which keeps later divisions valid and, being
        // non-zero, stops the measurement from being repeated on each call.
        gTimer.cyclesPerSecond = measured < 1 ? 1 : measured;
    }
    return gTimer.cyclesPerSecond;
}

namespace PerfTimer {

void Start()
{
    gTimer.stats.clear();
    gTimer.queue.clear();
    gTimer.overheadCycles = 0;
    gTimer.running = true;
    // Read last, so that clearing the old results is not part of the run. The previous run's
    // totalTime stays in place until Stop replaces it.
    gTimer.startCycles = ReadCycles();
}

bool IsRunning()
{
    return gTimer.running;
}

void Stop()
{
    if (!gTimer.running)
        return;
    const uint64_t end = ReadCycles();
    // Queued events must reach the statistics before the loop below converts them, or their cycles
    // would be missing from the milliseconds.
    FlushEvents();
    gTimer.running = false;

    const double cps = static_cast<double>(GetCyclesPerSecond());
    const int64_t cycles = CycleSpan(gTimer.startCycles + gTimer.overheadCycles, end);
    gTimer.totalTime = static_cast<double>(cycles) * 1000.0 / cps;

    for (auto& entry : gTimer.stats) {
        PerfStats& s = entry.second;
        s.mTotalMs = static_cast<double>(s.mTotalCycles) * 1000.0 / cps;
        s.mLongest = s.mLongest * 1000.0 / cps;
    }
}

void GetResults(std::string& out)
{
    out.clear();
    AppendFormatted(out, "Total Time: %.2f\n", gTimer.totalTime);
    for (const auto& entry : gTimer.stats) {
        const PerfStats& s = entry.second;
        // A run too short to measure shares nothing out; no division by zero.
        const double share = gTimer.totalTime != 0.0 ? s.mTotalMs / gTimer.totalTime * 100.0 : 0.0;
        const double average = s.mCalls != 0 ? s.mTotalMs / s.mCalls : 0.0;
        AppendFormatted(out, "%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n",
                        entry.first.c_str(), static_cast<int>(s.mCalls), share, s.mTotalMs,
                        average, s.mLongest);
    }
}

void FlushEvents()
{
    const uint64_t before = ReadCycles();
    for (const PerfEvent& event : gTimer.queue)
        ProcessEvent(event);
    // Emptied so that a later flush does not count the same events twice.
    gTimer.queue.clear();
    gTimer.overheadCycles += ReadCycles() - before;
}

void ProcessEvent(const PerfEvent& event)
{
    if (event.mName == nullptr)
        return;
    if (event.mBegin) {
        PerfStats& s = gTimer.stats[event.mName];
        ++s.mCalls;
        // Only the outermost begin sets the start, so nested or recursive use of a name is not
        // timed twice. Begins at 100 and 150 with ends at 200 and 300 give two calls but one span
        // of 200 cycles.
        if (++s.mDepth == 1)
            s.mStart = event.mCycles;
        return;
    }
    // Looked up without inserting: an end whose begin was never recorded, such as one opened
    // before Start, leaves no entry behind.
    auto found = gTimer.stats.find(event.mName);
    if (found == gTimer.stats.end())
        return;
    PerfStats& s = found->second;
    if (--s.mDepth == 0) {
        const int64_t span = CycleSpan(s.mStart, event.mCycles);
        s.mTotalCycles = static_cast<int64_t>(static_cast<uint64_t>(s.mTotalCycles) +
                                              static_cast<uint64_t>(span));
        if (static_cast<double>(span) > s.mLongest)
            s.mLongest = static_cast<double>(span);
    }
}

void AddEvent(const char* name, bool begin)
{
    if (!gTimer.running || name == nullptr)
        return;
    PerfEvent event;
    // Only the pointer is queued, so the text must stay valid until the event has been flushed.
    event.mName = name;
    event.mCycles = ReadCycles();
    event.mBegin = begin;
    gTimer.queue.push_back(event);
}

} // namespace PerfTimer

void SetCycleCounterSource(CycleCounterSource source)
{
    // A cycle rate already measured is kept when the source changes; ResetPerfTimerGlobals
    // discards it, but also clears the source.
    gTimer.cycleSource = source;
}

void ResetPerfTimerGlobals()
{
    gPerfStopwatch = PerfStopwatch();
    gTimer = TimerState();
}

} // namespace Zest
