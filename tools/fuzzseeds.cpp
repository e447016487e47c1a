// fuzzseeds FOLDER: writes the seed inputs of the file-reader fuzz targets
// (FOLDER/fuzz_pak, fuzz_tga, fuzz_gif, fuzz_imagefile, fuzz_xml, fuzz_j2k,
// fuzz_alphaimage), each a small valid file or a typical way of being broken.
#include <cstdio>
#include <string>
#include <vector>

#include "media/imagefiles/ImageLib.h"
#include "platform/files/Files.h"
#include "tools/ImageFixtures.h"
#include "tools/J2KWriter.h"
#include "tools/PakWriter.h"

namespace {

// Turns false on a failure and is never set back, so the remaining seeds are still tried and main
// returns 1 at the end.
bool gOk = true;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "fuzzseeds: cannot write %s\n", path.c_str());
        gOk = false;
    }
}

// Works on its own copy and never lengthens it. A size that wrapped below zero, such as png.size()
// - 20 for an empty file, is huge and so leaves the bytes whole.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

void PakSeeds(const std::string& dir)
{
    std::vector<uint8_t> pak;
    paktools::BuildPak({{"DATA\\DATA.XML", Bytes("<a>\r\n<b x=\"1\"/>\r\n</a>\r\n"), 0x01D2000012345678ull},
                        {"DATA\\IMAGES\\CAT.PNG", Bytes("not really a png"), 1},
                        {"readme.txt", Bytes("hello"), 2}},
                       pak);
    Write(dir + "/three.pak", pak);
    // Leaves the entry table complete but only the "h" of the last file's "hello".
    Write(dir + "/cut.pak", Cut(pak, pak.size() - 4));
    std::vector<uint8_t> empty;
    paktools::BuildPak({}, empty);
    Write(dir + "/empty.pak", empty);
    // The header takes 8 bytes and the first entry 1 + 1 + 13 + 12 = 27, ending at 35. Keeping 38
    // leaves the second entry's flag, name length and first letter, with no end record.
    std::vector<uint8_t> noEnd = Cut(pak, 8 + 16 + 14);
    Write(dir + "/noend.pak", noEnd);
}

void TgaSeeds(const std::string& dir)
{
    using fixtures::TgaLayout;
    std::vector<uint8_t> map(768);
    for (int i = 0; i < 768; ++i)
        map[size_t(i)] = uint8_t(i * 7);
    std::vector<uint8_t> rgb;
    // Enough for 4 x 3 pixels at 4 bytes each, 48 in all. The shallower pictures cut it to 36, 24
    // or 12 bytes, for 3, 2 or 1 a pixel.
    for (int i = 0; i < 4 * 3 * 4; ++i)
        rgb.push_back(uint8_t(i * 11));
    Write(dir + "/24bottom.tga", fixtures::MakeTga({2, 24, 4, 3, 0x00, "", {}, Cut(rgb, 36)}));
    Write(dir + "/32top.tga", fixtures::MakeTga({2, 32, 4, 3, 0x28, "id", {}, rgb}));
    Write(dir + "/8grey.tga", fixtures::MakeTga({3, 8, 4, 3, 0x20, "", {}, Cut(rgb, 12)}));
    Write(dir + "/8mapped.tga", fixtures::MakeTga({1, 8, 4, 3, 0x00, "", map, Cut(rgb, 12)}));
    Write(dir + "/16.tga", fixtures::MakeTga({2, 16, 4, 3, 0x20, "", {}, Cut(rgb, 24)}));
    // 40 bytes hold the 18-byte TGA header and 22 of the 36 pixel bytes, so the data stops inside
    // the eighth pixel.
    Write(dir + "/cut.tga", Cut(fixtures::MakeTga({2, 24, 4, 3, 0x20, "", {}, Cut(rgb, 36)}), 40));
}

