// The main menu and the game-over screen inside the game's application:
// where their buttons and keys lead, the level they choose, and the player
// dialogs greeting the player on the menu when they close.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/GameDialogs.h"
#include "game/dialogs/OptionsDialogs.h"
#include "game/dialogs/PlayerDialogs.h"
#include "game/screens/GameOver.h"
#include "game/screens/MainMenu.h"
#include "game/ui/Text.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/PlayerMenuKit.h"

namespace {

using Zest::CMainMenu;
using playermenukit::kWelcomeTemplate;

class MainMenuFlow : public gameapptest::GameAppTest {
protected:
    // The menu's and the dialogs' own items take the place of the plain ones.
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        playermenukit::ReplaceWithPlayerMenuItems(layout);
    }

    // Starts with these players on file (none: no file) and shows the main
    // menu once the fade has ended.
    void BootToMainMenu(const std::vector<std::string>& players)
    {
        if (!players.empty()) {
            std::vector<profiletools::Bytes> records;
            for (const std::string& name : players)
                records.push_back(profiletools::NewProfileRecord(name));
            // The first name becomes the current player, so {"Tom", "Anna"} starts with Tom.
            WriteProfiles(records, players.front());
        }
        for (int slot : {Zest::SLOT_SPLASH, Zest::SLOT_INTRO_STORY, Zest::SLOT_SHOP, Zest::SLOT_MAP,
                         Zest::SLOT_LOAD_LEVEL})
            Zest::SetScreenMaker(slot, gameapptest::StandIn("mnSplash"));
        Zest::SetScreenMaker(Zest::SLOT_MAIN_MENU, [](Zest::GameApp&, int32_t) -> Zest::Widget* {
            return new CMainMenu();
        });
        Zest::SetScreenMaker(Zest::SLOT_GAME_OVER, [](Zest::GameApp&, int32_t) -> Zest::Widget* {
            return new Zest::CGameOver();
        });
        // A small window: every update of a fade redraws all of it.
        gameapptest::GameData data;
        data.width = 160;
        data.height = 120;
        Boot(data);
        GoTo(Zest::SLOT_MAIN_MENU);
    }

    // The assertions end only this helper and not the test that called it, so after a failed move
    // the failure is recorded and the test runs on.
    void GoTo(int slot)
    {
        Zest::FadeToScreen(CurrentScreen(), mApp.get(), slot);
        ASSERT_GE(RunUntilFadeDone(), 0);
        ASSERT_EQ(CurrentScreen(), slot);
    }

