#pragma once
// The JPEG 2000 decoder behind the image-file reader: open over the
// caller's read and seek functions, size, decode to 4 bytes per pixel, close.
// It is optional: built without OpenJPEG, J2KCodecAvailable() is false and
// every open fails, so ".j2k" and ".jp2" files are simply not found.
#include <cstddef>
#include <cstdint>

namespace plat {

struct J2KStreamFunctions {
    // Positions the stream at an absolute offset; false when it cannot.
    bool (*seek)(void* user, uint64_t offset);
    // Reads up to count bytes; how many came (0 at the end).
    size_t (*read)(void* buffer, size_t count, void* user);
    // Called when the decoder lets go of the stream.
    void (*close)(void* user);
};

struct J2KImage;

bool J2KCodecAvailable();

// Reads the header of a JP2 file or a raw J2K code stream of length bytes.
// Null on failure; J2KGetLastError tells why.
J2KImage* J2KOpenCustom(const J2KStreamFunctions* functions, void* user, uint64_t length);
// 0 on success.
int J2KGetInfo(J2KImage* image, int* width, int* height, int* components);
// The size at a resolution level (0 is full size); 0 on success.
int J2KGetResolutionDimensions(J2KImage* image, int level, int* width, int* height);
// Decodes the full-size picture into buffer as 0xAARRGGBB words (alpha
// 0xFF), rows pitch bytes apart; 0 on success, nonzero when the buffer is
// too small or the data is bad.
int J2KDecode(J2KImage* image, uint8_t* buffer, size_t bufferSize, int pitch);
void J2KClose(J2KImage* image);

int J2KGetLastError();
const char* J2KGetErrorString(int error);

} // namespace plat
