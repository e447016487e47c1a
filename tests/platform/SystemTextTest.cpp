// Text from the system is UTF-8 (file names, paths, reports), the game's own
// is Windows-1252: boxes and the clipboard read a UTF-8 sequence as its
// character and any other byte as Windows-1252, so that neither shows as
// the other ("GrÃ¶ÃŸe") and nothing is encoded twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/FormWindow.h"
#include "platform/SystemFont.h"

namespace {

struct SystemTextCase {
    const char* what;
    std::string text;
    std::vector<uint32_t> chars;  // what is read
    std::string utf8;             // what the clipboard gets
};

const std::vector<SystemTextCase>& SystemTextCases()
{
    static const std::vector<SystemTextCase> cases = {
        {"ASCII", "cat 1", {'c', 'a', 't', ' ', '1'}, "cat 1"},
        {"a German word in UTF-8", "Gr\xC3\xB6\xC3\x9F" "e", {'G', 'r', 0xF6, 0xDF, 'e'}, "Gr\xC3\xB6\xC3\x9F" "e"},
        {"the same word in Windows-1252", "Gr\xF6\xDF" "e", {'G', 'r', 0xF6, 0xDF, 'e'}, "Gr\xC3\xB6\xC3\x9F" "e"},
        {"Japanese", "\xE7\x8C\xAB\xE3\x81\xAE", {0x732B, 0x306E}, "\xE7\x8C\xAB\xE3\x81\xAE"},
        {"a character beyond 16 bits", "\xF0\x9F\x90\x88", {0x1F408}, "\xF0\x9F\x90\x88"},
        {"the euro sign in Windows-1252", "\x80" "5", {0x20AC, '5'}, "\xE2\x82\xAC" "5"},
        {"an overlong form", "\xC0\xAF", {0xC0, 0xAF}, "\xC3\x80\xC2\xAF"},
        {"a surrogate half", "\xED\xA0\x80", {0xED, 0xA0, 0x20AC}, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"a sequence cut at the end", "a\xE7\x8C", {'a', 0xE7, 0x152}, "a\xC3\xA7\xC5\x92"},
        {"a lead byte before a space", "caf\xE9 ok", {'c', 'a', 'f', 0xE9, ' ', 'o', 'k'}, "caf\xC3\xA9 ok"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xF4, 0x90, 0x20AC, 0x20AC}, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
    };
    return cases;
}

TEST(SystemText, EachCharacterIsReadAsUtf8ElseAsWindows1252)
{
    for (const SystemTextCase& c : SystemTextCases()) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> read;
        size_t length = 0;
        for (size_t at = 0; at < c.text.size(); at += length) {
            read.push_back(plat::DecodeTextChar(c.text, at, length));
            ASSERT_GE(length, 1u);
        }
        EXPECT_EQ(read, c.chars);
        EXPECT_EQ(plat::Utf8FromText(c.text), c.utf8);
        // What is UTF-8 already stays as it is.
        EXPECT_EQ(plat::Utf8FromText(c.utf8), c.utf8);
    }
}

