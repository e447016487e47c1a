// The options, controls and key-change dialogs: settings mirrored and
// applied at once, key labels, binding on release, and what happens without
// a current player.
#include "game/dialogs/OptionsDialogs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/KeyNames.h"
#include "game/screens/GameApp.h"
#include "game/ui/ObjButton.h"
#include "game/ui/ObjCheckbox.h"
#include "game/ui/ObjectBar.h"
#include "game/ui/Text.h"
#include "tests/game/DialogKit.h"

namespace {

using Zest::CDialogControls;
using Zest::CDialogKeyChange;
using Zest::CDialogOptions;

// Drives the dialogs with clicks, mouse moves and key events, then reads the outcome from the
// globals, the current profile and the list of recorded mode switches. Each test starts from a
// freshly written dialog layout and one current profile with known volumes. Boxes and bars act on
// the application and the profile straight away, while a new key waits in the key-change dialog's
// mKeyCode until "btnYes" passes it to the profile and the button label. A button that closes a
// dialog starts a fade, so RunFade has to follow before the dialog is gone, and
// ProcessDeferredDeletes then frees it.
class OptionsDialogsTest : public dialogkit::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        WriteLayout(dialogkit::DialogLayout());
        // Adding the profile also makes it the current one. The assert guards the next two lines,
        // which write through gCurrentProfile.
        ASSERT_TRUE(AddProfile("Tom"));
        // The two volumes differ, so a test would notice if the sound and music bars were swapped.
        gCurrentProfile->soundVolume = 0.8f;
        gCurrentProfile->musicVolume = 0.4f;
    }

    CDialogOptions* OpenOptions() { return Open(new CDialogOptions()); }
    CDialogControls* OpenControls() { return Open(new CDialogControls()); }
    // Gives null when no such dialog is open, which the tests use to see that it has closed or was
    // not opened.
    CDialogKeyChange* KeyChange() { return dynamic_cast<CDialogKeyChange*>(mApp->FindDialog(Zest::DIALOG_KEY_CHANGE)); }

    std::vector<std::string> Labels(CDialogControls* controls)
    {
        std::vector<std::string> labels;
        // The buttons are in the order of the profile's keys, so index 4 here is keys[4]. A
        // missing button becomes "(none)", which shows up in the comparison instead of crashing.
        for (sObjButton* button : controls->mKeyButtons)
            labels.push_back(button != nullptr ? button->mLabel : "(none)");
        return labels;
    }
};

TEST_F(OptionsDialogsTest, TheCheckBoxesMirrorTheScreenAndCursorChoices)
{
    // Both boxes show the opposite of their setting: the screen box is checked in a window, the
    // cursor box when custom cursors are off.
    struct Case {
        bool fullScreen, customCursors;
        bool screenChecked, cursorChecked;
    };
    for (const Case& c : {Case{true, true, false, false}, Case{false, true, true, false},
                          Case{true, false, false, true}, Case{false, false, true, true}}) {
        gFullScreen = c.fullScreen;
        // The current mode is made to agree with the stored choice here; the next test sets them
        // apart.
        mApp->mIsWindowed = !c.fullScreen;
        gCustomCursors = c.customCursors;
        CDialogOptions* options = OpenOptions();
        EXPECT_EQ(Find<sObjCheckbox>(options, "btnChkScreen")->IsChecked(), c.screenChecked);
        EXPECT_EQ(Find<sObjCheckbox>(options, "btnChkCursor")->IsChecked(), c.cursorChecked);
        options->Close();
        // Frees the closed dialog before the next turn opens another one under the same id.
        mApp->ProcessDeferredDeletes();
    }
}

