/*
 * Checks the text helpers mostly through tables of input and exact result: case folding, trimming,
 * conversion between narrow and wide text, number parsing, formatting and searching. The parsers
 * return success and write their value through a reference, so both are compared.
 */
#include "base/Strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

namespace {

using namespace Zest;

TEST(Strings, LowerCaseTouchesOnlyAsciiLetters) {
    // The characters @ and [ stand right beside A and Z in ASCII, and the byte C9 is a capital
    // letter in Latin-1; none of them may change.
    EXPECT_EQ(ToLowerCase("AbC xyZ 09_[@\xC9"), "abc xyz 09_[@\xC9");
}

TEST(Strings, TrimSpaces) {
    EXPECT_EQ(TrimSpaces(" \t\n\v\f\ra b\r\n"), "a b");
    EXPECT_EQ(TrimSpaces(" \t "), "");
    EXPECT_EQ(TrimSpaces(""), "");
    EXPECT_EQ(TrimSpaces("x"), "x");
}

TEST(Strings, WideningAndNarrowingRoundTripEveryByte) {
    std::string bytes;
    // Includes the zero byte, so a conversion that stopped at a terminator would come out short of
    // 256 characters.
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    std::wstring wide = WidenString(bytes);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0xE9], L'\u00E9');
    EXPECT_EQ(wide, NarrowToWide(bytes));
    EXPECT_EQ(NarrowString(wide), bytes);
    EXPECT_EQ(WideToNarrow(wide), bytes);
}

TEST(Strings, NarrowingFailsWholeOnAnUnconvertibleCharacter) {
    // One character without a narrow form empties the whole result; the convertible "ab" before it
    // is not kept.
    EXPECT_EQ(NarrowString(L"ab\u0100c"), "");
    EXPECT_EQ(WideToNarrow(L"\u20AC"), "");
    EXPECT_EQ(CopyString("same"), "same");
}

struct IntCase {
    const char* text;
    int value;
    bool ok;
};

TEST(Strings, ParseInt) {
    // An x is accepted only as the second character, after 0 or a minus sign: "-x10" is -16, but
    // "-0x10" and "x1" fail. A sign or prefix without digits is a valid 0.
    const IntCase cases[] = {
        {"0x1F", 31, true},       {"-12", -12, true},         {"-x10", -16, true},
        {"-", 0, true},           {"1x2", 0, false},          {"", 0, false},
        {"0XaB", 171, true},      {"0x", 0, true},            {"007", 7, true},
        {"12a", 0, false},        {"1F", 0, false},           {"x1", 0, false},
        {"-0x10", 0, false},      {" 5", 0, false},           {"5 ", 0, false},
        {"--1", 0, false},        {"2147483647", INT_MAX, true},
        {"-2147483648", INT_MIN, true},
    };
    for (const IntCase& c : cases) {
        // A value no case expects, which shows that a failed parse writes 0 and does not leave the
        // caller's number alone.
        int value = 12345;
        EXPECT_EQ(ParseInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

struct DoubleCase {
    const char* text;
    double value;
    bool ok;
};

TEST(Strings, ParseDouble) {
    // Digits may be missing around the point or after the minus sign, giving 0, but empty text, a
    // second point, an exponent or a plus sign fails.
    const DoubleCase cases[] = {
        {"5.", 5.0, true},   {".", 0.0, true},     {"-", 0.0, true},     {"", 0.0, false},
        {"1.2.3", 0.0, false}, {"3.25", 3.25, true}, {"-1.5", -1.5, true}, {"-.5", -0.5, true},
        {"12", 12.0, true},  {"1e5", 0.0, false},  {"1,5", 0.0, false},  {"+1", 0.0, false},
        {"..", 0.0, false},
    };
    for (const DoubleCase& c : cases) {
        double value = 99.0;
        EXPECT_EQ(ParseDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(Strings, CommaSeparate) {
    // A negative number gives empty text, not a signed one.
    const std::pair<int, const char*> cases[] = {
        {0, "0"},           {999, "999"},         {1000, "1,000"},
        {100000, "100,000"}, {1200000, "1,200,000"}, {INT_MAX, "2,147,483,647"},
        {-5, ""},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(CommaSeparate(value), text) << value;
}

TEST(Strings, FormatStringHasNoLengthLimit) {
    EXPECT_EQ(FormatString("%d-%s-%02x", 7, "ab", 10), "7-ab-0a");
    EXPECT_EQ(FormatString("%s", ""), "");
    std::string longText(5000, 'q');
    longText[4321] = 'z';
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(Strings, FindNoCase) {
    struct Case {
        const char* text;
        const char* pattern;
        int index;
    };
    // An empty pattern is found at 0, except in empty text, where the answer is -1. Folding covers
    // ASCII only, so E9 matches at 2 and not the C9 at 0.
    const Case cases[] = {
        {"HelloWorld", "HELLO", 0}, {"abcABC", "Cab", 2}, {"abc", "", 0},
        {"", "", -1},               {"", "a", -1},        {"abc", "abcd", -1},
        {"abc", "x", -1},           {"aaab", "AAB", 1},   {"\xC9t\xE9", "\xE9", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(FindNoCase(c.text, c.pattern), c.index) << c.text;
}

} // namespace
