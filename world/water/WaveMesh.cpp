/*
 * Each public setup or update picks a style and passes through UpdateStyle, which lays out a flat
 * grid, shifts some vertices by a sine of the clock, and then has BuildTriangles turn the cells
 * into a triangle list for Draw. Setup must come first, since it sizes the arrays and stores the
 * image pointer; an update on an empty grid just leaves the triangle count at 0. That count is the
 * shared signal: it is cleared at the start of every update and says how much of mTriangles is
 * valid. The image must outlive its use here, because updates read its size and Draw passes it on.
 */
#include "world/water/WaveMesh.h"

#include <algorithm>
#include <cmath>

#include "media/images/Graphics.h"
#include "world/RandomSeed.h"

namespace {

constexpr float kPi = 3.14159265f;

struct StyleRule {
    bool interiorOnly;  // not on any border row or column
    bool notTopRow;     // not in the top row (nor the outer columns)
    bool alongX;
    float amplitude;
    int32_t phaseRange;
    float halfPeriod;  // ms
};

// Plain leaves the switch by break and takes the final return, where both flags are false and so
// every vertex sways. In each rule phaseRange equals halfPeriod; keep them in step when changing
// the speed of a style.
StyleRule RuleOf(cWaveMesh::Style style)
{
    switch (style) {
    case cWaveMesh::Style::Plane: return {true, false, false, 8.0f, 2000, 2000.0f};
    case cWaveMesh::Style::Mirror: return {false, true, true, 16.0f, 1000, 1000.0f};
    case cWaveMesh::Style::Strip: return {true, false, true, 20.0f, 2000, 2000.0f};
    case cWaveMesh::Style::Plain: break;
    }
    return {false, false, false, 8.0f, 2000, 2000.0f};
}

// lastRow and lastColumn are vertex indices, equal to the cell counts. With 3 columns and 2 rows
// of cells, interiorOnly moves just (1,1) and (1,2), while notTopRow also moves (2,1) and (2,2).
// With a single column both rules leave everything still.
bool Moves(const StyleRule& rule, int32_t row, int32_t column, int32_t lastRow, int32_t lastColumn)
{
    if (rule.interiorOnly)
        return row > 0 && row < lastRow && column > 0 && column < lastColumn;
    if (rule.notTopRow)
        return row > 0 && column > 0 && column < lastColumn;
    return true;
}

// Above 1 a texture coordinate wraps to its fractional part.
float Wrap(float t)
{
    // Exactly 1 stays 1, so with offset 0 the last column keeps u = 1 and its cell isn't mistaken
    // for one that wraps.
    return t > 1.0f ? t - std::floor(t) : t;
}

float Fraction(float t)
{
    return t - std::floor(t);
}

Zest::TriVertex Vertex(float x, float y, float u, float v)
{
    Zest::TriVertex vertex;
    vertex.mX = x;
    vertex.mY = y;
    vertex.mU = u;
    vertex.mV = v;
    vertex.mColor = 0;
    return vertex;
}

} // namespace

bool cWaveMesh::HasImage() const
{
    // The sizes matter as well as the pointer, because both are used as divisors in the offset and
    // texture arithmetic.
    return mImage != nullptr && mImage->GetWidth() > 0 && mImage->GetHeight() > 0;
}

void cWaveMesh::SetupStyle(Style style, const int32_t cells[2], Zest::Image* image, const float origin[2],
                           const float size[2], const float offset[2])
{
    mStyle = style;
    mImage = image;
    mClock = 0;
    mTriangleCount = 0;
    // A grid of at most a few dozen vertices; anything outside sane sizes is
    // taken as no grid.
    constexpr int32_t kMaxCells = 1024;
    // One bad axis empties the whole grid, and the empty grid then stops UpdateStyle before it
    // divides by the column and row counts. The upper limit also keeps the array size products
    // within int32_t.
    bool usable = cells[0] > 0 && cells[1] > 0 && cells[0] <= kMaxCells && cells[1] <= kMaxCells;
    mColumns = usable ? cells[0] : 0;
    mRows = usable ? cells[1] : 0;
    mGridWidth = usable ? mColumns + 1 : 0;
    mGridHeight = usable ? mRows + 1 : 0;
    mGrid.assign(static_cast<size_t>(mGridWidth * mGridHeight), GridVertex{});
    // A seam adds at most one extra column and one extra row of quads, hence columns + 1 by rows +
    // 1 quads of 6 vertices. A 3 x 2 grid gets room for 12 quads, or 72 vertices.
    mTriangles.assign(static_cast<size_t>(2 * mGridWidth * mGridHeight * 3), Zest::TriVertex{});
    UpdateStyle(style, offset, origin, size, true);
}

