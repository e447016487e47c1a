// The renderer's image blits, lines, rectangles and polygons: the vertex
// forms, vertex list and clipper on their own, then the calls the device gets
// and the pixels it draws.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/d3d/D3DVertex.h"
#include "tests/display/D3DRendererFixture.h"

namespace {

using d3dtest::Call;
using d3dtest::Channel;
using d3dtest::D3DRendererTest;
using d3dtest::Kind;
using d3dtest::Near;
using Zest::D3DVertex;
using Zest::D3DVertexList;
using Zest::Rect;

// Pi / 2 in radians. The rotated blit further down halves it to turn an image by 45 degrees.
constexpr double kQuarterTurn = 1.5707963267948966;

// Sets position and texture coordinates and leaves the other fields at the defaults D3DVertex
// gives them. The packing test relies on one of these: a vertex made here packs an rhw of 1.
D3DVertex At(float x, float y, float u = 0.0f, float v = 0.0f)
{
    D3DVertex out;
    out.x = x;
    out.y = y;
    out.u = u;
    out.v = v;
    return out;
}

// The offset counts bytes, and four bytes must follow it inside the buffer. The copy goes through
// memcpy because a uint8_t array need not be aligned for a float, and reading it through a cast
// pointer would be undefined.
float ReadFloat(const uint8_t* bytes, size_t offset)
{
    float f = 0;
    std::memcpy(&f, bytes + offset, 4);
    return f;
}

// Same copy as ReadFloat, for the colour words. The bytes are taken in the machine's own order, so
// the result equals the colour that was packed if PackVertex wrote it in that order too.
uint32_t ReadWord(const uint8_t* bytes, size_t offset)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes + offset, 4);
    return w;
}

// --- vertex forms, list and clipper --------------------------------------------------

TEST(D3DVertexTest, VerticesPackFieldByFieldAtTheirStride)
{
    // Ten fields of four bytes make the 40-byte stride. The values all differ, so two swapped
    // fields or a skipped one would show up at a definite offset.
    Zest::D3DDualVertex dual{1.0f, 2.0f, 3.0f, 4.0f, 0xAABBCCDDu, 0x11223344u, 5.0f, 6.0f, 7.0f, 8.0f};
    uint8_t bytes[40] = {};
    // PackVertex returns the address just past what it wrote, here 40 bytes on, so the result can
    // serve as the destination of the next vertex.
    EXPECT_EQ(Zest::PackVertex(bytes, dual), bytes + 40);
    const float floats[] = {1, 2, 3, 4};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ReadFloat(bytes, i * 4), floats[i]);
    EXPECT_EQ(ReadWord(bytes, 16), 0xAABBCCDDu);
    EXPECT_EQ(ReadWord(bytes, 20), 0x11223344u);
    EXPECT_EQ(ReadFloat(bytes, 24), 5.0f);
    EXPECT_EQ(ReadFloat(bytes, 28), 6.0f);
    EXPECT_EQ(ReadFloat(bytes, 32), 7.0f);
    EXPECT_EQ(ReadFloat(bytes, 36), 8.0f);

    // The two-texture quad's vertex has no specular: its coordinates follow
    // the diffuse colour.
    Zest::D3DDualTexVertex quad{1.0f, 2.0f, 0.0f, 1.0f, 0xFF102030u, 0.25f, 0.5f, 0.75f, 1.5f};
    // Nine fields of four bytes make 36. Offset 20, which holds the specular colour in the form
    // above, is already the first texture coordinate here, and the last one starts at 32.
    uint8_t quadBytes[36] = {};
    EXPECT_EQ(Zest::PackVertex(quadBytes, quad), quadBytes + 36);
    EXPECT_EQ(ReadWord(quadBytes, 16), 0xFF102030u);
    EXPECT_EQ(ReadFloat(quadBytes, 20), 0.25f);
    EXPECT_EQ(ReadFloat(quadBytes, 32), 1.5f);

    // 0.78125 is 100 / 128 and is exact in a float, as are the other values, so the comparisons
    // can ask for equality. The first texture coordinate lies at 24, behind the diffuse word at 16
    // and the specular word at 20.
    D3DVertex plain = At(9.5f, 19.5f, 0.78125f, 0.5f);
    uint8_t plainBytes[32] = {};
    EXPECT_EQ(Zest::PackVertex(plainBytes, plain), plainBytes + 32);
    EXPECT_EQ(ReadFloat(plainBytes, 12), 1.0f);  // rhw
    EXPECT_EQ(ReadFloat(plainBytes, 24), 0.78125f);
}