// Each byte that does not start a well-formed UTF-8 sequence (the shortest
// form of a character up to U+10FFFF that is no surrogate half) is one
// Windows-1252 character, and reading goes on at the next byte.
TEST(SystemText, EveryBadByteIsOneWindows1252Character)
{
    struct Read {
        uint32_t code;
        size_t length;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Read> reads;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"C0 controls, NUL among them, and delete", "\x00\x01\x1F\x7F"s, {{0, 1}, {1, 1}, {0x1F, 1}, {0x7F, 1}}},
        {"C1 bytes alone", "\x80\x81\x8D\x9F", {{0x20AC, 1}, {0x81, 1}, {0x8D, 1}, {0x178, 1}}},
        {"C1 controls in UTF-8 are characters", "\xC2\x80\xC2\x9F", {{0x80, 2}, {0x9F, 2}}},
        {"continuation bytes with no lead", "\xA9\xBF", {{0xA9, 1}, {0xBF, 1}}},
        {"two-byte overlong forms", "\xC0\xAF\xC1\xBF", {{0xC0, 1}, {0xAF, 1}, {0xC1, 1}, {0xBF, 1}}},
        {"a three-byte overlong form", "\xE0\x80\xAF", {{0xE0, 1}, {0x20AC, 1}, {0xAF, 1}}},
        {"a four-byte overlong form", "\xF0\x8F\xBF\xBF", {{0xF0, 1}, {0x8F, 1}, {0xBF, 1}, {0xBF, 1}}},
        {"the shortest forms at each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
         {{0x80, 2}, {0x800, 3}, {0x10000, 4}}},
        {"surrogate halves", "\xED\xA0\x80\xED\xBF\xBF",
         {{0xED, 1}, {0xA0, 1}, {0x20AC, 1}, {0xED, 1}, {0xBF, 1}, {0xBF, 1}}},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {{0xD7FF, 3}, {0xE000, 3}}},
        {"the last character and one past it", "\xF4\x8F\xBF\xBF\xF4\x90\x80\x80",
         {{0x10FFFF, 4}, {0xF4, 1}, {0x90, 1}, {0x20AC, 1}, {0x20AC, 1}}},
        {"leads of values past U+10FFFF", "\xF5\x80\xF8\x88\xFC\x84\xFE\xFF",
         {{0xF5, 1}, {0x20AC, 1}, {0xF8, 1}, {0x2C6, 1}, {0xFC, 1}, {0x201E, 1}, {0xFE, 1}, {0xFF, 1}}},
        {"sequences cut by the end", "\xC3", {{0xC3, 1}}},
        {"a three-byte sequence cut by the end", "\xE2\x82", {{0xE2, 1}, {0x201A, 1}}},
        {"a four-byte sequence cut by the end", "\xF0\x9F\x90", {{0xF0, 1}, {0x178, 1}, {0x90, 1}}},
        {"a sequence cut by a character", "\xE2\x82x\xF0\x9F\xC3\xA9",
         {{0xE2, 1}, {0x201A, 1}, {'x', 1}, {0xF0, 1}, {0x178, 1}, {0xE9, 2}}},
        {"a sequence cut by a NUL", "\xC3\x00"s, {{0xC3, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> codes;
        std::vector<size_t> lengths;
        size_t length = 0;
        for (size_t at = 0; at < c.text.size(); at += length) {
            codes.push_back(plat::DecodeTextChar(c.text, at, length));
            lengths.push_back(length);
            ASSERT_GE(length, 1u);
        }
        std::vector<uint32_t> wantCodes;
        std::vector<size_t> wantLengths;
        for (const Read& r : c.reads) {
            wantCodes.push_back(r.code);
            wantLengths.push_back(r.length);
        }
        EXPECT_EQ(codes, wantCodes);
        EXPECT_EQ(lengths, wantLengths);
        // Past the end there is nothing to read.
        EXPECT_EQ(plat::DecodeTextChar(c.text, c.text.size(), length), 0u);
        EXPECT_EQ(length, 0u);
        // Written as UTF-8 once, the text reads as the same characters, and
        // writing it again changes nothing.
        const std::string utf8 = plat::Utf8FromText(c.text);
        EXPECT_EQ(plat::Utf8FromText(utf8), utf8);
        std::vector<uint32_t> again;
        for (size_t at = 0; at < utf8.size(); at += length)
            again.push_back(plat::DecodeTextChar(utf8, at, length));
        EXPECT_EQ(again, wantCodes);
    }
}

// A box measures and wraps by characters, never inside one.
TEST(SystemText, ABoxMeasuresAndWrapsByCharacters)
{
    plat::FormModel form("t", 200, 200);
    for (const SystemTextCase& c : SystemTextCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(form.TextWidth(plat::FormFont::Fixed, c.text), static_cast<int>(c.chars.size()) * 8);
    }
    // A field nine characters wide (8 pixels each, after its margins).
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\xE7\x8C\xAB\xC3\xB6";
    plat::FormControl control =
        plat::MakeFormControl(plat::FormControlKind::Text, 1, plat::FormRect(0, 0, 9 * 8 + 3, 400), text,
                              plat::FormFont::Fixed);
    form.Add(control);
    const auto rows = form.Lines(*form.Find(1));
    ASSERT_EQ(rows.size(), 9u);
    for (const auto& row : rows) {
        EXPECT_NE(static_cast<unsigned char>(text[row.first]) & 0xC0, 0x80) << row.first;
        EXPECT_LE(form.TextWidth(plat::FormFont::Fixed, std::string_view(text).substr(row.first, row.second - row.first)),
                  9 * 8);
    }
    // A field the player types into keeps one byte a character.
    plat::FormControl field = plat::MakeFormControl(plat::FormControlKind::Edit, 2, plat::FormRect(0, 0, 100, 20),
                                                    "Gr\xF6\xDF" "e");
    EXPECT_EQ(form.TextWidth(field.font, field.text), 5 * 8);
}

} // namespace
