/*
 * Provides the framework's shared helpers for random draws, text conversion and parsing, path
 * arithmetic, folder and file-time operations and debug output. The random functions share one
 * generator, so each result depends on the last seed and on the number of draws since. The text
 * helpers take views and return new strings, and they fold case through the platform's ASCII
 * rules. Joining and splitting paths is pure text work. The functions that reach the disk go
 * through plat and first refuse a path that is too long once resolved. The application data folder
 * is the other piece of shared state, empty until it is set.
 */
#include "core/Common.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/files/Files.h"
#include "platform/HexDigit.h"

namespace Zest {

// --- Random numbers --------------------------------------------------------

namespace {

// The published MT19937 generator.
class MersenneTwister {
public:
    constexpr explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    // Each word is derived from the one before it, so a single 32-bit seed fixes the whole
    // 624-word state and with it the sequence that follows.
    constexpr void Seed(uint32_t seed) {
        mState[0] = seed;
        for (uint32_t i = 1; i < kSize; ++i) {
            mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
        }
        mIndex = kSize;  // the next draw regenerates the block
    }

    uint32_t Next() {
        // One regeneration serves 624 draws. After seeding, the index already stands at the end,
        // so the raw seeded words are never handed out.
        if (mIndex >= kSize) Regenerate();
        uint32_t y = mState[mIndex++];
        // The shifts and masks scramble only the copy in y. The stored word must stay as it is,
        // because the next regeneration builds on it.
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr uint32_t kSize = 624;
    static constexpr uint32_t kShift = 397;
    static constexpr uint32_t kUpper = 0x80000000u;
    static constexpr uint32_t kLower = 0x7FFFFFFFu;
    static constexpr uint32_t kMatrix = 0x9908B0DFu;

    void Regenerate() {
        for (uint32_t k = 0; k < kSize; ++k) {
            // The top bit of one word is joined with the low 31 bits of the next. The block is
            // rewritten in place and in ascending order: from k = 227 on, (k + 397) % 624 reaches
            // words already replaced in this pass, so changing the order would change the
            // sequence.
            uint32_t y = (mState[k] & kUpper) | (mState[(k + 1) % kSize] & kLower);
            mState[k] = mState[(k + kShift) % kSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
        }
        mIndex = 0;
    }

    uint32_t mState[kSize] = {};
    uint32_t mIndex = kSize;
};

constexpr uint32_t kStartSeed = 4357;

// Constant-initialised, so it is seeded before any other code can draw.
constinit MersenneTwister gRandom{kStartSeed};

} // namespace

void SeedRandom(uint32_t seed) {
    // Seed 0 stands for the start seed, so it replays the sequence a fresh program begins with.
    gRandom.Seed(seed == 0 ? kStartSeed : seed);
}

int32_t RandomInt() {
    // Clearing the top bit keeps the result in 0 to 2147483647, so the remainder taken in
    // RandomBelow is not negative.
    return static_cast<int32_t>(gRandom.Next() & 0x7FFFFFFFu);
}

int32_t RandomBelow(int32_t n) {
    // The draw is made even for 0, so the sequence stays the same length.
    int32_t value = RandomInt();
    return n == 0 ? 0 : value % n;
}

// --- Strings ---------------------------------------------------------------

namespace {

constexpr const char* kSpaces = " \t\n\v\f\r";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// One byte folded, unsigned so that it orders as LessNoCase promises.
unsigned char Folded(char c) { return static_cast<unsigned char>(plat::AsciiLower(c)); }

} // namespace

// Case folding is the platform's ('A' ... 'Z' only), so names compare the
// same in the framework as in the file resolver and the settings store.
std::string ToLowerCase(std::string_view text) { return plat::AsciiLowerCopy(text); }

std::string ToUpperCase(std::string_view text) { return plat::AsciiUpperCopy(text); }

bool EqualsNoCase(std::string_view a, std::string_view b) { return plat::AsciiEqualsNoCase(a, b); }

// The first differing folded byte decides. When one text is a prefix of the other the shorter
// comes first, so "ab" sorts before "ABC". Names that differ only in case are equivalent, and an
// ordered container using this comparison treats them as one key.
bool LessNoCase::operator()(std::string_view a, std::string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = Folded(a[i]);
        unsigned char y = Folded(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

std::string TrimSpaces(std::string_view text) {
    size_t first = text.find_first_not_of(kSpaces);
    // Text made only of spaces has to leave here, since substr would throw for a start of npos.
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(kSpaces);
    return std::string(text.substr(first, last - first + 1));
}

std::wstring WidenString(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    // Going through unsigned char keeps a byte such as 0xE9 at 0xE9 where char is signed;
    // otherwise it would be sign-extended. Each byte becomes one wide character, with no UTF-8
    // decoding.
    for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring NarrowToWide(std::string_view text) { return WidenString(text); }

std::string NarrowString(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        uint32_t code = static_cast<uint32_t>(c);
        // One character above 0xFF discards the whole result, so an empty return means either
        // empty input or text that does not fit in single bytes.
        if (code > 0xFF) return {};
        out += static_cast<char>(code);
    }
    return out;
}

std::string WideToNarrow(std::wstring_view text) { return NarrowString(text); }

std::string CopyString(std::string_view text) { return std::string(text); }

bool ParseInt(std::string_view text, int& out) {
    // Set before any check, so a failed parse leaves 0 and not the caller's old value.
    out = 0;
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative) i = 1;
    // Unsigned, so an over-long number wraps as 32-bit arithmetic does
    // instead of overflowing a signed value.
    uint32_t value = 0;
    uint32_t base = 10;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // The hex marker counts only as the second character, with nothing but zero read so far.
        // "0x1F" reads 0, switches the base to 16, then takes 1 and 15 to give 31.
        if (i == 1 && value == 0 && (c == 'x' || c == 'X')) {
            base = 16;
            continue;
        }
        int digit = plat::HexDigitValue(c);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) return false;
        value = value * base + static_cast<uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    // The 32 bits are reinterpreted as signed, so "0xFFFFFFFF" gives -1.
    out = static_cast<int>(static_cast<int32_t>(value));
    return true;
}

// Reads an optional minus, digits and at most one point, whatever the locale; an exponent or a
// plus sign makes it fail with out at 0. For "-2.25" the value goes 2, 2.2, 2.25 as factor shrinks
// from 0.1 to 0.01, and the sign is applied last.
bool ParseDouble(std::string_view text, double& out) {
    out = 0;
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative) i = 1;
    double value = 0;
    double factor = 0.1;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            if (fraction) return false;
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        double digit = c - '0';
        if (!fraction) {
            value = value * 10 + digit;
        } else {
            value = value + digit * factor;
            factor = factor / 10;
        }
    }
    out = negative ? -value : value;
    return true;
}

std::string CommaSeparate(int value) {
    if (value < 0) return {};
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come form whole groups of three. "1234567"
        // gets one at i = 1 with six left and one at i = 4 with three left, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string FormatStringV(const char* format, va_list args) {
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting pass.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::string out(static_cast<size_t>(length), '\0');
    // The extra byte in the size is for the terminating zero, which lands on the string's own
    // terminator.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatStringV(format, args);
    va_end(args);
    return out;
}

namespace {

template <class Char>
bool NameIs(std::basic_string_view<Char> name, std::string_view ascii) {
    if (name.size() != ascii.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != static_cast<Char>(static_cast<unsigned char>(ascii[i]))) return false;
    }
    return true;
}

// Names match exactly, case included. An unknown name, numeric references among them, yields a
// bare ampersand and the name itself is dropped.
template <class Char>
Char EntityCharacter(std::basic_string_view<Char> name) {
    if (NameIs(name, "lt")) return Char('<');
    if (NameIs(name, "amp")) return Char('&');
    if (NameIs(name, "gt")) return Char('>');
    if (NameIs(name, "quot")) return Char('"');
    if (NameIs(name, "apos")) return Char('\'');
    if (NameIs(name, "nbsp")) return Char(' ');
    if (NameIs(name, "cr")) return Char('\n');
    return Char('&');
}

template <class Char>
std::basic_string<Char> DecodeEntities(std::basic_string_view<Char> text) {
    std::basic_string<Char> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == Char('&')) {
            // An ampersand with no semicolon after it is copied as it stands. Decoded output is
            // not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
            size_t end = text.find(Char(';'), i + 1);
            if (end != std::basic_string_view<Char>::npos) {
                out += EntityCharacter(text.substr(i + 1, end - i - 1));
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::string DecodeXmlEntities(std::string_view text) { return DecodeEntities(text); }

std::wstring DecodeXmlEntitiesWide(std::wstring_view text) { return DecodeEntities(text); }

int FindNoCase(std::string_view text, std::string_view pattern) {
    // Empty text gives -1 even for an empty pattern, while an empty pattern in any other text is
    // found at 0.
    if (text.empty() || pattern.size() > text.size()) return -1;
    for (size_t start = 0; start + pattern.size() <= text.size(); ++start) {
        size_t k = 0;
        while (k < pattern.size() && Folded(text[start + k]) == Folded(pattern[k])) ++k;
        if (k == pattern.size()) return static_cast<int>(start);
    }
    return -1;
}

// --- Paths -----------------------------------------------------------------

std::string GetFileStem(std::string_view path) {
    size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The dot is sought only after the folder is cut off, so "a.b/c" gives "c". Only the last
    // extension goes: "menu.big.lyt" gives "menu.big".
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
    if (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    return std::string(path);
}

std::string AddTrailingSlash(std::string_view path) {
    std::string out(path);
    // An empty path stays empty, because a lone separator would turn it into the root.
    if (!out.empty() && !IsSeparator(out.back())) out += '\\';
    return out;
}

// Joins by text alone, without looking at the disk. "../img/a.png" on "data/ui" starts from
// "data/ui/", climbs to "data/", takes "img/" and ends as "data/img/a.png". A relative path with a
// drive of its own is returned untouched.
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
    // The drive is set aside so that climbing cannot remove it. It is put back at the end, which
    // also means "\img" on "C:\data" gives "C:\img".
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    // The walk below relies on the base ending in a separator whenever it is not empty.
    if (!base.empty() && !IsSeparator(base.back())) base += separator;

    // Leading "." and ".." segments climb the base; the first real segment
    // (or a leading separator, which restarts from the root) ends the walk.
    while (!base.empty()) {
        // With no separator left, the rest is the final name and is appended as it is. The loop
        // also stops once the base is used up, leaving further climbs in the path: "../../x" on
        // "a" gives "../x".
        size_t cut = path.find_first_of("\\/");
        if (cut == std::string::npos) break;
        std::string segment = path.substr(0, cut);
        path.erase(0, cut + 1);
        if (segment == "..") {
            // The base ends in a separator; its last folder starts after the
            // separator before that one, or at the beginning.
            size_t end = base.size() - 1;
            // When the base is a lone separator, end is 0 and end - 1 would wrap round, so the
            // search is skipped.
            size_t before = end == 0 ? std::string::npos : base.find_last_of("\\/", end - 1);
            size_t start = before == std::string::npos ? 0 : before + 1;
            // A base that already ends in ".." has no named folder to remove, so another climb is
            // added: "../" becomes "../../".
            if (base.compare(start, end - start, "..") == 0) {
                base += "..";
                base += separator;
            } else {
                base.erase(start);
            }
        } else if (segment == ".") {
            continue;
        } else if (segment.empty()) {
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

namespace {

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
        // Parents come before children: "a/b/c" creates "a", then "a/b", and the call after the
        // loop creates the full path. Starting at 1 avoids asking for an empty name when the path
        // begins with a separator.
        if (IsSeparator(path[i])) plat::CreateDirectory(path.substr(0, i));
    }
    if (!path.empty()) plat::CreateDirectory(path);
}

bool DeleteDirectoryTree(std::string_view folder) {
    // Refusing names shorter than two characters keeps an empty path, "." or "/" from reaching the
    // removal.
    if (folder.size() < 2 || !SystemCanTake(folder)) return false;
    std::string pattern(folder);
    if (!IsSeparator(pattern.back())) pattern += '\\';
    pattern += "*.*";
    std::vector<plat::DirEntry> entries;
    // Only the success of the listing matters here; the entries are not used. A folder that cannot
    // be listed is left alone.
    if (!plat::FindFiles(pattern, entries)) return false;
    // The removal walks the tree itself, removing links rather than what
    // they point to, and goes on past failures.
    return plat::RemoveTree(folder);
}

// Returns seconds since 1970, or 0 when the path is too long, matches nothing or has no readable
// time. Wildcards count only in the last part of the path.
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
    // For a time before 1970 the unsigned subtraction wraps and the signed cast makes it negative.
    // The division then drops the fraction towards zero, so half a second before 1970 gives 0.
    return static_cast<int64_t>(units - kUnitsBefore1970) / static_cast<int64_t>(kUnitsPerSecond);
}

// --- System ----------------------------------------------------------------

bool IsWin9x() { return false; }

bool IsVistaOrLater() { return true; }

namespace {

std::string gAppDataFolder;

} // namespace

std::string GetAppDataFolder() { return gAppDataFolder; }

void SetAppDataFolder(std::string_view path) {
    if (!IsVistaOrLater()) return;
    // A path that is not empty is stored with a closing separator, so callers can append a file
    // name directly.
    gAppDataFolder = AddTrailingSlash(path);
}

void DebugPrintf(const char* format, ...) {
    // Stands in for the debugger's output window, which nobody sees in a
    // normal run.
    if (std::getenv("CATGAME_DEBUG") == nullptr) return;
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    // The finished text is written as plain data, so percent signs in it are not read as a format
    // again. No newline is added.
    std::fputs(text.c_str(), stderr);
}

} // namespace Zest
