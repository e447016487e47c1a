/*
 * Exercises the image library on files that are made on the spot: pictures are written and read
 * back, fixtures are built byte by byte or through libpng and libjpeg, and chosen bytes are then
 * changed to see what each reader refuses. Decoded pixels are compared as 0xAARRGGBB words. The
 * file tests run in a temporary current folder with their own archive layer, so bare names resolve
 * there. Path lookups are cached, which is why helpers and tests clear the cache after changing
 * files behind its back. Later tests cover how a requested name selects a file, how alpha pictures
 * are merged, and reading from an archive.
 */
#include "media/imagefiles/ImageLib.h"

#include <csetjmp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "media/archive/PakInterface.h"
#include "platform/files/Files.h"
#include "tests/platform/TempFolder.h"
#include "tools/ImageFixtures.h"
#include "tools/J2KWriter.h"
#include "tools/PakWriter.h"

namespace {

using fixtures::BitWriter;
using fixtures::GifLayout;
using fixtures::MakeGif;
using LibImage = ImageLib::Image;
using testutil::ChangeDirectory;
using testutil::TempFolder;

std::vector<uint32_t> LibPixels(const LibImage& image)
{
    const uint32_t* bits = image.GetBits();
    return std::vector<uint32_t>(bits, bits + size_t(image.mWidth) * size_t(image.mHeight));
}

// The callback is a plain function pointer, so only lambdas without captures can be passed. Create
// is checked with EXPECT because the function returns a value and ASSERT would not compile.
std::unique_ptr<LibImage> MakeImage(int width, int height, uint32_t (*pixel)(int x, int y))
{
    auto image = std::make_unique<LibImage>();
    EXPECT_TRUE(image->Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->GetBits()[y * width + x] = pixel(x, y);
    return image;
}

// ASSERT leaves only this helper when it fails, not the calling test, which then goes on with the
// file missing.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size())) << path;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(path, bytes);
    return bytes;
}

// Reads and writes in a folder of their own, through a fresh archive layer.
class ImageFileTest : public ::testing::Test {
protected:
    // The current folder changes first, so that relative names used from here on fall into the
    // temporary folder. The cache is cleared because it may still hold answers from an earlier
    // test's folder.
    void SetUp() override
    {
        mCwd = std::make_unique<ChangeDirectory>(mFolder.Path());
        mLayer = std::make_unique<PakInterface>();
        RegisterPakInterface(mLayer.get());
        plat::ClearResolverCache();
    }
    // The global layer is registered again before this test's layer is destroyed, so the
    // registered pointer never refers to a dead object. The current folder is restored before
    // mFolder, a member, is destroyed. The alpha colour is global and is set back to white for the
    // tests that follow.
    void TearDown() override
    {
        RegisterPakInterface(PakInterfaceInstance);
        mLayer.reset();
        mCwd.reset();
        ImageLib::gAlphaImageColor = 0xFFFFFF;
        plat::ClearResolverCache();
    }
    // Declared first and so destroyed last, after the objects that work inside the folder.
    TempFolder mFolder;
    std::unique_ptr<ChangeDirectory> mCwd;
    std::unique_ptr<PakInterface> mLayer;
};

// --- Fixture writers that make what our own writers do not ----------------

// A PNG of any colour type through libpng, rows of raw samples.
std::vector<uint8_t> EncodePngRaw(int width, int height, int bitDepth, int colorType, bool interlaced,
                                  const std::vector<std::vector<uint8_t>>& rows,
                                  const std::vector<png_color>& palette = {},
                                  const std::vector<uint8_t>& transparency = {})
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, since no error handler of our own was
    // given. The structures are then freed and an empty vector is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "fixture PNG failed";
        return {};
    }
    // The output goes to the vector passed as the io pointer and is appended chunk by chunk, with
    // no file involved. The flush callback is null because there is nothing to flush.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency are chunks ahead of the pixel data, so they must be set before
    // png_write_info.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    // Runs the seven passes itself when the picture is interlaced, so callers hand over rows in
    // display order in both cases.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A one-component (greyscale) JPEG through libjpeg.
std::vector<uint8_t> EncodeGreyJpeg(int width, int height, uint8_t (*grey)(int x, int y))
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The standard handler ends the process on an error, which is acceptable for a fixture with
    // fixed input.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    // The component count and colour space must be set before jpeg_set_defaults, which derives its
    // settings from the colour space.
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row;
    row.resize(size_t(width));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = grey(x, int(cinfo.next_scanline));
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    // The buffer may be replaced while it grows, and its address and size are final only once
    // compression has finished, so the copy is made after this call. libjpeg allocates it with
    // malloc, hence the free below.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// --- GIF fixtures -------------------------------------------------------------

GifLayout Layout(int width, int height, std::vector<uint8_t> indices, std::vector<uint32_t> globalTable)
{
    // Fields not set here keep the defaults of GifLayout; tests change transparency, interlacing
    // or code size on the result.
    GifLayout layout;
    layout.width = width;
    layout.height = height;
    layout.indices = std::move(indices);
    layout.globalTable = std::move(globalTable);
    return layout;
}

