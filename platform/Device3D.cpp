// The software 3-D device: states, the scene bracket, the recording log and
// the rasteriser. Pixels are reached only through Surface::Lock, once per
// draw call for the target and each texture in use.
//
// Triangles are scan converted exactly: positions snap to 1/256 pixel and
// every row's span comes from the three edge functions in integers (quotients
// stepped from row to row), with the top-left rule deciding pixels whose
// centre lies on an edge. Attributes (colours in 8-bit steps, texture
// coordinates in texels) come from the triangle's planes, stepped per row and
// per pixel in 16.16 fixed point, so every path that shades a span sees the
// same numbers. The general path shades any state combination one pixel at a
// time; the usual combinations (one A8R8G8B8 texture or none, modulate, the
// display's blends, 32- or 16-bit targets) run through SSE2 span loops whose
// results are bit-identical to it.
#include "platform/Device3D.h"

#include "platform/SurfaceCommon.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

const PixelFormat kTextureFormatA8R8G8B8{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                         0xFF000000u};
const PixelFormat kTextureFormatA4R4G4B4{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u};
const PixelFormat kTextureFormatR5G6B5{DDPF_RGB_, 16, 0xF800u, 0x07E0u, 0x001Fu, 0};
const PixelFormat kTextureFormatPal8{DDPF_RGB_ | DDPF_PALETTEINDEXED8_, 8, 0, 0, 0, 0};

// Byte size of one vertex, or 0 for a layout the device does not take, which callers treat as a
// refusal. Only pre-transformed positions with optional diffuse, optional specular and up to two
// coordinate sets pass; any other bit gives 0. Diffuse, specular and one set make 16 + 4 + 4 + 8 =
// 32 bytes. DecodeVertex walks the same order, so the two must change together.
int32_t VertexStride(uint32_t fvf)
{
    constexpr uint32_t kPositionMask = 0x00Eu;
    constexpr uint32_t kKnown = kPositionMask | D3DFVF_DIFFUSE_ | D3DFVF_SPECULAR_ | D3DFVF_TEXCOUNT_MASK_;
    if ((fvf & kPositionMask) != D3DFVF_XYZRHW_ || (fvf & ~kKnown) != 0)
        return 0;
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
    if (sets > 2)
        return 0;
    int32_t stride = 16;
    if (fvf & D3DFVF_DIFFUSE_)
        stride += 4;
    if (fvf & D3DFVF_SPECULAR_)
        stride += 4;
    return stride + static_cast<int32_t>(sets) * 8;
}

// --- palettes ------------------------------------------------------------------

namespace {

// A palette of 256 entries held in memory. The caps are fixed at construction and need no lock;
// the entries may be read and written from several threads and are touched under mMutex.
class MemoryPalette final : public Palette {
public:
    MemoryPalette(uint32_t caps, const PaletteEntry* entries) : mCaps(caps)
    {
        // A null pointer leaves all 256 entries zero; otherwise the caller must supply the full
        // 256.
        if (entries != nullptr)
            std::copy(entries, entries + 256, mEntries.begin());
    }

    SurfaceResult GetEntries(uint32_t, int32_t first, int32_t count, PaletteEntry* out) const override
    {
        // The range must lie inside 0 to 255: first 250 with count 6 passes, with count 7 it is
        // refused. A count of zero succeeds and copies nothing.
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
        return DD_OK_;
    }

    // Tells PrepareTexture whether the flags byte of an entry is its alpha; without the cap the
    // entries read as opaque.
    bool HasAlpha() const { return (mCaps & DDPCAPS_ALPHA_) != 0; }

private:
    const uint32_t mCaps;
    mutable std::mutex mMutex;
    std::array<PaletteEntry, 256> mEntries{};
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

// A function-local static, so the store is constructed at the first call, whichever thread makes
// it, and does not depend on the order in which globals are initialised.
ConfigStore& Config()
{
    static ConfigStore store;
    return store;
}

struct Recording {
    std::mutex mutex;
    bool record = false;
    // Matters only while record is set: false then logs the calls without touching pixels. See
    // Drawing.
    bool draw = true;
    // Grows while recording is on and is emptied only by TakeDevice3DCalls.
    std::vector<Device3DCall> calls;
};

Recording& Log()
{
    static Recording log;
    return log;
}

// Read once per draw call, in ChooseFastSpan. Turning it off sends every span through ShadePixel,
// which makes the two paths comparable.
std::atomic<bool> gFastPaths{true};

} // namespace

void SetDevice3DConfig(const Device3DConfig& config)
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    Config().config = config;
}

// Returns a copy made under the lock, so callers can walk the lists in it, or call back into this
// code, without holding the mutex.
Device3DConfig GetDevice3DConfig()
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    return Config().config;
}

void ResetDevice3DConfig() { SetDevice3DConfig(Device3DConfig()); }

// True when the configuration lists this call among those that should fail. The device methods
// that support it ask before they check or change anything, so a forced failure leaves the device
// as it was.
bool Device3DCallFails(const char* name)
{
    std::lock_guard<std::mutex> guard(Config().mutex);
    const auto& failing = Config().config.failingCalls;
    return std::find(failing.begin(), failing.end(), name) != failing.end();
}

void SetDevice3DFastPaths(bool enabled) { gFastPaths = enabled; }

// Changes the two switches only; calls already gathered stay in the log until they are taken.
void SetDevice3DRecording(bool record, bool draw)
{
    std::lock_guard<std::mutex> guard(Log().mutex);
    Log().record = record;
    Log().draw = draw;
}

// The swap hands over the log and leaves an empty one in a single step under the lock, so no call
// recorded meanwhile is lost or returned twice.
std::vector<Device3DCall> TakeDevice3DCalls()
{
    std::lock_guard<std::mutex> guard(Log().mutex);
    std::vector<Device3DCall> calls;
    calls.swap(Log().calls);
    return calls;
}

namespace {

float ReadFloat(const uint8_t* p)
{
    // Copied byte by byte because vertex data comes from an untyped pointer that need not be
    // aligned for a float; ReadWord does the same for integers.
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

uint32_t ReadWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// One vertex as the layout packs it.
RecordedVertex DecodeVertex(uint32_t fvf, const uint8_t* p)
{
    // The fvf must be one that VertexStride accepts. Parts the layout lacks keep the defaults of
    // RecordedVertex. The pointer moves past each optional colour, so the coordinate sets are
    // found wherever the layout puts them.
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
    if (sets >= 2) {
        // The pointer still stands at the first set, hence the offsets 8 and 12 for the second.
        v.u1 = ReadFloat(p + 8);
        v.v1 = ReadFloat(p + 12);
    }
    return v;
}

} // namespace

RecordedVertex ReadRecordedVertex(const Device3DCall& call, int32_t index)
{
    int32_t stride = VertexStride(call.fvf);
    // An unknown layout, a negative index or a vertex not wholly inside the recorded bytes gives a
    // default vertex. With 96 recorded bytes and a stride of 32, index 2 needs exactly 96 and
    // passes, while index 3 needs 128 and does not.
    if (stride == 0 || index < 0 || static_cast<size_t>(index + 1) * stride > call.vertices.size())
        return {};
    return DecodeVertex(call.fvf, call.vertices.data() + static_cast<size_t>(index) * stride);
}

SurfaceResult QueryDirect3D(SurfaceDevice& device, std::shared_ptr<Direct3D>& out)
{
    return device.GetDirect3D(out);
}

// --- pixel formats ---------------------------------------------------------------

namespace {

// One channel of a pixel layout: where it lies and how its values widen to
// eight bits (by repeating the bits, so the largest value becomes 255).
struct Channel {
    uint32_t mask = 0;
    int32_t shift = 0;
    int32_t bits = 0;
    std::array<uint8_t, 256> widen{};

    // Finds the lowest run of set bits in the mask and builds the widening table for it. The mask
    // 0xF800 gives shift 11 and 5 bits. A zero mask leaves zero bits, so the channel reads and
    // writes as zero.
    void Init(uint32_t m)
    {
        mask = m;
        shift = 0;
        bits = 0;
        if (m == 0)
            return;
        // Ends because the mask is known to have a set bit here.
        while (!((m >> shift) & 1u))
            ++shift;
        // The bound of 32 is tested first: for the mask 0xFF000000 the run reaches the top bit,
        // and shifting a 32-bit value by 32 would be undefined.
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u))
            ++bits;
        int32_t n = std::min(bits, 8);
        if (n == 8)
            return;  // read as it is
        // Each value goes to the top of the byte and its bits are repeated below. With 5 bits, 16
        // becomes 128, then 128 | (128 >> 5) = 132; 31 becomes 248 | 7 = 255. Narrow channels take
        // more rounds: a single bit fills the byte in seven.
        for (uint32_t x = 0; x < (1u << n); ++x) {
            uint32_t v = x << (8 - n);
            for (int32_t filled = n; filled < 8; filled += n)
                v |= v >> n;
            widen[x] = static_cast<uint8_t>(v);
        }
    }

    // Gives the channel as 0 to 255. Full 8-bit channels skip the table, which Init leaves
    // unfilled for them.
    uint32_t Read(uint32_t pixel) const
    {
        uint32_t v = ((pixel & mask) >> shift) & 0xFFu;
        return bits >= 8 ? v : widen[v];
    }
    // Expects 0 to 255 and drops the low bits without rounding: 200 in a 5-bit channel is stored
    // as 25 and reads back as 206. The fast spans write 16-bit targets through this same code, so
    // both paths lose the same bits.
    uint32_t Write(uint32_t value) const
    {
        return bits == 0 ? 0u : (((value >> (8 - std::min(bits, 8))) << shift) & mask);
    }
};

// A layout the device reads or writes: channel masks of at most 8 bits each.
struct Layout {
    int32_t bytes = 4;
    Channel ch[4];  // blue, green, red, alpha
    bool hasAlpha = false;

    // Accepts 16- and 32-bit RGB layouts with all three colours present and no channel over 8
    // bits. Alpha counts only when both the flag and a mask are there. After a false return the
    // members are partly filled and must not be used.
    bool Init(const PixelFormat& f)
    {
        if (!(f.flags & DDPF_RGB_) || (f.flags & DDPF_PALETTEINDEXED8_) || (f.bitCount != 16 && f.bitCount != 32))
            return false;
        bytes = static_cast<int32_t>(f.bitCount / 8);
        ch[0].Init(f.blueMask);
        ch[1].Init(f.greenMask);
        ch[2].Init(f.redMask);
        hasAlpha = (f.flags & DDPF_ALPHAPIXELS_) && f.alphaMask != 0;
        ch[3].Init(hasAlpha ? f.alphaMask : 0u);
        for (int i = 0; i < 4; ++i)
            if (ch[i].bits > 8 || (i < 3 && ch[i].bits == 0))
                return false;
        return true;
    }

    uint32_t Load(const uint8_t* p) const
    {
        if (bytes == 4)
            return ReadWord(p);
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }

    // Writes exactly the two or four bytes of the pixel through memcpy, so the row needs no
    // particular alignment. For 16-bit layouts the upper half of the value is dropped.
    void Store(uint8_t* p, uint32_t pixel) const
    {
        if (bytes == 4) {
            std::memcpy(p, &pixel, 4);
        } else {
            auto v = static_cast<uint16_t>(pixel);
            std::memcpy(p, &v, 2);
        }
    }

    // To and from 8-bit b, g, r, a; a layout without alpha reads as opaque.
    void Unpack(uint32_t pixel, int32_t* c) const
    {
        // The order blue, green, red, alpha matches the bytes of an ARGB word from the lowest up,
        // so elsewhere channel k is simply the byte at shift 8 * k.
        c[0] = static_cast<int32_t>(ch[0].Read(pixel));
        c[1] = static_cast<int32_t>(ch[1].Read(pixel));
        c[2] = static_cast<int32_t>(ch[2].Read(pixel));
        c[3] = hasAlpha ? static_cast<int32_t>(ch[3].Read(pixel)) : 255;
    }

    // The inverse of Unpack for values of 0 to 255. Bits outside the channels come out as zero,
    // which the fast spans copy with their keep mask.
    uint32_t Pack(const int32_t* c) const
    {
        uint32_t p = ch[0].Write(static_cast<uint32_t>(c[0])) | ch[1].Write(static_cast<uint32_t>(c[1])) |
                     ch[2].Write(static_cast<uint32_t>(c[2]));
        if (hasAlpha)
            p |= ch[3].Write(static_cast<uint32_t>(c[3]));
        return p;
    }

