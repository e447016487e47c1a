/*
 * Feeds small documents to the XML parser and compares the items it returns, written out as short
 * strings, with expected lists. Each fixture test works in its own temporary folder with its own
 * archive layer. Parse writes the bytes to doc.xml, opens it and passes the parser to Items, which
 * pulls elements until NextElement returns false and then adds a closing line for a normal end or
 * a failure. The cases cover the item order, the error text with its line number, the choice of
 * encoding, and reading from an archive.
 */
#include "media/xml/XMLParser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/archive/PakInterface.h"
#include "platform/files/Files.h"
#include "tests/platform/TempFolder.h"
#include "tools/PakWriter.h"

namespace {

using testutil::ChangeDirectory;
using testutil::TempFolder;
using Zest::XMLElement;
using Zest::XMLParser;

// One line per item: kind, value, attributes, " @" and the section; the last
// line is "END" or "FAIL:" with the error text and its line.
std::vector<std::string> Items(XMLParser& parser)
{
    std::vector<std::string> out;
    XMLElement element;
    while (parser.NextElement(&element)) {
        // The letter is picked by the numeric value of mType, so this string has to follow the
        // order of the enum: 1 gives S for a start tag, 2 gives E, 3 gives T and 4 gives P.
        static const char* kKinds = "?SETPC";
        std::string line = std::string(1, kKinds[element.mType]) + ":" + element.mValue;
        if (element.mType == Zest::XMLElementInstruction)
            line += "|" + element.mInstruction;
        if (!element.mAttributes.empty()) {
            line += "{";
            bool first = true;
            // Attributes come out sorted by name and not in document order: a tag with path before
            // id is expected as {id=...,path=...}.
            for (const auto& [name, value] : element.mAttributes) {
                line += (first ? "" : ",") + name + "=" + value;
                first = false;
            }
            line += "}";
        }
        out.push_back(line + " @" + element.mSection);
        // Stops after 201 items, so a parser that never reached an end would fail the comparison
        // instead of hanging the test.
        if (out.size() > 200)
            break;
    }
    if (parser.HasFailed())
        out.push_back("FAIL:" + parser.GetErrorText() + "@" + std::to_string(parser.GetCurrentLine()));
    else
        out.push_back("END");
    return out;
}

// Gives each test an empty working folder and a fresh PakInterface, so files and archives of one
// test can't be found by the next.
class XMLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder changes first, because the tests write doc.xml and main.pak under relative
        // names.
        mCwd = std::make_unique<ChangeDirectory>(mFolder.Path());
        mLayer = std::make_unique<PakInterface>();
        RegisterPakInterface(mLayer.get());
        plat::ClearResolverCache();
    }
    void TearDown() override
    {
        // The standard instance has to be registered again before mLayer is destroyed, since the
        // registration holds only a raw pointer to it.
        RegisterPakInterface(PakInterfaceInstance);
        mLayer.reset();
        // The working folder is left before mFolder goes, which happens only when the fixture
        // itself is destroyed.
        mCwd.reset();
        plat::ClearResolverCache();
    }

    // Writes the bytes as doc.xml, replacing the one of an earlier call, and returns the items
    // read from it. The checks are EXPECT because an ASSERT can't be used in a function that
    // returns a value.
    std::vector<std::string> Parse(const std::string& bytes)
    {
        EXPECT_TRUE(plat::WriteFileAtomic("doc.xml", bytes.data(), bytes.size()));
        XMLParser parser;
        EXPECT_TRUE(parser.OpenFile("doc.xml"));
        EXPECT_EQ(parser.GetCurrentLine(), 1);
        EXPECT_EQ(parser.GetFileName(), "doc.xml");
        return Items(parser);
    }

    TempFolder mFolder;
    std::unique_ptr<ChangeDirectory> mCwd;
    std::unique_ptr<PakInterface> mLayer;
};

using Lines = std::vector<std::string>;

