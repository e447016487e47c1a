// Stretched, matrix-transformed and triangle copies into the software image.
#include <algorithm>
#include <cmath>
#include <vector>

#include "media/MemoryImage.h"
#include "media/PixelBlend.h"
#include "raster/SWTri.h"

namespace Zest {

using namespace pixel;

// Cuts the destination to the clip and takes the matching share off the source in fractions of a
// pixel. With a source 100 wide on a destination 50 wide, rx is 2, so a clip that cuts 10 columns
// on the left moves srcOut.mX by 20 and leaves a width of 80. A false result means there is
// nothing to draw; clippedRect has been written by then, but srcOut may not have been.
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

// Size and vertical position come from ClipStretchRects; only the horizontal start differs for a
// mirrored copy. With a source of 100 on a destination from 0 to 50, a clip that leaves 10 to 50
// gives mX = 2 * (0 + 50 - 10 - 40) = 0 and width 80, so source columns 80 to 99 are dropped.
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

// Clips once for both ways of copying, then hands over a whole-pixel destination and a fractional
// source. The draw mode has no name because neither way looks at it.
void MemoryImage::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                             const Color& color, DrawMode, bool fastStretch)
{
    if (src == nullptr)
        return;
    // Set before the clipping, so a source counts as drawn even when no pixel of it lands in the
    // image.
    src->mDrawn = true;
    // Limiting the clip to the image first means the rectangle that comes out of ClipStretchRects
    // lies within the pixel buffer.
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

// Walks the destination and looks up one source pixel for each position, without averaging. A
// source 2 wide on a destination 4 wide gives positions 0, 0.5, 1 and 1.5, so columns 0, 0, 1 and
// 1 are copied.
void MemoryImage::StretchBltNearest(Image* src, const Rect& destRect, const RectD& srcRect, const Color& color)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || !color.IsWhite() || destRect.mWidth <= 0 || destRect.mHeight <= 0)
        return;
    SourcePixels source(image);
    uint32_t* bits = GetBits();
    for (int32_t i = 0; i < destRect.mHeight; ++i) {
        int32_t y = destRect.mY + i;
        // Worked out from i afresh for each row instead of adding a step, so rounding errors do
        // not pile up down the image.
        int32_t sy = TruncInt(srcRect.mY + i * srcRect.mHeight / destRect.mHeight);
        if (y < 0 || y >= mHeight || sy < 0 || sy >= source.mHeight)
            continue;
        // The product is formed in size_t because row times width can exceed a 32-bit int on a
        // large image.
        uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        for (int32_t j = 0; j < destRect.mWidth; ++j) {
            int32_t x = destRect.mX + j;
            int32_t sx = TruncInt(srcRect.mX + j * srcRect.mWidth / destRect.mWidth);
            // Samples outside the source (a source rectangle reaching past
            // it) are skipped like transparent ones.
            if (x < 0 || x >= mWidth || sx < 0 || sx >= source.mWidth)
                continue;
            uint32_t p = source.At(sx, sy);
            uint32_t a = A(p);
            if (a != 0)
                row[x] = CopyBlend(row[x], a, R(p), G(p), B(p));
        }
    }
    OnBitsChanged();
}

namespace {

// Four channel sums per cell.
struct Sums {
    // The horizontal weights of a cell add up to at most 257 and the vertical ones to at most 256.
    // A channel therefore stays at or below 255 * 257 * 256 = 16776960, well inside 32 bits.
    uint32_t a = 0, r = 0, g = 0, b = 0;

