// Texture alpha with vertex colours and the global colour: each channel's
// factor is the interpolated vertex channel scaled by the tint's; the
// texel's own alpha still decides which pixels are left alone.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct TexAlphaVertexTint : PixelWork<Dest, Sample, true, true> {
    using Base = PixelWork<Dest, Sample, true, true>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t texel = Base::Texel(ctx, values);
        uint32_t texelAlpha = texel >> 24;
        if (texelAlpha <= 8)
            return;
        uint32_t ma = (ctx.tintA * values[kChanA]) >> 24;
        uint32_t mr = (ctx.tintR * values[kChanR]) >> 24;
        uint32_t mg = (ctx.tintG * values[kChanG]) >> 24;
        uint32_t mb = (ctx.tintB * values[kChanB]) >> 24;
        Rgb source{(mr * ChannelRed(texel)) >> 8, (mg * ChannelGreen(texel)) >> 8, (mb * ChannelBlue(texel)) >> 8};
        uint32_t a = (ma * texelAlpha) >> 8;
        if constexpr (Sample::kBilinear) {
            // Premultiplied by the filter; weighted by the alpha factor here,
            // and stored and blended alike.
            source = Rgb{(source.r * ma) >> 8, (source.g * ma) >> 8, (source.b * ma) >> 8};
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

void TriFill8888_TAVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill888_TAVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_TAVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_TAVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest555, PointSample>>(v, bits, pitch, t, g);
}
void TriFill8888_TAVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill888_TAVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TAVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TAVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaVertexTint<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
