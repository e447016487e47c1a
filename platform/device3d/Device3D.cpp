// What every device of the 3-D service shares: vertex layouts, palettes,
// the test configuration and the recording log. The software device lives
// in Device3DSoftware*.cpp beside it.
#include "platform/device3d/Device3D.h"

#include "platform/device3d/Device3DSoftware.h"
#include "platform/SurfaceCommon.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace plat {


// Holds the state and helpers that the 3-D devices share, rather than any drawing. VertexStride
// decides which vertex layouts are accepted, and ReadRecordedVertex relies on it to find a vertex
// in a recorded call. Configuration and recording live in two process-wide stores, each with its
// own mutex. Record and RecordDraw fill the log only while SetDevice3DRecording has switched it
// on, and TakeDevice3DCalls empties it.
const PixelFormat kTextureFormatA8R8G8B8{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                         0xFF000000u};
const PixelFormat kTextureFormatA4R4G4B4{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u};
const PixelFormat kTextureFormatR5G6B5{DDPF_RGB_, 16, 0xF800u, 0x07E0u, 0x001Fu, 0};
const PixelFormat kTextureFormatPal8{DDPF_RGB_ | DDPF_PALETTEINDEXED8_, 8, 0, 0, 0, 0};

int32_t VertexStride(uint32_t fvf)
{
    constexpr uint32_t kPositionMask = 0x00Eu;
    constexpr uint32_t kKnown = kPositionMask | D3DFVF_DIFFUSE_ | D3DFVF_SPECULAR_ | D3DFVF_TEXCOUNT_MASK_;
    // Only already transformed positions are handled, and one unknown bit refuses the whole
    // layout, since it could add bytes not counted below. ReadRecordedVertex tests for the 0 that
    // marks a refusal.
    if ((fvf & kPositionMask) != D3DFVF_XYZRHW_ || (fvf & ~kKnown) != 0)
        return 0;
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
    if (sets > 2)
        return 0;
    // The position is four floats, a colour 4 bytes and a texture coordinate set two floats: a
    // diffuse colour and one set give 16 + 4 + 8 = 28.
    int32_t stride = 16;
    if (fvf & D3DFVF_DIFFUSE_)
        stride += 4;
    if (fvf & D3DFVF_SPECULAR_)
        stride += 4;
    return stride + static_cast<int32_t>(sets) * 8;
}

// --- palettes ------------------------------------------------------------------

namespace {

class MemoryPalette final : public Palette {
public:
    MemoryPalette(uint32_t caps, const PaletteEntry* entries) : mCaps(caps), mVersion(NextVersion())
    {
        // entries must hold 256 colours; with null the palette starts zeroed.
        if (entries != nullptr)
            std::copy(entries, entries + 256, mEntries.begin());
    }

    SurfaceResult GetEntries(uint32_t, int32_t first, int32_t count, PaletteEntry* out) const override
    {
        if (out == nullptr || first < 0 || count < 0 || first + count > 256)
            return DDERR_INVALIDPARAMS_;
        std::lock_guard<std::mutex> guard(mMutex);
        std::copy(mEntries.begin() + first, mEntries.begin() + first + count, out);
        return DD_OK_;
    }

    SurfaceResult SetEntries(uint32_t, int32_t first, int32_t count, const PaletteEntry* entries) override
    {
        if (entries == nullptr || first < 0 || count < 0 || first + count > 256)
            return DDERR_INVALIDPARAMS_;
        std::lock_guard<std::mutex> guard(mMutex);
        std::copy(entries, entries + count, mEntries.begin() + first);
        // Drawn after the copy and under the lock, so a reader who sees the new number and then
        // asks for the entries gets the new colours, not the old ones.
        mVersion = NextVersion();
        return DD_OK_;
    }

    bool CarriesAlpha() const override { return (mCaps & DDPCAPS_ALPHA_) != 0; }
    uint64_t ContentVersion() const override { return mVersion; }

private:
    static uint64_t NextVersion()
    {
        // One counter serves every palette, so two palettes never share a number, and comparing
        // numbers also tells one palette from another. The first number is 1.
        static std::atomic<uint64_t> last{0};
        return ++last;
    }

    const uint32_t mCaps;
    mutable std::mutex mMutex;
    std::array<PaletteEntry, 256> mEntries{};
    std::atomic<uint64_t> mVersion;
};

} // namespace

std::shared_ptr<Palette> CreateMemoryPalette(uint32_t caps, const PaletteEntry* entries)
{
    return std::make_shared<MemoryPalette>(caps, entries);
}

// --- configuration and recording -------------------------------------------------

namespace {

struct ConfigStore {
    std::mutex mutex;
    Device3DConfig config;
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

std::atomic<bool> gFastPaths{true};
std::atomic<bool> gWideRows{true};

} // namespace

namespace swdev {

bool FastPathsOn() { return gFastPaths; }
bool WideRowsWanted() { return gWideRows.load(std::memory_order_relaxed); }

void Record(Device3DCall call)
{
    // A cheap test without the lock. It is repeated under the lock, as recording may have been
    // switched off in between.
    if (!Log().record)
        return;
    std::lock_guard<std::mutex> guard(Log().mutex);
    if (Log().record)
        Log().calls.push_back(std::move(call));
}

void RecordDraw(Device3DCall call, const uint8_t* bytes, size_t size)
{
    if (!Log().record)
        return;
    std::lock_guard<std::mutex> guard(Log().mutex);
    if (Log().record) {
        // The vertices are copied, so the caller's buffer need only last for this call, and only
        // when the call is really kept.
        call.vertices.assign(bytes, bytes + size);
        Log().calls.push_back(std::move(call));
    }
}

// The draw switch counts only while recording: with record off, drawing goes on even if draw is
// false.
bool Drawing() { return !Log().record || Log().draw; }

} // namespace swdev

void SetDevice3DConfig(const Device3DConfig& config)
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    Config().config = config;
}

Device3DConfig GetDevice3DConfig()
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    return Config().config;
}

void ResetDevice3DConfig() { SetDevice3DConfig(Device3DConfig()); }

bool Device3DCallFails(const char* name)
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    const auto& failing = Config().config.failingCalls;
    return std::find(failing.begin(), failing.end(), name) != failing.end();
}

void SetDevice3DFastPaths(bool enabled) { gFastPaths = enabled; }

void SetDevice3DWideRows(bool enabled) { gWideRows = enabled; }

bool Device3DWideRowsAvailable() { return swdev::WideRowsRunHere(); }

void SetDevice3DRecording(bool record, bool draw)
{
    std::lock_guard<std::mutex> guard(Log().mutex);
    // Calls already logged stay until they are taken; switching does not clear them.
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
    // The whole vertex must lie in the recording: with a stride of 28 and 84 bytes, index 2 ends
    // at 84 and is read, while index 3 would end at 112 and gives a default vertex.
    if (stride == 0 || index < 0 || static_cast<size_t>(index + 1) * stride > call.vertices.size())
        return {};
    return DecodeVertex(call.fvf, call.vertices.data() + static_cast<size_t>(index) * stride);
}

SurfaceResult QueryDirect3D(SurfaceDevice& device, std::shared_ptr<Direct3D>& out)
{
    return device.GetDirect3D(out);
}

} // namespace plat
