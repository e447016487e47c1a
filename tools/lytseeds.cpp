// lytseeds FOLDER: writes the seed inputs of the layout-file fuzz target
// into FOLDER/fuzz_lyt: a small whole layout that uses every kind of object,
// a settings item, inheriting resource and text entries, and the usual ways
// of being damaged.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/LytWriter.h"

namespace {

using lyttools::Layout;
using lyttools::Object;
using lyttools::Offsets;
using lyttools::PutU16;
using lyttools::PutU32;

bool gOk = true;

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "lytseeds: cannot write %s\n", path.c_str());
        gOk = false;
    }
}

Layout Sample()
{
    Layout layout;
    layout.items.push_back({"Trellis", Object("", 0, 0,
                                              {{"_intXResolution", "640"},
                                               {"_intYResolution", "480"},
                                               {"_strNameGame", "Cat Game"}},
                                              {Object("ignored", 3, 0)})});
    layout.items.push_back(
        {"MainMenu",
         Object("menu", 1, 0, {{"_intX", "0"}, {"_intWidth", "640"}},
                {Object("back", 3, 0, {{"_keyImg", "bg"}, {"_colorItemSpr", "255"}}),
                 Object("title", 4, 0, {{"_keyText", "title"}, {"_intAlign", "0"}}),
                 Object("btnPlay", 5, 0, {{"_keyImg", "btn"}, {"_keyText", "play"}},
                        {Object("glow", 3, 14), Object("unknown", 9, 0, {}, {Object("inner", 3, 0)})}),
                 Object("chk", 5, 1), Object("list", 6, 1), Object("edit", 6, 2), Object("box", 6, 0),
                 Object("settingsChild", 0, 0)})});
    layout.items.push_back({"dlgQuit", Object("dlg", 2, 0, {}, {Object("bar", 3, 1, {{"_floatDelta", "0.5"}})})});
    layout.items.push_back({"Odd", Object("odd", 12, 0)});
    layout.resources = {
        {{"key", "bg"}, {"path", "data\\menu\\bg.png"}, {"preload", "1"}},
        {{"key", "btn"}, {"path", "data\\menu\\btn.png"}, {"column", "0"}},
        {{"key", "btn2"}, {"row", "4"}, {"preload", "0"}},
    };
    layout.texts = {{{"key", "title"}, {"text", "Cat Game"}}, {{"key", "play"}, {"note", "inherits"}}};
    return layout;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lytseeds FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/fuzz_lyt";
    plat::CreateDirectory(argv[1]);
    plat::CreateDirectory(folder);

    std::vector<uint8_t> sample;
    Offsets where;
    std::string error;
    if (!lyttools::WriteLyt(Sample(), sample, &error, &where)) {
        std::fprintf(stderr, "lytseeds: %s\n", error.c_str());
        return 1;
    }
    Write(folder + "/sample.lyt", sample);

    Write(folder + "/short_header.lyt", std::vector<uint8_t>(sample.begin(), sample.begin() + 20));

    std::vector<uint8_t> bytes = sample;
    PutU32(bytes, 16, 0x08000000);  // directory count far beyond the file
    Write(folder + "/directory_beyond_end.lyt", bytes);

    bytes = sample;
    PutU32(bytes, 24, static_cast<uint32_t>(sample.size()));  // resource section size
    Write(folder + "/section_beyond_end.lyt", bytes);

    bytes = sample;
    PutU32(bytes, where.directory + 32 + 28, static_cast<uint32_t>(sample.size()));  // MainMenu's size
    Write(folder + "/item_beyond_end.lyt", bytes);

    bytes = sample;
    PutU16(bytes, where.records[1][0] + 34, 40);  // the menu claims more children than it holds
    Write(folder + "/child_overruns_item.lyt", bytes);

    bytes = sample;
    PutU16(bytes, where.records[1][1] + 36, 2048);  // the first key of "back" grows past the limit
    Write(folder + "/oversize_key.lyt", bytes);

    bytes = sample;
    PutU16(bytes, where.resources + 32, 200);  // entries with more properties than the section holds
    Write(folder + "/entries_overrun_section.lyt", bytes);

    return gOk ? 0 : 1;
}
