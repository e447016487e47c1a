#pragma once
// The lane arithmetic of the software 3-D device's fast spans and their
// four-pixel rows, shared by the SSE2 loops (Device3DSoftwareFast.cpp) and
// the eight-pixel AVX2 rows (Device3DSoftwareWide.cpp, the one file built
// for AVX2), so that both compute the same integers by the same forms.
//
// Everything defined here has internal linkage on purpose: each file keeps
// its own copy, compiled for its own instruction set. An inline function
// with external linkage would be one symbol, and the linker could hand the
// SSE2 loops the copy built for AVX2, which faults on a processor without it.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::swdev {

// The frame-buffer blends the fast spans know.
enum class FastBlend { kNone, kAlpha, kAlphaAdd, kAdd, kMultiply };

// How the four- and eight-pixel runs take the diffuse colour: white (the
// texels as they are), one colour for the run, or a colour stepped per pixel.
enum class Tint { kWhite, kStill, kStepped };

#if defined(__SSE2__)

#if defined(CATGAME_AVX2_ROWS)
// Whether the spans run their rows eight pixels at a time: the processor
// (and the system) runs AVX2, and the tests have not asked for the four-pixel
// rows. Settled once; the switch is read per span.
bool WideRowsOn();

// The eight-pixel rows (Device3DSoftwareWide.cpp), each the same contract
// and the same pixels as the four-pixel row of the same name below: they
// return the pixels done, a multiple of four, and step d as those do. Only
// called while WideRowsOn().
template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t StretchOctets(uint32_t* dst, int32_t count, const uint64_t* columns, int32_t firstColumn, int32_t u,
                      int32_t du, __m128i still, __m128i& d, __m128i dd, uint32_t keep);
template <FastBlend kBlend, bool kOpaque, Tint kTint, bool kBilinear, bool kWrap>
int32_t SampledOctets(uint32_t* dst, int32_t count, const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl,
                      int32_t u, int32_t v, int32_t du, int32_t dv, __m128i still, __m128i& d, __m128i dd,
                      uint32_t keep);
template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t UntexturedOctets(uint32_t* dst, int32_t count, __m128i still, __m128i& d, __m128i dd, uint32_t keep);
template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t CopyOctets(uint32_t* dst, int32_t count, const uint32_t* texels, __m128i still, __m128i& d, __m128i dd,
                   uint32_t keep);
// The blended columns as MakeColumns below writes them, eight at a time.
template <bool kWrap>
void MakeColumnsWide(uint64_t* out, const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t v,
                     int32_t first, int32_t n);
#endif

namespace {

// The texel coordinate k pixels along from u, in 16.16 fixed point. The
// coordinates a span's pixels read lie within the texture's range, but the
// step of a sliver across many texels can come near 2^31, so the
// coordinates past a span's end, which no pixel reads, can leave 32 bits:
// they wrap as unsigned numbers do, and those read stay exact.
[[gnu::always_inline]] inline int32_t Ahead(int32_t u, int32_t du, int32_t k)
{
    return static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(du) * static_cast<uint32_t>(k));
}

// a * b / 255 rounded, per 16-bit lane of 8-bit values: the exact shift form
// of (x + 127) / 255 for x up to 255 * 255.
inline __m128i MulLanes(__m128i a, __m128i b)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i LerpLanes(__m128i a, __m128i b, __m128i f)
{
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), f);
    __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, inv), _mm_mullo_epi16(b, f)), _mm_set1_epi16(128));
    return _mm_srli_epi16(t, 8);
}

inline __m128i Widen2(uint32_t p0, uint32_t p1)
{
    __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p0)), _mm_cvtsi32_si128(static_cast<int>(p1)));
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// Each weight spread over the four channel lanes of its pixel.
inline __m128i Weights2(int32_t f0, int32_t f1)
{
    __m128i w = _mm_cvtsi32_si128(f0 | (f1 << 16));
    w = _mm_unpacklo_epi16(w, w);
    return _mm_unpacklo_epi32(w, w);
}

template <bool kWrap>
inline int32_t Index(int32_t i, int32_t limit)
{
    if constexpr (kWrap)
        return i & limit;  // limit is size - 1 of a power-of-two size
    else
        return i < 0 ? 0 : (i > limit ? limit : i);
}

