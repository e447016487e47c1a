#pragma once
// Texel fetches, 16-bit packings and the four blends shared by every
// triangle filler. Colour arithmetic is unsigned 32-bit throughout: products
// of two 8-bit values are shifted right by 8, divisions truncate.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/TriangleDispatch.h"

namespace Zest {

// Three colour channels; each meant to be 0 ... 255.
struct Rgb {
    uint32_t r;
    uint32_t g;
    uint32_t b;
};

inline uint32_t ChannelRed(uint32_t c)
{
    return (c >> 16) & 0xFF;
}
inline uint32_t ChannelGreen(uint32_t c)
{
    return (c >> 8) & 0xFF;
}
inline uint32_t ChannelBlue(uint32_t c)
{
    return c & 0xFF;
}
inline Rgb ColourOf(uint32_t c)
{
    return Rgb{ChannelRed(c), ChannelGreen(c), ChannelBlue(c)};
}

// Channels beyond 8 bits only come from out-of-range interpolants; they are
// cut to their own byte rather than spilling into the neighbouring channel.
inline uint32_t PackRgb(const Rgb& c)
{
    return (c.r & 0xFF) << 16 | (c.g & 0xFF) << 8 | (c.b & 0xFF);
}

// Top 5 (green 6) bits of each channel, truncated; alpha dropped.
inline uint16_t Pack565(uint32_t c)
{
    return static_cast<uint16_t>(((c >> 3) & 0x1F) | ((c >> 5) & 0x7E0) | ((c >> 8) & 0xF800));
}

// Top 5 bits of each channel, truncated; bit 15 is 0.
inline uint16_t Pack555(uint32_t c)
{
    return static_cast<uint16_t>(((c >> 3) & 0x1F) | ((c >> 6) & 0x3E0) | ((c >> 9) & 0x7C00));
}

// Texel index: computed in 64 bits so that no coordinate, however far
// outside the texture, can wrap round into a valid index.
inline uint32_t TexelAt(const SWTexture& texture, int64_t index)
{
    if (index < 0 || index >= static_cast<int64_t>(static_cast<uint32_t>(texture.texelCount)))
        return 0;
    return texture.bits[index];
}

// The texel under (u, v), 16.16 texels. The coordinates read as unsigned,
// so a negative one names a column or row of 32768 or more; a column past
// the width runs into the next row; only the end of the bits bounds it.
inline uint32_t FetchTexel(const SWTexture& texture, int32_t u, int32_t v)
{
    uint64_t column = static_cast<uint32_t>(u) >> 16;
    uint64_t row = static_cast<uint32_t>(v) >> 16;
    uint64_t index = static_cast<uint64_t>(static_cast<uint32_t>(texture.width)) * row + column;
    if (index >= static_cast<uint32_t>(texture.texelCount))
        return 0;
    return texture.bits[index];
}

// The floor of a 16.16 value, except that 0 and below go one whole unit
// further down: FixedFloor(0) is -1.0.
inline int32_t FixedFloor(int32_t a)
{
    uint32_t whole = static_cast<uint32_t>(a) & 0xFFFF0000u;
    if (a > 0)
        return static_cast<int32_t>(whole);
    return static_cast<int32_t>(whole - 0x10000u);
}

// The texel index of the upper left of the four texels around (us, vs) and
// the fractions fU and fV (1 ... 0xFFFF) of the way to the next column and
// row. The floor here is FixedFloor's; its low 16 bits are 0, so
// us - FixedFloor(us) has the low 16 bits of us whichever way it rounded.
struct Footprint {
    int64_t index;
    uint32_t fU;
    uint32_t fV;
};

inline Footprint FootprintAt(const SWTexture& texture, int32_t us, int32_t vs)
{
    int32_t fu = FixedFloor(us);
    int32_t fv = FixedFloor(vs);
    int64_t i00 = static_cast<int64_t>(fv >> 16) * texture.width + (fu >> 16);
    return Footprint{i00, (static_cast<uint32_t>(us) & 0xFFFE) + 1, (static_cast<uint32_t>(vs) & 0xFFFE) + 1};
}

// With a width of 0 or more the last of the four indices is the largest:
// when it and the first are inside, all four are, and none needs its own
// check. Then 0 <= i00 < texelCount - width - 1, one unsigned comparison
// against a bound that stays the same for the whole texture.
inline uint64_t FootprintBound(const SWTexture& texture)
{
    int64_t width = texture.width;
    int64_t bound = static_cast<int64_t>(static_cast<uint32_t>(texture.texelCount)) - width - 1;
    if (width < 0 || bound < 0)
        bound = 0;
    return static_cast<uint64_t>(bound);
}

inline bool FootprintInside(const SWTexture& texture, int64_t i00)
{
    return static_cast<uint64_t>(i00) < FootprintBound(texture);
}

#if defined(__SSE2__)
// The bilinear filter and the 8-8-8-8 blend on 16-bit lanes, one pixel's
// channels side by side in the order of the pixel's bytes (blue first).
// Every product they take is below 2^16, or they keep only the bits the
// 32-bit form keeps, so they give the same bits as the scalar forms.
namespace Lanes {

// The four texels t00 t01 t10 t11 as 32-bit lanes.
inline __m128i Texels(const SWTexture& texture, uint64_t bound, int64_t i00)
{
    if (static_cast<uint64_t>(i00) < bound) {
        const uint32_t* at = texture.bits + i00;
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + texture.width)));
    }
    auto at = [&](int64_t index) { return static_cast<int>(TexelAt(texture, index)); };
    return _mm_setr_epi32(at(i00), at(i00 + 1), at(i00 + texture.width), at(i00 + texture.width + 1));
}

