// The picture block, name resolution with its order of candidates, alpha
// files, and TGA files through cTGAImage.
#include "media/imagefiles/ImageLib.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "base/Strings.h"
#include "media/imagefiles/FileImage.h"

namespace ImageLib {

uint32_t gAlphaImageColor = 0xFFFFFF;

Image::~Image() { std::free(mBits); }

bool ImageSizeFits(int64_t width, int64_t height)
{
    // Each side is bounded first, so the product is at most 2 to the power of 48 and cannot
    // overflow. 4096 × 4096 passes, 4097 × 4096 does not.
    if (width <= 0 || height <= 0 || width > kMaxImagePixels || height > kMaxImagePixels)
        return false;
    return width * height <= kMaxImagePixels;
}

bool Image::Create(int32_t width, int32_t height)
{
    if (!ImageSizeFits(width, height))
        return false;
    // calloc: pixels a decoder never reaches are transparent black, and a
    // large block costs nothing until it is written.
    void* bits = std::calloc(size_t(width) * size_t(height), sizeof(uint32_t));
    if (!bits)
        return false;
    // The old block goes only once the new one exists, so a failed allocation leaves the image as
    // it was.
    std::free(mBits);
    mBits = static_cast<uint32_t*>(bits);
    mWidth = width;
    mHeight = height;
    return true;
}

std::unique_ptr<Image> ReadTGA(std::string_view fileName)
{
    std::unique_ptr<cTGAImage> tga = CreateFileImage(fileName);
    if (!tga || tga->Load(fileName) != 0)
        return nullptr;
    auto image = std::make_unique<Image>();
    // Create makes exactly the width * height words that CopyToArgb fills.
    if (!image->Create(tga->GetWidth(), tga->GetHeight()))
        return nullptr;
    if (!tga->CopyToArgb(image->GetBits()))
        return nullptr;
    return image;
}

namespace {


std::unique_ptr<Image> ReadByName(std::string_view fileName)
{
    size_t dot = fileName.rfind('.');
    size_t separator = fileName.find_last_of("\\/");
    std::string_view extension;
    std::string_view base = fileName;
    // A dot counts only after the last separator: "img.old/cat" has no extension, while
    // "img/cat.png" splits into "img/cat" and ".png".
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
        extension = fileName.substr(dot);
        base = fileName.substr(0, dot);
    }
    std::string stem(base);
    auto allows = [&](std::string_view candidate) {
        return extension.empty() || Zest::EqualsNoCase(extension, candidate);
    };

    // A reader that returns null, for whatever reason, passes the turn to the next. A readable
    // cat.tga beside cat.png therefore wins even when cat.png was asked for.
    if (auto image = ReadTGA(stem + ".tga"))
        return image;
    if (auto image = ReadJPEG(stem + ".jpg"))
        return image;
    if (allows(".png"))
        if (auto image = ReadPNG(stem + ".png"))
            return image;
    if (allows(".gif"))
        if (auto image = ReadGIF(stem + ".gif"))
            return image;
    if (allows(".j2k"))
        if (auto image = ReadJPEG2000(stem + ".j2k"))
            return image;
    if (allows(".jp2"))
        if (auto image = ReadJPEG2000(stem + ".jp2"))
            return image;
    return nullptr;
}

} // namespace

std::unique_ptr<Image> ReadImage(std::string_view fileName, bool lookForAlpha)
{
    std::unique_ptr<Image> color = ReadByName(fileName);
    if (!lookForAlpha)
        return color;

    size_t separator = fileName.find_last_of("\\/");
    size_t split = separator == std::string_view::npos ? 0 : separator + 1;
    std::string alphaName(fileName.substr(0, split));
    alphaName += '_';
    alphaName += fileName.substr(split);
    // For "img/cat" this reads "img/_cat". Passing false ends the search there; otherwise each
    // call would go on to one more underscore without end.
    std::unique_ptr<Image> alpha = ReadImage(alphaName, false);
    if (!alpha)
        return color;

    size_t count = size_t(alpha->mWidth) * size_t(alpha->mHeight);
    const uint32_t* alphaBits = alpha->GetBits();
    if (color) {
        // An alpha picture of another size is ignored and the colour picture returned as read. In
        // the merge the lowest byte, blue, stands for the grey.
        if (color->mWidth == alpha->mWidth && color->mHeight == alpha->mHeight) {
            uint32_t* bits = color->GetBits();
            for (size_t i = 0; i < count; ++i)
                bits[i] = (bits[i] & 0x00FFFFFFu) | (alphaBits[i] & 0xFFu) << 24;
        }
        return color;
    }
    // Only the alpha file: its grey becomes the alpha of a plain colour.
    uint32_t* bits = alpha->GetBits();
    // The top byte is cleared because the alpha is OR-ed into it: with the default white, a grey
    // of 0x80 gives 0x80FFFFFF.
    uint32_t rgb = gAlphaImageColor & 0x00FFFFFFu;
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0xFFu) << 24 | rgb;
    return alpha;
}

} // namespace ImageLib
