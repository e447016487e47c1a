// Texture grids. (Being written: entry points only.)
#include "display/d3d/TextureData.h"

namespace Zest {

TextureData::~TextureData() = default;
plat::Surface* TextureData::PieceForRect(int32_t, int32_t, int32_t&, int32_t&, float&, float&, float&, float&)
{
    return nullptr;
}
std::shared_ptr<plat::Surface> TextureData::PieceSurface(int32_t, int32_t) const { return nullptr; }
void TextureData::LayOutPieces(MemoryImage*) {}
void TextureData::Upload(MemoryImage*, plat::SurfaceDevice*, plat::Device3D*) {}
void TextureData::Refresh(MemoryImage*, plat::SurfaceDevice*, plat::Device3D*) {}
void TextureData::ReleasePieces() {}
void ChoosePieceSize(int32_t&, int32_t&, bool, int32_t) {}
int32_t NextPowerOfTwo(int32_t value) { return value; }
bool IsPowerOfTwo(int32_t) { return false; }

} // namespace Zest
