// GIF files: the first image of the file, decoded with a table-driven LZW
// decoder over the archive layer. Every table is fixed-size and every index
// into it is checked, so a hostile file can end the decoding early but
// never leave the tables.
#include <cstring>
#include <vector>

#include "media/archive/PakInterface.h"
#include "media/imagefiles/ImageLib.h"

namespace ImageLib {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kStackSize = kMaxCodes + 1;
// The index of a colour that the file's table does not hold.
constexpr uint32_t kMissingColor = 0xFF000000u;

class GifDecoder {
public:
    explicit GifDecoder(PakFileHandle* file) : mFile(file) {}

    std::unique_ptr<Image> Decode();

private:
    bool ReadBytes(void* target, size_t count) { return PakRead(target, 1, count, mFile) == count; }
    bool ReadByte(uint8_t& value) { return ReadBytes(&value, 1); }
    bool ReadColorTable(int count, std::vector<uint32_t>& table);
    bool SkipSubBlocks(uint8_t label, int& transparent);
    bool NextCode(int& code);
    bool Push(int value);
    bool FillStack();
    void DecodePixels(Image& image, const std::vector<uint32_t>& palette, int transparent, bool interlaced);

    PakFileHandle* mFile;

    // LZW state.
    int mMinCodeSize = 0;
    int mClear = 0;
    int mEnd = 0;
    int mNextFree = 0;
    int mCodeSize = 0;
    int mCodeMask = 0;
    int mPrevious = -1;
    int mFirst = 0;
    uint16_t mPrefix[kMaxCodes] = {};
    uint8_t mSuffix[kMaxCodes] = {};
    uint8_t mStack[kStackSize] = {};
    int mTop = 0;

