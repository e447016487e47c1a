// Plain, additive, rotated and float-positioned copies into the software
// image.
#include <algorithm>
#include <cmath>

#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Set on x86-64 with GCC or Clang, where SSE2 is part of the baseline and the target attribute and
// __builtin_cpu_supports used below exist. Other builds take the portable loops in the #else
// branch.
#define ZEST_ADD_BYTES 1
#endif

namespace Zest {

using namespace pixel;

namespace {

// Lays the source rectangle s onto an opaque destination a run at a time:
// opaque runs are copied, translucent ones blended, transparent ones
// skipped. pixel(i) reads the source's pixel i; dest is the destination's
// first pixel and pitch its row length.
template <class Pixel>
inline void CopyRunsOntoOpaque(uint32_t* dest, size_t pitch, const uint8_t* runs, size_t srcPitch, const Rect& s,
                               Pixel pixel)
{
    // The run table is read at arbitrary pixel indices, because a clipped rectangle may start in
    // the middle of a run; each entry therefore has to count from its own pixel onwards. The alpha
    // of a run's first pixel decides how the whole run is treated.
    for (int32_t j = 0; j < s.mHeight; ++j) {
        uint32_t* d = dest + static_cast<size_t>(j) * pitch;
        size_t rowStart = static_cast<size_t>(s.mY + j) * srcPitch + static_cast<size_t>(s.mX);
        int32_t i = 0;
        while (i < s.mWidth) {
            size_t index = rowStart + static_cast<size_t>(i);
            // A run may continue past the right edge of the rectangle, so it is cut there: with 40
            // pixels left in the run and 12 in the row, 12 are drawn.
            int32_t run = std::min<int32_t>(runs[index], s.mWidth - i);
            uint32_t alpha = A(pixel(index));
            uint32_t* out = d + i;
            if (alpha == 255) {
                for (int32_t k = 0; k < run; ++k)
                    out[k] = pixel(index + static_cast<size_t>(k));
            } else if (alpha != 0) {
                // Translucent pixels of one run may differ in alpha, so each is read and blended
                // by itself.
                for (int32_t k = 0; k < run; ++k)
                    out[k] = BlendOntoOpaque(out[k], pixel(index + static_cast<size_t>(k)));
            }
            // Stepping by at least one keeps a zero count from looping forever.
            i += std::max(run, 1);
        }
    }
}

// The same for a source read straight from its words: no test per pixel,
// so the loops run on vectors.
ZEST_VECTOR_CLONES
void CopyWordRunsOntoOpaque(uint32_t* dest, size_t pitch, const uint8_t* runs, const uint32_t* words, size_t srcPitch,
                            const Rect& s)
{
    CopyRunsOntoOpaque(dest, pitch, runs, srcPitch, s, [words](size_t i) { return words[i]; });
}

// With the standard saturation table (n up to 255, then 255) a look-up is a
// plain minimum, which the compiler can put in vectors; an application
// that changed its table keeps the look-ups.
bool IsStandardSaturation(const uint8_t* table)
{
    // Built once, on the first call. 512 entries cover the largest sum of two bytes, 510.
    static const auto standard = [] {
        struct Table {
            uint8_t v[512];
        } t{};
        for (int i = 0; i < 512; ++i)
            t.v[i] = static_cast<uint8_t>(i < 256 ? i : 255);
        return t;
    }();
    // Reads 512 entries, so the table passed in must have at least that many. The comparison is
    // made anew on each call, so a table changed between two copies is noticed.
    return std::equal(table, table + 512, standard.v);
}

// The additive copy from a source read straight from its words onto any
// destination, its alpha kept: every term k is at most 255, so each sum is
// in 0 ... 510 and saturates by a minimum. term(p, kr, kg, kb) gives the
// terms of source pixel p.
template <class Term>
inline void AddWordRows(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width,
                        int32_t height, Term term)
{
    // Both pitches count pixels, not bytes, and dest and src already point at the first pixel of
    // the clipped area.
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* d = dest + static_cast<size_t>(j) * pitch;
        const uint32_t* s = src + static_cast<size_t>(j) * srcPitch;
        for (int32_t i = 0; i < width; ++i) {
            uint32_t kr, kg, kb;
            term(s[i], kr, kg, kb);
            uint32_t q = d[i];
            // A destination red of 200 plus a term of 100 gives 300, stored as 255; without the
            // minimum the carry would spill into the neighbouring channel.
            uint32_t r = std::min<uint32_t>(R(q) + kr, 255);
            uint32_t g = std::min<uint32_t>(G(q) + kg, 255);
            uint32_t b = std::min<uint32_t>(B(q) + kb, 255);
            d[i] = (q & 0xFF000000u) | r << 16 | g << 8 | b;
        }
    }
}

#ifdef ZEST_ADD_BYTES
// The white copy's terms are bytes too, so the saturating sum is the
// processor's saturating byte add, the alpha byte adding 0. With the
// source's alpha each term is (s * a) >> 8, made in 16-bit lanes: the
// products stay below 65536.
inline __m128i AlphaTerms(__m128i p)
{
    // Interleaving with zero widens each byte to a 16-bit lane, two pixels in lo and two in hi, so
    // that the products have room.
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = _mm_unpacklo_epi8(p, zero);
    __m128i hi = _mm_unpackhi_epi8(p, zero);
    // Lane 3 of each pixel holds its alpha; the selector 0xFF copies it over all four lanes of
    // that pixel. A channel of 200 with alpha 128 then gives 25600 >> 8 = 100.
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
    lo = _mm_srli_epi16(_mm_mullo_epi16(lo, alo), 8);
    hi = _mm_srli_epi16(_mm_mullo_epi16(hi, ahi), 8);
    // No lane exceeds 254 here, since (255 * 255) >> 8 is 254, so the pack only narrows and does
    // not clamp. The alpha byte now holds alpha times alpha, which the caller must mask off before
    // adding.
    return _mm_packus_epi16(lo, hi);
}

// The same arithmetic on eight pixels. The attribute allows AVX2 instructions in this function
// alone, so it may run only after the processor check in AddWhiteWords.
__attribute__((target("avx2"))) inline __m256i AlphaTerms(__m256i p)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = _mm256_unpacklo_epi8(p, zero);
    __m256i hi = _mm256_unpackhi_epi8(p, zero);
    __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF);
    __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF);
    lo = _mm256_srli_epi16(_mm256_mullo_epi16(lo, alo), 8);
    hi = _mm256_srli_epi16(_mm256_mullo_epi16(hi, ahi), 8);
    // Unpacking and packing both work within each 128-bit half, so the pixels come back in their
    // original order without a permute.
    return _mm256_packus_epi16(lo, hi);
}

