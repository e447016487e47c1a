#pragma once
// The parts of the software 3-D device, shared by its files: pixel layouts
// and textures as the device reads them, the per-draw state, the general
// shading path (the reference), the fast span loops picked from the state,
// and the rasteriser that finds the spans.
//
// Device3DSoftware.cpp       the device: states, the scene bracket, clears,
//                            and each draw's setup (locks, textures, vertices)
// Device3DSoftwareShade.cpp  pixel formats, sampling and the general path
// Device3DSoftwareFast.cpp   the fast paths' span loops and their table
// Device3DSoftwareTexels.cpp the A8R8G8B8 copies of other textures they read
// Device3DSoftwareChoice.cpp the choice of loop from a draw's states
// Device3DSoftwareFast.h     what those three share
// Device3DSoftwareWide.cpp   their rows eight pixels at a time (AVX2)
// Device3DSoftwareLanes.h    the lane arithmetic both share
// Device3DSoftwareRaster.cpp scan conversion of triangles, lines and points
//
// What the GL device takes the same way is in Device3DCommon.h
// (Device3DStates.cpp: the state tables and the checks of a target, a
// texture and a draw; Device3DFormats.cpp: texture formats, vertex layouts,
// the palette); the tests' configuration and the recording log are in
// Device3DTestHooks.cpp.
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

#include "platform/device3d/Device3D.h"
#include "platform/device3d/Device3DCommon.h"

namespace plat::swdev {


// --- pixel formats ---------------------------------------------------------------

using Channel = PixelChannel;
using Layout = PixelLayout;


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
    // Every texel's alpha is 255 (a format without alpha, or a palette
    // whose entries are all opaque).
    bool opaque = false;
    // The surface's content version (Surface::ContentVersion): what is made
    // from the texels may be kept across draws while it stays the same.
    uint64_t version = 0;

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
// The same from the span's first pixel, count pixels long.
void ShadeSpanAt(const DrawState& st, uint8_t* first, int32_t count, const int64_t* start, const int64_t* step);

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
