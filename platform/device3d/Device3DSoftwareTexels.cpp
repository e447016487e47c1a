// The A8R8G8B8 copies of textures in the other formats that the software
// 3-D device's fast spans read (Device3DSoftwareFast.cpp).
#include "platform/device3d/Device3DSoftwareFast.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace plat::swdev {

#if defined(__SSE2__)

namespace {

// Textures in the other formats are read through a copy in A8R8G8B8, each
// row made when a span first needs it, with the texels the general path
// reads; the span loops then run as on an A8R8G8B8 texture. A copy is kept
// across draws while the surface's content version, its format and its
// palette's colours stay the same (a backdrop drawn every frame is
// converted once); a surface that cannot tell its version gets a copy for
// the one draw.
struct TexelCopy {
    uint64_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool palette = false;
    Layout layout;
    std::array<uint32_t, 256> colors{};
    std::vector<uint32_t> texels;
    std::vector<uint8_t> done;
    uint64_t used = 0;  // when a draw last took it

    bool Fits(const Texture& t) const
    {
        if (version != t.version || width != t.width || height != t.height || palette != t.palette)
            return false;
        if (palette)
            return colors == t.colors;
        for (int k = 0; k < 4; ++k)
            if (layout.ch[k].mask != t.layout.ch[k].mask)
                return false;
        return layout.bytes == t.layout.bytes && layout.hasAlpha == t.layout.hasAlpha;
    }

    void Start(const Texture& t)
    {
        version = t.version;
        width = t.width;
        height = t.height;
        palette = t.palette;
        layout = t.layout;
        colors = t.colors;
        const size_t size = static_cast<size_t>(t.width) * static_cast<size_t>(t.height);
        if (texels.size() < size)
            texels.resize(size);
        done.assign(static_cast<size_t>(t.height), 0);
    }

    size_t Bytes() const { return texels.capacity() * 4; }
};

struct TexelCopies {
    // Kept copies, the least recently taken dropped first beyond these.
    static constexpr size_t kMaxKept = 48;
    static constexpr size_t kMaxBytes = size_t{48} << 20;
    std::vector<std::unique_ptr<TexelCopy>> kept;
    TexelCopy once[kTextureStages];  // for surfaces without a version
    uint64_t serial[kTextureStages] = {};
    TexelCopy* current[kTextureStages] = {};
    uint64_t clock = 0;

    TexelCopy& For(const DrawState& st, int stage)
    {
        if (serial[stage] == st.serial && current[stage] != nullptr)
            return *current[stage];
        serial[stage] = st.serial;
        const Texture& t = st.tex[stage];
        TexelCopy* copy = nullptr;
        if (t.version == 0) {
            copy = &once[stage];
            copy->Start(t);
        } else {
            for (auto& k : kept)
                if (k->Fits(t))
                    copy = k.get();
            if (copy == nullptr)
                copy = Make(t);
        }
        copy->used = ++clock;
        current[stage] = copy;
        return *copy;
    }

private:
    TexelCopy* Make(const Texture& t)
    {
        // A new version of a kept texture replaces its old copy.
        size_t bytes = 0;
        for (auto& k : kept)
            bytes += k->Bytes();
        const size_t need = static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4;
        while (!kept.empty() && (kept.size() >= kMaxKept || bytes + need > kMaxBytes)) {
            auto oldest = std::min_element(kept.begin(), kept.end(),
                                           [](const auto& a, const auto& b) { return a->used < b->used; });
            // The copies this draw already took stay.
            if ((*oldest)->used + kTextureStages > clock)
                break;
            bytes -= (*oldest)->Bytes();
            kept.erase(oldest);
        }
        kept.push_back(std::make_unique<TexelCopy>());
        kept.back()->Start(t);
        return kept.back().get();
    }
};

TexelCopies& Copies()
{
    thread_local TexelCopies copies;
    return copies;
}

inline void CopyRow(const Texture& t, int32_t j, uint32_t* out)
{
    const bool rgb565 = !t.palette && t.layout.bytes == 2 && !t.layout.hasAlpha && t.layout.ch[2].mask == 0xF800u &&
                        t.layout.ch[1].mask == 0x07E0u && t.layout.ch[0].mask == 0x001Fu;
    if (!rgb565) {
        for (int32_t i = 0; i < t.width; ++i)
            out[i] = t.Texel(i, j);
        return;
    }
    const uint8_t* row = t.pixels + static_cast<size_t>(j) * t.pitch;
    int32_t i = 0;
    // Eight at a time: each channel widened by repeating its top bits.
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i low5 = _mm_set1_epi16(0x1F);
    const __m128i opaque = _mm_set1_epi16(static_cast<short>(0xFF00));
    for (; i + 8 <= t.width; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + static_cast<size_t>(i) * 2));
        const __m128i r = _mm_srli_epi16(p, 11);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), low6);
        const __m128i b = _mm_and_si128(p, low5);
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        const __m128i bg = _mm_or_si128(b8, _mm_slli_epi16(g8, 8));
        const __m128i ra = _mm_or_si128(r8, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(bg, ra));
    }
    for (; i < t.width; ++i) {
        uint16_t p;
        std::memcpy(&p, row + static_cast<size_t>(i) * 2, 2);
        const uint32_t r = p >> 11;
        const uint32_t g = (p >> 5) & 0x3Fu;
        const uint32_t b = p & 0x1Fu;
        out[i] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
}

} // namespace

template <bool kWrap>
const uint32_t* TexelRows(const DrawState& st, int stage, int32_t v0, int32_t v1, bool bilinear)
{
    const Texture& t = st.tex[stage];
    TexelCopy& c = Copies().For(st, stage);
    const int32_t hl = t.height - 1;
    auto need = [&](int32_t r) {
        if (!c.done[static_cast<size_t>(r)]) {
            CopyRow(t, r, c.texels.data() + static_cast<size_t>(r) * static_cast<size_t>(t.width));
            c.done[static_cast<size_t>(r)] = 1;
        }
    };
    const int64_t first = std::min(v0, v1) >> 16;
    const int64_t last = (std::max(v0, v1) >> 16) + (bilinear ? 1 : 0);
    if (last - first >= t.height) {
        for (int32_t r = 0; r <= hl; ++r)
            need(r);
    } else {
        for (int64_t j = first; j <= last; ++j)
            need(Index<kWrap>(static_cast<int32_t>(j), hl));
    }
    return c.texels.data();
}

template const uint32_t* TexelRows<false>(const DrawState&, int, int32_t, int32_t, bool);
template const uint32_t* TexelRows<true>(const DrawState&, int, int32_t, int32_t, bool);

#endif

} // namespace plat::swdev
