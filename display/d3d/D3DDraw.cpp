// Image blits, lines, rectangles and polygons through the 3-D device.
//
// Every operation opens the scene (PreDraw), makes sure a textured source
// has its texture grid, sets the blend factors of its draw mode and then
// draws. Images draw one quad per texture piece they touch; quads and
// rectangles stand half a pixel up and left, so that with pixel centres at
// whole coordinates they cover exactly the pixels their integer rectangle
// names. A failing texture or draw call is logged and the next piece still
// draws.
#include <cstdint>

#include "display/d3d/D3DInterface.h"
#include "display/d3d/D3DVertex.h"
#include "display/d3d/TextureData.h"
#include "media/images/MemoryImage.h"

namespace Zest {

// Cuts the polygon in list to clip, one edge per pass, with list and other taking turns as input
// and output. The fourth pass ends in list again, so the caller's list holds the clipped polygon
// afterwards and not the one it passed in. The vertices must run around the outline, because the
// result is drawn as a fan. Texture and blend factors have to be set before the call.
void ClipFanToRect(plat::Device3D& device, D3DVertexList<D3DVertex>& list, const Rect& clip)
{
    D3DVertexList<D3DVertex> other;
    const float left = static_cast<float>(clip.mX);
    const float top = static_cast<float>(clip.mY);
    const float right = static_cast<float>(clip.mX + clip.mWidth);
    const float bottom = static_cast<float>(clip.mY + clip.mHeight);
    ClipVertexListToBoundAbove(list, kClipX, left, other);
    // The old input is emptied before it becomes the next output, so nothing of an earlier pass
    // can stay in the polygon.
    list.Clear();
    ClipVertexListToBoundAbove(other, kClipY, top, list);
    other.Clear();
    ClipVertexListToBoundBelow(list, kClipX, right, other);
    list.Clear();
    ClipVertexListToBoundBelow(other, kClipY, bottom, list);
    // Fewer than three vertices make no triangle. That is what remains of a polygon lying wholly
    // outside the clip rectangle, and nothing is drawn then.
    if (list.Count() > 2)
        DrawVertices(device, plat::PrimitiveType::kTriangleFan, list.Data(), list.Count(), "DrawPrimitive (Tri) 2");
}

// Takes the texture of stage 1 away and switches the stage off. Its two operations are read back
// first and written only when they are still on, so a run of single-texture draws causes no
// needless state changes. The tag names just the SetTexture call in the log; the results of the
// state calls are not checked.
void UseStageZeroOnly(plat::Device3D& device, const char* textureTag)
{
    CheckD3DResult(textureTag, device.SetTexture(1, nullptr));
    // A two-texture draw leaves stage 1 combining until the next scene; with
    // its texture gone the stage would sample white.
    uint32_t colorOp = plat::D3DTOP_DISABLE_;
    // Both values start as disabled, so a query that writes nothing leads to no state change.
    uint32_t alphaOp = plat::D3DTOP_DISABLE_;
    device.GetTextureStageState(1, plat::StageState::kColorOp, colorOp);
    device.GetTextureStageState(1, plat::StageState::kAlphaOp, alphaOp);
    if (colorOp != plat::D3DTOP_DISABLE_)
        device.SetTextureStageState(1, plat::StageState::kColorOp, plat::D3DTOP_DISABLE_);
    if (alphaOp != plat::D3DTOP_DISABLE_)
        device.SetTextureStageState(1, plat::StageState::kAlphaOp, plat::D3DTOP_DISABLE_);
}

namespace {

// Untextured drawing: both stages empty.
void ClearTextures(plat::Device3D& device)
{
    // Stage 0 keeps the modulate operations that PreDraw gave it. Without a texture it takes white
    // as the texture colour, and white times the vertex colour leaves the vertex colour.
    CheckD3DResult("SetTexture NULL", device.SetTexture(0, nullptr));
    UseStageZeroOnly(device, "SetTexture NULL");
}

// Sets position, colour and texture coordinates only. Whatever else a vertex carries keeps the
// value D3DVertex gives it on construction.
D3DVertex MakeVertex(float x, float y, uint32_t diffuse, float u, float v)
{
    D3DVertex out;
    out.x = x;
    out.y = y;
    out.diffuse = diffuse;
    out.u = u;
    out.v = v;
    return out;
}

} // namespace

// Draws the source rectangle unscaled, without a matrix or a clip rectangle. Each texture piece
// becomes its own quad, placed by its offset from the common corner (x0, y0), so neighbouring
// pieces meet on the same edge without a gap.
void D3DInterface::Blt(Image* src, float x, float y, const Rect& srcRect, const Color& color, DrawMode drawMode)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    // The order matters: an image of another kind leaves before a scene is opened, and the texture
    // grid is asked for only once there is an open scene and a device.
    if (image == nullptr || !PreDraw() || mD3DDevice == nullptr || !GetTextureData(image))
        return;
    SetDrawMode(drawMode);
    Rect part;
    int32_t dx = 0;
    int32_t dy = 0;
    // part is what is left of srcRect within the image. Adding dx and dy to the position below
    // keeps that remainder where it would have stood in the uncut rectangle.
    if (image->mD3DData == nullptr || !ClipSourceToImage(*image, srcRect, part, dx, dy))
        return;
    plat::Device3D& device = *mD3DDevice;
    const uint32_t diffuse = color.ToARGB();
    // With x 10, dx 0 and a piece 64 wide, the quad runs from 9.5 to 73.5. It holds the pixel
    // centres 10 to 73, which are exactly 64 pixels.
    const float x0 = x + static_cast<float>(dx) - 0.5f;
    const float y0 = y + static_cast<float>(dy) - 0.5f;
    WalkTexturePieces(*image->mD3DData, part,
                      [&](const std::shared_ptr<plat::Surface>& surface, int32_t lx, int32_t ly, int32_t w, int32_t h,
                          float left, float top, float right, float bottom) {
                          const float sx = x0 + static_cast<float>(lx);
                          const float sy = y0 + static_cast<float>(ly);
                          const float fw = static_cast<float>(w);
                          const float fh = static_cast<float>(h);
                          // Corners in strip order: top left, bottom left, top right, bottom
                          // right. The two triangles share the diagonal from bottom left to top
                          // right.
                          const D3DVertex quad[4] = {
                              MakeVertex(sx, sy, diffuse, left, top),
                              MakeVertex(sx, sy + fh, diffuse, left, bottom),
                              MakeVertex(sx + fw, sy, diffuse, right, top),
                              MakeVertex(sx + fw, sy + fh, diffuse, right, bottom),
                          };
                          CheckD3DResult("SetTexture gTexture", device.SetTexture(0, surface));
                          UseStageZeroOnly(device, "SetTexture2 0");
                          DrawVertices(device, plat::PrimitiveType::kTriangleStrip, quad, 4,
                                       "DrawPrimitive (Tri) 1");
                      });
}