std::unique_ptr<LibImage> ReadGifBytes(const std::vector<uint8_t>& bytes)
{
    WriteBytes("pic.gif", bytes);
    return ImageLib::ReadGIF("pic.gif");
}

// Holds eight entries, a power of two as a GIF colour table requires. In the file they take 8 * 3
// = 24 bytes, and the tests that search for the image descriptor skip exactly that many.
const std::vector<uint32_t> kSixColors = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x123456, 0x654321};

// --- Image block -------------------------------------------------------------

TEST(ImageBlock, RefusesSizesBeyondThePixelLimit)
{
    const int64_t most = ImageLib::kMaxImagePixels;
    // 4096 x 4096 is 16777216 pixels and fits, while one more column does not. The sides are 64
    // bits wide so that a product such as 65535 * 65535 cannot wrap round. 32768 x 16384 at four
    // bytes a pixel is exactly 2^31 bytes, and 32767 x 16384 is just under that; both are refused.
    struct Case {
        int64_t width, height;
        bool fits;
    } cases[] = {
        {1, 1, true}, {0, 5, false}, {5, -1, false}, {65535, 65535, false},
        {32768, 16384, false}, {32767, 16384, false}, {int64_t(1) << 31, 1, false},
        {4096, 4096, true}, {4097, 4096, false}, {most, 1, true}, {1, most + 1, false}, {14406, 24889, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageLib::ImageSizeFits(c.width, c.height), c.fits) << c.width << " x " << c.height;
    LibImage image;
    // 70000 * 70000 is 4900000000, which in 32 bits would wrap to 605032704. A refused size leaves
    // the block empty with a width of 0, and the same object can then be created at a valid size,
    // with its pixels cleared.
    EXPECT_FALSE(image.Create(70000, 70000));
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.mWidth, 0);
    ASSERT_TRUE(image.Create(3, 2));
    EXPECT_EQ(LibPixels(image), std::vector<uint32_t>(6, 0));
}

// --- PNG -----------------------------------------------------------------------

TEST_F(ImageFileTest, PngWrittenAndReadBackGivesTheSameWords)
{
    // The products spread over all four bytes, so alpha varies too, and a swapped or dropped
    // channel would show.
    auto image = MakeImage(7, 5, [](int x, int y) { return uint32_t(x * 0x1F3A5B7 + y * 0x9E3779B9u); });
    ASSERT_TRUE(ImageLib::WritePNG("round.png", image.get()));
    auto back = ImageLib::ReadPNG("round.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mWidth, 7);
    EXPECT_EQ(back->mHeight, 5);
    EXPECT_EQ(LibPixels(*back), LibPixels(*image));
    // Only the finished file is left.
    EXPECT_EQ(testutil::ListNames(mFolder.Path()), (std::vector<std::string>{"round.png"}));
}

// Covers a missing folder, a null image and an image that was never created. Each returns false,
// and the folder stays empty, so no partial file is left either.
TEST_F(ImageFileTest, FailedWritesAreReportedAndLeaveNothing)
{
    auto image = MakeImage(2, 2, [](int, int) { return 0xFF102030u; });
    EXPECT_FALSE(ImageLib::WritePNG("no/such/folder/a.png", image.get()));
    EXPECT_FALSE(ImageLib::WriteJPEG("no/such/folder/a.jpg", image.get()));
    EXPECT_FALSE(ImageLib::WritePNG("a.png", nullptr));
    LibImage empty;
    EXPECT_FALSE(ImageLib::WriteJPEG("a.jpg", &empty));
    EXPECT_TRUE(testutil::ListNames(mFolder.Path()).empty());
}

TEST_F(ImageFileTest, PngColourTypesAllComeOutAsArgb)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint32_t> expected;
    };
    std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // Transparency for a palette may be shorter than the palette: the third entry has none and
    // comes out opaque, while the first keeps its colour under alpha 0. The byte 0x1B holds the
    // 2-bit samples 0, 1, 2, 3, which are spread to 00, 55, AA, FF. Samples of 16 bits come out as
    // their high bytes, 0x1234 as 0x12.
    std::vector<Case> cases = {
        {"palette with transparency",
         EncodePngRaw(3, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {{0, 1, 2}}, palette, {0x00, 0x80}),
         {0x000A141E, 0x8028323C, 0xFF46505A}},
        {"grey, 8 bits", EncodePngRaw(2, 1, 8, PNG_COLOR_TYPE_GRAY, false, {{0x00, 0xC8}}), {0xFF000000, 0xFFC8C8C8}},
        {"grey, 2 bits", EncodePngRaw(4, 1, 2, PNG_COLOR_TYPE_GRAY, false, {{0x1B}}),
         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"grey and alpha", EncodePngRaw(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {{0x40, 0x7F}}), {0x7F404040}},
        {"RGB", EncodePngRaw(1, 1, 8, PNG_COLOR_TYPE_RGB, false, {{1, 2, 3}}), {0xFF010203}},
        {"RGB, 16 bits", EncodePngRaw(1, 1, 16, PNG_COLOR_TYPE_RGB, false, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}),
         {0xFF12569A}},
        {"RGBA, 16 bits",
         EncodePngRaw(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, {{0xAB, 0, 0xCD, 0, 0xEF, 0, 0x42, 0}}),
         {0x42ABCDEF}},
    };
    // Interlaced: every row lands in place.
    std::vector<std::vector<uint8_t>> rows;
    // The picture of 10 x 9 exceeds the 8 x 8 pattern of the interlacing in both directions, so
    // incomplete blocks are covered. Each pixel has its own red value, and v * 3 wraps at 8 bits:
    // 89 * 3 = 267 becomes 11.
    std::vector<uint32_t> expected;
    for (int y = 0; y < 9; ++y) {
        rows.emplace_back();
        for (int x = 0; x < 10; ++x) {
            uint8_t v = uint8_t(y * 10 + x);
            rows.back().insert(rows.back().end(), {v, uint8_t(255 - v), uint8_t(v * 3)});
            expected.push_back(0xFF000000u | uint32_t(v) << 16 | uint32_t(255 - v) << 8 | uint8_t(v * 3));
        }
    }
    cases.push_back({"interlaced RGB", EncodePngRaw(10, 9, 8, PNG_COLOR_TYPE_RGB, true, rows), expected});
    for (const Case& c : cases) {
        WriteBytes("case.png", c.file);
        auto image = ImageLib::ReadPNG("case.png");
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(LibPixels(*image), c.expected) << c.what;
    }
}

