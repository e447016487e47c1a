// Stretched, matrix-transformed and triangle copies into the software image.
#include <algorithm>
#include <cmath>
#include <vector>

#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"
#include "raster/SWTri.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZEST_LAY_AVX2 1
#endif

namespace Zest {

using namespace pixel;

bool ClipStretchRects(const Rect& destRect, Rect& clippedRect, const Rect& srcRect, const Rect& clipRect,
                      RectD& srcOut)
{
    clippedRect = destRect.Intersection(clipRect);
    // An empty or mirrored destination has no scale to cut the source by.
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0)
        return false;
    double rx = static_cast<double>(srcRect.mWidth) / destRect.mWidth;
    double ry = static_cast<double>(srcRect.mHeight) / destRect.mHeight;
    srcOut.mX = srcRect.mX + rx * (clippedRect.mX - destRect.mX);
    srcOut.mY = srcRect.mY + ry * (clippedRect.mY - destRect.mY);
    srcOut.mWidth = srcRect.mWidth + rx * (clippedRect.mWidth - destRect.mWidth);
    srcOut.mHeight = srcRect.mHeight + ry * (clippedRect.mHeight - destRect.mHeight);
    return srcOut.mWidth > 0 && srcOut.mHeight > 0;
}

bool ClipStretchRectsMirror(const Rect& destRect, Rect& clippedRect, const Rect& srcRect, const Rect& clipRect,
                            RectD& srcOut)
{
    if (!ClipStretchRects(destRect, clippedRect, srcRect, clipRect, srcOut))
        return false;
    // What the clip cuts on the left of the destination comes off the
    // right of the source.
    double rx = static_cast<double>(srcRect.mWidth) / destRect.mWidth;
    srcOut.mX = srcRect.mX + rx * (destRect.mX + destRect.mWidth - clippedRect.mX - clippedRect.mWidth);
    return true;
}

void MemoryImage::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                             const Color& color, DrawMode, bool fastStretch)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    Rect clipped;
    RectD source;
    if (!ClipStretchRects(destRect, clipped, srcRect, clip, source))
        return;
    if (fastStretch)
        StretchBltNearest(src, clipped, source, color);
    else
        StretchBltFiltered(src, clipped, source);
}

namespace {

// Lays one row of gathered samples over the destination row with the white
// copy's blend. A row that is opaque throughout (the usual case) takes the
// 16-bit blend in vectors, which gives the same pixels there; any other row
// goes pixel by pixel.
ZEST_VECTOR_CLONES
void BlendSampleRow(uint32_t* row, const uint32_t* samples, size_t count)
{
    uint32_t all = 0xFFFFFFFFu;
    for (size_t k = 0; k < count; ++k)
        all &= row[k];
    if (A(all) == 255) {
        for (size_t k = 0; k < count; ++k)
            row[k] = BlendOntoOpaque(row[k], samples[k]);
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        uint32_t p = samples[k];
        uint32_t a = A(p);
        if (a != 0)
            row[k] = CopyBlend(row[k], a, R(p), G(p), B(p));
    }
}

// The destination columns [first, end) of a run of `width` starting at x
// that lie inside an image `limit` wide.
void ColumnsInside(int32_t x, int32_t width, int32_t limit, int32_t& first, int32_t& end)
{
    first = static_cast<int32_t>(std::clamp<int64_t>(-static_cast<int64_t>(x), 0, width));
    end = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(limit) - x, first, width));
}

} // namespace

