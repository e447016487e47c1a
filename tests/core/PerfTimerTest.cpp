/*
 * Tests the profiling timer, its calibration and the stopwatch against scripted time.
 * ScriptedCycles stands in for the cycle counter and plat::TestClock for the performance counter,
 * so the reports can be compared to the last digit. Most report tests first calibrate to 1000
 * cycles per second, then start a run, place begin and end events at chosen cycle values with At,
 * stop, and compare the text of Report. The script variables, the clock and the timer's own state
 * are global, so the fixture resets them around each test.
 */
#include "core/debug/PerfTimer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/system/Clock.h"

namespace {

// A scripted cycle counter: each read returns the current value and then
// moves it on by the step. When a test clock is attached, every read also
// moves that clock past the calibration's 10 ms window.
uint64_t gCycles = 0;
uint64_t gStep = 0;
plat::TestClock* gDrivenClock = nullptr;

uint64_t ScriptedCycles()
{
    if (gDrivenClock != nullptr)
        gDrivenClock->Advance(10);
    // The value is taken before the step is added, so with 5000 and a step of 31 two reads give
    // 5000 and 5031.
    const uint64_t value = gCycles;
    gCycles += gStep;
    return value;
}

class PerfTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Zest::ResetPerfTimerGlobals();
        gCycles = 0;
        gStep = 0;
        gDrivenClock = nullptr;
    }
    void TearDown() override
    {
        Zest::ResetPerfTimerGlobals();
        gDrivenClock = nullptr;
        // The clock in use is often the member mClock, which goes away with the fixture after
        // TearDown, so the platform is given its default back here.
        plat::SetClock(nullptr);
    }

    // Calibrates to exactly 1000 cycles per second, so one cycle reads as
    // one millisecond in the report.
    void UseOneCyclePerMillisecond()
    {
        plat::SetClock(&mClock);
        gDrivenClock = &mClock;
        gStep = 10;
        Zest::SetCycleCounterSource(ScriptedCycles);
        // The first call calibrates and the result is kept: 10 cycles in 10 ms make 1000 per
        // second. It must happen while the clock is still driven, since the busy-wait ends when
        // the clock moves.
        ASSERT_EQ(Zest::GetCyclesPerSecond(), 1000);
        gDrivenClock = nullptr;
        // With no step, reads leave the counter alone, and events get exactly the cycle value a
        // test sets.
        gStep = 0;
        gCycles = 0;
    }

    // Calls are made in rising order of cycles, as a real counter would give them.
    static void At(uint64_t cycles, const char* name, bool begin)
    {
        gCycles = cycles;
        Zest::PerfTimer::AddEvent(name, begin);
    }

    static std::string Report()
    {
        // The old content shows that GetResults replaces the string and does not append to it.
        std::string out = "left over";
        Zest::PerfTimer::GetResults(out);
        return out;
    }

    plat::TestClock mClock;
};

TEST_F(PerfTimerTest, StopRightAfterStartReportsOnlyTheTotal)
{
    Zest::PerfTimer::Start();
    EXPECT_TRUE(Zest::PerfTimer::IsRunning());
    Zest::PerfTimer::Stop();
    EXPECT_FALSE(Zest::PerfTimer::IsRunning());
    // No scripted counter is set in this test, so the time cannot be foretold and the form of the
    // line is checked instead.
    EXPECT_TRUE(std::regex_match(Report(), std::regex("Total Time: -?[0-9]+\\.[0-9]{2}\n")))
        << Report();
}

TEST_F(PerfTimerTest, ReportLinesCarryCallsShareTotalAverageAndLongest)
{
    UseOneCyclePerMillisecond();
    gCycles = 0;
    Zest::PerfTimer::Start();
    At(100, "Draw", true);
    At(350, "Draw", false);
    At(400, "Draw", true);
    At(450, "Draw", false);
    At(500, "Think", true);
    At(520, "Think", false);
    gCycles = 1000;
    Zest::PerfTimer::Stop();

    // Draw ran from 100 to 350 and from 400 to 450, so 250 + 50 = 300 cycles, an average of 150
    // over two calls and 30% of the 1000 in the run.
    EXPECT_EQ(Report(),
              "Total Time: 1000.00\n"
              "Draw (2 calls, %30.00 time): 300.00 (150.00 avg, 250.00 longest)\n"
              "Think (1 calls, %2.00 time): 20.00 (20.00 avg, 20.00 longest)\n");
    // The report can be fetched again with the same result.
    EXPECT_EQ(Report(), Report());
}

TEST_F(PerfTimerTest, NestedBeginsCountEveryCallButTimeTheOutermostPair)
{
    UseOneCyclePerMillisecond();
    Zest::PerfTimer::Start();
    At(10, "A", true);
    At(20, "A", true);
    At(30, "A", false);
    At(70, "A", false);
    gCycles = 100;
    Zest::PerfTimer::Stop();

    // The outer pair runs from 10 to 70 and gives 60. The inner pair raises the call count but
    // adds no time, so the average is 60 / 2 = 30.
    EXPECT_EQ(Report(),
              "Total Time: 100.00\n"
              "A (2 calls, %60.00 time): 60.00 (30.00 avg, 60.00 longest)\n");
}

TEST_F(PerfTimerTest, NamesDifferingOnlyInCaseShareOneRecordInCaseInsensitiveOrder)
{
    UseOneCyclePerMillisecond();
    Zest::PerfTimer::Start();
    At(0, "Beta", true);
    At(10, "BETA", false);
    At(10, "beta", true);
    At(40, "bEtA", false);
    At(50, "alpha", true);
    At(55, "ALPHA", false);
    At(60, "orphan", false);  // an end without a record is ignored
    gCycles = 100;
    Zest::PerfTimer::Stop();

    // The record keeps the spelling it was first seen with, "Beta", and adds 10 and 30 cycles
    // under it. Its end event matched although it was spelled "BETA".
    EXPECT_EQ(Report(),
              "Total Time: 100.00\n"
              "alpha (1 calls, %5.00 time): 5.00 (5.00 avg, 5.00 longest)\n"
              "Beta (2 calls, %40.00 time): 40.00 (20.00 avg, 30.00 longest)\n");
}

