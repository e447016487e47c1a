// Texture alpha with vertex colours: the texel's colour is scaled by the
// interpolated vertex colour and its alpha by the vertex alpha; the texel's
// own alpha still cuts the outline.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct TexAlphaVertex : PixelWork<Dest, Sample, true, true> {
    using Base = PixelWork<Dest, Sample, true, true>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t texel = Base::Texel(ctx, values);
        uint32_t texelAlpha = texel >> 24;
        if (texelAlpha <= 8)
            return;
        uint32_t va = Base::Whole(values, kChanA);
        uint32_t a = (va * texelAlpha) >> 8;
        Rgb source{((Base::Whole(values, kChanR) * ChannelRed(texel)) >> 8) & 0xFF,
                   ((Base::Whole(values, kChanG) * ChannelGreen(texel)) >> 8) & 0xFF,
                   ((Base::Whole(values, kChanB) * ChannelBlue(texel)) >> 8) & 0xFF};
        if constexpr (Sample::kBilinear) {
            // The filtered colour is premultiplied; weighting it by the vertex
            // alpha makes the source term itself.
            source = Rgb{((source.r * va) >> 8) & 0xFF, ((source.g * va) >> 8) & 0xFF, ((source.b * va) >> 8) & 0xFF};
            if (a >= 240)
                dst = Dest::Opaque(PackRgb(source));
            else
                dst = Dest::Blend(dst, source, a);
        } else {
            if (a >= 240) {
                dst = Dest::Opaque(PackRgb(source));
                return;
            }
            dst = Dest::Blend(dst, Rgb{(source.r * a) >> 8, (source.g * a) >> 8, (source.b * a) >> 8}, a);
        }
    }
};

} // namespace

void TriFill8888_TAV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill888_TAV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_TAV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_TAV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest555, PointSample>>(v, bits, pitch, t, g);
}
void TriFill8888_TAVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill888_TAVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TAVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TAVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertex<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
