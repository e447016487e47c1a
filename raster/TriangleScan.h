#pragma once
// The scan converter every triangle filler runs: one kernel, specialised at
// compile time by destination format and per-pixel work, so that no span
// tests a feature flag.
//
// Interpolants are 16.16 values that wrap at 32 bits. Quotients are a
// 64-bit reciprocal 2^48 / d times a difference, shifted right by 32; a step
// times a 16.16 distance is a 64-bit product shifted right by 16. Pixel
// (X, Y) is sampled at its integer coordinate; rows ceil(top) to
// ceil(bottom) - 1 and, in each row, columns ceil(left) to ceil(right) - 1
// are drawn.
#include <algorithm>
#include <cstdint>

#include "raster/PixelOps.h"
#include "raster/TriangleDispatch.h"

namespace Zest {
namespace Scan {

inline int32_t Wrap32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}
inline int32_t Add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// 2^48 / d: 1 / d as a 32.32 value. d is never 0 where it is taken.
inline int64_t Reciprocal(int32_t d)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Above one whole unit, |d| >= 2^16 + 1 and 2^48 / |d| < 2^32: the
    // quotient fits the 32-bit form of the division (2^48 as the 64-bit
    // dividend 2^16 : 0 over a 32-bit divisor), which takes a good part
    // less time than the 64-bit one. Truncating |quotient| and giving it
    // d's sign is the truncating signed division. |INT32_MIN| is 2^31,
    // still an unsigned 32-bit divisor.
    uint32_t magnitude = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
    if (magnitude > 0x10000u) {
        uint32_t quotient;
        uint32_t remainder;
        __asm__("divl %[divisor]"
                : "=a"(quotient), "=d"(remainder)
                : [divisor] "rm"(magnitude), "a"(0u), "d"(0x10000u)
                : "cc");
        int64_t q = static_cast<int64_t>(quotient);
        return d < 0 ? -q : q;
    }
#endif
    return (int64_t{1} << 48) / d;
}

// D / d as 16.16, from D and R(d); the product keeps its low 64 bits.
inline int32_t Step(int32_t difference, int64_t reciprocal)
{
    uint64_t product = static_cast<uint64_t>(static_cast<int64_t>(difference)) * static_cast<uint64_t>(reciprocal);
    return static_cast<int32_t>(static_cast<int64_t>(product) >> 32);
}

// A step or gradient times a 16.16 distance.
inline int32_t Scaled(int32_t step, int32_t distance)
{
    return Wrap32((static_cast<int64_t>(step) * distance) >> 16);
}

// Change of a channel per pixel to the right, taken at the middle vertex:
// the channel's distance from the long edge at that height over the width.
inline int32_t Gradient(int32_t middle, int32_t top, int32_t slope, int32_t dyMiddle, int64_t reciprocalWidth)
{
    int64_t difference = static_cast<int64_t>(middle) - ((static_cast<int64_t>(slope) * dyMiddle) >> 16) - top;
    uint64_t product = static_cast<uint64_t>(difference) * static_cast<uint64_t>(reciprocalWidth);
    return Wrap32(static_cast<int64_t>(product) >> 32);
}

// ceil of a 16.16 value as a whole number.
inline int64_t CeilWhole(int32_t a)
{
    return (static_cast<int64_t>(a) + 0xFFFF) >> 16;
}

// ceil of a 16.16 value, kept as 16.16.
inline int64_t CeilFixed(int64_t a)
{
    return (a + 0xFFFF) & ~int64_t{0xFFFF};
}

// Interpolated channels, by their place in the value array a filler sees.
enum Channel { kChanU, kChanV, kChanA, kChanR, kChanG, kChanB, kChanCount };

inline constexpr int32_t SWFixedVertex::*kChannelField[kChanCount] = {
    &SWFixedVertex::u,   &SWFixedVertex::v,     &SWFixedVertex::alpha,
    &SWFixedVertex::red, &SWFixedVertex::green, &SWFixedVertex::blue,
};

// What a filler reads besides its vertices, copied once per triangle.
struct FillContext {
    SWTexture texture{nullptr, 0, 0};
    uint32_t tintA = 0;
    uint32_t tintR = 0;
    uint32_t tintG = 0;
    uint32_t tintB = 0;
    uint64_t footprintBound = 0;  // FootprintBound(texture)
};