    // Also true for 32-bit layouts without alpha. That suits a render target, but a texture must
    // test hasAlpha as well, because its raw top byte would otherwise be taken for alpha.
    bool IsArgb32() const
    {
        return bytes == 4 && ch[0].mask == 0xFFu && ch[1].mask == 0xFF00u && ch[2].mask == 0xFF0000u &&
               (!hasAlpha || ch[3].mask == 0xFF000000u);
    }
};

// A format matches by bit count and masks, and an alpha mask without the alpha flag counts as
// zero. A 32-bit format without alpha is therefore refused, since its zero does not equal the
// 0xFF000000 of A8R8G8B8. Palettised textures need only the flag and 8 bits.
bool IsTextureFormat(const PixelFormat& f)
{
    auto same = [&](const PixelFormat& k) {
        return f.bitCount == k.bitCount && f.redMask == k.redMask && f.greenMask == k.greenMask &&
               f.blueMask == k.blueMask && ((f.flags & DDPF_ALPHAPIXELS_) ? f.alphaMask : 0u) == k.alphaMask;
    };
    if ((f.flags & DDPF_PALETTEINDEXED8_) && f.bitCount == 8)
        return true;
    return (f.flags & DDPF_RGB_) &&
           (same(kTextureFormatA8R8G8B8) || same(kTextureFormatA4R4G4B4) || same(kTextureFormatR5G6B5));
}

// The checks shared by CreateDevice and SetRenderTarget: a surface must be present, describe
// itself, carry the 3-D device cap and have a layout that Layout can read and write. Both callers
// run it before they take the surface over.
SurfaceResult CheckRenderTarget(const std::shared_ptr<Surface>& target)
{
    if (!target)
        return D3DERR_INVALIDCALL_;
    SurfaceDesc desc;
    SurfaceResult result = target->GetSurfaceDesc(desc);
    if (SurfaceFailed(result))
        return result;
    if (!(desc.caps & DDSCAPS_3DDEVICE_))
        return D3DERR_INVALIDCALL_;
    Layout layout;
    if (!layout.Init(desc.pixelFormat))
        return DDERR_INVALIDPIXELFORMAT_;
    return DD_OK_;
}

// --- fragment arithmetic -----------------------------------------------------------

// a * b / 255 rounded, for 8-bit values.
inline int32_t Mul8(int32_t a, int32_t b) { return (a * b + 127) / 255; }
// Linear step from a to b by f/256.
inline int32_t Lerp8(int32_t a, int32_t b, int32_t f) { return (a * (256 - f) + b * f + 128) >> 8; }
// Colours stepped along a span can drift a little below 0 or above 255 near the triangle's edges,
// so they are clamped before they are used as 8-bit values.
inline int32_t Clamp8(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Interpolated attributes, in this order.
enum Attr {
    // The order is relied on in several places: channels are reached as kDiffB + k and kSpecB + k,
    // coordinates as kU0 + 2 * stage, and Fixed treats everything before kU0 as a colour. Specular
    // has no alpha entry.
    kDiffB, kDiffG, kDiffR, kDiffA,
    kSpecB, kSpecG, kSpecR,
    kU0, kV0, kU1, kV1,  // texel units of stage 0 and stage 1
    kAttrCount
};

// One stage's texture as the samplers need it, filled by PrepareTexture. The pixel pointer belongs
// to a locked surface and is valid only while that lock is held, which is until Draw returns. When
// present is false, the stage samples white.
struct Texture {
    bool present = false;
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 1;
    int32_t height = 1;
    bool palette = false;
    bool argb32 = false;  // A8R8G8B8, read as is
    Layout layout;
    std::array<uint32_t, 256> colors{};  // ARGB of the palette entries
    uint32_t addressU = D3DTADDRESS_WRAP_;
    uint32_t addressV = D3DTADDRESS_WRAP_;
    bool bilinear = false;

    // Both indices must already lie inside the texture; Address or Index sees to that. The result
    // is ARGB whatever the format: through the table for palettes, directly for A8R8G8B8,
    // otherwise widened channel by channel.
    uint32_t Texel(int32_t i, int32_t j) const
    {
        const uint8_t* row = pixels + static_cast<size_t>(j) * pitch;
        if (palette)
            return colors[row[i]];
        if (argb32)
            return ReadWord(row + static_cast<size_t>(i) * 4);
        int32_t c[4];
        layout.Unpack(layout.Load(row + static_cast<size_t>(i) * layout.bytes), c);
        return static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) |
               (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[3]) << 24);
    }
};

// Maps any texel index to 0 to size - 1. Modes other than wrap and mirror clamp to the edge.
int32_t Address(int64_t i, int32_t size, uint32_t mode)
{
    switch (mode) {
    case D3DTADDRESS_WRAP_: {
        // The remainder of a negative number is negative or zero in C++, so it is lifted by one
        // size: for size 4, index -1 gives -1 and becomes 3.
        int64_t m = i % size;
        return static_cast<int32_t>(m < 0 ? m + size : m);
    }
    case D3DTADDRESS_MIRROR_: {
        // The image and its reflection make one period. For size 4 the period is 8: index 4 reads
        // texel 3, index 7 reads texel 0, and index -1 is lifted to 7 and reads texel 0 as well.
        int64_t period = 2 * static_cast<int64_t>(size);
        int64_t m = i % period;
        if (m < 0)
            m += period;
        return static_cast<int32_t>(m < size ? m : period - 1 - m);
    }
    default:
        return static_cast<int32_t>(std::clamp<int64_t>(i, 0, size - 1));
    }
}

// The texel colour at (u, v) in 16.16 texel units (half a texel already taken
// off for bilinear sampling), as b, g, r, a. Bilinear blends down each of the
// two columns first, then across.
void Sample(const Texture& t, int64_t u, int64_t v, int32_t* out)
{
    if (!t.present) {
        out[0] = out[1] = out[2] = out[3] = 255;
        return;
    }
    // Shifting right by 16 rounds down for negative coordinates too, so -0.25 falls in texel -1
    // and addressing then decides which texel that is.
    if (!t.bilinear) {
        uint32_t c = t.Texel(Address(u >> 16, t.width, t.addressU), Address(v >> 16, t.height, t.addressV));
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<int32_t>((c >> (8 * k)) & 0xFFu);
        return;
    }
    int64_t i0 = u >> 16;
    int64_t j0 = v >> 16;
    // The weights are the top 8 bits of the fraction, 0 to 255 out of 256. A coordinate of 3.5
    // texels gives column 3 and weight 128.
    auto fx = static_cast<int32_t>((u >> 8) & 0xFF);
    auto fy = static_cast<int32_t>((v >> 8) & 0xFF);
    int32_t x0 = Address(i0, t.width, t.addressU);
    int32_t x1 = Address(i0 + 1, t.width, t.addressU);
    int32_t y0 = Address(j0, t.height, t.addressV);
    int32_t y1 = Address(j0 + 1, t.height, t.addressV);
    uint32_t c00 = t.Texel(x0, y0);
    uint32_t c10 = t.Texel(x1, y0);
    uint32_t c01 = t.Texel(x0, y1);
    uint32_t c11 = t.Texel(x1, y1);
    for (int k = 0; k < 4; ++k) {
        int s = 8 * k;
        auto a = static_cast<int32_t>((c00 >> s) & 0xFFu);
        auto b = static_cast<int32_t>((c10 >> s) & 0xFFu);
        auto c = static_cast<int32_t>((c01 >> s) & 0xFFu);
        auto d = static_cast<int32_t>((c11 >> s) & 0xFFu);
        // Each blend rounds to 8 bits, so the order down and then across affects the last bit.
        // ColumnPair and BuildColumns keep the same order; changing it here alone would make the
        // two paths differ.
        out[k] = Lerp8(Lerp8(a, c, fy), Lerp8(b, d, fy), fx);
    }
}

// A stage's operations as Draw copies them from the stage states. The default is a disabled stage,
// which is what stages after the end of the cascade keep.
struct StageOps {
    uint32_t colorOp = D3DTOP_DISABLE_;
    uint32_t colorArg1 = D3DTA_TEXTURE_;
    uint32_t colorArg2 = D3DTA_CURRENT_;
    uint32_t alphaOp = D3DTOP_DISABLE_;
    uint32_t alphaArg1 = D3DTA_TEXTURE_;
    uint32_t alphaArg2 = D3DTA_CURRENT_;
};

// An argument word holds its source in the low four bits and the two modifiers above them, so a
// source must be compared after masking.
constexpr uint32_t kArgSelectMask = 0x0Fu;
constexpr uint32_t kArgComplement = 0x10u;
constexpr uint32_t kArgAlphaReplicate = 0x20u;
constexpr uint32_t kArgSpecular = 4u;

// One channel (k) of an argument; the alpha of the argument when alpha is set.
inline int32_t Argument(uint32_t arg, int k, const int32_t* tex, const int32_t* current, const int32_t* diffuse,
                        const int32_t* specular)
{
    // Alpha replication picks the source's alpha for any channel, and the complement is taken
    // last, so with both set the result is 255 minus the alpha.
    const int32_t* src;
    switch (arg & kArgSelectMask) {
    case D3DTA_DIFFUSE_: src = diffuse; break;
    case D3DTA_CURRENT_: src = current; break;
    case D3DTA_TEXTURE_: src = tex; break;
    case kArgSpecular: src = specular; break;
    default: return 255;  // no texture factor is kept: white
    }
    int32_t v = (arg & kArgAlphaReplicate) ? src[3] : src[k];
    return (arg & kArgComplement) ? 255 - v : v;
}

// Results stay in 0 to 255. The scaled modulates double or quadruple the already rounded product:
// 128 times 128 gives 64, and MODULATE2X makes that 128. An operation not listed shades as a plain
// modulate.
inline int32_t Operate(uint32_t op, int32_t a, int32_t b)
{
    switch (op) {
    case D3DTOP_SELECTARG1_: return a;
    case D3DTOP_SELECTARG2_: return b;
    case D3DTOP_MODULATE2X_: return std::min(255, 2 * Mul8(a, b));
    case D3DTOP_MODULATE4X_: return std::min(255, 4 * Mul8(a, b));
    case D3DTOP_ADD_: return std::min(255, a + b);
    default: return Mul8(a, b);
    }
}

// Decides whether Draw locks and prepares a stage's texture at all. The second argument is ignored
// for SELECTARG1, since Operate returns only the first then; the alpha arguments are ignored while
// the alpha operation is disabled.
bool UsesTexture(const StageOps& s)
{
    auto tex = [](uint32_t arg) { return (arg & kArgSelectMask) == D3DTA_TEXTURE_; };
    bool color = tex(s.colorArg1) || (s.colorOp != D3DTOP_SELECTARG1_ && tex(s.colorArg2));
    bool alpha = s.alphaOp != D3DTOP_DISABLE_ &&
                 (tex(s.alphaArg1) || (s.alphaOp != D3DTOP_SELECTARG1_ && tex(s.alphaArg2)));
    return color || alpha;
}

// What one draw call shades with.
struct DrawState {
    // The first byte of the locked target, valid until Draw releases its lock. The rasteriser adds
    // rows by pitch, in bytes.
    uint8_t* target = nullptr;
    int32_t pitch = 0;
    Layout layout;
    // The viewport cut to the target, with right and bottom exclusive. Setup, Line, Point and
    // Pixel rely on it to stay inside the locked memory.
    RectI scissor;
    StageOps ops[kTextureStages];
    // Set for stages whose operations read a texture, even if none is bound. Sample then finds
    // present false and returns white.
    bool sampled[kTextureStages] = {};
    Texture tex[kTextureStages];
    bool specular = false;
    bool blend = false;
    uint32_t srcBlend = D3DBLEND_ONE_;
    uint32_t destBlend = D3DBLEND_ZERO_;
};

// The weight of one channel as 0 to 255, where 255 stands for one. The source is the finished
// fragment, with specular already added. A factor not listed counts as one.
inline int32_t Factor(uint32_t f, int k, const int32_t* src, const int32_t* dst)
{
    switch (f) {
    case D3DBLEND_ZERO_: return 0;
    case D3DBLEND_SRCCOLOR_: return src[k];
    case D3DBLEND_INVSRCCOLOR_: return 255 - src[k];
    case D3DBLEND_SRCALPHA_: return src[3];
    case D3DBLEND_INVSRCALPHA_: return 255 - src[3];
    case D3DBLEND_DESTALPHA_: return dst[3];
    case D3DBLEND_INVDESTALPHA_: return 255 - dst[3];
    case D3DBLEND_DESTCOLOR_: return dst[k];
    case D3DBLEND_INVDESTCOLOR_: return 255 - dst[k];
    default: return 255;
    }
}

