// The fast paths' rows eight pixels at a time: the one file built for AVX2,
// run only where the processor has it (WideRowsOn). Each row computes the
// integers of the four-pixel row of the same kind in
// Device3DSoftwareLanes.h by the same forms on twice the lanes, and leaves
// a last run of four to that row; the tests compare the two, and the
// general path, on seeded random draws.
//
// Nothing of this file may run on a processor without AVX2, and nothing of
// it may stand in for code of the other files at link time: it uses no
// library templates and keeps its helpers internal, so the only symbols it
// gives are the rows themselves.
#include "platform/device3d/Device3DSoftwareLanes.h"

#if defined(__AVX2__) && defined(CATGAME_AVX2_ROWS)
#include <immintrin.h>

namespace plat::swdev {

namespace {

// Eight pixels travel in two registers of 16-bit lanes, pixels 0, 1, 4, 5
// in the first and 2, 3, 6, 7 in the second: the order in which 8-bit
// lanes widen and narrow inside the two 128-bit halves.

// MulLanes and LerpLanes on sixteen lanes.
inline __m256i MulLanes8(__m256i a, __m256i b)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

inline __m256i LerpLanes8(__m256i a, __m256i b, __m256i f)
{
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    const __m256i t = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, inv), _mm256_mullo_epi16(b, f)),
                                       _mm256_set1_epi16(128));
    return _mm256_srli_epi16(t, 8);
}

// The diffuse colour of a row, as TintFour takes it. A stepped colour is
// kept for pixels k and k + 4 (16.16 per channel, one pixel per half) and
// moves on by eight steps a run; d is handed back in the four-pixel form.
template <Tint kTint>
struct Tinter {
    __m256i still;
    __m256i d04;
    __m256i dd;
    __m256i dd8;

    Tinter(__m128i still128, __m128i d, __m128i dd128)
    {
        still = _mm256_broadcastsi128_si256(still128);
        // Wrapping 32-bit sums, as the four-pixel rows step them.
        d04 = _mm256_set_m128i(_mm_add_epi32(d, _mm_slli_epi32(dd128, 2)), d);
        dd = _mm256_broadcastsi128_si256(dd128);
        dd8 = _mm256_slli_epi32(dd, 3);
    }

    __m128i Diffuse() const { return _mm256_castsi256_si128(d04); }

    [[gnu::always_inline]] void Apply(__m256i& s0145, __m256i& s2367)
    {
        if constexpr (kTint == Tint::kStill) {
            s0145 = MulLanes8(s0145, still);
            s2367 = MulLanes8(s2367, still);
        } else if constexpr (kTint == Tint::kStepped) {
            const __m256i zero = _mm256_setzero_si256();
            const __m256i max8 = _mm256_set1_epi16(255);
            const __m256i d15 = _mm256_add_epi32(d04, dd);
            const __m256i d26 = _mm256_add_epi32(d15, dd);
            const __m256i d37 = _mm256_add_epi32(d26, dd);
            const __m256i c0145 =
                _mm256_packs_epi32(_mm256_srai_epi32(d04, 16), _mm256_srai_epi32(d15, 16));
            const __m256i c2367 =
                _mm256_packs_epi32(_mm256_srai_epi32(d26, 16), _mm256_srai_epi32(d37, 16));
            s0145 = MulLanes8(s0145, _mm256_min_epi16(_mm256_max_epi16(c0145, zero), max8));
            s2367 = MulLanes8(s2367, _mm256_min_epi16(_mm256_max_epi16(c2367, zero), max8));
            d04 = _mm256_add_epi32(d04, dd8);
        }
    }
};