void MemoryImage::StretchBltNearest(Image* src, const Rect& destRect, const RectD& srcRect, const Color& color)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || !color.IsWhite() || destRect.mWidth <= 0 || destRect.mHeight <= 0)
        return;
    SourcePixels source(image);
    uint32_t* bits = GetBits();
    if (image == this) {
        // Stretching within one image reads pixels the same call may
        // already have written: one pixel at a time, in order.
        for (int32_t i = 0; i < destRect.mHeight; ++i) {
            int32_t y = destRect.mY + i;
            int32_t sy = TruncInt(srcRect.mY + i * srcRect.mHeight / destRect.mHeight);
            if (y < 0 || y >= mHeight || sy < 0 || sy >= source.mHeight)
                continue;
            for (int32_t j = 0; j < destRect.mWidth; ++j) {
                int32_t x = destRect.mX + j;
                int32_t sx = TruncInt(srcRect.mX + j * srcRect.mWidth / destRect.mWidth);
                if (x < 0 || x >= mWidth || sx < 0 || sx >= source.mWidth)
                    continue;
                uint32_t p = source.At(sx, sy);
                uint32_t& d = bits[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
                if (A(p) != 0)
                    d = CopyBlend(d, A(p), R(p), G(p), B(p));
            }
        }
        OnBitsChanged();
        return;
    }

    // Every row samples the same columns: found once, for the destination
    // columns inside this image. A sample outside the source (a source
    // rectangle reaching past it) is skipped like a transparent pixel, so it
    // is gathered as one.
    int32_t first, end;
    ColumnsInside(destRect.mX, destRect.mWidth, mWidth, first, end);
    size_t count = static_cast<size_t>(end - first);
    std::vector<int32_t> columns(count);
    for (int32_t j = first; j < end; ++j) {
        int32_t sx = TruncInt(srcRect.mX + j * srcRect.mWidth / destRect.mWidth);
        columns[static_cast<size_t>(j - first)] = sx >= 0 && sx < source.mWidth ? sx : -1;
    }
    std::vector<uint32_t> samples(count);
    bool gathered = false;
    int32_t gatheredRow = 0;

    for (int32_t i = 0; i < destRect.mHeight && count > 0; ++i) {
        int32_t y = destRect.mY + i;
        int32_t sy = TruncInt(srcRect.mY + i * srcRect.mHeight / destRect.mHeight);
        if (y < 0 || y >= mHeight || sy < 0 || sy >= source.mHeight)
            continue;
        // An enlarged source row serves several destination rows.
        if (!gathered || sy != gatheredRow) {
            size_t rowStart = static_cast<size_t>(sy) * static_cast<size_t>(source.mWidth);
            for (size_t k = 0; k < count; ++k)
                samples[k] = columns[k] < 0 ? 0 : source.At(rowStart + static_cast<size_t>(columns[k]));
            gathered = true;
            gatheredRow = sy;
        }
        uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(destRect.mX + first);
        BlendSampleRow(row, samples.data(), count);
    }
    OnBitsChanged();
}