    // Null if the slot's widget is not a CMainMenu. Greeting and the tests use the result
    // unchecked, so the menu must be up first.
    CMainMenu* Menu() { return dynamic_cast<CMainMenu*>(Screen(Zest::SLOT_MAIN_MENU)); }
    std::string Greeting()
    {
        // "(none)" tells a missing text object from one whose text is empty.
        auto* text = dynamic_cast<sText*>(FindLytObject("welcome_txt", Menu()->mObjects));
        return text != nullptr ? text->mText : "(none)";
    }
    // The fade's request: from and to while it darkens, or "none".
    std::string FadeRequest()
    {
        Zest::CFade* fade = mApp->mFade;
        // The request can be read only while the screen darkens, so tests check it before
        // RunUntilFadeDone. A fade from the menu to the map reads "2->13".
        if (fade->mState != Zest::FADE_OUT)
            return "none";
        return std::to_string(fade->mFrom) + "->" + std::to_string(fade->mTo);
    }
    void TypeLine(const std::string& text)
    {
        // A key press carries an upper-case key code and the character itself: 'o' goes out as 79
        // and 111. The casts keep a negative char away from toupper, whose behaviour is undefined
        // for it.
        for (char c : text)
            PressKey(std::toupper(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
    }
    // Null when no dialog has this id and also when the one found is of another class, so one
    // check covers both.
    template <class T>
    T* Open(int id)
    {
        return dynamic_cast<T*>(mApp->FindDialog(id));
    }
};

// One way to start and the profile it starts from. In "how", "btnStart" is a click, "enter" is key
// 13, and other words fall to space, key 32.
struct StartCase {
    const char* how;
    uint8_t firstStart;
    int32_t world;
    int32_t level;
    int expectedSlot;
};

// The intro needs firstStart set and both world and level at 0. Changing one of the three leads to
// the map, as the last three cases do one at a time.
TEST_F(MainMenuFlow, StartEnterAndSpaceLeadANewPlayerToTheIntroStoryAndOthersToTheMap)
{
    BootToMainMenu({"Tom"});
    const StartCase cases[] = {
        {"btnStart", 1, 0, 0, Zest::SLOT_INTRO_STORY},
        {"enter", 1, 0, 0, Zest::SLOT_INTRO_STORY},
        {"space", 1, 0, 0, Zest::SLOT_INTRO_STORY},
        {"btnStart", 0, 0, 0, Zest::SLOT_MAP},
        {"enter", 1, 1, 0, Zest::SLOT_MAP},
        {"space", 1, 0, 3, Zest::SLOT_MAP},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " first " + std::to_string(c.firstStart) + " at " +
                     std::to_string(c.world) + "-" + std::to_string(c.level));
        Zest::ResetLevelChoice();
        // Marks the level choice with values that show a change: an intro start replaces them,
        // while a start that goes to the map must leave them as they are.
        Zest::gLevelMapName = "earlier";
        Zest::gIsBonusLevel = Zest::gIsFinalLevel = Zest::gIsWorldEnd = true;
        // Set again on each pass, since an intro start clears firstStart.
        gCurrentProfile->firstStart = c.firstStart;
        gCurrentProfile->world = c.world;
        gCurrentProfile->level = c.level;

        if (std::string(c.how) == "btnStart")
            Menu()->OnClick("btnStart");
        else
            PressKey(std::string(c.how) == "enter" ? 13 : 32);
        EXPECT_EQ(FadeRequest(), "2->" + std::to_string(c.expectedSlot));
        if (c.expectedSlot == Zest::SLOT_INTRO_STORY) {
            EXPECT_EQ(Zest::gLevelMapName, "DATA\\MAPS\\map1-1.map");
            EXPECT_EQ(Zest::gTutorialName, "tu_jump");
            EXPECT_FALSE(Zest::gIsBonusLevel || Zest::gIsFinalLevel || Zest::gIsWorldEnd);
            EXPECT_EQ(gCurrentProfile->firstStart, 0);
        } else {
            EXPECT_EQ(Zest::gLevelMapName, "earlier");
            EXPECT_TRUE(Zest::gIsBonusLevel && Zest::gIsFinalLevel && Zest::gIsWorldEnd);
            EXPECT_EQ(gCurrentProfile->firstStart, c.firstStart);
        }
        ASSERT_GE(RunUntilFadeDone(), 0);
        EXPECT_EQ(CurrentScreen(), c.expectedSlot);
        GoTo(Zest::SLOT_MAIN_MENU);
    }
}

TEST_F(MainMenuFlow, ASecondStartAfterTheIntroGoesToTheMap)
{
    BootToMainMenu({"Tom"});
    PressKey(13);
    ASSERT_GE(RunUntilFadeDone(), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_INTRO_STORY);
    GoTo(Zest::SLOT_MAIN_MENU);
    // The first start cleared firstStart, so the same key now leads to the map. Key 13 is Enter;
    // the 13 in the request is the map's slot.
    PressKey(13);
    EXPECT_EQ(FadeRequest(), "2->13");
}

TEST_F(MainMenuFlow, TheShopIsOpenedFromTheMainMenu)
{
    BootToMainMenu({"Tom"});
    Menu()->OnClick("btnShop");
    EXPECT_EQ(FadeRequest(), "2->12");
    ASSERT_GE(RunUntilFadeDone(), 0);
    auto* shop = dynamic_cast<gameapptest::StandInScreen*>(Screen(Zest::SLOT_SHOP));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->mFrom, Zest::SLOT_MAIN_MENU);
}

TEST_F(MainMenuFlow, WithoutAPlayerNothingLeavesTheMenu)
{
    BootToMainMenu({});
    mApp->CloseDialog(Zest::DIALOG_NAME);  // the name dialog that opened by itself
    Tick(1);
    // With this set the menu counts its name dialog as already shown and does not open it again
    // during the presses below.
    Menu()->mNameDialogShown = true;
    for (const char* button : {"btnStart", "btnShop", "btnOptions"})
        Menu()->OnClick(button);
    PressKey(13);
    PressKey(32);
    EXPECT_EQ(FadeRequest(), "none");
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_OPTIONS), nullptr);
    // A start that got through would have put the first map's path here.
    EXPECT_EQ(Zest::gLevelMapName, "");
}

TEST_F(MainMenuFlow, TheMenusDialogsOpenWithTheirIds)
{
    BootToMainMenu({"Tom"});
    Menu()->OnClick("btnOptions");
    EXPECT_NE(Open<Zest::CDialogOptions>(Zest::DIALOG_OPTIONS), nullptr);
    mApp->CloseDialog(Zest::DIALOG_OPTIONS);
    Menu()->OnClick("btnScore");
    EXPECT_NE(Open<Zest::CDialogHighscore>(Zest::DIALOG_SCORE), nullptr);
    mApp->CloseDialog(Zest::DIALOG_SCORE);
    Menu()->OnClick("btnExit");
    EXPECT_NE(Open<Zest::CDialogExit>(Zest::DIALOG_EXIT), nullptr);
    mApp->CloseDialog(Zest::DIALOG_EXIT);
    Menu()->OnClick("btnWelcome");
    EXPECT_NE(Open<Zest::CDialogPlayer>(Zest::DIALOG_PLAYER), nullptr);
    // An unknown name is ignored. The clicks before it ask for no fade either, since their dialogs
    // open over the menu.
    Menu()->OnClick("btnUnknown");
    EXPECT_EQ(FadeRequest(), "none");
}