// The scalar twin of the vector loops, for the pixels left over at the end of a row; it must round
// exactly as they do or the right edge would differ.
inline uint32_t AddWhitePixel(uint32_t q, uint32_t p, bool alpha)
{
    // A factor of 256 makes the shift an identity. A real alpha of 255 does not: 200 becomes (200
    // * 255) >> 8 = 199, just as in AlphaTerms.
    uint32_t sa = alpha ? A(p) : 256;
    uint32_t r = std::min<uint32_t>(R(q) + ((R(p) * sa) >> 8), 255);
    uint32_t g = std::min<uint32_t>(G(q) + ((G(p) * sa) >> 8), 255);
    uint32_t b = std::min<uint32_t>(B(q) + ((B(p) * sa) >> 8), 255);
    return (q & 0xFF000000u) | r << 16 | g << 8 | b;
}

// Alpha is a template parameter so that the choice is made at compile time and not for each group
// of pixels.
template <bool Alpha>
void AddWhiteBytes(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width, int32_t height)
{
    // Clears the alpha byte of the terms, so the byte add leaves the destination's alpha as it
    // was.
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* d = dest + static_cast<size_t>(j) * pitch;
        const uint32_t* s = src + static_cast<size_t>(j) * srcPitch;
        int32_t i = 0;
        // Whole groups of four go through the vectors and the rest one by one: a width of 10 takes
        // two groups and two single pixels. The loads and stores are the unaligned kind because a
        // clipped row can start at any pixel.
        for (; i + 4 <= width; i += 4) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i k = _mm_and_si128(Alpha ? AlphaTerms(p) : p, colour);
            __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(q, k));
        }
        for (; i < width; ++i)
            d[i] = AddWhitePixel(d[i], s[i], Alpha);
    }
}