TEST(D3DVertexTest, ListDoublesFromItsInlineHundred)
{
    D3DVertexList<D3DVertex> list;
    EXPECT_EQ(list.Capacity(), 100);
    for (int32_t i = 0; i < 250; ++i) {
        list.Add(At(static_cast<float>(i), 0.0f));
        // The capacity changes when a vertex finds the list full, not when the last slot is taken:
        // i = 99 fills slot 100 and still reads 100, i = 100 brings 200, and i = 200 brings 400.
        const int32_t expected = i < 100 ? 100 : i < 200 ? 200 : 400;
        // An assertion that stops the test, so one wrong growth step gives one message instead of
        // a message for every later vertex.
        ASSERT_EQ(list.Capacity(), expected) << "after " << i + 1;
    }
    EXPECT_EQ(list.Count(), 250);
    EXPECT_EQ(list.Capacity(), 400);
    // The list has grown twice by now. Reading back from index 0 shows that both steps carried the
    // earlier vertices over in order.
    for (int32_t i = 0; i < 250; ++i)
        ASSERT_EQ(list[i].x, static_cast<float>(i));
    // Clear sets the count back but keeps the room, so a list that is filled again does not have
    // to grow a second time.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 400);
}

TEST(D3DVertexTest, InterpolationRoundsColourBytesAndMakesSpecularOpaque)
{
    D3DVertex a = At(0.0f, 0.0f, 0.0f, 0.0f);
    // Depth and rhw differ between the two ends, so a blended result (0.5 and 0.75) could be told
    // from the copy of a's values that is expected.
    a.z = 0.25f;
    a.rhw = 0.5f;
    // Halfway, alpha runs from 128 to 255 and gives 191.5, stored as 0xC0, while blue runs from 0
    // to 255 and gives 127.5, stored as 0x80. Red and green are zero at both ends and stay zero.
    a.diffuse = 0x80000000u;
    a.specular = 0x00000000u;
    D3DVertex b = At(10.0f, 20.0f, 1.0f, 2.0f);
    b.z = 0.75f;
    b.rhw = 1.0f;
    b.diffuse = 0xFF0000FFu;
    b.specular = 0x00FFFFFFu;
    D3DVertex half = Zest::InterpolateVertex(a, b, 0.5f);
    EXPECT_EQ(half.x, 5.0f);
    EXPECT_EQ(half.y, 10.0f);
    EXPECT_EQ(half.u, 0.5f);
    EXPECT_EQ(half.v, 1.0f);
    EXPECT_EQ(half.z, 0.25f);  // depth and rhw stay a's
    EXPECT_EQ(half.rhw, 0.5f);
    EXPECT_EQ(half.diffuse, 0xC0000080u);  // 191.5 and 127.5 round up
    // Both ends have a specular alpha of zero, yet the result has 0xFF: when the two specular
    // colours differ, their alpha is replaced and not blended.
    EXPECT_EQ(half.specular, 0xFF808080u);

    // Equal colours are copied, whatever their alpha.
    b.diffuse = a.diffuse;
    // With equal specular colours the zero alpha must survive. The forced 0xFF belongs to the
    // blending path alone.
    b.specular = a.specular;
    D3DVertex quarter = Zest::InterpolateVertex(a, b, 0.25f);
    EXPECT_EQ(quarter.diffuse, 0x80000000u);
    EXPECT_EQ(quarter.specular, 0u);

    // Both vertices start zeroed, so a quarter of the way towards 4 and -2 is 1 and -0.5. This
    // shows that the overload for the dual vertex blends its second texture coordinates too.
    Zest::D3DDualVertex da{};
    Zest::D3DDualVertex db{};
    db.u2 = 4.0f;
    db.v2 = -2.0f;
    Zest::D3DDualVertex dm = Zest::InterpolateVertex(da, db, 0.25f);
    EXPECT_EQ(dm.u2, 1.0f);
    EXPECT_EQ(dm.v2, -0.5f);
}

TEST(D3DVertexTest, ClipCoordinatesBeyondVReadZero)
{
    // The fields are given the values 1 to 5 in the order x, y, z, u, v, so coordinate c must read
    // c + 1. That order is what the clip index means.
    D3DVertex v = At(1.0f, 2.0f, 4.0f, 5.0f);
    v.z = 3.0f;
    for (int32_t c = 0; c < 5; ++c)
        EXPECT_EQ(Zest::ClipCoordinate(v, c), static_cast<float>(c + 1));
    // An index outside 0 to 4, on either side, gives zero and does not read a neighbouring field.
    EXPECT_EQ(Zest::ClipCoordinate(v, 5), 0.0f);
    EXPECT_EQ(Zest::ClipCoordinate(v, -1), 0.0f);
}

