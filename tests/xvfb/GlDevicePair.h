// Both 3-D devices of the virtual display side by side: the GL one, which
// lists first, and the software one, which lists last; and the skip of a
// case of the GL device where the display has none.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/device3d/Device3D.h"
#include "platform/gl/GlDevice3D.h"

namespace xvfbgame {

// Why this display has no GL device to test (no GL driver loads, or none
// gives a GL 3.3 context), or empty where it has one. GL is set up once a
// process, at the first ask, on the display SDL's video has open.
inline std::string WhyNoGl()
{
    std::string description;
    if (plat::GlDeviceAvailable(description))
        return {};
    std::string why = "no GL context can be had on this display";
    if (const char* drivers = std::getenv("LIBGL_DRIVERS_PATH"))
        why += std::string(" (GL drivers looked for in LIBGL_DRIVERS_PATH=") + drivers + ")";
    return why;
}

// A case of the GL device is skipped where the display has none, as the
// window manager's cases are where none runs.
#define CATGAME_SKIP_WITHOUT_GL()                        \
    do {                                                 \
        const std::string whyNoGl = xvfbgame::WhyNoGl(); \
        if (!whyNoGl.empty())                            \
            GTEST_SKIP() << whyNoGl;                     \
    } while (false)

inline void CreateGlAndSoftwareDevices(std::shared_ptr<plat::SurfaceDevice>& gl,
                                       std::shared_ptr<plat::SurfaceDevice>& software)
{
    plat::ResetDevice3DConfig();
    // The virtual display's GL rasterises on the processor.
    plat::Device3DConfig config;
    config.softwareGl = true;
    plat::SetDevice3DConfig(config);
    plat::SetHardwareDevicesAllowed(true);
    plat::SurfaceLibrary& library = plat::GetSurfaceLibrary();
    std::vector<plat::DeviceChoice> list = library.EnumerateDevices();
    ASSERT_GE(list.size(), 2u);
    ASSERT_TRUE(list.front().hardware) << "no GL device under this X server";
    ASSERT_EQ(list.front().name, "OpenGL");
    ASSERT_FALSE(list.back().hardware);
    ASSERT_GE(library.CreateChosenDevice(0, gl), 0);
    ASSERT_GE(library.CreateChosenDevice(list.size() - 1, software), 0);
    ASSERT_TRUE(gl && software);
}

} // namespace xvfbgame