void cWaveMesh::UpdateStyle(Style style, const float offset[2], const float origin[2], const float size[2],
                            bool initialise)
{
    mOffset[0] = offset[0];
    mOffset[1] = offset[1];
    mOrigin[0] = origin[0];
    mOrigin[1] = origin[1];
    mSize[0] = size[0];
    mSize[1] = size[1];
    // The clock advances even when the guard below returns early, and also during setup, so it
    // stands at 10 after a setup.
    mClock += 10;
    mTriangleCount = 0;
    if (mGrid.empty() || !HasImage())
        return;

    const float imageWidth = static_cast<float>(mImage->GetWidth());
    const float imageHeight = static_cast<float>(mImage->GetHeight());
    // fmod keeps the sign of its input, so a negative result is lifted by one image width: -30 on
    // a 256 wide image becomes 226. BuildTriangles relies on this range.
    mOffset[0] = std::fmod(mOffset[0], imageWidth);
    if (mOffset[0] < 0)
        mOffset[0] += imageWidth;
    mOffset[1] = std::fmod(mOffset[1], imageHeight);
    if (mOffset[1] < 0)
        mOffset[1] += imageHeight;
    // An infinite or NaN offset comes out of fmod as NaN and would spread to every texture
    // coordinate, so both axes fall back to 0.
    if (!std::isfinite(mOffset[0]) || !std::isfinite(mOffset[1]))
        mOffset[0] = mOffset[1] = 0;

    const float width = mSize[0];
    const float height = mSize[1];
    // With a negative width the columns run leftwards from the right edge: origin 50 and width
    // -100 start at 150 and end at 50.
    const float left = width >= 0 ? mOrigin[0] : mOrigin[0] - width;
    const float top = height >= 0 ? mOrigin[1] : mOrigin[1] - height;
    const float cellWidth = width / static_cast<float>(mColumns);
    const float cellHeight = height / static_cast<float>(mRows);
    // Positions are rebuilt from scratch on each update, so the sway added below never
    // accumulates; only the phase survives from the previous pass.
    for (int32_t i = 0; i < mGridHeight; ++i) {
        const float y = static_cast<float>(i) * cellHeight;
        const float v = height <= 0 ? 0.0f : Wrap(std::min(y / height, 1.0f) + mOffset[1] / imageHeight);
        for (int32_t j = 0; j < mGridWidth; ++j) {
            const float x = static_cast<float>(j) * cellWidth;
            // The min stops rounding from pushing the last column just above 1, which Wrap would
            // turn into nearly 0 and so a false seam.
            const float u = width == 0 ? 0.0f : Wrap(std::min(x / width, 1.0f) + mOffset[0] / imageWidth);
            GridVertex& vertex = mGrid[static_cast<size_t>(i * mGridWidth + j)];
            vertex.x = left + x;
            vertex.y = top + y;
            vertex.u = u;
            vertex.v = v;
        }
    }

    const StyleRule rule = RuleOf(style);
    // Multiplying by the range and shifting by 15 scales without division: a random value of 16384
    // with range 2000 gives phase 1000.
    if (initialise) {
        for (GridVertex& vertex : mGrid)
            vertex.phase = (gRandomSeed.Next() * rule.phaseRange) >> 15;
    } else {
        for (int32_t i = 0; i < mGridHeight; ++i) {
            for (int32_t j = 0; j < mGridWidth; ++j) {
                if (!Moves(rule, i, j, mRows, mColumns))
                    continue;
                GridVertex& vertex = mGrid[static_cast<size_t>(i * mGridWidth + j)];
                const uint32_t time = static_cast<uint32_t>(vertex.phase) + static_cast<uint32_t>(mClock);
                // For the plane, phase 500 at clock 500 gives time 1000, a sine of pi / 2 and the
                // full 8 pixels.
                const float sway = rule.amplitude * std::sin(static_cast<float>(time) * kPi / rule.halfPeriod);
                (rule.alongX ? vertex.x : vertex.y) += sway;
            }
        }
    }
    // A rectangle without width or height shows nothing: no triangles.
    if (width == 0 || height == 0)
        return;
    BuildTriangles();
}

void cWaveMesh::SetupPlane(const int32_t cells[2], Zest::Image* image, const float origin[2], const float size[2],
                           const float offset[2])
{
    SetupStyle(Style::Plane, cells, image, origin, size, offset);
}

void cWaveMesh::SetupMirror(const int32_t cells[2], Zest::Image* image, const float origin[2],
                            const float size[2], const float offset[2])
{
    SetupStyle(Style::Mirror, cells, image, origin, size, offset);
}

void cWaveMesh::Setup(const int32_t cells[2], Zest::Image* image, const float origin[2], const float size[2],
                      const float offset[2])
{
    SetupStyle(Style::Plain, cells, image, origin, size, offset);
}

void cWaveMesh::SetupStrip(const int32_t cells[2], Zest::Image* image, const float origin[2], const float size[2],
                           const float offset[2])
{
    SetupStyle(Style::Strip, cells, image, origin, size, offset);
}

// The style comes from the method called, not from the one used at setup. Without initialise,
// phases dealt under another style's range are kept.
void cWaveMesh::UpdatePlane(const float offset[2], const float origin[2], const float size[2], bool initialise)
{
    UpdateStyle(Style::Plane, offset, origin, size, initialise);
}

