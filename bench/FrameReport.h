// The closing lines of a frame benchmark want each run's time per frame in
// microseconds: the "frame" counter where a run steps several frames an
// iteration, the run's own time otherwise; and its counters, where a run
// times ours and a library's work in turns (TurnClock); and each goal's
// row of figures, printed alike by every benchmark that holds goals.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace framereplay {

class FrameReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed.push_back(run.benchmark_name());
                continue;
            }
            for (const auto& [counter, value] : run.counters)
                counters[run.benchmark_name()][counter] = value.value;
            auto frame = run.counters.find("frame");
            if (frame != run.counters.end())
                perFrame[run.benchmark_name()] = frame->second.value * 1e6;  // seconds to microseconds
            else
                perFrame[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The run of that name, or the first whose name goes on with "/" after it
    // (a fixed iteration count, arguments); -1 where none ran.
    double At(const std::string& name) const
    {
        auto found = perFrame.find(name);
        if (found != perFrame.end())
            return found->second;
        for (const auto& [run, time] : perFrame) {
            if (run.rfind(name + "/", 0) == 0)
                return time;
        }
        return -1.0;
    }

    // A counter of the run found as At finds it; -1 where none ran.
    double CounterOf(const std::string& name, const std::string& counter) const
    {
        for (const auto& [run, values] : counters) {
            if (run != name && run.rfind(name + "/", 0) != 0)
                continue;
            auto found = values.find(counter);
            return found != values.end() ? found->second : -1.0;
        }
        return -1.0;
    }

    // A run that timed two works in turns (TurnClock, reported as "<name>
    // us" and "<name> cpu"): each one's microseconds a turn.
    struct Turns {
        double ours = -1;
        double theirs = -1;
        double oursCpu = -1;
        double theirsCpu = -1;
        bool Ran() const { return oursCpu >= 0 && theirsCpu > 0; }
    };
    Turns TurnsOf(const std::string& run, const std::string& ourName = "ours",
                  const std::string& theirName = "theirs") const
    {
        Turns turns;
        turns.ours = CounterOf(run, ourName + " us");
        turns.theirs = CounterOf(run, theirName + " us");
        turns.oursCpu = CounterOf(run, ourName + " cpu");
        turns.theirsCpu = CounterOf(run, theirName + " cpu");
        return turns;
    }

    std::map<std::string, double> perFrame;  // microseconds
    std::vector<std::string> failed;         // the runs that ended in an error
    std::map<std::string, std::map<std::string, double>> counters;
};

// A goal's figures, from a run that timed ours and theirs in turns or from
// two runs timed apart: each one's microseconds in real time, in processor
// time too where in turns, and the ratio the goal is held to. In turns the
// ratio is of the processor times, as those hold on a shared machine where
// the real times swing with its load.
struct GoalFigures {
    double ours = -1;
    double theirs = -1;
    double oursCpu = -1;
    double theirsCpu = -1;
    double ratio = 0;
    bool inTurns = false;

    // Ours and theirs, in real and processor time ("apart" where there is
    // none), the ratio, the goal and whether it is met.
    void Print(double goal) const
    {
        std::printf(" %11.1f %11.1f", ours, theirs);
        if (inTurns)
            std::printf(" %11.1f %11.1f", oursCpu, theirsCpu);
        else
            std::printf(" %11s %11s", "apart", "apart");
        std::printf(" %6.2f %5.2f %8s", ratio, goal, ratio <= goal ? "met" : "not met");
    }
};

// The figures of the run in turns where run is given, else of the runs ours
// and theirs timed apart; none where a run is missing, a goal left out of a
// filtered run.
inline std::optional<GoalFigures> GoalFiguresOf(const FrameReporter& reporter, const char* run, const char* ours,
                                                const char* theirs)
{
    GoalFigures figures;
    if (run != nullptr) {
        const FrameReporter::Turns turns = reporter.TurnsOf(run);
        if (!turns.Ran())
            return std::nullopt;
        figures.ours = turns.ours;
        figures.theirs = turns.theirs;
        figures.oursCpu = turns.oursCpu;
        figures.theirsCpu = turns.theirsCpu;
        figures.ratio = figures.oursCpu / figures.theirsCpu;
        figures.inTurns = true;
    } else {
        figures.ours = reporter.At(ours);
        figures.theirs = reporter.At(theirs);
        if (figures.ours < 0 || figures.theirs <= 0)
            return std::nullopt;
        figures.ratio = figures.ours / figures.theirs;
    }
    return figures;
}

// One of two works timed in turns with the other, each turn alone, in real
// time and in the processor time of the thread: on a shared machine
// whatever else runs falls on both works alike, so the ratio of the two
// holds where either time alone swings with the machine's load, and
// processor time leaves out the turns the thread waited for a core.
// A work that hands part of itself to threads of its own (a start and its
// loading thread) is timed in the processor time of the whole process
// instead, every thread's work counted; nothing else may run in the
// process meanwhile.
class TurnClock {
public:
    enum class Cpu { Thread, Process };
    explicit TurnClock(Cpu cpu = Cpu::Thread)
        : mClock(cpu == Cpu::Process ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID)
    {
    }

    template <class Work>
    void operator()(Work&& work)
    {
        const auto realStart = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        work();
        mCpu += CpuSeconds() - cpuStart;
        mReal += std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        ++mTurns;
    }
    // Microseconds a turn.
    double RealUs() const { return mTurns > 0 ? mReal * 1e6 / static_cast<double>(mTurns) : 0.0; }
    double CpuUs() const { return mTurns > 0 ? mCpu * 1e6 / static_cast<double>(mTurns) : 0.0; }
    // As the run's counters "<name> us" and "<name> cpu".
    void Report(benchmark::State& state, const std::string& name) const
    {
        state.counters[name + " us"] = RealUs();
        state.counters[name + " cpu"] = CpuUs();
    }

private:
    double CpuSeconds() const
    {
        timespec t{};
        clock_gettime(mClock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    clockid_t mClock;
    double mReal = 0;
    double mCpu = 0;
    int64_t mTurns = 0;
};

// Runs the benchmarks the command line picks through the reporter; false
// where the command line holds a flag this library does not know.
inline bool RunBenchmarks(int& argc, char** argv, FrameReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

} // namespace framereplay
