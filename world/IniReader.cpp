#include "world/IniReader.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/DebugPrint.h"
#include "platform/files/Files.h"
#include "world/CLocale.h"

thread_local int32_t gIniInt = 0;
thread_local float gIniFloat = 0.0f;

namespace {

// The file read last. One lock covers the buffer and every scan of it, so a
// read on one thread never sees another thread replace the text under it.
std::mutex gIniLock;
FileBuffer gIniCache;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// Walks the bracketed names in file order: the counter counts every byte
// while inside the brackets (a "[" inside is one more name character), and
// a "]" ends the name. visit(offset of the name, its length, offset after
// the "]") returns true to stop the walk.
template <class Visit>
void WalkSections(std::string_view text, Visit visit)
{
    bool inside = false;
    int32_t counter = 0;
    const int32_t size = static_cast<int32_t>(text.size());
    for (int32_t p = 0; p < size; ++p) {
        const char c = text[static_cast<size_t>(p)];
        if (inside)
            ++counter;
        if (c == '[') {
            if (!inside) {
                inside = true;
                counter = 0;
            }
        } else if (c == ']' && inside) {
            inside = false;
            const int32_t length = counter - 1;
            if (visit(p - length, length, p + 1))
                return;
            counter = 0;
        }
    }
}

// The cached file's bracketed names in file order, as WalkSections finds
// them: a table reads many keys of one file, and each read would otherwise
// walk the whole text again for its section.
struct SectionName {
    int32_t start;
    int32_t length;
    int32_t after;
};
std::vector<SectionName> gIniSections;

std::string_view CachedText()
{
    return std::string_view(reinterpret_cast<const char*>(gIniCache.data.data()),
                            static_cast<size_t>(gIniCache.size));
}

// Makes the cached file the one at iniPath; false when it has no data. A path
// that failed to load is tried again on the next request.
bool LoadCached(const char* iniPath)
{
    if (gIniCache.path != iniPath) {
        gIniCache.data.clear();
        gIniCache.data.shrink_to_fit();
        gIniCache.size = 0;
    }
    if (gIniCache.path != iniPath || gIniCache.size == 0) {
        gIniCache.path = iniPath;
        gIniSections.clear();
        if (LoadWholeFile(gIniCache)) {
            WalkSections(CachedText(), [](int32_t start, int32_t length, int32_t after) {
                gIniSections.push_back({start, length, after});
                return false;
            });
        }
    }
    return gIniCache.size != 0;
}

// IniFindSection over the cached file, from its table of names.
int32_t FindCachedSection(const char* name)
{
    const char* text = CachedText().data();
    for (const SectionName& section : gIniSections) {
        if (IniMatchName(name, section.length, text + section.start))
            return section.after;
    }
    return -1;
}

} // namespace

bool LoadWholeFile(FileBuffer& buffer)
{
    buffer.data.clear();
    buffer.size = 0;
    if (!plat::ReadWholeFile(buffer.path, buffer.data)) {
        buffer.data.clear();
        return false;
    }
    if (buffer.data.size() > static_cast<size_t>(INT32_MAX)) {
        buffer.data.clear();
        return false;
    }
    buffer.size = static_cast<int32_t>(buffer.data.size());
    return buffer.size != 0;
}

bool IniMatchName(const char* name, int32_t length, const char* text)
{
    if (name == nullptr || length < 0 || std::strlen(name) != static_cast<size_t>(length))
        return false;
    const char* expected = name;
    for (int32_t i = 0; i < length; ++i) {
        if (IsBlank(text[i]))
            continue;
        if (text[i] != *expected++)
            return false;
    }
    return true;
}

int32_t IniFindSection(std::string_view text, const char* name)
{
    int32_t found = -1;
    WalkSections(text, [&](int32_t start, int32_t length, int32_t after) {
        if (!IniMatchName(name, length, text.data() + start))
            return false;
        found = after;
        return true;
    });
    return found;
}

