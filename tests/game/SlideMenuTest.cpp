// The story slide screens and the ending inside the game's application:
// where a story leads (the shop once, the map, the level), the in-game menu
// holding the slides, the skip button, and the ending's epilogue between its
// slides. Scene and story files are written by the tests; the screens the
// stories lead to are stand-ins.
#include "game/screens/SlideMenu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/GameDialogs.h"
#include "game/play/SceneList.h"
#include "game/play/StoryState.h"
#include "media/images/Graphics.h"
#include "tests/game/GameAppFixture.h"
#include "tests/media/RecordingImage.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"

namespace {

using Zest::CFinalMenu;
using Zest::CSlideMenu;

// The buttons lie in the small window's corner, away from the clicks that
// only move the epilogue on.
constexpr int kSkipX = 270;
// The 40 by 30 skip button covers x 270 to 310 and y 200 to 230 of a 320 by 240 window. A click at
// kSkipX + 5, kSkipY + 5 lands on it at 275,205, while one at 20,20 misses every button.
constexpr int kSkipY = 200;

// A test writes its scene and story files first, then calls BootStories for the profile and the
// application, then SetPlayer and Show. SetPlayer writes through the profile pointer that the boot
// sets up, so it cannot come earlier. An assertion failing in one of the void helpers ends that
// helper alone and the test runs on, which is why tests check the pointers they get back.
class SlideMenuTest : public gameapptest::GameAppTest {
protected:
    // Supplies what the screens look up by name: a layout for the slides, one for the ending, one
    // for the in-game menu, and the texts that the epilogue's lines refer to by key.
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        const lyttools::Properties full = gameapptest::Rect(0, 0, 320, 240);
        // The slides have both a skip and a menu button. The ending's layout below has skip alone,
        // so no test opens the in-game menu from there.
        layout.items.push_back(
            {"mnSlide", lyttools::Object("root", 1, 0, full,
                                         {lyttools::Object("btnSkip", 5, 0, gameapptest::Rect(kSkipX, kSkipY, 40, 30)),
                                          lyttools::Object("btnMenu", 5, 0, gameapptest::Rect(0, 200, 40, 30))})});
        layout.items.push_back(
            {"mnFinal", lyttools::Object("root", 1, 0, full,
                                         {lyttools::Object("btnSkip", 5, 0, gameapptest::Rect(kSkipX, kSkipY, 40, 30))})});
        // The dialog's root has no buttons inside it. The tests therefore send button names
        // straight to the dialog through OnClick and OnCommand instead of clicking at a place.
        layout.items.push_back({"dlgGame", lyttools::Object("root", 2, 0, gameapptest::Rect(40, 40, 200, 150))});
        for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
                 {"ep0", "The cat came home"},
                 {"ep1", "And slept"},
                 {"ep2", "Then dreamt of fish"},
                 {"long", "one two three four five six seven eight nine ten"}})
            layout.texts.push_back({{"key", key}, {"text", text}});
    }

    // The real story screens, stand-ins everywhere else, one player "Tom";
    // the start's fade has ended.
    void BootStories()
    {
        // The profile has to exist before Boot, which is expected to leave gCurrentProfile set.
        // SetPlayer and the checks of the shop state work on that profile.
        WriteProfiles({profiletools::NewProfileRecord("Tom")}, "Tom");
        Zest::RegisterGameScreens();
        for (int slot = 0; slot < Zest::kScreenSlotCount; ++slot) {
            if (slot < Zest::SLOT_INTRO_STORY || slot > Zest::SLOT_FINAL)
                Zest::SetScreenMaker(slot, gameapptest::StandIn("mnSplash"));
        }
        Boot(gameapptest::SmallWindow());
        ASSERT_NE(gCurrentProfile, nullptr);
        ASSERT_NE(gStoryState, nullptr);
        // The start's fade must be over before a test looks at FadeRequest, or the boot's own fade
        // could be taken for a request made by the story.
        ASSERT_GE(RunUntilFadeDone(1000, false), 0);
    }

    // Scenes "<base>_0.ini", ... each of one picture-less object lasting
    // that many ms, handing over at its end.
    static void WriteScenes(const std::string& base, const std::vector<int>& durations)
    {
        // The number in the file name counts from 0 without gaps, so durations {200, 100} give
        // "<base>_0.ini" with finish_time 200 and "<base>_1.ini" with finish_time 100.
        for (size_t i = 0; i < durations.size(); ++i) {
            fixtures::IniWriter scene;
            scene.Section("main").Key("next_scene_time", 0);
            scene.Section("cat").Key("start_time", 0).Key("finish_time", durations[i]).Key("(0)scale", 1.0f);
            ASSERT_TRUE(scene.Write(base + "_" + std::to_string(i) + ".ini"));
        }
        // Drops cached ini contents, so that what was just written is read and not something kept
        // from an earlier read of the same name.
        IniFreeCache();
    }

    // Writes one section per spoken line, named "0", "1" and so on. The text value is a key into
    // the layout's texts, not the words themselves: "ep0" comes out as "The cat came home".
    static void WriteStory(const std::string& file, const std::vector<std::string>& textKeys)
    {
        fixtures::IniWriter story;
        for (size_t i = 0; i < textKeys.size(); ++i)
            story.Section(std::to_string(i)).Key("char", "cat").Key("text", textKeys[i]);
        ASSERT_TRUE(story.Write(file));
        IniFreeCache();
    }

    // The screen of a slot made at once (no fade), with the keyboard.
    template <class T>
    T* Show(int slot)
    {
        // Switches directly from whatever screen is current, so no fade request is left behind and
        // FadeRequest reads "none" until the new screen asks for a fade itself.
        Zest::SwitchScreen(CurrentScreen(), mApp.get(), slot);
        // As at the end of a fade: the fade behind, the screen focused.
        mApp->mWidgetManager->BringToBack(mApp->mFade);
        Zest::Widget* screen = Screen(slot);
        if (screen != nullptr)
            mApp->mWidgetManager->SetFocus(screen);
        // The result is null both when the slot holds no screen and when its screen is of another
        // class, so callers assert on it before use.
        return dynamic_cast<T*>(screen);
    }

    // The fade's request while it darkens, "from->to", or "none".
    std::string FadeRequest() const
    {
        // mFrom and mTo are read only while the state is FADE_OUT. Once the switch has happened
        // the answer is "none", so a test has to look at the request before it runs the fade to
        // its end.
        Zest::CFade* fade = mApp->mFade;
        if (fade->mState != Zest::FADE_OUT)
            return "none";
        return std::to_string(fade->mFrom) + "->" + std::to_string(fade->mTo);
    }

    // Sets the two profile fields that decide between shop and map. A story reads them when it
    // moves on, and may change shopIntroState as it does so.
    void SetPlayer(int32_t score, uint8_t shopIntroState)
    {
        gCurrentProfile->score = score;
        gCurrentProfile->shopIntroState = shopIntroState;
    }
};

