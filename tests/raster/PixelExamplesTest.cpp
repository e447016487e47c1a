// One pixel at a time: the sampling, tint, vertex-colour and blend examples
// of every filler group, each drawn by a triangle that covers exactly pixel
// (1, 1) of a 3 x 3 destination with constant texture position and colours.
#include <gtest/gtest.h>

#include "raster/PixelOps.h"
#include "raster/TriangleDispatch.h"
#include "tests/raster/RasterReference.h"
#include "tests/raster/RasterTestUtil.h"

namespace {

using namespace RasterTest;
using namespace Zest;

// Where the texel comes from.
enum class Source {
    Texel,        // a 1 x 1 texture of the given texel, point-sampled at its middle
    WhiteCentre,  // the centre of an inner texel of an opaque white 4 x 4 texture
    Centre,       // the centre of an inner texel of a 4 x 4 texture of the given texel
    Outside,      // a fetch past the end of the texture
    None,         // no texture at all
};

// One row of a test table. Check turns it into a single filler call and compares the result. The
// filler and pixelBytes must agree, since the buffer is laid out from pixelBytes alone while the
// filler writes in its own format.
struct Example {
    const char* what;
    TriFiller filler;
    int pixelBytes;
    Source source;
    // Alpha, red, green, blue from the top byte down. WhiteCentre ignores it and uses opaque
    // white; the None rows leave it 0.
    uint32_t texel;
    // Given to all three corners, so no channel changes across the triangle. Rows for groups that
    // take no vertex colour pass 0.
    uint32_t vertexColour;
    SWTint tint;  // alpha, red, green, blue
    // Fills the whole buffer, and so is also the value that the eight pixels around the drawn one
    // must still hold afterwards.
    uint32_t before;
    // Expected value of pixel (1, 1) alone. For 16-bit formats it sits in the low half, as does
    // the value before.
    uint32_t after;
};

// Limits an expected value to the bits that a pixel of this size can hold, so 32-bit and 16-bit
// rows share one comparison.
uint32_t Mask(int pixelBytes)
{
    return pixelBytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
}

// Runs one row: fills a 3 x 3 buffer, builds a texture and a one-pixel triangle to suit the row's
// source, calls the filler directly rather than through the dispatch table, then checks the drawn
// pixel and its neighbours. It uses EXPECT, so one failing row does not hide the rows after it.
void Check(const Example& e)
{
    Buffer buffer(3, 3, e.pixelBytes);
    buffer.FillWith(e.before);
    // Texel and Outside use a 1 x 1 texture; the centre cases need 4 x 4, so that the sampled
    // texel's neighbours also lie inside.
    Texture texture(e.source == Source::Texel || e.source == Source::Outside ? 1 : 4,
                    e.source == Source::Texel || e.source == Source::Outside ? 1 : 4,
                    e.source == Source::WhiteCentre ? 0xFFFFFFFFu : e.texel);
    // 0.5 is the middle of the only texel, 50 lies far past a 1 x 1 texture, and 1.5 is the centre
    // of texel 1 in a 4 x 4 one. None also gets 1.5, but has no texture to read.
    double uv = e.source == Source::Texel ? 0.5 : e.source == Source::Outside ? 50.0 : 1.5;
    SWTexture record = texture.Record();
    // The corners (1, 1), (2, 1) and (1, 2) cover one pixel, because the right, bottom and slanted
    // edges are out: pixels (2, 1) and (1, 2) lie on them. Equal u, v and colour at all corners
    // leave nothing to step, so rounding in the gradients cannot blur the example.
    SWFixedVertex v[3] = {Vertex(1, 1, uv, uv, e.vertexColour), Vertex(2, 1, uv, uv, e.vertexColour),
                          Vertex(1, 2, uv, uv, e.vertexColour)};
    // The filler gets a pointer to this copy, which keeps the const row out of its reach.
    SWTint tint = e.tint;
    // The untextured rows pass a null texture, so their fillers must not read the record.
    e.filler(v, buffer.Bits(), buffer.pitch, e.source == Source::None ? nullptr : &record, &tint);
    EXPECT_EQ(buffer.Get(1, 1), e.after & Mask(e.pixelBytes)) << e.what << std::hex << " got " << buffer.Get(1, 1);
    // A fill rule that lets in the right or bottom edge would show up here and not in the drawn
    // pixel.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x != 1 || y != 1) {
                EXPECT_EQ(buffer.Get(x, y), e.before & Mask(e.pixelBytes)) << e.what << " spilled to " << x << "," << y;
            }
        }
    }
}

// Full tint, but not a neutral one where a filler multiplies by it: a product is shifted down by
// 8, so 255 * 255 >> 8 = 254 and each such step costs one.
constexpr SWTint kWhite{255, 255, 255, 255};

