#pragma once
// What the software and the GL 3-D devices share, so that both take states,
// vertices, textures and primitives the same way: the state tables with their
// defaults and checks, vertex decoding, which stages sample their texture,
// texel coordinates, culling and the pixels a line steps through. The
// texture formats both accept are with the other formats in Device3D.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/device3d/Device3D.h"

namespace plat {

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

// One channel of a pixel layout: where it lies and how its values widen to
// eight bits (by repeating the bits, so the largest value becomes 255).
struct PixelChannel {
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
struct PixelLayout {
    int32_t bytes = 4;
    PixelChannel ch[4];  // blue, green, red, alpha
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

    // ARGB with alpha 255 where the layout has none.
    uint32_t ToArgb(uint32_t pixel) const
    {
        return ch[0].Read(pixel) | (ch[1].Read(pixel) << 8) | (ch[2].Read(pixel) << 16) |
               ((hasAlpha ? ch[3].Read(pixel) : 255u) << 24);
    }

    uint32_t FromArgb(uint32_t argb) const
    {
        uint32_t p = ch[0].Write(argb & 0xFFu) | ch[1].Write((argb >> 8) & 0xFFu) | ch[2].Write((argb >> 16) & 0xFFu);
        if (hasAlpha)
            p |= ch[3].Write(argb >> 24);
        return p;
    }

    uint32_t ChannelBits() const { return ch[0].mask | ch[1].mask | ch[2].mask | ch[3].mask; }
};

// One vertex as the layout packs it.
RecordedVertex DecodeVertex(uint32_t fvf, const uint8_t* p);

// Whether a viewport lies wholly on a target of this size.
inline bool ViewportFits(const Viewport& v, int32_t width, int32_t height)
{
    return v.width > 0 && v.height > 0 && v.x >= 0 && v.y >= 0 && v.x + v.width <= width && v.y + v.height <= height;
}

// A rectangle cut to the view (empty where they do not meet).
inline RectI ClipToView(const RectI& r, const RectI& view)
{
    return RectI{std::max(r.left, view.left), std::max(r.top, view.top), std::min(r.right, view.right),
                 std::min(r.bottom, view.bottom)};
}

// Whether a surface can be drawn on: one made for 3-D whose pixel layout the
// devices write.
SurfaceResult CheckRenderTarget(const std::shared_ptr<Surface>& target);

// What DrawPrimitive checks before it draws, in this order (the configured
// failure, the scene bracket, the primitive type, the vertex layout, the
// vertex array); stride is the layout's.
SurfaceResult CheckDrawPrimitive(bool inScene, PrimitiveType type, uint32_t fvf, const void* vertices,
                                 int32_t vertexCount, int32_t& stride);

// What SetTexture checks: the configured failure, the stage, and that a
// texture (none clears the stage) has a texture format (IsTextureFormat).
SurfaceResult CheckSetTexture(int32_t stage, const std::shared_ptr<Surface>& texture);

// One stage's colour and alpha operations and their arguments.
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

// Whether a stage's operations read its texture at all.
bool UsesTexture(const StageOps& s);

// The render and texture-stage states of a device, starting from the
// defaults the interface documents.
class Device3DStates {
public:
    static constexpr size_t kRenderStates = 256;
    static constexpr size_t kStageStates = 32;

    Device3DStates();

    SurfaceResult SetRender(RenderState state, uint32_t value);
    SurfaceResult GetRender(RenderState state, uint32_t& value) const;
    SurfaceResult SetStage(int32_t stage, StageState state, uint32_t value);
    SurfaceResult GetStage(int32_t stage, StageState state, uint32_t& value) const;

    uint32_t Render(RenderState s) const { return mRender[static_cast<size_t>(s)]; }
    uint32_t Stage(int32_t stage, StageState s) const
    {
        return mStage[static_cast<size_t>(stage)][static_cast<size_t>(s)];
    }

    // The stages' operations; a disabled colour op ends the cascade there,
    // and every later stage reads as disabled. Returns the stages in use.
    int32_t Cascade(StageOps (&ops)[kTextureStages]) const;

