// Inputs the arithmetic was not made for: huge, infinite and NaN vertices,
// slivers whose steps overflow, coordinates far outside the texture, blends
// with nothing to divide by, and two drawing threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "media/images/MemoryImage.h"
#include "raster/PixelOps.h"
#include "raster/SWTri.h"
#include "raster/TriangleDispatch.h"
#include "tests/raster/RasterTestUtil.h"

namespace {

using namespace RasterTest;
using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::SWTriVertex;

// Drives the rasteriser at two levels and reads the destination back pixel by pixel. Some tests go
// through SWDrawTriangles with float vertices and a clip rectangle; others hand 16.16 vertices
// straight to a filler, or call the texel fetches alone. Tests that use SWDrawTriangles or the
// dispatch table run InitTriangleDispatchTable first, while fillers called by name do without it.
// Destinations start from a known fill, so a stray write shows as a changed pixel. The generators
// have fixed seeds, so a failing round comes up again with the same standard library.
class RobustPicture : public MemoryImage {
public:
    RobustPicture(int width, int height, uint32_t seed) : MemoryImage(nullptr)
    {
        std::mt19937 random(seed);
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
        // All 32 bits are random, alpha included, so the texels range from transparent to opaque.
        for (uint32_t& p : pixels)
            p = random();
        SetBits(pixels.data(), width, height, false);
    }
};

// Mixes values that 16.16 cannot hold, or only just holds, with ordinary coordinates. The ordinary
// range of -80 to 140 overhangs the 64 x 48 destination on all sides, so normal clipping is
// exercised too.
float Wild(std::mt19937& random)
{
    static const float special[] = {std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(),
                                    1e20f,
                                    -1e20f,
                                    1e9f,
                                    -1e9f,
                                    40000.0f,
                                    -40000.0f,
                                    32767.5f,
                                    16384.0f,
                                    -16385.0f};
    // Picks 0 to 13 index the 14 special values and 14 to 29 fall through, so nearly half the
    // results are special. The bound of 14 below must follow the array's length.
    int pick = std::uniform_int_distribution<int>(0, 29)(random);
    if (pick < 14)
        return special[pick];
    return std::uniform_real_distribution<float>(-80.0f, 140.0f)(random);
}

TEST(RobustnessTest, WildVerticesNeverWriteOutsideTheClip)
{
    Zest::InitTriangleDispatchTable();
    std::mt19937 random(0xB16B00B5);
    RobustPicture texture(5, 7, 0x1234);
    // Covers columns 8 to 47 and rows 6 to 35, which leaves a margin inside the buffer on all four
    // sides where an escaped write can be seen.
    const Rect clip(8, 6, 40, 30);
    const int formats[4] = {0x8888, 0x888, 0x565, 0x555};
    for (int round = 0; round < 4000; ++round) {
        int format = formats[round % 4];
        int pixelBytes = (format == 0x565 || format == 0x555) ? 2 : 4;
        Buffer buffer(64, 48, pixelBytes);
        // A non-zero pattern, so that a stray write of 0 is noticed as well.
        buffer.FillWith(0xA5A5A5A5u & (pixelBytes == 4 ? 0xFFFFFFFFu : 0xFFFFu));
        const Buffer before = buffer;

        SWTriVertex strip[5];
        for (SWTriVertex& v : strip) {
            v.x = Wild(random);
            v.y = Wild(random);
            v.u = Wild(random) / 8;
            v.v = Wild(random) / 8;
            v.color = random();
        }
        bool textured = random() % 4 != 0;
        bool bilinear = random() % 2 != 0;
        bool vertexColours = random() % 2 != 0;
        Color colour = random() % 2 ? Color::White : Color(200, 100, 50, static_cast<int>(random() % 256));
        Zest::SWDrawTriangles(clip, colour, strip, 5, textured ? &texture : nullptr, buffer.Bits(), buffer.pitch,
                              format, bilinear, vertexColours);
        for (int y = 0; y < buffer.height; ++y) {
            for (int x = 0; x < buffer.width; ++x) {
                // The clip is half-open: column 8 belongs to it, column 48 does not. What is drawn
                // inside is not checked, since wild vertices have no expected picture.
                bool inside = x >= clip.mX && x < clip.mX + clip.mWidth && y >= clip.mY && y < clip.mY + clip.mHeight;
                if (!inside) {
                    ASSERT_EQ(buffer.Get(x, y), before.Get(x, y)) << "round " << round << " pixel " << x << "," << y;
                }
            }
        }
    }
}

// Calls the table entries directly, with no clip rectangle. The vertices must therefore lie inside
// the buffer themselves: columns 4 to 70 of 80 and rows from about 2 to 9 of 12.
TEST(RobustnessTest, OverflowingSliversStayInTheirBoundingBox)
{
    // Edges that rise by a few 1/65536 across a row boundary, and middle
    // vertices a few 1/65536 from the long edge: their steps overflow. The
    // spans still stay within the vertices' columns, give or take one.
    Zest::InitTriangleDispatchTable();
    std::mt19937 random(0x51DE);
    Texture texture(4, 4, 0xFFFFFFFF);
    SWTexture record = texture.Record();
    SWTint tint{255, 255, 255, 255};
    // Two vertices on either side of a row can be 6/65536 apart in height and still enclose a
    // sample row. If they are 60 columns apart, the edge steps 655360 columns per row, far beyond
    // the 32767 that 16.16 holds.
    auto nearRow = [&](int row) { return (row << 16) + std::uniform_int_distribution<int>(-3, 3)(random); };
    for (int round = 0; round < 3000; ++round) {
        int index = std::uniform_int_distribution<int>(0, 127)(random);
        Buffer buffer(80, 12, PixelBytesOf(index));
        SWFixedVertex v[3];
        int row = std::uniform_int_distribution<int>(2, 8)(random);
        for (SWFixedVertex& vertex : v) {
            // Opaque white and one texture position at all three vertices keep the source
            // constant, so over a zeroed buffer a non-zero pixel marks a write.
            vertex = Vertex(0, 0, 1, 1, 0xFFFFFFFF);
            vertex.x = std::uniform_int_distribution<int>(4 << 16, 70 << 16)(random);
            vertex.y = random() % 3 == 0 ? std::uniform_int_distribution<int>(2 << 16, 9 << 16)(random) : nearRow(row);
        }
        if (random() % 2 == 0) {
            // The middle vertex a hair off the line through the other two.
            v[1].y = (v[0].y + v[2].y) / 2;
            v[1].x = static_cast<int32_t>((static_cast<int64_t>(v[0].x) + v[2].x) / 2 +
                                          std::uniform_int_distribution<int>(-2, 2)(random));
        }
        // The left bound is rounded down and the right one up, and both are allowed. For x from
        // 10.25 to 20.5 the fill rule draws columns 11 to 20, and the check accepts 10 to 21.
        int32_t xMin = std::min({v[0].x, v[1].x, v[2].x}) >> 16;
        int32_t xMax = (std::max({v[0].x, v[1].x, v[2].x}) + 0xFFFF) >> 16;
        // Rows get no such slack: they run from the ceiling of the top to one before the ceiling
        // of the bottom, as in the fill rule.
        int32_t yMin = (std::min({v[0].y, v[1].y, v[2].y}) + 0xFFFF) >> 16;
        int32_t yMax = (std::max({v[0].y, v[1].y, v[2].y}) + 0xFFFF) >> 16;
        SWFixedVertex copy[3] = {v[0], v[1], v[2]};
        Zest::TriangleDispatchTable[index](copy, buffer.Bits(), buffer.pitch, &record, &tint);
        for (int y = 0; y < buffer.height; ++y) {
            for (int x = 0; x < buffer.width; ++x) {
                if (buffer.Get(x, y) != 0) {
                    ASSERT_TRUE(x >= xMin && x <= xMax && y >= yMin && y < yMax)
                        << "entry " << index << " wrote " << x << "," << y << " round " << round;
                }
            }
        }
    }
}

TEST(RobustnessTest, FetchesFarOutsideTheTextureReadNothing)
{
    Texture texture(3, 3, 0xFFFFFFFF);
    SWTexture record = texture.Record();
    // In 16.16 these include 32767.5, the two ends of the range, plus and minus 16384, and the
    // value just below 0. The texture is solid white, so a result of 0 cannot have come from a
    // texel.
    const int32_t extremes[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1,
                                0x7FFF8000, static_cast<int32_t>(0x80007FFF), 0x40000000, -0x40000000};
    for (int32_t u : extremes) {
        for (int32_t v : extremes) {
            EXPECT_EQ(Zest::FetchTexel(record, u, v), 0u) << u << " " << v;
            EXPECT_EQ(Zest::FetchTexelBilinear(record, u, v), 0u) << u << " " << v;
        }
    }
    // A texture 65537 texels wide: at row 65535 (v just below 0), column 1,
    // a 32-bit index would wrap round to texel 0.
    Texture wide(65537, 1, 0xFFFFFFFF);
    SWTexture wideRecord = wide.Record();
    // 65535 * 65537 is 2^32 - 1, and column 1 makes it exactly 2^32. The index needs more than 32
    // bits to be seen as past the end.
    EXPECT_EQ(Zest::FetchTexel(wideRecord, 1 << 16, static_cast<int32_t>(0xFFFF0000)), 0u);
    // The same column in row 0 is a real texel, so the 0 above is due to the row.
    EXPECT_EQ(Zest::FetchTexel(wideRecord, 1 << 16, 0), 0xFFFFFFFFu);
    // Row -32768 times 65537 leaves the signed 32-bit range.
    EXPECT_EQ(Zest::FetchTexelBilinear(wideRecord, 0x18000, static_cast<int32_t>(0x80018000)), 0u);
}

TEST(RobustnessTest, NothingCoversAFullyTransparentPixel)
{
    // A source alpha of 0 over a destination alpha of 0 has no divisor; the
    // pixel is left as it was, in every 0x8888 member that can meet it.
    struct Case {
        const char* what;
        Zest::TriFiller filler;
        uint32_t texel;
        uint32_t vertex;
        SWTint tint;
    };
    // Some rows have an alpha of 0 outright, others reach it by truncation. For TAG, texel alpha
    // 12 times tint alpha 20 is 240, less than one step of an eight-bit alpha, so the product
    // scales down to 0.
    const Case cases[] = {
        {"TG", Zest::TriFill8888_TG, 0xFFFFFFFF, 0, {0, 255, 255, 255}},
        {"TGB", Zest::TriFill8888_TGB, 0xFFFFFFFF, 0, {1, 255, 255, 255}},
        {"TV", Zest::TriFill8888_TV, 0xFFFFFFFF, 0x01FFFFFF, {255, 255, 255, 255}},
        {"TVB", Zest::TriFill8888_TVB, 0xFFFFFFFF, 0x00FFFFFF, {255, 255, 255, 255}},
        {"TVG", Zest::TriFill8888_TVG, 0xFFFFFFFF, 0xFFFFFFFF, {1, 255, 255, 255}},
        {"TVGB", Zest::TriFill8888_TVGB, 0xFFFFFFFF, 0x00FFFFFF, {255, 255, 255, 255}},
        {"TAG", Zest::TriFill8888_TAG, 0x0CFFFFFF, 0, {20, 255, 255, 255}},
        {"TAGB", Zest::TriFill8888_TAGB, 0xFFFFFFFF, 0, {0, 255, 255, 255}},
        {"TAV", Zest::TriFill8888_TAV, 0xFFFFFFFF, 0x00FFFFFF, {255, 255, 255, 255}},
        {"TAVB", Zest::TriFill8888_TAVB, 0xFFFFFFFF, 0x00FFFFFF, {255, 255, 255, 255}},
        {"TAVG", Zest::TriFill8888_TAVG, 0xFFFFFFFF, 0xFFFFFFFF, {0, 255, 255, 255}},
        {"TAVGB", Zest::TriFill8888_TAVGB, 0xFFFFFFFF, 0x00FFFFFF, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        Buffer buffer(3, 3, 4);
        // Alpha 0 with a non-zero colour: storing black or white instead of skipping the pixel
        // would change it.
        buffer.FillWith(0x00123456);
        Texture texture(4, 4, c.texel);
        SWTexture record = texture.Record();
        // These corners cover the single pixel (1, 1). Position (1.5, 1.5) keeps bilinear
        // neighbours inside the 4 x 4 texture, so no empty texel from beyond its edge dilutes the
        // source.
        SWFixedVertex v[3] = {Vertex(1, 1, 1.5, 1.5, c.vertex), Vertex(2, 1, 1.5, 1.5, c.vertex),
                              Vertex(1, 2, 1.5, 1.5, c.vertex)};
        SWTint tint = c.tint;
        c.filler(v, buffer.Bits(), buffer.pitch, &record, &tint);
        EXPECT_EQ(buffer.Get(1, 1), 0x00123456u) << c.what;
    }
}

TEST(RobustnessTest, OverfullBilinearQuotientHoldsAt255)
{
    // Vertex alpha 2 under a white texture: the source term is 1 and the
    // divisor 1 over a transparent pixel, so the quotient is 256.
    Buffer buffer(3, 3, 4);
    buffer.FillWith(0x00000000);
    Texture texture(4, 4, 0xFFFFFFFF);
    SWTexture record = texture.Record();
    SWFixedVertex v[3] = {Vertex(1, 1, 1.5, 1.5, 0x02FFFFFF), Vertex(2, 1, 1.5, 1.5, 0x02FFFFFF),
                          Vertex(1, 2, 1.5, 1.5, 0x02FFFFFF)};
    Zest::TriFill8888_TVB(v, buffer.Bits(), buffer.pitch, &record, nullptr);
    // Cut to eight bits, 256 would become 0 and leave the channels black; 255 shows that the
    // quotient is limited before it is packed.
    EXPECT_EQ(buffer.Get(1, 1), 0x00FFFFFFu);
}

TEST(RobustnessTest, TwoThreadsDrawAsOne)
{
    // Each call owns its clipping storage, so drawing from two threads at
    // once gives what drawing one after the other gives.
    Zest::InitTriangleDispatchTable();
    // The generator, the strip and the pixels belong to the call, so two threads running this
    // share only what the rasteriser itself holds, such as the dispatch table filled above before
    // they start.
    auto draw = [](uint32_t seed, std::vector<uint32_t>& pixels) {
        std::mt19937 random(seed);
        for (int i = 0; i < 300; ++i) {
            SWTriVertex strip[4];
            for (SWTriVertex& v : strip) {
                v.x = std::uniform_real_distribution<float>(-20, 60)(random);
                v.y = std::uniform_real_distribution<float>(-20, 60)(random);
                v.u = 0;
                v.v = 0;
                v.color = random() | 0xFF000000u;
            }
            // Vertices from -20 to 60 overhang this clip on all sides, so triangles are cut and
            // the clipping storage is really used.
            Zest::SWDrawTriangles(Rect(2, 3, 30, 28), Color::White, strip, 4, nullptr, pixels.data(), 40 * 4, 0x8888,
                                  false, true);
        }
    };
    std::vector<uint32_t> alone1(40 * 40, 0), alone2(40 * 40, 0);
    draw(1, alone1);
    draw(2, alone2);
    // Thread timing differs from run to run, so several attempts give an overlap more chances to
    // show. The two seeds draw different pictures, so storage mixed between threads would not
    // match either reference.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<uint32_t> together1(40 * 40, 0), together2(40 * 40, 0);
        std::thread first([&] { draw(1, together1); });
        std::thread second([&] { draw(2, together2); });
        // Both threads must end before the comparison, which would otherwise read pixels still
        // being written.
        first.join();
        second.join();
        EXPECT_EQ(together1, alone1);
        EXPECT_EQ(together2, alone2);
    }
}

} // namespace
