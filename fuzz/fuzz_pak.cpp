// An archive is outside data: a damaged or hostile "main.pak" must be
// refused, or mounted with every entry inside the file. Whatever mounts,
// each entry is read whole, sought and read by lines and characters, and
// must deliver exactly its size without leaving the mapping.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzTempFile.h"
#include "media/archive/PakInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input taken as a path: normalising never lengthens a path.
    std::string_view text(reinterpret_cast<const char*>(data), data ? std::min<size_t>(size, 512) : 0);
    if (NormalizePakPath(text).size() > text.size())
        std::abort();

    std::string path = fuzzutil::WriteInput("fuzz.pak", data, size);
    PakInterface layer;
    if (!layer.AddArchive(path))
        return 0;

    int visited = 0;
    for (const auto& [key, entry] : layer.GetIndex()) {
        if (++visited > 256)
            break;
        PakFileHandle handle;
        handle.mEntry = const_cast<PakEntry*>(&entry);
        uint8_t buffer[300];
        int64_t total = 0;
        size_t got;
        while ((got = layer.Read(buffer, 1, sizeof buffer, &handle)) > 0)
            total += int64_t(got);
        if (total != entry.mSize || !layer.AtEnd(&handle) || layer.Tell(&handle) != entry.mSize)
            std::abort();
        layer.Seek(&handle, -3, SEEK_END);
        layer.GetChar(&handle);
        layer.UngetChar('x', &handle);
        layer.Seek(&handle, 0, SEEK_SET);
        char line[17];
        while (layer.GetLine(line, sizeof line, &handle)) {
        }
        if (layer.Tell(&handle) != entry.mSize)
            std::abort();
    }

    // The search walks the same index.
    PakFindFileData found;
    PakFindHandle search = layer.FindFirst("*", &found);
    for (int i = 0; search != kPakInvalidFind && i < 256 && layer.FindNext(search, &found); ++i) {
    }
    if (search != kPakInvalidFind)
        layer.FindClose(search);
    return 0;
}
