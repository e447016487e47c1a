// GIF files are outside data and the decoder is our own: whatever the
// bytes, it answers null or a picture of the descriptor's size, never
// leaving its fixed tables.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "media/imagefiles/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzutil::WriteInput("fuzz.gif", data, size);
    auto image = ImageLib::ReadGIF(path);
    if (image && (image->mWidth <= 0 || image->mHeight <= 0 || !image->GetBits()))
        std::abort();
    return 0;
}
