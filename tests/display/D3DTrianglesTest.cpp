// The renderer's triangle lists, two-texture drawing and free texture
// ranges: the calls the device gets and the pixels it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/d3d/D3DVertex.h"
#include "display/d3d/TextureData.h"
#include "display/d3d/TiledAddressing.h"
#include "display/surface/DDImage.h"
#include "media/images/Graphics.h"
#include "tests/display/D3DDisplayFixture.h"
#include "tests/display/D3DRendererFixture.h"

namespace {

using d3dtest::Call;
using d3dtest::Channel;
using d3dtest::D3DDisplayTest;
using d3dtest::D3DRendererTest;
using d3dtest::Kind;
using plat::StageState;
using Zest::ColoredTriVertex;
using Zest::DualTriVertex;
using Zest::Rect;
using Zest::TriVertex;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Two triangles covering the box, with texture coordinates from (u0, v0) to
// (u1, v1) and a colour per corner (left-top, right-top, right-bottom,
// left-bottom).
std::vector<ColoredTriVertex> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                                   const uint32_t colours[4])
{
    const ColoredTriVertex corners[4] = {
        {x0, y0, u0, v0, colours[0], 0},
        {x1, y0, u1, v0, colours[1], 0},
        {x1, y1, u1, v1, colours[2], 0},
        {x0, y1, u0, v1, colours[3], 0},
    };
    return {corners[0], corners[1], corners[2], corners[2], corners[3], corners[0]};
}

std::vector<ColoredTriVertex> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
    return Quad(x0, y0, x1, y1, u0, v0, u1, v1, white);
}

uint32_t PrimitiveOf(plat::PrimitiveType type) { return static_cast<uint32_t>(type); }

// The last value a stage state was given before draw call number drawIndex
// of the record.
uint32_t StateAtDraw(const std::vector<Call>& calls, size_t drawIndex, int32_t stage, StageState state)
{
    uint32_t value = 0;
    size_t draws = 0;
    for (const Call& call : calls) {
        if (call.kind == Kind::kSetTextureStageState && call.stage == stage &&
            call.state == static_cast<uint32_t>(state))
            value = call.value;
        if (call.kind == Kind::kDrawPrimitive && draws++ == drawIndex)
            return value;
    }
    ADD_FAILURE() << "no draw " << drawIndex;
    return value;
}

// --- the calls the device gets ---------------------------------------------------------

TEST_F(D3DRendererTest, TwoTrianglesOnOnePieceAreOneListOfSix)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(64, 64, kWhite);
    std::vector<ColoredTriVertex> quad = Quad(0, 0, 64, 64, 0, 0, 1, 1);
    quad[0].mSpecular = 0x00102030u;
    mRenderer->BltColoredTriangles(image, quad.data(), 2, Zest::Color(255, 255, 255), 0, 3.0f, 4.0f);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, PrimitiveOf(plat::PrimitiveType::kTriangleList));
    EXPECT_EQ(draws[0].fvf, Zest::kD3DVertexFVF);
    ASSERT_EQ(draws[0].vertexCount, 6);
    for (int32_t i = 0; i < 6; ++i) {
        plat::RecordedVertex v = Vertex(draws[0], i);
        EXPECT_EQ(v.x, quad[static_cast<size_t>(i)].mX + 3.0f);
        EXPECT_EQ(v.y, quad[static_cast<size_t>(i)].mY + 4.0f);
        EXPECT_EQ(v.u0, quad[static_cast<size_t>(i)].mU);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
    }
    EXPECT_EQ(Vertex(draws[0], 0).specular, 0x00102030u);
    ASSERT_NE(image->mD3DData, nullptr);
    EXPECT_EQ(TexturesAtDraws(calls, 0),
              std::vector<const plat::Surface*>{image->mD3DData->Piece(0, 0).mSurface.get()});
    EXPECT_EQ(TexturesAtDraws(calls, 1), std::vector<const plat::Surface*>{nullptr});
}