// The general path: any state combination, one pixel.
void ShadePixel(const DrawState& st, uint8_t* p, const int64_t* a)
{
    // The whole fragment pipeline for one pixel: clamp the colours, run the stage cascade, add
    // specular, blend with the target, and store. It defines the result that the fast spans have
    // to reproduce, so a change to the arithmetic here needs its counterpart in FastSpan.
    int32_t diffuse[4];
    int32_t spec[4];
    for (int k = 0; k < 4; ++k)
        diffuse[k] = Clamp8(a[kDiffB + k] >> 16);
    for (int k = 0; k < 3; ++k)
        spec[k] = Clamp8(a[kSpecB + k] >> 16);
    // Specular alpha is not interpolated; a stage that replicates it gets 255.
    spec[3] = 255;

    // The first stage sees the diffuse colour as its current value. ChooseFastSpan uses this to
    // treat the two arguments alike in stage 0.
    int32_t current[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
    for (int s = 0; s < kTextureStages; ++s) {
        const StageOps& ops = st.ops[s];
        if (ops.colorOp == D3DTOP_DISABLE_)
            break;
        int32_t tex[4] = {255, 255, 255, 255};
        if (st.sampled[s])
            Sample(st.tex[s], a[kU0 + 2 * s], a[kV0 + 2 * s], tex);
        // Results are gathered apart from current, so every argument of the stage reads what the
        // previous stage left.
        int32_t next[4];
        for (int k = 0; k < 3; ++k)
            next[k] = Operate(ops.colorOp, Argument(ops.colorArg1, k, tex, current, diffuse, spec),
                              Argument(ops.colorArg2, k, tex, current, diffuse, spec));
        // With the alpha operation disabled, the alpha of the previous stage passes through while
        // the colours are still combined.
        next[3] = ops.alphaOp == D3DTOP_DISABLE_
                      ? current[3]
                      : Operate(ops.alphaOp, Argument(ops.alphaArg1, 3, tex, current, diffuse, spec),
                                Argument(ops.alphaArg2, 3, tex, current, diffuse, spec));
        std::copy(next, next + 4, current);
    }
    if (st.specular)
        for (int k = 0; k < 3; ++k)
            current[k] = std::min(255, current[k] + spec[k]);

    int32_t out[4];
    if (st.blend) {
        int32_t dst[4];
        st.layout.Unpack(st.layout.Load(p), dst);
        for (int k = 0; k < 4; ++k) {
            // Both products are summed before the one rounding. With source 200, alpha 128 and
            // target 100, the alpha blend gives 200 * 128 + 100 * 127 = 38300, and (38300 + 127) /
            // 255 = 150. The sum can reach twice 255 * 255, hence the limit of 255 afterwards.
            int32_t sum = current[k] * Factor(st.srcBlend, k, current, dst) +
                          dst[k] * Factor(st.destBlend, k, current, dst);
            out[k] = std::min(255, (sum + 127) / 255);
        }
    } else {
        std::copy(current, current + 4, out);
    }
    st.layout.Store(p, st.layout.Pack(out));
}

// Shades pixels x0 to x1, both included, of row y. The start values are copied, so the caller's
// array stays untouched, and each pixel adds one step to every attribute, the unused ones stepping
// by zero.
void ShadeSpanGeneral(const DrawState& st, int32_t y, int32_t x0, int32_t x1, const int64_t* start,
                      const int64_t* step)
{
    int64_t a[kAttrCount];
    std::copy(start, start + kAttrCount, a);
    uint8_t* p = st.target + static_cast<size_t>(y) * st.pitch + static_cast<size_t>(x0) * st.layout.bytes;
    for (int32_t x = x0; x <= x1; ++x, p += st.layout.bytes) {
        ShadePixel(st, p, a);
        for (int i = 0; i < kAttrCount; ++i)
            a[i] += step[i];
    }
}

// --- fast spans ------------------------------------------------------------------

// The frame-buffer blends the fast spans know.
enum class FastBlend { kNone, kAlpha, kAlphaAdd, kAdd, kMultiply };

// The span's first pixel, its length, the attributes there and their steps,
// and the bits of a pixel that hold channels.
using FastSpanFn = void (*)(const DrawState&, uint8_t*, int32_t, const int64_t*, const int64_t*, uint32_t);

#if defined(__SSE2__)

// a * b / 255 rounded, per 16-bit lane of 8-bit values: the exact shift form
// of (x + 127) / 255 for x up to 255 * 255.
inline __m128i MulLanes(__m128i a, __m128i b)
{
    // For 128 * 200 = 25600: adding 128 gives 25728, its upper byte is 100, and (25728 + 100) >> 8
    // = 100, the same as (25600 + 127) / 255. No lane exceeds 16 bits, because 255 * 255 + 128 +
    // 254 is 65407.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i LerpLanes(__m128i a, __m128i b, __m128i f)
{
    // The same formula as Lerp8. The weights sum to 256, so a lane holds at most 255 * 256 + 128 =
    // 65408; that fits 16 bits only as unsigned, which is why the shift is the logical one.
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), f);
    __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, inv), _mm_mullo_epi16(b, f)), _mm_set1_epi16(128));
    return _mm_srli_epi16(t, 8);
}

inline __m128i Widen2(uint32_t p0, uint32_t p1)
{
    // Two ARGB pixels become eight 16-bit lanes, p0 in the low half and p1 in the high half, each
    // as blue, green, red, alpha.
    __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p0)), _mm_cvtsi32_si128(static_cast<int>(p1)));
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// Each weight spread over the four channel lanes of its pixel.
inline __m128i Weights2(int32_t f0, int32_t f1)
{
    // The two weights start in lanes 0 and 1; the first unpack doubles each, the second doubles
    // the pairs, giving four lanes of f0 followed by four of f1.
    __m128i w = _mm_cvtsi32_si128(f0 | (f1 << 16));
    w = _mm_unpacklo_epi16(w, w);
    return _mm_unpacklo_epi32(w, w);
}

template <bool kWrap>
inline int32_t Index(int32_t i, int32_t limit)
{
    // The limit is the size minus one. Masking also handles negative indices: for size 8, -1 & 7
    // is 7. It is valid for powers of two only, which ChooseFastSpan checks before it asks for
    // wrapping.
    if constexpr (kWrap)
        return i & limit;  // limit is size - 1 of a power-of-two size
    else
        return i < 0 ? 0 : (i > limit ? limit : i);
}

// The two texels at columns i and i + 1 of a row, 16 bits per channel.
template <bool kWrap>
[[gnu::always_inline]] inline __m128i TexelPair(const uint32_t* row, int32_t i, int32_t wl)
{
    // Two neighbours can be read with one 8-byte load only when i + 1 is still in the row, that
    // is, for i below wl. At the borders each index is addressed on its own.
    if (i >= 0 && i < wl)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), _mm_setzero_si128());
    return Widen2(row[Index<kWrap>(i, wl)], row[Index<kWrap>(i + 1, wl)]);
}

// The bilinear blend for one pixel: left and right columns blended down by
// the vertical weight, in the low and high half.
template <bool kWrap>
[[gnu::always_inline]] inline __m128i ColumnPair(const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t u, int32_t v)
{
    // The result keeps column i in the low half and column i + 1 in the high half. Both rows are
    // addressed separately, because j + 1 may wrap to the top or clamp to the last row.
    int32_t i = u >> 16;
    int32_t j = v >> 16;
    const uint32_t* r0 = texels + static_cast<ptrdiff_t>(Index<kWrap>(j, hl)) * pitch;
    const uint32_t* r1 = texels + static_cast<ptrdiff_t>(Index<kWrap>(j + 1, hl)) * pitch;
    int32_t fy = (v >> 8) & 0xFF;
    return LerpLanes(TexelPair<kWrap>(r0, i, wl), TexelPair<kWrap>(r1, i, wl), Weights2(fy, fy));
}

// The texel (point sampling) or the bilinear blend of four texels at (u, v)
// for one pixel in the low half, a second pixel in the high half, 16 bits per
// channel. Bilinear blends down the columns first, then across.
template <bool kBilinear, bool kWrap>
[[gnu::always_inline]] inline __m128i SampleTwo(const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t u0, int32_t v0,
                         int32_t u1, int32_t v1)
{
    // Each ColumnPair holds the left and right column of one pixel. The unpacks regroup them into
    // both left columns and both right columns, so a single LerpLanes blends two pixels across,
    // each with its own weight.
    if constexpr (kBilinear) {
        __m128i a = ColumnPair<kWrap>(texels, pitch, wl, hl, u0, v0);
        __m128i b = ColumnPair<kWrap>(texels, pitch, wl, hl, u1, v1);
        return LerpLanes(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                         Weights2((u0 >> 8) & 0xFF, (u1 >> 8) & 0xFF));
    } else {
        return Widen2(texels[static_cast<ptrdiff_t>(Index<kWrap>(v0 >> 16, hl)) * pitch + Index<kWrap>(u0 >> 16, wl)],
                      texels[static_cast<ptrdiff_t>(Index<kWrap>(v1 >> 16, hl)) * pitch + Index<kWrap>(u1 >> 16, wl)]);
    }
}

// Columns of one texel row pair blended by a fixed vertical weight, for spans
// along which v stays put: every pixel then only blends two neighbouring
// columns. Holds 16 bits per channel, one column per 8 bytes.
struct ColumnCache {
    std::vector<uint64_t> columns;
};

// One buffer per thread, so spans drawn on different threads do not overwrite each other's columns
// and the memory is reused from span to span. The pointer BuildColumns returns holds until the
// next BuildColumns on the same thread.
ColumnCache& Columns()
{
    thread_local ColumnCache cache;
    return cache;
}

// Writes the blended columns first .. first + n - 1 (texel indices before
// addressing); returns the cache.
template <bool kWrap>
const uint64_t* BuildColumns(const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t v, int32_t first,
                             int32_t n)
{
    std::vector<uint64_t>& columns = Columns().columns;
    // The buffer only grows, and keeps room for two columns more than are asked for.
    if (columns.size() < static_cast<size_t>(n) + 2)
        columns.resize(static_cast<size_t>(n) + 2);
    const uint32_t* r0 = texels + static_cast<ptrdiff_t>(Index<kWrap>(v >> 16, hl)) * pitch;
    const uint32_t* r1 = texels + static_cast<ptrdiff_t>(Index<kWrap>((v >> 16) + 1, hl)) * pitch;
    const __m128i fy = Weights2((v >> 8) & 0xFF, (v >> 8) & 0xFF);
    const __m128i zero = _mm_setzero_si128();
    // Blends a single column with full addressing. It serves the columns outside the texture and
    // any left over from the wider loads, so it must stay equal to what those compute.
    auto one = [&](int32_t k) {
        int32_t c = Index<kWrap>(first + k, wl);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(columns.data() + k),
                         LerpLanes(Widen2(r0[c], r0[c]), Widen2(r1[c], r1[c]), fy));
    };
    int32_t k = 0;
    // Columns left of the texture, then two neighbouring texels per load
    // while both lie inside, then whatever addressing the rest needs.
    for (; k < n && first + k < 0; ++k)
        one(k);
    // The last of the four texels, first + k + 3, must not pass wl, the last column; otherwise the
    // 16-byte load would read beyond the row.
    for (; k + 4 <= n && first + k + 3 <= wl; k += 4) {
        __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + first + k));
        __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + first + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns.data() + k),
                         LerpLanes(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), fy));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns.data() + k + 2),
                         LerpLanes(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), fy));
    }
    for (; k + 2 <= n && first + k + 1 <= wl; k += 2) {
        __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + first + k)), zero);
        __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + first + k)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns.data() + k), LerpLanes(top, bottom, fy));
    }
    for (; k < n; ++k)
        one(k);
    return columns.data();
}

// A 16-bit target pixel as ARGB and back, as the general path reads and
// writes it.
inline uint32_t ToArgb(const Layout& layout, uint32_t pixel)
{
    // The result is ARGB with 8 bits per channel, and a layout without alpha gives 255 there. It
    // goes through Unpack so that a 16-bit target is widened exactly as in ShadePixel.
    int32_t c[4];
    layout.Unpack(pixel, c);
    return static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) | (static_cast<uint32_t>(c[2]) << 16) |
           (static_cast<uint32_t>(c[3]) << 24);
}

inline uint32_t FromArgb(const Layout& layout, uint32_t argb)
{
    int32_t c[4] = {static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
                    static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>(argb >> 24)};
    return layout.Pack(c);
}