// One row: a story's slot and the player's state on entering it, then the slot the fade must lead
// to and the shop state left behind.
struct AdvanceCase {
    int slot;
    int32_t score;
    uint8_t stateBefore;
    int to;
    uint8_t stateAfter;
};

// The rows fix the rule for a diamond story. In state 0 a score of 3000 or more leads to the shop
// and sets state 1, while 2999 leads to the map and keeps 0. State 1 leads to the map and becomes
// 2 whatever the score, and states 2 and 3 stay as they are. The intro story leads to the level
// and leaves the state alone.
TEST_F(SlideMenuTest, AFinishedStoryLeadsToTheShopOnceTheMapOrTheLevel)
{
    BootStories();
    // Without scene files the list is finished at once: the first update
    // moves on.
    const AdvanceCase cases[] = {
        {Zest::SLOT_DIAMOND_RED, 2999, 0, Zest::SLOT_MAP, 0},
        {Zest::SLOT_DIAMOND_RED, 3000, 0, Zest::SLOT_SHOP, 1},
        {6, 250000, 0, Zest::SLOT_SHOP, 1},
        {5, 3000, 1, Zest::SLOT_MAP, 2},
        {7, 0, 1, Zest::SLOT_MAP, 2},
        {Zest::SLOT_DIAMOND_MAGENTA, 3000, 2, Zest::SLOT_MAP, 2},
        {Zest::SLOT_DIAMOND_MAGENTA, 3000, 3, Zest::SLOT_MAP, 3},
        {Zest::SLOT_INTRO_STORY, 3000, 0, Zest::SLOT_LOAD_LEVEL, 0},
        {Zest::SLOT_INTRO_STORY, 3000, 1, Zest::SLOT_LOAD_LEVEL, 1},
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot) + " score " + std::to_string(c.score) + " state " +
                     std::to_string(c.stateBefore));
        // The player is set again for every row, because the row before may have changed
        // shopIntroState.
        SetPlayer(c.score, c.stateBefore);
        auto* slides = Show<CSlideMenu>(c.slot);
        ASSERT_NE(slides, nullptr);
        EXPECT_EQ(slides->mOwnSlot, c.slot);
        // mNext holds the usual way on, even in the rows that end in the shop. The detour is
        // chosen when the story moves on, not when the screen is made.
        EXPECT_EQ(slides->mNext, c.slot == Zest::SLOT_INTRO_STORY ? Zest::SLOT_LOAD_LEVEL : Zest::SLOT_MAP);
        EXPECT_TRUE(slides->mScenes->finished);
        // A finished list alone does not leave the screen. The update does that, and mDone records
        // that it has been done.
        EXPECT_FALSE(slides->mDone);
        ASSERT_TRUE(UpdateOnly(1));
        EXPECT_TRUE(slides->mDone);
        EXPECT_EQ(FadeRequest(), std::to_string(c.slot) + "->" + std::to_string(c.to));
        EXPECT_EQ(gCurrentProfile->shopIntroState, c.stateAfter);
        // Runs the fade to its end so that the switch really happens. The next row then starts
        // from the screen reached here, with no request pending.
        ASSERT_GE(RunUntilFadeDone(1000, false), 0);
        EXPECT_EQ(CurrentScreen(), c.to);
        // Checked again after the fade, since a second move-on while the screen darkens would have
        // taken state 1 to 2.
        EXPECT_EQ(gCurrentProfile->shopIntroState, c.stateAfter);
    }
}