// The common path of BltF, BltMirror, StretchBlt and BltRotated, which only build a matrix and
// pass a zero offset. Each corner of each texture piece goes through the matrix while its texture
// coordinates stay as they are, so the texture follows the shape. A null clipRect means no
// clipping.
void D3DInterface::BltTransformed(Image* src, const Rect* clipRect, const Color& color, DrawMode drawMode,
                                  const Rect& srcRect, const Matrix3& matrix, float x, float y, bool centred)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || !PreDraw() || mD3DDevice == nullptr || !GetTextureData(image))
        return;
    SetDrawMode(drawMode);
    Rect part;
    int32_t dx = 0;
    int32_t dy = 0;
    if (image->mD3DData == nullptr || !ClipSourceToImage(*image, srcRect, part, dx, dy))
        return;
    plat::Device3D& device = *mD3DDevice;
    const uint32_t diffuse = color.ToARGB();
    // Local coordinates count from the source rectangle's corner, or its
    // centre when centred (and then without the half-pixel shift).
    float originX = static_cast<float>(dx);
    float originY = static_cast<float>(dy);
    float offsetX = x - 0.5f;
    float offsetY = y - 0.5f;
    if (centred) {
        // The centre is that of the whole srcRect, not of the part left inside the image, so a cut
        // source still turns about the same point. A source 20 wide with dx 0 starts at -10 and
        // ends at 10.
        originX -= static_cast<float>(srcRect.mWidth) / 2.0f;
        originY -= static_cast<float>(srcRect.mHeight) / 2.0f;
        offsetX = x;
        offsetY = y;
    }
    // The origin is added before the matrix and the offset after it, so x, y and the half pixel
    // are neither scaled nor turned.
    auto place = [&](float lx, float ly, float u, float v) {
        const float in[2] = {originX + lx, originY + ly};
        float out[2];
        matrix.TransformPoint(out, in);
        return MakeVertex(out[0] + offsetX, out[1] + offsetY, diffuse, u, v);
    };
    // Left and top edges count as inside, right and bottom edges do not. This reads clipRect
    // without a null test, so it may only be called once the pointer is known to be set.
    auto inside = [clipRect](const D3DVertex& v) {
        return v.x >= static_cast<float>(clipRect->mX) &&
               v.x < static_cast<float>(clipRect->mX + clipRect->mWidth) &&
               v.y >= static_cast<float>(clipRect->mY) && v.y < static_cast<float>(clipRect->mY + clipRect->mHeight);
    };
    WalkTexturePieces(*image->mD3DData, part,
                      [&](const std::shared_ptr<plat::Surface>& surface, int32_t lx, int32_t ly, int32_t w, int32_t h,
                          float left, float top, float right, float bottom) {
                          const float x0 = static_cast<float>(lx);
                          const float y0 = static_cast<float>(ly);
                          const float x1 = static_cast<float>(lx + w);
                          const float y1 = static_cast<float>(ly + h);
                          const D3DVertex quad[4] = {
                              place(x0, y0, left, top),
                              place(x0, y1, left, bottom),
                              place(x1, y0, right, top),
                              place(x1, y1, right, bottom),
                          };
                          CheckD3DResult("SetTexture gTexture", device.SetTexture(0, surface));
                          UseStageZeroOnly(device, "SetTexture2 0");
                          // The null test comes first and keeps inside() from running without a
                          // rectangle. A rectangle is convex, so four corners inside mean the
                          // whole quad is inside and the clipping passes can be skipped.
                          if (clipRect == nullptr ||
                              (inside(quad[0]) && inside(quad[1]) && inside(quad[2]) && inside(quad[3]))) {
                              DrawVertices(device, plat::PrimitiveType::kTriangleStrip, quad, 4,
                                           "DrawPrimitive (Tri) 3");
                              return;
                          }
                          // Strip order zigzags across the quad, but clipping and the fan need the
                          // outline. Swapping the last two corners gives top left, bottom left,
                          // bottom right, top right.
                          D3DVertexList<D3DVertex> polygon;
                          polygon.Add(quad[0]);
                          polygon.Add(quad[1]);
                          polygon.Add(quad[3]);
                          polygon.Add(quad[2]);
                          ClipFanToRect(device, polygon, *clipRect);
                      });
}

