/*
 * Draws a triangle into a 32- or 16-bit surface with plain integer arithmetic, giving tests an
 * answer to compare against. Fill sorts the vertices, works out edge slopes and channel gradients,
 * and passes each covered pixel's interpolated values to PixelWork. That fetches a texel if the
 * table index asks for one, scales it by vertex colour and tint, and ends in Opaque, Blend or the
 * unchanged pixel. The index carries both the pixel format and the feature flags, so both
 * functions must read its bits alike. No state is kept between calls, and BilinearTexel and Blend
 * can also be used on their own.
 */
#pragma once
// A slow reference of the triangle fillers, pixel by pixel: each row's edges
// are evaluated afresh from the top vertex (no running sums), every pixel's
// channels from the row's first pixel, and the per-pixel work is written out
// group by group as the formulas read, without the production blends.
//
// It keeps the rasteriser's mended behaviour where the formulas leave a
// result open: a blend over alpha 0 with source alpha 0 leaves the pixel, a
// quotient above 255 is held at 255, a channel is cut to its byte when it
// is packed, and 16-bit 5-5-5 pixels keep bit 15 clear.
#include <cstdint>
#include <cstring>

#include "raster/TriangleDispatch.h"

namespace RasterRef {

using Zest::SWFixedVertex;
using Zest::SWTexture;
using Zest::SWTint;

// --- 64-bit helpers of the scan conversion ---------------------------------

inline int64_t R(int32_t d)
{
    // For a 16.16 divisor this is the reciprocal scaled by 2^32: 2.0 (0x20000) gives 2^31. The
    // divisor must not be 0, which Fill rules out before each call.
    return (int64_t{1} << 48) / static_cast<int64_t>(d);
}

// Cuts a 128-bit product to its low 64 bits. Going through unsigned makes the wrap well defined.
inline int64_t Low64(__int128 value)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<unsigned __int128>(value)));
}

// Out-of-range results wrap to 32 bits here and are not held at a limit, so extreme coordinates
// behave like 32-bit registers.
inline int32_t Low32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Divides D by the value whose reciprocal is given: 3.0 over 2.0 is 0x30000 * 2^31 >> 32 =
// 0x18000, or 1.5.
inline int32_t StepOver(int32_t D, int64_t reciprocal)
{
    return Low32(Low64(static_cast<__int128>(D) * reciprocal) >> 32);
}

// Multiplies two 16.16 numbers. The shift rounds down, so a tiny negative product becomes -1 and
// not 0.
inline int32_t ScaledProduct(int32_t g, int32_t e)
{
    return Low32((static_cast<int64_t>(g) * static_cast<int64_t>(e)) >> 16);
}

// The second operand is 64 bits wide so that a row or pixel count times a step arrives whole and
// is cut once, after the sum.
inline int32_t Plus(int32_t a, int64_t b)
{
    return Low32(static_cast<int64_t>(a) + b);
}

inline int32_t Minus(int32_t a, int32_t b)
{
    return Low32(static_cast<int64_t>(a) - b);
}

// Rounds up to a whole row or column: 0x10000 gives 1, 0x10001 gives 2 and -0x8000 gives 0.
// Widening first keeps the addition from overflowing near the top of the range.
inline int32_t CeilInt(int32_t a)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) + 0xFFFF) >> 16);
}

// --- texels ---------------------------------------------------------------

inline uint32_t PointTexel(const SWTexture& t, int32_t u, int32_t v)
{
    // Coordinates are read as unsigned, so -0x10000 becomes column 65535. Only the final index is
    // checked, against the texel count; a column past the width reads on into later rows.
    uint64_t column = static_cast<uint32_t>(u) / 65536u;
    uint64_t row = static_cast<uint32_t>(v) / 65536u;
    uint64_t index = row * static_cast<uint64_t>(t.width) + column;
    return index < static_cast<uint64_t>(t.texelCount) ? t.bits[index] : 0u;
}

// Not a plain floor: zero and negative values go one whole step further down. 0x18000 gives
// 0x10000, but 0 gives -0x10000 and -0x8000 gives -0x20000.
inline int32_t Floor16(int32_t a)
{
    int64_t whole = (static_cast<int64_t>(a) >> 16) * 65536;
    return Low32(a > 0 ? whole : whole - 65536);
}