namespace {

// One source line's share of one cell, in a pass of the filtered stretch.
struct Tap {
    int32_t cell;
    int32_t line;
    uint32_t weight;
};

// Where a shrinking pass puts one source line (column or row) at real
// position p of width l: into one cell, or split over two.
template <class AddTo>
void SpreadShrink(double p, double l, int32_t unit, int32_t cells, AddTo addTo)
{
    double cell = std::floor(p);
    double end = std::floor(p + l);
    int32_t c = TruncInt(cell);
    if (cell == end) {
        if (c >= 0 && c < cells)
            addTo(c, static_cast<uint32_t>(TruncInt(l * unit)));
        return;
    }
    if (c >= 0 && c < cells)
        addTo(c, static_cast<uint32_t>(TruncInt((end - p) * unit)));
    if (c + 1 >= 0 && c + 1 < cells)
        addTo(c + 1, static_cast<uint32_t>(TruncInt((p + l - end) * unit)));
}

// The taps ordered by cell, with the index of each cell's first tap: the
// sums are the same in any order (wrapping unsigned sums), and each cell is
// then filled in one go.
void GroupByCell(std::vector<Tap>& taps, int32_t cells, std::vector<size_t>& firstTap)
{
    auto byCell = [](const Tap& a, const Tap& b) { return a.cell < b.cell; };
    if (!std::is_sorted(taps.begin(), taps.end(), byCell))
        std::stable_sort(taps.begin(), taps.end(), byCell);
    firstTap.assign(static_cast<size_t>(cells) + 1, 0);
    for (const Tap& t : taps)
        ++firstTap[static_cast<size_t>(t.cell) + 1];
    for (size_t c = 1; c < firstTap.size(); ++c)
        firstTap[c] += firstTap[c - 1];
}

// Cells hold four sums each, blue, green, red, alpha, side by side (the
// order of a pixel's bytes).
constexpr size_t kSums = 4;

ZEST_VECTOR_CLONES
void AddWeighted(uint32_t* target, const uint32_t* line, uint32_t weight, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        target[k] += line[k] * weight;
}

ZEST_VECTOR_CLONES
void MixTwo(uint32_t* target, const uint32_t* line0, uint32_t w0, const uint32_t* line1, uint32_t w1, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        target[k] = line0[k] * w0 + line1[k] * w1;
}

// One filtered line from pairs of neighbouring pixels: cell c mixes
// pixels column[c] and column[c] + 1 with weights weight[2c] and
// weight[2c + 1] (their sum at most 257, so each product sum fits 16 bits).
void MixPairs(uint32_t* cells, const uint32_t* pixels, const int32_t* column, const uint32_t* weight, size_t count)
{
#ifdef __SSE2__
    // The two pixels' bytes interleaved channel by channel, then one
    // multiply-add per channel pair.
    const __m128i zero = _mm_setzero_si128();
    for (size_t c = 0; c < count; ++c) {
        __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + column[c]));
        __m128i paired = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
        __m128i w = _mm_set1_epi32(static_cast<int32_t>(weight[2 * c] | weight[2 * c + 1] << 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + c * kSums), _mm_madd_epi16(paired, w));
    }
#else
    for (size_t c = 0; c < count; ++c) {
        uint32_t p0 = pixels[column[c]];
        uint32_t p1 = pixels[column[c] + 1];
        uint32_t w0 = weight[2 * c];
        uint32_t w1 = weight[2 * c + 1];
        uint32_t* cell = cells + c * kSums;
        cell[0] = B(p0) * w0 + B(p1) * w1;
        cell[1] = G(p0) * w0 + G(p1) * w1;
        cell[2] = R(p0) * w0 + R(p1) * w1;
        cell[3] = A(p0) * w0 + A(p1) * w1;
    }
#endif
}

// One filtered cell over one pixel: an alpha of 0 leaves the pixel, any
// other blends straight colours.
inline uint32_t LayCell(uint32_t d, const uint32_t* c)
{
    uint32_t t = std::min<uint32_t>(c[3] >> 16, 255);
    if (t == 0)
        return d;
    uint32_t fr = std::min<uint32_t>(c[2] >> 16, 255);
    uint32_t fg = std::min<uint32_t>(c[1] >> 16, 255);
    uint32_t fb = std::min<uint32_t>(c[0] >> 16, 255);
    uint32_t da = A(d);
    uint32_t alpha = da + (255 - da) * t / 255;
    uint32_t r = ((R(d) * (256 - t)) >> 8) + ((t * fr) >> 8);
    uint32_t g = ((G(d) * (256 - t)) >> 8) + ((t * fg) >> 8);
    uint32_t b = ((B(d) * (256 - t)) >> 8) + ((t * fb) >> 8);
    return Pack(alpha, r, g, b);
}