// These fillers overwrite the pixel without blending. Opaque white comes out as 253, since the
// fetch weighs colour by its alpha of 254: 255 * 254 >> 8 = 253. In 565 and 555 that loss
// vanishes, because 253 >> 3 is still 31. Transparent texels and fetches outside the texture are
// drawn as black, not skipped.
TEST(PixelExamplesTest, BilinearPlainFillers)
{
    const Example examples[] = {
        {"opaque white centre", TriFill32_TB, 4, Source::WhiteCentre, 0, 0, kWhite, 0x12345678, 0xFFFDFDFD},
        {"transparent texels draw black", TriFill32_TB, 4, Source::Centre, 0x00FFFFFF, 0, kWhite, 0x12345678,
         0xFF000000},
        {"565", TriFill565_TB, 2, Source::WhiteCentre, 0, 0, kWhite, 0x1234, 0xFFFF},
        {"555", TriFill555_TB, 2, Source::WhiteCentre, 0, 0, kWhite, 0x1234, 0x7FFF},
        {"outside", TriFill565_TB, 2, Source::Outside, 0xFFFFFFFF, 0, kWhite, 0x1234, 0x0000},
    };
    for (const Example& e : examples)
        Check(e);
}

// Texel alpha up to 8 leaves the pixel alone, 9 to 239 blends, and 240 or more is stored as
// opaque. Alpha 9 on white adds 255 * 9 >> 8 = 8, and alpha 239 adds 238. Bilinear fetches arrive
// already weighted by alpha, so half red over black gives 126 instead of the point-sampled 127.
TEST(PixelExamplesTest, TextureAlpha)
{
    // The formats weigh the destination differently. At source alpha 128, blue 255 keeps 255 * 128
    // >> 8 = 127 in 8888, but 255 * 127 >> 8 = 126 in 888. The 16-bit results follow from 5-bit
    // weights: 31 - (128 >> 3) = 15, so red is 15 + (31 * 15 >> 5) = 29 and blue is 14.
    const Example examples[] = {
        {"half red over transparent", TriFill8888_TA, 4, Source::Texel, 0x80FF0000, 0, kWhite, 0x00000000,
         0x7FFE0000},
        {"half red over opaque blue", TriFill8888_TA, 4, Source::Texel, 0x80FF0000, 0, kWhite, 0xFF0000FF,
         0xFF7F007F},
        {"888 weighs the destination by 255 - sa", TriFill888_TA, 4, Source::Texel, 0x80FF0000, 0, kWhite,
         0xFF0000FF, 0xFF7F007E},
        {"565", TriFill565_TA, 2, Source::Texel, 0x80FF0000, 0, kWhite, 0xFFFF, 0xEBAE},
        {"555", TriFill555_TA, 2, Source::Texel, 0x80FF0000, 0, kWhite, 0xFFFF, 0x75CE},
        {"555 drops bit 15", TriFill555_TA, 2, Source::Texel, 0x80FF0000, 0, kWhite, 0x7FFF, 0x75CE},
        {"alpha 8 is skipped", TriFill8888_TA, 4, Source::Texel, 0x08FFFFFF, 0, kWhite, 0x12345678, 0x12345678},
        {"alpha 9 blends", TriFill8888_TA, 4, Source::Texel, 0x09FFFFFF, 0, kWhite, 0xFF000000, 0xFF080808},
        {"alpha 239 blends", TriFill8888_TA, 4, Source::Texel, 0xEFFFFFFF, 0, kWhite, 0xFF000000, 0xFFEEEEEE},
        {"alpha 240 is stored with alpha 255", TriFill8888_TA, 4, Source::Texel, 0xF0123456, 0, kWhite, 0x00ABCDEF,
         0xFF123456},
        {"888 store", TriFill888_TA, 4, Source::Texel, 0xF0123456, 0, kWhite, 0x00ABCDEF, 0xFF123456},
        {"bilinear opaque region stores the filtered colour", TriFill8888_TAB, 4, Source::WhiteCentre, 0, 0, kWhite,
         0x00000000, 0xFFFDFDFD},
        {"bilinear 565", TriFill565_TAB, 2, Source::WhiteCentre, 0, 0, kWhite, 0x0000, 0xFFFF},
        {"bilinear 555", TriFill555_TAB, 2, Source::WhiteCentre, 0, 0, kWhite, 0x0000, 0x7FFF},
        {"bilinear half alpha is premultiplied", TriFill888_TAB, 4, Source::Centre, 0x80FF0000, 0, kWhite,
         0xFF000000, 0xFF7E0000},
    };
    for (const Example& e : examples)
        Check(e);

    // A fetch outside the texture leaves the pixel in all eight members.
    const TriFiller members[] = {TriFill8888_TA, TriFill888_TA, TriFill8888_TAB, TriFill888_TAB};
    // The texel is opaque white, so a fetch that wrongly reached the texture would overwrite the
    // pixel and be noticed.
    for (TriFiller filler : members)
        Check({"outside", filler, 4, Source::Outside, 0xFFFFFFFF, 0, kWhite, 0x12345678, 0x12345678});
    // Kept apart from the 32-bit members because the buffer needs two bytes a pixel and a
    // background that fits in them.
    const TriFiller members16[] = {TriFill565_TA, TriFill555_TA, TriFill565_TAB, TriFill555_TAB};
    for (TriFiller filler : members16)
        Check({"outside", filler, 2, Source::Outside, 0xFFFFFFFF, 0, kWhite, 0x1234, 0x1234});
}