// Alt+Enter switches the mode without the player's stored choice; the box
// shows the mode the game is in. A demo plays in a window and shows the
// recorded run's mode.
TEST_F(OptionsDialogsTest, TheScreenBoxShowsTheModeTheGameIsIn)
{
    struct Case {
        bool fullScreenChoice, windowNow, playingDemo, recordedWindowed;
        bool checked;
    };
    // Without a demo windowNow decides: the first case is checked although the stored choice is
    // full screen. With a demo recordedWindowed decides: the third case is unchecked although the
    // game is in a window.
    for (const Case& c : {Case{true, true, false, false, true}, Case{false, false, false, true, false},
                          Case{false, true, true, false, false}, Case{true, true, true, true, true}}) {
        gFullScreen = c.fullScreenChoice;
        mApp->mIsWindowed = c.windowNow;
        mApp->mPlayingDemo = c.playingDemo;
        mApp->mWindowed = c.recordedWindowed;
        CDialogOptions* options = OpenOptions();
        EXPECT_EQ(Find<sObjCheckbox>(options, "btnChkScreen")->IsChecked(), c.checked)
            << c.fullScreenChoice << c.windowNow << c.playingDemo << c.recordedWindowed;
        options->Close();
        mApp->ProcessDeferredDeletes();
    }
    mApp->mPlayingDemo = false;
}

// Alt+Enter while the dialog is open: the box follows the mode at the next
// update, both ways, and the following click asks for the other mode.
TEST_F(OptionsDialogsTest, TheScreenBoxFollowsAModeSwitchedWhileTheDialogIsOpen)
{
    gFullScreen = true;
    mApp->mIsWindowed = false;
    CDialogOptions* options = OpenOptions();
    auto* box = Find<sObjCheckbox>(options, "btnChkScreen");
    ASSERT_FALSE(box->IsChecked());
    // Ends with the window mode, so the box is checked and the click below has to ask for full
    // screen.
    for (bool window : {true, false, true}) {
        mApp->mIsWindowed = window;
        options->Update();
        EXPECT_EQ(box->IsChecked(), window);
    }
    Click(options, "btnChkScreen");
    // One entry, from the click. Following the mode three times must not itself ask for a switch.
    ASSERT_EQ(mApp->mModes.size(), 1u);
    // rfind with position 0 tests for a prefix. The rest of the entry depends on the 3D setting,
    // which this test does not fix.
    EXPECT_EQ(mApp->mModes[0].rfind("full", 0), 0u) << mApp->mModes[0];
    EXPECT_TRUE(gFullScreen);
}

TEST_F(OptionsDialogsTest, CheckingTheBoxesSwitchesModeAndCursorAtOnceAndStoresThem)
{
    gFullScreen = true;
    mApp->mIsWindowed = false;
    gCustomCursors = true;
    // Makes the recorded modes end in "3d". The flag is global, so the test clears it again at its
    // end.
    Zest::gUse3D = true;
    // The application keeps its own cursor flag beside the global one. It is switched on here so
    // that the later check for false proves a change.
    mApp->SetCustomCursors(true);
    CDialogOptions* options = OpenOptions();

    Click(options, "btnChkScreen");
    EXPECT_FALSE(gFullScreen);
    EXPECT_EQ(gCurrentProfile->fullScreen, 0);
    EXPECT_EQ(mApp->mModes, (std::vector<std::string>{"window 3d"}));
    Click(options, "btnChkScreen");
    EXPECT_TRUE(gFullScreen);
    EXPECT_EQ(gCurrentProfile->fullScreen, 1);
    EXPECT_EQ(mApp->mModes, (std::vector<std::string>{"window 3d", "full 3d"}));

    Click(options, "btnChkCursor");
    EXPECT_FALSE(gCustomCursors);
    EXPECT_EQ(gCurrentProfile->customCursors, 0);
    EXPECT_FALSE(mApp->mCustomCursorsEnabled);
    EXPECT_TRUE(Find<sObjCheckbox>(options, "btnChkCursor")->IsChecked());

    // No cancel: closing keeps what was chosen.
    Click(options, "btnOk");
    // The click on "btnOk" only starts the closing; the dialog is found no more once the fade has
    // run.
    RunFade(options);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_OPTIONS), nullptr);
    EXPECT_TRUE(gFullScreen);
    EXPECT_FALSE(gCustomCursors);
    Zest::gUse3D = false;
}