TEST_F(D3DRendererTest, TrianglesGoInListsOfAHundred)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(100, 100, kWhite);
    std::vector<TriVertex> triangles(750, TriVertex{1.0f, 1.0f, 0.5f, 0.5f, 0});
    mRenderer->BltTriangles(image, triangles.data(), 250, Zest::Color(255, 255, 255), 0, 0.0f, 0.0f);
    std::vector<Call> calls = Take();
    std::vector<int32_t> counts;
    int32_t textureCalls = 0;
    for (const Call& call : calls) {
        if (call.kind == Kind::kDrawPrimitive)
            counts.push_back(call.vertexCount);
        if (call.kind == Kind::kSetTexture && call.stage == 0 && call.texture != nullptr)
            ++textureCalls;
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{300, 300, 150}));
    EXPECT_EQ(textureCalls, 1);
    // u and v count pieces: a 100-pixel image fills 0.78125 of its piece.
    EXPECT_EQ(Vertex(Draws(calls)[0], 0).u0, 0.5f * 0.78125f);
}

TEST_F(D3DRendererTest, AVertexColourOfZeroTakesTheCallsColour)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(16, 16, kWhite);
    const TriVertex triangle[3] = {
        {0, 0, 0, 0, 0},
        {10, 0, 1, 0, 1},
        {0, 10, 0, 1, 0xFF123456u},
    };
    mRenderer->BltTriangles(image, triangle, 1, Zest::Color(10, 20, 30, 40), 0, 0.0f, 0.0f);
    std::vector<Call> draws = Draws(Take());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Vertex(draws[0], 0).diffuse, 0x280A141Eu);
    EXPECT_EQ(Vertex(draws[0], 1).diffuse, 1u);
    EXPECT_EQ(Vertex(draws[0], 2).diffuse, 0xFF123456u);
    EXPECT_EQ(Vertex(draws[0], 0).specular, 0u);
}

TEST_F(D3DRendererTest, TrianglesAcrossPiecesAreOneFanPerPiece)
{
    START_RENDERER();
    // Columns of 256 and 64 (holding the last 44 pixels); one row.
    Zest::MemoryImage* image = MakeFilled(300, 100, kWhite);
    const TriVertex triangle[3] = {
        {0, 0, 0.5f, 0.0f, 0},
        {50, 0, 1.0f, 0.0f, 0},
        {50, 50, 1.0f, 0.5f, 0},
    };
    mRenderer->BltTriangles(image, triangle, 1, Zest::Color(255, 255, 255), 0, 0.0f, 0.0f);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_NE(image->mD3DData, nullptr);
    EXPECT_EQ(TexturesAtDraws(calls, 0),
              (std::vector<const plat::Surface*>{image->mD3DData->Piece(0, 0).mSurface.get(),
                                                 image->mD3DData->Piece(1, 0).mSurface.get()}));
    auto uRange = [&](const Call& draw) {
        float low = 10.0f;
        float high = -10.0f;
        for (int32_t i = 0; i < draw.vertexCount; ++i) {
            low = std::min(low, Vertex(draw, i).u0);
            high = std::max(high, Vertex(draw, i).u0);
        }
        return std::pair<float, float>(low, high);
    };
    for (const Call& draw : draws) {
        EXPECT_EQ(draw.value, PrimitiveOf(plat::PrimitiveType::kTriangleFan));
        EXPECT_GE(draw.vertexCount, 3);
    }
    EXPECT_NEAR(uRange(draws[0]).first, 0.5f * 300.0f / 256.0f, 1e-5f);
    EXPECT_NEAR(uRange(draws[0]).second, 1.0f, 1e-5f);
    // The last column's coordinates count its own 64 texels: 44 of them.
    EXPECT_NEAR(uRange(draws[1]).first, 0.0f, 1e-5f);
    EXPECT_NEAR(uRange(draws[1]).second, 44.0f / 64.0f, 1e-5f);
}

TEST_F(D3DRendererTest, ACoordinateOfExactlyOneStaysInItsColumn)
{
    START_RENDERER();
    // One column of 128, rows of 256 and 64.
    Zest::MemoryImage* image = MakeFilled(128, 300, kWhite);
    const TriVertex triangle[3] = {
        {0, 0, 0.0f, 0.0f, 0},
        {50, 0, 1.0f, 0.0f, 0},
        {50, 50, 1.0f, 0.5f, 0},
    };
    mRenderer->BltTriangles(image, triangle, 1, Zest::Color(255, 255, 255), 0, 0.0f, 0.0f);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, PrimitiveOf(plat::PrimitiveType::kTriangleFan));
    ASSERT_NE(image->mD3DData, nullptr);
    EXPECT_EQ(TexturesAtDraws(calls, 0),
              std::vector<const plat::Surface*>{image->mD3DData->Piece(0, 0).mSurface.get()});
}

