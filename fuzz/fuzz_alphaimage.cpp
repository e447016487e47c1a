// An image's alpha may come from a companion file, the same name with "_"
// before it, in any of the image formats; that file is outside data. The
// first input byte chooses the companion's format (bits 0-2), whether the
// colour picture (a 9 x 7 JPEG) is there too (bit 3) and whether the name is
// asked for with the companion's extension (bit 4); the rest is the file.
// The merged answer must agree with the two files read on their own.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "media/imagefiles/ImageLib.h"
#include "platform/files/Files.h"

namespace {

const char* const kExtensions[] = {".png", ".jpg", ".gif", ".tga", ".j2k", ".jp2"};
constexpr int kColourWidth = 9;
constexpr int kColourHeight = 7;

// The colour picture's file, made once.
const std::vector<uint8_t>& ColourJpeg()
{
    static const std::vector<uint8_t> bytes = [] {
        ImageLib::LoadJPEG2000Codec();
        ImageLib::Image picture;
        if (!picture.Create(kColourWidth, kColourHeight))
            std::abort();
        for (int i = 0; i < kColourWidth * kColourHeight; ++i)
            picture.GetBits()[i] = 0xFF000000u | uint32_t(i) * 0x040302u;
        std::string path = fuzzutil::TempFolder() + "/colour.jpg";
        std::vector<uint8_t> out;
        if (!ImageLib::WriteJPEG(path, &picture) || !plat::ReadWholeFile(path, out))
            std::abort();
        return out;
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& colourFile = ColourJpeg();
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const char* extension = kExtensions[(choice & 7) % 6];
    const bool withColour = (choice & 8) != 0;
    const bool askWithExtension = (choice & 16) != 0;

    // Files of the previous input must not be found.
    const std::string& folder = fuzzutil::TempFolder();
    for (const char* old : kExtensions)
        plat::DeleteFile(folder + "/_pic" + old);
    plat::DeleteFile(folder + "/pic.jpg");
    fuzzutil::WriteInput(std::string("_pic") + extension, data + 1, size - 1);
    if (withColour)
        fuzzutil::WriteInput("pic.jpg", colourFile.data(), colourFile.size());
    plat::ClearResolverCache();

    const std::string name = folder + "/pic" + (askWithExtension ? extension : "");
    const std::string alphaName = folder + "/_pic" + (askWithExtension ? extension : "");
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::ReadImage(alphaName, false);
    std::unique_ptr<ImageLib::Image> colour = withColour ? ImageLib::ReadImage(name, false) : nullptr;
    std::unique_ptr<ImageLib::Image> merged = ImageLib::ReadImage(name, true);
    if (withColour && (!colour || colour->mWidth != kColourWidth || colour->mHeight != kColourHeight))
        std::abort();  // our own picture always reads

    if (colour) {
        if (!merged || merged->mWidth != colour->mWidth || merged->mHeight != colour->mHeight)
            std::abort();
        bool takesAlpha = alpha && alpha->mWidth == colour->mWidth && alpha->mHeight == colour->mHeight;
        for (size_t i = 0; i < size_t(kColourWidth * kColourHeight); ++i) {
            uint32_t want = colour->GetBits()[i];
            if (takesAlpha)
                want = (want & 0x00FFFFFFu) | (alpha->GetBits()[i] & 0xFFu) << 24;
            if (merged->GetBits()[i] != want)
                std::abort();
        }
        return 0;
    }
    if (!alpha) {
        if (merged)
            std::abort();
        return 0;
    }
    // Only the alpha file: its grey over the plain alpha colour.
    if (!merged || merged->mWidth != alpha->mWidth || merged->mHeight != alpha->mHeight)
        std::abort();
    const uint32_t rgb = ImageLib::gAlphaImageColor & 0x00FFFFFFu;
    for (size_t i = 0, count = size_t(alpha->mWidth) * size_t(alpha->mHeight); i < count; ++i)
        if (merged->GetBits()[i] != ((alpha->GetBits()[i] & 0xFFu) << 24 | rgb))
            std::abort();
    return 0;
}