#ifdef ZEST_LAY_AVX2
// Four source pixels, their channels f in 16-bit lanes (alpha in the top
// lane of each), over the four of bytes: the lanes of LayTwo below, twice
// as wide, left unpacked.
__attribute__((target("avx2"))) inline __m256i LayFour(__m256i f, __m128i bytes)
{
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    __m256i t = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(f, 0xFF), 0xFF);
    __m256i d = _mm256_cvtepu8_epi16(bytes);
    __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), t);
    __m256i colour = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(d, keep), 8),
                                      _mm256_srli_epi16(_mm256_mullo_epi16(t, f), 8));
    __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), d), t);
    __m256i alpha = _mm256_add_epi16(
        d, _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8));
    __m256i blended = _mm256_blendv_epi8(colour, alpha, alphaLanes);
    return _mm256_blendv_epi8(blended, d, _mm256_cmpeq_epi16(t, _mm256_setzero_si256()));
}

// Four cells at a time.
__attribute__((target("avx2"))) size_t LayCellsAvx2(uint32_t* row, const uint32_t* cells, size_t count)
{
    size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + j * kSums));
        __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + (j + 2) * kSums));
        // The pack works within halves (cells j, j + 2, j + 1, j + 3): put
        // the four back in order.
        __m256i f = _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_srli_epi32(s0, 16), _mm256_srli_epi32(s1, 16)),
                                             0xD8);
        f = _mm256_min_epi16(f, _mm256_set1_epi16(255));
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        __m256i blended = LayFour(f, bytes);
        __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(blended, _mm256_setzero_si256()), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm256_castsi256_si128(out));
    }
    return j;
}
#endif

#ifdef __SSE2__
// Two pixels laid over the two at row, their channels f in 16-bit lanes
// (alpha in the top lane of each): every product stays below 65536, and
// x / 255 for x up to 255 * 255 is (x + 1 + (x >> 8)) >> 8.
inline __m128i LayTwo(__m128i f, const uint32_t* row)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i t = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xFF), 0xFF);
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
    __m128i d = _mm_unpacklo_epi8(bytes, zero);
    __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), t);
    __m128i colour = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d, keep), 8),
                                   _mm_srli_epi16(_mm_mullo_epi16(t, f), 8));
    __m128i x = _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), d), t);
    __m128i alpha =
        _mm_add_epi16(d, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8));
    __m128i blended = _mm_or_si128(_mm_and_si128(alphaLanes, alpha), _mm_andnot_si128(alphaLanes, colour));
    __m128i out = _mm_packus_epi16(blended, zero);
    __m128i untouched = _mm_packs_epi16(_mm_cmpeq_epi16(t, zero), zero);
    out = _mm_or_si128(_mm_and_si128(untouched, bytes), _mm_andnot_si128(untouched, out));
    return out;
}
#endif

// Lays filtered cells (sums in units of 65536) over a row of pixels.
void LayCells(uint32_t* row, const uint32_t* cells, size_t count)
{
    size_t j = 0;
#ifdef ZEST_LAY_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        j = LayCellsAvx2(row, cells, count);
#endif
#ifdef __SSE2__
    // Two pixels at a time.
    for (; j + 2 <= count; j += 2) {
        __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + j * kSums));
        __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + (j + 1) * kSums));
        // Sums of 65536 and more saturate to 32767 in the pack, then to 255.
        __m128i f = _mm_min_epi16(_mm_packs_epi32(_mm_srli_epi32(s0, 16), _mm_srli_epi32(s1, 16)),
                                  _mm_set1_epi16(255));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + j), LayTwo(f, row + j));
    }
#endif
    for (; j < count; ++j)
        row[j] = LayCell(row[j], cells + j * kSums);
}

// Pixels laid as LayCells lays cells that hold them at full weight: there
// each channel is a cell's top 16 bits, so the lanes below are LayCells'
// lanes, filled from the pixels themselves.
inline uint32_t LayPixel(uint32_t d, uint32_t p)
{
    const uint32_t cell[kSums] = {B(p) << 16, G(p) << 16, R(p) << 16, A(p) << 16};
    return LayCell(d, cell);
}

