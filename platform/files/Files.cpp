// Name matching shared by every back end; the file system calls themselves
// are in posix/Files.cpp.
#include "platform/files/Files.h"

#include "base/AsciiCase.h"

namespace plat {

namespace {

bool MatchPlain(std::string_view pattern, std::string_view name)
{
    // Greedy scan with one back-track point: the latest '*' seen. Linear in
    // practice and never recursive, whatever the pattern.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || base::AsciiLower(pattern[p]) == base::AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    if (MatchPlain(pattern, name))
        return true;
    // Windows lets a trailing ".*" also match a name with no extension at
    // all, which is why "*.*" lists every file.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return MatchPlain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

} // namespace plat
