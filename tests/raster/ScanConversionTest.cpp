// Scan conversion: the fill rule, the vertex order, the row addressing, the
// point fetch and the 16-bit packings, on the plain textured fillers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "raster/PixelOps.h"
#include "raster/TriangleDispatch.h"
#include "raster/TriangleScan.h"
#include "tests/raster/RasterTestUtil.h"

namespace {

using namespace RasterTest;
using Points = std::set<std::pair<int, int>>;

// The pixels a filler writes, on a 4-byte destination cleared to 0, with a
// one-texel opaque texture.
Points Covered(SWFixedVertex a, SWFixedVertex b, SWFixedVertex c, int width = 16, int height = 16)
{
    Buffer buffer(width, height, 4);
    Texture texture(1, 1, 0xFF123456);
    SWTexture record = texture.Record();
    SWTint tint = Tint(255, 255, 255, 255);
    SWFixedVertex v[3] = {a, b, c};
    Zest::TriFill32_T(v, buffer.Bits(), buffer.pitch, &record, &tint);
    Points points;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (buffer.Get(x, y) != 0)
                points.insert({x, y});
    return points;
}

std::set<int> Rows(const Points& points)
{
    std::set<int> rows;
    for (const auto& p : points)
        rows.insert(p.second);
    return rows;
}

TEST(ScanConversionTest, RowsRunFromTheCeilingOfTopToTheCeilingOfBottom)
{
    struct Case {
        double x0, y0, x1, y1, x2, y2;
        std::set<int> rows;
    };
    const Case cases[] = {
        {0, 0.2, 12, 0.5, 1, 0.9, {}},   // all three ceilings are 1
        {0, 0.2, 12, 0.5, 1, 1.0, {}},   // top and bottom ceilings both 1
        {0, 0.2, 12, 0.5, 1, 1.5, {1}},  // only row 1 can be drawn
        {0, 2.0, 12, 2.0, 6, 5.0, {2, 3, 4}},  // a vertex on a whole row draws it at the top, not at the bottom
        {0, 1.5, 12, 2.25, 3, 4.25, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        Points points = Covered(Vertex(c.x0, c.y0), Vertex(c.x1, c.y1), Vertex(c.x2, c.y2));
        EXPECT_EQ(Rows(points), c.rows) << c.y0 << " " << c.y1 << " " << c.y2;
    }
}

TEST(ScanConversionTest, TopLeftRuleOnAxisAlignedEdges)
{
    // A right triangle with its sample points on the left and top edges:
    // those are drawn, the ones on the right (hypotenuse) edge are not.
    Points points = Covered(Vertex(2, 2), Vertex(6, 2), Vertex(2, 6));
    Points expected;
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6 - (y - 2); ++x)
            expected.insert({x, y});
    EXPECT_EQ(points, expected);

    // The mirrored triangle: its vertical edge is now on the right.
    Points mirrored = Covered(Vertex(6, 2), Vertex(6, 6), Vertex(2, 2));
    Points expectedMirrored;
    for (int y = 2; y < 6; ++y)
        for (int x = 2 + (y - 2); x < 6; ++x)
            expectedMirrored.insert({x, y});
    EXPECT_EQ(mirrored, expectedMirrored);
}

TEST(ScanConversionTest, FlatTopAndFlatBottomDrawTheirWholeArea)
{
    // Flat top: no upper rows. Columns ceil(left) to ceil(right) - 1.
    Points flatTop = Covered(Vertex(1, 1), Vertex(9, 1), Vertex(5, 5));
    Points expectedTop;
    for (int y = 1; y < 5; ++y)
        for (int x = 1 + (y - 1); x < 9 - (y - 1); ++x)
            expectedTop.insert({x, y});
    EXPECT_EQ(flatTop, expectedTop);

    // Flat bottom: no lower rows.
    Points flatBottom = Covered(Vertex(5, 1), Vertex(1, 5), Vertex(9, 5));
    Points expectedBottom;
    for (int y = 1; y < 5; ++y)
        for (int x = 5 - (y - 1); x < 5 + (y - 1); ++x)
            expectedBottom.insert({x, y});
    EXPECT_EQ(flatBottom, expectedBottom);
}

TEST(ScanConversionTest, DegenerateTrianglesDrawNothing)
{
    // The middle vertex exactly on the long edge.
    EXPECT_TRUE(Covered(Vertex(1, 1), Vertex(3, 3), Vertex(5, 5)).empty());
    EXPECT_TRUE(Covered(Vertex(1, 1), Vertex(1, 4), Vertex(1, 8)).empty());
    // All three on one row.
    EXPECT_TRUE(Covered(Vertex(1, 3), Vertex(8, 3), Vertex(4, 3)).empty());
}

TEST(ScanConversionTest, EqualHeightsKeepArrayOrder)
{
    // Vertex 0 and vertex 1 share the top row. Vertex 0 is the top vertex, so
    // the long edge runs from it to the bottom. Whichever of the two comes
    // first, the triangle is the same; what changes is which edge is long.
    Points a = Covered(Vertex(2, 1), Vertex(10, 1), Vertex(6, 7));
    Points b = Covered(Vertex(10, 1), Vertex(2, 1), Vertex(6, 7));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.empty());
}