// The filter of FetchTexelBilinearShifted: lanes 0 ... 2 the weighted
// blue, green and red, lane 3 the summed weight; lanes 4 ... 7 are
// scratch. (x * y) >> 16 of two 16-bit factors is the high half of their
// product; a channel times a weight is below 2^16, and so are the weighted
// sums, since the weights add up to at most 255.
inline __m128i Filter(__m128i texels, uint32_t fU, uint32_t fV)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i fraction = _mm_cvtsi32_si128(static_cast<int>(fU | fV << 16));
    // 0x10000 - f, kept to 16 bits, is -f.
    __m128i both = _mm_unpacklo_epi16(_mm_sub_epi16(zero, fraction), fraction);  // gU fU gV fV
    __m128i corner = _mm_mulhi_epu16(_mm_shufflelo_epi16(both, _MM_SHUFFLE(1, 0, 1, 0)),
                                     _mm_shufflelo_epi16(both, _MM_SHUFFLE(3, 3, 2, 2)));
    __m128i alpha = _mm_srli_epi32(texels, 24);
    __m128i weight = _mm_mulhi_epu16(corner, _mm_packs_epi32(alpha, alpha));  // w00 w01 w10 w11 0 0 0 0
    __m128i pairs = _mm_unpacklo_epi16(weight, weight);
    // Each texel's alpha lane becomes 256, so that lane 3 sums the weights
    // themselves.
    const __m128i colour = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i unit = _mm_setr_epi16(0, 0, 0, 256, 0, 0, 0, 256);
    __m128i top = _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi8(texels, zero), colour), unit);
    __m128i bottom = _mm_or_si128(_mm_and_si128(_mm_unpackhi_epi8(texels, zero), colour), unit);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, _mm_unpacklo_epi32(pairs, pairs)),
                                _mm_mullo_epi16(bottom, _mm_unpackhi_epi32(pairs, pairs)));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
}

// bound is FootprintBound(texture), which a caller can work out once.
inline __m128i FetchBilinearShifted(const SWTexture& texture, uint64_t bound, int32_t us, int32_t vs)
{
    Footprint at = FootprintAt(texture, us, vs);
    return Filter(Texels(texture, bound, at.index), at.fU, at.fV);
}

inline __m128i FetchBilinearShifted(const SWTexture& texture, int32_t us, int32_t vs)
{
    return FetchBilinearShifted(texture, FootprintBound(texture), us, vs);
}

// Lanes 0 ... 3, each 0 ... 255, as the bytes of a word.
inline uint32_t Word(__m128i lanes)
{
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
}

inline uint32_t Lane3(__m128i lanes)
{
    return static_cast<uint32_t>(_mm_extract_epi16(lanes, 3));
}