// An update is worth 10 ms, so the first scene takes 20 updates and the second 10. After 29 the
// second has 10 ms left; the 30th finishes the list and asks for the fade in the same update.
TEST_F(SlideMenuTest, TheStoryMovesOnWhenItsLastSceneHasRunItsTime)
{
    WriteScenes("DATA\\STORY\\diamond_blue", {200, 100});
    BootStories();
    SetPlayer(0, 0);
    auto* slides = Show<CSlideMenu>(7);
    ASSERT_NE(slides, nullptr);
    ASSERT_EQ(slides->mScenes->scenes.size(), 2u);
    // 200 ms of the first scene, then 100 ms of the second: 30 updates,
    // drawn as they run.
    ASSERT_TRUE(Tick(29));
    EXPECT_EQ(slides->mScenes->current, 1u);
    EXPECT_FALSE(slides->mScenes->finished);
    EXPECT_EQ(FadeRequest(), "none");
    ASSERT_TRUE(Tick(1));
    EXPECT_TRUE(slides->mScenes->finished);
    EXPECT_EQ(FadeRequest(), "7->13");
}

TEST_F(SlideMenuTest, SkipMovesOnAtOnceAndOnlyOnce)
{
    // A scene of 100000 ms would need 10000 updates to end, so the fade seen here can only come
    // from the button.
    WriteScenes("DATA\\STORY\\diamond_red", {100000});
    BootStories();
    SetPlayer(3000, 0);
    auto* slides = Show<CSlideMenu>(Zest::SLOT_DIAMOND_RED);
    ASSERT_NE(slides, nullptr);
    ASSERT_TRUE(UpdateOnly(5));
    // Through the button itself, as the player clicks it.
    Click(kSkipX + 5, kSkipY + 5);
    EXPECT_TRUE(slides->mDone);
    EXPECT_EQ(FadeRequest(), "4->12");
    EXPECT_EQ(gCurrentProfile->shopIntroState, 1);
    // Moving on a second time would find state 1, turn it into 2 and head for the map. The
    // unchanged request and state show that mDone stops both a repeated click and the later
    // updates.
    slides->OnClick("btnSkip");
    ASSERT_TRUE(UpdateOnly(5));
    EXPECT_EQ(FadeRequest(), "4->12");
    EXPECT_EQ(gCurrentProfile->shopIntroState, 1);
    ASSERT_GE(RunUntilFadeDone(1000, false), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_SHOP);
}