    // Bit reader over the data sub-blocks.
    uint32_t mBits = 0;
    int mBitCount = 0;
    uint8_t mBlock[256] = {};
    int mBlockLength = 0;
    int mBlockPos = 0;
    bool mDataEnded = false;
};

bool GifDecoder::ReadColorTable(int count, std::vector<uint32_t>& table)
{
    uint8_t rgb[256 * 3];
    if (!ReadBytes(rgb, size_t(count) * 3))
        return false;
    table.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        table[size_t(i)] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

bool GifDecoder::SkipSubBlocks(uint8_t label, int& transparent)
{
    bool first = true;
    for (;;) {
        uint8_t length = 0;
        if (!ReadByte(length))
            return false;
        if (length == 0)
            return true;
        uint8_t data[255];
        if (!ReadBytes(data, length))
            return false;
        // Graphic control: flags, delay (2 bytes), transparent index.
        if (label == 0xF9 && first && length >= 4 && (data[0] & 1))
            transparent = data[3];
        first = false;
    }
}

bool GifDecoder::NextCode(int& code)
{
    while (mBitCount < mCodeSize) {
        if (mBlockPos >= mBlockLength) {
            uint8_t length = 0;
            if (mDataEnded || !ReadByte(length) || length == 0 || !ReadBytes(mBlock, length)) {
                mDataEnded = true;
                return false;
            }
            mBlockLength = length;
            mBlockPos = 0;
        }
        mBits |= uint32_t(mBlock[mBlockPos++]) << mBitCount;
        mBitCount += 8;
    }
    code = int(mBits & uint32_t(mCodeMask));
    mBits >>= mCodeSize;
    mBitCount -= mCodeSize;
    return true;
}

bool GifDecoder::Push(int value)
{
    if (mTop >= kStackSize)
        return false;
    mStack[mTop++] = uint8_t(value);
    return true;
}

// Takes codes until the string stack holds something; false when the data
// ends (end code, a code not yet defined, no more data, a broken chain).
bool GifDecoder::FillStack()
{
    while (mTop == 0) {
        int code = 0;
        if (!NextCode(code) || code > mNextFree || code == mEnd)
            return false;
        if (code == mClear) {
            mCodeSize = mMinCodeSize + 1;
            mCodeMask = (1 << mCodeSize) - 1;
            mNextFree = mClear + 2;
            mPrevious = -1;
            continue;
        }
        if (mPrevious < 0) {
            if (code >= kMaxCodes)
                return false;
            if (!Push(mSuffix[code]))
                return false;
            mPrevious = code;
            mFirst = mSuffix[code];
            continue;
        }
        int incoming = code;
        if (code == mNextFree) {
            // The code being defined right now: the previous string plus
            // its own first character.
            if (!Push(mFirst))
                return false;
            code = mPrevious;
        }
        while (code >= mClear) {
            if (code >= kMaxCodes || !Push(mSuffix[code]))
                return false;
            code = mPrefix[code];
        }
        mFirst = mSuffix[code];
        if (!Push(mFirst))
            return false;
        // A full table takes no new entry; the encoder must send a clear
        // code before it may use new codes, and until then codes keep their
        // meaning.
        if (mNextFree < kMaxCodes) {
            mPrefix[mNextFree] = uint16_t(mPrevious);
            mSuffix[mNextFree] = uint8_t(mFirst);
            ++mNextFree;
            if ((mNextFree & mCodeMask) == 0 && mNextFree < kMaxCodes) {
                ++mCodeSize;
                mCodeMask += mNextFree;
            }
        }
        mPrevious = incoming;
    }
    return true;
}

void GifDecoder::DecodePixels(Image& image, const std::vector<uint32_t>& palette, int transparent, bool interlaced)
{
    mClear = 1 << mMinCodeSize;
    mEnd = mClear + 1;
    mNextFree = mClear + 2;
    mCodeSize = mMinCodeSize + 1;
    mCodeMask = (1 << mCodeSize) - 1;
    mPrevious = -1;
    for (int i = 0; i < mClear; ++i) {
        mPrefix[i] = 0;
        mSuffix[i] = uint8_t(i);
    }

    static const int kPassStart[4] = {0, 4, 2, 1};
    static const int kPassStep[4] = {8, 8, 4, 2};
    const int width = image.mWidth;
    const int height = image.mHeight;
    int pass = 0;
    int y = 0;
    for (int rowsDone = 0; rowsDone < height; ++rowsDone) {
        uint32_t* row = image.GetBits() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            if (mTop == 0 && !FillStack())
                return;  // the rest of the picture stays transparent black
            int index = mStack[--mTop];
            if (index == transparent)
                row[x] = 0;
            else
                row[x] = size_t(index) < palette.size() ? palette[size_t(index)] : kMissingColor;
        }
        if (!interlaced) {
            ++y;
            continue;
        }
        y += kPassStep[pass];
        while (y >= height && pass < 3) {
            ++pass;
            y = kPassStart[pass];
        }
    }
}

std::unique_ptr<Image> GifDecoder::Decode()
{
    uint8_t signature[6];
    if (!ReadBytes(signature, 6) || (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return nullptr;
    // Logical screen: width, height, flags, background, aspect.
    uint8_t screen[7];
    if (!ReadBytes(screen, 7))
        return nullptr;
    std::vector<uint32_t> globalTable;
    if (screen[4] & 0x80) {
        if (!ReadColorTable(2 << (screen[4] & 7), globalTable))
            return nullptr;
    }

    int transparent = -1;
    for (;;) {
        uint8_t introducer = 0;
        if (!ReadByte(introducer) || introducer == 0x3B)
            return nullptr;
        if (introducer == 0x21) {
            uint8_t label = 0;
            if (!ReadByte(label) || !SkipSubBlocks(label, transparent))
                return nullptr;
            continue;
        }
        if (introducer == 0x2C)
            break;
    }

    // Image descriptor: left, top, width, height, flags.
    uint8_t descriptor[9];
    if (!ReadBytes(descriptor, 9))
        return nullptr;
    int width = descriptor[4] | descriptor[5] << 8;
    int height = descriptor[6] | descriptor[7] << 8;
    uint8_t flags = descriptor[8];
    if (!ImageSizeFits(width, height))
        return nullptr;
    std::vector<uint32_t> localTable;
    if (flags & 0x80) {
        if (!ReadColorTable(2 << (flags & 7), localTable))
            return nullptr;
    }
    const std::vector<uint32_t>& palette = (flags & 0x80) ? localTable : globalTable;
    bool interlaced = (flags & 0x40) != 0;

    // Sizes below 2 are not GIF; above 11 the codes would not fit the table.
    uint8_t minCodeSize = 0;
    if (!ReadByte(minCodeSize) || minCodeSize < 2 || minCodeSize > 11)
        return nullptr;
    mMinCodeSize = minCodeSize;

    auto image = std::make_unique<Image>();
    if (!image->Create(width, height))
        return nullptr;
    DecodePixels(*image, palette, transparent, interlaced);
    return image;
}

} // namespace

std::unique_ptr<Image> ReadGIF(std::string_view fileName)
{
    PakFileHandle* file = PakOpen(fileName);
    if (!file)
        return nullptr;
    // The tables are some 13 KB: on the heap, not the caller's stack.
    auto decoder = std::make_unique<GifDecoder>(file);
    std::unique_ptr<Image> image = decoder->Decode();
    PakClose(file);
    return image;
}

} // namespace ImageLib