TEST_F(ImageFileTest, DamagedPngFilesGiveNothing)
{
    auto image = MakeImage(4, 4, [](int x, int y) { return uint32_t(x + y) * 0x01020304u; });
    ASSERT_TRUE(ImageLib::WritePNG("good.png", image.get()));
    std::vector<uint8_t> good = ReadBytes("good.png");
    ASSERT_GT(good.size(), 40u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Copies the good file and changes a single byte, so a refusal can be traced to that byte.
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    // The header chunk starts at byte 8: four bytes of length, four of type, 13 of data from 16,
    // then the checksum from 29. Cutting at 20 keeps the width but loses the height. Cutting 13
    // bytes from the end removes the closing chunk of 12 bytes and one byte of the chunk before
    // it.
    std::vector<Case> cases = {
        {"empty", {}},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut before the end", std::vector<uint8_t>(good.begin(), good.end() - 13)},
        {"bad signature", with(1, 'X')},
        {"header checksum wrong", with(29, uint8_t(good[29] ^ 1))},
    };
    // A header claiming 100000 × 100000 pixels, with a correct checksum.
    std::vector<uint8_t> huge = EncodePngRaw(1, 1, 8, PNG_COLOR_TYPE_RGB, false, {{1, 2, 3}});
    // Writes 0x000186A0, which is 100000, into the width at 16 and the height at 20, high byte
    // first.
    for (int i = 0; i < 2; ++i) {
        huge[16 + i * 4] = 0;
        huge[17 + i * 4] = 0x01;
        huge[18 + i * 4] = 0x86;
        huge[19 + i * 4] = 0xA0;
    }
    // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes from 12. It has to match,
    // or the file would be refused for its checksum and the size would never be tested.
    uint32_t crc = uint32_t(crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = uint8_t(crc >> (24 - 8 * i));
    cases.push_back({"enormous header", huge});
    for (const Case& c : cases) {
        WriteBytes("bad.png", c.bytes);
        EXPECT_EQ(ImageLib::ReadPNG("bad.png"), nullptr) << c.what;
    }
    EXPECT_EQ(ImageLib::ReadPNG("missing.png"), nullptr);
}

// --- JPEG ------------------------------------------------------------------

TEST_F(ImageFileTest, JpegWrittenAndReadBackIsCloseAndOpaque)
{
    // The input has an alpha of 0x40, which JPEG cannot store, so the result is expected to be
    // opaque. The gradients are smooth because sharp edges would not survive the lossy coding
    // within the tolerance of 12.
    auto image = MakeImage(16, 16, [](int x, int y) {
        return 0x40000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x80u;
    });
    ASSERT_TRUE(ImageLib::WriteJPEG("smooth.jpg", image.get()));
    auto back = ImageLib::ReadJPEG("smooth.jpg");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->mWidth, 16);
    ASSERT_EQ(back->mHeight, 16);
    std::vector<uint32_t> original = LibPixels(*image);
    std::vector<uint32_t> decoded = LibPixels(*back);
    for (size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_EQ(decoded[i] >> 24, 0xFFu);
        for (int shift : {0, 8, 16}) {
            int a = int(original[i] >> shift & 0xFF);
            int b = int(decoded[i] >> shift & 0xFF);
            EXPECT_NEAR(a, b, 12) << "pixel " << i << " channel " << shift;
        }
    }
}

TEST_F(ImageFileTest, GreyJpegGivesOpaqueGreyPixels)
{
    WriteBytes("grey.jpg", EncodeGreyJpeg(8, 8, [](int, int) -> uint8_t { return 0x90; }));
    auto image = ImageLib::ReadJPEG("grey.jpg");
    ASSERT_NE(image, nullptr);
    // The three channels must be exactly equal, as they come from one component, while the level
    // may be off by 2 through rounding.
    for (uint32_t p : LibPixels(*image)) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF);
        EXPECT_EQ(p >> 8 & 0xFF, p & 0xFF);
        EXPECT_NEAR(int(p & 0xFF), 0x90, 2);
    }
}