TEST_F(XMLTest, DocumentsGiveTheirItemsInOrder)
{
    // The part after " @" is the path of open elements. A start tag reports the path around it and
    // an end tag the path including itself, so <t/> inside r and s gives "S:t @r/s" and "E:t
    // @r/s/t". A self-closing tag gives both items. An entity with an unknown name leaves only its
    // &, as &zz; does, while an & without a semicolon stays with its text. Elements still open at
    // the end of the file are no failure.
    struct Case {
        const char* what;
        std::string text;
        Lines items;
    } cases[] = {
        {"text collapses its blanks", "<a>  x   y  </a>", {"S:a @", "T:x y @a", "E:a @a", "END"}},
        {"self-closing tag with attributes",
         "<ResourceManifest><Resources id=\"Game\">\n  <Image path=\"images/cat\" id=\"IMAGE_CAT\"/>\n"
         "</Resources></ResourceManifest>",
         {"S:ResourceManifest @", "S:Resources{id=Game} @ResourceManifest",
          "S:Image{id=IMAGE_CAT,path=images/cat} @ResourceManifest/Resources",
          "E:Image @ResourceManifest/Resources/Image", "E:Resources @ResourceManifest/Resources",
          "E:ResourceManifest @ResourceManifest", "END"}},
        {"<a/>", "<a/>", {"S:a @", "E:a @a", "END"}},
        {"<a />", "<a />", {"S:a @", "E:a @a", "END"}},
        {"unquoted value before />", "<a x=1/>", {"S:a{x=1} @", "E:a @a", "END"}},
        {"quoted value before />", "<a x=\"1\"/>", {"S:a{x=1} @", "E:a @a", "END"}},
        {"quoted value, blank, />", "<a x=\"1\" />", {"S:a{x=1} @", "E:a @a", "END"}},
        {"blanks around =", "<a x = \"1\"  y= 2 >", {"S:a{x=1,y=2} @", "END"}},
        {"name without a value", "<a flag other=\"1\">", {"S:a{flag=,other=1} @", "END"}},
        {"an attribute twice keeps the later value", "<a x=\"1\" x=\"2\">", {"S:a{x=2} @", "END"}},
        {"quotes hold < > blanks and =", "<a v=\"x < y > z\" w=\"k=v\"/>", {"S:a{v=x < y > z,w=k=v} @", "E:a @a", "END"}},
        {"entities in attributes", "<a v=\"&amp;&lt;&gt;&quot;&apos;&bogus;\"/>", {"S:a{v=&<>\"'&} @", "E:a @a", "END"}},
        {"entities in text", "<a>a&lt;b&amp;c&nbsp;d&cr;e&zz;f&g</a>", {"S:a @", "T:a<b&c d\ne&f&g @a", "E:a @a", "END"}},
        {"quotes in text keep their blanks", "<a>say \"hi   there\"  now</a>",
         {"S:a @", "T:say \"hi   there\" now @a", "E:a @a", "END"}},
        {"nesting", "<r><s><t/></s><u></u></r>",
         {"S:r @", "S:s @r", "S:t @r/s", "E:t @r/s/t", "E:s @r/s", "S:u @r", "E:u @r/u", "E:r @r", "END"}},
        {"comments are skipped", "<!-- one --><a><!-- two\n lines --></a>", {"S:a @", "E:a @a", "END"}},
        {"a comment without a blank is a tag", "<!--x-->", {"S:!--x-- @", "END"}},
        {"processing instruction", "<?xml version=\"1.0\" encoding='x'?>\n<a/>",
         {"P:xml| version=\"1.0\" encoding='x' @", "S:a @", "E:a @a", "END"}},
        {"only instructions, comments and blanks", " \n<?a?> <!-- c --> \t<?b x?>\n",
         {"P:a| @", "P:b| x @", "END"}},
        {"empty file", "", {"END"}},
        {"open element at the end", "<a><b>", {"S:a @", "S:b @a", "END"}},
        {"end tag with a blank", "<a></a >", {"S:a @", "E:a @a", "END"}},
    };
    // Each case writes and parses its own file, so a failure in one row doesn't disturb the rows
    // after it.
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.items) << c.what;
}

