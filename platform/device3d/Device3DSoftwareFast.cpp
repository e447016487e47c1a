// The fast paths: span loops for the usual state combinations, each giving
// exactly the pixels of the general path (tests compare them on seeded
// random draws), and their table by what a draw's states ask; the choice
// from the states is in Device3DSoftwareChoice.cpp, the caller never asks
// for one.
//
// Stage 0 modulating its texture by the diffuse colour (the alpha taken from
// the texture or modulated too), point or bilinear sampling with clamped or
// power-of-two wrapped addressing, or wrapped one way and clamped the other
// (span by span the loop of the mode the span's texels need, the general
// path where they need both), no blend or the display's blends (alpha,
// alpha-add, add, multiply), into 32-bit ARGB or 16-bit RGB targets: SSE2
// loops over pixel pairs. A8R8G8B8 textures are read in place; R5G6B5,
// A4R4G4B4 and palette textures through an A8R8G8B8 copy of the rows the
// draws read, kept while the surface's content version stays
// (Device3DSoftwareTexels.cpp). Inside the
// loops: an unscaled image at whole pixels samples as points (zero
// weights), rows along which v stays put (up to two texels a pixel) blend
// each column pair once, and a white diffuse colour skips the product.
// Into 32-bit targets with no blend, the alpha blend or alpha-add, such
// rows (stretched images, and unscaled ones read a texel a pixel) go four
// pixels at a time, eight where the processor has AVX2; with a texture
// without alpha and a diffuse alpha of 255 the alpha blend never reads the
// target. Stage 1 of the water's two-texture draw (its wrapped, filtered
// texture selected or modulated, the alphas multiplied) runs for 32-bit
// targets with the alpha blend, four pixels at a time where both stages
// read rows of columns or texels. Everything else (specular colours, other
// operations and blends, mirrored or non-power-of-two wrapped textures,
// lines and points) stays on the general path.
#include "platform/device3d/Device3DSoftwareFast.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace plat::swdev {

namespace {

#if defined(__SSE2__)

// Columns of one texel row pair blended by a fixed vertical weight, for spans
// along which v stays put: every pixel then only blends two neighbouring
// columns. Holds 16 bits per channel, one column per 8 bytes.
struct ColumnCache {
    std::vector<uint64_t> columns;
};

// One for each stage's texture.
ColumnCache& Columns(int stage)
{
    thread_local ColumnCache caches[kTextureStages];
    return caches[stage];
}

// Writes the blended columns first .. first + n - 1 (texel indices before
// addressing) into the stage's cache; returns the cache.
template <bool kWrap>
const uint64_t* BuildColumns(const uint32_t* texels, int32_t pitch, int32_t wl, int32_t hl, int32_t v, int32_t first,
                             int32_t n, int stage = 0)
{
    std::vector<uint64_t>& columns = Columns(stage).columns;
    if (columns.size() < static_cast<size_t>(n) + 2)
        columns.resize(static_cast<size_t>(n) + 2);
#if defined(CATGAME_AVX2_ROWS)
    if (WideRowsOn()) {
        MakeColumnsWide<kWrap>(columns.data(), texels, pitch, wl, hl, v, first, n);
        return columns.data();
    }
#endif
    MakeColumns<kWrap>(columns.data(), texels, pitch, wl, hl, v, first, n,
                       [](const uint32_t*, const uint32_t*, uint64_t*) { return false; });
    return columns.data();
}

// A 16-bit target pixel as ARGB and back, as the general path reads and
// writes it.
inline uint32_t ToArgb(const Layout& layout, uint32_t pixel)
{
    int32_t c[4];
    layout.Unpack(pixel, c);
    return static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) | (static_cast<uint32_t>(c[2]) << 16) |
           (static_cast<uint32_t>(c[3]) << 24);
}

inline uint32_t FromArgb(const Layout& layout, uint32_t argb)
{
    int32_t c[4] = {static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
                    static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>(argb >> 24)};
    return layout.Pack(c);
}

// The most texels a pixel along a row for which the row's blended columns
// are made first.
constexpr int32_t kColumnsPerPixel = 2;

