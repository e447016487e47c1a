// Triangle lists, two-texture drawing and free texture ranges through the 3-D
// device.
//
// Triangle texture coordinates run from 0 to 1 over the whole image. An image
// held in one texture piece draws its triangles in lists of up to 100; an
// image of several pieces cuts each triangle into one fan per piece it
// touches. Coordinates beyond 0 to 1 repeat the image (the tiled quads of
// level objects rely on it): a one-piece image that fills its piece exactly
// wraps in the sampler; otherwise the triangle is cut at the image's
// repetitions into fans drawn from the image's own texels, so neither the
// unused texels of a piece nor the clamped edge ever show. Only a direction
// in which the coordinates leave the image repeats it: in the other the
// texture stays clamped, so that the filter at a picture's edge takes in
// the picture's own edge texels or those beside what it shows, never the
// far edge of the image (a ground's top tile meets its fill below it with
// the tile's row under what it shows, and its grass's first row fades out
// into the sky above it, not into that row). The rule lives in
// TiledAddressing.h, which the sample data's lints ask too.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/d3d/D3DInterface.h"
#include "display/d3d/D3DVertex.h"
#include "display/d3d/TextureData.h"
#include "display/d3d/TiledAddressing.h"
#include "media/images/MemoryImage.h"

namespace Zest {

namespace {

constexpr int32_t kTrianglesPerList = 100;
// A tiled triangle is cut into at most this many repetitions; beyond that
// the quad is far larger than anything a level draws.
constexpr int64_t kMaxTileCells = 4096;

// floor or ceiling of a coordinate, limited to [low, high] before it
// becomes an integer.
int32_t FloorWithin(float value, int32_t low, int32_t high)
{
    float f = std::floor(value);
    if (!(f >= static_cast<float>(low)))
        return low;
    if (f >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(f);
}

int32_t CeilWithin(float value, int32_t low, int32_t high)
{
    float f = std::ceil(value);
    if (!(f >= static_cast<float>(low)))
        return low;
    if (f >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(f);
}

uint32_t VertexColour(uint32_t colour, uint32_t callColour) { return colour != 0 ? colour : callColour; }

void SetCombine(plat::Device3D& device, int32_t flag)
{
    if (flag == 0) {
        device.SetTextureStageState(1, plat::StageState::kColorOp, plat::D3DTOP_SELECTARG1_);
        device.SetTextureStageState(1, plat::StageState::kAlphaOp, plat::D3DTOP_MODULATE_);
    } else if (flag == 2) {
        device.SetTextureStageState(1, plat::StageState::kColorOp, plat::D3DTOP_MODULATE_);
    } else {
        device.SetTextureStageState(1, plat::StageState::kColorOp, plat::D3DTOP_ADD_);
    }
}

void SetAddressing(plat::Device3D& device, uint32_t mode)
{
    device.SetTextureStageState(0, plat::StageState::kAddressU, mode);
    device.SetTextureStageState(0, plat::StageState::kAddressV, mode);
}

// Texture stage 0 for one piece: its surface, and for one-texture drawing
// stage 1 emptied.
void SetPiece(plat::Device3D& device, const std::shared_ptr<plat::Surface>& surface, bool oneTexture)
{
    CheckD3DResult("SetTexture gTexture", device.SetTexture(0, surface));
    if (oneTexture)
        UseStageZeroOnly(device, "SetTexture2 0");
}

// What the three triangle operations share. Convert(i, out) gives vertex i
// with its coordinates in piece units.
template <class V, class Convert>
class TriangleDrawer {
public:
    TriangleDrawer(plat::Device3D& device, TextureData& grid, int32_t triangleCount, bool oneTexture,
                   Convert convert)
        : mDevice(device), mGrid(grid), mTriangles(triangleCount), mOneTexture(oneTexture), mConvert(convert)
    {
    }

    void Draw()
    {
        if (mTriangles <= 0 || mGrid.mColumns <= 0 || mGrid.mRows <= 0 ||
            mGrid.mPieces.size() < static_cast<size_t>(mGrid.mColumns) * static_cast<size_t>(mGrid.mRows))
            return;
        if (mGrid.mWidthInPieces <= 1.0f && mGrid.mHeightInPieces <= 1.0f)
            DrawSinglePiece();
        else
            DrawPieces();
    }

private:
    void DrawSinglePiece()
    {
        SetPiece(mDevice, mGrid.Piece(0, 0).mSurface, mOneTexture);
        if (!mOneTexture)
            mDevice.SetTextureStageState(0, plat::StageState::kTexCoordIndex, 0);
        const bool acrossTiled = LeavesImage(0);
        const bool downTiled = LeavesImage(1);
        const bool tiled = acrossTiled || downTiled;
        const bool filled = FillsOnePiece(mGrid);
        if (tiled && !filled) {
            DrawTiles();
            return;
        }
        const uint32_t across = TiledAddressing(acrossTiled, filled);
        const uint32_t down = TiledAddressing(downTiled, filled);
        // Clamped is the stage's standing addressing.
        if (across != plat::D3DTADDRESS_CLAMP_)
            mDevice.SetTextureStageState(0, plat::StageState::kAddressU, across);
        if (down != plat::D3DTADDRESS_CLAMP_)
            mDevice.SetTextureStageState(0, plat::StageState::kAddressV, down);
        V batch[kTrianglesPerList * 3];
        int32_t collected = 0;
        for (int32_t t = 0; t < mTriangles; ++t) {
            for (int32_t k = 0; k < 3; ++k)
                mConvert(t * 3 + k, batch[collected * 3 + k]);
            if (++collected == kTrianglesPerList) {
                DrawVertices(mDevice, plat::PrimitiveType::kTriangleList, batch, collected * 3,
                             "DrawPrimitive (TriList)");
                collected = 0;
            }
        }
        if (collected > 0)
            DrawVertices(mDevice, plat::PrimitiveType::kTriangleList, batch, collected * 3, "DrawPrimitive (TriList)");
        if (tiled)
            SetAddressing(mDevice, plat::D3DTADDRESS_CLAMP_);
    }

    bool Outside(const V& v) const { return OutsideAlong(v, 0) || OutsideAlong(v, 1); }

    // Whether the coordinate across (axis 0) or down (axis 1) lies outside
    // the image.
    bool OutsideAlong(const V& v, int axis) const
    {
        return axis == 0 ? OutsidePicture(v.u, mGrid.mWidthInPieces) : OutsidePicture(v.v, mGrid.mHeightInPieces);
    }

    // Whether any texture coordinate leaves the image across (axis 0) or
    // down (axis 1).
    bool LeavesImage(int axis) const
    {
        for (int32_t i = 0; i < mTriangles * 3; ++i) {
            V v;
            mConvert(i, v);
            if (OutsideAlong(v, axis))
                return true;
        }
        return false;
    }

    // A one-piece image with texels to spare, repeated: the piece is set.
    void DrawTiles()
    {
        for (int32_t t = 0; t < mTriangles; ++t) {
            V tri[3];
            for (int32_t k = 0; k < 3; ++k)
                mConvert(t * 3 + k, tri[k]);
            DrawRepeated(tri);
        }
    }

    // Cuts a triangle at the image's repetitions and draws each part from
    // the image's own texels: one fan on a one-piece image, one per piece
    // touched otherwise.
    void DrawRepeated(const V (&tri)[3])
    {
        const float wide = mGrid.mWidthInPieces;
        const float high = mGrid.mHeightInPieces;
        if (!(wide > 0.0f) || !(high > 0.0f))
            return;
        constexpr int32_t kLimit = 1 << 20;
        V image[3];
        for (int32_t k = 0; k < 3; ++k) {
            image[k] = tri[k];
            image[k].u /= wide;
            image[k].v /= high;
        }
        const float minU = std::min({image[0].u, image[1].u, image[2].u});
        const float maxU = std::max({image[0].u, image[1].u, image[2].u});
        const float minV = std::min({image[0].v, image[1].v, image[2].v});
        const float maxV = std::max({image[0].v, image[1].v, image[2].v});
        const int32_t c0 = FloorWithin(minU, -kLimit, kLimit);
        const int32_t c1 = CeilWithin(maxU, -kLimit, kLimit);
        const int32_t r0 = FloorWithin(minV, -kLimit, kLimit);
        const int32_t r1 = CeilWithin(maxV, -kLimit, kLimit);
        if (int64_t{c1 - c0} * int64_t{r1 - r0} > kMaxTileCells)
            return;
        const bool onePiece = mGrid.mColumns == 1 && mGrid.mRows == 1;
        for (int32_t r = r0; r < r1; ++r) {
            for (int32_t c = c0; c < c1; ++c) {
                D3DVertexList<V> list;
                for (const V& corner : image) {
                    V cut = corner;
                    cut.u -= static_cast<float>(c);
                    cut.v -= static_cast<float>(r);
                    list.Add(cut);
                }
                ClipToUnitSquare(list);
                if (list.Count() < 3)
                    continue;
                for (int32_t i = 0; i < list.Count(); ++i) {
                    list[i].u *= wide;
                    list[i].v *= high;
                }
                if (onePiece)
                    DrawVertices(mDevice, plat::PrimitiveType::kTriangleFan, list.Data(), list.Count(),
                                 "DrawPrimitive (Tri) 4");
                else
                    DrawInPieces(list.Data(), list.Count());
            }
        }
    }

    // Several pieces: each triangle cut into one fan per piece it touches;
    // a triangle reaching beyond the image repeats it.
    void DrawPieces()
    {
        for (int32_t t = 0; t < mTriangles; ++t) {
            V tri[3];
            for (int32_t k = 0; k < 3; ++k)
                mConvert(t * 3 + k, tri[k]);
            if (Outside(tri[0]) || Outside(tri[1]) || Outside(tri[2]))
                DrawRepeated(tri);
            else
                DrawInPieces(tri, 3);
        }
    }

    // One fan per piece the polygon (coordinates in piece units) touches.
    void DrawInPieces(const V* polygon, int32_t count)
    {
        const TexturePiece& first = mGrid.Piece(0, 0);
        float minU = mGrid.mWidthInPieces;
        float maxU = 0.0f;
        float minV = mGrid.mHeightInPieces;
        float maxV = 0.0f;
        for (int32_t k = 0; k < count; ++k) {
            minU = std::min(minU, polygon[k].u);
            maxU = std::max(maxU, polygon[k].u);
            minV = std::min(minV, polygon[k].v);
            maxV = std::max(maxV, polygon[k].v);
        }
        const int32_t c0 = FloorWithin(minU, 0, mGrid.mColumns);
        const int32_t c1 = CeilWithin(maxU, 0, mGrid.mColumns);
        const int32_t r0 = FloorWithin(minV, 0, mGrid.mRows);
        const int32_t r1 = CeilWithin(maxV, 0, mGrid.mRows);
        for (int32_t r = r0; r < r1; ++r) {
            for (int32_t c = c0; c < c1; ++c) {
                const TexturePiece& piece = mGrid.Piece(c, r);
                // The last row and column may hold smaller pieces, whose
                // texels are larger in piece units.
                const float scaleU = c == mGrid.mColumns - 1 && piece.mWidth > 0
                                         ? static_cast<float>(first.mWidth) / static_cast<float>(piece.mWidth)
                                         : 1.0f;
                const float scaleV = r == mGrid.mRows - 1 && piece.mHeight > 0
                                         ? static_cast<float>(first.mHeight) / static_cast<float>(piece.mHeight)
                                         : 1.0f;
                D3DVertexList<V> list;
                for (int32_t k = 0; k < count; ++k) {
                    V cut = polygon[k];
                    cut.u -= static_cast<float>(c);
                    cut.v -= static_cast<float>(r);
                    if (r == mGrid.mRows - 1)
                        cut.v *= scaleV;
                    if (c == mGrid.mColumns - 1)
                        cut.u *= scaleU;
                    list.Add(cut);
                }
                ClipToUnitSquare(list);
                if (list.Count() < 3)
                    continue;
                SetPiece(mDevice, piece.mSurface, mOneTexture);
                DrawVertices(mDevice, plat::PrimitiveType::kTriangleFan, list.Data(), list.Count(),
                             "DrawPrimitive (Tri) 4");
            }
        }
    }

    plat::Device3D& mDevice;
    TextureData& mGrid;
    int32_t mTriangles;
    bool mOneTexture;
    Convert mConvert;
};

template <class V, class Convert>
void DrawTriangles(plat::Device3D& device, TextureData& grid, int32_t triangleCount, bool oneTexture,
                   Convert convert)
{
    TriangleDrawer<V, Convert>(device, grid, triangleCount, oneTexture, convert).Draw();
}

} // namespace

void D3DInterface::BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Color& color,
                                DrawMode drawMode, float offsetX, float offsetY)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || triangles == nullptr || !PreDraw() || mD3DDevice == nullptr || !GetTextureData(image))
        return;
    SetDrawMode(drawMode);
    TextureData* grid = image->mD3DData;
    if (grid == nullptr)
        return;
    const uint32_t callColour = color.ToARGB();
    const float wide = grid->mWidthInPieces;
    const float high = grid->mHeightInPieces;
    DrawTriangles<D3DVertex>(*mD3DDevice, *grid, triangleCount, true, [&](int32_t i, D3DVertex& out) {
        const TriVertex& in = triangles[i];
        out = D3DVertex{};
        out.x = in.mX + offsetX;
        out.y = in.mY + offsetY;
        out.diffuse = VertexColour(in.mColor, callColour);
        out.u = in.mU * wide;
        out.v = in.mV * high;
    });
}

