// The loading screens on their own: the level-loading screen's world
// picture, its bar driven by the reported progress, its tip on a tutorial
// plate, and both screens built from layout items that lack their objects.
#include "game/screens/LoadingScreens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/ui/ObjectBar.h"
#include "tests/game/PlayFixture.h"

namespace {

using lyttools::Object;
using Zest::CLoadingMenuGame;
using Zest::CLoadLevel;

lyttools::Record Bar(const std::string& name)
{
    return Object(name, 3, 1, {{"_intWidth", "100"}, {"_intHeight", "10"}, {"_floatDelta", "1"}});
}

class LoadingScreensTest : public playtest::PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        ResetProfileGlobals();
        Zest::ResetLevelChoice();
        Zest::gLoadingState = 0;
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
            loading = {Object("txtLoading", 4, 0), Object("btnClickHere", 5, 0), Bar("loadingBar")};
            level = {Object("txtLoading", 4, 0), Object("btnClickHere", 5, 0), Bar("sprBar")};
            for (int i = 1; i <= 5; ++i)
                level.push_back(Object("sprLoading" + std::to_string(i), 3, 0));
        }
        layout.items.push_back({"mnLoading", Object("root", 1, 0, {}, loading)});
        layout.items.push_back({"mnLoadLevel", Object("root", 1, 0, {}, level)});
        layout.texts.push_back({{"key", "tu_jump"}, {"text", "Jump"}});
        layout.resources.push_back({{"key", "plate"}, {"path", "DATA\\TUTORIAL\\plate.png"}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, &error)) << error;
        ASSERT_TRUE(fixtures::WriteGameFile("data\\resources.lyt", bytes));
        ASSERT_TRUE(LoadLytDirectory());
    }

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
        gProfiles.emplace_back();
        gCurrentProfile = &gProfiles.back();
        gCurrentProfile->world = world;
        return *gCurrentProfile;
    }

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
        if (world >= 0)
            AddPlayer(world);
        CLoadLevel screen;
        std::string shown;
        for (int i = 1; i <= 5; ++i)
            shown += Visible(screen, "sprLoading" + std::to_string(i)) ? '1' : '0';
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
    EXPECT_EQ(screen.mBar->mTarget, 0.0f);

    screen.mState = Zest::LOADLEVEL_LOADING;
    screen.SetProgress(90);
    EXPECT_EQ(screen.mBar->mTarget, 0.9f);
    EXPECT_EQ(screen.mBar->mValue, 0.9f);  // the bar's own update ran
    EXPECT_EQ(screen.mState, Zest::LOADLEVEL_LOADING);
    EXPECT_FALSE(Visible(screen, "btnClickHere"));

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
    const std::vector<Case> cases = {
        {"tu_jump",
         {"Blt 100,200 src 0,0,50,20 ffffffff m0", "Blt 125,207 src 0,0,10,6 ffffffff m0",
          "Text \"Jump\" 110,215 ffffffff"}},
        // A tip without text keeps the plate, without picture or words.
        {"tu_none", {"Blt 100,200 src 0,0,50,20 ffffffff m0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tutorial);
        Zest::gTutorialName = c.tutorial;
        CLoadLevel screen;
        EXPECT_EQ(screen.mHint.name, c.tutorial);
        Calls().clear();
        screen.Draw(&mGraphics);
        EXPECT_EQ(Calls(), c.drawn);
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
        Zest::gLoadingState = 1;
        screen.Update();
        EXPECT_EQ(Zest::gLoadingState.load(), 2);
        screen.KeyUp(13);
        screen.OnClick("btnClickHere");
    }
    {
        CLoadLevel screen;
        EXPECT_EQ(screen.mBar, nullptr);
        screen.mState = Zest::LOADLEVEL_LOADING;
        screen.SetProgress(90);
        screen.SetProgress(100);
        EXPECT_EQ(screen.mState, Zest::LOADLEVEL_LOADED);
        screen.Update();
        screen.Draw(&mGraphics);
        screen.KeyUp(32);
    }
}

} // namespace