// The water's two textures four pixels at a time, alpha-blended into a
// 32-bit target: stage 0 read a texel a pixel (kUnscaled) or from its row of
// blended columns, times the diffuse colour; stage 1 from its own columns,
// selected or modulated, its alpha times stage 0's. Returns the pixels done,
// a multiple of four; the pair loop does the rest.
// Stage 1 on two pixels: its texels selected or modulated by stage 0's
// colour, the alphas multiplied.
template <FastStage1 kStage1>
[[gnu::always_inline]] inline __m128i StageOne(__m128i src, __m128i tex1)
{
    const __m128i product = MulLanes(tex1, src);
    if constexpr (kStage1 == FastStage1::kModulate) {
        return product;
    } else {
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        return _mm_or_si128(_mm_and_si128(product, alphaLanes), _mm_andnot_si128(alphaLanes, tex1));
    }
}

template <FastStage1 kStage1, Tint kTint, bool kUnscaled>
int32_t TwoStageQuads(uint32_t* dst, int32_t count, const uint32_t* from, const uint64_t* columns, int32_t firstColumn,
                      int32_t u, int32_t du, const uint64_t* columns1, int32_t firstColumn1, int32_t u1, int32_t du1,
                      __m128i still, __m128i& d, __m128i dd, uint32_t keep)
{
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(keep));
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i s01;
        __m128i s23;
        if constexpr (kUnscaled) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            s01 = _mm_unpacklo_epi8(four, zero);
            s23 = _mm_unpackhi_epi8(four, zero);
        } else {
            s01 = FromColumns(columns, firstColumn, u, Ahead(u, du, 1));
            s23 = FromColumns(columns, firstColumn, Ahead(u, du, 2), Ahead(u, du, 3));
            u = Ahead(u, du, 4);
        }
        TintFour<kTint>(s01, s23, still, d, dd);
        s01 = StageOne<kStage1>(s01, FromColumns(columns1, firstColumn1, u1, Ahead(u1, du1, 1)));
        s23 = StageOne<kStage1>(s23, FromColumns(columns1, firstColumn1, Ahead(u1, du1, 2), Ahead(u1, du1, 3)));
        u1 = Ahead(u1, du1, 4);
        StoreFour<FastBlend::kAlpha, false>(dst + i, s01, s23, keepMask);
    }
    return i;
}

// Stage 0 texture (A8R8G8B8, or white without one) times the diffuse colour,
// blended into a 32-bit ARGB target (wide) or a 16-bit RGB one. The diffuse
// alpha arrives as 255 when the alpha comes from the texture alone
// (a * 255 / 255 is a), so one loop serves both alpha ops.
template <bool kWide, bool kTextured, bool kBilinear, bool kWrap, FastBlend kBlend,
          FastStage1 kStage1 = FastStage1::kOff>
