// Every screen of the sample data tree as the player gets it: 3-D mode on
// the software device, 800 x 600, the game's whole application on a copy of
// the tree, its own loop (on a clock that skips its sleeps, so what is
// measured is work, not pacing).
//
// Screens, in the order a player meets them: the loading screen once it
// offers to continue, the main menu, the world map, a busy moment of each
// sample level (the cat walking right a while into it) and the win screen.
// For each:
// - the device calls of 100 frames are recorded and tabulated: every state
//   combination the device saw (target and texture formats, filter,
//   addressing, stage operations, blend, and the shape: an axis-aligned
//   quad at the texture's size, a stretched one, anything else), with its
//   draws and the pixels it covers per frame;
// - one frame (an update of the 10 ms step and a drawn frame) is timed;
// - beside it, pixman composes the same frame's recorded device draws
//   (bench/DeviceCallReplay.h).
//
// Goals, printed at the end: each frame at most 4 ms, and no slower than
// pixman composing its draws (ratio at most 1).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchHeadless.h"
#include "bench/DeviceCallReplay.h"
#include "bench/DeviceCallTable.h"
#include "bench/FrameReport.h"
#include "bench/SampleTreeBench.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/LoadingScreens.h"
#include "game/screens/ScreenSlots.h"
#include "platform/system/Clock.h"
#include "platform/device3d/Device3D.h"
#include "platform/files/Files.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTableFrames = 100;

struct World : sampletreebench::TreeSession {
    calltable::Table table;  // follows every state from the device's making
    std::map<std::string, std::unique_ptr<devicereplay::Frame>> frames;
    std::vector<std::pair<std::string, calltable::Table>> tables;
    std::string at;  // the screen visited last
    std::set<std::string> visited;

    World() : TreeSession("screens3d")
    {
        sampletreebench::ResetGame();
        sampletreebench::WritePlayer();
        plat::SetDevice3DRecording(true, true);
        app = sampletreebench::Boot(folder);
        Drain(false);
    }
    ~World()
    {
        plat::SetDevice3DRecording(false, true);
        plat::TakeDevice3DCalls();
        // The recorded frames go before the application.
        frames.clear();
    }

    // The recorded calls into the state follower; counted or not.
    void Drain(bool count, calltable::Table* into = nullptr, devicereplay::Frame* frame = nullptr)
    {
        std::vector<plat::Device3DCall> calls = plat::TakeDevice3DCalls();
        table.counting = false;
        table.Add(calls);
        if (into != nullptr) {
            // The frame's table starts from the follower's states.
            into->counting = count;
            into->Add(calls);
        }
        if (frame != nullptr)
            frame->Add(calls, count);
    }

    // One frame: the clock moves a step, the loop runs until it has
    // drawn (or a bound of steps passed).
    void Frame(calltable::Table* into = nullptr, devicereplay::Frame* frame = nullptr)
    {
        clock.Advance(10);
        const int32_t before = app->mDrawCount;
        for (int n = 0; n < 16 && app->mDrawCount == before; ++n)
            if (!app->RunLoopStep(nullptr))
                std::abort();
        if (into != nullptr || frame != nullptr)
            Drain(true, into, frame);
    }

    void Steps(int count)
    {
        for (int n = 0; n < count; ++n)
            Frame();
        Drain(false);
    }

    template <class Pred>
    void Until(Pred pred, int limit, const char* what)
    {
        for (int n = 0; !pred(); ++n) {
            if (n == limit) {
                std::fprintf(stderr, "the game never reached %s\n", what);
                std::abort();
            }
            Frame();
            Drain(false);
        }
    }

    bool Shown(int slot) const { return sampletreebench::ScreenShown(*app, slot); }

    int Current() const
    {
        for (int slot : {Zest::SLOT_GAME, Zest::SLOT_LOAD_LEVEL, Zest::SLOT_WIN, Zest::SLOT_MAP, Zest::SLOT_MAIN_MENU,
                         Zest::SLOT_LOADING, Zest::SLOT_SPLASH})
            if (app->mScreens[slot] != nullptr)
                return slot;
        return -1;
    }
};

std::unique_ptr<World>& WorldSlot()
{
    static std::unique_ptr<World> world;
    return world;
}

World& TheWorld()
{
    if (WorldSlot() == nullptr)
        WorldSlot() = std::make_unique<World>();
    return *WorldSlot();
}

