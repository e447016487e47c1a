#include "world/IniReader.h"

#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/TempFolder.h"
#include "world/WorldGlobals.h"

namespace {

using testutil::MakeFile;
using testutil::TempFolder;

class IniReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorldGlobals(); }
    void TearDown() override { ResetWorldGlobals(); }

    // Writes content as a file of the test folder and returns its path.
    std::string Write(const std::string& name, const std::string& content)
    {
        std::string path = mFolder / name;
        MakeFile(path, content);
        return path;
    }

    // The value as IniReadString gives it, or "<false>".
    static std::string Read(const std::string& path, const char* section, const char* key, int32_t max = 512)
    {
        std::vector<char> out(static_cast<size_t>(max) + 1, 'x');
        if (!IniReadString(path.c_str(), section, key, out.data(), max))
            return "<false>";
        return std::string(out.data());
    }

    TempFolder mFolder;
};

// One file that exercises the lookup rules.
const char kRules[] =
    "[hero]\n"
    "speed=5\n"
    "   indented=7\n"
    "\tin_tab=8\n"
    "spaced =3\n"
    "box= box.png  \n"
    "time=\n"
    "frames=4\n"
    "crlf=v\r\n"
    "a=b=c\n"
    "x y=9\n"
    "[hero2]\n"
    "speed=7\n"
    "late=1\n"
    "[ hero3]\n"
    "k=3\n"
    "[brk]\n"
    "v=x[y]\n"
    "w=1\n"
    "[end]\n"
    "last=tail";

struct LookupCase {
    const char* section;
    const char* key;
    const char* expected;  // "<false>" when not found
};

class IniLookupTest : public IniReaderTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(IniLookupTest, FindsValuesByTheWrittenRules)
{
    const LookupCase& c = GetParam();
    std::string path = Write("rules.ini", kRules);
    EXPECT_EQ(Read(path, c.section, c.key), c.expected) << "[" << c.section << "] " << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Ini, IniLookupTest,
    ::testing::Values(
        LookupCase{"hero", "speed", "5"},
        // a later section whose name starts the same is not confused with it
        LookupCase{"hero2", "speed", "7"},
        LookupCase{"her", "speed", "<false>"},
        LookupCase{"Hero", "speed", "<false>"},
        // blanks before the key are skipped, blanks before "=" are part of it
        LookupCase{"hero", "indented", "7"},
        LookupCase{"hero", "in_tab", "8"},
        LookupCase{"hero", "spaced", "<false>"},
        LookupCase{"hero", "spaced ", "3"},
        // leading blanks of a value skipped, trailing ones kept
        LookupCase{"hero", "box", "box.png  "},
        // an empty value takes the text of the next line
        LookupCase{"hero", "time", "frames=4"},
        LookupCase{"hero", "frames", "4"},
        LookupCase{"hero", "crlf", "v"},
        // a second "=" on a line is tested against the text since the first
        LookupCase{"hero", "a", "b=c"},
        LookupCase{"hero", "b", "c"},
        // a key with a blank inside matches a name of its length whose
        // leading characters are its non-blank ones
        LookupCase{"hero", "x y", "<false>"},
        LookupCase{"hero", "xy ", "9"},
        // a key only in a later section is not found in an earlier one
        LookupCase{"hero", "late", "<false>"},
        LookupCase{"hero2", "late", "1"},
        // the same rule for section names
        LookupCase{"hero3", "k", "<false>"},
        LookupCase{" hero3", "k", "<false>"},
        LookupCase{"hero3 ", "k", "3"},
        // a section ends at the next "[", even inside a value
        LookupCase{"brk", "v", "x[y]"},
        LookupCase{"brk", "w", "<false>"},
        // a value may end at the end of the file
        LookupCase{"end", "last", "tail"},
        LookupCase{"missing", "speed", "<false>"}));

TEST_F(IniReaderTest, ValuesOfMaxCharactersAreRefused)
{
    std::string path = Write("len.ini", "[s]\nfive=abcde\n");
    struct Case {
        int32_t max;
        const char* expected;
    };
    for (const Case& c : {Case{6, "abcde"}, Case{5, "<false>"}, Case{1, "<false>"}})
        EXPECT_EQ(Read(path, "s", "five", c.max), c.expected) << "max " << c.max;

    // A refused value leaves the max bytes all zero; the byte after them is
    // not touched.
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_FALSE(IniReadString(path.c_str(), "s", "five", out, 5));
    EXPECT_EQ(std::string(out, 5), std::string(5, '\0'));
    EXPECT_EQ(out[5], 'x');
}