TEST_F(ImageFileTest, TruncatedJpegDecodesToItsFullSizeAndEmptyGivesNothing)
{
    // Busy enough that the scan data, not the tables, is most of the file.
    auto image = MakeImage(128, 96, [](int x, int y) { return 0xFF000000u | uint32_t(x * y * 2654435761u >> 8); });
    ASSERT_TRUE(ImageLib::WriteJPEG("whole.jpg", image.get()));
    std::vector<uint8_t> whole = ReadBytes("whole.jpg");
    // Dropping the last third keeps the header, so the size is known and a picture is returned.
    // Its pixels are not compared, as the missing part has no defined content.
    WriteBytes("cut.jpg", std::vector<uint8_t>(whole.begin(), whole.end() - std::ptrdiff_t(whole.size() / 3)));
    auto cut = ImageLib::ReadJPEG("cut.jpg");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->mWidth, 128);
    EXPECT_EQ(cut->mHeight, 96);

    WriteBytes("empty.jpg", {});
    EXPECT_EQ(ImageLib::ReadJPEG("empty.jpg"), nullptr);
    WriteBytes("junk.jpg", {0xFF, 0xD8, 0xFF, 0x00, 0x12});
    EXPECT_EQ(ImageLib::ReadJPEG("junk.jpg"), nullptr);
    // Thirty bytes cannot hold even one quantization table of 64 entries, so here, unlike in the
    // cut file, there is nothing to decode and no picture is returned.
    WriteBytes("header.jpg", std::vector<uint8_t>(whole.begin(), whole.begin() + 30));
    EXPECT_EQ(ImageLib::ReadJPEG("header.jpg"), nullptr);
}

// --- GIF -------------------------------------------------------------------

std::vector<uint32_t> Expected(const GifLayout& layout, const std::vector<uint8_t>& displayIndices)
{
    // The model the GIF tests compare against. A local colour table replaces the global one, the
    // transparent index gives 0 rather than a colour with alpha 0, and an index beyond the table
    // gives opaque black. Without any table each index is therefore black, unless it is the
    // transparent one.
    const std::vector<uint32_t>& table = layout.localTable.empty() ? layout.globalTable : layout.localTable;
    std::vector<uint32_t> out;
    for (uint8_t i : displayIndices)
        out.push_back(int(i) == layout.transparent ? 0 : (i < table.size() ? 0xFF000000u | table[i] : 0xFF000000u));
    return out;
}

TEST_F(ImageFileTest, GifDecodesColoursTransparencyAndLocalTables)
{
    GifLayout plain = Layout(4, 3, {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 1, 1}, kSixColors);
    GifLayout transparent = plain;
    transparent.transparent = 5;
    GifLayout local = plain;
    local.localTable = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888};
    GifLayout noTable = plain;
    noTable.globalTable.clear();
    // A code size of 8 is wider than the six indices need, so codes start at 9 bits; the pixels
    // must not change.
    GifLayout wideCodes = plain;
    wideCodes.minCodeSize = 8;
    for (const GifLayout* layout : {&plain, &transparent, &local, &noTable, &wideCodes}) {
        auto image = ReadGifBytes(MakeGif(*layout));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mWidth, 4);
        EXPECT_EQ(image->mHeight, 3);
        EXPECT_EQ(LibPixels(*image), Expected(*layout, layout->indices));
    }
    auto image = ReadGifBytes(MakeGif(transparent));
    ASSERT_NE(image, nullptr);
    // Position 5 holds index 5, the transparent one, and position 1 holds index 1, which is red.
    EXPECT_EQ(LibPixels(*image)[5], 0x00000000u);
    EXPECT_EQ(LibPixels(*image)[1], 0xFFFF0000u);
}

TEST_F(ImageFileTest, InterlacedGifRowsComeOutInDisplayOrder)
{
    // The heights add the passes step by step: 1 has only the first pass, 2 adds row 1 from the
    // last, 3 adds row 2 from the third, and 5 adds row 4 from the second. With 9 and 17 the first
    // pass has two and three rows.
    for (int height : {1, 2, 3, 5, 9, 17}) {
        const int width = 3;
        std::vector<uint8_t> display;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                display.push_back(uint8_t((y + x) % 8));
        // Stored in the four passes: rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
        std::vector<uint8_t> stored;
        // For a height of 5 this stores the rows in the order 0, 4, 2, 1, 3. A pass whose first
        // row lies beyond the height adds nothing.
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step)
                stored.insert(stored.end(), display.begin() + y * width, display.begin() + (y + 1) * width);
        GifLayout layout = Layout(width, height, stored, kSixColors);
        layout.interlaced = true;
        auto image = ReadGifBytes(MakeGif(layout));
        ASSERT_NE(image, nullptr) << height;
        EXPECT_EQ(LibPixels(*image), Expected(layout, display)) << height;
    }
}