TEST(D3DVertexTest, KeepAboveKeepsTheBoundAndKeepBelowDropsIt)
{
    // The lower bound is inclusive and the upper one exclusive. A polygon lying exactly on the
    // line shared by two adjoining clips therefore survives in one of them and not in both.
    struct Case {
        const char* name;
        bool above;
        float bound;
        int32_t expected;
    };
    // The degenerate polygon lies on x = 10.
    const Case cases[] = {
        {"above at its own line", true, 10.0f, 3},
        {"below at its own line", false, 10.0f, 0},
        {"above past it", true, 10.5f, 0},
        {"below past it", false, 10.5f, 3},
    };
    for (const Case& c : cases) {
        D3DVertexList<D3DVertex> in;
        in.Add(At(10.0f, 0.0f));
        in.Add(At(10.0f, 5.0f));
        in.Add(At(10.0f, 9.0f));
        // A fresh output list for each case, so the count below belongs to this clip alone.
        D3DVertexList<D3DVertex> out;
        if (c.above)
            Zest::ClipVertexListToBoundAbove(in, Zest::kClipX, c.bound, out);
        else
            Zest::ClipVertexListToBoundBelow(in, Zest::kClipX, c.bound, out);
        EXPECT_EQ(out.Count(), c.expected) << c.name;
    }

    // A square cut through its middle: the crossings carry the texture
    // coordinates along.
    D3DVertexList<D3DVertex> square;
    // On this square u = x / 10 and v = y / 10 at the corners, and so along the edges as well.
    // That gives the crossing points a known texture coordinate.
    square.Add(At(0.0f, 0.0f, 0.0f, 0.0f));
    square.Add(At(0.0f, 10.0f, 0.0f, 1.0f));
    square.Add(At(10.0f, 10.0f, 1.0f, 1.0f));
    square.Add(At(10.0f, 0.0f, 1.0f, 0.0f));
    D3DVertexList<D3DVertex> right;
    Zest::ClipVertexListToBoundAbove(square, Zest::kClipX, 4.0f, right);
    // Cutting at x = 4 drops the two corners at x = 0 and adds two crossings at x = 4. With the
    // two corners at x = 10 that makes four vertices.
    ASSERT_EQ(right.Count(), 4);
    for (int32_t i = 0; i < right.Count(); ++i) {
        EXPECT_GE(right[i].x, 4.0f);
        // A crossing at x = 4 must have u = 0.4. The comparison allows a few units of float
        // rounding because the crossing is computed.
        EXPECT_FLOAT_EQ(right[i].u, right[i].x / 10.0f);
    }
    // Fewer than two vertices add nothing.
    D3DVertexList<D3DVertex> one;
    // The vertex at x = 50 is well inside the bound, so the empty output comes from the vertex
    // count and not from the clipping.
    one.Add(At(50.0f, 0.0f));
    D3DVertexList<D3DVertex> none;
    Zest::ClipVertexListToBoundAbove(one, Zest::kClipX, 0.0f, none);
    EXPECT_EQ(none.Count(), 0);
}

TEST(D3DVertexTest, UnitSquareClipKeepsTextureCoordinatesInside)
{
    D3DVertexList<D3DVertex> list;
    // The texture coordinates run from -0.5 to 1.5 over 20 units, so the unit square covers 5 to
    // 15 on both axes. The long side passes through (15, 5) and (5, 15), which leaves the triangle
    // formed by those points and (5, 5).
    list.Add(At(0.0f, 0.0f, -0.5f, -0.5f));
    list.Add(At(20.0f, 0.0f, 1.5f, -0.5f));
    list.Add(At(0.0f, 20.0f, -0.5f, 1.5f));
    Zest::ClipToUnitSquare(list);
    // Has to stop the test here: with an empty list the loop below would check nothing and pass.
    ASSERT_GE(list.Count(), 3);
    for (int32_t i = 0; i < list.Count(); ++i) {
        EXPECT_GE(list[i].u, 0.0f);
        EXPECT_LE(list[i].u, 1.0f);
        EXPECT_GE(list[i].v, 0.0f);
        EXPECT_LE(list[i].v, 1.0f);
        // Positions follow the coordinates: u = (x - 5) / 10 on this triangle.
        EXPECT_NEAR(list[i].u, (list[i].x - 5.0f) / 10.0f, 1e-5f);
    }
}

