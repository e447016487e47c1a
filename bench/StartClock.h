#pragma once
// The clock the start-up benchmarks run the game on. Its sleeps skip ahead,
// as a test clock's do, so the fades' and the frame loop's pacing is not
// measured, only the work between the sleeps. Not while the loading thread
// works, though: there a sleep of the main thread rests for real, until its
// time is up or the loading is done, as the game's main thread rests beside
// its loading thread. Skipping those sleeps would let the main thread draw
// and present a frame for every millisecond or so of the loading instead of
// one every 50 ms, taking the processor from the loading on a machine with
// few cores, and the count of such frames would follow the machine's load.
// The rest looks at the loading once a millisecond: each waking costs the
// process some 15 us of processor time on a virtual machine, which at a
// look every 200 us came to a fourteenth of a small start's, work that is
// the benchmark's and not the game's.
#include <chrono>
#include <cstdint>
#include <thread>

#include "game/screens/GameApp.h"
#include "platform/system/Clock.h"
#include "platform/system/Thread.h"

namespace benchclock {

class StartClock : public plat::TestClock {
public:
    explicit StartClock(uint32_t start) : TestClock(start) {}

    void Sleep(uint32_t ms) override
    {
        const Zest::GameApp* app = Zest::gGameApp;
        if (app != nullptr && ms > 0 && plat::IsMainThread()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (app->mLoadingThreadStarted.load() && !app->mLoadingThreadCompleted.load() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        TestClock::Sleep(ms);
    }
};

} // namespace benchclock
