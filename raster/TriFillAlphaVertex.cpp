// Texture alpha with vertex colours: the texel's colour is scaled by the
// interpolated vertex colour and its alpha by the vertex alpha; the texel's
// own alpha still cuts the outline.
#include <type_traits>

#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct TexAlphaVertex : PixelWork<Dest, Sample, true, true> {
    using Base = PixelWork<Dest, Sample, true, true>;
    static void Apply(const FillContext& ctx, typename Dest::Pixel& dst, const uint32_t* values)
    {
#if defined(__SSE2__)
        if constexpr (std::is_same_v<Dest, Dest8888> && Sample::kBilinear) {
            ApplyLanes(ctx, dst, values);
            return;
        }
#endif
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

#if defined(__SSE2__)
    // The bilinear form over 8-8-8-8 on 16-bit lanes. Only bits 8 ... 15 of
    // each colour product are kept, and those are the low half's; the
    // alpha product keeps its full width.
    static void ApplyLanes(const FillContext& ctx, uint32_t& dst, const uint32_t* values)
    {
        __m128i texel = Lanes::FetchBilinearShifted(ctx.texture, static_cast<int32_t>(values[kChanU]),
                                                    static_cast<int32_t>(values[kChanV]));
        uint32_t texelAlpha = Lanes::Lane3(texel);
        if (texelAlpha <= 8)
            return;
        uint32_t va = Base::Whole(values, kChanA);
        uint32_t a = (va * texelAlpha) >> 8;
        auto lane = [&](int channel) { return static_cast<short>(Base::Whole(values, channel)); };
        __m128i factors = _mm_setr_epi16(lane(kChanB), lane(kChanG), lane(kChanR), 0, 0, 0, 0, 0);
        __m128i source = _mm_srli_epi16(_mm_mullo_epi16(texel, factors), 8);
        source = _mm_srli_epi16(_mm_mullo_epi16(source, _mm_set1_epi16(static_cast<short>(va))), 8);
        if (a >= 240)
            dst = Dest8888::Opaque(Lanes::Word(source) & 0xFFFFFF);
        else
            dst = Lanes::Blend8888(dst, source, a);
    }
#endif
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
