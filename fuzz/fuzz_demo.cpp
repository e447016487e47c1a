// Demo files are outside data: they are passed around to reproduce runs and
// a crash can cut them short. Whatever a file holds, reading it must answer
// with a reason or succeed, and playing what was accepted must neither crash
// nor read out of bounds: a recorded settings value never lands beyond the
// reader's buffer, and a stream that does not match the run ends playback,
// never later than the recorded length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/app/ZestAppBase.h"
#include "fuzz/FuzzTempFile.h"
#include "platform/Backend.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/window/PromptBox.h"
#include "platform/files/Settings.h"
#include "platform/window/Window.h"

namespace {

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static plat::TestClock clock(1000);
    plat::SetClock(&clock);
    // Every service headless: no display, no sound device.
    plat::SetBackend(&plat::kHeadlessBackend);
    plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
    plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
    plat::SetMessageBoxQuiet(true);
    plat::SetPromptsQuiet(true);
    // A fuzz input must never end the process.
    Zest::SetExitHandler([](int) { std::abort(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    std::string path = fuzzutil::WriteInput("input.dmo", data, data ? size : 0);

    Zest::ZestAppBase app;
    app.mProductVersion = "1.0";
    app.mRegKey = "Fuzz Game";
    app.mDemoFileName = path;
    std::string error;
    if (!app.ReadDemoFile(error)) {
        if (error.empty())
            std::abort();  // every refusal names its reason
        return 0;
    }
    app.mPlayingDemo = true;
    // Loading has finished; the demo says at which update the run saw it.
    app.mLoadingThreadCompleted = true;
    app.ShowMarkerList();

    // The start-up of a run: settings, then the display.
    int32_t value = 0;
    Zest::ReadRegInt("MusicVolume", value);
    Zest::ReadRegInt("SfxVolume", value);
    Zest::WriteRegInt("InProgress", 1);
    if (app.ReadDemoCommand(Zest::DEMO_DISPLAY_MODE))
        app.ReadDemoDisplayMode();

    // Playback ends, at the latest at the recorded length. Every round of
    // the loop runs an update or ends the run, but for one round per event
    // that waits for another reader; an event (at least 10 bits) moves the
    // run on by at most 15 updates.
    const int64_t recordedEnd = std::max(app.mDemoLength, 0);
    const int64_t events = app.mDemoBuffer.BitsLeft() / 10 + 1;
    const int64_t rounds = std::min(recordedEnd, events * 15) + events + 2;
    for (int64_t round = 0; !app.mShutdown; ++round) {
        if (round > rounds)
            std::abort();  // the playback does not end
        app.PlayDemoStep();
        // An event the loop leaves pending belongs to a reader in the game;
        // stand in for one.
        if (!app.mDemoEnded && !app.mDemoStopped && !app.mDemoNeedsCommand && !app.mDemoIsShort &&
            app.mUpdateCount == app.mLastDemoUpdateCnt) {
            uint8_t small[4] = {0xAA, 0xAA, 0xAA, 0xAA};
            uint32_t room = sizeof small;
            uint32_t type = 0;
            std::string text = "x";
            switch (app.mDemoCmdNum) {
            case Zest::DEMO_REGISTRY_READ:
                if (Zest::ReadRegValue("Value", &type, small, &room) && room > sizeof small)
                    std::abort();
                break;
            case Zest::DEMO_REGISTRY_WRITE:
                Zest::WriteRegInt("Value", 1);
                break;
            case Zest::DEMO_SYNC:
                app.SyncStringWithDemo(text);
                break;
            default:
                break;
            }
        }
        app.UpdateOnce();
        if (app.mUpdateCount > recordedEnd)
            std::abort();  // played past the recorded end
    }
    return 0;
}
