/*
 * Drives the tutorial plate through loading, fading and drawing. A test loads a layout section,
 * adds hints by name, and then asks for one by setting pending before an update; the update uses
 * up the request, moves the fade one step and sets current. Drawing goes to Zest::gLevelGraphics
 * and is compared as recorded text, with the fade as alpha. The plate owns its hints through smart
 * pointers while current is a bare pointer to one of them, so clearing the hints has to reset
 * current too.
 */
#include "game/play/TutorialPlate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/images/Image.h"
#include "tests/game/PlayFixture.h"

namespace {

class TutorialPlateTest : public playtest::PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // The layout names its font as FONT_TUTORIAL, so the global must be set before a test
        // calls LoadTutorialPlate.
        FONT_TUTORIAL = &mFont;
        WriteLayout({{"jump", "Press the up key to jump"}, {"run", "Run fast"}},
                    {{"plate", "data\\tutorial\\plate.png"}});
        WritePicture("data\\tutorial\\plate.tga", 50, 20);
        // Odd sizes: the picture is centred by integer halves.
        WritePicture("data\\tutorial\\jump.tga", 31, 21);
        WritePicture("data\\tutorial\\run.tga", 10, 10);

        fixtures::IniWriter ini;
        ini.Section("main")
            .Key("plate_x", 100)
            .Key("plate_y", 50)
            .Key("plate_image", "plate")
            .Key("text_x", 20)
            .Key("text_y", 10)
            .Key("text_size_x", 60)
            .Key("text_size_y", 47)
            .Key("image_x", 40)
            .Key("image_y", 30)
            .Key("font", "FONT_TUTORIAL");
        ini.Section("tips").Key("plate_x", 7).Key("text_x", 3).Key("font", "FONT_UNKNOWN");
        ini.Section("sound").Key("font", "SOUND_BUTTON");
        WriteIni(ini, "data\\tutorial\\tutorial.ini");
    }
    void TearDown() override
    {
        // Clearing hands the hint pictures back to gImageCache, so it comes before the base
        // fixture is torn down. The global graphics pointer is reset because it may point at this
        // test's mGraphics, which ends with the test.
        ClearTutorialPlate(mPlate);
        Zest::gLevelGraphics = nullptr;
        PlayTest::TearDown();
    }

    // Asks for the hint for a number of updates.
    void Ask(const std::string& name, int updates)
    {
        for (int i = 0; i < updates; ++i) {
            // The request lasts for one update, so it is made again each time, as a character
            // standing at the hint would do. Asking once and then updating would already start the
            // fade out.
            mPlate.pending = name;
            UpdateTutorialPlate(mPlate);
        }
    }

    // Updates without a request, which let the plate fade out by one step each.
    void Idle(int updates)
    {
        for (int i = 0; i < updates; ++i)
            UpdateTutorialPlate(mPlate);
    }

    TutorialPlate mPlate;
};

// The text position is stored as an absolute place, 100 + 20 and 50 + 10, while the picture
// position stays relative to the plate and is added to its corner when drawing.
TEST_F(TutorialPlateTest, ReadsALayoutSection)
{
    LoadTutorialPlate(mPlate, "main");
    EXPECT_EQ(mPlate.plateX, 100);
    EXPECT_EQ(mPlate.plateY, 50);
    ASSERT_NE(mPlate.plate, nullptr);
    EXPECT_EQ(mPlate.plate->GetWidth(), 50);
    // The text box is placed from the plate's corner.
    EXPECT_EQ(mPlate.textX, 120);
    EXPECT_EQ(mPlate.textY, 60);
    EXPECT_EQ(mPlate.textWidth, 60);
    EXPECT_EQ(mPlate.textHeight, 47);
    EXPECT_EQ(mPlate.pictureX, 40);
    EXPECT_EQ(mPlate.pictureY, 30);
    EXPECT_EQ(mPlate.font, &mFont);
    EXPECT_TRUE(mPlate.hints.empty());
    EXPECT_EQ(mPlate.fade, 0);
    EXPECT_FALSE(mPlate.pending);
    EXPECT_EQ(mPlate.current, nullptr);
}

// A missing section acts like one with no keys: numbers are 0, and the plate and font are null.
// Positions still add up, so "tips" has its text at 7 + 3 = 10. The name SOUND_BUTTON must not be
// taken for a font.
TEST_F(TutorialPlateTest, MissingKeysReadZeroAndUnknownNamesGiveNone)
{
    for (const char* section : {"tips", "sound", "absent"}) {
        SCOPED_TRACE(section);
        TutorialPlate plate;
        LoadTutorialPlate(plate, section);
        EXPECT_EQ(plate.plate, nullptr);
        EXPECT_EQ(plate.font, nullptr);  // a sound's name is no font either
        EXPECT_EQ(plate.textY, plate.plateY);
        EXPECT_EQ(plate.textWidth, 0);
        EXPECT_EQ(plate.pictureX, 0);
    }
    TutorialPlate tips;
    LoadTutorialPlate(tips, "tips");
    EXPECT_EQ(tips.plateX, 7);
    EXPECT_EQ(tips.textX, 10);
}

