/*
 * Tests constants that can be changed in a running program by editing its source: the literal
 * parsers, the scan that finds tags in memory, and the reload that hands tags their new values. A
 * reload test registers a TestTag under a path in the fixture's temporary folder, reads it so that
 * the path is tracked, writes source text there, calls ReloadModVals and reads the tag again. The
 * registry of files and tags is global and points at the tags themselves, so tests that fill it
 * also reset it. Problems come back as message boxes, whose recorded caption and text are
 * compared.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/debug/ModVal.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
// The tagging construct's short names come last.
#include "core/debug/TweakableConstant.h"

using Zest::ModValTag;

namespace {

// A tag of the program itself, on a line the scan test knows.
constexpr int kTaggedLine = __LINE__; int TaggedTwelve() { return M(12); }

// The tag word is put together at run time, so no constant of this program
// reads like a tag.
std::string TagText(const std::string& file, int line, int index)
{
    // The file name runs straight into the line number, and a comma parts line and index:
    // "/src/one.cpp", 14 and 2 end up as "/src/one.cpp14,2". A name that itself ended in a digit
    // could not be split off again correctly.
    return std::string("ZESTMOD") + "VAL" + file + std::to_string(line) + "," + std::to_string(index);
}

// A tag made at run time for a file of the test's own: what the tagging
// construct leaves in the program, with a text of our choosing.
struct TestTag {
    // The registry keeps a pointer to this hook, not a copy, so a reload writes its value where
    // Read finds it.
    ModValTag<512> mTag{};

    TestTag(const std::string& file, int line, int index)
    {
        std::string text = TagText(file, line, index);
        // Strictly less, so that at least one zero byte from the memset stays behind the text and
        // ends it.
        EXPECT_LT(text.size(), sizeof(mTag.mText));
        std::memset(mTag.mText, 0, sizeof(mTag.mText));
        std::memcpy(mTag.mText, text.data(), text.size());
        // The block handed over is the whole tag and not just its text, because the scan needs the
        // hook that sits in front of the text.
        EXPECT_TRUE(Zest::ScanBlockForModVals(reinterpret_cast<const char*>(&mTag), sizeof(mTag)));
    }
};

// Gives each reload test a folder of its own, an empty registry and message boxes that do not wait
// for anyone.
class ModValTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Zest::ResetModVals();
        char pattern[] = "/tmp/catgame-modval-XXXXXX";
        // mkdtemp writes the real name over the six X characters and returns the same buffer, so
        // this has to be a writable array, and the name is copied to mDir before the array goes
        // out of scope.
        char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        mDir = dir;
        // Quiet boxes are still counted and remembered, which is how the tests read the messages
        // of a reload.
        plat::SetMessageBoxQuiet(true);
        plat::ClearScriptedAnswers();
    }
    void TearDown() override
    {
        Zest::ResetModVals();
        plat::RemoveTree(mDir);
        plat::ClearResolverCache();
    }

    // The temporary stream is closed at the end of its statement, so the text is completely on
    // disk before a reload opens it. Binary mode keeps the line ends as given, and the resolver's
    // cache is dropped because the file may not have existed at an earlier lookup.
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = mDir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        plat::ClearResolverCache();
        return path;
    }
    // Moves the file's last write seconds into the future, so the reload
    // sees it as changed however quickly the test runs.
    void Touch(const std::string& path, int secondsAhead)
    {
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Entry 0 is the access time, which is put back as it was; entry 1 is the modification
        // time, the one moved.
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec += secondsAhead;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    std::string mDir;
};

TEST(ModValParse, Integers)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The closing parenthesis must follow the number directly, so "12" and "12 )" both fail. Hex
    // takes no minus sign, and 0xFFFFFFFF fills all 32 bits and reads as -1.
    const Case cases[] = {
        {"12)", true, 12},        {"0x1F)", true, 31},   {"0X1f)", true, 31},  {"-3)", true, -3},
        {"0)", true, 0},          {"0xFFFFFFFF)", true, -1},
        {"1.5f)", false, 0},      {"12", false, 0},      {"12 )", false, 0},   {"abc)", false, 0},
        {"_1)", false, 0},        {"-0x10)", false, 0},  {"00x1)", false, 0},  {"-)", false, 0},
        {")", false, 0},          {"0x)", false, 0},     {"\"7\")", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that a failed parse stores 0 and does not leave the old value
        // standing.
        int value = 99;
        EXPECT_EQ(Zest::ParseModValInt(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ModValParse, Decimals)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // A single f may follow the digits, and digits may be absent on one side of the point, but an
    // exponent as in "1e3" is refused.
    const Case cases[] = {
        {"1.5f)", true, 1.5}, {"-2.25)", true, -2.25}, {"3)", true, 3.0},   {"7f)", true, 7.0},
        {".5)", true, 0.5},   {"10.)", true, 10.0},    {"1.5", false, 0.0}, {"1.5ff)", false, 0.0},
        {"abc)", false, 0.0}, {"1e3)", false, 0.0},    {"-)", false, 0.0},  {"f)", false, 0.0},
    };
    for (const Case& c : cases) {
        double value = 99.0;
        EXPECT_EQ(Zest::ParseModValFloat(&value, c.text), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(ModValParse, Strings)
{
    struct Case {
        const char* text;
        bool ok;
        const char* value;
    };
    // Unlike the number parsers, this one is content without a closing parenthesis. It does insist
    // on the opening quote as the very first character, a closing quote and escapes it knows, so
    // "\q" fails.
    const Case cases[] = {
        {"\"a\\tb\")", true, "a\tb"},   {"\"q\\\"x\")", true, "q\"x"}, {"\"a\\\\b\")", true, "a\\b"},
        {"\"line\\n\")", true, "line\n"}, {"\"\")", true, ""},        {"\"no paren\"", true, "no paren"},
        {"\"a\\qb\")", false, ""},      {"\"open", false, ""},         {"\"ends\\", false, ""},
        {"12)", false, ""},             {" \"x\")", false, ""},
    };
    for (const Case& c : cases) {
        std::string value = "old";
        EXPECT_EQ(Zest::ParseModValString(value, c.text), c.ok) << c.text;
        // After a failure the content of the string is left open, so it is compared for successful
        // cases alone.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ModValParse, TrailingNumberPair)
{
    struct Case {
        const char* text;
        bool ok;
        const char* rest;
        int first;
        int second;
    };
    // On success the numbers are cut off the text, so "file.cpp12,3" leaves "file.cpp"; on failure
    // the text stays whole. "12,3" fails because no name is left in front of the numbers.
    const Case cases[] = {
        {"file.cpp12,3", true, "file.cpp", 12, 3},
        {"/src/a.h7,0", true, "/src/a.h", 7, 0},
        {"12,3", false, "12,3", 0, 0},
        {"file.cpp12", false, "file.cpp12", 0, 0},
        {"file.cpp12,", false, "file.cpp12,", 0, 0},
        {"file.cpp,3", false, "file.cpp,3", 0, 0},
        {"a1,2x", false, "a1,2x", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        int first = 0;
        int second = 0;
        EXPECT_EQ(Zest::SplitTrailingNumberPair(text, &first, &second), c.ok) << c.text;
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

TEST(ModValScan, FindsWordsOnlyInsideTheBlock)
{
    const char block[] = "abcWORDxyzWORDWO";
    // Leaves out the terminating zero, which gives 16 bytes: the word stands at 3 and at 10, and
    // the cut-off "WO" at 14.
    const size_t length = sizeof(block) - 1;
    const std::string word = "WORD";
    EXPECT_EQ(Zest::FindStringInBlock(word, block, length, block), block + 3);
    EXPECT_EQ(Zest::FindStringInBlock(word, block, length, block + 4), block + 10);
    EXPECT_EQ(Zest::FindStringInBlock(word, block, length, block + 11), nullptr);  // "WO" at the end is cut off
    // The word at 3 covers bytes 3 to 6 and so needs a length of 7; with 6 its last letter lies
    // outside the block.
    EXPECT_EQ(Zest::FindStringInBlock(word, block, 6, block), nullptr);
    // The word has 17 characters against 16 in the block, so a search that subtracts the lengths
    // must not wrap around.
    EXPECT_EQ(Zest::FindStringInBlock("abcWORDxyzWORDWOX", block, length, block), nullptr);
}

TEST(ModValScan, RegistersTagsWithTheirHooks)
{
    // Two tags in one block, a stray word without a line, a word with no
    // room for a hook in front of it and one whose hook is out of line.
    std::string first = TagText("/src/one.cpp", 14, 0);
    std::string second = TagText("/src/one.cpp", 14, 2);
    std::string stray = std::string("ZESTMOD") + "VALnothing";
    std::string crooked = TagText("/src/crooked.cpp", 3, 0);
    std::vector<char> block;
    // Lays out one tag as it would lie in memory: padding up to the wanted alignment, filler bytes
    // in the hook's place, then the text and its zero. It returns an offset and not a pointer,
    // since the vector may move its storage when the next tag is added.
    auto put = [&](const std::string& text, size_t skew = 0) {
        while (block.size() % alignof(Zest::ModValHook) != skew)
            block.push_back('\0');
        block.insert(block.end(), Zest::kModValTextOffset, '\x01');
        size_t at = block.size();
        block.insert(block.end(), text.begin(), text.end());
        block.push_back('\0');
        return at;
    };
    // This text starts at offset 0 of the block, so a hook in front of it would begin before the
    // block.
    std::string early = TagText("/src/early.cpp", 1, 0);
    block.insert(block.end(), early.begin(), early.end());
    block.push_back('\0');
    size_t firstAt = put(first);
    put(stray);
    // A skew of 1 puts the place of the hook one byte past an aligned address, so the tag must be
    // passed over although its text is well formed.
    put(crooked, 1);
    size_t secondAt = put(second);

    ASSERT_TRUE(Zest::ScanBlockForModVals(block.data(), block.size()));
    Zest::ModValFileMap& files = Zest::GetModValFileMap();
    // Of the five texts just the two for one.cpp are accepted, and they share one file entry.
    ASSERT_EQ(files.size(), 1u);
    const Zest::ModValFile& one = files.at("/src/one.cpp");
    // Finding a tag does not track its file; that takes a read of the tag.
    EXPECT_FALSE(one.mTracked);
    ASSERT_EQ(one.mLines.size(), 2u);
    EXPECT_EQ(reinterpret_cast<const char*>(one.mLines.at({14, 0}).mTag),
              block.data() + firstAt - Zest::kModValTextOffset);
    EXPECT_EQ(one.mLines.at({14, 2}).mIndex, 2);
    EXPECT_EQ(reinterpret_cast<const char*>(one.mLines.at({14, 2}).mTag),
              block.data() + secondAt - Zest::kModValTextOffset);

    std::string none = "no tags here";
    EXPECT_FALSE(Zest::ScanBlockForModVals(none.data(), none.size()));
    // The map holds pointers into block, so it is emptied before the vector is freed. A plain TEST
    // has no fixture to do it.
    Zest::ResetModVals();
}

TEST(ModValScan, FindsTheProgramsOwnTagsAndTheRunOnesAreTracked)
{
    Zest::ResetModVals();
    EXPECT_EQ(TaggedTwelve(), 12);  // running the tag hooks it
    Zest::ScanImageForModVals();

    const Zest::ModValFile* file = nullptr;
    for (const auto& [name, entry] : Zest::GetModValFileMap()) {
        // The recorded name can have a folder in front, so its last 14 characters, the length of
        // "ModValTest.cpp", are compared.
        if (name.size() >= 14 && name.compare(name.size() - 14, 14, "ModValTest.cpp") == 0)
            file = &entry;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->mTracked);
    // Lines are keyed by line number and by the position of the call on that line; TaggedTwelve
    // has the one call there, hence index 0.
    auto line = file->mLines.find({kTaggedLine, 0});
    ASSERT_NE(line, file->mLines.end());
    EXPECT_EQ(line->second.mTag->mUnhooked.load(), 0);
    ASSERT_NE(line->second.mTag->mRecord.load(), nullptr);
    // The tag has a record because it ran, but no reload has given it a value, so it still returns
    // its literal.
    EXPECT_EQ(line->second.mTag->mRecord.load()->mOverridden, 0);

    // A reset puts the tag back as the program started.
    Zest::ModValHook* tag = line->second.mTag;
    // The hook is part of the program and outlives the reset, so it is checked through tag; file
    // and line point into the map being reset and are not used again.
    Zest::ResetModVals();
    EXPECT_EQ(tag->mUnhooked.load(), 1);
    EXPECT_EQ(tag->mRecord.load(), nullptr);
    EXPECT_EQ(TaggedTwelve(), 12);
    Zest::ResetModVals();
}

TEST_F(ModValTest, ReloadAppliesEveryKindOfLiteralAndRereadsAChangedFile)
{
    const std::string source = mDir + "/tweaks.cpp";
    TestTag count(source, 2, 0);
    TestTag speed(source, 2, 1);
    TestTag name(source, 3, 0);
    TestTag hex(source, 5, 0);
    TestTag negative(source, 6, 0);
    TestTag commented(source, 1, 0);
    TestTag notACall(source, 7, 0);
    TestTag continued(source, 9, 0);

    // Before any reload every tag reads its literal; reading one marks the
    // file to be re-read.
    EXPECT_EQ(count.mTag.Read(1), 1);
    EXPECT_TRUE(Zest::GetModValFileMap().at(source).mTracked);

    Write("tweaks.cpp",
          "// M(99) in a comment is no call\n"
          "int count = M(7); float speed = M1(1.5f);\n"
          "const char* name = M(\"cat\\tdog\");\n"
          "/* M(5) in a block\n"
          "   comment */ int hex = M(0x1F);\n"
          "const char* s = \"M(3)\"; int negative = M(-3);\n"
          "int NM(5);\n"
          "const char* two = \"one \\\n"
          "two\"; int next = M(-0.5);\n");
    EXPECT_TRUE(Zest::ReloadModVals());  // newer than the program

    // The argument is the literal compiled into the program, chosen to differ from the text in the
    // file, so a matching result can come from the reload alone.
    EXPECT_EQ(count.mTag.Read(1), 7);
    EXPECT_FLOAT_EQ(speed.mTag.Read(0.0f), 1.5f);
    EXPECT_STREQ(name.mTag.Read(""), "cat\tdog");
    EXPECT_EQ(hex.mTag.Read(0), 31);
    EXPECT_EQ(negative.mTag.Read(0), -3);
    EXPECT_EQ(commented.mTag.Read(42), 42);
    EXPECT_EQ(notACall.mTag.Read(42), 42);
    EXPECT_DOUBLE_EQ(continued.mTag.Read(1.0), -0.5);
    // An integer tag takes the whole part of a decimal written in its place.
    EXPECT_EQ(continued.mTag.Read(1), 0);

    // Unchanged: the values stay and the warning lists the file.
    int boxes = plat::MessageBoxCount();
    // False here means that nothing was newer than at the last reload, not that parsing failed;
    // the caption tells the two apart.
    EXPECT_FALSE(Zest::ReloadModVals());
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(plat::LastMessageBox().caption, "MODVAL WARNING!");
    EXPECT_EQ(plat::LastMessageBox().text, "WARNING: No file changes detected.  Files parsed: \r\n  " + source);
    EXPECT_EQ(count.mTag.Read(1), 7);

    // Edited: the new text is read.
    Write("tweaks.cpp",
          "\n"
          "int count = M(8); float speed = M1(2);\n"
          "const char* name = M(\"dog\");\n"
          "\n"
          "int hex = M(0x10);\n"
          "int negative = M(-4);\n");
    Touch(source, 10);
    EXPECT_TRUE(Zest::ReloadModVals());
    EXPECT_EQ(count.mTag.Read(1), 8);
    EXPECT_FLOAT_EQ(speed.mTag.Read(0.0f), 2.0f);  // an integer in a decimal's place
    EXPECT_STREQ(name.mTag.Read(""), "dog");
    EXPECT_EQ(hex.mTag.Read(0), 16);
    EXPECT_EQ(negative.mTag.Read(0), -4);
    // A tag whose call is gone keeps its last value.
    EXPECT_DOUBLE_EQ(continued.mTag.Read(1.0), -0.5);
}

