#pragma once
// What the two decode caches under "cached\" share: the little-endian byte
// writers of their WAV images and the rule that keeps a cache file inside
// its folder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Zest::cachefile {

inline void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

inline void PutText(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

inline bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A name relative to the working folder that cannot leave it: not absolute,
// no drive letter, no ".." component, no wildcard. Cache paths are built from
// sound and song names, so only such names are cached.
inline bool IsContainedRelativeName(const std::string& name)
{
    if (name.empty() || IsSeparator(name[0]) || (name.size() >= 2 && name[1] == ':'))
        return false;
    if (name.find_first_of("*?") != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace Zest::cachefile
