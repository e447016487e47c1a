// The machine clock: CLOCK_MONOTONIC, which neither jumps with the wall
// clock nor stops counting while the program sleeps.
#include "platform/system/Clock.h"

#include <cerrno>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plat {

namespace {
uint64_t MonotonicNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}
} // namespace

uint32_t SystemClock::Ticks()
{
    return static_cast<uint32_t>(MonotonicNanos() / 1000000u);
}

void SystemClock::Sleep(uint32_t ms)
{
    timespec want{};
    want.tv_sec = ms / 1000u;
    want.tv_nsec = long(ms % 1000u) * 1000000L;
    timespec left{};
    // A signal cuts the sleep short; finish the remainder.
    while (nanosleep(&want, &left) != 0 && errno == EINTR)
        want = left;
}

uint64_t SystemClock::PerfCounter() { return MonotonicNanos(); }
uint64_t SystemClock::PerfFrequency() { return 1000000000u; }

uint64_t ReadCycleCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return MonotonicNanos();
#endif
}

} // namespace plat