TEST_F(SlideMenuTest, ASkipAfterTheScenesHaveFinishedKeepsTheShopVisit)
{
    WriteScenes("DATA\\STORY\\diamond_green", {100});
    BootStories();
    SetPlayer(3000, 0);
    auto* slides = Show<CSlideMenu>(6);
    ASSERT_NE(slides, nullptr);
    // Ten updates of 10 ms are exactly the scene's 100 ms, so the story has moved on by itself and
    // counted the shop visit before the button is used.
    ASSERT_TRUE(UpdateOnly(10));
    ASSERT_TRUE(slides->mScenes->finished);
    EXPECT_EQ(FadeRequest(), "6->12");
    EXPECT_EQ(gCurrentProfile->shopIntroState, 1);
    // The skip button is still there while the screen fades away.
    slides->OnClick("btnSkip");
    EXPECT_EQ(FadeRequest(), "6->12");
    EXPECT_EQ(gCurrentProfile->shopIntroState, 1);
    ASSERT_GE(RunUntilFadeDone(1000, false), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_SHOP);
    EXPECT_EQ(gCurrentProfile->shopIntroState, 1);
}

TEST_F(SlideMenuTest, TheSlidesStandStillWhileTheInGameMenuIsOpen)
{
    // The intro story's scene files are named "scene_<n>", unlike the diamond stories, whose file
    // names carry the colour.
    WriteScenes("DATA\\STORY\\scene", {100});
    BootStories();
    auto* slides = Show<CSlideMenu>(Zest::SLOT_INTRO_STORY);
    ASSERT_NE(slides, nullptr);
    // Three updates put both the list's and the scene's timer at 30 ms. That is the value they
    // must still show after the pause.
    ASSERT_TRUE(UpdateOnly(3));
    slides->OnClick("btnMenu");
    auto* menu = dynamic_cast<Zest::CDialogGameMenu*>(mApp->FindDialog(Zest::DIALOG_GAME));
    ASSERT_NE(menu, nullptr);
    // The dialog remembers the slot it was opened from, because leaving through it has to name
    // that slot as the start of the fade.
    EXPECT_EQ(menu->mFromSlot, Zest::SLOT_INTRO_STORY);
    EXPECT_EQ(Zest::gGamePaused, 1);

    // Fifty updates are 500 ms, five times the scene's length, so a slide that still ran under the
    // menu would certainly have finished.
    ASSERT_TRUE(Tick(50));
    EXPECT_EQ(slides->mScenes->timer, 30u);
    EXPECT_EQ(slides->mScenes->scenes[0]->timer, 30u);
    EXPECT_FALSE(slides->mScenes->finished);
    EXPECT_FALSE(slides->mDone);
    EXPECT_EQ(FadeRequest(), "none");

    // Closed again, the slides run on where they stood.
    menu->OnCommand("btnBack");
    EXPECT_EQ(Zest::gGamePaused, 0);
    // From 30 ms, six updates reach 90 ms and the story stays. The seventh reaches 100 ms and
    // leaves, so no time passed for the slides while the menu was open.
    ASSERT_TRUE(UpdateOnly(6));
    EXPECT_EQ(FadeRequest(), "none");
    ASSERT_TRUE(UpdateOnly(1));
    EXPECT_EQ(FadeRequest(), "3->14");
}

TEST_F(SlideMenuTest, TheInGameMenuLeavesFromTheStorysSlot)
{
    WriteScenes("DATA\\STORY\\diamond_yellow", {100000});
    BootStories();
    auto* slides = Show<CSlideMenu>(5);
    ASSERT_NE(slides, nullptr);
    slides->OnClick("btnMenu");
    auto* menu = dynamic_cast<Zest::CDialogGameMenu*>(mApp->FindDialog(Zest::DIALOG_GAME));
    ASSERT_NE(menu, nullptr);
    // This is the dialog's own "btnMenu", which goes to the main menu. The slide screen's button
    // of the same name only opens the dialog.
    menu->OnClick("btnMenu");
    EXPECT_EQ(FadeRequest(), "5->2");
    ASSERT_GE(RunUntilFadeDone(1000, false), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU);
    // The story's screen must be gone and not merely hidden once the main menu has taken over.
    EXPECT_EQ(Screen(5), nullptr);
}

