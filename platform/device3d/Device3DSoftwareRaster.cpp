// Scan conversion: triangles exactly, with the top-left rule, spans handed
// to the draw's fast loop or the general path; lines and points through the
// general path.
#include "platform/device3d/Device3DSoftware.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::swdev {

namespace {


// Positions are snapped to 1/256 pixel; coordinates beyond this many pixels
// from the origin are clipped away first so the edge arithmetic cannot
// overflow.
constexpr int32_t kSubpixelBits = 8;
constexpr double kGuard = 16384.0;

// Nearest integer, ties to even: one instruction where SSE2 is there.
inline int64_t RoundToInt(double x)
{
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(x));
#else
    return std::llrint(x);
#endif
}

int64_t FloorDiv(int64_t n, int64_t d)  // d > 0
{
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

class Rasterizer {
public:
    Rasterizer(const DrawState& st, FastSpanFn fast) : mSt(st), mFast(fast) {}

    void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        bool inside = true;
        for (const RasterVertex* v : {&a, &b, &c}) {
            if (!std::isfinite(v->x) || !std::isfinite(v->y))
                return;
            if (std::fabs(v->x) > kGuard || std::fabs(v->y) > kGuard)
                inside = false;
        }
        if (inside) {
            Setup(a, b, c);
            return;
        }
        // Sutherland-Hodgman against the guard square, then a fan.
        std::vector<RasterVertex> poly{a, b, c};
        for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
            std::vector<RasterVertex> next;
            auto dist = [edge](const RasterVertex& v) {
                switch (edge) {
                case 0: return v.x + kGuard;
                case 1: return kGuard - v.x;
                case 2: return v.y + kGuard;
                default: return kGuard - v.y;
                }
            };
            for (size_t i = 0; i < poly.size(); ++i) {
                const RasterVertex& p = poly[i];
                const RasterVertex& q = poly[(i + 1) % poly.size()];
                double dp = dist(p);
                double dq = dist(q);
                if (dp >= 0)
                    next.push_back(p);
                if ((dp >= 0) != (dq >= 0)) {
                    double t = dp / (dp - dq);
                    RasterVertex m;
                    m.x = p.x + (q.x - p.x) * t;
                    m.y = p.y + (q.y - p.y) * t;
                    for (int k = 0; k < kAttrCount; ++k)
                        m.a[k] = p.a[k] + (q.a[k] - p.a[k]) * t;
                    next.push_back(m);
                }
            }
            poly.swap(next);
        }
        for (size_t i = 2; i < poly.size(); ++i)
            Setup(poly[0], poly[i - 1], poly[i]);
    }

    // The line's pixels within the scissor (Device3DCommon.h).
    void Line(const RasterVertex& a, const RasterVertex& b)
    {
        StepLine(a.x, a.y, b.x, b.y, mSt.scissor.left, mSt.scissor.right - 1, mSt.scissor.top,
                 mSt.scissor.bottom - 1, [&](int64_t px, int64_t py, double t) {
                     if (py >= INT32_MIN && py <= INT32_MAX && px >= INT32_MIN && px <= INT32_MAX)
                         Pixel(static_cast<int32_t>(px), static_cast<int32_t>(py), a, b, t);
                 });
    }

    void Point(const RasterVertex& a)
    {
        if (!std::isfinite(a.x) || !std::isfinite(a.y))
            return;
        double px = std::floor(a.x + 0.5);
        double py = std::floor(a.y + 0.5);
        if (px < mSt.scissor.left || px >= mSt.scissor.right || py < mSt.scissor.top || py >= mSt.scissor.bottom)
            return;
        Pixel(static_cast<int32_t>(px), static_cast<int32_t>(py), a, a, 0.0);
    }

    bool opaqueDiffuseAlpha = false;

    // The attributes this draw's states read; the others stay zero.
    void UseAttributes(bool specular, bool stage0, bool stage1)
    {
        mUsed.count = 0;
        std::fill(std::begin(mStart), std::end(mStart), 0);
        for (int k = kDiffB; k <= kDiffA; ++k)
            mUsed.Add(k);
        if (specular)
            for (int k = kSpecB; k <= kSpecR; ++k)
                mUsed.Add(k);
        if (stage0) {
            mUsed.Add(kU0);
            mUsed.Add(kV0);
        }
        if (stage1) {
            mUsed.Add(kU1);
            mUsed.Add(kV1);
        }
    }

