// The rasteriser's entry: clips each triangle of a strip to the clip
// rectangle, converts the polygon to 16.16 and draws it as a fan through the
// filler table.
#include "raster/SWTri.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "media/images/MemoryImage.h"
#include "raster/TriangleClip.h"
#include "raster/TriangleDispatch.h"

namespace Zest {

namespace {

// Destination coordinates are held inside this range, so that every 16.16
// coordinate and every difference of two fits 32 bits.
constexpr int64_t kCoordinateLimit = 16383;

using Inside = bool (*)(const SWTriVertex&, float);
using Intersect = void (*)(const SWTriVertex&, const SWTriVertex&, SWTriVertex&, float);

int32_t ClipPass(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound,
                 Inside inside, Intersect intersect)
{
    int32_t count = 0;
    while (in[count] != nullptr)
        ++count;
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SWTriVertex* cur = in[i];
        const SWTriVertex* next = in[i + 1 < count ? i + 1 : 0];
        bool curIn = inside(*cur, bound);
        bool nextIn = inside(*next, bound);
        if (curIn) {
            out[written++] = cur;
            if (!nextIn) {
                SWTriVertex* made = pool.Take();
                intersect(*next, *cur, *made, bound);
                out[written++] = made;
            }
        } else if (nextIn) {
            SWTriVertex* made = pool.Take();
            intersect(*cur, *next, *made, bound);
            out[written++] = made;
        }
    }
    out[written] = nullptr;
    return written;
}

// Comparisons written so that a coordinate that is not a number is inside.
bool InsideLeft(const SWTriVertex& v, float bound)
{
    return !(v.x < bound);
}
bool InsideRight(const SWTriVertex& v, float bound)
{
    return !(v.x > bound);
}
bool InsideTop(const SWTriVertex& v, float bound)
{
    return !(v.y < bound);
}
bool InsideBottom(const SWTriVertex& v, float bound)
{
    return !(v.y > bound);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// A channel byte of the new vertex. t lies in 0 ... 1 for any finite edge;
// the range check only keeps a degenerate t from reaching the conversion.
uint32_t LerpChannel(uint32_t a, uint32_t b, float t)
{
    float value = static_cast<float>(a) + t * (static_cast<float>(b) - static_cast<float>(a));
    if (!(value >= 0.0f))
        return 0;
    if (value > 255.0f)
        return 255;
    return static_cast<uint32_t>(value);
}

uint32_t LerpColour(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        out |= LerpChannel((a >> shift) & 0xFF, (b >> shift) & 0xFF, t) << shift;
    return out;
}

void IntersectAt(const SWTriVertex& outside, const SWTriVertex& inside, SWTriVertex& result, float bound, float a,
                 float b)
{
    float t = (bound - a) / (b - a);
    result.x = Lerp(outside.x, inside.x, t);
    result.y = Lerp(outside.y, inside.y, t);
    result.u = Lerp(outside.u, inside.u, t);
    result.v = Lerp(outside.v, inside.v, t);
    result.color = LerpColour(outside.color, inside.color, t);
}

bool Finite(const SWTriVertex& v, bool textured)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        return false;
    return !textured || (std::isfinite(v.u) && std::isfinite(v.v));
}

bool FiniteTexel(const SWTriVertex& v)
{
    return std::isfinite(v.u) && std::isfinite(v.v);
}

// A texture coordinate in 16.16 texels, truncated toward zero; beyond the
// 32-bit range it is held at its ends (the fetch's range check then gives
// the texel 0).
int32_t TexelFixed(float coordinate, int32_t size)
{
    double value = static_cast<double>(coordinate) * size * 65536.0;
    if (std::isnan(value))
        return 0;
    value = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(value);
}

SWFixedVertex ToFixed(const SWTriVertex& p, float left, float right, float top, float bottom, bool textured,
                      int32_t width, int32_t height, bool vertexColours)
{
    SWFixedVertex f;
    f.x = static_cast<int32_t>(static_cast<double>(std::clamp(p.x, left, right)) * 65536.0);
    f.y = static_cast<int32_t>(static_cast<double>(std::clamp(p.y, top, bottom)) * 65536.0);
    // Fields no filler of this call reads are set to 0.
    f.u = textured ? TexelFixed(p.u, width) : 0;
    f.v = textured ? TexelFixed(p.v, height) : 0;
    uint32_t colour = vertexColours ? p.color : 0;
    f.alpha = static_cast<int32_t>((colour >> 24) << 16);
    f.red = static_cast<int32_t>(((colour >> 16) & 0xFF) << 16);
    f.green = static_cast<int32_t>(((colour >> 8) & 0xFF) << 16);
    f.blue = static_cast<int32_t>((colour & 0xFF) << 16);
    return f;
}

// TexelFixed of a finite coordinate, whose product is never a NaN.
inline int32_t TexelFixedFinite(float coordinate, int32_t size)
{
    double value = static_cast<double>(coordinate) * size * 65536.0;
    if (value >= -2147483648.0 && value <= 2147483647.0)
        return static_cast<int32_t>(value);
    return value < 0 ? INT32_MIN : INT32_MAX;
}

// Every coordinate a number between the bounds, which also makes it finite.
inline bool WithinRect(const SWTriVertex& v, float left, float right, float top, float bottom)
{
    return (v.x >= left) & (v.x <= right) & (v.y >= top) & (v.y <= bottom);
}

// ToFixed for a vertex known to be finite and inside the clip rectangle,
// where holding it on the rectangle changes nothing: the same values with
// no clamp on x and y, inlined into the loop.
inline SWFixedVertex ToFixedInside(const SWTriVertex& p, bool textured, int32_t width, int32_t height,
                                   bool vertexColours)
{
    SWFixedVertex f;
    f.x = static_cast<int32_t>(static_cast<double>(p.x) * 65536.0);
    f.y = static_cast<int32_t>(static_cast<double>(p.y) * 65536.0);
    f.u = textured ? TexelFixedFinite(p.u, width) : 0;
    f.v = textured ? TexelFixedFinite(p.v, height) : 0;
    uint32_t colour = vertexColours ? p.color : 0;
    f.alpha = static_cast<int32_t>((colour >> 24) << 16);
    f.red = static_cast<int32_t>(((colour >> 16) & 0xFF) << 16);
    f.green = static_cast<int32_t>(((colour >> 8) & 0xFF) << 16);
    f.blue = static_cast<int32_t>((colour & 0xFF) << 16);
    return f;
}

SWTexture TextureRecord(MemoryImage& texture, int32_t width, int32_t height)
{
    int64_t texels = static_cast<int64_t>(width) * height;
    return SWTexture{texture.GetBits(), width, static_cast<int32_t>(std::min<int64_t>(texels, INT32_MAX))};
}

} // namespace

