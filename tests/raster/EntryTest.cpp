// The entry: strip walk, clipping, 16.16 conversion, the choice of table
// entry, and the table itself. Recording fillers stand in for the real ones
// where the test is about what the entry hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "media/images/MemoryImage.h"
#include "raster/SWTri.h"
#include "raster/TriangleClip.h"
#include "raster/TriangleDispatch.h"
#include "tests/raster/RasterTestUtil.h"

namespace {

using namespace RasterTest;
using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::SWTriVertex;
using Zest::TriangleDispatchTable;

// Holds what one filler call was given. Vertices, texture and tint are copied, since the pointers
// need only be good during the call; bits stays a pointer, so a test can compare it with the
// buffer it passed.
struct Recorded {
    int index;
    SWFixedVertex v[3];
    void* bits;
    int32_t pitch;
    SWTexture texture;
    SWTint tint;
};

// The recorders share one log, because a table entry is a plain function and has nowhere else to
// leave its result. Records stand in the order of the calls, so a test that draws again clears the
// log before it reads from index 0.
std::vector<Recorded>& Log()
{
    static std::vector<Recorded> log;
    return log;
}

template <int I>
void Record(SWFixedVertex* v, void* bits, int32_t pitch, const SWTexture* texture, const SWTint* tint)
{
    Log().push_back({I, {v[0], v[1], v[2]}, bits, pitch, *texture, *tint});
}

template <size_t... I>
void InstallRecorders(std::index_sequence<I...>)
{
    ((TriangleDispatchTable[I] = &Record<static_cast<int>(I)>), ...);
}

// A software image of the given pixels, flags left to be scanned.
class Picture : public MemoryImage {
public:
    Picture(int width, int height, uint32_t pixel) : MemoryImage(nullptr)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height), pixel);
        SetBits(pixels.data(), width, height, false);
    }
};

// Large enough to hold the strips drawn with it whole, so that each triangle reaches the filler
// uncut and in a single call.
const Rect kWide(0, 0, 1000, 1000);
const Color kWhiteColour = Color::White;

// Swaps the real fillers for recorders around each test, so that the index, vertices, texture and
// tint can be checked as the entry hands them over, without looking at pixels.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        // 128 is four pixel formats of 32 entries each: the format sits above the five flag bits
        // of the index.
        InstallRecorders(std::make_index_sequence<128>());
    }
    // The table is global, so the real fillers go back in after each test; otherwise a later test
    // that looks at pixels would call recorders.
    void TearDown() override { Zest::InitTriangleDispatchTable(); }

    // One row of four pixels, 16 bytes, is enough only because recorders write nothing here; real
    // fillers would run past its end with these vertices.
    uint32_t mBits[4] = {};
};

TEST_F(EntryTest, StripOfFourIsTwoTrianglesOfOneWinding)
{
    // Each vertex carries its own number in the blue byte, so the log shows which strip vertex
    // landed in which place.
    const SWTriVertex strip[4] = {
        {10, 10, 0, 0, 0xFF000001}, {20, 10, 0, 0, 0xFF000002}, {10, 20, 0, 0, 0xFF000003}, {20, 20, 0, 0, 0xFF000004}};
    Zest::SWDrawTriangles(kWide, kWhiteColour, strip, 4, nullptr, mBits, 16, 0x8888, false, true);
    ASSERT_EQ(Log().size(), 2u);
    // (0, 1, 2) and (1, 3, 2): top-left, top-right, bottom-left, then
    // top-right, bottom-right, bottom-left.
    const int expected[2][3] = {{0, 1, 2}, {1, 3, 2}};
    // The second triangle has its last two vertices swapped to keep the winding: the cross product
    // of the sides is 100 for (0, 1, 2) and for (1, 3, 2), but -100 for (1, 2, 3).
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(Log()[t].index, 0x04);
        for (int i = 0; i < 3; ++i) {
            const SWTriVertex& want = strip[expected[t][i]];
            EXPECT_EQ(Log()[t].v[i].x, Fix(want.x)) << t << " " << i;
            EXPECT_EQ(Log()[t].v[i].y, Fix(want.y)) << t << " " << i;
            EXPECT_EQ(Log()[t].v[i].blue, static_cast<int32_t>((want.color & 0xFF) << 16)) << t << " " << i;
        }
    }
}