void FastSpan(const DrawState& st, uint8_t* row, int32_t count, const int64_t* start, const int64_t* step,
              uint32_t keep)
{
    auto* dst = reinterpret_cast<uint32_t*>(row);
    const Layout& layout = st.layout;
    const Texture& t = st.tex[0];
    const int32_t wl = t.width - 1;
    const int32_t hl = t.height - 1;
    auto u = static_cast<int32_t>(start[kU0]);
    auto v = static_cast<int32_t>(start[kV0]);
    const auto du = static_cast<int32_t>(step[kU0]);
    const auto dv = static_cast<int32_t>(step[kV0]);
    const uint32_t* texels = reinterpret_cast<const uint32_t*>(t.pixels);
    int32_t pitch = t.pitch / 4;
    if constexpr (kTextured) {
        if (!t.argb32) {
            texels = TexelRows<kWrap>(st, 0, v, Ahead(v, dv, count - 1), kBilinear);
            pitch = t.width;
        }
    }
    __m128i d = _mm_set_epi32(static_cast<int>(start[kDiffA]), static_cast<int>(start[kDiffR]),
                              static_cast<int>(start[kDiffG]), static_cast<int>(start[kDiffB]));
    const __m128i dd = _mm_set_epi32(static_cast<int>(step[kDiffA]), static_cast<int>(step[kDiffR]),
                                     static_cast<int>(step[kDiffG]), static_cast<int>(step[kDiffB]));
    const __m128i zero = _mm_setzero_si128();
    const __m128i max8 = _mm_set1_epi16(255);
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(keep));
    // A diffuse colour that stays white leaves each texel as it is (x times
    // 255 over 255 is x): the usual sprite drawn at full colour.
    // One that stays put along the span is widened once.
    bool white = kTextured;
    bool still = true;
    for (int k = kDiffB; k <= kDiffA; ++k) {
        white = white && step[k] == 0 && (static_cast<int32_t>(start[k]) >> 16) >= 255;
        still = still && step[k] == 0;
    }
    const __m128i stillDiffuse = _mm_min_epi16(
        _mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(d, 16), _mm_srai_epi32(d, 16)), zero), max8);

    // Stage 1's texture and coordinates.
    [[maybe_unused]] const uint32_t* texels1 = nullptr;
    [[maybe_unused]] int32_t pitch1 = 0, wl1 = 0, hl1 = 0, u1 = 0, v1 = 0, du1 = 0, dv1 = 0;
    if constexpr (kStage1 != FastStage1::kOff) {
        const Texture& t1 = st.tex[1];
        u1 = static_cast<int32_t>(start[kU1]);
        v1 = static_cast<int32_t>(start[kV1]);
        du1 = static_cast<int32_t>(step[kU1]);
        dv1 = static_cast<int32_t>(step[kV1]);
        wl1 = t1.width - 1;
        hl1 = t1.height - 1;
        texels1 = reinterpret_cast<const uint32_t*>(t1.pixels);
        pitch1 = t1.pitch / 4;
        if (!t1.argb32) {
            texels1 = TexelRows<true>(st, 1, v1, Ahead(v1, dv1, count - 1), true);
            pitch1 = t1.width;
        }
    }

    // Along a row of the texture the vertical blends of each column are
    // made once and shared by the pixels between them.
    const uint64_t* columns = nullptr;
    int32_t firstColumn = 0;
    if constexpr (kTextured && kBilinear) {
        // Texel centres on pixel centres in whole texel steps (an unscaled
        // image at whole pixels): both weights stay zero, and a blend of
        // weight zero is its first texel, so point sampling gives the same.
        if (dv == 0 && (du & 0xFFFF) == 0 && (u & 0xFF00) == 0 && (v & 0xFF00) == 0) {
            FastSpan<kWide, true, false, kWrap, kBlend, kStage1>(st, row, count, start, step, keep);
            return;
        }
        // Up to kColumnsPerPixel texels a pixel (a stretched image shown
        // smaller) the columns still cost less than blending four texels
        // for every pixel.
        if (dv == 0 && du >= -kColumnsPerPixel * 65536 && du <= kColumnsPerPixel * 65536 && count >= 4) {
            int32_t last = Ahead(u, du, count - 1);
            firstColumn = std::min(u, last) >> 16;
            int32_t n = (std::max(u, last) >> 16) + 2 - firstColumn;
            columns = BuildColumns<kWrap>(texels, pitch, wl, hl, v, firstColumn, n);
        }
    }
    // Stage 1's texture the same way.
    [[maybe_unused]] const uint64_t* columns1 = nullptr;
    [[maybe_unused]] int32_t firstColumn1 = 0;
    if constexpr (kStage1 != FastStage1::kOff) {
        if (dv1 == 0 && du1 >= -kColumnsPerPixel * 65536 && du1 <= kColumnsPerPixel * 65536 && count >= 4) {
            const int32_t last1 = Ahead(u1, du1, count - 1);
            firstColumn1 = std::min(u1, last1) >> 16;
            const int32_t n1 = (std::max(u1, last1) >> 16) + 2 - firstColumn1;
            columns1 = BuildColumns<true>(texels1, pitch1, wl1, hl1, v1, firstColumn1, n1, 1);
        }
    }

    // Pixels go in pairs; an odd last pixel goes alone.
    auto shade = [&](int32_t i, auto pairTag) [[gnu::always_inline]] {
        constexpr bool pair = decltype(pairTag)::value;
        int32_t ua = u, va = v;
        int32_t ub = pair ? Ahead(u, du, 1) : u, vb = pair ? Ahead(v, dv, 1) : v;
        u = Ahead(u, du, 2);
        v = Ahead(v, dv, 2);
        __m128i tex = max8;
        if constexpr (!kTextured) {
        } else if (kBilinear && columns != nullptr) {
            tex = FromColumns(columns, firstColumn, ua, ub);
        } else {
            tex = SampleTwo<kBilinear, kWrap>(texels, pitch, wl, hl, ua, va, ub, vb);
        }
        __m128i src = tex;
        if (white) {
        } else if (still) {
            src = MulLanes(tex, stillDiffuse);
        } else {
            __m128i d0 = _mm_srai_epi32(d, 16);
            d = _mm_add_epi32(d, dd);
            __m128i d1 = _mm_srai_epi32(d, 16);
            d = _mm_add_epi32(d, dd);
            __m128i diffuse = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(d0, d1), zero), max8);
            src = MulLanes(tex, diffuse);
        }
        if constexpr (kStage1 != FastStage1::kOff) {
            const int32_t ua1 = u1, va1 = v1;
            const int32_t ub1 = pair ? Ahead(u1, du1, 1) : u1, vb1 = pair ? Ahead(v1, dv1, 1) : v1;
            u1 = Ahead(u1, du1, 2);
            v1 = Ahead(v1, dv1, 2);
            const __m128i tex1 = columns1 != nullptr
                                     ? FromColumns(columns1, firstColumn1, ua1, ub1)
                                     : SampleTwo<true, true>(texels1, pitch1, wl1, hl1, ua1, va1, ub1, vb1);
            src = StageOne<kStage1>(src, tex1);
        }
        bool opaque = false;
        // The two source alphas.
        [[maybe_unused]] const int alpha0 = _mm_extract_epi16(src, 3);
        [[maybe_unused]] const int alpha1 = _mm_extract_epi16(src, 7);
        if constexpr (kBlend == FastBlend::kAlpha || kBlend == FastBlend::kAlphaAdd) {
            // No alpha: the target keeps its colours exactly (bits outside
            // the channels are cleared, as every written pixel has them).
            if ((alpha0 | alpha1) == 0) {
                if constexpr (kWide) {
                    if (keep != 0xFFFFFFFFu) {
                        dst[i] &= keep;
                        if (pair)
                            dst[i + 1] &= keep;
                    }
                } else {
                    for (int32_t k = i; k < i + (pair ? 2 : 1); ++k) {
                        uint8_t* p = row + static_cast<ptrdiff_t>(k) * 2;
                        layout.Store(p, layout.Load(p) & keep);
                    }
                }
                return;
            }
        }
        if constexpr (kBlend == FastBlend::kAlpha) {
            // Full alpha: the source replaces the target exactly.
            opaque = (alpha0 & alpha1) == 255;
        }

        __m128i out;
        if (kBlend == FastBlend::kNone || opaque) {
            out = src;
        } else {
            __m128i back;
            if constexpr (kWide) {
                uint32_t* p = dst + i;
                back = pair ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero)
                            : Widen2(p[0], p[0]);
            } else {
                uint8_t* p = row + static_cast<ptrdiff_t>(i) * 2;
                uint32_t first = ToArgb(layout, layout.Load(p));
                back = Widen2(first, pair ? ToArgb(layout, layout.Load(p + 2)) : first);
            }
            if constexpr (kBlend == FastBlend::kAdd) {
                out = _mm_add_epi16(src, back);
            } else if constexpr (kBlend == FastBlend::kMultiply) {
                out = MulLanes(back, src);
            } else {
                __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
                if constexpr (kBlend == FastBlend::kAlphaAdd) {
                    out = _mm_add_epi16(MulLanes(src, alpha), back);
                } else {
                    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(src, alpha),
                                                _mm_mullo_epi16(back, _mm_sub_epi16(max8, alpha)));
                    sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
                    out = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
                }
            }
        }
        __m128i packed = _mm_packus_epi16(out, zero);
        if constexpr (kWide) {
            packed = _mm_and_si128(packed, keepMask);
            if (pair)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), packed);
            else
                dst[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
        } else {
            uint8_t* p = row + static_cast<ptrdiff_t>(i) * 2;
            layout.Store(p, FromArgb(layout, static_cast<uint32_t>(_mm_cvtsi128_si32(packed))));
            if (pair)
                layout.Store(p + 2, FromArgb(layout, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4)))));
        }
    };
    int32_t i = 0;
    // Runs of four pixels: rows of blended columns, rows of texels one per
    // pixel, any other row sampled pixel by pixel, and the diffuse colour
    // alone without a texture.
    if constexpr (kWide && kStage1 == FastStage1::kOff &&
                  (kBlend == FastBlend::kNone || kBlend == FastBlend::kAlpha || kBlend == FastBlend::kAlphaAdd)) {
        const bool unscaled = kTextured && !kBilinear && dv == 0 && du == 65536;
        if (count >= 4) {
            // Without a texture the stage samples opaque white.
            const bool opaque = kBlend == FastBlend::kAlpha && (!kTextured || t.opaque) && step[kDiffA] == 0 &&
                                (static_cast<int32_t>(start[kDiffA]) >> 16) >= 255;
            const int32_t first = kWrap ? ((u >> 16) & wl) : (u >> 16);
            const int32_t inside = first < 0 ? 0 : std::min(count, wl + 1 - first);
            const uint32_t* from = unscaled && inside > 0
                                       ? texels + static_cast<ptrdiff_t>(Index<kWrap>(v >> 16, hl)) * pitch + first
                                       : nullptr;
#if defined(CATGAME_AVX2_ROWS)
            const bool eight = WideRowsOn();
#endif
            auto run = [&](auto opaqueTag, auto tintTag) {
                constexpr bool kOpaque = decltype(opaqueTag)::value;
                constexpr Tint kTint = decltype(tintTag)::value;
#if defined(CATGAME_AVX2_ROWS)
                // The same rows eight pixels at a time where the processor has AVX2.
                if (eight) {
                    if constexpr (!kTextured)
                        return UntexturedOctets<kBlend, kOpaque, kTint>(dst, count, stillDiffuse, d, dd, keep);
                    if (columns != nullptr)
                        return StretchOctets<kBlend, kOpaque, kTint>(dst, count, columns, firstColumn, u, du,
                                                                     stillDiffuse, d, dd, keep);
                    if (unscaled)
                        return CopyOctets<kBlend, kOpaque, kTint>(dst, inside, from, stillDiffuse, d, dd, keep);
                    return SampledOctets<kBlend, kOpaque, kTint, kBilinear, kWrap>(dst, count, texels, pitch, wl, hl,
                                                                                  u, v, du, dv, stillDiffuse, d, dd,
                                                                                  keep);
                }
#endif
                if constexpr (!kTextured)
                    return UntexturedQuads<kBlend, kOpaque, kTint>(dst, count, stillDiffuse, d, dd, keep);
                if (columns != nullptr)
                    return StretchQuads<kBlend, kOpaque, kTint>(dst, count, columns, firstColumn, u, du, stillDiffuse,
                                                                d, dd, keep);
                if (unscaled)
                    return CopyQuads<kBlend, kOpaque, kTint>(dst, inside, from, stillDiffuse, d, dd, keep);
                return SampledQuads<kBlend, kOpaque, kTint, kBilinear, kWrap>(dst, count, texels, pitch, wl, hl, u, v,
                                                                             du, dv, stillDiffuse, d, dd, keep);
            };
            using White = std::integral_constant<Tint, Tint::kWhite>;
            using Still = std::integral_constant<Tint, Tint::kStill>;
            using Stepped = std::integral_constant<Tint, Tint::kStepped>;
            if (opaque)
                i = white ? run(std::true_type(), White()) : still ? run(std::true_type(), Still())
                                                                   : run(std::true_type(), Stepped());
            else
                i = white ? run(std::false_type(), White()) : still ? run(std::false_type(), Still())
                                                                    : run(std::false_type(), Stepped());
            u = Ahead(u, du, i);
            v = Ahead(v, dv, i);
        }
    }
    // The water's two textures along rows of blended columns of stage 1 and
    // stage 0 unscaled or on its own columns.
    if constexpr (kWide && kTextured && kStage1 != FastStage1::kOff && kBlend == FastBlend::kAlpha) {
        const bool unscaled = !kBilinear && dv == 0 && du == 65536;
        if (count >= 4 && columns1 != nullptr && (unscaled || columns != nullptr)) {
            const int32_t first = kWrap ? ((u >> 16) & wl) : (u >> 16);
            const int32_t inside = first < 0 ? 0 : std::min(count, wl + 1 - first);
            const uint32_t* from =
                texels + static_cast<ptrdiff_t>(Index<kWrap>(v >> 16, hl)) * pitch + std::max(first, 0);
            auto run = [&](auto tintTag) {
                constexpr Tint kTint = decltype(tintTag)::value;
                if (unscaled)
                    return TwoStageQuads<kStage1, kTint, true>(dst, inside, from, columns, firstColumn, u, du, columns1,
                                                               firstColumn1, u1, du1, stillDiffuse, d, dd, keep);
                return TwoStageQuads<kStage1, kTint, false>(dst, count, from, columns, firstColumn, u, du, columns1,
                                                            firstColumn1, u1, du1, stillDiffuse, d, dd, keep);
            };
            using White = std::integral_constant<Tint, Tint::kWhite>;
            using Still = std::integral_constant<Tint, Tint::kStill>;
            using Stepped = std::integral_constant<Tint, Tint::kStepped>;
            i = white ? run(White()) : still ? run(Still()) : run(Stepped());
            u = Ahead(u, du, i);
            v = Ahead(v, dv, i);
            u1 = Ahead(u1, du1, i);
            v1 = Ahead(v1, dv1, i);
        }
    }
    for (; i + 1 < count; i += 2)
        shade(i, std::true_type());
    if (i < count)
        shade(i, std::false_type());
}

