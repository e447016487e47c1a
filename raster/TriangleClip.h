#pragma once
// Clipping of one triangle to the clip rectangle, one bound at a time.
#include <cstdint>

#include "raster/SWTri.h"

namespace Zest {

// The vertices that clipping makes. Each caller owns one, so two drawing
// calls never share it; it is emptied at the start of every triangle, and
// the polygon's pointers stay valid until the next triangle is clipped.
// Every pass adds one vertex per edge crossing its bound, at most as many
// as its input has vertices, and its output has at most one and a half
// times as many vertices as its input: three become at most 13 after the
// four passes, taking at most 22 records.
struct ClipVertexPool {
    static constexpr int32_t kCapacity = 64;
    SWTriVertex records[kCapacity];
    int32_t used = 0;

    SWTriVertex* Take() { return &records[used++]; }
};

// Room of a polygon list, including its terminating null.
constexpr int32_t kClipListSize = 64;

// Clips the triangle in the order left, right, top, bottom; the bounds are
// inclusive. Returns the number of polygon vertices (0, or 3 and more) and
// leaves out null-terminated.
int32_t ClipTriangleToRect(ClipVertexPool& pool, const SWTriVertex* const triangle[3], const SWTriVertex** out,
                           float left, float right, float top, float bottom);

// One pass each: (output list, null-terminated input list, bound) -> count.
// A vertex exactly on the bound is inside, and so is one whose coordinate is
// not a number.
int32_t ClipPolygonLeft(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound);
int32_t ClipPolygonRight(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound);
int32_t ClipPolygonTop(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound);
int32_t ClipPolygonBottom(ClipVertexPool& pool, const SWTriVertex** out, const SWTriVertex* const* in, float bound);

// The point where the edge from the outside vertex to the inside one meets
// the bound: x, y, u and v interpolated in float, colour channels truncated.
void IntersectAtX(const SWTriVertex& outside, const SWTriVertex& inside, SWTriVertex& result, float bound);
void IntersectAtY(const SWTriVertex& outside, const SWTriVertex& inside, SWTriVertex& result, float bound);

} // namespace Zest