// --- the calls the device gets ---------------------------------------------------------

// A renderer test whose software device does not start fails: a skip would
// let the whole program pass without having drawn anything.
class RendererThatDoesNotStart : public D3DRendererTest {
public:
    // EXPECT_FATAL_FAILURE runs its statement inside a static function, where neither this nor a
    // local variable can be used. The running test is reached through this static pointer instead.
    static inline RendererThatDoesNotStart* sRunning = nullptr;
    // A fatal assertion returns from the function it stands in. Wrapping the macro in a void
    // method of the fixture gives it a function to leave and lets the test below catch the
    // failure.
    void StartAsEveryTestDoes() { START_RENDERER(); }
};

TEST_F(RendererThatDoesNotStart, FailsTheTestRatherThanSkippingIt)
{
    plat::Device3DConfig config;
    // The refusal has to be configured before the start is tried, because CreateDevice is called
    // during the start.
    config.failingCalls = {"CreateDevice"};
    plat::SetDevice3DConfig(config);
    sRunning = this;
    EXPECT_FATAL_FAILURE(sRunning->StartAsEveryTestDoes(), "did not start");
    // The fixture object is destroyed after the test, so the pointer must not outlive it.
    sRunning = nullptr;
}

TEST_F(D3DRendererTest, BltDrawsOneStripWithHalfPixelCorners)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(100, 100, 0xFFFF0000u);
    mRenderer->Blt(image, 10.0f, 20.0f, Rect(0, 0, 100, 100), Zest::Color(255, 128, 64, 200), 0);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    const Call& strip = draws[0];
    EXPECT_EQ(strip.value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleStrip));
    EXPECT_EQ(strip.fvf, Zest::kD3DVertexFVF);
    ASSERT_EQ(strip.vertexCount, 4);
    // The destination starts at 10, 20 and is moved by half a pixel: 10 - 0.5 = 9.5 and 9.5 + 100
    // = 109.5. The corners come in strip order, top left, bottom left, top right, bottom right, so
    // the two triangles fill the rectangle.
    const float xs[4] = {9.5f, 9.5f, 109.5f, 109.5f};
    const float ys[4] = {19.5f, 119.5f, 19.5f, 119.5f};
    // The 100 texels lie in a piece 128 wide and high, so the far edge is at 100 / 128 = 0.78125
    // and not at 1.
    const float us[4] = {0.0f, 0.0f, 0.78125f, 0.78125f};
    const float vs[4] = {0.0f, 0.78125f, 0.0f, 0.78125f};
    for (int32_t i = 0; i < 4; ++i) {
        plat::RecordedVertex v = Vertex(strip, i);
        EXPECT_EQ(v.x, xs[i]) << i;
        EXPECT_EQ(v.y, ys[i]) << i;
        EXPECT_EQ(v.u0, us[i]) << i;
        EXPECT_EQ(v.v0, vs[i]) << i;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        // The blit's colour travels in the vertices, packed as alpha, red, green, blue: 200, 255,
        // 128, 64 become C8, FF, 80, 40. The image keeps its own texels.
        EXPECT_EQ(v.diffuse, 0xC8FF8040u);
        EXPECT_EQ(v.specular, 0u);
    }
    // Asserted because the next check follows this pointer.
    ASSERT_NE(image->mD3DData, nullptr);
    EXPECT_EQ(TexturesAtDraws(calls, 0), std::vector<const plat::Surface*>{image->mD3DData->Piece(0, 0).mSurface.get()});
    // Stage 1 has no texture bound at the draw, so just the image's own piece at stage 0 takes
    // part.
    EXPECT_EQ(TexturesAtDraws(calls, 1), std::vector<const plat::Surface*>{nullptr});
    // The blit returns nothing to this test, so the pending error text is where a failed device
    // call would show.
    EXPECT_TRUE(Zest::LastD3DErrorText.empty()) << Zest::LastD3DErrorText;
}