TEST_F(IniReaderTest, IntegersAndFloatsGoToTheirGlobals)
{
    std::string path = Write("num.ini",
                             "[n]\n"
                             "speed=5\n"
                             "neg= -12abc\n"
                             "hex=0x10\n"
                             "nine=123456789\n"
                             "ten=1234567890\n"
                             "word=abc\n"
                             "f=2.5\n"
                             "e=1e3\n");
    struct IntCase {
        const char* key;
        bool found;
        int32_t value;
    };
    gIniInt = 77;
    for (const IntCase& c : {IntCase{"speed", true, 5}, IntCase{"neg", true, -12}, IntCase{"hex", true, 0},
                             IntCase{"nine", true, 123456789}, IntCase{"word", true, 0}}) {
        gIniInt = 77;
        EXPECT_EQ(IniReadInt(path.c_str(), "n", c.key), c.found) << c.key;
        EXPECT_EQ(gIniInt, c.value) << c.key;
    }
    // Too long for the ten-character read, and missing: false, unchanged.
    for (const char* key : {"ten", "nothing"}) {
        gIniInt = 77;
        EXPECT_FALSE(IniReadInt(path.c_str(), "n", key)) << key;
        EXPECT_EQ(gIniInt, 77) << key;
    }

    gIniFloat = -1.0f;
    EXPECT_TRUE(IniReadFloat(path.c_str(), "n", "f"));
    EXPECT_EQ(gIniFloat, 2.5f);
    EXPECT_TRUE(IniReadFloat(path.c_str(), "n", "e"));
    EXPECT_EQ(gIniFloat, 1000.0f);
    EXPECT_FALSE(IniReadFloat(path.c_str(), "n", "nothing"));
    EXPECT_EQ(gIniFloat, 1000.0f);
}

// The player's language must not change how "2.5" reads.
TEST_F(IniReaderTest, FloatsReadWithAPointUnderAnyLocale)
{
    std::string path = Write("loc.ini", "[n]\nf=2.5\n");
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    }
    EXPECT_TRUE(IniReadFloat(path.c_str(), "n", "f"));
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(gIniFloat, 2.5f);
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST_F(IniReaderTest, ListsSectionsInFileOrder)
{
    struct Case {
        const char* content;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"[a]\nk=1\n[b c]\n", {"a", "b c"}},
        {"", {}},
        {"no sections=1\n] stray\n", {}},
        // a "[" inside brackets is part of the name; a "]" outside is ignored
        {"]x\n[p[q]\n[]\n[last]", {"p[q", "", "last"}},
        {"[open but never closed\n", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = Write("list" + std::to_string(n++) + ".ini", c.content);
        EXPECT_EQ(IniListSections(path.c_str()), c.expected) << c.content;
    }
    EXPECT_TRUE(IniListSections((mFolder / "missing.ini").c_str()).empty());
}

TEST_F(IniReaderTest, KeepsTheLastFileUntilAnotherIsRead)
{
    // A path far longer than 64 characters is cached like any other.
    std::string first = Write(std::string(80, 'p') + ".ini", "[s]\nk=old\n");
    std::string second = Write("second.ini", "[s]\nk=two\n");
    EXPECT_EQ(Read(first, "s", "k"), "old");

    // The same path again costs no file access: the change is not seen.
    MakeFile(first, "[s]\nk=new\n");
    EXPECT_EQ(Read(first, "s", "k"), "old");

    // Another file replaces the cache; going back reads the file again.
    EXPECT_EQ(Read(second, "s", "k"), "two");
    EXPECT_EQ(Read(first, "s", "k"), "new");

    // After the cache is freed the file is read afresh.
    MakeFile(first, "[s]\nk=third\n");
    IniFreeCache();
    EXPECT_EQ(Read(first, "s", "k"), "third");
}

TEST_F(IniReaderTest, MissingAndEmptyFilesAreTriedAgain)
{
    std::string path = mFolder / "later.ini";
    EXPECT_EQ(Read(path, "s", "k"), "<false>");
    MakeFile(path, "");
    EXPECT_EQ(Read(path, "s", "k"), "<false>");
    MakeFile(path, "[s]\nk=here\n");
    EXPECT_EQ(Read(path, "s", "k"), "here");
}

