// lytwriter DESCRIPTION OUT.lyt: writes a layout file from its text
// description (the form is described in tools/LytWriter.h).
// lytwriter --dump FILE.lyt: prints a layout file in that same text form,
// which written again gives the same layout.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/LytWriter.h"

namespace {

// Both directions go through a Layout held in memory: Write parses text into it and encodes it,
// Dump decodes a file into it and formats it as text. main chooses by the first argument. Each
// step that fails prints its reason and returns 1 before any output is produced, while a wrong
// command line returns 2.
int Usage()
{
    std::fprintf(stderr, "usage: lytwriter DESCRIPTION OUT.lyt\n       lytwriter --dump FILE.lyt\n");
    return 2;
}

int Dump(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes)) {
        std::fprintf(stderr, "lytwriter: cannot read %s\n", path);
        return 1;
    }
    lyttools::Layout layout;
    std::string error;
    if (!lyttools::ReadLyt(bytes.data(), bytes.size(), layout, &error)) {
        std::fprintf(stderr, "lytwriter: %s: %s\n", path, error.c_str());
        return 1;
    }
    const std::string text = lyttools::FormatLytText(layout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int Write(const char* descriptionPath, const char* outPath)
{
    std::vector<uint8_t> text;
    if (!plat::ReadWholeFile(descriptionPath, text)) {
        std::fprintf(stderr, "lytwriter: cannot read %s\n", descriptionPath);
        return 1;
    }
    lyttools::Layout layout;
    std::string error;
    // The view covers the file's bytes without copying them and carries its own length, so no
    // terminating zero is needed; text must stay alive and unchanged while it is parsed.
    if (!lyttools::ParseLytText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), layout,
                                &error)) {
        std::fprintf(stderr, "lytwriter: %s: %s\n", descriptionPath, error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (!lyttools::WriteLyt(layout, bytes, &error)) {
        std::fprintf(stderr, "lytwriter: %s: %s\n", descriptionPath, error.c_str());
        return 1;
    }
    // Reached only once the whole layout is encoded, so a description that fails to parse or
    // encode leaves an existing output file untouched.
    if (!plat::WriteFileAtomic(outPath, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "lytwriter: cannot write %s\n", outPath);
        return 1;
    }
    std::printf("%s: %zu items, %zu resources, %zu texts, %zu bytes\n", outPath, layout.items.size(),
                layout.resources.size(), layout.texts.size(), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    if (std::strcmp(argv[1], "--dump") == 0)
        return Dump(argv[2]);
    // A mistyped option gets the usage text instead of being opened as a description. This test
    // must follow the one for --dump, which also starts with a dash; a description with such a
    // name can be given as ./-name.
    if (argv[1][0] == '-')
        return Usage();
    return Write(argv[1], argv[2]);
}
