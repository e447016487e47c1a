#pragma once
// Folders on disk: making and removing them, the time a file was written,
// and the application-data folder.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zest {

// Creates every missing folder along the path; existing ones are fine.
void MakeDirectories(std::string_view path);
// Removes a folder and everything in it, never following a symbolic link.
// False when the folder cannot be listed or anything stayed.
bool DeleteDirectoryTree(std::string_view folder);
// Seconds since 1970-01-01 00:00 UTC of the last write of the first file the
// path names (it may hold '*' and '?'), or 0 when nothing matches.
int64_t FileModifiedTime(std::string_view path);

// Where screenshots, dumps, relative demo names and the sound cache go;
// empty means the working folder. Set at start-up; a non-empty folder is
// stored with a trailing separator.
std::string GetAppDataFolder();
void SetAppDataFolder(std::string_view path);

} // namespace Zest
