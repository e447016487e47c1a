// The loading screens on their own: the level-loading screen's world
// picture, its bar driven by the reported progress, its tip on a tutorial
// plate, and both screens built from layout items that lack their objects.
#include "game/screens/LoadingScreens.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/ui/ObjectBar.h"
#include "platform/surface/Surface.h"
#include "world/level/LevelFile.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/PlayFixture.h"

namespace {

using lyttools::Object;
using Zest::CLoadingMenuGame;
using Zest::CLoadLevel;

// The layout record of a progress bar: the same first number as the sprLoading pictures, with 1
// instead of 0 after it. The tests using it expect mValue to have caught up with mTarget after a
// single SetProgress call.
lyttools::Record Bar(const std::string& name)
{
    return Object(name, 3, 1, {{"_intWidth", "100"}, {"_intHeight", "10"}, {"_floatDelta", "1"}});
}

// Builds the two screens directly, without the game loop. A test writes a layout to disk, sets the
// profile and tutorial globals, and only then constructs the screen, because the constructor is
// what reads them.
class LoadingScreensTest : public playtest::PlayTest {
protected:
    void SetUp() override
    {
        // The base goes first. The profile, level choice and loading state are globals that
        // outlive a test, so they are reset both here and in TearDown.
        PlayTest::SetUp();
        ResetProfileGlobals();
        Zest::ResetLevelChoice();
        Zest::gLoadingState = 0;
        // The tips file written by WriteTips names its font as FONT_TUTORIAL, so the global has to
        // point at the fixture's font before a tip is drawn.
        FONT_TUTORIAL = &mFont;
    }
    void TearDown() override
    {
        Zest::gLoadingState = 0;
        Zest::ResetLevelChoice();
        ResetProfileGlobals();
        PlayTest::TearDown();
    }

    // Both screens with every object they look for, or with a bare root.
    void WriteScreens(bool withObjects)
    {
        lyttools::Layout layout;
        std::vector<lyttools::Record> loading;
        std::vector<lyttools::Record> level;
        if (withObjects) {
            // The bar goes by a different name on each screen: loadingBar on the resource-loading
            // screen, sprBar on the level-loading one.
            loading = {Object("txtLoading", 4, 0), Object("btnClickHere", 5, 0), Bar("loadingBar")};
            level = {Object("txtLoading", 4, 0), Object("btnClickHere", 5, 0), Bar("sprBar")};
            for (int i = 1; i <= 5; ++i)
                level.push_back(Object("sprLoading" + std::to_string(i), 3, 0));
        }
        layout.items.push_back({"mnLoading", Object("root", 1, 0, {}, loading)});
        layout.items.push_back({"mnLoadLevel", Object("root", 1, 0, {}, level)});
        // Only tu_jump gets a text. That is what makes tu_none the tip without words in the
        // drawing test.
        layout.texts.push_back({{"key", "tu_jump"}, {"text", "Jump"}});
        // The path ends in .png while WriteTips puts a plate.tga on disk; the plate is still
        // expected to be drawn.
        layout.resources.push_back({{"key", "plate"}, {"path", "DATA\\TUTORIAL\\plate.png"}});
        std::vector<uint8_t> bytes;
        std::string error;
        // ASSERT macros return from the enclosing function, so this helper must stay void. The
        // file has to be on disk before LoadLytDirectory runs.
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, &error)) << error;
        ASSERT_TRUE(fixtures::WriteGameFile("data\\resources.lyt", bytes));
        ASSERT_TRUE(LoadLytDirectory());
    }

    // Positions of the text and the picture are relative to the plate, whose corner is at (100,
    // 200). The sizes, 50x20 and 10x6, show up again as source rectangles in the expected calls.
    void WriteTips()
    {
        WritePicture("DATA\\TUTORIAL\\plate.tga", 50, 20);
        WritePicture("DATA\\TUTORIAL\\tu_jump.tga", 10, 6);
        fixtures::IniWriter ini;
        ini.Section("tips")
            .Key("plate_x", 100)
            .Key("plate_y", 200)
            .Key("plate_image", "plate")
            .Key("text_x", 10)
            .Key("text_y", 5)
            .Key("text_size_x", 60)
            .Key("text_size_y", 14)
            .Key("image_x", 30)
            .Key("image_y", 10)
            .Key("font", "FONT_TUTORIAL");
        WriteIni(ini, "DATA\\TUTORIAL\\tutorial.ini");
    }

    static cProfile& AddPlayer(int32_t world)
    {
        // The pointer is taken after the profile has been added, so it refers to the element now
        // in gProfiles. Call this before constructing a screen that depends on the player's world.
        gProfiles.emplace_back();
        gCurrentProfile = &gProfiles.back();
        gCurrentProfile->world = world;
        return *gCurrentProfile;
    }

    // An object that the menu doesn't have counts as not visible, just like a hidden one.
    static bool Visible(const Zest::CBaseMenu& menu, const std::string& name)
    {
        sObject* object = FindLytObject(name, menu.mObjects);
        return object != nullptr && object->mVisible;
    }
};