TEST(ScanConversionTest, PitchIsRoundedDownToWholePixels)
{
    struct Case {
        int pixelBytes;
        int pitch;
        int rowBytes;  // bytes from one row to the next
    };
    const Case cases[] = {{4, 130, 128}, {2, 101, 100}, {4, 64, 64}, {2, 64, 64}};
    for (const Case& c : cases) {
        Buffer buffer(c.pitch / c.pixelBytes, 4, c.pixelBytes, c.pitch);
        Texture texture(1, 1, 0xFFFFFFFF);
        SWTexture record = texture.Record();
        SWFixedVertex v[3] = {Vertex(0, 0), Vertex(1, 0), Vertex(0, 3)};
        // A column-0 strip of three rows.
        if (c.pixelBytes == 4)
            Zest::TriFill32_T(v, buffer.Bits(), c.pitch, &record, nullptr);
        else
            Zest::TriFill565_T(v, buffer.Bits(), c.pitch, &record, nullptr);
        for (int row = 0; row < 3; ++row) {
            size_t offset = static_cast<size_t>(row * c.rowBytes);
            EXPECT_EQ(buffer.bytes[offset], 0xFF) << c.pitch << " row " << row;
            EXPECT_EQ(buffer.bytes[offset + 1], 0xFF) << c.pitch << " row " << row;
        }
        size_t written = 0;
        for (uint8_t byte : buffer.bytes)
            written += byte != 0;
        EXPECT_EQ(written, static_cast<size_t>(3 * c.pixelBytes)) << c.pitch;
    }
}