// Here the tint supplies the alpha and the texel's own alpha is ignored. The tint alpha loses one
// in the product, so 241 becomes 240 and is stored, while 240 becomes 239 and blends: 254 * 239 >>
// 8 = 237, or 0xED. A tint alpha of 1 becomes 0 and acts just like 0.
TEST(PixelExamplesTest, GlobalColourOnTextures)
{
    // Alpha 128 becomes 127 and the colour 127 as well. Weighted, that is 127 * 127 >> 8 = 63;
    // white behind it keeps 127, and the sum is 190, or 0xBE.
    const SWTint half{128, 128, 128, 128};
    // Alpha 0 does not mean untouched: the pixel is still rewritten and loses a little. White in
    // 565 falls to 31 * 31 >> 5 = 30 and 63 * 31 >> 5 = 61, which is 0xF7BE.
    const SWTint clear{0, 255, 255, 255};
    const Example examples[] = {
        {"near-white tint", TriFill8888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, {250, 255, 255, 255}, 0, 0xFFFEFEFE},
        {"near-white tint 888", TriFill888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, {250, 255, 255, 255}, 0, 0xFFFEFEFE},
        {"texel alpha takes no part", TriFill8888_TG, 4, Source::Texel, 0x00FFFFFF, 0, {250, 255, 255, 255}, 0,
         0xFFFEFEFE},
        {"half tint on opaque white", TriFill8888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, half, 0xFFFFFFFF, 0xFFBEBEBE},
        {"half tint on zeros", TriFill8888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, half, 0x00000000, 0x7E7E7E7E},
        {"half tint 888", TriFill888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, half, 0xFFFFFFFF, 0xFFBEBEBE},
        {"half tint 565", TriFill565_TG, 2, Source::Texel, 0xFFFFFFFF, 0, half, 0xFFFF, 0xB5D6},
        {"half tint 555", TriFill555_TG, 2, Source::Texel, 0xFFFFFFFF, 0, half, 0x7FFF, 0x5AD6},
        {"tint alpha 0 lowers alpha by one", TriFill8888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, clear, 0xFFFFFFFF,
         0xFEFEFEFE},
        {"tint alpha 1 as 0", TriFill8888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, {1, 255, 255, 255}, 0xFFFFFFFF,
         0xFEFEFEFE},
        {"tint alpha 0 888", TriFill888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, clear, 0xFFFFFFFF, 0xFFFEFEFE},
        {"tint alpha 0 565", TriFill565_TG, 2, Source::Texel, 0xFFFFFFFF, 0, clear, 0xFFFF, 0xF7BE},
        {"tint alpha 0 555", TriFill555_TG, 2, Source::Texel, 0xFFFFFFFF, 0, clear, 0xFFFF, 0x7BDE},
        {"tint alpha 0 555 without bit 15", TriFill555_TG, 2, Source::Texel, 0xFFFFFFFF, 0, clear, 0x7FFF, 0x7BDE},
        {"tint alpha 241 is opaque", TriFill888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, {241, 255, 255, 255},
         0xFF000000, 0xFFFEFEFE},
        {"tint alpha 240 blends", TriFill888_TG, 4, Source::Texel, 0xFFFFFFFF, 0, {240, 255, 255, 255}, 0xFF000000,
         0xFFEDEDED},
        {"outside with tint alpha 255 is opaque black", TriFill8888_TG, 4, Source::Outside, 0xFFFFFFFF, 0,
         {255, 10, 20, 30}, 0x12345678, 0xFF000000},
        {"bilinear weighs by the tint alpha", TriFill888_TGB, 4, Source::WhiteCentre, 0, 0, {128, 255, 255, 255},
         0xFF000000, 0xFF7E7E7E},
    };
    for (const Example& e : examples)
        Check(e);
}

