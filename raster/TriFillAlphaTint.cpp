// Texture alpha with the global colour: the texel's colour and alpha are
// scaled by the tint between the fetch and the write. The skip test looks at
// the texel's own alpha, before the tint.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct TexAlphaTint : PixelWork<Dest, Sample, true, false> {
    using Base = PixelWork<Dest, Sample, true, false>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t texel = Base::Texel(ctx, values);
        uint32_t texelAlpha = texel >> 24;
        if (texelAlpha <= 8)
            return;
        uint32_t sa = (texelAlpha * ctx.tintA) >> 8;
        Rgb tinted{(ChannelRed(texel) * ctx.tintR) >> 8, (ChannelGreen(texel) * ctx.tintG) >> 8,
                   (ChannelBlue(texel) * ctx.tintB) >> 8};
        if constexpr (Sample::kBilinear) {
            // Already weighted by the texels' alpha through the filter; here
            // by the tint alpha alone, and stored and blended alike.
            Rgb source{(tinted.r * ctx.tintA) >> 8, (tinted.g * ctx.tintA) >> 8, (tinted.b * ctx.tintA) >> 8};
            if (sa >= 240)
                dst = Dest::Opaque(PackRgb(source));
            else
                dst = Dest::Blend(dst, source, sa);
        } else {
            if (sa >= 240) {
                dst = Dest::Opaque(PackRgb(tinted));
                return;
            }
            dst = Dest::Blend(dst, Rgb{(tinted.r * sa) >> 8, (tinted.g * sa) >> 8, (tinted.b * sa) >> 8}, sa);
        }
    }
};

} // namespace

void TriFill8888_TAG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill888_TAG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_TAG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_TAG(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest555, PointSample>>(v, bits, pitch, t, g);
}
void TriFill8888_TAGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill888_TAGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TAGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TAGB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<TexAlphaTint<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
