/*
 * Paints simple pictures into an in-memory RGBA pixel grid and encodes the result as TGA, PNG or
 * JPEG bytes. Shapes are reduced either to an inside test that is sampled per pixel or to a
 * polygon that is scan-converted; both yield a coverage from 0 to 1 that goes to Blend, the one
 * place where colours are composited. Pixels are stored row by row from the top, with colour not
 * premultiplied by alpha. Coordinates off the canvas are clipped, so shapes may hang over its
 * edges. The encoders only read the pixels, and those built on libpng and libjpeg report failure
 * as an empty vector.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace sampledata {
namespace {

// Rounds before clamping, so 127.5 becomes 128, -3 becomes 0 and 300 becomes 255. The clamp lets
// callers pass slight overshoots without the byte wrapping round.
uint8_t ToByte(float v)
{
    return uint8_t(std::clamp(int(std::lround(v)), 0, 255));
}

// Distance from p to the segment a-b, and the position t (0 ... 1) along it.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by, float& t)
{
    float dx = bx - ax;
    float dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // Projects p onto the line and clamps the result to the segment, so points beyond an end
    // measure to that end. A segment of zero length would divide by zero; t = 0 makes it the plain
    // distance to a.
    t = len2 > 0.0f ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = ax + t * dx - px;
    float ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

bool InRoundedRect(float px, float py, float x, float y, float w, float h, float r)
{
    // Left and top edges are inside, right and bottom are not, so rectangles that share an edge do
    // not both claim it. A zero or negative size contains nothing, which RectOutline relies on.
    if (px < x || py < y || px >= x + w || py >= y + h)
        return false;
    // Capping at half the shorter side keeps the clamp ranges below in order: a 20 x 4 rectangle
    // with radius 10 gets radius 2 and round ends.
    r = std::min(r, std::min(w, h) * 0.5f);
    if (r <= 0.0f)
        return true;
    // Finds the nearest point of the rectangle shrunk by r; only in the corners does it differ
    // from p on both axes. For a 10 x 10 rectangle at 0,0 with r = 3, the point 1,1 is measured
    // from 3,3: 4 + 4 = 8 is within 9, so it is inside, while 0.5,0.5 gives 12.5 and is cut off.
    float cx = std::clamp(px, x + r, x + w - r);
    float cy = std::clamp(py, y + r, y + h - r);
    float dx = px - cx;
    float dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to flush, as PngWrite has already appended the bytes to the vector.
void PngFlush(png_structp) {}

// rows: width * channels bytes each.
std::vector<uint8_t> EncodePng(int width, int height, int colorType, int channels, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // libpng reports errors by jumping back here, so this must come before the calls below that
    // can fail. Whatever had been written to out by then is dropped and the caller gets an empty
    // vector; a canvas with a zero side ends this way too, since libpng rejects such a size.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(data.data() + size_t(y) * size_t(width) * size_t(channels)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// mgr must stay the first member: libjpeg hands back only a pointer to it, and JpegFail casts that
// to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. libjpeg expects this function not to
// return, hence the jump back into Canvas::Jpeg.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

} // namespace

// Interpolates each channel, alpha included, on its own: 100 to 200 at t = 0.25 gives 125. A t
// outside 0 to 1 extrapolates and then saturates in ToByte.
Rgba Mix(Rgba a, Rgba b, float t)
{
    return Rgba{ToByte(a.r + (b.r - a.r) * t), ToByte(a.g + (b.g - a.g) * t), ToByte(a.b + (b.b - a.b) * t),
                ToByte(a.a + (b.a - a.a) * t)};
}

Rgba Faded(Rgba c, float factor)
{
    c.a = ToByte(c.a * factor);
    return c;
}

// Negative sizes become 0. The pixel count is taken from the clamped members, so mWidth and
// mHeight have to be declared ahead of mPixels in the class.
Canvas::Canvas(int width, int height, Rgba fill)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mPixels(size_t(mWidth) * size_t(mHeight), fill)
{
}

// Reading outside gives transparent black instead of failing; Crop depends on this for areas
// beyond the source.
Rgba Canvas::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return Rgba{0, 0, 0, 0};
    return mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
}

void Canvas::Set(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    mPixels[size_t(y) * size_t(mWidth) + size_t(x)] = c;
}

// Source-over compositing, with coverage scaling the source alpha. Use Set where the old pixel
// must be replaced outright.
void Canvas::Blend(int x, int y, Rgba c, float coverage)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || coverage <= 0.0f)
        return;
    Rgba& d = mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
    float sa = c.a / 255.0f * std::min(coverage, 1.0f);
    float da = d.a / 255.0f;
    float oa = sa + da * (1.0f - sa);
    // Both layers are fully transparent here, and the division by oa below would be by zero.
    if (oa <= 0.0f) {
        d = Rgba{0, 0, 0, 0};
        return;
    }
    // Dividing by oa turns the weighted sum back into a colour that is not premultiplied. Opaque
    // red at coverage 0.5 on a transparent pixel has sa = 0.5 and oa = 0.5, so red stays 255 and
    // alpha becomes 128, with no dark fringe.
    auto channel = [&](uint8_t s, uint8_t dst) { return ToByte((s * sa + dst * da * (1.0f - sa)) / oa); };
    d = Rgba{channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), ToByte(oa * 255.0f)};
}

void Canvas::Fill(Rgba c)
{
    std::fill(mPixels.begin(), mPixels.end(), c);
}

void Canvas::VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom)
{
    for (int j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the last row exactly the bottom colour: with h = 5, row 2 is at
        // 0.5. A single row takes the top colour and avoids dividing by zero.
        Rgba c = Mix(top, bottom, h > 1 ? float(j) / float(h - 1) : 0.0f);
        for (int i = 0; i < w; ++i)
            Blend(x + i, y + j, c);
    }
}

void Canvas::HorizontalGradient(int x, int y, int w, int h, Rgba left, Rgba right)
{
    for (int i = 0; i < w; ++i) {
        Rgba c = Mix(left, right, w > 1 ? float(i) / float(w - 1) : 0.0f);
        for (int j = 0; j < h; ++j)
            Blend(x + i, y + j, c);
    }
}

// Blends c over each pixel in proportion to how much of it the inside test accepts. The box
// x0..x1, y0..y1 must enclose the shape, as nothing beyond it and its small margin is tested. Each
// pixel is blended at most once per call, so translucent colours stay even.
template <class Inside>
void Canvas::FillShape(float x0, float y0, float x1, float y1, Rgba c, Inside inside)
{
    int ix0 = std::max(0, int(std::floor(x0)) - 1);
    int iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(mWidth, int(std::ceil(x1)) + 1);
    int iy1 = std::min(mHeight, int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Where the centre and the four corners agree the pixel is taken
            // as wholly in or out (only shapes thinner than a pixel could
            // slip between them); the edges get the full 4 x 4 samples.
            float fx = float(x);
            float fy = float(y);
            bool centre = inside(fx + 0.5f, fy + 0.5f);
            if (inside(fx, fy) == centre && inside(fx + 1.0f, fy) == centre && inside(fx, fy + 1.0f) == centre &&
                inside(fx + 1.0f, fy + 1.0f) == centre) {
                if (centre)
                    Blend(x, y, c);
                continue;
            }
            // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and
            // 0.875. Six hits give a coverage of 6 / 16 = 0.375.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f) ? 1 : 0;
            if (hits > 0)
                Blend(x, y, c, float(hits) / 16.0f);
        }
}

void Canvas::Rect(float x, float y, float w, float h, Rgba c, float radius)
{
    FillShape(x, y, x + w, y + h, c,
              [&](float px, float py) { return InRoundedRect(px, py, x, y, w, h, radius); });
}

void Canvas::RectOutline(float x, float y, float w, float h, Rgba c, float thickness, float radius)
{
    float t = thickness;
    FillShape(x, y, x + w, y + h, c, [&](float px, float py) {
        // Inside the outer shape but not the inner one, whose radius shrinks by t so that the
        // corners keep an even thickness. If t reaches half of either side, the inner rectangle is
        // empty and the whole shape is filled.
        return InRoundedRect(px, py, x, y, w, h, radius) &&
               !InRoundedRect(px, py, x + t, y + t, w - 2 * t, h - 2 * t, std::max(0.0f, radius - t));
    });
}

void Canvas::Ellipse(float cx, float cy, float rx, float ry, Rgba c)
{
    if (rx <= 0.0f || ry <= 0.0f)
        return;
    FillShape(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](float px, float py) {
        float dx = (px - cx) / rx;
        float dy = (py - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    });
}

void Canvas::EllipseOutline(float cx, float cy, float rx, float ry, Rgba c, float thickness)
{
    if (rx <= 0.0f || ry <= 0.0f)
        return;
    float irx = rx - thickness;
    float iry = ry - thickness;
    FillShape(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](float px, float py) {
        float dx = (px - cx) / rx;
        float dy = (py - cy) / ry;
        if (dx * dx + dy * dy > 1.0f)
            return false;
        // The thickness has used up a radius, so there is no hole left and the ellipse is solid.
        // This also keeps the divisions below away from zero.
        if (irx <= 0.0f || iry <= 0.0f)
            return true;
        float ex = (px - cx) / irx;
        float ey = (py - cy) / iry;
        return ex * ex + ey * ey > 1.0f;
    });
}

void Canvas::Triangle(float x0, float y0, float x1, float y1, float x2, float y2, Rgba c)
{
    Polygon({x0, y0, x1, y1, x2, y2}, c);
}

void Canvas::Polygon(const std::vector<float>& xy, Rgba c)
{
    // Scan lines at 4 sub-rows a pixel: each sub-row's edge crossings,
    // sorted, give the spans inside (even-odd), counted at 4 sub-columns a
    // pixel. Shapes with many points cost no more per pixel than triangles.
    size_t n = xy.size() / 2;
    // Points are x, y pairs and the last joins back to the first. Fewer than three enclose no
    // area; an odd trailing value is ignored.
    if (n < 3 || mWidth == 0)
        return;
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, xy[2 * i]);
        maxX = std::max(maxX, xy[2 * i]);
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    int y0 = std::max(0, int(std::floor(minY)));
    int y1 = std::min(mHeight, int(std::ceil(maxY)) + 1);
    int x0 = std::max(0, int(std::floor(minX)));
    int x1 = std::min(mWidth, int(std::ceil(maxX)) + 1);
    if (x0 >= x1)
        return;
    std::vector<int> hits(size_t(mWidth), 0);
    std::vector<float> crossings;
    for (int y = y0; y < y1; ++y) {
        std::fill(hits.begin() + x0, hits.begin() + x1, 0);
        bool any = false;
        for (int sy = 0; sy < 4; ++sy) {
            float py = float(y) + (float(sy) + 0.5f) / 4.0f;
            crossings.clear();
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                float xi = xy[2 * i], yi = xy[2 * i + 1];
                float xj = xy[2 * j], yj = xy[2 * j + 1];
                // True when the edge's ends lie on different sides of the sub-row. Level edges are
                // thereby skipped, so yj - yi is never zero, and a vertex shared by two edges is
                // not counted twice when the outline passes through it. A closed outline gives an
                // even number of crossings, which the pairing below needs.
                if ((yi > py) != (yj > py))
                    crossings.push_back((xj - xi) * (py - yi) / (yj - yi) + xi);
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                // Sub-column u has its centre at (u + 0.5) / 4, so this is the first one at or
                // right of the crossing: 2.3 gives ceil(8.7) = 9, centred at 2.375. The same
                // formula for the right end is exclusive, so abutting spans share no sample. The
                // limits 4 * x0 and 4 * x1 keep u / 4 within the range cleared for this row.
                int first = std::max(4 * x0, int(std::ceil(4.0f * crossings[k] - 0.5f)));
                int last = std::min(4 * x1, int(std::ceil(4.0f * crossings[k + 1] - 0.5f)));
                for (int u = first; u < last; ++u)
                    ++hits[size_t(u / 4)];
                any = any || first < last;
            }
        }
        if (!any)
            continue;
        for (int x = x0; x < x1; ++x)
            if (hits[size_t(x)] > 0)
                Blend(x, y, c, float(hits[size_t(x)]) / 16.0f);
    }
}

// Everything within half the width of the segment is painted, so the ends are round and a line of
// zero length is a disc.
void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgba c)
{
    float r = width * 0.5f;
    FillShape(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r, c,
              [&](float px, float py) {
                  float t = 0.0f;
                  return SegmentDistance(px, py, x0, y0, x1, y1, t) <= r;
              });
}

void Canvas::Curve(float x0, float y0, float cx, float cy, float x1, float y1, float width0, float width1, Rgba c)
{
    // The curve as short segments; each pixel is tested against all of them
    // at once, so overlapping joints are not blended twice.
    constexpr int kSteps = 24;
    std::vector<float> pts;
    for (int i = 0; i <= kSteps; ++i) {
        float t = float(i) / kSteps;
        float u = 1.0f - t;
        pts.push_back(u * u * x0 + 2 * u * t * cx + t * t * x1);
        pts.push_back(u * u * y0 + 2 * u * t * cy + t * t * y1);
    }
    float r = std::max(width0, width1) * 0.5f;
    // A quadratic curve stays within the hull of its three control points, so their box widened by
    // the largest half width is enough for FillShape.
    float minX = std::min({x0, cx, x1}) - r, maxX = std::max({x0, cx, x1}) + r;
    float minY = std::min({y0, cy, y1}) - r, maxY = std::max({y0, cy, y1}) + r;
    FillShape(minX, minY, maxX, maxY, c, [&](float px, float py) {
        for (int i = 0; i < kSteps; ++i) {
            float t = 0.0f;
            float d = SegmentDistance(px, py, pts[2 * i], pts[2 * i + 1], pts[2 * i + 2], pts[2 * i + 3], t);
            // Position along the whole curve, used to taper the width: halfway through segment 6
            // it is 6.5 / 24, about 0.27. From width0 = 8 to width1 = 2, the midpoint is 5 wide
            // and accepts distances up to 2.5.
            float along = (float(i) + t) / kSteps;
            if (d <= (width0 + (width1 - width0) * along) * 0.5f)
                return true;
        }
        return false;
    });
}

void Canvas::Star(float cx, float cy, float outer, float inner, Rgba c)
{
    std::vector<float> xy;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting straight up because y grows downwards; even ones
        // are tips at outer, odd ones notches at inner.
        float angle = float(-M_PI / 2 + i * M_PI / 5);
        float r = i % 2 == 0 ? outer : inner;
        xy.push_back(cx + r * std::cos(angle));
        xy.push_back(cy + r * std::sin(angle));
    }
    Polygon(xy, c);
}

void Canvas::Draw(const Canvas& src, int x, int y)
{
    for (int j = 0; j < src.mHeight; ++j)
        for (int i = 0; i < src.mWidth; ++i)
            Blend(x + i, y + j, src.Get(i, j));
}

// Replaces pixels, alpha included, so transparent source areas erase what was there; Draw
// composites them instead.
void Canvas::Copy(const Canvas& src, int x, int y)
{
    for (int j = 0; j < src.mHeight; ++j)
        for (int i = 0; i < src.mWidth; ++i)
            Set(x + i, y + j, src.Get(i, j));
}

Canvas Canvas::Crop(int x, int y, int w, int h) const
{
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.Set(i, j, Get(x + i, y + j));
    return out;
}

Canvas Canvas::Mirrored() const
{
    Canvas out(mWidth, mHeight);
    for (int j = 0; j < mHeight; ++j)
        for (int i = 0; i < mWidth; ++i)
            out.Set(mWidth - 1 - i, j, Get(i, j));
    return out;
}

// Multiplies the colour channels and leaves alpha alone. 255 keeps a channel as it is; 200 tinted
// by 128 gives 100, rounded down.
void Canvas::Tint(Rgba tint)
{
    for (Rgba& p : mPixels) {
        p.r = uint8_t(p.r * tint.r / 255);
        p.g = uint8_t(p.g * tint.g / 255);
        p.b = uint8_t(p.b * tint.b / 255);
    }
}

std::vector<uint8_t> Canvas::Tga(bool withAlpha) const
{
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true colour
    // Sizes are stored as 16 bits, low byte first: 300 becomes 44, 1. A side above 65535 does not
    // fit.
    out[12] = uint8_t(mWidth);
    out[13] = uint8_t(mWidth >> 8);
    out[14] = uint8_t(mHeight);
    out[15] = uint8_t(mHeight >> 8);
    out[16] = withAlpha ? 32 : 24;
    out[17] = uint8_t(0x20 | (withAlpha ? 8 : 0));  // rows top first, alpha bits
    for (const Rgba& p : mPixels) {
        // TGA stores colour as blue, green, red.
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        if (withAlpha)
            out.push_back(p.a);
    }
    return out;
}

std::vector<uint8_t> Canvas::Png(bool withAlpha) const
{
    std::vector<uint8_t> data;
    data.reserve(mPixels.size() * 4);
    for (const Rgba& p : mPixels) {
        data.push_back(p.r);
        data.push_back(p.g);
        data.push_back(p.b);
        if (withAlpha)
            data.push_back(p.a);
    }
    return EncodePng(mWidth, mHeight, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, withAlpha ? 4 : 3,
                     data);
}

std::vector<uint8_t> Canvas::AlphaPng() const
{
    std::vector<uint8_t> data;
    data.reserve(mPixels.size());
    for (const Rgba& p : mPixels)
        data.push_back(p.a);
    return EncodePng(mWidth, mHeight, PNG_COLOR_TYPE_GRAY, 1, data);
}

std::vector<uint8_t> Canvas::Jpeg(int quality) const
{
    std::vector<uint8_t> rgb;
    rgb.reserve(mPixels.size() * 3);
    for (const Rgba& p : mPixels) {
        // JPEG has no alpha, so the picture is flattened onto black: 200 at alpha 128 becomes 100.
        rgb.push_back(uint8_t(p.r * p.a / 255));
        rgb.push_back(uint8_t(p.g * p.a / 255));
        rgb.push_back(uint8_t(p.b * p.a / 255));
    }
    jpeg_compress_struct info{};
    JpegError error{};
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors. jpeg_std_error fills in the defaults, so error_exit is overridden after it.
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(mWidth);
    info.image_height = JDIMENSION(mHeight);
    // jpeg_set_defaults picks its settings from the input colour space, so these come first; the
    // quality follows because the defaults would overwrite it.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + size_t(info.next_scanline) * size_t(mWidth) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size are final only after jpeg_finish_compress. libjpeg allocated the buffer with
    // malloc and leaves it to the caller, so it is copied and then freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace sampledata