// Eight pixels at a time, with up to seven left for AddWhitePixel. Call it only when the processor
// reports AVX2.
template <bool Alpha>
__attribute__((target("avx2"))) void AddWhiteBytesAvx2(uint32_t* dest, size_t pitch, const uint32_t* src,
                                                       size_t srcPitch, int32_t width, int32_t height)
{
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* d = dest + static_cast<size_t>(j) * pitch;
        const uint32_t* s = src + static_cast<size_t>(j) * srcPitch;
        int32_t i = 0;
        for (; i + 8 <= width; i += 8) {
            __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            __m256i k = _mm256_and_si256(Alpha ? AlphaTerms(p) : p, colour);
            __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_adds_epu8(q, k));
        }
        for (; i < width; ++i)
            d[i] = AddWhitePixel(d[i], s[i], Alpha);
    }
}

// The white copy from words onto another image's words.
void AddWhiteWords(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width, int32_t height,
                   bool alpha)
{
    // The processor is asked once and the answer kept for later calls.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        (alpha ? AddWhiteBytesAvx2<true> : AddWhiteBytesAvx2<false>)(dest, pitch, src, srcPitch, width, height);
    else
        (alpha ? AddWhiteBytes<true> : AddWhiteBytes<false>)(dest, pitch, src, srcPitch, width, height);
}
#else
ZEST_VECTOR_CLONES
void AddWhiteAlphaWords(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width,
                        int32_t height)
{
    AddWordRows(dest, pitch, src, srcPitch, width, height, [](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
        // Products below 65536: 16-bit lanes.
        uint16_t sa = static_cast<uint16_t>(A(p));
        kr = static_cast<uint16_t>(static_cast<uint16_t>(R(p)) * sa) >> 8;
        kg = static_cast<uint16_t>(static_cast<uint16_t>(G(p)) * sa) >> 8;
        kb = static_cast<uint16_t>(static_cast<uint16_t>(B(p)) * sa) >> 8;
    });
}

// The source's alpha is ignored, so the colour of a transparent pixel is added as well.
ZEST_VECTOR_CLONES
void AddOpaqueWhiteWords(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width,
                         int32_t height)
{
    AddWordRows(dest, pitch, src, srcPitch, width, height, [](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
        kr = R(p);
        kg = G(p);
        kb = B(p);
    });
}

// Takes the same arguments as the x86-64 version, so AdditiveBlt needs no conditional code.
void AddWhiteWords(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width, int32_t height,
                   bool alpha)
{
    if (alpha)
        AddWhiteAlphaWords(dest, pitch, src, srcPitch, width, height);
    else
        AddOpaqueWhiteWords(dest, pitch, src, srcPitch, width, height);
}
#endif

// The tinted terms, one vector loop each.
ZEST_VECTOR_CLONES
void AddTintedAlphaWords(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width,
                         int32_t height, uint32_t tr, uint32_t tg, uint32_t tb)
{
    AddWordRows(dest, pitch, src, srcPitch, width, height,
                [tr, tg, tb](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
                    // The tint already contains the colour's own alpha, multiplied in by
                    // AdditiveBlt; only the pixel's alpha is still to be applied. The largest
                    // product, 255 * 255 * 255, fits in 32 bits.
                    uint32_t sa = A(p);
                    kr = (R(p) * tr * sa) >> 16;
                    kg = (G(p) * tg * sa) >> 16;
                    // Blue is truncated twice, red and green once: 100 with a tint and an alpha of
                    // 255 gives 99 in red but 98 in blue. The fallback loop in AdditiveBlt uses
                    // the same form, so the two paths agree; change them together.
                    kb = (((B(p) * tb) >> 8) * sa) >> 8;
                });
}

