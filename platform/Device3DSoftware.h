#pragma once
// The parts of the software 3-D device, shared by its files: pixel layouts
// and textures as the device reads them, the per-draw state, the general
// shading path (the reference), the fast span loops picked from the state,
// and the rasteriser that finds the spans.
//
// Device3DSoftware.cpp       the device: states, the scene bracket, clears,
//                            and each draw's setup (locks, textures, vertices)
// Device3DSoftwareShade.cpp  pixel formats, sampling and the general path
// Device3DSoftwareFast.cpp   the fast paths and the choice among them
// Device3DSoftwareRaster.cpp scan conversion of triangles, lines and points
//
// Triangles are scan converted exactly: positions snap to 1/256 pixel and
// every row's span comes from the three edge functions in integers (quotients
// stepped from row to row), with the top-left rule deciding pixels whose
// centre lies on an edge. Attributes (colours in 8-bit steps, texture
// coordinates in texels) come from the triangle's planes, stepped per row and
// per pixel in 16.16 fixed point, so every path that shades a span sees the
// same numbers. The general path shades any state combination one pixel at a
// time; the usual combinations run through fast loops whose results are
// bit-identical to it (Device3DSoftwareFast.cpp lists them).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Device3D.h"

namespace plat::swdev {

inline float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

inline uint32_t ReadWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// One vertex as the layout packs it.
RecordedVertex DecodeVertex(uint32_t fvf, const uint8_t* p);

// Whether a palette's entries carry alpha in their flags byte.
bool PaletteCarriesAlpha(const Palette& palette);

// The recording log and the tests' switch for the fast paths.
bool FastPathsOn();
void Record(Device3DCall call);
void RecordDraw(Device3DCall call, const uint8_t* bytes, size_t size);
bool Drawing();

// --- pixel formats ---------------------------------------------------------------

// One channel of a pixel layout: where it lies and how its values widen to
// eight bits (by repeating the bits, so the largest value becomes 255).
struct Channel {
    uint32_t mask = 0;
    int32_t shift = 0;
    int32_t bits = 0;
    std::array<uint8_t, 256> widen{};

    void Init(uint32_t m)
    {
        mask = m;
        shift = 0;
        bits = 0;
        if (m == 0)
            return;
        while (!((m >> shift) & 1u))
            ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u))
            ++bits;
        int32_t n = std::min(bits, 8);
        if (n == 8)
            return;  // read as it is
        for (uint32_t x = 0; x < (1u << n); ++x) {
            uint32_t v = x << (8 - n);
            for (int32_t filled = n; filled < 8; filled += n)
                v |= v >> n;
            widen[x] = static_cast<uint8_t>(v);
        }
    }

    uint32_t Read(uint32_t pixel) const
    {
        uint32_t v = ((pixel & mask) >> shift) & 0xFFu;
        return bits >= 8 ? v : widen[v];
    }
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
        c[0] = static_cast<int32_t>(ch[0].Read(pixel));
        c[1] = static_cast<int32_t>(ch[1].Read(pixel));
        c[2] = static_cast<int32_t>(ch[2].Read(pixel));
        c[3] = hasAlpha ? static_cast<int32_t>(ch[3].Read(pixel)) : 255;
    }

    uint32_t Pack(const int32_t* c) const
    {
        uint32_t p = ch[0].Write(static_cast<uint32_t>(c[0])) | ch[1].Write(static_cast<uint32_t>(c[1])) |
                     ch[2].Write(static_cast<uint32_t>(c[2]));
        if (hasAlpha)
            p |= ch[3].Write(static_cast<uint32_t>(c[3]));
        return p;
    }

    bool IsArgb32() const
    {
        return bytes == 4 && ch[0].mask == 0xFFu && ch[1].mask == 0xFF00u && ch[2].mask == 0xFF0000u &&
               (!hasAlpha || ch[3].mask == 0xFF000000u);
    }
};

bool IsTextureFormat(const PixelFormat& f);
SurfaceResult CheckRenderTarget(const std::shared_ptr<Surface>& target);

