/*
 * Checks shared helpers by their results: random draws, string conversion and parsing, path
 * handling and a few system services. The parsers and path helpers run through tables of inputs
 * and expected results, so a new case is a new row. Some rows pin down results a standard parser
 * would not give, such as a lone minus read as 0. The random generator, the data folder and the
 * debug variable belong to the whole process, so the tests that use them set them first instead of
 * relying on what an earlier test left.
 */
#include "core/Common.h"

#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Zest;

// --- Random numbers --------------------------------------------------------

TEST(CommonRandom, FirstOutputForSeed5489HasTopBitCleared) {
    SeedRandom(5489);
    EXPECT_EQ(RandomInt(), 1351727964);  // 3499211612 without its top bit
}

// The generator's state is 624 words, refilled as a block. 2000 draws cross the refills at draws
// 624, 1248 and 1872, so an error in the refill shows and not just one in the seeding. The mask
// drops the top bit, which keeps every draw non-negative.
TEST(CommonRandom, MatchesReferenceGeneratorAcrossSeveralBlocks) {
    for (uint32_t seed : {1u, 4357u, 0xDEADBEEFu}) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(RandomInt(), static_cast<int32_t>(reference() & 0x7FFFFFFFu))
                << "seed " << seed << " draw " << i;
        }
    }
}

// 700 draws reach past the first block of 624, so the two seeds must agree in the whole state.
TEST(CommonRandom, SeedZeroMeans4357) {
    SeedRandom(0);
    std::vector<int32_t> zero;
    for (int i = 0; i < 700; ++i) zero.push_back(RandomInt());
    SeedRandom(4357);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(RandomInt(), zero[i]) << i;
}

TEST(CommonRandom, RandomBelowIsTheNextDrawModN) {
    SeedRandom(77);
    std::vector<int32_t> draws;
    for (int i = 0; i < 50; ++i) draws.push_back(RandomInt());
    SeedRandom(77);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomBelow(7), draws[i] % 7);
    // A zero range still uses up a draw, so later draws stay in step.
    SeedRandom(77);
    // This call takes draws[0] although its result is 0 whatever was drawn; that is why the next
    // draw must be draws[1].
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(RandomInt(), draws[1]);
}

// --- Strings ---------------------------------------------------------------

TEST(CommonStrings, LowerCaseTouchesOnlyAsciiLetters) {
    // '@' and '[' stand just before 'A' and just after 'Z', so a range that is off by one shows
    // here. The byte C9 is a capital letter in Latin-1 and must stay as it is.
    EXPECT_EQ(ToLowerCase("AbC xyZ 09_[@\xC9"), "abc xyz 09_[@\xC9");
}

TEST(CommonStrings, TrimSpaces) {
    EXPECT_EQ(TrimSpaces(" \t\n\v\f\ra b\r\n"), "a b");
    EXPECT_EQ(TrimSpaces(" \t "), "");
    EXPECT_EQ(TrimSpaces(""), "");
    EXPECT_EQ(TrimSpaces("x"), "x");
}

// Each byte becomes the character with the same number, so E9 gives U+00E9. The first byte is 0,
// so a conversion that stopped at a terminator would fail the size check; one that sign-extended a
// char would fail the check of E9.
TEST(CommonStrings, WideningAndNarrowingRoundTripEveryByte) {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    std::wstring wide = WidenString(bytes);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0xE9], L'\u00E9');
    EXPECT_EQ(wide, NarrowToWide(bytes));
    EXPECT_EQ(NarrowString(wide), bytes);
    EXPECT_EQ(WideToNarrow(wide), bytes);
}

// U+0100 is the first character past the single-byte range. One such character empties the whole
// result: neither the "ab" before it nor a substitute character comes back.
TEST(CommonStrings, NarrowingFailsWholeOnAnUnconvertibleCharacter) {
    EXPECT_EQ(NarrowString(L"ab\u0100c"), "");
    EXPECT_EQ(WideToNarrow(L"\u20AC"), "");
    EXPECT_EQ(CopyString("same"), "same");
}

struct IntCase {
    const char* text;
    int value;
    bool ok;
};