TEST_F(IniReaderTest, NullArgumentsAreRefused)
{
    std::string path = Write("n.ini", "[s]\nk=1\n");
    char out[8];
    EXPECT_FALSE(IniReadString(nullptr, "s", "k", out, 8));
    EXPECT_FALSE(IniReadString(path.c_str(), nullptr, "k", out, 8));
    EXPECT_FALSE(IniReadString(path.c_str(), "s", nullptr, out, 8));
    EXPECT_FALSE(IniReadString(path.c_str(), "s", "k", nullptr, 8));
    EXPECT_FALSE(IniReadString(path.c_str(), "s", "k", out, 0));
    EXPECT_TRUE(IniListSections(nullptr).empty());
}

TEST(IniScanTest, MatchNameComparesNonBlankCharactersOverTheWholeSpan)
{
    struct Case {
        const char* name;
        const char* span;
        bool match;
    };
    const Case cases[] = {
        {"speed", "speed", true},   {"speed", "speeds", false}, {"speed", "Speed", false},
        {"sp d", "sp d", false},    {"spd  ", "sp  d", true},   {"", "", true},
        {"ab", "a\tb", false},      {"ab ", "a\rb", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniMatchName(c.name, static_cast<int32_t>(std::strlen(c.span)), c.span), c.match)
            << "'" << c.name << "' against '" << c.span << "'";
    }
}

TEST(IniScanTest, FindsOffsetsInAText)
{
    const std::string text = "[a]\nk=1\n[b]\nk=2\n";
    EXPECT_EQ(IniFindSection(text, "a"), 3);
    EXPECT_EQ(IniFindSection(text, "b"), 11);
    EXPECT_EQ(IniFindSection(text, "c"), -1);
    EXPECT_EQ(IniFindKey(text, 3, "k"), 6);
    EXPECT_EQ(IniFindKey(text, 11, "k"), 14);
    EXPECT_EQ(IniFindKey(text, 3, "z"), -1);
    // A text that is not terminated is never read past its size.
    const std::string_view cut(text.data(), 5);
    EXPECT_EQ(IniFindKey(cut, 3, "k"), -1);
}

// The loading thread and the main thread read INI files at the same time;
// each must get the values of its own file and its own results.
TEST_F(IniReaderTest, TwoThreadsReadTwoFilesSafely)
{
    std::string one = Write("one.ini", "[s]\nk=1\nname=first\n");
    std::string two = Write("two.ini", "[s]\nk=2\nname=second\n");
    auto reader = [](std::string path, int32_t expected, const char* name, int* failures) {
        for (int i = 0; i < 200; ++i) {
            char out[32];
            if (!IniReadInt(path.c_str(), "s", "k") || gIniInt != expected)
                ++*failures;
            if (!IniReadString(path.c_str(), "s", "name", out, 32) || std::strcmp(out, name) != 0)
                ++*failures;
        }
    };
    int failuresOne = 0;
    int failuresTwo = 0;
    std::thread first(reader, one, 1, "first", &failuresOne);
    std::thread second(reader, two, 2, "second", &failuresTwo);
    first.join();
    second.join();
    EXPECT_EQ(failuresOne, 0);
    EXPECT_EQ(failuresTwo, 0);
}

TEST_F(IniReaderTest, LoadWholeFileReportsSizeAndEmptiness)
{
    FileBuffer buffer;
    buffer.path = Write("bytes.bin", std::string("a\0b", 3));
    EXPECT_TRUE(LoadWholeFile(buffer));
    EXPECT_EQ(buffer.size, 3);
    EXPECT_EQ(buffer.data, (std::vector<uint8_t>{'a', 0, 'b'}));

    buffer.path = Write("empty.bin", "");
    EXPECT_FALSE(LoadWholeFile(buffer));
    EXPECT_EQ(buffer.size, 0);

    buffer.path = mFolder / "missing.bin";
    EXPECT_FALSE(LoadWholeFile(buffer));
    EXPECT_EQ(buffer.size, 0);
}

TEST_F(IniReaderTest, ResetForgetsTheFileAndTheResults)
{
    std::string path = Write("r.ini", "[s]\nk=4\nf=1.5\n");
    ASSERT_TRUE(IniReadInt(path.c_str(), "s", "k"));
    ASSERT_TRUE(IniReadFloat(path.c_str(), "s", "f"));
    MakeFile(path, "[s]\nk=9\n");
    ResetWorldGlobals();
    EXPECT_EQ(gIniInt, 0);
    EXPECT_EQ(gIniFloat, 0.0f);
    ASSERT_TRUE(IniReadInt(path.c_str(), "s", "k"));
    EXPECT_EQ(gIniInt, 9);
}

} // namespace