// The position travels in the matrix and the offset stays zero, so BltTransformed still applies
// its half-pixel shift. Fractions of x and y are kept.
void D3DInterface::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                        DrawMode drawMode)
{
    Matrix3 matrix;
    matrix.Translate(x, y);
    BltTransformed(src, &clipRect, color, drawMode, srcRect, matrix, 0.0f, 0.0f, false);
}

// Flips the picture within its own rectangle by moving it left by its width, negating x and moving
// it to the target. With a source 20 wide and x 100, the left edge goes 0, -20, 20, 120 and the
// right edge goes 20, 0, 0, 100.
void D3DInterface::BltMirror(Image* src, float x, float y, const Rect& srcRect, const Color& color,
                             DrawMode drawMode)
{
    Matrix3 matrix;
    matrix.Translate(-static_cast<float>(srcRect.mWidth), 0.0f);
    matrix.Scale(-1.0f, 1.0f);
    matrix.Translate(x, y);
    BltTransformed(src, nullptr, color, drawMode, srcRect, matrix, 0.0f, 0.0f, false);
}

void D3DInterface::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                              const Color& color, DrawMode drawMode, bool mirror)
{
    // An empty source has nothing to stretch and would divide by zero in the scales below.
    if (srcRect.mWidth == 0 || srcRect.mHeight == 0)
        return;
    const float sx = static_cast<float>(destRect.mWidth) / static_cast<float>(srcRect.mWidth);
    const float sy = static_cast<float>(destRect.mHeight) / static_cast<float>(srcRect.mHeight);
    Matrix3 matrix;
    // The mirror step works on source units, so the shift by the source width must come before the
    // scale. A source 20 wide stretched to 60 at 100 has scale 3: its left edge goes 0, -20, 60,
    // 160 and its right edge 20, 0, 0, 100.
    if (mirror) {
        matrix.Translate(-static_cast<float>(srcRect.mWidth), 0.0f);
        matrix.Scale(-sx, sy);
    } else {
        matrix.Scale(sx, sy);
    }
    matrix.Translate(static_cast<float>(destRect.mX), static_cast<float>(destRect.mY));
    BltTransformed(src, &clipRect, color, drawMode, srcRect, matrix, 0.0f, 0.0f, false);
}