void cWaveMesh::UpdateMirror(const float offset[2], const float origin[2], const float size[2], bool initialise)
{
    UpdateStyle(Style::Mirror, offset, origin, size, initialise);
}

void cWaveMesh::Update(const float offset[2], const float origin[2], const float size[2], bool initialise)
{
    UpdateStyle(Style::Plain, offset, origin, size, initialise);
}

void cWaveMesh::UpdateStrip(const float offset[2], const float origin[2], const float size[2], bool initialise)
{
    UpdateStyle(Style::Strip, offset, origin, size, initialise);
}

void cWaveMesh::AddQuad(const Zest::TriVertex& a, const Zest::TriVertex& b, const Zest::TriVertex& c,
                        const Zest::TriVertex& d)
{
    const size_t at = static_cast<size_t>(mTriangleCount) * 3;
    // A quad that doesn't fit is dropped whole, so the count never runs past the array.
    if (at + 6 > mTriangles.size())
        return;
    mTriangles[at] = a;
    mTriangles[at + 1] = b;
    mTriangles[at + 2] = c;
    mTriangles[at + 3] = c;
    mTriangles[at + 4] = d;
    mTriangles[at + 5] = a;
    mTriangleCount += 2;
}

void cWaveMesh::BuildTriangles()
{
    mTriangleCount = 0;
    if (mGrid.empty() || !HasImage())
        return;
    const float imageWidth = static_cast<float>(mImage->GetWidth());
    const float imageHeight = static_cast<float>(mImage->GetHeight());
    // Where inside a cell u (resp. v) wraps from 1 back to 0.
    const float fx = Fraction((imageWidth - mOffset[0]) * static_cast<float>(mColumns) / imageWidth);
    // With 2 rows, an image height of 256 and offset 64, this is the fraction of 1.5, so the seam
    // lies halfway down a cell. If it falls on a grid line the share is 0 and the first piece has
    // no height.
    const float fy = Fraction((imageHeight - mOffset[1]) * static_cast<float>(mRows) / imageHeight);

    // A piece of a cell along one axis: from share s0 to s1 of the cell,
    // with texture coordinates t0 to t1.
    struct Piece {
        float s0, s1, t0, t1;
    };
    for (int32_t i = 0; i < mRows; ++i) {
        for (int32_t j = 0; j < mColumns; ++j) {
            const GridVertex& tl = At(i, j);
            const GridVertex& tr = At(i, j + 1);
            const GridVertex& bl = At(i + 1, j);
            const GridVertex& br = At(i + 1, j + 1);
            Piece across[2];
            Piece down[2];
            int nx = 1;
            int ny = 1;
            // u grows from left to right inside a cell, so a drop marks the seam. Sway changes
            // positions only, never u or v, and the top corners suffice because u depends on the
            // column alone.
            if (tl.u > tr.u) {
                across[0] = {0.0f, fx, tl.u, 1.0f};
                across[1] = {fx, 1.0f, 0.0f, tr.u};
                nx = 2;
            } else {
                across[0] = {0.0f, 1.0f, tl.u, tr.u};
            }
            if (tl.v > bl.v) {
                down[0] = {0.0f, fy, tl.v, 1.0f};
                down[1] = {fy, 1.0f, 0.0f, bl.v};
                ny = 2;
            } else {
                down[0] = {0.0f, 1.0f, tl.v, bl.v};
            }
            // A point of the cell at shares (sx, sy) of its (swaying) corners.
            auto point = [&](float sx, float sy, float u, float v) {
                // Interpolating along the top and bottom edges and then between them makes the cut
                // follow the swayed shape. Neighbouring cells share corners and cut shares, so
                // their pieces meet without gaps.
                const float topX = tl.x + (tr.x - tl.x) * sx;
                const float topY = tl.y + (tr.y - tl.y) * sx;
                const float bottomX = bl.x + (br.x - bl.x) * sx;
                const float bottomY = bl.y + (br.y - bl.y) * sx;
                return Vertex(topX + (bottomX - topX) * sy, topY + (bottomY - topY) * sy, u, v);
            };
            // A cell gives 1 quad, 2 if it wraps along one axis, or 4 if along both. Corners go in
            // the order top left, top right, bottom right, bottom left, which AddQuad needs to
            // split along a diagonal.
            for (int b = 0; b < ny; ++b) {
                for (int a = 0; a < nx; ++a) {
                    const Piece& h = across[a];
                    const Piece& w = down[b];
                    AddQuad(point(h.s0, w.s0, h.t0, w.t0), point(h.s1, w.s0, h.t1, w.t0),
                            point(h.s1, w.s1, h.t1, w.t1), point(h.s0, w.s1, h.t0, w.t1));
                }
            }
        }
    }
}

void cWaveMesh::Draw(Zest::Graphics* graphics) const
{
    if (graphics == nullptr || mTriangleCount <= 0 || mImage == nullptr)
        return;
    // The array is sized for the worst case, so the count must go along with it; entries beyond it
    // may be left from an earlier update.
    graphics->DrawTexturedTriangles(mImage, mTriangles.data(), mTriangleCount);
}
