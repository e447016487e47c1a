// PNG files through libpng: read over the archive layer, written to memory
// and then to disk in one atomic step.
#include <png.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "base/DebugPrint.h"
#include "media/archive/PakInterface.h"
#include "media/imagefiles/ImageLib.h"
#include "platform/files/Files.h"

namespace ImageLib {

namespace {

void ReadFromPak(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<PakFileHandle*>(png_get_io_ptr(png));
    if (PakRead(data, 1, length, file) != length)
        png_error(png, "Read Error");
}

// libpng's errors come back here and jump to the setjmp of the reader or
// writer, which tidies up and fails.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp message)
{
    Zest::DebugPrintf("libpng: %s\n", message ? message : "");
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Everything that can long-jump lives in here, with no C++ object that
// needs destroying between the setjmp and a jump.
bool DecodePNG(PakFileHandle* file, Image* image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, file, ReadFromPak);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!ImageSizeFits(width, height))
        png_error(png, "Image too large");

    // Palette, low-depth grey and the transparency chunk expand to 8-bit
    // RGBA; 16-bit samples are cut to 8 so every row is width × 4 bytes;
    // BGR order makes each pixel a little-endian 0xAARRGGBB word.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_tRNS_to_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "Unexpected row size");
    if (!image->Create(int32_t(width), int32_t(height)))
        png_error(png, "Out of memory");

    uint32_t* bits = image->GetBits();
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(bits + size_t(y) * width), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "Out of memory");
    }
}

void FlushNothing(png_structp) {}

bool EncodePNG(const Image* image, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, WriteToMemory, FlushNothing);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = significant.alpha = 8;
    png_set_sBIT(png, info, &significant);
    png_set_IHDR(png, info, png_uint_32(image->mWidth), png_uint_32(image->mHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    const uint32_t* bits = image->GetBits();
    for (int32_t y = 0; y < image->mHeight; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(bits + size_t(y) * size_t(image->mWidth)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::unique_ptr<Image> ReadPNG(std::string_view fileName)
{
    PakFileHandle* file = PakOpen(fileName);
    if (!file)
        return nullptr;
    auto image = std::make_unique<Image>();
    bool decoded = DecodePNG(file, image.get());
    PakClose(file);
    if (!decoded)
        return nullptr;
    return image;
}

bool WritePNG(std::string_view fileName, const Image* image)
{
    if (!image || !image->GetBits() || !ImageSizeFits(image->mWidth, image->mHeight))
        return false;
    std::vector<uint8_t> bytes;
    if (!EncodePNG(image, &bytes))
        return false;
    return plat::WriteFileAtomic(fileName, bytes.data(), bytes.size());
}

} // namespace ImageLib