TEST_F(D3DRendererTest, TwoTextureTrianglesCombineByTheirFlag)
{
    struct Case {
        int32_t flag;
        uint32_t colourOp;
        uint32_t alphaOp;  // stage 1's alpha operation at the draw
    };
    const Case cases[] = {
        {0, plat::D3DTOP_SELECTARG1_, plat::D3DTOP_MODULATE_},
        {2, plat::D3DTOP_MODULATE_, plat::D3DTOP_DISABLE_},
        {5, plat::D3DTOP_ADD_, plat::D3DTOP_DISABLE_},
    };
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(16, 16, kWhite);
    Zest::MemoryImage* second = MakeFilled(8, 8, kGreen);
    const DualTriVertex triangle[3] = {
        {0, 0, 0, 0, 0, 0, 0.25f, 0.5f},
        {10, 0, 1, 0, 0, 0, 2.0f, 0.5f},
        {0, 10, 0, 1, 0, 0, 0.25f, 3.0f},
    };
    for (const Case& c : cases) {
        mRenderer->BltColoredTrianglesDual(image, second, triangle, 1, Zest::Color(255, 255, 255), 0, 0.0f, 0.0f,
                                           c.flag);
        std::vector<Call> calls = Take();
        std::vector<Call> draws = Draws(calls);
        ASSERT_EQ(draws.size(), 1u) << c.flag;
        EXPECT_EQ(draws[0].fvf, Zest::kD3DDualVertexFVF);
        EXPECT_EQ(StateAtDraw(calls, 0, 1, StageState::kColorOp), c.colourOp) << c.flag;
        EXPECT_EQ(StateAtDraw(calls, 0, 1, StageState::kAlphaOp), c.alphaOp) << c.flag;
        EXPECT_EQ(StateAtDraw(calls, 0, 1, StageState::kTexCoordIndex), 1u);
        EXPECT_EQ(StateAtDraw(calls, 0, 0, StageState::kTexCoordIndex), 0u);
        ASSERT_NE(second->mD3DData, nullptr);
        EXPECT_EQ(TexturesAtDraws(calls, 1),
                  std::vector<const plat::Surface*>{second->mD3DData->Piece(0, 0).mSurface.get()});
        // The second coordinates pass as they are.
        EXPECT_EQ(Vertex(draws[0], 1).u1, 2.0f);
        EXPECT_EQ(Vertex(draws[0], 2).v1, 3.0f);
    }
}

TEST_F(D3DRendererTest, OneTextureDrawsSwitchStageOneOffAfterATwoTextureDraw)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(16, 16, kWhite);
    Zest::MemoryImage* second = MakeFilled(16, 16, kGreen);
    Zest::MemoryImage* red = MakeFilled(16, 16, kRed);
    std::vector<ColoredTriVertex> quad = Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0, 0, 1, 1);
    std::vector<DualTriVertex> dual;
    for (const ColoredTriVertex& v : quad)
        dual.push_back(DualTriVertex{v.mX, v.mY, v.mU, v.mV, v.mDiffuse, 0, v.mU, v.mV});
    mRenderer->BltColoredTrianglesDual(image, second, dual.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0, 0);
    EXPECT_EQ(Pixel(8, 8), 0x00FF00u);  // the second texture's colour replaced the first's

    const std::function<void()> oneTextureDraws[] = {
        [&] { mRenderer->BltColoredTriangles(red, quad.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0); },
        [&] { mRenderer->Blt(red, 0, 0, Rect(0, 0, 16, 16), Zest::Color(255, 255, 255), 0); },
        [&] { mRenderer->FillRect(Rect(0, 0, 16, 16), Zest::Color(255, 0, 0), 0); },
        [&] { mRenderer->StretchBltUV(red, 0, 0, 16, 16, Zest::Color(255, 255, 255), 0, 0, 0, 1, 1); },
    };
    int32_t n = 0;
    for (const auto& draw : oneTextureDraws) {
        // Both in one scene: a new scene would reset stage 1 anyway.
        mRenderer->BltColoredTrianglesDual(image, second, dual.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0, 0);
        plat::TakeDevice3DCalls();
        draw();
        std::vector<Call> calls = plat::TakeDevice3DCalls();
        EXPECT_TRUE(mRenderer->mSceneBegun);
        EXPECT_EQ(StateAtDraw(calls, 0, 1, StageState::kColorOp), plat::D3DTOP_DISABLE_) << n;
        EXPECT_EQ(StateAtDraw(calls, 0, 1, StageState::kAlphaOp), plat::D3DTOP_DISABLE_) << n;
        EXPECT_EQ(Pixel(8, 8), 0xFF0000u) << n;
        ++n;
    }
}