private:
    static int64_t Fixed(double value, int k)
    {
        // Colours are rounded to the nearest step when the fraction drops.
        return RoundToInt(value * 65536.0) + (k < kU0 ? 32768 : 0);
    }

    void Pixel(int32_t px, int32_t py, const RasterVertex& a, const RasterVertex& b, double t)
    {
        if (px < mSt.scissor.left || px >= mSt.scissor.right || py < mSt.scissor.top || py >= mSt.scissor.bottom)
            return;
        int64_t attrs[kAttrCount];
        for (int k = 0; k < kAttrCount; ++k)
            attrs[k] = Fixed(a.a[k] + (b.a[k] - a.a[k]) * t, k);
        ShadePixel(mSt, mSt.target + static_cast<size_t>(py) * mSt.pitch + static_cast<size_t>(px) * mSt.layout.bytes,
                   attrs);
    }

public:
    // One triangle's scan: its rows and columns within the scissor, its
    // edges stepped row by row, and its attributes in fixed point.
    struct Edge {
        int kind;                // +1 left bound, -1 right bound, 0 horizontal
        int64_t divisor;         // |a|
        int64_t q = 0, r = 0;    // bound and remainder for the current row (horizontal edges step zeros)
        int64_t qs = 0, rs = 0;  // their steps per row
        int64_t b, bs;           // horizontal edges: b and its step
    };
    struct Scan {
        int64_t top, bottom, left, right;
        Edge edges[3];
        int64_t step[kAttrCount] = {};
        int64_t rowStep[kAttrCount] = {};
        int64_t rowValue[kAttrCount] = {};  // at x = left of the current row
        FastSpanFn fast;
    };

    // Whether the triangle needs no clipping against the guard square.
    static bool Inside(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        for (const RasterVertex* v : {&a, &b, &c})
            if (!std::isfinite(v->x) || !std::isfinite(v->y) || std::fabs(v->x) > kGuard || std::fabs(v->y) > kGuard)
                return false;
        return true;
    }

    void Setup(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc)
    {
        Scan scan;
        if (Prepare(va, vb, vc, scan))
            for (int64_t y = scan.top; y <= scan.bottom; ++y)
                Row(scan, y);
    }

    // Two triangles in draw order, row by row: each pixel still sees the
    // first triangle's write before the second's, so the pixels are those of
    // drawing one after the other. Where both triangles shade with the same
    // attribute planes (the two halves of a quad) and their spans on a row
    // meet, the row goes as one span: the same pixels with the same values,
    // in half the span calls.
    void SetupPair(const RasterVertex* first, const RasterVertex* second)
    {
        Scan a;
        Scan b;
        const bool hasA = Prepare(first[0], first[1], first[2], a);
        const bool hasB = Prepare(second[0], second[1], second[2], b);
        if (!hasA || !hasB) {
            if (hasA)
                for (int64_t y = a.top; y <= a.bottom; ++y)
                    Row(a, y);
            if (hasB)
                for (int64_t y = b.top; y <= b.bottom; ++y)
                    Row(b, y);
            return;
        }
        const bool samePlanes = SamePlanes(a, b);
        for (int64_t y = std::min(a.top, b.top); y <= std::max(a.bottom, b.bottom); ++y) {
            const bool inA = y >= a.top && y <= a.bottom;
            const bool inB = y >= b.top && y <= b.bottom;
            if (samePlanes && inA && inB) {
                int64_t al, ar, bl, br;
                const int64_t* as = Bounds(a, al, ar);
                const int64_t* bs = Bounds(b, bl, br);
                if (al <= ar && bl <= br && (ar + 1 == bl || br + 1 == al)) {
                    if (ar + 1 == bl)
                        Emit(a, y, al, br, as);
                    else
                        Emit(b, y, bl, ar, bs);
                } else {
                    if (al <= ar)
                        Emit(a, y, al, ar, as);
                    if (bl <= br)
                        Emit(b, y, bl, br, bs);
                }
                Advance(a);
                Advance(b);
                continue;
            }
            if (inA)
                Row(a, y);
            if (inB)
                Row(b, y);
        }
    }