TEST_F(ImageFileTest, GifThatFillsTheCodeTableDecodesCompletely)
{
    // Pseudo-random pixels of 256 colours fill the 4096 codes several times.
    GifLayout layout;
    layout.width = 120;
    layout.height = 100;
    layout.minCodeSize = 8;
    // The three channels of entry i are i, i ^ 0xA0 and i ^ 0x5A, so they differ from each other
    // and a swap would be noticed.
    for (uint32_t i = 0; i < 256; ++i)
        layout.globalTable.push_back(i * 0x010101u ^ 0x00A05A);
    // The seed is fixed, so each run gets the same pixels. The index is taken from bits 16 to 23
    // because the low bits of such a generator repeat after a short period.
    uint32_t seed = 12345;
    for (int i = 0; i < layout.width * layout.height; ++i) {
        seed = seed * 1103515245u + 12345u;
        layout.indices.push_back(uint8_t(seed >> 16));
    }
    // The setting changes the code stream that the fixture writer makes, not the picture, so the
    // same pixels are expected each time.
    for (int codesWhileFull : {0, 1, 7, -1}) {
        layout.codesWhileFull = codesWhileFull;
        auto image = ReadGifBytes(MakeGif(layout));
        ASSERT_NE(image, nullptr) << codesWhileFull;
        EXPECT_EQ(LibPixels(*image), Expected(layout, layout.indices)) << codesWhileFull;
    }
}

TEST_F(ImageFileTest, BadLzwCodesEndTheDecodingEarly)
{
    // No indices are given, because the code streams below replace the encoded pixels.
    GifLayout layout = Layout(3, 2, {}, kSixColors);
    layout.minCodeSize = 2;
    // Codes with their widths, packed least significant bit first; with
    // minimum size 2 the clear code is 4, the end code 5, the first free 6.
    auto codes = [](std::initializer_list<std::pair<int, int>> list) {
        BitWriter bits;
        for (auto [code, width] : list)
            bits.Put(code, width);
        return bits.Finish();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::vector<uint32_t> expected;
    };
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, black = 0xFF000000;
    // A bad code ends the decoding but not the read: pixels already decoded stay and the rest are
    // 0. In the first case 6 is the next free code, so 7 stops it after one red pixel. In the
    // third, codes 6 and 7 have been added by the fourth code, so the fifth is 4 bits wide. In the
    // looping case 6 gives a black pixel, 1 a red one and 7 two more; the second 6 then stops it.
    std::vector<Case> cases = {
        {"code beyond the next free code", codes({{4, 3}, {1, 3}, {7, 3}}), {red, 0, 0, 0, 0, 0}},
        {"end code at once", codes({{4, 3}, {5, 3}}), {0, 0, 0, 0, 0, 0}},
        {"data runs out", codes({{4, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 4}}), {red, green, red, green, 0, 0}},
        {"no data at all", {}, {0, 0, 0, 0, 0, 0}},
        // Code 6 right after the clear is not defined yet; the entry made
        // next names itself as its prefix, and following it never ends.
        {"a chain that loops on itself", codes({{4, 3}, {6, 3}, {1, 3}, {7, 3}, {6, 4}}), {black, red, red, red, 0, 0}},
        {"clear codes between literals",
         codes({{4, 3}, {1, 3}, {4, 3}, {2, 3}, {4, 3}, {1, 3}, {4, 3}, {2, 3}, {4, 3}, {1, 3}, {4, 3}, {2, 3}}),
         {red, green, red, green, red, green}},
    };
    for (const Case& c : cases) {
        // A picture is expected even where not a single pixel was decoded.
        auto image = ReadGifBytes(MakeGif(layout, &c.data));
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(LibPixels(*image), c.expected) << c.what;
    }
}

TEST_F(ImageFileTest, GifFilesWithoutAnImageOrWithBadHeadersGiveNothing)
{
    GifLayout good = Layout(2, 2, {1, 2, 3, 4}, kSixColors);
    std::vector<uint8_t> bytes = MakeGif(good);
    // The unchanged file must decode, or the refusals below would prove nothing.
    ASSERT_NE(ReadGifBytes(bytes), nullptr);
    size_t imageAt = 0;
    // The search starts behind 13 bytes of signature and screen descriptor and 24 bytes of colour
    // table, so a colour byte of 0x2C is not taken for the start of an image.
    for (size_t i = 13 + 24; i < bytes.size(); ++i)
        if (bytes[i] == 0x2C) {
            imageAt = i;
            break;
        }
    ASSERT_GT(imageAt, 0u);
    auto cut = [&](size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)); };
    auto with = [&](size_t at, uint8_t v) {
        auto b = bytes;
        b[at] = v;
        return b;
    };
    // Counted from the 0x2C, the width is at 5, the height at 7 and the minimum code size at 10.
    // Setting the low byte at 5 to 0 is enough for a zero width, because the high byte of the
    // width 2 is already 0. The last case fills both sides with 0xFF, claiming 65535 x 65535.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"wrong signature", with(3, '9')},
        {"GIF88", with(4, '8')},
        {"screen cut short", cut(10)},
        {"colour table cut short", cut(20)},
        {"trailer before the image", [&] { auto b = cut(imageAt); b.push_back(0x3B); return b; }()},
        {"ends before the image", cut(imageAt)},
        {"descriptor cut short", cut(imageAt + 5)},
        {"zero width", with(imageAt + 5, 0)},
        {"minimum code size 12", with(imageAt + 10, 12)},
        {"minimum code size 1", with(imageAt + 10, 1)},
        {"enormous picture", [&] { auto b = bytes; for (int i = 5; i <= 8; ++i) b[imageAt + size_t(i)] = 0xFF; return b; }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadGifBytes(c.bytes), nullptr) << c.what;
}