// StoreFour for eight pixels. Where no pixel has alpha and no bit lies
// outside the channels the target is left unwritten: it keeps its pixels,
// as the blend would give them.
template <FastBlend kBlend, bool kOpaque>
[[gnu::always_inline]] inline void StoreEight(uint32_t* dst, __m256i s0145, __m256i s2367, __m256i keepMask,
                                              bool keepAll)
{
    static_assert(kBlend == FastBlend::kNone || kBlend == FastBlend::kAlpha || kBlend == FastBlend::kAlphaAdd);
    const __m256i zero = _mm256_setzero_si256();
    auto* out = reinterpret_cast<__m256i*>(dst);
    __m256i packed = _mm256_packus_epi16(s0145, s2367);
    if constexpr (kBlend != FastBlend::kNone && !kOpaque) {
        const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const __m256i alphas = _mm256_and_si256(packed, alphaMask);
        if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, zero))) == 0xFFFFFFFFu) {
            if (!keepAll)
                _mm256_storeu_si256(out, _mm256_and_si256(_mm256_loadu_si256(out), keepMask));
            return;
        }
        const bool full =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, alphaMask))) == 0xFFFFFFFFu;
        if (kBlend == FastBlend::kAlphaAdd || !full) {
            const __m256i max8 = _mm256_set1_epi16(255);
            const __m256i back = _mm256_loadu_si256(out);
            __m256i halves[2] = {s0145, s2367};
            const __m256i backs[2] = {_mm256_unpacklo_epi8(back, zero), _mm256_unpackhi_epi8(back, zero)};
            for (int h = 0; h < 2; ++h) {
                const __m256i src = halves[h];
                const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
                if constexpr (kBlend == FastBlend::kAlphaAdd) {
                    halves[h] = _mm256_add_epi16(MulLanes8(src, alpha), backs[h]);
                } else {
                    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(src, alpha),
                                                   _mm256_mullo_epi16(backs[h], _mm256_sub_epi16(max8, alpha)));
                    sum = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
                    halves[h] = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(sum, 8)), 8);
                }
            }
            packed = _mm256_packus_epi16(halves[0], halves[1]);
        }
    }
    _mm256_storeu_si256(out, _mm256_and_si256(packed, keepMask));
}

} // namespace

template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t StretchOctets(uint32_t* dst, int32_t count, const uint64_t* columns, int32_t firstColumn, int32_t u,
                      int32_t du, __m128i still, __m128i& d, __m128i dd, uint32_t keep)
{
    const __m256i keepMask = _mm256_set1_epi32(static_cast<int>(keep));
    const bool keepAll = keep == 0xFFFFFFFFu;
    const __m256i low8 = _mm256_set1_epi32(0xFF);
    Tinter<kTint> tint(still, d, dd);
    __m256i u8 = _mm256_setr_epi32(u, Ahead(u, du, 1), Ahead(u, du, 2), Ahead(u, du, 3), Ahead(u, du, 4),
                                   Ahead(u, du, 5), Ahead(u, du, 6), Ahead(u, du, 7));
    const __m256i du8 = _mm256_set1_epi32(Ahead(0, du, 8));
    // Each pixel's two columns; those of pixels k and k + 4 in one register.
    auto columnsOf = [&](int32_t at, int32_t at4) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + ((at >> 16) - firstColumn)));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + ((at4 >> 16) - firstColumn)));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    };
    int32_t i = 0;
    // A texture shown at twice its size or at its own (at a fraction of a
    // texel) reads its columns in order, so whole registers of them are
    // loaded and laid out for the pixels, and the weights repeat along the
    // row: the same integers as the general loop below, in fewer steps.
    auto finish = [&](__m256i s0145, __m256i s2367) [[gnu::always_inline]] {
        tint.Apply(s0145, s2367);
        StoreEight<kBlend, kOpaque>(dst + i, s0145, s2367, keepMask, keepAll);
    };
    auto load = [](const uint64_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); };
    if (du == 0x8000 || du == 0x10000) {
        const uint64_t* at = columns + ((u >> 16) - firstColumn);
        const auto fe = static_cast<int16_t>((u >> 8) & 0xFF);
        const auto fo = static_cast<int16_t>((Ahead(u, du, 1) >> 8) & 0xFF);
        // Pixels 0, 1, 4, 5 and 2, 3, 6, 7 have the same weights.
        const __m256i f = _mm256_setr_epi16(fe, fe, fe, fe, fo, fo, fo, fo, fe, fe, fe, fe, fo, fo, fo, fo);
        if (du == 0x10000) {
            // Pixel k between columns k and k + 1.
            for (; i + 8 <= count; i += 8, at += 8) {
                const __m256i x = load(at), x4 = load(at + 4), y = load(at + 1), y4 = load(at + 5);
                finish(LerpLanes8(_mm256_permute2x128_si256(x, x4, 0x20), _mm256_permute2x128_si256(y, y4, 0x20), f),
                       LerpLanes8(_mm256_permute2x128_si256(x, x4, 0x31), _mm256_permute2x128_si256(y, y4, 0x31), f));
            }
        } else if ((u & 0x8000) == 0) {
            // Pixels 2m and 2m + 1 between columns m and m + 1.
            for (; i + 8 <= count; i += 8, at += 4) {
                const __m256i x = load(at), y = load(at + 1);
                const __m256i odd = _mm256_permute4x64_epi64(x, 0xF5);  // c1 c1 c3 c3
                finish(LerpLanes8(_mm256_permute4x64_epi64(x, 0xA0), odd, f),
                       LerpLanes8(odd, _mm256_permute4x64_epi64(y, 0xF5), f));
            }
        } else {
            // Pixels 2m - 1 and 2m between columns m and m + 1.
            for (; i + 8 <= count; i += 8, at += 4) {
                const __m256i y = load(at + 1);
                finish(LerpLanes8(load(at), y, f), LerpLanes8(y, load(at + 2), f));
            }
        }
        u = Ahead(u, du, i);
    }
    for (; i + 8 <= count; i += 8) {
        const __m256i c04 = columnsOf(u, Ahead(u, du, 4));
        const __m256i c15 = columnsOf(Ahead(u, du, 1), Ahead(u, du, 5));
        const __m256i c26 = columnsOf(Ahead(u, du, 2), Ahead(u, du, 6));
        const __m256i c37 = columnsOf(Ahead(u, du, 3), Ahead(u, du, 7));
        u = Ahead(u, du, 8);
        // The eight horizontal weights, each over its pixel's four lanes.
        __m256i f = _mm256_and_si256(_mm256_srli_epi32(u8, 8), low8);
        u8 = _mm256_add_epi32(u8, du8);
        f = _mm256_packs_epi32(f, f);
        f = _mm256_unpacklo_epi16(f, f);
        __m256i s0145 = LerpLanes8(_mm256_unpacklo_epi64(c04, c15), _mm256_unpackhi_epi64(c04, c15),
                                   _mm256_unpacklo_epi32(f, f));
        __m256i s2367 = LerpLanes8(_mm256_unpacklo_epi64(c26, c37), _mm256_unpackhi_epi64(c26, c37),
                                   _mm256_unpackhi_epi32(f, f));
        tint.Apply(s0145, s2367);
        StoreEight<kBlend, kOpaque>(dst + i, s0145, s2367, keepMask, keepAll);
    }
    d = tint.Diffuse();
    return i + StretchQuads<kBlend, kOpaque, kTint>(dst + i, count - i, columns, firstColumn, u, du, still, d, dd,
                                                    keep);
}