void GifSeeds(const std::string& dir)
{
    fixtures::GifLayout layout;
    layout.width = 5;
    layout.height = 4;
    layout.globalTable = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x123456, 0x654321};
    // One index for each of the 5 x 4 pixels; the remainder by 8 keeps them inside the
    // eight-colour table.
    for (int i = 0; i < 20; ++i)
        layout.indices.push_back(uint8_t(i * i % 8));
    Write(dir + "/plain.gif", fixtures::MakeGif(layout));
    layout.interlaced = true;
    layout.transparent = 5;
    layout.localTable = layout.globalTable;
    Write(dir + "/interlaced.gif", fixtures::MakeGif(layout));
    fixtures::GifLayout full;
    full.width = 64;
    full.height = 64;
    full.minCodeSize = 8;
    for (uint32_t i = 0; i < 256; ++i)
        full.globalTable.push_back(i * 0x010101u);
    // A fixed starting value gives the same file on every run. Noise has few repeats, so the LZW
    // dictionary gains nearly one code per pixel over these 4096 pixels.
    uint32_t seed = 99;
    for (int i = 0; i < 64 * 64; ++i) {
        seed = seed * 1103515245u + 12345u;
        full.indices.push_back(uint8_t(seed >> 16));
    }
    full.codesWhileFull = 3;
    Write(dir + "/fulltable.gif", fixtures::MakeGif(full));
    fixtures::BitWriter bits;
    // Hand-made LZW codes instead of encoded pixels. With a minimum code size of 3, code 8 clears
    // the table, and 1 and 2 are plain colours. layout still has the interlaced settings from
    // above.
    for (int code : {8, 1, 2, 30, 1})
        bits.Put(code, 4);
    std::vector<uint8_t> broken = bits.Finish();
    Write(dir + "/badcodes.gif", fixtures::MakeGif(layout, &broken));
}

void ImageSeeds(const std::string& dir)
{
    ImageLib::Image image;
    image.Create(9, 7);
    // The colour part peaks at 62 * 0x030507 = 0xBB37B2, so it never carries into the top byte and
    // alpha stays 0x80 in all 63 pixels.
    for (int i = 0; i < 63; ++i)
        image.GetBits()[i] = 0x80000000u | uint32_t(i) * 0x030507u;
    if (!ImageLib::WritePNG(dir + "/rgba.png", &image) || !ImageLib::WriteJPEG(dir + "/rgb.jpg", &image))
        gOk = false;
    // The image writers put their files straight into the seed folder, where they serve as seeds
    // themselves; the bytes are read back only to make the cut versions.
    std::vector<uint8_t> jpg;
    plat::ReadWholeFile(dir + "/rgb.jpg", jpg);
    Write(dir + "/cut.jpg", Cut(jpg, jpg.size() * 2 / 3));
    std::vector<uint8_t> png;
    plat::ReadWholeFile(dir + "/rgba.png", png);
    // A PNG ends with a 12-byte IEND chunk, so losing 20 bytes also damages the chunk before it.
    Write(dir + "/cut.png", Cut(png, png.size() - 20));
}

void XmlSeeds(const std::string& dir)
{
    Write(dir + "/manifest.xml",
          Bytes("<?xml version=\"1.0\"?>\r\n<ResourceManifest>\r\n  <Resources id=\"Init\">\r\n"
                "    <SetDefaults path=\"images\" idprefix=\"IMAGE_\"/>\r\n"
                "    <Image path=\"cat\" alphacolor=\"FFFFFF\" />\r\n    <!-- a comment -->\r\n"
                "    <Font id='F' path=\"fonts/a.txt\">x &amp; y</Font>\r\n  </Resources>\r\n</ResourceManifest>\r\n"));
    // A byte order mark, then a two-byte character in the attribute and a three-byte one in the
    // text.
    Write(dir + "/utf8.xml", Bytes("\xEF\xBB\xBF<a v=\"\xC3\xA9\">\xE2\x82\xAC</a>"));
    std::u16string wide = u"\uFEFF<a>\r\n<b c=\"\u00E9\"/>\r\n</a>";
    std::vector<uint8_t> utf16;
    // Low byte first, so the leading U+FEFF becomes FF FE, the mark of little-endian UTF-16.
    for (char16_t c : wide) {
        utf16.push_back(uint8_t(c));
        utf16.push_back(uint8_t(c >> 8));
    }
    Write(dir + "/utf16.xml", utf16);
    Write(dir + "/mismatch.xml", Bytes("<a>\n<b></a>"));
    Write(dir + "/open.xml", Bytes("<a x=\"1"));
}

std::vector<uint32_t> Pixels(int width, int height)
{
    std::vector<uint32_t> pixels;
    // The mask keeps the top byte zero once the product outgrows 24 bits: pixel 24 gives
    // 0x1093998, stored as 0x093998.
    for (int i = 0; i < width * height; ++i)
        pixels.push_back(uint32_t(i) * 0x0B0D11u & 0x00FFFFFFu);
    return pixels;
}