TEST_F(LoadingScreensTest, LevelScreenShowsThePictureOfTheCurrentPlayersWorld)
{
    WriteScreens(true);
    // -1: no player at all.
    for (int world : {-1, 0, 1, 4, 5}) {
        SCOPED_TRACE(world);
        ResetProfileGlobals();
        // For -1 the reset state is left alone, so the constructor runs with no profile added.
        if (world >= 0)
            AddPlayer(world);
        CLoadLevel screen;
        std::string shown;
        for (int i = 1; i <= 5; ++i)
            shown += Visible(screen, "sprLoading" + std::to_string(i)) ? '1' : '0';
        // Worlds count from 0 and pictures from 1: world 1 shows sprLoading2, hence "01000". World
        // 5 has no picture and gives the same result as no player.
        const std::string expected = world == 0   ? "10000"
                                     : world == 1 ? "01000"
                                     : world == 4 ? "00001"
                                                  : "00000";
        EXPECT_EQ(shown, expected);
        // The play button waits for the level.
        EXPECT_FALSE(Visible(screen, "btnClickHere"));
        EXPECT_TRUE(Visible(screen, "txtLoading"));
        EXPECT_EQ(screen.mState, Zest::LOADLEVEL_WAITING);
    }
}

TEST_F(LoadingScreensTest, LevelScreenBarFollowsTheProgressOnlyWhileTheLevelLoads)
{
    WriteScreens(true);
    AddPlayer(0);
    CLoadLevel screen;
    ASSERT_NE(screen.mBar, nullptr);
    EXPECT_FALSE(screen.mBar->mInteractive);

    // Before the load starts nothing moves.
    screen.SetProgress(40);
    // The screen is still in LOADLEVEL_WAITING, and SetProgress acts only in LOADLEVEL_LOADING.
    EXPECT_EQ(screen.mBar->mTarget, 0.0f);

    // Set by hand, since no game is being made here. In the running game the screen is already in
    // this state when the maker for SLOT_GAME is called.
    screen.mState = Zest::LOADLEVEL_LOADING;
    screen.SetProgress(90);
    // Percent becomes a fraction: 90 gives 0.9. The comparison is exact, so the conversion must
    // land on the same float as the literal.
    EXPECT_EQ(screen.mBar->mTarget, 0.9f);
    EXPECT_EQ(screen.mBar->mValue, 0.9f);  // the bar's own update ran
    EXPECT_EQ(screen.mState, Zest::LOADLEVEL_LOADING);
    EXPECT_FALSE(Visible(screen, "btnClickHere"));

    // Reaching 100 does everything in the one call: the bar fills, the state moves to
    // LOADLEVEL_LOADED, and the button replaces the loading text. No Update is needed in between.
    screen.SetProgress(100);
    EXPECT_EQ(screen.mBar->mValue, 1.0f);
    EXPECT_EQ(screen.mState, Zest::LOADLEVEL_LOADED);
    EXPECT_TRUE(Visible(screen, "btnClickHere"));
    EXPECT_FALSE(Visible(screen, "txtLoading"));

    // Loaded: later reports change nothing.
    screen.SetProgress(30);
    EXPECT_EQ(screen.mBar->mValue, 1.0f);
}