TEST_F(XMLTest, FailuresNameTheirCauseAndLine)
{
    struct Case {
        const char* what;
        std::string text;
        Lines items;
    } cases[] = {
        {"mismatched end", "<a></b>", {"S:a @", "FAIL:End 'b' Doesn't Match Start 'a'@1"}},
        {"end without start", "\n</a>", {"FAIL:Unexpected End@2"}},
        {"text at the end of the file", "<a/>\ntrailing", {"S:a @", "E:a @a", "FAIL:Unexpected End of File@2"}},
        {"file ends inside a tag", "<a\n\n x=\"1", {"FAIL:Unexpected End of File@3"}},
        {"control character", "<a>\x01</a>", {"S:a @", "FAIL:Illegal Character@1"}},
        {"control character in a tag", "<a\x02>", {"FAIL:Illegal Character@1"}},
        {"'<' inside a tag", "<a<b>", {"FAIL:Unexpected '<'@1"}},
        {"'>' in text", "<a>x > y</a>", {"S:a @", "FAIL:Unexpected '>'@1"}},
        {"'>' alone", "\n\n>", {"FAIL:Unexpected '>'@3"}},
        {"line of a later mismatch", "<a>\n<b>\n\n</a>", {"S:a @", "S:b @a", "FAIL:End 'a' Doesn't Match Start 'b'@4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.items) << c.what;
}

TEST_F(XMLTest, AfterAFailureTheParserStaysFailed)
{
    // The document is 11 bytes long without its closing null.
    ASSERT_TRUE(plat::WriteFileAtomic("doc.xml", "<a></b><c/>", 11));
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile("doc.xml"));
    XMLElement element;
    EXPECT_TRUE(parser.NextElement(&element));
    EXPECT_FALSE(parser.NextElement(&element));
    EXPECT_TRUE(parser.HasFailed());
    // A later call to Fail replaces the text of the first failure.
    parser.Fail("later text");
    EXPECT_EQ(parser.GetErrorText(), "later text");
    // A failed parser has to return false before it writes to the element, which is why a null
    // pointer works here.
    EXPECT_FALSE(parser.NextElement(nullptr));
}

TEST_F(XMLTest, MissingFileFailsWithItsName)
{
    XMLParser parser;
    EXPECT_FALSE(parser.OpenFile("data/missing.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file data/missing.xml");
    // The line stays 0 when no file was opened; a successful open starts at 1.
    EXPECT_EQ(parser.GetCurrentLine(), 0);
    XMLElement element;
    EXPECT_FALSE(parser.NextElement(&element));
}

// Writes each 16-bit unit as two bytes in the chosen order. The byte order mark is not added but
// has to be in the text: U+FEFF becomes FF FE in little-endian and FE FF in big-endian.
std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string out;
    for (char16_t c : text) {
        uint8_t lo = uint8_t(c), hi = uint8_t(c >> 8);
        out += char(bigEndian ? hi : lo);
        out += char(bigEndian ? lo : hi);
    }
    return out;
}

TEST_F(XMLTest, EncodingsAreChosenByTheByteOrderMark)
{
    // Decoded characters are cut to their low byte: U+00E9 stays E9 and U+0101 becomes 01, which
    // is accepted here although a literal 01 byte is an illegal character. A character beyond 16
    // bits is expected as the single byte FD, the low byte of the replacement character U+FFFD.
    // Without a mark nothing is decoded, so the two bytes C3 A9 stay two. The lone surrogate needs
    // an explicit length of 4, because its bytes contain nulls.
    const std::u16string doc = u"\uFEFF<a v=\"\u00E9\">\r\n\u00FC\u0101</a>";
    struct Case {
        const char* what;
        std::string bytes;
        Lines items;
    } cases[] = {
        {"bytes", "<a v=\"\xE9\">\r\n\xFC</a>", {"S:a{v=\xE9} @", "T:\xFC @a", "E:a @a", "END"}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<a v=\"\xC3\xA9\">\r\n\xC3\xBC\xC4\x81</a>",
         {"S:a{v=\xE9} @", "T:\xFC\x01 @a", "E:a @a", "END"}},
        {"UTF-16 little-endian", Utf16(doc, false), {"S:a{v=\xE9} @", "T:\xFC\x01 @a", "E:a @a", "END"}},
        {"UTF-16 big-endian", Utf16(doc, true), {"S:a{v=\xE9} @", "T:\xFC\x01 @a", "E:a @a", "END"}},
        {"UTF-8 without a mark reads as bytes", "<a>\xC3\xA9</a>", {"S:a @", "T:\xC3\xA9 @a", "E:a @a", "END"}},
        {"a character beyond 16 bits", "\xEF\xBB\xBF<a>\xF0\x9F\x98\x80</a>", {"S:a @", "T:\xFD @a", "E:a @a", "END"}},
        {"a surrogate pair in UTF-16", Utf16(u"\uFEFF<a>\U0001F600</a>", false), {"S:a @", "T:\xFD @a", "E:a @a", "END"}},
        {"a lone surrogate ends UTF-16", Utf16(u"\uFEFF<a>", false) + std::string("\x00\xD8x\x00", 4), {"S:a @", "END"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.bytes), c.items) << c.what;
}

TEST_F(XMLTest, BrokenUtf8IsAnIllegalCharacter)
{
    const std::string mark = "\xEF\xBB\xBF<a>";
    // These are the ways UTF-8 can be broken: overlong forms such as C0 80 or E0 80 80,
    // continuation bytes without a lead, the bytes FE and FF, five- and six-byte forms, an encoded
    // surrogate (ED A0 80), the noncharacters U+FFFE and U+FFFF, and a lead byte whose
    // continuation is wrong or absent.
    for (const char* bad : {"\xC0\x80", "\xC1\xBF", "\x80", "\xBF", "\xFE", "\xFF", "\xFC\x80\x80\x80\x80\x80",
                            "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xF8\x80\x80\x80\x80", "\xED\xA0\x80",
                            "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xC3\x41", "\xC3"}) {
        EXPECT_EQ(Parse(mark + bad), (Lines{"S:a @", "FAIL:Illegal Character@1"})) << bad;
    }
    // Inside text the end of the file comes after the bad byte's failure.
    EXPECT_EQ(Parse(mark + "x\xC3"), (Lines{"S:a @", "FAIL:Unexpected End of File@1"}));
    EXPECT_EQ(Parse(mark + "\xC3"), (Lines{"S:a @", "FAIL:Illegal Character@1"}));
    // Only the first mark is dropped; a second one is an ordinary character.
    EXPECT_EQ(Parse("\xEF\xBB\xBF\xEF\xBB\xBF<a/>"), (Lines{"T:\xFF @", "S:a @", "E:a @a", "END"}));
}

TEST_F(XMLTest, ManifestIsReadFromTheArchive)
{
    std::string text = "<ResourceManifest>\r\n<Resources id=\"Init\">\r\n</Resources>\r\n</Oops>\r\n";
    std::string wide = Utf16(u"\uFEFF<a>\r\n<b/>\r\n</c>", false);
    ASSERT_TRUE(paktools::WritePak("main.pak", {{"DATA\\DATA.XML", {text.begin(), text.end()}, 0},
                                               {"DATA\\WIDE.XML", {wide.begin(), wide.end()}, 0}}));
    plat::ClearResolverCache();
    // Both documents exist only in the archive, not in the temporary folder, so an open that
    // succeeds must have read them from main.pak.
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    XMLParser parser;
    // The entry is stored as DATA\DATA.XML, so the lookup has to ignore case and the kind of
    // slash.
    ASSERT_TRUE(parser.OpenFile("data/data.xml"));
    EXPECT_EQ(Items(parser), (Lines{"S:ResourceManifest @", "S:Resources{id=Init} @ResourceManifest",
                                    "E:Resources @ResourceManifest/Resources",
                                    "FAIL:End 'Oops' Doesn't Match Start 'ResourceManifest'@4"}));
    // UTF-16 text keeps its byte pairs whole, carriage returns included.
    XMLParser wideParser;
    ASSERT_TRUE(wideParser.OpenFile("DATA\\WIDE.XML"));
    EXPECT_EQ(Items(wideParser), (Lines{"S:a @", "S:b @a", "E:b @a/b", "FAIL:End 'c' Doesn't Match Start 'a'@3"}));
}

} // namespace