// --- destination formats -------------------------------------------------

struct Dest8888 {
    using Pixel = uint32_t;
    static constexpr int kPixelShift = 2;
    static constexpr bool kKeepsAlpha = true;
    static Pixel Opaque(uint32_t c) { return c | 0xFF000000u; }
    static Pixel Blend(Pixel d, const Rgb& s, uint32_t sa) { return Blend8888(d, s, sa); }
};

struct Dest888 {
    using Pixel = uint32_t;
    static constexpr int kPixelShift = 2;
    static constexpr bool kKeepsAlpha = false;
    static Pixel Opaque(uint32_t c) { return c | 0xFF000000u; }
    static Pixel Blend(Pixel d, const Rgb& s, uint32_t sa) { return Blend888(d, s, sa); }
};

struct Dest565 {
    using Pixel = uint16_t;
    static constexpr int kPixelShift = 1;
    static constexpr bool kKeepsAlpha = false;
    static Pixel Opaque(uint32_t c) { return Pack565(c); }
    static Pixel Blend(Pixel d, const Rgb& s, uint32_t sa) { return Blend565(d, s, sa); }
};

struct Dest555 {
    using Pixel = uint16_t;
    static constexpr int kPixelShift = 1;
    static constexpr bool kKeepsAlpha = false;
    static Pixel Opaque(uint32_t c) { return Pack555(c); }
    static Pixel Blend(Pixel d, const Rgb& s, uint32_t sa) { return Blend555(d, s, sa); }
};

// --- texture sampling ------------------------------------------------------

struct PointSample {
    static constexpr bool kBilinear = false;
    static uint32_t Fetch(const SWTexture& t, uint32_t u, uint32_t v)
    {
        return FetchTexel(t, static_cast<int32_t>(u), static_cast<int32_t>(v));
    }
};

// The span start is shifted by half a texel once, so u and v arrive here
// already at texel-centre offsets.
struct BilinearSample {
    static constexpr bool kBilinear = true;
    static uint32_t Fetch(const SWTexture& t, uint32_t us, uint32_t vs)
    {
        return FetchTexelBilinearShifted(t, static_cast<int32_t>(us), static_cast<int32_t>(vs));
    }
};

#if defined(__SSE2__)
// Two neighbouring 8-8-8-8 pixels of a colour-lane span, filtered and
// blended together. Work::ModulatePair(context, filtered, colour0, colour1,
// a0, a1) weighs the two filtered texels (lanes 0 ... 3 and 4 ... 7) as
// ApplyColourLanes weighs one and gives each pixel's source alpha. False,
// with nothing written, where either pixel needs the one-pixel path.
template <class Work>
inline bool ApplyColourLanePair(const FillContext& ctx, uint32_t* dst, uint32_t u0, uint32_t v0, __m128i colour0,
                                uint32_t u1, uint32_t v1, __m128i colour1)
{
    __m128i filtered;
    if (!Lanes::FilterPair(ctx.texture, ctx.footprintBound, static_cast<int32_t>(u0), static_cast<int32_t>(v0),
                           static_cast<int32_t>(u1), static_cast<int32_t>(v1), filtered))
        return false;
    uint32_t a0;
    uint32_t a1;
    __m128i source = Work::ModulatePair(ctx, filtered, colour0, colour1, a0, a1);
    return Lanes::BlendPair8888(dst, source, Lanes::Lane3(filtered) <= 8, a0,
                                static_cast<uint32_t>(_mm_extract_epi16(filtered, 7)) <= 8, a1);
}
#endif

// --- the kernel ------------------------------------------------------------
//
// Work supplies: Dest, kTextured, kColours, kBilinear,
//   static void Prepare(SWFixedVertex* three, const SWTint*)  (before any gradient)
//   static void Apply(const FillContext&, Dest::Pixel& dst, const uint32_t* values)