#ifdef ZEST_LAY_AVX2
// Eight pixels at a time.
__attribute__((target("avx2"))) size_t LayPixelsAvx2(uint32_t* row, const uint32_t* pixels, size_t count)
{
    size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + j));
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j));
        __m256i low = LayFour(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(source)), _mm256_castsi256_si128(bytes));
        __m256i high =
            LayFour(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(source, 1)), _mm256_extracti128_si256(bytes, 1));
        // The pack works within halves (pixels 0-1, 4-5, 2-3, 6-7): put
        // the eight back in order.
        __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), out);
    }
    return j;
}
#endif

void LayPixels(uint32_t* row, const uint32_t* pixels, size_t count)
{
    size_t j = 0;
#ifdef ZEST_LAY_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        j = LayPixelsAvx2(row, pixels, count);
#endif
#ifdef __SSE2__
    // Two pixels at a time, in the lanes of LayCells.
    for (; j + 2 <= count; j += 2) {
        __m128i f = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + j)), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + j), LayTwo(f, row + j));
    }
#endif
    for (; j < count; ++j)
        row[j] = LayPixel(row[j], pixels[j]);
}

// The filtered stretch's working lists, kept from call to call by each
// thread so that a stream of small sprites does not allocate.
struct FilterScratch {
    std::vector<Tap> across, down;
    std::vector<size_t> firstAcross, firstDown;
    std::vector<int32_t> pairColumn;
    std::vector<uint32_t> pairWeight, kept[2], sums, snapshot;
};

// A stretch to the source's own size, from whole source lines inside the
// picture: each cell then holds one pixel at full weight (257 across, 256
// down, 65792 in all, whose top 16 bits give the channel back), so the
// pixels are laid as such cells, without the taps.
void LayUnscaled(uint32_t* bits, int32_t width, int32_t height, const uint32_t* pixels, int32_t pixelsWidth,
                 const Rect& destRect, int32_t srcX, int32_t srcY)
{
    int32_t first, end;
    ColumnsInside(destRect.mX, destRect.mWidth, width, first, end);
    if (first >= end)
        return;
    const size_t count = static_cast<size_t>(end - first);
    for (int32_t i = 0; i < destRect.mHeight; ++i) {
        const int32_t y = destRect.mY + i;
        if (y < 0 || y >= height)
            continue;
        const uint32_t* line = pixels + static_cast<size_t>(srcY + i) * static_cast<size_t>(pixelsWidth) +
                               static_cast<size_t>(srcX + first);
        uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(destRect.mX + first);
        LayPixels(row, line, count);
    }
}

} // namespace

