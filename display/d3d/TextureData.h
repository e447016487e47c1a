#pragma once
// An image's copy in textures: a grid of pieces that respect the device's
// texture limits. Made the first time the image is drawn in 3-D, rebuilt
// when its size, texture format or texture flags change, re-uploaded when its
// pixels change (the image's change counter).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device3d/Device3D.h"
#include "platform/surface/Surface.h"

namespace Zest {

class MemoryImage;

struct TexturePiece {
    std::shared_ptr<plat::Surface> mSurface;  // null until created
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

class TextureData {
public:
    TextureData() = default;
    ~TextureData();
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;

    // The piece holding source pixel (x, y); width and height come in as the
    // wanted size and go out as the part of it inside that piece; left, top,
    // right, bottom are the piece's texture coordinates of that part.
    plat::Surface* PieceForRect(int32_t x, int32_t y, int32_t& width, int32_t& height, float& left, float& top,
                                float& right, float& bottom);
    std::shared_ptr<plat::Surface> PieceSurface(int32_t column, int32_t row) const;
    const TexturePiece& Piece(int32_t column, int32_t row) const
    {
        return mPieces[static_cast<size_t>(row) * static_cast<size_t>(mColumns) + static_cast<size_t>(column)];
    }

    void LayOutPieces(MemoryImage* image);
    void Upload(MemoryImage* image, plat::SurfaceDevice* directDraw, plat::Device3D* device);
    void Refresh(MemoryImage* image, plat::SurfaceDevice* directDraw, plat::Device3D* device);
    void ReleasePieces();

    std::vector<TexturePiece> mPieces;  // row-major, columns x rows
    std::shared_ptr<plat::Palette> mPalette;
    int32_t mImageWidth = 0;
    int32_t mImageHeight = 0;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mPieceWidth = 64;
    int32_t mPieceHeight = 64;
    int32_t mChangeStamp = 0;
    int32_t mTextureBytes = 0;
    float mWidthInPieces = 0.0f;
    float mHeightInPieces = 0.0f;
    int32_t mFormat = 0;  // TextureFormat; 0: no usable textures
    int32_t mTextureFlags = 0;
};

// Turns wanted sizes into piece sizes under the device's limits.
void ChoosePieceSize(int32_t& width, int32_t& height, bool exact, int32_t textureFlags);
int32_t NextPowerOfTwo(int32_t value);
bool IsPowerOfTwo(int32_t value);

} // namespace Zest