TEST_F(EntryTest, FixedPointConversion)
{
    // Width and height differ, so a u scaled by the height or a v scaled by the width would show.
    Picture texture(64, 32, 0xFF00FF00);
    const SWTriVertex strip[3] = {{10.7f, 2.25f, 0.5f, 0.25f, 0x80402010},
                                  {30.0f, 2.25f, 1.0f, 0.0f, 0xFF000000},
                                  {10.7f, 20.5f, 0.0f, 1.0f, 0x00FFFFFF}};
    Zest::SWDrawTriangles(kWide, kWhiteColour, strip, 3, &texture, mBits, 16, 0x8888, false, true);
    ASSERT_EQ(Log().size(), 1u);
    const Recorded& r = Log()[0];
    // 0x10 for the texture plus 0x04 for vertex colours; the opaque pixels leave the texture alpha
    // bit, 0x08, clear.
    EXPECT_EQ(r.index, 0x14);
    EXPECT_EQ(r.v[0].x, static_cast<int32_t>(10.7f * 65536.0));  // truncated toward zero
    EXPECT_EQ(r.v[0].y, Fix(2.25));
    EXPECT_EQ(r.v[0].u, 32 << 16);  // u 0.5 on 64 texels
    EXPECT_EQ(r.v[0].v, 8 << 16);
    // The colour splits into alpha, red, green and blue from the top byte down, and each channel
    // is widened to 16.16 on its own.
    EXPECT_EQ(r.v[0].alpha, 0x80 << 16);
    EXPECT_EQ(r.v[0].red, 0x40 << 16);
    EXPECT_EQ(r.v[0].green, 0x20 << 16);
    EXPECT_EQ(r.v[0].blue, 0x10 << 16);
    // A coordinate of 1.0 is not pulled back to the last texel: u becomes the full width, 64, and
    // v on the next vertex the full height, 32.
    EXPECT_EQ(r.v[1].u, 64 << 16);
    EXPECT_EQ(r.v[2].v, 32 << 16);
    EXPECT_EQ(r.texture.bits, texture.GetBits());
    EXPECT_EQ(r.texture.width, 64);
    EXPECT_EQ(r.texture.texelCount, 64 * 32);
    EXPECT_EQ(r.bits, static_cast<void*>(mBits));
    EXPECT_EQ(r.pitch, 16);
}

TEST_F(EntryTest, TableEntryFollowsTheFlags)
{
    Picture opaque(4, 4, 0xFF808080);
    Picture translucent(4, 4, 0x80808080);
    Picture holes(4, 4, 0xFF808080);
    // A single clear pixel among sixteen is enough to select the alpha entry. OnBitsChanged() has
    // to follow the write, so that the draw scans the pixels again.
    holes.GetBits()[5] = 0x00000000;
    holes.OnBitsChanged();
    const SWTriVertex strip[3] = {{1, 1, 0, 0, 0xFFFFFFFF}, {3, 1, 1, 0, 0xFFFFFFFF}, {1, 3, 0, 1, 0xFFFFFFFF}};
    // Differs from white in alpha alone, so a check for white that looked only at red, green and
    // blue would miss it.
    const Color nearWhite(255, 255, 255, 254);
    struct Case {
        const char* what;
        MemoryImage* texture;
        Color colour;
        int format;
        bool bilinear;
        bool vertexColours;
        int index;
    };
    // The flags add up: 0x10 texture, 0x08 texture alpha, 0x04 vertex colours, 0x02 global colour,
    // 0x01 bilinear. The format adds 0x00, 0x20, 0x40 or 0x60. So 0x5E is 0x40 + 0x10 + 0x08 +
    // 0x04 + 0x02, and 0x79 is 0x60 + 0x10 + 0x08 + 0x01, where bilinear sets the alpha bit over
    // an opaque texture.
    const Case cases[] = {
        {"opaque texture", &opaque, kWhiteColour, 0x8888, false, false, 0x10},
        {"opaque texture, bilinear selects texture alpha", &opaque, kWhiteColour, 0x8888, true, false, 0x19},
        {"translucent texture", &translucent, kWhiteColour, 0x8888, false, false, 0x18},
        {"transparent holes", &holes, kWhiteColour, 0x8888, false, false, 0x18},
        {"alpha 254 is a global colour", &opaque, nearWhite, 0x8888, false, false, 0x12},
        {"vertex colours", &opaque, kWhiteColour, 0x8888, false, true, 0x14},
        {"everything", &translucent, nearWhite, 0x8888, true, true, 0x1F},
        {"0x888", &opaque, kWhiteColour, 0x888, false, false, 0x30},
        {"0x565", &translucent, nearWhite, 0x565, false, true, 0x5E},
        {"0x555", &opaque, kWhiteColour, 0x555, true, false, 0x79},
        {"untextured", nullptr, kWhiteColour, 0x8888, false, true, 0x04},
        {"untextured bilinear keeps A clear", nullptr, nearWhite, 0x555, true, true, 0x67},
        {"untextured without vertex colours", nullptr, nearWhite, 0x8888, false, false, 0x02},
    };
    for (const Case& c : cases) {
        Log().clear();
        Zest::SWDrawTriangles(kWide, c.colour, strip, 3, c.texture, mBits, 16, c.format, c.bilinear, c.vertexColours);
        ASSERT_EQ(Log().size(), 1u) << c.what;
        EXPECT_EQ(Log()[0].index, c.index) << c.what;
        // The tint is handed over in the white cases too, although their index has 0x02 clear.
        EXPECT_EQ(Log()[0].tint.alpha, c.colour.mAlpha) << c.what;
        EXPECT_EQ(Log()[0].tint.red, c.colour.mRed) << c.what;
    }
}