TEST_F(ModValTest, ReloadStopsAtTheFirstProblemWithItsMessage)
{
    struct Case {
        const char* name;
        const char* text;
        const char* caption;
        const char* message;  // after "ERROR in <file>"
    };
    const Case cases[] = {
        {"parse.cpp", "int a = M(7);\nint b = M(abc);\n", "MODVAL ERROR", " on line 2.  Parsing Error."},
        {"quotes.cpp", "int a = M(7);\nconst char* s = \"open;\n", "MODVAL ERROR", " on line 2: Error parsing quotes"},
        {"linecomment.cpp", "int a = M(7);\n// goes on \\\n", "MODVAL ERROR", " on line 2: Error parsing c++ comment"},
        {"blockcomment.cpp", "int a = M(7);\n/* never closed\n\n", "MODVAL ERROR", " on line 3: Error parsing c comment"},
    };
    for (const Case& c : cases) {
        Zest::ResetModVals();
        std::string path = Write(c.name, c.text);
        TestTag first(path, 1, 0);
        TestTag second(path, 2, 0);
        // The read tracks the file; without it the reload would not open the file and no error
        // would appear.
        EXPECT_EQ(first.mTag.Read(1), 1);
        EXPECT_FALSE(Zest::ReloadModVals()) << c.name;
        EXPECT_EQ(plat::LastMessageBox().caption, c.caption) << c.name;
        EXPECT_EQ(plat::LastMessageBox().text, "ERROR in " + path + c.message) << c.name;
        EXPECT_EQ(plat::LastMessageBox().style & plat::kMbIconError, plat::kMbIconError);
        // What was parsed before the problem stays applied.
        EXPECT_EQ(first.mTag.Read(1), 7) << c.name;
        // first and second end with this round of the loop, so the registry must let go of them
        // before that.
        Zest::ResetModVals();
    }
}

