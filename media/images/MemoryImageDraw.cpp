// Fills, lines and masked spans of the software image.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"

namespace Zest {

using namespace pixel;

namespace {

// The caller clips to the image; a rectangle that still reaches outside is
// cut here rather than written past the pixels.
Rect ClipToImage(const Rect& rect, const Image& image)
{
    return rect.Intersection(Rect(0, 0, image.mWidth, image.mHeight));
}

// Sets a rectangle of words, eight to a step so that the vector stores the
// compiler makes of it are not held back by the loop's own counting.
ZEST_VECTOR_CLONES
void FillRows(uint32_t* first, size_t pitch, int32_t width, int32_t height, uint32_t value)
{
    // The pitch is counted in words, not bytes. A width of 19 takes two steps of eight and leaves
    // three words to the tail loop; a width below eight is all tail.
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* p = first + static_cast<size_t>(y) * pitch;
        int32_t i = 0;
        for (; i + 8 <= width; i += 8)
            for (int32_t k = 0; k < 8; ++k)
                p[i + k] = value;
        for (; i < width; ++i)
            p[i] = value;
    }
}

// The composite over pixels that are all opaque. There F is 255 and W the
// alpha a, so each channel is (s * a + d * (256 - a)) >> 8 and the result
// is opaque: the same numbers as Composite, without its divisions. With
// the colour's channels in 0 ... 255 and a in 1 ... 254 no sum reaches
// 65536, so the arithmetic is done in 16 bits, eight channels to a vector.
inline void CompositeOverOpaque(uint32_t* p, int32_t n, uint16_t keep, uint16_t addR, uint16_t addG, uint16_t addB)
{
    // The caller passes keep as 256 - a and each add as s * a, so one multiply and one add per
    // channel remain. With a = 128, s = 200 and d = 100 that is 100 * 128 + 25600 = 38400, and
    // 38400 >> 8 = 150.
    auto channel = [](uint32_t word, int shift) { return static_cast<uint16_t>((word >> shift) & 0xFF); };
    for (int32_t i = 0; i < n; ++i) {
        uint32_t q = p[i];
        // The product is computed as int; narrowing it before the shift loses nothing, since the
        // largest sum is 255 * 256 = 65280.
        uint16_t r = static_cast<uint16_t>(channel(q, 16) * keep + addR) >> 8;
        uint16_t g = static_cast<uint16_t>(channel(q, 8) * keep + addG) >> 8;
        uint16_t b = static_cast<uint16_t>(channel(q, 0) * keep + addB) >> 8;
        p[i] = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    }
}

inline bool AllOpaque(const uint32_t* p, int32_t n)
{
    // A bit survives the AND only if every word has it, so the top byte stays 255 only when every
    // alpha is 255. The loop has no early exit, which leaves it free to run in vectors. An empty
    // run counts as opaque.
    uint32_t all = 0xFFFFFFFFu;
    for (int32_t i = 0; i < n; ++i)
        all &= p[i];
    return all >= 0xFF000000u;
}

inline bool InByteRange(int32_t v)
{
    return v >= 0 && v <= 255;
}

// The translucent fill of a rectangle of words. Stretches of opaque pixels
// (the usual destination) take the short form of the composite; any other
// stretch, or a colour out of range, the composite itself.
ZEST_VECTOR_CLONES
void CompositeRows(uint32_t* first, size_t pitch, int32_t width, int32_t height, const Color& color)
{
    // Opacity is tested per stretch, so one translucent pixel sends at most 64 pixels through the
    // slower composite, not the whole row. A width of 100 is handled as 64 and then 36.
    constexpr int32_t kStretch = 64;
    // FillRect sends every positive alpha except 255 here, so values above 255 can arrive too.
    // They fail this test and go to Composite.
    const bool shortForm = color.mAlpha > 0 && color.mAlpha < 255 && InByteRange(color.mRed) &&
                           InByteRange(color.mGreen) && InByteRange(color.mBlue);
    // These products are formed even for colours out of range, before shortForm is consulted.
    // Unsigned arithmetic makes them wrap instead of overflowing, and the results are used only
    // when shortForm holds.
    auto times = [&](int32_t channel) {
        return static_cast<uint16_t>(static_cast<uint32_t>(channel) * static_cast<uint32_t>(color.mAlpha));
    };
    const uint16_t keep = static_cast<uint16_t>(256u - static_cast<uint32_t>(color.mAlpha));
    const uint16_t addR = times(color.mRed), addG = times(color.mGreen), addB = times(color.mBlue);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = first + static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < width; x += kStretch) {
            int32_t n = std::min(kStretch, width - x);
            uint32_t* p = row + x;
            if (shortForm && AllOpaque(p, n)) {
                CompositeOverOpaque(p, n, keep, addR, addG, addB);
                continue;
            }
            for (int32_t i = 0; i < n; ++i)
                p[i] = Composite(p[i], color.mAlpha, color.mRed, color.mGreen, color.mBlue);
        }
    }
}

} // namespace