// Stage 0 texture (A8R8G8B8, or white without one) times the diffuse colour,
// blended into a 32-bit ARGB target (wide) or a 16-bit RGB one. The diffuse
// alpha arrives as 255 when the alpha comes from the texture alone
// (a * 255 / 255 is a), so one loop serves both alpha ops.
template <bool kWide, bool kTextured, bool kBilinear, bool kWrap, FastBlend kBlend>
void FastSpan(const DrawState& st, uint8_t* row, int32_t count, const int64_t* start, const int64_t* step,
              uint32_t keep)
{
    // Valid only for the states ChooseFastSpan accepts. The two template flags for texture and
    // filter, the wrap flag and the blend are fixed at compile time, so the loop itself holds no
    // test of them.
    auto* dst = reinterpret_cast<uint32_t*>(row);
    const Layout& layout = st.layout;
    const Texture& t = st.tex[0];
    const auto* texels = reinterpret_cast<const uint32_t*>(t.pixels);
    // In texels, not bytes: the fast spans accept only 4-byte texels.
    const int32_t pitch = t.pitch / 4;
    const int32_t wl = t.width - 1;
    const int32_t hl = t.height - 1;
    // Setup uses a fast span only while texel coordinates stay below 16384 in size, which keeps
    // the 16.16 values within 32 bits.
    auto u = static_cast<int32_t>(start[kU0]);
    auto v = static_cast<int32_t>(start[kV0]);
    const auto du = static_cast<int32_t>(step[kU0]);
    const auto dv = static_cast<int32_t>(step[kV0]);
    // The lanes hold blue, green, red and alpha from the lowest up, to match the order Widen2
    // gives the texels. All four colours are then stepped with one addition.
    __m128i d = _mm_set_epi32(static_cast<int>(start[kDiffA]), static_cast<int>(start[kDiffR]),
                              static_cast<int>(start[kDiffG]), static_cast<int>(start[kDiffB]));
    const __m128i dd = _mm_set_epi32(static_cast<int>(step[kDiffA]), static_cast<int>(step[kDiffR]),
                                     static_cast<int>(step[kDiffG]), static_cast<int>(step[kDiffB]));
    const __m128i zero = _mm_setzero_si128();
    const __m128i max8 = _mm_set1_epi16(255);
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(keep));

    // Along a row of the texture at no more than a texel per pixel, the
    // vertical blends are shared by neighbouring pixels.
    const uint64_t* columns = nullptr;
    int32_t firstColumn = 0;
    if constexpr (kTextured && kBilinear) {
        // Texel centres on pixel centres in whole texel steps (an unscaled
        // image at whole pixels): both weights stay zero, and a blend of
        // weight zero is its first texel, so point sampling gives the same.
        if (dv == 0 && (du & 0xFFFF) == 0 && (u & 0xFF00) == 0 && (v & 0xFF00) == 0) {
            FastSpan<kWide, true, false, kWrap, kBlend>(st, row, count, start, step, keep);
            return;
        }
        // With dv zero every pixel blends the same two rows. A step of at most one texel keeps the
        // number of columns near the number of pixels; longer steps would blend columns that no
        // pixel uses.
        if (dv == 0 && du >= -65536 && du <= 65536 && count >= 4) {
            // The last pixel's coordinate; a negative step puts it left of the first, hence min
            // and max below. For u at 2.5 texels, a step of 0.5 and 5 pixels, last is 4.5:
            // firstColumn is 2 and n is 4 + 2 - 2 = 4, columns 2 to 5, which includes the right
            // neighbour of the last pixel.
            int32_t last = u + du * (count - 1);
            firstColumn = std::min(u, last) >> 16;
            int32_t n = (std::max(u, last) >> 16) + 2 - firstColumn;
            columns = BuildColumns<kWrap>(texels, pitch, wl, hl, v, firstColumn, n);
        }
    }

    // Pixels go in pairs; an odd last pixel goes alone.
    auto shade = [&](int32_t i, auto pairTag) [[gnu::always_inline]] {
        // Known at compile time, so the pair and the single version are separate code without a
        // test per pixel.
        constexpr bool pair = decltype(pairTag)::value;
        int32_t ua = u, va = v;
        int32_t ub = pair ? u + du : u, vb = pair ? v + dv : v;
        // The lambda moves u, v and the diffuse colour on by two pixels itself, so it must be
        // called once per pair and from left to right. The index i only places the result.
        u += 2 * du;
        v += 2 * dv;
        __m128i tex = max8;
        if constexpr (!kTextured) {
        } else if (kBilinear && columns != nullptr) {
            // An unaligned 16-byte load takes a column and its right neighbour together, the same
            // arrangement ColumnPair returns. Addressing was already applied when the columns were
            // built.
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + ((ua >> 16) - firstColumn)));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + ((ub >> 16) - firstColumn)));
            tex = LerpLanes(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                            Weights2((ua >> 8) & 0xFF, (ub >> 8) & 0xFF));
        } else {
            tex = SampleTwo<kBilinear, kWrap>(texels, pitch, wl, hl, ua, va, ub, vb);
        }
        // The fraction is dropped by an arithmetic shift and the lanes are then limited to 0 to
        // 255, as Clamp8 does. Two steps are taken because the two pixels have different colours.
        __m128i d0 = _mm_srai_epi32(d, 16);
        d = _mm_add_epi32(d, dd);
        __m128i d1 = _mm_srai_epi32(d, 16);
        d = _mm_add_epi32(d, dd);
        __m128i diffuse = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(d0, d1), zero), max8);
        __m128i src = MulLanes(tex, diffuse);
        bool opaque = false;
        // The two source alphas.
        [[maybe_unused]] const int alpha0 = _mm_extract_epi16(src, 3);
        // For a single last pixel this lane still holds a colour stepped once more. If it
        // disagrees with the first alpha, the shortcuts below are not taken and the full blend
        // runs, which gives the same value for the pixel that is stored.
        [[maybe_unused]] const int alpha1 = _mm_extract_epi16(src, 7);
        if constexpr (kBlend == FastBlend::kAlpha || kBlend == FastBlend::kAlphaAdd) {
            // No alpha: the target keeps its colours exactly (bits outside
            // the channels are cleared, as every written pixel has them).
            if ((alpha0 | alpha1) == 0) {
                if constexpr (kWide) {
                    // When the channels fill all 32 bits, nothing has to change and the write is
                    // skipped. For a target without alpha the mask is 0x00FFFFFF and the top byte
                    // is cleared, as Pack would leave it.
                    if (keep != 0xFFFFFFFFu) {
                        dst[i] &= keep;
                        if (pair)
                            dst[i + 1] &= keep;
                    }
                } else {
                    for (int32_t k = i; k < i + (pair ? 2 : 1); ++k) {
                        uint8_t* p = row + static_cast<ptrdiff_t>(k) * 2;
                        layout.Store(p, layout.Load(p) & keep);
                    }
                }
                return;
            }
        }
        if constexpr (kBlend == FastBlend::kAlpha) {
            // Full alpha: the source replaces the target exactly.
            opaque = (alpha0 & alpha1) == 255;
        }

        __m128i out;
        if (kBlend == FastBlend::kNone || opaque) {
            out = src;
        } else {
            __m128i back;
            if constexpr (kWide) {
                uint32_t* p = dst + i;
                // A pair loads 8 bytes. The single last pixel reads only its own 4 and is doubled,
                // so the loop does not reach beyond the span.
                back = pair ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero)
                            : Widen2(p[0], p[0]);
            } else {
                // A 16-bit target is widened one pixel at a time, and the blend then works on the
                // same 8-bit lanes as for a 32-bit target.
                uint8_t* p = row + static_cast<ptrdiff_t>(i) * 2;
                uint32_t first = ToArgb(layout, layout.Load(p));
                back = Widen2(first, pair ? ToArgb(layout, layout.Load(p + 2)) : first);
            }
            if constexpr (kBlend == FastBlend::kAdd) {
                // A lane may reach 510 here; the saturating pack below limits it to 255, as the
                // minimum does in ShadePixel.
                out = _mm_add_epi16(src, back);
            } else if constexpr (kBlend == FastBlend::kMultiply) {
                out = MulLanes(back, src);
            } else {
                // Copies the alpha of each pixel, lanes 3 and 7, over all four lanes of its half.
                __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
                if constexpr (kBlend == FastBlend::kAlphaAdd) {
                    // Rounding the product alone matches the general path, since adding 255 times
                    // the target before dividing by 255 shifts the quotient by exactly the target
                    // value.
                    out = _mm_add_epi16(MulLanes(src, alpha), back);
                } else {
                    // Both products are added before the one rounding. Their weights sum to 255,
                    // so the sum is at most 65025 and the two steps of the shift form still fit
                    // the lane. Two separately rounded MulLanes could differ from ShadePixel by
                    // one.
                    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(src, alpha),
                                                _mm_mullo_epi16(back, _mm_sub_epi16(max8, alpha)));
                    sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
                    out = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
                }
            }
        }
        __m128i packed = _mm_packus_epi16(out, zero);
        if constexpr (kWide) {
            // Drops the alpha computed for a target that has none, so its unused bits come out
            // zero as from Pack.
            packed = _mm_and_si128(packed, keepMask);
            if (pair)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), packed);
            else
                dst[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
        } else {
            uint8_t* p = row + static_cast<ptrdiff_t>(i) * 2;
            layout.Store(p, FromArgb(layout, static_cast<uint32_t>(_mm_cvtsi128_si32(packed))));
            // The second pixel lies in bytes 4 to 7 of the packed register and is shifted down
            // before it is stored.
            if (pair)
                layout.Store(p + 2, FromArgb(layout, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4)))));
        }
    };
    int32_t i = 0;
    for (; i + 1 < count; i += 2)
        shade(i, std::true_type());
    if (i < count)
        shade(i, std::false_type());
}

// Turns the run-time blend into the matching template instance. Anything but the four blends named
// falls to kMultiply, so a new FastBlend value needs a case of its own.
template <bool kWide, bool kTextured, bool kBilinear, bool kWrap>
FastSpanFn PickBlend(FastBlend blend)
{
    switch (blend) {
    case FastBlend::kNone: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kNone>;
    case FastBlend::kAlpha: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kAlpha>;
    case FastBlend::kAlphaAdd: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kAlphaAdd>;
    case FastBlend::kAdd: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kAdd>;
    default: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kMultiply>;
    }
}

template <bool kWide>
FastSpanFn PickSource(bool textured, bool bilinear, bool wrap, FastBlend blend)
{
    // Without a texture, filter and addressing have no effect, so all such draws share one set of
    // instances.
    if (!textured)
        return PickBlend<kWide, false, false, false>(blend);
    if (bilinear)
        return wrap ? PickBlend<kWide, true, true, true>(blend) : PickBlend<kWide, true, true, false>(blend);
    return wrap ? PickBlend<kWide, true, false, true>(blend) : PickBlend<kWide, true, false, false>(blend);
}

FastSpanFn PickFastSpan(bool wide, bool textured, bool bilinear, bool wrap, FastBlend blend)
{
    return wide ? PickSource<true>(textured, bilinear, wrap, blend) : PickSource<false>(textured, bilinear, wrap, blend);
}

#else

// Without SSE2 there is no fast span; the null makes Setup take the general path for every
// triangle.
FastSpanFn PickFastSpan(bool, bool, bool, bool, FastBlend) { return nullptr; }

#endif

bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The fast span for this draw's states, or null for the general path. The
// alpha flag says the diffuse alpha must be fed as 255 (texture alpha only).
FastSpanFn ChooseFastSpan(const DrawState& st, bool& opaqueDiffuseAlpha)
{
    // Each test below refuses what FastSpan cannot reproduce exactly, and null is a valid answer.
    // The target must be 32-bit ARGB order or 16-bit; specular addition is left to ShadePixel. A
    // state added to the general path needs a test here if FastSpan ignores it.
    if (!gFastPaths || !(st.layout.IsArgb32() || st.layout.bytes == 2) || st.specular)
        return nullptr;
    const StageOps& s0 = st.ops[0];
    // Stage 0 must be a plain modulate and the only stage in use.
    if (st.ops[1].colorOp != D3DTOP_DISABLE_ || s0.colorOp != D3DTOP_MODULATE_)
        return nullptr;
    // Compared with the whole argument word, so an argument with a complement or alpha-replicate
    // bit does not match. In stage 0, current and diffuse are the same colour.
    auto isColor = [](uint32_t arg) { return arg == D3DTA_DIFFUSE_ || arg == D3DTA_CURRENT_; };
    bool colorOk = (s0.colorArg1 == D3DTA_TEXTURE_ && isColor(s0.colorArg2)) ||
                   (s0.colorArg2 == D3DTA_TEXTURE_ && isColor(s0.colorArg1));
    if (!colorOk)
        return nullptr;
    // The alpha is the texture's alone. FastSpan multiplies all four lanes by the diffuse colour,
    // so its alpha has to be 255 to leave the texture's unchanged. The flag may be set even when a
    // later test returns null, so the caller must look at both.
    if ((s0.alphaOp == D3DTOP_SELECTARG1_ && s0.alphaArg1 == D3DTA_TEXTURE_) ||
        (s0.alphaOp == D3DTOP_SELECTARG2_ && s0.alphaArg2 == D3DTA_TEXTURE_))
        opaqueDiffuseAlpha = true;
    else if (s0.alphaOp == D3DTOP_MODULATE_ && ((s0.alphaArg1 == D3DTA_TEXTURE_ && isColor(s0.alphaArg2)) ||
                                                 (s0.alphaArg2 == D3DTA_TEXTURE_ && isColor(s0.alphaArg1))))
        opaqueDiffuseAlpha = false;
    else
        return nullptr;

    // Without a texture the stage samples white.
    const Texture& t = st.tex[0];
    // Only A8R8G8B8 texels can be loaded straight into the lanes; palettes and 16-bit textures go
    // through Texel.
    if (t.present && !t.argb32)
        return nullptr;
    // Both axes must use the same mode, and wrapping needs power-of-two sizes because Index masks.
    // Mirroring, mixed modes and wrapping at other sizes go to the general path.
    bool wrap = false;
    if (!t.present)
        wrap = false;
    else if (t.addressU == D3DTADDRESS_CLAMP_ && t.addressV == D3DTADDRESS_CLAMP_)
        wrap = false;
    else if (t.addressU == D3DTADDRESS_WRAP_ && t.addressV == D3DTADDRESS_WRAP_ && IsPowerOfTwo(t.width) &&
             IsPowerOfTwo(t.height))
        wrap = true;
    else
        return nullptr;

    // Blending switched off and blending with ONE and ZERO both mean that the source replaces the
    // target, so both end as kNone. Any other pair not listed returns null.
    FastBlend blend = FastBlend::kNone;
    if (st.blend) {
        if (st.srcBlend == D3DBLEND_SRCALPHA_ && st.destBlend == D3DBLEND_INVSRCALPHA_)
            blend = FastBlend::kAlpha;
        else if (st.srcBlend == D3DBLEND_SRCALPHA_ && st.destBlend == D3DBLEND_ONE_)
            blend = FastBlend::kAlphaAdd;
        else if (st.srcBlend == D3DBLEND_ONE_ && st.destBlend == D3DBLEND_ONE_)
            blend = FastBlend::kAdd;
        else if (st.srcBlend == D3DBLEND_ZERO_ && st.destBlend == D3DBLEND_SRCCOLOR_)
            blend = FastBlend::kMultiply;
        else if (!(st.srcBlend == D3DBLEND_ONE_ && st.destBlend == D3DBLEND_ZERO_))
            return nullptr;
    }
    return PickFastSpan(st.layout.bytes == 4, t.present, t.bilinear, wrap, blend);
}

// --- scan conversion ----------------------------------------------------------------

// A vertex ready for rasterising: the position in pixels and the attributes.
struct RasterVertex {
    double x = 0;
    double y = 0;
    double a[kAttrCount] = {};
};

// Positions are snapped to 1/256 pixel; coordinates beyond this many pixels
// from the origin are clipped away first so the edge arithmetic cannot
// overflow.
constexpr int32_t kSubpixelBits = 8;
// At 16384 pixels a snapped coordinate is at most 2 to the 22nd, a difference 2 to the 23rd and a
// product of two differences 2 to the 46th, well inside 64 bits.
constexpr double kGuard = 16384.0;

// Nearest integer, ties to even: one instruction where SSE2 is there.
inline int64_t RoundToInt(double x)
{
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(x));
#else
    return std::llrint(x);
#endif
}

int64_t FloorDiv(int64_t n, int64_t d)  // d > 0
{
    // C++ division rounds towards zero, so a negative quotient with a remainder is one too high:
    // -3 / 256 gives 0, and the floor is -1.
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// With 300 and 256, the floor of -300 / 256 is -2, so the result is 2.
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// Turns primitives into spans and pixels for one draw call. It holds a reference to the DrawState,
// which must outlive it. UseAttributes and opaqueDiffuseAlpha are to be set before the first
// triangle. A null span function means the general path; lines and points use that path in any
// case.
class Rasterizer {
public:
    Rasterizer(const DrawState& st, FastSpanFn fast) : mSt(st), mFast(fast) {}

    void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        bool inside = true;
        // A vertex at infinity or not a number drops the whole triangle, since neither clipping
        // nor rounding gives it a meaning.
        for (const RasterVertex* v : {&a, &b, &c}) {
            if (!std::isfinite(v->x) || !std::isfinite(v->y))
                return;
            if (std::fabs(v->x) > kGuard || std::fabs(v->y) > kGuard)
                inside = false;
        }
        if (inside) {
            Setup(a, b, c);
            return;
        }
        // Sutherland-Hodgman against the guard square, then a fan.
        std::vector<RasterVertex> poly{a, b, c};
        // One pass per side of the square. Each pass takes the polygon of the previous one, which
        // may gain a vertex or become empty.
        for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
            std::vector<RasterVertex> next;
            // The distance to the side, positive inside. Points exactly on the side count as
            // inside.
            auto dist = [edge](const RasterVertex& v) {
                switch (edge) {
                case 0: return v.x + kGuard;
                case 1: return kGuard - v.x;
                case 2: return v.y + kGuard;
                default: return kGuard - v.y;
                }
            };
            for (size_t i = 0; i < poly.size(); ++i) {
                const RasterVertex& p = poly[i];
                const RasterVertex& q = poly[(i + 1) % poly.size()];
                double dp = dist(p);
                double dq = dist(q);
                if (dp >= 0)
                    next.push_back(p);
                // The edge crosses the side, so the two distances differ in sign and the divisor
                // cannot be zero. For x from 16000 to 17000 against the right side, the distances
                // are 384 and -616, t is 0.384 and the new x is 16384. All attributes are cut at
                // the same t.
                if ((dp >= 0) != (dq >= 0)) {
                    double t = dp / (dp - dq);
                    RasterVertex m;
                    m.x = p.x + (q.x - p.x) * t;
                    m.y = p.y + (q.y - p.y) * t;
                    for (int k = 0; k < kAttrCount; ++k)
                        m.a[k] = p.a[k] + (q.a[k] - p.a[k]) * t;
                    next.push_back(m);
                }
            }
            poly.swap(next);
        }
        // The clipped polygon is convex, so a fan from its first vertex covers it. Fewer than
        // three vertices draw nothing.
        for (size_t i = 2; i < poly.size(); ++i)
            Setup(poly[0], poly[i - 1], poly[i]);
    }

    // Stepping along the major axis from the pixel holding the start to the
    // one holding the end, that last pixel left out, as a diamond-exit rule
    // draws joined strips without doubling their joints.
    void Line(const RasterVertex& a, const RasterVertex& b)
    {
        // A line with an end that is not finite, or without length, draws nothing.
        double dx = b.x - a.x;
        double dy = b.y - a.y;
        if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
            return;
        bool xMajor = std::fabs(dx) >= std::fabs(dy);
        double from = xMajor ? a.x : a.y;
        double along = xMajor ? dx : dy;
        // The nearest pixel centre, centres lying on whole coordinates. The clamp comes first
        // because converting a double too large for the integer type is undefined.
        auto pixel = [](double c) { return static_cast<int64_t>(std::floor(std::clamp(c, -1e9, 1e9) + 0.5)); };
        int64_t first = pixel(from);
        int64_t last = pixel(xMajor ? b.x : b.y);
        // Both ends in the same pixel: the last pixel is left out, so nothing remains.
        if (first == last)
            return;
        // The pixels from first towards last, last left out, within the
        // scissor; each is drawn once, so the order does not matter.
        int64_t low = first < last ? first : last + 1;
        // From 2 to 5 the range is 2 to 4; from 5 to 2 it is 3 to 5. In both directions the end
        // pixel is the one missing.
        int64_t high = first < last ? last - 1 : first;
        // Cutting the range to the scissor beforehand keeps the loop short for lines that reach
        // far outside the screen. The other axis is tested per pixel in Pixel.
        low = std::max<int64_t>(low, xMajor ? mSt.scissor.left : mSt.scissor.top);
        high = std::min<int64_t>(high, (xMajor ? mSt.scissor.right : mSt.scissor.bottom) - 1);
        for (int64_t major = low; major <= high; ++major) {
            // The centre of the first or last pixel can lie slightly beyond the line's end; the
            // clamp keeps the attributes from being extrapolated there.
            double t = std::clamp((static_cast<double>(major) - from) / along, 0.0, 1.0);
            int64_t minor = pixel(xMajor ? a.y + t * dy : a.x + t * dx);
            int64_t px = xMajor ? major : minor;
            int64_t py = xMajor ? minor : major;
            if (py >= INT32_MIN && py <= INT32_MAX && px >= INT32_MIN && px <= INT32_MAX)
                Pixel(static_cast<int32_t>(px), static_cast<int32_t>(py), a, b, t);
        }
    }

    void Point(const RasterVertex& a)
    {
        if (!std::isfinite(a.x) || !std::isfinite(a.y))
            return;
        double px = std::floor(a.x + 0.5);
        double py = std::floor(a.y + 0.5);
        // Tested as doubles, before the cast, because a point far outside may not fit 32 bits.
        if (px < mSt.scissor.left || px >= mSt.scissor.right || py < mSt.scissor.top || py >= mSt.scissor.bottom)
            return;
        Pixel(static_cast<int32_t>(px), static_cast<int32_t>(py), a, a, 0.0);
    }

    // Makes Setup feed 255 as the diffuse alpha. Should a triangle still fall back to the general
    // path, the result does not change, since the alpha operation chosen for this flag does not
    // read the diffuse alpha.
    bool opaqueDiffuseAlpha = false;

    // The attributes this draw's states read; the others stay zero.
    void UseAttributes(bool specular, bool stage0, bool stage1)
    {
        // The list starts out holding every attribute, so it is emptied first. Setup then computes
        // planes and steps only for those listed, and the diffuse colour is always among them.
        mUsed.clear();
        for (int k = kDiffB; k <= kDiffA; ++k)
            mUsed.push_back(k);
        if (specular)
            for (int k = kSpecB; k <= kSpecR; ++k)
                mUsed.push_back(k);
        if (stage0) {
            mUsed.push_back(kU0);
            mUsed.push_back(kV0);
        }
        if (stage1) {
            mUsed.push_back(kU1);
            mUsed.push_back(kV1);
        }
    }