TEST_F(D3DRendererTest, BltInsideTheSecondPieceColumnUsesThatPieceOnly)
{
    START_RENDERER();
    // 300 wide: a column of 256 and one of 64 (the last 44 pixels).
    Zest::MemoryImage* image = MakeFilled(300, 100, 0xFF00FF00u);
    mRenderer->Blt(image, 0.0f, 0.0f, Rect(260, 10, 30, 20), Zest::Color(255, 255, 255), 0);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_NE(image->mD3DData, nullptr);
    EXPECT_EQ(TexturesAtDraws(calls, 0),
              std::vector<const plat::Surface*>{image->mD3DData->Piece(1, 0).mSurface.get()});
    plat::RecordedVertex first = Vertex(draws[0], 0);
    plat::RecordedVertex last = Vertex(draws[0], 3);
    // The second column starts at source pixel 256, so 260 is 4 texels into a piece 64 wide, and
    // the right edge at 290 is 34 texels in. Vertically the piece is 128 high, which gives 10 /
    // 128 and 30 / 128.
    EXPECT_EQ(first.u0, 4.0f / 64.0f);
    EXPECT_EQ(last.u0, 34.0f / 64.0f);
    EXPECT_EQ(first.v0, 10.0f / 128.0f);
    EXPECT_EQ(last.v0, 30.0f / 128.0f);
    EXPECT_EQ(first.x, -0.5f);
    EXPECT_EQ(last.x, 29.5f);

    // Across the column border: two strips, the second where the first ends.
    mRenderer->Blt(image, 0.0f, 0.0f, Rect(250, 0, 20, 10), Zest::Color(255, 255, 255), 0);
    calls = Take();
    draws = Draws(calls);
    ASSERT_EQ(draws.size(), 2u);
    // Source pixels 250 to 255 come from the first column, six in number, so the border falls at
    // -0.5 + 6 = 5.5. Both strips use that same x, which leaves no gap and no overlap. The other
    // 14 pixels end at 19.5.
    EXPECT_EQ(Vertex(draws[0], 3).x, 5.5f);
    EXPECT_EQ(Vertex(draws[0], 3).u0, 1.0f);
    EXPECT_EQ(Vertex(draws[1], 0).x, 5.5f);
    EXPECT_EQ(Vertex(draws[1], 0).u0, 0.0f);
    EXPECT_EQ(Vertex(draws[1], 3).x, 19.5f);
    EXPECT_EQ(Vertex(draws[1], 3).u0, 14.0f / 64.0f);
}

TEST_F(D3DRendererTest, MirroredBltPutsTheSourcesLeftColumnAtTheRight)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(32, 8, 0xFF0000FFu);
    mRenderer->BltMirror(image, 100.0f, 0.0f, Rect(0, 0, 32, 8), Zest::Color(255, 255, 255), 0);
    std::vector<Call> draws = Draws(Take());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleStrip));
    ASSERT_EQ(draws[0].vertexCount, 4);
    for (int32_t i = 0; i < 4; ++i) {
        plat::RecordedVertex v = Vertex(draws[0], i);
        // The vertex order is left open: the source's left column is recognised by u = 0. It must
        // be at the right end, 100 - 0.5 + 32 = 131.5, and the other column at 99.5.
        EXPECT_EQ(v.x, v.u0 == 0.0f ? 131.5f : 99.5f) << i;
    }
}

TEST_F(D3DRendererTest, StretchBltScalesByTheSizeRatio)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(10, 10, 0xFFFFFFFFu);
    // Ten source pixels become 30 across and 20 down, a scale of 3 by 2. The half-pixel shift is
    // applied after scaling: x runs from 5 - 0.5 = 4.5 to 34.5, y from 5.5 to 25.5.
    mRenderer->StretchBlt(image, Rect(5, 6, 30, 20), Rect(0, 0, 10, 10), Rect(0, 0, kWidth, kHeight),
                          Zest::Color(255, 255, 255), 0, false);
    std::vector<Call> draws = Draws(Take());
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertexCount, 4);
    const float xs[4] = {4.5f, 4.5f, 34.5f, 34.5f};
    const float ys[4] = {5.5f, 25.5f, 5.5f, 25.5f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Vertex(draws[0], i).x, xs[i]) << i;
        EXPECT_EQ(Vertex(draws[0], i).y, ys[i]) << i;
    }
}

