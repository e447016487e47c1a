#pragma once
// The vertices the renderer hands the 3-D device, the growable vertex list
// the clipped operations build polygons in, and the polygon clipper.
//
// The vertex structs are what the renderer computes with; the device gets
// them packed field by field at their layout's stride (PackVertices), so the
// bytes it reads never depend on how the compiler lays a struct out.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/d3d/D3DInterface.h"
#include "display/d3d/TextureData.h"
#include "media/Rect.h"
#include "media/images/MemoryImage.h"
#include "platform/device3d/Device3D.h"

namespace Zest {

// Screen position, colours and one set of texture coordinates (32 bytes).
struct D3DVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0.0f;
    float v = 0.0f;
};

// The same with the coordinates for texture stage 1 (40 bytes).
struct D3DDualVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};

// Two sets of texture coordinates and no specular colour (36 bytes): the
// two-texture quad blit.
struct D3DDualTexVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t diffuse = 0;
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};

constexpr uint32_t kD3DVertexFVF =
    plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_ | plat::D3DFVF_SPECULAR_ | plat::D3DFVF_TEX1_;
constexpr uint32_t kD3DDualVertexFVF =
    plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_ | plat::D3DFVF_SPECULAR_ | plat::D3DFVF_TEX2_;
constexpr uint32_t kD3DDualTexVertexFVF = plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_ | plat::D3DFVF_TEX2_;

constexpr int32_t kD3DVertexStride = 32;
constexpr int32_t kD3DDualVertexStride = 40;
constexpr int32_t kD3DDualTexVertexStride = 36;

// --- packing ---------------------------------------------------------------------

inline uint8_t* PackFloat(uint8_t* out, float value)
{
    std::memcpy(out, &value, 4);
    return out + 4;
}

inline uint8_t* PackWord(uint8_t* out, uint32_t value)
{
    std::memcpy(out, &value, 4);
    return out + 4;
}

inline uint8_t* PackVertex(uint8_t* out, const D3DVertex& v)
{
    out = PackFloat(out, v.x);
    out = PackFloat(out, v.y);
    out = PackFloat(out, v.z);
    out = PackFloat(out, v.rhw);
    out = PackWord(out, v.diffuse);
    out = PackWord(out, v.specular);
    out = PackFloat(out, v.u);
    return PackFloat(out, v.v);
}

inline uint8_t* PackVertex(uint8_t* out, const D3DDualVertex& v)
{
    out = PackFloat(out, v.x);
    out = PackFloat(out, v.y);
    out = PackFloat(out, v.z);
    out = PackFloat(out, v.rhw);
    out = PackWord(out, v.diffuse);
    out = PackWord(out, v.specular);
    out = PackFloat(out, v.u);
    out = PackFloat(out, v.v);
    out = PackFloat(out, v.u2);
    return PackFloat(out, v.v2);
}

inline uint8_t* PackVertex(uint8_t* out, const D3DDualTexVertex& v)
{
    out = PackFloat(out, v.x);
    out = PackFloat(out, v.y);
    out = PackFloat(out, v.z);
    out = PackFloat(out, v.rhw);
    out = PackWord(out, v.diffuse);
    out = PackFloat(out, v.u);
    out = PackFloat(out, v.v);
    out = PackFloat(out, v.u2);
    return PackFloat(out, v.v2);
}

template <class V>
struct VertexLayout;
template <>
struct VertexLayout<D3DVertex> {
    static constexpr uint32_t kFVF = kD3DVertexFVF;
    static constexpr int32_t kStride = kD3DVertexStride;
};
template <>
struct VertexLayout<D3DDualVertex> {
    static constexpr uint32_t kFVF = kD3DDualVertexFVF;
    static constexpr int32_t kStride = kD3DDualVertexStride;
};
template <>
struct VertexLayout<D3DDualTexVertex> {
    static constexpr uint32_t kFVF = kD3DDualTexVertexFVF;
    static constexpr int32_t kStride = kD3DDualTexVertexStride;
};

// Packs the vertices at their layout's stride and draws them; a failure is
// logged under the tag. Batches of up to 100 triangles pack on the stack.
template <class V>
void DrawVertices(plat::Device3D& device, plat::PrimitiveType type, const V* vertices, int32_t count,
                  const char* tag)
{
    if (count <= 0)
        return;
    constexpr size_t kStride = static_cast<size_t>(VertexLayout<V>::kStride);
    uint8_t local[300 * kD3DDualVertexStride];
    std::vector<uint8_t> heap;
    const size_t bytes = kStride * static_cast<size_t>(count);
    uint8_t* buffer = local;
    if (bytes > sizeof local) {
        heap.resize(bytes);
        buffer = heap.data();
    }
    uint8_t* out = buffer;
    for (int32_t i = 0; i < count; ++i)
        out = PackVertex(out, vertices[i]);
    CheckD3DResult(tag, device.DrawPrimitive(type, VertexLayout<V>::kFVF, buffer, count, 0));
}