void J2KSeeds(const std::string& dir)
{
    std::vector<uint32_t> pixels = Pixels(6, 5);
    std::vector<uint8_t> raw;
    std::vector<uint8_t> boxed;
    // Both forms are encoded before either is written, so a missing encoder leaves this folder
    // without seeds and makes the program return 1.
    if (!fixtures::EncodeJ2K(pixels.data(), 6, 5, false, raw) ||
        !fixtures::EncodeJ2K(pixels.data(), 6, 5, true, boxed)) {
        std::fprintf(stderr, "fuzzseeds: no JPEG 2000 encoder\n");
        gOk = false;
        return;
    }
    Write(dir + "/rgb.j2k", raw);
    Write(dir + "/rgb.jp2", boxed);
    Write(dir + "/cut.j2k", Cut(raw, raw.size() / 2));
    Write(dir + "/cut.jp2", Cut(boxed, 60));
}

// The fuzz_alphaimage input: a byte that picks the companion's format
// (0 png, 1 jpg, 2 gif, 3 tga, 4 j2k, 5 jp2), whether the 9 x 7 colour
// picture is there (8) and whether it is asked for with the extension (16),
// then the companion file.
void AlphaSeeds(const std::string& dir)
{
    // Puts the choice byte in front of the file: "jpg_named" starts with 1 | 8 | 16 = 25.
    auto seed = [&](const std::string& name, uint8_t choice, const std::vector<uint8_t>& file) {
        std::vector<uint8_t> bytes{choice};
        bytes.insert(bytes.end(), file.begin(), file.end());
        Write(dir + "/" + name, bytes);
    };
    ImageLib::Image grey;
    grey.Create(9, 7);
    // Opaque greys: i * 4 reaches at most 248, so the multiplication copies it into the three
    // colour bytes without a carry.
    for (int i = 0; i < 63; ++i)
        grey.GetBits()[i] = 0xFF000000u | uint32_t(i * 4) * 0x010101u;
    std::vector<uint8_t> png;
    std::vector<uint8_t> jpg;
    if (!ImageLib::WritePNG(dir + "/grey.png", &grey) || !ImageLib::WriteJPEG(dir + "/grey.jpg", &grey) ||
        !plat::ReadWholeFile(dir + "/grey.png", png) || !plat::ReadWholeFile(dir + "/grey.jpg", jpg)) {
        gOk = false;
        return;
    }
    // These were only a way to get the encoded bytes. Left in the folder, they would be taken as
    // seeds whose first byte is not a choice byte.
    plat::DeleteFile(dir + "/grey.png");
    plat::DeleteFile(dir + "/grey.jpg");
    seed("png_same_size", 0 | 8, png);
    seed("png_alone", 0, png);
    seed("jpg_named", 1 | 8 | 16, jpg);
    seed("png_cut", 0 | 8, Cut(png, png.size() - 20));

    // 4 x 3 against the 9 x 7 colour picture, so the two sizes differ.
    fixtures::GifLayout gif;
    gif.width = 4;
    gif.height = 3;
    gif.globalTable = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    for (int i = 0; i < 12; ++i)
        gif.indices.push_back(uint8_t(i % 4));
    seed("gif_other_size", 2 | 8, fixtures::MakeGif(gif));
    fixtures::TgaLayout tga;
    tga.imageType = 3;
    tga.depth = 8;
    tga.width = 9;
    tga.height = 7;
    tga.descriptor = 0x20;
    for (int i = 0; i < 63; ++i)
        tga.pixels.push_back(uint8_t(i * 4));
    seed("tga_grey", 3 | 8, fixtures::MakeTga(tga));
    std::vector<uint32_t> pixels = Pixels(9, 7);
    std::vector<uint8_t> j2k;
    // Skipped without a message, as J2KSeeds runs earlier and reports a missing encoder.
    if (fixtures::EncodeJ2K(pixels.data(), 9, 7, true, j2k))
        seed("jp2_named", 5 | 8 | 16, j2k);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds FOLDER\n");
        return 2;
    }
    std::string root = argv[1];
    // The folders must exist before the seeds are written. Results are not checked here; a folder
    // that is really missing shows up as failed writes.
    for (const char* name : {"fuzz_pak", "fuzz_tga", "fuzz_gif", "fuzz_imagefile", "fuzz_xml", "fuzz_j2k",
                             "fuzz_alphaimage"})
        plat::CreateDirectory(root + "/" + name);
    PakSeeds(root + "/fuzz_pak");
    TgaSeeds(root + "/fuzz_tga");
    GifSeeds(root + "/fuzz_gif");
    ImageSeeds(root + "/fuzz_imagefile");
    XmlSeeds(root + "/fuzz_xml");
    J2KSeeds(root + "/fuzz_j2k");
    AlphaSeeds(root + "/fuzz_alphaimage");
    return gOk ? 0 : 1;
}
