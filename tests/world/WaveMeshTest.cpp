/*
 * Tests the grid of swaying vertices behind the water surfaces and the triangles cut from it.
 * Setup lays out rows and columns over a box, gives the vertices a texture position and a phase,
 * and builds the triangles; updates advance the clock and move the vertices. Where the texture
 * wraps inside a cell, that cell is split so that no triangle stretches over the seam. The tests
 * read the grid and the triangle list directly, and one hands them to a graphics with a recording
 * target. World globals are reset around each test because the phases are drawn from the shared
 * random seed.
 */
#include "world/water/WaveMesh.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/world/QuadRecorder.h"
#include "world/RandomSeed.h"
#include "world/WorldGlobals.h"

namespace {

using worldtest::PlainImage;

class WaveMeshTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorldGlobals(); }
    void TearDown() override { ResetWorldGlobals(); }

    // The area the triangles cover, each counted by its own winding's size.
    static float CoveredArea(const cWaveMesh& mesh)
    {
        // Absolute areas are added up, so the winding does not matter. An overlap makes the sum
        // too large and a gap makes it too small, so it matches the box when the cut pieces fit
        // together.
        float area = 0;
        const Zest::TriVertex* t = mesh.Triangles();
        for (int32_t k = 0; k < mesh.mTriangleCount; ++k, t += 3) {
            float cross = (t[1].mX - t[0].mX) * (t[2].mY - t[0].mY) - (t[2].mX - t[0].mX) * (t[1].mY - t[0].mY);
            area += std::fabs(cross) / 2.0f;
        }
        return area;
    }

    // No triangle runs across the place where the texture wraps: u and v
    // grow along with x and y inside every triangle of an unswayed mesh.
    static void ExpectNoSeamCrossed(const cWaveMesh& mesh)
    {
        const Zest::TriVertex* t = mesh.Triangles();
        for (int32_t k = 0; k < mesh.mTriangleCount; ++k, t += 3) {
            // Both orders of each pair are tried and the smaller coordinate is picked out by the
            // test below. A triangle over the seam would have u drop from 0.9 to 0.1 while x
            // grows, and fail.
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) {
                    if (t[a].mX < t[b].mX - 1e-3f) {
                        EXPECT_LE(t[a].mU, t[b].mU + 1e-5f) << "triangle " << k;
                    }
                    if (t[a].mY < t[b].mY - 1e-3f) {
                        EXPECT_LE(t[a].mV, t[b].mV + 1e-5f) << "triangle " << k;
                    }
                }
            }
        }
    }

    // The image spans the whole mesh once, so an offset of 100 is half of its width and an offset
    // of 50 half of its height.
    PlainImage mImage{200, 100};
};

TEST_F(WaveMeshTest, TriangleCountsFollowTheCutsOfTheTexture)
{
    struct Case {
        float offsetX, offsetY;
        int32_t triangles;
    };
    // An uncut cell takes 2 triangles, one cut once takes 4 and the one cut both ways 8. With both
    // cuts that makes 16 x 2 + 8 x 4 + 8 = 72.
    const Case cases[] = {
        {0, 0, 50},       // no cut
        {100, 0, 60},     // one column of cells cut in two
        {0, 50, 60},      // one row of cells cut in two
        {100, 50, 72},    // both, one cell in four: the whole capacity
        {-100, 0, 60},    // a negative offset wraps into the image
        {300, 0, 60},     // and so does one past the image
        {200, 100, 50},   // a whole image round is no offset
    };
    const int32_t cells[2] = {5, 5};
    const float origin[2] = {10, 20};
    const float size[2] = {500, 250};
    for (const Case& c : cases) {
        cWaveMesh mesh;
        const float offset[2] = {c.offsetX, c.offsetY};
        mesh.Setup(cells, &mImage, origin, size, offset);
        EXPECT_EQ(mesh.mTriangleCount, c.triangles) << c.offsetX << "," << c.offsetY;
        EXPECT_NEAR(CoveredArea(mesh), 500.0f * 250.0f, 1.0f) << c.offsetX << "," << c.offsetY;
        ExpectNoSeamCrossed(mesh);
        // The buffer has room for two triangles per grid corner, 72 in all, and keeps this size
        // however many are in use. That is why mTriangleCount and not the size tells where the
        // valid ones end.
        EXPECT_EQ(mesh.mTriangles.size(), 2u * 6 * 6 * 3);
        for (int32_t k = 0; k < mesh.mTriangleCount * 3; ++k)
            ASSERT_EQ(mesh.mTriangles[static_cast<size_t>(k)].mColor, 0u);
    }
}