// The texel indices a span reads along one direction (the attribute of its
// coordinate) lie inside the texture's size there: addressing there leaves
// them as they are, whichever mode it is.
inline bool SpanStaysInside(const int64_t* start, const int64_t* step, int32_t count, int attr, int32_t size,
                            bool bilinear)
{
    const int64_t first = start[attr];
    const int64_t last = first + step[attr] * (count - 1);
    const int64_t low = std::min(first, last) >> 16;
    const int64_t high = (std::max(first, last) >> 16) + (bilinear ? 1 : 0);
    return low >= 0 && high < size;
}

// A texture wrapped one way and clamped the other, span by span: where the
// span keeps inside the texture along the clamped direction, wrapping there
// too reads the same texels, and the wrapped loop runs; where it keeps
// inside along the wrapped direction, the clamped loop; a span that leaves
// the texture both ways (a repeated picture's edge row across a repetition)
// goes the general way.
template <bool kWide, bool kBilinear, FastBlend kBlend, FastStage1 kStage1 = FastStage1::kOff>
void MixedSpan(const DrawState& st, uint8_t* row, int32_t count, const int64_t* start, const int64_t* step,
               uint32_t keep)
{
    const Texture& t = st.tex[0];
    const bool acrossWraps = t.addressU == D3DTADDRESS_WRAP_;
    const int clamped = acrossWraps ? kV0 : kU0;
    const int wrapped = acrossWraps ? kU0 : kV0;
    if (SpanStaysInside(start, step, count, clamped, acrossWraps ? t.height : t.width, kBilinear))
        FastSpan<kWide, true, kBilinear, true, kBlend, kStage1>(st, row, count, start, step, keep);
    else if (SpanStaysInside(start, step, count, wrapped, acrossWraps ? t.width : t.height, kBilinear))
        FastSpan<kWide, true, kBilinear, false, kBlend, kStage1>(st, row, count, start, step, keep);
    else
        ShadeSpanAt(st, row, count, start, step);
}