// The two texels at columns i and i + 1 of a row, 16 bits per channel.
template <bool kWrap>
[[gnu::always_inline]] inline __m128i TexelPair(const uint32_t* row, int32_t i, int32_t wl)
{
    if (i >= 0 && i < wl)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), _mm_setzero_si128());
    return Widen2(row[Index<kWrap>(i, wl)], row[Index<kWrap>(i + 1, wl)]);
}

// The bilinear blend for one pixel: left and right columns blended down by
// the vertical weight, in the low and high half.
template <bool kWrap>
[[gnu::always_inline]] inline __m128i ColumnPair(const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t u, int32_t v)
{
    int32_t i = u >> 16;
    int32_t j = v >> 16;
    const uint32_t* r0 = texels + static_cast<ptrdiff_t>(Index<kWrap>(j, hl)) * pitch;
    const uint32_t* r1 = texels + static_cast<ptrdiff_t>(Index<kWrap>(j + 1, hl)) * pitch;
    int32_t fy = (v >> 8) & 0xFF;
    return LerpLanes(TexelPair<kWrap>(r0, i, wl), TexelPair<kWrap>(r1, i, wl), Weights2(fy, fy));
}

// Two pixels from a row of blended columns (first: the texel index of
// columns[0]): each pixel's two neighbouring columns blended across by its
// horizontal weight, one pixel in each half.
[[gnu::always_inline]] inline __m128i FromColumns(const uint64_t* columns, int32_t first, int32_t ua, int32_t ub)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + ((ua >> 16) - first)));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + ((ub >> 16) - first)));
    return LerpLanes(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), Weights2((ua >> 8) & 0xFF, (ub >> 8) & 0xFF));
}

// The texel (point sampling) or the bilinear blend of four texels at (u, v)
// for one pixel in the low half, a second pixel in the high half, 16 bits per
// channel. Bilinear blends down the columns first, then across.
template <bool kBilinear, bool kWrap>
[[gnu::always_inline]] inline __m128i SampleTwo(const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t u0, int32_t v0,
                         int32_t u1, int32_t v1)
{
    if constexpr (kBilinear) {
        __m128i a = ColumnPair<kWrap>(texels, pitch, wl, hl, u0, v0);
        __m128i b = ColumnPair<kWrap>(texels, pitch, wl, hl, u1, v1);
        return LerpLanes(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                         Weights2((u0 >> 8) & 0xFF, (u1 >> 8) & 0xFF));
    } else {
        return Widen2(texels[static_cast<ptrdiff_t>(Index<kWrap>(v0 >> 16, hl)) * pitch + Index<kWrap>(u0 >> 16, wl)],
                      texels[static_cast<ptrdiff_t>(Index<kWrap>(v1 >> 16, hl)) * pitch + Index<kWrap>(u1 >> 16, wl)]);
    }
}

// Writes the columns first .. first + n - 1 (texel indices before
// addressing) of the texel rows at v blended by v's weight, one column per
// 8 bytes of out. Where eight neighbouring columns of both rows lie inside
// the texture, eight(top, bottom, out) may blend them at once (returning
// false to leave them to the four-column steps).
template <bool kWrap, class Eight>
[[gnu::always_inline]] inline void MakeColumns(uint64_t* out, const uint32_t* texels, int32_t pitch, int32_t wl,
                                               int32_t hl, int32_t v, int32_t first, int32_t n, Eight eight)
{
    const uint32_t* r0 = texels + static_cast<ptrdiff_t>(Index<kWrap>(v >> 16, hl)) * pitch;
    const uint32_t* r1 = texels + static_cast<ptrdiff_t>(Index<kWrap>((v >> 16) + 1, hl)) * pitch;
    const __m128i fy = Weights2((v >> 8) & 0xFF, (v >> 8) & 0xFF);
    const __m128i zero = _mm_setzero_si128();
    auto one = [&](int32_t k) {
        int32_t c = Index<kWrap>(first + k, wl);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k),
                         LerpLanes(Widen2(r0[c], r0[c]), Widen2(r1[c], r1[c]), fy));
    };
    int32_t k = 0;
    // Columns left of the texture, then neighbouring texels per load while
    // they lie inside, then whatever addressing the rest needs.
    for (; k < n && first + k < 0; ++k)
        one(k);
    for (; k + 8 <= n && first + k + 7 <= wl && eight(r0 + first + k, r1 + first + k, out + k); k += 8) {
    }
    for (; k + 4 <= n && first + k + 3 <= wl; k += 4) {
        __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + first + k));
        __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + first + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         LerpLanes(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), fy));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 2),
                         LerpLanes(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), fy));
    }
    for (; k + 2 <= n && first + k + 1 <= wl; k += 2) {
        __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + first + k)), zero);
        __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + first + k)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), LerpLanes(top, bottom, fy));
    }
    for (; k < n; ++k)
        one(k);
}

