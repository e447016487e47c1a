/*
 * Checks the layout writer, reader, parser and printer against one another and against fixed byte
 * positions. A text description is parsed into a Layout, written to bytes, read back and printed,
 * and must come out the same in both forms. Other tests pin the offsets of the binary fields, the
 * exact parse errors with their line numbers, and what the writer and the reader refuse. Each test
 * builds its own Layout, so their order is free.
 */
#include "tools/LytWriter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using lyttools::Layout;

// The spacing matters, since the printer's output is compared with this text character by
// character. A raw string hands escapes such as \x01 to the parser as typed instead of turning
// them into bytes here. The comment must stay on the first line, because the test cuts off
// everything up to the first line break.
const char kDescription[] = R"(# the menu of the test
words 1 2 305419896
item "MainMenu" {
    object "menu" type 1 subtype 0 {
        "_intX" = "0"
        "_strTitle" = "Quote \" and \\ and \x01\xFF\n"
        object "btnPlay" type 5 subtype 0 {
            "_keyImg" = "btn_play"
            object "glow" type 3 subtype 14 {
            }
        }
        object "bar" type 3 subtype 1 {
        }
    }
}
item "Trellis" {
    object "" type 0 subtype 0 {
        "_intXResolution" = "640"
    }
}
resources {
    entry { "key" = "btn_play" "path" = "data\\menu\\play.png" "preload" = "1" }
    entry { "key" = "bg" "path" = "data\\menu\\bg.png" "column" = "" }
}
texts {
    entry { "key" = "title" "text" = "Cat Game" }
}
)";

TEST(LytWriterTest, TextToFileToTextIsTheSame)
{
    Layout layout;
    std::string error;
    ASSERT_TRUE(lyttools::ParseLytText(kDescription, layout, &error)) << error;
    ASSERT_EQ(layout.items.size(), 2u);
    EXPECT_EQ(layout.words[2], 305419896u);
    EXPECT_EQ(layout.items[0].root.properties[1].value, std::string("Quote \" and \\ and \x01\xFF\n"));
    EXPECT_EQ(layout.items[0].root.children[0].children[0].subtype, 14u);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, &error)) << error;
    Layout read;
    ASSERT_TRUE(lyttools::ReadLyt(bytes.data(), bytes.size(), read, &error)) << error;
    const std::string text = lyttools::FormatLytText(read);
    // The printed form is the description without its comment.
    EXPECT_EQ(text, std::string(kDescription).substr(std::string(kDescription).find('\n') + 1));

    // And written again it is the same file.
    Layout again;
    ASSERT_TRUE(lyttools::ParseLytText(text, again, &error)) << error;
    std::vector<uint8_t> second;
    ASSERT_TRUE(lyttools::WriteLyt(again, second, &error)) << error;
    EXPECT_EQ(second, bytes);
}

TEST(LytWriterTest, TheFileHasTheFieldsWhereTheReaderLooks)
{
    Layout layout;
    layout.items.push_back({"Menu", lyttools::Object("root", 1, 7, {{"k", "vv"}})});
    std::vector<uint8_t> bytes;
    lyttools::Offsets where;
    ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, nullptr, &where));
    // Reads four bytes, lowest first. The top byte becomes unsigned before its shift, because as a
    // promoted int it would overflow from 128 up.
    auto u32 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24); };
    EXPECT_EQ(u32(12), 36u);  // the directory follows the header
    EXPECT_EQ(u32(16), 1u);
    // The header takes 36 bytes and the one directory entry 32, so the first record starts at 36 +
    // 32 = 68.
    EXPECT_EQ(where.records[0][0], 68u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[36])), "Menu");
    EXPECT_EQ(u32(36 + 24), 68u);
    // The item's size is 43: a record header of 36, two lengths of two bytes each, one byte of key
    // and two of value, with no terminators.
    EXPECT_EQ(u32(36 + 28), 36u + 4 + 1 + 2);
    EXPECT_EQ(u32(68 + 24), 1u);
    EXPECT_EQ(u32(68 + 28), 7u);
    EXPECT_EQ(bytes[68 + 32], 1);   // properties
    EXPECT_EQ(bytes[68 + 34], 0);   // children
    EXPECT_EQ(bytes[68 + 36], 1);   // key length
    EXPECT_EQ(bytes[68 + 38], 2);   // value length
    EXPECT_EQ(u32(20), where.resources);
    EXPECT_EQ(u32(24), 36u);        // an empty section is its header alone
    EXPECT_EQ(u32(28), where.texts);
    EXPECT_EQ(u32(32), 36u);
    EXPECT_EQ(bytes.size(), where.texts + 36);
}