TEST_F(OptionsDialogsTest, TheBarsGlideToThePlayersVolumesAndADragSetsThemAtEveryStep)
{
    CDialogOptions* options = OpenOptions();
    ASSERT_NE(options->mSoundBar, nullptr);
    ASSERT_NE(options->mMusicBar, nullptr);
    EXPECT_TRUE(options->mSoundBar->mInteractive);
    EXPECT_TRUE(options->mMusicBar->mInteractive);
    // 51 updates of the fade-in, 0.05 each: both are there.
    EXPECT_EQ(options->mSoundBar->GetValue(), 0.8f);
    // At 0.05 an update the music bar needs 8 updates to reach 0.4 and the sound bar 16 to reach
    // 0.8, well within the 51.
    EXPECT_EQ(options->mMusicBar->GetValue(), 0.4f);

    // The sound bar spans x 100 to 300.
    std::vector<double> heard;
    mManager->MouseMove(150, 30);
    // The value is the distance from the left end over the width: (150 - 100) / 200 = 0.25. The
    // press alone already sets it.
    mManager->MouseDown(150, 30, 1);
    heard.push_back(mApp->GetSfxVolume());
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.25f);
    mManager->MouseMove(250, 30);
    heard.push_back(mApp->GetSfxVolume());
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.75f);
    // The drag holds on to the bar although y 230 is far below it, and an x left of the bar is
    // limited to 0 instead of giving a negative volume.
    mManager->MouseMove(20, 230);  // beyond the left end, and off the bar
    heard.push_back(mApp->GetSfxVolume());
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.0f);
    mManager->MouseUp(20, 230, 1);
    // These values are exact in binary, so the float volumes can be compared with the doubles
    // without a tolerance.
    EXPECT_EQ(heard, (std::vector<double>{0.25, 0.75, 0.0}));
    EXPECT_EQ(gCurrentProfile->musicVolume, 0.4f);

    // The music bar to its left end: silence at once.
    mManager->MouseMove(200, 60);
    // The music bar has the same span, so x 200 gives (200 - 100) / 200 = 0.5.
    mManager->MouseDown(200, 60, 1);
    EXPECT_EQ(gCurrentProfile->musicVolume, 0.5f);
    EXPECT_EQ(mApp->GetMusicVolume(), 0.5);
    mManager->MouseMove(100, 60);
    mManager->MouseUp(100, 60, 1);
    EXPECT_EQ(gCurrentProfile->musicVolume, 0.0f);
    EXPECT_EQ(mApp->GetMusicVolume(), 0.0);
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.0f);
}

// A button the mouse leaves gives the dialog's focus up to nobody; the bars
// still take the press, the click on the track and the drag that follow.
TEST_F(OptionsDialogsTest, TheBarsTakeTheMouseAfterItLeftAButton)
{
    CDialogOptions* options = OpenOptions();
    mManager->MouseMove(240, 215);  // over "btnOk"
    mManager->MouseMove(240, 120);  // off every object
    // The condition the test needs: after the mouse has left the button, the dialog's first
    // object, the parent of the others, has no focused child.
    ASSERT_EQ(options->mObjects.front()->mFocusedChild, nullptr);

    mManager->MouseMove(250, 30);  // the sound bar spans x 100 to 300
    mManager->MouseDown(250, 30, 1);
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.75f);
    mManager->MouseMove(150, 30);
    mManager->MouseUp(150, 30, 1);
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.25f);
    EXPECT_EQ(mApp->GetSfxVolume(), 0.25);

    // Passes over the button and off it again, so the music bar is also reached with no object in
    // focus.
    mManager->MouseMove(240, 215);
    mManager->MouseMove(240, 120);
    ClickAt(200, 60);  // on the music bar's track
    EXPECT_EQ(gCurrentProfile->musicVolume, 0.5f);
    EXPECT_EQ(mApp->GetMusicVolume(), 0.5);
}