TEST_F(WaveMeshTest, TheCutLiesWhereTheTextureWraps)
{
    cWaveMesh mesh;
    const int32_t cells[2] = {5, 1};
    const float origin[2] = {0, 0};
    const float size[2] = {500, 100};
    const float offset[2] = {100, 0};  // half the image: u runs 0.5 .. 1.5
    mesh.Setup(cells, &mImage, origin, size, offset);
    // One row of five cells gives 10, and the cell that is cut adds 2.
    ASSERT_EQ(mesh.mTriangleCount, 12);
    // At x 200 u is 0.5 + 0.4. One column on it would be 1.1 and wraps to 0.1.
    EXPECT_FLOAT_EQ(mesh.At(0, 2).u, 0.9f);
    EXPECT_NEAR(mesh.At(0, 3).u, 0.1f, 1e-5f);
    // Cell 2 (x 200 .. 300) is cut at half its width: u 0.9 .. 1 left of
    // x 250, 0 .. 0.1 right of it.
    bool sawLeft = false;
    // Both values must turn up at the same x: the left piece ends the image at 1 and the right
    // piece starts it again at 0. A single shared value would smear the texture over one side.
    bool sawRight = false;
    const Zest::TriVertex* t = mesh.Triangles();
    for (int32_t k = 0; k < mesh.mTriangleCount * 3; ++k) {
        if (std::fabs(t[k].mX - 250.0f) < 1e-3f) {
            if (t[k].mU == 1.0f)
                sawLeft = true;
            if (t[k].mU == 0.0f)
                sawRight = true;
        }
    }
    EXPECT_TRUE(sawLeft);
    EXPECT_TRUE(sawRight);
}

TEST_F(WaveMeshTest, ANegativeWidthRunsTheColumnsLeftwards)
{
    cWaveMesh mesh;
    const int32_t cells[2] = {4, 2};
    const float origin[2] = {100, 0};
    // The box still covers x 100 .. 180, but column 0 starts at the right end, so the image
    // appears mirrored.
    const float size[2] = {-80, 40};
    const float offset[2] = {0, 0};
    mesh.Setup(cells, &mImage, origin, size, offset);
    EXPECT_FLOAT_EQ(mesh.At(0, 0).x, 180.0f);
    EXPECT_FLOAT_EQ(mesh.At(0, 0).u, 0.0f);
    EXPECT_FLOAT_EQ(mesh.At(0, 4).x, 100.0f);
    EXPECT_FLOAT_EQ(mesh.At(0, 4).u, 1.0f);
    EXPECT_EQ(mesh.mTriangleCount, 16);
    EXPECT_NEAR(CoveredArea(mesh), 80.0f * 40.0f, 0.01f);

    // No height: every v is 0.
    const float flat[2] = {80, -40};
    // Setup is called again on the same mesh and has to replace the old grid. A negative height
    // also turns the rows round, with row 0 at 40, but unlike the width it gives no texture range.
    mesh.Setup(cells, &mImage, origin, flat, offset);
    EXPECT_FLOAT_EQ(mesh.At(0, 0).y, 40.0f);
    for (const auto& vertex : mesh.mGrid)
        EXPECT_EQ(vertex.v, 0.0f);
}