// Hexadecimal is accepted after "0x", "0X" or "-x", but not after "x" or "-0x". So "-x10" is 16
// negated, while "-0x10" fails. A prefix or a minus without digits counts as 0 and succeeds. The
// magnitude of INT_MIN does not fit in an int, which matters to any change in how the sign is
// applied.
TEST(CommonStrings, ParseInt) {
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
        // A starting value that no row expects shows that the parser writes its output on failure
        // too, where it must be 0.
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

// Digits may be missing on either side of the point, or altogether: "." and "-" succeed as 0, but
// an empty text fails. A second point, an exponent, a comma or a plus sign fails the whole text
// and sets the value to 0.
TEST(CommonStrings, ParseDouble) {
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

// Groups after the first keep their zeros: 1200000 splits into 1, 200 and 000. A negative number
// gives an empty text, not a signed one.
TEST(CommonStrings, CommaSeparate) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},           {999, "999"},         {1000, "1,000"},
        {100000, "100,000"}, {1200000, "1,200,000"}, {INT_MAX, "2,147,483,647"},
        {-5, ""},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(CommaSeparate(value), text) << value;
}

TEST(CommonStrings, FormatStringHasNoLengthLimit) {
    EXPECT_EQ(FormatString("%d-%s-%02x", 7, "ab", 10), "7-ab-0a");
    EXPECT_EQ(FormatString("%s", ""), "");
    std::string longText(5000, 'q');
    // The odd character far inside the text shows that the content is right there too, not just
    // the length.
    longText[4321] = 'z';
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
}

