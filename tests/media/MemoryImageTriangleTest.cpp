// The triangle copies hand their vertices to the rasteriser entry; this test
// program's own definition of that entry writes each call down instead of
// drawing.
#include <gtest/gtest.h>

#include <vector>

#include "media/images/MemoryImage.h"
#include "raster/SWTri.h"

namespace {

// Arguments of one rasteriser call. The vertices are copied so they can be checked after the
// caller's array is gone; texture and bits are borrowed pointers, used only for comparison.
struct RasterCall {
    Zest::Rect clip;
    Zest::Color color;
    std::vector<Zest::SWTriVertex> vertices;
    Zest::MemoryImage* texture;
    void* bits;
    int pitch;
    int format;
    bool bilinear;
    bool vertexColours;
};

// One list shared by the replacement rasteriser and the tests, created on first use. It lives as
// long as the program, so entries stay until cleared.
std::vector<RasterCall>& RasterCalls()
{
    static std::vector<RasterCall> calls;
    return calls;
}

} // namespace

namespace Zest {

// The signature must match the declaration in SWTri.h exactly, or the image code would not link to
// this definition.
void SWDrawTriangles(const Rect& clip, const Color& color, const SWTriVertex* vertices, int count,
                     MemoryImage* texture, void* bits, int pitch, int format, bool bilinear, bool vertexColours)
{
    // The braces fill RasterCall in member order, so reordering its fields means reordering this
    // list too.
    RasterCalls().push_back({clip, color, std::vector<SWTriVertex>(vertices, vertices + count), texture, bits, pitch, format,
                       bilinear, vertexColours});
}

} // namespace Zest

namespace {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;

// Coordinates allow for float rounding, colours must match exactly. The texture coordinate is
// called tv because v is the vertex.
void ExpectVertex(const Zest::SWTriVertex& v, float x, float y, float u, float tv, uint32_t color)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, tv);
    EXPECT_EQ(v.color, color);
}

class TriangleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this, calls recorded by an earlier test would shift the indices and counts used
        // below.
        RasterCalls().clear();
        mDest.Create(32, 16);
        mSource.Create(8, 4);
    }
    MemoryImage mDest{nullptr};
    MemoryImage mSource{nullptr};
};

