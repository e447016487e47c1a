#pragma once
// Image files to plain 32-bit pixel blocks and back. Readers for PNG, JPEG,
// GIF and JPEG 2000 go through the archive layer (PakOpen), so these files
// may come from "main.pak"; TGA files come from the plain file system. The
// writers make PNG and JPEG files. Drawing is someone else's business: the
// resource manager and the application build their images from these.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ImageLib {

// A decoded picture: width × height words 0xAARRGGBB, rows top to bottom.
class Image {
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A zeroed block of width × height words; false, with the image left as
    // it was, for a size ImageSizeFits refuses.
    bool Create(int32_t width, int32_t height);

    uint32_t* GetBits() { return mBits; }
    const uint32_t* GetBits() const { return mBits; }

    // Read directly, as set by Create.
    int32_t mWidth = 0;
    int32_t mHeight = 0;

private:
    uint32_t* mBits = nullptr;
};

// The most pixels a picture may have, whatever its file declares: some
// thirty screens of 800 × 600, far above any of the game's pictures. A
// header is a few bytes, so without a bound a tiny broken file could have a
// reader set aside gigabytes and spend seconds filling them.
constexpr int64_t kMaxImagePixels = int64_t(4096) * 4096;

// Whether a picture of this size can be held: both sides positive and at
// most kMaxImagePixels pixels. Every reader asks this of the size in the
// file's header before it allocates anything for the pixels.
bool ImageSizeFits(int64_t width, int64_t height);

// The colour of a picture that exists only as an alpha file; the resource
// manager sets it around one load. Only its low 24 bits are used.
extern uint32_t gAlphaImageColor;

// Reads "name" trying, in order, name.tga and name.jpg whatever the
// extension, then name.png, name.gif, name.j2k and name.jp2 when the
// extension is that one or there is none. With lookForAlpha, the file
// "_name" beside it (same rules) gives the alpha channel: merged when both
// are present and of one size, or alone in gAlphaImageColor. Null when
// nothing could be read.
std::unique_ptr<Image> ReadImage(std::string_view fileName, bool lookForAlpha = true);

// The single readers; null on a missing file, a wrong signature or a
// decoding error.
std::unique_ptr<Image> ReadTGA(std::string_view fileName);
std::unique_ptr<Image> ReadJPEG(std::string_view fileName);
std::unique_ptr<Image> ReadPNG(std::string_view fileName);
std::unique_ptr<Image> ReadGIF(std::string_view fileName);
std::unique_ptr<Image> ReadJPEG2000(std::string_view fileName);

// Written to a temporary file beside the target and renamed over it, so a
// failure never leaves a half-written file; false when anything failed.
// PNG keeps all four channels; JPEG drops alpha (quality 80).
bool WritePNG(std::string_view fileName, const Image* image);
bool WriteJPEG(std::string_view fileName, const Image* image);

// The JPEG 2000 decoder is optional: without it ".j2k" and ".jp2" files are
// simply not found. The application loads it at start and unloads it at
// shutdown.
void LoadJPEG2000Codec();
void UnloadJPEG2000Codec();
bool IsJPEG2000CodecLoaded();

} // namespace ImageLib