    // Whether a stage samples bilinearly (either filter linear or better).
    bool Bilinear(int32_t stage) const
    {
        return Stage(stage, StageState::kMagFilter) >= D3DTFG_LINEAR_ ||
               Stage(stage, StageState::kMinFilter) >= D3DTFN_LINEAR_;
    }

private:
    std::array<uint32_t, kRenderStates> mRender{};
    std::array<std::array<uint32_t, kStageStates>, kTextureStages> mStage{};
};

// A stage's texture coordinate of a vertex in texels: the set the stage's
// index names (zero where the layout has no such set), scaled by the
// texture's size, half a texel off for bilinear sampling.
inline double TexelCoord(const RecordedVertex& v, uint32_t sets, uint32_t index, int axis, int32_t size,
                         bool bilinear)
{
    index &= 0xFFFFu;
    double c = 0.0;
    if (index < sets)
        c = axis == 0 ? (index == 0 ? v.u0 : v.u1) : (index == 0 ? v.v0 : v.v1);
    return c * size - (bilinear ? 0.5 : 0.0);
}

// Wrapped or mirrored coordinates of one primitive batch moved by whole
// periods so the lowest lies near the origin (keeps them small for fixed
// point). at(i) is the coordinate of vertex i.
template <class At>
void MoveNearOrigin(size_t count, uint32_t mode, double size, At&& at)
{
    double period = size;
    if (mode == D3DTADDRESS_MIRROR_)
        period *= 2;
    else if (mode != D3DTADDRESS_WRAP_)
        return;
    if (count == 0)
        return;
    double low = at(0);
    for (size_t i = 0; i < count; ++i)
        low = std::min(low, static_cast<double>(at(i)));
    double shift = std::floor(low / period) * period;
    if (std::isfinite(shift))
        for (size_t i = 0; i < count; ++i)
            at(i) -= shift;
}

// Whether the cull mode drops a triangle; clockwise on screen (y down) has a
// positive cross product.
inline bool Culled(uint32_t cull, double ax, double ay, double bx, double by, double cx, double cy)
{
    double cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (cull == D3DCULL_CCW_ && cross < 0) || (cull == D3DCULL_CW_ && cross > 0);
}

// The pixels of a line: stepping along the major axis from the pixel holding
// the start to the one holding the end, that last pixel left out, as a
// diamond-exit rule draws joined strips without doubling their joints. Only
// major positions within [low, high] of that axis (x or y) are visited;
// visit(px, py, t) gets each pixel and its place t along the line.
template <class Visit>
void StepLine(double ax, double ay, double bx, double by, int64_t lowX, int64_t highX, int64_t lowY, int64_t highY,
              Visit&& visit)
{
    double dx = bx - ax;
    double dy = by - ay;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    double from = xMajor ? ax : ay;
    double along = xMajor ? dx : dy;
    auto pixel = [](double c) { return static_cast<int64_t>(std::floor(std::clamp(c, -1e9, 1e9) + 0.5)); };
    int64_t first = pixel(from);
    int64_t last = pixel(xMajor ? bx : by);
    if (first == last)
        return;
    // Each pixel is visited once, so the order does not matter.
    int64_t low = first < last ? first : last + 1;
    int64_t high = first < last ? last - 1 : first;
    low = std::max<int64_t>(low, xMajor ? lowX : lowY);
    high = std::min<int64_t>(high, xMajor ? highX : highY);
    for (int64_t major = low; major <= high; ++major) {
        double t = std::clamp((static_cast<double>(major) - from) / along, 0.0, 1.0);
        int64_t minor = pixel(xMajor ? ay + t * dy : ax + t * dx);
        visit(xMajor ? major : minor, xMajor ? minor : major, t);
    }
}

// A primitive's vertices split into triangles (strips keep every
// triangle's winding), line segments and points, by index.
template <class Tri, class Seg, class Dot>
void SplitPrimitive(PrimitiveType type, int32_t count, Tri&& triangle, Seg&& line, Dot&& point)
{
    switch (type) {
    case PrimitiveType::kTriangleList:
        for (int32_t i = 0; i + 2 < count; i += 3)
            triangle(i, i + 1, i + 2);
        break;
    case PrimitiveType::kTriangleStrip:
        for (int32_t i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0)
                triangle(i, i + 1, i + 2);
            else
                triangle(i + 1, i, i + 2);
        }
        break;
    case PrimitiveType::kTriangleFan:
        for (int32_t i = 1; i + 1 < count; ++i)
            triangle(0, i, i + 1);
        break;
    case PrimitiveType::kLineList:
        for (int32_t i = 0; i + 1 < count; i += 2)
            line(i, i + 1);
        break;
    case PrimitiveType::kLineStrip:
        for (int32_t i = 0; i + 1 < count; ++i)
            line(i, i + 1);
        break;
    case PrimitiveType::kPointList:
        for (int32_t i = 0; i < count; ++i)
            point(i);
        break;
    }
}

} // namespace plat