// Vertex colours scale the texel and the vertex alpha alone decides between storing and blending.
// At vertex alpha 0 the 888 pixel still drops from 200 to 200 * 255 >> 8 = 199. Over a
// half-transparent 8888 pixel the division restores the colour, and only the alpha falls by one. A
// fetch outside counts as black: at vertex alpha 0x81, white keeps 255 * 127 >> 8 = 126.
TEST(PixelExamplesTest, VertexColoursOnTextures)
{
    const Example examples[] = {
        {"white under white", TriFill8888_TV, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0, 0xFFFEFEFE},
        {"white under white 888", TriFill888_TV, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0, 0xFFFEFEFE},
        {"128 gives 127", TriFill8888_TV, 4, Source::Texel, 0xFF808080, 0xFFFFFFFF, kWhite, 0, 0xFF7F7F7F},
        {"1 gives 0", TriFill8888_TV, 4, Source::Texel, 0xFF010101, 0xFFFFFFFF, kWhite, 0x12345678, 0xFF000000},
        {"vertex alpha 241 is opaque", TriFill888_TV, 4, Source::Texel, 0xFFFFFFFF, 0xF1FFFFFF, kWhite, 0xFF000000,
         0xFFFEFEFE},
        {"vertex alpha 240 blends", TriFill888_TV, 4, Source::Texel, 0xFFFFFFFF, 0xF0FFFFFF, kWhite, 0xFF000000,
         0xFFEDEDED},
        {"vertex alpha 0, 888", TriFill888_TV, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFC86432,
         0xFFC76331},
        {"vertex alpha 1, 888", TriFill888_TV, 4, Source::Texel, 0xFFFFFFFF, 0x01FFFFFF, kWhite, 0xFFC86432,
         0xFFC76331},
        {"vertex alpha 0 over opaque", TriFill8888_TV, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFC86432,
         0xFEC76331},
        {"vertex alpha 0 over half", TriFill8888_TV, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0x80C86432,
         0x7FC86432},
        {"vertex alpha 0, 565", TriFill565_TV, 2, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFFF, 0xF7BE},
        {"texel alpha takes no part", TriFill8888_TV, 4, Source::Texel, 0x00FFFFFF, 0xFFFFFFFF, kWhite, 0,
         0xFFFEFEFE},
        {"outside draws black", TriFill8888_TV, 4, Source::Outside, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0x12345678,
         0xFF000000},
        {"outside 565", TriFill565_TV, 2, Source::Outside, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0x1234, 0x0000},
        {"outside blends black", TriFill888_TV, 4, Source::Outside, 0xFFFFFFFF, 0x81FFFFFF, kWhite, 0xFFFFFFFF,
         0xFF7E7E7E},
        {"555 keeps bit 15 clear", TriFill555_TV, 2, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0xFFFF, 0x7FFF},
        {"bilinear scales once more by the vertex alpha", TriFill8888_TVB, 4, Source::WhiteCentre, 0, 0xFFFFFFFF,
         kWhite, 0, 0xFFFBFBFB},
    };
    for (const Example& e : examples)
        Check(e);
}

// Vertex and tint are multiplied together, so white meets a factor of 254 and ends at 255 * 254 >>
// 8 = 253. The alpha loses one twice, which moves the threshold up: 242 goes to 241 and 240 and is
// stored, 241 ends at 239 and blends, and 2 ends at 0. Texel alpha has no say here, so outside
// fetches draw black with that same alpha.
TEST(PixelExamplesTest, VertexAndGlobalColoursOnTextures)
{
    const Example examples[] = {
        {"all 255: factors 254", TriFill8888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0, 0xFFFDFDFD},
        {"tint alpha 242 is opaque", TriFill888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, {242, 255, 255, 255},
         0xFF000000, 0xFFFDFDFD},
        {"tint alpha 241 blends", TriFill888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, {241, 255, 255, 255},
         0xFF000000, 0xFFECECEC},
        {"tint alpha 128", TriFill888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, {128, 255, 255, 255},
         0xFF000000, 0xFF7C7C7C},
        {"tint alpha 2: a = 0", TriFill888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, {2, 255, 255, 255},
         0xFFC86432, 0xFFC76331},
        {"vertex alpha 0: a = 0", TriFill888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFC86432,
         0xFFC76331},
        {"a = 0 over opaque", TriFill8888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFC86432,
         0xFEC76331},
        {"a = 0 over half", TriFill8888_TVG, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0x80C86432,
         0x7FC86432},
        {"a = 0, 565", TriFill565_TVG, 2, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFFF, 0xF7BE},
        {"outside is black under the vertex-and-tint alpha", TriFill888_TVG, 4, Source::Outside, 0xFFFFFFFF,
         0xFFFFFFFF, {128, 255, 255, 255}, 0xFFFFFFFF, 0xFF808080},
        {"outside, opaque", TriFill8888_TVG, 4, Source::Outside, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0x12345678,
         0xFF000000},
        {"texel alpha takes no part", TriFill8888_TVG, 4, Source::Texel, 0x00FFFFFF, 0xFFFFFFFF, kWhite, 0,
         0xFFFDFDFD},
        {"bilinear writes the weighted source", TriFill8888_TVGB, 4, Source::WhiteCentre, 0, 0xFFFFFFFF, kWhite, 0,
         0xFFF9F9F9},
    };
    for (const Example& e : examples)
        Check(e);
}

