// What the 3-D devices take in: the texture formats they enumerate, the
// vertex layouts they read, and the palette of an 8-bit texture.
#include "platform/device3d/Device3D.h"
#include "platform/device3d/Device3DCommon.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace plat {

// Vertex layouts and palettes are turned here into forms that drawing code can use directly.
// VertexStride both validates a layout and sizes it, and DecodeVertex then walks the same field
// order without checking again, so a layout with stride 0 must be turned away first. Palettes keep
// their entries behind a mutex and take a new version number on each write, which lets copies
// derived from the entries be checked for staleness.
const PixelFormat kTextureFormatA8R8G8B8{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                         0xFF000000u};
const PixelFormat kTextureFormatA4R4G4B4{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u};
const PixelFormat kTextureFormatR5G6B5{DDPF_RGB_, 16, 0xF800u, 0x07E0u, 0x001Fu, 0};
const PixelFormat kTextureFormatPal8{DDPF_RGB_ | DDPF_PALETTEINDEXED8_, 8, 0, 0, 0, 0};

bool IsTextureFormat(const PixelFormat& f)
{
    // The alpha mask counts only when the alpha flag is set, so an R5G6B5 format with leftover
    // bits in alphaMask still matches.
    auto same = [&](const PixelFormat& k) {
        return f.bitCount == k.bitCount && f.redMask == k.redMask && f.greenMask == k.greenMask &&
               f.blueMask == k.blueMask && ((f.flags & DDPF_ALPHAPIXELS_) ? f.alphaMask : 0u) == k.alphaMask;
    };
    // Palette formats are accepted on flag and depth alone, before any masks are compared.
    if ((f.flags & DDPF_PALETTEINDEXED8_) && f.bitCount == 8)
        return true;
    return (f.flags & DDPF_RGB_) &&
           (same(kTextureFormatA8R8G8B8) || same(kTextureFormatA4R4G4B4) || same(kTextureFormatR5G6B5));
}

int32_t VertexStride(uint32_t fvf)
{
    // The position type is a field of several bits, so it is compared whole: another value that
    // merely contains the 0x004 bit is refused.
    constexpr uint32_t kPositionMask = 0x00Eu;
    constexpr uint32_t kKnown = kPositionMask | D3DFVF_DIFFUSE_ | D3DFVF_SPECULAR_ | D3DFVF_TEXCOUNT_MASK_;
    if ((fvf & kPositionMask) != D3DFVF_XYZRHW_ || (fvf & ~kKnown) != 0)
        return 0;
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
    if (sets > 2)
        return 0;
    // Four floats come first. For example, 0x2C4 (both colours, two coordinate sets) gives 16 + 4
    // + 4 + 2 * 8 = 40 bytes.
    int32_t stride = 16;
    if (fvf & D3DFVF_DIFFUSE_)
        stride += 4;
    if (fvf & D3DFVF_SPECULAR_)
        stride += 4;
    return stride + static_cast<int32_t>(sets) * 8;
}

RecordedVertex DecodeVertex(uint32_t fvf, const uint8_t* p)
{
    // Fields the layout lacks keep their defaults: opaque white diffuse, zero specular and zero
    // coordinates.
    RecordedVertex v;
    v.x = ReadFloat(p);
    v.y = ReadFloat(p + 4);
    v.z = ReadFloat(p + 8);
    v.rhw = ReadFloat(p + 12);
    p += 16;
    if (fvf & D3DFVF_DIFFUSE_) {
        v.diffuse = ReadWord(p);
        p += 4;
    }
    if (fvf & D3DFVF_SPECULAR_) {
        v.specular = ReadWord(p);
        p += 4;
    }
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
    if (sets >= 1) {
        v.u0 = ReadFloat(p);
        v.v0 = ReadFloat(p + 4);
    }
    // The pointer still stands at set 0, hence the offsets 8 and 12.
    if (sets >= 2) {
        v.u1 = ReadFloat(p + 8);
        v.v1 = ReadFloat(p + 12);
    }
    return v;
}

// --- palettes ------------------------------------------------------------------

namespace {

class MemoryPalette final : public Palette {
public:
    MemoryPalette(uint32_t caps, const PaletteEntry* entries) : mCaps(caps), mVersion(NextVersion())
    {
        // Without entries the palette stays all zero, flags bytes included.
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
        // Renewed after the copy and under the lock. ContentVersion reads it without the lock, so
        // a reader should take the version before the entries; a write in between then only causes
        // one more refresh.
        mVersion = NextVersion();
        return DD_OK_;
    }

    bool CarriesAlpha() const override { return (mCaps & DDPCAPS_ALPHA_) != 0; }
    uint64_t ContentVersion() const override { return mVersion; }

private:
    static uint64_t NextVersion()
    {
        // One counter serves all palettes, and the first number given out is 1, leaving 0 for
        // "cannot tell".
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

SurfaceResult QueryDirect3D(SurfaceDevice& device, std::shared_ptr<Direct3D>& out)
{
    return device.GetDirect3D(out);
}

} // namespace plat