ZEST_VECTOR_CLONES
void AddTintedWords(uint32_t* dest, size_t pitch, const uint32_t* src, size_t srcPitch, int32_t width, int32_t height,
                    uint32_t tr, uint32_t tg, uint32_t tb)
{
    AddWordRows(dest, pitch, src, srcPitch, width, height,
                [tr, tg, tb](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
                    kr = (R(p) * tr) >> 8;
                    kg = (G(p) * tg) >> 8;
                    kb = (B(p) * tb) >> 8;
                });
}

} // namespace

// Copies srcRect so that its top left corner lands at x, y. The source is marked as drawn before
// the mode and type tests, so the mark is set even when nothing is copied. Sources that are not
// MemoryImages are ignored.
void MemoryImage::Blt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color, DrawMode drawMode)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    if (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE)
        return;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr)
        return;
    Rect s = srcRect;
    // NormalBlt and AdditiveBlt do no bounds checks of their own and rely on this clip for the
    // position and the rectangle. The clip works on the local copy s, as srcRect is const.
    if (ClipBlt(x, y, s, source->mWidth, source->mHeight, mWidth, mHeight, false)) {
        if (drawMode == DRAWMODE_NORMAL)
            NormalBlt(source, x, y, s, color);
        else
            AdditiveBlt(source, x, y, s, color);
    }
    // Reached also when the clip leaves nothing to draw.
    OnBitsChanged();
}

// Expects x, y and s to be clipped already. A white copy onto an opaque image goes by runs; the
// other cases blend pixel by pixel with CopyBlend, which also takes the destination's alpha into
// account.
void MemoryImage::NormalBlt(MemoryImage* src, int32_t x, int32_t y, const Rect& s, const Color& color)
{
    uint32_t* bits = GetBits();
    auto destRow = [&](int32_t j) { return bits + static_cast<size_t>(y + j) * static_cast<size_t>(mWidth) + x; };

    if (!mHasAlpha && !mHasTrans && color.IsWhite()) {
        // Onto an opaque image: whole runs of the source at a time.
        const uint8_t* runs = src->GetRLAlphaData();
        SourcePixels source(src);
        uint32_t* dest = destRow(0);
        size_t pitch = static_cast<size_t>(mWidth);
        size_t srcPitch = static_cast<size_t>(source.mWidth);
        // mBits is null when the source has no plain words to read; the pixels then come one at a
        // time through At.
        if (source.mBits != nullptr)
            CopyWordRunsOntoOpaque(dest, pitch, runs, source.mBits, srcPitch, s);
        else
            CopyRunsOntoOpaque(dest, pitch, runs, srcPitch, s, [&source](size_t i) { return source.At(i); });
        return;
    }

    SourcePixels source(src);
    bool white = color.IsWhite();
    for (int32_t j = 0; j < s.mHeight; ++j) {
        uint32_t* d = destRow(j);
        for (int32_t i = 0; i < s.mWidth; ++i) {
            uint32_t p = source.At(s.mX + i, s.mY + j);
            if (white) {
                uint32_t a = A(p);
                // Transparent pixels are passed over, so the destination keeps both its colour and
                // its alpha there.
                if (a >= 1)
                    d[i] = CopyBlend(d[i], a, R(p), G(p), B(p));
                continue;
            }
            // The two alphas are multiplied on a scale of 255: 128 and 200 give 25600 / 255 = 100.
            // Small products truncate to 0 and are skipped, such as 1 and 254.
            int32_t a = color.mAlpha * static_cast<int32_t>(A(p)) / 255;
            if (a == 0)
                continue;
            // A tint of 255 still lowers a channel slightly, 200 becoming 51000 >> 8 = 199; the
            // separate white branch avoids that loss.
            uint32_t r = (R(p) * static_cast<uint32_t>(color.mRed)) >> 8;
            uint32_t g = (G(p) * static_cast<uint32_t>(color.mGreen)) >> 8;
            uint32_t b = (B(p) * static_cast<uint32_t>(color.mBlue)) >> 8;
            d[i] = CopyBlend(d[i], static_cast<uint32_t>(a), r, g, b);
        }
    }
}

