// The plain textured fillers: every covered pixel takes the texel, point
// sampled or bilinear filtered, stored opaque.
#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct PlainTexel : PixelWork<Dest, Sample, true, false> {
    using Base = PixelWork<Dest, Sample, true, false>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
        // A filtered texel is premultiplied: transparent texels come out black.
        dst = Dest::Opaque(Base::Texel(ctx, values));
    }
};

} // namespace

// Both 32-bit formats store the texel with alpha 255, so one filler serves both.
void TriFill32_T(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<PlainTexel<Dest8888, PointSample>>(v, bits, pitch, t, g);
}
void TriFill565_T(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<PlainTexel<Dest565, PointSample>>(v, bits, pitch, t, g);
}
void TriFill555_T(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<PlainTexel<Dest555, PointSample>>(v, bits, pitch, t, g);
}
void TriFill32_TB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<PlainTexel<Dest8888, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill565_TB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<PlainTexel<Dest565, BilinearSample>>(v, bits, pitch, t, g);
}
void TriFill555_TB(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* t, const SWTint* g)
{
    FillTriangle<PlainTexel<Dest555, BilinearSample>>(v, bits, pitch, t, g);
}

} // namespace Zest