TEST_F(OptionsDialogsTest, CreditsAndControlsOpenOnTopOfTheOptions)
{
    CDialogOptions* options = OpenOptions();
    Click(options, "btnCredits");
    Zest::Dialog* credits = mApp->FindDialog(Zest::DIALOG_CREDITS);
    ASSERT_NE(credits, nullptr);
    // Opening a dialog on top must not start closing this one, so no command may be pending.
    EXPECT_TRUE(options->mPendingCommand.empty());
    // FindDialog returns the general dialog type, while Click and RunFade are used here with a
    // CBaseDialog.
    auto* plain = dynamic_cast<Zest::CBaseDialog*>(credits);
    ASSERT_NE(plain, nullptr);
    // This run finishes the fade-in; the run after "btnOk" finishes the fade-out that closes the
    // dialog.
    RunFade(plain);
    Click(plain, "btnOk");
    RunFade(plain);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_CREDITS), nullptr);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_OPTIONS), options);

    Click(options, "btnControls");
    EXPECT_NE(dynamic_cast<CDialogControls*>(mApp->FindDialog(Zest::DIALOG_CONTROLS)), nullptr);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_OPTIONS), options);
    EXPECT_TRUE(options->mPendingCommand.empty());
}

TEST_F(OptionsDialogsTest, KeyButtonsAreLabelledWithTheKeysNames)
{
    CDialogControls* controls = OpenControls();
    // The keys of a new profile. Index 2 is up, 4 is jump and 6 is walk, which the key-change test
    // below relies on.
    EXPECT_EQ(Labels(controls), (std::vector<std::string>{"< LEFT >", "< RIGHT >", "< UP >", "< DOWN >",
                                                          "< SPACE >", "< CONTROL >", "< SHIFT >"}));
    // The dialog is closed and opened again so that its labels are made from the changed keys.
    controls->Close();
    mApp->ProcessDeferredDeletes();

    // Whatever the keys, the label is the name between brackets.
    const uint32_t keys[7] = {65, 190, 112, 0, 13, 250, 27};
    std::copy(std::begin(keys), std::end(keys), std::begin(gCurrentProfile->keys));
    controls = OpenControls();
    // Built with the same name function the dialog is checked against, so this pins the form of
    // the label and not the names themselves.
    std::vector<std::string> expected;
    for (uint32_t key : keys)
        expected.push_back("< " + Zest::KeyCodeToName(static_cast<int>(key)) + " >");
    EXPECT_EQ(Labels(controls), expected);
    // One fixed value as an anchor: the name of key 190 is ">" itself, and it is still put between
    // the brackets.
    EXPECT_EQ(expected[1], "< > >");
}