TEST_F(EntryTest, UnknownFormatsDrawNothing)
{
    // The fillers would write 32-bit pixels into a destination of unknown
    // pixel size.
    const SWTriVertex strip[3] = {{1, 1, 0, 0, 0xFFFFFFFF}, {3, 1, 0, 0, 0xFFFFFFFF}, {1, 3, 0, 0, 0xFFFFFFFF}};
    // The format has to match as a whole: 0x8889 is one bit away from 0x8888, and 0x5555 ends in
    // the digits of 0x555, so a test of some of the bits would let them through.
    for (int format : {0, 0x1234, 0x8889, -1, 0x5555})
        Zest::SWDrawTriangles(kWide, kWhiteColour, strip, 3, nullptr, mBits, 16, format, false, true);
    EXPECT_TRUE(Log().empty());
}

// The entry scans a changed image even when the strip holds no triangle, so an early return for
// fewer than three vertices has to come after the scan. The count is signed, and a negative one is
// treated like an empty strip.
TEST_F(EntryTest, ShortStripsDrawNothingButUpdateTheFlags)
{
    for (int count : {2, 0, -5}) {
        Picture texture(2, 2, 0xFF000000);
        texture.GetBits()[3] = 0x00FFFFFF;
        texture.OnBitsChanged();
        // The clear pixel is already in place, but the flag still has its old value: it is the
        // draw call below that brings it up to date.
        ASSERT_FALSE(texture.mHasTrans);
        const SWTriVertex strip[3] = {{1, 1, 0, 0, 0}, {3, 1, 0, 0, 0}, {1, 3, 0, 0, 0}};
        Zest::SWDrawTriangles(kWide, kWhiteColour, strip, count, &texture, mBits, 16, 0x8888, false, false);
        EXPECT_TRUE(Log().empty()) << count;
        EXPECT_TRUE(texture.mHasTrans) << count;
        EXPECT_FALSE(texture.mBitsChanged) << count;
    }
}