TEST_F(D3DRendererTest, DualTextureBltSpreadsTheSecondTextureOverTheSourceRectangle)
{
    START_RENDERER();
    Zest::MemoryImage* wide = MakeFilled(300, 20, kWhite);
    Zest::MemoryImage* second = MakeFilled(16, 16, kGreen);
    struct Case {
        const char* name;
        Rect source;
        std::vector<float> edges;  // second u at each strip's left and right
    };
    const Case cases[] = {
        {"from the origin", Rect(0, 0, 100, 20), {0.0f, 1.0f}},
        {"inside the first piece", Rect(32, 0, 32, 20), {0.0f, 1.0f}},
        {"across the piece border", Rect(200, 0, 100, 20), {0.0f, 0.56f, 0.56f, 1.0f}},
    };
    for (const Case& c : cases) {
        mRenderer->BltDualTexture(wide, second, 10.0f, 10.0f, c.source, Zest::Color(255, 255, 255), 0, 0.0f, 0.0f,
                                  1.0f, 1.0f, 2);
        std::vector<Call> calls = Take();
        std::vector<Call> draws = Draws(calls);
        ASSERT_EQ(draws.size() * 2, c.edges.size()) << c.name;
        for (size_t d = 0; d < draws.size(); ++d) {
            EXPECT_EQ(draws[d].fvf, Zest::kD3DDualTexVertexFVF) << c.name;
            EXPECT_EQ(draws[d].value, PrimitiveOf(plat::PrimitiveType::kTriangleStrip)) << c.name;
            EXPECT_NEAR(Vertex(draws[d], 0).u1, c.edges[d * 2], 1e-5f) << c.name;
            EXPECT_NEAR(Vertex(draws[d], 3).u1, c.edges[d * 2 + 1], 1e-5f) << c.name;
            EXPECT_NEAR(Vertex(draws[d], 0).v1, 0.0f, 1e-5f) << c.name;
            EXPECT_NEAR(Vertex(draws[d], 3).v1, 1.0f, 1e-5f) << c.name;
            EXPECT_EQ(StateAtDraw(calls, d, 1, StageState::kColorOp), plat::D3DTOP_MODULATE_) << c.name;
        }
    }
}

TEST_F(D3DRendererTest, StretchBltUVWrapsForItsDrawOnly)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeBands(8, 8, {kRed, kBlue});
    mRenderer->StretchBltUV(image, 0.0f, 0.0f, 32.0f, 8.0f, Zest::Color(255, 255, 255), 0, 0.0f, 0.0f, 2.0f, 1.0f);
    std::vector<Call> calls = Take();
    std::vector<Call> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(StateAtDraw(calls, 0, 0, StageState::kAddressU), plat::D3DTADDRESS_WRAP_);
    EXPECT_EQ(StateAtDraw(calls, 0, 0, StageState::kAddressV), plat::D3DTADDRESS_WRAP_);
    std::vector<Call> addressU = StageStates(calls, 0, StageState::kAddressU);
    ASSERT_FALSE(addressU.empty());
    EXPECT_EQ(addressU.back().value, plat::D3DTADDRESS_CLAMP_);
    EXPECT_EQ(Vertex(draws[0], 3).u0, 2.0f);
    EXPECT_EQ(Vertex(draws[0], 3).x, 31.5f);

    // The picture twice across: red, blue, red, blue.
    const int32_t probes[4] = {1, 10, 17, 26};
    const uint32_t expected[4] = {0xFF0000u, 0x0000FFu, 0xFF0000u, 0x0000FFu};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(probes[i], 4), expected[i]) << probes[i];
}