TEST(LytWriterTest, BadDescriptionsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {"item \"A\" {\n  object \"a\" type 1 {\n", "line 2: expected subtype"},
             {"item \"A\" {\n object \"a\" type 1 subtype 0 {\n \"k\" \"v\" } }", "line 3: expected ="},
             {"\n\nthing", "line 3: unknown word \"thing\""},
             {"texts { entry { \"k\" = \"v } }\n}", "line 1: a string runs to the end of its line"},
             {"texts { entry { \"k\" = \"v } }", "line 1: a string is not closed"},
             {"texts { entry { \"k\" = \"\\q\" } }", "line 1: unknown escape \\q"},
             {"texts { entry { \"k\" = \"\\x4\" } }", "line 1: \\x needs two hexadecimal digits"},
             {"words 1 2 4294967296", "line 1: \"4294967296\" does not fit in 32 bits"},
             {"item \"A\" { object \"a\" type 1x subtype 0 { } }", "line 1: \"1x\" is not a number"},
             {"item \"A\" { object \"a\" type 1 subtype 0 { }", "line 1: expected }"},
         }) {
        Layout layout;
        std::string error;
        EXPECT_FALSE(lyttools::ParseLytText(c.text, layout, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(LytWriterTest, WhatTheFormatCannotHoldIsRefused)
{
    std::string error;
    std::vector<uint8_t> bytes;
    Layout uneven;
    uneven.texts = {{{"key", "a"}, {"text", "A"}}, {{"key", "b"}}};
    EXPECT_FALSE(lyttools::WriteLyt(uneven, bytes, &error));
    EXPECT_NE(error.find("same number of properties"), std::string::npos);

    Layout longName;
    // The name field is 24 bytes with its closing zero, so 24 letters are refused and 23 fit.
    longName.items.push_back({std::string(24, 'n'), lyttools::Object("a", 1, 0)});
    EXPECT_FALSE(lyttools::WriteLyt(longName, bytes, &error));
    longName.items[0].name.resize(23);
    EXPECT_TRUE(lyttools::WriteLyt(longName, bytes, &error)) << error;
    longName.items[0].root.name = std::string(30, 'r');
    EXPECT_FALSE(lyttools::WriteLyt(longName, bytes, &error));
}

TEST(LytWriterTest, TheDumpRefusesWhatRunsPastTheFile)
{
    Layout layout;
    layout.items.push_back({"Menu", lyttools::Object("root", 1, 0, {}, {lyttools::Object("c", 3, 0)})});
    std::vector<uint8_t> bytes;
    lyttools::Offsets where;
    ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, nullptr, &where));
    // Raises the root's child count from 1 to 2. The item is 36 + 36 = 72 bytes, so the header of
    // a second child would start exactly at its end.
    lyttools::PutU16(bytes, where.records[0][0] + 34, 2);
    Layout read;
    std::string error;
    EXPECT_FALSE(lyttools::ReadLyt(bytes.data(), bytes.size(), read, &error));
    EXPECT_EQ(error, "the item \"Menu\": a record header runs past its item");
    // One byte less than the 36-byte header.
    EXPECT_FALSE(lyttools::ReadLyt(bytes.data(), 35, read, &error));
}

} // namespace