TEST_F(EntryTest, ClipRectangleBounds)
{
    // {10, 20, 100, 50} clips at x = 10 and x = 109, y = 20 and y = 69.
    const Rect clip(10, 20, 100, 50);
    // The bounds are inclusive, 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69. The three vertices touch
    // all four of them and still come through as one uncut triangle.
    const SWTriVertex inside[3] = {{109, 30, 0, 0, 0xFF}, {10, 20, 0, 0, 0xFF}, {50, 69, 0, 0, 0xFF}};
    Zest::SWDrawTriangles(clip, kWhiteColour, inside, 3, nullptr, mBits, 16, 0x8888, false, true);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].v[0].x, 109 << 16);
    EXPECT_EQ(Log()[0].v[1].y, 20 << 16);
    EXPECT_EQ(Log()[0].v[2].y, 69 << 16);

    // The third vertex beyond the right bound: two new vertices on x = 109,
    // drawn as two fan triangles.
    Log().clear();
    const SWTriVertex beyond[3] = {{20, 30, 0, 0, 0xFF}, {60, 30, 0, 0, 0xFF}, {150, 40, 0, 0, 0xFF}};
    Zest::SWDrawTriangles(clip, kWhiteColour, beyond, 3, nullptr, mBits, 16, 0x8888, false, true);
    ASSERT_EQ(Log().size(), 2u);
    // The polygon's vertices 2 and 3 lie on the bound. The fan is (0, 1, 2) and (0, 2, 3), so the
    // first triangle ends on one of them and the second holds both.
    EXPECT_EQ(Log()[0].v[2].x, 109 << 16);
    EXPECT_EQ(Log()[1].v[1].x, 109 << 16);
    EXPECT_EQ(Log()[1].v[2].x, 109 << 16);

    // A clip of width 0 or height 0 draws nothing.
    Log().clear();
    // Width 0 puts the right bound at 10 + 0 - 1 = 9, before the left one at 10; height 0 puts the
    // bottom at 19, before the top at 20. No point lies within such bounds.
    Zest::SWDrawTriangles(Rect(10, 20, 0, 50), kWhiteColour, inside, 3, nullptr, mBits, 16, 0x8888, false, true);
    Zest::SWDrawTriangles(Rect(10, 20, 100, 0), kWhiteColour, inside, 3, nullptr, mBits, 16, 0x8888, false, true);
    EXPECT_TRUE(Log().empty());

    // Wholly outside.
    const SWTriVertex outside[3] = {{200, 30, 0, 0, 0xFF}, {260, 30, 0, 0, 0xFF}, {250, 40, 0, 0, 0xFF}};
    // Every x is past 109 while every y lies between 20 and 69, so the right bound alone has to
    // empty the polygon.
    Zest::SWDrawTriangles(clip, kWhiteColour, outside, 3, nullptr, mBits, 16, 0x8888, false, true);
    EXPECT_TRUE(Log().empty());
}

TEST_F(EntryTest, PolygonIsDrawnAsAFanFromItsFirstVertex)
{
    // Cut at the left and at the top: five polygon vertices.
    const SWTriVertex strip[3] = {{-5, 5, 0, 0, 0xFF}, {5, -5, 0, 0, 0xFF}, {8, 8, 0, 0, 0xFF}};
    // The bounds are 0 and 9. The edge from (-5, 5) to (5, -5) runs through the corner (0, 0), so
    // the left and the top cut each leave a vertex there: five vertices, though the outline has
    // four distinct corners. A fan over five vertices has 5 - 2 = 3 triangles.
    Zest::SWDrawTriangles(Rect(0, 0, 10, 10), kWhiteColour, strip, 3, nullptr, mBits, 16, 0x8888, false, true);
    ASSERT_EQ(Log().size(), 3u);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(Log()[t].v[0].x, Log()[0].v[0].x);
        EXPECT_EQ(Log()[t].v[0].y, Log()[0].v[0].y);
    }
    // (0, 1, 2), (0, 2, 3), (0, 3, 4): each shares its middle vertex with
    // the previous one's last.
    for (int t = 1; t < 3; ++t) {
        EXPECT_EQ(Log()[t].v[1].x, Log()[t - 1].v[2].x);
        EXPECT_EQ(Log()[t].v[1].y, Log()[t - 1].v[2].y);
    }
}

TEST(EntryDrawTest, GlobalColourCountsOnceInEveryFanTriangle)
{
    // The tint is folded into the vertex colours inside the filler; every
    // fan triangle starts from the clipped colours again, so the whole
    // polygon comes out in one colour.
    Zest::InitTriangleDispatchTable();
    std::vector<uint32_t> pixels(16 * 16, 0xFF000000);
    // All three corners lie outside the clip, whose bounds are 0 and 11, so the polygon needs
    // several fan triangles. They share one colour, so that cutting an edge cannot change it.
    const SWTriVertex strip[3] = {{-5, 5, 0, 0, 0xFFC08040}, {5, -5, 0, 0, 0xFFC08040}, {15, 15, 0, 0, 0xFFC08040}};
    Zest::SWDrawTriangles(Rect(0, 0, 12, 12), Color(128, 128, 128, 255), strip, 3, nullptr, pixels.data(), 16 * 4,
                          0x8888, false, true);
    // The set grows past two values if a single pixel differs. Tinting the same vertices twice
    // would add 0xFF302010, since 0x60 * 128 >> 8 is 0x30.
    std::set<uint32_t> colours;
    for (uint32_t p : pixels)
        colours.insert(p);
    // (0xC0 << 16) * 128 >> 8 and so on, stored opaque.
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFF000000u, 0xFF604020u}));
}

