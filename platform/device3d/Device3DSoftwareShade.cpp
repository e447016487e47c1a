// Pixel formats, texture sampling and the general shading path: any state
// combination, one pixel at a time. It is the reference every fast path is
// tested against.
#include "platform/device3d/Device3DSoftware.h"

#include <algorithm>
#include <cstring>

namespace plat::swdev {

// Maps any texel index, negative or past the edge, into 0..size - 1. size must be above zero: both
// modes below divide by it, and the clamp needs an upper bound no lower than 0.
int32_t Address(int64_t i, int32_t size, uint32_t mode)
{
    switch (mode) {
    case D3DTADDRESS_WRAP_: {
        int64_t m = i % size;
        // The remainder takes the sign of i, so it is moved up when negative: with size 4, i = -1
        // gives -1 and then 3, the last texel.
        return static_cast<int32_t>(m < 0 ? m + size : m);
    }
    case D3DTADDRESS_MIRROR_: {
        int64_t period = 2 * static_cast<int64_t>(size);
        int64_t m = i % period;
        if (m < 0)
            m += period;
        // The edge texel shows twice at each turn: with size 4 the period is 8, so i = 4 gives 3
        // again, and i = -1 becomes 7 and gives 0.
        return static_cast<int32_t>(m < size ? m : period - 1 - m);
    }
    default:
        return static_cast<int32_t>(std::clamp<int64_t>(i, 0, size - 1));
    }
}

// u and v are 16.16 in texels. out takes the texel's bytes from the lowest up, so out[3] is the
// alpha.
void Sample(const Texture& t, int64_t u, int64_t v, int32_t* out)
{
    if (!t.present) {
        out[0] = out[1] = out[2] = out[3] = 255;
        return;
    }
    if (!t.bilinear) {
        uint32_t c = t.Texel(Address(u >> 16, t.width, t.addressU), Address(v >> 16, t.height, t.addressV));
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<int32_t>((c >> (8 * k)) & 0xFFu);
        return;
    }
    // The shift rounds down, also below zero, and so agrees with the fraction: u = -0x8000 gives
    // column -1 and fx 0x80, halfway between columns -1 and 0.
    int64_t i0 = u >> 16;
    int64_t j0 = v >> 16;
    auto fx = static_cast<int32_t>((u >> 8) & 0xFF);
    auto fy = static_cast<int32_t>((v >> 8) & 0xFF);
    int32_t x0 = Address(i0, t.width, t.addressU);
    // The neighbour goes through the address mode by itself, so beside the last column it is
    // column 0 when wrapping and the last column again when clamping.
    int32_t x1 = Address(i0 + 1, t.width, t.addressU);
    int32_t y0 = Address(j0, t.height, t.addressV);
    int32_t y1 = Address(j0 + 1, t.height, t.addressV);
    uint32_t c00 = t.Texel(x0, y0);
    uint32_t c10 = t.Texel(x1, y0);
    uint32_t c01 = t.Texel(x0, y1);
    uint32_t c11 = t.Texel(x1, y1);
    for (int k = 0; k < 4; ++k) {
        int s = 8 * k;
        auto a = static_cast<int32_t>((c00 >> s) & 0xFFu);
        auto b = static_cast<int32_t>((c10 >> s) & 0xFFu);
        auto c = static_cast<int32_t>((c01 >> s) & 0xFFu);
        auto d = static_cast<int32_t>((c11 >> s) & 0xFFu);
        // Rows are blended first, then columns. Each step yields integers, so the other order
        // could differ in the last bit from the fast rows, which also take fy before fx.
        out[k] = Lerp8(Lerp8(a, c, fy), Lerp8(b, d, fy), fx);
    }
}


// One channel (k) of an argument; the alpha of the argument when alpha is set.
inline int32_t Argument(uint32_t arg, int k, const int32_t* tex, const int32_t* current, const int32_t* diffuse,
                        const int32_t* specular)
{
    const int32_t* src;
    switch (arg & kArgSelectMask) {
    case D3DTA_DIFFUSE_: src = diffuse; break;
    case D3DTA_CURRENT_: src = current; break;
    case D3DTA_TEXTURE_: src = tex; break;
    case kArgSpecular: src = specular; break;
    default: return 255;  // no texture factor is kept: white
    }
    // Replication comes before the complement: an alpha of 200 with both flags gives 55 in every
    // channel.
    int32_t v = (arg & kArgAlphaReplicate) ? src[3] : src[k];
    return (arg & kArgComplement) ? 255 - v : v;
}

// Arguments in 0..255 give a result in 0..255. An operation not listed here modulates.
inline int32_t Operate(uint32_t op, int32_t a, int32_t b)
{
    switch (op) {
    case D3DTOP_SELECTARG1_: return a;
    case D3DTOP_SELECTARG2_: return b;
    case D3DTOP_MODULATE2X_: return std::min(255, 2 * Mul8(a, b));
    case D3DTOP_MODULATE4X_: return std::min(255, 4 * Mul8(a, b));
    case D3DTOP_ADD_: return std::min(255, a + b);
    default: return Mul8(a, b);
    }
}

// Weights run from 0 to 255, with 255 standing for one; a blend factor not listed counts as one.
inline int32_t Factor(uint32_t f, int k, const int32_t* src, const int32_t* dst)
{
    switch (f) {
    case D3DBLEND_ZERO_: return 0;
    case D3DBLEND_SRCCOLOR_: return src[k];
    case D3DBLEND_INVSRCCOLOR_: return 255 - src[k];
    case D3DBLEND_SRCALPHA_: return src[3];
    case D3DBLEND_INVSRCALPHA_: return 255 - src[3];
    case D3DBLEND_DESTALPHA_: return dst[3];
    case D3DBLEND_INVDESTALPHA_: return 255 - dst[3];
    case D3DBLEND_DESTCOLOR_: return dst[k];
    case D3DBLEND_INVDESTCOLOR_: return 255 - dst[k];
    default: return 255;
    }
}

// The general path: any state combination, one pixel.
void ShadePixel(const DrawState& st, uint8_t* p, const int64_t* a)
{
    // Interpolated colours are 16.16 and may have stepped outside 0..255, so they are clamped
    // before the stages use them.
    int32_t diffuse[4];
    int32_t spec[4];
    for (int k = 0; k < 4; ++k)
        diffuse[k] = Clamp8(a[kDiffB + k] >> 16);
    for (int k = 0; k < 3; ++k)
        spec[k] = Clamp8(a[kSpecB + k] >> 16);
    spec[3] = 255;

    // The first stage sees the diffuse colour as its current one, which is also the result if that
    // stage is disabled.
    int32_t current[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
    for (int s = 0; s < kTextureStages; ++s) {
        const StageOps& ops = st.ops[s];
        // The first disabled stage ends the chain, even if later ones are set.
        if (ops.colorOp == D3DTOP_DISABLE_)
            break;
        int32_t tex[4] = {255, 255, 255, 255};
        if (st.sampled[s])
            Sample(st.tex[s], a[kU0 + 2 * s], a[kV0 + 2 * s], tex);
        int32_t next[4];
        for (int k = 0; k < 3; ++k)
            next[k] = Operate(ops.colorOp, Argument(ops.colorArg1, k, tex, current, diffuse, spec),
                              Argument(ops.colorArg2, k, tex, current, diffuse, spec));
        // With its alpha operation disabled, a stage still changes colour but hands on the alpha
        // it was given.
        next[3] = ops.alphaOp == D3DTOP_DISABLE_
                      ? current[3]
                      : Operate(ops.alphaOp, Argument(ops.alphaArg1, 3, tex, current, diffuse, spec),
                                Argument(ops.alphaArg2, 3, tex, current, diffuse, spec));
        std::copy(next, next + 4, current);
    }
    if (st.specular)
        for (int k = 0; k < 3; ++k)
            current[k] = std::min(255, current[k] + spec[k]);

    int32_t out[4];
    if (st.blend) {
        int32_t dst[4];
        st.layout.Unpack(st.layout.Load(p), dst);
        for (int k = 0; k < 4; ++k) {
            // Both products are summed before the one rounding division: source 200 at alpha 128
            // over 100 gives 25600 + 12700 = 38300, hence 150. Factors that add up to more than
            // one can pass 255, hence the clamp.
            int32_t sum = current[k] * Factor(st.srcBlend, k, current, dst) +
                          dst[k] * Factor(st.destBlend, k, current, dst);
            out[k] = std::min(255, (sum + 127) / 255);
        }
    } else {
        std::copy(current, current + 4, out);
    }
    st.layout.Store(p, st.layout.Pack(out));
}

// Both x0 and x1 are drawn, and start holds the attributes at x0.
void ShadeSpanGeneral(const DrawState& st, int32_t y, int32_t x0, int32_t x1, const int64_t* start,
                      const int64_t* step)
{
    ShadeSpanAt(st, st.target + static_cast<size_t>(y) * st.pitch + static_cast<size_t>(x0) * st.layout.bytes,
                x1 - x0 + 1, start, step);
}

// Steps a private copy of the attributes, leaving start as it was; a count of zero or less writes
// nothing.
void ShadeSpanAt(const DrawState& st, uint8_t* first, int32_t count, const int64_t* start, const int64_t* step)
{
    int64_t a[kAttrCount];
    std::copy(start, start + kAttrCount, a);
    uint8_t* p = first;
    for (int32_t k = 0; k < count; ++k, p += st.layout.bytes) {
        ShadePixel(st, p, a);
        for (int i = 0; i < kAttrCount; ++i)
            a[i] += step[i];
    }
}

} // namespace plat::swdev
