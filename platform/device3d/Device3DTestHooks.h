#pragma once
// What tests set on the 3-D devices (the configured failures, the software
// device's fast paths) and the recording log the devices write.
#include <cstddef>
#include <cstdint>

#include "platform/device3d/Device3D.h"

namespace plat {

// Whether the test configuration makes the named call fail.
bool Device3DCallFails(const char* name);
// The device draws the usual state combinations through specialised span
// loops; tests turn them off to compare with the general path.
void SetDevice3DFastPaths(bool enabled);
// Where the processor has AVX2 the fast paths' rows go eight pixels at a
// time; tests turn that off to compare with the four-pixel rows, and ask
// whether there is anything to compare.
void SetDevice3DWideRows(bool enabled);
bool Device3DWideRowsAvailable();

// The log of calls, as the devices write it.
void RecordDevice3DCall(Device3DCall call);
void RecordDevice3DDraw(Device3DCall call, const uint8_t* bytes, size_t size);
// False while a test records the calls without their pixels.
bool Device3DDrawsPixels();

} // namespace plat
