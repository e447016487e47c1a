// The additive copy and both stretches run through vectorised and
// precomputed loops; here they are held pixel for pixel to the plain
// formulas, written out below one pixel at a time, over every value a
// channel sum can take and over many random pictures, rectangles and clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "media/images/MemoryImage.h"

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::RectD;

namespace {

// Channels come out as 32-bit words, so a product of three of them, at most 255 * 255 * 255 =
// 16581375, fits without wrapping.
uint32_t A(uint32_t p) { return p >> 24; }
uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t B(uint32_t p) { return p & 0xFF; }
// Each value is cut to its low byte, not clamped: an alpha of 255 * 7 = 1785 is stored as 249. The
// tests use this to vary their pictures, so clamping here would change them.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// Rounds toward zero, so -0.5 becomes 0 and not -1. Where that matters, the callers take the floor
// first or test for a negative value.
int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// A picture held as plain words, and the same as a software image.
struct PixelGrid {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> v;
    // No bounds check here; callers ask Contains first where a coordinate may fall outside. The
    // factors are widened before they are multiplied.
    uint32_t& At(int32_t x, int32_t y) { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

std::unique_ptr<MemoryImage> ImageOf(const PixelGrid& p)
{
    // The image has no application object, and the caller owns it.
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(p.v.data(), p.w, p.h, true);
    return image;
}

PixelGrid PixelsOf(MemoryImage& image)
{
    PixelGrid p{image.mWidth, image.mHeight, {}};
    const uint32_t* bits = image.GetBits();
    // Copies exactly w * h words; the extra word after the last pixel is left to AfterLast.
    p.v.assign(bits, bits + static_cast<size_t>(p.w) * static_cast<size_t>(p.h));
    return p;
}

// Random pixels: opaque, transparent or translucent in the given shares
// (percent), the colours anything.
PixelGrid RandomPixels(std::mt19937& rng, int32_t w, int32_t h, int opaque, int transparent)
{
    // The seed fixes the generator's sequence, but the standard leaves the distributions'
    // algorithms to the library, so pictures may differ between platforms. Image and formula start
    // from the same grid, so the comparison holds either way.
    PixelGrid p{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h))};
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<uint32_t> word;
    for (uint32_t& q : p.v) {
        int k = percent(rng);
        uint32_t rgb = word(rng) & 0xFFFFFF;
        // With shares of 40 and 20, k from 0 to 39 gives 255, 40 to 59 gives 0, and the rest take
        // a random byte, which may itself be 0 or 255.
        uint32_t a = k < opaque ? 255 : k < opaque + transparent ? 0 : word(rng) & 0xFF;
        q = a << 24 | rgb;
    }
    return p;
}

// A picture holding just the alphas 0 and 255 counts as having none. The additive formula then
// ignores alpha altogether, so even its fully transparent pixels add their colour.
bool HasPartialAlpha(const PixelGrid& p)
{
    return std::any_of(p.v.begin(), p.v.end(), [](uint32_t q) { return A(q) != 0 && A(q) != 255; });
}

// --- the plain formulas ---------------------------------------------------------------

uint32_t SatOf(const uint8_t* table, int32_t n) { return table[std::clamp(n, 0, 511)]; }

void AdditiveCopy(PixelGrid& d, const PixelGrid& s, int32_t x, int32_t y, const Rect& S, const Color& color,
                  const uint8_t* table)
{
    // Decided once for the whole source, before the first write, and not per pixel.
    bool hasAlpha = HasPartialAlpha(s);
    bool white = color.IsWhite();
    // The tint's alpha is folded into its channels with a truncating division: Color(37, 254, 1,
    // 99) gives 14, 98 and 0, so it adds nothing to blue.
    uint32_t t[3] = {static_cast<uint32_t>(color.mAlpha * color.mRed / 255),
                     static_cast<uint32_t>(color.mAlpha * color.mGreen / 255),
                     static_cast<uint32_t>(color.mAlpha * color.mBlue / 255)};
    for (int32_t j = 0; j < S.mHeight; ++j)
        for (int32_t i = 0; i < S.mWidth; ++i) {
            int32_t sx = S.mX + i, sy = S.mY + j, dx = x + i, dy = y + j;
            if (!s.Contains(sx, sy) || !d.Contains(dx, dy))
                continue;
            // The cast just reaches the non-const At; nothing is written through it. If s and d
            // are the same grid, this read sees the pixels already drawn.
            uint32_t p = const_cast<PixelGrid&>(s).At(sx, sy);
            uint32_t sc[3] = {R(p), G(p), B(p)};
            uint32_t sa = A(p);
            uint32_t k[3];
            // With tint and alpha together, red and green shift once and blue shifts twice, which
            // can lose one more. For channel 16, tint 31 and alpha 200, red gets 16 * 31 * 200 >>
            // 16 = 1, but blue gets (496 >> 8) * 200 >> 8 = 0. Folding the two branches into one
            // would break the exact match.
            for (int c = 0; c < 3; ++c) {
                if (white)
                    k[c] = hasAlpha ? (sc[c] * sa) >> 8 : sc[c];
                else if (!hasAlpha)
                    k[c] = (sc[c] * t[c]) >> 8;
                else if (c < 2)
                    k[c] = (sc[c] * t[c] * sa) >> 16;
                else
                    k[c] = (((sc[c] * t[c]) >> 8) * sa) >> 8;
            }
            uint32_t& q = d.At(dx, dy);
            // The destination keeps its alpha. A sum reaches at most 255 + 255 = 510, which lies
            // within the table's 512 entries.
            q = Pack(A(q), SatOf(table, static_cast<int32_t>(R(q) + k[0])),
                     SatOf(table, static_cast<int32_t>(G(q) + k[1])), SatOf(table, static_cast<int32_t>(B(q) + k[2])));
        }
}

// The white normal copy's blend of one pixel.
uint32_t CopyBlendOf(uint32_t d, uint32_t p)
{
    // The source alpha must not be 0: over a clear destination f would be 0 too, and the next
    // division would fail. NearestStretch skips such pixels.
    uint32_t a = A(p), da = A(d);
    // Source alpha 64 over destination alpha 128 gives f = 128 + 127 * 64 / 255 = 159 and w = 64 *
    // 255 / 159 = 102. As f is at least a, w stays within 255.
    uint32_t f = da + (255 - da) * a / 255;
    uint32_t w = a * 255 / f;
    // Red and green add before the shift, blue after it. With both pixels at 255 and w = 128, red
    // stays 255 while blue becomes 127 + 127 = 254.
    return Pack(f, (R(p) * w + R(d) * (256 - w)) >> 8, (G(p) * w + G(d) * (256 - w)) >> 8,
                ((B(d) * (256 - w)) >> 8) + ((B(p) * w) >> 8));
}

void NearestStretch(PixelGrid& d, const PixelGrid& s, const Rect& K, const RectD& Sd)
{
    for (int32_t i = 0; i < K.mHeight; ++i)
        for (int32_t j = 0; j < K.mWidth; ++j) {
            int32_t x = K.mX + j, y = K.mY + i;
            // A source 2 wide over 4 pixels gives 0, 0.5, 1 and 1.5, so columns 0, 0, 1, 1.
            // Multiplying before dividing matters, since another order could round differently and
            // pick a neighbouring column.
            int32_t sx = Trunc(Sd.mX + j * Sd.mWidth / K.mWidth);
            int32_t sy = Trunc(Sd.mY + i * Sd.mHeight / K.mHeight);
            if (!d.Contains(x, y) || !s.Contains(sx, sy))
                continue;
            uint32_t p = const_cast<PixelGrid&>(s).At(sx, sy);
            // Besides leaving the destination as it is, this keeps a zero alpha away from the
            // division in CopyBlendOf.
            if (A(p) != 0)
                d.At(x, y) = CopyBlendOf(d.At(x, y), p);
        }
}

// Weighted channel sums, not yet divided. A full weight is about 257 across times 256 down, so a
// channel of 255 reaches 255 * 65792 = 16776960, well within 32 bits, and dividing by 65536 gives
// 255 again.
struct Sums {
    uint32_t a = 0, r = 0, g = 0, b = 0;
    // First pass: adds one source pixel with its horizontal weight.
    void Add(uint32_t p, uint32_t w)
    {
        a += A(p) * w;
        r += R(p) * w;
        g += G(p) * w;
        b += B(p) * w;
    }
    // Second pass: adds a cell of a finished row with the row's vertical weight.
    void Add(const Sums& s, uint32_t w)
    {
        a += s.a * w;
        r += s.r * w;
        g += s.g * w;
        b += s.b * w;
    }
};

// The shares of one source line at position p, width l, over the cells.
template <class AddTo>
void Spread(double p, double l, int32_t unit, int32_t cells, AddTo addTo)
{
    // Callers pass l of at most 1, so a line touches no more than two cells. With p = 0.75, l =
    // 0.5 and unit 256, cells 0 and 1 get 64 each.
    double cell = std::floor(p), end = std::floor(p + l);
    int32_t c = Trunc(cell);
    auto add = [&](int32_t at, double share) {
        // Drops shares outside the destination. That includes the zero share that falls one past
        // the last cell when a line ends exactly on the far edge.
        if (at >= 0 && at < cells)
            addTo(at, static_cast<uint32_t>(Trunc(share * unit)));
    };
    if (cell == end) {
        add(c, l);
    } else {
        add(c, end - p);
        add(c + 1, p + l - end);
    }
}

// The word an image holds after its last pixel: the sentinel, or the
// palette entry of the extra index.
uint32_t AfterLast(const MemoryImage& image)
{
    // n indexes one past the last pixel, so the pixel or index array must hold one more element
    // than the picture. A null mBits means the pixels are palette indices.
    size_t n = static_cast<size_t>(image.mWidth) * static_cast<size_t>(image.mHeight);
    if (image.mBits == nullptr)
        return image.mColorTable[image.mColorIndices[n]];
    return image.mBits[n];
}

// The two passes as written: every source row into its cells, the rows into
// the destination's rows, then each cell onto its pixel. `after` is the word
// read after the last pixel.
void FilteredStretch(PixelGrid& d, const PixelGrid& s, uint32_t after, const Rect& K, const RectD& Sd)
{
    // The index can run one past the picture, when the right neighbour of the very last pixel is
    // asked for.
    auto word = [&](size_t i) { return i < s.v.size() ? s.v[i] : after; };
    // Floor and not plain truncation, so that a start of -0.5 gives line -1 and not 0.
    int32_t colBase = Trunc(std::floor(Sd.mX)), rowBase = Trunc(std::floor(Sd.mY));
    // Counts the columns the source rectangle touches, even in part: a start of 1.5 and a width of
    // 2 give ceil(0.5 + 2) = 3, the columns 1 to 3.
    int32_t numCols = Trunc(std::ceil(Sd.mX - std::floor(Sd.mX) + Sd.mWidth));
    int32_t numRows = Trunc(std::ceil(Sd.mY - std::floor(Sd.mY) + Sd.mHeight));
    int32_t colBegin = std::max(colBase, 0), colEnd = std::min(colBase + numCols, s.w);
    int32_t rowBegin = std::max(rowBase, 0), rowEnd = std::min(rowBase + numRows, s.h);
    // No source line lies under the rectangle, so the destination stays unchanged.
    if (colBegin >= colEnd || rowBegin >= rowEnd)
        return;
    // Rows are stored relative to rowBase, and those outside the source stay zero. They still take
    // their share in the second pass, which lowers the alpha along such an edge.
    std::vector<std::vector<Sums>> rows(static_cast<size_t>(numRows), std::vector<Sums>(static_cast<size_t>(K.mWidth)));
    for (int32_t row = rowBegin; row < rowEnd; ++row) {
        std::vector<Sums>& cells = rows[static_cast<size_t>(row - rowBase)];
        size_t start = static_cast<size_t>(row) * static_cast<size_t>(s.w);
        if (K.mWidth <= Sd.mWidth) {
            // The number of cells one source column covers. For 4 columns onto 2 cells it is 0.5,
            // and columns 0 and 1 each give cell 0 a weight of 128. At equal size it is 1, and a
            // whole column gives its cell 257.
            double l = K.mWidth / Sd.mWidth;
            for (int32_t col = colBegin; col < colEnd; ++col)
                Spread(l * (col - Sd.mX), l, 257, K.mWidth,
                       [&](int32_t c, uint32_t w) { cells[static_cast<size_t>(c)].Add(word(start + static_cast<size_t>(col)), w); });
        } else {
            // Spaces the samples so that the first and last cell fall on the first and last source
            // column: 3 columns over 5 cells give a step of 0.5. A single cell would divide by
            // zero and is handled apart.
            double g = K.mWidth == 1 ? Sd.mWidth : (Sd.mWidth - 1) / (K.mWidth - 1);
            for (int32_t i = 0; i < K.mWidth; ++i) {
                double u = Sd.mX + g * i;
                int32_t col = Trunc(u);
                // The sign is tested on u itself, since truncation would turn -0.4 into column 0.
                if (u < 0 || col < colBegin || col >= colEnd)
                    continue;
                uint32_t w0 = static_cast<uint32_t>(Trunc((1 - (u - col)) * 257));
                cells[static_cast<size_t>(i)].Add(word(start + static_cast<size_t>(col)), w0);
                // The right neighbour is the next word in memory: in the last column that is the
                // first pixel of the next row, and in the last row it is `after`. The two weights
                // always add up to 257.
                cells[static_cast<size_t>(i)].Add(word(start + static_cast<size_t>(col) + 1), 257 - w0);
            }
        }
    }
    std::vector<std::vector<Sums>> out(static_cast<size_t>(K.mHeight), std::vector<Sums>(static_cast<size_t>(K.mWidth)));
    // Adds a whole row of first-pass cells to one destination row.
    auto addRow = [&](int32_t target, int32_t r, uint32_t w) {
        for (size_t x = 0; x < static_cast<size_t>(K.mWidth); ++x)
            out[static_cast<size_t>(target)][x].Add(rows[static_cast<size_t>(r)][x], w);
    };
    if (K.mHeight <= Sd.mHeight) {
        double l = K.mHeight / Sd.mHeight;
        // Runs over all rows, the empty ones outside the source included. The vertical unit is
        // 256, not the 257 used across.
        for (int32_t r = 0; r < numRows; ++r)
            Spread(l * (rowBase + r - Sd.mY), l, 256, K.mHeight, [&](int32_t c, uint32_t w) { addRow(c, r, w); });
    } else {
        double g = K.mHeight == 1 ? Sd.mHeight : (Sd.mHeight - 1) / (K.mHeight - 1);
        for (int32_t i = 0; i < K.mHeight; ++i) {
            // Counted from rowBase, while u above is an absolute source column. A source less than
            // one row high makes g negative, so v can drop below 0 further down and must be
            // tested.
            double v = Sd.mY - std::floor(Sd.mY) + g * i;
            int32_t r = Trunc(v);
            if (v < 0 || r >= numRows)
                continue;
            uint32_t w0 = static_cast<uint32_t>(Trunc((1 - (v - r)) * 256));
            addRow(i, r, w0);
            // Past the last row the same row is used again, so the weights still add up to 256;
            // the horizontal pass reads on in memory instead.
            addRow(i, r + 1 < numRows ? r + 1 : r, 256 - w0);
        }
    }
    for (int32_t i = 0; i < K.mHeight; ++i)
        for (int32_t j = 0; j < K.mWidth; ++j) {
            int32_t x = K.mX + j, y = K.mY + i;
            if (!d.Contains(x, y))
                continue;
            const Sums& c = out[static_cast<size_t>(i)][static_cast<size_t>(j)];
            // The filtered alpha, which serves as the blend weight below. A pixel whose alpha sum
            // stays under 65536 is left untouched.
            uint32_t t = std::min<uint32_t>(c.a / 65536, 255);
            if (t == 0)
                continue;
            uint32_t f[3] = {std::min<uint32_t>(c.r / 65536, 255), std::min<uint32_t>(c.g / 65536, 255),
                             std::min<uint32_t>(c.b / 65536, 255)};
            uint32_t& q = d.At(x, y);
            uint32_t dc[3] = {R(q), G(q), B(q)};
            uint32_t n[3];
            for (int k = 0; k < 3; ++k)
                n[k] = ((dc[k] * (256 - t)) >> 8) + ((t * f[k]) >> 8);
            q = Pack(A(q) + (255 - A(q)) * t / 255, n[0], n[1], n[2]);
        }
}

void ExpectSamePicture(const PixelGrid& expected, MemoryImage& image, const char* what, int round)
{
    PixelGrid got = PixelsOf(image);
    // Stops this helper when the sizes differ, as std::mismatch would otherwise run past the
    // shorter picture.
    ASSERT_EQ(got.v.size(), expected.v.size());
    auto differ = std::mismatch(got.v.begin(), got.v.end(), expected.v.begin());
    if (differ.first == got.v.end())
        return;
    size_t i = static_cast<size_t>(differ.first - got.v.begin());
    // Reports the first differing pixel, as the drawn value "for" the expected one. The round
    // number leads back to the case, since the seeds are fixed.
    ADD_FAILURE() << what << ", round " << round << ", pixel " << i % static_cast<size_t>(got.w) << ", "
                  << i / static_cast<size_t>(got.w) << ": " << std::hex << *differ.first << " for " << *differ.second;
}

// --- additive copy -------------------------------------------------------------------

// Every source channel and alpha against every destination channel, on
// every mode of the copy: a 256 x 256 source holds each (channel, alpha)
// pair in all three channels, drawn onto destinations whose red, green and
// blue start a third of the range apart, so that 86 destinations give each
// source pair every destination value in one channel or another (the white
// copies; a sample for the tinted ones, whose sums the random pictures
// cover too).
TEST(MemoryImageFastPathTest, AdditiveCopyMatchesTheFormulaForEveryValue)
{
    PixelGrid source{256, 256, {}};
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            source.v.push_back(Pack(a, c, c, c));
    PixelGrid opaqueSource = source;
    for (uint32_t& p : opaqueSource.v)
        p |= 0xFF000000u;
    const Color colours[] = {Color::White, Color(200, 100, 255, 255), Color(255, 255, 255, 128), Color(37, 254, 1, 99)};
    // Index i holds min(i, 255), the plain saturating sum. The images here have no application,
    // and their results must match this table.
    static uint8_t standard[512];
    for (int i = 0; i < 512; ++i)
        standard[i] = static_cast<uint8_t>(std::min(i, 255));
    int round = 0;
    for (const PixelGrid* src : {&source, &opaqueSource}) {
        auto srcImage = ImageOf(*src);
        for (const Color& colour : colours) {
            // The opaque source's sums do not depend on its alpha: one
            // destination whose rows run through every value covers them.
            bool opaque = src == &opaqueSource;
            // Tinted copies take every ninth start value, 0 to 81, which makes ten destinations
            // instead of 86.
            uint32_t step = colour.IsWhite() ? 1 : 9;
            for (uint32_t d = 0; d < (opaque ? 1 : 86); d += step) {
                PixelGrid dest{256, 256, {}};
                for (uint32_t i = 0; i < 65536; ++i) {
                    // For the opaque source, row y holds the value y while the source's channel
                    // runs along the row, so one picture meets all 65536 pairs.
                    uint32_t v = opaque ? i >> 8 : d;
                    dest.v.push_back(Pack(v * 7, v, v + 86, v + 172));
                }
                // The image must be made before AdditiveCopy runs, because that turns dest into
                // the expected picture.
                auto destImage = ImageOf(dest);
                destImage->Blt(srcImage.get(), 0, 0, Rect(0, 0, 256, 256), colour, Zest::DRAWMODE_ADDITIVE);
                AdditiveCopy(dest, *src, 0, 0, Rect(0, 0, 256, 256), colour, standard);
                ExpectSamePicture(dest, *destImage, "additive, every value", round++);
            }
        }
    }
}

// Random pictures, rectangles reaching past either image, tints, and
// palettized sources.
TEST(MemoryImageFastPathTest, AdditiveCopyMatchesTheFormulaOnRandomPictures)
{
    std::mt19937 rng(1907);
    std::uniform_int_distribution<int32_t> size(1, 70), place(-20, 80), byte(0, 255), coin(0, 3);
    static uint8_t standard[512];
    for (int i = 0; i < 512; ++i)
        standard[i] = static_cast<uint8_t>(std::min(i, 255));
    for (int round = 0; round < 400; ++round) {
        // About a quarter of the pictures are wholly opaque, so that the formulas with and without
        // alpha both get their turn.
        PixelGrid src = RandomPixels(rng, size(rng), size(rng), coin(rng) == 0 ? 100 : 40, 20);
        PixelGrid dest = RandomPixels(rng, size(rng), size(rng), coin(rng) == 0 ? 100 : 50, 20);
        // The source offset runs from -5 to 20 and the size up to 70, so the rectangle may start
        // before the source, end past it or miss it.
        Rect S(place(rng) / 4, place(rng) / 4, size(rng), size(rng));
        int32_t x = place(rng), y = place(rng);
        Color colour = coin(rng) < 2 ? Color::White : Color(byte(rng), byte(rng), byte(rng), byte(rng));
        auto srcImage = ImageOf(src);
        // The formula goes on reading src, so a palettized source must draw the same pixels as a
        // plain one.
        if (coin(rng) == 0)
            srcImage->Palletize();
        auto destImage = ImageOf(dest);
        destImage->Blt(srcImage.get(), x, y, S, colour, Zest::DRAWMODE_ADDITIVE);
        AdditiveCopy(dest, src, x, y, S, colour, standard);
        ExpectSamePicture(dest, *destImage, "additive, random", round);
    }
}

// The application's table is read as it is, even when it is not the
// standard one.
TEST(MemoryImageFastPathTest, AdditiveCopyReadsTheApplicationsTable)
{
    Zest::ZestAppBase app;
    // A falling table, from 255 at index 0 down to 128 from index 254 on. Ordinary saturating
    // addition cannot produce these values, so a loop that bypasses the table would show.
    for (int i = 0; i < 512; ++i)
        app.mSaturationTable[i] = static_cast<uint8_t>(255 - std::min(i, 255) / 2);
    std::mt19937 rng(77);
    PixelGrid src = RandomPixels(rng, 40, 30, 50, 20);
    PixelGrid dest = RandomPixels(rng, 50, 40, 100, 0);
    auto srcImage = ImageOf(src);
    auto destImage = ImageOf(dest);
    // The application is set on the destination alone and removed right after the copy, so the
    // image does not hold on to it while the pixels are compared.
    destImage->mApp = &app;
    destImage->Blt(srcImage.get(), 3, 4, Rect(0, 0, 40, 30), Color::White, Zest::DRAWMODE_ADDITIVE);
    destImage->mApp = nullptr;
    AdditiveCopy(dest, src, 3, 4, Rect(0, 0, 40, 30), Color::White, app.mSaturationTable);
    ExpectSamePicture(dest, *destImage, "additive, application's table", 0);
}

// --- stretches -----------------------------------------------------------------------

// Every alpha and channel of a source pixel over every alpha of the
// destination, by a nearest stretch that lays each source pixel on one
// destination pixel.
TEST(MemoryImageFastPathTest, NearestStretchMatchesTheFormulaForEveryAlpha)
{
    PixelGrid source{256, 256, {}};
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            source.v.push_back(Pack(a, c, 255 - c, c ^ 0x5A));
    auto srcImage = ImageOf(source);
    int round = 0;
    // Steps of 3 go from 0 to 255 and so include both ends of the alpha range.
    for (uint32_t da = 0; da < 256; da += 3) {
        PixelGrid dest{256, 256, {}};
        for (uint32_t i = 0; i < 65536; ++i)
            dest.v.push_back(Pack(i % 7 == 0 ? 255 : da, i * 13, i * 7, i >> 8));
        auto destImage = ImageOf(dest);
        destImage->StretchBlt(srcImage.get(), Rect(0, 0, 256, 256), Rect(0, 0, 256, 256), Rect(0, 0, 256, 256),
                              Color::White, Zest::DRAWMODE_NORMAL, true);
        NearestStretch(dest, source, Rect(0, 0, 256, 256), RectD(0, 0, 256, 256));
        ExpectSamePicture(dest, *destImage, "nearest, every alpha", round++);
    }
}

struct StretchCase {
    PixelGrid src, dest;
    Rect D, S, clip;
};

StretchCase RandomStretch(std::mt19937& rng)
{
    std::uniform_int_distribution<int32_t> size(1, 48), place(-12, 60), coin(0, 3);
    StretchCase c;
    c.src = RandomPixels(rng, size(rng), size(rng), coin(rng) == 0 ? 100 : 40, 20);
    // The destination is at least 11 pixels each way, while the source may be a single pixel.
    c.dest = RandomPixels(rng, size(rng) + 10, size(rng) + 10, coin(rng) == 0 ? 100 : 50, 20);
    // Sizes both larger and smaller than the source, and sometimes equal.
    c.D = Rect(place(rng), place(rng), coin(rng) == 0 ? c.src.w : size(rng) * 2, coin(rng) == 0 ? c.src.h : size(rng) * 2);
    // A quarter of the cases take a part of the source, with offsets from -2 to 10, which may
    // reach past its edges.
    c.S = coin(rng) == 0 ? Rect(place(rng) / 6, place(rng) / 6, size(rng), size(rng)) : Rect(0, 0, c.src.w, c.src.h);
    c.clip = coin(rng) == 0 ? Rect(0, 0, 1000, 1000) : Rect(place(rng), place(rng), size(rng) * 2, size(rng) * 2);
    return c;
}

TEST(MemoryImageFastPathTest, StretchesMatchTheFormulaOnRandomPictures)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 600; ++round) {
        StretchCase c = RandomStretch(rng);
        bool fast = round % 2 == 0;
        auto srcImage = ImageOf(c.src);
        // Rounds 1, 6, 11 and so on are odd and even in turn, so both stretches meet palettized
        // sources.
        if (round % 5 == 1)
            srcImage->Palletize();
        auto destImage = ImageOf(c.dest);
        destImage->StretchBlt(srcImage.get(), c.D, c.S, c.clip, Color::White, Zest::DRAWMODE_NORMAL, fast);
        Rect clip = c.clip.Intersection(Rect(0, 0, c.dest.w, c.dest.h));
        Rect K;
        RectD Sd;
        // Fills K and Sd with the clipped rectangles for the formula. If it returns false nothing
        // is drawn, and the image must still equal the untouched dest.
        if (Zest::ClipStretchRects(c.D, K, c.S, clip, Sd)) {
            if (fast)
                NearestStretch(c.dest, c.src, K, Sd);
            else
                FilteredStretch(c.dest, c.src, AfterLast(*srcImage), K, Sd);
        }
        ExpectSamePicture(c.dest, *destImage, fast ? "nearest, random" : "filtered, random", round);
    }
}

