#pragma once
// Small GIF and TGA files written byte by byte, for tests and fuzz seeds of
// the image-file readers: the fields they need and no more.
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct GifLayout {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;       // in the order they are stored
    std::vector<uint32_t> globalTable;  // 0xRRGGBB; a power of two, 2 ... 256
    std::vector<uint32_t> localTable;
    int transparent = -1;               // graphic control block when >= 0
    bool interlaced = false;
    int minCodeSize = 3;
    // Codes sent while the code table is full before a clear code; -1 never
    // sends one.
    int codesWhileFull = 0;
};

// LZW codes packed least significant bit first, clear code first and end
// code last, as GIF image data holds them.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize, int codesWhileFull);

// A GIF89a file: screen, global table, an application and a comment block,
// the graphic control block, the image and the trailer. rawData replaces
// the encoded indices when given.
std::vector<uint8_t> MakeGif(const GifLayout& layout, const std::vector<uint8_t>* rawData = nullptr);

// Packs codes of given widths least significant bit first.
class BitWriter {
public:
    void Put(int code, int width);
    std::vector<uint8_t> Finish();

private:
    uint64_t mBits = 0;
    int mCount = 0;
    std::vector<uint8_t> mBytes;
};

struct TgaLayout {
    uint8_t imageType = 2;
    uint8_t depth = 24;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t descriptor = 0;         // bit 5: rows stored top first; bit 4: right to left
    std::string id;                 // image ID field
    std::vector<uint8_t> colorMap;  // 768 bytes B, G, R when present
    std::vector<uint8_t> pixels;    // as stored
    // The colour-map fields written when there is a map; they need not
    // agree with its bytes.
    uint16_t mapFirst = 0;
    uint16_t mapLength = 256;
    uint8_t mapEntryBits = 24;
    // A version 2 extension area and footer after the pixels.
    bool footer = false;
};

std::vector<uint8_t> MakeTga(const TgaLayout& layout);

} // namespace fixtures
