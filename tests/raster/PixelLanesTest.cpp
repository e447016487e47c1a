// The vector forms of the bilinear filter and the 8-8-8-8 blend against the
// straightforward integer arithmetic of the slow reference: every bit the
// same, over every destination and source alpha pair and over random
// textures and coordinates, in range and far outside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "raster/PixelOps.h"
#include "tests/raster/RasterReference.h"

namespace {

using Zest::SWTexture;

TEST(PixelLanesTest, BilinearFetchMatchesTheReference)
{
    // The seed is fixed, so a failing round comes back the same on the next run.
    std::mt19937 random(0xB11E0001u);
    // Both bounds are inclusive: draw(0, 6) can pick the last of seven entries.
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 400; ++round) {
        // Small textures meet their edges on every side; a large one keeps
        // most footprints inside.
        int width = round % 8 == 0 ? 64 : draw(1, 9);
        int height = round % 8 == 0 ? 48 : draw(1, 9);
        std::vector<uint32_t> texels(static_cast<size_t>(width * height));
        for (uint32_t& texel : texels) {
            // Two texels in three take an alpha from this list and the rest any byte, so the
            // extreme weights 0, 1, 254 and 255 come up in almost every texture.
            static const uint32_t alphas[] = {0, 1, 8, 9, 128, 254, 255};
            uint32_t alpha = draw(0, 2) == 0 ? static_cast<uint32_t>(draw(0, 255)) : alphas[draw(0, 6)];
            texel = alpha << 24 | (static_cast<uint32_t>(random()) & 0xFFFFFF);
        }
        // The texture only points at the vector's storage, so texels must stay alive and unresized
        // while it is in use. The last field is the texel count, the limit beyond which the
        // reference reads 0.
        SWTexture texture{texels.data(), width, width * height};
        for (int i = 0; i < 200; ++i) {
            int32_t u;
            int32_t v;
            switch (draw(0, 3)) {
            case 0:  // anywhere
                // A full 32-bit pattern read as signed gives about half negative coordinates, and
                // most land thousands of texels away, where the subtraction of half a texel may
                // wrap.
                u = static_cast<int32_t>(random());
                v = static_cast<int32_t>(random());
                break;
            case 1:  // on texel centres and edges
                // Coordinates are 16.16, so a whole number is a texel's edge and a half its
                // centre: 0x18000 is the centre of column 1. There the fraction is 0 once half a
                // texel is taken off, the end of the weight range.
                u = draw(-2, width + 2) * 0x10000 + 0x8000 * draw(0, 1);
                v = draw(-2, height + 2) * 0x10000 + 0x8000 * draw(0, 1);
                break;
            default:  // near the texture
                u = draw(-2 * 0x10000, (width + 2) * 0x10000);
                v = draw(-2 * 0x10000, (height + 2) * 0x10000);
                break;
            }
            ASSERT_EQ(Zest::FetchTexelBilinear(texture, u, v), RasterRef::BilinearTexel(texture, u, v))
                << width << "x" << height << " at " << std::hex << u << "," << v;
        }
    }
}

#if defined(__SSE2__)
// All 65536 alpha pairs run for each source. The pair 0, 0 makes the divisor 0, and the pixel must
// then come back as it was. Destination alpha 0 with source alpha 1 makes it 1, so a channel of
// 255 gives 65280 and is held at 255.
TEST(PixelLanesTest, BlendMatchesTheReferenceForEveryAlphaPair)
{
    // Sources up to 255 over destinations of every alpha: the quotients run
    // from 0 past 255 (held there) and the divisor from 1 to 256.
    static const uint32_t sources[][3] = {
        {0, 0, 0}, {255, 255, 255}, {1, 128, 254}, {37, 200, 99}, {255, 0, 17}, {3, 250, 128},
    };
    static const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x01FF80, 0x7F3A11, 0xC8E4FE, 0x10A0F0};
    for (uint32_t da = 0; da < 256; ++da) {
        for (uint32_t sa = 0; sa < 256; ++sa) {
            for (size_t k = 0; k < std::size(sources); ++k) {
                // Rotating the colour by both alphas brings every source together with every
                // destination colour without a further loop.
                uint32_t d = da << 24 | colours[(k + da + sa) % std::size(colours)];
                const uint32_t* s = sources[k];
                // Lanes run blue, green, red. The fourth holds 0x7FFF, so a blend that let that
                // lane reach the result would differ from the reference.
                __m128i lanes = _mm_setr_epi16(static_cast<short>(s[2]), static_cast<short>(s[1]),
                                               static_cast<short>(s[0]), 0x7FFF, 0, 0, 0, 0);
                uint32_t expected =
                    RasterRef::Blend(RasterRef::Format::k8888, d, RasterRef::Col{s[0], s[1], s[2]}, sa);
                ASSERT_EQ(Zest::Lanes::Blend8888(d, lanes, sa), expected)
                    << std::hex << "d " << d << " sa " << sa << " source " << s[0] << "," << s[1] << "," << s[2];
                // The scalar blend is held to the same expected word, which ties both production
                // forms to one reference.
                ASSERT_EQ(Zest::Blend8888(d, Zest::Rgb{s[0], s[1], s[2]}, sa), expected);
            }
        }
    }
}