// The source alpha is texel alpha times tint alpha, but the skip test looks at the texel alpha
// alone. Texel alpha 12 with tint alpha 20 passes it, although 12 * 20 >> 8 = 0, and the pixel is
// rewritten: 128 falls to 127. Texel alpha 8 leaves the pixel exactly as it was.
TEST(PixelExamplesTest, TextureAlphaWithGlobalColour)
{
    // Three unlike colour factors reveal swapped channels. In the first row alpha is 192 * 128 >>
    // 8 = 96 and red 254 * 96 >> 8 = 95. The destination adds 10, and the combined alpha is 128 +
    // 96 - 48 = 176, so red is 105 * 256 / 176 = 152 (0x98) and the stored alpha 175 (0xAF).
    const SWTint point{128, 255, 128, 0};
    // The filtered texel has alpha 254, so the source alpha is 254 * 200 >> 8 = 198. Over alpha
    // 128 the combined alpha is 128 + 198 - 99 = 227, stored as 226 (0xE2). The same 254 puts the
    // bilinear threshold at tint alpha 242, where point sampling already stores at 241.
    const SWTint bilinear{200, 255, 128, 64};
    const Example examples[] = {
        {"8888", TriFill8888_TAG, 4, Source::Texel, 0xC0FF8040, 0, point, 0x80204060, 0xAF98402B},
        {"888", TriFill888_TAG, 4, Source::Texel, 0xC0FF8040, 0, point, 0x12204060, 0xFF723F3B},
        {"888 ignores the destination alpha", TriFill888_TAG, 4, Source::Texel, 0xC0FF8040, 0, point, 0xFF204060,
         0xFF723F3B},
        {"565", TriFill565_TAG, 2, Source::Texel, 0xC0FF8040, 0, point, 0x4208, 0x79E4},
        {"555", TriFill555_TAG, 2, Source::Texel, 0xC0FF8040, 0, point, 0x4208, 0x5184},
        {"8888 bilinear", TriFill8888_TAGB, 4, Source::WhiteCentre, 0, 0, bilinear, 0x80204060, 0xE2E17643},
        {"888 bilinear", TriFill888_TAGB, 4, Source::WhiteCentre, 0, 0, bilinear, 0x12204060, 0xFFCB7046},
        {"565 bilinear", TriFill565_TAGB, 2, Source::WhiteCentre, 0, 0, bilinear, 0x4208, 0xCB67},
        {"555 bilinear", TriFill555_TAGB, 2, Source::WhiteCentre, 0, 0, bilinear, 0x4208, 0x6DE7},
        {"texel alpha 9 blends with sa 8", TriFill8888_TAG, 4, Source::Texel, 0x09FFFFFF, 0, {255, 255, 255, 254},
         0x11223344, 0x185B656F},
        {"texel alpha 8 is skipped", TriFill8888_TAG, 4, Source::Texel, 0x08FFFFFF, 0, {255, 255, 255, 254},
         0x11223344, 0x11223344},
        {"outside is skipped", TriFill8888_TAG, 4, Source::Outside, 0xFFFFFFFF, 0, kWhite, 0x11223344, 0x11223344},
        {"point threshold: stored", TriFill8888_TAG, 4, Source::Texel, 0xFFFFFFFF, 0, {241, 255, 255, 254},
         0x11223344, 0xFFFEFEFD},
        {"point threshold: blended", TriFill8888_TAG, 4, Source::Texel, 0xFFFFFFFF, 0, {240, 255, 255, 254},
         0x00000000, 0xEEFDFDFC},
        {"bilinear threshold: stored", TriFill8888_TAGB, 4, Source::WhiteCentre, 0, 0, {242, 255, 255, 254},
         0x11223344, 0xFFEEEEED},
        {"bilinear threshold: blended", TriFill8888_TAGB, 4, Source::WhiteCentre, 0, 0, {241, 255, 255, 254},
         0x00000000, 0xEEFDFDFC},
        {"sa 0 still rewrites 888", TriFill888_TAG, 4, Source::Texel, 0x0CFFFFFF, 0, {20, 255, 255, 254},
         0xFF808080, 0xFF7F7F7F},
        {"sa 0 still rewrites 8888", TriFill8888_TAG, 4, Source::Texel, 0x0CFFFFFF, 0, {20, 255, 255, 254},
         0xFF808080, 0xFE7F7F7F},
        {"sa 0 still rewrites 565", TriFill565_TAG, 2, Source::Texel, 0x0CFFFFFF, 0, {20, 255, 255, 254}, 0xFFFF,
         0xF7BE},
    };
    for (const Example& e : examples)
        Check(e);
}

