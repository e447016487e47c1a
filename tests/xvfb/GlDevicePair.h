// Both 3-D devices of the virtual display side by side: the GL one, which
// lists first, and the software one, which lists last.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/device3d/Device3D.h"

namespace xvfbgame {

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
