/*
 * Checks the hand-moved clock, its use as the process-wide clock, and the thread wrapper. Sleeping
 * on that clock moves its time forward at once, so no test waits for real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Thread.h"

namespace {

TEST(TestClock, SleepAdvancesInsteadOfWaiting)
{
    plat::TestClock clock(1000);
    EXPECT_EQ(clock.Ticks(), 1000u);
    clock.Sleep(10);
    clock.Sleep(0);
    clock.Advance(5);  // moving the clock is not sleeping
    EXPECT_EQ(clock.Ticks(), 1015u);
    EXPECT_EQ(clock.SleptMs(), 10u);
}

TEST(TestClock, TickDifferencesSurviveWrapAround)
{
    // The clock starts 16 ms below 2^32, so a sleep of 32 ends at tick 16. Unsigned subtraction
    // still gives 32 across the wrap.
    plat::TestClock clock(0xFFFFFFF0u);
    uint32_t start = clock.Ticks();
    clock.Sleep(0x20);
    EXPECT_EQ(clock.Ticks(), 0x10u);
    EXPECT_EQ(clock.Ticks() - start, 0x20u);
    // The performance counter does not wrap with the ticks.
    EXPECT_EQ(clock.PerfCounter(), (uint64_t(0xFFFFFFF0u) + 0x20u) * 1000u);
}

TEST(TestClock, PerformanceCounterAndTicksShareOneTime)
{
    plat::TestClock clock(7);
    EXPECT_EQ(clock.PerfFrequency(), 1000000u);
    clock.AdvanceMicros(999);
    EXPECT_EQ(clock.Ticks(), 7u);  // a partial millisecond is not a tick yet
    clock.AdvanceMicros(1);
    EXPECT_EQ(clock.Ticks(), 8u);
    EXPECT_EQ(clock.PerfCounter(), 8000u);
    // Set also goes backwards, here from 8 ms to 3, and the performance counter follows to 3 x
    // 1000.
    clock.Set(3);
    EXPECT_EQ(clock.Ticks(), 3u);
    EXPECT_EQ(clock.PerfCounter(), 3000u);
}

TEST(TestClock, ThreadsSleepingTogetherLoseNoTime)
{
    plat::TestClock clock;
    constexpr int kThreads = 4, kSleeps = 2000;
    std::vector<std::unique_ptr<plat::Thread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(std::make_unique<plat::Thread>());
        ASSERT_TRUE(threads.back()->Start([&clock] {
            for (int s = 0; s < kSleeps; ++s)
                clock.Sleep(1);
        }));
    }
    threads.clear();  // joins
    EXPECT_EQ(clock.SleptMs(), uint64_t(kThreads) * kSleeps);
    EXPECT_EQ(clock.Ticks(), uint32_t(kThreads * kSleeps));
}

TEST(ProcessClock, TestClockCanStandInAndStepBack)
{
    plat::TestClock clock(500);
    plat::SetClock(&clock);
    plat::SleepMs(25);
    EXPECT_EQ(plat::GetTicks(), 525u);
    EXPECT_EQ(clock.SleptMs(), 25u);
    // The process clock must be put back before the local clock it points to goes out of scope.
    plat::SetClock(nullptr);
    EXPECT_NE(dynamic_cast<plat::SystemClock*>(&plat::GetClock()), nullptr);
}

TEST(Thread, StartsOnceAndJoinsOnDestruction)
{
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    {
        plat::Thread thread;
        EXPECT_FALSE(thread.IsStarted());
        // The body holds references to both flags, so they are declared outside the block and
        // outlive the thread.
        ASSERT_TRUE(thread.Start([&] {
            while (!release.load())
                std::this_thread::yield();
            finished.store(true);
        }));
        EXPECT_TRUE(thread.IsStarted());
        EXPECT_FALSE(thread.Start([] {}));  // one body per thread object
        // This has to come before the block ends: the destructor joins a body that spins until the
        // flag is set.
        release.store(true);
    }
    EXPECT_TRUE(finished.load());
}

} // namespace
