/*
 * Feeds descriptor texts and legacy width files to FontData and checks the layers, defines,
 * character map and messages that result. The fixture writes a text to fonts/font.txt, loads it
 * into a fresh FontData and leaves that object in mData, where a test reads the outcome directly.
 * Messages travel another way: the recording application keeps them, and Messages() trims them to
 * their bare text for comparison. The legacy tests skip the descriptor and pass LoadLegacy a ready
 * image together with a width file. In both parts mInitialized tells whether a font became usable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/fonts/FontData.h"
#include "media/images/MemoryImage.h"
#include "tests/media/FontFixture.h"

using fonttest::FontAppTest;
using Zest::Color;
using Zest::FontData;
using Zest::FontLayer;
using Zest::Rect;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
// Must name the same path that Load() passes on, since Messages() recognises a report by this
// exact beginning.
const std::string kHeader = "Font Descriptor Error in fonts/font.txt\r\n";

// An 8 x 4 picture of three glyphs: red 3 wide, green 2 wide, blue 3 wide.
std::vector<uint32_t> GlyphPixels()
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 4; ++y) {
        // A row comes out as RRRGGBBB, so the glyphs start at x = 0, 3 and 5; PerCharacterLists
        // maps its characters to these columns.
        for (int x = 0; x < 8; ++x)
            pixels.push_back(x < 3 ? kRed : (x < 5 ? kGreen : kBlue));
    }
    return pixels;
}

class FontDataTest : public FontAppTest {
protected:
    void SetUp() override
    {
        FontAppTest::SetUp();
        // Lies in the same folder as the descriptor, so a script can name it plainly as
        // 'font.png'.
        WritePng("fonts/font.png", 8, 4, GlyphPixels());
    }
    void TearDown() override
    {
        // Its pictures belong to the application's registry.
        mData.reset();
        FontAppTest::TearDown();
    }

    // Runs the descriptor text as "fonts/font.txt".
    FontData& Load(const std::string& text)
    {
        WriteText("fonts/font.txt", text);
        // A FontData loads only once, so a further text needs a new object. This also ends the
        // life of references returned by an earlier call.
        mData = std::make_unique<FontData>();
        // True is expected even for a descriptor with errors: the result says that the file was
        // run, while mInitialized and the messages tell how it went.
        EXPECT_TRUE(mData->Load(mApp.get(), "fonts/font.txt"));
        return *mData;
    }

    // The map's keys are upper case, so ask for "A" where the script says a. An unknown name makes
    // at() throw, which fails the test.
    FontLayer& Layer(const std::string& name) { return *mData->mFontLayerMap.at(name); }

    // The messages shown, without the file and command around them.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const std::string& error : mApp->mErrors) {
            // A report without the expected header gets a leading "?", so it cannot pass for one
            // of the expected texts.
            std::string text = error.rfind(kHeader, 0) == 0 ? error.substr(kHeader.size()) : "?" + error;
            messages.push_back(text.substr(0, text.find(" on Line ")));
        }
        return messages;
    }

    std::unique_ptr<FontData> mData;
};

// One script with the messages it must show, in the order of their appearance, and the value
// mInitialized must have afterwards.
struct ErrorCase {
    const char* text;
    std::vector<std::string> messages;
    bool loaded;
};

// Takes WithParamInterface rather than TestWithParam, because FontDataTest already brings in the
// ::testing::Test base and a second one would make it ambiguous.
class FontCommandErrorTest : public FontDataTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FontCommandErrorTest, ReportsTheFailure)
{
    const ErrorCase& c = GetParam();
    FontData& data = Load(c.text);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(data.mInitialized, c.loaded);
}

// One bad command can show two messages: the failed lookup of a layer or name comes first, then
// the complaint about the parameter that held it. A duplicate layer is the one error here that
// still leaves the font loaded. The rectangle (6, 0, 3, 4) fails because it would end at x = 9 in
// a picture 8 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontCommandErrorTest,
    ::testing::Values(
        ErrorCase{"Bogus 1;", {"Unknown Command"}, false},
        ErrorCase{"CreateLayer;", {"Invalid Number of Parameters"}, false},
        ErrorCase{"CreateLayer a b;", {"Invalid Number of Parameters"}, false},
        ErrorCase{"LayerSetAscent nolayer 3;", {"Undefined Layer", "Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer a; LayerSetCharWidths a ('x', 'y', 'z') (1, 2);", {"List Size Mismatch"}, false},
        ErrorCase{"SetCharMap ('a', 'b') ('c');", {"List Size Mismatch"}, false},
        ErrorCase{"CreateLayer a; CreateLayer A;", {"Layer Already Exists"}, true},
        ErrorCase{"CreateLayer a; LayerSetImage a 'missing.png';", {"Failed to Load Image"}, false},
        ErrorCase{"CreateLayer a; LayerSetImageMap a ('x') ((0, 0, 1, 1));", {"Layer image not set"}, false},
        ErrorCase{"CreateLayer a; LayerSetImage a 'font.png'; LayerSetImageMap a ('x', 'y') ((0, 0, 1, 1), (6, 0, 3, 4));",
                  {"Image rectangle out of bounds"},
                  false},
        ErrorCase{"CreateLayer a; LayerSetImage a 'font.png'; LayerSetImageMap a ('x') ((1, 0, -1, 4));",
                  {"Image rectangle out of bounds"},
                  false},
        ErrorCase{"CreateLayer a; LayerSetCharWidths a ('x', 'ab', 'z') (1, 2, 3);", {"Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer a; LayerSetKerningPairs a ('x') (1);", {"Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer a; LayerSetDrawMode a 2;", {"Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer a; LayerSetOffset a (1, 2, 3);", {"Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer a; LayerSetColorMult a (1, 1, 1);", {"Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer a; LayerSetAscent a many;", {"Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer (a);", {"Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayerFrom b nothing;", {"Undefined Layer", "Invalid Paramater Type"}, false},
        ErrorCase{"Define 5 x;", {"Invalid Paramater Type"}, false},
        ErrorCase{"Define x (1, y);", {"Unable to Dereference \"y\"", "Invalid Paramater Type"}, false},
        ErrorCase{"CreateLayer a; LayerRequireTags a (Z);", {"Unable to Dereference \"Z\"", "Invalid Paramater Type"},
                  false},
        ErrorCase{"CreateLayer a; LayerSetCharWidths a 'x' (1);",
                  {"Unable to Dereference \"'x'\"", "Invalid Paramater Type"},
                  false},
        ErrorCase{"A (1;", {"Unterminated List"}, false}, ErrorCase{"(1) A;", {"Missing Command"}, false},
        ErrorCase{"# only a comment\n", {}, true}));

TEST_F(FontDataTest, AnErrorNamesTheFileLineAndCommand)
{
    Load("  \n\n  Bogus   1 ;\nCreateLayer a;");
    ASSERT_EQ(mApp->mErrors.size(), 1u);
    EXPECT_EQ(mApp->mErrors[0], kHeader + "Unknown Command on Line 3:\r\n\r\nBogus   1 ");
    // The valid CreateLayer after the failure was not run: this error ends the descriptor.
    EXPECT_TRUE(mData->mFontLayerMap.empty());
}

TEST_F(FontDataTest, DefinesCannotGrowWithoutEnd)
{
    // Starts with two numbers, and each redefinition puts the old value in twice. After 40 rounds
    // a full expansion would hold 2 to the 41st numbers, so the loader has to refuse at some point
    // instead of running out of memory.
    std::string text = "Define a (1, 1);\n";
    for (int i = 0; i < 40; ++i)
        text += "Define a (a, a);\n";
    FontData& data = Load(text + "CreateLayer never;");
    EXPECT_FALSE(data.mInitialized);
    // The refusal looks like an unknown name, and the CreateLayer at the end is not reached.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to Dereference \"a\"", "Invalid Paramater Type"}));
    EXPECT_TRUE(data.mFontLayerMap.empty());
}

TEST_F(FontDataTest, WithoutAnApplicationNothingIsShown)
{
    WriteText("fonts/font.txt", "Bogus;");
    FontData data;
    // With no application to show it, the error is still kept in mError, as the bare message
    // without file, line or command.
    data.Load(nullptr, "fonts/font.txt");
    EXPECT_FALSE(data.mInitialized);
    EXPECT_EQ(data.mError, "Unknown Command");
    EXPECT_TRUE(mApp->mErrors.empty());
}

TEST_F(FontDataTest, LoadsOnlyOnce)
{
    FontData& data = Load("CreateLayer a;");
    EXPECT_TRUE(data.mInitialized);
    // The file is still there and valid; the refusal comes from the object having been loaded
    // before.
    EXPECT_FALSE(data.Load(mApp.get(), "fonts/font.txt"));
}

TEST_F(FontDataTest, CommandWordsAndLayerNamesIgnoreCase)
{
    FontData& data = Load("createlayer Main; layersetimage MAIN 'font.png'; LAYERSETASCENT main 7;");
    EXPECT_TRUE(data.mInitialized);
    // Layer names are stored in upper case, so Main, MAIN and main in the script all lead to this
    // one entry.
    ASSERT_EQ(data.mFontLayerMap.count("MAIN"), 1u);
    EXPECT_EQ(Layer("MAIN").mAscent, 7);
    ASSERT_NE(Layer("MAIN").mImage.GetImage(), nullptr);
    EXPECT_EQ(Layer("MAIN").mImage.GetImage()->GetWidth(), 8);
}

TEST_F(FontDataTest, ThePictureComesFromBesideTheDescriptorAndIsPalletized)
{
    Load("CreateLayer a; LayerSetImage a 'font.png';");
    auto* picture = dynamic_cast<Zest::MemoryImage*>(Layer("A").mImage.GetImage());
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->mColorTable, nullptr);
    // Starts as true so that the false expected below can only have been written by
    // GetSharedImage, which thereby shows that the font's picture is already registered under this
    // path.
    bool isNew = true;
    Zest::SharedImageHandle same = mApp->GetSharedImage("fonts/font.png", "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(same.GetImage(), picture);
}

TEST_F(FontDataTest, HorizontalSpansLieSideBySide)
{
    // The first list gives the start, top and height, the second the widths. Each rectangle begins
    // where the one before ended: 0, then 0 + 5 = 5, then 5 + 7 = 12.
    Load("CreateHorzSpanRectList spans (0, 0, 0, 20) (5, 7, 3);");
    ASSERT_NE(mData->FindDefine("Spans"), nullptr);
    EXPECT_EQ(Zest::DescParser::ElementToText(mData->FindDefine("spans")),
              "((0, 0, 5, 20), (5, 0, 7, 20), (12, 0, 3, 20))");
}

TEST_F(FontDataTest, DefinesStoreEvaluatedValues)
{
    // Names ignore case and a later Define replaces an earlier one, so copy takes (2, 3) from x.
    // An unknown bare word is stored as it stands, whereas inside a list it is an error, as the
    // case "Define x (1, y);" shows.
    Load("Define x 1; Define X (2, 3); Define copy x; Define word 'text'; Define bare other;");
    EXPECT_EQ(Zest::DescParser::ElementToText(mData->FindDefine("x")), "(2, 3)");
    EXPECT_EQ(Zest::DescParser::ElementToText(mData->FindDefine("copy")), "(2, 3)");
    EXPECT_EQ(Zest::DescParser::ElementToText(mData->FindDefine("word")), "'text'");
    EXPECT_EQ(Zest::DescParser::ElementToText(mData->FindDefine("bare")), "other");
}

TEST_F(FontDataTest, TheCharacterMapSendsOneCodeToAnother)
{
    // The code 0xE9 is negative where char is signed, so the loader has to index the map by the
    // unsigned value.
    Load("SetCharMap ('a', '\xE9') ('b', 'e');");
    EXPECT_EQ(mData->mCharMap['a'], 'b');
    EXPECT_EQ(mData->mCharMap[0xE9], 'e');
    // Characters the command does not mention map to themselves, up to the last code, 0xFF.
    EXPECT_EQ(mData->mCharMap['c'], 'c');
    EXPECT_EQ(mData->mCharMap[0xFF], 0xFF);
}

TEST_F(FontDataTest, LayerSettings)
{
    // The pieces join into a single line, as commands are separated by semicolons and not by line
    // ends. Numbers may carry a plus or minus sign.
    FontData& data = Load(
        "SetDefaultPointSize +12;"
        "CreateLayer a;"
        "LayerPointRange a 10 20;"
        "LayerSetPointSize a 16;"
        "LayerSetHeight a 9;"
        "LayerSetDrawMode a 1;"
        "LayerSetColorMult a (1, 0.5, 0, 1);"
        "LayerSetColorAdd a 0x80FF0000;"
        "LayerSetAscent a 6;"
        "LayerSetAscentPadding a 2;"
        "LayerSetLineSpacingOffset a -1;"
        "LayerSetOffset a (3, -4);"
        "LayerSetSpacing a 5;"
        "LayerSetBaseOrder a -2;"
        "LayerExcludeTags a ('small');");
    ASSERT_TRUE(data.mInitialized) << data.mError;
    EXPECT_EQ(data.mDefaultPointSize, 12);
    FontLayer& a = Layer("A");
    EXPECT_EQ(a.mMinPointSize, 10);
    EXPECT_EQ(a.mMaxPointSize, 20);
    EXPECT_EQ(a.mPointSize, 16);
    EXPECT_EQ(a.mHeight, 9);
    EXPECT_EQ(a.mDrawMode, 1);
    // Fractions are scaled by 255 and cut off: 0.5 gives 127.5 and so 127.
    EXPECT_EQ(a.mColorMult, Color(255, 127, 0, 255));
    // A packed colour is read as 0xAARRGGBB, which makes 0x80 the alpha of 128.
    EXPECT_EQ(a.mColorAdd, Color(255, 0, 0, 128));
    EXPECT_EQ(a.mAscent, 6);
    EXPECT_EQ(a.mAscentPadding, 2);
    EXPECT_EQ(a.mLineSpacingOffset, -1);
    EXPECT_EQ(a.mOffsetX, 3);
    EXPECT_EQ(a.mOffsetY, -4);
    EXPECT_EQ(a.mSpacing, 5);
    EXPECT_EQ(a.mBaseOrder, -2);
    EXPECT_EQ(a.mExcludedTags, (std::vector<std::string>{"SMALL"}));
}

TEST_F(FontDataTest, APackedColourWithoutAlphaIsOpaque)
{
    Load("CreateLayer a; LayerSetColorMult a 0x00FF8000;");
    // An alpha byte of zero is taken as left out and becomes 255, so the packed form cannot
    // express full transparency.
    EXPECT_EQ(Layer("A").mColorMult, Color(255, 128, 0, 255));
}

TEST_F(FontDataTest, RequiredTagsAreUpperCased)
{
    Load("Define Big 'large'; CreateLayer a; LayerRequireTags a ('bold', Big);");
    // A tag written in place loses its quotes, while one that comes through a define keeps them,
    // because the define stores its text quoted.
    EXPECT_EQ(Layer("A").mRequiredTags, (std::vector<std::string>{"BOLD", "'LARGE'"}));
}

TEST_F(FontDataTest, PerCharacterLists)
{
    // The offsets are set before the image map, and the default height expected at the end already
    // includes them.
    FontData& data = Load(
        "CreateLayer a; LayerSetImage a 'font.png';"
        "LayerSetCharOffsets a ('B', '\xE9') ((0, 2), (-1, 1));"
        "LayerSetImageMap a ('A', 'B', '\xE9') ((0, 0, 3, 4), (3, 0, 2, 4), (5, 0, 3, 3));"
        "LayerSetCharWidths a ('A', 'B', '\xE9') (4, 3, 9);"
        "LayerSetCharOrders a ('A', 'B') (300, -200);"
        "LayerSetKerningPairs a ('AV', 'A\xE9', '\xE9\xE9') (-1, 300, -500);");
    ASSERT_TRUE(data.mInitialized) << data.mError;
    FontLayer& a = Layer("A");
    EXPECT_EQ(a.mCharData['A'].mImageRect, Rect(0, 0, 3, 4));
    EXPECT_EQ(a.mCharData['B'].mImageRect, Rect(3, 0, 2, 4));
    EXPECT_EQ(a.mCharData[0xE9].mImageRect, Rect(5, 0, 3, 3));
    EXPECT_EQ(a.mCharData['B'].mOffsetY, 2);
    EXPECT_EQ(a.mCharData[0xE9].mOffsetX, -1);
    EXPECT_EQ(a.mCharData[0xE9].mWidth, 9);
    EXPECT_EQ(a.mCharData['A'].mOrder, 300);
    EXPECT_EQ(a.mCharData['B'].mOrder, -200);
    EXPECT_EQ(a.mCharData['A'].mKerningOffsets['V'], -1);
    // Kerning is a signed byte: larger offsets stop at its limits.
    EXPECT_EQ(a.mCharData['A'].mKerningOffsets[0xE9], 127);
    EXPECT_EQ(a.mCharData[0xE9].mKerningOffsets[0xE9], -128);
    // The tallest glyph with its offset: B, 2 below its place and 4 tall.
    EXPECT_EQ(a.mDefaultHeight, 6);
}

TEST_F(FontDataTest, ValidItemsOfAListAreAppliedAroundABadOne)
{
    // 'ab' is not a single character and is reported, but the loop goes on to 'z' instead of
    // stopping there.
    Load("CreateLayer a; LayerSetCharWidths a ('x', 'ab', 'z') (1, 2, 3);");
    EXPECT_EQ(Layer("A").mCharData['x'].mWidth, 1);
    EXPECT_EQ(Layer("A").mCharData['z'].mWidth, 3);
}

TEST_F(FontDataTest, ListsOfDifferentLengthsChangeNothing)
{
    Load("CreateLayer a; LayerSetCharWidths a ('x', 'y', 'z') (1, 2);");
    // The lengths are compared before anything is stored, so even x and y, which have a width to
    // match, stay at 0.
    EXPECT_EQ(Layer("A").mCharData['x'].mWidth, 0);
    EXPECT_EQ(Layer("A").mCharData['y'].mWidth, 0);
}

TEST_F(FontDataTest, RectanglesBeforeABadOneStay)
{
    // The second rectangle would end at 6 + 3 = 9 in a picture 8 wide. Unlike the width list, this
    // command stops at the bad item, so the valid rectangle of z is not applied.
    Load("CreateLayer a; LayerSetImage a 'font.png';"
         "LayerSetImageMap a ('x', 'y', 'z') ((0, 0, 1, 1), (6, 0, 3, 4), (0, 0, 2, 2));");
    EXPECT_EQ(Layer("A").mCharData['x'].mImageRect, Rect(0, 0, 1, 1));
    EXPECT_EQ(Layer("A").mCharData['y'].mImageRect, Rect());
    EXPECT_EQ(Layer("A").mCharData['z'].mImageRect, Rect());
}

TEST_F(FontDataTest, ALayerMadeFromAnotherCopiesIt)
{
    // The ascent of b is changed after the copy, so a must keep its 5 while b has 8.
    Load("CreateLayer a; LayerSetImage a 'font.png'; LayerSetAscent a 5; LayerRequireTags a ('bold');"
         "LayerSetCharWidths a ('A') (4); CreateLayerFrom b a; LayerSetAscent b 8;");
    FontLayer& a = Layer("A");
    FontLayer& b = Layer("B");
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.mAscent, 5);
    EXPECT_EQ(b.mAscent, 8);
    EXPECT_EQ(b.mRequiredTags, (std::vector<std::string>{"BOLD"}));
    EXPECT_EQ(b.mCharData['A'].mWidth, 4);
    // The copy shares the picture with its source instead of loading another.
    EXPECT_EQ(b.mImage.GetImage(), a.mImage.GetImage());
    EXPECT_EQ(mData->mFontLayerList.size(), 2u);
}

TEST_F(FontDataTest, ASecondLayerOfOneNameStaysNameless)
{
    // The second CreateLayer adds a layer to the list but no entry to the map. The name still
    // leads to the first layer, so the last command changes that one from 1 to 2.
    Load("CreateLayer a; LayerSetAscent a 1; CreateLayer a; LayerSetAscent a 2;");
    EXPECT_EQ(mData->mFontLayerList.size(), 2u);
    EXPECT_EQ(mData->mFontLayerMap.size(), 1u);
    EXPECT_EQ(mData->mFontLayerList.front().mAscent, 2);
    EXPECT_EQ(mData->mFontLayerList.back().mAscent, 0);
}

// --- legacy width files -------------------------------------------------------

class LegacyFontTest : public FontDataTest {
protected:
    void SetUp() override
    {
        FontDataTest::SetUp();
        // The fixture keeps ownership of this image; it outlives the FontData objects, which are
        // local to the tests.
        mPicture = fonttest::MakeCanvas(nullptr, 8, 4, 0xFFFFFFFFu);
    }

    std::unique_ptr<Zest::MemoryImage> mPicture;
};

TEST_F(LegacyFontTest, ReadsTheWidthsLeftToRight)
{
    // After two leading numbers come pairs of character and width, with any white space between
    // them, "\r\n" included. The widths 3, 2 and 3 add up to the picture's 8 columns.
    WriteText("fonts/widths.txt", "3 5\nA 3\nB 2\r\nV 3\n");
    FontData data;
    ASSERT_TRUE(data.LoadLegacy(mPicture.get(), "fonts/widths.txt"));
    EXPECT_TRUE(data.mInitialized);
    FontLayer& layer = *data.mFontLayerMap.at("");
    EXPECT_EQ(layer.mImage.GetImage(), mPicture.get());
    EXPECT_EQ(layer.mAscent, 4);
    EXPECT_EQ(layer.mDefaultHeight, 4);
    EXPECT_EQ(layer.mCharData['A'].mImageRect, Rect(0, 0, 3, 4));
    EXPECT_EQ(layer.mCharData['B'].mImageRect, Rect(3, 0, 2, 4));
    EXPECT_EQ(layer.mCharData['V'].mImageRect, Rect(5, 0, 3, 4));
    EXPECT_EQ(layer.mCharData['V'].mWidth, 3);
    // The first number is the space's advance.
    EXPECT_EQ(layer.mCharData[' '].mWidth, 3);
    // The space only advances: it has no rectangle and takes no columns from the picture, so A
    // starts at 0.
    EXPECT_EQ(layer.mCharData[' '].mImageRect, Rect());
}

// A width file and one entry of the character map that must follow from it.
struct CaseMapCase {
    const char* file;
    unsigned char from;
    unsigned char to;
};

class LegacyCaseMapTest : public LegacyFontTest, public ::testing::WithParamInterface<CaseMapCase> {};

TEST_P(LegacyCaseMapTest, ALetterWithoutWidthBorrowsItsOtherCase)
{
    WriteText("fonts/widths.txt", GetParam().file);
    FontData data;
    ASSERT_TRUE(data.LoadLegacy(mPicture.get(), "fonts/widths.txt"));
    EXPECT_EQ(data.mCharMap[GetParam().from], GetParam().to);
}

// With only A in the file, a is sent to A, and the other way round. Once both have a width each
// stays itself, and a digit has no other case to borrow from.
INSTANTIATE_TEST_SUITE_P(Cases, LegacyCaseMapTest,
                         ::testing::Values(CaseMapCase{"0 0 A 3", 'a', 'A'}, CaseMapCase{"0 0 a 3", 'A', 'a'},
                                           CaseMapCase{"0 0 A 3 a 2", 'a', 'a'}, CaseMapCase{"0 0 A 3 a 2", 'A', 'A'},
                                           CaseMapCase{"0 0 1 3", '1', '1'}, CaseMapCase{"0 0 Z 1", 'z', 'Z'}));

TEST_F(LegacyFontTest, AMissingWidthFileLeavesTheFontUnloaded)
{
    FontData data;
    EXPECT_FALSE(data.LoadLegacy(mPicture.get(), "fonts/none.txt"));
    EXPECT_FALSE(data.mInitialized);
}

TEST_F(LegacyFontTest, ReadingStopsWhereTheFileMakesNoSense)
{
    WriteText("fonts/widths.txt", "4 5 A 2 B x C 3");
    FontData data;
    // The x after B is not a number, which ends the reading without making the load fail. A and
    // the space keep what was read, and C is not reached.
    ASSERT_TRUE(data.LoadLegacy(mPicture.get(), "fonts/widths.txt"));
    FontLayer& layer = *data.mFontLayerMap.at("");
    EXPECT_EQ(layer.mCharData['A'].mWidth, 2);
    EXPECT_EQ(layer.mCharData['B'].mWidth, 0);
    EXPECT_EQ(layer.mCharData['C'].mWidth, 0);
    EXPECT_EQ(layer.mCharData[' '].mWidth, 4);
}

TEST_F(LegacyFontTest, CharactersAboveAsciiHaveTheirOwnEntries)
{
    // The blank after each hex escape is needed: without it the following digit would become part
    // of the escape.
    WriteText("fonts/widths.txt", "1 1 \xE9 5 \xFF 2");
    FontData data;
    ASSERT_TRUE(data.LoadLegacy(mPicture.get(), "fonts/widths.txt"));
    FontLayer& layer = *data.mFontLayerMap.at("");
    EXPECT_EQ(layer.mCharData[0xE9].mImageRect, Rect(0, 0, 5, 4));
    EXPECT_EQ(layer.mCharData[0xFF].mImageRect, Rect(5, 0, 2, 4));
}

} // namespace
