// Every table entry against the slow reference, on random small triangles,
// textures, colours and destination contents drawn from a fixed seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "raster/TriangleDispatch.h"
#include "tests/raster/RasterReference.h"
#include "tests/raster/RasterTestUtil.h"

namespace {

using namespace RasterTest;
using Zest::TriangleDispatchTable;

class Generator {
public:
    explicit Generator(uint32_t seed) : mRandom(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRandom); }
    bool OneIn(int n) { return Int(0, n - 1) == 0; }

    // A coordinate in [lo, hi]: often on a whole, half or quarter pixel, so
    // that the fill rule's boundaries are met, otherwise any 16.16 value.
    int32_t Coordinate(int lo, int hi)
    {
        int32_t whole = Int(lo, hi - 1);
        switch (Int(0, 3)) {
        case 0:
            return whole << 16;
        case 1:
            return (whole << 16) + 0x8000;
        case 2:
            return (whole << 16) + 0x4000 * Int(0, 3);
        default:
            return (whole << 16) + Int(0, 0xFFFF);
        }
    }

    // A channel that is often one of the thresholds' neighbours.
    uint32_t Channel()
    {
        static const uint32_t special[] = {0, 1, 2, 7, 8, 9, 10, 127, 128, 239, 240, 241, 242, 253, 254, 255};
        if (Int(0, 2) != 0)
            return special[Int(0, 15)];
        return static_cast<uint32_t>(Int(0, 255));
    }

    uint32_t Colour() { return Channel() << 24 | Channel() << 16 | Channel() << 8 | Channel(); }

    // Texel alphas spread over skip, blend and opaque bands.
    uint32_t Texel()
    {
        uint32_t alpha;
        switch (Int(0, 4)) {
        case 0:
            alpha = 0;
            break;
        case 1:
            alpha = static_cast<uint32_t>(Int(1, 9));
            break;
        case 2:
            alpha = static_cast<uint32_t>(Int(10, 238));
            break;
        case 3:
            alpha = static_cast<uint32_t>(Int(239, 254));
            break;
        default:
            alpha = 255;
            break;
        }
        return alpha << 24 | static_cast<uint32_t>(Int(0, 0xFFFFFF));
    }

    uint32_t Word() { return static_cast<uint32_t>(mRandom()); }

private:
    std::mt19937 mRandom;
};

std::string Describe(const SWFixedVertex v[3])
{
    char text[256];
    std::snprintf(text, sizeof text, "(%#x,%#x) (%#x,%#x) (%#x,%#x)", v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
    return text;
}

class FillerReferenceTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { Zest::InitTriangleDispatchTable(); }
};

TEST_P(FillerReferenceTest, DrawsAsTheReference)
{
    const int index = GetParam();
    Generator gen(0x7A1A0000u + static_cast<uint32_t>(index));
    const int width = 21;
    const int height = 17;
    const int pixelBytes = PixelBytesOf(index);

    for (int round = 0; round < 250; ++round) {
        // Pitches of whole rows, of rows with a gap, and of rows with an odd
        // byte count, which rounds down to whole pixels.
        int pitch = width * pixelBytes;
        switch (gen.Int(0, 2)) {
        case 1:
            pitch += pixelBytes * 3;
            break;
        case 2:
            pitch += pixelBytes == 4 ? 2 : 1;
            break;
        default:
            break;
        }
        Buffer expected(width, height, pixelBytes, pitch);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                expected.Set(x, y, pixelBytes == 4 ? gen.Word() : gen.Word() & 0xFFFF);
        Buffer actual = expected;

        Texture texture(gen.Int(1, 7), gen.Int(1, 7));
        for (uint32_t& texel : texture.texels)
            texel = gen.Texel();
        SWTexture record = texture.Record();
        SWTint tint = gen.OneIn(4) ? Tint(255, 255, 255, 255)
                                   : Tint(static_cast<int>(gen.Channel()), static_cast<int>(gen.Channel()),
                                          static_cast<int>(gen.Channel()), static_cast<int>(gen.Channel()));

        SWFixedVertex vertices[3];
        // Often one colour for all three corners, so that whole triangles sit
        // on one side of a threshold.
        uint32_t shared = gen.Colour();
        bool sameColour = gen.OneIn(3);
        for (SWFixedVertex& v : vertices) {
            uint32_t colour = sameColour ? shared : gen.Colour();
            v.x = gen.Coordinate(0, width - 1);
            v.y = gen.Coordinate(0, height - 1);
            v.alpha = static_cast<int32_t>((colour >> 24) << 16);
            v.red = static_cast<int32_t>(((colour >> 16) & 0xFF) << 16);
            v.green = static_cast<int32_t>(((colour >> 8) & 0xFF) << 16);
            v.blue = static_cast<int32_t>((colour & 0xFF) << 16);
            v.u = gen.Coordinate(-2, texture.width + 2);
            v.v = gen.Coordinate(-2, texture.height + 2);
        }

        SWFixedVertex forFiller[3] = {vertices[0], vertices[1], vertices[2]};
        TriangleDispatchTable[index](forFiller, actual.Bits(), pitch, &record, &tint);
        RasterRef::Fill(index, vertices, expected.Bits(), pitch, record, tint);

        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(actual.Get(x, y), expected.Get(x, y))
                    << "entry " << std::hex << index << " round " << std::dec << round << " pixel " << x << "," << y
                    << " triangle " << Describe(vertices) << " pitch " << pitch;
            }
        }
        // Gap bytes beyond each row's pixels are never written.
        ASSERT_EQ(actual.bytes, expected.bytes) << "entry " << std::hex << index << " round " << std::dec << round;
    }
}