TEST_F(LoadingScreensTest, LevelScreenDrawsTheLevelsTipOnThePlate)
{
    WriteScreens(true);
    WriteTips();
    AddPlayer(0);
    struct Case {
        std::string tutorial;
        std::vector<std::string> drawn;
    };
    // The plate is drawn at its own corner. The picture is centred on its offset: 100 + 30 - 10 /
    // 2 = 125 and 200 + 10 - 6 / 2 = 207. The text starts at x 100 + 10 = 110, and its y of 215
    // lies 10 below the top of its box at 200 + 5.
    const std::vector<Case> cases = {
        {"tu_jump",
         {"Blt 100,200 src 0,0,50,20 ffffffff m0", "Blt 125,207 src 0,0,10,6 ffffffff m0",
          "Text \"Jump\" 110,215 ffffffff"}},
        // A tip without text keeps the plate, without picture or words.
        {"tu_none", {"Blt 100,200 src 0,0,50,20 ffffffff m0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tutorial);
        // Must be set before the screen is constructed, which copies the name into mHint.
        Zest::gTutorialName = c.tutorial;
        CLoadLevel screen;
        EXPECT_EQ(screen.mHint.name, c.tutorial);
        // Drops whatever was recorded before the draw, so the list holds only what Draw itself
        // does. The layout's objects carry no pictures here and add no calls.
        Calls().clear();
        screen.Draw(&mGraphics);
        EXPECT_EQ(Calls(), c.drawn);
        // Draw must not leave image tinting switched on for whatever is drawn next.
        EXPECT_FALSE(mGraphics.GetTintImages());
    }
}

TEST_F(LoadingScreensTest, ScreensWithoutTheirObjectsSkipThem)
{
    WriteScreens(false);
    AddPlayer(2);
    {
        CLoadingMenuGame screen;
        EXPECT_EQ(screen.mBar, nullptr);
        EXPECT_EQ(screen.mButton, nullptr);
        // Stands in for a finished loading thread. Update has to take the state from 1 to 2 even
        // though there is no button to reveal.
        Zest::gLoadingState = 1;
        screen.Update();
        EXPECT_EQ(Zest::gLoadingState.load(), 2);
        // Nothing is checked after these two calls; they only have to return although the bar and
        // button pointers are null.
        screen.KeyUp(13);
        screen.OnClick("btnClickHere");
    }
    {
        CLoadLevel screen;
        EXPECT_EQ(screen.mBar, nullptr);
        screen.mState = Zest::LOADLEVEL_LOADING;
        screen.SetProgress(90);
        screen.SetProgress(100);
        // The state depends on the reported progress, not on the bar, so it still reaches
        // LOADLEVEL_LOADED without one.
        EXPECT_EQ(screen.mState, Zest::LOADLEVEL_LOADED);
        screen.Update();
        screen.Draw(&mGraphics);
        screen.KeyUp(32);
    }
}

} // namespace

// --- in the running game -----------------------------------------------------

namespace {

using Zest::SLOT_GAME;
using Zest::SLOT_LOAD_LEVEL;
using Zest::SLOT_LOADING;
using Zest::SLOT_MAIN_MENU;
using Zest::SLOT_SPLASH;

// The bar's picture on the level-loading screen, and its colour as the
// display shows it.
constexpr int kBarX = 100;
constexpr int kBarY = 500;
// Without the top byte: pixels read from the frame are masked with 0xffffff before they are
// compared with this.
constexpr uint32_t kBarColor = 0x1e140au;

// Runs the screens inside the whole app, ticking it and sending keys and clicks. Screens live in
// numbered slots and are created by makers, which the tests replace to watch when and how the next
// screen is made.
class LoadingFlowTest : public gameapptest::GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        Zest::RegisterGameScreens();
        // The slots around the screens under test stand in.
        Zest::SetScreenMaker(SLOT_MAIN_MENU, gameapptest::StandIn("mnMainMenu"));
    }

    // Replaces the children of mnLoadLevel only; the other layout items keep what the base fixture
    // gave them. The bar's picture is just a resource entry here, and the test that looks at its
    // pixels writes the file itself.
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        std::vector<lyttools::Record> level = {
            Object("txtLoading", 4, 0), Object("btnClickHere", 5, 0, gameapptest::Rect(300, 540, 200, 40)),
            Object("sprBar", 3, 1,
                   {{"_intX", std::to_string(kBarX)}, {"_intY", std::to_string(kBarY)}, {"_intWidth", "200"},
                    {"_intHeight", "20"}, {"_floatDelta", "1"}, {"_keyImg", "barfill"}})};
        for (int i = 1; i <= 5; ++i)
            level.push_back(Object("sprLoading" + std::to_string(i), 3, 0));
        for (lyttools::Item& item : layout.items) {
            if (item.name == "mnLoadLevel")
                item.root.children = level;
        }
        layout.resources.push_back({{"key", "barfill"}, {"path", "data\\ui\\bar.tga"}});
    }

    // Boots to the resource-loading screen with the loading thread not yet
    // run: the splash has no pictures and asks for it at once.
    void BootToLoadingScreen()
    {
        WriteGameData();
        Construct();
        Init();
        // Waits for both conditions, since the slot can become current while the fade is still
        // running. The limit of 500 ticks keeps a failure from hanging, and the checks below
        // report it.
        for (int i = 0; i < 500 && !(CurrentScreen() == SLOT_LOADING && Zest::GameFadeDone()); ++i)
            ASSERT_TRUE(Tick(1));
        ASSERT_EQ(CurrentScreen(), SLOT_LOADING);
        ASSERT_TRUE(Zest::GameFadeDone());
    }

    // Null when the slot is empty or holds a screen of another type.
    CLoadingMenuGame* LoadingScreen() { return dynamic_cast<CLoadingMenuGame*>(Screen(SLOT_LOADING)); }

    // Tells a screen that has merely been made and stored in its slot from one that has also been
    // handed to the widget manager.
    bool InManager(Zest::Widget* widget) const
    {
        for (Zest::Widget* w : mApp->mWidgetManager->mWidgets) {
            if (w == widget)
                return true;
        }
        return false;
    }

    static bool Visible(const Zest::CBaseMenu& menu, const std::string& name)
    {
        sObject* object = FindLytObject(name, menu.mObjects);
        return object != nullptr && object->mVisible;
    }
};