// Texel alpha times vertex alpha gives the source alpha a, and again only the texel alpha can skip
// the pixel. Texel alpha 9 under full vertex alpha gives a = 9 * 255 >> 8 = 8, and white adds 254
// * 8 >> 8 = 7. Vertex alpha 0 still rewrites the pixel, with the same small losses as in the
// groups that ignore texel alpha.
TEST(PixelExamplesTest, TextureAlphaWithVertexColours)
{
    // In the half vertex alpha row a is 127 and red is weighted to 254 * 127 >> 8 = 126. Over
    // nothing the division gives 126 * 256 / 127 = 253 (0xFD), and the alpha is stored as 126
    // (0x7E).
    const Example examples[] = {
        {"opaque white", TriFill8888_TAV, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0, 0xFFFEFEFE},
        {"opaque white 888", TriFill888_TAV, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0, 0xFFFEFEFE},
        {"opaque white 565", TriFill565_TAV, 2, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0, 0xFFFF},
        {"opaque white 555", TriFill555_TAV, 2, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0x8000, 0x7FFF},
        {"vertex alpha 241 stores", TriFill8888_TAV, 4, Source::Texel, 0xFF808080, 0xF1FFFFFF, kWhite, 0,
         0xFF7F7F7F},
        {"vertex alpha 240 blends", TriFill888_TAV, 4, Source::Texel, 0xFF808080, 0xF0FFFFFF, kWhite, 0xFF000000,
         0xFF767676},
        {"texel alpha 8 is skipped", TriFill888_TAV, 4, Source::Texel, 0x08FFFFFF, 0xFFFFFFFF, kWhite, 0xFF000000,
         0xFF000000},
        {"texel alpha 9 blends with a = 8", TriFill888_TAV, 4, Source::Texel, 0x09FFFFFF, 0xFFFFFFFF, kWhite,
         0xFF000000, 0xFF070707},
        {"vertex alpha 0, 888", TriFill888_TAV, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFC86432,
         0xFFC76331},
        {"vertex alpha 0 over opaque", TriFill8888_TAV, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite,
         0xFFC86432, 0xFEC76331},
        {"vertex alpha 0 over half", TriFill8888_TAV, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0x80C86432,
         0x7FC86432},
        {"vertex alpha 0, 565", TriFill565_TAV, 2, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFFF, 0xF7BE},
        {"vertex alpha 0, 555", TriFill555_TAV, 2, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFFF, 0x7BDE},
        {"vertex alpha 0, 555 without bit 15", TriFill555_TAV, 2, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite,
         0x7FFF, 0x7BDE},
        {"red at half vertex alpha over transparent", TriFill8888_TAV, 4, Source::Texel, 0xFFFF0000, 0x80FFFFFF,
         kWhite, 0x00000000, 0x7EFD0000},
        {"outside is skipped", TriFill8888_TAV, 4, Source::Outside, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0x12345678,
         0x12345678},
        {"bilinear centre", TriFill8888_TAVB, 4, Source::WhiteCentre, 0, 0xFFFFFFFF, kWhite, 0, 0xFFFBFBFB},
        {"bilinear centre 888", TriFill888_TAVB, 4, Source::WhiteCentre, 0, 0xFFFFFFFF, kWhite, 0, 0xFFFBFBFB},
    };
    for (const Example& e : examples)
        Check(e);
}

// Vertex and tint alpha make a factor of at most 254, which then scales the texel alpha: 242 * 254
// >> 8 = 240 is stored, 241 gives 239 and blends. Skipping still depends on the unscaled texel
// alpha, so 8 is skipped and 9 draws with a = 9 * 254 >> 8 = 8.
TEST(PixelExamplesTest, TextureAlphaWithVertexAndGlobalColours)
{
    // Over a destination of alpha 1, a source with a = 0 leaves nothing: the alpha drops to 0 and
    // the weighted colours round down to 0, so the whole word is cleared.
    const Example examples[] = {
        {"texel alpha 8 is skipped", TriFill8888_TAVG, 4, Source::Texel, 0x08FFFFFF, 0xFFFFFFFF, {128, 1, 2, 3},
         0x12345678, 0x12345678},
        {"texel alpha 9 takes part", TriFill888_TAVG, 4, Source::Texel, 0x09FFFFFF, 0xFFFFFFFF, kWhite, 0xFF000000,
         0xFF070707},
        {"texel alpha 242 is opaque", TriFill8888_TAVG, 4, Source::Texel, 0xF2FFFFFF, 0xFFFFFFFF, kWhite, 0,
         0xFFFDFDFD},
        {"texel alpha 241 blends", TriFill888_TAVG, 4, Source::Texel, 0xF1FFFFFF, 0xFFFFFFFF, kWhite, 0xFF000000,
         0xFFECECEC},
        {"tint alpha 128: a = 126", TriFill888_TAVG, 4, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF,
         {128, 255, 255, 255}, 0xFF000000, 0xFF7C7C7C},
        {"vertex alpha 0, 888", TriFill888_TAVG, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFC86432,
         0xFFC76331},
        {"tint alpha 0, 565", TriFill565_TAVG, 2, Source::Texel, 0xFFFFFFFF, 0xFFFFFFFF, {0, 255, 255, 255}, 0xFFFF,
         0xF7BE},
        {"a = 0 over opaque", TriFill8888_TAVG, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0xFFC86432,
         0xFEC76331},
        {"a = 0 over alpha 1", TriFill8888_TAVG, 4, Source::Texel, 0xFFFFFFFF, 0x00FFFFFF, kWhite, 0x01C86432,
         0x00000000},
        {"outside is skipped", TriFill8888_TAVG, 4, Source::Outside, 0xFFFFFFFF, 0xFFFFFFFF, kWhite, 0x12345678,
         0x12345678},
        {"888 writes alpha 255", TriFill888_TAVG, 4, Source::Texel, 0x80FFFFFF, 0xFFFFFFFF, kWhite, 0x00000000,
         0xFF7D7D7D},
    };
    for (const Example& e : examples)
        Check(e);
}

