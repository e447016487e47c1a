// Vertex colours on an opaque texture: the interpolated red, green and blue
// scale the texel, the interpolated alpha is the weight with which the
// result covers the destination. The texel's alpha takes no part and no
// pixel is skipped.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

// Fills textured triangles lit by their vertex colours. Each exported filler binds VertexTexel to
// a destination format and a sampler and passes it to FillTriangle. For each pixel, Apply fetches
// the texel, multiplies it by the interpolated colour and then stores or blends it according to
// the interpolated alpha. The point and bilinear variants share the opaque test but weight the
// colour differently, so their results differ even for equal texels.
template <class Dest, class Sample>
struct VertexTexel : PixelWork<Dest, Sample, true, true> {
    using Base = PixelWork<Dest, Sample, true, true>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        uint32_t texel = Base::Texel(ctx, values);
        uint32_t alpha = Base::Whole(values, kChanA);
        // Dividing by 256 makes 255 times 255 come out as 254. The mask keeps each product to one
        // byte, wrapping a larger one instead of clamping it.
        Rgb modulated{((ChannelRed(texel) * Base::Whole(values, kChanR)) >> 8) & 0xFF,
                      ((ChannelGreen(texel) * Base::Whole(values, kChanG)) >> 8) & 0xFF,
                      ((ChannelBlue(texel) * Base::Whole(values, kChanB)) >> 8) & 0xFF};
        // Maps alpha 255 to 254 and 240 to 239, so the opaque path below starts at a vertex alpha
        // of 241.
        uint32_t w = (alpha * 255) >> 8;
        if constexpr (Sample::kBilinear) {
            // Scaled once more by the vertex alpha, on both paths.
            Rgb source{(modulated.r * alpha) >> 8, (modulated.g * alpha) >> 8, (modulated.b * alpha) >> 8};
            // The stored colour is already darkened here: a modulated 200 at alpha 241 is written
            // as 188, where the point path writes 200.
            if (w >= 240)
                dst = Dest::Opaque(PackRgb(source));
            else
                dst = Dest::Blend(dst, source, w);
        } else {
            if (w >= 240) {
                dst = Dest::Opaque(PackRgb(modulated));
                return;
            }
            // Weights by w, not alpha: at alpha 128, w is 127 and a modulated 200 becomes 99,
            // against 100 in the bilinear branch.
            dst = Dest::Blend(dst, Rgb{(modulated.r * w) >> 8, (modulated.g * w) >> 8, (modulated.b * w) >> 8}, w);
        }
    }
};

} // namespace

// The tint is passed through only to match the TriFiller signature; Apply does not use it.
void TriFill8888_TV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill888_TV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_TV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_TV(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest555, PointSample>>(v, bits, pitch, t, g);
}
void TriFill8888_TVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill888_TVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TVB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<VertexTexel<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
