// The closing lines of a frame benchmark want each run's time per frame in
// microseconds: the "frame" counter where a run steps several frames an
// iteration, the run's own time otherwise.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace framereplay {

class FrameReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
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

    std::map<std::string, double> perFrame;  // microseconds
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