// A quotient that isn't whole lies at least 1/divisor below the next integer. Dividends stay under
// 2^17, so a float's rounding error is far smaller than that gap and can't lift the quotient over
// it; the loop confirms this for each case.
TEST(PixelLanesTest, EveryQuotientOfTheBlendIsExact)
{
    // Every dividend the blend can form (a source of at most 255 times 256
    // plus at most 254 times 256) over every divisor, through the same
    // float division the blend uses.
    for (int divisor = 1; divisor <= 256; ++divisor) {
        __m128 d = _mm_set1_ps(static_cast<float>(divisor));
        // The largest dividend is 130304. The extra 4 in the bound lets the last group of four
        // start there.
        for (int n = 0; n < 255 * 256 + 254 * 256 + 4; n += 4) {
            __m128i dividends = _mm_setr_epi32(n, n + 1, n + 2, n + 3);
            // The conversion truncates toward zero, as integer division does. A rounding
            // conversion would turn 5 / 3 into 2.
            __m128i quotients = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(dividends), d));
            alignas(16) int32_t out[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), quotients);
            for (int i = 0; i < 4; ++i) {
                if (out[i] != (n + i) / divisor)
                    FAIL() << (n + i) << " / " << divisor << " came out " << out[i];
            }
        }
    }
}

// Two pixels' filters at once give each pixel's lanes of the one-pixel
// filter, and refuse exactly the footprints that need their texels checked
// one by one.
TEST(PixelLanesTest, PairedFilterMatchesTheSingleOne)
{
    std::mt19937 random(0xB11E0002u);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        // One round in four is large enough that many pairs have both footprints inside; the small
        // sizes mostly exercise the refusal.
        int width = round % 4 == 0 ? 40 : draw(1, 9);
        int height = round % 4 == 0 ? 30 : draw(1, 9);
        std::vector<uint32_t> texels(static_cast<size_t>(width * height));
        for (uint32_t& texel : texels) {
            static const uint32_t alphas[] = {0, 1, 8, 9, 128, 254, 255};
            uint32_t alpha = draw(0, 2) == 0 ? static_cast<uint32_t>(draw(0, 255)) : alphas[draw(0, 6)];
            texel = alpha << 24 | (static_cast<uint32_t>(random()) & 0xFFFFFF);
        }
        SWTexture texture{texels.data(), width, width * height};
        for (int i = 0; i < 200; ++i) {
            int32_t at[4];
            // The array holds u and v of the first pixel, then u and v of the second, so even
            // entries are ranged by the width and odd ones by the height.
            for (int k = 0; k < 4; ++k) {
                int size = k % 2 == 0 ? width : height;
                at[k] = draw(0, 7) == 0 ? static_cast<int32_t>(random()) : draw(-2 * 0x10000, (size + 2) * 0x10000);
            }
            // The expected answer comes from the production footprint helpers, so this checks that
            // FilterPair agrees with them, not that they are right themselves.
            auto inside = [&](int32_t us, int32_t vs) {
                return Zest::FootprintInside(texture, Zest::FootprintAt(texture, us, vs).index);
            };
            // A recognisable fill makes lanes that FilterPair failed to write show up in the
            // comparison below.
            __m128i pair = _mm_set1_epi16(0x5A5A);
            bool done = Zest::Lanes::FilterPair(texture, at[0], at[1], at[2], at[3], pair);
            // One footprint outside is enough to refuse the pair, even if the other could be
            // filtered.
            ASSERT_EQ(done, inside(at[0], at[1]) && inside(at[2], at[3]));
            if (!done)
                continue;
            alignas(16) uint16_t got[8];
            alignas(16) uint16_t first[8];
            alignas(16) uint16_t second[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(got), pair);
            _mm_store_si128(reinterpret_cast<__m128i*>(first), Zest::Lanes::FetchBilinearShifted(texture, at[0], at[1]));
            _mm_store_si128(reinterpret_cast<__m128i*>(second), Zest::Lanes::FetchBilinearShifted(texture, at[2], at[3]));
            // The first pixel fills the low four lanes and the second the high four, while each
            // single fetch is compared by its low four only.
            for (int lane = 0; lane < 4; ++lane) {
                ASSERT_EQ(got[lane], first[lane]) << "lane " << lane;
                ASSERT_EQ(got[lane + 4], second[lane]) << "lane " << lane;
            }
        }
    }
}