    // Adds a source pixel in the horizontal pass. Colour is weighted by coverage alone, not by the
    // pixel's alpha.
    void Add(uint32_t p, uint32_t weight)
    {
        a += A(p) * weight;
        r += R(p) * weight;
        g += G(p) * weight;
        b += B(p) * weight;
    }
    // Adds a finished horizontal cell in the vertical pass, so the two weights end up multiplied
    // together.
    void Add(const Sums& s, uint32_t weight)
    {
        a += s.a * weight;
        r += s.r * weight;
        g += s.g * weight;
        b += s.b * weight;
    }
};

// Where a shrinking pass puts one source line (column or row) at real
// position p of width l: into one cell, or split over two.
template <class AddTo>
void SpreadShrink(double p, double l, int32_t unit, int32_t cells, AddTo addTo)
{
    // Callers pass l no greater than 1, so a line touches two cells at most. With p = 0.5, l =
    // 0.75 and unit 256 the line covers 0.5 to 1.25: cell 0 gets 128 and cell 1 gets 64.
    double cell = std::floor(p);
    double end = std::floor(p + l);
    int32_t c = TruncInt(cell);
    if (cell == end) {
        if (c >= 0 && c < cells)
            addTo(c, static_cast<uint32_t>(TruncInt(l * unit)));
        return;
    }
    // A line that begins before the rectangle has a negative p and cell -1. That share is dropped
    // here, while the test below still lets the remainder into cell 0.
    if (c >= 0 && c < cells)
        addTo(c, static_cast<uint32_t>(TruncInt((end - p) * unit)));
    if (c + 1 >= 0 && c + 1 < cells)
        addTo(c + 1, static_cast<uint32_t>(TruncInt((p + l - end) * unit)));
}

} // namespace