// Level objects tile their images by quads whose coordinates run past 1.
TEST_F(D3DRendererTest, TiledQuadsRepeatTheImage)
{
    struct Case {
        const char* name;
        int32_t width;  // 8 fills its piece; 6 leaves texels of it unused
        bool wraps;
    };
    const Case cases[] = {{"image fills its texture", 8, true}, {"texture larger than the image", 6, false}};
    START_RENDERER();
    for (const Case& c : cases) {
        Zest::MemoryImage* image = MakeBands(c.width, 8, {kRed, kBlue});
        const float w = static_cast<float>(c.width);
        // Two repetitions, each drawn twice as wide as the image.
        std::vector<ColoredTriVertex> quad = Quad(-0.5f, -0.5f, 4 * w - 0.5f, 7.5f, 0, 0, 2, 1);
        mRenderer->FillRect(Rect(0, 0, kWidth, kHeight), Zest::Color(0, 0, 0), 0);
        mRenderer->BltColoredTriangles(image, quad.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0);
        std::vector<Call> calls = Take();
        std::vector<Call> draws = Draws(calls);
        ASSERT_GE(draws.size(), 2u) << c.name;
        std::vector<Call> addressU = StageStates(calls, 0, StageState::kAddressU);
        if (c.wraps) {
            ASSERT_EQ(draws.size(), 2u) << c.name;  // the rectangle and one list
            EXPECT_EQ(draws[1].value, PrimitiveOf(plat::PrimitiveType::kTriangleList));
            EXPECT_EQ(StateAtDraw(calls, 1, 0, StageState::kAddressU), plat::D3DTADDRESS_WRAP_) << c.name;
            // It stays inside the image down: clamped there.
            EXPECT_EQ(StateAtDraw(calls, 1, 0, StageState::kAddressV), plat::D3DTADDRESS_CLAMP_) << c.name;
            ASSERT_FALSE(addressU.empty());
            EXPECT_EQ(addressU.back().value, plat::D3DTADDRESS_CLAMP_) << c.name;
        } else {
            for (const Call& call : addressU)
                EXPECT_EQ(call.value, plat::D3DTADDRESS_CLAMP_) << c.name;
            for (size_t d = 1; d < draws.size(); ++d) {
                EXPECT_EQ(draws[d].value, PrimitiveOf(plat::PrimitiveType::kTriangleFan));
                for (int32_t i = 0; i < draws[d].vertexCount; ++i)
                    EXPECT_LE(Vertex(draws[d], i).u0, 0.75f + 1e-5f) << c.name;  // inside the image's texels
            }
        }
        // Bands of w pixels: red, blue, red, blue.
        for (int32_t band = 0; band < 4; ++band) {
            const int32_t x = band * c.width + c.width / 2 - 1;
            EXPECT_EQ(Pixel(x, 4), band % 2 == 0 ? 0xFF0000u : 0x0000FFu) << c.name << " at " << x;
        }
    }
}

