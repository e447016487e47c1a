// Untextured fillers: alpha, red, green and blue interpolated between the
// vertices, optionally scaled by the global colour. Without vertex colours
// an untextured triangle draws nothing.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

// Draws triangles coloured from their vertices alone. Each exported filler picks a destination
// type and a tint switch and hands the matching VertexFill to FillTriangle. Prepare scales the
// vertex records beforehand, so the interpolated values reaching Apply already contain the tint.
// Apply then sorts each pixel by alpha: nearly opaque ones are stored, nearly transparent ones are
// left alone, and the rest are blended.
template <class Dest, bool kTint>
struct VertexFill : PixelWork<Dest, PointSample, false, true> {
    // The tint is folded into the three vertex records once per triangle;
    // they are the caller's scratch copies.
    static void Prepare(SWFixedVertex* vertices, const SWTint* tint)
    {
        if constexpr (kTint) {
            for (int i = 0; i < 3; ++i) {
                SWFixedVertex& v = vertices[i];
                // The product is taken unsigned because 255.0 in 16.16 times 255 is 4261478400,
                // which fits uint32_t but not int32_t. A tint of 255 therefore yields about
                // 254.004, not 255.
                v.alpha = static_cast<int32_t>((static_cast<uint32_t>(v.alpha) * static_cast<uint32_t>(tint->alpha)) >> 8);
                v.red = static_cast<int32_t>((static_cast<uint32_t>(v.red) * static_cast<uint32_t>(tint->red)) >> 8);
                v.green = static_cast<int32_t>((static_cast<uint32_t>(v.green) * static_cast<uint32_t>(tint->green)) >> 8);
                v.blue = static_cast<int32_t>((static_cast<uint32_t>(v.blue) * static_cast<uint32_t>(tint->blue)) >> 8);
            }
        }
    }

    static void Apply(const FillContext&, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t alpha = values[kChanA];
        uint32_t red = values[kChanR];
        uint32_t green = values[kChanG];
        uint32_t blue = values[kChanB];
        // Strictly above 240.0 the colour is stored unweighted; exactly 240.0 still blends.
        if (alpha > (240u << 16)) {
            dst = Dest::Opaque(PackRgb(Rgb{red >> 16, green >> 16, blue >> 16}));
            return;
        }
        // At 8.0 or less the destination keeps its value, so a below lies in 8 ... 240.
        if (alpha <= (8u << 16))
            return;
        uint32_t a = alpha >> 16;
        Rgb source;
        if constexpr (Dest::kKeepsAlpha) {
            // Red keeps all 16 fractional bits, green 8, blue none.
            source = Rgb{(red * a) >> 24, ((green >> 8) * a) >> 16, ((blue >> 16) * a) >> 8};
        } else {
            // With a = 200, a channel at 101.5 gives (101 * 200) >> 8 = 78 here, while red and
            // green in the branch above give 79.
            source = Rgb{(((red >> 16) & 0xFF) * a) >> 8, (((green >> 16) & 0xFF) * a) >> 8,
                         (((blue >> 16) & 0xFF) * a) >> 8};
        }
        dst = Dest::Blend(dst, source, a);
    }
};

} // namespace

// Gives the table a callable entry for untextured triangles without vertex colours, distinct from
// the null of an unfilled table.
void TriFillNone(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*)
{
}

void TriFill8888_V(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest8888, false>>(v, bits, pitch, t, g);
}
void TriFill888_V(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest888, false>>(v, bits, pitch, t, g);
}
void TriFill565_V(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest565, false>>(v, bits, pitch, t, g);
}
void TriFill555_V(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest555, false>>(v, bits, pitch, t, g);
}
// The tinted fillers read the tint and overwrite the vertex colours, so reusing the same records
// for a second call would apply the tint twice.
void TriFill8888_VG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest8888, true>>(v, bits, pitch, t, g);
}
void TriFill888_VG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest888, true>>(v, bits, pitch, t, g);
}
void TriFill565_VG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest565, true>>(v, bits, pitch, t, g);
}
void TriFill555_VG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexFill<Dest555, true>>(v, bits, pitch, t, g);
}

} // namespace Zest