// Four source pixels (two in each half, 16 bits per channel) blended into
// four pixels of a 32-bit target and stored. With kOpaque the source alpha
// is known to be 255 (a texture without alpha, a diffuse alpha of 255), so
// the alpha blend is the source and the target is never read.
template <FastBlend kBlend, bool kOpaque>
[[gnu::always_inline]] inline void StoreFour(uint32_t* dst, __m128i s01, __m128i s23, __m128i keepMask)
{
    static_assert(kBlend == FastBlend::kNone || kBlend == FastBlend::kAlpha || kBlend == FastBlend::kAlphaAdd);
    const __m128i zero = _mm_setzero_si128();
    auto* out = reinterpret_cast<__m128i*>(dst);
    __m128i packed = _mm_packus_epi16(s01, s23);
    if constexpr (kBlend != FastBlend::kNone && !kOpaque) {
        const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        const __m128i alphas = _mm_and_si128(packed, alphaMask);
        // No alpha anywhere: the target keeps its colours exactly (bits
        // outside the channels are cleared, as every written pixel has them).
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xFFFF) {
            _mm_storeu_si128(out, _mm_and_si128(_mm_loadu_si128(out), keepMask));
            return;
        }
        // Full alpha everywhere: the alpha blend is the source exactly.
        const bool full = _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xFFFF;
        if (kBlend == FastBlend::kAlphaAdd || !full) {
            const __m128i max8 = _mm_set1_epi16(255);
            const __m128i back = _mm_loadu_si128(out);
            __m128i halves[2] = {s01, s23};
            const __m128i backs[2] = {_mm_unpacklo_epi8(back, zero), _mm_unpackhi_epi8(back, zero)};
            for (int h = 0; h < 2; ++h) {
                const __m128i src = halves[h];
                const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
                if constexpr (kBlend == FastBlend::kAlphaAdd) {
                    halves[h] = _mm_add_epi16(MulLanes(src, alpha), backs[h]);
                } else {
                    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(src, alpha),
                                                _mm_mullo_epi16(backs[h], _mm_sub_epi16(max8, alpha)));
                    sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
                    halves[h] = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
                }
            }
            packed = _mm_packus_epi16(halves[0], halves[1]);
        }
    }
    _mm_storeu_si128(out, _mm_and_si128(packed, keepMask));
}

// The texels of four pixels times the diffuse colour. A stepped colour d
// (16.16 per channel) moves on by four steps of dd.
template <Tint kTint>
[[gnu::always_inline]] inline void TintFour(__m128i& s01, __m128i& s23, __m128i still, __m128i& d, __m128i dd)
{
    if constexpr (kTint == Tint::kStill) {
        s01 = MulLanes(s01, still);
        s23 = MulLanes(s23, still);
    } else if constexpr (kTint == Tint::kStepped) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i max8 = _mm_set1_epi16(255);
        __m128i d0 = _mm_srai_epi32(d, 16);
        d = _mm_add_epi32(d, dd);
        __m128i d1 = _mm_srai_epi32(d, 16);
        d = _mm_add_epi32(d, dd);
        __m128i d2 = _mm_srai_epi32(d, 16);
        d = _mm_add_epi32(d, dd);
        __m128i d3 = _mm_srai_epi32(d, 16);
        d = _mm_add_epi32(d, dd);
        s01 = MulLanes(s01, _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(d0, d1), zero), max8));
        s23 = MulLanes(s23, _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(d2, d3), zero), max8));
    }
}