private:
    // Same fast loop, and every used attribute the same value at every
    // pixel: equal steps and equal values at the origin.
    bool SamePlanes(const Scan& a, const Scan& b) const
    {
        if (a.fast != b.fast)
            return false;
        constexpr int64_t kLimit = int64_t{1} << 40;
        for (int k : mUsed) {
            if (a.step[k] != b.step[k] || a.rowStep[k] != b.rowStep[k])
                return false;
            if (a.step[k] > kLimit || a.step[k] < -kLimit || a.rowStep[k] > kLimit || a.rowStep[k] < -kLimit)
                return false;
            if (a.rowValue[k] - a.top * a.rowStep[k] - a.left * a.step[k] !=
                b.rowValue[k] - b.top * b.rowStep[k] - b.left * b.step[k])
                return false;
        }
        return true;
    }

    // The current row's columns (empty when left > right) and its values at
    // the scan's left; the edges move on to the next row.
    const int64_t* Bounds(Scan& s, int64_t& xl, int64_t& xr)
    {
        xl = s.left;
        xr = s.right;
        for (Edge& e : s.edges) {
            if (e.kind > 0)
                xl = std::max(xl, e.q);
            else if (e.kind < 0)
                xr = std::min(xr, e.q);
            else if (e.b < 0)
                xr = xl - 1;
            e.q += e.qs;
            e.r += e.rs;
            if (e.r >= e.divisor) {
                e.r -= e.divisor;
                ++e.q;
            }
            e.b += e.bs;
        }
        return s.rowValue;
    }

    void Advance(Scan& s)
    {
        for (int k : mUsed)
            s.rowValue[k] += s.rowStep[k];
    }

    void Emit(const Scan& s, int64_t y, int64_t xl, int64_t xr, const int64_t* rowValue)
    {
        int64_t* start = mStart;
        for (int k : mUsed)
            start[k] = rowValue[k] + (xl - s.left) * s.step[k];
        if (s.fast)
            s.fast(mSt, mSt.target + static_cast<size_t>(y) * mSt.pitch + static_cast<size_t>(xl) * mSt.layout.bytes,
                   static_cast<int32_t>(xr - xl + 1), start, s.step, mChannelBits);
        else
            ShadeSpanGeneral(mSt, static_cast<int32_t>(y), static_cast<int32_t>(xl), static_cast<int32_t>(xr), start,
                             s.step);
    }

    void Row(Scan& s, int64_t y)
    {
        int64_t xl, xr;
        const int64_t* rowValue = Bounds(s, xl, xr);
        if (xl <= xr)
            Emit(s, y, xl, xr, rowValue);
        Advance(s);
    }

    bool Prepare(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc, Scan& scan)
    {
        constexpr double kScale = 1 << kSubpixelBits;
        const RasterVertex* v[3] = {&va, &vb, &vc};
        int64_t X[3];
        int64_t Y[3];
        for (int i = 0; i < 3; ++i) {
            X[i] = RoundToInt(v[i]->x * kScale);
            Y[i] = RoundToInt(v[i]->y * kScale);
        }
        int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        if (area == 0)
            return false;
        if (area < 0) {
            std::swap(v[1], v[2]);
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
            area = -area;
        }

        int64_t minY = std::min({Y[0], Y[1], Y[2]});
        int64_t maxY = std::max({Y[0], Y[1], Y[2]});
        int64_t minX = std::min({X[0], X[1], X[2]});
        int64_t maxX = std::max({X[0], X[1], X[2]});
        const int64_t top = std::max<int64_t>(CeilDiv(minY, 1 << kSubpixelBits), mSt.scissor.top);
        const int64_t bottom = std::min<int64_t>(FloorDiv(maxY, 1 << kSubpixelBits), mSt.scissor.bottom - 1);
        const int64_t left = std::max<int64_t>(CeilDiv(minX, 1 << kSubpixelBits), mSt.scissor.left);
        const int64_t right = std::min<int64_t>(FloorDiv(maxX, 1 << kSubpixelBits), mSt.scissor.right - 1);
        if (top > bottom || left > right)
            return false;
        scan.top = top;
        scan.bottom = bottom;
        scan.left = left;
        scan.right = right;

        // Edge i runs from vertex i to the next; inside is a x + b y + c >= 0
        // with c lowered by one on edges that are neither top nor left, so
        // centres exactly on them stay out.
        //
        // Per row, E(x) = a x + b with a = -dy * 256 and b growing by dx * 256
        // from row to row. A left edge (a > 0) bounds x from below by
        // ceil(-b / a), a right edge (a < 0) from above by floor(b / -a);
        // both quotients are stepped exactly, quotient and remainder, so no
        // row divides.
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            Edge& e = scan.edges[i];
            int64_t dx = X[j] - X[i];
            int64_t dy = Y[j] - Y[i];
            bool topLeft = dy < 0 || (dy == 0 && dx > 0);
            int64_t a = -dy * (1 << kSubpixelBits);
            int64_t b = dx * ((top << kSubpixelBits) - Y[i]) + dy * X[i] - (topLeft ? 0 : 1);
            int64_t bStep = dx * (1 << kSubpixelBits);
            e.kind = a > 0 ? 1 : (a < 0 ? -1 : 0);
            e.b = b;
            e.bs = bStep;
            e.divisor = a > 0 ? a : -a;
            if (e.kind == 0)
                continue;
            // Left: ceil(-b / a) = floor((-b + a - 1) / a); right: floor(b / -a).
            int64_t m = e.kind > 0 ? -b + a - 1 : b;
            int64_t ms = e.kind > 0 ? -bStep : bStep;
            e.q = FloorDiv(m, e.divisor);
            e.r = m - e.q * e.divisor;
            e.qs = FloorDiv(ms, e.divisor);
            e.rs = ms - e.qs * e.divisor;
        }

        // Attribute planes from the snapped positions.
        double x0 = static_cast<double>(X[0]) / kScale;
        double y0 = static_cast<double>(Y[0]) / kScale;
        double x1 = static_cast<double>(X[1]) / kScale - x0;
        double y1 = static_cast<double>(Y[1]) / kScale - y0;
        double x2 = static_cast<double>(X[2]) / kScale - x0;
        double y2 = static_cast<double>(Y[2]) / kScale - y0;
        double det = x1 * y2 - x2 * y1;
        double base[kAttrCount] = {};
        double gx[kAttrCount] = {};
        double gy[kAttrCount] = {};
        double maxTexel = 0;
        for (int k : mUsed) {
            double a0 = v[0]->a[k];
            double a1 = v[1]->a[k] - a0;
            double a2 = v[2]->a[k] - a0;
            base[k] = a0;
            gx[k] = (a1 * y2 - a2 * y1) / det;
            gy[k] = (a2 * x1 - a1 * x2) / det;
            scan.step[k] = RoundToInt(gx[k] * 65536.0);
            if (k >= kU0)
                for (int i = 0; i < 3; ++i)
                    maxTexel = std::max(maxTexel, std::fabs(v[i]->a[k]));
        }
        if (opaqueDiffuseAlpha) {
            base[kDiffA] = 255.0;
            gx[kDiffA] = gy[kDiffA] = 0.0;
            scan.step[kDiffA] = 0;
        }
        // The fast spans step texel coordinates in 32 bits.
        scan.fast = maxTexel < 16384.0 ? mFast : nullptr;
        // Each row's values at the bounding box's left step in fixed point
        // from the first row's; along the row they step per pixel.
        for (int k : mUsed) {
            scan.rowStep[k] = RoundToInt(gy[k] * 65536.0);
            scan.rowValue[k] = Fixed(base[k] + gx[k] * (static_cast<double>(left) - x0) +
                                         gy[k] * (static_cast<double>(top) - y0),
                                     k);
        }
        return true;
    }

    const DrawState& mSt;
    FastSpanFn mFast;
    // A span's first values; the attributes a draw does not use stay zero.
    int64_t mStart[kAttrCount] = {};
    const uint32_t mChannelBits = mSt.layout.ch[0].mask | mSt.layout.ch[1].mask | mSt.layout.ch[2].mask |
                                  mSt.layout.ch[3].mask;
    // The attributes a draw reads, in a fixed array: the scan walks them for
    // every row.
    struct Used {
        int k[kAttrCount] = {kDiffB, kDiffG, kDiffR, kDiffA, kSpecB, kSpecG, kSpecR, kU0, kV0, kU1, kV1};
        int count = kAttrCount;
        void Add(int attr) { k[count++] = attr; }
        const int* begin() const { return k; }
        const int* end() const { return k + count; }
    } mUsed;
};

} // namespace