// A stretch to the source's own size, whole lines of the source, is laid
// pixel for pixel; rows of every length the vector loops split up, over
// destinations of every alpha, clipped and reaching past the image.
TEST(MemoryImageFastPathTest, UnscaledFilteredStretchesMatchTheFormula)
{
    std::mt19937 rng(1717);
    std::uniform_int_distribution<int32_t> width(1, 41), height(1, 9), place(-20, 30), offset(0, 6);
    for (int round = 0; round < 300; ++round) {
        PixelGrid src = RandomPixels(rng, width(rng) + 6, height(rng) + 6, round % 3 == 0 ? 100 : 40, 20);
        PixelGrid dest = RandomPixels(rng, 48, 24, round % 2 == 0 ? 100 : 50, 20);
        const int32_t w = std::min(width(rng), src.w);
        const int32_t h = std::min(height(rng), src.h);
        // The offsets are limited so that S stays inside the source; only D and the clip cut
        // anything off.
        const Rect S(std::min(offset(rng), src.w - w), std::min(offset(rng), src.h - h), w, h);
        const Rect D(place(rng), place(rng) / 2, w, h);
        const Rect clip = round % 4 == 0 ? Rect(3, 2, 30, 15) : Rect(0, 0, 1000, 1000);
        auto srcImage = ImageOf(src);
        auto destImage = ImageOf(dest);
        // At equal size a source pixel has the weight 257 * 256 = 65792, and c * 65792 / 65536 is
        // c again for c up to 255, so the sums return the source's channels exactly.
        destImage->StretchBlt(srcImage.get(), D, S, clip, Color::White, Zest::DRAWMODE_NORMAL, false);
        Rect K;
        RectD Sd;
        if (Zest::ClipStretchRects(D, K, S, clip.Intersection(Rect(0, 0, dest.w, dest.h)), Sd))
            FilteredStretch(dest, src, AfterLast(*srcImage), K, Sd);
        ExpectSamePicture(dest, *destImage, "unscaled filtered", round);
    }
}

