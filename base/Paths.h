#pragma once
// Names in paths. Both '\\' and '/' separate folders.
#include <string>
#include <string_view>

namespace Zest {

std::string GetFileStem(std::string_view path);       // "a/b.c.txt" -> "b.c"
std::string GetFileDirectory(std::string_view path);  // "a\\b/c.txt" -> "a\\b"
std::string RemoveTrailingSlash(std::string_view path);
std::string AddTrailingSlash(std::string_view path);  // appends '\\'
// A path relative to a base folder as one path: "../img/a.png" against
// "data\\fonts\\" is "data\\img\\a.png". A path with a drive letter stays.
std::string ResolveRelativePath(std::string_view path, std::string_view base);

} // namespace Zest