TEST_F(D3DRendererTest, TransformedBltGoesThroughTheClipperOnlyWhenACornerIsOutside)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(20, 20, 0xFFFFFFFFu);
    const Zest::Color white(255, 255, 255);

    // The image covers 10 to 30 on both axes and lies inside this clip, so its four corners go out
    // unchanged as a strip.
    mRenderer->BltF(image, 10.0f, 10.0f, Rect(0, 0, 20, 20), Rect(0, 0, kWidth, kHeight), white, 0);
    std::vector<Call> draws = Draws(Take());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleStrip));

    // The clip now ends at x = 25 and cuts off the right side. The result is sent as a fan, a form
    // that also fits a convex polygon with more than four corners.
    mRenderer->BltF(image, 10.0f, 10.0f, Rect(0, 0, 20, 20), Rect(0, 0, 25, kHeight), white, 0);
    draws = Draws(Take());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleFan));
    ASSERT_EQ(draws[0].vertexCount, 4);
    float maxX = 0;
    for (int32_t i = 0; i < 4; ++i) {
        plat::RecordedVertex v = Vertex(draws[0], i);
        maxX = std::max(maxX, v.x);
        // The texture follows the cut: u = (x + 0.5 - 10) / 32 on a piece of 32.
        EXPECT_NEAR(v.u0, (v.x + 0.5f - 10.0f) / 32.0f, 1e-5f);
    }
    // The cut lies at 25 exactly: the image's corners are shifted by half a pixel, the clip bound
    // is not. At that x the texture coordinate is 15.5 / 32.
    EXPECT_EQ(maxX, 25.0f);

    // Turned by 45 degrees about its centre inside a clip that cuts every
    // corner: an octagon.
    Zest::MemoryImage* big = MakeFilled(40, 40, 0xFFFFFFFFu);
    const Rect clip(16, 16, 48, 48);
    // The centre lies near (40, 40) and the clip reaches 24 from there to each side. Half the
    // image's diagonal is about 28.3, so each corner sticks out and is replaced by two crossings:
    // 4 corners become 8 vertices.
    mRenderer->BltRotated(big, 20.0f, 20.0f, Rect(0, 0, 40, 40), clip, white, 0, 20.0f, 20.0f, kQuarterTurn / 2.0);
    draws = Draws(Take());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleFan));
    EXPECT_EQ(draws[0].vertexCount, 8);
    for (int32_t i = 0; i < draws[0].vertexCount; ++i) {
        plat::RecordedVertex v = Vertex(draws[0], i);
        EXPECT_GE(v.x, 16.0f);
        EXPECT_LE(v.x, 64.0f);
        EXPECT_GE(v.y, 16.0f);
        EXPECT_LE(v.y, 64.0f);
    }
}

TEST_F(D3DRendererTest, PolygonsOnTheRightOrBottomClipEdgeAreDropped)
{
    START_RENDERER();
    // The clip covers 10 to 30 on both axes. The first four polygons are flat and lie exactly on
    // one of its edges, so the outcome depends on whether that bound is inclusive.
    const Rect clip(10, 10, 20, 20);
    struct Case {
        const char* name;
        // Three points as x, y pairs.
        int32_t points[6];
        size_t draws;
    };
    const Case cases[] = {
        {"left edge", {10, 12, 10, 20, 10, 25}, 1},
        {"top edge", {12, 10, 20, 10, 25, 10}, 1},
        {"right edge", {30, 12, 30, 20, 30, 25}, 0},
        {"bottom edge", {12, 30, 20, 30, 25, 30}, 0},
        {"inside", {12, 12, 20, 25, 25, 12}, 1},
    };
    for (const Case& c : cases) {
        mRenderer->FillPoly(c.points, 3, &clip, Zest::Color(255, 0, 0), 0, 0, 0);
        std::vector<Call> draws = Draws(Take());
        ASSERT_EQ(draws.size(), c.draws) << c.name;
        // The first draw may be read only if there is one; the dropped polygons leave the vector
        // empty.
        if (c.draws == 1) {
            EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleFan)) << c.name;
            EXPECT_EQ(draws[0].vertexCount, 3) << c.name;
        }
    }
}

TEST_F(D3DRendererTest, FillPolyWithoutClipIsOneFanAtTheOffset)
{
    START_RENDERER();
    const int32_t points[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    // The last two arguments are an offset added to each point, so the third point (10, 10)
    // arrives at (15, 17).
    mRenderer->FillPoly(points, 4, nullptr, Zest::Color(0, 0, 255, 128), 0, 5, 7);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleFan));
    ASSERT_EQ(draws[0].vertexCount, 4);
    EXPECT_EQ(Vertex(draws[0], 2).x, 15.0f);  // polygons are not shifted
    EXPECT_EQ(Vertex(draws[0], 2).y, 17.0f);
    EXPECT_EQ(Vertex(draws[0], 2).diffuse, 0x800000FFu);
    EXPECT_EQ(TexturesAtDraws(calls, 0), std::vector<const plat::Surface*>{nullptr});
    EXPECT_EQ(TexturesAtDraws(calls, 1), std::vector<const plat::Surface*>{nullptr});
}

TEST_F(D3DRendererTest, FillPolyOfTwoPointsOpensNoScene)
{
    START_RENDERER();
    const int32_t points[4] = {0, 0, 10, 10};
    mRenderer->FillPoly(points, 2, nullptr, Zest::Color(255, 255, 255), 0, 0, 0);
    // Two points span no area, and the call returns before it touches the device: not even the
    // render target is set.
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(mRenderer->mSceneBegun);
}