void MemoryImage::StretchBltFiltered(Image* src, const Rect& destRect, const RectD& srcRect)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    const int32_t kw = destRect.mWidth;
    const int32_t kh = destRect.mHeight;
    if (image == nullptr || kw <= 0 || kh <= 0 || !(srcRect.mWidth > 0) || !(srcRect.mHeight > 0))
        return;
    SourcePixels source(image);

    // The source lines the rectangle touches, limited to the image.
    const double floorX = std::floor(srcRect.mX);
    const double floorY = std::floor(srcRect.mY);
    const int32_t colBase = TruncInt(floorX);
    const int32_t rowBase = TruncInt(floorY);
    const int32_t numCols = TruncInt(std::ceil(srcRect.mX - floorX + srcRect.mWidth));
    const int32_t numRows = TruncInt(std::ceil(srcRect.mY - floorY + srcRect.mHeight));
    const int32_t colBegin = std::max(colBase, 0);
    const int32_t colEnd = std::min<int64_t>(static_cast<int64_t>(colBase) + numCols, source.mWidth);
    const int32_t rowBegin = std::max(rowBase, 0);
    const int32_t rowEnd = std::min<int64_t>(static_cast<int64_t>(rowBase) + numRows, source.mHeight);
    if (numRows <= 0 || colBegin >= colEnd || rowBegin >= rowEnd)
        return;

    if (image != this && source.mBits != nullptr && srcRect.mWidth == kw && srcRect.mHeight == kh &&
        srcRect.mX == floorX && srcRect.mY == floorY && colBase >= 0 && rowBase >= 0 &&
        static_cast<int64_t>(colBase) + kw <= source.mWidth && static_cast<int64_t>(rowBase) + kh <= source.mHeight) {
        LayUnscaled(GetBits(), mWidth, mHeight, source.mBits, source.mWidth, destRect, colBase, rowBase);
        OnBitsChanged();
        return;
    }

    // Horizontal taps (weights of 257), the same for every source row.
    thread_local FilterScratch scratch;
    if (image == this) {
        // Within one image every source pixel is read before any is
        // written: a copy of them as they were.
        size_t count = static_cast<size_t>(source.mWidth) * static_cast<size_t>(source.mHeight) + 1;
        scratch.snapshot.resize(count);
        for (size_t i = 0; i < count; ++i)
            scratch.snapshot[i] = source.At(i);
        source.mBits = scratch.snapshot.data();
        source.mPalette = nullptr;
        source.mIndices = nullptr;
    }
    std::vector<Tap>& across = scratch.across;
    across.clear();
    if (kw <= srcRect.mWidth) {
        double l = kw / srcRect.mWidth;
        for (int32_t col = colBegin; col < colEnd; ++col)
            SpreadShrink(l * (col - srcRect.mX), l, 257, kw,
                         [&](int32_t c, uint32_t w) { across.push_back({c, col, w}); });
    } else {
        double g = kw == 1 ? srcRect.mWidth / kw : (srcRect.mWidth - 1) / (kw - 1);
        for (int32_t i = 0; i < kw; ++i) {
            double u = srcRect.mX + g * i;
            int32_t col = TruncInt(u);
            if (u < 0 || col < colBegin || col >= colEnd)
                continue;
            uint32_t w0 = static_cast<uint32_t>(TruncInt((1 - (u - col)) * 257));
            // The pixel after the last one may be read with weight 0: the
            // extra word (or index byte) after the pixels holds it.
            across.push_back({i, col, w0});
            across.push_back({i, col + 1, 257 - w0});
        }
    }
    std::vector<size_t>& firstAcross = scratch.firstAcross;
    GroupByCell(across, kw, firstAcross);

    // Vertical taps (weights of 256) over the lines numbered from rowBase;
    // lines outside the image add nothing and are left out.
    std::vector<Tap>& down = scratch.down;
    down.clear();
    auto addDown = [&](int32_t cell, int32_t line, uint32_t w) {
        if (rowBase + line >= rowBegin && rowBase + line < rowEnd)
            down.push_back({cell, line, w});
    };
    if (kh <= srcRect.mHeight) {
        double l = kh / srcRect.mHeight;
        for (int32_t r = 0; r < numRows; ++r)
            SpreadShrink(l * (rowBase + r - srcRect.mY), l, 256, kh, [&](int32_t c, uint32_t w) { addDown(c, r, w); });
    } else {
        double g = kh == 1 ? srcRect.mHeight / kh : (srcRect.mHeight - 1) / (kh - 1);
        double start = srcRect.mY - floorY;
        for (int32_t i = 0; i < kh; ++i) {
            double v = start + g * i;
            int32_t r = TruncInt(v);
            if (v < 0 || r >= numRows)
                continue;
            int32_t next = r + 1 < numRows ? r + 1 : r;  // the row after the last is the last
            uint32_t w0 = static_cast<uint32_t>(TruncInt((1 - (v - r)) * 256));
            addDown(i, r, w0);
            addDown(i, next, 256 - w0);
        }
    }
    std::vector<size_t>& firstDown = scratch.firstDown;
    GroupByCell(down, kh, firstDown);

    // Horizontally filtered source lines, made when first asked for. The
    // rows ask for lines in rising order and share at most their last ones
    // with the row before, so two kept lines suffice.
    const size_t lineSize = static_cast<size_t>(kw) * kSums;
    std::vector<uint32_t>(&kept)[2] = scratch.kept;
    kept[0].resize(lineSize);
    kept[1].resize(lineSize);
    int32_t keptLine[2] = {-1, -1};  // -1: empty
    constexpr int32_t kNone = -2;
    // Enlarging from plain words, every cell mixes one pixel and the next
    // (or nothing, both weights 0): a loop without the tap lists.
    const bool pairs = kw > srcRect.mWidth && source.mBits != nullptr;
    std::vector<int32_t>& pairColumn = scratch.pairColumn;
    std::vector<uint32_t>& pairWeight = scratch.pairWeight;
    if (pairs) {
        pairColumn.assign(static_cast<size_t>(kw), 0);
        pairWeight.assign(static_cast<size_t>(kw) * 2, 0);
        for (int32_t c = 0; c < kw; ++c) {
            size_t t = firstAcross[static_cast<size_t>(c)];
            if (t == firstAcross[static_cast<size_t>(c) + 1])
                continue;
            pairColumn[static_cast<size_t>(c)] = across[t].line;
            pairWeight[static_cast<size_t>(c) * 2] = across[t].weight;
            pairWeight[static_cast<size_t>(c) * 2 + 1] = across[t + 1].weight;
        }
    }
    auto filterLine = [&](int32_t line, uint32_t* cells) {
        size_t rowStart = static_cast<size_t>(rowBase + line) * static_cast<size_t>(source.mWidth);
        if (pairs) {
            MixPairs(cells, source.mBits + rowStart, pairColumn.data(), pairWeight.data(), static_cast<size_t>(kw));
            return;
        }
        for (int32_t c = 0; c < kw; ++c) {
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (size_t t = firstAcross[static_cast<size_t>(c)]; t < firstAcross[static_cast<size_t>(c) + 1]; ++t) {
                uint32_t p = source.At(rowStart + static_cast<size_t>(across[t].line));
                uint32_t w = across[t].weight;
                a += A(p) * w;
                r += R(p) * w;
                g += G(p) * w;
                b += B(p) * w;
            }
            uint32_t* cell = cells + static_cast<size_t>(c) * kSums;
            cell[0] = b;
            cell[1] = g;
            cell[2] = r;
            cell[3] = a;
        }
    };
    auto lineOf = [&](int32_t line, int32_t pinned) -> const uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (keptLine[k] == line)
                return kept[k].data();
        int k = keptLine[0] == pinned ? 1 : keptLine[1] == pinned ? 0 : (keptLine[0] < keptLine[1] ? 0 : 1);
        filterLine(line, kept[k].data());
        keptLine[k] = line;
        return kept[k].data();
    };

    int32_t first, end;
    ColumnsInside(destRect.mX, kw, mWidth, first, end);
    std::vector<uint32_t>& sums = scratch.sums;
    sums.resize(lineSize);
    uint32_t* bits = GetBits();
    for (int32_t i = 0; i < kh; ++i) {
        int32_t y = destRect.mY + i;
        size_t t0 = firstDown[static_cast<size_t>(i)];
        size_t t1 = firstDown[static_cast<size_t>(i) + 1];
        // A row nothing reaches has alpha 0 throughout and is left.
        if (y < 0 || y >= mHeight || t0 == t1 || first >= end)
            continue;
        if (t1 - t0 == 2) {
            const uint32_t* line0 = lineOf(down[t0].line, kNone);
            const uint32_t* line1 = lineOf(down[t0 + 1].line, down[t0].line);
            MixTwo(sums.data(), line0, down[t0].weight, line1, down[t0 + 1].weight, lineSize);
        } else {
            std::fill(sums.begin(), sums.end(), 0u);
            for (size_t t = t0; t < t1; ++t)
                AddWeighted(sums.data(), lineOf(down[t].line, kNone), down[t].weight, lineSize);
        }
        uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(destRect.mX + first);
        LayCells(row, sums.data() + static_cast<size_t>(first) * kSums, static_cast<size_t>(end - first));
    }
    OnBitsChanged();
}

