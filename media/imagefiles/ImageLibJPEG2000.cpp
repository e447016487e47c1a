// JPEG 2000 files through the optional decoder of the platform layer, fed
// from the archive layer.
#include <atomic>

#include "media/archive/PakInterface.h"
#include "media/imagefiles/ImageLib.h"
#include "platform/J2KCodec.h"

namespace ImageLib {

namespace {

// Loaded at start and cleared at shutdown; readers on the loading thread
// only ever see it change from one whole value to another.
std::atomic<bool> gJ2KCodecLoaded{false};

bool SeekPak(void* user, uint64_t offset)
{
    if (offset > uint64_t(INT32_MAX))
        return false;
    auto* file = static_cast<PakFileHandle*>(user);
    return PakSeek(file, int32_t(offset), SEEK_SET) == 0;
}

size_t ReadPak(void* buffer, size_t count, void* user)
{
    return PakRead(buffer, 1, count, static_cast<PakFileHandle*>(user));
}

// The file stays the reader's to close.
void KeepOpen(void*) {}

} // namespace

void LoadJPEG2000Codec() { gJ2KCodecLoaded = plat::J2KCodecAvailable(); }

void UnloadJPEG2000Codec() { gJ2KCodecLoaded = false; }

bool IsJPEG2000CodecLoaded() { return gJ2KCodecLoaded; }

std::unique_ptr<Image> ReadJPEG2000(std::string_view fileName)
{
    if (!gJ2KCodecLoaded)
        return nullptr;
    PakFileHandle* file = PakOpen(fileName);
    if (!file)
        return nullptr;
    PakSeek(file, 0, SEEK_END);
    int length = PakTell(file);
    PakSeek(file, 0, SEEK_SET);
    if (length <= 0) {
        PakClose(file);
        return nullptr;
    }

    static const plat::J2KStreamFunctions kFunctions = {SeekPak, ReadPak, KeepOpen};
    plat::J2KImage* codec = plat::J2KOpenCustom(&kFunctions, file, uint64_t(length));
    if (!codec) {
        PakClose(file);
        return nullptr;
    }
    std::unique_ptr<Image> image;
    int width = 0;
    int height = 0;
    int components = 0;
    if (plat::J2KGetInfo(codec, &width, &height, &components) == 0 &&
        plat::J2KGetResolutionDimensions(codec, 0, &width, &height) == 0) {
        image = std::make_unique<Image>();
        if (!image->Create(width, height) ||
            plat::J2KDecode(codec, reinterpret_cast<uint8_t*>(image->GetBits()),
                            size_t(width) * size_t(height) * 4, width * 4) != 0)
            image.reset();
    }
    plat::J2KClose(codec);
    PakClose(file);
    if (image) {
        uint32_t* bits = image->GetBits();
        size_t count = size_t(image->mWidth) * size_t(image->mHeight);
        for (size_t i = 0; i < count; ++i)
            bits[i] |= 0xFF000000u;
    }
    return image;
}

} // namespace ImageLib