// --- fragment arithmetic -----------------------------------------------------------

// a * b / 255 rounded, for 8-bit values.
inline int32_t Mul8(int32_t a, int32_t b) { return (a * b + 127) / 255; }
// Linear step from a to b by f/256.
inline int32_t Lerp8(int32_t a, int32_t b, int32_t f) { return (a * (256 - f) + b * f + 128) >> 8; }
inline int32_t Clamp8(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Interpolated attributes, in this order.
enum Attr {
    kDiffB, kDiffG, kDiffR, kDiffA,
    kSpecB, kSpecG, kSpecR,
    kU0, kV0, kU1, kV1,  // texel units of stage 0 and stage 1
    kAttrCount
};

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


// A texel index under the addressing mode.
int32_t Address(int64_t i, int32_t size, uint32_t mode);

// The texel colour at (u, v) in 16.16 texel units (half a texel already taken
// off for bilinear sampling), as b, g, r, a. Bilinear blends down each of the
// two columns first, then across.
void Sample(const Texture& t, int64_t u, int64_t v, int32_t* out);

struct StageOps {
    uint32_t colorOp = D3DTOP_DISABLE_;
    uint32_t colorArg1 = D3DTA_TEXTURE_;
    uint32_t colorArg2 = D3DTA_CURRENT_;
    uint32_t alphaOp = D3DTOP_DISABLE_;
    uint32_t alphaArg1 = D3DTA_TEXTURE_;
    uint32_t alphaArg2 = D3DTA_CURRENT_;
};

constexpr uint32_t kArgSelectMask = 0x0Fu;
constexpr uint32_t kArgComplement = 0x10u;
constexpr uint32_t kArgAlphaReplicate = 0x20u;
constexpr uint32_t kArgSpecular = 4u;

bool UsesTexture(const StageOps& s);

// What one draw call shades with.
struct DrawState {
    uint8_t* target = nullptr;
    int32_t pitch = 0;
    Layout layout;
    RectI scissor;
    StageOps ops[kTextureStages];
    bool sampled[kTextureStages] = {};
    Texture tex[kTextureStages];
    bool specular = false;
    bool blend = false;
    uint32_t srcBlend = D3DBLEND_ONE_;
    uint32_t destBlend = D3DBLEND_ZERO_;
    // Different for every draw: what a fast path makes for one draw (a
    // texture's copy in another format) is known by it.
    uint64_t serial = 0;
};

// The general path: any state combination, one pixel.
void ShadePixel(const DrawState& st, uint8_t* p, const int64_t* a);
void ShadeSpanGeneral(const DrawState& st, int32_t y, int32_t x0, int32_t x1, const int64_t* start,
                      const int64_t* step);

// --- fast spans ------------------------------------------------------------------

// The span's first pixel, its length, the attributes there and their steps,
// and the bits of a pixel that hold channels.
using FastSpanFn = void (*)(const DrawState&, uint8_t*, int32_t, const int64_t*, const int64_t*, uint32_t);

// The fast span for this draw's states, or null for the general path. The
// alpha flag says the diffuse alpha must be fed as 255 (texture alpha only).
FastSpanFn ChooseFastSpan(const DrawState& st, bool& opaqueDiffuseAlpha);

// --- scan conversion ----------------------------------------------------------------

// A vertex ready for rasterising: the position in pixels and the attributes.
struct RasterVertex {
    double x = 0;
    double y = 0;
    double a[kAttrCount] = {};
};

// What the rasteriser takes from the draw's states.
struct RasterSetup {
    FastSpanFn fast = nullptr;
    bool opaqueDiffuseAlpha = false;  // feed the diffuse alpha as 255
    bool specular = false;            // the specular colour is read
    uint32_t cull = D3DCULL_NONE_;
};

// Assembles the primitives from the vertices and draws them.
void RasterizePrimitives(const DrawState& st, const RasterSetup& setup, PrimitiveType type,
                         const std::vector<RasterVertex>& verts);

} // namespace plat::swdev