// An index outside the texture reads as 0, whose zero alpha gives it no weight in the filter.
inline uint32_t At(const SWTexture& t, int64_t index)
{
    return (index >= 0 && index < t.texelCount) ? t.bits[index] : 0u;
}

// Filters the two-by-two footprint around the point, weighting each colour by its texel's alpha.
// The result is therefore already multiplied by alpha, and PixelWork relies on that when it skips
// this step for filtered texels.
inline uint32_t BilinearTexel(const SWTexture& t, int32_t u, int32_t v)
{
    int32_t us = Minus(u, 0x8000);
    int32_t vs = Minus(v, 0x8000);
    int32_t fu = Floor16(us);
    int32_t fv = Floor16(vs);
    int64_t c0 = fu >> 16;
    int64_t r0 = fv >> 16;
    int64_t i00 = r0 * t.width + c0;
    uint32_t texel[4] = {At(t, i00), At(t, i00 + 1), At(t, i00 + t.width), At(t, i00 + t.width + 1)};
    // Forcing the fraction odd keeps it and its complement within 1 to 0xFFFF, so no weight
    // product exceeds 32 bits. A fraction of 0x8000 becomes 0x8001 against 0x7FFF.
    uint32_t fU = (static_cast<uint32_t>(Minus(us, fu)) & 0xFFFE) + 1;
    uint32_t fV = (static_cast<uint32_t>(Minus(vs, fv)) & 0xFFFE) + 1;
    uint32_t gU = 0x10000 - fU;
    uint32_t gV = 0x10000 - fV;
    uint32_t w[4] = {(gU * gV) >> 16, (fU * gV) >> 16, (gU * fV) >> 16, (fU * fV) >> 16};
    uint32_t W[4];
    uint32_t sumW = 0;
    for (int i = 0; i < 4; ++i) {
        // The weights add up to less than 0x10000, so sumW is at most 254 and fits the alpha byte.
        // At the centre of column 1, row 1 the first weight is 0xFFFE and the others 0: an opaque
        // white texel there comes out as 0xFEFDFDFD.
        W[i] = (w[i] * (texel[i] >> 24)) >> 16;
        sumW += W[i];
    }
    uint32_t out = sumW << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        uint32_t sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += ((texel[i] >> shift) & 0xFF) * W[i];
        out |= (sum >> 8) << shift;
    }
    return out;
}

// --- colours and destination pixels ----------------------------------------

struct Col {
    // Channels are full words and may pass 255 between steps; Word cuts them when packing.
    uint32_t r, g, b;
};

