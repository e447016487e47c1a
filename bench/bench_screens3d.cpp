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
// - one frame (an update of the 10 ms step and a drawn frame) is timed
//   alone, as the game runs it (but for the device's log of its calls),
//   for the player's bound;
// - then in turns with pixman composing a frame's recorded device draws
//   (bench/DeviceCallReplay.h): a frame of ours, then pixman's, each timed
//   by itself (bench/FrameReport.h, TurnClock), so the load of the shared
//   machine falls on both alike, for the goal. The screen moves on through
//   the run and through the frames timed alone before it (the win screen's
//   bursts come as they fall: up to 993 additive strips a frame, at a
//   rare moment none), so what pixman composes is a live frame, made as
//   the timed ones are, untimed and recorded: one before the turns and
//   every tenth frame through them, each composed from then on. Pixman's
//   side follows the frames ours draws, never more than ten behind. A
//   live frame that goes without a kind every one of the 100 recorded
//   frames drew (bench/DrawCensus.h) fails the run.
// Every timed frame, alone and in turns, is itself recorded as it is drawn
// and counted once its clock has stopped, and held as the live frames
// are, ten at a time (in turns, those from one live frame to the next):
// ten that together go without a kind every recorded frame drew fail the
// run. Were only the live frames beside them counted, a path
// taken only while timed could skip a kind of draw unseen. The log's
// keeping falls on ours' time: ratios measured up to 0.05 above those of
// frames timed unrecorded, in runs of the same hour.
//
// Where the time of a frame goes (sampled with perf, the main menu and a
// level): three fifths or more in the device's span loops filling the
// pixels (the tables it prints: 1.06 to 1.16 million a frame on the menu, the
// levels and the win screen, two screens' worth, as a full-screen
// background and a full-screen shade or water in each level, the menu's
// stretched backdrop, meshes and some 150 sprites; half that on the
// loading screen and the map), a twentieth (levels) to an eighth (the
// menu's meshes) in setting up and stepping triangles, a tenth in the
// present's copy of the frame, and little in the game itself.
//
// The goals, each with its reason, stand in the table at the end.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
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
#include "bench/DrawCensus.h"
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
// One frame in this many of a run beside pixman is a live one, and pixman
// composes it from then on. A live or timed frame is held so: a kind
// every recorded frame drew is never missing, whatever else the screen's
// moving on changed in it (no tighter bound holds on a screen whose
// bursts come and go as the win screen's do).
constexpr int kHeldEvery = 10;
constexpr drawcensus::Allowance kMovedOnSlack{1e18, 1e18};

struct World : sampletreebench::TreeSession {
    calltable::Table table;  // follows every state from the device's making
    std::map<std::string, drawcensus::Spread> spreads;  // the table's frames, kind by kind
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

// The game brought to the screen; the library runs a benchmark more than
// once: the visit and the table come with the first run.
World& Arrive(const std::string& screen)
{
    World& w = TheWorld();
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
    return w;
}

// What the timed frames drew: every one of them recorded as it is drawn
// and counted once its clock has stopped, so that the frames timed are
// the frames held, not others beside them. They are held as a live frame
// is, a stretch of them at a time (ten frames, in turns those timed from
// one live frame to the next): together they draw every kind every
// recorded frame drew. A path taken only while timed that skips a kind
// fails so; a frame of a moment without it (the win screen's fireworks
// have met one) passes among the others.
class TimedFrames {
public:
    TimedFrames(World& w, const std::string& screen) : mWorld(w), mScreen(screen)
    {
        plat::SetDevice3DRecording(true, true);
        mWorld.Drain(false);
    }

    // The frame of this turn, just timed, into the stretch.
    void Count(int64_t turn)
    {
        devicereplay::Frame counted(kWidth, kHeight, false);
        mWorld.Drain(true, nullptr, &counted);
        const drawcensus::Census drawn = counted.Census();
        for (const auto& [kind, t] : drawn.kinds) {
            drawcensus::Tally& sum = mStretch.kinds[kind];
            sum.draws += t.draws;
            sum.pixels += t.pixels;
        }
        const int64_t draws = drawn.Total().draws;
        mFewest = mFrames == 0 ? draws : std::min(mFewest, draws);
        mDraws += draws;
        ++mFrames;
        mStretchTurns[mStretchFrames++ == 0 ? 0 : 1] = turn;
    }

