// The main menu on its own: the greeting, the name dialog that asks a first
// player's name, what needs a current player, and the decorative sprites
// that follow the mouse. Leaving the menu is tested with the application.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/PlayerDialogs.h"
#include "game/screens/MainMenu.h"
#include "game/ui/LytFile.h"
#include "game/ui/MenuMouseSprite.h"
#include "game/ui/Sprite.h"
#include "game/ui/Text.h"
#include "tests/game/PlayerMenuKit.h"

namespace {

using Zest::CMainMenu;
using playermenukit::kWelcomeTemplate;

// The answer FadeDone gives the menu. It is global because the test is passed as a plain function,
// and it keeps its value between tests, so SetUp puts it back to true.
bool gFadeDone = true;

bool FadeDone()
{
    return gFadeDone;
}

// Puts a menu without the application's screens into the player-menu fixture, with a fade that a
// test holds or ends through gFadeDone. Tests call Update and WelcomeUpdate by hand, so each step
// shows its own effect.
class MainMenu : public playermenukit::PlayerMenuTest {
protected:
    void SetUp() override
    {
        PlayerMenuTest::SetUp();
        gFadeDone = true;
        Zest::SetScreenFadeDoneTest(&FadeDone);
    }

    CMainMenu* AddMenu() { return AddScreen(new CMainMenu()); }
    static std::string Greeting(CMainMenu* menu)
    {
        auto* text = dynamic_cast<sText*>(FindLytObject("welcome_txt", menu->mObjects));
        return text != nullptr ? text->mText : "(none)";
    }
    Zest::CDialogName* NameDialog() { return Open<Zest::CDialogName>(Zest::DIALOG_NAME); }
};

TEST_F(MainMenu, TheGreetingIsTheTemplateAndTheCurrentPlayersNameWithTheTemplateKeptApart)
{
    CMainMenu* menu = AddMenu();
    EXPECT_EQ(Greeting(menu), kWelcomeTemplate);
    EXPECT_EQ(menu->mWelcomeTemplate, kWelcomeTemplate);

    ASSERT_TRUE(AddProfile("Tom"));
    menu->WelcomeUpdate();
    // Run twice, because a greeting built from the shown text instead of the kept template would
    // repeat the name, as in "Tom Tom".
    menu->WelcomeUpdate();
    EXPECT_EQ(Greeting(menu), std::string(kWelcomeTemplate) + " Tom");

    ASSERT_TRUE(AddProfile("Anna"));
    // The profile added last is the current one, so Anna takes Tom's place.
    menu->WelcomeUpdate();
    EXPECT_EQ(Greeting(menu), std::string(kWelcomeTemplate) + " Anna");
    EXPECT_EQ(menu->mWelcomeTemplate, kWelcomeTemplate);
}

TEST_F(MainMenu, AMenuBuiltWithAPlayerGreetsAtOnce)
{
    ASSERT_TRUE(AddProfile("Tom"));
    auto* menu = new CMainMenu();
    // The constructor writes the greeting already, and adding the menu as a screen must not append
    // the name again.
    EXPECT_EQ(Greeting(menu), std::string(kWelcomeTemplate) + " Tom");
    AddScreen(menu);
    EXPECT_EQ(Greeting(menu), std::string(kWelcomeTemplate) + " Tom");
}

TEST_F(MainMenu, AnEmptyTemplateIsReadOnceSoTheNameIsNotRepeated)
{
    auto* menu = new CMainMenu();
    auto* text = dynamic_cast<sText*>(FindLytObject("welcome_txt", menu->mObjects));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(AddProfile("Tom"));
    // Makes the menu read its template again, now from an empty text. The flag has to be separate
    // from the template: if an empty template meant "not read yet", the second update would take "
    // Tom" as the template and show " Tom Tom".
    menu->mWelcomeRead = false;
    text->mText.clear();
    AddScreen(menu);
    menu->WelcomeUpdate();
    EXPECT_EQ(Greeting(menu), " Tom");
}

TEST_F(MainMenu, AMissingWelcomeTextIsSkipped)
{
    auto* menu = new CMainMenu();
    // Once renamed, the text can no longer be found by name, so the last check reaches it by its
    // place in mObjects and expects it untouched.
    FindLytObject("welcome_txt", menu->mObjects)->mName = "renamed";
    menu->mWelcomeRead = false;
    menu->mWelcomeTemplate.clear();
    ASSERT_TRUE(AddProfile("Tom"));
    AddScreen(menu);
    menu->WelcomeUpdate();
    EXPECT_EQ(menu->mWelcomeTemplate, "");
    EXPECT_EQ(dynamic_cast<sText*>(menu->mObjects[1])->mText, kWelcomeTemplate);
}

TEST_F(MainMenu, WithoutPlayersTheNameDialogOpensOnceAfterTheFade)
{
    gFadeDone = false;
    CMainMenu* menu = AddMenu();
    for (int i = 0; i < 3; ++i)
        menu->Update();
    EXPECT_EQ(NameDialog(), nullptr);

    gFadeDone = true;
    menu->Update();
    Zest::CDialogName* first = NameDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mOwner, nullptr);
    EXPECT_TRUE(menu->mNameDialogShown);
    for (int i = 0; i < 3; ++i)
        menu->Update();
    EXPECT_EQ(NameDialog(), first);

