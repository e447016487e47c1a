/*
 * Converts the text of layout properties into numbers, colours and flags. Colours go through the
 * integer parser, so they share its handling of blanks, signs and limits.
 */
#include "game/ui/LytValue.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int32_t LytParseInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a magnitude that stops growing past the 32-bit range.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2147483648 on every digit keeps the next multiplication far inside 64 bits,
        // however long the text is.
        if (value > kLimit)
            value = kLimit;
    }
    // The full limit is valid only as a negative number; a positive value stops one lower, at
    // 2147483647.
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value >= kLimit ? kLimit - 1 : value);
}

double LytParseReal(std::string_view text)
{
    // strtod needs a terminator; a property value is at most 2047 bytes.
    std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

Zest::Color LytParseColor(std::string_view text)
{
    // For example, "255" gives pure red and "16711680" (0xFF0000) pure blue.
    const uint32_t bgr = static_cast<uint32_t>(LytParseInt(text));
    return Zest::Color(static_cast<int32_t>(bgr & 0xFF), static_cast<int32_t>((bgr >> 8) & 0xFF),
                       static_cast<int32_t>((bgr >> 16) & 0xFF), 255);
}

bool LytParseFlag(std::string_view text)
{
    return text != "0";
}
