#pragma once
// Builds ".pak" archives in the layout the archive layer mounts (see
// media/archive/PakInterface.h). Used by the pakwriter program and by tests that
// need archives as fixtures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paktools {

struct PakSource {
    std::string name;              // stored as given: "DATA\\IMAGES\\CAT.PNG"
    std::vector<uint8_t> data;
    uint64_t fileTime = 0;         // FILETIME: 100 ns steps since 1601
};

// The whole archive, scrambled, entries in the order given. False (out
// emptied) when a name is longer than 255 bytes or the archive would be
// larger than a 32-bit signed size.
bool BuildPak(const std::vector<PakSource>& files, std::vector<uint8_t>& out);

// BuildPak written to a temporary file and renamed over path.
bool WritePak(std::string_view path, const std::vector<PakSource>& files);

// Every regular file under folder, named by its path below it with '\'
// separators, in name order; false when the folder cannot be listed or a
// file cannot be read.
bool CollectFolder(std::string_view folder, std::vector<PakSource>& out);

// Scrambles or unscrambles bytes in place (the operation is its own inverse).
void Scramble(std::vector<uint8_t>& bytes);

} // namespace paktools