// Moves the pivot to the origin, turns the picture and moves the pivot back together with the
// target position. centerX and centerY count from the source rectangle's corner, so the pivot
// stays at (x + centerX, y + centerY) for every angle.
void D3DInterface::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect,
                              const Color& color, DrawMode drawMode, float centerX, float centerY, double angle)
{
    Matrix3 matrix;
    matrix.Translate(-centerX, -centerY);
    matrix.Rotate(static_cast<float>(angle));
    matrix.Translate(centerX + x, centerY + y);
    BltTransformed(src, &clipRect, color, drawMode, srcRect, matrix, 0.0f, 0.0f, false);
}

// The points get no half-pixel shift as the rectangles do: whole coordinates are pixel centres,
// and the line runs from centre to centre.
void D3DInterface::DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode)
{
    if (!PreDraw() || mD3DDevice == nullptr)
        return;
    SetDrawMode(drawMode);
    plat::Device3D& device = *mD3DDevice;
    const uint32_t diffuse = color.ToARGB();
    const float ex = static_cast<float>(x1);
    const float ey = static_cast<float>(y1);
    // The third point reaches into the last pixel, so the end point is drawn.
    const D3DVertex line[3] = {
        MakeVertex(static_cast<float>(x0), static_cast<float>(y0), diffuse, 0.0f, 0.0f),
        MakeVertex(ex, ey, diffuse, 0.0f, 0.0f),
        MakeVertex(ex + 0.5f, ey + 0.5f, diffuse, 0.0f, 0.0f),
    };
    ClearTextures(device);
    DrawVertices(device, plat::PrimitiveType::kLineStrip, line, 3, "DrawPrimitive (Line)");
}

// A rectangle at 10 with width 5 spans 9.5 to 14.5 and so covers the pixels 10 to 14. A width or
// height of zero gives a quad without area, which covers none.
void D3DInterface::FillRect(const Rect& rect, const Color& color, DrawMode drawMode)
{
    if (!PreDraw() || mD3DDevice == nullptr)
        return;
    SetDrawMode(drawMode);
    plat::Device3D& device = *mD3DDevice;
    const uint32_t diffuse = color.ToARGB();
    const float x = static_cast<float>(rect.mX) - 0.5f;
    const float y = static_cast<float>(rect.mY) - 0.5f;
    const float w = static_cast<float>(rect.mWidth);
    const float h = static_cast<float>(rect.mHeight);
    const D3DVertex quad[4] = {
        MakeVertex(x, y, diffuse, 0.0f, 0.0f),
        MakeVertex(x, y + h, diffuse, 0.0f, 0.0f),
        MakeVertex(x + w, y, diffuse, 0.0f, 0.0f),
        MakeVertex(x + w, y + h, diffuse, 0.0f, 0.0f),
    };
    ClearTextures(device);
    DrawVertices(device, plat::PrimitiveType::kTriangleStrip, quad, 4, "DrawPrimitive (Rect)");
}

// points holds count pairs of x and y. The polygon is drawn as a fan around its first point, so it
// must be convex, or at least have its whole outline visible from that point. Bad arguments are
// refused before PreDraw and open no scene.
void D3DInterface::FillPoly(const int32_t* points, int32_t count, const Rect* clip, const Color& color,
                            DrawMode drawMode, int32_t offsetX, int32_t offsetY)
{
    if (points == nullptr || count < 3 || !PreDraw() || mD3DDevice == nullptr)
        return;
    SetDrawMode(drawMode);
    plat::Device3D& device = *mD3DDevice;
    ClearTextures(device);
    const uint32_t diffuse = color.ToARGB();
    D3DVertexList<D3DVertex> polygon;
    for (int32_t i = 0; i < count; ++i) {
        // The sum is made in 64 bits, because offset plus coordinate could overflow 32 bits before
        // the conversion to float.
        const float px = static_cast<float>(int64_t{offsetX} + points[2 * i]);
        const float py = static_cast<float>(int64_t{offsetY} + points[2 * i + 1]);
        polygon.Add(MakeVertex(px, py, diffuse, 0.0f, 0.0f));
    }
    if (clip != nullptr)
        ClipFanToRect(device, polygon, *clip);
    else
        DrawVertices(device, plat::PrimitiveType::kTriangleFan, polygon.Data(), polygon.Count(),
                     "DrawPrimitive (FillPoly)");
}

} // namespace Zest
