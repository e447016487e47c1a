// Which GL renderers are a card: Mesa's rasterisers on the processor are
// not, so the device list leaves them to the software device.
#include <gtest/gtest.h>

#include "platform/gl/GlDevice3D.h"

namespace {

TEST(GlRenderer, MesasProcessorRasterisersAreNoCard)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"OpenGL: llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"OpenGL: Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::GlRendererIsSoftware(c.renderer), c.software) << c.renderer;
}

} // namespace