// Filter for two pixels at once: lanes 0 ... 3 hold the first pixel's
// lanes 0 ... 3 of Filter, lanes 4 ... 7 the second's, from the same
// products. False, with nothing read, when either footprint needs its
// texels checked one by one.
// bound is FootprintBound(texture), which a caller can work out once.
inline bool FilterPair(const SWTexture& texture, uint64_t bound, int32_t us0, int32_t vs0, int32_t us1, int32_t vs1,
                       __m128i& out)
{
    Footprint f0 = FootprintAt(texture, us0, vs0);
    Footprint f1 = FootprintAt(texture, us1, vs1);
    if (static_cast<uint64_t>(f0.index) >= bound || static_cast<uint64_t>(f1.index) >= bound)
        return false;
    auto texels = [&](int64_t i00) {
        const uint32_t* at = texture.bits + i00;
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + texture.width)));
    };
    __m128i t0 = texels(f0.index);
    __m128i t1 = texels(f1.index);
    const __m128i zero = _mm_setzero_si128();
    __m128i fraction = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(f0.fU | f0.fV << 16)),
                                          _mm_cvtsi32_si128(static_cast<int>(f1.fU | f1.fV << 16)));
    // gU0 fU0 gV0 fV0 gU1 fU1 gV1 fV1
    __m128i both = _mm_unpacklo_epi16(_mm_sub_epi16(zero, fraction), fraction);
    __m128i corner = _mm_mulhi_epu16(
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, _MM_SHUFFLE(1, 0, 1, 0)), _MM_SHUFFLE(1, 0, 1, 0)),
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, _MM_SHUFFLE(3, 3, 2, 2)), _MM_SHUFFLE(3, 3, 2, 2)));
    __m128i weight = _mm_mulhi_epu16(corner, _mm_packs_epi32(_mm_srli_epi32(t0, 24), _mm_srli_epi32(t1, 24)));
    const __m128i colour = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i unit = _mm_setr_epi16(0, 0, 0, 256, 0, 0, 0, 256);
    auto sum = [&](__m128i t, __m128i pairs) {
        __m128i top = _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi8(t, zero), colour), unit);
        __m128i bottom = _mm_or_si128(_mm_and_si128(_mm_unpackhi_epi8(t, zero), colour), unit);
        return _mm_add_epi16(_mm_mullo_epi16(top, _mm_unpacklo_epi32(pairs, pairs)),
                             _mm_mullo_epi16(bottom, _mm_unpackhi_epi32(pairs, pairs)));
    };
    __m128i sum0 = sum(t0, _mm_unpacklo_epi16(weight, weight));
    __m128i sum1 = sum(t1, _mm_unpackhi_epi16(weight, weight));
    out = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(sum0, sum1), _mm_unpackhi_epi64(sum0, sum1)), 8);
    return true;
}

inline bool FilterPair(const SWTexture& texture, int32_t us0, int32_t vs0, int32_t us1, int32_t vs1, __m128i& out)
{
    return FilterPair(texture, FootprintBound(texture), us0, vs0, us1, vs1, out);
}

} // namespace Lanes
#endif

// Bilinear filter over the four texels around (us, vs), which are already
// shifted by half a texel. Colour comes out weighted by the texels' alpha;
// the alpha byte is the summed weight (at most 254).
inline uint32_t FetchTexelBilinearShifted(const SWTexture& texture, int32_t us, int32_t vs)
{
#if defined(__SSE2__)
    return Lanes::Word(Lanes::FetchBilinearShifted(texture, us, vs));
#else
    Footprint at = FootprintAt(texture, us, vs);
    int64_t width = texture.width;
    uint32_t t00 = TexelAt(texture, at.index);
    uint32_t t01 = TexelAt(texture, at.index + 1);
    uint32_t t10 = TexelAt(texture, at.index + width);
    uint32_t t11 = TexelAt(texture, at.index + width + 1);
    uint32_t gU = 0x10000 - at.fU;
    uint32_t gV = 0x10000 - at.fV;
    uint32_t fU = at.fU;
    uint32_t fV = at.fV;
    uint32_t w00 = ((gU * gV) >> 16) * (t00 >> 24) >> 16;
    uint32_t w01 = ((fU * gV) >> 16) * (t01 >> 24) >> 16;
    uint32_t w10 = ((gU * fV) >> 16) * (t10 >> 24) >> 16;
    uint32_t w11 = ((fU * fV) >> 16) * (t11 >> 24) >> 16;

    uint32_t r = (ChannelRed(t00) * w00 + ChannelRed(t01) * w01 + ChannelRed(t10) * w10 + ChannelRed(t11) * w11) >> 8;
    uint32_t g = (ChannelGreen(t00) * w00 + ChannelGreen(t01) * w01 + ChannelGreen(t10) * w10 +
                  ChannelGreen(t11) * w11) >> 8;
    uint32_t b = (ChannelBlue(t00) * w00 + ChannelBlue(t01) * w01 + ChannelBlue(t10) * w10 + ChannelBlue(t11) * w11) >>
                 8;
    return (w00 + w01 + w10 + w11) << 24 | r << 16 | g << 8 | b;
#endif
}