TEST_F(TriangleTest, TransformedCopyIsAStripOfFourCorners)
{
    Zest::Matrix3 matrix;
    int before = mDest.mBitsChangedCount;
    // The 4 by 2 source rectangle is centred on (10, 20), so its left edge is 10 - 2 - 0.5 = 7.5
    // and its top 20 - 1 - 0.5 = 18.5. In the 8 by 4 image, u runs from 2/8 to 6/8 and v from 0 to
    // 2/4.
    mDest.BltTransformed(&mSource, 10, 20, matrix, Rect(1, 2, 30, 10), Color(1, 2, 3, 4), 0, Rect(2, 0, 4, 2), true);
    ASSERT_EQ(RasterCalls().size(), 1u);
    const RasterCall& call = RasterCalls()[0];
    ASSERT_EQ(call.vertices.size(), 4u);
    // Centred on the position, moved by half a pixel; u and v in fractions
    // of the whole image.
    ExpectVertex(call.vertices[0], 7.5f, 18.5f, 0.25f, 0.0f, 0xFFFFFFFF);
    ExpectVertex(call.vertices[1], 11.5f, 18.5f, 0.75f, 0.0f, 0xFFFFFFFF);
    ExpectVertex(call.vertices[2], 7.5f, 20.5f, 0.25f, 0.5f, 0xFFFFFFFF);
    ExpectVertex(call.vertices[3], 11.5f, 20.5f, 0.75f, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(call.clip, Rect(1, 2, 30, 10));
    EXPECT_EQ(call.color, Color(1, 2, 3, 4));
    EXPECT_EQ(call.texture, &mSource);
    EXPECT_EQ(call.bits, mDest.GetBits());
    // Pitch is in bytes: 32 pixels of 4 bytes.
    EXPECT_EQ(call.pitch, 128);
    EXPECT_EQ(call.format, Zest::kPixelFormat8888);
    EXPECT_TRUE(call.bilinear);
    // The tint travels as the separate colour argument, so the vertices stay white and their
    // colours are not used.
    EXPECT_FALSE(call.vertexColours);
    EXPECT_TRUE(mSource.mDrawn);
    EXPECT_EQ(mDest.mBitsChangedCount, before + 1);
}

TEST_F(TriangleTest, MatrixTurnsTheCornersAboutTheCentre)
{
    Zest::Matrix3 matrix;
    matrix.Scale(2, 3);
    // The position 0.5 cancels the half-pixel shift, leaving only the matrix: half sizes 4 and 2
    // scale by 2 and 3 to 8 and 6.
    mDest.BltTransformed(&mSource, 0.5f, 0.5f, matrix, Rect(0, 0, 32, 16), Color::White, 0, Rect(0, 0, 8, 4), false);
    ASSERT_EQ(RasterCalls().size(), 1u);
    ExpectVertex(RasterCalls()[0].vertices[0], -8, -6, 0, 0, 0xFFFFFFFF);
    ExpectVertex(RasterCalls()[0].vertices[3], 8, 6, 1, 1, 0xFFFFFFFF);
}

TEST_F(TriangleTest, ForcedOpaqueDestinationIgnoresAlpha)
{
    mDest.ForceAlphaFlags(false, false);
    mDest.BltTransformed(&mSource, 0, 0, Zest::Matrix3(), Rect(0, 0, 32, 16), Color::White, 0, Rect(0, 0, 8, 4),
                         false);
    ASSERT_EQ(RasterCalls().size(), 1u);
    EXPECT_EQ(RasterCalls()[0].format, Zest::kPixelFormat888);

    // Flags computed from the pixels are not enough.
    MemoryImage opaque(nullptr);
    // Every pixel is opaque, so the committed flags are both false, just as when forced. Only the
    // forced mode differs, and the format stays 8888.
    std::vector<uint32_t> pixels(4, 0xFF000000);
    opaque.SetBits(pixels.data(), 2, 2, true);
    opaque.BltTransformed(&mSource, 0, 0, Zest::Matrix3(), Rect(0, 0, 2, 2), Color::White, 0, Rect(0, 0, 8, 4),
                          false);
    EXPECT_EQ(RasterCalls()[1].format, Zest::kPixelFormat8888);
}

TEST_F(TriangleTest, OnlySoftwareImagesAreTransformed)
{
    // A plain base image has a size but no software pixels; the copy is dropped without reaching
    // the rasteriser.
    Zest::Image plain;
    plain.mWidth = 8;
    plain.mHeight = 4;
    mDest.BltTransformed(&plain, 0, 0, Zest::Matrix3(), Rect(0, 0, 32, 16), Color::White, 0, Rect(0, 0, 8, 4), false);
    EXPECT_TRUE(RasterCalls().empty());
}

TEST_F(TriangleTest, TrianglesGoOneByOneWithTheOffset)
{
    const Zest::TriVertex triangles[6] = {
        {0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0},
        {1, 1, 0.5f, 0.5f, 0}, {5, 1, 1, 0.5f, 0xFF00FF00}, {1, 5, 0.5f, 1, 0},
    };
    // Both triangles move by (10, 20), so (5, 1) arrives as (15, 21). Vertex colours are decided
    // per triangle: the first has only zeros, while one nonzero colour switches them on for the
    // second.
    mDest.BltTriangles(&mSource, triangles, 2, Rect(0, 0, 32, 16), Color::White, 1, 10, 20, false);
    ASSERT_EQ(RasterCalls().size(), 2u);
    ASSERT_EQ(RasterCalls()[0].vertices.size(), 3u);
    ExpectVertex(RasterCalls()[0].vertices[1], 14, 20, 1, 0, 0);
    EXPECT_FALSE(RasterCalls()[0].vertexColours);
    ExpectVertex(RasterCalls()[1].vertices[1], 15, 21, 1, 0.5f, 0xFF00FF00);
    EXPECT_TRUE(RasterCalls()[1].vertexColours);
    EXPECT_EQ(RasterCalls()[1].texture, &mSource);
    EXPECT_TRUE(mSource.mDrawn);
}

TEST_F(TriangleTest, TrianglesWithoutASourceAreUntextured)
{
    // One coloured corner is enough, and here it is the first one. The null source must reach the
    // rasteriser as a null texture instead of stopping the draw.
    const Zest::TriVertex triangle[3] = {{0, 0, 0, 0, 0xFFFFFFFF}, {4, 0, 0, 0, 0}, {0, 4, 0, 0, 0}};
    mDest.BltTriangles(nullptr, triangle, 1, Rect(0, 0, 32, 16), Color::White, 0, 0, 0, true);
    ASSERT_EQ(RasterCalls().size(), 1u);
    EXPECT_EQ(RasterCalls()[0].texture, nullptr);
    EXPECT_TRUE(RasterCalls()[0].vertexColours);
}

} // namespace