TEST_F(LoadingFlowTest, OffersToContinueOnTheFirstUpdateAfterLoadingAndNotBefore)
{
    BootToLoadingScreen();
    CLoadingMenuGame* screen = LoadingScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(mApp->mLoadingScreen.load(), screen);
    EXPECT_FALSE(Visible(*screen, "btnClickHere"));
    EXPECT_TRUE(Visible(*screen, "txtLoading"));

    // Released before loading has finished, Enter, Space and a click on
    // where the hidden button is do nothing.
    PressKey(13);
    PressKey(32);
    Click(400, 560);
    // A few ticks give a wrongly accepted key or click time to show. A fade still in FADE_DONE
    // means none was started.
    ASSERT_TRUE(Tick(3));
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_DONE);
    EXPECT_EQ(Zest::gLoadingState.load(), 0);

    RunLoadingThread();
    // The thread's end alone doesn't reveal the button; the screen's next update does, moving the
    // state on to 2.
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(Zest::gLoadingState.load(), 2);
    EXPECT_TRUE(Visible(*screen, "btnClickHere"));
    EXPECT_FALSE(Visible(*screen, "txtLoading"));
    EXPECT_EQ(screen->mBar->mTarget, 1.0f);  // the thread's last report

    PressKey(13);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_OUT);
    EXPECT_EQ(mApp->mFade->mTo, SLOT_MAIN_MENU);
    EXPECT_GT(RunUntilFadeDone(), 0);
    EXPECT_EQ(CurrentScreen(), SLOT_MAIN_MENU);
    EXPECT_EQ(Screen(SLOT_LOADING), nullptr);
    // The app's separate pointer to the screen has to be cleared along with the slot, or it would
    // point at a screen that is gone.
    EXPECT_EQ(mApp->mLoadingScreen.load(), nullptr);
}

TEST_F(LoadingFlowTest, TheButtonContinuesOnceShown)
{
    BootToLoadingScreen();
    RunLoadingThread();
    ASSERT_TRUE(Tick(1));
    // The same point did nothing while the button was hidden.
    Click(400, 560);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_OUT);
    EXPECT_EQ(mApp->mFade->mTo, SLOT_MAIN_MENU);
}

TEST_F(LoadingFlowTest, TheBarTakesTheValueTheLoadingThreadPublishesWithItsRedrawRequest)
{
    BootToLoadingScreen();
    CLoadingMenuGame* screen = LoadingScreen();
    ASSERT_NE(screen->mBar, nullptr);
    // Value first, request second: whoever sees the request must find the new value already there.
    // The screen's update takes the value and clears the request.
    mApp->mLoadingBarValue = 0.65f;
    mApp->mLoadingBarRedraw = true;
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(screen->mBar->mTarget, 0.65f);
    EXPECT_FALSE(mApp->mLoadingBarRedraw.load());
    // A value without its request waits for the next one.
    mApp->mLoadingBarValue = 0.8f;
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(screen->mBar->mTarget, 0.65f);
    mApp->mLoadingBarRedraw = true;
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(screen->mBar->mTarget, 0.8f);
}

