/*
 * Checks the TGA reader and the picture copies on images built in memory. MakeTga turns a
 * TgaLayout into file bytes; these go either through a temporary file and ImageLib, which hands
 * back 32-bit pixels, or straight into a cTGAImage, whose CopyColor, CopyAlpha and CopyMask write
 * into a buffer described by a FileImageBlit. Loading and copying report success as 0. The tests
 * run from decoding and refusal to choosing a reader by name, then to scaling, channel packing,
 * masks and colour reduction.
 */
#include "media/imagefiles/FileImage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/imagefiles/ImageLib.h"
#include "platform/files/Files.h"
#include "tests/platform/TempFolder.h"
#include "tools/ImageFixtures.h"

namespace {

using fixtures::MakeTga;
using fixtures::TgaLayout;
using testutil::TempFolder;

// An empty result means that the file was refused. The pixels are copied out because the image and
// the temporary folder both end with the call; width and height are left alone on a refusal.
std::vector<uint32_t> ReadThroughFile(const std::vector<uint8_t>& bytes, int* width = nullptr, int* height = nullptr)
{
    TempFolder folder;
    testutil::MakeFile(folder / "pic.tga", std::string(bytes.begin(), bytes.end()));
    // Every call makes a new pic.tga, and a remembered lookup must not answer for it.
    plat::ClearResolverCache();
    auto image = ImageLib::ReadTGA(folder / "pic.tga");
    if (!image)
        return {};
    if (width)
        *width = image->mWidth;
    if (height)
        *height = image->mHeight;
    const uint32_t* bits = image->GetBits();
    return std::vector<uint32_t>(bits, bits + size_t(image->mWidth) * size_t(image->mHeight));
}

TEST(TGAImage, ReadsEveryDepthInBothRowOrders)
{
    std::vector<uint8_t> map(768);
    // Gives each entry its own colour, so a wrong index shows: entry 200 has blue 200, green 55
    // and red 7, which reads as 0xFF0737C8.
    for (int i = 0; i < 256; ++i) {
        map[i * 3] = uint8_t(i);          // blue
        map[i * 3 + 1] = uint8_t(255 - i);  // green
        map[i * 3 + 2] = 7;               // red
    }
    struct Case {
        const char* what;
        // Type, depth, width, height and descriptor byte come first. In the descriptor 0x20 means
        // top row first, 0x10 means right to left, and the low four bits count the alpha bits.
        TgaLayout layout;
        // Pixels are 0xAARRGGBB while the file stores blue first: 1, 2, 3 becomes 0xFF030201, with
        // full alpha for 24-bit pixels. Five-bit channels are shifted up by three without filling
        // the low bits, so 31 becomes 0xF8.
        std::vector<uint32_t> expected;  // top row first
    } cases[] = {
        {"24-bit bottom first",
         {2, 24, 2, 2, 0x00, "", {}, {1, 2, 3, 4, 5, 6, /* top: */ 7, 8, 9, 10, 11, 12}},
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"24-bit top first",
         {2, 24, 2, 2, 0x20, "", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}},
        {"32-bit top first keeps alpha",
         {2, 32, 2, 1, 0x28, "", {}, {1, 2, 3, 0x40, 5, 6, 7, 0}},
         {0x40030201, 0x00070605}},
        {"32-bit bottom first",
         {2, 32, 1, 2, 0x08, "", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
         {0x08070605, 0x04030201}},
        {"8-bit grey without a map",
         {3, 8, 3, 1, 0x20, "", {}, {0, 0x80, 0xFF}},
         {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"8-bit with a colour map",
         {1, 8, 2, 1, 0x20, "", map, {0, 200}},
         {0xFF07FF00, 0xFF0737C8}},
        {"16-bit 5-5-5",
         {2, 16, 3, 1, 0x20, "", {}, {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C}},
         {0xFFF8F8F8, 0xFF0000F8, 0xFFF80000}},
        {"an image ID field is skipped",
         {2, 24, 1, 1, 0x20, "hello", {}, {1, 2, 3}},
         {0xFF030201}},
        {"24-bit top first, right to left",
         {2, 24, 2, 2, 0x30, "", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         {0xFF060504, 0xFF030201, 0xFF0C0B0A, 0xFF090807}},
        {"8-bit bottom first, right to left",
         {3, 8, 3, 2, 0x10, "", {}, {1, 2, 3, /* top: */ 4, 5, 6}},
         {0xFF060606, 0xFF050505, 0xFF040404, 0xFF030303, 0xFF020202, 0xFF010101}},
        {"32-bit bottom first, right to left",
         {2, 32, 2, 2, 0x18, "", {}, {1, 2, 3, 4, 5, 6, 7, 8, /* top: */ 9, 10, 11, 12, 13, 14, 15, 16}},
         {0x100F0E0D, 0x0C0B0A09, 0x08070605, 0x04030201}},
        {"16-bit bottom first",
         {2, 16, 1, 2, 0x00, "", {}, {0x1F, 0x00, /* top: */ 0x00, 0x7C}},
         {0xFFF80000, 0xFF0000F8}},
        {"a map with the extension area and footer",
         {1, 8, 2, 1, 0x20, "", map, {0, 200}, 0, 256, 24, true},
         {0xFF07FF00, 0xFF0737C8}},
    };
    for (const Case& c : cases) {
        int width = 0;
        std::vector<uint32_t> pixels = ReadThroughFile(MakeTga(c.layout), &width);
        EXPECT_EQ(pixels, c.expected) << c.what;
        EXPECT_EQ(width, c.layout.width) << c.what;
    }
}

TEST(TGAImage, DamagedOrUnsupportedFilesAreRefused)
{
    TgaLayout good{2, 24, 2, 2, 0x20, "", {}, std::vector<uint8_t>(12, 9)};
    std::vector<uint8_t> goodBytes = MakeTga(good);
    // The undamaged picture must load, or the refusals below would prove nothing about the damage
    // done in each case.
    ASSERT_FALSE(ReadThroughFile(goodBytes).empty());

    auto changed = [](TgaLayout layout, auto change) {
        change(layout);
        return MakeTga(layout);
    };
    struct Case {
        const char* what;
        // A TGA header has 18 bytes, so 17 is one short, and byte 0 is the length of the ID field.
        // The huge picture claims about 12.9 billion bytes, a size that 32-bit arithmetic would
        // wrap to a smaller number.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut short", std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + 17)},
        {"pixels cut short", std::vector<uint8_t>(goodBytes.begin(), goodBytes.end() - 1)},
        {"run-length coded", changed(good, [](TgaLayout& s) { s.imageType = 10; })},
        {"no image data", changed(good, [](TgaLayout& s) { s.imageType = 0; })},
        {"depth 15", changed(good, [](TgaLayout& s) { s.depth = 15; })},
        {"zero width", changed(good, [](TgaLayout& s) { s.width = 0; s.pixels.clear(); })},
        {"colour map cut short", changed(good, [](TgaLayout& s) { s.depth = 8; s.colorMap.assign(700, 1); s.pixels.clear(); })},
        {"ID field beyond the end", [&] { auto b = goodBytes; b[0] = 200; return b; }()},
        {"huge picture, little data", changed(good, [](TgaLayout& s) { s.width = 65535; s.height = 65535; })},
        // Colour maps of another shape, each long enough to pass for a full
        // one: their entries and pixels would be mixed up.
        {"map of 32-bit entries", changed(good, [](TgaLayout& s) {
             s.imageType = 1; s.depth = 8; s.colorMap.assign(1024, 0x40); s.mapEntryBits = 32; s.pixels.resize(4); })},
        {"map of 171 entries and a footer", changed(good, [](TgaLayout& s) {
             // 171 entries of three bytes make 513, short of the 768 of a full map, but what
             // follows makes the file long enough to hide that.
             s.imageType = 1; s.depth = 8; s.colorMap.assign(513, 0x40); s.mapLength = 171; s.footer = true;
             s.pixels.resize(4); })},
        {"map from entry 1", changed(good, [](TgaLayout& s) {
             s.imageType = 1; s.depth = 8; s.colorMap.assign(768, 0x40); s.mapFirst = 1; s.pixels.resize(4); })},
        {"map of 16-bit entries", changed(good, [](TgaLayout& s) {
             s.imageType = 1; s.depth = 8; s.colorMap.assign(768, 0x40); s.mapEntryBits = 16; s.pixels.resize(4); })},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ReadThroughFile(c.bytes).empty()) << c.what;
        cTGAImage tga;
        EXPECT_NE(tga.LoadFromMemory(c.bytes.data(), c.bytes.size()), 0) << c.what;
    }
    EXPECT_EQ(ImageLib::ReadTGA("/nonexistent/pic.tga"), nullptr);
}

TEST(TGAImage, ARefusedColourMapLeavesTheNameToTheNextFileType)
{
    TempFolder folder;
    TgaLayout tga{1, 8, 2, 1, 0x20, "", std::vector<uint8_t>(1024, 0x40), {0, 1}};
    // Entries of 32 bits are refused, so ReadImage, given a name without an extension, has to go
    // on to pic.gif. The widths differ, 2 against 3, to show which file was used.
    tga.mapEntryBits = 32;
    testutil::MakeFile(folder / "pic.tga", [&] { auto b = MakeTga(tga); return std::string(b.begin(), b.end()); }());
    fixtures::GifLayout gif;
    gif.width = 3;
    gif.height = 1;
    gif.indices = {0, 1, 1};
    gif.globalTable = {0x102030, 0x405060};
    testutil::MakeFile(folder / "pic.gif", [&] { auto b = fixtures::MakeGif(gif); return std::string(b.begin(), b.end()); }());
    plat::ClearResolverCache();
    auto image = ImageLib::ReadImage(folder / "pic", false);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->mWidth, 3);
    const uint32_t* bits = image->GetBits();
    EXPECT_EQ(std::vector<uint32_t>(bits, bits + 3), (std::vector<uint32_t>{0xFF102030, 0xFF405060, 0xFF405060}));
}

TEST(TGAImage, FileImageIsMadeOnlyForTgaNames)
{
    EXPECT_NE(CreateFileImage("images/CAT.TGA"), nullptr);
    // The extension counts in capitals too and need not be at the end of the name, but its dot is
    // required.
    EXPECT_NE(CreateFileImage("a.tga.bak"), nullptr);
    EXPECT_EQ(CreateFileImage("images/cat.png"), nullptr);
    EXPECT_EQ(CreateFileImage("tga"), nullptr);
    cFileImage base;
    EXPECT_EQ(base.Load("x.tga"), -1);
    EXPECT_EQ(base.Free(), -1);
    EXPECT_EQ(base.Reserved(1, 2, 3, 4, 5), -1);
    EXPECT_EQ(base.HasBlackPixels(), 0);
}

// The file bytes end with this function, so the image must hold its own copy of what later calls
// read.
std::unique_ptr<cTGAImage> Load(const TgaLayout& layout)
{
    auto tga = std::make_unique<cTGAImage>();
    std::vector<uint8_t> bytes = MakeTga(layout);
    EXPECT_EQ(tga->LoadFromMemory(bytes.data(), bytes.size()), 0);
    return tga;
}

TEST(TGAImage, ScaledCopiesAverageBoxesAndMirror)
{
    // 4 × 2 grey picture, top first: 0 40 80 120 / 160 200 240 255; then
    // the same picture with its rows stored right to left.
    TgaLayout layout{3, 8, 4, 2, 0x20, "", {}, {0, 40, 80, 120, 160, 200, 240, 255}};
    TgaLayout reversed{3, 8, 4, 2, 0x30, "", {}, {120, 80, 40, 0, 255, 240, 200, 160}};
    auto tga = Load(layout);
    struct Case {
        const char* what;
        // A negative source size mirrors that direction, and a destination size of -1 takes the
        // source's. Halving averages boxes of 2 x 2 and drops the fraction: 0, 40, 160 and 200
        // give 100; 80, 120, 240 and 255 sum to 695 and give 173.
        int32_t srcX, srcY, srcW, srcH, destW, destH;
        std::vector<uint8_t> expected;  // blue channel of each destination pixel
    } cases[] = {
        {"1:1", 0, 0, 4, 2, -1, -1, {0, 40, 80, 120, 160, 200, 240, 255}},
        {"halved", 0, 0, 4, 2, 2, 1, {100, 173}},
        {"mirrored across", 0, 0, -4, 2, -1, -1, {120, 80, 40, 0, 255, 240, 200, 160}},
        {"mirrored down", 1, 0, 2, -2, -1, -1, {200, 240, 40, 80}},
        {"part, doubled", 2, 1, 1, 1, 2, 2, {240, 240, 240, 240}},
    };
    for (const TgaLayout* picture : {&layout, &reversed}) {
        auto source = Load(*picture);
        const char* order = picture == &layout ? "left to right" : "right to left";
        for (const Case& c : cases) {
            std::vector<uint8_t> dest(c.expected.size() * 4, 0xEE);
            int32_t destW = c.destW < 0 ? (c.srcW < 0 ? -c.srcW : c.srcW) : c.destW;
            FileImageBlit blit{c.srcX, c.srcY, c.srcW, c.srcH, dest.data(), 0, 0, c.destW, c.destH, 4, destW * 4};
            // The first four numbers are the bits of red, green, blue and alpha, the last four
            // their shifts, so blue lands in byte 0.
            ASSERT_EQ(source->CopyColor(blit, 8, 8, 8, 8, 16, 8, 0, 24), 0) << c.what << ", " << order;
            std::vector<uint8_t> blue;
            for (size_t i = 0; i < c.expected.size(); ++i) {
                blue.push_back(dest[i * 4]);
                EXPECT_EQ(dest[i * 4 + 3], 0xEE) << c.what << ", " << order << ": the alpha byte is left alone";
            }
            EXPECT_EQ(blue, c.expected) << c.what << ", " << order;
        }
    }
    std::vector<uint8_t> dest(64);
    FileImageBlit outside{3, 0, 2, 1, dest.data(), 0, 0, -1, -1, 4, 8};
    EXPECT_EQ(tga->CopyColor(outside, 8, 8, 8, 8, 16, 8, 0, 24), -1);
    // Eight bits from bit 12 would end at bit 20, beyond a destination pixel of two bytes.
    FileImageBlit tooWide{0, 0, 1, 1, dest.data(), 0, 0, -1, -1, 2, 8};
    EXPECT_EQ(tga->CopyAlpha(tooWide, 8, 12), -1);
}

TEST(TGAImage, CopiesIntoNarrowChannelsKeepTheOtherBits)
{
    TgaLayout layout{2, 24, 1, 1, 0x20, "", {}, {0xFF, 0x80, 0x10}};  // B, G, R
    auto tga = Load(layout);
    uint8_t dest[2] = {0, 0};
    FileImageBlit blit{0, 0, 1, 1, dest, 0, 0, -1, -1, 2, 2};
    ASSERT_EQ(tga->CopyColor(blit, 5, 6, 5, 0, 11, 5, 0, 0), 0);
    uint16_t word = uint16_t(dest[0] | dest[1] << 8);
    // Red 0x10 keeps its top five bits, 2; green 0x80 its top six, 32; blue 0xFF gives 31.
    // Together the word is 0x141F, stored low byte first.
    EXPECT_EQ(word >> 11, 0x10 >> 3);
    EXPECT_EQ((word >> 5) & 63, 0x80 >> 2);
    EXPECT_EQ(word & 31, 0xFF >> 3);
}

TEST(TGAImage, AlphaAndMaskChannels)
{
    std::vector<uint8_t> map(768, 0);
    map[3 * 1 + 2] = 50;  // entry 1 is dark red, entry 0 black
    TgaLayout mapped{1, 8, 2, 1, 0x20, "", map, {0, 1}};
    auto tga = Load(mapped);
    EXPECT_EQ(tga->HasBlackPixels(), 1);
    uint8_t dest[2] = {0x11, 0x22};
    FileImageBlit blit{0, 0, 2, 1, dest, 0, 0, -1, -1, 1, 2};
    // The mask covers only the upper four bits: they become 0 for the black pixel and all ones for
    // the dark red one, while the lower four keep 1 and 2.
    ASSERT_EQ(tga->CopyMask(blit, 4, 4), 0);
    EXPECT_EQ(dest[0], 0x01);
    EXPECT_EQ(dest[1], 0xF2);

    TgaLayout grey{3, 8, 2, 1, 0x20, "", {}, {1, 2}};
    EXPECT_EQ(Load(grey)->HasBlackPixels(), 0);

    // 16-bit: bit 15 is the alpha bit.
    TgaLayout sixteen{2, 16, 2, 1, 0x20, "", {}, {0x00, 0x80, 0xFF, 0x7F}};
    auto tga16 = Load(sixteen);
    uint8_t alpha[2] = {0x55, 0x55};
    FileImageBlit alphaBlit{0, 0, 2, 1, alpha, 0, 0, -1, -1, 1, 2};
    // The words are 0x8000 and 0x7FFF, low byte first; only the first has bit 15, and that single
    // bit is spread to a full 0xFF.
    ASSERT_EQ(tga16->CopyAlpha(alphaBlit, 8, 0), 0);
    EXPECT_EQ(alpha[0], 0xFF);
    EXPECT_EQ(alpha[1], 0x00);
    EXPECT_EQ(tga16->CopyMask(alphaBlit, 8, 0), 0);
    EXPECT_EQ(tga16->HasBlackPixels(), 0);
}

TEST(TGAImage, ColourReductionStaysOnTheCoarserLevels)
{
    TgaLayout layout{2, 32, 16, 16, 0x20, "", {}, {}};
    for (int i = 0; i < 16 * 16; ++i) {
        layout.pixels.push_back(uint8_t(i * 7));
        layout.pixels.push_back(uint8_t(255 - i));
        layout.pixels.push_back(uint8_t(i * 13 + 5));
        layout.pixels.push_back(0xAA);
    }
    auto tga = Load(layout);
    // Reduction changes the image itself, so the copies below see it. Five bits leave multiples of
    // 8 up to 248, six bits multiples of 4 up to 252, and the alpha of 0xAA comes out as 0.
    tga->ReduceColors(5, 6, 5);
    std::vector<uint8_t> dest(16 * 16 * 4);
    FileImageBlit blit{0, 0, 16, 16, dest.data(), 0, 0, -1, -1, 4, 64};
    ASSERT_EQ(tga->CopyColor(blit, 8, 8, 8, 8, 16, 8, 0, 24), 0);
    ASSERT_EQ(tga->CopyAlpha(blit, 8, 24), 0);
    for (size_t i = 0; i < dest.size(); i += 4) {
        EXPECT_EQ(dest[i] % 8, 0);
        EXPECT_LE(dest[i], 248);
        EXPECT_EQ(dest[i + 1] % 4, 0);
        EXPECT_LE(dest[i + 1], 252);
        EXPECT_EQ(dest[i + 2] % 8, 0);
        EXPECT_LE(dest[i + 2], 248);
        EXPECT_EQ(dest[i + 3], 0);
    }

    // Counts of 8 or more leave their byte alone.
    TgaLayout one{2, 24, 1, 1, 0x20, "", {}, {0x13, 0x57, 0x9B}};
    auto tga24 = Load(one);
    // The middle count is green's: three bits leave eight levels, in steps of 256 / 8 = 32.
    tga24->ReduceColors(8, 3, 9);
    uint8_t pixel[4] = {};
    FileImageBlit single{0, 0, 1, 1, pixel, 0, 0, -1, -1, 4, 4};
    ASSERT_EQ(tga24->CopyColor(single, 8, 8, 8, 8, 16, 8, 0, 24), 0);
    EXPECT_EQ(pixel[0], 0x13);
    EXPECT_EQ(pixel[1] % 32, 0);
    EXPECT_EQ(pixel[2], 0x9B);
}

} // namespace