// The workers called straight, as the display image does, with fractional
// source rectangles and destinations reaching past the image.
TEST(MemoryImageFastPathTest, StretchWorkersMatchTheFormulaOnFractionalRectangles)
{
    std::mt19937 rng(99);
    // Starts below 0 and extents under 1 exercise the tests for negative positions and the
    // negative steps in FilteredStretch.
    std::uniform_real_distribution<double> frac(-3.0, 40.0), extent(0.3, 45.0);
    std::uniform_int_distribution<int32_t> size(1, 60), place(-15, 40);
    for (int round = 0; round < 600; ++round) {
        PixelGrid src = RandomPixels(rng, size(rng) / 2 + 1, size(rng) / 2 + 1, 40, 20);
        PixelGrid dest = RandomPixels(rng, size(rng), size(rng), round % 3 == 0 ? 100 : 50, 20);
        Rect K(place(rng), place(rng), size(rng), size(rng));
        RectD Sd(frac(rng), frac(rng), extent(rng), extent(rng));
        auto srcImage = ImageOf(src);
        // Rounds 3, 10, 17 and so on reach both workers in turn.
        if (round % 7 == 3)
            srcImage->Palletize();
        auto destImage = ImageOf(dest);
        if (round % 2 == 0) {
            // K goes in unclipped, so the worker itself has to leave out what lies beyond the
            // image, as Contains does in the formula.
            destImage->StretchBltNearest(srcImage.get(), K, Sd, Color::White);
            NearestStretch(dest, src, K, Sd);
        } else {
            destImage->StretchBltFiltered(srcImage.get(), K, Sd);
            FilteredStretch(dest, src, AfterLast(*srcImage), K, Sd);
        }
        ExpectSamePicture(dest, *destImage, round % 2 == 0 ? "nearest worker" : "filtered worker", round);
    }
}