TEST_F(LoadingFlowTest, TestModeContinuesIntoTestMapWithEveryFlagFalse)
{
    // The presence of this file is the only thing here that asks for test mode; its single byte is
    // not meant as a playable map.
    ASSERT_TRUE(fixtures::WriteGameFile("test.map", {0}));
    struct Made {
        int count = 0;
        std::string map;
        // These start out true so that a false afterwards can only have been copied by the maker.
        bool final = true, worldEnd = true, bonus = true;
    } made;
    // Records the globals at the moment the game is made, so they must be set before the maker is
    // called. It holds made by reference and may run only while this test's body does.
    Zest::SetScreenMaker(SLOT_GAME, [&made](Zest::GameApp&, int32_t) -> Zest::Widget* {
        ++made.count;
        made.map = Zest::gLevelMapName;
        made.final = Zest::gIsFinalLevel;
        made.worldEnd = Zest::gIsWorldEnd;
        made.bonus = Zest::gIsBonusLevel;
        return new gameapptest::StandInScreen("mnGame");
    });
    // Set to true beforehand, so that continuing has to clear them for the checks below to hold.
    Zest::gIsFinalLevel = true;
    Zest::gIsWorldEnd = true;
    Zest::gIsBonusLevel = true;
    Boot();
    EXPECT_EQ(Zest::gTestMapName, "test.map");
    ASSERT_EQ(CurrentScreen(), SLOT_LOADING);
    ASSERT_GT(RunUntilFadeDone(), 0);
    EXPECT_EQ(Zest::gLoadingState.load(), 2);

    // Here the game is made by the key press itself, before the fade out ends. It is in its slot,
    // in the manager and sized at once.
    PressKey(32);
    PressKey(13);  // during the fade: the game is made once
    EXPECT_EQ(made.count, 1);
    EXPECT_EQ(made.map, "test.map");
    EXPECT_FALSE(made.final);
    EXPECT_FALSE(made.worldEnd);
    EXPECT_FALSE(made.bonus);
    Zest::Widget* game = Screen(SLOT_GAME);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(InManager(game));
    EXPECT_EQ(game->mWidth, 800);
    EXPECT_EQ(game->mHeight, 600);
    EXPECT_EQ(mApp->mFade->mTo, SLOT_GAME);
    EXPECT_GT(RunUntilFadeDone(), 0);
    EXPECT_EQ(CurrentScreen(), SLOT_GAME);
    EXPECT_EQ(Screen(SLOT_LOADING), nullptr);
    EXPECT_EQ(Screen(SLOT_MAIN_MENU), nullptr);
}

