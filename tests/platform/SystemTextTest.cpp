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
    EXPECT_EQ(form.TextWidth(field, field.text), 5 * 8);
}

} // namespace