// A tiled quad wraps the texture only the way its coordinates leave the
// image, and stays clamped the other way: at its edge there the filter
// takes the picture's own edge texels, never those of its far edge (the
// last row of a ground's top tile blended into its first showed as a line
// along the grass). The picture's first row and column are red, its last
// ones blue; the quad starts on a pixel centre, so its first pixels take
// in half of the texel before the picture's edge.
TEST_F(D3DRendererTest, ATiledQuadWrapsOnlyTheWayItRepeats)
{
    struct Case {
        const char* name;
        float acrossTo;  // the last u, the last v
        float downTo;
        uint32_t addressU;
        uint32_t addressV;
        uint32_t firstRow;     // what the quad's first row shows half way across the picture
        uint32_t firstColumn;  // what its first column shows half way down it
    };
    constexpr uint32_t kMix = 0x800080u;  // red and blue, half each
    const Case cases[] = {
        {"repeated across", 2.0f, 1.0f, plat::D3DTADDRESS_WRAP_, plat::D3DTADDRESS_CLAMP_, 0xFF0000u, kMix},
        {"repeated down", 1.0f, 2.0f, plat::D3DTADDRESS_CLAMP_, plat::D3DTADDRESS_WRAP_, kMix, 0xFF0000u},
        {"repeated both ways", 2.0f, 2.0f, plat::D3DTADDRESS_WRAP_, plat::D3DTADDRESS_WRAP_, kMix, kMix},
    };
    START_RENDERER();
    std::vector<uint32_t> pixels(8 * 8, kGreen);
    for (int32_t k = 0; k < 8; ++k) {
        pixels[static_cast<size_t>(k)] = kRed;                  // first row
        pixels[static_cast<size_t>(k) * 8] = kRed;              // first column
        pixels[static_cast<size_t>(56 + k)] = kBlue;            // last row
        pixels[static_cast<size_t>(k) * 8 + 7] = kBlue;         // last column
    }
    Zest::MemoryImage* image = MakeImage(8, 8, pixels);
    for (const Case& c : cases) {
        mRenderer->FillRect(Rect(0, 0, kWidth, kHeight), Zest::Color(0, 0, 0), 0);
        std::vector<ColoredTriVertex> quad = Quad(0.0f, 0.0f, 8.0f * c.acrossTo, 8.0f * c.downTo, 0, 0, c.acrossTo,
                                                  c.downTo);
        mRenderer->BltColoredTriangles(image, quad.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0);
        std::vector<Call> calls = Take();
        std::vector<Call> draws = Draws(calls);
        ASSERT_EQ(draws.size(), 2u) << c.name;  // the rectangle and one list
        EXPECT_EQ(StateAtDraw(calls, 1, 0, StageState::kAddressU), c.addressU) << c.name;
        EXPECT_EQ(StateAtDraw(calls, 1, 0, StageState::kAddressV), c.addressV) << c.name;
        // Both put back for the draws after it.
        std::vector<Call> addressU = StageStates(calls, 0, StageState::kAddressU);
        std::vector<Call> addressV = StageStates(calls, 0, StageState::kAddressV);
        ASSERT_FALSE(addressU.empty() || addressV.empty()) << c.name;
        EXPECT_EQ(addressU.back().value, plat::D3DTADDRESS_CLAMP_) << c.name;
        EXPECT_EQ(addressV.back().value, plat::D3DTADDRESS_CLAMP_) << c.name;
        EXPECT_EQ(Pixel(4, 0), c.firstRow) << c.name;
        EXPECT_EQ(Pixel(0, 4), c.firstColumn) << c.name;
    }
}