// Four pixels at a time along a row of blended columns (a texture at no
// more than kColumnsPerPixel texels a pixel across, v fixed: the stretched
// backdrops): the horizontal blends of four pixels, the diffuse colour, the
// blend and one store. Returns the pixels done, a multiple of four; the
// caller's pair loop does the rest.
template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t StretchQuads(uint32_t* dst, int32_t count, const uint64_t* columns, int32_t firstColumn, int32_t u, int32_t du,
                     __m128i still, __m128i& d, __m128i dd, uint32_t keep)
{
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(keep));
    const __m128i low8 = _mm_set1_epi32(0xFF);
    __m128i u4 = _mm_setr_epi32(u, Ahead(u, du, 1), Ahead(u, du, 2), Ahead(u, du, 3));
    const __m128i du4 = _mm_set1_epi32(Ahead(0, du, 4));
    auto column = [&](int32_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + ((at >> 16) - firstColumn)));
    };
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i c0 = column(u);
        const __m128i c1 = column(Ahead(u, du, 1));
        const __m128i c2 = column(Ahead(u, du, 2));
        const __m128i c3 = column(Ahead(u, du, 3));
        u = Ahead(u, du, 4);
        // The four horizontal weights, each over its pixel's four lanes.
        __m128i f = _mm_and_si128(_mm_srli_epi32(u4, 8), low8);
        u4 = _mm_add_epi32(u4, du4);
        f = _mm_packs_epi32(f, f);
        f = _mm_unpacklo_epi16(f, f);
        __m128i s01 = LerpLanes(_mm_unpacklo_epi64(c0, c1), _mm_unpackhi_epi64(c0, c1), _mm_unpacklo_epi32(f, f));
        __m128i s23 = LerpLanes(_mm_unpacklo_epi64(c2, c3), _mm_unpackhi_epi64(c2, c3), _mm_unpackhi_epi32(f, f));
        TintFour<kTint>(s01, s23, still, d, dd);
        StoreFour<kBlend, kOpaque>(dst + i, s01, s23, keepMask);
    }
    return i;
}

// Four pixels at a time of any other row (rotated or sheared images, or v
// moving along the row): each pixel's texels sampled as the pair loop
// does, then the diffuse colour, the blend and one store. Returns the
// pixels done, a multiple of four.
template <FastBlend kBlend, bool kOpaque, Tint kTint, bool kBilinear, bool kWrap>
int32_t SampledQuads(uint32_t* dst, int32_t count, const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl,
                     int32_t u, int32_t v, int32_t du, int32_t dv, __m128i still, __m128i& d, __m128i dd,
                     uint32_t keep)
{
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(keep));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i s01 = SampleTwo<kBilinear, kWrap>(texels, pitch, wl, hl, u, v, Ahead(u, du, 1), Ahead(v, dv, 1));
        __m128i s23 = SampleTwo<kBilinear, kWrap>(texels, pitch, wl, hl, Ahead(u, du, 2), Ahead(v, dv, 2),
                                                  Ahead(u, du, 3), Ahead(v, dv, 3));
        u = Ahead(u, du, 4);
        v = Ahead(v, dv, 4);
        TintFour<kTint>(s01, s23, still, d, dd);
        StoreFour<kBlend, kOpaque>(dst + i, s01, s23, keepMask);
    }
    return i;
}

// Four pixels at a time without a texture: the diffuse colour alone.
template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t UntexturedQuads(uint32_t* dst, int32_t count, __m128i still, __m128i& d, __m128i dd, uint32_t keep)
{
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(keep));
    const __m128i white = _mm_set1_epi16(255);
    int32_t i = 0;
    // One colour that replaces the target (the black behind a level): the
    // four pixels are the same every time, so they are made once.
    if constexpr (kTint != Tint::kStepped && (kBlend == FastBlend::kNone || kOpaque)) {
        __m128i s01 = white;
        __m128i s23 = white;
        TintFour<kTint>(s01, s23, still, d, dd);
        const __m128i four = _mm_and_si128(_mm_packus_epi16(s01, s23), keepMask);
        for (; i + 4 <= count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four);
        return i;
    }
    for (; i + 4 <= count; i += 4) {
        __m128i s01 = white;
        __m128i s23 = white;
        TintFour<kTint>(s01, s23, still, d, dd);
        StoreFour<kBlend, kOpaque>(dst + i, s01, s23, keepMask);
    }
    return i;
}

// Four pixels at a time of texels read in a row, one texel per pixel (an
// unscaled image at whole pixels), while the row lasts: texels from first
// on, at most count. Returns the pixels done, a multiple of four.
template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t CopyQuads(uint32_t* dst, int32_t count, const uint32_t* texels, __m128i still, __m128i& d, __m128i dd,
                  uint32_t keep)
{
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(keep));
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        __m128i s01 = _mm_unpacklo_epi8(four, zero);
        __m128i s23 = _mm_unpackhi_epi8(four, zero);
        TintFour<kTint>(s01, s23, still, d, dd);
        StoreFour<kBlend, kOpaque>(dst + i, s01, s23, keepMask);
    }
    return i;
}

} // namespace

#endif

} // namespace plat::swdev
