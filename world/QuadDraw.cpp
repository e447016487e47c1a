/*
 * Turns a quad of four corners into the six vertices of two triangles and hands them to the
 * display. The sprite functions work out a texture rectangle, MakeCornerTexture swaps its sides
 * for mirroring and MirrorCase picks the vertex order; the positions themselves are never
 * mirrored. DrawGlowSprite computes its screen corners and then goes through DrawSpriteQuad.
 * Sprites and debug lines share one graphics context whose tinting and draw mode persist between
 * calls, so both set these again before drawing.
 */
#include "world/QuadDraw.h"

#include <cmath>

#include "media/images/Graphics.h"
#include "world/CameraGlobals.h"

namespace {

// Vertex order of the two triangles by mirror case (bit 0 mirror x, bit 1
// mirror y), chosen so both triangles keep their winding when mirrored.
constexpr int kVertexCorners[4][6] = {
    {0, 1, 2, 2, 3, 0},
    {1, 0, 2, 3, 2, 0},
    {3, 2, 1, 1, 0, 3},
    {2, 3, 0, 0, 1, 2},
};

// The texture coordinate of each corner: left/right for corners 0 and 3 /
// 1 and 2, top/bottom for corners 0 and 1 / 2 and 3, each pair swapped by
// its mirror flag.
struct CornerTexture {
    // Indexed by corner, not by vertex: a corner used by both triangles reads the same entry
    // twice.
    float u[4];
    float v[4];
};

// With left 0, right 1 and mirrorX set, u becomes {1, 0, 0, 1}, so the left screen corners show
// the right edge of the image.
CornerTexture MakeCornerTexture(float left, float top, float right, float bottom, int16_t mirrorX, int16_t mirrorY)
{
    float l = mirrorX != 0 ? right : left;
    float r = mirrorX != 0 ? left : right;
    float t = mirrorY != 0 ? bottom : top;
    float b = mirrorY != 0 ? top : bottom;
    return CornerTexture{{l, r, r, l}, {t, t, b, b}};
}

// Both flags give 1 + 2 = 3, the last row of kVertexCorners; any non-zero flag counts as set.
int MirrorCase(int16_t mirrorX, int16_t mirrorY)
{
    return (mirrorX != 0 ? 1 : 0) + (mirrorY != 0 ? 2 : 0);
}

// Tinting has to be turned off here because DebugDrawLine leaves it on.
void PrepareLevelGraphics(int16_t additive)
{
    Zest::Graphics* g = Zest::gLevelGraphics;
    if (g == nullptr)
        return;
    g->SetTintImages(false);
    g->SetDrawMode(additive != 0 ? Zest::DRAWMODE_ADDITIVE : Zest::DRAWMODE_NORMAL);
}

// One corner number selects position, texture and both colours, so a colour stays at its screen
// corner when the image is mirrored.
void SetVertex(SpriteVertex& out, const QuadPoints& positions, const CornerTexture& tex, const uint32_t colours[4],
               const uint32_t secondColours[4], int corner)
{
    out.mX = positions[corner][0];
    out.mY = positions[corner][1];
    out.mU = tex.u[corner];
    out.mV = tex.v[corner];
    out.mDiffuse = colours[corner];
    out.mSpecular = secondColours[corner];
}

void DrawQuad(const QuadPoints& positions, const uint32_t colours[4], const uint32_t secondColours[4],
              Zest::Image* image, int16_t mirrorX, int16_t mirrorY, int16_t additive, const CornerTexture& tex)
{
    PrepareLevelGraphics(additive);
    const int* order = kVertexCorners[MirrorCase(mirrorX, mirrorY)];
    SpriteVertex vertices[6];
    SetVertex(vertices[0], positions, tex, colours, secondColours, order[0]);
    SetVertex(vertices[1], positions, tex, colours, secondColours, order[1]);
    SetVertex(vertices[2], positions, tex, colours, secondColours, order[2]);
    SetVertex(vertices[3], positions, tex, colours, secondColours, order[3]);
    SetVertex(vertices[4], positions, tex, colours, secondColours, order[4]);
    SetVertex(vertices[5], positions, tex, colours, secondColours, order[5]);
    Zest::DrawColoredQuad(image, vertices);
}

// Must hold before RowRange or the scrolled variant runs, since they divide by the image's size
// and its row count.
bool HasArea(const Zest::Image* image)
{
    return image != nullptr && image->mWidth > 0 && image->mHeight > 0 && image->mNumRows > 0;
}

// The v range of one cel row as a fraction of the image height, the image
// cut into rows rows (0: its own count).
void RowRange(const Zest::Image* image, int32_t row, int32_t rows, float* top, float* bottom)
{
    // Callers have passed HasArea, so the image's own count is above zero and the division below
    // is defined.
    if (rows <= 0)
        rows = image->mNumRows;
    // Whole pixels: a height of 100 in 3 rows gives cels of 33, so row 2 spans 0.66 to 0.99 and
    // the last pixel line belongs to no row. The row itself is not checked against rows.
    float celHeight = static_cast<float>(image->mHeight / rows);
    float height = static_cast<float>(image->mHeight);
    *top = celHeight * static_cast<float>(row) / height;
    *bottom = *top + celHeight / height;
}

} // namespace

void DrawSpriteQuad(const QuadPoints& positions, const uint32_t colours[4], const uint32_t secondColours[4],
                    Zest::Image* image, int16_t mirrorX, int16_t mirrorY, int16_t additive, int32_t row,
                    int32_t rows)
{
    if (!HasArea(image))
        return;
    float top;
    float bottom;
    RowRange(image, row, rows, &top, &bottom);
    DrawQuad(positions, colours, secondColours, image, mirrorX, mirrorY, additive,
             MakeCornerTexture(0.0f, top, 1.0f, bottom, mirrorX, mirrorY));
}