template <class Work>
class TriangleScanner {
    using Dest = typename Work::Dest;
    using Pixel = typename Dest::Pixel;
    static constexpr int kFirst = Work::kTextured ? kChanU : kChanA;
    static constexpr int kEnd = Work::kColours ? kChanB + 1 : kChanV + 1;

public:
    TriangleScanner(void* bits, int32_t pitch, const SWTexture* texture, const SWTint* tint)
        : mBase(static_cast<Pixel*>(bits)), mPitch(pitch >> Dest::kPixelShift)
    {
        if constexpr (Work::kTextured)
            mTexture = texture;
        if (tint != nullptr) {
            mContext.tintA = static_cast<uint32_t>(tint->alpha);
            mContext.tintR = static_cast<uint32_t>(tint->red);
            mContext.tintG = static_cast<uint32_t>(tint->green);
            mContext.tintB = static_cast<uint32_t>(tint->blue);
        }
    }

    void Draw(const SWFixedVertex* v0, const SWFixedVertex* v1, const SWFixedVertex* v2)
    {
        // Strict comparisons: vertices with equal y keep their array order.
        const SWFixedVertex* top = v0;
        const SWFixedVertex* mid = v1;
        const SWFixedVertex* bot = v2;
        if (top->y > mid->y)
            std::swap(top, mid);
        if (mid->y > bot->y)
            std::swap(mid, bot);
        if (top->y > mid->y)
            std::swap(top, mid);

        int64_t yTop = CeilWhole(top->y);
        int64_t yMid = CeilWhole(mid->y);
        int64_t yBot = CeilWhole(bot->y);
        if (yTop == yBot)
            return;

        int64_t recipLong = Reciprocal(Sub32(bot->y, top->y));
        mStepX = Step(Sub32(bot->x, top->x), recipLong);
        int32_t dyMid = Sub32(mid->y, top->y);
        int32_t xAtMid = Add32(top->x, Scaled(mStepX, dyMid));
        if (mid->x == xAtMid)
            return;  // no area

        int32_t preStep = Sub32(Wrap32(yTop * 65536), top->y);
        mLongX = Add32(top->x, Scaled(mStepX, preStep));
        int64_t recipWidth = Reciprocal(Sub32(mid->x, xAtMid));
        // One colour at all three corners: every colour slope, start offset
        // and gradient below comes out 0 (the differences they scale are
        // 0), so the channels stay at the corners' values throughout and
        // the rows and spans leave them alone.
        bool flat = false;
        if constexpr (Work::kColours) {
            flat = true;
            for (int c = kChanA; c <= kChanB; ++c) {
                int32_t SWFixedVertex::*field = kChannelField[c];
                flat = flat && top->*field == mid->*field && top->*field == bot->*field;
            }
        }
        for (int c = kFirst; c < kEnd; ++c) {
            int32_t SWFixedVertex::*field = kChannelField[c];
            if (flat && c >= kChanA) {
                mStep[c] = 0;
                mLong[c] = static_cast<uint32_t>(top->*field);
                mGradient[c] = 0;
                continue;
            }
            int32_t slope = Step(Sub32(bot->*field, top->*field), recipLong);
            mStep[c] = static_cast<uint32_t>(slope);
            mLong[c] = static_cast<uint32_t>(Add32(top->*field, Scaled(slope, preStep)));
            mGradient[c] = static_cast<uint32_t>(Gradient(mid->*field, top->*field, slope, dyMid, recipWidth));
        }

        // Every span stays inside the triangle's bounding box widened by one
        // column. Where the edge arithmetic holds, the spans lie inside it
        // anyway (rounding drifts less than a pixel); where a step overflows
        // (a sliver a few 1/65536 wide) this keeps the writes inside the
        // vertices' own rectangle, and so inside the caller's clip.
        int32_t xMin = std::min({top->x, mid->x, bot->x});
        int32_t xMax = std::max({top->x, mid->x, bot->x});
        mSpanMin = static_cast<int64_t>(xMin) & ~int64_t{0xFFFF};
        mSpanEnd = CeilFixed(xMax) + 0x10000;

        mRow = yTop;
        bool longLeft = xAtMid < mid->x;
        // Copied only now: the caller has just stored the record field by
        // field, and a wide load of it at once would have to wait for those
        // stores to reach the cache instead of taking their values on the way.
#if defined(__SSE2__)
        if constexpr (Work::kColourLanes) {
            if (flat)
                mFlatColour = ColourLanes(mLong);
        }
#endif
        if constexpr (Work::kTextured) {
            mContext.texture = *mTexture;
            mContext.footprintBound = FootprintBound(mContext.texture);
        }

        int64_t upper = yMid - yTop;
        if (upper > 0) {
            int32_t stepShort = Step(Sub32(mid->x, top->x), Reciprocal(dyMid));
            int32_t shortX = Add32(top->x, Scaled(stepShort, preStep));
            RowsOf(longLeft, flat, upper, shortX, stepShort);
        }
        int64_t lower = yBot - yMid;
        if (lower <= 0)
            return;
        int32_t stepShort = Step(Sub32(bot->x, mid->x), Reciprocal(Sub32(bot->y, mid->y)));
        int32_t shortX = Add32(mid->x, Scaled(stepShort, Sub32(Wrap32(yMid * 65536), mid->y)));
        RowsOf(longLeft, flat, lower, shortX, stepShort);
    }

private:
    void RowsOf(bool longLeft, bool flat, int64_t count, int32_t shortX, int32_t stepShort)
    {
        if (Work::kColours && flat) {
            if (longLeft)
                Rows<true, Work::kColours>(count, shortX, stepShort);
            else
                Rows<false, Work::kColours>(count, shortX, stepShort);
        } else {
            if (longLeft)
                Rows<true, false>(count, shortX, stepShort);
            else
                Rows<false, false>(count, shortX, stepShort);
        }
    }

