/*
 * Feeds small descriptor texts to DescParser and compares the element trees, the order and line
 * numbers of the commands, and the error texts. LoadDescriptor splits a file into commands, each
 * is tokenized into a list, and RecordingParser notes it in RunCommand. The conversion tests run
 * no commands: they put defines straight into mDefineMap, get their arguments from Tokenize and
 * hand single elements to EvaluateList and the DataTo methods. Failures are told by the return
 * value, with mError as the message where there is one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/fonts/DescParser.h"
#include "platform/files/Files.h"
#include "tests/platform/TempFolder.h"

using Zest::DataElement;
using Zest::DescParser;
using Zest::ListDataElement;
using Zest::SingleDataElement;

namespace {

// Writes down every command it is given, with the line it began on; the
// command word FAIL fails.
class RecordingParser : public DescParser {
public:
    // The command is noted before its word is looked at, so a failing one is on the list too. The
    // cast relies on ParseCommand refusing a command that begins with a list.
    bool RunCommand(const ListDataElement& params) override
    {
        mCommands.push_back(std::to_string(mCurrentLine) + " " + ElementToText(&params));
        if (static_cast<const SingleDataElement*>(params.At(0))->mString == "FAIL")
            return Error("Failed");
        return true;
    }

    std::vector<std::string> mCommands;
};

struct TokenCase {
    const char* text;
    const char* tokens;  // the list as text, or "" when it fails
    const char* error;
};

class TokenizeTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, SplitsWordsListsAndQuotes)
{
    const TokenCase& c = GetParam();
    RecordingParser parser;
    ListDataElement out;
    size_t pos = 0;
    bool ok = parser.Tokenize(c.text, pos, &out, false);
    if (c.error[0] == '\0') {
        ASSERT_TRUE(ok) << parser.mError;
        EXPECT_EQ(DescParser::ElementToText(&out), c.tokens);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(parser.mError, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizeTest,
    ::testing::Values(TokenCase{"A (1, 2) 3", "(A, (1, 2), 3)", ""}, TokenCase{"A(1)", "", "Unexpected List Start"},
                      TokenCase{"A 1)", "", "Unexpected List End"}, TokenCase{"A (1", "", "Unterminated List"},
                      TokenCase{"A 'b", "", "Unterminated Single Quotes"},
                      TokenCase{"A \"b", "", "Unterminated Double Quotes"},
                      TokenCase{"A 'b c, d' e", "(A, 'b c, d', e)", ""},
                      TokenCase{"A \"it's\"", "(A, \"it's\")", ""}, TokenCase{"A 'say \"hi\"'", "(A, 'say \"hi\"')", ""},
                      TokenCase{"A 'it\\'s'", "(A, 'it's')", ""}, TokenCase{"A\\ B C", "(A B, C)", ""},
                      TokenCase{"A,B\tC\nD", "(A, B, C, D)", ""}, TokenCase{"A ((1), ())", "(A, ((1), ()))", ""},
                      TokenCase{"A x'y z'", "(A, x'y z')", ""}, TokenCase{"", "()", ""}));

// The outermost list counts as one level, so kMaxListDepth - 1 brackets still pass. The 100000
// brackets must end in an error; going one call deeper for each could run out of stack.
TEST(DescParserTest, ListsNestOnlySoDeep)
{
    RecordingParser parser;
    std::string shallow = "A " + std::string(DescParser::kMaxListDepth - 1, '(') +
                          std::string(DescParser::kMaxListDepth - 1, ')');
    ListDataElement out;
    size_t pos = 0;
    EXPECT_TRUE(parser.Tokenize(shallow, pos, &out, false)) << parser.mError;

    std::string deep = "A " + std::string(100000, '(');
    ListDataElement deepOut;
    pos = 0;
    EXPECT_FALSE(parser.Tokenize(deep, pos, &deepOut, false));
    EXPECT_EQ(parser.mError, "Unexpected List Start");
}

TEST(DescParserTest, ACommandMustBeginWithAWord)
{
    RecordingParser parser;
    EXPECT_FALSE(parser.ParseCommand("(1) A"));
    EXPECT_EQ(parser.mError, "Missing Command");
    EXPECT_TRUE(parser.ParseCommand("   "));
    EXPECT_TRUE(parser.mCommands.empty());
}

struct UnquoteCase {
    const char* text;
    const char* result;
};

class UnquoteTest : public ::testing::TestWithParam<UnquoteCase> {};

TEST_P(UnquoteTest, DropsTheOuterQuotes)
{
    EXPECT_EQ(DescParser::Unquote(GetParam().text), GetParam().result);
}

// A doubled quote inside stands for one, so 'it''s' becomes it's. The other kind of quote is kept,
// and text without quotes comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, UnquoteTest,
                         ::testing::Values(UnquoteCase{"'it''s'", "it's"}, UnquoteCase{"plain", "plain"},
                                           UnquoteCase{"'a\"b'", "a\"b"}, UnquoteCase{"\"a'b\"", "a'b"},
                                           UnquoteCase{"'font.png'", "font.png"}, UnquoteCase{"", ""}));

struct LiteralCase {
    const char* text;
    bool literal;
};

class StartsLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(StartsLiteralTest, NumbersAndQuotedTexts)
{
    EXPECT_EQ(DescParser::StartsLiteral(GetParam().text), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartsLiteralTest,
                         ::testing::Values(LiteralCase{"12", true}, LiteralCase{"-3", true}, LiteralCase{"+5", true},
                                           LiteralCase{"'x'", true}, LiteralCase{"\"x\"", true},
                                           LiteralCase{"name", false}, LiteralCase{"_1", false},
                                           LiteralCase{"", false}));

class DescFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text)
    {
        std::string path = mFolder / "desc.txt";
        testutil::MakeFile(path, text);
        return path;
    }

    testutil::TempFolder mFolder;
    RecordingParser mParser;
};

// The semicolon inside the comment must not end a command, or the rest of that line would be run
// as one.
TEST_F(DescFileTest, CommentsAndBlankLinesRunNothing)
{
    EXPECT_TRUE(mParser.LoadDescriptor(Write("# a comment\n\n   \t\n  # another; not a command\n")));
    EXPECT_TRUE(mParser.mCommands.empty());
    EXPECT_EQ(mParser.mCurrentLine, 0);
}

TEST_F(DescFileTest, CommandsEndAtSemicolonsAndSpanLines)
{
    std::string text =
        "One 1; Two 2;\r\n"
        "# comment\r\n"
        "Three (1,\r\n"
        "       2)\r\n"
        "  ;Four 'a;b' \"c;d\";\n"
        "\n"
        "Five";
    EXPECT_TRUE(mParser.LoadDescriptor(Write(text)));
    EXPECT_EQ(mParser.mCommands,
              (std::vector<std::string>{"1 (One, 1)", "1 (Two, 2)", "3 (Three, (1, 2))", "5 (Four, 'a;b', \"c;d\")",
                                        "7 (Five)"}));
    EXPECT_EQ(mParser.mCurrentLine, 0);
    EXPECT_TRUE(mParser.mCurrentCommand.empty());
}

// The backslash matters twice: the file reader must not end the quote there and cut the command at
// the semicolon, and Tokenize then drops the backslash itself.
TEST_F(DescFileTest, ABackslashKeepsAQuoteFromEndingTheText)
{
    EXPECT_TRUE(mParser.LoadDescriptor(Write("Say 'don\\'t; stop' now;")));
    EXPECT_EQ(mParser.mCommands, (std::vector<std::string>{"1 (Say, 'don't; stop', now)"}));
}

TEST_F(DescFileTest, TheFirstFailingCommandEndsTheFile)
{
    EXPECT_FALSE(mParser.LoadDescriptor(Write("A;\nFAIL 1;\nB;")));
    EXPECT_EQ(mParser.mCommands, (std::vector<std::string>{"1 (A)", "2 (FAIL, 1)"}));
    EXPECT_EQ(mParser.mError, "Failed");
}

// A semicolon ends a command even inside an open bracket, so B is cut off with its list
// unfinished. Commands run as they are read: A has already taken effect when the file fails.
TEST_F(DescFileTest, ATokenizingErrorFailsTheFile)
{
    EXPECT_FALSE(mParser.LoadDescriptor(Write("A;\nB (1;\nC;")));
    EXPECT_EQ(mParser.mError, "Unterminated List");
    EXPECT_EQ(mParser.mCommands, (std::vector<std::string>{"1 (A)"}));
}

TEST_F(DescFileTest, AMissingFileFailsWithoutAMessage)
{
    EXPECT_FALSE(mParser.LoadDescriptor(mFolder / "none.txt"));
    EXPECT_TRUE(mParser.mError.empty());
}

// A parser with defines made directly, for the conversions.
class ConversionTest : public ::testing::Test {
protected:
    // NAME is stored with its quotes, which lets the tests tell a define that was merely copied
    // from one that was unquoted. Append takes over the pointer it is given.
    void SetUp() override
    {
        auto list = std::make_unique<ListDataElement>();
        list->Append(new SingleDataElement("1"));
        list->Append(new SingleDataElement("2"));
        mParser.mDefineMap["PAIR"] = std::move(list);
        mParser.mDefineMap["NAME"] = std::make_unique<SingleDataElement>("'x.png'");
    }

    // Gives the list of all top-level elements, so a bracketed argument is itself a list at At(0).
    ListDataElement Parse(const std::string& text)
    {
        ListDataElement out;
        size_t pos = 0;
        EXPECT_TRUE(mParser.Tokenize(text, pos, &out, false)) << mParser.mError;
        return out;
    }

    RecordingParser mParser;
};

TEST_F(ConversionTest, DefinesAreFoundWithoutRegardToCase)
{
    EXPECT_NE(mParser.FindDefine("pair"), nullptr);
    EXPECT_NE(mParser.FindDefine("Pair"), nullptr);
    EXPECT_EQ(mParser.FindDefine("none"), nullptr);
}

// Each kind of element goes its own way: Pair is replaced by a copy of its list, 3 stays, 'q'
// loses its quotes, and name inside the inner list becomes the stored text with its quotes still
// on.
TEST_F(ConversionTest, EvaluatingAListReplacesDefinesByCopies)
{
    ListDataElement params = Parse("(Pair, 3, 'q', (name))");
    ListDataElement out;
    ASSERT_TRUE(mParser.EvaluateList(static_cast<const ListDataElement&>(*params.At(0)), &out));
    EXPECT_EQ(DescParser::ElementToText(&out), "((1, 2), 3, q, ('x.png'))");
}

TEST_F(ConversionTest, AnUndefinedWordIsNamedAsSpelled)
{
    ListDataElement params = Parse("(1, Missing)");
    ListDataElement out;
    EXPECT_FALSE(mParser.EvaluateList(static_cast<const ListDataElement&>(*params.At(0)), &out));
    EXPECT_EQ(mParser.mError, "Unable to Dereference \"Missing\"");
}

TEST_F(ConversionTest, CopiesOfDefinesAreBounded)
{
    auto big = std::make_unique<ListDataElement>();
    // Half the limit per define: one copy fits, two in one list do not. The message names Big, the
    // second use, so the count covers one EvaluateList call and the copy made by the call before
    // does not weigh in.
    for (size_t i = 0; i < DescParser::kMaxDefineCopyElements / 2; ++i)
        big->Append(new SingleDataElement("1"));
    mParser.mDefineMap["BIG"] = std::move(big);
    ListDataElement out;
    ListDataElement once = Parse("(big)");
    EXPECT_TRUE(mParser.EvaluateList(static_cast<const ListDataElement&>(*once.At(0)), &out));
    ListDataElement twice = Parse("(big, Big)");
    EXPECT_FALSE(mParser.EvaluateList(static_cast<const ListDataElement&>(*twice.At(0)), &out));
    EXPECT_EQ(mParser.mError, "Unable to Dereference \"Big\"");

    std::unique_ptr<DataElement> deep = std::make_unique<SingleDataElement>("x");
    // Wraps x from the inside out, kMaxListDepth lists deep; release hands the previous level to
    // the new list before deep takes that list over.
    for (int i = 0; i < DescParser::kMaxListDepth; ++i) {
        auto list = std::make_unique<ListDataElement>();
        list->Append(deep.release());
        deep = std::move(list);
    }
    mParser.mDefineMap["DEEP"] = std::move(deep);
    ListDataElement nested = Parse("(deep)");
    EXPECT_FALSE(mParser.EvaluateList(static_cast<const ListDataElement&>(*nested.At(0)), &out));
    EXPECT_EQ(mParser.mError, "Unable to Dereference \"deep\"");
}

// Unlike EvaluateList, DataToString takes an undefined word as its own text, so plain is no error.
// A define is looked up and unquoted, and a list fails whether written out or reached through a
// define.
TEST_F(ConversionTest, Strings)
{
    std::string text;
    ListDataElement params = Parse("name 'it''s' plain (1)");
    EXPECT_TRUE(mParser.DataToString(params.At(0), &text));
    EXPECT_EQ(text, "x.png");
    EXPECT_TRUE(mParser.DataToString(params.At(1), &text));
    EXPECT_EQ(text, "it's");
    EXPECT_TRUE(mParser.DataToString(params.At(2), &text));
    EXPECT_EQ(text, "plain");
    EXPECT_FALSE(mParser.DataToString(params.At(3), &text));
    ListDataElement pair = Parse("pair");
    EXPECT_FALSE(mParser.DataToString(pair.At(0), &text));
}

// A define that is not a list fails without a message, while an unknown word leaves one. A list
// inside the list is refused too, and the output is empty after that failure.
TEST_F(ConversionTest, StringVectors)
{
    std::vector<std::string> texts;
    ListDataElement params = Parse("('a', b2, 3) pair name nothing ((1), 2)");
    mParser.mDefineMap["B2"] = std::make_unique<SingleDataElement>("bee");
    EXPECT_TRUE(mParser.DataToStringVector(params.At(0), &texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "bee", "3"}));
    EXPECT_TRUE(mParser.DataToStringVector(params.At(1), &texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2"}));

    mParser.mError.clear();
    EXPECT_FALSE(mParser.DataToStringVector(params.At(2), &texts));
    EXPECT_EQ(mParser.mError, "");
    EXPECT_FALSE(mParser.DataToStringVector(params.At(3), &texts));
    EXPECT_EQ(mParser.mError, "Unable to Dereference \"nothing\"");
    EXPECT_FALSE(mParser.DataToStringVector(params.At(4), &texts));
    EXPECT_TRUE(texts.empty());
}

struct NumberCase {
    const char* list;
    bool ok;
    std::vector<int32_t> ints;
};

class IntVectorTest : public ConversionTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(IntVectorTest, ReadsDecimalHexAndSignedNumbers)
{
    const NumberCase& c = GetParam();
    ListDataElement params = Parse(c.list);
    std::vector<int32_t> values;
    EXPECT_EQ(mParser.DataToIntVector(params.At(0), &values), c.ok);
    EXPECT_EQ(values, c.ints);
}

// The whole text must be a number: 2x and a lone + fail, and the 1 read before 2x is not handed
// out. A sign may stand before a hex number, so +0x1F is 31. An empty list is a success with no
// values.
INSTANTIATE_TEST_SUITE_P(Cases, IntVectorTest,
                         ::testing::Values(NumberCase{"(1, -2, 0x10)", true, {1, -2, 16}},
                                           NumberCase{"(+5, +0x1F)", true, {5, 31}},
                                           NumberCase{"(1, 2x)", false, {}}, NumberCase{"(+)", false, {}},
                                           NumberCase{"pair", true, {1, 2}}, NumberCase{"()", true, {}}));

TEST_F(ConversionTest, DoubleVectors)
{
    ListDataElement params = Parse("(1, 0.5, +.25, -2) (1, x1)");
    std::vector<double> values;
    EXPECT_TRUE(mParser.DataToDoubleVector(params.At(0), &values));
    EXPECT_EQ(values, (std::vector<double>{1.0, 0.5, 0.25, -2.0}));
    EXPECT_FALSE(mParser.DataToDoubleVector(params.At(1), &values));
}

// The result replaces what out held: the second call leaves (1, 2) and nothing of the first.
TEST_F(ConversionTest, Lists)
{
    ListDataElement params = Parse("(pair, 'a') pair name");
    ListDataElement out;
    EXPECT_TRUE(mParser.DataToList(params.At(0), &out));
    EXPECT_EQ(DescParser::ElementToText(&out), "((1, 2), a)");
    EXPECT_TRUE(mParser.DataToList(params.At(1), &out));
    EXPECT_EQ(DescParser::ElementToText(&out), "(1, 2)");
    mParser.mError.clear();
    EXPECT_FALSE(mParser.DataToList(params.At(2), &out));
    EXPECT_EQ(mParser.mError, "");
}

// Duplicate, the copy constructor and assignment must each copy the whole tree. The innermost text
// is changed through outer after copying; a shared child would show the change in copy.
TEST(DataElementTest, CopiesAreDeep)
{
    ListDataElement inner;
    inner.Append(new SingleDataElement("a"));
    ListDataElement outer;
    outer.Append(inner.Duplicate());
    ListDataElement copy(outer);
    static_cast<SingleDataElement*>(
        static_cast<ListDataElement*>(outer.mElementVector[0].get())->mElementVector[0].get())
        ->mString = "changed";
    EXPECT_EQ(DescParser::ElementToText(&copy), "((a))");

    ListDataElement assigned;
    assigned.Append(new SingleDataElement("old"));
    assigned = copy;
    EXPECT_EQ(DescParser::ElementToText(&assigned), "((a))");
}

} // namespace
