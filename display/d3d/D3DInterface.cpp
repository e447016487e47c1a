// The 3-D renderer's device, scene and states. (Being written: these hold the
// entry points so the display links; the renderer does not start yet.)
#include "display/d3d/D3DInterface.h"

#include "display/d3d/TextureData.h"
#include "media/MemoryImage.h"

namespace Zest {

TextureCapsInfo TextureCaps;
std::string LastD3DErrorText;
bool D3DRenderTargetFailed = false;

plat::PixelFormat MakeTexturePixelFormat(int32_t) { return {}; }
int32_t TexturePixelFormatCode(const plat::PixelFormat&) { return 0; }
int32_t TextureBytesPerTexel(int32_t) { return 0; }
bool CheckD3DResult(const char*, HResult result) { return result < 0; }

D3DInterface::D3DInterface() = default;
D3DInterface::~D3DInterface() = default;
bool D3DInterface::InitFromDDInterface(DDInterface*) { return false; }
bool D3DInterface::PreDraw() { return false; }
void D3DInterface::SetDrawMode(DrawMode) {}
void D3DInterface::Flush() {}
void D3DInterface::Cleanup() {}
bool D3DInterface::GetTextureData(MemoryImage*) { return false; }
void D3DInterface::RemoveImageData(MemoryImage*) {}
bool D3DInterface::RecoverBits(MemoryImage*) { return false; }

} // namespace Zest