int32_t IniFindKey(std::string_view text, int32_t bodyStart, const char* key)
{
    bool started = false;
    int32_t counter = 0;
    const int32_t size = static_cast<int32_t>(text.size());
    for (int32_t p = bodyStart < 0 ? 0 : bodyStart; p < size; ++p) {
        const char c = text[static_cast<size_t>(p)];
        if (started)
            ++counter;
        if (c == '[')
            return -1;
        if (c == '\n') {
            started = false;
            counter = 0;
        } else if (IsBlank(c)) {
            // blanks neither start a key nor end one
        } else if (c == '=') {
            started = false;
            // The counter includes the "=" but not the key's first character,
            // so it is the length of the span before the "=".
            if (counter <= p && IniMatchName(key, counter, text.data() + (p - counter)))
                return p + 1;
            counter = 0;
        } else {
            started = true;
        }
    }
    return -1;
}

bool IniReadString(const char* iniPath, const char* section, const char* key, char* out, int32_t max)
{
    if (out == nullptr || max <= 0)
        return false;
    std::memset(out, 0, static_cast<size_t>(max));
    if (iniPath == nullptr || section == nullptr || key == nullptr)
        return false;

    std::lock_guard<std::mutex> lock(gIniLock);
    if (!LoadCached(iniPath))
        return false;
    const std::string_view text = CachedText();
    const int32_t body = FindCachedSection(section);
    if (body < 0)
        return false;
    int32_t p = IniFindKey(text, body, key);
    if (p < 0)
        return false;

    const int32_t size = static_cast<int32_t>(text.size());
    while (p < size && IsBlank(text[static_cast<size_t>(p)]))
        ++p;
    int32_t end = p;
    while (end < size && text[static_cast<size_t>(end)] != '\r' && text[static_cast<size_t>(end)] != '\n')
        ++end;
    if (end - p >= max)
        return false;
    std::memcpy(out, text.data() + p, static_cast<size_t>(end - p));
    return true;
}

// Both number reads take the value through a 12-byte buffer with room for
// at most 9 characters.
bool IniReadInt(const char* iniPath, const char* section, const char* key)
{
    char value[12];
    if (!IniReadString(iniPath, section, key, value, 10))
        return false;
    // Nine characters cannot leave the 32-bit range.
    gIniInt = static_cast<int32_t>(std::strtol(value, nullptr, 10));
    return true;
}

bool IniReadFloat(const char* iniPath, const char* section, const char* key)
{
    char value[12];
    if (!IniReadString(iniPath, section, key, value, 10))
        return false;
    const double number = StrToDoubleC(value, nullptr);
    if (number > FLT_MAX)
        gIniFloat = INFINITY;
    else if (number < -FLT_MAX)
        gIniFloat = -INFINITY;
    else
        gIniFloat = static_cast<float>(number);
    return true;
}

namespace {

const char* OrNone(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

int32_t IniHoldInt(int32_t value, int32_t low, int32_t high, const char* iniPath, const char* section,
                   const char* key)
{
    if (value >= low && value <= high)
        return value;
    const int32_t held = value < low ? low : high;
    Zest::DebugPrintf("%s [%s] %s=%ld is out of range %ld..%ld: %ld is used\n", OrNone(iniPath), OrNone(section),
                      OrNone(key), static_cast<long>(value), static_cast<long>(low), static_cast<long>(high),
                      static_cast<long>(held));
    return held;
}

float IniHoldFloat(float value, float low, float high, const char* iniPath, const char* section, const char* key)
{
    if (value >= low && value <= high)
        return value;
    const float held = value > high ? high : low;  // NaN compares false: low
    Zest::DebugPrintf("%s [%s] %s=%g is out of range %g..%g: %g is used\n", OrNone(iniPath), OrNone(section),
                      OrNone(key), static_cast<double>(value), static_cast<double>(low), static_cast<double>(high),
                      static_cast<double>(held));
    return held;
}

std::vector<std::string> IniListSections(const char* iniPath)
{
    std::vector<std::string> names;
    if (iniPath == nullptr)
        return names;
    std::lock_guard<std::mutex> lock(gIniLock);
    if (!LoadCached(iniPath))
        return names;
    const std::string_view text = CachedText();
    WalkSections(text, [&](int32_t start, int32_t length, int32_t) {
        names.emplace_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
        return false;
    });
    return names;
}

void IniFreeCache()
{
    std::lock_guard<std::mutex> lock(gIniLock);
    gIniCache = FileBuffer();
    gIniSections.clear();
}

void ResetIniReaderGlobals()
{
    IniFreeCache();
    gIniInt = 0;
    gIniFloat = 0.0f;
}
