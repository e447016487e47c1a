// What tests set on the 3-D devices (their configuration, the calls made to
// fail) and the recording of the calls a device receives. Each draw asks
// both; outside a test the answer costs one atomic load, no lock.
#include "platform/device3d/Device3D.h"
#include "platform/device3d/Device3DCommon.h"
#include "platform/device3d/Device3DTestHooks.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace plat {

namespace {

struct ConfigStore {
    std::mutex mutex;
    Device3DConfig config;
    // Whether any call is made to fail, kept beside the list so that the
    // draws of a configuration without one never take the lock.
    std::atomic<bool> anyFailing{false};
};

ConfigStore& Config()
{
    static ConfigStore store;
    return store;
}

// The switches are read without the lock: every state call of every frame
// asks whether it is recorded.
struct Recording {
    std::mutex mutex;
    std::atomic<bool> record{false};
    std::atomic<bool> draw{true};
    std::vector<Device3DCall> calls;
};

Recording& Log()
{
    static Recording log;
    return log;
}

} // namespace

void RecordDevice3DCall(Device3DCall call)
{
    if (!Log().record)
        return;
    std::lock_guard<std::mutex> guard(Log().mutex);
    if (Log().record)
        Log().calls.push_back(std::move(call));
}

void RecordDevice3DDraw(Device3DCall call, const uint8_t* bytes, size_t size)
{
    if (!Log().record)
        return;
    std::lock_guard<std::mutex> guard(Log().mutex);
    if (Log().record) {
        call.vertices.assign(bytes, bytes + size);
        Log().calls.push_back(std::move(call));
    }
}

bool Device3DDrawsPixels() { return !Log().record || Log().draw; }

void SetDevice3DConfig(const Device3DConfig& config)
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    Config().config = config;
    Config().anyFailing = !config.failingCalls.empty();
}

Device3DConfig GetDevice3DConfig()
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    return Config().config;
}

void ResetDevice3DConfig() { SetDevice3DConfig(Device3DConfig()); }

bool Device3DCallFails(const char* name)
{
    if (!Config().anyFailing.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> guard(Config().mutex);
    const auto& failing = Config().config.failingCalls;
    return std::find(failing.begin(), failing.end(), name) != failing.end();
}

void SetDevice3DRecording(bool record, bool draw)
{
    std::lock_guard<std::mutex> guard(Log().mutex);
    Log().record = record;
    Log().draw = draw;
}

std::vector<Device3DCall> TakeDevice3DCalls()
{
    std::lock_guard<std::mutex> guard(Log().mutex);
    std::vector<Device3DCall> calls;
    calls.swap(Log().calls);
    return calls;
}

RecordedVertex ReadRecordedVertex(const Device3DCall& call, int32_t index)
{
    int32_t stride = VertexStride(call.fvf);
    if (stride == 0 || index < 0 || static_cast<size_t>(index + 1) * stride > call.vertices.size())
        return {};
    return DecodeVertex(call.fvf, call.vertices.data() + static_cast<size_t>(index) * stride);
}

} // namespace plat