TEST_F(LoadingFlowTest, LevelScreenMakesTheGameAfterItsFadeAndPresentsTheProgressWhileTheLevelLoads)
{
    WritePicture("data\\ui\\bar.tga", 200, 20);
    // Casting the address yields null for another kind of library, which the next check catches; a
    // reference cast would throw.
    auto* surfaces = dynamic_cast<plat::HeadlessSurfaceLibrary*>(&plat::GetSurfaceLibrary());
    ASSERT_NE(surfaces, nullptr);
    struct Step {
        int32_t state;
        float bar;
        uint32_t presents;
        uint32_t filled;  // the bar's colour inside the fill
        uint32_t beyond;  // and just past it
        bool continued;
    };
    std::vector<Step> steps;
    CLoadLevel* level = nullptr;
    uint32_t presentsBefore = 0;
    // Samples the screen and the last presented frame. The bar is 200 wide, so the probes at 170
    // and 190 sit at 85% and 95% of it: a fill of 0.5 reaches neither, 0.9 covers the first, and
    // 1.0 covers both.
    auto note = [&] {
        plat::PresentedFrame frame = surfaces->GetLastFrame();
        steps.push_back({level->mState, level->mBar->mValue, frame.presentCount - presentsBefore,
                         frame.PixelAt(kBarX + 170, kBarY + 10) & 0xffffffu,
                         frame.PixelAt(kBarX + 190, kBarY + 10) & 0xffffffu, level->mContinued});
    };
    // The game screen's constructor: the level reader reports through its
    // handler, then the constructor itself reports 90 and 100.
    Zest::SetScreenMaker(SLOT_GAME, [&](Zest::GameApp& app, int32_t) -> Zest::Widget* {
        // The level screen is still in its slot while the game is being made. level must be set
        // before the first note, which reads through it.
        level = dynamic_cast<CLoadLevel*>(app.mScreens[SLOT_LOAD_LEVEL]);
        presentsBefore = surfaces->GetLastFrame().presentCount;
        note();
        ReportLevelProgress(50);
        note();
        level->KeyUp(13);  // before the level has loaded
        note();
        level->SetProgress(90);
        note();
        level->SetProgress(100);
        note();
        return new gameapptest::StandInScreen("mnGame");
    });
    Zest::SetScreenMaker(SLOT_SPLASH, gameapptest::StandIn("mnSplash"));
    Boot();
    // The player must exist before the switch, because the level screen picks its picture when it
    // is constructed: world 2 gives sprLoading3.
    gProfiles.emplace_back();
    gCurrentProfile = &gProfiles.back();
    gCurrentProfile->world = 2;

    Zest::FadeToScreen(SLOT_SPLASH, mApp.get(), SLOT_LOAD_LEVEL);
    // Up to full black and the switch.
    while (Screen(SLOT_LOAD_LEVEL) == nullptr)
        ASSERT_TRUE(Tick(1));
    auto* screen = dynamic_cast<CLoadLevel*>(Screen(SLOT_LOAD_LEVEL));
    ASSERT_NE(screen, nullptr);
    std::string pictures;
    for (int i = 1; i <= 5; ++i)
        pictures += Visible(*screen, "sprLoading" + std::to_string(i)) ? '1' : '0';
    EXPECT_EQ(pictures, "00100");
    // Keys during the fade-in find no game to start.
    screen->KeyUp(13);
    screen->KeyUp(32);
    EXPECT_EQ(screen->mState, Zest::LOADLEVEL_WAITING);
    EXPECT_FALSE(screen->mContinued);
    EXPECT_EQ(Screen(SLOT_GAME), nullptr);

    ASSERT_GT(RunUntilFadeDone(), 0);
    // The game is not made during the fade in; one more tick after it runs the maker, and with it
    // all five samples.
    ASSERT_TRUE(Tick(1));
    ASSERT_EQ(level, screen);
    Zest::Widget* game = Screen(SLOT_GAME);
    ASSERT_NE(game, nullptr);
    // The finished game waits in its slot, outside the manager, until the player continues.
    EXPECT_FALSE(InManager(game));
    ASSERT_EQ(steps.size(), 5u);
    // The empty bar's colour is measured rather than written down, and must differ from the fill
    // for the pixel checks to mean anything.
    const uint32_t none = steps[0].filled;
    EXPECT_NE(none, kBarColor);
    // The third number counts frames presented since the maker began. Each progress report
    // presents one by itself, as no tick can run inside the maker: 0, then 1 for 50%, 2 for 90%, 3
    // for 100%. The key press in between adds none and leaves the state and bar as they were.
    const std::vector<std::tuple<int32_t, float, uint32_t, uint32_t, uint32_t, bool>> expected = {
        {Zest::LOADLEVEL_LOADING, 0.0f, 0, none, none, false},
        {Zest::LOADLEVEL_LOADING, 0.5f, 1, none, none, false},
        {Zest::LOADLEVEL_LOADING, 0.5f, 1, none, none, false},
        {Zest::LOADLEVEL_LOADING, 0.9f, 2, kBarColor, none, false},
        {Zest::LOADLEVEL_LOADED, 1.0f, 3, kBarColor, kBarColor, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        EXPECT_EQ(std::make_tuple(s.state, s.bar, s.presents, s.filled, s.beyond, s.continued), expected[i]);
    }
    EXPECT_TRUE(Visible(*screen, "btnClickHere"));
    EXPECT_FALSE(Visible(*screen, "txtLoading"));

    // Only now does the waiting game enter the manager, get its size and become the fade's target.
    // The level screen leaves its slot by the time the fade is done.
    PressKey(13);
    EXPECT_TRUE(InManager(game));
    EXPECT_EQ(game->mWidth, 800);
    EXPECT_EQ(mApp->mFade->mTo, SLOT_GAME);
    EXPECT_GT(RunUntilFadeDone(), 0);
    EXPECT_EQ(CurrentScreen(), SLOT_GAME);
    EXPECT_EQ(Screen(SLOT_LOAD_LEVEL), nullptr);
}

} // namespace