// --- the vertex list -----------------------------------------------------------------

// Vertices in order; the first 100 live inside the list, so clipping a
// polygon allocates nothing in the usual case. A full list doubles.
template <class V>
class D3DVertexList {
public:
    static constexpr int32_t kInlineCapacity = 100;

    D3DVertexList() = default;
    ~D3DVertexList()
    {
        if (mData != mInline)
            delete[] mData;
    }
    D3DVertexList(const D3DVertexList&) = delete;
    D3DVertexList& operator=(const D3DVertexList&) = delete;

    void Add(const V& vertex)
    {
        if (mCount == mCapacity) {
            int32_t capacity = mCapacity * 2;
            V* data = new V[static_cast<size_t>(capacity)];
            for (int32_t i = 0; i < mCount; ++i)
                data[i] = mData[i];
            if (mData != mInline)
                delete[] mData;
            mData = data;
            mCapacity = capacity;
        }
        mData[mCount++] = vertex;
    }
    void Clear() { mCount = 0; }
    int32_t Count() const { return mCount; }
    int32_t Capacity() const { return mCapacity; }
    V* Data() { return mData; }
    const V* Data() const { return mData; }
    V& operator[](int32_t i) { return mData[i]; }
    const V& operator[](int32_t i) const { return mData[i]; }

private:
    V mInline[kInlineCapacity];
    V* mData = mInline;
    int32_t mCount = 0;
    int32_t mCapacity = kInlineCapacity;
};

// --- interpolation and clipping ---------------------------------------------------------

namespace d3dvertex_detail {

inline uint32_t LerpByte(uint32_t a, uint32_t b, int shift, float t)
{
    float from = static_cast<float>((a >> shift) & 0xFFu);
    float to = static_cast<float>((b >> shift) & 0xFFu);
    float value = from + t * (to - from);
    return static_cast<uint32_t>(std::lround(value)) & 0xFFu;
}

inline float Lerp(float a, float b, float t) { return a + t * (b - a); }

template <class V>
void LerpCommon(V& out, const V& a, const V& b, float t)
{
    out.x = Lerp(a.x, b.x, t);
    out.y = Lerp(a.y, b.y, t);
    out.u = Lerp(a.u, b.u, t);
    out.v = Lerp(a.v, b.v, t);
    if (a.diffuse != b.diffuse) {
        out.diffuse = (LerpByte(a.diffuse, b.diffuse, 24, t) << 24) | (LerpByte(a.diffuse, b.diffuse, 16, t) << 16) |
                      (LerpByte(a.diffuse, b.diffuse, 8, t) << 8) | LerpByte(a.diffuse, b.diffuse, 0, t);
    }
    if (a.specular != b.specular) {
        out.specular = 0xFF000000u | (LerpByte(a.specular, b.specular, 16, t) << 16) |
                       (LerpByte(a.specular, b.specular, 8, t) << 8) | LerpByte(a.specular, b.specular, 0, t);
    }
}

} // namespace d3dvertex_detail

// The vertex a fraction t of the way from a to b: position, texture
// coordinates and differing colours interpolated, depth and rhw of a. A
// differing specular comes out opaque.
inline D3DVertex InterpolateVertex(const D3DVertex& a, const D3DVertex& b, float t)
{
    D3DVertex out = a;
    d3dvertex_detail::LerpCommon(out, a, b, t);
    return out;
}

inline D3DDualVertex InterpolateVertex(const D3DDualVertex& a, const D3DDualVertex& b, float t)
{
    D3DDualVertex out = a;
    d3dvertex_detail::LerpCommon(out, a, b, t);
    out.u2 = d3dvertex_detail::Lerp(a.u2, b.u2, t);
    out.v2 = d3dvertex_detail::Lerp(a.v2, b.v2, t);
    return out;
}

// The coordinates the clipper can bound: 0 x, 1 y, 2 z, 3 u, 4 v.
enum ClipCoord : int32_t { kClipX = 0, kClipY = 1, kClipZ = 2, kClipU = 3, kClipV = 4 };

template <class V>
float ClipCoordinate(const V& vertex, int32_t coord)
{
    switch (coord) {
    case kClipX:
        return vertex.x;
    case kClipY:
        return vertex.y;
    case kClipZ:
        return vertex.z;
    case kClipU:
        return vertex.u;
    case kClipV:
        return vertex.v;
    default:
        return 0.0f;
    }
}