    // Closed without a player (as the player dialog's close would leave
    // it): the next welcome update lets it open again.
    mApp->CloseDialog(Zest::DIALOG_NAME);
    // Finishes the close before the next update. That update opens nothing, since mNameDialogShown
    // is still set; WelcomeUpdate without a player clears it.
    mApp->ProcessDeferredDeletes();
    menu->Update();
    EXPECT_EQ(NameDialog(), nullptr);
    menu->WelcomeUpdate();
    menu->Update();
    EXPECT_NE(NameDialog(), nullptr);
}

TEST_F(MainMenu, WithAPlayerTheNameDialogNeverOpens)
{
    ASSERT_TRUE(AddProfile("Tom"));
    CMainMenu* menu = AddMenu();
    for (int i = 0; i < 3; ++i)
        menu->Update();
    EXPECT_EQ(NameDialog(), nullptr);
    EXPECT_FALSE(menu->mNameDialogShown);
}

TEST_F(MainMenu, ThePlayerDialogKeepsTheNameDialogFromOpeningOverIt)
{
    CMainMenu* menu = AddMenu();
    menu->OnClick("btnWelcome");
    EXPECT_NE(Open<Zest::CDialogPlayer>(Zest::DIALOG_PLAYER), nullptr);
    // Opening the player dialog sets the flag too, though no name dialog was shown; otherwise the
    // next update would open one over it.
    EXPECT_TRUE(menu->mNameDialogShown);
    menu->Update();
    EXPECT_EQ(NameDialog(), nullptr);
}

TEST_F(MainMenu, WithoutACurrentPlayerStartShopOptionsAndTheirKeysDoNothing)
{
    CMainMenu* menu = AddMenu();
    menu->mNameDialogShown = true;  // keeps the name dialog from taking the keyboard
    for (const char* button : {"btnStart", "btnShop", "btnOptions"})
        menu->OnClick(button);
    mManager->KeyUp(13);
    mManager->KeyUp(32);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
    EXPECT_EQ(Zest::gLevelMapName, "");
    EXPECT_EQ(Zest::gTutorialName, "");
}

// A decorative sprite that writes down what the menu's mouse moves do to it.
class MouseSprite : public sSprite, public sMenuMouseSprite {
public:
    // The log belongs to the test and is shared by its sprites, so it also shows the order of
    // their calls.
    MouseSprite(int subtype, std::vector<std::string>* log) : mLog(log)
    {
        mType = 3;
        mSubtype = subtype;
    }
    // Puts the subtype first, so an entry such as "7 avoid 110,45" names its sprite.
    std::string Tag() const { return std::to_string(mSubtype) + " "; }
    void Avoid(int x, int y) override
    {
        mLog->push_back(Tag() + "avoid " + std::to_string(x) + "," + std::to_string(y));
    }
    void Push(int x, int y, int dx, int dy) override
    {
        mLog->push_back(Tag() + "push " + std::to_string(x) + "," + std::to_string(y) + " by " +
                        std::to_string(dx) + "," + std::to_string(dy));
    }
    void ScareAll(int x, int y) override
    {
        mLog->push_back(Tag() + "scare " + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string>* mLog;
};

TEST_F(MainMenu, TheFirstMouseMoveOnlyRecordsAndLaterMovesReachTheSwarmSkewAndFishArea)
{
    ASSERT_TRUE(AddProfile("Tom"));
    auto* menu = new CMainMenu();
    std::vector<std::string> log;
    sObject* root = menu->mObjects.front();
    // Subtypes 7, 10 and 12 each get a different call; 2 and 9 are there to show that they get
    // none.
    for (int subtype : {7, 10, 12, 2, 9}) {
        auto* sprite = new MouseSprite(subtype, &log);
        sprite->mParent = root;
        menu->mObjects.push_back(sprite);
    }
    AddScreen(menu);

    menu->MouseMove(100, 50);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(menu->mHasPrev);
    menu->MouseMove(110, 45);
    // The push carries the step from the last position: 110 - 100 = 10 and 45 - 50 = -5.
    EXPECT_EQ(log, (std::vector<std::string>{"7 avoid 110,45", "10 push 110,45 by 10,-5", "12 scare 110,45"}));
    log.clear();
    menu->MouseMove(90, 45);
    // Measured from the second move, not the first: 90 - 110 = -20 and 45 - 45 = 0.
    EXPECT_EQ(log, (std::vector<std::string>{"7 avoid 90,45", "10 push 90,45 by -20,0", "12 scare 90,45"}));
}

} // namespace