// --- transformed and triangle copies -------------------------------------------------

void BltTransformedToBits(const Rect& srcRect, Image* src, float x, float y, const Matrix3& matrix,
                          const Rect& clipRect, const Color& color, void* bits, int32_t pitch, int32_t format,
                          bool bilinear)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || image->mWidth <= 0 || image->mHeight <= 0)
        return;
    float hw = static_cast<float>(srcRect.mWidth) / 2;
    float hh = static_cast<float>(srcRect.mHeight) / 2;
    float width = static_cast<float>(image->mWidth);
    float height = static_cast<float>(image->mHeight);
    float u0 = static_cast<float>(srcRect.mX) / width;
    float u1 = static_cast<float>(srcRect.mX + srcRect.mWidth) / width;
    float v0 = static_cast<float>(srcRect.mY) / height;
    float v1 = static_cast<float>(srcRect.mY + srcRect.mHeight) / height;
    const float corners[4][4] = {{-hw, -hh, u0, v0}, {hw, -hh, u1, v0}, {-hw, hh, u0, v1}, {hw, hh, u1, v1}};

    SWTriVertex strip[4];
    for (int i = 0; i < 4; ++i) {
        float in[3] = {corners[i][0], corners[i][1], 1.0f};
        float out[3];
        matrix.TransformVector3(out, in);
        strip[i] = SWTriVertex{out[0] + (x - 0.5f), out[1] + (y - 0.5f), corners[i][2], corners[i][3], 0xFFFFFFFFu};
    }
    SWDrawTriangles(clipRect, color, strip, 4, image, bits, pitch, format, bilinear, false);
}

