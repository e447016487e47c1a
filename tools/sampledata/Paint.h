#pragma once
// A small RGBA canvas the generator draws its pictures on: fills, gradients,
// rectangles with rounded corners, ellipses, triangles, thick lines and
// curves, all antialiased by coverage, blended "source over". Pictures leave
// as TGA, PNG or JPEG bytes; every output is a pure function of the pixels,
// so reruns give the same bytes.
#include <cstdint>
#include <vector>

namespace sampledata {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

constexpr Rgba RgbaOf(uint32_t rgb, uint8_t alpha = 255)
{
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), alpha};
}
// Linear mix: t = 0 gives a, t = 1 gives b.
Rgba Mix(Rgba a, Rgba b, float t);
// The colour with its alpha multiplied by factor (0 ... 1).
Rgba Faded(Rgba c, float factor);

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Rgba Get(int x, int y) const;                 // transparent black outside
    void Set(int x, int y, Rgba c);               // replaces; ignored outside
    // Blends c over the pixel with its alpha times coverage (0 ... 1).
    void Blend(int x, int y, Rgba c, float coverage = 1.0f);

    void Fill(Rgba c);                            // replaces every pixel
    void VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom);
    void HorizontalGradient(int x, int y, int w, int h, Rgba left, Rgba right);
    // Filled rectangle; radius > 0 rounds its corners.
    void Rect(float x, float y, float w, float h, Rgba c, float radius = 0.0f);
    // The rectangle's border, thickness wide, inside its bounds.
    void RectOutline(float x, float y, float w, float h, Rgba c, float thickness, float radius = 0.0f);
    void Ellipse(float cx, float cy, float rx, float ry, Rgba c);
    void EllipseOutline(float cx, float cy, float rx, float ry, Rgba c, float thickness);
    void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, Rgba c);
    // A convex or concave polygon (even-odd rule), points as x, y pairs.
    void Polygon(const std::vector<float>& xy, Rgba c);
    // A line with round ends.
    void Line(float x0, float y0, float x1, float y1, float width, Rgba c);
    // A quadratic Bezier curve from (x0, y0) through control (cx, cy) to
    // (x1, y1), its width going from width0 to width1 (a tail, a smile).
    void Curve(float x0, float y0, float cx, float cy, float x1, float y1, float width0, float width1, Rgba c);
    // A five-pointed star (points up).
    void Star(float cx, float cy, float outer, float inner, Rgba c);

    // Draws src over this canvas at (x, y), blended.
    void Draw(const Canvas& src, int x, int y);
    // Copies src's pixels unblended.
    void Copy(const Canvas& src, int x, int y);
    // The region as a new canvas.
    Canvas Crop(int x, int y, int w, int h) const;
    // Mirrored left to right (the facing-left cels of a sheet).
    Canvas Mirrored() const;
    // Multiplies every pixel's colour by tint (255 keeps it).
    void Tint(Rgba tint);

    // Uncompressed true-colour TGA, rows top first; 32 bits with alpha, 24
    // without.
    std::vector<uint8_t> Tga(bool withAlpha = true) const;
    // PNG, 8 bits a channel; RGBA with alpha, RGB without.
    std::vector<uint8_t> Png(bool withAlpha = true) const;
    // Baseline JPEG of the colours (alpha dropped over black).
    std::vector<uint8_t> Jpeg(int quality = 90) const;
    // The alpha channel as an 8-bit grey PNG (a separate alpha mask).
    std::vector<uint8_t> AlphaPng() const;

    const std::vector<Rgba>& Pixels() const { return mPixels; }

private:
    // Coverage-sampled shape fill over the bounding box: inside(x, y) tested
    // at a pixel's centre and corners, and at 4 x 4 points where they differ.
    template <class Inside>
    void FillShape(float x0, float y0, float x1, float y1, Rgba c, Inside inside);

    int mWidth = 0;
    int mHeight = 0;
    std::vector<Rgba> mPixels;
};

} // namespace sampledata