void D3DInterface::BltColoredTriangles(Image* src, const ColoredTriVertex* triangles, int32_t triangleCount,
                                       const Color& color, DrawMode drawMode, float offsetX, float offsetY)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || triangles == nullptr || !PreDraw() || mD3DDevice == nullptr || !GetTextureData(image))
        return;
    SetDrawMode(drawMode);
    TextureData* grid = image->mD3DData;
    if (grid == nullptr)
        return;
    const uint32_t callColour = color.ToARGB();
    const float wide = grid->mWidthInPieces;
    const float high = grid->mHeightInPieces;
    DrawTriangles<D3DVertex>(*mD3DDevice, *grid, triangleCount, true, [&](int32_t i, D3DVertex& out) {
        const ColoredTriVertex& in = triangles[i];
        out = D3DVertex{};
        out.x = in.mX + offsetX;
        out.y = in.mY + offsetY;
        out.diffuse = VertexColour(in.mDiffuse, callColour);
        out.specular = in.mSpecular;
        out.u = in.mU * wide;
        out.v = in.mV * high;
    });
}

void D3DInterface::BltColoredTrianglesDual(Image* src, Image* second, const DualTriVertex* triangles,
                                           int32_t triangleCount, const Color& color, DrawMode drawMode,
                                           float offsetX, float offsetY, int32_t flag)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    MemoryImage* image2 = dynamic_cast<MemoryImage*>(second);
    if (image == nullptr || image2 == nullptr || triangles == nullptr || !PreDraw() || mD3DDevice == nullptr ||
        !GetTextureData(image) || !GetTextureData(image2))
        return;
    SetDrawMode(drawMode);
    TextureData* grid = image->mD3DData;
    TextureData* grid2 = image2->mD3DData;
    if (grid == nullptr || grid2 == nullptr || grid2->mPieces.empty())
        return;
    plat::Device3D& device = *mD3DDevice;
    SetCombine(device, flag);
    CheckD3DResult("SetTexture gTexture", device.SetTexture(1, grid2->Piece(0, 0).mSurface));
    device.SetTextureStageState(1, plat::StageState::kTexCoordIndex, 1);
    const uint32_t callColour = color.ToARGB();
    const float wide = grid->mWidthInPieces;
    const float high = grid->mHeightInPieces;
    DrawTriangles<D3DDualVertex>(device, *grid, triangleCount, false, [&](int32_t i, D3DDualVertex& out) {
        const DualTriVertex& in = triangles[i];
        out = D3DDualVertex{};
        out.x = in.mX + offsetX;
        out.y = in.mY + offsetY;
        out.diffuse = VertexColour(in.mDiffuse, callColour);
        out.specular = in.mSpecular;
        out.u = in.mU * wide;
        out.v = in.mV * high;
        out.u2 = in.mU2;
        out.v2 = in.mV2;
    });
}