private:
    static int64_t Fixed(double value, int k)
    {
        // Colours are rounded to the nearest step when the fraction drops.
        return RoundToInt(value * 65536.0) + (k < kU0 ? 32768 : 0);
    }

    // Shades one pixel of a line or point, with attributes taken linearly between the two vertices
    // at t. It interpolates all attributes, whatever UseAttributes listed.
    void Pixel(int32_t px, int32_t py, const RasterVertex& a, const RasterVertex& b, double t)
    {
        if (px < mSt.scissor.left || px >= mSt.scissor.right || py < mSt.scissor.top || py >= mSt.scissor.bottom)
            return;
        int64_t attrs[kAttrCount];
        for (int k = 0; k < kAttrCount; ++k)
            attrs[k] = Fixed(a.a[k] + (b.a[k] - a.a[k]) * t, k);
        ShadePixel(mSt, mSt.target + static_cast<size_t>(py) * mSt.pitch + static_cast<size_t>(px) * mSt.layout.bytes,
                   attrs);
    }

    // Draws one triangle whose vertices lie inside the guard square: snap, orient, bound, prepare
    // the edges and attribute planes, then walk the rows and hand each span to the fast or the
    // general shader.
    void Setup(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc)
    {
        constexpr double kScale = 1 << kSubpixelBits;
        const RasterVertex* v[3] = {&va, &vb, &vc};
        int64_t X[3];
        int64_t Y[3];
        for (int i = 0; i < 3; ++i) {
            // All coverage is decided from these integers, in 1/256 pixel. Triangles sharing two
            // vertices get identical edges, so they neither overlap nor leave gaps along them.
            X[i] = RoundToInt(v[i]->x * kScale);
            Y[i] = RoundToInt(v[i]->y * kScale);
        }
        // Twice the signed area in snapped units. A triangle that collapses to a line or point
        // after snapping covers nothing, and returning here keeps det below from being zero.
        int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        if (area == 0)
            return;
        // Two vertices are exchanged so that the inside lies on the same side of all three edges.
        // The pointers move along, which keeps each position with its attributes. Culling has
        // already been decided by the caller.
        if (area < 0) {
            std::swap(v[1], v[2]);
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
            area = -area;
        }

        int64_t minY = std::min({Y[0], Y[1], Y[2]});
        int64_t maxY = std::max({Y[0], Y[1], Y[2]});
        int64_t minX = std::min({X[0], X[1], X[2]});
        int64_t maxX = std::max({X[0], X[1], X[2]});
        // Pixel centres lie on whole coordinates, so the first row is the ceiling and the last one
        // the floor. A triangle from y = 300 to 1100 in 1/256 pixel covers rows 2 to 4 at most.
        int64_t top = std::max<int64_t>(CeilDiv(minY, 1 << kSubpixelBits), mSt.scissor.top);
        int64_t bottom = std::min<int64_t>(FloorDiv(maxY, 1 << kSubpixelBits), mSt.scissor.bottom - 1);
        int64_t left = std::max<int64_t>(CeilDiv(minX, 1 << kSubpixelBits), mSt.scissor.left);
        int64_t right = std::min<int64_t>(FloorDiv(maxX, 1 << kSubpixelBits), mSt.scissor.right - 1);
        if (top > bottom || left > right)
            return;

        // Edge i runs from vertex i to the next; inside is a x + b y + c >= 0
        // with c lowered by one on edges that are neither top nor left, so
        // centres exactly on them stay out.
        //
        // Per row, E(x) = a x + b with a = -dy * 256 and b growing by dx * 256
        // from row to row. A left edge (a > 0) bounds x from below by
        // ceil(-b / a), a right edge (a < 0) from above by floor(b / -a);
        // both quotients are stepped exactly, quotient and remainder, so no
        // row divides.
        struct Edge {
            int kind;          // +1 left bound, -1 right bound, 0 horizontal
            int64_t divisor;   // |a|
            int64_t q = 0, r = 0;    // bound and remainder for the current row (horizontal edges step zeros)
            int64_t qs = 0, rs = 0;  // their steps per row
            int64_t b, bs;     // horizontal edges: b and its step
        } edges[3];
        // Sets up each edge for the first visible row, top, so rows above the scissor cost
        // nothing.
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            Edge& e = edges[i];
            int64_t dx = X[j] - X[i];
            int64_t dy = Y[j] - Y[i];
            // After the orientation above, an edge going up (dy < 0) bounds the triangle on the
            // left, and a horizontal edge going right is its top. A pixel centre on an edge shared
            // by two triangles is therefore drawn by exactly one of them.
            bool topLeft = dy < 0 || (dy == 0 && dx > 0);
            int64_t a = -dy * (1 << kSubpixelBits);
            int64_t b = dx * ((top << kSubpixelBits) - Y[i]) + dy * X[i] - (topLeft ? 0 : 1);
            int64_t bStep = dx * (1 << kSubpixelBits);
            e.kind = a > 0 ? 1 : (a < 0 ? -1 : 0);
            e.b = b;
            e.bs = bStep;
            e.divisor = a > 0 ? a : -a;
            // A horizontal edge has no bound in x and its divisor is zero, so it must skip the
            // divisions below. Its b is tested row by row instead.
            if (e.kind == 0)
                continue;
            // Left: ceil(-b / a) = floor((-b + a - 1) / a); right: floor(b / -a).
            int64_t m = e.kind > 0 ? -b + a - 1 : b;
            int64_t ms = e.kind > 0 ? -bStep : bStep;
            // The remainder lies in 0 to divisor - 1, for the step as well, so each row carries at
            // most once. With m = 10, step 7 and divisor 4: q = 2, r = 2, qs = 1, rs = 3. The next
            // row gives q = 3, r = 5, which carries to q = 4, r = 1, and 17 / 4 is indeed 4
            // remainder 1.
            e.q = FloorDiv(m, e.divisor);
            e.r = m - e.q * e.divisor;
            e.qs = FloorDiv(ms, e.divisor);
            e.rs = ms - e.qs * e.divisor;
        }

        // Attribute planes from the snapped positions.
        double x0 = static_cast<double>(X[0]) / kScale;
        // Positions are taken relative to vertex 0, from the snapped values rather than the
        // original ones, so colours and coordinates fit the pixels actually covered.
        double y0 = static_cast<double>(Y[0]) / kScale;
        double x1 = static_cast<double>(X[1]) / kScale - x0;
        double y1 = static_cast<double>(Y[1]) / kScale - y0;
        double x2 = static_cast<double>(X[2]) / kScale - x0;
        double y2 = static_cast<double>(Y[2]) / kScale - y0;
        double det = x1 * y2 - x2 * y1;
        double base[kAttrCount] = {};
        double gx[kAttrCount] = {};
        double gy[kAttrCount] = {};
        int64_t step[kAttrCount] = {};
        int64_t rowStep[kAttrCount] = {};
        int64_t rowValue[kAttrCount] = {};  // at x = left of the current row
        // The largest texel coordinate at any vertex, in size. Below 16384 the 16.16 value stays
        // under 2 to the 30th, which leaves room for overshoot in the 32-bit arithmetic of the
        // fast spans.
        double maxTexel = 0;
        for (int k : mUsed) {
            double a0 = v[0]->a[k];
            double a1 = v[1]->a[k] - a0;
            double a2 = v[2]->a[k] - a0;
            base[k] = a0;
            // Solves the plane through the three vertex values for its change per pixel in x and
            // in y. A texture drawn at its own size gives a gx of 1 for u, which is a step of
            // 65536.
            gx[k] = (a1 * y2 - a2 * y1) / det;
            gy[k] = (a2 * x1 - a1 * x2) / det;
            step[k] = RoundToInt(gx[k] * 65536.0);
            if (k >= kU0)
                for (int i = 0; i < 3; ++i)
                    maxTexel = std::max(maxTexel, std::fabs(v[i]->a[k]));
        }
        // Done after the planes, so that it replaces the slope as well as the value; rowStep is
        // taken from gy further down and becomes zero too.
        if (opaqueDiffuseAlpha) {
            base[kDiffA] = 255.0;
            gx[kDiffA] = gy[kDiffA] = 0.0;
            step[kDiffA] = 0;
        }
        // The fast spans step texel coordinates in 32 bits.
        FastSpanFn fast = maxTexel < 16384.0 ? mFast : nullptr;
        // Each row's values at the bounding box's left step in fixed point
        // from the first row's; along the row they step per pixel.
        for (int k : mUsed) {
            rowStep[k] = RoundToInt(gy[k] * 65536.0);
            // The value at the left end of the bounding box in the first row, even if that pixel
            // is outside the triangle. Every row's start is derived from it.
            rowValue[k] = Fixed(base[k] + gx[k] * (static_cast<double>(left) - x0) +
                                    gy[k] * (static_cast<double>(top) - y0),
                                k);
        }

        // Attributes not in use keep zero here and in step, so the shaders may read the whole
        // array.
        int64_t start[kAttrCount] = {};
        for (int64_t y = top; y <= bottom; ++y) {
            int64_t xl = left;
            int64_t xr = right;
            for (Edge& e : edges) {
                // Left edges raise xl and right edges lower xr. A horizontal edge with the row on
                // its outer side makes xr smaller than xl, which marks the row as empty.
                if (e.kind > 0)
                    xl = std::max(xl, e.q);
                else if (e.kind < 0)
                    xr = std::min(xr, e.q);
                else if (e.b < 0)
                    xr = xl - 1;
                // The edges move on to the next row right after they are read, before the row can
                // be skipped, so an empty row does not put them out of step.
                e.q += e.qs;
                e.r += e.rs;
                if (e.r >= e.divisor) {
                    e.r -= e.divisor;
                    ++e.q;
                }
                e.b += e.bs;
            }
            if (xl > xr) {
                // An empty row is still a row: without this step every later row would shade with
                // the attributes of the one above it.
                for (int k : mUsed)
                    rowValue[k] += rowStep[k];
                continue;
            }
            for (int k : mUsed) {
                // The start is found by whole steps from the box's left rather than from the
                // plane, so a pixel's value depends only on its place in the box and not on where
                // the span begins.
                start[k] = rowValue[k] + (xl - left) * step[k];
                rowValue[k] += rowStep[k];
            }
            if (fast)
                fast(mSt, mSt.target + static_cast<size_t>(y) * mSt.pitch + static_cast<size_t>(xl) * mSt.layout.bytes,
                     static_cast<int32_t>(xr - xl + 1), start, step, mChannelBits);
            else
                ShadeSpanGeneral(mSt, static_cast<int32_t>(y), static_cast<int32_t>(xl), static_cast<int32_t>(xr),
                                 start, step);
        }
    }

    // Must stay declared before mChannelBits, whose initialiser reads it: members are initialised
    // in the order of their declaration.
    const DrawState& mSt;
    FastSpanFn mFast;
    // The bits of a target pixel that belong to a channel. FastSpan uses it as its keep mask.
    const uint32_t mChannelBits = mSt.layout.ch[0].mask | mSt.layout.ch[1].mask | mSt.layout.ch[2].mask |
                                  mSt.layout.ch[3].mask;
    std::vector<int> mUsed{kDiffB, kDiffG, kDiffR, kDiffA, kSpecB, kSpecG, kSpecR, kU0, kV0, kU1, kV1};
};

// --- the device ------------------------------------------------------------------

constexpr size_t kRenderStates = 256;
constexpr size_t kStageStates = 32;

// Drops the call unless recording is on. It takes the log's mutex, so it must not be called while
// that is held.
void Record(Device3DCall call)
{
    std::lock_guard<std::mutex> guard(Log().mutex);
    if (Log().record)
        Log().calls.push_back(std::move(call));
}

// Whether pixels are to be written: yes, except while recording with drawing switched off.
bool Drawing()
{
    std::lock_guard<std::mutex> guard(Log().mutex);
    return !Log().record || Log().draw;
}

// Locks a surface for the length of a draw call.
class LockedSurface {
public:
    // Remembers the surface only on success, so the destructor unlocks nothing that was not
    // locked. The pointer does not own the surface; the device's mTarget or mTexture keeps it
    // alive meanwhile. Use one object for one lock.
    SurfaceResult Lock(const std::shared_ptr<Surface>& surface, uint32_t flags)
    {
        SurfaceResult result = surface->Lock(nullptr, mDesc, flags | DDLOCK_WAIT_);
        if (!SurfaceFailed(result))
            mSurface = surface.get();
        return result;
    }
    ~LockedSurface()
    {
        if (mSurface)
            mSurface->Unlock(nullptr);
    }
    const SurfaceDesc& Desc() const { return mDesc; }

private:
    Surface* mSurface = nullptr;
    SurfaceDesc mDesc;
};

// Keeps the states, textures and target, checks each call, logs it, and does the pixel work in
// Clear and Draw. Drawing is allowed only between BeginScene and EndScene. The members have no
// lock of their own; only the configuration and the log are shared under one.
class SoftwareDevice3D final : public Device3D {
public:
    explicit SoftwareDevice3D(std::shared_ptr<Surface> target) : mTarget(std::move(target))
    {
        // Drawing reads just the specular, alpha blend, source and destination blend and cull
        // states. The others are stored for GetRenderState and do not affect the pixels.
        mRender.fill(0);
        mRender[static_cast<size_t>(RenderState::kZEnable)] = 0;
        mRender[static_cast<size_t>(RenderState::kZWriteEnable)] = 1;
        mRender[static_cast<size_t>(RenderState::kSrcBlend)] = D3DBLEND_ONE_;
        mRender[static_cast<size_t>(RenderState::kDestBlend)] = D3DBLEND_ZERO_;
        mRender[static_cast<size_t>(RenderState::kCullMode)] = D3DCULL_CCW_;
        mRender[static_cast<size_t>(RenderState::kLighting)] = 1;
        mRender[static_cast<size_t>(RenderState::kDiffuseMaterialSource)] = D3DMCS_COLOR1_;
        mRender[static_cast<size_t>(RenderState::kSpecularMaterialSource)] = D3DMCS_COLOR2_;
        mRender[static_cast<size_t>(RenderState::kAmbientMaterialSource)] = D3DMCS_MATERIAL_;
        mRender[static_cast<size_t>(RenderState::kEmissiveMaterialSource)] = D3DMCS_MATERIAL_;
        mRender[static_cast<size_t>(RenderState::kVertexBlend)] = D3DVBLEND_DISABLE_;
        for (size_t s = 0; s < kTextureStages; ++s) {
            auto& st = mStage[s];
            st.fill(0);
            // Only stage 0 starts enabled, modulating the texture with the diffuse colour and
            // taking its alpha from the texture.
            st[static_cast<size_t>(StageState::kColorOp)] = s == 0 ? D3DTOP_MODULATE_ : D3DTOP_DISABLE_;
            st[static_cast<size_t>(StageState::kColorArg1)] = D3DTA_TEXTURE_;
            st[static_cast<size_t>(StageState::kColorArg2)] = D3DTA_CURRENT_;
            st[static_cast<size_t>(StageState::kAlphaOp)] = s == 0 ? D3DTOP_SELECTARG1_ : D3DTOP_DISABLE_;
            st[static_cast<size_t>(StageState::kAlphaArg1)] = D3DTA_TEXTURE_;
            st[static_cast<size_t>(StageState::kAlphaArg2)] = D3DTA_CURRENT_;
            st[static_cast<size_t>(StageState::kTexCoordIndex)] = static_cast<uint32_t>(s);
            st[static_cast<size_t>(StageState::kAddressU)] = D3DTADDRESS_WRAP_;
            st[static_cast<size_t>(StageState::kAddressV)] = D3DTADDRESS_WRAP_;
            st[static_cast<size_t>(StageState::kMagFilter)] = D3DTFG_POINT_;
            st[static_cast<size_t>(StageState::kMinFilter)] = D3DTFN_POINT_;
            st[static_cast<size_t>(StageState::kMipFilter)] = D3DTFP_NONE_;
        }
        // Comes last and needs mTarget; the viewport starts as the whole target.
        ResetViewport();
    }