TEST_F(MainMenuFlow, TheNameDialogOpensOnceAfterTheFadeAndItsNewPlayerIsGreeted)
{
    BootToMainMenu({});
    EXPECT_EQ(Greeting(), kWelcomeTemplate);
    Tick(1);
    auto* dialog = Open<Zest::CDialogName>(Zest::DIALOG_NAME);
    ASSERT_NE(dialog, nullptr);
    Tick(5);
    // The same pointer after five more ticks shows that the dialog was not opened a second time.
    EXPECT_EQ(Open<Zest::CDialogName>(Zest::DIALOG_NAME), dialog);

    PressKey(13);  // an empty name
    // Enter with no name typed is refused: no command is left pending, and the dialog stays open
    // for the typing that follows.
    EXPECT_TRUE(dialog->mPendingCommand.empty());
    TypeLine("Tom");
    PressKey(13);
    EXPECT_EQ(dialog->mPendingCommand, "btnYes");
    // The accepted command is carried out on later ticks, so the dialog goes and the greeting
    // changes only after these have run.
    Tick(51);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_NAME), nullptr);
    EXPECT_EQ(Greeting(), std::string(kWelcomeTemplate) + " Tom");
    Tick(3);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_NAME), nullptr);
}

TEST_F(MainMenuFlow, ClosingThePlayerDialogGreetsTheChosenPlayer)
{
    BootToMainMenu({"Tom", "Anna"});
    EXPECT_EQ(Greeting(), std::string(kWelcomeTemplate) + " Tom");
    Menu()->OnClick("btnWelcome");
    auto* players = Open<Zest::CDialogPlayer>(Zest::DIALOG_PLAYER);
    ASSERT_NE(players, nullptr);
    players->OnSelect("listPlayers", "Anna");
    EXPECT_EQ(Greeting(), std::string(kWelcomeTemplate) + " Tom");  // not before it closes
    players->OnClick("btnYes");
    Tick(51);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_PLAYER), nullptr);
    EXPECT_EQ(Greeting(), std::string(kWelcomeTemplate) + " Anna");
}

TEST_F(MainMenuFlow, DeletingTheOnlyPlayerKeepsThePlayerDialogOpenUntilANewOneIsCreated)
{
    BootToMainMenu({"Tom"});
    Menu()->OnClick("btnWelcome");
    auto* players = Open<Zest::CDialogPlayer>(Zest::DIALOG_PLAYER);
    ASSERT_NE(players, nullptr);
    players->OnClick("btnDelete");
    auto* ask = Open<Zest::CDialogDelete>(Zest::DIALOG_DELETE);
    ASSERT_NE(ask, nullptr);
    ask->OnClick("btnYes");
    Tick(51);
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_NAME), nullptr);  // the player dialog is still open
    // With no player left, confirming does not close the dialog, and the pointer compared below
    // shows it is still the same one.
    players->OnClick("btnYes");
    Tick(51);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_PLAYER), players);

    // Created there, the new player is greeted once the player dialog closes.
    players->OnClick("btnCreate");
    auto* name = Open<Zest::CDialogName>(Zest::DIALOG_NAME);
    ASSERT_NE(name, nullptr);
    // The owner is the player dialog here, while a name dialog opened by the menu itself has none.
    EXPECT_EQ(name->mOwner, players);
    TypeLine("Ida");
    PressKey(13);
    Tick(51);
    // The same click that was refused above now closes the dialog, because there is a player
    // again.
    players->OnClick("btnYes");
    Tick(51);
    EXPECT_EQ(Greeting(), std::string(kWelcomeTemplate) + " Ida");
}

TEST_F(MainMenuFlow, GameOverPlaysTheSameLevelAgainOrGoesToTheMap)
{
    BootToMainMenu({"Tom"});
    for (const auto& [button, slot] : {std::pair{"btnYes", Zest::SLOT_LOAD_LEVEL}, std::pair{"btnNo", Zest::SLOT_MAP}}) {
        SCOPED_TRACE(button);
        GoTo(Zest::SLOT_GAME_OVER);
        // Both buttons must leave these two as they are: playing again loads the level they
        // already name.
        Zest::gLevelMapName = "DATA\\MAPS\\map2-5.map";
        Zest::gTutorialName = "tu_dive";
        auto* over = dynamic_cast<Zest::CGameOver*>(Screen(Zest::SLOT_GAME_OVER));
        ASSERT_NE(over, nullptr);
        over->OnClick("btnMaybe");
        EXPECT_EQ(FadeRequest(), "none");
        over->OnClick(button);
        EXPECT_EQ(FadeRequest(), "10->" + std::to_string(slot));
        ASSERT_GE(RunUntilFadeDone(), 0);
        EXPECT_EQ(CurrentScreen(), slot);
        EXPECT_EQ(Zest::gLevelMapName, "DATA\\MAPS\\map2-5.map");
        EXPECT_EQ(Zest::gTutorialName, "tu_dive");
    }
}

} // namespace