void D3DInterface::BltDualTexture(Image* src, Image* second, float x, float y, const Rect& srcRect,
                                  const Color& color, DrawMode drawMode, float left2, float top2, float right2,
                                  float bottom2, int32_t flag)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    MemoryImage* image2 = dynamic_cast<MemoryImage*>(second);
    if (image == nullptr || image2 == nullptr || !PreDraw() || mD3DDevice == nullptr || !GetTextureData(image) ||
        !GetTextureData(image2))
        return;
    SetDrawMode(drawMode);
    TextureData* grid2 = image2->mD3DData;
    Rect part;
    int32_t dx = 0;
    int32_t dy = 0;
    if (image->mD3DData == nullptr || grid2 == nullptr || grid2->mPieces.empty() ||
        !ClipSourceToImage(*image, srcRect, part, dx, dy))
        return;
    plat::Device3D& device = *mD3DDevice;
    const std::shared_ptr<plat::Surface> secondSurface = grid2->Piece(0, 0).mSurface;
    const uint32_t diffuse = color.ToARGB();
    const float x0 = x + static_cast<float>(dx) - 0.5f;
    const float y0 = y + static_cast<float>(dy) - 0.5f;
    const float srcWidth = static_cast<float>(srcRect.mWidth);
    const float srcHeight = static_cast<float>(srcRect.mHeight);
    // The second texture spans the source rectangle, whatever part of the
    // image that rectangle is: its coordinates count from the rectangle's
    // corner.
    auto secondU = [&](int32_t local) {
        return left2 + static_cast<float>(local + dx) * (right2 - left2) / srcWidth;
    };
    auto secondV = [&](int32_t local) {
        return top2 + static_cast<float>(local + dy) * (bottom2 - top2) / srcHeight;
    };
    WalkTexturePieces(*image->mD3DData, part,
                      [&](const std::shared_ptr<plat::Surface>& surface, int32_t lx, int32_t ly, int32_t w, int32_t h,
                          float left, float top, float right, float bottom) {
                          const float sx = x0 + static_cast<float>(lx);
                          const float sy = y0 + static_cast<float>(ly);
                          const float fw = static_cast<float>(w);
                          const float fh = static_cast<float>(h);
                          const float u2a = secondU(lx);
                          const float u2b = secondU(lx + w);
                          const float v2a = secondV(ly);
                          const float v2b = secondV(ly + h);
                          const D3DDualTexVertex quad[4] = {
                              {sx, sy, 0.0f, 1.0f, diffuse, left, top, u2a, v2a},
                              {sx, sy + fh, 0.0f, 1.0f, diffuse, left, bottom, u2a, v2b},
                              {sx + fw, sy, 0.0f, 1.0f, diffuse, right, top, u2b, v2a},
                              {sx + fw, sy + fh, 0.0f, 1.0f, diffuse, right, bottom, u2b, v2b},
                          };
                          CheckD3DResult("SetTexture gTexture", device.SetTexture(0, surface));
                          device.SetTextureStageState(0, plat::StageState::kTexCoordIndex, 0);
                          SetCombine(device, flag);
                          CheckD3DResult("SetTexture gTexture", device.SetTexture(1, secondSurface));
                          device.SetTextureStageState(1, plat::StageState::kTexCoordIndex, 1);
                          DrawVertices(device, plat::PrimitiveType::kTriangleStrip, quad, 4,
                                       "DrawPrimitive (Tri) 1");
                      });
}