TEST(EntryDrawTest, UntexturedWithoutVertexColoursDrawsNothing)
{
    // The real fillers are needed here, since the test looks at pixels. With neither texture nor
    // vertex colours the index has 0x10 and 0x04 clear, and those slots hold TriFillNone, whatever
    // the tint or the bilinear flag.
    Zest::InitTriangleDispatchTable();
    std::vector<uint32_t> pixels(16 * 16, 0x12345678);
    const SWTriVertex strip[3] = {{1, 1, 0, 0, 0xFFFFFFFF}, {14, 1, 0, 0, 0xFFFFFFFF}, {1, 14, 0, 0, 0xFFFFFFFF}};
    for (const Color& colour : {Color::White, Color(1, 2, 3, 4), Color(255, 0, 0, 255)}) {
        for (int format : {0x8888, 0x888}) {
            Zest::SWDrawTriangles(kWide, colour, strip, 3, nullptr, pixels.data(), 64, format, false, false);
            Zest::SWDrawTriangles(kWide, colour, strip, 3, nullptr, pixels.data(), 64, format, true, false);
        }
    }
    for (uint32_t p : pixels)
        ASSERT_EQ(p, 0x12345678u);
}

TEST(EntryDrawTest, NothingIsDrawnBeforeTheTableIsFilled)
{
    // Leaves the table's entries null, so the entry has to check the slot before it calls through
    // it.
    Zest::ResetRasterGlobals();
    std::vector<uint32_t> pixels(16 * 16, 0x12345678);
    const SWTriVertex strip[3] = {{1, 1, 0, 0, 0xFFFFFFFF}, {14, 1, 0, 0, 0xFFFFFFFF}, {1, 14, 0, 0, 0xFFFFFFFF}};
    Zest::SWDrawTriangles(kWide, Color::White, strip, 3, nullptr, pixels.data(), 64, 0x8888, false, true);
    for (uint32_t p : pixels)
        ASSERT_EQ(p, 0x12345678u);
    // The same call draws once the table is filled, which shows that the empty slot held it back
    // and not the strip or the clip. It also leaves the table ready for the tests that follow.
    Zest::InitTriangleDispatchTable();
    Zest::SWDrawTriangles(kWide, Color::White, strip, 3, nullptr, pixels.data(), 64, 0x8888, false, true);
    EXPECT_EQ(pixels[1 * 16 + 1], 0xFFFFFFFFu);
}

// --- the clipper -----------------------------------------------------------

TEST(ClipTest, PassesKeepOrderAndCutOnTheBound)
{
    // The pool holds the vertices made by cutting, and the output list points either into it or at
    // the caller's own vertices. Both have to outlive the use of the list.
    Zest::ClipVertexPool pool;
    const SWTriVertex a{20, 30, 0, 0, 0}, b{60, 30, 1, 0, 0}, c{150, 40, 1, 1, 0};
    const SWTriVertex* triangle[3] = {&a, &b, &c};
    const SWTriVertex* out[Zest::kClipListSize];
    int32_t n = Zest::ClipTriangleToRect(pool, triangle, out, 10, 109, 20, 69);
    ASSERT_EQ(n, 4);
    // Vertices that were not cut come back as the same pointers, and a null pointer ends the list
    // after the fourth.
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &b);
    EXPECT_EQ(out[4], nullptr);
    // The edge b-c, then c-a, each cut at x = 109.
    EXPECT_FLOAT_EQ(out[2]->x, 109);
    // From b to c, x = 109 is reached at (109 - 60) / 90 of the way, which gives y of about 35.44;
    // between a and c it is (109 - 20) / 130, about 36.85.
    EXPECT_NEAR(out[2]->y, 30 + 10 * 49.0f / 90.0f, 1e-4);
    EXPECT_NEAR(out[2]->u, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(out[3]->x, 109);
    EXPECT_NEAR(out[3]->y, 30 + 10 * 89.0f / 130.0f, 1e-4);
    EXPECT_EQ(pool.used, 2);

    // Inside on every bound: the same three pointers; on the bound counts
    // as inside.
    const SWTriVertex d{10, 20, 0, 0, 0}, e{109, 20, 0, 0, 0}, f{109, 69, 0, 0, 0};
    const SWTriVertex* onBounds[3] = {&d, &e, &f};
    ASSERT_EQ(Zest::ClipTriangleToRect(pool, onBounds, out, 10, 109, 20, 69), 3);
    EXPECT_EQ(out[0], &d);
    EXPECT_EQ(out[1], &e);
    EXPECT_EQ(out[2], &f);
    // The count is back at 0 after the two vertices made above, so each call starts the pool
    // afresh: a list from an earlier call must be used up before the next one.
    EXPECT_EQ(pool.used, 0);

    // Wholly beyond one bound.
    const SWTriVertex g{0, 0, 0, 0, 0}, h{5, 0, 0, 0, 0}, i{0, 5, 0, 0, 0};
    const SWTriVertex* outside[3] = {&g, &h, &i};
    EXPECT_EQ(Zest::ClipTriangleToRect(pool, outside, out, 10, 109, 20, 69), 0);

    // A rectangle whose right bound lies before its left one.
    EXPECT_EQ(Zest::ClipTriangleToRect(pool, onBounds, out, 10, 9, 20, 69), 0);
}