// A name runs from '&' to the next ';'. An unknown or empty name leaves the '&' and loses the
// rest, so "a&b&gt;" reads the name "b&gt" and gives "a&". With no ';' ahead, the text stays as it
// is.
TEST(CommonStrings, DecodeXmlEntities) {
    const std::pair<const char*, const char*> cases[] = {
        {"a&lt;b&xyz;c&d", "a<b&c&d"},
        {"&lt;&gt;&amp;&quot;&apos;&nbsp;&cr;", "<>&\"' \n"},
        {"&amp;lt;", "&lt;"},  // decoded once only
        {"&;x", "&x"},
        {"a&b&gt;", "a&"},     // the name runs to the first ';'
        {"&LT;", "&"},         // names are case-sensitive
        {"tail&", "tail&"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeXmlEntities(in), out) << in;
    EXPECT_EQ(DecodeXmlEntitiesWide(L"\u00E9&gt;\u4E2D&amp;&x"), L"\u00E9>\u4E2D&&x");
}

// An empty pattern is found at 0, except in an empty text, where nothing is found. In "aaab" the
// match begun at 0 breaks at the third letter, and the search must resume at 1. Case is folded for
// ASCII alone, or E9 would already match C9 at 0.
TEST(CommonStrings, FindNoCase) {
    struct Case {
        const char* text;
        const char* pattern;
        int index;
    };
    const Case cases[] = {
        {"HelloWorld", "HELLO", 0}, {"abcABC", "Cab", 2}, {"abc", "", 0},
        {"", "", -1},               {"", "a", -1},        {"abc", "abcd", -1},
        {"abc", "x", -1},           {"aaab", "AAB", 1},   {"\xC9t\xE9", "\xE9", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(FindNoCase(c.text, c.pattern), c.index) << c.text;
}

// --- Paths -----------------------------------------------------------------

TEST(CommonPaths, NameHelpers) {
    // One table serves all four helpers because they share this signature.
    struct Case {
        std::string (*function)(std::string_view);
        const char* name;
        const char* in;
        const char* out;
    };
    // Only a dot after the last separator ends a stem. The directory comes without its separator,
    // so "/x" and "c.txt" both give an empty one. Removing takes off a single separator; adding
    // appends a backslash but leaves an empty path empty, since a lone separator would name the
    // root.
    const Case cases[] = {
        {GetFileStem, "stem", "a/b.c.txt", "b.c"},
        {GetFileStem, "stem", "a.b/c", "c"},
        {GetFileStem, "stem", ".txt", ""},
        {GetFileStem, "stem", "dir\\.hidden", ""},
        {GetFileStem, "stem", "noext", "noext"},
        {GetFileStem, "stem", "a\\b/", ""},
        {GetFileDirectory, "directory", "a\\b/c.txt", "a\\b"},
        {GetFileDirectory, "directory", "c.txt", ""},
        {GetFileDirectory, "directory", "/x", ""},
        {GetFileDirectory, "directory", "a/b/", "a/b"},
        {RemoveTrailingSlash, "remove", "a\\", "a"},
        {RemoveTrailingSlash, "remove", "a//", "a/"},
        {RemoveTrailingSlash, "remove", "a", "a"},
        {RemoveTrailingSlash, "remove", "", ""},
        {AddTrailingSlash, "add", "a", "a\\"},
        {AddTrailingSlash, "add", "a/", "a/"},
        {AddTrailingSlash, "add", "a\\", "a\\"},
        {AddTrailingSlash, "add", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.function(c.in), c.out) << c.name << " of " << c.in;
}

// Leading ".." steps each take one folder off the base: "../x.png" against "D:\games\data" drops
// "data". Steps left over when the base runs out stay in the result, and a ".." in the base cannot
// be cancelled. In a joined path, a backslash in either part turns all the separators into
// backslashes.
TEST(CommonPaths, ResolveRelativePath) {
    struct Case {
        const char* path;
        const char* base;
        const char* result;
    };
    const Case cases[] = {
        {"../img/a.png", "data\\fonts\\", "data\\img\\a.png"},
        {"x.png", "E:/gfx", "E:/gfx/x.png"},
        {"C:\\x/y.png", "data\\", "C:\\x/y.png"},     // a drive letter: untouched
        {"../x.png", "D:\\games\\data", "D:\\games\\x.png"},
        {"../a.png", "..\\", "..\\..\\a.png"},         // climbing over a climb
        {"../../a.png", "data/", "../a.png"},          // the base runs out
        {"/abs/x.png", "data/", "/abs/x.png"},         // a leading separator
        {"./../x", "a/b/", "a/x"},
        {"a/../b", "base/", "base/a/../b"},            // the first name ends the walk
        {"a/b.png", "gfx\\", "gfx\\a\\b.png"},
        {"a\\b.png", "gfx/", "gfx\\a\\b.png"},
        {"a/b.png", "", "a/b.png"},
        {"a\\b/c.png", "", "a\\b\\c.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveRelativePath(c.path, c.base), c.result) << c.path << " against " << c.base;
    }
}

// --- System ----------------------------------------------------------------

TEST(CommonSystem, VersionAnswersAndDataFolder) {
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsVistaOrLater());
    // The getter's result can take a file name directly, as a separator is added where one is
    // lacking. The folder stays set after the test, so the last call leaves it empty.
    SetAppDataFolder("C:\\ProgramData\\Game");
    EXPECT_EQ(GetAppDataFolder(), "C:\\ProgramData\\Game\\");
    SetAppDataFolder("/data/game/");
    EXPECT_EQ(GetAppDataFolder(), "/data/game/");
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");
}

TEST(CommonSystem, CriticalSectionIsReentrantAndExcludesOtherThreads) {
    CriticalSection section;
    {
        // Three holds on one thread would block for good with a lock that is not reentrant. The
        // inner block releases them before the threads start; otherwise the joins below would
        // never return.
        AutoCrit outer(section);
        AutoCrit inner(section);
        std::lock_guard<CriticalSection> again(section);
    }
    // A plain int on purpose: the section alone keeps the two threads' increments apart, and a
    // lost one would leave the sum below 2 * 10000.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            AutoCrit hold(section);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

// The variable changes between the two calls, so its value must not be remembered from the first
// one. Each capture has to be fetched before the next begins.
TEST(CommonSystem, DebugOutputOnlyWhenAskedFor) {
    unsetenv("CATGAME_DEBUG");
    testing::internal::CaptureStderr();
    DebugPrintf("quiet %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setenv("CATGAME_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    DebugPrintf("loud %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud 2\n");
    unsetenv("CATGAME_DEBUG");
}

} // namespace
