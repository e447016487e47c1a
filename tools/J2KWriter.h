#pragma once
// Writes small JPEG 2000 files (lossless, RGB) for tests of the image-file
// reader. Without OpenJPEG it writes nothing and answers false.
#include <cstdint>
#include <vector>

namespace fixtures {

// pixels: width × height words 0x??RRGGBB, rows top to bottom. With jp2 the
// code stream is wrapped in the JP2 file boxes, else it is a raw ".j2k".
bool EncodeJ2K(const uint32_t* pixels, int width, int height, bool jp2, std::vector<uint8_t>& out);

} // namespace fixtures