// Expects a clipped rectangle, as NormalBlt does. Adds the source's colour to the destination and
// keeps the destination's alpha. The fast word loops and the general loop below compute the same
// terms, so the choice between them affects speed and not the result.
void MemoryImage::AdditiveBlt(MemoryImage* src, int32_t x, int32_t y, const Rect& s, const Color& color)
{
    uint32_t* bits = GetBits();
    const uint8_t* sat = SaturationTable();
    // The alpha flags may lag behind the pixels, so they are brought up to date before mHasAlpha
    // picks the formula.
    src->UpdateAlphaFlags();
    bool hasAlpha = src->mHasAlpha;
    bool white = color.IsWhite();
    SourcePixels source(src);
    // The colour's alpha is folded into the tint here: alpha 128 and red 200 give 25600 / 255 =
    // 100. A negative product becomes a huge unsigned value, which the range test below also
    // catches.
    uint32_t tr = static_cast<uint32_t>(color.mAlpha * color.mRed / 255);
    uint32_t tg = static_cast<uint32_t>(color.mAlpha * color.mGreen / 255);
    uint32_t tb = static_cast<uint32_t>(color.mAlpha * color.mBlue / 255);

    // Colours out of range would take the sums past the table's clamps.
    bool termsInRange = tr <= 255 && tg <= 255 && tb <= 255;
    // A copy within one image keeps the pixel-by-pixel order below.
    if (source.mBits != nullptr && src != this && termsInRange && IsStandardSaturation(sat)) {
        // The vector loops read several pixels before writing any. Within one image, where the
        // areas may overlap, that could change which pixels are read after being written, hence
        // the test that the images differ.
        uint32_t* dest = bits + static_cast<size_t>(y) * static_cast<size_t>(mWidth) + x;
        size_t pitch = static_cast<size_t>(mWidth);
        size_t srcPitch = static_cast<size_t>(source.mWidth);
        const uint32_t* from = source.mBits + static_cast<size_t>(s.mY) * srcPitch + static_cast<size_t>(s.mX);
        if (white)
            AddWhiteWords(dest, pitch, from, srcPitch, s.mWidth, s.mHeight, hasAlpha);
        else if (hasAlpha)
            AddTintedAlphaWords(dest, pitch, from, srcPitch, s.mWidth, s.mHeight, tr, tg, tb);
        else
            AddTintedWords(dest, pitch, from, srcPitch, s.mWidth, s.mHeight, tr, tg, tb);
        return;
    }

    // The colour's and the flags' tests are made once, outside the pixels.
    auto addRows = [&](auto pixel, auto term) {
        // Rows run downwards and pixels from left to right, each stored before the next is read.
        // In a copy within one image, later pixels can therefore pick up sums written earlier.
        for (int32_t j = 0; j < s.mHeight; ++j) {
            uint32_t* d = bits + static_cast<size_t>(y + j) * static_cast<size_t>(mWidth) + x;
            size_t row = static_cast<size_t>(s.mY + j) * static_cast<size_t>(source.mWidth) + static_cast<size_t>(s.mX);
            for (int32_t i = 0; i < s.mWidth; ++i) {
                uint32_t p = pixel(row + static_cast<size_t>(i));
                uint32_t kr, kg, kb;
                term(p, kr, kg, kb);
                uint32_t q = d[i];
                // The sums go through the table, so an application's changed table takes effect
                // here.
                d[i] = Pack(A(q), Sat(sat, static_cast<int32_t>(R(q) + kr)),
                            Sat(sat, static_cast<int32_t>(G(q) + kg)), Sat(sat, static_cast<int32_t>(B(q) + kb)));
            }
        }
    };
    // Chooses between plain words and At once per copy, so that each pairing of reader and term
    // gets its own loop without a test per pixel.
    auto withSource = [&](auto term) {
        if (source.mBits != nullptr)
            addRows([words = source.mBits](size_t i) { return words[i]; }, term);
        else
            addRows([&source](size_t i) { return source.At(i); }, term);
    };
    if (white && hasAlpha) {
        withSource([](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
            uint32_t sa = A(p);
            kr = (R(p) * sa) >> 8;
            kg = (G(p) * sa) >> 8;
            kb = (B(p) * sa) >> 8;
        });
    } else if (white) {
        // The alpha is not looked at: transparent pixels add too.
        withSource([](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
            kr = R(p);
            kg = G(p);
            kb = B(p);
        });
    } else if (hasAlpha) {
        // The same arithmetic as AddTintedAlphaWords, including the double truncation of blue.
        withSource([tr, tg, tb](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
            uint32_t sa = A(p);
            kr = (R(p) * tr * sa) >> 16;
            kg = (G(p) * tg * sa) >> 16;
            kb = (((B(p) * tb) >> 8) * sa) >> 8;
        });
    } else {
        withSource([tr, tg, tb](uint32_t p, uint32_t& kr, uint32_t& kg, uint32_t& kb) {
            kr = (R(p) * tr) >> 8;
            kg = (G(p) * tg) >> 8;
            kb = (B(p) * tb) >> 8;
        });
    }
}