TEST_F(ModValTest, AMissingSourceFileIsReported)
{
    std::string path = mDir + "/gone.cpp";
    TestTag tag(path, 1, 0);
    // Tracks a path at which no file was ever written, so the reload has something to open and
    // fails.
    EXPECT_EQ(tag.mTag.Read(5), 5);
    EXPECT_FALSE(Zest::ReloadModVals());
    EXPECT_EQ(plat::LastMessageBox().caption, "MODVAL ERROR!");
    EXPECT_EQ(plat::LastMessageBox().text, "ERROR: Unable to open " + path + " for reparsing.");
    EXPECT_EQ(tag.mTag.Read(5), 5);
}

TEST_F(ModValTest, NothingTrackedGivesTheNoneWarning)
{
    // Tags that never ran are found by the scan but their files are not
    // re-read.
    std::string path = Write("idle.cpp", "int a = M(7);\n");
    TestTag tag(path, 1, 0);
    // The file exists and holds a different value, yet it is not listed as parsed, because the tag
    // was not read.
    EXPECT_FALSE(Zest::ReloadModVals());
    EXPECT_EQ(plat::LastMessageBox().caption, "MODVAL WARNING!");
    EXPECT_EQ(plat::LastMessageBox().text, "WARNING: No file changes detected.  Files parsed: \r\n  none");
    EXPECT_EQ(plat::LastMessageBox().style & plat::kMbIconWarning, plat::kMbIconWarning);
}

} // namespace