// The draw mode is ignored. Alpha 255 overwrites the words without reading them, other positive
// alphas blend, and zero or less leaves the pixels alone. OnBitsChanged is called in all of these
// cases, even when the clipped rectangle is empty.
void MemoryImage::FillRect(const Rect& rect, const Color& color, DrawMode)
{
    Rect r = ClipToImage(rect, *this);
    uint32_t* bits = GetBits();
    if (r.mWidth > 0 && r.mHeight > 0) {
        uint32_t* first = bits + static_cast<size_t>(r.mY) * static_cast<size_t>(mWidth) + r.mX;
        if (color.mAlpha == 255)
            FillRows(first, static_cast<size_t>(mWidth), r.mWidth, r.mHeight, color.ToARGB());
        else if (color.mAlpha > 0)
            CompositeRows(first, static_cast<size_t>(mWidth), r.mWidth, r.mHeight, color);
    }
    OnBitsChanged();
}

// Writes zero words, alpha included, without blending. FillRect with a colour of alpha 0 is no
// substitute, because it leaves the pixels as they are.
void MemoryImage::ClearRect(const Rect& rect)
{
    Rect r = ClipToImage(rect, *this);
    uint32_t* bits = GetBits();
    for (int32_t y = r.mY; y < r.mY + r.mHeight; ++y) {
        uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        std::fill(row + r.mX, row + r.mX + r.mWidth, 0u);
    }
    OnBitsChanged();
}

// Level and upright lines are fills whatever the mode; only sloped lines
// walk.
static bool DrawStraightLine(MemoryImage& image, double x0, double y0, double x1, double y1, const Color& color)
{
    // The comparison is exact, so a line that rises by any fraction is left to the walkers. A
    // single point has both pairs equal and is caught here as a fill of one pixel.
    if (y0 == y1) {
        int32_t left = TruncInt(std::min(x0, x1));
        int32_t right = TruncInt(std::max(x0, x1));
        // Both end pixels belong to the line, hence the + 1: from x = 2.7 to 5.2 the columns are 2
        // to 5, a width of 4. The qualified call reaches MemoryImage's own FillRect even if a
        // subclass overrides it.
        image.MemoryImage::FillRect(Rect(left, TruncInt(y0), right - left + 1, 1), color, DRAWMODE_NORMAL);
        return true;
    }
    if (x0 == x1) {
        int32_t top = TruncInt(std::min(y0, y1));
        int32_t bottom = TruncInt(std::max(y0, y1));
        image.MemoryImage::FillRect(Rect(TruncInt(x0), top, 1, bottom - top + 1), color, DRAWMODE_NORMAL);
        return true;
    }
    return false;
}