TEST_F(SlideMenuTest, TheSlidesAreDrawnOnBlackBetweenTheBars)
{
    WriteScenes("DATA\\STORY\\diamond_red", {1000});
    BootStories();
    auto* slides = Show<CSlideMenu>(Zest::SLOT_DIAMOND_RED);
    ASSERT_NE(slides, nullptr);
    testsupport::RecordingImage target(800, 600);
    Zest::Graphics g(&target);
    // The scene's object has no picture, so the calls are the frame alone: the whole area in
    // black, then bars of 150 at the top and bottom, leaving 300 rows between them.
    slides->Draw(&g);
    EXPECT_EQ(target.mCalls, (std::vector<std::string>{"FillRect 0,0,800,600 ff000000 m0",
                                                        "FillRect 0,0,800,150 ff000000 m0",
                                                        "FillRect 0,450,800,150 ff000000 m0"}));
    EXPECT_FALSE(g.GetTintImages());
}

TEST_F(SlideMenuTest, TheSlidesPicturesLeaveTheImageCacheWithTheScreen)
{
    // The scene names "moon.png" while the file on disk is a ".tga". The cache entry goes by the
    // name that was asked for, so the checks below look for ".png".
    WritePicture("data\\story\\moon.tga", 8, 8);
    fixtures::IniWriter scene;
    scene.Section("main").Key("next_scene_time", 0);
    scene.Section("moon")
        .Key("start_time", 0)
        .Key("finish_time", 100000)
        .Key("image", "data\\story\\moon.png")
        .Key("(0)scale", 1.0f)
        .Key("(0)alpha", 255.0f);
    ASSERT_TRUE(scene.Write("DATA\\STORY\\diamond_blue_0.ini"));
    IniFreeCache();
    BootStories();
    auto cached = [](const char* name) {
        for (const cImageCacheEntry* entry : gImageCache->mImages) {
            if (entry->name == name)
                return true;
        }
        return false;
    };
    // Counted after the boot and before the story is shown, so that it holds just the pictures
    // that must outlive the story's screen.
    const size_t before = gImageCache->mImages.size();
    ASSERT_GT(before, 0u);  // the map's pictures, kept for the whole run

    auto* slides = Show<CSlideMenu>(7);
    ASSERT_NE(slides, nullptr);
    ASSERT_EQ(slides->mScenes->scenes.size(), 1u);
    ASSERT_NE(slides->mScenes->scenes[0]->objects[0]->image, nullptr);
    EXPECT_TRUE(cached("data\\story\\moon.png"));
    ASSERT_TRUE(Tick(3));

    // Switches without a fade, so the checks that follow see the cache right after the story's
    // screen has gone.
    Zest::SwitchScreen(7, mApp.get(), Zest::SLOT_MAP);
    EXPECT_FALSE(cached("data\\story\\moon.png"));
    // The equal count shows both sides: the story's picture has left, and none of those cached
    // before it went along.
    EXPECT_EQ(gImageCache->mImages.size(), before);
}

// --- the ending ------------------------------------------------------------

class FinalMenuTest : public SlideMenuTest {
protected:
    // Four slides long enough that only the epilogue moves them on.
    void WriteEnding(const std::vector<std::string>& firstText = {"ep0"})
    {
        // The ending runs its slides for 200 + 300 + 300 updates in all, or 8000 ms, far below the
        // 100000 ms of a single slide.
        WriteScenes("DATA\\STORY\\final", {100000, 100000, 100000, 100000});
        WriteStory("DATA\\STORY\\epilog0.ini", firstText);
        WriteStory("DATA\\STORY\\epilog1.ini", {"ep1"});
        WriteStory("DATA\\STORY\\epilog2.ini", {"ep2"});
    }

    // Updates until the step changes; false when it does not within limit.
    bool RunUntilStepChanges(CFinalMenu* ending, int limit = 2000)
    {
        // Runs until mStep differs from its value on entry. A false result means either that an
        // update failed or that the limit was reached, so callers assert on it.
        const int32_t step = ending->mStep;
        for (int n = 0; n < limit; ++n) {
            if (!UpdateOnly(1))
                return false;
            if (ending->mStep != step)
                return true;
        }
        return false;
    }