// The paired blend writes each pixel as the one-pixel path would (left
// alone, opaque, or blended), and where either blended pixel would divide by
// less than 256 it writes nothing and hands both back.
TEST(PixelLanesTest, PairedBlendMatchesThePixelsOneByOne)
{
    // The values crowd around 240, where a pixel turns opaque, and go past a byte: 300 and 65535
    // must count as opaque too.
    static const uint32_t alphas[] = {0, 1, 2, 17, 128, 200, 238, 239, 240, 241, 254, 255, 300, 65535};
    static const uint32_t destAlphas[] = {0, 1, 128, 250, 253, 254, 255};
    static const uint32_t sources[][3] = {{0, 0, 0}, {255, 255, 255}, {1, 128, 254}, {37, 200, 99}};
    // The order of the tests matters: a kept pixel stays as it is even when its source alpha would
    // make it opaque.
    auto single = [](uint32_t d, const uint32_t* s, bool keep, uint32_t sa) {
        if (keep)
            return d;
        if (sa >= 240)
            return 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2];
        return RasterRef::Blend(RasterRef::Format::k8888, d, RasterRef::Col{s[0], s[1], s[2]}, sa);
    };
    // Destination alpha 254 with source alpha 200 gives (2 * 56) >> 8 = 0, so the divisor is 256
    // and a shift will do. With source alpha 128 it gives 1, the divisor is 255 and the pair is
    // handed back. Testing sa < 240 first keeps 256 - sa from wrapping at 300.
    auto needsDivision = [](uint32_t d, bool keep, uint32_t sa) {
        return !keep && sa < 240 && 256 - (((256 - (d >> 24)) * (256 - sa)) >> 8) != 256;
    };
    int k = 0;
    for (uint32_t da0 : destAlphas) {
        for (uint32_t da1 : destAlphas) {
            for (uint32_t sa0 : alphas) {
                for (uint32_t sa1 : alphas) {
                    for (int keeps = 0; keeps < 4; ++keeps, ++k) {
                        bool keep0 = (keeps & 1) != 0;
                        bool keep1 = (keeps & 2) != 0;
                        const uint32_t* s0 = sources[k % 4];
                        const uint32_t* s1 = sources[(k / 4) % 4];
                        // The mask keeps the varying colour out of the alpha byte. The second
                        // pixel needs none, as k * 77 stays below 2^24 over the whole run.
                        uint32_t pixels[2] = {da0 << 24 | (0x10A0F0u * static_cast<uint32_t>(k) & 0xFFFFFF),
                                              da1 << 24 | (0xC8E4FEu ^ static_cast<uint32_t>(k * 77))};
                        // BlendPair8888 works in place, so the expected values have to come from a
                        // copy.
                        const uint32_t before[2] = {pixels[0], pixels[1]};
                        __m128i source = _mm_setr_epi16(
                            static_cast<short>(s0[2]), static_cast<short>(s0[1]), static_cast<short>(s0[0]), 0x1234,
                            static_cast<short>(s1[2]), static_cast<short>(s1[1]), static_cast<short>(s1[0]), 0);
                        bool done = Zest::Lanes::BlendPair8888(pixels, source, keep0, sa0, keep1, sa1);
                        bool handBack = needsDivision(before[0], keep0, sa0) || needsDivision(before[1], keep1, sa1);
                        ASSERT_EQ(done, !handBack) << std::hex << before[0] << " " << before[1] << " sa " << sa0
                                                   << "," << sa1 << " keeps " << keeps;
                        // A refused pair must be untouched, including a pixel that could have been
                        // written alone; otherwise blending the two singly afterwards would apply
                        // one of them twice.
                        if (!done) {
                            ASSERT_EQ(pixels[0], before[0]);
                            ASSERT_EQ(pixels[1], before[1]);
                            continue;
                        }
                        ASSERT_EQ(pixels[0], single(before[0], s0, keep0, sa0))
                            << std::hex << before[0] << " sa " << sa0 << " keeps " << keeps;
                        ASSERT_EQ(pixels[1], single(before[1], s1, keep1, sa1))
                            << std::hex << before[1] << " sa " << sa1 << " keeps " << keeps;
                    }
                }
            }
        }
    }
}
#endif

} // namespace
