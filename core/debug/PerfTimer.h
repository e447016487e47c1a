#pragma once
// Developer timing aids: a millisecond stopwatch over the high-resolution
// performance counter, and a profiler over the processor's cycle counter that
// turns queued begin/end events into per-name statistics. Main thread only.
#include <cstdint>
#include <string>

namespace Zest {

class PerfStopwatch {
public:
    void Start();
    void Update();
    void Stop();
    double GetDuration();

    int64_t mStart = 0;        // performance-counter value at Start
    double mDuration = 0.0;    // milliseconds
    bool mRunning = false;
};

extern PerfStopwatch gPerfStopwatch;

struct PerfEvent {
    const char* mName = nullptr;  // the same event always uses the same text
    uint32_t mReserved = 0;       // carried along, never read by the timer
    uint64_t mCycles = 0;
    bool mBegin = false;
};

struct PerfStats {
    uint64_t mStart = 0;          // cycles of the outermost open begin
    int64_t mTotalCycles = 0;
    double mTotalMs = 0.0;        // filled in when the timer stops
    double mLongest = 0.0;        // cycles while running, milliseconds after
    int32_t mDepth = 0;
    int32_t mCalls = 0;
};

// Cycles of the processor's counter in 10 ms of the performance counter;
// 0 when there is no usable performance counter.
int64_t CalibrateCyclesPerSecond();
// Measured on the first call and kept; never below 1.
int64_t GetCyclesPerSecond();

namespace PerfTimer {
void Start();
bool IsRunning();
// Does nothing when the timer is not running, so the statistics are
// converted to milliseconds exactly once per run.
void Stop();
void GetResults(std::string& out);
void FlushEvents();
void ProcessEvent(const PerfEvent& event);
// Queues a begin or end event stamped with the cycle counter now; ignored
// while the timer is stopped.
void AddEvent(const char* name, bool begin);
} // namespace PerfTimer

// Where cycle counts come from; null means the processor's counter. Lets
// tests script the counter.
using CycleCounterSource = uint64_t (*)();
void SetCycleCounterSource(CycleCounterSource source);

// Puts the stopwatch, the timer, the measured cycle rate and the cycle
// counter source back to their start-up state.
void ResetPerfTimerGlobals();

} // namespace Zest