// Brings the game to a screen; the screens come in the player's order.
void Visit(World& w, const std::string& screen)
{
    if (screen == "loading") {
        w.Until([&] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 20000, "the loading offer");
    } else if (screen == "main menu") {
        sampletreebench::PressKey(*w.app, 13);
        w.Until([&] { return w.Shown(Zest::SLOT_MAIN_MENU); }, 1000, "the main menu");
    } else if (screen == "world map") {
        Zest::FadeToScreen(w.Current(), w.app.get(), Zest::SLOT_MAP);
        w.Until([&] { return w.Shown(Zest::SLOT_MAP); }, 1000, "the world map");
    } else if (screen.rfind("level ", 0) == 0) {
        Zest::ResetLevelChoice();
        Zest::gLevelMapName = "DATA\\MAPS\\map" + screen.substr(6) + ".map";
        Zest::FadeToScreen(w.Current(), w.app.get(), Zest::SLOT_LOAD_LEVEL);
        w.Until([&] {
            auto* level = dynamic_cast<Zest::CLoadLevel*>(w.app->mScreens[Zest::SLOT_LOAD_LEVEL]);
            return level != nullptr && level->mState == Zest::LOADLEVEL_LOADED && Zest::GameFadeDone();
        }, 3000, "the level's loading");
        sampletreebench::PressKey(*w.app, 13);
        w.Until([&] { return w.Shown(Zest::SLOT_GAME); }, 1000, "the level");
        // A while in, the cat walking right.
        w.Steps(400);
        Zest::ZestAppBase::WindowProc(w.app->mHWnd, plat::WM_KEYDOWN_, 39, 0);
        w.Steps(150);
    } else if (screen == "win") {
        Zest::ZestAppBase::WindowProc(w.app->mHWnd, plat::WM_KEYUP_, 39, 0);
        Zest::FadeToScreen(w.Current(), w.app.get(), Zest::SLOT_WIN);
        w.Until([&] { return w.Shown(Zest::SLOT_WIN); }, 1000, "the win screen");
        w.Steps(100);
    }
}

void Tabulate(World& w, const std::string& screen);
const std::vector<std::string>& Screens();

void BM_Frame3D(benchmark::State& state, const std::string& screen)
{
    World& w = TheWorld();
    // The library runs a benchmark more than once: the visit, the table
    // and pixman's frame come with the first run.
    if (w.at != screen) {
        // A run filtered to some screens still takes the player's road to
        // them, through the screens before.
        for (const std::string& before : Screens()) {
            if (before == screen)
                break;
            if (w.visited.insert(before).second)
                Visit(w, before);
        }
        w.at = screen;
        w.visited.insert(screen);
        Visit(w, screen);
        Tabulate(w, screen);
    }
    plat::SetDevice3DRecording(false, true);
    for (auto _ : state)
        w.Frame();
    plat::SetDevice3DRecording(true, true);
    state.counters["3d"] = w.app->Is3DAccelerated() ? 1 : 0;
}

void Tabulate(World& w, const std::string& screen)
{
    // The table of 100 frames, and one of them for pixman.
    calltable::Table table;
    auto frame = std::make_unique<devicereplay::Frame>(kWidth, kHeight);
    for (int n = 0; n < kTableFrames; ++n)
        w.Frame(&table, n == kTableFrames - 1 ? frame.get() : nullptr);
    w.tables.emplace_back(screen, table);
    w.frames[screen] = std::move(frame);
}

void BM_Pixman(benchmark::State& state, const std::string& screen)
{
    devicereplay::Frame& frame = *TheWorld().frames.at(screen);
    frame.Replay();
    for (auto _ : state) {
        frame.Replay();
        benchmark::DoNotOptimize(frame.Bits());
    }
    state.counters["draws"] = static_cast<double>(frame.DrawCount());
}

const std::vector<std::string>& Screens()
{
    static const std::vector<std::string> screens = [] {
        std::vector<std::string> s = {"loading", "main menu", "world map"};
        for (const char* level : {"1-1", "1-2", "1-3", "1-4", "2-1", "2-2", "2-3"})
            s.push_back(std::string("level ") + level);
        s.push_back("win");
        return s;
    }();
    return screens;
}

// Keeps each run's processor time per iteration beside the real time.
class CpuReporter : public framereplay::FrameReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            const size_t cut = name.find("/min_time");
            if (cut != std::string::npos)
                name.erase(cut);
            cpu[name] = run.cpu_accumulated_time * 1e6 / static_cast<double>(run.iterations);
        }
        FrameReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu;  // microseconds
};

} // namespace

int main(int argc, char** argv)
{
    for (const std::string& screen : Screens()) {
        benchmark::RegisterBenchmark(("BM_Frame3D/" + screen).c_str(), BM_Frame3D, screen)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("BM_Pixman/" + screen).c_str(), BM_Pixman, screen)
            ->Unit(benchmark::kMicrosecond);
    }
    CpuReporter reporter;
    if (!framereplay::RunBenchmarks(argc, argv, reporter))
        return 1;
    if (WorldSlot() != nullptr)
        for (const auto& [screen, table] : WorldSlot()->tables)
            table.Print(screen.c_str(), kTableFrames);
    // Real time, and the processor time of the run (what one core spends,
    // whatever else the machine runs).
    std::printf("\n%-22s %10s %10s %7s %10s %10s %7s  goal: at most 4000 us and ratio at most 1\n", "screen",
                "ours us", "pixman us", "ratio", "ours cpu", "pixman cpu", "ratio");
    for (const std::string& screen : Screens()) {
        const double ours = reporter.At("BM_Frame3D/" + screen);
        const double theirs = reporter.At("BM_Pixman/" + screen);
        const double oursCpu = reporter.cpu["BM_Frame3D/" + screen];
        const double theirsCpu = reporter.cpu["BM_Pixman/" + screen];
        if (ours < 0 || theirs <= 0 || theirsCpu <= 0)
            continue;
        std::printf("%-22s %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f  %s\n", screen.c_str(), ours, theirs, ours / theirs,
                    oursCpu, theirsCpu, oursCpu / theirsCpu, ours <= 4000 && ours <= theirs ? "met" : "not met");
    }
    WorldSlot().reset();
    return 0;
}