template <FastBlend kBlend, bool kOpaque, Tint kTint, bool kBilinear, bool kWrap>
int32_t SampledOctets(uint32_t* dst, int32_t count, const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl,
                      int32_t u, int32_t v, int32_t du, int32_t dv, __m128i still, __m128i& d, __m128i dd,
                      uint32_t keep)
{
    const __m256i keepMask = _mm256_set1_epi32(static_cast<int>(keep));
    const bool keepAll = keep == 0xFFFFFFFFu;
    Tinter<kTint> tint(still, d, dd);
    auto two = [&](int32_t k) {
        return SampleTwo<kBilinear, kWrap>(texels, pitch, wl, hl, Ahead(u, du, k), Ahead(v, dv, k), Ahead(u, du, k + 1),
                                           Ahead(v, dv, k + 1));
    };
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s0145 = _mm256_set_m128i(two(4), two(0));
        __m256i s2367 = _mm256_set_m128i(two(6), two(2));
        u = Ahead(u, du, 8);
        v = Ahead(v, dv, 8);
        tint.Apply(s0145, s2367);
        StoreEight<kBlend, kOpaque>(dst + i, s0145, s2367, keepMask, keepAll);
    }
    d = tint.Diffuse();
    return i + SampledQuads<kBlend, kOpaque, kTint, kBilinear, kWrap>(dst + i, count - i, texels, pitch, wl, hl, u, v,
                                                                      du, dv, still, d, dd, keep);
}

template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t UntexturedOctets(uint32_t* dst, int32_t count, __m128i still, __m128i& d, __m128i dd, uint32_t keep)
{
    // One colour replacing the target is a store of a value made once,
    // which four-pixel stores do as fast.
    if constexpr (kTint != Tint::kStepped && (kBlend == FastBlend::kNone || kOpaque))
        return UntexturedQuads<kBlend, kOpaque, kTint>(dst, count, still, d, dd, keep);
    const __m256i keepMask = _mm256_set1_epi32(static_cast<int>(keep));
    const bool keepAll = keep == 0xFFFFFFFFu;
    const __m256i white = _mm256_set1_epi16(255);
    Tinter<kTint> tint(still, d, dd);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s0145 = white;
        __m256i s2367 = white;
        tint.Apply(s0145, s2367);
        StoreEight<kBlend, kOpaque>(dst + i, s0145, s2367, keepMask, keepAll);
    }
    d = tint.Diffuse();
    return i + UntexturedQuads<kBlend, kOpaque, kTint>(dst + i, count - i, still, d, dd, keep);
}