TEST_F(WaveMeshTest, WhatCannotDrawMakesNoTriangles)
{
    PlainImage empty(0, 64);
    const int32_t cells[2] = {5, 5};
    const int32_t none[2] = {0, 5};
    const float origin[2] = {0, 0};
    const float size[2] = {100, 100};
    const float thin[2] = {0, 100};
    const float flat[2] = {100, 0};
    const float offset[2] = {30, 30};
    worldtest::LevelFrame frame;
    struct Case {
        Zest::Image* image;
        const int32_t* cells;
        const float* size;
    };
    // No image, an image without width, no columns, a box without width and a box without height.
    // Any of these would leave the mesh without an area or something to divide by.
    const Case cases[] = {{nullptr, cells, size}, {&empty, cells, size}, {&mImage, none, size}, {&mImage, cells, thin},
                          {&mImage, cells, flat}};
    for (const Case& c : cases) {
        cWaveMesh mesh;
        mesh.Setup(c.cells, c.image, origin, c.size, offset);
        // Updating and drawing follow on purpose: a mesh that could not be set up must put up with
        // both and stay empty.
        mesh.Update(offset, origin, c.size, false);
        EXPECT_EQ(mesh.mTriangleCount, 0);
        EXPECT_FALSE(mesh.CanDraw());
        mesh.Draw(&frame.mGraphics);
    }
    // This one never sees Setup, so its grid and triangle list are still as the constructor left
    // them.
    cWaveMesh never;
    never.Update(offset, origin, size, false);
    never.BuildTriangles();
    EXPECT_EQ(never.mTriangleCount, 0);
}

TEST_F(WaveMeshTest, SetupDealsPhasesAndMovesNothing)
{
    cWaveMesh mesh;
    const int32_t cells[2] = {5, 5};
    const float origin[2] = {0, 0};
    const float size[2] = {500, 250};
    const float offset[2] = {0, 0};
    // Starts in the same state as the world's seed after the reset in SetUp, so it yields the same
    // numbers as long as the mesh draws once per vertex, row by row.
    cRandomSeed expected;
    mesh.SetupPlane(cells, &mImage, origin, size, offset);
    // The clock has already taken one step of 10, yet the vertices checked below still lie on the
    // flat grid.
    EXPECT_EQ(mesh.mClock, 10);
    for (int32_t i = 0; i < 6; ++i) {
        for (int32_t j = 0; j < 6; ++j) {
            EXPECT_FLOAT_EQ(mesh.At(i, j).x, 100.0f * static_cast<float>(j));
            EXPECT_FLOAT_EQ(mesh.At(i, j).y, 50.0f * static_cast<float>(i));
            // Multiplying and shifting by 15 bits scales a draw to 0 .. 1999 without a division:
            // 16384 becomes 1000.
            EXPECT_EQ(mesh.At(i, j).phase, (expected.Next() * 2000) >> 15);
        }
    }
    cWaveMesh mirror;
    mirror.SetupMirror(cells, &mImage, origin, size, offset);
    for (const auto& vertex : mirror.mGrid)
        EXPECT_LT(vertex.phase, 1000);
}

