// PNG and JPEG files are outside data, decoded by libpng and libjpeg behind
// our own read callbacks and error jumps. The input is offered under both
// names, so the name resolution tries the JPEG reader and then the PNG one,
// and looks for an alpha file as the resource manager asks it to.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "media/imagefiles/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzutil::WriteInput("fuzz.jpg", data, size);
    std::string png = fuzzutil::WriteInput("fuzz.png", data, size);
    std::string base = png.substr(0, png.size() - 4);
    auto image = ImageLib::ReadImage(base, true);
    if (image && (image->mWidth <= 0 || image->mHeight <= 0 || !image->GetBits()))
        std::abort();
    return 0;
}