// --- Sizes -------------------------------------------------------------------

// A broken file of a few hundred bytes declaring 14406 × 24889 pixels (a
// fuzzed GIF) had the reader set aside 1.43 GB and fill it. Each reader
// refuses such a size from the header.
TEST_F(ImageFileTest, PicturesBeyondThePixelLimitAreRefusedFromTheirHeaders)
{
    // GIF stores its numbers low byte first, JPEG and PNG high byte first, so the order is passed
    // in.
    auto put16 = [](std::vector<uint8_t>& b, size_t at, int value, bool bigEndian) {
        b[at] = uint8_t(bigEndian ? value >> 8 : value);
        b[at + 1] = uint8_t(bigEndian ? value : value >> 8);
    };
    std::vector<uint8_t> gif = MakeGif(Layout(2, 2, {1, 2, 3, 4}, kSixColors));
    size_t imageAt = 0;
    for (size_t i = 13 + 24; i < gif.size() && imageAt == 0; ++i)
        if (gif[i] == 0x2C)
            imageAt = i;
    ASSERT_GT(imageAt, 0u);
    auto gifOf = [&](int width, int height) {
        auto b = gif;
        put16(b, imageAt + 5, width, false);
        put16(b, imageAt + 7, height, false);
        return b;
    };

    auto image = MakeImage(8, 8, [](int x, int y) { return uint32_t(x * 32) << 8 | uint32_t(y * 32); });
    ASSERT_TRUE(ImageLib::WriteJPEG("small.jpg", image.get()));
    std::vector<uint8_t> jpeg = ReadBytes("small.jpg");
    size_t frameAt = 0;
    // Looks for a baseline, extended or progressive frame header. The bound of i + 9 keeps the
    // size fields, which end at frameAt + 8, inside the file.
    for (size_t i = 2; i + 9 < jpeg.size() && frameAt == 0; ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2))
            frameAt = i;
    ASSERT_GT(frameAt, 0u);
    // After the two marker bytes come two of length and one of precision, so the height is at 5
    // and the width, stored second, at 7.
    put16(jpeg, frameAt + 5, 24889, true);
    put16(jpeg, frameAt + 7, 14406, true);

    std::vector<uint8_t> png = EncodePngRaw(1, 1, 8, PNG_COLOR_TYPE_RGB, false, {{1, 2, 3}});
    // PNG sizes have four bytes, so each is written as a high half of 0 and a low half. The header
    // checksum is then computed again, so that the size and not the checksum is what gets refused.
    put16(png, 16, 0, true);
    put16(png, 18, 14406, true);
    put16(png, 20, 0, true);
    put16(png, 22, 24889, true);
    const auto crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));

    WriteBytes("big.gif", gifOf(14406, 24889));
    WriteBytes("big.jpg", jpeg);
    WriteBytes("big.png", png);
    EXPECT_EQ(ImageLib::ReadGIF("big.gif"), nullptr);
    EXPECT_EQ(ImageLib::ReadJPEG("big.jpg"), nullptr);
    EXPECT_EQ(ImageLib::ReadPNG("big.png"), nullptr);
    // Asking by the bare name must fail as well: none of the three files may come through as a
    // fallback.
    EXPECT_EQ(ImageLib::ReadImage("big", false), nullptr);

    // At the limit a picture is still read (its undecoded pixels stay clear).
    for (auto [width, height] : {std::pair{4096, 4096}, std::pair{16384, 1024}}) {
        auto read = ReadGifBytes(gifOf(width, height));
        ASSERT_NE(read, nullptr) << width << " x " << height;
        EXPECT_EQ(read->mWidth, width);
        EXPECT_EQ(read->mHeight, height);
    }
    EXPECT_EQ(ReadGifBytes(gifOf(16384, 1025)), nullptr);
}

// --- JPEG 2000 -----------------------------------------------------------

