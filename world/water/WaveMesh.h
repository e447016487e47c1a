#pragma once
// A rippling picture: a grid of columns x rows cells laid over a screen
// rectangle, whose texture coordinates scroll by an offset (wrapping around
// the image) and whose vertices sway on sine waves, each with a random
// phase. Every update rebuilds the grid and cuts it into textured triangles
// for the owner to draw with Graphics::DrawTexturedTriangles; a cell in
// which the texture wraps is cut where it wraps, so no triangle spans the
// seam.
//
// Four styles differ only in which vertices sway, along which axis and how
// far: the water plane (interior vertices, up and down 8 pixels), the
// mirror (all but the outer columns and the top row, sideways 16), the
// plain wave (every vertex, up and down 8) and the strip (interior,
// sideways 20). A vertex completes one sway every 4 s (2 s for the mirror).
//
// A mesh without an image of some size, without cells, or laid over a
// rectangle of width or height 0 makes no triangles.
#include <cstdint>
#include <vector>

#include "media/images/Image.h"

class cWaveMesh {
public:
    enum class Style { Plane, Mirror, Plain, Strip };

    struct GridVertex {
        float x = 0;
        float y = 0;
        float u = 0;
        float v = 0;
        int32_t phase = 0;  // ms
    };

    // Each setup keeps the image (not owned), makes the arrays anew, sets
    // the clock to 0 and runs its update with fresh phases and no sway.
    void SetupPlane(const int32_t cells[2], Zest::Image* image, const float origin[2], const float size[2],
                    const float offset[2]);
    void SetupMirror(const int32_t cells[2], Zest::Image* image, const float origin[2], const float size[2],
                     const float offset[2]);
    void Setup(const int32_t cells[2], Zest::Image* image, const float origin[2], const float size[2],
               const float offset[2]);
    void SetupStrip(const int32_t cells[2], Zest::Image* image, const float origin[2], const float size[2],
                    const float offset[2]);

    // Once per 10 ms step with the current texture offset (pixels of the
    // image), origin and size; initialise deals new phases and sways
    // nothing.
    void UpdatePlane(const float offset[2], const float origin[2], const float size[2], bool initialise);
    void UpdateMirror(const float offset[2], const float origin[2], const float size[2], bool initialise);
    void Update(const float offset[2], const float origin[2], const float size[2], bool initialise);
    void UpdateStrip(const float offset[2], const float origin[2], const float size[2], bool initialise);

    // The grid as triangles (the last step of every update).
    void BuildTriangles();

    // Draws the triangles on the graphics; nothing without any.
    void Draw(Zest::Graphics* graphics) const;

    bool CanDraw() const { return mTriangleCount > 0; }
    const Zest::TriVertex* Triangles() const { return mTriangles.data(); }
    const GridVertex& At(int32_t row, int32_t column) const
    {
        return mGrid[static_cast<size_t>(row * mGridWidth + column)];
    }

    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mTriangleCount = 0;
    std::vector<Zest::TriVertex> mTriangles;  // 3 vertices each; capacity 2 x (columns + 1) x (rows + 1) triangles
    int32_t mGridWidth = 0;
    int32_t mGridHeight = 0;
    std::vector<GridVertex> mGrid;  // row by row
    int32_t mClock = 0;             // ms
    Zest::Image* mImage = nullptr;
    float mOffset[2] = {0, 0};  // kept in [0, image width) x [0, image height)
    float mOrigin[2] = {0, 0};
    float mSize[2] = {0, 0};  // a negative width mirrors the texture left to right
    Style mStyle = Style::Plain;

private:
    void SetupStyle(Style style, const int32_t cells[2], Zest::Image* image, const float origin[2],
                    const float size[2], const float offset[2]);
    void UpdateStyle(Style style, const float offset[2], const float origin[2], const float size[2],
                     bool initialise);
    bool HasImage() const;
    // Appends the triangles (a, b, c) and (c, d, a).
    void AddQuad(const Zest::TriVertex& a, const Zest::TriVertex& b, const Zest::TriVertex& c,
                 const Zest::TriVertex& d);
};