TEST_F(PerfTimerTest, DrainingTimeIsLeftOutOfTheTotal)
{
    UseOneCyclePerMillisecond();
    Zest::PerfTimer::Start();
    At(100, "Step", true);
    gCycles = 200;
    gStep = 50;  // the drain below takes 50 cycles
    Zest::PerfTimer::FlushEvents();
    gStep = 0;
    At(300, "Step", false);
    gCycles = 1000;
    Zest::PerfTimer::Stop();

    // The run of 1000 less the drain of 50 gives 950. Step still counts the full 300 - 100 = 200,
    // drain included, and its share is 200 / 950 = 21.05%.
    EXPECT_EQ(Report(),
              "Total Time: 950.00\n"
              "Step (1 calls, %21.05 time): 200.00 (200.00 avg, 200.00 longest)\n");
}

TEST_F(PerfTimerTest, StartClearsTheLastRunAndEventsOutsideARunAreDropped)
{
    UseOneCyclePerMillisecond();
    Zest::PerfTimer::Start();
    At(10, "Old", true);
    At(20, "Old", false);
    gCycles = 30;
    Zest::PerfTimer::Stop();

    At(40, "Late", true);
    Zest::PerfTimer::FlushEvents();
    EXPECT_EQ(Report().find("Late"), std::string::npos);

    gCycles = 100;
    Zest::PerfTimer::Start();
    gCycles = 150;
    Zest::PerfTimer::Stop();
    // A second stop must not convert the statistics again.
    gCycles = 500;
    Zest::PerfTimer::Stop();
    // The second run lasted from 100 to 150; the stop at 500 does not lengthen it, and "Old" from
    // the first run is gone.
    EXPECT_EQ(Report(), "Total Time: 50.00\n");
}

TEST_F(PerfTimerTest, CycleCounterThatDoesNotAdvanceGivesOneCyclePerSecond)
{
    plat::SetClock(&mClock);
    gDrivenClock = &mClock;
    gCycles = 123456;
    Zest::SetCycleCounterSource(ScriptedCycles);
    // The clock moves, so the wait ends, but the step is 0 and no cycles are counted.
    // GetCyclesPerSecond then answers 1 in place of 0, which keeps it usable as a divisor.
    EXPECT_EQ(Zest::CalibrateCyclesPerSecond(), 0);
    EXPECT_EQ(Zest::GetCyclesPerSecond(), 1);
}

TEST_F(PerfTimerTest, CalibrationMeasuresTenMillisecondsOfThePerformanceCounter)
{
    plat::SetClock(&mClock);
    gDrivenClock = &mClock;
    gCycles = 5000;
    gStep = 31;
    Zest::SetCycleCounterSource(ScriptedCycles);
    // 31 cycles in 10 ms, times 100, make 3100 per second.
    EXPECT_EQ(Zest::CalibrateCyclesPerSecond(), 3100);
    // Measured once and kept.
    EXPECT_EQ(Zest::GetCyclesPerSecond(), 3100);
    // A fresh measurement would now give 700, so 3100 below proves that the kept value is used.
    gStep = 7;
    EXPECT_EQ(Zest::GetCyclesPerSecond(), 3100);
}

// A clock whose frequency of 0 says that there is no performance counter to measure against.
class NoPerformanceCounter : public plat::Clock {
public:
    uint32_t Ticks() override { return 0; }
    void Sleep(uint32_t) override {}
    uint64_t PerfCounter() override { return 0; }
    uint64_t PerfFrequency() override { return 0; }
};

TEST_F(PerfTimerTest, CalibrationWithoutAPerformanceCounterGivesZero)
{
    NoPerformanceCounter clock;
    plat::SetClock(&clock);
    EXPECT_EQ(Zest::CalibrateCyclesPerSecond(), 0);
    EXPECT_EQ(Zest::GetCyclesPerSecond(), 1);
}

TEST_F(PerfTimerTest, CalibrationGivesUpOnAPerformanceCounterThatNeverMoves)
{
    // Nobody advances this clock; the busy-wait must still end.
    plat::SetClock(&mClock);
    // The cycles do advance here, but gDrivenClock is null and so the clock stands still; the
    // result is 0 and not a rate over no time.
    gStep = 1000;
    Zest::SetCycleCounterSource(ScriptedCycles);
    EXPECT_EQ(Zest::CalibrateCyclesPerSecond(), 0);
}

TEST_F(PerfTimerTest, StopwatchMeasuresMillisecondsOfThePerformanceCounter)
{
    plat::SetClock(&mClock);
    Zest::PerfStopwatch& watch = Zest::gPerfStopwatch;
    EXPECT_FALSE(watch.mRunning);
    EXPECT_EQ(watch.GetDuration(), 0.0);

    watch.Start();
    mClock.AdvanceMicros(2500);
    // While the watch runs, the duration is the time up to now, and asking for it does not stop
    // the watch: the next 500 microseconds still count, for 3.0 in all.
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 2.5);
    mClock.AdvanceMicros(500);
    watch.Stop();
    EXPECT_FALSE(watch.mRunning);
    mClock.Advance(100);
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 3.0);
    // Stopping a stopped watch must not move its end, or the 100 ms that passed since would be
    // added.
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 3.0);
}

} // namespace
