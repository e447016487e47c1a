/*
 * Checks how ResourceManager turns XML manifest text into image, sound and font records, and which
 * error text it leaves when it refuses one. Most tests write their XML to disk through the
 * fixture, have the manager parse that file, then read the records straight out of the manager's
 * maps. Defaults, groups and the first error live in the manager and carry over from one parsed
 * element to the next, so the order of elements in a test's XML matters. Two parameterized suites
 * run the same check over tables of bad manifests and animation words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/resources/ResourceManager.h"
#include "tests/media/FontFixture.h"

using fonttest::FontAppTest;
using Zest::ResourceManager;

namespace {

// The error texts expected below repeat this path letter for letter, so changing it means changing
// them too.
const char* const kManifest = "data/data.xml";

// Builds on the application that FontAppTest provides and adds shortcuts for parsing XML and
// fetching typed records. The parameterized suites derive from it as well.
class ManifestTest : public FontAppTest {
protected:
    ResourceManager& Manager() { return *mApp->mResourceManager; }

    // Writes the XML to the same path on each call and returns the parser's verdict, so error
    // cases and good cases go through one route.
    bool Parse(const std::string& xml)
    {
        WriteText(kManifest, xml);
        return Manager().ParseManifestFile(kManifest);
    }

    // A manifest of one group "Game" holding the given elements.
    bool ParseGroup(const std::string& elements)
    {
        return Parse("<ResourceManifest>\n<Resources id=\"Game\">\n" + elements + "\n</Resources>\n</ResourceManifest>\n");
    }

    // The cast is unchecked and relies on the image map holding nothing but ImageRes records; the
    // sound and font helpers below rely on the same for their maps. Lookup is by final id, with
    // prefix, and uses at() so that a wrong id fails instead of adding an empty entry.
    ResourceManager::ImageRes& Image(const std::string& id)
    {
        return *static_cast<ResourceManager::ImageRes*>(Manager().mImageMap.at(id));
    }
    ResourceManager::SoundRes& Sound(const std::string& id)
    {
        return *static_cast<ResourceManager::SoundRes*>(Manager().mSoundMap.at(id));
    }
    ResourceManager::FontRes& Font(const std::string& id)
    {
        return *static_cast<ResourceManager::FontRes*>(Manager().mFontMap.at(id));
    }
};

TEST_F(ManifestTest, AMissingManifestNamesTheFileAlone)
{
    // Nothing has been written yet, so the file is absent. The message carries no line number
    // because no parsing took place.
    EXPECT_FALSE(Manager().ParseManifestFile(kManifest));
    EXPECT_EQ(Manager().GetErrorText(), "Resource file not found: data/data.xml");
    EXPECT_TRUE(Manager().HadError());
    EXPECT_EQ(Manager().mXMLParser, nullptr);
}

struct ManifestErrorCase {
    const char* xml;
    const char* error;
};

// Joins the manifest helpers with gtest's parameter access, so each table row runs as a test with
// its own fixture.
class ManifestErrorTest : public ManifestTest, public ::testing::WithParamInterface<ManifestErrorCase> {};

TEST_P(ManifestErrorTest, TheFirstFailureIsKeptWithItsPlace)
{
    EXPECT_FALSE(Parse(GetParam().xml));
    EXPECT_EQ(Manager().GetErrorText(), GetParam().error);
    // A failed parse must not leave its XML parser behind in the manager.
    EXPECT_EQ(Manager().mXMLParser, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestErrorTest,
    ::testing::Values(
        ManifestErrorCase{"", "Expecting ResourceManifest tag on Line 1 in File 'data/data.xml'"},
        ManifestErrorCase{"<?xml version=\"1.0\"?>\n<Other/>\n",
                          "Expecting ResourceManifest tag on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Resources id=\"a\">\n<Image path=\"x.png\"><Child/></Image>\n",
                          "Unexpected element found. on Line 3 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Resources id=\"a\">\n<Image path=\"x.png\">text</Image>\n",
                          "Unexpected element found. on Line 3 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Resources id=\"a\">\n<Image path=\"x.png\" id=\"x\"/>\n"
                          "<Image path=\"y.png\" id=\"x\"/>\n",
                          "Resource already defined. on Line 4 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Resources>\n", "No id specified. on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Resources id=\"\">\n",
                          "No id specified. on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Foo/>\n", "Invalid Section 'Foo' on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\nhello\n<Resources id=\"a\"/>",
                          "Element Not Expected 'hello' on Line 3 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Bar/>\n",
                          "Invalid Section 'Bar' on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\nhi there<Image path=\"a\"/>",
                          "Element Not Expected 'hi there' on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Image id=\"x\"/>",
                          "No path specified. on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Sound path=\"\"/>",
                          "No path specified. on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Image path=\"a.png\" anim=\"bounce\"/>",
                          "Invalid animation type. on Line 2 in File 'data/data.xml'"},
        // A system font without a name is no path at all, with or without
        // its size.
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Font path=\"!sys:\" size=\"12\"/>",
                          "No path specified. on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Font path=\"!sys:\"/>",
                          "No path specified. on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Font path=\"!sys:Arial\" size=\"0\"/>",
                          "SysFont needs point size on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest><Resources id=\"a\">\n<Font path=\"!sys:Arial\"/>",
                          "SysFont needs point size on Line 2 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Resources id=\"a\">\n</Other>\n",
                          "End 'Other' Doesn't Match Start 'Resources' on Line 3 in File 'data/data.xml'"},
        ManifestErrorCase{"<ResourceManifest>\n<Resources id=\"a\">\n<Image path=\"a.png\" id=\"1\"/>\n"
                          "<Image path=\"a.png\" id=\"2\"/>\n<Image path=\"a.png\" id=\"3\"/>\n"
                          "<Image path=\"a.png\" id=\"4\"/>\n<Image path=\"a.png\" id=\"5\"/>\n"
                          "<Image path=\"a.png\" id=\"6\"/>\n<Image path=\"a.png\" id=\"7\"/>\n"
                          "<Image path=\"a.png\" id=\"8\"/>\n<Image path=\"a.png\" id=\"9\"/>\n"
                          "<Image path=\"b.png\"><x/></Image>\n",
                          "Unexpected element found. on Line 12 in File 'data/data.xml'"}));

TEST_F(ManifestTest, OnlyTheFirstErrorSurvives)
{
    EXPECT_FALSE(Manager().SetError("first"));
    // SetError returns false even when it drops the new text because an earlier one is held.
    EXPECT_FALSE(Manager().SetError("second"));
    EXPECT_EQ(Manager().GetErrorText(), "first");
}

TEST_F(ManifestTest, DefaultsPrefixPathsAndIds)
{
    // The prefixes change midway, and each element takes the defaults in force where it stands.
    // The last SetDefaults clears just the id prefix. The defaults are written with a backslash, a
    // slash and a stray slash after the id prefix to show that each is normalized.
    ASSERT_TRUE(ParseGroup(
        "<SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/>\n"
        "<Image path=\"a.png\"/>\n"
        "<Image path=\"b.png\" id=\"HERO\"/>\n"
        "<SetDefaults path=\"sounds/\" idprefix=\"SOUND_/\"/>\n"
        "<Sound path=\"boom\"/>\n"
        "<Sound path=\"!program\" id=\"MADE\"/>\n"
        "<SetDefaults idprefix=\"\"/>\n"
        "<Font path=\"!sys:Arial\" size=\"12\"/>"))
        << Manager().GetErrorText();
    // With no id given, the id comes from the file name without its extension: "a.png" gives "a",
    // and the prefix makes it "IMAGE_a".
    EXPECT_EQ(Image("IMAGE_a").mPath, "images/a.png");
    // An explicit id gets the prefix too.
    EXPECT_EQ(Image("IMAGE_HERO").mPath, "images/b.png");
    EXPECT_EQ(Sound("SOUND_boom").mPath, "sounds/boom");
    // A path starting with "!" is not joined to the default folder, though the id is still
    // prefixed.
    EXPECT_EQ(Sound("SOUND_MADE").mPath, "!program");
    EXPECT_TRUE(Sound("SOUND_MADE").mFromProgram);
    EXPECT_FALSE(Sound("SOUND_boom").mFromProgram);
    // Without an id or a prefix, the whole path serves as the id, "!sys:" included, while mPath
    // keeps just the face name.
    ASSERT_EQ(Manager().mFontMap.count("!sys:Arial"), 1u);
    EXPECT_EQ(Font("!sys:Arial").mPath, "Arial");
    EXPECT_EQ(Image("IMAGE_a").mResGroup, "Game");
}

TEST_F(ManifestTest, GroupsJoinWithoutRegardToCase)
{
    ASSERT_TRUE(Parse("<ResourceManifest>\n"
                      "<Resources id=\"game\"><Image path=\"a.png\"/></Resources>\n"
                      "<Resources id=\"Other\"><Image path=\"c.png\"/></Resources>\n"
                      "<Resources id=\"Game\"><Sound path=\"a\"/></Resources>\n"
                      "</ResourceManifest>"));
    // Three sections make two groups, as "game" and "Game" fall together.
    EXPECT_EQ(Manager().mResGroupMap.size(), 2u);
    // Looked up in a spelling that neither section used, to show that the map itself ignores case.
    const ResourceManager::ResList& game = Manager().mResGroupMap.at("GAME");
    // Must be an ASSERT, since front() and back() below are undefined on an empty list.
    ASSERT_EQ(game.size(), 2u);
    EXPECT_EQ(game.front()->mType, ResourceManager::ResType_Image);
    EXPECT_EQ(game.back()->mType, ResourceManager::ResType_Sound);
    // Each record keeps the group name as its own section wrote it.
    EXPECT_EQ(game.front()->mResGroup, "game");
    EXPECT_EQ(game.back()->mResGroup, "Game");
    // An image and a sound may share an id.
    EXPECT_EQ(Image("a").mId, "a");
    EXPECT_EQ(Sound("a").mId, "a");
}

TEST_F(ManifestTest, AManifestMayEndInsideASection)
{
    // Neither the section nor the manifest is closed; reaching the end of the file there counts as
    // success.
    EXPECT_TRUE(Parse("<ResourceManifest>\n<Resources id=\"a\">\n<Image path=\"a.png\"/>\n<Image path=\"b.png\"/>\n"));
    EXPECT_EQ(Manager().mImageMap.size(), 2u);
    EXPECT_FALSE(Manager().HadError());
}

TEST_F(ManifestTest, ImageAttributes)
{
    // Flags such as nopal and nobits count by being present, so an empty value still sets them.
    // The default path has no trailing slash here, and one is supplied when paths are joined.
    ASSERT_TRUE(ParseGroup(
        "<SetDefaults path=\"img\"/>\n"
        "<Image id=\"all\" path=\"a.png\" nopal=\"\" a4r4g4b4=\"1\" a8r8g8b8=\"1\" minsubdivide=\"1\" ddsurface=\"1\""
        " nobits2d=\"1\" alphaimage=\"a_alpha.png\" alphagrid=\"grid.png\" alphacolor=\"FF00ff\" variant=\"small\""
        " rows=\"2\" cols=\"3\" anim=\"Loop\" framedelay=\"4\" perframedelay=\"5,0,7\" framemap=\"0,2,1\"/>\n"
        "<Image id=\"plain\" path=\"b.png\" nobits3d=\"1\"/>\n"
        "<Image id=\"nobits\" path=\"c.png\" nobits=\"\"/>"))
        << Manager().GetErrorText();
    ResourceManager::ImageRes& all = Image("all");
    EXPECT_FALSE(all.mPalletize);
    EXPECT_TRUE(all.mA4R4G4B4);
    EXPECT_TRUE(all.mA8R8G8B8);
    EXPECT_TRUE(all.mMinSubdivide);
    EXPECT_TRUE(all.mDDSurface);
    // Set through nobits2d, which applies because the test application is not in 3-D mode.
    EXPECT_TRUE(all.mPurgeBits);
    // The alpha images take the default folder just as the main path does.
    EXPECT_EQ(all.mAlphaImage, "img/a_alpha.png");
    EXPECT_EQ(all.mAlphaGridImage, "img/grid.png");
    EXPECT_EQ(all.mAlphaColor, 0xFF00FFu);
    EXPECT_EQ(all.mVariant, "small");
    EXPECT_EQ(all.mRows, 2);
    EXPECT_EQ(all.mCols, 3);
    EXPECT_EQ(all.mAnimInfo.mAnimType, Zest::AnimType_Loop);
    EXPECT_EQ(all.mAnimInfo.mFrameDelay, 4);
    // A zero in the per-frame list falls back to framedelay: 5,0,7 with a framedelay of 4 becomes
    // 5,4,7.
    EXPECT_EQ(all.mAnimInfo.mPerFrameDelay, (std::vector<int32_t>{5, 4, 7}));
    EXPECT_EQ(all.mAnimInfo.mFrameMap, (std::vector<int32_t>{0, 2, 1}));
    // The sum of the delays after that fallback: 5 + 4 + 7 = 16.
    EXPECT_EQ(all.mAnimInfo.mTotalAnimTime, 16);
    EXPECT_EQ(all.mXMLAttributes.at("variant"), "small");
    // The raw attributes are kept whole, including id, path and those already turned into fields;
    // the element above has 18.
    EXPECT_EQ(all.mXMLAttributes.size(), 18u);

    ResourceManager::ImageRes& plain = Image("plain");
    EXPECT_TRUE(plain.mPalletize);
    EXPECT_FALSE(plain.mPurgeBits) << "not in 3-D mode";
    // White is the value when no alphacolor is given.
    EXPECT_EQ(plain.mAlphaColor, 0xFFFFFFu);
    EXPECT_EQ(plain.mRows, 1);
    EXPECT_EQ(plain.mCols, 1);
    EXPECT_EQ(plain.mAnimInfo.mAnimType, Zest::AnimType_None);
    // Plain nobits applies whatever the display mode.
    EXPECT_TRUE(Image("nobits").mPurgeBits);
}

struct ManifestAnimCase {
    const char* word;
    int32_t type;
};

class AnimTypeTest : public ManifestTest, public ::testing::WithParamInterface<ManifestAnimCase> {};

TEST_P(AnimTypeTest, AnimationWordsIgnoreCase)
{
    ASSERT_TRUE(ParseGroup(std::string("<Image path=\"a.png\" anim=\"") + GetParam().word + "\"/>"));
    EXPECT_EQ(Image("a").mAnimInfo.mAnimType, GetParam().type);
}

// The types are given as bare numbers, so renumbering the animation constants would fail here.
INSTANTIATE_TEST_SUITE_P(Cases, AnimTypeTest,
                         ::testing::Values(ManifestAnimCase{"none", 0}, ManifestAnimCase{"ONCE", 1}, ManifestAnimCase{"PingPong", 2},
                                           ManifestAnimCase{"loop", 3}));

TEST_F(ManifestTest, AnimationsCountTheCelsOfTheLongerSide)
{
    ASSERT_TRUE(ParseGroup("<Image path=\"a.png\" rows=\"4\" cols=\"1\" anim=\"pingpong\" framedelay=\"2\""
                           " begindelay=\"10\" enddelay=\"20\"/>"));
    const Zest::ImageAnim& anim = Image("a").mAnimInfo;
    // Four rows by one column gives 4 cels. Ping-pong runs 0 to 3 and back to 1, leaving out the
    // second 0 and 3, so a repeat shows neither end twice in a row: 6 entries.
    EXPECT_EQ(anim.mFrameMap, (std::vector<int32_t>{0, 1, 2, 3, 2, 1}));
    // begindelay replaces the first entry and enddelay the last of the 6 played frames, not of the
    // 4 cels; the rest take framedelay.
    EXPECT_EQ(anim.mPerFrameDelay, (std::vector<int32_t>{10, 2, 2, 2, 2, 20}));
}

TEST_F(ManifestTest, CelGridsAndDelaysStayWithinBounds)
{
    // The row count is too large for 32 bits and must end at the limit rather than wrap. Zero and
    // negative counts are raised to 1.
    ASSERT_TRUE(ParseGroup("<Image id=\"zero\" path=\"a.png\" rows=\"0\" cols=\"-3\"/>\n"
                           "<Image id=\"huge\" path=\"b.png\" rows=\"99999999999\" anim=\"pingpong\""
                           " framedelay=\"2147483647\" enddelay=\"99999999\"/>"));
    EXPECT_EQ(Image("zero").mRows, 1);
    EXPECT_EQ(Image("zero").mCols, 1);
    const ResourceManager::ImageRes& huge = Image("huge");
    EXPECT_EQ(huge.mRows, ResourceManager::kMaxCelGrid);
    EXPECT_EQ(huge.mAnimInfo.mFrameDelay, ResourceManager::kMaxFrameDelay);
    // enddelay is held to the same limit as framedelay.
    EXPECT_EQ(huge.mAnimInfo.mPerFrameDelay.back(), ResourceManager::kMaxFrameDelay);
}

TEST_F(ManifestTest, SoundAttributes)
{
    ASSERT_TRUE(ParseGroup("<Sound path=\"a\" volume=\"0.5\" pan=\"-300\" extra=\"x\"/>\n"
                           "<Sound path=\"b\"/>\n<Sound path=\"c\" volume=\"loud\" pan=\"12abc\"/>"));
    EXPECT_EQ(Sound("a").mVolume, 0.5);
    EXPECT_EQ(Sound("a").mPanning, -300);
    // Parsing records the sound without giving it a sound id yet.
    EXPECT_EQ(Sound("a").mSoundId, -1);
    EXPECT_EQ(Sound("a").mXMLAttributes.at("extra"), "x");
    // -1.0 marks a volume that was not given; the unreadable "loud" below ends up the same.
    EXPECT_EQ(Sound("b").mVolume, -1.0);
    EXPECT_EQ(Sound("b").mPanning, 0);
    EXPECT_EQ(Sound("c").mVolume, -1.0);
    // Leading digits are read and the rest is ignored, so "12abc" gives 12.
    EXPECT_EQ(Sound("c").mPanning, 12);
}

TEST_F(ManifestTest, FontAttributes)
{
    ASSERT_TRUE(ParseGroup(
        "<SetDefaults path=\"fonts\"/>\n"
        "<Font id=\"sys\" path=\"!sys:Tahoma\" size=\"12\" bold=\"\" italic=\"\" shadow=\"\" underline=\"\"/>\n"
        "<Font id=\"plainsys\" path=\"!sys:Arial Unicode MS\" size=\"9\"/>\n"
        "<Font id=\"pic\" path=\"widths.txt\" image=\"pics/font.png\" tags=\"a, b\"/>\n"
        "<Font id=\"desc\" path=\"font.txt\"/>\n"
        "<Font id=\"ref\" path=\"!ref:desc\" tags=\"bold\"/>"))
        << Manager().GetErrorText();
    ResourceManager::FontRes& sys = Font("sys");
    EXPECT_TRUE(sys.mSysFont);
    // The "!sys:" mark is cut off and the default folder is not put in front, as this is a face
    // name and not a file.
    EXPECT_EQ(sys.mPath, "Tahoma");
    EXPECT_EQ(sys.mSize, 12);
    EXPECT_TRUE(sys.mBold && sys.mItalic && sys.mShadow && sys.mUnderline);
    ResourceManager::FontRes& plainSys = Font("plainsys");
    EXPECT_EQ(plainSys.mPath, "Arial Unicode MS");
    EXPECT_FALSE(plainSys.mBold || plainSys.mItalic || plainSys.mShadow || plainSys.mUnderline);
    ResourceManager::FontRes& pic = Font("pic");
    EXPECT_FALSE(pic.mSysFont);
    EXPECT_EQ(pic.mPath, "fonts/widths.txt");
    // Unlike the font's own path, its image path does not take the default folder.
    EXPECT_EQ(pic.mImagePath, "pics/font.png");
    EXPECT_EQ(pic.mTags, "a, b");
    EXPECT_EQ(Font("desc").mPath, "fonts/font.txt");
    // A reference keeps its mark, unlike a system font, and parsing leaves it unresolved: mFont
    // stays null.
    EXPECT_EQ(Font("ref").mPath, "!ref:desc");
    EXPECT_EQ(Font("ref").mFont, nullptr);
}

// Refused like an empty path: nothing is kept under the name it would have had.
TEST_F(ManifestTest, ASystemFontWithoutANameIsNotKept)
{
    EXPECT_FALSE(ParseGroup("<Font path=\"!sys:\" size=\"12\"/>"));
    EXPECT_TRUE(Manager().mFontMap.empty());
    // The section was opened before its font failed, so the group exists but is empty.
    EXPECT_TRUE(Manager().mResGroupMap.at("Game").empty());
}

TEST_F(ManifestTest, ASecondManifestAddsUnderTheDefaultsLeftBehind)
{
    // Neither the defaults nor the groups are reset between parses, so this manifest must come
    // first.
    ASSERT_TRUE(ParseGroup("<SetDefaults path=\"one\" idprefix=\"P_\"/><Image path=\"a.png\"/>"));
    WriteText("data/more.xml", "<ResourceManifest><Resources id=\"game\"><Image path=\"b.png\"/></Resources>"
                               "</ResourceManifest>");
    ASSERT_TRUE(Manager().ParseManifestFile("data/more.xml"));
    // The second manifest sets no defaults, so both the folder "one" and the prefix "P_" come from
    // the first.
    EXPECT_EQ(Image("P_b").mPath, "one/b.png");
    EXPECT_EQ(Manager().mResGroupMap.at("Game").size(), 2u);
}

} // namespace
