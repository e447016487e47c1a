// The player dialogs: entering a name, the list of players, deleting and
// the notice for a name that exists.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/PlayerDialogs.h"
#include "game/ui/EditBox.h"
#include "game/ui/ListBox.h"
#include "game/ui/LytFile.h"
#include "tests/game/PlayerMenuKit.h"

namespace {

using Zest::CDialogDelete;
using Zest::CDialogDublicate;
using Zest::CDialogName;
using Zest::CDialogPlayer;

// Adds short helpers to the menu fixture: two show a dialog, two turn the profile globals into
// plain strings. The tests press buttons by passing their names straight to OnClick, and read the
// result from those globals and from the dialog's pending command.
class PlayerDialogs : public playermenukit::PlayerMenuTest {
protected:
    CDialogName* ShowName(Zest::Widget* owner = nullptr)
    {
        // The tests don't delete the dialog they get from here. The fixture's TearDown closes
        // dialogs by id and then runs the deferred deletes.
        auto* dialog = new CDialogName(owner);
        dialog->Show();
        return dialog;
    }
    CDialogPlayer* ShowPlayers()
    {
        auto* dialog = new CDialogPlayer();
        dialog->Show();
        return dialog;
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const cProfile& profile : gProfiles)
            names.emplace_back(profile.name);
        return names;
    }
    static std::string Current() { return gCurrentProfile != nullptr ? gCurrentProfile->name : "(none)"; }
};

TEST_F(PlayerDialogs, AnEmptyNameDoesNothingAndANewNameBecomesTheCurrentPlayer)
{
    CDialogName* dialog = ShowName();
    ASSERT_NE(dialog->mNameEdit, nullptr);
    EXPECT_EQ(dialog->mNameEdit->GetText(), "");

    // With an empty edit box the button has three effects to rule out: a pending command that
    // would close the dialog, a new player, and the notice for a taken name.
    dialog->OnClick("btnYes");
    EXPECT_TRUE(dialog->mPendingCommand.empty());
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_DUBLICATE), nullptr);

    // Type sends the characters to the widget manager, not to the edit box, so this also checks
    // that keyboard input reaches the box as soon as the dialog is shown.
    Type("Tom");
    EXPECT_EQ(dialog->mNameEdit->GetText(), "Tom");
    dialog->OnClick("btnYes");
    EXPECT_EQ(Names(), std::vector<std::string>{"Tom"});
    EXPECT_EQ(Current(), "Tom");
    // The player exists as soon as the button is clicked, but the dialog only notes the command.
    // The 51 updates in Finish carry the fade to its end and close it.
    EXPECT_EQ(dialog->mPendingCommand, "btnYes");
    Finish(dialog);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_NAME), nullptr);
}

TEST_F(PlayerDialogs, ATakenNameOpensTheNoticeAndTheNameDialogKeepsTheText)
{
    ASSERT_TRUE(AddProfile("Tom"));
    CDialogName* dialog = ShowName();
    Type("Tom");
    dialog->OnClick("btnYes");
    // No pending command means the name dialog is not closing, so it is still there under the
    // notice and the player can change the text.
    EXPECT_TRUE(dialog->mPendingCommand.empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"Tom"});

    auto* notice = Open<CDialogDublicate>(Zest::DIALOG_DUBLICATE);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->mOwner, dialog);
    EXPECT_EQ(mManager->mFocusWidget, notice);

    notice->OnClick("btnYes");
    Finish(notice);
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_DUBLICATE), nullptr);
    // Closing the notice gives the keyboard back to its owner, the name dialog, whose typed text
    // has survived.
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_NAME), dialog);
    EXPECT_EQ(mManager->mFocusWidget, dialog);
    EXPECT_EQ(dialog->mNameEdit->GetText(), "Tom");
}

