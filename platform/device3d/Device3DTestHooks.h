#pragma once
// The recording log of the test hooks, as the software device writes it.
#include <cstddef>
#include <cstdint>

#include "platform/device3d/Device3D.h"

namespace plat {

void RecordDevice3DCall(Device3DCall call);
void RecordDevice3DDraw(Device3DCall call, const uint8_t* bytes, size_t size);
// False while a test records the calls without their pixels.
bool Device3DDrawsPixels();

} // namespace plat
