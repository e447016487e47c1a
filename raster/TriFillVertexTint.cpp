// Vertex colours and the global colour on an opaque texture: each channel's
// factor is the interpolated vertex channel scaled by the tint's. The texel's
// alpha enters only through the bilinear filter; no pixel is skipped.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct VertexTintTexel : PixelWork<Dest, Sample, true, true> {
    using Base = PixelWork<Dest, Sample, true, true>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t texel = Base::Texel(ctx, values);
        // The products wrap at 32 bits; at a vertex this is value x tint / 256.
        uint32_t fa = (ctx.tintA * values[kChanA]) >> 24;
        uint32_t fr = (ctx.tintR * values[kChanR]) >> 24;
        uint32_t fg = (ctx.tintG * values[kChanG]) >> 24;
        uint32_t fb = (ctx.tintB * values[kChanB]) >> 24;
        Rgb source{(fr * ChannelRed(texel)) >> 8, (fg * ChannelGreen(texel)) >> 8, (fb * ChannelBlue(texel)) >> 8};
        uint32_t a = (fa * 255) >> 8;
        // The bilinear twins weight by the factor itself, the point members
        // by the source alpha; the opaque test uses the source alpha in both.
        uint32_t weight = Sample::kBilinear ? fa : a;
        Rgb weighted{(source.r * weight) >> 8, (source.g * weight) >> 8, (source.b * weight) >> 8};
        if (a >= 240) {
            dst = Dest::Opaque(PackRgb(Sample::kBilinear ? weighted : source));
            return;
        }
        dst = Dest::Blend(dst, weighted, a);
    }
};

} // namespace

void TriFill8888_TVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill888_TVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_TVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_TVG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest555, PointSample>>(v, bits, pitch, t, g);
}
void TriFill8888_TVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill888_TVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TVGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTintTexel<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
