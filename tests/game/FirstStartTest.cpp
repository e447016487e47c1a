// A whole first run, headless: no player files at all, the splash and the
// resource-loading screen, the main menu asking the new player's name and
// greeting the player, Start leading to the intro story, and the new player
// on file once the window closes.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/PlayerDialogs.h"
#include "game/screens/MainMenu.h"
#include "game/ui/Text.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/PlayerMenuKit.h"

namespace {

class FirstStart : public gameapptest::GameAppTest {
protected:
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        playermenukit::ReplaceWithPlayerMenuItems(layout);
    }

    // Runs updates until pred holds, writing down every screen that comes
    // on top; false when it does not hold within limit updates.
    template <class Pred>
    bool RunUntil(Pred pred, int limit = 2000)
    {
        for (int n = 0; n < limit; ++n) {
            Note();
            if (pred())
                return true;
            if (!Tick(1))
                return false;
        }
        return false;
    }
    void Note()
    {
        const int slot = CurrentScreen();
        if (mSeen.empty() || mSeen.back() != slot)
            mSeen.push_back(slot);
    }
    void TypeLine(const std::string& text)
    {
        for (char c : text)
            PressKey(std::toupper(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
    }
    std::string Greeting()
    {
        Zest::Widget* menu = Screen(Zest::SLOT_MAIN_MENU);
        auto* main = dynamic_cast<Zest::CMainMenu*>(menu);
        if (main == nullptr)
            return "(no menu)";
        auto* text = dynamic_cast<sText*>(FindLytObject("welcome_txt", main->mObjects));
        return text != nullptr ? text->mText : "(none)";
    }

    std::vector<int> mSeen;
};

TEST_F(FirstStart, FromNoFilesToANewPlayerGreetedAndOnThroughStart)
{
    ASSERT_FALSE(plat::FileExists(kProfileFileName));
    Zest::RegisterGameScreens();
    // The intro story's screen belongs to the story's own work.
    Zest::SetScreenMaker(Zest::SLOT_INTRO_STORY, gameapptest::StandIn("mnSplash"));
    gameapptest::GameData data;
    data.width = 160;
    data.height = 120;
    WriteGameData(data);
    Construct();
    Init();
    Note();
    EXPECT_TRUE(gProfiles.empty());
    RunLoadingThread();

    // The splash (without pictures) hands over to the loading screen, which
    // offers to continue.
    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }));
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
    PressKey(13);
    ASSERT_TRUE(RunUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone(); }));
    EXPECT_EQ(Greeting(), playermenukit::kWelcomeTemplate);

    // The name dialog opens by itself; the new name becomes the player.
    ASSERT_TRUE(RunUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) != nullptr; }, 3));
    TypeLine("Tom");
    PressKey(13);
    ASSERT_TRUE(RunUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) == nullptr; }, 60));
    EXPECT_EQ(Greeting(), std::string(playermenukit::kWelcomeTemplate) + " Tom");
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_STREQ(gCurrentProfile->name, "Tom");

    // Start: the intro story, then the first level with its tutorial hint.
    Tick(1);
    PressKey(13);
    ASSERT_TRUE(RunUntil([&] { return CurrentScreen() == Zest::SLOT_INTRO_STORY && Zest::GameFadeDone(); }));
    EXPECT_EQ(Zest::gLevelMapName, "DATA\\MAPS\\map1-1.map");
    EXPECT_EQ(Zest::gTutorialName, "tu_jump");
    EXPECT_EQ(mSeen, (std::vector<int>{Zest::SLOT_SPLASH, Zest::SLOT_LOADING, Zest::SLOT_MAIN_MENU,
                                       Zest::SLOT_INTRO_STORY}));

    // Closing the window ends the run in order, which writes the players.
    Send(plat::WM_CLOSE_);
    for (int n = 0; n < 1000 && Tick(1); ++n) {
    }
    mApp.reset();
    ResetProfileGlobals();
    ASSERT_TRUE(LoadProfiles());
    ASSERT_EQ(gProfiles.size(), 1u);
    EXPECT_STREQ(gProfiles.front().name, "Tom");
    EXPECT_EQ(gProfiles.front().firstStart, 0);
    EXPECT_STREQ(gProfileHeader.currentName, "Tom");
}

TEST_F(FirstStart, AfterAnUnreadablePlayerFileTheNewPlayerIsWrittenBesideIt)
{
    // Random bytes where the players were: a player meets the new-player
    // dialog as on a first run, and the bytes are still there afterwards.
    std::vector<uint8_t> damaged;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(FUZZ_CORPUS_DIR) + "/fuzz_profile/random_bytes.dat", damaged));
    Zest::RegisterGameScreens();
    gameapptest::GameData data;
    data.width = 160;
    data.height = 120;
    WriteGameData(data);
    ASSERT_TRUE(fixtures::WriteGameFile(kProfileFileName, damaged));
    const int boxes = plat::MessageBoxCount();
    Construct();
    Init();
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    const std::string folder = std::filesystem::canonical(mTempDir).string();
    EXPECT_EQ(plat::LastMessageBox().text, folder + "/profile.dat could not be read in full: it is kept as " +
                                               folder + "/profile.dat.bad, and the game starts without players.");
    EXPECT_TRUE(gProfiles.empty());
    RunLoadingThread();

    ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }));
    PressKey(13);
    ASSERT_TRUE(RunUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) != nullptr; }));
    TypeLine("Tom");
    PressKey(13);
    ASSERT_TRUE(RunUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) == nullptr; }, 60));
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);  // told once

    Send(plat::WM_CLOSE_);
    for (int n = 0; n < 1000 && Tick(1); ++n) {
    }
    mApp.reset();
    std::vector<uint8_t> kept;
    ASSERT_TRUE(plat::ReadWholeFile("profile.dat.bad", kept));
    EXPECT_EQ(kept, damaged);
    ResetProfileGlobals();
    ASSERT_TRUE(LoadProfiles());
    ASSERT_EQ(gProfiles.size(), 1u);
    EXPECT_STREQ(gProfiles.front().name, "Tom");
}

} // namespace