TEST(ScanConversionTest, TexelFetchAddressesByIndexOnly)
{
    Texture texture(8, 8);
    for (int i = 0; i < 64; ++i)
        texture.texels[static_cast<size_t>(i)] = 0x01000000u * static_cast<uint32_t>(i) + 0x100u + static_cast<uint32_t>(i);
    SWTexture record = texture.Record();
    struct Case {
        int32_t u, v;
        uint32_t expected;
    };
    const Case cases[] = {
        {Fix(0.0), Fix(0.0), texture.At(0, 0)},
        {Fix(3.99), Fix(2.5), texture.At(3, 2)},
        {Fix(8.0), Fix(0.0), texture.At(0, 1)},  // column 8 runs into the next row
        {Fix(8.0), Fix(7.0), 0},                  // index 64: past the end
        {-1, Fix(0.0), 0},                        // column 65535
        {Fix(0.0), -1, 0},                        // row 65535
        {Fix(7.0), Fix(7.0), texture.At(7, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Zest::FetchTexel(record, c.u, c.v), c.expected) << std::hex << c.u << " " << c.v;
}

TEST(ScanConversionTest, PlainTexturedFillersStoreOpaque)
{
    // A texel of any alpha is stored with alpha 255; a fetch past the end of
    // the texture stores opaque black (0 on 16-bit destinations).
    struct Case {
        Zest::TriFiller filler;
        int pixelBytes;
        uint32_t texel;
        double u;
        uint32_t expected;
    };
    const Case cases[] = {
        {Zest::TriFill32_T, 4, 0x00123456, 0.5, 0xFF123456},
        {Zest::TriFill32_T, 4, 0x80FFFFFF, 0.5, 0xFFFFFFFF},
        {Zest::TriFill32_T, 4, 0x80FFFFFF, 5.0, 0xFF000000},
        {Zest::TriFill565_T, 2, 0x00FFFFFF, 0.5, 0xFFFF},
        {Zest::TriFill565_T, 2, 0xFF070307, 0.5, 0x0000},
        {Zest::TriFill565_T, 2, 0xFFFF8040, 5.0, 0x0000},
        {Zest::TriFill555_T, 2, 0x00FFFFFF, 0.5, 0x7FFF},
        {Zest::TriFill555_T, 2, 0xFF123456, 5.0, 0x0000},
    };
    for (const Case& c : cases) {
        Buffer buffer(3, 3, c.pixelBytes);
        buffer.FillWith(0x5A5A5A5A & (c.pixelBytes == 4 ? 0xFFFFFFFF : 0xFFFF));
        Texture texture(1, 1, c.texel);
        SWTexture record = texture.Record();
        SWFixedVertex v[3] = {Vertex(1, 1, c.u, 0.5), Vertex(2, 1, c.u, 0.5), Vertex(1, 2, c.u, 0.5)};
        c.filler(v, buffer.Bits(), buffer.pitch, &record, nullptr);
        EXPECT_EQ(buffer.Get(1, 1), c.expected) << std::hex << c.texel;
        EXPECT_EQ(buffer.Get(0, 1), 0x5A5A5A5Au & (c.pixelBytes == 4 ? 0xFFFFFFFF : 0xFFFF));
        EXPECT_EQ(buffer.Get(2, 1), 0x5A5A5A5Au & (c.pixelBytes == 4 ? 0xFFFFFFFF : 0xFFFF));
    }
}

TEST(ScanConversionTest, PackingsTruncate)
{
    struct Case {
        uint32_t colour;
        uint16_t p565;
        uint16_t p555;
    };
    const Case cases[] = {
        {0x00FFFFFF, 0xFFFF, 0x7FFF},
        {0xFF070307, 0x0000, 0x0000},
        {0x00070307, 0x0000, 0x0000},
        {0x00000400, 0x0020, 0x0000},  // green 4 keeps one bit in 5-6-5 only
        {0x00080408, 0x0821, 0x0401},  // each channel's lowest kept bit
        {0x00FF0000, 0xF800, 0x7C00},
        {0x0000FF00, 0x07E0, 0x03E0},
        {0x000000FF, 0x001F, 0x001F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Zest::Pack565(c.colour), c.p565) << std::hex << c.colour;
        EXPECT_EQ(Zest::Pack555(c.colour), c.p555) << std::hex << c.colour;
    }
}

// The reciprocal takes a narrower division where the quotient fits 32 bits;
// on both sides of that bound, at the ends of the range and in between it
// must be the truncating 64-bit quotient.
TEST(ScanConversionTest, ReciprocalIsTheTruncatingQuotient)
{
    std::vector<int32_t> divisors = {1,          2,          3,          0xFFFF,     0x10000,   0x10001,
                                     0x10002,    0x1FFFF,    0x20000,    0x55555,    0xFFFFFF,  0x1000000,
                                     0x7FFFFFFE, INT32_MAX,  -1,         -2,         -0xFFFF,   -0x10000,
                                     -0x10001,   -0x10002,   -0x55555,   -0x7FFFFFFF, INT32_MIN};
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 2000; ++i) {
        int32_t d = any(random);
        // Small magnitudes too, where the wide division stays.
        divisors.push_back(d != 0 ? d : 1);
        divisors.push_back((d >> 12) != 0 ? d >> 12 : 1);
    }
    for (int32_t d : divisors)
        EXPECT_EQ(Zest::Scan::Reciprocal(d), (int64_t{1} << 48) / d) << d;
}

TEST(ScanConversionTest, TextureCoordinatesFollowTheSamplePoints)
{
    // u = x and v = y over the triangle: pixel (X, Y) samples at its integer
    // coordinate, so it takes texel (X, Y) of an 8 x 8 texture.
    Texture texture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture.At(x, y) = 0xFF000000u | static_cast<uint32_t>(y << 8 | x);
    SWTexture record = texture.Record();
    Buffer buffer(8, 8, 4);
    SWFixedVertex v[3] = {Vertex(0, 0, 0.25, 0.25), Vertex(8, 0, 8.25, 0.25), Vertex(0, 8, 0.25, 8.25)};
    Zest::TriFill32_T(v, buffer.Bits(), buffer.pitch, &record, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 - y; ++x)
            EXPECT_EQ(buffer.Get(x, y), 0xFF000000u | static_cast<uint32_t>(y << 8 | x)) << x << "," << y;
}

TEST(ScanConversionTest, CoverageMatchesTheExactTriangleAwayFromItsEdges)
{
    // Vertices on 1/8 pixels: wherever a sample point lies clearly inside or
    // clearly outside the true triangle, the fixed-point walk agrees.
    std::mt19937 random(0xC0FFEE);
    auto coord = [&]() { return static_cast<double>(std::uniform_int_distribution<int>(0, 15 * 8)(random)) / 8.0; };
    for (int round = 0; round < 300; ++round) {
        double px[3], py[3];
        for (int i = 0; i < 3; ++i) {
            px[i] = coord();
            py[i] = coord();
        }
        Points points = Covered(Vertex(px[0], py[0]), Vertex(px[1], py[1]), Vertex(px[2], py[2]));
        double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (area == 0) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Signed distances of the sample point to the three edges.
                double minDistance = 1e9;
                bool inside = true;
                for (int e = 0; e < 3; ++e) {
                    int a = e, b = (e + 1) % 3;
                    double ex = px[b] - px[a], ey = py[b] - py[a];
                    double cross = (ex * (y - py[a]) - ey * (x - px[a])) * (area > 0 ? 1 : -1);
                    double distance = cross / std::sqrt(ex * ex + ey * ey);
                    minDistance = std::min(minDistance, std::abs(distance));
                    inside = inside && cross > 0;
                }
                if (minDistance < 1.0 / 256)
                    continue;
                EXPECT_EQ(points.count({x, y}) != 0, inside)
                    << "pixel " << x << "," << y << " triangle (" << px[0] << "," << py[0] << ") (" << px[1] << ","
                    << py[1] << ") (" << px[2] << "," << py[2] << ")";
            }
        }
    }
}

} // namespace
