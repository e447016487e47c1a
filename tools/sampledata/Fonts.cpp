// The game's eight fonts as image fonts: each glyph of printable ASCII and
// of the Windows-1252 letters from 192 to 255 (the accented letters a
// player's name may hold) is rendered from the system's DejaVu face (found
// through fontconfig) with FreeType, given its fill gradient and outline,
// and packed into one picture per font, each glyph in a cell of the font's
// full height; the descriptor maps every character to its glyph. The
// descriptor is written in Windows-1252, the game's own character set, one
// byte per character.
#include "Fonts.h"

#include "Paint.h"
#include "SampleTree.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sampledata {
namespace {

struct FontStyle {
    const char* id;        // the resource name
    const char* file;      // below "data/fonts/", without extension
    bool bold;
    int pixelSize;
    Rgba top;              // fill at the glyphs' top ...
    Rgba bottom;           // ... and at their base line
    Rgba outline;
    int outlineWidth;      // pixels; 0 for none
    int pixelWidth = 0;    // the glyphs' width in pixels when narrower than high; 0: as high
};

// The sizes and colours the screens draw them at; the colours are baked in,
// so the game draws them with white.
const FontStyle kStyles[] = {
    {"FONT_GENERAL", "general", true, 18, RgbaOf(0xFFFFFF), RgbaOf(0xD8E4FF), RgbaOf(0x1A2440), 2},
    {"FONT_STAGE", "stage", true, 34, RgbaOf(0xFFF27A), RgbaOf(0xFF9A1F), RgbaOf(0x4A1E05), 3},
    {"FONT_STAGE_NAME", "stage_name", true, 26, RgbaOf(0xFFFFFF), RgbaOf(0xBFE8FF), RgbaOf(0x123055), 2},
    {"FONT_STAT_DARK", "stat_dark", true, 18, RgbaOf(0x4A2C12), RgbaOf(0x2E1A08), RgbaOf(0x000000, 0), 0},
    // Also the map's tooltips, drawn over the map's sand, grass and flags
    // (a wide, dark outline) into a box 120 pixels wide over the point:
    // narrow, so that "World 2 Level 2 " takes one line and the two lines of
    // a tooltip stay above the badge, where the pointer is.
    {"FONT_STAT_LIGHT", "stat_light", true, 18, RgbaOf(0xFFFFFF), RgbaOf(0xFFE9B0), RgbaOf(0x100804), 3, 10},
    {"FONT_MESSAGE", "message", false, 18, RgbaOf(0xFFFFFF), RgbaOf(0xF0F0F0), RgbaOf(0x202020), 1},
    {"FONT_TUTORIAL", "tutorial", false, 15, RgbaOf(0x23303F), RgbaOf(0x101820), RgbaOf(0x000000, 0), 0},
    {"FONT_STORY", "story", false, 20, RgbaOf(0xFFFFFF), RgbaOf(0xE8E0D0), RgbaOf(0x101010), 1},
};

// The game's characters, Windows-1252 bytes: printable ASCII and the
// letters a name may be typed with. From 160 up Windows-1252 is Unicode's
// Latin-1, so each byte is also the code point FreeType is asked for.
std::vector<int> FontCharacters()
{
    std::vector<int> codes;
    for (int code = 32; code <= 126; ++code)
        codes.push_back(code);
    for (int code = 192; code <= 255; ++code)
        codes.push_back(code);
    return codes;
}

constexpr int kSheetWidth = 512;

std::string FindFace(bool bold)
{
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (path.find("DejaVu") == std::string::npos) {
        std::fprintf(stderr, "sampledata: the DejaVu face was not found (fonts-dejavu-core)\n");
        std::exit(1);
    }
    return path;
}

struct Glyph {
    int code = 0;
    Canvas picture;
    int left = 0;     // the picture's left edge from the pen
    int top = 0;      // the picture's top above the base line
    int advance = 0;
};

std::string CharLiteral(int code)
{
    // The descriptor language doubles a quote inside its own quotes, so the
    // apostrophe goes in double quotes; a backslash escapes itself.
    if (code == '\'')
        return "\"'\"";
    if (code == '\\')
        return "'\\\\'";
    return std::string("'") + char(code) + "'";  // the Windows-1252 byte itself
}

} // namespace

