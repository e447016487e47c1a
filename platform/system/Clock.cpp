// The test clock and the process-wide clock choice; the machine clock itself
// is in posix/Clock.cpp.
#include "platform/system/Clock.h"

#include <atomic>

namespace plat {

// One microsecond count drives both the tick count and the performance
// counter, so the two never disagree. Atomics let the cursor and loading
// threads sleep on the clock while a test advances it.
struct TestClock::Impl {
    std::atomic<uint64_t> micros{0};
    std::atomic<uint64_t> sleptMs{0};
};

TestClock::TestClock(uint32_t start) : mImpl(new Impl)
{
    mImpl->micros.store(uint64_t(start) * 1000u);
}

TestClock::~TestClock() { delete mImpl; }

uint32_t TestClock::Ticks()
{
    // Truncation to 32 bits is the wrap-around of the tick count.
    return static_cast<uint32_t>(mImpl->micros.load() / 1000u);
}

void TestClock::Sleep(uint32_t ms)
{
    mImpl->sleptMs.fetch_add(ms);
    Advance(ms);
}

uint64_t TestClock::PerfCounter() { return mImpl->micros.load(); }
uint64_t TestClock::PerfFrequency() { return 1000000u; }

void TestClock::Advance(uint32_t ms) { mImpl->micros.fetch_add(uint64_t(ms) * 1000u); }
void TestClock::AdvanceMicros(uint64_t us) { mImpl->micros.fetch_add(us); }

// The performance counter follows the new tick value, even backwards.
void TestClock::Set(uint32_t ms) { mImpl->micros.store(uint64_t(ms) * 1000u); }

uint64_t TestClock::SleptMs() const { return mImpl->sleptMs.load(); }

namespace {
SystemClock gSystemClock;
std::atomic<Clock*> gClock{nullptr};
} // namespace

Clock& GetClock()
{
    Clock* clock = gClock.load(std::memory_order_acquire);
    return clock ? *clock : gSystemClock;
}

void SetClock(Clock* clock) { gClock.store(clock, std::memory_order_release); }

} // namespace plat
