#include "core/files/Folders.h"

#include <climits>
#include <vector>

#include "base/Paths.h"
#include "base/SystemVersion.h"
#include "platform/files/Files.h"

namespace Zest {

namespace {

bool IsFolderSeparator(char c) { return c == '\\' || c == '/'; }

// A path the system cannot take (PATH_MAX counts the terminating zero) is
// refused before any call is made.
bool SystemCanTake(std::string_view path) {
    return plat::ResolvePath(path).size() < static_cast<size_t>(PATH_MAX);
}

} // namespace

void MakeDirectories(std::string_view path) {
    if (!SystemCanTake(path)) return;
    // Folders that exist already fail to be created; that is expected.
    for (size_t i = 1; i < path.size(); ++i) {
        if (IsFolderSeparator(path[i])) plat::CreateDirectory(path.substr(0, i));
    }
    if (!path.empty()) plat::CreateDirectory(path);
}

bool DeleteDirectoryTree(std::string_view folder) {
    if (folder.size() < 2 || !SystemCanTake(folder)) return false;
    std::string pattern(folder);
    if (!IsFolderSeparator(pattern.back())) pattern += '\\';
    pattern += "*.*";
    std::vector<plat::DirEntry> entries;
    if (!plat::FindFiles(pattern, entries)) return false;
    // The removal walks the tree itself, removing links rather than what
    // they point to, and goes on past failures.
    return plat::RemoveTree(folder);
}

int64_t FileModifiedTime(std::string_view path) {
    if (!SystemCanTake(path)) return 0;
    plat::FileTime time;
    size_t nameStart = path.find_last_of("\\/");
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    if (path.find_first_of("*?", nameStart) != std::string_view::npos) {
        // A pattern names the first file it matches.
        std::vector<plat::DirEntry> entries;
        if (!plat::FindFiles(path, entries) || entries.empty()) return 0;
        time = entries.front().modified;
    } else if (!plat::GetModifiedTime(path, time)) {
        return 0;
    }
    // The file time counts 100-nanosecond units since 1601, unsigned as the
    // system's is; the seconds since 1970 are taken from it.
    constexpr uint64_t kUnitsPerSecond = 10000000;
    constexpr uint64_t kUnitsBefore1970 = 116444736000000000;
    uint64_t units = static_cast<uint64_t>(time.seconds) * kUnitsPerSecond +
                     time.nanoseconds / 100 + kUnitsBefore1970;
    return static_cast<int64_t>(units - kUnitsBefore1970) / static_cast<int64_t>(kUnitsPerSecond);
}

namespace {

std::string gAppDataFolder;

} // namespace

std::string GetAppDataFolder() { return gAppDataFolder; }

void SetAppDataFolder(std::string_view path) {
    if (!IsVistaOrLater()) return;
    gAppDataFolder = AddTrailingSlash(path);
}

} // namespace Zest
