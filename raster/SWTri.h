#pragma once
// The single entry of the software triangle rasteriser.
#include <cstdint>

#include "media/Color.h"
#include "media/Rect.h"

namespace Zest {

class MemoryImage;

// A vertex as callers hand it over: destination pixels, texture position as
// fractions of the texture's width and height, packed ARGB colour.
struct SWTriVertex {
    float x;
    float y;
    float u;
    float v;
    uint32_t color;
};

// Fills a strip of vertices (3: one triangle, 4: two, 0-1-2 and 1-2-3)
// into the destination bits, clipped to the clip rectangle. texture may be
// null for untextured drawing. format: 0x8888, 0x888, 0x565 or 0x555.
void SWDrawTriangles(const Rect& clip, const Color& color, const SWTriVertex* vertices, int count,
                     MemoryImage* texture, void* bits, int pitch, int format, bool bilinear, bool vertexColours);

} // namespace Zest