inline Col Of(uint32_t c)
{
    return Col{(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
}

// The scale is in 256ths: 256 leaves a channel alone, while 255 takes 255 down to 254.
inline Col Times(const Col& c, uint32_t k)
{
    return Col{(c.r * k) >> 8, (c.g * k) >> 8, (c.b * k) >> 8};
}

// Without the masks a channel above 255 would spill into its neighbour. The alpha byte stays 0.
inline uint32_t Word(const Col& c)
{
    return (c.r & 0xFF) << 16 | (c.g & 0xFF) << 8 | (c.b & 0xFF);
}

// Low bits are dropped, not rounded: 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
inline uint32_t To565(uint32_t c)
{
    return ((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F);
}

inline uint32_t To555(uint32_t c)
{
    return ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
}

// The order is part of the table index: PixelWork casts index >> 5 to this type, and Fill takes
// the first two as 32-bit pixels.
enum class Format { k8888, k888, k565, k555 };

inline uint32_t Opaque(Format f, uint32_t c)
{
    switch (f) {
    case Format::k565:
        return To565(c);
    case Format::k555:
        return To555(c);
    default:
        return 0xFF000000u | (c & 0xFFFFFF);
    }
}

// Adds a source colour to a faded destination, so S is expected to be multiplied by its alpha
// already. sa must not exceed 255 (256 for k8888), or the unsigned subtractions wrap; PixelWork
// passes at most 240.
inline uint32_t Blend(Format f, uint32_t d, const Col& S, uint32_t sa)
{
    switch (f) {
    case Format::k8888: {
        uint32_t da = d >> 24;
        // Combined coverage in 256ths: alphas 128 and 128 give 256 - 64 = 192, stored as 191. It
        // is 0 only when both alphas are 0, and the return below then avoids dividing by it.
        uint32_t outA = 256 - (((256 - da) * (256 - sa)) >> 8);
        if (outA == 0)
            return d;
        Col D = Of(d);
        uint32_t s[3] = {S.r, S.g, S.b};
        uint32_t dc[3] = {D.r, D.g, D.b};
        uint32_t out = (outA - 1) << 24;
        for (int i = 0; i < 3; ++i) {
            // With both alphas 128, source 100 and destination 200: (25600 + 100 * 128) / 192 =
            // 200. Dividing by outA takes the coverage back out of the stored colour.
            uint32_t q = (s[i] * 256 + ((dc[i] * da) >> 8) * (256 - sa)) / outA;
            if (q > 255)
                q = 255;
            out |= q << (16 - 8 * i);
        }
        return out;
    }
    case Format::k888: {
        Col D = Of(d);
        // A sum above 255 is cut to its low byte by Word here, not held at 255 as in the k8888
        // case.
        return 0xFF000000u | Word(Col{S.r + ((D.r * (255 - sa)) >> 8), S.g + ((D.g * (255 - sa)) >> 8),
                                      S.b + ((D.b * (255 - sa)) >> 8)});
    }
    case Format::k565: {
        // The fade has five bits, 0 to 31 over 32, so even source alpha 0 takes a full red of 31
        // down to 30.
        uint32_t k = (255 - sa) >> 3;
        uint32_t red = (((d >> 11) & 31) * k) >> 5;
        uint32_t green = (((d >> 5) & 63) * k) >> 5;
        uint32_t blue = ((d & 31) * k) >> 5;
        // The packed words are added whole, so a channel that overflows carries into the next one;
        // the mask drops what leaves the pixel.
        return (To565(Word(S)) + ((red << 11) | (green << 5) | blue)) & 0xFFFF;
    }
    case Format::k555: {
        uint32_t k = (255 - sa) >> 3;
        uint32_t red = (((d >> 10) & 31) * k) >> 5;
        uint32_t green = (((d >> 5) & 31) * k) >> 5;
        uint32_t blue = ((d & 31) * k) >> 5;
        return (To555(Word(S)) + ((red << 10) | (green << 5) | blue)) & 0x7FFF;
    }
    }
    return d;
}

// --- the per-pixel work of one table entry ---------------------------------

struct Values {
    // Interpolated channels in 16.16, in the order of the channel numbers that Field uses.
    int32_t u, v, a, r, g, b;
};

// Returns the new destination pixel, or d itself when the pixel is left.
inline uint32_t PixelWork(int index, uint32_t d, const Values& c, const SWTexture& tex, const SWTint& tint)
{
    Format f = static_cast<Format>(index >> 5);
    // The low five bits are flags and the format sits above them: index 93 is 64 + 29, so k565
    // with T, A, V and B set.
    bool T = index & 16, A = index & 8, V = index & 4, G = index & 2, B = index & 1;
    uint32_t tA = static_cast<uint32_t>(tint.alpha), tR = static_cast<uint32_t>(tint.red);
    uint32_t tG = static_cast<uint32_t>(tint.green), tB = static_cast<uint32_t>(tint.blue);
    uint32_t KA = static_cast<uint32_t>(c.a), KR = static_cast<uint32_t>(c.r);
    uint32_t KG = static_cast<uint32_t>(c.g), KB = static_cast<uint32_t>(c.b);

    if (!T) {
        // Untextured colour fills: the tint was folded into the vertices.
        if (!V)
            return d;
        // The limit is exclusive here: exactly 240.0 still blends, unlike the textured groups,
        // which turn opaque at 240. A negative alpha reads as a huge unsigned value and is opaque.
        if (KA > (240u << 16))
            return Opaque(f, Word(Col{KR >> 16, KG >> 16, KB >> 16}));
        if (KA <= (8u << 16))
            return d;
        uint32_t a = KA >> 16;
        Col S;
        // Each channel drops its fraction at a different point, and the results can differ: 1.5 at
        // alpha 200 gives 1 for red and green but 0 for blue. Making the three alike would change
        // pixels.
        if (f == Format::k8888)
            S = Col{(KR * a) >> 24, ((KG >> 8) * a) >> 16, ((KB >> 16) * a) >> 8};
        else
            S = Col{(((KR >> 16) & 0xFF) * a) >> 8, (((KG >> 16) & 0xFF) * a) >> 8, (((KB >> 16) & 0xFF) * a) >> 8};
        return Blend(f, d, S, a);
    }

    uint32_t t = B ? BilinearTexel(tex, c.u, c.v) : PointTexel(tex, c.u, c.v);
    uint32_t ta = t >> 24;
    Col tc = Of(t);

    if (!A && !V && !G)  // T, TB
        return Opaque(f, t);

    if (A && !V && !G) {  // TA, TAB
        if (ta <= 8)
            return d;
        if (ta >= 240)
            return Opaque(f, t);
        // A filtered texel already carries its alpha, so only a point-sampled one is multiplied
        // here.
        return Blend(f, d, B ? tc : Times(tc, ta), ta);
    }

    if (!A && !V && G) {  // TG, TGB
        Col S{(tc.r * tR) >> 8, (tc.g * tG) >> 8, (tc.b * tB) >> 8};
        // Tint alpha runs to 256, which becomes 255. A tint of 240 gives 239 and still blends,
        // while 241 gives 240 and is written opaque.
        uint32_t a = (tA * 255) >> 8;
        if (B) {
            Col P = Times(S, tA);
            return a >= 240 ? Opaque(f, Word(P)) : Blend(f, d, P, a);
        }
        return a >= 240 ? Opaque(f, Word(S)) : Blend(f, d, Times(S, a), a);
    }

    if (!A && V && !G) {  // TV, TVB
        uint32_t vA = KA >> 16;
        Col s{((tc.r * (KR >> 16)) >> 8) & 0xFF, ((tc.g * (KG >> 16)) >> 8) & 0xFF, ((tc.b * (KB >> 16)) >> 8) & 0xFF};
        uint32_t w = (vA * 255) >> 8;
        // w decides between opaque and blend, but the filtered path scales its colour by vA and
        // the point path by w, so the two can differ by one.
        if (B) {
            Col S = Times(s, vA);
            return w >= 240 ? Opaque(f, Word(S)) : Blend(f, d, S, w);
        }
        return w >= 240 ? Opaque(f, Word(s)) : Blend(f, d, Times(s, w), w);
    }

    if (!A && V && G) {  // TVG, TVGB
        // The shift removes both the 16 fraction bits and the tint's 256: tint 128 with a vertex
        // value of 200.0 gives 100.
        uint32_t FA = (tA * KA) >> 24, FR = (tR * KR) >> 24, FG = (tG * KG) >> 24, FB = (tB * KB) >> 24;
        Col S{(FR * tc.r) >> 8, (FG * tc.g) >> 8, (FB * tc.b) >> 8};
        uint32_t a = (FA * 255) >> 8;
        if (B) {
            Col W = Times(S, FA);
            return a >= 240 ? Opaque(f, Word(W)) : Blend(f, d, W, a);
        }
        return a >= 240 ? Opaque(f, Word(S)) : Blend(f, d, Times(S, a), a);
    }

    if (A && !V && G) {  // TAG, TAGB
        // The cutoff looks at the texel's own alpha. A texel of 9 passes even if the tint then
        // brings sa down to 0.
        if (ta <= 8)
            return d;
        uint32_t sa = (ta * tA) >> 8;
        Col cc{(tc.r * tR) >> 8, (tc.g * tG) >> 8, (tc.b * tB) >> 8};
        if (B) {
            Col S = Times(cc, tA);
            return sa >= 240 ? Opaque(f, Word(S)) : Blend(f, d, S, sa);
        }
        return sa >= 240 ? Opaque(f, Word(cc)) : Blend(f, d, Times(cc, sa), sa);
    }

    if (A && V && !G) {  // TAV, TAVB
        if (ta <= 8)
            return d;
        uint32_t va = KA >> 16;
        uint32_t a = (va * ta) >> 8;
        Col M{(((KR >> 16) * tc.r) >> 8) & 0xFF, (((KG >> 16) * tc.g) >> 8) & 0xFF, (((KB >> 16) * tc.b) >> 8) & 0xFF};
        if (B) {
            Col S{((M.r * va) >> 8) & 0xFF, ((M.g * va) >> 8) & 0xFF, ((M.b * va) >> 8) & 0xFF};
            return a >= 240 ? Opaque(f, Word(S)) : Blend(f, d, S, a);
        }
        return a >= 240 ? Opaque(f, Word(M)) : Blend(f, d, Times(M, a), a);
    }

    // TAVG, TAVGB
    if (ta <= 8)
        return d;
    uint32_t MA = (tA * KA) >> 24, MR = (tR * KR) >> 24, MG = (tG * KG) >> 24, MB = (tB * KB) >> 24;
    Col S{(MR * tc.r) >> 8, (MG * tc.g) >> 8, (MB * tc.b) >> 8};
    uint32_t a = (MA * ta) >> 8;
    // The filtered colour lacks only the vertex and tint alpha, so it is scaled by MA; the point
    // colour needs a, which includes the texel's alpha as well.
    if (B) {
        Col P = Times(S, MA);
        return a >= 240 ? Opaque(f, Word(P)) : Blend(f, d, P, a);
    }
    return a >= 240 ? Opaque(f, Word(S)) : Blend(f, d, Times(S, a), a);
}

// --- the whole triangle ----------------------------------------------------

inline int32_t Field(const SWFixedVertex& v, int channel)
{
    switch (channel) {
    case 0:
        return v.u;
    case 1:
        return v.v;
    case 2:
        return v.alpha;
    case 3:
        return v.red;
    case 4:
        return v.green;
    default:
        return v.blue;
    }
}

// Draws one triangle as the table entry `index` would.
inline void Fill(int index, const SWFixedVertex in[3], void* bits, int32_t pitch, const SWTexture& tex,
                 const SWTint& tint)
{
    bool T = index & 16, V = index & 4, G = index & 2;
    if (!T && !V)
        return;
    // Sorting and tinting work on copies, so the caller's vertices stay as they were.
    SWFixedVertex vert[3] = {in[0], in[1], in[2]};
    if (!T && G) {
        for (auto& v : vert) {
            v.alpha = static_cast<int32_t>((static_cast<uint32_t>(v.alpha) * static_cast<uint32_t>(tint.alpha)) >> 8);
            v.red = static_cast<int32_t>((static_cast<uint32_t>(v.red) * static_cast<uint32_t>(tint.red)) >> 8);
            v.green = static_cast<int32_t>((static_cast<uint32_t>(v.green) * static_cast<uint32_t>(tint.green)) >> 8);
            v.blue = static_cast<int32_t>((static_cast<uint32_t>(v.blue) * static_cast<uint32_t>(tint.blue)) >> 8);
        }
    }
    int order[3] = {0, 1, 2};
    auto swapIf = [&](int i, int j) {
        // The strict comparison leaves vertices of equal y in the order they were given.
        if (vert[order[i]].y > vert[order[j]].y) {
            int k = order[i];
            order[i] = order[j];
            order[j] = k;
        }
    };
    swapIf(0, 1);
    swapIf(1, 2);
    swapIf(0, 1);
    const SWFixedVertex& top = vert[order[0]];
    const SWFixedVertex& mid = vert[order[1]];
    const SWFixedVertex& bot = vert[order[2]];

    int32_t yTop = CeilInt(top.y), yMid = CeilInt(mid.y), yBot = CeilInt(bot.y);
    // Covers triangles that cross no whole row. Past this point top.y and bot.y differ, so the
    // reciprocal below has a non-zero divisor.
    if (yTop == yBot)
        return;
    int64_t RL = R(Minus(bot.y, top.y));
    int32_t sx = StepOver(Minus(bot.x, top.x), RL);
    int32_t dyM = Minus(mid.y, top.y);
    // The long edge's x at the middle vertex's height. If the middle vertex lies on it the
    // triangle has no width, and returning also keeps R from dividing by 0.
    int32_t xM = Plus(top.x, ScaledProduct(sx, dyM));
    if (mid.x == xM)
        return;
    // Distance from the top vertex down to the first row drawn: a top of 1.25 starts at row 2,
    // which gives 0.75.
    int32_t pY = Minus(Low32(static_cast<int64_t>(yTop) * 65536), top.y);
    int64_t RW = R(Minus(mid.x, xM));
    bool longLeft = xM < mid.x;

    int first = T ? 0 : 2;
    int last = V ? 5 : 1;
    int32_t sc[6] = {}, c0[6] = {}, gc[6] = {};
    for (int k = first; k <= last; ++k) {
        sc[k] = StepOver(Minus(Field(bot, k), Field(top, k)), RL);
        c0[k] = Plus(Field(top, k), ScaledProduct(sc[k], pY));
        // The change per pixel to the right is the same across the whole triangle, so it is
        // measured once, from the long edge to the middle vertex. With that vertex on the left,
        // difference and reciprocal both change sign and the gradient still points right.
        __int128 diff = static_cast<__int128>(Field(mid, k)) - ((static_cast<int64_t>(sc[k]) * dyM) >> 16) -
                        Field(top, k);
        gc[k] = Low32(Low64(diff * RW) >> 32);
    }
    int32_t ss = 0;
    // With a flat top no row uses this slope, and dyM may be 0, so the division has to be skipped.
    // The same holds for a flat bottom below.
    if (yMid > yTop)
        ss = StepOver(Minus(mid.x, top.x), R(dyM));
    int32_t sb = 0;
    if (yBot > yMid)
        sb = StepOver(Minus(bot.x, mid.x), R(Minus(bot.y, mid.y)));

    int shift = (index >> 5) < 2 ? 2 : 1;
    // The pitch is in bytes and is turned into pixels to match the typed pointers below.
    int64_t pitchPixels = pitch >> shift;
    for (int32_t Y = yTop; Y < yBot; ++Y) {
        int64_t k = Y - yTop;
        int32_t xLong = Plus(Plus(top.x, ScaledProduct(sx, pY)), k * sx);
        int32_t xShort;
        // From yMid on, the short side starts afresh at the middle vertex, with its own distance
        // to the first whole row.
        if (Y < yMid)
            xShort = Plus(Plus(top.x, ScaledProduct(ss, pY)), k * ss);
        else
            xShort = Plus(Plus(mid.x, ScaledProduct(sb, Minus(Low32(static_cast<int64_t>(yMid) * 65536), mid.y))),
                          static_cast<int64_t>(Y - yMid) * sb);
        int32_t left = longLeft ? xLong : xShort;
        int32_t right = longLeft ? xShort : xLong;
        int32_t xStart = CeilInt(left);
        int32_t xEnd = CeilInt(right);
        // The right end is excluded, and a span whose ends round to the same column draws nothing.
        // Nothing clips here, so the triangle must lie within the surface.
        for (int32_t X = xStart; X < xEnd; ++X) {
            int32_t ch[6] = {};
            for (int c = first; c <= last; ++c) {
                int32_t atLong = Plus(c0[c], k * sc[c]);
                // Channels are known along the long edge, so they are carried from there to the
                // first pixel even when that edge is on the right and the distance is negative.
                int32_t atStart = Plus(atLong, ScaledProduct(gc[c], Minus(Low32(static_cast<int64_t>(xStart) * 65536), xLong)));
                ch[c] = Plus(atStart, static_cast<int64_t>(X - xStart) * gc[c]);
            }
            Values values{ch[0], ch[1], ch[2], ch[3], ch[4], ch[5]};
            int64_t offset = static_cast<int64_t>(Y) * pitchPixels + X;
            if (shift == 2) {
                uint32_t* p = static_cast<uint32_t*>(bits) + offset;
                *p = PixelWork(index, *p, values, tex, tint);
            } else {
                uint16_t* p = static_cast<uint16_t*>(bits) + offset;
                *p = static_cast<uint16_t>(PixelWork(index, *p, values, tex, tint));
            }
        }
    }
}

} // namespace RasterRef