// The bilinear 8-8-8-8 entries draw their spans on vector lanes, two pixels
// at a time where they can: large triangles over a large texture keep most
// footprints inside it and run long spans, with whole opaque and
// translucent destinations beside random ones, where the blend divides by
// 256 or by anything else. The later rounds give all three corners one
// colour, which the scan converter then holds instead of stepping.
TEST(FillerReferenceLargeTest, BilinearEntriesDrawAsTheReference)
{
    Zest::InitTriangleDispatchTable();
    const int entries[] = {0x11, 0x13, 0x15, 0x17, 0x19, 0x1B, 0x1D, 0x1F};
    const int width = 90;
    const int height = 70;
    for (int index : entries) {
        Generator gen(0x1A46E000u + static_cast<uint32_t>(index));
        for (int round = 0; round < 60; ++round) {
            Buffer expected(width, height, 4);
            int backdrop = gen.Int(0, 2);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    uint32_t word = gen.Word();
                    if (backdrop == 0)
                        word |= 0xFF000000u;
                    else if (backdrop == 1)
                        word = (word & 0xFFFFFF) | gen.Channel() << 24;
                    expected.Set(x, y, word);
                }
            }
            Buffer actual = expected;

            Texture texture(gen.Int(20, 64), gen.Int(20, 64));
            for (uint32_t& texel : texture.texels)
                texel = gen.Texel();
            SWTexture record = texture.Record();
            SWTint tint = Tint(static_cast<int>(gen.Channel()), static_cast<int>(gen.Channel()),
                               static_cast<int>(gen.Channel()), static_cast<int>(gen.Channel()));

            SWFixedVertex vertices[3];
            uint32_t shared = round >= 40 ? gen.Colour() : 0;
            for (SWFixedVertex& v : vertices) {
                uint32_t colour = round >= 40 ? shared : gen.Colour();
                v.x = gen.Coordinate(0, width - 1);
                v.y = gen.Coordinate(0, height - 1);
                v.alpha = static_cast<int32_t>((colour >> 24) << 16);
                v.red = static_cast<int32_t>(((colour >> 16) & 0xFF) << 16);
                v.green = static_cast<int32_t>(((colour >> 8) & 0xFF) << 16);
                v.blue = static_cast<int32_t>((colour & 0xFF) << 16);
                v.u = gen.Coordinate(-4, texture.width + 4);
                v.v = gen.Coordinate(-4, texture.height + 4);
            }

            SWFixedVertex forFiller[3] = {vertices[0], vertices[1], vertices[2]};
            TriangleDispatchTable[index](forFiller, actual.Bits(), width * 4, &record, &tint);
            RasterRef::Fill(index, vertices, expected.Bits(), width * 4, record, tint);
            ASSERT_EQ(actual.bytes, expected.bytes)
                << "entry " << std::hex << index << " round " << std::dec << round << " triangle "
                << Describe(vertices);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllEntries, FillerReferenceTest, ::testing::Range(0, 128),
                         [](const ::testing::TestParamInfo<int>& entry) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Entry%02X", entry.param);
                             return std::string(name);
                         });

} // namespace