// The row the filter takes in beyond a tiled quad's top and bottom edges
// is the one TiledAddressing.h names, which the sample data's lints ask:
// a picture that fills its texture and is repeated down wraps round, one
// with texels to spare is cut at its repetitions and clamped, as is one
// that stays inside the picture down. The picture's first row is red, its
// last blue, the rows between green; the quad stands a quarter of a pixel
// above or below the pixel grid, so its first or its last pixel row takes
// in a quarter of the row beyond.
TEST_F(D3DRendererTest, TheRowBeyondATiledQuadsEdgeIsTheOneItsAddressingNames)
{
    struct Case {
        const char* name;
        int32_t size;  // square; 8 fills its piece, 6 leaves texels of it unused
        float across;  // the quad's last u and v, in pictures
        float down;
    };
    const Case cases[] = {
        {"filling its texture, repeated down", 8, 1.0f, 2.0f},
        {"filling its texture, repeated across only", 8, 2.0f, 1.0f},
        {"filling its texture, inside it", 8, 1.0f, 1.0f},
        {"with texels to spare, repeated down", 6, 1.0f, 2.0f},
        {"with texels to spare, repeated both ways", 6, 2.0f, 2.0f},
    };
    START_RENDERER();
    // Each channel of a pixel that is three parts the one colour and one
    // part the other.
    const auto quarter = [](uint32_t edge, uint32_t beyond, int shift) {
        return (3 * ((edge >> shift) & 255u) + ((beyond >> shift) & 255u)) / 4;
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(static_cast<size_t>(c.size * c.size), kGreen);
        for (int32_t k = 0; k < c.size; ++k) {
            pixels[static_cast<size_t>(k)] = kRed;
            pixels[static_cast<size_t>((c.size - 1) * c.size + k)] = kBlue;
        }
        Zest::MemoryImage* image = MakeImage(c.size, c.size, pixels);
        const float size = static_cast<float>(c.size);
        const float height = size * c.down;
        const int32_t lastRow = static_cast<int32_t>(height);
        for (const bool bottom : {false, true}) {
            const float top = bottom ? 0.25f : -0.25f;
            mRenderer->FillRect(Rect(0, 0, kWidth, kHeight), Zest::Color(0, 0, 0), 0);
            std::vector<ColoredTriVertex> quad = Quad(0.0f, top, size * c.across, top + height, 0, 0, c.across, c.down);
            mRenderer->BltColoredTriangles(image, quad.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0);
            Take();
            ASSERT_NE(image->mD3DData, nullptr) << c.name;
            const uint32_t addressing = Zest::TiledAddressing(
                Zest::OutsidePicture(0.0f, size) || Zest::OutsidePicture(height, size),
                Zest::FillsOnePiece(*image->mD3DData));
            const int32_t edge = bottom ? c.size - 1 : 0;
            const int32_t beyond = Zest::TexelBeyond(edge, bottom ? 1 : -1, c.size, addressing);
            const uint32_t edgeColour = pixels[static_cast<size_t>(edge * c.size)];
            const uint32_t beyondColour = pixels[static_cast<size_t>(beyond * c.size)];
            const uint32_t shown = Pixel(c.size / 2, bottom ? lastRow : 0);
            for (const int shift : {16, 8, 0}) {
                EXPECT_NEAR(static_cast<int>((shown >> shift) & 255u),
                            static_cast<int>(quarter(edgeColour, beyondColour, shift)), 2)
                    << c.name << ", " << (bottom ? "bottom" : "top") << " edge: row " << beyond
                    << " beyond it, shown " << std::hex << shown;
            }
        }
    }
}

TEST_F(D3DRendererTest, TiledQuadsRepeatAnImageOfSeveralPieces)
{
    plat::Device3DConfig config;
    config.caps.maxTextureWidth = 8;
    config.caps.maxTextureHeight = 8;
    plat::SetDevice3DConfig(config);
    START_RENDERER();
    // Pieces of 8 and 4 across, one row.
    Zest::MemoryImage* image = MakeBands(12, 8, {kRed, kBlue});
    std::vector<ColoredTriVertex> quad = Quad(-0.5f, -0.5f, 47.5f, 7.5f, 0, 0, 2, 1);
    mRenderer->BltColoredTriangles(image, quad.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0);
    ASSERT_NE(image->mD3DData, nullptr);
    ASSERT_EQ(image->mD3DData->mColumns, 2);
    std::vector<Call> draws = Draws(Take());
    for (const Call& draw : draws) {
        EXPECT_EQ(draw.value, PrimitiveOf(plat::PrimitiveType::kTriangleFan));
        for (int32_t i = 0; i < draw.vertexCount; ++i) {
            EXPECT_GE(Vertex(draw, i).u0, -1e-5f);
            EXPECT_LE(Vertex(draw, i).u0, 1.0f + 1e-5f);
        }
    }
    // Bands of 12 pixels: red, blue, red, blue.
    const int32_t probes[4] = {5, 17, 29, 41};
    for (int32_t band = 0; band < 4; ++band)
        EXPECT_EQ(Pixel(probes[band], 4), band % 2 == 0 ? 0xFF0000u : 0x0000FFu) << probes[band];
}

