#pragma once
// Image files held whole in memory that copy their pixels, scaled, into a
// caller's pixel buffer of any channel layout. cTGAImage reads uncompressed
// Truevision TGA files (8-bit grey or colour-mapped, 16-bit 5-5-5, 24-bit
// and 32-bit); the image-file readers turn ".tga" files into ImageLib
// images through it. TGA files come from the plain file system only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Where and how big a scaled copy is. A negative source width or height
// mirrors that axis; a negative destination width or height means the
// source's size. The destination is the caller's: the copy trusts that it
// holds the rectangle.
struct FileImageBlit {
    int32_t srcX = 0;
    int32_t srcY = 0;
    int32_t srcWidth = 0;
    int32_t srcHeight = 0;
    uint8_t* dest = nullptr;
    int32_t destX = 0;
    int32_t destY = 0;
    int32_t destWidth = -1;
    int32_t destHeight = -1;
    int32_t destBytesPerPixel = 4;   // 1 ... 4
    int32_t destStride = 0;          // bytes from one row to the next
};

// The interface; every operation of the base answers with failure.
class cFileImage {
public:
    virtual ~cFileImage() = default;
    // 0 on success, nonzero on failure.
    virtual int Load(std::string_view fileName);
    virtual int LoadFromMemory(const uint8_t* data, size_t size);
    virtual int Free();
    virtual int Reserved(int a, int b, int c, int d, int e);
    // Each copy writes only its channels (bits wide at shift) into the
    // destination pixels, keeping their other bits; 0 on success, -1 for a
    // source rectangle outside the picture or channels the destination
    // pixel cannot hold.
    virtual int CopyMask(const FileImageBlit& blit, int bits, int shift);
    virtual int CopyAlpha(const FileImageBlit& blit, int bits, int shift);
    virtual int CopyColor(const FileImageBlit& blit, int redBits, int greenBits, int blueBits, int alphaBits,
                          int redShift, int greenShift, int blueShift, int alphaShift);
    virtual void ReduceColors(int bits0, int bits1, int bits2);
    virtual int HasBlackPixels();
};

class cTGAImage : public cFileImage {
public:
    cTGAImage() = default;

    // Reads the whole file; 1 for a missing, empty, compressed or truncated
    // file, one whose depth is not 8, 16, 24 or 32, or one whose colour map
    // is not 256 entries of 24 bits from entry 0.
    int Load(std::string_view fileName) override;
    // Keeps its own copy of the bytes; the same checks as Load.
    int LoadFromMemory(const uint8_t* data, size_t size) override;
    int Free() override;
    // Colour: red, green, blue from the palette (8-bit), 5-5-5 fields
    // (16-bit) or the B, G, R bytes; the alpha channel is left alone.
    int CopyColor(const FileImageBlit& blit, int redBits, int greenBits, int blueBits, int alphaBits,
                  int redShift, int greenShift, int blueShift, int alphaShift) override;
    // Alpha: the palette's blue (8-bit), bit 15 (16-bit), blue (24-bit) or
    // the alpha byte (32-bit).
    int CopyAlpha(const FileImageBlit& blit, int bits, int shift) override;
    // 8-bit only: the channel all ones where any source colour in the box is
    // not black, all zeros where every one is black.
    int CopyMask(const FileImageBlit& blit, int bits, int shift) override;
    // Error-diffused reduction of 24- and 32-bit pixels to bits0, bits1 and
    // bits2 bits for their first three bytes, walking rows alternately right
    // to left and left to right; a 32-bit pixel's fourth byte becomes 0. A
    // count outside 1 ... 7 leaves its byte as it is.
    void ReduceColors(int bits0, int bits1, int bits2) override;
    // 8-bit images: 1 when some pixel's palette colour is black.
    int HasBlackPixels() override;
    // The whole picture, unscaled, into width * height words 0xAARRGGBB,
    // top row first, left to right: what CopyColor and then CopyAlpha (32-bit)
    // write into four-byte pixels, with an alpha of 255 for the other
    // depths, in one pass per pixel. False when nothing is loaded.
    bool CopyToArgb(uint32_t* dest) const;

    int GetWidth() const { return mWidth < 0 ? -mWidth : mWidth; }
    int GetHeight() const { return mHeight < 0 ? -mHeight : mHeight; }
    int GetBitsPerPixel() const { return mBitsPerPixel; }
    bool IsTopFirst() const { return (mDescriptor & 0x20) != 0; }
    bool IsRightToLeft() const { return (mDescriptor & 0x10) != 0; }

private:
    struct Channel {
        int srcBits;
        int destBits;
        int shift;
        bool mask;   // all ones when any box pixel counted, else zeros
    };
    using Sampler = void (*)(const cTGAImage& image, const uint8_t* pixel, uint64_t* sums);

    int Adopt(std::vector<uint8_t>&& bytes);
    int Blit(const FileImageBlit& blit, const Channel* channels, int channelCount, Sampler sample) const;
    const uint8_t* Palette() const;

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint8_t mBitsPerPixel = 0;
    std::vector<uint8_t> mData;       // the whole file
    uint8_t mHeader[12] = {0, 0, 2};  // as read; image type 2 until loaded
    uint8_t mDescriptor = 8;
    size_t mPixelOffset = 0;          // first pixel row in mData
};

// A TGA image for a name that contains ".tga" in any case, else null.
std::unique_ptr<cTGAImage> CreateFileImage(std::string_view fileName);