TEST_F(PlayerDialogs, EnterActsAsTheYesButtonAndOtherKeysType)
{
    CDialogName* dialog = ShowName();
    mManager->KeyUp(13);  // empty: nothing
    EXPECT_TRUE(dialog->mPendingCommand.empty());

    // Key presses and characters arrive by separate calls. If KeyDown('A') typed as well, the box
    // would hold "AAnn" and the backspace would leave "AAn" instead of "An".
    mManager->KeyDown('A');
    Type("Ann");
    mManager->KeyUp('A');
    mManager->KeyDown(sEditBox::kKeyBackspace);
    EXPECT_EQ(dialog->mNameEdit->GetText(), "An");
    mManager->KeyUp(13);
    EXPECT_EQ(dialog->mPendingCommand, "btnYes");
    EXPECT_EQ(Current(), "An");
}

TEST_F(PlayerDialogs, TheListShowsEveryPlayerWithTheCurrentOneSelected)
{
    for (const char* name : {"Anna", "Bert", "Cleo"})
        ASSERT_TRUE(AddProfile(name));
    // AddProfile makes each new player current, which would leave Cleo selected. Bert is set by
    // hand so that the expected row 1 differs from both the first and the last row.
    cProfile* bert = nullptr;
    ASSERT_TRUE(FindProfileByName("Bert", bert));
    gCurrentProfile = bert;

    CDialogPlayer* dialog = ShowPlayers();
    ASSERT_NE(dialog->mPlayerList, nullptr);
    EXPECT_EQ(dialog->mPlayerList->mItems, (std::vector<std::string>{"Anna", "Bert", "Cleo"}));
    EXPECT_EQ(dialog->mPlayerList->mSelected, 1);
}

TEST_F(PlayerDialogs, ARowClickMakesItsPlayerCurrentAtOnce)
{
    for (const char* name : {"Anna", "Bert"})
        ASSERT_TRUE(AddProfile(name));
    std::strcpy(gProfileHeader.currentName, "Bert");
    CDialogPlayer* dialog = ShowPlayers();
    EXPECT_EQ(dialog->mPlayerList->mSelected, 1);

    // Rows are 20 pixels high from the box's top at 0: the first row.
    mManager->MouseMove(30, 5);
    mManager->MouseDown(30, 5, 1);
    mManager->MouseUp(30, 5, 1);
    // Selecting a row needs no fade: the pointer and the name in the header change together during
    // the click, and the dialog stays open with nothing pending.
    EXPECT_EQ(Current(), "Anna");
    EXPECT_STREQ(gProfileHeader.currentName, "Anna");
    EXPECT_TRUE(dialog->mPendingCommand.empty());
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_PLAYER), dialog);

    // Another list's rows and unknown names change nothing.
    dialog->OnSelect("listOther", "Bert");
    // Each call is wrong in one way only: the first names a real player in the wrong list, this
    // one the right list with a player who does not exist.
    dialog->OnSelect("listPlayers", "Nobody");
    EXPECT_EQ(Current(), "Anna");
}

TEST_F(PlayerDialogs, DeletingAsksFirstAndRefreshesTheList)
{
    for (const char* name : {"Anna", "Bert"})
        ASSERT_TRUE(AddProfile(name));
    CDialogPlayer* players = ShowPlayers();

    // Bert was added last and is therefore current, which makes him the one the delete button asks
    // about.
    players->OnClick("btnDelete");
    auto* ask = Open<CDialogDelete>(Zest::DIALOG_DELETE);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->mOwner, players);
    ask->OnClick("btnNo");
    Finish(ask);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert"}));

    players->OnClick("btnDelete");
    ask = Open<CDialogDelete>(Zest::DIALOG_DELETE);
    ASSERT_NE(ask, nullptr);
    ask->OnClick("btnYes");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert"}));  // only after the fade
    Finish(ask);
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(Names(), std::vector<std::string>{"Anna"});
    EXPECT_EQ(Current(), "Anna");
    EXPECT_EQ(players->mPlayerList->mItems, std::vector<std::string>{"Anna"});
    EXPECT_EQ(players->mPlayerList->mSelected, 0);
    EXPECT_EQ(mManager->mFocusWidget, players);
}