// Without a texture the vertex alpha is compared as it stands: up to 8 writes nothing, 9 to 240
// blends, 241 and above stores the colour unchanged. Storing thus starts one step later than the
// 240 of the texture-alpha fillers. The tinted fillers multiply first, so tint alpha 128 leaves
// 127 and white comes to 254 * 127 >> 8 = 126.
TEST(PixelExamplesTest, UntexturedColourFills)
{
    // For the 888 row over red 100, the source gives 200 * 128 >> 8 = 100 and the destination 100
    // * 127 >> 8 = 49, together 149 (0x95). In 565 full red over full red dips to 15 + 14 = 29,
    // because the weights do not add up to a whole.
    const Example examples[] = {
        {"alpha 255 is stored", TriFill8888_V, 4, Source::None, 0, 0xFF102030, kWhite, 0x00ABCDEF, 0xFF102030},
        {"alpha 255 is stored 888", TriFill888_V, 4, Source::None, 0, 0xFF102030, kWhite, 0x00ABCDEF, 0xFF102030},
        {"alpha 255 is stored 565", TriFill565_V, 2, Source::None, 0, 0xFFFF8040, kWhite, 0x0000, 0xFC08},
        {"alpha 255 is stored 555", TriFill555_V, 2, Source::None, 0, 0xFFFF8040, kWhite, 0x8000, 0x7E08},
        {"alpha 0 writes nothing", TriFill8888_V, 4, Source::None, 0, 0x00FFFFFF, kWhite, 0x12345678, 0x12345678},
        {"alpha 8 writes nothing", TriFill888_V, 4, Source::None, 0, 0x08FFFFFF, kWhite, 0x12345678, 0x12345678},
        {"alpha 9 blends", TriFill888_V, 4, Source::None, 0, 0x09FFFFFF, kWhite, 0xFF000000, 0xFF080808},
        {"alpha 240 blends", TriFill888_V, 4, Source::None, 0, 0xF0FFFFFF, kWhite, 0xFF000000, 0xFFEFEFEF},
        {"alpha 241 is stored", TriFill888_V, 4, Source::None, 0, 0xF1FFFFFF, kWhite, 0xFF000000, 0xFFFFFFFF},
        {"half over transparent", TriFill8888_V, 4, Source::None, 0, 0x80C86432, kWhite, 0x00000000, 0x7FC86432},
        {"half over opaque keeps alpha 255", TriFill8888_V, 4, Source::None, 0, 0x80C86432, kWhite, 0xFF000000,
         0xFF643219},
        {"888 half red over red 100", TriFill888_V, 4, Source::None, 0, 0x80C80000, kWhite, 0xFF640000, 0xFF950000},
        {"565 half red over red 31", TriFill565_V, 2, Source::None, 0, 0x80FF0000, kWhite, 0xF800, 0xE800},
        {"tint folded into white vertices", TriFill8888_VG, 4, Source::None, 0, 0xFFFFFFFF, {254, 255, 255, 255},
         0x00000000, 0xFFFEFEFE},
        {"tint alpha halves the vertex alpha", TriFill888_VG, 4, Source::None, 0, 0xFFFFFFFF, {128, 255, 255, 255},
         0xFF000000, 0xFF7E7E7E},
        {"nothing without vertex colours", TriFillNone, 4, Source::None, 0, 0xFFFFFFFF, kWhite, 0x12345678,
         0x12345678},
    };
    for (const Example& e : examples)
        Check(e);
}

TEST(PixelExamplesTest, FixedFloor)
{
    struct Case {
        int32_t in, out;
    };
    // The last case is the largest positive value, which must round down without overflowing.
    const Case cases[] = {{0x18000, 0x10000}, {1, 0},           {0, -0x10000},       {-1, -0x20000},
                          {-0x10000, -0x20000}, {-0x8000, -0x20000}, {0x7FFFFFFF, 0x7FFF0000}};
    for (const Case& c : cases)
        EXPECT_EQ(Zest::FixedFloor(c.in), c.out) << std::hex << c.in;
}