void RasterizePrimitives(const DrawState& st, const RasterSetup& setup, PrimitiveType type,
                         const std::vector<RasterVertex>& verts)
{
    Rasterizer raster(st, setup.fast);
    raster.opaqueDiffuseAlpha = setup.fast != nullptr && setup.opaqueDiffuseAlpha;
    raster.UseAttributes(setup.specular, st.tex[0].present, st.tex[1].present);
    const auto count = static_cast<int32_t>(verts.size());
    const uint32_t cull = setup.cull;
    // Triangles go two at a time (a quad's halves share their rows); one
    // left waiting goes alone.
    RasterVertex waiting[3];
    bool isWaiting = false;
    SplitPrimitive(
        type, count,
        [&](int32_t i, int32_t j, int32_t k) {
            const RasterVertex &a = verts[i], &b = verts[j], &c = verts[k];
            if (Culled(cull, a.x, a.y, b.x, b.y, c.x, c.y))
                return;
            if (!Rasterizer::Inside(a, b, c)) {
                if (isWaiting)
                    raster.Triangle(waiting[0], waiting[1], waiting[2]);
                isWaiting = false;
                raster.Triangle(a, b, c);
                return;
            }
            if (!isWaiting) {
                waiting[0] = a;
                waiting[1] = b;
                waiting[2] = c;
                isWaiting = true;
                return;
            }
            const RasterVertex next[3] = {a, b, c};
            raster.SetupPair(waiting, next);
            isWaiting = false;
        },
        [&](int32_t i, int32_t j) { raster.Line(verts[i], verts[j]); },
        [&](int32_t i) { raster.Point(verts[i]); });
    if (isWaiting)
        raster.Triangle(waiting[0], waiting[1], waiting[2]);
}

} // namespace plat::swdev