TEST(ClipTest, NewVertexColoursAreTruncated)
{
    // The bound lies halfway between -10 and 10, so blue comes to 255 / 2. Alpha is the same at
    // both ends and stays 0xFF.
    const SWTriVertex black{-10, 0, 0, 0, 0xFF000000}, blue{10, 0, 0, 0, 0xFF0000FF};
    SWTriVertex made{};
    Zest::IntersectAtX(black, blue, made, 0);
    EXPECT_EQ(made.color, 0xFF00007Fu);  // 127.5 truncated
    EXPECT_FLOAT_EQ(made.x, 0);

    const SWTriVertex top{0, -4, 0, 0, 0x00FF0000}, bottom{0, 12, 0, 0, 0xFFFF8000};
    Zest::IntersectAtY(top, bottom, made, 0);  // t = 1/4
    // Each channel is taken a quarter of the way: alpha 63.75 becomes 0x3F, red stays 0xFF, green
    // 0x80 / 4 is 0x20 and blue stays 0.
    EXPECT_EQ(made.color, 0x3FFF2000u);
    EXPECT_FLOAT_EQ(made.y, 0);
}

TEST(ClipTest, FivePolygonVerticesFromTwoCutCorners)
{
    Zest::ClipVertexPool pool;
    const SWTriVertex a{-5, 5, 0, 0, 0}, b{5, -5, 0, 0, 0}, c{8, 8, 0, 0, 0};
    const SWTriVertex* triangle[3] = {&a, &b, &c};
    const SWTriVertex* out[Zest::kClipListSize];
    // The count is asserted, not just expected, because the loop below follows five pointers.
    ASSERT_EQ(Zest::ClipTriangleToRect(pool, triangle, out, 0, 9, 0, 9), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(out[i]->x, 0);
        EXPECT_LE(out[i]->x, 9);
        EXPECT_GE(out[i]->y, 0);
        EXPECT_LE(out[i]->y, 9);
    }
    EXPECT_EQ(out[5], nullptr);
}

// --- the table -------------------------------------------------------------