// The filter at (u, v) in 16.16 texels; texel centres lie at half texels.
inline uint32_t FetchTexelBilinear(const SWTexture& texture, int32_t u, int32_t v)
{
    return FetchTexelBilinearShifted(texture, static_cast<int32_t>(static_cast<uint32_t>(u) - 0x8000u),
                                     static_cast<int32_t>(static_cast<uint32_t>(v) - 0x8000u));
}

// --- blends of a weighted source S with alpha sa over a destination pixel --

// 2^32 / d rounded up, for d = 1 ... 256. (n * m) >> 32 equals n / d for
// every n below 2^24 (the error n * (m * d - 2^32) stays below 2^32), and is
// never below it for larger n, where the quotient exceeds 255 either way.
struct BlendReciprocals {
    uint64_t m[257];
    constexpr BlendReciprocals() : m{}
    {
        for (uint64_t d = 1; d <= 256; ++d)
            m[d] = ((uint64_t{1} << 32) + d - 1) / d;
    }
};
inline constexpr BlendReciprocals kBlendReciprocals{};

// Over a destination with its own alpha. A quotient above 255 (possible
// only when a source channel exceeds (255 * sa) >> 8 over a transparent
// destination) is held at 255. With sa = 0 over alpha 0 nothing covers the
// pixel at all and there is nothing to divide by: the pixel stays as it is.
inline uint32_t Blend8888(uint32_t d, const Rgb& s, uint32_t sa)
{
    uint32_t da = d >> 24;
    uint32_t q = 256 - sa;
    uint32_t outA = 256 - (((256 - da) * q) >> 8);
    if (outA == 0)
        return d;
    // The three divisions by outA, as one multiplication each.
    uint64_t reciprocal = kBlendReciprocals.m[outA];
    auto channel = [&](uint32_t dc, uint32_t sc) {
        uint32_t weighted = (dc * da) >> 8;
        uint64_t out = (static_cast<uint64_t>(sc * 256 + weighted * q) * reciprocal) >> 32;
        return out > 255 ? 255u : static_cast<uint32_t>(out);
    };
    uint32_t r = channel(ChannelRed(d), s.r);
    uint32_t g = channel(ChannelGreen(d), s.g);
    uint32_t b = channel(ChannelBlue(d), s.b);
    return (outA - 1) << 24 | r << 16 | g << 8 | b;
}

#if defined(__SSE2__)
namespace Lanes {

// Blend8888 with the source in lanes 0 ... 2 (each 0 ... 255) and sa below
// 256. The dividend n is below 2^17 and the divisor d at most 256, both
// exact as floats; the float quotient is off n / d by at most n / d * 2^-24,
// less than the 1 / d that a quotient short of a whole number stays short
// of it, so truncating it gives the integer quotient, the same bits as the
// reciprocal multiplication. The saturating packs hold it at 255.
inline uint32_t Blend8888(uint32_t d, __m128i source, uint32_t sa)
{
    uint32_t da = d >> 24;
    uint32_t q = 256 - sa;
    uint32_t outA = 256 - (((256 - da) * q) >> 8);
    if (outA == 0)
        return d;
    __m128i dest = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), _mm_setzero_si128());
    __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(dest, _mm_set1_epi16(static_cast<short>(da))), 8);
    // s * 256 + weighted * q, one 32-bit lane per channel.
    __m128i n = _mm_madd_epi16(_mm_unpacklo_epi16(source, weighted), _mm_set1_epi32(static_cast<int>(256 | q << 16)));
    // Over an opaque destination (and a source that is not wholly
    // transparent) the divisor is 256.
    __m128i quotient = outA == 256 ? _mm_srli_epi32(n, 8)
                                   : _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n), _mm_set1_ps(static_cast<float>(outA))));
    quotient = _mm_packs_epi32(quotient, quotient);
    return (outA - 1) << 24 | (Word(quotient) & 0xFFFFFF);
}

