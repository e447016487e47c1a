#pragma once
// Driving a whole application's frame loop from a test, by updates rather
// than by wall time, and naming a presented frame by a hash: shared by the
// headless game fixtures, the demo tests and the real-window screenshots.
#include <cstdint>

#include "core/app/ZestAppBase.h"
#include "platform/surface/Surface.h"

namespace testsupport {

// Runs the loop until n more updates have run (frames come between them as
// the loop decides). False when the run ended (shutdown) first, or when the
// loop stopped making updates; stalled then says which.
inline bool RunLoopUpdates(Zest::ZestAppBase& app, int n, bool* stalled = nullptr)
{
    if (stalled != nullptr)
        *stalled = false;
    for (int i = 0; i < n; ++i) {
        const int32_t target = app.mUpdateCount + 1;
        int steps = 0;
        while (app.mUpdateCount < target) {
            if (app.mShutdown || !app.RunLoopStep(nullptr))
                return false;
            if (++steps > 10000) {
                if (stalled != nullptr)
                    *stalled = true;
                return false;
            }
        }
    }
    return true;
}

// n updates as the loop runs them, without the frames between: for long
// runs where only the updates matter (every frame is drawn in software).
inline bool RunUpdatesOnly(Zest::ZestAppBase& app, int n)
{
    for (int i = 0; i < n; ++i) {
        if (app.mShutdown)
            return false;
        app.UpdateOnce();
        app.ProcessDeferredDeletes();
    }
    return true;
}

// FNV-1a over the frame's size and pixels.
inline uint64_t HashFrame(const plat::PresentedFrame& frame)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (int shift = 0; shift < 32; shift += 8) {
        mix(static_cast<uint8_t>(frame.width >> shift));
        mix(static_cast<uint8_t>(frame.height >> shift));
    }
    for (uint8_t b : frame.pixels)
        mix(b);
    return h;
}

} // namespace testsupport
