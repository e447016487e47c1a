/*
 * Splits and joins paths purely as text, without asking the file system whether anything exists.
 * Both separators are accepted on input. ResolveRelativePath does the larger job: it sets a drive
 * aside, walks the leading segments of the relative path against the base, then rejoins the pieces
 * with one kind of separator.
 */
#include "base/Paths.h"

namespace Zest {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

std::string GetFileStem(std::string_view path) {
    size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Searched after the folders are cut off, so a dot in a folder name does not count. A name
    // whose only dot comes first, such as ".cfg", gives an empty stem.
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

std::string GetFileDirectory(std::string_view path) {
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash));
}

std::string RemoveTrailingSlash(std::string_view path) {
    // Takes off one separator at most: "a//" becomes "a/".
    if (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    return std::string(path);
}

std::string AddTrailingSlash(std::string_view path) {
    std::string out(path);
    // An empty path stays empty, as a lone separator would turn it into the root.
    if (!out.empty() && !IsSeparator(out.back())) out += '\\';
    return out;
}

std::string ResolveRelativePath(std::string_view relative, std::string_view baseFolder) {
    if (relative.size() >= 2 && relative[1] == ':') return std::string(relative);

    char separator = '/';
    if (relative.find('\\') != std::string_view::npos ||
        baseFolder.find('\\') != std::string_view::npos) {
        separator = '\\';
    }

    std::string path(relative);
    std::string base(baseFolder);
    std::string drive;
    if (base.size() >= 2 && base[1] == ':') {
        // With the drive held apart, ".." segments cannot climb over it.
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    // The walk below relies on the base ending in a separator.
    if (!base.empty() && !IsSeparator(base.back())) base += separator;

    // Leading "." and ".." segments climb the base; the first real segment
    // (or a leading separator, which restarts from the root) ends the walk.
    while (!base.empty()) {
        size_t cut = path.find_first_of("\\/");
        // What is left is the final name, which is appended unchanged.
        if (cut == std::string::npos) break;
        std::string segment = path.substr(0, cut);
        path.erase(0, cut + 1);
        if (segment == "..") {
            // The base ends in a separator; its last folder starts after the
            // separator before that one, or at the beginning.
            size_t end = base.size() - 1;
            // For "data/fonts/" the end is 10 and the separator before it is at 4, so erasing from
            // 5 leaves "data/".
            size_t before = end == 0 ? std::string::npos : base.find_last_of("\\/", end - 1);
            size_t start = before == std::string::npos ? 0 : before + 1;
            // A base that already ends in ".." has no folder to remove, so it grows: "../" becomes
            // "../../". Once the base is empty the loop stops and further ".." segments stay in
            // the path.
            if (base.compare(start, end - start, "..") == 0) {
                base += "..";
                base += separator;
            } else {
                base.erase(start);
            }
        } else if (segment == ".") {
            continue;
        } else if (segment.empty()) {
            // The drive survives the restart: "\x" against "C:\data" gives "C:\x".
            base.assign(1, separator);
            break;
        } else {
            base += segment;
            base += separator;
            break;
        }
    }

    std::string result = drive + base + path;
    for (char& c : result) {
        if (IsSeparator(c)) c = separator;
    }
    return result;
}

} // namespace Zest