    // The first line of the story now loaded tells which of the three epilogue texts is running.
    // An empty story gives "(none)" and not an access past the end.
    static std::string FirstLine() { return gStoryState->lines.empty() ? "(none)" : gStoryState->lines[0].text; }
};

TEST_F(FinalMenuTest, TheEpilogueAlternatesWithTheSlidesUntilTheLastSlideThenTheWinScreen)
{
    WriteEnding();
    BootStories();
    auto* ending = Show<CFinalMenu>(Zest::SLOT_FINAL);
    ASSERT_NE(ending, nullptr);
    // The list belongs to the ending's screen. The reference must not be used after the last fade
    // below, when that screen has been replaced.
    SceneList& scenes = *ending->mScenes;
    ASSERT_EQ(scenes.scenes.size(), 4u);
    EXPECT_TRUE(scenes.paused);
    EXPECT_EQ(ending->mStep, Zest::FINAL_FIRST_TEXT);
    EXPECT_EQ(FirstLine(), "The cat came home");
    EXPECT_FALSE(gStoryState->IsStoryOver());

    // The first slide waits for the first text.
    ASSERT_TRUE(RunUntilStepChanges(ending));
    EXPECT_TRUE(gStoryState->IsStoryOver());
    // The slide timer has not moved during the text. When the text ends the list goes straight on
    // to its second scene, so the first slide is seen only beneath the text.
    EXPECT_EQ(scenes.timer, 0u);
    EXPECT_EQ(ending->mStep, Zest::FINAL_FIRST_WAIT);
    EXPECT_EQ(ending->mCountdown, 200);
    EXPECT_EQ(scenes.current, 1u);
    EXPECT_FALSE(scenes.paused);

    // The second slide alone for 200 updates, then the second text.
    ASSERT_TRUE(UpdateOnly(199));
    // One update short of the 200: the countdown is at 1 and the slides have run 199 times 10 ms.
    EXPECT_EQ(ending->mStep, Zest::FINAL_FIRST_WAIT);
    EXPECT_EQ(ending->mCountdown, 1);
    EXPECT_EQ(scenes.timer, 1990u);
    EXPECT_TRUE(gStoryState->IsStoryOver());
    ASSERT_TRUE(UpdateOnly(1));
    EXPECT_EQ(ending->mStep, Zest::FINAL_TEXT);
    EXPECT_EQ(ending->mCountdown, 0);
    EXPECT_TRUE(scenes.paused);
    EXPECT_EQ(FirstLine(), "And slept");
    EXPECT_FALSE(gStoryState->IsStoryOver());
    // The list's timer is not reset from slide to slide, so the loop compares against the value at
    // which the text paused it.
    uint32_t held = scenes.timer;

    // Each later slide alone for 300 updates, then the last text again.
    for (uint32_t slide = 2; slide <= 3; ++slide) {
        SCOPED_TRACE("slide " + std::to_string(slide));
        // Runs the text over the slide before this one: "And slept" on the first pass, "Then
        // dreamt of fish" on the second. Its end brings the next slide and starts the wait.
        ASSERT_TRUE(RunUntilStepChanges(ending));
        EXPECT_EQ(scenes.timer, held);
        EXPECT_EQ(ending->mStep, Zest::FINAL_WAIT);
        EXPECT_EQ(ending->mCountdown, 300);
        EXPECT_EQ(scenes.current, slide);
        EXPECT_FALSE(scenes.paused);
        ASSERT_TRUE(UpdateOnly(299));
        EXPECT_EQ(ending->mStep, Zest::FINAL_WAIT);
        ASSERT_TRUE(UpdateOnly(1));
        EXPECT_EQ(ending->mStep, Zest::FINAL_TEXT);
        EXPECT_EQ(FirstLine(), "Then dreamt of fish");
        EXPECT_TRUE(scenes.paused);
        // The 300 updates of the wait are 3000 ms, and the text before it added nothing.
        EXPECT_EQ(scenes.timer, held + 3000);
        EXPECT_EQ(FadeRequest(), "none");
        held = scenes.timer;
    }

    // The text over the last slide ends the slides; the next update leaves.
    ASSERT_TRUE(RunUntilStepChanges(ending));
    EXPECT_TRUE(scenes.finished);
    EXPECT_EQ(FadeRequest(), "none");
    ASSERT_TRUE(UpdateOnly(1));
    EXPECT_TRUE(ending->mDone);
    EXPECT_EQ(FadeRequest(), "9->11");
    ASSERT_GE(RunUntilFadeDone(1000, false), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_WIN);
}