// The road a level object's tiled quad takes: the level graphics on the
// display's screen image in 3-D mode, its quad with coordinates past 1.
TEST_F(D3DDisplayTest, ALevelsTiledQuadRepeatsOnTheFrame)
{
    ASSERT_EQ(Start3D(), Zest::DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    std::vector<uint32_t> pixels(6 * 8);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 6 < 3 ? kRed : kBlue;
    Zest::MemoryImage* image = MakeMemoryImage(6, 8, pixels);
    Zest::Graphics graphics(mDisplay3D->GetScreenImage());
    Zest::Graphics* previous = Zest::gLevelGraphics;
    Zest::gLevelGraphics = &graphics;
    std::vector<ColoredTriVertex> quad = Quad(9.5f, 19.5f, 33.5f, 27.5f, 0, 0, 2, 1);
    Zest::DrawColoredQuad(image, quad.data());
    Zest::gLevelGraphics = previous;
    EXPECT_TRUE(mDisplay3D->Redraw(nullptr));
    plat::Surface* target = mDisplay3D->GetDrawSurface();
    // Bands of 6 pixels from x = 10: red, blue, red, blue.
    const int32_t probes[4] = {12, 18, 24, 30};
    for (int32_t band = 0; band < 4; ++band)
        EXPECT_EQ(SurfacePixel(target, probes[band], 23) & 0x00FFFFFFu, band % 2 == 0 ? 0xFF0000u : 0x0000FFu)
            << probes[band];
    EXPECT_EQ(SurfacePixel(target, 34, 23) & 0x00FFFFFFu, 0u);
}

// --- pixels ---------------------------------------------------------------------------

TEST_F(D3DRendererTest, CornerColoursInterpolateAcrossTheQuad)
{
    START_RENDERER();
    Zest::MemoryImage* image = MakeFilled(16, 16, kWhite);
    const uint32_t corners[4] = {kRed, kBlue, kBlue, kRed};
    std::vector<ColoredTriVertex> quad = Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0, 0, 1, 1, corners);
    mRenderer->BltColoredTriangles(image, quad.data(), 2, Zest::Color(255, 255, 255), 0, 0, 0);
    for (int32_t x = 0; x < 16; ++x) {
        const float t = (static_cast<float>(x) + 0.5f) / 16.0f;
        for (int32_t y : {0, 7, 15}) {
            uint32_t p = Pixel(x, y);
            EXPECT_NEAR(Channel(p, 16), 255.0f * (1.0f - t), 3.0f) << x << ", " << y;
            EXPECT_EQ(Channel(p, 8), 0) << x << ", " << y;
            EXPECT_NEAR(Channel(p, 0), 255.0f * t, 3.0f) << x << ", " << y;
        }
    }
    EXPECT_EQ(Pixel(16, 7), 0u);
}

TEST_F(D3DRendererTest, FailedTriangleDrawsAreLoggedUnderTheirTags)
{
    plat::Device3DConfig config;
    config.failingCalls = {"DrawPrimitive"};
    plat::SetDevice3DConfig(config);
    START_RENDERER();
    Zest::MemoryImage* small = MakeFilled(16, 16, kWhite);
    Zest::MemoryImage* wide = MakeFilled(300, 16, kWhite);
    const TriVertex triangle[3] = {{0, 0, 0, 0, 0}, {10, 0, 1, 0, 0}, {0, 10, 0, 1, 0}};
    const Zest::Color white(255, 255, 255);
    struct Case {
        const char* tag;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"DrawPrimitive (TriList)", [&] { mRenderer->BltTriangles(small, triangle, 1, white, 0, 0, 0); }},
        {"DrawPrimitive (Tri) 4", [&] { mRenderer->BltTriangles(wide, triangle, 1, white, 0, 0, 0); }},
        {"DrawPrimitive (Tri) 1",
         [&] { mRenderer->BltDualTexture(small, small, 0, 0, Rect(0, 0, 16, 16), white, 0, 0, 0, 1, 1, 0); }},
        {"DrawPrimitive (Tri) 1", [&] { mRenderer->StretchBltUV(small, 0, 0, 8, 8, white, 0, 0, 0, 1, 1); }},
    };
    for (const Case& c : cases) {
        Zest::LastD3DErrorText.clear();
        c.draw();
        EXPECT_EQ(Zest::LastD3DErrorText.rfind(std::string(c.tag) + ": ", 0), 0u)
            << c.tag << " logged " << Zest::LastD3DErrorText;
        Take();
    }
}

} // namespace
