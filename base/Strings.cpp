/*
 * Compares, converts, parses and formats strings, working on byte values throughout. Case handling
 * goes through the folding in AsciiCase.h, which ordering and searching reach byte by byte through
 * one local helper. The number parsers set their output to 0 before looking at the text and store
 * a result at the very end, so a failed parse leaves 0. Nothing here keeps state between calls.
 */
#include "base/Strings.h"

#include <cstdint>
#include <cstdio>

#include "base/AsciiCase.h"
#include "base/HexDigit.h"

namespace Zest {

namespace {

constexpr const char* kSpaces = " \t\n\v\f\r";

// One byte folded, unsigned so that it orders as LessNoCase promises.
unsigned char Folded(char c) { return static_cast<unsigned char>(base::AsciiLower(c)); }

} // namespace

// Case folding is AsciiCase.h's ('A' ... 'Z' only, never the locale's), the
// one the file resolver, the settings store and the archive fold with, so
// names compare the same in the framework as there.
std::string ToLowerCase(std::string_view text) { return base::AsciiLowerCopy(text); }

std::string ToUpperCase(std::string_view text) { return base::AsciiUpperCopy(text); }

bool EqualsNoCase(std::string_view a, std::string_view b) { return base::AsciiEqualsNoCase(a, b); }

// The first differing folded byte decides; if there is none, the shorter string comes first, so
// "ab" sorts before "ABC" and equal lengths give false both ways.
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
    // Text made up of spaces ends here; substr would throw if it were given npos as its start.
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(kSpaces);
    return std::string(text.substr(first, last - first + 1));
}

std::wstring WidenString(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    // Going through unsigned char keeps byte 0xE9 at 0x00E9; a signed char would be sign-extended
    // to a huge value.
    for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring NarrowToWide(std::string_view text) { return WidenString(text); }

std::string NarrowString(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        uint32_t code = static_cast<uint32_t>(c);
        // One character above 0xFF discards what was converted so far, so the result is never a
        // partial string.
        if (code > 0xFF) return {};
        out += static_cast<char>(code);
    }
    return out;
}

std::string WideToNarrow(std::wstring_view text) { return NarrowString(text); }

std::string CopyString(std::string_view text) { return std::string(text); }

bool ParseInt(std::string_view text, int& out) {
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
        // The marker counts at index 1 while the value is still 0. "0x1F" reads 0, switches to
        // base 16, then gives 1 * 16 + 15 = 31; in "-x10" the sign fills the first place and the
        // result is -16. "5x" fails.
        if (i == 1 && value == 0 && (c == 'x' || c == 'X')) {
            base = 16;
            continue;
        }
        int digit = base::HexDigitValue(c);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) return false;
        value = value * base + static_cast<uint32_t>(digit);
    }
    // Negating as unsigned lets "-2147483648" through without signed overflow.
    if (negative) value = 0u - value;
    out = static_cast<int>(static_cast<int32_t>(value));
    return true;
}

bool ParseDouble(std::string_view text, double& out) {
    out = 0;
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative) i = 1;
    double value = 0;
    // Weight of the next decimal place: "-2.75" goes 2, 2.7, 2.75 and is negated at the end.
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
        // A comma goes where the digits left are a multiple of three: 1200000 has seven, so before
        // indexes 1 and 4. The i > 0 test keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string FormatStringV(const char* format, va_list args) {
    va_list measure;
    // Measuring uses up a va_list, so it runs on a copy and leaves args for the second pass.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::string out(static_cast<size_t>(length), '\0');
    // The extra byte is the terminator, which lands on the string's own.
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

int FindNoCase(std::string_view text, std::string_view pattern) {
    // Empty text gives -1 even for an empty pattern, while an empty pattern in other text is found
    // at 0.
    if (text.empty() || pattern.size() > text.size()) return -1;
    for (size_t start = 0; start + pattern.size() <= text.size(); ++start) {
        size_t k = 0;
        while (k < pattern.size() && Folded(text[start + k]) == Folded(pattern[k])) ++k;
        if (k == pattern.size()) return static_cast<int>(start);
    }
    return -1;
}

} // namespace Zest