void D3DInterface::StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color,
                                DrawMode drawMode, float left, float top, float right, float bottom)
{
    MemoryImage* image = dynamic_cast<MemoryImage*>(src);
    if (image == nullptr || !PreDraw() || mD3DDevice == nullptr || !GetTextureData(image))
        return;
    SetDrawMode(drawMode);
    TextureData* grid = image->mD3DData;
    if (grid == nullptr || grid->mPieces.empty())
        return;
    plat::Device3D& device = *mD3DDevice;
    SetAddressing(device, plat::D3DTADDRESS_WRAP_);
    const uint32_t diffuse = color.ToARGB();
    const float x0 = x - 0.5f;
    const float y0 = y - 0.5f;
    const D3DVertex quad[4] = {
        {x0, y0, 0.0f, 1.0f, diffuse, 0, left, top},
        {x0, y0 + height, 0.0f, 1.0f, diffuse, 0, left, bottom},
        {x0 + width, y0, 0.0f, 1.0f, diffuse, 0, right, top},
        {x0 + width, y0 + height, 0.0f, 1.0f, diffuse, 0, right, bottom},
    };
    SetPiece(device, grid->Piece(0, 0).mSurface, true);
    DrawVertices(device, plat::PrimitiveType::kTriangleStrip, quad, 4, "DrawPrimitive (Tri) 1");
    SetAddressing(device, plat::D3DTADDRESS_CLAMP_);
}

} // namespace Zest