    SurfaceResult GetCaps(DeviceCaps& out) override
    {
        if (Device3DCallFails("GetCaps"))
            return DDERR_GENERIC_;
        out = GetDevice3DConfig().caps;
        return DD_OK_;
    }

    SurfaceResult EnumTextureFormats(const TextureFormatCallback& callback) override
    {
        if (Device3DCallFails("EnumTextureFormats"))
            return DDERR_GENERIC_;
        if (!callback)
            return D3DERR_INVALIDCALL_;
        // Works on a copy of the list, so no lock is held while the callback runs. An empty list
        // in the configuration stands for the four built-in formats, and a callback that returns
        // false ends the enumeration, still with success.
        std::vector<PixelFormat> formats = GetDevice3DConfig().textureFormats;
        if (formats.empty())
            formats = {kTextureFormatA8R8G8B8, kTextureFormatA4R4G4B4, kTextureFormatR5G6B5, kTextureFormatPal8};
        for (const PixelFormat& f : formats)
            if (!callback(f))
                break;
        return DD_OK_;
    }

    SurfaceResult SetRenderTarget(std::shared_ptr<Surface> target, uint32_t) override
    {
        if (Device3DCallFails("SetRenderTarget"))
            return DDERR_GENERIC_;
        // A refused target leaves the old one and its viewport in place.
        SurfaceResult result = CheckRenderTarget(target);
        if (SurfaceFailed(result))
            return result;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetRenderTarget;
        // Taken before the move, which leaves target empty.
        call.texture = target.get();
        mTarget = std::move(target);
        ResetViewport();
        call.viewport = mViewport;
        Record(std::move(call));
        return DD_OK_;
    }

    SurfaceResult SetViewport(const Viewport& viewport) override
    {
        // The rectangle must lie wholly inside the size ResetViewport noted for the target. A
        // rejected viewport is neither stored nor recorded.
        if (viewport.width <= 0 || viewport.height <= 0 || viewport.x < 0 || viewport.y < 0 ||
            viewport.x + viewport.width > mTargetWidth || viewport.y + viewport.height > mTargetHeight)
            return D3DERR_INVALIDCALL_;
        mViewport = viewport;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetViewport;
        call.viewport = viewport;
        Record(std::move(call));
        return DD_OK_;
    }

    SurfaceResult GetViewport(Viewport& out) override
    {
        out = mViewport;
        return DD_OK_;
    }

    SurfaceResult Clear(int32_t rectCount, const RectI* rects, uint32_t flags, uint32_t color, float,
                        uint32_t) override
    {
        if (rectCount < 0 || (rectCount > 0 && rects == nullptr))
            return D3DERR_INVALIDCALL_;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kClear;
        call.value = color;
        call.viewport = mViewport;
        // Recorded before the flags are looked at, so a clear that touches no pixels still appears
        // in the log. Depth and stencil values are ignored.
        Record(std::move(call));
        if (!(flags & D3DCLEAR_TARGET_) || !Drawing())
            return DD_OK_;

        LockedSurface target;
        SurfaceResult result = target.Lock(mTarget, DDLOCK_WRITEONLY_);
        if (SurfaceFailed(result))
            return result;
        Layout layout;
        if (!layout.Init(target.Desc().pixelFormat))
            return DDERR_INVALIDPIXELFORMAT_;
        int32_t c[4] = {static_cast<int32_t>(color & 0xFF), static_cast<int32_t>((color >> 8) & 0xFF),
                        static_cast<int32_t>((color >> 16) & 0xFF), static_cast<int32_t>(color >> 24)};
        // The colour is converted once; every pixel then gets the same stored value.
        uint32_t pixel = layout.Pack(c);
        RectI view = ViewRect(target.Desc());
        RectI whole = view;
        // No rectangles means the whole viewport, handled as a single rectangle.
        int32_t count = rectCount > 0 ? rectCount : 1;
        for (int32_t i = 0; i < count; ++i) {
            const RectI& r = rectCount > 0 ? rects[i] : whole;
            // Each rectangle is cut to the viewport. One that lies outside comes out with left
            // past right or top past bottom, and the loops do nothing.
            RectI f{std::max(r.left, view.left), std::max(r.top, view.top), std::min(r.right, view.right),
                    std::min(r.bottom, view.bottom)};
            for (int32_t y = f.top; y < f.bottom; ++y) {
                auto* row = static_cast<uint8_t*>(target.Desc().surface) + static_cast<size_t>(y) * target.Desc().pitch;
                for (int32_t x = f.left; x < f.right; ++x)
                    layout.Store(row + static_cast<size_t>(x) * layout.bytes, pixel);
            }
        }
        return DD_OK_;
    }

    SurfaceResult BeginScene() override
    {
        // Scenes do not nest: a second begin fails and leaves the open scene running.
        if (mInScene)
            return D3DERR_SCENE_IN_SCENE_;
        mInScene = true;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kBeginScene;
        Record(std::move(call));
        return DD_OK_;
    }

    SurfaceResult EndScene() override
    {
        if (!mInScene)
            return D3DERR_SCENE_NOT_IN_SCENE_;
        mInScene = false;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kEndScene;
        Record(std::move(call));
        return DD_OK_;
    }

    SurfaceResult SetRenderState(RenderState state, uint32_t value) override
    {
        auto index = static_cast<size_t>(state);
        // The enum value is the index, so a state of 256 or more is refused before it can reach
        // the array. The value itself is stored unchecked; its meaning is decided when a draw
        // reads it.
        if (index >= kRenderStates)
            return D3DERR_INVALIDCALL_;
        mRender[index] = value;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetRenderState;
        call.state = static_cast<uint32_t>(state);
        call.value = value;
        Record(std::move(call));
        return DD_OK_;
    }

    SurfaceResult GetRenderState(RenderState state, uint32_t& value) override
    {
        auto index = static_cast<size_t>(state);
        if (index >= kRenderStates)
            return D3DERR_INVALIDCALL_;
        value = mRender[index];
        return DD_OK_;
    }

    SurfaceResult SetTextureStageState(int32_t stage, StageState state, uint32_t value) override
    {
        auto index = static_cast<size_t>(state);
        if (stage < 0 || stage >= kTextureStages || index >= kStageStates)
            return D3DERR_INVALIDCALL_;
        mStage[static_cast<size_t>(stage)][index] = value;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetTextureStageState;
        call.stage = stage;
        call.state = static_cast<uint32_t>(state);
        call.value = value;
        Record(std::move(call));
        return DD_OK_;
    }

    SurfaceResult GetTextureStageState(int32_t stage, StageState state, uint32_t& value) override
    {
        auto index = static_cast<size_t>(state);
        if (stage < 0 || stage >= kTextureStages || index >= kStageStates)
            return D3DERR_INVALIDCALL_;
        value = mStage[static_cast<size_t>(stage)][index];
        return DD_OK_;
    }

    SurfaceResult SetTexture(int32_t stage, std::shared_ptr<Surface> texture) override
    {
        if (Device3DCallFails("SetTexture"))
            return DDERR_GENERIC_;
        if (stage < 0 || stage >= kTextureStages)
            return D3DERR_INVALIDCALL_;
        // A null texture clears the stage. Otherwise the format is checked now, so a bound texture
        // has a layout the sampler can read. The device shares ownership until the stage is set
        // again.
        if (texture) {
            SurfaceDesc desc;
            SurfaceResult result = texture->GetSurfaceDesc(desc);
            if (SurfaceFailed(result))
                return result;
            if (!IsTextureFormat(desc.pixelFormat))
                return DDERR_INVALIDPIXELFORMAT_;
        }
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetTexture;
        call.stage = stage;
        call.texture = texture.get();
        mTexture[static_cast<size_t>(stage)] = std::move(texture);
        Record(std::move(call));
        return DD_OK_;
    }

    SurfaceResult DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, int32_t vertexCount,
                                uint32_t) override
    {
        if (Device3DCallFails("DrawPrimitive"))
            return DDERR_GENERIC_;
        // The checks run from the state of the scene to the arguments, and a draw that fails one
        // of them is not recorded.
        if (!mInScene)
            return D3DERR_SCENE_NOT_IN_SCENE_;
        auto kind = static_cast<uint32_t>(type);
        if (kind < static_cast<uint32_t>(PrimitiveType::kPointList) ||
            kind > static_cast<uint32_t>(PrimitiveType::kTriangleFan))
            return D3DERR_INVALIDPRIMITIVETYPE_;
        int32_t stride = VertexStride(fvf);
        if (stride == 0)
            return D3DERR_INVALIDVERTEXTYPE_;
        if (vertexCount < 0 || (vertexCount > 0 && vertices == nullptr))
            return D3DERR_INVALIDCALL_;
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        size_t size = static_cast<size_t>(vertexCount) * static_cast<size_t>(stride);

        Device3DCall call;
        call.kind = Device3DCall::Kind::kDrawPrimitive;
        call.value = kind;
        call.fvf = fvf;
        call.vertexCount = vertexCount;
        {
            // Not done through Record, so that the vertices are copied only when recording is on.
            // The block ends before Drawing is called, because that takes the same mutex and a
            // std::mutex cannot be locked twice by one thread.
            std::lock_guard<std::mutex> guard(Log().mutex);
            if (Log().record) {
                call.vertices.assign(bytes, bytes + size);
                Log().calls.push_back(std::move(call));
            }
        }
        if (vertexCount == 0 || !Drawing())
            return DD_OK_;
        return Draw(type, fvf, bytes, vertexCount, stride);
    }