// Calls the fetch directly, without a filler, to pin its raw result: the colour is already
// weighted by the returned alpha, and a position outside yields 0.
TEST(PixelExamplesTest, BilinearFetch)
{
    Texture white(8, 8, 0xFFFFFFFF);
    SWTexture record = white.Record();
    EXPECT_EQ(Zest::FetchTexelBilinear(record, Fix(1.5), Fix(1.5)), 0xFEFDFDFDu);
    // Exactly half a texel from the corner still counts as outside; the next line moves in by the
    // smallest 16.16 step and gets the full texel. This matches FixedFloor sending 0 to -1.0.
    EXPECT_EQ(Zest::FetchTexelBilinear(record, Fix(0.5), Fix(0.5)), 0u);
    EXPECT_EQ(Zest::FetchTexelBilinear(record, Fix(0.5) + 1, Fix(0.5) + 1), 0xFEFDFDFDu);

    // A transparent texel adds neither colour nor alpha, whatever its bytes.
    Texture mixed(4, 4, 0xFFFFFFFF);
    // Red and blue are full but alpha is 0, so any leak of the hidden colour would raise blue
    // above green.
    mixed.At(2, 1) = 0x00FF00FF;
    SWTexture mixedRecord = mixed.Record();
    // The two opaque and transparent columns share the weight equally, which leaves alpha 127 and
    // colour 255 * 127 >> 8 = 126.
    uint32_t p = Zest::FetchTexelBilinear(mixedRecord, Fix(2.0), Fix(1.5));  // halfway between columns 1 and 2
    EXPECT_EQ(p >> 24, 127u);
    EXPECT_EQ(p & 0xFF, ((255u * 127u) >> 8));
    EXPECT_EQ((p >> 8) & 0xFF, ((255u * 127u) >> 8));

    // Right edge: the neighbour of the last column is the next row's first.
    Texture edge(2, 2, 0);
    // All other texels are 0, so alpha or blue in the result can come from this texel only.
    edge.At(0, 1) = 0xFF0000FF;
    SWTexture edgeRecord = edge.Record();
    // Row 0 is sampled one step past its centre line, since exactly 0.5 would return 0. The texel
    // after (1, 0) in memory is (0, 1), whose half weight gives alpha 127.
    uint32_t atEdge = Zest::FetchTexelBilinear(edgeRecord, Fix(2.0), Fix(0.5) + 1);  // between column 1 and "column 2"
    EXPECT_EQ(atEdge >> 24, 127u);
    EXPECT_EQ(atEdge & 0xFF, (255u * 127u) >> 8);
}

// The divisor is the combined alpha of source and destination, which is 0 when both are 0 and then
// needs its own path. With alpha 7 over nothing, 7 * 256 / 7 = 256 does not fit in a byte; unless
// held at 255 it would carry into the next channel.
TEST(PixelExamplesTest, BlendsDoNotDivideByZero)
{
    // Source alpha 0 over alpha 0: nothing covers the pixel; it stays.
    EXPECT_EQ(Zest::Blend8888(0x00123456, Rgb{0, 0, 0}, 0), 0x00123456u);
    // A quotient of 256 (bilinear sources over a transparent pixel) holds at 255.
    EXPECT_EQ(Zest::Blend8888(0x00000000, Rgb{7, 7, 7}, 7), 0x06FFFFFFu);
    // Otherwise sa 0 keeps the colour less what the division drops; alpha - 1.
    EXPECT_EQ(Zest::Blend8888(0x80C86432, Rgb{0, 0, 0}, 0), 0x7FC86432u);
}

} // namespace

namespace {

// Compares the blend with the slow reference for all 65536 alpha pairs, with four destination and
// four source levels each, about a million blends. The ASSERT stops at the first mismatch rather
// than printing a flood of them.
TEST(PixelExamplesTest, Blend8888OverEveryAlphaPair)
{
    // Every destination alpha against every source alpha, with channels at
    // their ends and in between, as the formula divides.
    for (uint32_t da = 0; da < 256; ++da) {
        for (uint32_t sa = 0; sa < 256; ++sa) {
            for (uint32_t dc : {0u, 1u, 127u, 255u}) {
                // The largest weighted colour a point-sampled source can have at this alpha, for
                // example 127 at alpha 128. Going one above it reaches the quotients that must be
                // held at 255.
                uint32_t bound = (255 * sa) >> 8;
                for (uint32_t sc : {0u, bound / 2, bound, bound + 1}) {
                    // Green runs opposite to red and blue, so a low and a high channel are blended
                    // in the same word and a carry between them would show.
                    uint32_t d = da << 24 | dc << 16 | (255 - dc) << 8 | dc;
                    // Blue gets no source colour, which tests the destination's share by itself;
                    // the reference receives the same values.
                    Zest::Rgb s{sc, sc, 0};
                    uint32_t expected = RasterRef::Blend(RasterRef::Format::k8888, d, RasterRef::Col{sc, sc, 0}, sa);
                    ASSERT_EQ(Zest::Blend8888(d, s, sa), expected) << da << " " << sa << " " << dc << " " << sc;
                }
            }
        }
    }
}

} // namespace
