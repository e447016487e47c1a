#pragma once
// Strings: case, comparison without case, trimming, the byte and wide forms,
// number parsing and formatting.
//
// Byte strings are the system's single-byte code page (Windows-1252 here);
// wide strings hold one character per byte value.
#include <cstdarg>
#include <string>
#include <string_view>

namespace Zest {

// The case folding the platform uses too (base/AsciiCase.h), which is also
// the one for a single character: base::AsciiLower and base::AsciiUpper.
std::string ToLowerCase(std::string_view text);   // 'A' ... 'Z' only
std::string ToUpperCase(std::string_view text);   // 'a' ... 'z' only

// Names of files, resources and events compare without regard to the case of
// 'A' ... 'Z'; every other byte compares as it is. The order is that of the
// lower-cased bytes.
bool EqualsNoCase(std::string_view a, std::string_view b);
struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
std::string TrimSpaces(std::string_view text);    // " \t\n\v\f\r" at both ends

std::wstring WidenString(std::string_view text);
std::wstring NarrowToWide(std::string_view text);
// Empty when any character has no single-byte form.
std::string NarrowString(std::wstring_view text);
std::string WideToNarrow(std::wstring_view text);
std::string CopyString(std::string_view text);

// Decimal, or hexadecimal after an 'x' in the second place ("0x1F", "-x10").
// False with out = 0 on any other character; "" fails, "-" gives 0.
bool ParseInt(std::string_view text, int& out);
// Digits with at most one '.', optionally after a '-'. False with out = 0
// on anything else; "" fails, "-" and "." give 0.
bool ParseDouble(std::string_view text, double& out);

// 1200000 gives "1,200,000"; a negative number gives "".
std::string CommaSeparate(int value);

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// Index of the first occurrence, ignoring the case of 'A' ... 'Z', or -1.
int FindNoCase(std::string_view text, std::string_view pattern);

} // namespace Zest
