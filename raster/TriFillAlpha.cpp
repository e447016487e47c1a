// Texture alpha: the texel's own alpha lays it over the destination. At 8
// or less the pixel is left alone, from 240 it is stored opaque, between the
// two it is blended.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

// Per-pixel work for texture alpha alone: Apply fetches one texel, then skips, stores or blends
// according to its alpha, and the entries below hand this type to FillTriangle with a destination
// format and a sampler. The last flag is false because Apply reads no interpolated colour, unlike
// the vertex colour variants.
template <class Dest, class Sample>
struct TexAlpha : PixelWork<Dest, Sample, true, false> {
    using Base = PixelWork<Dest, Sample, true, false>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t texel = Base::Texel(ctx, values);
        uint32_t sa = texel >> 24;
        if (sa <= 8)
            return;
        // Opaque gets the colour unweighted by this method: a point-sampled red of 200 is stored
        // as 200 at alpha 240, but enters the blend as (200 * 239) >> 8 = 186 at 239.
        if (sa >= 240) {
            dst = Dest::Opaque(texel);
            return;
        }
        Rgb source = ColourOf(texel);
        // Blend expects a source already multiplied by its alpha, so weighting a filtered texel
        // here would darken it twice.
        if constexpr (!Sample::kBilinear) {
            // A filtered texel already carries its alpha in its colour.
            source = Rgb{(source.r * sa) >> 8, (source.g * sa) >> 8, (source.b * sa) >> 8};
        }
        dst = Dest::Blend(dst, source, sa);
    }
};

} // namespace

// The tint is passed on to fit the common filler signature; Apply never reads it.
void TriFill8888_TA(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill888_TA(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_TA(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_TA(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest555, PointSample>>(v, bits, pitch, t, g);
}
// SWDrawTriangles treats every bilinear textured call as having texture alpha, even for an image
// without any.
void TriFill8888_TAB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill888_TAB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TAB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TAB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlpha<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