template <FastBlend kBlend, bool kOpaque, Tint kTint>
int32_t CopyOctets(uint32_t* dst, int32_t count, const uint32_t* texels, __m128i still, __m128i& d, __m128i dd,
                   uint32_t keep)
{
    const __m256i keepMask = _mm256_set1_epi32(static_cast<int>(keep));
    const bool keepAll = keep == 0xFFFFFFFFu;
    const __m256i zero = _mm256_setzero_si256();
    Tinter<kTint> tint(still, d, dd);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        __m256i s0145 = _mm256_unpacklo_epi8(eight, zero);
        __m256i s2367 = _mm256_unpackhi_epi8(eight, zero);
        tint.Apply(s0145, s2367);
        StoreEight<kBlend, kOpaque>(dst + i, s0145, s2367, keepMask, keepAll);
    }
    d = tint.Diffuse();
    return i + CopyQuads<kBlend, kOpaque, kTint>(dst + i, count - i, texels + i, still, d, dd, keep);
}

template <bool kWrap>
void MakeColumnsWide(uint64_t* out, const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t v,
                     int32_t first, int32_t n)
{
    const __m256i fy = _mm256_set1_epi16(static_cast<short>((v >> 8) & 0xFF));
    const __m256i zero = _mm256_setzero_si256();
    MakeColumns<kWrap>(out, texels, pitch, wl, hl, v, first, n,
                       [&](const uint32_t* top, const uint32_t* bottom, uint64_t* to) [[gnu::always_inline]] {
                           // With the middle quarters swapped each half widens
                           // to four neighbouring columns in order.
                           const __m256i t = _mm256_permute4x64_epi64(
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top)), 0xD8);
                           const __m256i b = _mm256_permute4x64_epi64(
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom)), 0xD8);
                           _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                                               LerpLanes8(_mm256_unpacklo_epi8(t, zero),
                                                          _mm256_unpacklo_epi8(b, zero), fy));
                           _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4),
                                               LerpLanes8(_mm256_unpackhi_epi8(t, zero),
                                                          _mm256_unpackhi_epi8(b, zero), fy));
                           return true;
                       });
}

// Every row the spans pick.
#define CATGAME_ROWS(B, O, T)                                                                                         \
    template int32_t StretchOctets<B, O, T>(uint32_t*, int32_t, const uint64_t*, int32_t, int32_t, int32_t, __m128i,  \
                                            __m128i&, __m128i, uint32_t);                                             \
    template int32_t UntexturedOctets<B, O, T>(uint32_t*, int32_t, __m128i, __m128i&, __m128i, uint32_t);             \
    template int32_t CopyOctets<B, O, T>(uint32_t*, int32_t, const uint32_t*, __m128i, __m128i&, __m128i, uint32_t);  \
    CATGAME_SAMPLED_ROWS(B, O, T, false, false)                                                                       \
    CATGAME_SAMPLED_ROWS(B, O, T, false, true)                                                                        \
    CATGAME_SAMPLED_ROWS(B, O, T, true, false)                                                                        \
    CATGAME_SAMPLED_ROWS(B, O, T, true, true)
#define CATGAME_SAMPLED_ROWS(B, O, T, F, W)                                                                           \
    template int32_t SampledOctets<B, O, T, F, W>(uint32_t*, int32_t, const uint32_t*, int32_t, int32_t, int32_t,    \
                                                  int32_t, int32_t, int32_t, int32_t, __m128i, __m128i&, __m128i,     \
                                                  uint32_t);
#define CATGAME_ROWS_OF_BLEND(B)                                                                                      \
    CATGAME_ROWS(B, false, Tint::kWhite)                                                                              \
    CATGAME_ROWS(B, false, Tint::kStill)                                                                              \
    CATGAME_ROWS(B, false, Tint::kStepped)                                                                            \
    CATGAME_ROWS(B, true, Tint::kWhite)                                                                               \
    CATGAME_ROWS(B, true, Tint::kStill)                                                                               \
    CATGAME_ROWS(B, true, Tint::kStepped)

CATGAME_ROWS_OF_BLEND(FastBlend::kNone)
CATGAME_ROWS_OF_BLEND(FastBlend::kAlpha)
CATGAME_ROWS_OF_BLEND(FastBlend::kAlphaAdd)

template void MakeColumnsWide<false>(uint64_t*, const uint32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void MakeColumnsWide<true>(uint64_t*, const uint32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

#undef CATGAME_ROWS_OF_BLEND
#undef CATGAME_SAMPLED_ROWS
#undef CATGAME_ROWS

} // namespace plat::swdev

#endif
