// JPEG 2000 files are outside data, decoded by OpenJPEG behind our own
// stream functions and reached through the image reader's name resolution,
// as a ".j2k" file (raw code stream and JP2 boxes are told apart by their
// first bytes). Whatever the bytes, the answer is null or an opaque picture
// of the size the header promised.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "media/imagefiles/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = [] {
        ImageLib::LoadJPEG2000Codec();
        return ImageLib::IsJPEG2000CodecLoaded();
    }();
    if (!loaded)
        return 0;  // built without OpenJPEG: such files are never found
    std::string path = fuzzutil::WriteInput("fuzz.j2k", data, size);
    auto image = ImageLib::ReadImage(path, false);
    if (!image)
        return 0;
    if (image->mWidth <= 0 || image->mHeight <= 0 || !image->GetBits())
        std::abort();
    const uint32_t* bits = image->GetBits();
    for (size_t i = 0, count = size_t(image->mWidth) * size_t(image->mHeight); i < count; ++i)
        if ((bits[i] >> 24) != 0xFF)
            std::abort();
    return 0;
}
