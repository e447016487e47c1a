/*
 * Makes synthetic pictures in memory and turns one of them into a complete bitmap font on disk.
 * The font writer stamps the same soft block into a row of cells, saves the strip as a PNG, then
 * writes a descriptor whose lists follow the same glyph order. Its paths are relative, so the
 * working folder must be set first.
 */
#pragma once
// Pictures and a bitmap font the game-screen and map benchmarks write for
// their worlds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/imagefiles/ImageLib.h"
#include "tools/IniWriter.h"

namespace benchpictures {

// A picture with soft edges: opaque in its middle, its alpha falling off
// toward the border, so every copy blends.
inline std::vector<uint32_t> SoftPicture(int w, int h, uint32_t rgb)
{
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance to the nearest border sets the alpha: 40 at the border, then 110, 180 and
            // 250, and 255 from the fifth pixel in. The colour is not multiplied by it.
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const uint32_t a = static_cast<uint32_t>(std::min(255, 40 + edge * 70));
            p[static_cast<size_t>(y) * w + x] = a << 24 | (rgb & 0xFFFFFF);
        }
    }
    return p;
}

// A bitmap font of soft blocks, one per glyph, as "fonts/<name>.png" and its
// descriptor "fonts/<name>.txt" in the working folder.
inline void WriteBlockFont(const std::string& name)
{
    constexpr const char* kGlyphs = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:-/x!";
    constexpr int kGlyphW = 14;
    constexpr int kGlyphH = 18;
    // A benchmark without its font would measure the wrong thing, so a failure ends the program.
    auto check = [](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "benchmark font: %s\n", what);
            std::abort();
        }
    };
    const int count = static_cast<int>(std::string(kGlyphs).size());
    ImageLib::Image picture;
    check(picture.Create(count * kGlyphW, kGlyphH), "font picture");
    // The block is two pixels smaller than its cell both ways and is placed one pixel in, which
    // leaves a transparent border between neighbours.
    const std::vector<uint32_t> glyph = SoftPicture(kGlyphW - 2, kGlyphH - 2, 0xF0E0A0);
    // The blocks don't cover the whole strip, so it is cleared first; the space and the borders
    // rely on it.
    for (int i = 0; i < count * kGlyphW * kGlyphH; ++i)
        picture.GetBits()[i] = 0;
    for (int c = 1; c < count; ++c) {  // the space stays empty
        for (int y = 0; y < kGlyphH - 2; ++y)
            for (int x = 0; x < kGlyphW - 2; ++x)
                picture.GetBits()[(y + 1) * count * kGlyphW + c * kGlyphW + x + 1] =
                    glyph[static_cast<size_t>(y) * (kGlyphW - 2) + x];
    }
    std::filesystem::create_directories("fonts");
    check(ImageLib::WritePNG("fonts/" + name + ".png", &picture), "font png");

    std::string chars;
    std::string rects;
    std::string widths;
    // The three lists must stay parallel, as entries are matched by position. Glyph 2, 'B', adds
    // 'B', the rectangle (28, 0, 14, 18) and the width 13.
    for (int c = 0; c < count; ++c) {
        const std::string sep = c == 0 ? "" : ", ";
        chars += sep + "'" + kGlyphs[c] + "'";
        rects += sep + "(" + std::to_string(c * kGlyphW) + ", 0, " + std::to_string(kGlyphW) + ", " +
                 std::to_string(kGlyphH) + ")";
        widths += sep + std::to_string(kGlyphW - 1);
    }
    // Lower-case letters are mapped to the capitals' blocks. 'x' is left out of the map because it
    // has a glyph of its own.
    const std::string desc = "SetDefaultPointSize 12;\n"
                             "SetCharMap ('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', "
                             "'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'y', 'z') "
                             "('A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', "
                             "'R', 'S', 'T', 'U', 'V', 'W', 'Y', 'Z');\n"
                             "CreateLayer main;\n"
                             "LayerSetImage main '" + name + ".png';\n"
                             "LayerSetImageMap main (" + chars + ") (" + rects + ");\n"
                             "LayerSetCharWidths main (" + chars + ") (" + widths + ");\n"
                             "LayerSetAscent main 14;\n"
                             "LayerSetSpacing main 1;\n";
    check(fixtures::WriteGameFile("fonts/" + name + ".txt", std::vector<uint8_t>(desc.begin(), desc.end())), "font desc");
}

} // namespace benchpictures