void DrawSpriteQuadScrolled(const QuadPoints& positions, const uint32_t colours[4],
                            const uint32_t secondColours[4], Zest::Image* image, int16_t mirrorX, int16_t mirrorY,
                            int16_t additive, float left, float top, float right, float bottom)
{
    if (!HasArea(image))
        return;
    // Pixels become fractions of the image: on a width of 64, left 32 and right 96 give u from 0.5
    // to 1.5, half of it past the edge.
    float width = static_cast<float>(image->mWidth);
    float height = static_cast<float>(image->mHeight);
    DrawQuad(positions, colours, secondColours, image, mirrorX, mirrorY, additive,
             MakeCornerTexture(left / width, top / height, right / width, bottom / height, mirrorX, mirrorY));
}

// Unlike the pixel rectangle of DrawSpriteQuadScrolled, left2 to bottom2 go into the vertices
// undivided, so the caller gives them as texture coordinates. Only the first image is tested here;
// second is passed on as it comes.
void DrawSpriteQuadDual(const QuadPoints& positions, const uint32_t colours[4], const uint32_t secondColours[4],
                        Zest::Image* image, int16_t mirrorX, int16_t mirrorY, int16_t additive, Zest::Image* second,
                        float left2, float top2, float right2, float bottom2, int32_t flag)
{
    if (!HasArea(image))
        return;
    float top;
    float bottom;
    RowRange(image, 0, 0, &top, &bottom);
    CornerTexture tex = MakeCornerTexture(0.0f, top, 1.0f, bottom, mirrorX, mirrorY);
    // The second texture follows the first: it is mirrored with it.
    CornerTexture tex2 = MakeCornerTexture(left2, top2, right2, bottom2, mirrorX, mirrorY);
    PrepareLevelGraphics(additive);
    const int* order = kVertexCorners[MirrorCase(mirrorX, mirrorY)];
    SpriteVertexDual vertices[6];
    for (int i = 0; i < 6; ++i) {
        int corner = order[i];
        SpriteVertexDual& v = vertices[i];
        v.mX = positions[corner][0];
        v.mY = positions[corner][1];
        v.mU = tex.u[corner];
        v.mV = tex.v[corner];
        v.mDiffuse = colours[corner];
        v.mSpecular = secondColours[corner];
        v.mU2 = tex2.u[corner];
        v.mV2 = tex2.v[corner];
    }
    Zest::DrawColoredQuadDual(image, vertices, second, flag);
}

void DrawGlowSprite(Zest::Image* image, const float offset[2], const float size[2], const float centre[2],
                    float angleDegrees, const float parallax[2], uint32_t colour, uint32_t secondColour)
{
    if (image == nullptr)
        return;
    // Corners relative to centre, in the order top-left, top-right, bottom-right, bottom-left that
    // DrawSpriteQuad expects.
    float local[4][2] = {
        {offset[0], offset[1]},
        {offset[0] + size[0], offset[1]},
        {offset[0] + size[0], offset[1] + size[1]},
        {offset[0], offset[1] + size[1]},
    };
    float c = 1.0f;
    float s = 0.0f;
    // An exact test: at zero the corners are only shifted, without passing through sine and
    // cosine.
    bool turned = angleDegrees != 0.0f;
    if (turned) {
        float theta = angleDegrees * 3.14159265f / 180.0f;
        c = std::cos(theta);
        s = std::sin(theta);
    }
    QuadPoints screen;
    for (int k = 0; k < 4; ++k) {
        float px = local[k][0];
        float py = local[k][1];
        float world[2];
        if (turned) {
            // A corner at (10, 0) turned by 90 degrees lands at (0, -10), above the centre as y
            // grows downwards, so positive angles turn counter-clockwise.
            world[0] = centre[0] + (px * c + py * s);
            world[1] = centre[1] + (-px * s + py * c);
        } else {
            world[0] = centre[0] + px;
            world[1] = centre[1] + py;
        }
        WorldToScreen(screen[k], world, parallax);
    }
    const uint32_t colours[4] = {colour, colour, colour, colour};
    const uint32_t secondColours[4] = {secondColour, secondColour, secondColour, secondColour};
    // No mirroring, additive on, row 0; rows is left at 0, so the cel height comes from the
    // image's own row count.
    DrawSpriteQuad(screen, colours, secondColours, image, 0, 0, 1, 0);
}

void DebugDrawLine(uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Zest::Graphics* g = Zest::gLevelGraphics;
    if (g == nullptr)
        return;
    g->SetTintImages(true);
    // Unpacks the ARGB word into red, green, blue, alpha: 0x80FF0000 becomes 255, 0, 0, 128.
    g->SetColor(Zest::Color(static_cast<int32_t>((colour >> 16) & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                            static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>(colour >> 24)));
    g->SetDrawMode(Zest::DRAWMODE_NORMAL);
    g->DrawLine(x0, y0, x1, y1);
}

// Each edge starts where the one before ended, closing the outline at the bottom right corner. The
// right and bottom lines lie on the given coordinates, not one pixel inside.
void DebugDrawRect(uint32_t colour, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    DebugDrawLine(colour, right, bottom, left, bottom);
    DebugDrawLine(colour, left, bottom, left, top);
    DebugDrawLine(colour, left, top, right, top);
    DebugDrawLine(colour, right, top, right, bottom);
}

uint32_t PackColor(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    // The cap must come before the mask, which alone would turn 300 into 44. Negative values only
    // meet the mask, so -256 packs as 0.
    auto byte = [](int32_t value) { return static_cast<uint32_t>(value >= 256 ? 255 : value) & 0xFFu; };
    return (byte(alpha) << 24) | (byte(red) << 16) | (byte(green) << 8) | byte(blue);
}
