// INI files are outside data: players and modders edit them. Whatever a file
// holds, every read stays inside its text and answers within its bounds: a
// value found is shorter than the maximum, terminated, and holds no line end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "world/IniReader.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// Keys to ask for: the span before every "=" from its line's first
// non-blank character, and a few the game uses.
std::set<std::string> CandidateKeys(std::string_view text)
{
    std::set<std::string> keys = {"name", "frames", "time", "sprx", "", "x y"};
    size_t lineStart = 0;
    while (lineStart < text.size() && keys.size() < 24) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        size_t first = lineStart;
        while (first < lineEnd && IsBlank(text[first]))
            ++first;
        size_t equals = text.find('=', first);
        if (equals != std::string_view::npos && equals < lineEnd)
            keys.emplace(text.substr(first, equals - first));
        lineStart = lineEnd + 1;
    }
    return keys;
}

void CheckValue(const char* out, int32_t max)
{
    const size_t length = strnlen(out, static_cast<size_t>(max));
    if (length >= static_cast<size_t>(max))
        std::abort();  // not terminated within the maximum
    if (std::memchr(out, '\r', length) != nullptr || std::memchr(out, '\n', length) != nullptr)
        std::abort();  // a value ends at its line end
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzutil::WriteInput("input.ini", data, size);
    // Every input is written to the same name: forget the previous one.
    IniFreeCache();

    const std::string_view text(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    std::vector<std::string> sections = IniListSections(path.c_str());
    if (sections.size() > text.size())
        std::abort();  // every name needs its two brackets
    if (sections.size() > 16)
        sections.resize(16);
    sections.push_back("default");
    const std::set<std::string> keys = CandidateKeys(text);

    for (const std::string& section : sections) {
        const int32_t body = IniFindSection(text, section.c_str());
        if (body > static_cast<int32_t>(text.size()))
            std::abort();
        for (const std::string& key : keys) {
            if (body >= 0) {
                const int32_t at = IniFindKey(text, body, key.c_str());
                if (at > static_cast<int32_t>(text.size()) || (at >= 0 && at <= body))
                    std::abort();
            }
            for (int32_t max : {1, 10, 512}) {
                std::vector<char> out(static_cast<size_t>(max));
                if (IniReadString(path.c_str(), section.c_str(), key.c_str(), out.data(), max))
                    CheckValue(out.data(), max);
                else if (strnlen(out.data(), static_cast<size_t>(max)) != 0)
                    std::abort();  // a failed read leaves the buffer empty
            }
            IniReadInt(path.c_str(), section.c_str(), key.c_str());
            IniReadFloat(path.c_str(), section.c_str(), key.c_str());
        }
    }

    FileBuffer whole;
    whole.path = path;
    if (LoadWholeFile(whole) != (size != 0) || whole.size != static_cast<int32_t>(size))
        std::abort();
    return 0;
}
