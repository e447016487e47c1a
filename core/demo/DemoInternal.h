#pragma once
// What the demo's files share: where the bytes of a ".dmo" file go, the
// image written there, and how a demo's times are shown. Nothing on the way
// to the bytes allocates, so the crash path shares it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/CrashSafeFile.h"

namespace Zest {

class ZestAppBase;

namespace demo {

// Where the bytes of a demo file go: memory for a normal write, a file
// descriptor for a write from the fault handler. Nothing on the way
// allocates, so the crash path can share it.
class DemoSink {
public:
    virtual bool Put(const void* data, size_t size) = 0;

protected:
    ~DemoSink() = default;
};

class MemorySink final : public DemoSink {
public:
    std::vector<uint8_t> mBytes;
    bool Put(const void* data, size_t size) override
    {
        const auto* b = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), b, b + size);
        return true;
    }
};

class CrashFileSink final : public DemoSink {
public:
    explicit CrashFileSink(plat::CrashSafeFile& file) : mFile(file) {}
    bool Put(const void* data, size_t size) override { return mFile.Write(data, size); }

private:
    plat::CrashSafeFile& mFile;
};

// The whole ".dmo" image: header, marker block, last update, events. With
// closeWithFiller, the stream is closed at update closeAt with a filler
// event, written after the recorded bytes without touching the recording;
// never before the recording's last event (a fatal error on another thread
// may have noted an update the main thread had already recorded past).
bool EmitDemoFile(const ZestAppBase& app, DemoSink& sink, bool closeWithFiller, int32_t closeAt);

// A time in milliseconds as "hh:mm:ss"; below 0 counts as 0.
std::string FormatDemoTime(int64_t ms);

} // namespace demo
} // namespace Zest
