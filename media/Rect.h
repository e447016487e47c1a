#pragma once
#include <cstdint>

namespace Zest {

// The intersection rule shared by the three rectangle types: a negative
// overlap gives the all-zero rectangle, but rectangles that merely touch
// keep an empty rectangle at the touching edge. Edges are summed in Wide, so
// integer rectangles reaching past the end of their range cannot overflow;
// the overlap is never wider than either rectangle, so it fits back into T.
template <class R, class T, class Wide = T>
inline R IntersectRects(const R& a, const R& b)
{
    Wide x = a.mX > b.mX ? a.mX : b.mX;
    Wide ra = Wide(a.mX) + Wide(a.mWidth);
    Wide rb = Wide(b.mX) + Wide(b.mWidth);
    Wide right = ra < rb ? ra : rb;
    Wide width = right - x;
    Wide y = a.mY > b.mY ? a.mY : b.mY;
    Wide ba = Wide(a.mY) + Wide(a.mHeight);
    Wide bb = Wide(b.mY) + Wide(b.mHeight);
    Wide bottom = ba < bb ? ba : bb;
    Wide height = bottom - y;
    if (width < 0 || height < 0)
        return R();
    return R(T(x), T(y), T(width), T(height));
}

// Left edge, top edge and size; the right and bottom edges are exclusive.
struct Rect {
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;

    Rect() = default;
    Rect(int32_t x, int32_t y, int32_t width, int32_t height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    Rect Intersection(const Rect& other) const { return IntersectRects<Rect, int32_t, int64_t>(*this, other); }

    bool operator==(const Rect&) const = default;
};

struct RectD {
    double mX = 0;
    double mY = 0;
    double mWidth = 0;
    double mHeight = 0;

    RectD() = default;
    RectD(double x, double y, double width, double height) : mX(x), mY(y), mWidth(width), mHeight(height) {}
    explicit RectD(const Rect& r) : mX(r.mX), mY(r.mY), mWidth(r.mWidth), mHeight(r.mHeight) {}

    RectD Intersection(const RectD& other) const { return IntersectRects<RectD, double>(*this, other); }

    bool operator==(const RectD&) const = default;
};

struct RectF {
    float mX = 0;
    float mY = 0;
    float mWidth = 0;
    float mHeight = 0;

    RectF() = default;
    RectF(float x, float y, float width, float height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // Every step in float precision.
    RectF Intersection(const RectF& other) const { return IntersectRects<RectF, float>(*this, other); }

    bool operator==(const RectF&) const = default;
};

} // namespace Zest
