// The software image's texture-coordinate draws (the masked water of the
// menus uses them); the shading is shared with the display image's surface
// route through media/images/UVDraw.h.
#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"
#include "media/images/UVDraw.h"

namespace Zest {

namespace {

// Blends one shaded pixel onto straight ARGB pixels.
struct PlotARGB {
    uint32_t* bits;
    int32_t width;
    DrawMode mode;
    const uint8_t* saturation;

    // Does no bounds check: both uvdraw loops clip x and y to the destination size passed with the
    // plot.
    void operator()(int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b, uint32_t a) const
    {
        // Besides saving work, this keeps CopyBlend from dividing by zero, since alpha 0 over a
        // pixel of alpha 0 makes its divisor 0.
        if (a == 0)
            return;
        uint32_t& d = bits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        // CopyBlend at alpha 255 weighs the colour by 255/256, so 255 over 0 would come out as
        // 254.
        if (mode == DRAWMODE_NORMAL) {
            // Full alpha covers whatever was there with the colour itself.
            d = a == 255 ? pixel::Pack(255, r, g, b) : pixel::CopyBlend(d, a, r, g, b);
            return;
        }
        // Value 200 at alpha 128 adds 100, so a channel of 180 looks up entry 280; the largest
        // sum, 510, stays within Sat's limit of 511.
        const auto add = [&](uint32_t channel, uint32_t value) {
            return pixel::Sat(saturation, static_cast<int32_t>(channel + uvdraw::Mul(value, a)));
        };
        // Adding keeps the destination's alpha, so a fully transparent pixel stays transparent.
        d = pixel::Pack(pixel::A(d), add(pixel::R(d), r), add(pixel::G(d), g), add(pixel::B(d), b));
    }
};

} // namespace

// The two unnamed floats are ignored: the part is drawn unscaled at srcRect's size.
void MemoryImage::BltDualTexture(Image* src, float x, float y, float, float, const Rect& srcRect, const Color& color,
                                 DrawMode drawMode, Image* second, float left2, float top2, float right2,
                                 float bottom2, int32_t flag)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    auto* image = dynamic_cast<MemoryImage*>(src);
    auto* texture = dynamic_cast<MemoryImage*>(second);
    // A null second also ends here, as dynamic_cast passes null through.
    if (image == nullptr || texture == nullptr || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE))
        return;
    uint32_t* bits = GetBits();
    if (bits == nullptr)
        return;
    PlotARGB plot{bits, mWidth, drawMode, SaturationTable()};
    // Source texels map one to one onto pixels, so the corner is rounded, halves away from zero:
    // 2.5 becomes 3.
    uvdraw::DualTexture(*image, static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), srcRect,
                        color, *texture, left2, top2, right2, bottom2, flag, mWidth, mHeight, plot);
    OnBitsChanged();
}

void MemoryImage::StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color,
                               DrawMode drawMode, bool, float left, float top, float right, float bottom)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    auto* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE))
        return;
    uint32_t* bits = GetBits();
    if (bits == nullptr)
        return;
    PlotARGB plot{bits, mWidth, drawMode, SaturationTable()};
    // The position stays fractional, as Covered picks columns by their centres: x 10.5 with width
    // 4 fills 10 to 13.
    uvdraw::StretchedUV(*image, x, y, width, height, color, left, top, right, bottom, mWidth, mHeight, plot);
    OnBitsChanged();
}

} // namespace Zest
