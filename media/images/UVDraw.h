#pragma once
// The two texture-coordinate draws of the software targets: a texture range
// stretched over a rectangle, and an image drawn through a second texture
// that spans it. They shade each covered pixel as the software 3-D device
// does, so the water looks alike on both displays: pixel centres at
// integer coordinates, textures sampled bilinearly (the renderer filters
// both stages linearly) with coordinates outside 0..1 wrapping around,
// channel products divided by 255 and rounded. Each
// covered destination pixel comes to plot (x, y, red, green, blue, alpha)
// as a straight colour, which the target blends in its own pixel layout.
#include <cmath>
#include <cstdint>

#include "media/Color.h"
#include "media/Rect.h"
#include "media/images/MemoryImage.h"
#include "media/images/PixelBlend.h"

namespace Zest::uvdraw {

inline uint32_t Mul(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

inline int32_t Lerp8(int32_t a, int32_t b, int32_t f) { return (a * (256 - f) + b * f + 128) >> 8; }

// The texel index i (a whole number) and the one after it, wrapped into
// 0 .. n - 1 as fmod wraps them. Well inside the exact integers that is the
// integer remainder, without fmod's cost per texel.
inline void WrapTexels(double i, int32_t n, int32_t& first, int32_t& second)
{
    constexpr double kExact = 4503599627370496.0;  // 2^52
    if (n > 0 && i > -kExact && i < kExact) {
        auto m = static_cast<int32_t>(static_cast<int64_t>(i) % n);
        if (m < 0)
            m += n;
        first = m;
        second = m + 1 == n ? 0 : m + 1;
        return;
    }
    const auto wrap = [n](double k) {
        double m = std::fmod(k, static_cast<double>(n));
        if (m < 0)
            m += n;
        return static_cast<int32_t>(m);
    };
    first = wrap(i);
    second = wrap(i + 1);
}

// The bilinear blend of the four texels around (u, v), texture coordinates
// in 0..1 per texture size, wrapping; down each column first, then across.
inline uint32_t Sample(const pixel::SourcePixels& texels, float u, float v)
{
    const double tu = static_cast<double>(u) * texels.mWidth - 0.5;
    const double tv = static_cast<double>(v) * texels.mHeight - 0.5;
    if (!std::isfinite(tu) || !std::isfinite(tv))
        return texels.At(0, 0);
    const double fu = std::floor(tu);
    const double fv = std::floor(tv);
    const auto fx = static_cast<int32_t>((tu - fu) * 256.0);
    const auto fy = static_cast<int32_t>((tv - fv) * 256.0);
    int32_t x0, x1, y0, y1;
    WrapTexels(fu, texels.mWidth, x0, x1);
    WrapTexels(fv, texels.mHeight, y0, y1);
    const uint32_t c00 = texels.At(x0, y0);
    const uint32_t c10 = texels.At(x1, y0);
    const uint32_t c01 = texels.At(x0, y1);
    const uint32_t c11 = texels.At(x1, y1);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto channel = [shift](uint32_t c) { return static_cast<int32_t>((c >> shift) & 0xFF); };
        const int32_t left = Lerp8(channel(c00), channel(c01), fy);
        const int32_t right = Lerp8(channel(c10), channel(c11), fy);
        out |= static_cast<uint32_t>(Lerp8(left, right, fx)) << shift;
    }
    return out;
}

// The pixel columns [first, end) whose centres lie in [from, from + size)
// (edges one half pixel before the centres, the left edge's column in,
// the right edge's out), cut to [0, limit).
inline void Covered(float from, float size, int32_t limit, int32_t& first, int32_t& end)
{
    const double a = std::ceil(static_cast<double>(from) - 0.5);
    const double b = std::ceil(static_cast<double>(from) + static_cast<double>(size) - 0.5);
    first = a < 0 ? 0 : (a > limit ? limit : static_cast<int32_t>(a));
    end = b < first ? first : (b > limit ? limit : static_cast<int32_t>(b));
}

// The texture range [left, right) x [top, bottom) of src over the
// rectangle (x, y, width, height), modulated by color.
template <class Plot>
void StretchedUV(MemoryImage& src, float x, float y, float width, float height, const Color& color, float left,
                 float top, float right, float bottom, int32_t destWidth, int32_t destHeight, Plot plot)
{
    if (src.mWidth <= 0 || src.mHeight <= 0 || !(width > 0) || !(height > 0))
        return;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    Covered(x, width, destWidth, x0, x1);
    Covered(y, height, destHeight, y0, y1);
    pixel::SourcePixels source(&src);
    const uint32_t cr = static_cast<uint32_t>(color.mRed) & 0xFF;
    const uint32_t cg = static_cast<uint32_t>(color.mGreen) & 0xFF;
    const uint32_t cb = static_cast<uint32_t>(color.mBlue) & 0xFF;
    const uint32_t ca = static_cast<uint32_t>(color.mAlpha) & 0xFF;
    for (int32_t py = y0; py < y1; ++py) {
        const float v = top + (bottom - top) * (static_cast<float>(py) + 0.5f - y) / height;
        for (int32_t px = x0; px < x1; ++px) {
            const float u = left + (right - left) * (static_cast<float>(px) + 0.5f - x) / width;
            const uint32_t p = Sample(source, u, v);
            plot(px, py, Mul(pixel::R(p), cr), Mul(pixel::G(p), cg), Mul(pixel::B(p), cb), Mul(pixel::A(p), ca));
        }
    }
}

// The part srcRect of src with its corner at (x, y), modulated by color,
// through second, whose range [left2, right2) x [top2, bottom2) spans the
// part. Flag 0 takes the colour of the second texture, flag 2 modulates by
// it and any other flag adds it; the alpha is always modulated by it.
template <class Plot>
void DualTexture(MemoryImage& src, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                 MemoryImage& second, float left2, float top2, float right2, float bottom2, int32_t flag,
                 int32_t destWidth, int32_t destHeight, Plot plot)
{
    if (second.mWidth <= 0 || second.mHeight <= 0)
        return;
    // The part cut to the source, the spans of the second texture kept.
    const Rect part = srcRect.Intersection(Rect(0, 0, src.mWidth, src.mHeight));
    if (part.mWidth <= 0 || part.mHeight <= 0)
        return;
    pixel::SourcePixels source(&src);
    pixel::SourcePixels texture(&second);
    const uint32_t cr = static_cast<uint32_t>(color.mRed) & 0xFF;
    const uint32_t cg = static_cast<uint32_t>(color.mGreen) & 0xFF;
    const uint32_t cb = static_cast<uint32_t>(color.mBlue) & 0xFF;
    const uint32_t ca = static_cast<uint32_t>(color.mAlpha) & 0xFF;
    const float spanWidth = static_cast<float>(srcRect.mWidth);
    const float spanHeight = static_cast<float>(srcRect.mHeight);
    for (int32_t j = part.mY; j < part.mY + part.mHeight; ++j) {
        const int32_t py = y + j - srcRect.mY;
        if (py < 0 || py >= destHeight)
            continue;
        const float v2 = top2 + (static_cast<float>(j - srcRect.mY) + 0.5f) * (bottom2 - top2) / spanHeight;
        for (int32_t i = part.mX; i < part.mX + part.mWidth; ++i) {
            const int32_t px = x + i - srcRect.mX;
            if (px < 0 || px >= destWidth)
                continue;
            const float u2 = left2 + (static_cast<float>(i - srcRect.mX) + 0.5f) * (right2 - left2) / spanWidth;
            const uint32_t p = source.At(i, j);
            const uint32_t q = Sample(texture, u2, v2);
            uint32_t r = Mul(pixel::R(p), cr);
            uint32_t g = Mul(pixel::G(p), cg);
            uint32_t b = Mul(pixel::B(p), cb);
            if (flag == 0) {
                r = pixel::R(q), g = pixel::G(q), b = pixel::B(q);
            } else if (flag == 2) {
                r = Mul(r, pixel::R(q)), g = Mul(g, pixel::G(q)), b = Mul(b, pixel::B(q));
            } else {
                r = std::min(255u, r + pixel::R(q)), g = std::min(255u, g + pixel::G(q)),
                b = std::min(255u, b + pixel::B(q));
            }
            plot(px, py, r, g, b, Mul(Mul(pixel::A(p), ca), pixel::A(q)));
        }
    }
}

} // namespace Zest::uvdraw