// Works out the position of each vertex anew from its phase, the clock and the style's figures and
// compares it with the mesh. The offset is zero and the box stays put, so sway is the one thing
// that moves a vertex.
TEST_F(WaveMeshTest, EachStyleSwaysItsOwnVertices)
{
    struct Case {
        cWaveMesh::Style style;
        bool alongX;
        float amplitude;
        float halfPeriod;
    };
    const Case cases[] = {
        {cWaveMesh::Style::Plane, false, 8, 2000},
        {cWaveMesh::Style::Mirror, true, 16, 1000},
        {cWaveMesh::Style::Plain, false, 8, 2000},
        {cWaveMesh::Style::Strip, true, 20, 2000},
    };
    const int32_t cells[2] = {5, 5};
    const float origin[2] = {0, 0};
    const float size[2] = {500, 250};
    const float offset[2] = {0, 0};
    for (const Case& c : cases) {
        cWaveMesh mesh;
        using SetupOp = void (cWaveMesh::*)(const int32_t*, Zest::Image*, const float*, const float*, const float*);
        using UpdateOp = void (cWaveMesh::*)(const float*, const float*, const float*, bool);
        // The plain pair is the default. The other styles have their own setup and update, and
        // these must be used together, so the switch sets both.
        SetupOp setup = &cWaveMesh::Setup;
        UpdateOp update = &cWaveMesh::Update;
        switch (c.style) {
        case cWaveMesh::Style::Plane: setup = &cWaveMesh::SetupPlane; update = &cWaveMesh::UpdatePlane; break;
        case cWaveMesh::Style::Mirror: setup = &cWaveMesh::SetupMirror; update = &cWaveMesh::UpdateMirror; break;
        case cWaveMesh::Style::Strip: setup = &cWaveMesh::SetupStrip; update = &cWaveMesh::UpdateStrip; break;
        case cWaveMesh::Style::Plain: break;
        }
        (mesh.*setup)(cells, &mImage, origin, size, offset);
        // With the 10 from the setup, 37 updates give a clock of 380.
        for (int step = 0; step < 37; ++step)
            (mesh.*update)(offset, origin, size, false);
        ASSERT_EQ(mesh.mClock, 380);
        for (int32_t i = 0; i <= 5; ++i) {
            for (int32_t j = 0; j <= 5; ++j) {
                const auto& vertex = mesh.At(i, j);
                bool border = i == 0 || i == 5 || j == 0 || j == 5;
                bool moves = true;
                // Plane and strip hold their whole border still. The mirror holds the top row and
                // both sides but lets the bottom row move, and the plain style moves its border as
                // well.
                if (c.style == cWaveMesh::Style::Plane || c.style == cWaveMesh::Style::Strip)
                    moves = !border;
                if (c.style == cWaveMesh::Style::Mirror)
                    moves = i > 0 && j > 0 && j < 5;
                uint32_t time = static_cast<uint32_t>(vertex.phase) + 380u;
                // Half a sine wave lasts halfPeriod ms. A plane vertex with phase 620 is at time
                // 1000, a quarter turn, and stands the full 8 away from its place.
                float sway = moves ? c.amplitude * std::sin(static_cast<float>(time) * 3.14159265f / c.halfPeriod)
                                   : 0.0f;
                float flatX = 100.0f * static_cast<float>(j);
                float flatY = 50.0f * static_cast<float>(i);
                EXPECT_NEAR(vertex.x, flatX + (c.alongX ? sway : 0.0f), 1e-3f) << i << "," << j;
                EXPECT_NEAR(vertex.y, flatY + (c.alongX ? 0.0f : sway), 1e-3f) << i << "," << j;
                EXPECT_LE(std::fabs(c.alongX ? vertex.x - flatX : vertex.y - flatY), c.amplitude + 1e-3f);
            }
        }
        // The sway never adds up: a full turn later every vertex is back.
        std::vector<cWaveMesh::GridVertex> before = mesh.mGrid;
        // A full turn is two half periods at 10 ms a step: 400 updates, or 200 for the mirror.
        // Positions built on the previous ones would have drifted by then.
        int32_t turn = static_cast<int32_t>(2 * c.halfPeriod) / 10;
        for (int step = 0; step < turn; ++step)
            (mesh.*update)(offset, origin, size, false);
        for (size_t k = 0; k < before.size(); ++k) {
            EXPECT_NEAR(mesh.mGrid[k].x, before[k].x, 1e-2f);
            EXPECT_NEAR(mesh.mGrid[k].y, before[k].y, 1e-2f);
        }
    }
}

// Records the textured triangle batches a graphics hands its image.
class TriangleRecorder : public Zest::Image {
public:
    TriangleRecorder()
    {
        mWidth = 800;
        mHeight = 600;
    }
    // Keeps the source and the size of each batch, which is enough to tell that a mesh arrived
    // whole and with its own image.
    void BltTriangles(Zest::Image* src, const Zest::TriVertex*, int32_t count, const Zest::Rect&,
                      const Zest::Color&, Zest::DrawMode, float, float, bool) override
    {
        mSources.push_back(src);
        mCounts.push_back(count);
    }
    std::vector<Zest::Image*> mSources;
    std::vector<int32_t> mCounts;
};

TEST_F(WaveMeshTest, DrawingHandsTheTrianglesToTheGraphics)
{
    TriangleRecorder target;
    Zest::Graphics graphics(&target);
    cWaveMesh mesh;
    const int32_t cells[2] = {5, 2};
    const float origin[2] = {0, 0};
    const float size[2] = {100, 100};
    const float offset[2] = {0, 0};
    mesh.Setup(cells, &mImage, origin, size, offset);
    mesh.Draw(&graphics);
    // 5 x 2 uncut cells at two triangles each, handed over in a single call.
    ASSERT_EQ(target.mCounts, std::vector<int32_t>{20});
    EXPECT_EQ(target.mSources[0], &mImage);
}

} // namespace