// The picture path is built from the hint's name. It asks for a .jpg while the file on disk is a
// .tga, so the loader also accepts that format.
TEST_F(TutorialPlateTest, AHintHasTheTextOfItsNameAndALockedPicture)
{
    AddTutorialHint(mPlate, "jump");
    ASSERT_EQ(mPlate.hints.size(), 1u);
    const TutorialHint& hint = *mPlate.hints[0];
    EXPECT_EQ(hint.name, "jump");
    EXPECT_EQ(hint.text, "Press the up key to jump");
    ASSERT_NE(hint.picture, nullptr);
    EXPECT_EQ(hint.picture->GetWidth(), 31);
    cImageCacheEntry* entry = CacheEntryOf(hint.picture);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "DATA\\TUTORIAL\\jump.jpg");
    EXPECT_NE(entry->lock, 0);
}

// The picture file exists, so its absence comes from the missing text and not from a failed load.
// The empty cache also shows that the plate's own image is not kept in gImageCache. After 30
// updates the fade is full, hence the alpha ff.
TEST_F(TutorialPlateTest, AHintWithoutTextHasNoPictureButIsStillShown)
{
    WritePicture("data\\tutorial\\silent.tga", 8, 8);
    LoadTutorialPlate(mPlate, "main");
    AddTutorialHint(mPlate, "silent");
    ASSERT_EQ(mPlate.hints.size(), 1u);
    EXPECT_EQ(mPlate.hints[0]->text, "");
    EXPECT_EQ(mPlate.hints[0]->picture, nullptr);
    EXPECT_TRUE(gImageCache->mImages.empty());  // not even asked for

    Ask("silent", 30);
    EXPECT_EQ(mPlate.current, mPlate.hints[0].get());
    Zest::gLevelGraphics = &mGraphics;
    DrawTutorialPlate(mPlate);
    // The bare plate.
    EXPECT_EQ(Calls(), std::vector<std::string>({"Blt 100,50 src 0,0,50,20 ffffffff m0"}));
}

// A second add with the same name is dropped before the picture is requested again, so the cache
// counts a single use. A second use would have to be given back separately when the plate is
// cleared.
TEST_F(TutorialPlateTest, TwoCharactersWithOneHintNameMakeOneHint)
{
    AddTutorialHint(mPlate, "jump");
    AddTutorialHint(mPlate, "jump");
    ASSERT_EQ(mPlate.hints.size(), 1u);
    EXPECT_EQ(gImageCache->mImages.size(), 1u);
    EXPECT_EQ(gImageCache->mImages[0]->useCount, 1);
    // Names are case-sensitive.
    AddTutorialHint(mPlate, "Jump");
    ASSERT_EQ(mPlate.hints.size(), 2u);
    EXPECT_EQ(FindTutorialHint(mPlate, "jump"), mPlate.hints[0].get());
    EXPECT_EQ(FindTutorialHint(mPlate, "Jump"), mPlate.hints[1].get());
    EXPECT_EQ(FindTutorialHint(mPlate, "JUMP"), nullptr);
}

// The fade stops at kTutorialFadeSteps. On the way down current is kept, even on the update that
// reaches 0, so that there is something to draw; it becomes null on the next update without a
// request.
TEST_F(TutorialPlateTest, FadesInWhileAskedAndOutAfterwardsKeepingTheLastHint)
{
    AddTutorialHint(mPlate, "jump");
    TutorialHint* jump = mPlate.hints[0].get();
    for (int update = 1; update <= kTutorialFadeSteps; ++update) {
        Ask("jump", 1);
        ASSERT_EQ(mPlate.fade, update);
        ASSERT_EQ(mPlate.current, jump);
        ASSERT_FALSE(mPlate.pending);
    }
    Ask("jump", 10);
    EXPECT_EQ(mPlate.fade, kTutorialFadeSteps);  // no further

    for (int update = 1; update <= kTutorialFadeSteps; ++update) {
        Idle(1);
        ASSERT_EQ(mPlate.fade, kTutorialFadeSteps - update);
        ASSERT_EQ(mPlate.current, jump);  // fading out
    }
    Idle(1);
    EXPECT_EQ(mPlate.fade, 0);
    EXPECT_EQ(mPlate.current, nullptr);
}

// The fade follows the request, not the result of the lookup. With current null nothing is drawn,
// not even the plate, although the fade stands at 5.
TEST_F(TutorialPlateTest, AnUnknownHintShowsNothingWhileTheFadeStillGrows)
{
    AddTutorialHint(mPlate, "jump");
    LoadTutorialPlate(mPlate, "main");
    Ask("nobody", 5);
    EXPECT_EQ(mPlate.fade, 5);
    EXPECT_EQ(mPlate.current, nullptr);
    Zest::gLevelGraphics = &mGraphics;
    DrawTutorialPlate(mPlate);
    EXPECT_TRUE(Calls().empty());
}