void IntersectAtX(const SWTriVertex& outside, const SWTriVertex& inside, SWTriVertex& result, float bound)
{
    IntersectAt(outside, inside, result, bound, outside.x, inside.x);
}

void IntersectAtY(const SWTriVertex& outside, const SWTriVertex& inside, SWTriVertex& result, float bound)
{
    IntersectAt(outside, inside, result, bound, outside.y, inside.y);
}

int32_t ClipPolygonLeft(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound)
{
    return ClipPass(pool, out, in, bound, InsideLeft, IntersectAtX);
}

int32_t ClipPolygonRight(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound)
{
    return ClipPass(pool, out, in, bound, InsideRight, IntersectAtX);
}

int32_t ClipPolygonTop(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound)
{
    return ClipPass(pool, out, in, bound, InsideTop, IntersectAtY);
}

int32_t ClipPolygonBottom(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound)
{
    return ClipPass(pool, out, in, bound, InsideBottom, IntersectAtY);
}

int32_t ClipTriangleToRect(ClipVertexPool& pool, const SWTriVertex* const triangle[3], const SWTriVertex** out,
                           float left, float right, float top, float bottom)
{
    pool.used = 0;
    const SWTriVertex* input[4] = {triangle[0], triangle[1], triangle[2], nullptr};
    const SWTriVertex* own[kClipListSize];
    if (ClipPolygonLeft(pool, own, input, left) < 3)
        return 0;
    if (ClipPolygonRight(pool, out, own, right) < 3)
        return 0;
    if (ClipPolygonTop(pool, own, out, top) < 3)
        return 0;
    return ClipPolygonBottom(pool, out, own, bottom);
}

