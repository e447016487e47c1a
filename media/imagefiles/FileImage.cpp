// TGA files: header checks, the box-averaging scaled copies and the
// error-diffusing colour reduction.
#include "media/imagefiles/FileImage.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/Strings.h"
#include "media/imagefiles/ImageLib.h"
#include "platform/files/Files.h"

namespace {

constexpr size_t kHeaderSize = 18;
constexpr size_t kColorMapSize = 256 * 3;

// The palette of 8-bit files without a colour map: entry i is grey i.
struct GreyTable {
    uint8_t bytes[kColorMapSize];
    GreyTable()
    {
        for (int i = 0; i < 256; ++i)
            bytes[i * 3] = bytes[i * 3 + 1] = bytes[i * 3 + 2] = uint8_t(i);
    }
};
const GreyTable gGreyTable;

// The lowest byte comes first whatever the machine's byte order: the bytes 0x11, 0x22, 0x33 give
// 0x332211. Blit has already limited the count to 1 ... 4.
uint32_t ReadPixelWord(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

void WritePixelWord(uint8_t* p, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

} // namespace

// --- The base: every operation fails -----------------------------------------

int cFileImage::Load(std::string_view) { return -1; }
int cFileImage::LoadFromMemory(const uint8_t*, size_t) { return -1; }
int cFileImage::Free() { return -1; }
int cFileImage::Reserved(int, int, int, int, int) { return -1; }
int cFileImage::CopyMask(const FileImageBlit&, int, int) { return -1; }
int cFileImage::CopyAlpha(const FileImageBlit&, int, int) { return -1; }
int cFileImage::CopyColor(const FileImageBlit&, int, int, int, int, int, int, int, int) { return -1; }
void cFileImage::ReduceColors(int, int, int) {}
int cFileImage::HasBlackPixels() { return 0; }

// --- TGA ---------------------------------------------------------------------

std::unique_ptr<cTGAImage> CreateFileImage(std::string_view fileName)
{
    if (Zest::ToLowerCase(fileName).find(".tga") == std::string::npos)
        return nullptr;
    return std::make_unique<cTGAImage>();
}

int cTGAImage::Load(std::string_view fileName)
{
    std::vector<uint8_t> bytes;
    // A file that is missing or empty returns before Adopt, so a picture loaded earlier stays; one
    // that reaches Adopt replaces or clears it.
    if (!plat::ReadWholeFile(fileName, bytes) || bytes.empty())
        return 1;
    return Adopt(std::move(bytes));
}

int cTGAImage::LoadFromMemory(const uint8_t* data, size_t size)
{
    if (!data || size == 0) {
        Free();
        return 1;
    }
    return Adopt(std::vector<uint8_t>(data, data + size));
}

int cTGAImage::Free()
{
    // An empty mData is the sign for "nothing loaded" that Blit, ReduceColors, CopyToArgb and
    // HasBlackPixels test. mHeader and mDescriptor keep their old values, so they mean nothing
    // until that test has passed.
    mData.clear();
    mData.shrink_to_fit();
    mWidth = mHeight = 0;
    mBitsPerPixel = 0;
    mPixelOffset = 0;
    return 0;
}

// Takes over a whole file. The old picture goes first and the members are filled only after the
// last check, so a refused file leaves the object empty rather than half set.
int cTGAImage::Adopt(std::vector<uint8_t>&& bytes)
{
    Free();
    if (bytes.size() < kHeaderSize)
        return 1;
    const uint8_t* h = bytes.data();
    uint8_t idLength = h[0];
    uint8_t colorMapType = h[1];
    uint8_t imageType = h[2];
    // Only uncompressed pictures are decoded: colour-mapped, true-colour or
    // grey. Run-length files would be read as garbage, so they are refused.
    if (imageType != 1 && imageType != 2 && imageType != 3)
        return 1;
    int32_t width = int32_t(h[12] | h[13] << 8);
    int32_t height = int32_t(h[14] | h[15] << 8);
    uint8_t depth = h[16];
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return 1;
    if (!ImageLib::ImageSizeFits(width, height))
        return 1;
    // A colour map is read as 256 entries of B, G, R from entry 0; a map of
    // any other shape would be taken for pixels and its pixels for the map,
    // so such a file is refused and the next candidate gets its turn. Its
    // length cannot tell: a shorter map followed by an extension area and
    // footer is as long as a full one.
    if (colorMapType) {
        uint16_t firstEntry = uint16_t(h[3] | h[4] << 8);
        uint16_t mapLength = uint16_t(h[5] | h[6] << 8);
        uint8_t entryBits = h[7];
        if (firstEntry != 0 || mapLength != 256 || entryBits != 24)
            return 1;
    }
    // The image ID field sits between the header and the colour map.
    size_t offset = kHeaderSize + idLength + (colorMapType ? kColorMapSize : 0);
    // The offset is tested before it is subtracted, since the unsigned difference would otherwise
    // wrap to a huge number. A 640 × 480 picture of 24 bits without ID or map needs 921600 bytes
    // after the 18 of the header; bytes beyond the pixels are ignored.
    uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * (depth / 8);
    if (offset > bytes.size() || pixelBytes > bytes.size() - offset)
        return 1;

    std::copy(h, h + 12, mHeader);
    mDescriptor = h[17];
    mWidth = width;
    mHeight = height;
    mBitsPerPixel = depth;
    mPixelOffset = offset;
    mData = std::move(bytes);
    return 0;
}

// The result points into mData or to the grey table, so it lasts only until the next load or Free.
// Callers test mData first, because the flag in mHeader outlives the data.
const uint8_t* cTGAImage::Palette() const
{
    return mHeader[1] ? mData.data() + kHeaderSize + mHeader[0] : gGreyTable.bytes;
}

// The one scaler behind CopyColor, CopyAlpha and CopyMask. For each destination pixel, sample adds
// a box of source pixels into sums, one slot per channel, and the totals become bit fields of that
// pixel. The checks come before the first write, so -1 means an untouched destination.
int cTGAImage::Blit(const FileImageBlit& blit, const Channel* channels, int channelCount, Sampler sample) const
{
    if (mData.empty() || !blit.dest || blit.destBytesPerPixel < 1 || blit.destBytesPerPixel > 4)
        return -1;
    for (int i = 0; i < channelCount; ++i) {
        const Channel& c = channels[i];
        // A field must end inside the pixel: 8 bits at shift 24 fit four bytes but not three. The
        // limit of 24 bits keeps the later shift by 24 - destBits from going negative; a width of
        // 0 passes and changes nothing.
        if (c.destBits < 0 || c.destBits > 24 || c.shift < 0 || c.shift > 31 ||
            c.shift + c.destBits > blit.destBytesPerPixel * 8)
            return -1;
    }
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    const int bytesPerPixel = mBitsPerPixel / 8;

    int64_t srcX = blit.srcX;
    int64_t srcY = blit.srcY;
    bool mirrorX = blit.srcWidth < 0;
    bool mirrorY = blit.srcHeight < 0;
    int64_t srcWidth = mirrorX ? -int64_t(blit.srcWidth) : blit.srcWidth;
    int64_t srcHeight = mirrorY ? -int64_t(blit.srcHeight) : blit.srcHeight;
    // Rows stored bottom first are walked upward so the copy comes out top
    // first; the rectangle is counted from the top of the picture. Pixels
    // stored right to left are walked leftward in the same way.
    if (!IsTopFirst()) {
        // In a picture 100 rows high, rows 10 to 29 from the top are the stored rows 70 to 89.
        // With mirrorY turned over, the copy starts at stored row 89, the picture's row 10.
        srcY = height - srcY - srcHeight;
        mirrorY = !mirrorY;
    }
    if (IsRightToLeft()) {
        srcX = width - srcX - srcWidth;
        mirrorX = !mirrorX;
    }
    // Tested after both flips, which keep an inside rectangle inside and an outside one outside.
    // Nothing is clipped: a rectangle that sticks out by one pixel fails as a whole.
    if (srcWidth <= 0 || srcHeight <= 0 || srcX < 0 || srcY < 0 || srcX + srcWidth > width ||
        srcY + srcHeight > height)
        return -1;
    int64_t destWidth = blit.destWidth < 0 ? srcWidth : blit.destWidth;
    int64_t destHeight = blit.destHeight < 0 ? srcHeight : blit.destHeight;
    if (destWidth == 0 || destHeight == 0)
        return 0;

    // 16.16 steps through the source, and the box of source pixels that
    // each destination pixel averages.
    const int64_t stepX = srcWidth * 65536 / destWidth;
    const int64_t stepY = srcHeight * 65536 / destHeight;
    // Shrinking 100 columns to 30 gives a step of 218453, about 3.33 pixels, and a box of 3.
    // Enlarging 20 to 40 gives a step of 32768, half a pixel, whose box would be empty; the
    // minimum of 1 repeats source pixels instead.
    const int64_t boxWidth = std::max<int64_t>(1, stepX >> 16);
    const int64_t boxHeight = std::max<int64_t>(1, stepY >> 16);
    // Averages are taken by multiplying with this fraction of 65536: 16384 for a 2 × 2 box. It is
    // rounded down, so nine samples of 255 times 7281 come out as 254.
    const uint64_t norm = uint64_t(65536 / (boxWidth * boxHeight));

    const int64_t rowBytes = width * bytesPerPixel;
    const uint8_t* pixels = mData.data() + mPixelOffset;
    for (int64_t y = 0; y < destHeight; ++y) {
        int64_t row = std::min((y * stepY) >> 16, srcHeight - boxHeight);
        // row names the first row of the box, so the box height is subtracted too: with 10 rows
        // and a box of 2, row 0 becomes 8 and covers rows 8 and 9.
        if (mirrorY)
            row = srcHeight - boxHeight - row;
        uint8_t* destRow = blit.dest + (blit.destY + y) * int64_t(blit.destStride) +
                           int64_t(blit.destX) * blit.destBytesPerPixel;
        for (int64_t x = 0; x < destWidth; ++x) {
            int64_t column = std::min((x * stepX) >> 16, srcWidth - boxWidth);
            if (mirrorX)
                column = srcWidth - boxWidth - column;
            uint64_t sums[4] = {0, 0, 0, 0};
            for (int64_t by = 0; by < boxHeight; ++by) {
                const uint8_t* source = pixels + (srcY + row + by) * rowBytes + (srcX + column) * bytesPerPixel;
                for (int64_t bx = 0; bx < boxWidth; ++bx)
                    sample(*this, source + bx * bytesPerPixel, sums);
            }
            uint8_t* target = destRow + x * blit.destBytesPerPixel;
            // The pixel is read first because only the channels' own bits are replaced; that lets
            // CopyColor and CopyAlpha fill the same pixels one after the other.
            uint32_t value = ReadPixelWord(target, blit.destBytesPerPixel);
            for (int i = 0; i < channelCount; ++i) {
                const Channel& c = channels[i];
                uint32_t fieldMask = c.destBits >= 32 ? 0xFFFFFFFFu : (1u << c.destBits) - 1;
                // Sums are widened to an 8-bit scale and averaged by norm, and the shift keeps the
                // top destBits bits. Samples 100, 100, 200, 200 add up to 600, times 16384 is
                // 9830400: shifted by 16 that is 150 for 8 bits, shifted by 19 it is 18 for 5
                // bits.
                uint64_t level;
                if (c.mask)
                    level = sums[i] ? fieldMask : 0;
                else
                    level = (norm * (sums[i] << (8 - c.srcBits))) >> (24 - c.destBits);
                value = (value & ~(fieldMask << c.shift)) | ((uint32_t(level) & fieldMask) << c.shift);
            }
            WritePixelWord(target, blit.destBytesPerPixel, value);
        }
    }
    return 0;
}

// Picks the sampler for the depth and leaves the scaling to Blit. The samplers put red, green and
// blue into slots 0, 1 and 2, which must match the order of channels below. With nothing loaded
// the depth is 0 and the switch answers -1.
int cTGAImage::CopyColor(const FileImageBlit& blit, int redBits, int greenBits, int blueBits, int,
                         int redShift, int greenShift, int blueShift, int)
{
    Sampler sample = nullptr;
    int sourceBits = 8;
    switch (mBitsPerPixel) {
    case 8:
        sample = [](const cTGAImage& image, const uint8_t* p, uint64_t* sums) {
            const uint8_t* entry = image.Palette() + p[0] * 3;
            sums[0] += entry[2];
            sums[1] += entry[1];
            sums[2] += entry[0];
        };
        break;
    case 16:
        // Blit shifts 5-bit sums up by 3, so a full field of 31 reaches an 8-bit channel as 248,
        // not 255.
        sourceBits = 5;
        sample = [](const cTGAImage&, const uint8_t* p, uint64_t* sums) {
            uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            sums[0] += (v >> 10) & 31;
            sums[1] += (v >> 5) & 31;
            sums[2] += v & 31;
        };
        break;
    case 24:
    case 32:
        sample = [](const cTGAImage&, const uint8_t* p, uint64_t* sums) {
            sums[0] += p[2];
            sums[1] += p[1];
            sums[2] += p[0];
        };
        break;
    default:
        return -1;
    }
    const Channel channels[3] = {
        {sourceBits, redBits, redShift, false},
        {sourceBits, greenBits, greenShift, false},
        {sourceBits, blueBits, blueShift, false},
    };
    return Blit(blit, channels, 3, sample);
}

// The samplers yield 0 ... 255 at every depth, hence the fixed 8 source bits. Alpha is averaged
// like colour: a 2 × 2 box of 16-bit pixels with two alpha bits set gives 510 * 16384 >> 16 = 127.
int cTGAImage::CopyAlpha(const FileImageBlit& blit, int bits, int shift)
{
    Sampler sample = nullptr;
    switch (mBitsPerPixel) {
    case 8:
        sample = [](const cTGAImage& image, const uint8_t* p, uint64_t* sums) {
            sums[0] += image.Palette()[p[0] * 3];
        };
        break;
    case 16:
        // The one alpha bit, as fully clear or fully opaque.
        sample = [](const cTGAImage&, const uint8_t* p, uint64_t* sums) { sums[0] += (p[1] & 0x80) ? 255 : 0; };
        break;
    case 24:
        sample = [](const cTGAImage&, const uint8_t* p, uint64_t* sums) { sums[0] += p[0]; };
        break;
    case 32:
        sample = [](const cTGAImage&, const uint8_t* p, uint64_t* sums) { sums[0] += p[3]; };
        break;
    default:
        return -1;
    }
    const Channel channel = {8, bits, shift, false};
    return Blit(blit, &channel, 1, sample);
}

int cTGAImage::CopyMask(const FileImageBlit& blit, int bits, int shift)
{
    // Other depths, and an object with nothing loaded, answer 0 without touching the destination,
    // so a 0 does not prove that a mask was written.
    if (mBitsPerPixel != 8)
        return 0;
    Sampler sample = [](const cTGAImage& image, const uint8_t* p, uint64_t* sums) {
        const uint8_t* entry = image.Palette() + p[0] * 3;
        if (entry[0] || entry[1] || entry[2])
            ++sums[0];
    };
    const Channel channel = {8, bits, shift, true};
    return Blit(blit, &channel, 1, sample);
}

// Works in place on the loaded bytes, so later copies see the reduced colours. Pixels are stored
// blue, green, red, so bits0 belongs to blue.
void cTGAImage::ReduceColors(int bits0, int bits1, int bits2)
{
    if (mData.empty() || (mBitsPerPixel != 24 && mBitsPerPixel != 32))
        return;
    const int bits[3] = {bits0, bits1, bits2};
    // Leaving here also keeps the fourth byte of 32-bit pixels, which the loop below clears even
    // when it reduces no channel.
    if (bits0 >= 8 && bits1 >= 8 && bits2 >= 8)
        return;
    int halfStep[3];
    int mask[3];
    bool reduce[3];
    int error[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        reduce[k] = bits[k] >= 1 && bits[k] <= 7;
        // For 5 bits the levels lie 8 apart: halfStep is 4 and the mask -8, so adding and masking
        // rounds to the nearest multiple of 8.
        halfStep[k] = reduce[k] ? 1 << (7 - bits[k]) : 0;
        mask[k] = reduce[k] ? -(1 << (8 - bits[k])) : -1;
    }
    const int width = GetWidth();
    const int height = GetHeight();
    const int bytesPerPixel = mBitsPerPixel / 8;
    uint8_t* pixels = mData.data() + mPixelOffset;
    for (int y = 0; y < height; ++y) {
        // Each row starts at the side where the previous one ended, and error is never reset, so
        // the remainder passes on to a neighbouring pixel.
        bool leftward = (y % 2) == 0;
        for (int i = 0; i < width; ++i) {
            int x = leftward ? width - 1 - i : i;
            uint8_t* p = pixels + (size_t(y) * width + x) * bytesPerPixel;
            for (int k = 0; k < 3; ++k) {
                if (!reduce[k])
                    continue;
                int v = p[k];
                // With 5 bits and no error yet, 100 becomes 104 and leaves -4; the next 100
                // becomes 96 and brings the error back to 0, so the pair averages 100.
                int t = (v + halfStep[k] + error[k]) & mask[k];
                if (t >= 256) {
                    // The highest level, 248 for 5 bits, is counted as 255, so a run of pure white
                    // adds nothing to the error.
                    p[k] = uint8_t(256 - (1 << (8 - bits[k])));
                    error[k] += v - 255;
                } else if (t < 0) {
                    p[k] = 0;
                    error[k] += v;
                } else {
                    p[k] = uint8_t(t);
                    error[k] += v - t;
                }
            }
            if (bytesPerPixel == 4)
                p[3] = 0;
        }
    }
}

bool cTGAImage::CopyToArgb(uint32_t* dest) const
{
    if (mData.empty() || !dest)
        return false;
    const size_t width = size_t(GetWidth());
    const size_t height = size_t(GetHeight());
    const size_t bytesPerPixel = mBitsPerPixel / 8;
    const size_t rowBytes = width * bytesPerPixel;
    const uint8_t* pixels = mData.data() + mPixelOffset;
    const uint8_t* palette = Palette();
    // The colours of the 8-bit entries once, as words.
    uint32_t entries[256];
    if (mBitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = palette + i * 3;
            entries[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }
    const bool rightToLeft = IsRightToLeft();
    for (size_t y = 0; y < height; ++y) {
        // In a bottom-first picture of 100 rows, output row 0 is stored row 99.
        const uint8_t* row = pixels + (IsTopFirst() ? y : height - 1 - y) * rowBytes;
        uint32_t* out = dest + y * width;
        // Right to left: the row is written from its end backwards.
        const ptrdiff_t step = rightToLeft ? -1 : 1;
        uint32_t* o = rightToLeft ? out + width - 1 : out;
        switch (mBitsPerPixel) {
        case 8:
            for (size_t x = 0; x < width; ++x, o += step)
                *o = entries[row[x]];
            break;
        case 16:
            // 5-bit fields widened as the copies widen them: shifted up by 3.
            for (size_t x = 0; x < width; ++x, o += step) {
                const uint32_t v = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
                *o = 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
            }
            break;
        case 24:
            for (size_t x = 0; x < width; ++x, o += step) {
                const uint8_t* p = row + x * 3;
                *o = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            break;
        case 32:
            for (size_t x = 0; x < width; ++x, o += step) {
                const uint8_t* p = row + x * 4;
                *o = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

// Palette colours are compared, not indexes, since a colour map may hold black at any entry or at
// several. Storage order does not matter here, so the pixels are walked as one run up to the first
// black one.
int cTGAImage::HasBlackPixels()
{
    if (mData.empty() || mBitsPerPixel != 8)
        return 0;
    const uint8_t* palette = Palette();
    const uint8_t* pixels = mData.data() + mPixelOffset;
    size_t count = size_t(GetWidth()) * size_t(GetHeight());
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = palette + pixels[i] * 3;
        if (!entry[0] && !entry[1] && !entry[2])
            return 1;
    }
    return 0;
}
