// The dialogs that change screens, in the whole application: quitting from
// the main menu, the in-game menu's way back to the main menu, and the
// high-score table leaving the win screen; each with the music it asks for.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/GameDialogs.h"
#include "tests/game/DialogKit.h"
#include "tests/game/GameAppFixture.h"

namespace {

using Zest::CDialogGameMenu;
using Zest::CDialogHighscore;

class GameDialogsAppTest : public gameapptest::GameAppTest {
protected:
    // The dialogs with their buttons in place of the plain items.
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        lyttools::Layout dialogs = dialogkit::DialogLayout();
        for (lyttools::Item& item : dialogs.items) {
            std::erase_if(layout.items, [&](const lyttools::Item& old) { return old.name == item.name; });
            layout.items.push_back(item);
        }
        layout.texts.insert(layout.texts.end(), dialogs.texts.begin(), dialogs.texts.end());
    }

    // Booted with stand-ins for the screens the dialogs leave and reach,
    // then on the given screen, its fade finished.
    void BootOn(int32_t slot)
    {
        for (int32_t s : {Zest::SLOT_MAIN_MENU, Zest::SLOT_WIN, Zest::SLOT_SHOP, Zest::SLOT_GAME})
            Zest::SetScreenMaker(s, gameapptest::StandIn("plain"));
        Boot();
        ASSERT_GE(RunUntilFadeDone(), 0);
        if (slot == Zest::SLOT_GAME) {
            // The game screen is made by the level-loading screen, which adds
            // it itself.
            Zest::Widget* game = Zest::CreateGameScreen(*mApp);
            ASSERT_NE(game, nullptr);
            game->Resize(0, 0, mApp->mWidth, mApp->mHeight);
            mApp->mWidgetManager->AddWidget(game);
            Zest::SwitchScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_GAME);
        } else {
            Zest::SwitchScreen(Zest::SLOT_SPLASH, mApp.get(), slot);
        }
        mApp->mWidgetManager->SetFocus(Screen(slot));
        ASSERT_EQ(CurrentScreen(), slot);
        MusicCalls().clear();
    }

    // Shown, faded in through the loop, and clicked on the named button.
    template <class T>
    T* ShowAndClick(T* dialog, const std::string& button)
    {
        dialog->Show();
        Tick(51);
        sObject* object = FindLytObject(button, dialog->mObjects);
        EXPECT_NE(object, nullptr) << button;
        if (object != nullptr)
            Click(object->mX + object->mWidth / 2, object->mY + object->mHeight / 2);
        return dialog;
    }

    // Updates until the run ends; how many ran, or -1 when it goes on.
    int TickUntilShutdown(int limit = 500)
    {
        for (int n = 1; n <= limit; ++n) {
            if (!Tick(1))
                return n;
        }
        return -1;
    }
};

TEST_F(GameDialogsAppTest, YesInTheQuitDialogFadesFromTheMainMenuToTheEnd)
{
    BootOn(Zest::SLOT_MAIN_MENU);
    auto* exit = ShowAndClick(new Zest::CDialogExit(), "btnYes");
    EXPECT_EQ(exit->mPendingCommand, "btnYes");
    // The dialog fades out first; its command starts the screen fade.
    Tick(50);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_DONE);
    Tick(1);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_EXIT), nullptr);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_OUT);
    EXPECT_EQ(mApp->mFade->mFrom, Zest::SLOT_MAIN_MENU);
    EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_QUIT);
    EXPECT_TRUE(MusicCalls().empty());

    // At full black: the music fades out and the run ends, with no screen
    // to fade in.
    const int ran = TickUntilShutdown();
    EXPECT_GT(ran, 0);
    EXPECT_TRUE(mApp->mShutdown.load());
    ASSERT_FALSE(MusicCalls().empty());
    EXPECT_EQ(MusicCalls().front(), "outall stop 0.005");
    for (const std::string& call : MusicCalls())
        EXPECT_NE(call.rfind("in ", 0), 0u) << call;
    EXPECT_EQ(Zest::gMusicTrack, -1);
    EXPECT_EQ(Screen(Zest::SLOT_MAIN_MENU), nullptr);
    EXPECT_EQ(CurrentScreen(), -1);
}

TEST_F(GameDialogsAppTest, TheInGameMenusMenuButtonLeavesItsScreenForTheMainMenuWithTheMenuMusic)
{
    for (int32_t from : {Zest::SLOT_GAME, Zest::SLOT_SHOP}) {
        SCOPED_TRACE(from);
        BootOn(from);
        Zest::PlayMusicTrack(3);
        MusicCalls().clear();
        Zest::Widget* screen = Screen(from);
        auto* menu = ShowAndClick(new CDialogGameMenu(screen, from), "btnMenu");
        EXPECT_EQ(Zest::gGamePaused, 1);
        EXPECT_EQ(MusicCalls(), (std::vector<std::string>{"out 3 stop 0.005", "in 0 0 0.005 loop"}));
        // The screen fade starts with the dialog's own fade-out.
        EXPECT_EQ(mApp->mFade->mState, Zest::FADE_OUT);
        EXPECT_EQ(mApp->mFade->mFrom, from);
        EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_MAIN_MENU);
        EXPECT_EQ(menu->mPendingCommand, "btnMenu");

        ASSERT_GE(RunUntilFadeDone(), 0);
        EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU);
        EXPECT_EQ(Screen(from), nullptr);
        EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
        EXPECT_EQ(Zest::gGamePaused, 0);
        // The screen that opened it is gone: the main menu has the keyboard.
        EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, Screen(Zest::SLOT_MAIN_MENU));
        EXPECT_EQ(MusicCalls().size(), 2u);
        TearDown();
        SetUp();
    }
}

TEST_F(GameDialogsAppTest, OkInTheScoreTableLeavesTheWinScreenOnlyWhenOpenedThere)
{
    BootOn(Zest::SLOT_WIN);
    Zest::PlayMusicTrack(5);
    MusicCalls().clear();
    auto* scores = new CDialogHighscore(3);
    scores->mFromWinScreen = true;
    ShowAndClick(scores, "btnOk");
    EXPECT_EQ(MusicCalls(), (std::vector<std::string>{"out 5 stop 0.005", "in 0 0 0.005 loop"}));
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_OUT);
    EXPECT_EQ(mApp->mFade->mFrom, Zest::SLOT_WIN);
    EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_MAIN_MENU);
    ASSERT_GE(RunUntilFadeDone(), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_SCORE), nullptr);

    // From the main menu it only closes. The main menu's own request for the
    // menu music has left the music's guard set: the menu music plays on.
    Zest::PlayMusicTrack(0);
    MusicCalls().clear();
    scores = ShowAndClick(new CDialogHighscore(0), "btnOk");
    EXPECT_EQ(scores->mPendingCommand, "btnOk");
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_DONE);
    Tick(51);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_SCORE), nullptr);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU);
    EXPECT_TRUE(MusicCalls().empty());
}

} // namespace