void MemoryImage::DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode)
{
    // FillRect has already called OnBitsChanged for a straight line, so returning here skips no
    // notification.
    if (DrawStraightLine(*this, x0, y0, x1, y1, color))
        return;
    if (drawMode == DRAWMODE_NORMAL)
        NormalDrawLine(x0, y0, x1, y1, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        AdditiveDrawLine(x0, y0, x1, y1, color);
    else
        return;
    OnBitsChanged();
}

void MemoryImage::DrawLineAA(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode)
{
    if (DrawStraightLine(*this, x0, y0, x1, y1, color))
        return;
    // Sloped smooth lines exist for the normal mode only; in any other mode nothing is drawn and
    // OnBitsChanged is not called.
    if (drawMode != DRAWMODE_NORMAL)
        return;
    NormalDrawLineAA(x0, y0, x1, y1, color);
    OnBitsChanged();
}

namespace {

// The integer stepping line over a real start shared by the normal and the
// additive line; plot receives each pixel in order.
template <class Plot>
void WalkLine(double x0, double y0, double x1, double y1, bool additive, Plot plot)
{
    // A line at exactly 45 degrees fails the strict comparison and is walked by rows.
    bool xMajor = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    // The major axis must rise for the loop below, so the ends may trade places. Pixels then reach
    // plot from the far end, not in the caller's order.
    if ((xMajor && x1 < x0) || (!xMajor && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    double majorStart = xMajor ? x0 : y0;
    double majorEnd = xMajor ? x1 : y1;
    double minorStart = xMajor ? y0 : x0;
    double minorEnd = xMajor ? y1 : x1;
    int32_t minorStep = minorEnd - minorStart < 0 ? -1 : 1;
    double dM = std::fabs(majorEnd - majorStart);
    double dm = std::fabs(minorEnd - minorStart);

    double minX = std::min(x0, x1), maxX = std::max(x0, x1);
    double minY = std::min(y0, y1), maxY = std::max(y0, y1);

    // The error term is kept at twice its size to stay in integers: staying adds 2 * dm, moving
    // adds 2 * (dm - dM). From (0, 0) to (4, 2) these are 4 and -4 with a starting error of 0,
    // which plots (0,0), (1,0), (2,1), (3,1), (4,2).
    int32_t major = TruncInt(majorStart);
    int32_t minor = TruncInt(minorStart);
    int32_t twoDm = TruncInt(2 * dm);
    int32_t twoDiff = TruncInt(2 * (dm - dM));
    int32_t error;
    // The normal line also counts the fraction of its minor start. From (0, 0.5) to (4, 2.5) the
    // error starts at 0.5 * 4 + 0 = 2 rather than 0, so the first move comes at column 1 instead
    // of 2.
    if (additive)
        error = TruncInt(2 * dm - dM);
    else
        error = TruncInt((minorStart - std::trunc(minorStart)) * twoDm + TruncInt(2 * dm - dM));

    plot(xMajor ? major : minor, xMajor ? minor : major);
    // The counter is 64 bits wide so that adding one to the largest int32_t cannot overflow. An
    // end of 4.7 makes 4 the last position.
    for (int64_t next = static_cast<int64_t>(major) + 1; static_cast<double>(next) <= majorEnd; ++next) {
        // For an integer error both tests give the same answer; the two kinds of line differ only
        // in their starting error.
        bool move = additive ? error > 0 : error >= 1;
        if (move) {
            int32_t newMinor = minor + minorStep;
            double px = xMajor ? static_cast<double>(next) : newMinor;
            double py = xMajor ? newMinor : static_cast<double>(next);
            // A move that would leave the box spanned by the real end points ends the walk, so
            // rounding cannot carry the line past its end on the minor axis.
            if (px < minX || px > maxX || py < minY || py > maxY)
                return;
            minor = newMinor;
            error += twoDiff;
        } else {
            error += twoDm;
        }
        int32_t m = static_cast<int32_t>(next);
        plot(xMajor ? m : minor, xMajor ? minor : m);
    }
}

} // namespace

// Works out the colour's share once, then lets WalkLine supply the pixels. DrawLine calls
// OnBitsChanged afterwards; this method does not.
void MemoryImage::NormalDrawLine(double x0, double y0, double x1, double y1, const Color& color)
{
    uint32_t* bits = GetBits();
    uint32_t packed;
    int32_t keep = 256 - color.mAlpha;
    int32_t qr = 0, qg = 0, qb = 0;
    if (color.mAlpha == 255) {
        // 255 comes out as 254: the channels are scaled by 255/256.
        packed = Pack(255, static_cast<uint32_t>((255 * color.mRed + 127) >> 8),
                      static_cast<uint32_t>((255 * color.mGreen + 127) >> 8),
                      static_cast<uint32_t>((255 * color.mBlue + 127) >> 8));
    } else {
        packed = 0;
        // The colour is weighted by alpha and then scaled by 255/256, like the opaque case. At
        // alpha 128 a channel of 255 gives 128 and then 127; over a destination of 255, which
        // keeps 127, the sum is 254.
        auto q = [&](int32_t c) { return ((((color.mAlpha * c + 128) >> 8) * 255) + 127) >> 8; };
        qr = q(color.mRed);
        qg = q(color.mGreen);
        qb = q(color.mBlue);
    }
    WalkLine(x0, y0, x1, y1, false, [&](int32_t x, int32_t y) {
        // Pixels outside the image are dropped one by one while the walk goes on, so a line may
        // start outside and still enter.
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return;
        uint32_t& d = bits[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
        if (color.mAlpha == 255) {
            d = packed;
            return;
        }
        int32_t r = ((static_cast<int32_t>(R(d)) * keep + 127) >> 8) + qr;
        int32_t g = ((static_cast<int32_t>(G(d)) * keep + 127) >> 8) + qg;
        int32_t b = ((static_cast<int32_t>(B(d)) * keep + 127) >> 8) + qb;
        // Every pixel drawn ends up with alpha 255, whatever alpha it had before.
        d = Pack(255, static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
    });
}

void MemoryImage::AdditiveDrawLine(double x0, double y0, double x1, double y1, const Color& color)
{
    uint32_t* bits = GetBits();
    const uint8_t* sat = SaturationTable();
    // Alpha scales the colour once, before the walk: 128 * 200 / 255 gives 100 to add at each
    // pixel.
    int32_t pr = color.mAlpha * color.mRed / 255;
    int32_t pg = color.mAlpha * color.mGreen / 255;
    int32_t pb = color.mAlpha * color.mBlue / 255;
    WalkLine(x0, y0, x1, y1, true, [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return;
        uint32_t& d = bits[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
        // With channels in 0 ... 255 a sum can reach 510, more than a byte holds, so it goes
        // through Sat before it is packed.
        d = Pack(255, Sat(sat, static_cast<int32_t>(R(d)) + pr), Sat(sat, static_cast<int32_t>(G(d)) + pg),
                 Sat(sat, static_cast<int32_t>(B(d)) + pb));
    });
}

void MemoryImage::NormalDrawLineAA(double x0, double y0, double x1, double y1, const Color& color)
{
    uint32_t* bits = GetBits();
    auto cover = [&](int32_t x, int32_t y, int32_t coverage) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return;
        // The + 1 lets full coverage return the alpha itself: for alpha 127, 128 * 255 >> 8 = 127.
        // A coverage of 128 gives 64.
        int32_t a = color.mAlpha == 255 ? coverage : ((color.mAlpha + 1) * coverage) >> 8;
        if (a < 1)
            return;
        uint32_t& d = bits[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
        d = Composite(d, a, color.mRed, color.mGreen, color.mBlue);
    };

    // Compares truncated rows, because ny below is their difference and must not be negative. The
    // horizontal direction is left free and carried by xdir.
    if (TruncInt(y1) < TruncInt(y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    int32_t X0 = TruncInt(x0), Y0 = TruncInt(y0);
    int32_t X1 = TruncInt(x1), Y1 = TruncInt(y1);
    int32_t xdir = X1 >= X0 ? 1 : -1;
    int32_t nx = std::abs(X1 - X0);
    int32_t ny = Y1 - Y0;

    int32_t acc = TruncInt(std::fabs(y0 - Y0) * std::fabs(x0 - X0) * 65536);
    cover(X0, Y0, 255 - ((acc >> 8) & 255));

    int32_t column = X0;
    int32_t row = Y0;
    if (nx < ny) {
        int32_t step = TruncInt(std::fabs(x1 - x0) / (y1 - y0) * 65536);
        for (int32_t i = 1; i < ny; ++i) {
            row = Y0 + i;
            acc += step;
            if (acc >= 65536) {
                column += xdir;
                // Only the whole column is taken out; the fraction stays in acc, so the slope does
                // not drift.
                acc &= 0xFFFF;
            }
            // The top eight bits of the fraction divide the coverage between two neighbours, and
            // the shares add up to 255. At acc = 16384 f is 64: this pixel gets 191 and the next
            // one in the line's direction gets 64.
            int32_t f = (acc >> 8) & 255;
            cover(column, row, 255 - f);
            if (column + xdir >= 0 && column + xdir < mWidth)
                cover(column + xdir, row, f);
        }
    } else {
        // DrawLineAA has already taken out lines with x0 == x1, which keeps this divisor from
        // being zero. Another caller would have to do the same.
        int32_t step = TruncInt((y1 - y0) / std::fabs(x1 - x0) * 65536);
        for (int32_t i = 1; i < nx; ++i) {
            column = X0 + i * xdir;
            acc += step;
            if (acc >= 65536) {
                ++row;
                acc &= 0xFFFF;
            }
            int32_t f = (acc >> 8) & 255;
            cover(column, row, 255 - f);
            if (row + 1 < mHeight)
                cover(column, row + 1, f);
        }
    }
    // Both loops stop one short of the end, so the last pixel is laid here with the fraction the
    // final step left in acc.
    cover(X1, Y1, 255 - ((acc >> 8) & 255));
}

void MemoryImage::FillSpansMasked(const Span* spans, int32_t count, const Color& color, DrawMode,
                                  const uint8_t* coverage, int32_t maskX, int32_t maskY, int32_t maskWidth,
                                  int32_t maskHeight)
{
    uint32_t* bits = GetBits();
    for (int32_t i = 0; i < count; ++i) {
        const Span& span = spans[i];
        // maskX and maskY place the mask's top left corner in image coordinates, so subtracting
        // them turns an image position into a mask position.
        int32_t my = span.mY - maskY;
        // Rows outside the mask, like columns outside it, have no coverage.
        if (my < 0 || my >= maskHeight || span.mY < 0 || span.mY >= mHeight)
            continue;
        // The mask holds one byte per pixel, with rows packed maskWidth bytes apart.
        const uint8_t* maskRow = coverage + static_cast<size_t>(my) * static_cast<size_t>(maskWidth);
        uint32_t* row = bits + static_cast<size_t>(span.mY) * static_cast<size_t>(mWidth);
        for (int32_t x = span.mX; x < span.mX + span.mWidth; ++x) {
            int32_t mx = x - maskX;
            if (mx < 0 || mx >= maskWidth || x < 0 || x >= mWidth)
                continue;
            // A mask byte of 255 passes the alpha through unchanged, and 0 gives 0 for alphas up
            // to 255. Alpha 200 under a mask byte of 128 gives 200 * 129 >> 8 = 100.
            int32_t a = (color.mAlpha * (maskRow[mx] + 1)) >> 8;
            if (a >= 1)
                row[x] = Composite(row[x], a, color.mRed, color.mGreen, color.mBlue);
        }
    }
    OnBitsChanged();
}

} // namespace Zest
