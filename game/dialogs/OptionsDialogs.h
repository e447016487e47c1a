#pragma once
// The options dialog (volumes, window mode, cursor; the way to the credits
// and the key bindings), the controls dialog with the seven keys of the
// current player, and the key-change dialog that waits for one key.
//
// Every setting is written at once into the current player's record and
// applied to the running application; there is no cancel. Without a
// current player nothing is stored: the settings still apply, and the key
// buttons open nothing.
#include <cstdint>
#include <string>

#include "game/dialogs/BaseDialog.h"

class sObjButton;
class sObjectBar;
class sText;

namespace Zest {

class CDialogOptions : public CBaseDialog {
public:
    // "dlgOptions", DIALOG_OPTIONS. The bars glide from 0 to the player's
    // volumes; each check box is checked for the non-default choice (a
    // window, the system cursor).
    CDialogOptions(const std::string& itemName, int32_t id, Widget* owner = nullptr);
    explicit CDialogOptions(Widget* owner = nullptr) : CDialogOptions("dlgOptions", DIALOG_OPTIONS, owner) {}

    // The screen box follows a mode switched by Alt+Enter meanwhile.
    void Update() override;
    void OnCheck(std::string name, bool checked) override;
    // Every step of a drag sets the volume, so it follows the knob.
    void OnBarChanged(std::string name, float value) override;
    // "btnCredits" and "btnControls" open their dialogs on top; any other
    // button closes this one.
    void OnClick(std::string name) override;

    sObjectBar* mSoundBar = nullptr;  // "barSound", null when missing
    sObjectBar* mMusicBar = nullptr;  // "barMusic"
};

// The key buttons in the order of the player's keys.
inline constexpr const char* kControlButtonNames[7] = {"btnLeft", "btnRight", "btnUp", "btnDown",
                                                       "btnJump", "btnSlink", "btnWalk"};

class CDialogControls : public CBaseDialog {
public:
    // "dlgControls", DIALOG_CONTROLS. Each key button is labelled
    // "< NAME >" after the player's key.
    CDialogControls(const std::string& itemName, int32_t id, Widget* owner = nullptr);
    explicit CDialogControls(Widget* owner = nullptr) : CDialogControls("dlgControls", DIALOG_CONTROLS, owner) {}

    // A key button opens the key-change dialog on top; any other button
    // closes this one.
    void OnClick(std::string name) override;
    // Stores the key and relabels its button. Keys may be shared between
    // actions.
    virtual void SetKey(int32_t index, uint32_t code);

    static std::string KeyLabel(uint32_t code);

    sObjButton* mKeyButtons[7] = {};  // null where the item lacks one
};

class CDialogKeyChange : public CBaseDialog {
public:
    // "dlgKeyChange" (DIALOG_KEY_CHANGE), showing the key held now.
    CDialogKeyChange(const std::string& itemName, CDialogControls* controls, uint32_t code, int32_t index);
    CDialogKeyChange(CDialogControls* controls, uint32_t code, int32_t index)
        : CDialogKeyChange("dlgKeyChange", controls, code, index)
    {
    }

    // "txtKey" reads the "txtCurrKey" text and "< NAME > ".
    virtual void ShowKey(uint32_t code);
    // Keys are taken on release; Escape cannot be bound.
    void KeyUp(int32_t key) override;
    // "btnYes" stores the held key in the controls dialog; every button
    // then closes this one.
    void OnClick(std::string name) override;

    CDialogControls* mControls = nullptr;
    uint32_t mKeyCode = 0;
    int32_t mKeyIndex = 0;
};

} // namespace Zest