// Scales in two passes, columns first and rows second, through buffers of channel sums. Each axis
// picks its own method: shrinking averages the source lines that fall into a cell, growing
// interpolates between two neighbours. Going from 100 x 20 to 50 x 40 averages columns and
// interpolates rows.
void MemoryImage::StretchBltFiltered(Image* src, const Rect& destRect, const RectD& srcRect)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    const int32_t kw = destRect.mWidth;
    const int32_t kh = destRect.mHeight;
    // Written as !(x > 0) so that a NaN size is turned away as well as zero and negative ones.
    if (image == nullptr || kw <= 0 || kh <= 0 || !(srcRect.mWidth > 0) || !(srcRect.mHeight > 0))
        return;
    SourcePixels source(image);

    // The source lines the rectangle touches, limited to the image.
    const double floorX = std::floor(srcRect.mX);
    const double floorY = std::floor(srcRect.mY);
    const int32_t colBase = TruncInt(floorX);
    const int32_t rowBase = TruncInt(floorY);
    // Counts partly covered columns too: a start of 2.5 and a width of 3 give ceil(0.5 + 3) = 4,
    // columns 2 to 5.
    const int32_t numCols = TruncInt(std::ceil(srcRect.mX - floorX + srcRect.mWidth));
    const int32_t numRows = TruncInt(std::ceil(srcRect.mY - floorY + srcRect.mHeight));
    const int32_t colBegin = std::max(colBase, 0);
    // Summed in 64 bits, since a far-off rectangle could push base plus count past the 32-bit
    // range before the limit to the source applies.
    const int32_t colEnd = std::min<int64_t>(static_cast<int64_t>(colBase) + numCols, source.mWidth);
    const int32_t rowBegin = std::max(rowBase, 0);
    const int32_t rowEnd = std::min<int64_t>(static_cast<int64_t>(rowBase) + numRows, source.mHeight);
    if (numRows <= 0 || colBegin >= colEnd || rowBegin >= rowEnd)
        return;

    // Horizontal pass: one row of kw cells per source line (weights of 257).
    std::vector<Sums> rows(static_cast<size_t>(numRows) * static_cast<size_t>(kw));
    for (int32_t row = rowBegin; row < rowEnd; ++row) {
        // Indexed from rowBase, not rowBegin. Rows of the rectangle that lie outside the source
        // keep their zero sums, so the vertical pass blends them in as transparent.
        Sums* cells = &rows[static_cast<size_t>(row - rowBase) * static_cast<size_t>(kw)];
        size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(source.mWidth);
        if (kw <= srcRect.mWidth) {
            // l is the width of one source column measured in destination cells, for example 0.5
            // when 100 columns go into 50 cells.
            double l = kw / srcRect.mWidth;
            for (int32_t col = colBegin; col < colEnd; ++col) {
                uint32_t p = source.At(rowStart + static_cast<size_t>(col));
                SpreadShrink(l * (col - srcRect.mX), l, 257, kw, [&](int32_t c, uint32_t w) { cells[c].Add(p, w); });
            }
        } else {
            // The step puts the first cell on the first source column and the last cell on the
            // last one: 3 columns over 5 cells give 2 / 4 = 0.5, so positions 0, 0.5, 1, 1.5 and
            // 2. A single cell has no such interval and would divide by zero.
            double g = kw == 1 ? srcRect.mWidth / kw : (srcRect.mWidth - 1) / (kw - 1);
            for (int32_t i = 0; i < kw; ++i) {
                double u = srcRect.mX + g * i;
                int32_t col = TruncInt(u);
                // u is tested on its own because dropping the fraction turns -0.5 into column 0,
                // which would pass the column test.
                if (u < 0 || col < colBegin || col >= colEnd)
                    continue;
                // At u = 1.25 this is 0.75 * 257 = 192.75, cut to 192, and the right neighbour
                // gets the other 65. Taking the second weight as the remainder keeps the total at
                // exactly 257.
                uint32_t w0 = static_cast<uint32_t>(TruncInt((1 - (u - col)) * 257));
                // The pixel after the last one may be read with weight 0:
                // the extra word (or index byte) after the pixels holds it.
                cells[i].Add(source.At(rowStart + static_cast<size_t>(col)), w0);
                cells[i].Add(source.At(rowStart + static_cast<size_t>(col) + 1), 257 - w0);
            }
        }
    }

    // Vertical pass into kh rows (weights of 256), then onto the pixels.
    std::vector<Sums> column(static_cast<size_t>(kh));
    std::vector<Sums> out(static_cast<size_t>(kh) * static_cast<size_t>(kw));
    auto rowAt = [&](int32_t r) { return &rows[static_cast<size_t>(r) * static_cast<size_t>(kw)]; };
    auto outRow = [&](int32_t i) { return &out[static_cast<size_t>(i) * static_cast<size_t>(kw)]; };
    if (kh <= srcRect.mHeight) {
        // From here on rows are treated as columns were above, except that whole lines of kw cells
        // are added at a time.
        double l = kh / srcRect.mHeight;
        for (int32_t r = 0; r < numRows; ++r) {
            const Sums* line = rowAt(r);
            // The position is relative to the rectangle's top edge, so the first row gives a
            // negative value when the rectangle starts partway down it.
            SpreadShrink(l * (rowBase + r - srcRect.mY), l, 256, kh, [&](int32_t c, uint32_t w) {
                Sums* target = outRow(c);
                for (int32_t x = 0; x < kw; ++x)
                    target[x].Add(line[x], w);
            });
        }
    } else {
        double g = kh == 1 ? srcRect.mHeight / kh : (srcRect.mHeight - 1) / (kh - 1);
        // The buffer begins at rowBase, so only the fraction of the top edge is left as an offset:
        // 0.5 for a top edge of 2.5.
        double start = srcRect.mY - floorY;
        for (int32_t i = 0; i < kh; ++i) {
            double v = start + g * i;
            int32_t r = TruncInt(v);
            if (v < 0 || r >= numRows)
                continue;
            int32_t next = r + 1 < numRows ? r + 1 : r;  // the row after the last is the last
            uint32_t w0 = static_cast<uint32_t>(TruncInt((1 - (v - r)) * 256));
            const Sums* line0 = rowAt(r);
            const Sums* line1 = rowAt(next);
            Sums* target = outRow(i);
            for (int32_t x = 0; x < kw; ++x) {
                target[x].Add(line0[x], w0);
                target[x].Add(line1[x], 256 - w0);
            }
        }
    }

    uint32_t* bits = GetBits();
    for (int32_t i = 0; i < kh; ++i) {
        int32_t y = destRect.mY + i;
        if (y < 0 || y >= mHeight)
            continue;
        uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        const Sums* cells = outRow(i);
        for (int32_t j = 0; j < kw; ++j) {
            int32_t x = destRect.mX + j;
            if (x < 0 || x >= mWidth)
                continue;
            // Brings the sums back to 0 to 255. A fully covered opaque cell holds 255 * 257 * 256,
            // and dividing by 65536 gives 255 again; with weights of 256 in both passes it would
            // come to 255 as well, but with no room for truncated weights.
            uint32_t t = std::min<uint32_t>(cells[j].a / 65536, 255);
            if (t == 0)
                continue;
            uint32_t fr = std::min<uint32_t>(cells[j].r / 65536, 255);
            uint32_t fg = std::min<uint32_t>(cells[j].g / 65536, 255);
            uint32_t fb = std::min<uint32_t>(cells[j].b / 65536, 255);
            uint32_t d = row[x];
            uint32_t da = A(d);
            // The new alpha covers part of what was still transparent: da = 128 and t = 128 give
            // 128 + 127 * 128 / 255 = 191.
            uint32_t alpha = da + (255 - da) * t / 255;
            // The weights t and 256 - t add up to 256 and both halves round down, so a channel
            // cannot exceed 255 and spill into its neighbour in Pack.
            uint32_t r = ((R(d) * (256 - t)) >> 8) + ((t * fr) >> 8);
            uint32_t g = ((G(d) * (256 - t)) >> 8) + ((t * fg) >> 8);
            uint32_t b = ((B(d) * (256 - t)) >> 8) + ((t * fb) >> 8);
            row[x] = Pack(alpha, r, g, b);
        }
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
    // The corners are laid out around the centre of the source rectangle, so the matrix rotates
    // and scales about that centre, and x, y say where it lands.
    float hw = static_cast<float>(srcRect.mWidth) / 2;
    float hh = static_cast<float>(srcRect.mHeight) / 2;
    float width = static_cast<float>(image->mWidth);
    float height = static_cast<float>(image->mHeight);
    // Texture coordinates are fractions of the whole image, not of the rectangle: a rectangle at
    // 16 with width 16 in an image 64 wide runs from 0.25 to 0.5.
    float u0 = static_cast<float>(srcRect.mX) / width;
    float u1 = static_cast<float>(srcRect.mX + srcRect.mWidth) / width;
    float v0 = static_cast<float>(srcRect.mY) / height;
    float v1 = static_cast<float>(srcRect.mY + srcRect.mHeight) / height;
    // Zigzag order, left and right on top, then left and right below, so that the two triangles of
    // the strip share a diagonal.
    const float corners[4][4] = {{-hw, -hh, u0, v0}, {hw, -hh, u1, v0}, {-hw, hh, u0, v1}, {hw, hh, u1, v1}};

    SWTriVertex strip[4];
    for (int i = 0; i < 4; ++i) {
        float in[3] = {corners[i][0], corners[i][1], 1.0f};
        float out[3];
        matrix.TransformVector3(out, in);
        // The third input component of 1 has let the matrix's own translation take effect.
        // Positions then move by half a pixel, so a corner at 10 is handed on as 9.5.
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
    // Every three consecutive vertices form a separate triangle, drawn by its own call, so later
    // triangles go over earlier ones.
    for (int32_t t = 0; t < triangleCount; ++t) {
        SWTriVertex strip[3];
        bool vertexColours = false;
        for (int i = 0; i < 3; ++i) {
            const TriVertex& v = triangles[static_cast<size_t>(t) * 3 + static_cast<size_t>(i)];
            strip[i] = SWTriVertex{v.mX + offsetX, v.mY + offsetY, v.mU, v.mV, v.mColor};
            // One non-zero colour among the three turns vertex colours on for the triangle. Three
            // zeros mean that none were given.
            vertexColours = vertexColours || v.mColor != 0;
        }
        SWDrawTriangles(clipRect, color, strip, 3, image, bits, pitch, format, bilinear, vertexColours);
    }
}

namespace {

// Alpha is left out of the format only in forced mode, and only when the image has neither alpha
// nor transparency.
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
    // The drawing code below receives a bare pointer and a pitch but no height, so this clip is
    // what keeps it inside the buffer. The pitch is in bytes, four for each pixel.
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltTransformedToBits(srcRect, src, x, y, matrix, clip, color, GetBits(), mWidth * 4, DestinationFormat(*this),
                         bilinear);
    OnBitsChanged();
}

void MemoryImage::BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Rect& clipRect,
                               const Color& color, DrawMode, float offsetX, float offsetY, bool bilinear)
{
    // A null source is allowed here, unlike in BltTransformed, because triangles can be drawn from
    // their colours alone.
    if (src != nullptr)
        src->mDrawn = true;
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltTrianglesToBits(src, triangleCount, triangles, clip, color, GetBits(), mWidth * 4, DestinationFormat(*this),
                       offsetX, offsetY, bilinear);
    OnBitsChanged();
}

} // namespace Zest
