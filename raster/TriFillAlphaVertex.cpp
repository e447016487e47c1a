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
#if defined(__SSE2__)
    static constexpr bool kColourLanes = std::is_same_v<Dest, Dest8888> && Sample::kBilinear;
#endif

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

#if defined(__SSE2__)
    // The bilinear form over 8-8-8-8, with colour = B G R A in 32-bit lanes.
    // Each channel's product with a texel channel sits in the low half of a
    // 32-bit lane, and of each colour product only bits 8 ... 15 are kept,
    // which the low 16 bits of the product hold; the alpha product keeps its
    // full width.
    // Inlined: on small triangles most rows end in one pixel of its own,
    // and a call there costs a good part of the pixel.
    __attribute__((always_inline)) static void ApplyColourLanes(const FillContext& ctx, uint32_t& dst, uint32_t u,
                                                                uint32_t v, __m128i colour)
    {
        __m128i texel = Lanes::FetchBilinearShifted(ctx.texture, ctx.footprintBound, static_cast<int32_t>(u),
                                                    static_cast<int32_t>(v));
        uint32_t texelAlpha = Lanes::Lane3(texel);
        if (texelAlpha <= 8)
            return;
        __m128i whole = _mm_srli_epi32(colour, 16);
        uint32_t va = static_cast<uint32_t>(_mm_extract_epi16(whole, 6));
        uint32_t a = (va * texelAlpha) >> 8;
        __m128i source = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi16(texel, _mm_setzero_si128()), whole), 8);
        source = _mm_srli_epi16(_mm_mullo_epi16(source, _mm_shuffle_epi32(whole, _MM_SHUFFLE(3, 3, 3, 3))), 8);
        source = _mm_packs_epi32(source, source);
        if (a >= 240)
            dst = Dest8888::Opaque(Lanes::Word(source) & 0xFFFFFF);
        else
            dst = Lanes::Blend8888(dst, source, a);
    }

    // ApplyColourLanes' weighting for two pixels on 16-bit lanes: the whole
    // parts, below 2^16, pack without change, and each product keeps the
    // same low 16 bits.
    static __m128i ModulatePair(const FillContext&, __m128i filtered, __m128i colour0, __m128i colour1,
                                uint32_t& a0, uint32_t& a1)
    {
        __m128i whole = _mm_packs_epi32(_mm_srai_epi32(colour0, 16), _mm_srai_epi32(colour1, 16));
        a0 = (static_cast<uint32_t>(_mm_extract_epi16(whole, 3)) * Lanes::Lane3(filtered)) >> 8;
        a1 = (static_cast<uint32_t>(_mm_extract_epi16(whole, 7)) *
              static_cast<uint32_t>(_mm_extract_epi16(filtered, 7))) >> 8;
        __m128i source = _mm_srli_epi16(_mm_mullo_epi16(filtered, whole), 8);
        __m128i alpha =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(whole, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_srli_epi16(_mm_mullo_epi16(source, alpha), 8);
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
