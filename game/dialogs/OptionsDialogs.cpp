/*
 * Connects the options, controls and key-change dialogs to the current player's profile and the
 * running application. A change in the options goes to the profile, when there is one, and to the
 * application at once, without waiting for the dialog to close. For keys, the controls dialog
 * opens a key-change dialog with the key's index and present code; that one collects a new code
 * and hands it back through SetKey, which updates both profile and button label.
 */
#include "game/dialogs/OptionsDialogs.h"

#include "core/app/ZestAppBase.h"
#include "game/dialogs/KeyNames.h"
#include "game/screens/GameApp.h"
#include "game/screens/Profiles.h"
#include "game/ui/LytFile.h"
#include "game/ui/ObjButton.h"
#include "game/ui/ObjCheckbox.h"
#include "game/ui/ObjectBar.h"
#include "game/ui/Text.h"

namespace Zest {

namespace {

template <class T>
T* FindLyt(const char* name, const sObjectVector& objects)
{
    // The result is null when the object is missing and also when it is of another type, so
    // callers need just one test.
    return dynamic_cast<T*>(FindLytObject(name, objects));
}

sObjectBar* FindVolumeBar(const char* name, const sObjectVector& objects, float volume)
{
    sObjectBar* bar = FindLyt<sObjectBar>(name, objects);
    if (bar != nullptr) {
        // The bar is made draggable here and starts at the given volume; a layout without the bar
        // simply yields null.
        bar->mInteractive = true;
        bar->SetValue(volume);
    }
    return bar;
}

void SetChecked(const char* name, const sObjectVector& objects, bool checked)
{
    if (auto* box = FindLyt<sObjCheckbox>(name, objects))
        box->SetChecked(checked);
}

} // namespace

// --- options -----------------------------------------------------------------

CDialogOptions::CDialogOptions(const std::string& itemName, int32_t id, Widget* owner)
    : CBaseDialog(itemName, id, owner)
{
    // Without a player the bars rest at 0 until dragged.
    const cProfile* profile = gCurrentProfile;
    mSoundBar = FindVolumeBar("barSound", mObjects, profile != nullptr ? profile->soundVolume : 0.0f);
    mMusicBar = FindVolumeBar("barMusic", mObjects, profile != nullptr ? profile->musicVolume : 0.0f);
    // The mode the game is in: Alt+Enter switches it without the player's
    // stored choice, which follows only at exit.
    const bool fullScreen = gAppBase != nullptr ? ShowsFullScreen(*gAppBase) : gFullScreen;
    // Both boxes mean the opposite of the setting they show: a tick stands for window mode, and
    // below for custom cursors being off.
    SetChecked("btnChkScreen", mObjects, !fullScreen);
    SetChecked("btnChkCursor", mObjects, !gCustomCursors);
}

// Alt+Enter may switch the mode while the dialog is open: the box keeps
// showing the mode the game is in, as it did when the dialog opened.
void CDialogOptions::Update()
{
    CBaseDialog::Update();
    if (gAppBase == nullptr)
        return;
    auto* box = FindLyt<sObjCheckbox>("btnChkScreen", mObjects);
    const bool window = !ShowsFullScreen(*gAppBase);
    // The box is touched only when it differs from the real mode, as this runs on each update.
    if (box != nullptr && box->IsChecked() != window)
        box->SetChecked(window);
}

void CDialogOptions::OnCheck(std::string name, bool checked)
{
    if (name == "btnChkScreen") {
        // Where the other mode cannot be had the tick stays as the mode
        // is, and the player's stored choice with it.
        if (gAppBase != nullptr && !gAppBase->CanSwitchScreenMode()) {
            // The click has already changed the tick, so it is set back to the actual mode before
            // leaving.
            SetChecked("btnChkScreen", mObjects, !ShowsFullScreen(*gAppBase));
            return;
        }
        // A tick asks for a window, hence the negation; SwitchScreenMode below takes the tick
        // itself.
        gFullScreen = !checked;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->fullScreen = gFullScreen ? 1 : 0;
        if (gAppBase != nullptr)
            gAppBase->SwitchScreenMode(checked, gUse3D, false);
    } else if (name == "btnChkCursor") {
        gCustomCursors = !checked;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->customCursors = gCustomCursors ? 1 : 0;
        if (gAppBase != nullptr)
            gAppBase->SetCustomCursors(gCustomCursors);
    }
}

void CDialogOptions::OnBarChanged(std::string name, float value)
{
    if (name == "barSound") {
        // The bar's own value wins over the one passed in, which serves only when the layout had
        // no such bar.
        const float volume = mSoundBar != nullptr ? mSoundBar->GetValue() : value;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->soundVolume = volume;
        if (gAppBase != nullptr)
            gAppBase->SetSfxVolume(volume);
    } else if (name == "barMusic") {
        const float volume = mMusicBar != nullptr ? mMusicBar->GetValue() : value;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->musicVolume = volume;
        if (gAppBase != nullptr)
            gAppBase->SetMusicVolume(volume);
    }
}

void CDialogOptions::OnClick(std::string name)
{
    if (name == "btnCredits") {
        (new CBaseDialog("dlgCredits", DIALOG_CREDITS, nullptr))->Show();
    } else if (name == "btnControls") {
        (new CDialogControls("dlgControls", DIALOG_CONTROLS))->Show();
    } else {
        CBaseDialog::OnClick(std::move(name));
    }
}

// --- controls ----------------------------------------------------------------

CDialogControls::CDialogControls(const std::string& itemName, int32_t id, Widget* owner)
    : CBaseDialog(itemName, id, owner)
{
    for (int32_t i = 0; i < kProfileKeyCount; ++i) {
        // Button i belongs to keys[i] of the profile. A button missing from the layout stays null,
        // and its key can still be stored.
        mKeyButtons[i] = FindLyt<sObjButton>(kControlButtonNames[i], mObjects);
        if (mKeyButtons[i] != nullptr && gCurrentProfile != nullptr)
            mKeyButtons[i]->mLabel = KeyLabel(gCurrentProfile->keys[i]);
    }
}

std::string CDialogControls::KeyLabel(uint32_t code)
{
    // Code 65 becomes "< A >".
    return "< " + KeyCodeToName(static_cast<int>(code)) + " >";
}

void CDialogControls::OnClick(std::string name)
{
    // The position of the name in kControlButtonNames is the key index that the new dialog carries
    // and later passes to SetKey.
    for (int32_t i = 0; i < kProfileKeyCount; ++i) {
        if (name != kControlButtonNames[i])
            continue;
        // No player, no keys to change.
        if (gCurrentProfile != nullptr)
            (new CDialogKeyChange("dlgKeyChange", this, gCurrentProfile->keys[i], i))->Show();
        return;
    }
    CBaseDialog::OnClick(std::move(name));
}

void CDialogControls::SetKey(int32_t index, uint32_t code)
{
    // The index is checked before it reaches either array, and without a player there is nowhere
    // to store the key.
    if (index < 0 || index >= kProfileKeyCount || gCurrentProfile == nullptr)
        return;
    gCurrentProfile->keys[index] = code;
    if (mKeyButtons[index] != nullptr)
        mKeyButtons[index]->mLabel = KeyLabel(code);
}

// --- key change --------------------------------------------------------------

CDialogKeyChange::CDialogKeyChange(const std::string& itemName, CDialogControls* controls, uint32_t code,
                                   int32_t index)
    : CBaseDialog(itemName, DIALOG_KEY_CHANGE, nullptr), mControls(controls), mKeyIndex(index)
{
    ShowKey(code);
}

void CDialogKeyChange::ShowKey(uint32_t code)
{
    // The code is only remembered here; the profile keeps the old key until "btnYes" is clicked,
    // so leaving by another button changes nothing.
    mKeyCode = code;
    if (auto* text = FindLyt<sText>("txtKey", mObjects))
        text->mText = GetLytText("txtCurrKey") + " < " + KeyCodeToName(static_cast<int>(code)) + " > ";
}

void CDialogKeyChange::KeyUp(int32_t key)
{
    constexpr int32_t kEscape = 27;
    // Each released key replaces the choice, so the last one counts. Escape is left out and
    // therefore cannot be bound, but it still goes to the base dialog like the others.
    if (key != kEscape)
        ShowKey(static_cast<uint32_t>(key));
    CBaseDialog::KeyUp(key);
}

void CDialogKeyChange::OnClick(std::string name)
{
    // The controls dialog lies under this modal one; it is asked only while
    // it is still the open controls dialog.
    if (name == "btnYes" && mPendingCommand.empty() && mControls != nullptr && gAppBase != nullptr &&
        gAppBase->FindDialog(DIALOG_CONTROLS) == mControls)
        mControls->SetKey(mKeyIndex, mKeyCode);
    // The key is handed over before the base class handles the click. An empty mPendingCommand is
    // required above, so a further "btnYes" while a command is pending does not store the key
    // again.
    CBaseDialog::OnClick(std::move(name));
}

} // namespace Zest