// The fade belongs to the plate and not to a hint. After 20 idle updates it is 30 - 20 = 10, and
// the next request takes it to 11 with the new hint.
TEST_F(TutorialPlateTest, SwitchingHintsChangesAtOnceWithoutANewFade)
{
    AddTutorialHint(mPlate, "jump");
    AddTutorialHint(mPlate, "run");
    Ask("jump", 30);
    Ask("run", 1);
    EXPECT_EQ(mPlate.current, FindTutorialHint(mPlate, "run"));
    EXPECT_EQ(mPlate.fade, 30);

    // Also in the middle of a fade out: the new hint fades back in from there.
    Idle(20);
    ASSERT_EQ(mPlate.fade, 10);
    Ask("jump", 1);
    EXPECT_EQ(mPlate.current, FindTutorialHint(mPlate, "jump"));
    EXPECT_EQ(mPlate.fade, 11);
}

// The picture is centred on the plate's corner plus its own position, (100 + 40, 50 + 30). Its odd
// size is halved as integers, 31 / 2 = 15 and 21 / 2 = 10. The first base line is 60 + 3 + 9 = 72,
// and the others follow 14 apart.
TEST_F(TutorialPlateTest, DrawsPlatePictureAndTextCentredInTheTextBox)
{
    LoadTutorialPlate(mPlate, "main");
    AddTutorialHint(mPlate, "jump");
    Ask("jump", 30);
    Zest::gLevelGraphics = &mGraphics;
    DrawTutorialPlate(mPlate);
    // "Press the up key to jump" in 60 pixels (10 characters) is three
    // lines, 9 + 2 * 14 + 3 = 40 pixels high; the box is 47 high, so the
    // text starts (47 - 40) / 2 = 3 below its top (60), base line at +9.
    EXPECT_EQ(Calls(), std::vector<std::string>({
                           "Blt 100,50 src 0,0,50,20 ffffffff m0",
                           "Blt 125,70 src 0,0,31,21 ffffffff m0",  // (140, 80) less 15 and 10
                           "Text \"Press the\" 120,72 ffffffff",
                           "Text \"up key to\" 120,86 ffffffff",
                           "Text \"jump\" 120,100 ffffffff",
                       }));
    EXPECT_FALSE(mGraphics.GetTintImages());
}

TEST_F(TutorialPlateTest, TheFadeIsTheAlphaOfEverythingDrawn)
{
    LoadTutorialPlate(mPlate, "main");
    AddTutorialHint(mPlate, "run");
    Ask("run", 15);
    Zest::gLevelGraphics = &mGraphics;
    DrawTutorialPlate(mPlate);
    // 15 * 255 / 30 = 127; "Run fast" fits one line, 9 + 3 = 12 high:
    // (47 - 12) / 2 = 17 below the box's top.
    EXPECT_EQ(Calls(), std::vector<std::string>({
                           "Blt 100,50 src 0,0,50,20 7fffffff m0",
                           "Blt 135,75 src 0,0,10,10 7fffffff m0",
                           "Text \"Run fast\" 120,86 7fffffff",
                       }));
}

// DrawTutorialHint is called directly. The fade is still 0 here, yet the calls are opaque, so the
// alpha is applied by DrawTutorialPlate around it.
TEST_F(TutorialPlateTest, WithoutAFontNoTextIsDrawn)
{
    LoadTutorialPlate(mPlate, "main");
    mPlate.font = nullptr;
    AddTutorialHint(mPlate, "run");
    DrawTutorialHint(mPlate, *mPlate.hints[0], &mGraphics);
    // Untinted, as the context stands.
    EXPECT_EQ(Calls(), std::vector<std::string>({
                           "Blt 100,50 src 0,0,50,20 ffffffff m0",
                           "Blt 135,75 src 0,0,10,10 ffffffff m0",
                       }));
}

// The hint "silent" has no text and so no picture, which leaves two images for three hints.
// Clearing resets hints and current but not the fade: it was 3 after three requests, and the idle
// update takes it to 2.
TEST_F(TutorialPlateTest, ClearingGivesThePicturesBackToTheCache)
{
    AddTutorialHint(mPlate, "jump");
    AddTutorialHint(mPlate, "run");
    AddTutorialHint(mPlate, "silent");
    Ask("run", 3);
    ASSERT_EQ(gImageCache->mImages.size(), 2u);
    ClearTutorialPlate(mPlate);
    EXPECT_TRUE(mPlate.hints.empty());
    EXPECT_TRUE(gImageCache->mImages.empty());
    EXPECT_EQ(mPlate.current, nullptr);
    Idle(1);  // the fade out runs on without a hint
    EXPECT_EQ(mPlate.fade, 2);
    EXPECT_EQ(mPlate.current, nullptr);
}

} // namespace