TEST(DispatchTableTest, EntriesHoldTheFillersByFormatAndLetters)
{
    using namespace Zest;
    InitTriangleDispatchTable();
    // One row per flag combination: the low five bits of the index, then the filler each of the
    // four formats should have there.
    struct Row {
        int low;
        TriFiller f8888, f888, f565, f555;
    };
    // Without alpha, tint or vertex colours, 0x10 and 0x11, the two 32-bit formats share a filler;
    // from 0x12 on each format has its own.
    const Row textured[] = {
        {0x10, TriFill32_T, TriFill32_T, TriFill565_T, TriFill555_T},
        {0x11, TriFill32_TB, TriFill32_TB, TriFill565_TB, TriFill555_TB},
        {0x12, TriFill8888_TG, TriFill888_TG, TriFill565_TG, TriFill555_TG},
        {0x13, TriFill8888_TGB, TriFill888_TGB, TriFill565_TGB, TriFill555_TGB},
        {0x14, TriFill8888_TV, TriFill888_TV, TriFill565_TV, TriFill555_TV},
        {0x15, TriFill8888_TVB, TriFill888_TVB, TriFill565_TVB, TriFill555_TVB},
        {0x16, TriFill8888_TVG, TriFill888_TVG, TriFill565_TVG, TriFill555_TVG},
        {0x17, TriFill8888_TVGB, TriFill888_TVGB, TriFill565_TVGB, TriFill555_TVGB},
        {0x18, TriFill8888_TA, TriFill888_TA, TriFill565_TA, TriFill555_TA},
        {0x19, TriFill8888_TAB, TriFill888_TAB, TriFill565_TAB, TriFill555_TAB},
        {0x1A, TriFill8888_TAG, TriFill888_TAG, TriFill565_TAG, TriFill555_TAG},
        {0x1B, TriFill8888_TAGB, TriFill888_TAGB, TriFill565_TAGB, TriFill555_TAGB},
        {0x1C, TriFill8888_TAV, TriFill888_TAV, TriFill565_TAV, TriFill555_TAV},
        {0x1D, TriFill8888_TAVB, TriFill888_TAVB, TriFill565_TAVB, TriFill555_TAVB},
        {0x1E, TriFill8888_TAVG, TriFill888_TAVG, TriFill565_TAVG, TriFill555_TAVG},
        {0x1F, TriFill8888_TAVGB, TriFill888_TAVGB, TriFill565_TAVGB, TriFill555_TAVGB},
    };
    std::set<TriFiller> distinct;
    for (const Row& r : textured) {
        EXPECT_EQ(TriangleDispatchTable[r.low], r.f8888) << std::hex << r.low;
        EXPECT_EQ(TriangleDispatchTable[32 + r.low], r.f888) << std::hex << r.low;
        EXPECT_EQ(TriangleDispatchTable[64 + r.low], r.f565) << std::hex << r.low;
        EXPECT_EQ(TriangleDispatchTable[96 + r.low], r.f555) << std::hex << r.low;
        distinct.insert({r.f8888, r.f888, r.f565, r.f555});
    }
    // Untextured entries ignore A and B.
    const TriFiller vertexOnly[4] = {TriFill8888_V, TriFill888_V, TriFill565_V, TriFill555_V};
    const TriFiller vertexTint[4] = {TriFill8888_VG, TriFill888_VG, TriFill565_VG, TriFill555_VG};
    // Only 0x04 and 0x02 matter in these sixteen entries: without 0x04 nothing is drawn, and with
    // it 0x02 chooses the tinted filler. That is why 0x04, 0x05, 0x0C and 0x0D agree.
    for (int format = 0; format < 4; ++format) {
        for (int low : {0x00, 0x01, 0x08, 0x09, 0x02, 0x03, 0x0A, 0x0B})
            EXPECT_EQ(TriangleDispatchTable[format * 32 + low], TriFillNone) << format << " " << low;
        for (int low : {0x04, 0x05, 0x0C, 0x0D})
            EXPECT_EQ(TriangleDispatchTable[format * 32 + low], vertexOnly[format]) << format << " " << low;
        for (int low : {0x06, 0x07, 0x0E, 0x0F})
            EXPECT_EQ(TriangleDispatchTable[format * 32 + low], vertexTint[format]) << format << " " << low;
        distinct.insert(vertexOnly[format]);
        distinct.insert(vertexTint[format]);
    }
    distinct.insert(TriFillNone);
    // 16 rows of 4 make 64, less the 2 that the 32-bit formats share, is 62; 4 with vertex
    // colours, 4 with a tint as well and TriFillNone bring it to 71.
    EXPECT_EQ(distinct.size(), 71u);  // every filler its own function

    // Filling again stores the same values.
    TriFiller before[128];
    // The tests fill the table again and again, so a second filling must not depend on what the
    // first left there.
    std::copy(std::begin(TriangleDispatchTable), std::end(TriangleDispatchTable), before);
    InitTriangleDispatchTable();
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(TriangleDispatchTable)));
}

TEST(DispatchTableTest, EmptyUntilFilled)
{
    Zest::ResetRasterGlobals();
    for (Zest::TriFiller entry : TriangleDispatchTable)
        EXPECT_EQ(entry, nullptr);
    // Refills the table for later tests as well as for the check below: combinations that draw
    // nothing hold TriFillNone, not null.
    Zest::InitTriangleDispatchTable();
    for (Zest::TriFiller entry : TriangleDispatchTable)
        EXPECT_NE(entry, nullptr);
}

} // namespace