TEST_F(OptionsDialogsTest, AKeyIsTakenOnReleaseEscapeExceptedAndStoredByYes)
{
    CDialogControls* controls = OpenControls();
    Click(controls, "btnJump");
    CDialogKeyChange* change = KeyChange();
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->mKeyIndex, 4);
    auto* txtKey = Find<sText>(change, "txtKey");
    EXPECT_EQ(txtKey->mText, "Current key: < SPACE > ");
    // Lets the dialog finish fading in before any key is sent to it.
    RunFade(change);

    // Escape, pressed and released, keeps the old key.
    mManager->KeyDown(27);
    mManager->KeyUp(27);
    EXPECT_EQ(change->mKeyCode, 32u);
    EXPECT_EQ(txtKey->mText, "Current key: < SPACE > ");
    // A key counts when released.
    mManager->KeyDown(81);
    EXPECT_EQ(change->mKeyCode, 32u);
    mManager->KeyUp(81);
    EXPECT_EQ(change->mKeyCode, 81u);
    EXPECT_EQ(txtKey->mText, "Current key: < Q > ");
    // Until "btnYes" the new key is held by the dialog alone, and the profile still has 32, the
    // space key.
    EXPECT_EQ(gCurrentProfile->keys[4], 32u);

    // "btnYes" stores it at the click and relabels the button.
    Click(change, "btnYes");
    EXPECT_EQ(gCurrentProfile->keys[4], 81u);
    EXPECT_EQ(controls->mKeyButtons[4]->mLabel, "< Q >");
    RunFade(change);
    EXPECT_EQ(KeyChange(), nullptr);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_CONTROLS), controls);
    // Frees the closed dialog, so change must not be used again before it is set to the next one.
    mApp->ProcessDeferredDeletes();

    // Walk on the same key is accepted: two actions share Q.
    Click(controls, "btnWalk");
    change = KeyChange();
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->mKeyCode, 16u);
    RunFade(change);
    // A release without a press before it is enough, since the key is taken on release.
    mManager->KeyUp(81);
    Click(change, "btnYes");
    RunFade(change);
    EXPECT_EQ(gCurrentProfile->keys[6], 81u);
    EXPECT_EQ(gCurrentProfile->keys[4], 81u);
    EXPECT_EQ(Labels(controls)[6], "< Q >");
    mApp->ProcessDeferredDeletes();

    // Any other button cancels, and a late "btnYes" after it stores nothing.
    Click(controls, "btnUp");
    change = KeyChange();
    ASSERT_NE(change, nullptr);
    RunFade(change);
    mManager->KeyUp(65);
    Click(change, "btnNo");
    // The dialog is still fading out after "btnNo". The first answer stands, so key 65 is dropped
    // and keys[2] stays 38.
    Click(change, "btnYes");
    RunFade(change);
    EXPECT_EQ(gCurrentProfile->keys[2], 38u);
    EXPECT_EQ(Labels(controls)[2], "< UP >");
    EXPECT_EQ(KeyChange(), nullptr);
}

TEST_F(OptionsDialogsTest, WithoutACurrentPlayerTheSettingsApplyButNothingIsStoredOrOpened)
{
    // Leaves gCurrentProfile null, so from here on anything that used the profile without a check
    // would crash.
    ClearProfiles();
    ASSERT_EQ(gCurrentProfile, nullptr);
    gFullScreen = true;
    mApp->mIsWindowed = false;
    CDialogOptions* options = OpenOptions();
    EXPECT_EQ(options->mSoundBar->GetValue(), 0.0f);
    EXPECT_EQ(options->mMusicBar->GetValue(), 0.0f);
    mManager->MouseMove(250, 30);
    mManager->MouseDown(250, 30, 1);
    mManager->MouseUp(250, 30, 1);
    // (250 - 100) / 200 = 0.75 reaches the application even though there is no profile to store it
    // in.
    EXPECT_EQ(mApp->GetSfxVolume(), 0.75);
    Click(options, "btnChkScreen");
    EXPECT_FALSE(gFullScreen);
    EXPECT_EQ(mApp->mModes.size(), 1u);

    Click(options, "btnControls");
    auto* controls = dynamic_cast<CDialogControls*>(mApp->FindDialog(Zest::DIALOG_CONTROLS));
    ASSERT_NE(controls, nullptr);
    RunFade(controls);
    // The seven buttons exist, as a missing one would read "(none)", but without a player they
    // have no key to show.
    EXPECT_EQ(Labels(controls), std::vector<std::string>(7, ""));
    Click(controls, "btnJump");
    EXPECT_EQ(KeyChange(), nullptr);
    // The refused click must not leave the dialog waiting to close either.
    EXPECT_TRUE(controls->mPendingCommand.empty());
    // Called directly, as no key-change dialog can be opened here. Without a profile the key has
    // nowhere to go and the label stays empty.
    controls->SetKey(4, 81);
    EXPECT_EQ(Labels(controls)[4], "");
}

} // namespace