TEST_F(ImageFileTest, Jpeg2000FilesReadOnlyWhileTheCodecIsLoaded)
{
    const uint32_t pixels[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x000000};
    std::vector<uint8_t> j2k, jp2;
    // Builds a bare code stream and the same picture in the JP2 container. Where the encoder is
    // not available the test is skipped rather than failed.
    if (!fixtures::EncodeJ2K(pixels, 3, 2, false, j2k) || !fixtures::EncodeJ2K(pixels, 3, 2, true, jp2))
        GTEST_SKIP() << "no JPEG 2000 encoder for the fixtures";
    WriteBytes("pic.j2k", j2k);
    WriteBytes("pic2.jp2", jp2);
    // The first four bytes are the markers that open a valid code stream, so the data gets past a
    // check of the signature and must fail in the decoder.
    WriteBytes("junk.j2k", {0xFF, 0x4F, 0xFF, 0x51, 0, 1, 2});
    ImageLib::LoadJPEG2000Codec();
    ASSERT_TRUE(ImageLib::IsJPEG2000CodecLoaded());
    const std::vector<uint32_t> expected = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000};
    // The names without an extension show that both file types are among the candidates, and "PIC"
    // that case does not matter.
    for (const char* name : {"pic.j2k", "pic2.jp2", "PIC", "pic2"}) {
        auto image = ImageLib::ReadImage(name, false);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->mWidth, 3);
        EXPECT_EQ(LibPixels(*image), expected) << name;
    }
    EXPECT_EQ(ImageLib::ReadJPEG2000("junk.j2k"), nullptr);
    EXPECT_EQ(ImageLib::ReadJPEG2000("pic.gif"), nullptr);
    // The file is unchanged, so the null result below comes from the missing codec alone.
    ImageLib::UnloadJPEG2000Codec();
    EXPECT_EQ(ImageLib::ReadImage("pic.j2k", false), nullptr);
}

// --- Name resolution and alpha files -----------------------------------------

// Writes images/NAME as a picture of the given width (and height 1) in the
// format of its extension, so the width tells which file was read.
void WriteCandidate(const std::string& name, int width)
{
    // The last dot is taken, so a dot in a folder name such as v1.2 does no harm as long as the
    // file has an extension.
    std::string ext = name.substr(name.rfind('.'));
    std::vector<uint8_t> bytes;
    auto image = MakeImage(width, 1, [](int, int) { return 0xFF808080u; });
    plat::CreateDirectory("images");
    if (ext == ".png") {
        ASSERT_TRUE(ImageLib::WritePNG(name, image.get()));
    } else if (ext == ".jpg") {
        ASSERT_TRUE(ImageLib::WriteJPEG(name, image.get()));
    } else if (ext == ".gif") {
        GifLayout layout = Layout(width, 1, std::vector<uint8_t>(size_t(width), 1), kSixColors);
        WriteBytes(name, MakeGif(layout));
    } else if (ext == ".tga") {
        // A TGA header of 18 bytes: type 2 is uncompressed true colour, 24 is the bits per pixel
        // and 0x20 puts the first row at the top. Only the low byte of the width is written, so it
        // must stay below 256.
        std::vector<uint8_t> tga(18, 0);
        tga[2] = 2;
        tga[12] = uint8_t(width);
        tga[14] = 1;
        tga[16] = 24;
        tga[17] = 0x20;
        tga.resize(18 + size_t(width) * 3, 0x80);
        WriteBytes(name, tga);
    }
    // The file has just appeared, and the cache could still say that it does not exist.
    plat::ClearResolverCache();
}

TEST_F(ImageFileTest, CandidatesAreTriedInTheirOrder)
{
    // The width tells which file won. A TGA is taken first whatever extension was asked for, and a
    // JPEG even before the PNG that was named. A GIF comes after a PNG when no extension is given,
    // but a request for .gif does not fall back to a PNG. The dot in "v1.2" must not be read as
    // the start of an extension.
    struct Case {
        std::vector<std::string> present;
        const char* request;
        int width;  // 0: nothing read
    } cases[] = {
        {{"images/cat.png", "images/cat.tga"}, "images/cat", 1},
        {{"images/cat.jpg", "images/cat.png"}, "images/cat.png", 2},
        {{"images/cat.png"}, "images/cat.bmp", 0},
        {{"images/cat.png", "images/cat.tga"}, "images/cat.bmp", 1},
        {{"images/cat.jpg"}, "images/cat.jpeg", 2},
        {{"images/cat.png"}, "images/cat.gif", 0},
        {{"images/cat.png", "images/cat.gif"}, "images/cat.gif", 4},
        {{"images/cat.png", "images/cat.gif"}, "images/cat", 3},
        {{"images/cat.png"}, "IMAGES\\CAT.PNG", 3},
        {{"images/cat.png"}, "images/cat.PnG", 3},
        {{"images/cat.gif"}, "images/cat", 4},
        {{"images/cat.png"}, "images/dog", 0},
        {{"images/v1.2/cat.png"}, "images/v1.2/cat", 3},
    };
    const std::map<std::string, int> widths = {{".tga", 1}, {".jpg", 2}, {".png", 3}, {".gif", 4}};
    for (const Case& c : cases) {
        // Files from the case before would otherwise join the candidates.
        plat::RemoveTree("images");
        plat::ClearResolverCache();
        for (const std::string& name : c.present) {
            plat::CreateDirectory("images");
            plat::CreateDirectory("images/v1.2");
            WriteCandidate(name, widths.at(name.substr(name.rfind('.'))));
        }
        auto image = ImageLib::ReadImage(c.request, false);
        EXPECT_EQ(image ? image->mWidth : 0, c.width) << c.request;
    }
}