// Finds the box around the four rotated corners of the source and cuts it to the clip. Returns
// false when nothing is left; out is written in either case.
bool GetRotatedDestRect(const Rect& clipRect, const Rect& srcRect, float x, float y, double angle, float centerX,
                        float centerY, RectD& out)
{
    float a = static_cast<float>(angle);
    float c = std::cos(a);
    float s = std::sin(a);
    // The corners relative to the source rectangle's top left; its position inside the source
    // image plays no part here.
    const float px[4] = {0.0f, static_cast<float>(srcRect.mWidth), static_cast<float>(srcRect.mWidth), 0.0f};
    const float py[4] = {0.0f, 0.0f, static_cast<float>(srcRect.mHeight), static_cast<float>(srcRect.mHeight)};
    // Starting values that the first corner replaces; they hold for coordinates within ten
    // million.
    float minX = 10000000.0f, minY = 10000000.0f;
    float maxX = -10000000.0f, maxY = -10000000.0f;
    for (int i = 0; i < 4; ++i) {
        // With y pointing down, a positive angle turns counterclockwise on the screen. A 10 by 4
        // source at the origin, turned a quarter about its top left corner, sends (10, 0) to (0,
        // -10) and covers x from 0 to 4 and y from -10 to 0.
        float X = x + centerX + c * (px[i] - centerX) + s * (py[i] - centerY);
        float Y = y + centerY + c * (py[i] - centerY) - s * (px[i] - centerX);
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    RectD box(minX, minY, static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY);
    out = box.Intersection(RectD(clipRect));
    return out.mWidth > 0 && out.mHeight > 0;
}

// A rotation by zero about the corner. The bilinear sampling of BltRotated is what places the
// image at fractional positions.
void MemoryImage::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                       DrawMode drawMode)
{
    BltRotated(src, x, y, srcRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
}

namespace {

// The part of a row whose samples keep the pixel and its right (or lower)
// neighbour inside a source extent of `size` pixels. u is the 16.16
// position of the row's first pixel, du its step.
bool LimitRowRange(int64_t u, int64_t du, int64_t size, bool isV, int64_t& first, int64_t& last)
{
    // Narrows first and last for one axis, and is called once per axis so that the two ranges
    // intersect. It relies on a step of at most one source pixel, which holds because rotation
    // does not scale. An extent of one pixel has no neighbour to sample and so draws nothing.
    int64_t full = 65536 * size;
    if (du > 0) {
        // Already at the last pixel or beyond and moving away from the extent, so no later pixel
        // of the row can enter it.
        if ((u >> 16) >= size - 1)
            return false;
        // With size 10, u at -1.5 pixels and a step of 1, first is 163840 / 65536 = 2, which
        // samples at 0.5; last is 655361 / 65536 = 10, which samples at 8.5 and needs columns 8
        // and 9.
        int64_t f = (65536 - u) / du;
        if (f > 0)
            first = std::max(first, f);
        last = std::min(last, (full - u - 0x17FFF) / du);
    } else if (du == 0) {
        // The position is the same along the whole row, so the row is accepted or rejected as a
        // whole and the range stays as it is.
        if (!(u >= 0 && u < full - 65536))
            return false;
    } else {
        // Moving towards lower coordinates from below zero, the row cannot enter the extent.
        if ((u >> 16) < 0)
            return false;
        // Going backwards, the upper end of the extent limits the first pixel and the lower end
        // limits the last.
        int64_t f = (full - u - 0x27FFF) / du;
        if (f >= 0)
            first = std::max(first, f);
        // Rows may run down to position 0, while columns stop about half a pixel earlier.
        if (isV)
            last = std::min(last, -(u / du));
        else
            last = std::min(last, (0x7FFF - u) / du);
    }
    return true;
}

} // namespace

// Walks over the destination box and maps each pixel back into the source, so the result has no
// holes. Four neighbouring source pixels are mixed by distance and alpha, then added, stored or
// blended. Modes other than normal are drawn as additive.
void MemoryImage::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect,
                             const Color& color, DrawMode drawMode, double angle, float centerX, float centerY)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr)
        return;
    // The destination box stays inside this image even if the clip does not.
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    RectD box;
    if (!GetRotatedDestRect(clip, srcRect, x, y, angle, centerX, centerY, box))
        return;

    // The angle is narrowed to float exactly as in GetRotatedDestRect, so the box and the sampling
    // use the same sine and cosine.
    float a = static_cast<float>(angle);
    float c = std::cos(a);
    float s = std::sin(a);
    // One step to the right in the destination moves the source position by the cosine across and
    // by the sine down, held here in 16.16 fixed point.
    int32_t du = TruncInt(65536.0f * c);
    int32_t dv = TruncInt(65536.0f * s);
    int32_t X0 = TruncInt(box.mX);
    int32_t Ybase = TruncInt(box.mY);
    // Offset of the last column from X0: a box 10.5 wide gives 9, so columns 0 to 9 are
    // considered.
    int32_t lastColumn = TruncInt(box.mWidth - 1);

    bool white = color.IsWhite();
    bool additive = drawMode != DRAWMODE_NORMAL;
    const uint8_t* sat = SaturationTable();
    SourcePixels pixels(source);
    uint32_t* bits = GetBits();
    const Rect& S = srcRect;
    if (S.mWidth <= 0 || S.mHeight <= 0)
        return;

    for (int32_t j = 0; j < box.mHeight; ++j) {
        int32_t Y = Ybase + j;
        if (Y < 0 || Y >= mHeight)
            continue;
        float ax = static_cast<float>(X0) - centerX - x;
        float by = static_cast<float>(Y) - centerY - y;
        // The inverse of the rotation in GetRotatedDestRect. Each row starts afresh from floating
        // point, so the error of the truncated steps builds up along one row only and not down the
        // image.
        int32_t u = TruncInt(65536.0f * (centerX + ax * c - by * s));
        int32_t v = TruncInt(65536.0f * (centerY + ax * s + by * c));

        int64_t first = 0;
        int64_t last = lastColumn;
        if (!LimitRowRange(u, du, S.mWidth, false, first, last))
            continue;
        if (!LimitRowRange(v, dv, S.mHeight, true, first, last))
            continue;

        uint32_t* row = bits + static_cast<size_t>(Y) * static_cast<size_t>(mWidth);
        for (int64_t i = first; i <= last; ++i) {
            int64_t X = X0 + i;
            // 64-bit arithmetic keeps the products of column and step from overflowing.
            int64_t uu = u + i * du;
            int64_t vv = v + i * dv;
            // The shift rounds down, giving the upper left of the four samples; the low 16 bits
            // are its fraction.
            int64_t sx = S.mX + (uu >> 16);
            int64_t sy = S.mY + (vv >> 16);
            // A source rectangle reaching past the source image has nothing
            // to sample there.
            if (X < 0 || X >= mWidth || sx < 0 || sy < 0 || sx + 1 >= pixels.mWidth || sy + 1 >= pixels.mHeight)
                continue;

            int32_t px = static_cast<int32_t>(sx);
            int32_t py = static_cast<int32_t>(sy);
            uint32_t p00 = pixels.At(px, py);
            uint32_t p10 = pixels.At(px + 1, py);
            uint32_t p01 = pixels.At(px, py + 1);
            uint32_t p11 = pixels.At(px + 1, py + 1);
            // Clearing the lowest bit and adding 1 makes the fraction odd, from 1 to 65535, so
            // 65536 - fx has the same range. The products then stay below 2^32; two factors of
            // 65536 would wrap to 0.
            uint32_t fx = (static_cast<uint32_t>(uu) & 0xFFFEu) + 1;
            uint32_t fy = (static_cast<uint32_t>(vv) & 0xFFFEu) + 1;
            // Each weight is the pixel's share of the area times its alpha. Half-way between four
            // opaque pixels the weights are 63 each, 252 in all; on a whole position they are 254,
            // 0, 0 and 0.
            uint32_t w00 = ((((65536 - fx) * (65536 - fy)) >> 16) * A(p00)) >> 16;
            uint32_t w10 = (((fx * (65536 - fy)) >> 16) * A(p10)) >> 16;
            uint32_t w01 = ((((65536 - fx) * fy) >> 16) * A(p01)) >> 16;
            uint32_t w11 = (((fx * fy) >> 16) * A(p11)) >> 16;
            if (!white) {
                uint32_t ca = static_cast<uint32_t>(color.mAlpha);
                // A colour alpha of 255 turns a weight of 63 into 62, so the half-way case totals
                // 248 and is blended instead of stored.
                w00 = (w00 * ca) >> 8;
                w10 = (w10 * ca) >> 8;
                w01 = (w01 * ca) >> 8;
                w11 = (w11 * ca) >> 8;
            }
            uint32_t W = w00 + w10 + w01 + w11;
            if (W == 0)
                continue;
            auto channel = [&](uint32_t (*get)(uint32_t), int32_t tint) {
                // The weights contain the alpha, so transparent neighbours add no colour and the
                // result is already premultiplied. Red 200 with a total weight of 252 gives 50400
                // >> 8 = 196. The tint is raised by 1 so that 255 multiplies by 256 and changes
                // nothing.
                uint32_t sum = w00 * get(p00) + w10 * get(p10) + w01 * get(p01) + w11 * get(p11);
                return white ? sum >> 8 : (sum * static_cast<uint32_t>(tint + 1)) >> 16;
            };
            uint32_t vr = channel(R, color.mRed);
            uint32_t vg = channel(G, color.mGreen);
            uint32_t vb = channel(B, color.mBlue);

            uint32_t& d = row[X];
            if (additive) {
                d = Pack(A(d), Sat(sat, static_cast<int32_t>(R(d) + vr)), Sat(sat, static_cast<int32_t>(G(d) + vg)),
                         Sat(sat, static_cast<int32_t>(B(d) + vb)));
            } else if (W >= 251) {
                // The truncations can take up to 4 from a full 255, so a total of 251 or more
                // counts as opaque and replaces the pixel.
                d = Pack(255, vr, vg, vb);
            } else {
                uint32_t da = A(d);
                uint32_t k = 256 - W;
                // n is the resulting alpha plus 1. As W is at least 1 here, k is at most 255 and n
                // at least 1, so the divisions below cannot be by zero.
                uint32_t n = 256 - (((256 - da) * k) >> 8);
                // Adds the premultiplied colours and divides by n to store straight colour again.
                // With W 128 and vr 100, a transparent destination gives n = 128, red 200 and
                // alpha 127; an opaque one with red 100 gives n = 256, red 149 and alpha 255.
                uint32_t r = (((R(d) * da) >> 8) * k + 256 * vr) / n;
                uint32_t g = (((G(d) * da) >> 8) * k + 256 * vg) / n;
                uint32_t b = (((B(d) * da) >> 8) * k + 256 * vb) / n;
                d = Pack(n - 1, r, g, b);
            }
        }
    }
    // Reached also when each row was skipped, but not after the early returns above.
    OnBitsChanged();
}

} // namespace Zest