template <bool kWide, bool kTextured, bool kBilinear, FastAddress kAddress>
FastSpanFn PickBlend(FastBlend blend)
{
    constexpr bool kWrap = kAddress == FastAddress::kWrap;
    if constexpr (kAddress == FastAddress::kMixed) {
        switch (blend) {
        case FastBlend::kNone: return &MixedSpan<kWide, kBilinear, FastBlend::kNone>;
        case FastBlend::kAlpha: return &MixedSpan<kWide, kBilinear, FastBlend::kAlpha>;
        case FastBlend::kAlphaAdd: return &MixedSpan<kWide, kBilinear, FastBlend::kAlphaAdd>;
        case FastBlend::kAdd: return &MixedSpan<kWide, kBilinear, FastBlend::kAdd>;
        default: return &MixedSpan<kWide, kBilinear, FastBlend::kMultiply>;
        }
    }
    switch (blend) {
    case FastBlend::kNone: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kNone>;
    case FastBlend::kAlpha: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kAlpha>;
    case FastBlend::kAlphaAdd: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kAlphaAdd>;
    case FastBlend::kAdd: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kAdd>;
    default: return &FastSpan<kWide, kTextured, kBilinear, kWrap, FastBlend::kMultiply>;
    }
}

template <bool kWide, bool kBilinear>
FastSpanFn PickAddress(FastAddress address, FastBlend blend)
{
    switch (address) {
    case FastAddress::kWrap: return PickBlend<kWide, true, kBilinear, FastAddress::kWrap>(blend);
    case FastAddress::kMixed: return PickBlend<kWide, true, kBilinear, FastAddress::kMixed>(blend);
    default: return PickBlend<kWide, true, kBilinear, FastAddress::kClamp>(blend);
    }
}

