// The software image's transformed and triangle copies drawn by the real
// rasteriser, read back pixel by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "media/Matrix.h"
#include "media/images/MemoryImage.h"
#include "raster/TriangleDispatch.h"

namespace {

using Zest::Color;
using Zest::Matrix3;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::TriVertex;

// A software image filled with one pixel value, used by these tests as target and, filled or
// patterned, as source. It derives from the class under test, so a copy can be started on it and
// its pixels read straight back.
class Canvas : public MemoryImage {
public:
    Canvas(int width, int height, uint32_t pixel) : MemoryImage(nullptr)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height), pixel);
        SetBits(pixels.data(), width, height, false);
    }
    // Rows follow each other without a gap, and neither coordinate is checked, so callers must
    // keep x and y inside the image.
    uint32_t At(int x, int y) { return GetBits()[y * mWidth + x]; }
};

// A 4 x 4 image of distinct opaque colours.
class Pattern : public Canvas {
public:
    // The base constructor first makes a 4 x 4 image of zeros, which gives GetBits storage of the
    // right size to write into.
    explicit Pattern(uint32_t alpha = 0xFF) : Canvas(4, 4, 0)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                GetBits()[y * 4 + x] = Texel(x, y, alpha);
        // The texels were written straight through GetBits, past SetBits, so the image has to be
        // told that they changed.
        OnBitsChanged();
    }
    // Red counts columns and green counts rows, so a wrong pixel shows which texel it came from:
    // Texel(3, 2) is 0xFF403080. The constant blue keeps each texel apart from the black targets.
    static uint32_t Texel(int x, int y, uint32_t alpha = 0xFF)
    {
        return alpha << 24 | static_cast<uint32_t>(0x10 * (x + 1)) << 16 | static_cast<uint32_t>(0x10 * (y + 1)) << 8 |
               0x80;
    }
};

class MemoryImageRasterTest : public ::testing::Test {
protected:
    void SetUp() override { Zest::InitTriangleDispatchTable(); }
};

TEST_F(MemoryImageRasterTest, TriangleCopyDrawsVertexColours)
{
    Canvas dest(16, 16, 0xFF000000);
    // Read after construction, so that only the copy can account for a higher count.
    int before = dest.mBitsChangedCount;
    // The slanted edge runs along x + y = 14: pixel (6, 5) lies inside it, (8, 8) beyond it.
    const TriVertex triangle[3] = {{2, 2, 0, 0, 0xFFFF0000}, {12, 2, 0, 0, 0xFFFF0000}, {2, 12, 0, 0, 0xFFFF0000}};
    dest.BltTriangles(nullptr, triangle, 1, Rect(0, 0, 16, 16), Color::White, 0, 0, 0, false);
    EXPECT_EQ(dest.At(2, 2), 0xFFFF0000u);
    EXPECT_EQ(dest.At(6, 5), 0xFFFF0000u);
    EXPECT_EQ(dest.At(1, 2), 0xFF000000u);
    EXPECT_EQ(dest.At(12, 2), 0xFF000000u);  // the right edge is out
    EXPECT_EQ(dest.At(8, 8), 0xFF000000u);
    EXPECT_GT(dest.mBitsChangedCount, before);
}

TEST_F(MemoryImageRasterTest, TriangleCopyWithTextureAndOffset)
{
    Canvas dest(16, 16, 0xFF000000);
    // The vertex colours below are 0, yet plain texels are expected, so a colour of 0 must not
    // darken the texture.
    Pattern source;
    // Texture fractions of the whole image; the offset moves the vertices.
    const TriVertex triangle[3] = {{0, 0, 0.125f, 0.125f, 0}, {8, 0, 1.125f, 0.125f, 0}, {0, 8, 0.125f, 1.125f, 0}};
    dest.BltTriangles(&source, triangle, 1, Rect(0, 0, 16, 16), Color::White, 0, 3, 4, false);
    // u = (X - 3) / 2 + 0.5 texels: pixel 3 + 2i takes column i.
    EXPECT_EQ(dest.At(3, 4), Pattern::Texel(0, 0));
    // Pixel 5 gives u = (5 - 3) / 2 + 0.5 = 1.5, the middle of column 1.
    EXPECT_EQ(dest.At(5, 4), Pattern::Texel(1, 0));
    EXPECT_EQ(dest.At(3, 6), Pattern::Texel(0, 1));
    EXPECT_EQ(dest.At(5, 6), Pattern::Texel(1, 1));
    EXPECT_EQ(dest.At(2, 4), 0xFF000000u);
    EXPECT_TRUE(source.mDrawn);
}