namespace d3dvertex_detail {

// One Sutherland-Hodgman pass; inside(c) tells the kept side.
template <class V, class Inside>
void ClipToBound(const D3DVertexList<V>& in, int32_t coord, float bound, D3DVertexList<V>& out, Inside inside)
{
    const int32_t count = in.Count();
    if (count < 2)
        return;
    const V* previous = &in[count - 1];
    float previousC = ClipCoordinate(*previous, coord);
    bool previousIn = inside(previousC);
    for (int32_t i = 0; i < count; ++i) {
        const V& current = in[i];
        float currentC = ClipCoordinate(current, coord);
        bool currentIn = inside(currentC);
        if (previousIn != currentIn)
            out.Add(InterpolateVertex(*previous, current, (bound - previousC) / (currentC - previousC)));
        if (currentIn)
            out.Add(current);
        previous = &current;
        previousC = currentC;
        previousIn = currentIn;
    }
}

} // namespace d3dvertex_detail

// Keeps the part of the polygon whose coordinate is at or above the bound,
// appending it to out.
template <class V>
void ClipVertexListToBoundAbove(const D3DVertexList<V>& in, int32_t coord, float bound, D3DVertexList<V>& out)
{
    d3dvertex_detail::ClipToBound(in, coord, bound, out, [bound](float c) { return c >= bound; });
}

// Keeps the part strictly below the bound (a vertex on it is outside), so a
// rectangle's right and bottom edges stay exclusive.
template <class V>
void ClipVertexListToBoundBelow(const D3DVertexList<V>& in, int32_t coord, float bound, D3DVertexList<V>& out)
{
    d3dvertex_detail::ClipToBound(in, coord, bound, out, [bound](float c) { return c < bound; });
}

// Cuts the polygon to texture coordinates 0 to 1 (1 exclusive), ending in
// the list it was given.
template <class V>
void ClipToUnitSquare(D3DVertexList<V>& list)
{
    D3DVertexList<V> other;
    ClipVertexListToBoundAbove(list, kClipU, 0.0f, other);
    list.Clear();
    ClipVertexListToBoundAbove(other, kClipV, 0.0f, list);
    other.Clear();
    ClipVertexListToBoundBelow(list, kClipU, 1.0f, other);
    list.Clear();
    ClipVertexListToBoundBelow(other, kClipV, 1.0f, list);
}

// Cuts the polygon to the rectangle (right and bottom edges exclusive) and
// draws what is left as one fan; fewer than 3 vertices draw nothing. The
// list is used as scratch.
void ClipFanToRect(plat::Device3D& device, D3DVertexList<D3DVertex>& list, const Rect& clip);

// --- walking an image in texture pieces ----------------------------------------------------

// The part of a source rectangle inside the image, with how far its corner
// moved; false when nothing of it is inside.
inline bool ClipSourceToImage(const MemoryImage& image, const Rect& src, Rect& out, int32_t& dx, int32_t& dy)
{
    out = src.Intersection(Rect(0, 0, image.mWidth, image.mHeight));
    if (out.mWidth <= 0 || out.mHeight <= 0)
        return false;
    dx = out.mX - src.mX;
    dy = out.mY - src.mY;
    return true;
}

// Walks a source rectangle (inside the image) piece by piece, rows of pieces
// from the top; piece(surface, local x, local y, width, height, left, top,
// right, bottom) gets each part with its place relative to the rectangle's
// corner and its texture coordinates within the piece.
template <class PieceFn>
void WalkTexturePieces(TextureData& grid, const Rect& src, PieceFn piece)
{
    const int32_t right = src.mX + src.mWidth;
    const int32_t bottom = src.mY + src.mHeight;
    if (grid.mPieceWidth <= 0 || grid.mPieceHeight <= 0)
        return;
    for (int32_t sy = src.mY; sy < bottom;) {
        int32_t rowHeight = 0;
        for (int32_t sx = src.mX; sx < right;) {
            int32_t w = right - sx;
            int32_t h = bottom - sy;
            float left = 0;
            float top = 0;
            float texRight = 0;
            float texBottom = 0;
            const int32_t column = sx / grid.mPieceWidth;
            const int32_t row = sy / grid.mPieceHeight;
            if (column >= grid.mColumns || row >= grid.mRows)
                return;
            grid.PieceForRect(sx, sy, w, h, left, top, texRight, texBottom);
            if (w <= 0 || h <= 0)
                return;
            piece(grid.Piece(column, row).mSurface, sx - src.mX, sy - src.mY, w, h, left, top, texRight, texBottom);
            sx += w;
            rowHeight = h;
        }
        sy += rowHeight;
    }
}

// --- texture stages -----------------------------------------------------------------------

// One-texture drawing: takes the texture off stage 1 and, when a two-texture
// draw left stage 1 combining, switches it off, so an empty stage (which
// samples white) cannot replace or brighten the picture.
void UseStageZeroOnly(plat::Device3D& device, const char* textureTag);

} // namespace Zest
