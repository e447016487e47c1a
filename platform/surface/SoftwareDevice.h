#pragma once
// The software device: memory surfaces on a back end's screen, with the
// software 3-D device as its 3-D side. Both back ends make it; the GL device
// wraps it.
#include "platform/surface/ScreenBackEnd.h"
#include "platform/surface/Surface.h"

#include <memory>

namespace plat {

std::shared_ptr<SurfaceDevice> CreateSoftwareDevice(std::shared_ptr<ScreenBackEnd> screen);

// The 3-D side every software device offers (platform/device3d/Device3DSoftware.cpp).
std::shared_ptr<Direct3D> CreateSoftwareDirect3D();

} // namespace plat