// An image drawn onto itself with overlapping rectangles: each pixel is
// read as the plain formulas read it, after the pixels before it are drawn
// (the filtered stretch reads every source pixel first).
TEST(MemoryImageFastPathTest, CopiesWithinOneImageMatchTheFormula)
{
    std::mt19937 rng(5150);
    std::uniform_int_distribution<int32_t> size(1, 40), place(-5, 30);
    static uint8_t standard[512];
    for (int i = 0; i < 512; ++i)
        standard[i] = static_cast<uint8_t>(std::min(i, 255));
    for (int round = 0; round < 300; ++round) {
        PixelGrid pixels = RandomPixels(rng, size(rng) + 8, size(rng) + 8, round % 2 == 0 ? 100 : 40, 20);
        auto image = ImageOf(pixels);
        Rect S(place(rng), place(rng), size(rng), size(rng));
        Rect D(place(rng), place(rng), size(rng), size(rng));
        Rect whole(0, 0, pixels.w, pixels.h);
        // Additive, nearest and filtered take turns, while the opaque share changes every second
        // round, so each kind meets both sorts of picture.
        switch (round % 3) {
        case 0:
            image->Blt(image.get(), D.mX, D.mY, S, Color::White, Zest::DRAWMODE_ADDITIVE);
            // The same grid is source and destination, so with an overlap a pixel drawn earlier is
            // read again later. The order, rows downward and columns rightward, is therefore part
            // of the expected result.
            AdditiveCopy(pixels, pixels, D.mX, D.mY, S, Color::White, standard);
            break;
        default: {
            bool fast = round % 3 == 1;
            image->StretchBlt(image.get(), D, S, whole, Color::White, Zest::DRAWMODE_NORMAL, fast);
            Rect K;
            RectD Sd;
            if (Zest::ClipStretchRects(D, K, S, whole, Sd)) {
                if (fast) {
                    NearestStretch(pixels, pixels, K, Sd);
                } else {
                    // The copy keeps the source fixed while pixels receives the result.
                    PixelGrid before = pixels;
                    FilteredStretch(pixels, before, AfterLast(*image), K, Sd);
                }
            }
            break;
        }
        }
        ExpectSamePicture(pixels, *image, "within one image", round);
    }
}

} // namespace
