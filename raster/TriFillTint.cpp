// The global colour on an opaque texture: its red, green and blue scale the
// texel, its alpha decides how the result covers the destination. There is
// no skip test: even a tint alpha of 0 rewrites every covered pixel.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct Tint : PixelWork<Dest, Sample, true, false> {
    using Base = PixelWork<Dest, Sample, true, false>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t texel = Base::Texel(ctx, values);
        Rgb tinted{(ChannelRed(texel) * ctx.tintR) >> 8, (ChannelGreen(texel) * ctx.tintG) >> 8,
                   (ChannelBlue(texel) * ctx.tintB) >> 8};
        uint32_t a = (ctx.tintA * 255) >> 8;
        if constexpr (Sample::kBilinear) {
            // Weighted by the unscaled tint alpha; stored and blended alike.
            Rgb weighted{(tinted.r * ctx.tintA) >> 8, (tinted.g * ctx.tintA) >> 8, (tinted.b * ctx.tintA) >> 8};
            if (a >= 240)
                dst = Dest::Opaque(PackRgb(weighted));
            else
                dst = Dest::Blend(dst, weighted, a);
        } else {
            if (a >= 240) {
                dst = Dest::Opaque(PackRgb(tinted));
                return;
            }
            dst = Dest::Blend(dst, Rgb{(tinted.r * a) >> 8, (tinted.g * a) >> 8, (tinted.b * a) >> 8}, a);
        }
    }
};

} // namespace

void TriFill8888_TG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill888_TG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_TG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_TG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest555, PointSample>>(v, bits, pitch, t, g);
}
void TriFill8888_TGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill888_TGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<Tint<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
