// TGA files are outside data. A file the loader accepts holds every pixel
// its header promises; every copy of it, 1:1, scaled, mirrored and into
// narrow channels, stays inside the picture and the caller's buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/imagefiles/FileImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cTGAImage tga;
    if (tga.LoadFromMemory(data, size) != 0)
        return 0;
    const int width = tga.GetWidth();
    const int height = tga.GetHeight();
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > size)
        std::abort();  // the loader promised the pixels are there

    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    FileImageBlit whole{0, 0, width, height, pixels.data(), 0, 0, -1, -1, 4, width * 4};
    if (tga.CopyColor(whole, 8, 8, 8, 8, 16, 8, 0, 24) != 0 || tga.CopyAlpha(whole, 8, 24) != 0 ||
        tga.CopyMask(whole, 8, 24) != 0)
        std::abort();
    tga.HasBlackPixels();

    // Halved and mirrored, into 16-bit pixels.
    int halfWidth = (width + 1) / 2;
    int halfHeight = (height + 1) / 2;
    std::vector<uint8_t> small(size_t(halfWidth) * size_t(halfHeight) * 2);
    FileImageBlit scaled{0, 0, -width, height, small.data(), 0, 0, halfWidth, halfHeight, 2, halfWidth * 2};
    if (tga.CopyColor(scaled, 5, 6, 5, 0, 11, 5, 0, 0) != 0)
        std::abort();
    // Enlarged from one corner.
    std::vector<uint8_t> big(3 * 3);
    FileImageBlit corner{width - 1, height - 1, 1, -1, big.data(), 0, 0, 3, 3, 1, 3};
    if (tga.CopyAlpha(corner, 8, 0) != 0)
        std::abort();
    // A rectangle outside the picture is refused.
    FileImageBlit outside{width, 0, 1, 1, big.data(), 0, 0, 1, 1, 1, 3};
    if (tga.CopyColor(outside, 8, 8, 8, 0, 16, 8, 0, 0) != -1)
        std::abort();

    tga.ReduceColors(5, 6, 5);
    tga.CopyColor(whole, 8, 8, 8, 8, 16, 8, 0, 24);
    return 0;
}