FontFiles RenderFont(SampleTree& tree, const FontFaceFiles& faces, const std::string& file, bool bold, int pixelSize,
                     Rgba top, Rgba bottom, Rgba outline, int outlineWidth, int pixelWidth)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const std::string& facePath = bold ? faces.bold : faces.regular;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, facePath.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "sampledata: cannot open %s\n", facePath.c_str());
        std::exit(1);
    }
    FT_Set_Pixel_Sizes(face, FT_UInt(pixelWidth), FT_UInt(pixelSize));
    int ascent = int(std::lround(face->size->metrics.ascender / 64.0));
    int descent = int(std::lround(-face->size->metrics.descender / 64.0));
    int pad = outlineWidth + 1;

    std::vector<Glyph> glyphs;
    for (int code : FontCharacters()) {
        if (FT_Get_Char_Index(face, FT_ULong(code)) == 0 || FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0) {
            // A glyph the face lacks would be drawn as its empty box.
            std::fprintf(stderr, "sampledata: %s has no glyph for character %d\n", facePath.c_str(), code);
            std::exit(1);
        }
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph glyph;
        glyph.code = code;
        glyph.advance = int(std::lround(slot->advance.x / 64.0)) + (outlineWidth > 1 ? 1 : 0);
        int w = int(bitmap.width) + 2 * pad;
        int h = int(bitmap.rows) + 2 * pad;
        glyph.left = slot->bitmap_left - pad;
        glyph.top = slot->bitmap_top + pad;
        std::vector<float> coverage(size_t(w) * size_t(h), 0.0f);
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                coverage[size_t(int(y) + pad) * size_t(w) + size_t(int(x) + pad)] =
                    bitmap.buffer[size_t(y) * size_t(std::abs(bitmap.pitch)) + x] / 255.0f;
        glyph.picture = Canvas(w, h);
        if (outlineWidth > 0) {
            // The outline: the glyph's coverage grown by a disc of the
            // outline's radius.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    float best = 0.0f;
                    for (int dy = -outlineWidth; dy <= outlineWidth; ++dy)
                        for (int dx = -outlineWidth; dx <= outlineWidth; ++dx) {
                            int sx = x + dx;
                            int sy = y + dy;
                            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                                continue;
                            float distance = std::sqrt(float(dx * dx + dy * dy));
                            float weight = std::clamp(outlineWidth + 0.5f - distance, 0.0f, 1.0f);
                            best = std::max(best, coverage[size_t(sy) * size_t(w) + size_t(sx)] * weight);
                        }
                    glyph.picture.Blend(x, y, outline, best);
                }
        }
        // The fill's gradient runs from the ascent to the base line.
        for (int y = 0; y < h; ++y) {
            float above = float(glyph.top - y);  // height above the base line
            Rgba fill = Mix(bottom, top, std::clamp(above / float(std::max(ascent, 1)), 0.0f, 1.0f));
            for (int x = 0; x < w; ++x)
                glyph.picture.Blend(x, y, fill, coverage[size_t(y) * size_t(w) + size_t(x)]);
        }
        glyphs.push_back(std::move(glyph));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Every glyph is cut from one cell, as tall as the font's highest glyph
    // above the base line and its deepest below it, with the base line on
    // the same row of every cell: the animated letters place a glyph by its
    // rectangle alone, with no vertical offset of its own, and must still
    // stand on one line. The accents of the capitals make the cells taller
    // than ASCII alone would.
    int cellTop = 0, cellBelow = 0;
    for (const Glyph& glyph : glyphs) {
        cellTop = std::max(cellTop, glyph.top);
        cellBelow = std::max(cellBelow, glyph.picture.Height() - glyph.top);
    }
    const int cellHeight = cellTop + cellBelow;

    // Rows of cells, left to right.
    std::vector<std::pair<int, int>> places;
    int x = 0, y = 0;
    for (const Glyph& glyph : glyphs) {
        if (x + glyph.picture.Width() > kSheetWidth) {
            x = 0;
            y += cellHeight + 1;
        }
        places.emplace_back(x, y);
        x += glyph.picture.Width() + 1;
    }
    Canvas sheet(kSheetWidth, y + cellHeight);
    for (size_t i = 0; i < glyphs.size(); ++i)
        sheet.Copy(glyphs[i].picture, places[i].first, places[i].second + cellTop - glyphs[i].top);

    std::string chars, rects, widths, offsets;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& glyph = glyphs[i];
        std::string sep = i == 0 ? "" : ", ";
        chars += sep + CharLiteral(glyph.code);
        rects += sep + "(" + std::to_string(places[i].first) + ", " + std::to_string(places[i].second) + ", " +
                 std::to_string(glyph.picture.Width()) + ", " + std::to_string(cellHeight) + ")";
        widths += sep + std::to_string(glyph.advance);
        offsets += sep + "(" + std::to_string(glyph.left) + ", " + std::to_string(ascent - cellTop) + ")";
    }
    std::string picture = file + ".png";
    std::string desc;
    desc += "# Rendered by the sample data generator from DejaVu Sans" + std::string(bold ? " Bold" : "") + " at " +
            std::to_string(pixelSize) + " pixels" +
            (pixelWidth != 0 ? ", " + std::to_string(pixelWidth) + " wide" : std::string()) + ".\n";
    desc += "CreateLayer Main;\n";
    desc += "LayerSetImage Main '" + picture + "';\n";
    desc += "LayerSetAscent Main " + std::to_string(ascent) + ";\n";
    desc += "LayerSetHeight Main " + std::to_string(ascent + descent) + ";\n";
    desc += "LayerSetImageMap Main (" + chars + ")\n    (" + rects + ");\n";
    desc += "LayerSetCharWidths Main (" + chars + ")\n    (" + widths + ");\n";
    desc += "LayerSetCharOffsets Main (" + chars + ")\n    (" + offsets + ");\n";

    FontFiles out;
    out.descriptor = "data/fonts/" + file + ".txt";
    out.picture = "data/fonts/" + picture;
    tree.Add(out.picture, sheet.Png());
    tree.AddText(out.descriptor, desc);
    return out;
}

FontFaceFiles FindFaces()
{
    FontFaceFiles faces{FindFace(false), FindFace(true)};
    // Releases fontconfig's caches, so leak checkers see a clean exit.
    FcFini();
    return faces;
}

std::vector<std::pair<std::string, std::string>> FontResources()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const FontStyle& style : kStyles)
        out.emplace_back(style.id, std::string("data/fonts/") + style.file + ".txt");
    return out;
}

void AddFonts(SampleTree& tree)
{
    FontFaceFiles faces = FindFaces();
    for (const FontStyle& style : kStyles)
        RenderFont(tree, faces, style.file, style.bold, style.pixelSize, style.top, style.bottom, style.outline,
                   style.outlineWidth, style.pixelWidth);
}

} // namespace sampledata
