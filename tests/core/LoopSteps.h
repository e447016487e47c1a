#pragma once
// Driving a whole application's frame loop from a test, by updates rather
// than by wall time, and naming a presented frame by a hash: shared by the
// headless game fixtures, the demo tests and the real-window screenshots.
#include <cstdint>

#include <zlib.h>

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

// A name for the frame: CRC-32 and Adler-32 of its size and pixels, from
// zlib, whose optimised code hashes a frame in a fraction of what a loop of
// the test's own (built without optimisation, under the sanitizers) takes.
inline uint64_t HashFrame(const plat::PresentedFrame& frame)
{
    unsigned char size[8];
    for (int shift = 0; shift < 32; shift += 8) {
        size[shift / 8] = static_cast<unsigned char>(frame.width >> shift);
        size[4 + shift / 8] = static_cast<unsigned char>(frame.height >> shift);
    }
    uLong crc = crc32(0L, size, sizeof size);
    uLong adler = adler32(1L, size, sizeof size);
    crc = crc32(crc, frame.pixels.data(), static_cast<uInt>(frame.pixels.size()));
    adler = adler32(adler, frame.pixels.data(), static_cast<uInt>(frame.pixels.size()));
    return (static_cast<uint64_t>(crc & 0xffffffffu) << 32) | (adler & 0xffffffffu);
}

} // namespace testsupport