TEST_F(MemoryImageRasterTest, IdentityTransformCopiesTheImage)
{
    Canvas dest(8, 8, 0xFF000000);
    Pattern source;
    Matrix3 identity;
    // Corners at +-2 around (4 - 0.5, 4 - 0.5): pixel (X, Y) samples the
    // centre of texel (X - 2, Y - 2).
    dest.BltTransformed(&source, 4, 4, identity, Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4), false);
    // The edges lie at 1.5 and 5.5, so pixels 2 to 5 are covered; checking the whole canvas also
    // catches a shifted or oversized copy.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(dest.At(x, y), inside ? Pattern::Texel(x - 2, y - 2) : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(MemoryImageRasterTest, QuarterTurnRotatesTheImage)
{
    Canvas dest(8, 8, 0xFF000000);
    Pattern source;
    Matrix3 turn;
    // (x, y) -> (y, -x), exactly.
    turn.m[0] = 0;
    turn.m[1] = 1;
    turn.m[3] = -1;
    turn.m[4] = 0;
    dest.BltTransformed(&source, 4, 4, turn, Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4), false);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            // Across the canvas runs the source's row, and down it the column in reverse: u = 5.5
            // - Y and v = X - 1.5. Pixel (2, 2) takes texel (3, 0), and pixel (2, 5) takes texel
            // (0, 0).
            EXPECT_EQ(dest.At(x, y), inside ? Pattern::Texel(5 - y, x - 2) : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(MemoryImageRasterTest, TintedTransformBlends)
{
    Canvas dest(8, 8, 0xFF000000);
    Canvas white(4, 4, 0xFFFFFFFF);
    Matrix3 identity;
    dest.BltTransformed(&white, 4, 4, identity, Rect(0, 0, 8, 8), Color(255, 255, 255, 128), 0, Rect(0, 0, 4, 4),
                        false);
    // Tint alpha 128: source alpha 127, colour 254 weighted to 126.
    EXPECT_EQ(dest.At(3, 3), 0xFF7E7E7Eu);
    // Outside the 4 x 4 area even a translucent draw leaves the canvas as it was.
    EXPECT_EQ(dest.At(1, 1), 0xFF000000u);
}

TEST_F(MemoryImageRasterTest, DestinationFormatFollowsForcedFlags)
{
    Canvas translucent(4, 4, 0x80FF0000);
    Matrix3 identity;

    Canvas withAlpha(8, 8, 0x00000000);
    withAlpha.BltTransformed(&translucent, 4, 4, identity, Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4),
                             false);
    // The weighted red is 255 * 128 >> 8 = 127; over a transparent pixel the blend divides the
    // weight out again, 127 * 256 / 128 = 254.
    EXPECT_EQ(withAlpha.At(3, 3), 0x7FFE0000u);  // 0x8888 keeps the destination's alpha

    Canvas opaque(8, 8, 0x00000000);
    // Must come before the copy, which picks its filler by these flags. The source is the same as
    // above, but now red stays at the weighted 127.
    opaque.ForceAlphaFlags(false, false);
    opaque.BltTransformed(&translucent, 4, 4, identity, Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4), false);
    EXPECT_EQ(opaque.At(3, 3), 0xFF7F0000u);  // 0x888 writes alpha 255
}

TEST_F(MemoryImageRasterTest, BilinearCopyIsFilteredAndBlended)
{
    Canvas dest(10, 10, 0xFF000000);
    Canvas white(6, 6, 0xFFFFFFFF);
    Matrix3 identity;
    // Corners at +-3 around (4.5, 4.5): pixel X samples u = X - 1.5, the
    // centre of texel X - 2.
    dest.BltTransformed(&white, 5, 5, identity, Rect(0, 0, 10, 10), Color::White, 0, Rect(0, 0, 6, 6), true);
    // The filtered alpha of 254 is high enough to be stored as 255, while the colour keeps its
    // loss, 255 * 254 >> 8 = 253.
    EXPECT_EQ(dest.At(4, 4), 0xFFFDFDFDu);  // an inner texel's centre
    EXPECT_EQ(dest.At(0, 0), 0xFF000000u);
}

TEST_F(MemoryImageRasterTest, LastColumnAndRowOfTheClipAreNotDrawn)
{
    Canvas dest(8, 8, 0xFF000000);
    // The shared diagonal x + y = 16 passes beyond pixel (7, 7), so the first triangle alone
    // covers the whole canvas and the edge left undrawn comes from the clip, not from the shape.
    const TriVertex quad[6] = {{-4, -4, 0, 0, 0xFFFFFFFF}, {20, -4, 0, 0, 0xFFFFFFFF}, {-4, 20, 0, 0, 0xFFFFFFFF},
                               {20, -4, 0, 0, 0xFFFFFFFF}, {20, 20, 0, 0, 0xFFFFFFFF}, {-4, 20, 0, 0, 0xFFFFFFFF}};
    dest.BltTriangles(nullptr, quad, 2, Rect(0, 0, 8, 8), Color::White, 0, 0, 0, false);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t expected = (x < 7 && y < 7) ? 0xFFFFFFFFu : 0xFF000000u;
            EXPECT_EQ(dest.At(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(MemoryImageRasterTest, SourceThatIsNoSoftwareImageDrawsNothing)
{
    Canvas dest(8, 8, 0xFF000000);
    // A bare base-class image has no software pixels to sample; the copy must return without
    // touching the target.
    Zest::Image plain;
    Matrix3 identity;
    dest.BltTransformed(&plain, 4, 4, identity, Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4), false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dest.At(x, y), 0xFF000000u);
}

} // namespace