template <bool kWide>
FastSpanFn PickSource(bool textured, bool bilinear, FastAddress address, FastBlend blend)
{
    if (!textured)
        return PickBlend<kWide, false, false, FastAddress::kClamp>(blend);
    return bilinear ? PickAddress<kWide, true>(address, blend) : PickAddress<kWide, false>(address, blend);
}

// Two stages: the blends and targets the water draw uses.
template <FastStage1 kStage1, bool kBilinear>
FastSpanFn PickTwoStagesAddressed(FastAddress address)
{
    switch (address) {
    case FastAddress::kWrap: return &FastSpan<true, true, kBilinear, true, FastBlend::kAlpha, kStage1>;
    case FastAddress::kMixed: return &MixedSpan<true, kBilinear, FastBlend::kAlpha, kStage1>;
    default: return &FastSpan<true, true, kBilinear, false, FastBlend::kAlpha, kStage1>;
    }
}

template <FastStage1 kStage1>
FastSpanFn PickTwoStages(bool bilinear, FastAddress address)
{
    return bilinear ? PickTwoStagesAddressed<kStage1, true>(address) : PickTwoStagesAddressed<kStage1, false>(address);
}

#endif

} // namespace

#if defined(__SSE2__)

FastSpanFn PickFastSpan(bool wide, bool textured, bool bilinear, FastAddress address, FastBlend blend)
{
    return wide ? PickSource<true>(textured, bilinear, address, blend)
                : PickSource<false>(textured, bilinear, address, blend);
}

FastSpanFn PickFastSpan(bool wide, bool bilinear, FastAddress address, FastBlend blend, FastStage1 stage1)
{
    if (!wide || blend != FastBlend::kAlpha)
        return nullptr;
    return stage1 == FastStage1::kSelect ? PickTwoStages<FastStage1::kSelect>(bilinear, address)
                                         : PickTwoStages<FastStage1::kModulate>(bilinear, address);
}

#else

FastSpanFn PickFastSpan(bool, bool, bool, FastAddress, FastBlend) { return nullptr; }
FastSpanFn PickFastSpan(bool, bool, FastAddress, FastBlend, FastStage1) { return nullptr; }

#endif

} // namespace plat::swdev