void BltTrianglesToBits(Image* src, int32_t triangleCount, const TriVertex* triangles, const Rect& clipRect,
                        const Color& color, void* bits, int32_t pitch, int32_t format, float offsetX, float offsetY,
                        bool bilinear)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    // Without a source the triangles are drawn untextured; a source that is
    // not a software image has no pixels to hand over.
    if (src != nullptr && image == nullptr)
        return;
    for (int32_t t = 0; t < triangleCount; ++t) {
        SWTriVertex strip[3];
        bool vertexColours = false;
        for (int i = 0; i < 3; ++i) {
            const TriVertex& v = triangles[static_cast<size_t>(t) * 3 + static_cast<size_t>(i)];
            strip[i] = SWTriVertex{v.mX + offsetX, v.mY + offsetY, v.mU, v.mV, v.mColor};
            vertexColours = vertexColours || v.mColor != 0;
        }
        SWDrawTriangles(clipRect, color, strip, 3, image, bits, pitch, format, bilinear, vertexColours);
    }
}

namespace {

int32_t DestinationFormat(const MemoryImage& image)
{
    if (image.mForcedMode && !image.mHasAlpha && !image.mHasTrans)
        return kPixelFormat888;
    return kPixelFormat8888;
}

} // namespace

void MemoryImage::BltTransformed(Image* src, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                                 const Color& color, DrawMode, const Rect& srcRect, bool bilinear)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltTransformedToBits(srcRect, src, x, y, matrix, clip, color, GetBits(), mWidth * 4, DestinationFormat(*this),
                         bilinear);
    OnBitsChanged();
}

void MemoryImage::BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Rect& clipRect,
                               const Color& color, DrawMode, float offsetX, float offsetY, bool bilinear)
{
    if (src != nullptr)
        src->mDrawn = true;
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltTrianglesToBits(src, triangleCount, triangles, clip, color, GetBits(), mWidth * 4, DestinationFormat(*this),
                       offsetX, offsetY, bilinear);
    OnBitsChanged();
}

} // namespace Zest