private:
    uint32_t RS(RenderState s) const { return mRender[static_cast<size_t>(s)]; }
    uint32_t SS(int32_t stage, StageState s) const
    {
        return mStage[static_cast<size_t>(stage)][static_cast<size_t>(s)];
    }

    // If the target cannot describe itself, the size stays 0 by 0: SetViewport then refuses every
    // rectangle, and ViewRect is empty.
    void ResetViewport()
    {
        SurfaceDesc desc;
        mTargetWidth = mTargetHeight = 0;
        if (mTarget && !SurfaceFailed(mTarget->GetSurfaceDesc(desc))) {
            mTargetWidth = desc.width;
            mTargetHeight = desc.height;
        }
        mViewport = Viewport{0, 0, mTargetWidth, mTargetHeight, 0.0f, 1.0f};
    }

    // Cuts the viewport to the size reported with the lock, not the one remembered, so the loops
    // stay inside the memory that was really locked.
    RectI ViewRect(const SurfaceDesc& desc) const
    {
        return RectI{std::max(mViewport.x, 0), std::max(mViewport.y, 0),
                     std::min(mViewport.x + mViewport.width, desc.width),
                     std::min(mViewport.y + mViewport.height, desc.height)};
    }

    // Fills a stage's Texture from an already locked description and the stage's states. The
    // description may come from another stage's lock when both share a surface, while addressing
    // and filter are each stage's own.
    SurfaceResult PrepareTexture(int32_t stage, const SurfaceDesc& desc, Texture& t)
    {
        t.present = true;
        t.pixels = static_cast<const uint8_t*>(desc.surface);
        t.pitch = desc.pitch;
        t.width = desc.width;
        t.height = desc.height;
        t.addressU = SS(stage, StageState::kAddressU);
        t.addressV = SS(stage, StageState::kAddressV);
        // Either filter being linear makes the stage bilinear; there is no choice between
        // enlarging and shrinking, and mip levels are not used.
        t.bilinear = SS(stage, StageState::kMagFilter) >= D3DTFG_LINEAR_ ||
                     SS(stage, StageState::kMinFilter) >= D3DTFN_LINEAR_;
        t.palette = (desc.pixelFormat.flags & DDPF_PALETTEINDEXED8_) != 0;
        if (!t.palette) {
            if (!t.layout.Init(desc.pixelFormat))
                return DDERR_INVALIDPIXELFORMAT_;
            // The alpha test matters because IsArgb32 also accepts a layout without alpha, whose
            // top byte must read as 255.
            t.argb32 = t.layout.IsArgb32() && t.layout.hasAlpha;
            return DD_OK_;
        }
        // Without a palette the texture reads as opaque black.
        t.colors.fill(0xFF000000u);
        std::shared_ptr<Palette> palette;
        if (!SurfaceFailed(mTexture[static_cast<size_t>(stage)]->GetPalette(palette)) && palette) {
            PaletteEntry entries[256];
            if (!SurfaceFailed(palette->GetEntries(0, 0, 256, entries))) {
                // Only MemoryPalette tells whether its flags byte is alpha. For any other kind of
                // palette the flags are taken as alpha.
                auto* memory = dynamic_cast<const MemoryPalette*>(palette.get());
                bool alpha = memory == nullptr || memory->HasAlpha();
                for (int i = 0; i < 256; ++i)
                    t.colors[static_cast<size_t>(i)] =
                        (static_cast<uint32_t>(alpha ? entries[i].flags : 255u) << 24) |
                        (static_cast<uint32_t>(entries[i].red) << 16) | (static_cast<uint32_t>(entries[i].green) << 8) |
                        entries[i].blue;
            }
        }
        return DD_OK_;
    }

    SurfaceResult Draw(PrimitiveType type, uint32_t fvf, const uint8_t* bytes, int32_t count, int32_t stride)
    {
        // Draws one checked call: lock the target, copy the stage states, lock and prepare the
        // textures, choose the span function, convert the vertices, then walk the primitives.
        // Every early return releases the locks taken so far through LockedSurface.
        auto st = std::make_unique<DrawState>();
        LockedSurface target;
        SurfaceResult result = target.Lock(mTarget, 0);
        if (SurfaceFailed(result))
            return result;
        if (!st->layout.Init(target.Desc().pixelFormat))
            return DDERR_INVALIDPIXELFORMAT_;
        st->target = static_cast<uint8_t*>(target.Desc().surface);
        st->pitch = target.Desc().pitch;
        st->scissor = ViewRect(target.Desc());
        // Nothing is visible, so the textures are not locked.
        if (st->scissor.left >= st->scissor.right || st->scissor.top >= st->scissor.bottom)
            return DD_OK_;

        // Stage states; a disabled colour op ends the cascade there.
        int32_t stages = 0;
        for (int32_t s = 0; s < kTextureStages; ++s) {
            StageOps& ops = st->ops[s];
            ops.colorOp = SS(s, StageState::kColorOp);
            ops.colorArg1 = SS(s, StageState::kColorArg1);
            ops.colorArg2 = SS(s, StageState::kColorArg2);
            ops.alphaOp = SS(s, StageState::kAlphaOp);
            ops.alphaArg1 = SS(s, StageState::kAlphaArg1);
            ops.alphaArg2 = SS(s, StageState::kAlphaArg2);
            if (ops.colorOp == D3DTOP_DISABLE_)
                break;
            stages = s + 1;
        }
        for (int32_t s = stages; s < kTextureStages; ++s)
            st->ops[s].colorOp = D3DTOP_DISABLE_;

        // Declared after the target, so the textures are unlocked before it, and both live until
        // the last primitive is drawn.
        LockedSurface textures[kTextureStages];
        for (int32_t s = 0; s < stages; ++s) {
            const auto& texture = mTexture[static_cast<size_t>(s)];
            st->sampled[s] = UsesTexture(st->ops[s]);
            if (!texture || !st->sampled[s])
                continue;
            // The target is locked already, so reading it as a texture in the same draw is
            // refused.
            if (texture == mTarget)
                return DDERR_SURFACEBUSY_;
            const SurfaceDesc* desc = nullptr;
            // A surface bound to two stages is locked once, and the later stage borrows the
            // description of the earlier.
            for (int32_t o = 0; o < s; ++o)
                if (mTexture[static_cast<size_t>(o)] == texture && st->tex[o].present)
                    desc = &textures[o].Desc();
            if (desc == nullptr) {
                result = textures[s].Lock(texture, DDLOCK_READONLY_);
                if (SurfaceFailed(result))
                    return result;
                desc = &textures[s].Desc();
            }
            result = PrepareTexture(s, *desc, st->tex[s]);
            if (SurfaceFailed(result))
                return result;
        }
        // Adding a specular colour of zero changes nothing, so draws whose
        // vertices carry none shade as if it were off.
        st->specular = false;
        // One vertex with a specular colour is enough, so the scan stops there. The effort pays
        // off because ChooseFastSpan refuses any draw with specular on.
        if (RS(RenderState::kSpecularEnable) != 0 && (fvf & D3DFVF_SPECULAR_))
            for (int32_t i = 0; i < count && !st->specular; ++i)
                st->specular = (DecodeVertex(fvf, bytes + static_cast<size_t>(i) * stride).specular & 0xFFFFFFu) != 0;
        st->blend = RS(RenderState::kAlphaBlendEnable) != 0;
        st->srcBlend = RS(RenderState::kSrcBlend);
        st->destBlend = RS(RenderState::kDestBlend);

        bool opaqueDiffuseAlpha = false;
        // Must follow the textures, specular and blend settings above, since the choice reads all
        // of them.
        FastSpanFn fast = ChooseFastSpan(*st, opaqueDiffuseAlpha);
        Rasterizer raster(*st, fast);
        raster.opaqueDiffuseAlpha = fast != nullptr && opaqueDiffuseAlpha;
        // Specular must be interpolated when it is added at the end, but also when a stage names
        // it as an argument, even with the specular state off.
        bool specularRead = st->specular;
        for (const StageOps& ops : st->ops)
            for (uint32_t arg : {ops.colorArg1, ops.colorArg2, ops.alphaArg1, ops.alphaArg2})
                specularRead |= ops.colorOp != D3DTOP_DISABLE_ && (arg & kArgSelectMask) == kArgSpecular;
        raster.UseAttributes(specularRead, st->tex[0].present, st->tex[1].present);

        // Vertices to raster form: texel units per stage, half a texel off
        // for bilinear sampling, wrapped coordinates moved near the origin.
        uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
        std::vector<RasterVertex> verts(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            RecordedVertex rv = DecodeVertex(fvf, bytes + static_cast<size_t>(i) * stride);
            RasterVertex& v = verts[static_cast<size_t>(i)];
            v.x = rv.x;
            v.y = rv.y;
            // Byte k of the ARGB colour goes to attribute k, in the order blue, green, red, alpha,
            // with values from 0 to 255.
            for (int k = 0; k < 4; ++k)
                v.a[kDiffB + k] = static_cast<double>((rv.diffuse >> (8 * k)) & 0xFFu);
            for (int k = 0; k < 3; ++k)
                v.a[kSpecB + k] = static_cast<double>((rv.specular >> (8 * k)) & 0xFFu);
            for (int32_t s = 0; s < kTextureStages; ++s) {
                const Texture& t = st->tex[s];
                if (!t.present)
                    continue;
                // The low 16 bits pick the coordinate set for the stage. A set the vertices do not
                // carry reads as 0, so the whole primitive then samples one place.
                uint32_t index = SS(s, StageState::kTexCoordIndex) & 0xFFFFu;
                double u = index < sets ? (index == 0 ? rv.u0 : rv.u1) : 0.0;
                double w = index < sets ? (index == 0 ? rv.v0 : rv.v1) : 0.0;
                double offset = t.bilinear ? 0.5 : 0.0;
                // From the 0 to 1 range to texels: u = 0.5 in a texture 64 wide is texel 32, or
                // 31.5 for bilinear sampling, where whole numbers stand for texel centres.
                v.a[kU0 + 2 * s] = u * t.width - offset;
                v.a[kV0 + 2 * s] = w * t.height - offset;
            }
        }
        for (int32_t s = 0; s < kTextureStages; ++s) {
            const Texture& t = st->tex[s];
            if (!t.present || verts.empty())
                continue;
            // Shifting all vertices of the draw by the same whole number of periods leaves the
            // sampled texels unchanged. For width 64 and coordinates from 6400 to 6464 the shift
            // is 6400, leaving 0 to 64. This keeps tiled images far from the origin within the
            // limit of the fast spans. Clamped axes have no period and are left alone.
            for (int axis = 0; axis < 2; ++axis) {
                uint32_t mode = axis == 0 ? t.addressU : t.addressV;
                double period = axis == 0 ? t.width : t.height;
                if (mode == D3DTADDRESS_MIRROR_)
                    period *= 2;
                else if (mode != D3DTADDRESS_WRAP_)
                    continue;
                int k = kU0 + 2 * s + axis;
                double low = verts[0].a[k];
                for (const RasterVertex& v : verts)
                    low = std::min(low, v.a[k]);
                double shift = std::floor(low / period) * period;
                // A coordinate that is not finite can make the shift so too; the vertices are then
                // left as they are.
                if (std::isfinite(shift))
                    for (RasterVertex& v : verts)
                        v.a[k] -= shift;
            }
        }

        uint32_t cull = RS(RenderState::kCullMode);
        auto triangle = [&](const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
            // Clockwise on screen (y down) has a positive cross product.
            double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            // A cull mode other than these two draws both sides. A cross product of zero is let
            // through and dropped by Setup if the snapped area is zero as well. Lines and points
            // are not culled.
            if ((cull == D3DCULL_CCW_ && cross < 0) || (cull == D3DCULL_CW_ && cross > 0))
                return;
            raster.Triangle(a, b, c);
        };
        switch (type) {
        case PrimitiveType::kTriangleList:
            // One or two vertices left over at the end of a list are ignored.
            for (int32_t i = 0; i + 2 < count; i += 3)
                triangle(verts[i], verts[i + 1], verts[i + 2]);
            break;
        case PrimitiveType::kTriangleStrip:
            for (int32_t i = 0; i + 2 < count; ++i) {
                // Every second triangle of a strip turns the other way, so its first two vertices
                // are exchanged. Otherwise culling would remove half of the strip.
                if (i % 2 == 0)
                    triangle(verts[i], verts[i + 1], verts[i + 2]);
                else
                    triangle(verts[i + 1], verts[i], verts[i + 2]);
            }
            break;
        case PrimitiveType::kTriangleFan:
            // All triangles share vertex 0, so n vertices give n - 2 triangles.
            for (int32_t i = 1; i + 1 < count; ++i)
                triangle(verts[0], verts[i], verts[i + 1]);
            break;
        case PrimitiveType::kLineList:
            for (int32_t i = 0; i + 1 < count; i += 2)
                raster.Line(verts[i], verts[i + 1]);
            break;
        case PrimitiveType::kLineStrip:
            for (int32_t i = 0; i + 1 < count; ++i)
                raster.Line(verts[i], verts[i + 1]);
            break;
        case PrimitiveType::kPointList:
            for (const RasterVertex& v : verts)
                raster.Point(v);
            break;
        }
        return DD_OK_;
    }

    std::shared_ptr<Surface> mTarget;
    // The target's size when it was set, used only to check viewports.
    int32_t mTargetWidth = 0;
    int32_t mTargetHeight = 0;
    Viewport mViewport;
    bool mInScene = false;
    std::array<uint32_t, kRenderStates> mRender{};
    std::array<std::array<uint32_t, kStageStates>, kTextureStages> mStage{};
    std::shared_ptr<Surface> mTexture[kTextureStages];
};

class SoftwareDirect3D final : public Direct3D {
public:
    SurfaceResult CreateDevice(DeviceKind, std::shared_ptr<Surface> target, std::shared_ptr<Device3D>& out) override
    {
        // Cleared first, so that the caller is left with a null device after any failure. The kind
        // of device asked for is ignored: every request gets the software device.
        out.reset();
        if (Device3DCallFails("CreateDevice"))
            return DDERR_GENERIC_;
        SurfaceResult result = CheckRenderTarget(target);
        if (SurfaceFailed(result))
            return result;
        out = std::make_shared<SoftwareDevice3D>(std::move(target));
        return DD_OK_;
    }
};

} // namespace

std::shared_ptr<Direct3D> CreateSoftwareDirect3D() { return std::make_shared<SoftwareDirect3D>(); }

} // namespace plat
