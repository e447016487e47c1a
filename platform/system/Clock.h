#pragma once
// Millisecond tick clock standing in for the system's tick count and sleep.
// Ticks wrap around at 2^32 (about every 49.7 days), so callers compare
// differences of ticks, never the ticks themselves.
#include <cstdint>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping at 2^32.
    virtual uint32_t Ticks() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // High-resolution counter and its frequency (counts per second).
    virtual uint64_t PerfCounter() = 0;
    virtual uint64_t PerfFrequency() = 0;
};

// Monotonic clock of the machine.
class SystemClock : public Clock {
public:
    uint32_t Ticks() override;
    void Sleep(uint32_t ms) override;
    uint64_t PerfCounter() override;
    uint64_t PerfFrequency() override;
};

// A clock that only moves when a test moves it; Sleep advances it instead of
// waiting, so frame loops run at full speed with exact timing.
class TestClock : public Clock {
public:
    explicit TestClock(uint32_t start = 0);
    uint32_t Ticks() override;
    void Sleep(uint32_t ms) override;
    uint64_t PerfCounter() override;     // microseconds
    uint64_t PerfFrequency() override;   // 1000000
    void Advance(uint32_t ms);
    void AdvanceMicros(uint64_t us);
    void Set(uint32_t ms);
    uint64_t SleptMs() const;            // total of all Sleep calls
private:
    struct Impl;
    Impl* mImpl;
public:
    ~TestClock() override;
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
};

// The process-wide clock; SetClock(nullptr) goes back to the system clock.
Clock& GetClock();
void SetClock(Clock* clock);

inline uint32_t GetTicks() { return GetClock().Ticks(); }
inline void SleepMs(uint32_t ms) { GetClock().Sleep(ms); }

// Processor cycle counter (time-stamp counter where the processor has one,
// otherwise a monotonic nanosecond count).
uint64_t ReadCycleCounter();

} // namespace plat