// Two neighbouring pixels of a span, source lanes 0 ... 2 and 4 ... 6 (each
// 0 ... 255). Each pixel is left as it is (keep), written opaque (sa of
// 240 and more) or blended with sa; false, with nothing written, when a
// blended one would divide by less than 256, which Blend8888 then does.
// Dividing by 256, the quotient (s * 256 + weighted * q) >> 8 is s plus the
// high byte of weighted * q, a product below 2^16: the same bits on 16-bit
// lanes. An opaque pixel is the same sum with q = 0.
inline bool BlendPair8888(uint32_t* dst, __m128i source, bool keep0, uint32_t sa0, bool keep1, uint32_t sa1)
{
    uint64_t d;
    std::memcpy(&d, dst, sizeof d);
    auto factor = [](bool keep, uint32_t sa, uint32_t pixel, uint32_t& q) {
        if (keep || sa >= 240) {
            q = 0;
            return true;
        }
        q = 256 - sa;
        return (((256 - (pixel >> 24)) * q) >> 8) == 0;
    };
    uint32_t q0;
    uint32_t q1;
    if (!factor(keep0, sa0, static_cast<uint32_t>(d), q0) || !factor(keep1, sa1, static_cast<uint32_t>(d >> 32), q1))
        return false;
    __m128i dest = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&d)), _mm_setzero_si128());
    __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dest, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(dest, da), 8);
    __m128i q = _mm_shufflelo_epi16(_mm_cvtsi32_si128(static_cast<int>(q0 | q1 << 16)), _MM_SHUFFLE(1, 1, 0, 0));
    q = _mm_unpacklo_epi16(q, q);
    __m128i quotient = _mm_add_epi16(source, _mm_srli_epi16(_mm_mullo_epi16(weighted, q), 8));
    uint64_t out;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), _mm_packus_epi16(quotient, quotient));
    out |= 0xFF000000FF000000u;
    uint64_t kept = (keep0 ? 0xFFFFFFFFu : 0u) | (keep1 ? 0xFFFFFFFF00000000u : 0u);
    out = (out & ~kept) | (d & kept);
    std::memcpy(dst, &out, sizeof out);
    return true;
}

} // namespace Lanes
#endif

// Over a destination without alpha: the destination weighs 255 - sa; the
// alpha byte is written 255.
inline uint32_t Blend888(uint32_t d, const Rgb& s, uint32_t sa)
{
    uint32_t k = 255 - sa;
    Rgb out{s.r + ((ChannelRed(d) * k) >> 8), s.g + ((ChannelGreen(d) * k) >> 8), s.b + ((ChannelBlue(d) * k) >> 8)};
    return 0xFF000000u | PackRgb(out);
}

// 16-bit pixels are scaled field by field in place, never widened.
inline uint16_t Blend565(uint16_t d, const Rgb& s, uint32_t sa)
{
    uint32_t k = (255 - sa) >> 3;
    uint32_t r = ((static_cast<uint32_t>(d >> 11) & 0x1F) * k) >> 5;
    uint32_t g = ((static_cast<uint32_t>(d >> 5) & 0x3F) * k) >> 5;
    uint32_t b = ((static_cast<uint32_t>(d) & 0x1F) * k) >> 5;
    return static_cast<uint16_t>(Pack565(PackRgb(s)) + (r << 11 | g << 5 | b));
}

inline uint16_t Blend555(uint16_t d, const Rgb& s, uint32_t sa)
{
    uint32_t k = (255 - sa) >> 3;
    uint32_t r = ((static_cast<uint32_t>(d >> 10) & 0x1F) * k) >> 5;
    uint32_t g = ((static_cast<uint32_t>(d >> 5) & 0x1F) * k) >> 5;
    uint32_t b = ((static_cast<uint32_t>(d) & 0x1F) * k) >> 5;
    return static_cast<uint16_t>((Pack555(PackRgb(s)) + (r << 10 | g << 5 | b)) & 0x7FFF);
}

} // namespace Zest
