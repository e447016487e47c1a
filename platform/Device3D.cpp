// The software 3-D device. (Being written: this holds the entry points so the
// renderer above links; a device is not offered yet.)
#include "platform/Device3D.h"

namespace plat {

const PixelFormat kTextureFormatA8R8G8B8{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                         0xFF000000u};
const PixelFormat kTextureFormatA4R4G4B4{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u};
const PixelFormat kTextureFormatR5G6B5{DDPF_RGB_, 16, 0xF800u, 0x07E0u, 0x001Fu, 0};
const PixelFormat kTextureFormatPal8{DDPF_RGB_ | DDPF_PALETTEINDEXED8_, 8, 0, 0, 0, 0};

int32_t VertexStride(uint32_t) { return 0; }

std::shared_ptr<Palette> CreateMemoryPalette(uint32_t, const PaletteEntry*) { return nullptr; }

SurfaceResult QueryDirect3D(SurfaceDevice& device, std::shared_ptr<Direct3D>& out)
{
    return device.GetDirect3D(out);
}

namespace {
Device3DConfig& Config()
{
    static Device3DConfig config;
    return config;
}
} // namespace

void SetDevice3DConfig(const Device3DConfig& config) { Config() = config; }
Device3DConfig GetDevice3DConfig() { return Config(); }
void ResetDevice3DConfig() { Config() = Device3DConfig(); }

void SetDevice3DRecording(bool, bool) {}
std::vector<Device3DCall> TakeDevice3DCalls() { return {}; }
RecordedVertex ReadRecordedVertex(const Device3DCall&, int32_t) { return {}; }

} // namespace plat