    // Channels a row or pixel steps: all but the colours of a flat triangle.
    template <bool kFlat>
    static constexpr bool Stepped(int c)
    {
        return !kFlat || c < kChanA;
    }

    template <bool kLongLeft, bool kFlat>
    void Rows(int64_t count, int32_t shortX, int32_t stepShort)
    {
        for (int64_t n = 0; n < count; ++n) {
            int32_t left = kLongLeft ? mLongX : shortX;
            int32_t right = kLongLeft ? shortX : mLongX;
            int64_t xStart = std::max(CeilFixed(left), mSpanMin);
            int64_t xEnd = std::min(CeilFixed(right), mSpanEnd);
            if (xEnd > xStart)
                Span<kFlat>(xStart, (xEnd - xStart) >> 16);

            mLongX = Add32(mLongX, mStepX);
            for (int c = kFirst; c < kEnd; ++c) {
                if (Stepped<kFlat>(c))
                    mLong[c] += mStep[c];
            }
            shortX = Add32(shortX, stepShort);
            ++mRow;
        }
    }

#if defined(__SSE2__)
    // Built from register moves: four scalar stores read back as one vector
    // would stall on the store forwarding.
    static __m128i ColourLanes(const uint32_t* of)
    {
        auto lane = [&](int c) { return _mm_cvtsi32_si128(static_cast<int>(of[c])); };
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(lane(kChanB), lane(kChanG)),
                                  _mm_unpacklo_epi32(lane(kChanR), lane(kChanA)));
    }