TEST_F(ImageFileTest, AlphaFilesAreMergedOrStandAlone)
{
    plat::CreateDirectory("images");
    auto color = MakeImage(2, 2, [](int x, int y) { return 0xFF000000u | uint32_t(x * 0x400000 + y * 0x40); });
    // The alpha picture is grey with levels 0, 0x30, 0x60 and 0x90, so each pixel gets a different
    // alpha.
    auto alpha = MakeImage(2, 2, [](int x, int y) { return 0xFF000000u | uint32_t(x * 0x30 + y * 0x60) * 0x010101u; });
    auto small = MakeImage(1, 1, [](int, int) { return 0xFF777777u; });
    std::vector<uint32_t> colorWords = LibPixels(*color);
    std::vector<uint32_t> alphaWords = LibPixels(*alpha);

    // The colour keeps its lower 24 bits and takes the low byte of the alpha picture as its alpha:
    // 0xFF400040 with level 0x90 becomes 0x90400040.
    std::vector<uint32_t> merged;
    for (size_t i = 0; i < 4; ++i)
        merged.push_back((colorWords[i] & 0xFFFFFF) | (alphaWords[i] & 0xFF) << 24);
    // With no colour picture the level becomes the alpha over the global alpha colour, white by
    // default: level 0x90 gives 0x90FFFFFF.
    std::vector<uint32_t> alone;
    for (size_t i = 0; i < 4; ++i)
        alone.push_back((alphaWords[i] & 0xFF) << 24 | 0xFFFFFF);

    ASSERT_TRUE(ImageLib::WritePNG("images/cat.png", color.get()));
    ASSERT_TRUE(ImageLib::WritePNG("images/_cat.png", alpha.get()));
    auto image = ImageLib::ReadImage("images/cat.png", true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(LibPixels(*image), merged);
    // Without the flag the alpha file is not looked at.
    EXPECT_EQ(LibPixels(*ImageLib::ReadImage("images/cat.png", false)), colorWords);

    // The alpha file follows the same rules: a TGA of that name serves too.
    plat::DeleteFile("images/_cat.png");
    WriteCandidate("images/_cat.tga", 2);
    image = ImageLib::ReadImage("images/cat.png", true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, 2);
    // An alpha picture of another size is ignored, so the result equals the one read without the
    // flag. The 1 x 1 picture below checks the same for a PNG.
    EXPECT_EQ(LibPixels(*image), LibPixels(*ImageLib::ReadImage("images/cat.png", false)));  // 2 x 1 against 2 x 2

    plat::DeleteFile("images/_cat.tga");
    ASSERT_TRUE(ImageLib::WritePNG("images/_cat.png", small.get()));
    plat::ClearResolverCache();
    EXPECT_EQ(LibPixels(*ImageLib::ReadImage("images/cat.png", true)), colorWords);

    // From here on only the alpha file exists, which selects the second form of the result.
    plat::DeleteFile("images/cat.png");
    ASSERT_TRUE(ImageLib::WritePNG("images/_cat.png", alpha.get()));
    plat::ClearResolverCache();
    EXPECT_EQ(LibPixels(*ImageLib::ReadImage("images/cat.png", true)), alone);
    // Read when the image is loaded, so the next read already uses it. TearDown sets it back.
    ImageLib::gAlphaImageColor = 0xFF123456;  // only the colour bits count
    std::vector<uint32_t> tinted;
    for (uint32_t a : alone)
        tinted.push_back((a & 0xFF000000) | 0x123456);
    EXPECT_EQ(LibPixels(*ImageLib::ReadImage("images/cat.png", true)), tinted);
    EXPECT_EQ(ImageLib::ReadImage("images/dog.png", true), nullptr);
}

TEST_F(ImageFileTest, ImagesAreReadFromTheArchive)
{
    auto image = MakeImage(3, 2, [](int x, int y) { return 0x80000000u | uint32_t(x * 50 + y); });
    ASSERT_TRUE(ImageLib::WritePNG("tmp.png", image.get()));
    GifLayout layout = Layout(2, 1, {1, 2}, kSixColors);
    std::vector<paktools::PakSource> files = {
        {"DATA\\IMAGES\\CAT.PNG", ReadBytes("tmp.png"), 0},
        {"DATA\\IMAGES\\_CAT.GIF", MakeGif(layout), 0},
    };
    // The loose file goes before the archive is opened, so the picture can come only from the
    // archive. The entries are stored in capitals with backslashes and are requested in small
    // letters with slashes.
    plat::DeleteFile("tmp.png");
    ASSERT_TRUE(paktools::WritePak("main.pak", files));
    plat::ClearResolverCache();
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    auto back = ImageLib::ReadImage("data/images/cat.png", false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(LibPixels(*back), LibPixels(*image));
    // A request for .gif does not fall back to CAT.PNG, so only _CAT.GIF is found and the alpha
    // stands alone. Its pixels are red and green, whose low byte is 0, hence white with alpha 0.
    auto alphaOnly = ImageLib::ReadImage("data/images/cat.gif", true);
    ASSERT_NE(alphaOnly, nullptr);
    EXPECT_EQ(LibPixels(*alphaOnly), (std::vector<uint32_t>{0x00FFFFFF, 0x00FFFFFF}));
}

} // namespace