void SWDrawTriangles(const Rect& clip, const Color& color, const SWTriVertex* vertices, int count,
                     MemoryImage* texture, void* bits, int pitch, int format, bool bilinear, bool vertexColours)
{
    // The last column and row of the clip rectangle are bounds themselves,
    // and the fill rule leaves a pixel on a right or bottom bound out.
    int64_t left = std::max<int64_t>(clip.mX, -kCoordinateLimit);
    int64_t top = std::max<int64_t>(clip.mY, -kCoordinateLimit);
    int64_t right = std::min<int64_t>(static_cast<int64_t>(clip.mX) + clip.mWidth - 1, kCoordinateLimit);
    int64_t bottom = std::min<int64_t>(static_cast<int64_t>(clip.mY) + clip.mHeight - 1, kCoordinateLimit);

    SWTint tint{color.mAlpha, color.mRed, color.mGreen, color.mBlue};
    bool globalColour = color != Color::White;
    if (texture != nullptr)
        texture->UpdateAlphaFlags();
    bool textured = texture != nullptr;
    // Bilinear filtering always blends: the filtered edges are translucent.
    bool texAlpha = textured && (texture->mHasAlpha || texture->mHasTrans || bilinear);
    if (count < 3)
        return;
    // A destination of unknown format has an unknown pixel size.
    int32_t offset = TriangleFormatOffset(format);
    if (offset < 0)
        return;
    // Every triangle of the call takes the same entry; while it is null
    // nothing is drawn.
    TriFiller filler = TriangleDispatchTable[offset + (textured ? kTriTextured : 0) + (texAlpha ? kTriTexAlpha : 0) +
                                             (vertexColours ? kTriVertexColours : 0) +
                                             (globalColour ? kTriGlobalColour : 0) + (bilinear ? kTriBilinear : 0)];
    if (filler == nullptr)
        return;
    if (right < left || bottom < top)
        return;

    float leftF = static_cast<float>(left);
    float rightF = static_cast<float>(right);
    float topF = static_cast<float>(top);
    float bottomF = static_cast<float>(bottom);
    int32_t width = textured ? texture->GetWidth() : 0;
    int32_t height = textured ? texture->GetHeight() : 0;

    ClipVertexPool pool;
    const SWTriVertex* polygon[kClipListSize];
    SWFixedVertex fixed[kClipListSize];
    SWTexture swTexture{nullptr, 0, 0};

    for (int k = 0; k + 2 < count; ++k) {
        // Odd triangles swap their last two vertices, keeping the winding.
        const SWTriVertex* triangle[3] = {&vertices[k], &vertices[(k & 1) != 0 ? k + 2 : k + 1],
                                          &vertices[(k & 1) != 0 ? k + 1 : k + 2]};
        if (WithinRect(*triangle[0], leftF, rightF, topF, bottomF) &
            WithinRect(*triangle[1], leftF, rightF, topF, bottomF) &
            WithinRect(*triangle[2], leftF, rightF, topF, bottomF)) {
            // Every clipping pass would hand the three corners on unchanged,
            // and they are finite: they make the one fan triangle as they are.
            // Being inside has made x and y finite already.
            if (textured && !(FiniteTexel(*triangle[0]) && FiniteTexel(*triangle[1]) && FiniteTexel(*triangle[2])))
                continue;
            SWFixedVertex three[3];
            for (int32_t i = 0; i < 3; ++i)
                three[i] = ToFixedInside(*triangle[i], textured, width, height, vertexColours);
            if (textured && swTexture.bits == nullptr)
                swTexture = TextureRecord(*texture, width, height);
            filler(three, bits, pitch, &swTexture, &tint);
            continue;
        }
        if (!Finite(*triangle[0], textured) || !Finite(*triangle[1], textured) || !Finite(*triangle[2], textured))
            continue;
        int32_t n = ClipTriangleToRect(pool, triangle, polygon, leftF, rightF, topF, bottomF);
        if (n == 0)
            continue;

        bool drawable = true;
        for (int32_t i = 0; i < n; ++i) {
            const SWTriVertex& p = *polygon[i];
            // Huge coordinates can lose the clip to rounding inside the
            // clipper; holding every vertex on the rectangle keeps the
            // triangle inside it.
            if (std::isnan(p.x) || std::isnan(p.y) || (textured && (std::isnan(p.u) || std::isnan(p.v)))) {
                drawable = false;
                break;
            }
            fixed[i] = ToFixed(p, leftF, rightF, topF, bottomF, textured, width, height, vertexColours);
        }
        if (!drawable)
            continue;
        if (textured)
            swTexture = TextureRecord(*texture, width, height);

        // A filler may change its three records (the tint is folded into
        // vertex colours in place): each fan triangle gets fresh copies.
        for (int32_t i = 2; i < n; ++i) {
            SWFixedVertex three[3] = {fixed[0], fixed[i - 1], fixed[i]};
            filler(three, bits, pitch, &swTexture, &tint);
        }
    }
}

} // namespace Zest