TEST_F(PlayerDialogs, WithoutPlayersThePlayerDialogCannotBeLeftUntilOneIsCreated)
{
    ASSERT_TRUE(AddProfile("Anna"));
    CDialogPlayer* players = ShowPlayers();
    players->OnClick("btnDelete");
    auto* ask = Open<CDialogDelete>(Zest::DIALOG_DELETE);
    ask->OnClick("btnYes");
    Finish(ask);
    mApp->ProcessDeferredDeletes();
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_EQ(gCurrentProfile, nullptr);
    EXPECT_TRUE(players->mPlayerList->mItems.empty());

    // With no player left, neither button may act: Yes must not close the dialog without a current
    // player, and Delete has nobody to ask about.
    players->OnClick("btnYes");
    players->OnClick("btnDelete");
    EXPECT_TRUE(players->mPendingCommand.empty());
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_DELETE), nullptr);

    players->OnClick("btnCreate");
    auto* name = Open<CDialogName>(Zest::DIALOG_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->mOwner, players);
    Type("Cleo");
    name->OnClick("btnYes");
    Finish(name);
    mApp->ProcessDeferredDeletes();
    // The list is refreshed once the name dialog has finished, without the test calling
    // RefreshList.
    EXPECT_EQ(players->mPlayerList->mItems, std::vector<std::string>{"Cleo"});
    EXPECT_EQ(players->mPlayerList->mSelected, 0);
    EXPECT_EQ(mManager->mFocusWidget, players);

    // The same button did nothing while the list was empty; a current player is what lets the
    // dialog close.
    players->OnClick("btnYes");
    EXPECT_EQ(players->mPendingCommand, "btnYes");
    Finish(players);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_PLAYER), nullptr);
}

TEST_F(PlayerDialogs, TheArrowButtonsScrollTheListBy32Pixels)
{
    for (const char* name : {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"})
        ASSERT_TRUE(AddProfile(name));
    CDialogPlayer* players = ShowPlayers();
    // Eight rows of 20 in a box of 100, the last one selected and in view.
    EXPECT_EQ(players->mPlayerList->mScroll, -60);
    // The rows take 8 * 20 = 160 pixels in a box of 100, so the lowest scroll is 100 - 160 = -60.
    // One step up gives -60 + 32 = -28, and one step down returns to -60.
    players->OnClick("btnUp");
    EXPECT_EQ(players->mPlayerList->mScroll, -28);
    players->OnClick("btnDown");
    EXPECT_EQ(players->mPlayerList->mScroll, -60);
    EXPECT_TRUE(players->mPendingCommand.empty());
}

TEST_F(PlayerDialogs, MissingListAndEditBoxesAreSkipped)
{
    ASSERT_TRUE(AddProfile("Anna"));
    auto* players = new CDialogPlayer();
    // The renaming has to come before Show. The object still exists in the layout, but a lookup by
    // its usual name finds nothing and the list pointer stays null.
    FindLytObject("listPlayers", players->mObjects)->mName = "renamed";
    players->Show();
    EXPECT_EQ(players->mPlayerList, nullptr);
    // These calls have no result to compare; the check is that they get through with a null list.
    players->RefreshList();
    players->OnClick("btnUp");
    players->OnClick("btnDown");

    auto* name = new CDialogName(players);
    FindLytObject("editName", name->mObjects)->mName = "renamed";
    name->Show();
    EXPECT_EQ(name->mNameEdit, nullptr);
    // Without an edit box there is no text to take a name from, so neither the button nor Enter
    // may add a player or close the dialog.
    Type("Bert");
    name->OnClick("btnYes");
    mManager->KeyUp(13);
    EXPECT_TRUE(name->mPendingCommand.empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"Anna"});
}

} // namespace