TEST_F(D3DRendererTest, LineIsAStripOfThreeReachingIntoTheLastPixel)
{
    START_RENDERER();
    mRenderer->DrawLine(0.0, 0.0, 10.0, 0.0, Zest::Color(0, 255, 0), 0);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kLineStrip));
    ASSERT_EQ(draws[0].vertexCount, 3);
    // The third vertex lies half a pixel past the end point on both axes. This short extra segment
    // carries the strip into the pixel of the end point.
    const float xs[3] = {0.0f, 10.0f, 10.5f};
    const float ys[3] = {0.0f, 0.0f, 0.5f};
    for (int32_t i = 0; i < 3; ++i) {
        plat::RecordedVertex v = Vertex(draws[0], i);
        EXPECT_EQ(v.x, xs[i]);
        EXPECT_EQ(v.y, ys[i]);
        // A colour given without alpha is opaque, hence the leading FF.
        EXPECT_EQ(v.diffuse, 0xFF00FF00u);
        EXPECT_EQ(v.u0, 0.0f);
    }
    EXPECT_EQ(TexturesAtDraws(calls, 0), std::vector<const plat::Surface*>{nullptr});
    EXPECT_EQ(TexturesAtDraws(calls, 1), std::vector<const plat::Surface*>{nullptr});
}

TEST_F(D3DRendererTest, FillRectIsAShiftedStrip)
{
    START_RENDERER();
    mRenderer->FillRect(Rect(3, 4, 5, 6), Zest::Color(1, 2, 3, 4), 0);
    std::vector<Call> draws = Draws(Take());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, static_cast<uint32_t>(plat::PrimitiveType::kTriangleStrip));
    ASSERT_EQ(draws[0].vertexCount, 4);
    // Same half-pixel shift as for the image blits: 3 - 0.5 = 2.5 and 2.5 + 5 = 7.5 across, 3.5
    // and 3.5 + 6 = 9.5 down.
    const float xs[4] = {2.5f, 2.5f, 7.5f, 7.5f};
    const float ys[4] = {3.5f, 9.5f, 3.5f, 9.5f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Vertex(draws[0], i).x, xs[i]);
        EXPECT_EQ(Vertex(draws[0], i).y, ys[i]);
        EXPECT_EQ(Vertex(draws[0], i).diffuse, 0x04010203u);
    }
}

TEST_F(D3DRendererTest, SourcesThatAreNotSoftwareImagesDrawNothing)
{
    START_RENDERER();
    // A plain Image has a size but is not a MemoryImage, so the renderer has no pixels to make a
    // texture from and must leave it out quietly.
    Zest::Image plain;
    plain.mWidth = 10;
    plain.mHeight = 10;
    mRenderer->Blt(&plain, 0.0f, 0.0f, Rect(0, 0, 10, 10), Zest::Color(255, 255, 255), 0);
    mRenderer->BltMirror(&plain, 0.0f, 0.0f, Rect(0, 0, 10, 10), Zest::Color(255, 255, 255), 0);
    EXPECT_TRUE(Draws(Take()).empty());
}