#endif

    // The colour-lane spans are inlined into the row loop: on small
    // triangles a call per row, reloading and reworking the triangle's
    // constants, costs as much as a pixel. The others' longer spans run
    // faster as a function of their own.
    template <bool kFlat>
    __attribute__((always_inline)) void Span(int64_t xStart, int64_t count)
    {
        if constexpr (Work::kColourLanes)
            SpanBody<kFlat>(xStart, count);
        else
            SpanCall<kFlat>(xStart, count);
    }

    template <bool kFlat>
    void SpanCall(int64_t xStart, int64_t count)
    {
        SpanBody<kFlat>(xStart, count);
    }

    template <bool kFlat>
    __attribute__((always_inline)) void SpanBody(int64_t xStart, int64_t count)
    {
        // The distance from the long edge is negative when it is the right
        // edge.
        int32_t distance = Sub32(static_cast<int32_t>(xStart), mLongX);
        uint32_t values[kChanCount];
        // Locals: a 32-bit pixel may alias the 32-bit gradients and the
        // texture record as far as the compiler knows, which would have
        // them reloaded after every pixel written.
        uint32_t gradient[kChanCount];
        for (int c = kFirst; c < kEnd; ++c) {
            if (!Stepped<kFlat>(c)) {
                gradient[c] = 0;
                values[c] = mLong[c];
                continue;
            }
            gradient[c] = mGradient[c];
            values[c] = mLong[c] + static_cast<uint32_t>(Scaled(static_cast<int32_t>(gradient[c]), distance));
        }
        if constexpr (Work::kBilinear) {
            values[kChanU] -= 0x8000;
            values[kChanV] -= 0x8000;
        }
        const FillContext context = mContext;
        Pixel* pixel = mBase + mRow * mPitch + (xStart >> 16);
#if defined(__SSE2__)
        if constexpr (Work::kColourLanes) {
            // The colour channels side by side in the pixel's byte order,
            // stepped with one 32-bit vector addition that wraps as the
            // scalar ones do.
            uint32_t u = values[kChanU];
            uint32_t v = values[kChanV];
            // A flat triangle's lanes are made once, in Draw.
            __m128i colour = kFlat ? mFlatColour : ColourLanes(values);
            const __m128i colourStep = kFlat ? _mm_setzero_si128() : ColourLanes(gradient);
            int64_t i = 0;
            // Two pixels at a time where both take the common path; the
            // pair hands back anything else to the pixels one by one.
            // A flat triangle's colour does not change along the span, and
            // what the pixels work out from it alone can leave the loop.
            auto next = [&](__m128i c) { return kFlat ? c : _mm_add_epi32(c, colourStep); };
            for (; i + 1 < count; i += 2) {
                uint32_t u1 = u + gradient[kChanU];
                uint32_t v1 = v + gradient[kChanV];
                __m128i colour1 = next(colour);
                if (!ApplyColourLanePair<Work>(context, pixel + i, u, v, colour, u1, v1, colour1)) {
                    Work::ApplyColourLanes(context, pixel[i], u, v, colour);
                    Work::ApplyColourLanes(context, pixel[i + 1], u1, v1, colour1);
                }
                u = u1 + gradient[kChanU];
                v = v1 + gradient[kChanV];
                colour = next(colour1);
            }
            if (i < count)
                Work::ApplyColourLanes(context, pixel[i], u, v, colour);
            return;
        }
#endif
        for (int64_t i = 0; i < count; ++i) {
            Work::Apply(context, pixel[i], values);
            for (int c = kFirst; c < kEnd; ++c) {
                if (Stepped<kFlat>(c))
                    values[c] += gradient[c];
            }
        }
    }

    Pixel* mBase;
    int64_t mPitch;  // in pixels
    const SWTexture* mTexture = nullptr;
    FillContext mContext;
    int64_t mRow = 0;
    int32_t mLongX = 0;
    int32_t mStepX = 0;
    int64_t mSpanMin = 0;
    int64_t mSpanEnd = 0;
    uint32_t mLong[kChanCount] = {};
    uint32_t mStep[kChanCount] = {};
    uint32_t mGradient[kChanCount] = {};
#if defined(__SSE2__)
    __m128i mFlatColour = _mm_setzero_si128();  // colour lanes of a flat triangle
#endif
};

template <class Work>
void FillTriangle(SWFixedVertex* vertices, void* bits, int32_t pitch, const SWTexture* texture, const SWTint* tint)
{
    Work::Prepare(vertices, tint);
    TriangleScanner<Work> scanner(bits, pitch, texture, tint);
    scanner.Draw(&vertices[0], &vertices[1], &vertices[2]);
}

// Shared parts of the per-pixel work.
template <class DestT, class SampleT, bool kTexturedT, bool kColoursT>
struct PixelWork {
    using Dest = DestT;
    using Sample = SampleT;
    static constexpr bool kTextured = kTexturedT;
    static constexpr bool kColours = kColoursT;
    static constexpr bool kBilinear = SampleT::kBilinear;
    // Set by a filler whose span keeps its colour channels in one vector
    // and calls ApplyColourLanes(context, pixel, u, v, colour) instead.
    static constexpr bool kColourLanes = false;
    static void Prepare(SWFixedVertex*, const SWTint*) {}

    static uint32_t Texel(const FillContext& ctx, const uint32_t* values)
    {
        return SampleT::Fetch(ctx.texture, values[kChanU], values[kChanV]);
    }
    // Integer part of an interpolated colour channel, read unsigned: just
    // below zero reads as 65535.
    static uint32_t Whole(const uint32_t* values, int channel) { return values[channel] >> 16; }
};

} // namespace Scan
} // namespace Zest