    // The stretch counted since the last held, held and begun anew: false
    // where the run failed on it.
    bool Held(benchmark::State& state)
    {
        if (mStretchFrames == 0)
            return true;
        const std::string shortfall = drawcensus::Shortfall(mWorld.spreads.at(mScreen), mStretch, kMovedOnSlack);
        const int64_t frames = mStretchFrames;
        const int64_t draws = mStretch.Total().draws;
        mStretch = drawcensus::Census();
        mStretchFrames = 0;
        if (shortfall.empty())
            return true;
        const std::string which = frames == 1 ? "the timed frame at turn " + std::to_string(mStretchTurns[0])
                                              : "the " + std::to_string(frames) + " timed frames of turns " +
                                                    std::to_string(mStretchTurns[0]) + " to " +
                                                    std::to_string(mStretchTurns[1]);
        const std::string why = which + " (" + std::to_string(draws) + " draws in all) " +
                                (frames == 1 ? "goes" : "go") + " without a kind every recorded frame drew: " + shortfall;
        state.SkipWithError(why.c_str());
        return false;
    }

    void Report(benchmark::State& state) const
    {
        if (mFrames == 0)
            return;
        state.counters["timed draws"] = static_cast<double>(mDraws) / static_cast<double>(mFrames);
        state.counters["timed least"] = static_cast<double>(mFewest);
    }

private:
    World& mWorld;
    std::string mScreen;
    drawcensus::Census mStretch;
    int64_t mStretchFrames = 0;
    int64_t mStretchTurns[2] = {0, 0};  // its first and last
    int64_t mFrames = 0;
    int64_t mDraws = 0;
    int64_t mFewest = 0;
};

// Frames of ours alone, as the game runs them, held as they were drawn.
void BM_Frame3D(benchmark::State& state, const std::string& screen)
{
    World& w = Arrive(screen);
    framereplay::TurnClock ours;
    TimedFrames timed(w, screen);
    int64_t turns = 0;
    for (auto _ : state) {
        ours([&] { w.Frame(); });
        timed.Count(++turns);
        if (turns % kHeldEvery == 0 && !timed.Held(state))
            break;
    }
    if (!state.error_occurred())
        timed.Held(state);
    ours.Report(state, "alone");
    timed.Report(state);
    state.counters["3d"] = w.app->Is3DAccelerated() ? 1 : 0;
}

// A live frame, untimed, made as the timed ones are, recorded into live:
// the reason it goes without a kind every recorded frame of the screen
// drew, empty where it does not.
std::string HoldLiveFrame(World& w, const std::string& screen, devicereplay::Frame& live)
{
    plat::SetDevice3DRecording(true, true);
    w.Frame(nullptr, &live);
    return drawcensus::Shortfall(w.spreads.at(screen), live.Census(), kMovedOnSlack);
}

// A frame of ours and pixman's composing of a live one, in turns.
void BM_Frame3DBesidePixman(benchmark::State& state, const std::string& screen)
{
    World& w = Arrive(screen);
    auto composed = std::make_unique<devicereplay::Frame>(kWidth, kHeight);
    const std::string first = HoldLiveFrame(w, screen, *composed);
    state.counters["draws"] = static_cast<double>(composed->Census().Total().draws);
    if (!first.empty()) {
        const std::string why = "the live frame before the turns goes without a kind every recorded frame drew: " +
                                first;
        state.SkipWithError(why.c_str());
        return;
    }
    composed->Replay();
    framereplay::TurnClock ours;
    framereplay::TurnClock pixman;
    TimedFrames timed(w, screen);
    // The screen moves on through the run: every tenth frame is a live one,
    // untimed and recorded, which pixman composes from then on; it composes
    // it once at once, so that the next turn of ours follows pixman's as
    // every other does.
    int64_t turns = 0;
    int64_t held = 1;
    for (auto _ : state) {
        if (++turns % kHeldEvery == 0) {
            if (!timed.Held(state))
                break;
            state.PauseTiming();
            auto live = std::make_unique<devicereplay::Frame>(kWidth, kHeight);
            const std::string shortfall = HoldLiveFrame(w, screen, *live);
            composed = std::move(live);
            composed->Replay();
            ++held;
            state.ResumeTiming();
            if (!shortfall.empty()) {
                const std::string why = "the live frame at turn " + std::to_string(turns) +
                                        " goes without a kind every recorded frame drew: " + shortfall;
                state.SkipWithError(why.c_str());
                break;
            }
        }
        ours([&] { w.Frame(); });
        pixman([&] {
            composed->Replay();
            benchmark::DoNotOptimize(composed->Bits());
        });
        // Counted after pixman's turn, so that pixman's follows ours as
        // before.
        timed.Count(turns);
    }
    if (!state.error_occurred())
        timed.Held(state);
    ours.Report(state, "ours");
    pixman.Report(state, "pixman");
    timed.Report(state);
    state.counters["held"] = static_cast<double>(held);
}

void Tabulate(World& w, const std::string& screen)
{
    // The table of 100 frames and the least each kind of draw came to in
    // any of them.
    calltable::Table table;
    drawcensus::Spread spread;
    for (int n = 0; n < kTableFrames; ++n) {
        devicereplay::Frame counted(kWidth, kHeight, false);
        w.Frame(&table, &counted);
        spread.Add(counted.Census());
    }
    w.tables.emplace_back(screen, table);
    w.spreads[screen] = spread;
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

} // namespace

int main(int argc, char** argv)
{
    for (const std::string& screen : Screens()) {
        benchmark::RegisterBenchmark(("BM_Frame3D/" + screen).c_str(), BM_Frame3D, screen)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("BM_Frame3DBesidePixman/" + screen).c_str(), BM_Frame3DBesidePixman, screen)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(1.0);
    }
    framereplay::FrameReporter reporter;
    if (!framereplay::RunBenchmarks(argc, argv, reporter))
        return 1;
    if (WorldSlot() != nullptr)
        for (const auto& [screen, table] : WorldSlot()->tables)
            table.Print(screen.c_str(), kTableFrames);
    // The goal: a frame of ours within pixman's composing of its draws
    // times the screen's goal, in processor time (what one core spends,
    // whatever else the machine runs; the real time stands beside it).
    // Pixman only composes the draws the device got, filtered as the
    // device filters; ours also updates the screen, builds the draws and
    // presents the frame (its copy is a tenth of ours). Taking turns costs
    // each side some of its cache: ours measured up to a fifth slower than
    // alone.
    // Measured in turns on a shared machine (load 13 to 26 on 8 cores):
    // - the loading screen, the map and the levels 0.70 to 1.12: their few
    //   large draws (a full-screen background, a full-screen shade or
    //   water) pixman composes on its fast paths as ours does on its own;
    //   past 1.4 a frame spends a quarter more than the most measured;
    // - the main menu 0.55 to 0.61: its stretched, tinted sprites and
    //   meshes go through pixman's general path; past 0.8 a third more;
    // - the win screen 0.31 to 0.86 while pixman composed the one frame
    //   recorded, whose bursts differ from run to run, and ours ran on
    //   through the fireworks; 0.49 now that pixman follows ours (its
    //   frame at most ten behind); past 1.1 a quarter more than the most.
    // Past its goal a span loop of the device has lost its fast path or
    // the screen draws more than it did.
    //
    // The player's bound: the frame, update and drawing, within the 10 ms
    // step of the game's loop, timed alone in processor time; past it the
    // loop runs more updates before each drawn frame and the motion
    // stutters. On a machine busy with other work the real time may pass
    // it while the processor time holds.
    auto goalOf = [](const std::string& screen) {
        if (screen == "main menu")
            return 0.8;
        if (screen == "win")
            return 1.1;
        return 1.4;
    };
    constexpr double kStepUs = 10000.0;
    std::printf("\n%-12s %9s %9s %9s %9s %6s %5s %8s %10s %11s\n", "screen", "ours us", "pixman us", "ours cpu",
                "pixman cpu", "ratio", "goal", "", "alone cpu", "player us");
    for (const std::string& screen : Screens()) {
        const std::string run = "BM_Frame3DBesidePixman/" + screen;
        const double ours = reporter.CounterOf(run, "ours us");
        const double theirs = reporter.CounterOf(run, "pixman us");
        const double oursCpu = reporter.CounterOf(run, "ours cpu");
        const double theirsCpu = reporter.CounterOf(run, "pixman cpu");
        if (ours < 0 || theirs <= 0 || oursCpu < 0 || theirsCpu <= 0)
            continue;
        const double ratio = oursCpu / theirsCpu;
        const double goal = goalOf(screen);
        const double alone = reporter.CounterOf("BM_Frame3D/" + screen, "alone cpu");
        std::printf("%-12s %9.1f %9.1f %9.1f %9.1f %6.2f %5.1f %8s", screen.c_str(), ours, theirs, oursCpu, theirsCpu,
                    ratio, goal, ratio <= goal ? "met" : "not met");
        if (alone >= 0)
            std::printf(" %10.1f %11.0f %s", alone, kStepUs, alone <= kStepUs ? "within" : "over");
        std::printf("\n");
    }
    WorldSlot().reset();
    for (const std::string& failed : reporter.failed)
        std::printf("%s failed\n", failed.c_str());
    return reporter.failed.empty() ? 0 : 1;
}