// Each failing draw call is logged under its operation's name.
TEST_F(D3DRendererTest, FailedDrawsAreLoggedUnderTheirTags)
{
    plat::Device3DConfig config;
    // Drawing alone is made to fail. The renderer still starts, and the operations below get as
    // far as their DrawPrimitive call.
    config.failingCalls = {"DrawPrimitive"};
    plat::SetDevice3DConfig(config);
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(20, 20, 0xFFFFFFFFu);
    Zest::MemoryImage* wide = MakeFilled(300, 20, 0xFFFFFFFFu);
    const Zest::Color white(255, 255, 255);
    const Rect all(0, 0, kWidth, kHeight);
    // The image is 20 wide, so this clip cuts it and sends BltF through the clipper, while the
    // clip above leaves it whole. The two paths log different tags.
    const Rect narrow(0, 0, 15, kHeight);
    const int32_t points[6] = {0, 0, 10, 0, 0, 10};
    struct Case {
        const char* tag;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"DrawPrimitive (Tri) 1", [&] { mRenderer->Blt(image, 0, 0, Rect(0, 0, 20, 20), white, 0); }},
        {"DrawPrimitive (Tri) 3", [&] { mRenderer->BltF(image, 10, 10, Rect(0, 0, 20, 20), all, white, 0); }},
        {"DrawPrimitive (Tri) 2", [&] { mRenderer->BltF(image, 0, 0, Rect(0, 0, 20, 20), narrow, white, 0); }},
        {"DrawPrimitive (Line)", [&] { mRenderer->DrawLine(0, 0, 5, 5, white, 0); }},
        {"DrawPrimitive (Rect)", [&] { mRenderer->FillRect(Rect(0, 0, 5, 5), white, 0); }},
        {"DrawPrimitive (FillPoly)", [&] { mRenderer->FillPoly(points, 3, nullptr, white, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        // Emptied before the draw, so a text left by the previous case cannot be taken for this
        // one.
        Zest::LastD3DErrorText.clear();
        c.draw();
        // Searching backwards from position 0 can match at the start only, which makes this a test
        // for the prefix. The error name after it is left open.
        EXPECT_EQ(Zest::LastD3DErrorText.rfind(std::string(c.tag) + ": ", 0), 0u)
            << c.tag << " logged " << Zest::LastD3DErrorText;
        // Throws away the calls recorded so far; otherwise they would be counted with those of the
        // wide image after the loop.
        Take();
    }
    // A failed piece does not stop the next one: both pieces are set.
    mRenderer->Blt(wide, 0, 0, Rect(0, 0, 300, 20), white, 0);
    int32_t pieces = 0;
    for (const Call& call : Take())
        if (call.kind == Kind::kSetTexture && call.stage == 0 && call.texture != nullptr)
            ++pieces;
    // The image is 300 wide and is split into two columns, so two textures must be set at stage 0
    // even though the first draw has failed.
    EXPECT_EQ(pieces, 2);
}

// --- pixels ---------------------------------------------------------------------------

TEST_F(D3DRendererTest, BltCoversExactlyTheDestinationPixels)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(100, 100, 0xFFFF0000u);
    mRenderer->Blt(image, 10.0f, 20.0f, Rect(0, 0, 100, 100), Zest::Color(255, 255, 255), 0);
    struct Probe {
        int32_t x;
        int32_t y;
        uint32_t expected;
    };
    // Columns 10 to 109 and rows 20 to 119 are covered. The vertices run from 9.5 to 109.5, and
    // pixel centres lie at whole coordinates, so the pixels at 9, 110 and row 19 just miss.
    const Probe probes[] = {
        {10, 20, 0xFF0000u}, {109, 119, 0xFF0000u}, {60, 70, 0xFF0000u}, {9, 20, 0u},
        {110, 20, 0u},       {10, 19, 0u},          {109, 20, 0xFF0000u},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(p.x, p.y), p.expected) << p.x << ", " << p.y;
}

TEST_F(D3DRendererTest, DrawModesBlendWithTheTarget)
{
    struct Case {
        const char* name;
        Zest::DrawMode mode;
        Zest::Color colour;
        // With the grey 100 beneath, half alpha gives 255 * 128 / 255 + 100 * 127 / 255, about
        // 178. Adding gives 100 + 50 = 150, multiplying gives 100 * 128 / 255, about 50, and the
        // doubled product gives about 100.
        int32_t red, green, blue;
    };
    // The target is grey 100.
    const Case cases[] = {
        {"normal, half alpha", 0, Zest::Color(255, 0, 0, 128), 178, 50, 50},
        {"additive", 1, Zest::Color(50, 60, 70, 255), 150, 160, 170},
        {"additive, half alpha", 1, Zest::Color(100, 200, 0, 128), 150, 200, 100},
        {"multiply", 2, Zest::Color(128, 255, 0), 50, 100, 0},
        {"multiply twice", 3, Zest::Color(128, 255, 0), 100, 200, 0},
    };
    // Starts with the target cleared to grey: 0x64 is 100.
    START_RENDERER(0xFF646464u);
    int32_t x = 0;
    for (const Case& c : cases) {
        mRenderer->FillRect(Rect(x, 0, 10, 10), c.colour, c.mode);
        uint32_t p = Pixel(x + 5, 5);
        // The tolerance of 2 leaves room for rounding in the blend.
        EXPECT_NEAR(Channel(p, 16), c.red, 2) << c.name;
        EXPECT_NEAR(Channel(p, 8), c.green, 2) << c.name;
        EXPECT_NEAR(Channel(p, 0), c.blue, 2) << c.name;
        // The rectangle's own pixels only.
        EXPECT_EQ(Pixel(x + 5, 10), 0x646464u) << c.name;
        // The next case moves on to untouched grey, so it does not blend with the result of this
        // one.
        x += 20;
    }
}

} // namespace