TEST_F(FinalMenuTest, TheEpiloguesBarsComeInOverTheSlides)
{
    WriteEnding();
    BootStories();
    auto* ending = Show<CFinalMenu>(Zest::SLOT_FINAL);
    ASSERT_NE(ending, nullptr);
    // Half-way through the story's intro its bars are half as high as the
    // slides' own.
    ASSERT_TRUE(UpdateOnly(50));
    testsupport::RecordingImage target(800, 600);
    Zest::Graphics g(&target);
    ending->Draw(&g);
    EXPECT_EQ(target.mCalls, (std::vector<std::string>{"FillRect 0,0,800,600 ff000000 m0",
                                                        "FillRect 0,0,800,150 ff000000 m0",
                                                        "FillRect 0,450,800,150 ff000000 m0",
                                                        "FillRect 0,0,800,75 ff000000 m0",
                                                        "FillRect 0,525,800,75 ff000000 m0"}));
    EXPECT_FALSE(g.GetTintImages());
}

TEST_F(FinalMenuTest, AKeyOrAFreeClickOnlyMovesTheEpilogueToItsNextLine)
{
    // Three long lines and only a few updates, so that no line ends by its own time and every step
    // of the current line below comes from an input.
    WriteEnding({"long", "long", "long"});
    BootStories();
    auto* ending = Show<CFinalMenu>(Zest::SLOT_FINAL);
    ASSERT_NE(ending, nullptr);
    ASSERT_TRUE(Tick(5));
    ASSERT_EQ(gStoryState->lines.size(), 3u);
    EXPECT_EQ(gStoryState->current, 0u);

    PressKey(plat::VK_SPACE_);
    EXPECT_EQ(gStoryState->current, 1u);
    Click(20, 20);
    EXPECT_EQ(gStoryState->current, 2u);
    // Escape and Enter too: every key only moves the text.
    PressKey(plat::VK_ESCAPE_);
    // Equal to the number of lines, which means past the last one. The further key leaves it there
    // instead of counting on.
    EXPECT_EQ(gStoryState->current, 3u);
    PressKey(13);
    EXPECT_EQ(gStoryState->current, 3u);

    // The text is used up, yet none of the inputs touched the slides, the step or the fade.
    // Passing from text to slides is left to the update.
    EXPECT_EQ(ending->mScenes->current, 0u);
    EXPECT_TRUE(ending->mScenes->paused);
    EXPECT_EQ(ending->mStep, Zest::FINAL_FIRST_TEXT);
    EXPECT_FALSE(ending->mDone);
    EXPECT_EQ(FadeRequest(), "none");
}

TEST_F(FinalMenuTest, SkipGoesToTheWinScreenAtOnce)
{
    WriteEnding();
    BootStories();
    auto* ending = Show<CFinalMenu>(Zest::SLOT_FINAL);
    ASSERT_NE(ending, nullptr);
    ASSERT_TRUE(Tick(3));
    Click(kSkipX + 5, kSkipY + 5);
    EXPECT_TRUE(ending->mDone);
    EXPECT_EQ(FadeRequest(), "9->11");
    // Skipping during the first text leaves from the first slide. The remaining slides and texts
    // are not run through on the way.
    EXPECT_EQ(ending->mScenes->current, 0u);
    ASSERT_GE(RunUntilFadeDone(1000, false), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_WIN);
    EXPECT_EQ(Screen(Zest::SLOT_FINAL), nullptr);
}

TEST_F(FinalMenuTest, WithoutSlidesTheEndingLeavesAtOnce)
{
    // Neither slides nor epilogue files are written. The empty list counts as finished and the
    // first update leaves, without waiting for a text.
    BootStories();
    auto* ending = Show<CFinalMenu>(Zest::SLOT_FINAL);
    ASSERT_NE(ending, nullptr);
    EXPECT_TRUE(ending->mScenes->finished);
    ASSERT_TRUE(UpdateOnly(1));
    EXPECT_EQ(FadeRequest(), "9->11");
}

} // namespace
