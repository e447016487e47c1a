// Texture alpha with vertex colours and the global colour: each channel's
// factor is the interpolated vertex channel scaled by the tint's; the
// texel's own alpha still decides which pixels are left alone.
#include <type_traits>

#include "raster/TriangleScan.h"

namespace Zest {
namespace {

using namespace Scan;

template <class Dest, class Sample>
struct TexAlphaVertexTint : PixelWork<Dest, Sample, true, true> {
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

#if defined(__SSE2__)
    // The bilinear form over 8-8-8-8, with colour = B G R A in 32-bit lanes.
    // Each factor, tint times channel, is the top byte of a 32-bit product
    // that wraps: the low half of the 64-bit one. The factors are bytes,
    // so every later product is below 2^16; the alpha factor times the
    // summed weight is the source alpha.
    static __m128i Factors(const FillContext& ctx, __m128i colour)
    {
        const __m128i tint = _mm_setr_epi32(static_cast<int>(ctx.tintB), static_cast<int>(ctx.tintG),
                                            static_cast<int>(ctx.tintR), static_cast<int>(ctx.tintA));
        const __m128i lowByte = _mm_setr_epi32(0xFF, 0, 0xFF, 0);
        __m128i blueRed = _mm_and_si128(_mm_srli_epi64(_mm_mul_epu32(colour, tint), 24), lowByte);
        __m128i greenAlpha = _mm_and_si128(
            _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(colour, 32), _mm_srli_epi64(tint, 32)), 24), lowByte);
        return _mm_or_si128(blueRed, _mm_slli_epi64(greenAlpha, 32));
    }

    // Inlined: on small triangles most rows end in one pixel of its own,
    // and a call there costs a good part of the pixel.
    __attribute__((always_inline)) static void ApplyColourLanes(const FillContext& ctx, uint32_t& dst, uint32_t u,
                                                                uint32_t v, __m128i colour)
    {
        __m128i texel = Lanes::FetchBilinearShifted(ctx.texture, ctx.footprintBound, static_cast<int32_t>(u),
                                                    static_cast<int32_t>(v));
        if (Lanes::Lane3(texel) <= 8)
            return;
        __m128i factors = Factors(ctx, colour);
        __m128i source =
            _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi16(texel, _mm_setzero_si128()), factors), 8);
        uint32_t a = static_cast<uint32_t>(_mm_extract_epi16(source, 6));
        source = _mm_srli_epi16(_mm_mullo_epi16(source, _mm_shuffle_epi32(factors, _MM_SHUFFLE(3, 3, 3, 3))), 8);
        source = _mm_packs_epi32(source, source);
        if (a >= 240)
            dst = Dest8888::Opaque(Lanes::Word(source) & 0xFFFFFF);
        else
            dst = Lanes::Blend8888(dst, source, a);
    }

    // ApplyColourLanes' weighting for two pixels on 16-bit lanes: the
    // factors are bytes and pack without change.
    static __m128i ModulatePair(const FillContext& ctx, __m128i filtered, __m128i colour0, __m128i colour1,
                                uint32_t& a0, uint32_t& a1)
    {
        __m128i factors = _mm_packs_epi32(Factors(ctx, colour0), Factors(ctx, colour1));
        __m128i source = _mm_srli_epi16(_mm_mullo_epi16(filtered, factors), 8);
        a0 = static_cast<uint32_t>(_mm_extract_epi16(source, 3));
        a1 = static_cast<uint32_t>(_mm_extract_epi16(source, 7));
        __m128i alpha =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(factors, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_srli_epi16(_mm_mullo_epi16(source, alpha), 8);
    }
#endif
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
