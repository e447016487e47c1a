/*
 * Exercises the resource manager from a parsed manifest to finished images, sounds and fonts,
 * including failures, lookups and deletion. Apart from the two tests of ReadResourceManifest at
 * the end, each test writes its manifest through ParseGroups, loads a group whole or step by step,
 * and then checks the objects, the error text or the log of RecordingSoundManager. The manager's
 * error is state shared by loading and lookups: once a load has failed, further steps are refused
 * and a failing lookup repeats the old text, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "media/fonts/ImageFont.h"
#include "media/fonts/SysFont.h"
#include "media/images/DisplayImageHooks.h"
#include "media/images/MemoryImage.h"
#include "media/resources/ResourceManager.h"
#include "media/sound/SoundManager.h"
#include "tests/media/FontFixture.h"

using fonttest::FontAppTest;
using Zest::ResourceManager;
using Zest::ResourceManagerException;

namespace {

// The alpha tests count on its colour part, FF0000, coming through unchanged under the new alpha.
constexpr uint32_t kLoadRed = 0xFFFF0000u;

// A sound manager that writes down what it is asked and holds a few ids.
class RecordingSoundManager : public Zest::SoundManager {
public:
    // Valid ids run from 0 to capacity - 1.
    explicit RecordingSoundManager(int capacity) : SoundManager(nullptr, false), mCapacity(capacity) {}

    // Searches downwards, so with a capacity of 3 successive loads get 2, 1 and 0, and then -1
    // reports that none is left. The ids the tests expect rest on this order. Nothing is reserved
    // here: an id counts as used only once LoadSound has succeeded with it.
    int GetFreeSoundId() override
    {
        for (int id = mCapacity - 1; id >= 0; --id) {
            if (mUsed.count(id) == 0)
                return id;
        }
        return -1;
    }
    // Logs the request before deciding, so failed loads show in the log too. Any name containing
    // "missing" fails and leaves its id free.
    bool LoadSound(int id, const std::string& name) override
    {
        mLog.push_back("load " + std::to_string(id) + " " + name);
        if (name.find("missing") != std::string::npos)
            return false;
        mUsed.insert(id);
        return true;
    }
    // std::to_string writes six decimals, so 0.5 is logged as "0.500000".
    bool SetBaseVolume(int id, double volume) override
    {
        mLog.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
        return true;
    }
    bool SetBasePan(int id, int pan) override
    {
        mLog.push_back("pan " + std::to_string(id) + " " + std::to_string(pan));
        return true;
    }
    // Frees the id for GetFreeSoundId again. An id that was not in use is still logged.
    void ReleaseSound(int id) override
    {
        mLog.push_back("release " + std::to_string(id));
        mUsed.erase(id);
    }

    int mCapacity;
    std::set<int> mUsed;
    std::vector<std::string> mLog;
};

// Two layers give 'A' different widths, 4 in main and 6 in heavy, and heavy asks for the tag BOLD.
// The width of 'A' therefore tells a test whether a font's tags took effect.
const char* const kFontDescriptor =
    "SetDefaultPointSize 10;"
    "CreateLayer main; LayerSetImage main 'glyphs.png';"
    "LayerSetImageMap main ('A') ((0, 0, 3, 4)); LayerSetCharWidths main ('A') (4); LayerSetAscent main 3;"
    "CreateLayer heavy; LayerRequireTags heavy ('BOLD'); LayerSetCharWidths heavy ('A') (6);";

class ResourceLoadTest : public FontAppTest {
protected:
    // The base set-up comes first because everything after it uses mApp or writes test files. The
    // recorder goes in before any group is loaded, so it sees every sound request. Tests rely on
    // the picture sizes: a.png is 4 by 2 and b.png 8 by 4.
    void SetUp() override
    {
        FontAppTest::SetUp();
        mSounds = new RecordingSoundManager(3);
        mApp->mSoundManager = mSounds;
        WriteSolidPng("images/a.png", 4, 2, kLoadRed);
        WriteSolidPng("images/b.png", 8, 4, 0xFF00FF00u);
        WriteSolidPng("fonts/glyphs.png", 4, 4, 0xFFFFFFFFu);
        WriteText("fonts/font.txt", kFontDescriptor);
    }

    ResourceManager& Manager() { return *mApp->mResourceManager; }

    // Overwrites the same manifest file and parses it, so sections need only hold the groups. It
    // returns void because ASSERT_TRUE can only be used in a function that does.
    void ParseGroups(const std::string& sections)
    {
        WriteText("data/data.xml", "<ResourceManifest>\n" + sections + "\n</ResourceManifest>\n");
        ASSERT_TRUE(Manager().ParseManifestFile("data/data.xml")) << Manager().GetErrorText();
    }

    // Turns a lookup's outcome into text, so a throw and a success can be compared in the same
    // way. Only ResourceManagerException is caught; any other exception goes on and fails the
    // test.
    std::string Thrown(std::function<void()> lookup)
    {
        try {
            lookup();
        } catch (const ResourceManagerException& e) {
            return e.what();
        }
        return "(nothing thrown)";
    }

    RecordingSoundManager* mSounds = nullptr;  // the application owns it
};

TEST_F(ResourceLoadTest, AGroupLoadsItsImagesWithTheirOptions)
{
    // The options with empty values count by being present. Image A and image B carry different
    // ones, so each also shows the other's defaults: B has no animation and keeps its bits.
    ParseGroups(
        "<Resources id=\"Loading\"><SetDefaults path=\"images\"/>"
        "<Image id=\"A\" path=\"a.png\" rows=\"2\" cols=\"2\" anim=\"loop\" framedelay=\"3\" a4r4g4b4=\"\""
        " minsubdivide=\"\" nobits=\"\"/>"
        "<Image id=\"B\" path=\"b.png\" nopal=\"\" a8r8g8b8=\"\"/></Resources>");
    ASSERT_TRUE(Manager().LoadGroup("Loading")) << Manager().GetErrorText();
    // The group was loaded as "Loading"; finding it as "loading" shows that this set ignores case.
    EXPECT_EQ(Manager().mLoadedGroups.count("loading"), 1u);

    auto* a = dynamic_cast<Zest::MemoryImage*>(Manager().GetImageOrThrow("A").GetImage());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 4);
    EXPECT_EQ(a->mNumRows, 2);
    EXPECT_EQ(a->mNumCols, 2);
    ASSERT_NE(a->mAnimInfo, nullptr);
    EXPECT_EQ(a->mAnimInfo->mAnimType, Zest::AnimType_Loop);
    EXPECT_EQ(a->mAnimInfo->mFrameDelay, 3);
    // Compared for equality, so a stray extra flag fails the test just as a missing one does.
    EXPECT_EQ(a->mD3DFlags, 4 | 1);
    EXPECT_TRUE(a->mPurgeBits);
    // A has no nopal and gets a colour table; B has it and gets none.
    EXPECT_NE(a->mColorTable, nullptr);

    auto* b = dynamic_cast<Zest::MemoryImage*>(Manager().GetImageOrThrow("B").GetImage());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mD3DFlags, 8);
    EXPECT_EQ(b->mColorTable, nullptr);
    EXPECT_FALSE(b->mPurgeBits);
    EXPECT_EQ(b->mAnimInfo, nullptr);
}

TEST_F(ResourceLoadTest, OpaqueSurfaceImagesAskForADisplaySurface)
{
    // Static so that the hooks can reach it without a capture. It outlives the test body, so it is
    // emptied first in case the test runs more than once in a process.
    static std::vector<Zest::Image*> requested;
    requested.clear();
    Zest::DisplayImageHooks hooks;
    hooks.mRequestSurface = [](Zest::Image* image) { requested.push_back(image); };
    // Counts every requested surface as granted, which lets the loader go on as if the display had
    // made one.
    hooks.mHasSurface = [](Zest::Image* image) {
        return std::find(requested.begin(), requested.end(), image) != requested.end();
    };
    Zest::SetDisplayImageHooks(hooks);
    // The second pixel has alpha 0x80, so this picture is not opaque, although it asks for
    // ddsurface just as a.png does.
    WritePng("images/soft.png", 2, 1, {0xFFFF0000u, 0x80FF0000u});
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/>"
                "<Image id=\"solid\" path=\"a.png\" ddsurface=\"\"/><Image id=\"soft\" path=\"soft.png\" ddsurface=\"\"/>"
                "</Resources>");
    bool loaded = Manager().LoadGroup("Game");
    // The hooks are global, so they are taken out before the first ASSERT; a failure there would
    // leave the test early and keep them installed for the tests that follow.
    Zest::SetDisplayImageHooks({});
    ASSERT_TRUE(loaded) << Manager().GetErrorText();

    auto* solid = dynamic_cast<Zest::MemoryImage*>(Manager().GetImageOrThrow("solid").GetImage());
    auto* soft = dynamic_cast<Zest::MemoryImage*>(Manager().GetImageOrThrow("soft").GetImage());
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(soft, nullptr);
    // Exactly one request, for the opaque image; soft loads without one and without an error.
    EXPECT_EQ(requested, (std::vector<Zest::Image*>{solid}));
    // The surface image palletizes later, when its load options are applied.
    EXPECT_TRUE(solid->mPurgeBits);
    EXPECT_TRUE(solid->mWantPal);
    EXPECT_EQ(solid->mColorTable, nullptr);
    // Without a surface, soft has its colour table straight after loading and keeps its bits.
    EXPECT_FALSE(soft->mPurgeBits);
    EXPECT_NE(soft->mColorTable, nullptr);
}

TEST_F(ResourceLoadTest, LoadingStopsAtTheFirstMissingImage)
{
    // Without an id, an image is found by its file name less the extension, so a.png becomes "a".
    // The images load in manifest order, with the missing one between two good ones.
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/><Image path=\"a.png\"/>"
                "<Image path=\"missing.png\"/><Image path=\"b.png\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    EXPECT_EQ(Manager().GetErrorText(), "Failed to load image: images/missing.png");
    EXPECT_EQ(Manager().mLoadedGroups.count("Game"), 0u);
    // What loaded before the failure stays usable, and finding it does not throw even though the
    // error is still set.
    EXPECT_NE(Manager().GetImageOrThrow("a").GetImage(), nullptr);
    // b was never reached, but the exception carries the first error rather than a "not found"
    // text.
    EXPECT_EQ(Thrown([&] { Manager().GetImageOrThrow("b"); }), "Failed to load image: images/missing.png");
    EXPECT_FALSE(Manager().LoadNextResource()) << "the error blocks further steps";
}

TEST_F(ResourceLoadTest, NothingLoadsBeforeAGroupIsStarted)
{
    ParseGroups("<Resources id=\"Game\"><Image path=\"images/a.png\"/></Resources>");
    EXPECT_FALSE(Manager().LoadNextResource());
}

TEST_F(ResourceLoadTest, AnUndeclaredGroupLoadsNothing)
{
    ParseGroups("<Resources id=\"Game\"><Image path=\"images/a.png\"/></Resources>");
    // A group without entries has nothing that could fail, so loading it succeeds and it is marked
    // as loaded.
    EXPECT_TRUE(Manager().LoadGroup("Nothing"));
    EXPECT_EQ(Manager().mLoadedGroups.count("NOTHING"), 1u);
    EXPECT_THROW(Manager().GetImageOrThrow("a"), ResourceManagerException);
}

TEST_F(ResourceLoadTest, AGroupLoadsStepByStep)
{
    // Game has six entries, two of them with the path !program. Those two are passed over by the
    // loader, which leaves a, s1, s2 and f: the four steps counted below.
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/>"
                "<Image path=\"a.png\"/><Sound path=\"s1\"/><Image path=\"!program\" id=\"made\"/>"
                "<Sound path=\"!program\" id=\"madesound\"/><Sound path=\"s2\"/>"
                "<Font path=\"!sys:Arial\" size=\"10\" id=\"f\"/></Resources>"
                "<Resources id=\"Other\"><Sound path=\"s3\"/></Resources>");
    Manager().StartLoadGroup("game");
    // The 2 stands for s1 and s2, without madesound. The name must match exactly here, though
    // StartLoadGroup accepted "game". The empty name counts the sounds of all groups, madesound
    // and s3 included, which makes 4.
    EXPECT_EQ(Manager().CountGroupSounds("Game"), 2);
    EXPECT_EQ(Manager().CountGroupSounds("game"), 0);
    EXPECT_EQ(Manager().CountGroupSounds(""), 4);
    int loaded = 0;
    // The loop ends in the same way when the group is done and when a step fails; only the
    // HadError check after it tells the two apart.
    while (Manager().LoadNextResource())
        ++loaded;
    EXPECT_EQ(loaded, 4);
    EXPECT_FALSE(Manager().HadError());
    // The recorder hands out ids from the top, so s1 gets 2 and s2 gets 1.
    EXPECT_EQ(Manager().GetSoundOrThrow("s1"), 2);
    EXPECT_EQ(Manager().GetSoundOrThrow("s2"), 1);
    EXPECT_NE(Manager().GetFontOrThrow("f"), nullptr);
    EXPECT_THROW(Manager().GetImageOrThrow("made"), ResourceManagerException);

    // A second pass loads only what is not loaded yet.
    Manager().StartLoadGroup("Game");
    EXPECT_FALSE(Manager().LoadNextResource());
}

TEST_F(ResourceLoadTest, ASeparateAlphaPictureGivesTheAlpha)
{
    // The mask's own alpha is 0xFF throughout and only its blue varies, so the result shows that
    // the alpha comes from the colour: 0xFF000040 over red gives 0x40FF0000.
    std::vector<uint32_t> alpha = {0xFF000000, 0xFF000040, 0xFF000080, 0xFF0000FF,
                                   0xFF0000FF, 0xFF000080, 0xFF000040, 0xFF000000};
    WritePng("images/mask.png", 4, 2, alpha);
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/>"
                "<Image path=\"a.png\" alphaimage=\"mask.png\" nopal=\"\"/></Resources>");
    ASSERT_TRUE(Manager().LoadGroup("Game")) << Manager().GetErrorText();
    auto* image = dynamic_cast<Zest::MemoryImage*>(Manager().GetImageOrThrow("a").GetImage());
    ASSERT_NE(image, nullptr);
    const uint32_t* bits = image->GetBits();
    // Eight is the whole picture, 4 by 2.
    std::vector<uint32_t> pixels(bits, bits + 8);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x00FF0000, 0x40FF0000, 0x80FF0000, 0xFFFF0000, 0xFFFF0000, 0x80FF0000,
                                             0x40FF0000, 0x00FF0000}));
    EXPECT_TRUE(image->mHasAlpha);
    EXPECT_TRUE(image->mHasTrans);
}

TEST_F(ResourceLoadTest, AnAlphaPictureMustMatchInSize)
{
    // The mask has the right height, 2, but is 2 wide where a.png is 4, so one differing side is
    // enough to fail.
    WriteSolidPng("images/mask.png", 2, 2, 0xFF0000FFu);
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/>"
                "<Image path=\"a.png\" alphaimage=\"mask.png\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    EXPECT_EQ(Manager().GetErrorText(), "AlphaImage size mismatch between images/a.png and images/mask.png");
}

TEST_F(ResourceLoadTest, AMissingAlphaPictureIsNamed)
{
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/>"
                "<Image path=\"a.png\" alphaimage=\"nomask.png\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    EXPECT_EQ(Manager().GetErrorText(), "Failed to load image: images/nomask.png");
}

TEST_F(ResourceLoadTest, AnAlphaGridCoversEveryCel)
{
    // 128 by 64 in 4 columns and 2 rows makes cels of 32 by 32, the size of the grid picture.
    WriteSolidPng("images/sheet.png", 128, 64, kLoadRed);
    std::vector<uint32_t> grid(32 * 32, 0xFF000000u);
    grid[0] = 0xFF0000FFu;          // top-left of every cel opaque
    grid[31 * 32 + 31] = 0xFF000080u;  // bottom-right half
    WritePng("images/grid.png", 32, 32, grid);
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/>"
                "<Image id=\"four\" path=\"sheet.png\" alphagrid=\"grid.png\" cols=\"4\" rows=\"2\" nopal=\"\"/>"
                "</Resources>");
    ASSERT_TRUE(Manager().LoadGroup("Game")) << Manager().GetErrorText();
    auto* image = dynamic_cast<Zest::MemoryImage*>(Manager().GetImageOrThrow("four").GetImage());
    ASSERT_NE(image, nullptr);
    const uint32_t* bits = image->GetBits();
    // The rows of the sheet are 128 pixels long, and the shift leaves only the alpha byte.
    auto alphaAt = [&](int x, int y) { return bits[y * 128 + x] >> 24; };
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 4; ++col) {
            // The three points together show that the grid is repeated for each cel and not
            // stretched over the sheet: the corner is opaque, its right neighbour already clear,
            // and the far corner half.
            EXPECT_EQ(alphaAt(col * 32, row * 32), 0xFFu);
            EXPECT_EQ(alphaAt(col * 32 + 1, row * 32), 0u);
            EXPECT_EQ(alphaAt(col * 32 + 31, row * 32 + 31), 0x80u);
        }
    }
}

TEST_F(ResourceLoadTest, AnAlphaGridMustFitOneCel)
{
    WriteSolidPng("images/sheet.png", 128, 64, kLoadRed);
    WriteSolidPng("images/grid.png", 32, 32, 0xFF0000FFu);
    // Three columns make a cel 42 pixels wide (128 / 3, rounded down) against a grid of 32. The
    // two rows do fit, 64 / 2 = 32, so the width alone causes the failure.
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"images\"/>"
                "<Image path=\"sheet.png\" alphagrid=\"grid.png\" cols=\"3\" rows=\"2\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    EXPECT_EQ(Manager().GetErrorText(), "GridAlphaImage size mismatch between images/sheet.png and images/grid.png");
}

TEST_F(ResourceLoadTest, SoundsGoIntoFreeIds)
{
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"sounds\"/>"
                "<Sound path=\"a\" volume=\"0.5\"/><Sound path=\"b\" pan=\"-20\"/><Sound path=\"c\" volume=\"0\"/>"
                "</Resources>");
    ASSERT_TRUE(Manager().LoadGroup("Game")) << Manager().GetErrorText();
    // Volume and pan are set only where the manifest gives them: b logs a pan but no volume. A
    // volume of 0 still counts as given.
    EXPECT_EQ(mSounds->mLog, (std::vector<std::string>{"load 2 sounds/a", "volume 2 0.500000", "load 1 sounds/b",
                                                       "pan 1 -20", "load 0 sounds/c", "volume 0 0.000000"}));
    EXPECT_EQ(Manager().GetSoundOrThrow("b"), 1);

    // Emptied so that the next comparison sees only the releases.
    mSounds->mLog.clear();
    Manager().DeleteResources("Game");
    EXPECT_EQ(mSounds->mLog, (std::vector<std::string>{"release 2", "release 1", "release 0"}));
    EXPECT_EQ(Thrown([&] { Manager().GetSoundOrThrow("b"); }), "Sound resource not found: b");
}

TEST_F(ResourceLoadTest, SoundFailures)
{
    ParseGroups("<Resources id=\"Missing\"><Sound path=\"missing\"/></Resources>"
                "<Resources id=\"Many\"><Sound path=\"a\"/><Sound path=\"b\"/><Sound path=\"c\"/>"
                "<Sound path=\"d\"/></Resources>");
    // The failed load leaves its id free, so the next group still has all three.
    EXPECT_FALSE(Manager().LoadGroup("Missing"));
    EXPECT_EQ(Manager().GetErrorText(), "Failed to load sound: missing");
    // a, b and c take the ids 2, 1 and 0, and d finds none. The new error text shows that starting
    // another load clears the error of the last one, and c stays loaded despite the failure.
    EXPECT_FALSE(Manager().LoadGroup("Many"));
    EXPECT_EQ(Manager().GetErrorText(), "Out of free sound ids");
    EXPECT_EQ(Manager().GetSoundOrThrow("c"), 0);
}

TEST_F(ResourceLoadTest, FontsOfEveryKind)
{
    WriteSolidPng("fonts/legacy.png", 8, 4, 0xFFFFFFFFu);
    // The checks below read from this text a width of 2 for the space and 5 for 'B'.
    WriteText("fonts/legacy.txt", "2 4 A 3 B 5");
    // The tags of desc are split at the comma and at white space such as tabs and line ends, and
    // are stored in upper case. The reference must come after desc, which it names.
    ParseGroups("<Resources id=\"Game\"><SetDefaults path=\"fonts\"/>"
                "<Font id=\"desc\" path=\"font.txt\" tags=\"bold,\tbig\r\n\"/>"
                "<Font id=\"copy\" path=\"!ref:desc\" tags=\"extra\"/>"
                "<Font id=\"sys\" path=\"!sys:Arial\" size=\"12\" bold=\"\" shadow=\"\"/>"
                "<Font id=\"legacy\" path=\"legacy.txt\" image=\"fonts/legacy.png\"/>"
                "</Resources>");
    ASSERT_TRUE(Manager().LoadGroup("Game")) << Manager().GetErrorText();

    auto* desc = dynamic_cast<Zest::ImageFont*>(Manager().GetFontOrThrow("desc"));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->mTagVector, (std::vector<std::string>{"BOLD", "BIG"}));
    EXPECT_TRUE(desc->mActiveListValid);
    // 6 is the width in the layer that needs BOLD, so the lower-case tag did switch it on.
    EXPECT_EQ(desc->CharWidth('A'), 6);

    auto* copy = dynamic_cast<Zest::ImageFont*>(Manager().GetFontOrThrow("copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, desc);
    // The copy shares the font data but has its own list of tags: adding EXTRA to it leaves desc
    // with two.
    EXPECT_EQ(copy->mFontData, desc->mFontData);
    EXPECT_EQ(copy->mTagVector, (std::vector<std::string>{"BOLD", "BIG", "EXTRA"}));
    EXPECT_EQ(desc->mTagVector.size(), 2u);

    auto* sys = dynamic_cast<Zest::SysFont*>(Manager().GetFontOrThrow("sys"));
    ASSERT_NE(sys, nullptr);
    // Size 12 comes out as 16 pixels, a factor of 4/3.
    EXPECT_EQ(sys->mHFont->GetPixelSize(), 16);
    EXPECT_EQ(sys->mHFont->GetDesc().weight, plat::kFontWeightBold);
    EXPECT_TRUE(sys->mDrawShadow);
    // The face draws its own bold; none is drawn twice over.
    EXPECT_FALSE(sys->mSimulateBold);

    auto* legacy = dynamic_cast<Zest::ImageFont*>(Manager().GetFontOrThrow("legacy"));
    ASSERT_NE(legacy, nullptr);
    // The file lists only 'B', so a lower-case letter takes the width of its capital.
    EXPECT_EQ(legacy->CharWidth('b'), 5);
    EXPECT_EQ(legacy->CharWidth(' '), 2);
    // The picture named by the image attribute is kept in the resource's record, so the test looks
    // there for it. The cast is unchecked and relies on mFontMap holding only FontRes records;
    // at() throws if the id is absent.
    auto& record = *static_cast<ResourceManager::FontRes*>(Manager().mFontMap.at("legacy"));
    ASSERT_NE(record.mImage, nullptr);
    EXPECT_EQ(record.mImage->GetWidth(), 8);
}

TEST_F(ResourceLoadTest, AReferenceMustNameAnEarlierFont)
{
    // Fonts load in manifest order, so at the reference "later" is declared but not yet loaded.
    // The failure ends the group, which is why "later" stays unloaded afterwards.
    ParseGroups("<Resources id=\"Game\"><Font id=\"copy\" path=\"!ref:later\"/>"
                "<Font id=\"later\" path=\"fonts/font.txt\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    EXPECT_EQ(Manager().GetErrorText(), "Ref font not found: later");
    EXPECT_EQ(Manager().GetFontIfLoaded("later"), nullptr);
}

TEST_F(ResourceLoadTest, ABrokenDescriptorFailsTheFont)
{
    WriteText("fonts/bad.txt", "CreateLayer main; Nonsense;");
    ParseGroups("<Resources id=\"Game\"><Font path=\"fonts/bad.txt\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    EXPECT_EQ(Manager().GetErrorText(), "Failed to load font: fonts/bad.txt");
    // The details go to the application's error list, while the manager keeps only its own short
    // text. The size is asserted first because the next line indexes the list.
    ASSERT_EQ(mApp->mErrors.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(mApp->mErrors[0].rfind("Font Descriptor Error in fonts/bad.txt\r\nUnknown Command", 0), 0u);
    EXPECT_EQ(Manager().GetFontIfLoaded("bad"), nullptr);
}

TEST_F(ResourceLoadTest, AMissingFontPictureIsNamed)
{
    ParseGroups("<Resources id=\"Game\"><Font path=\"fonts/w.txt\" image=\"fonts/none.png\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    EXPECT_EQ(Manager().GetErrorText(), "Failed to load image: fonts/none.png");
}

struct LookupCase {
    // "image" or "sound"; anything else is looked up as a font.
    const char* kind;
    const char* id;
    // The exact text of the exception, or the marker from Thrown when the lookup should succeed.
    const char* error;
};

class LookupTest : public ResourceLoadTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, MissingResourcesThrow)
{
    // Covers the ways of not being loaded: "made" is declared but passed over by the loader, and
    // "late" sits in a group that is never started.
    ParseGroups("<Resources id=\"Game\"><Image path=\"images/a.png\" id=\"img\"/><Sound path=\"snd\"/>"
                "<Font path=\"!sys:Arial\" size=\"9\" id=\"fnt\"/><Image path=\"!program\" id=\"made\"/></Resources>"
                "<Resources id=\"Later\"><Sound path=\"late\"/></Resources>");
    ASSERT_TRUE(Manager().LoadGroup("Game"));
    std::string kind = GetParam().kind;
    std::string id = GetParam().id;
    std::string thrown = Thrown([&] {
        if (kind == "image")
            Manager().GetImageOrThrow(id);
        else if (kind == "sound")
            Manager().GetSoundOrThrow(id);
        else
            Manager().GetFontOrThrow(id);
    });
    EXPECT_EQ(thrown, GetParam().error);
    // A throw leaves its text as the manager's error; a found resource none.
    EXPECT_EQ(Manager().GetErrorText(), thrown == "(nothing thrown)" ? "" : thrown);
}

// The image and sound lookups given each other's ids show that every kind has its own table, and
// "Fnt" shows that ids are compared with case. A declared but unloaded resource gives the same
// text as an unknown one.
INSTANTIATE_TEST_SUITE_P(Cases, LookupTest,
                         ::testing::Values(LookupCase{"image", "nothing", "Image resource not found: nothing"},
                                           LookupCase{"image", "made", "Image resource not found: made"},
                                           LookupCase{"image", "snd", "Image resource not found: snd"},
                                           LookupCase{"sound", "late", "Sound resource not found: late"},
                                           LookupCase{"sound", "img", "Sound resource not found: img"},
                                           LookupCase{"font", "Fnt", "Font resource not found: Fnt"},
                                           LookupCase{"image", "img", "(nothing thrown)"},
                                           LookupCase{"font", "fnt", "(nothing thrown)"}));

TEST_F(ResourceLoadTest, ALookupThrowsTheFirstErrorSinceTheReset)
{
    ParseGroups("<Resources id=\"Game\"><Image path=\"images/missing.png\"/></Resources>");
    EXPECT_FALSE(Manager().LoadGroup("Game"));
    // "none" does not exist either, but its own message gives way to the error already set by the
    // load.
    EXPECT_EQ(Thrown([&] { Manager().GetFontOrThrow("none"); }), "Failed to load image: images/missing.png");
}

TEST_F(ResourceLoadTest, DeletingDropsObjectsThatCanBeLoadedAgain)
{
    ParseGroups("<Resources id=\"Loading\"><Image path=\"images/a.png\"/><Font path=\"!sys:Arial\" size=\"9\" id=\"f\"/>"
                "</Resources><Resources id=\"Game\"><Image path=\"images/b.png\"/></Resources>");
    ASSERT_TRUE(Manager().LoadGroup("Loading"));
    ASSERT_TRUE(Manager().LoadGroup("Game"));

    // With the wrong case no resource is dropped, yet the group loses its loaded mark, since that
    // set ignores case.
    Manager().DeleteResources("loading");
    EXPECT_NE(Manager().GetFontIfLoaded("f"), nullptr) << "groups are compared exactly when deleting";
    EXPECT_EQ(Manager().mLoadedGroups.count("Loading"), 0u);

    // Works although the mark is already gone, so deleting does not depend on the group being
    // marked as loaded.
    Manager().DeleteResources("Loading");
    EXPECT_EQ(Manager().GetFontIfLoaded("f"), nullptr);
    EXPECT_THROW(Manager().GetImageOrThrow("a"), ResourceManagerException);
    EXPECT_NE(Manager().GetImageOrThrow("b").GetImage(), nullptr);

    // The empty name drops the resources of all groups.
    Manager().DeleteResources("");
    EXPECT_THROW(Manager().GetImageOrThrow("b"), ResourceManagerException);
    // The lookups above threw and left an error behind, but a fresh LoadGroup is not held up by
    // it.
    ASSERT_TRUE(Manager().LoadGroup("Game"));
    ASSERT_TRUE(Manager().LoadGroup("Loading"));
    EXPECT_NE(Manager().GetImageOrThrow("a").GetImage(), nullptr);
    EXPECT_NE(Manager().GetFontIfLoaded("f"), nullptr);
}

TEST_F(ResourceLoadTest, AManifestThatFailsIsShownAndEndsTheProgram)
{
    WriteText("data/data.xml", "<Other/>");
    // In the test application the end of the program arrives as this exception, so the checks
    // after it can still run.
    EXPECT_THROW(mApp->ReadResourceManifest("data/data.xml"), testsupport::ExitCalled);
    EXPECT_EQ(mApp->mErrors,
              (std::vector<std::string>{"Expecting ResourceManifest tag on Line 1 in File 'data/data.xml'"}));

    // With false the error is shown again but nothing is thrown, so the list grows to two.
    mApp->ShowResourceError(false);
    EXPECT_EQ(mApp->mErrors.size(), 2u);
}

TEST_F(ResourceLoadTest, AGoodManifestIsReadQuietly)
{
    // A manifest without any groups is valid.
    WriteText("data/data.xml", "<ResourceManifest/>");
    mApp->ReadResourceManifest("data/data.xml");
    EXPECT_TRUE(mApp->mErrors.empty());
}

} // namespace
