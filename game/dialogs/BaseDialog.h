#pragma once
// The base of every dialog: a modal dialog whose whole content is one
// layout item, drawn over a dark backdrop. Showing it fades it in and gives
// it the keyboard; the first click on one of its buttons fades it out, and
// the button's name comes back as OnCommand when the fade-out ends, which
// closes it (subclasses act on their buttons there first). Closing gives
// the keyboard back to the widget that opened it.
#include <cstdint>
#include <string>

#include "core/widgets/Dialog.h"
#include "game/ui/LytFade.h"
#include "game/ui/Object.h"

namespace Zest {

// The game's dialog ids; opening a dialog closes an open one with its id.
enum GameDialogId : int32_t {
    DIALOG_EXIT = 100,             // "dlgExit"
    DIALOG_OPTIONS = 101,          // "dlgOptions"
    DIALOG_SCORE = 102,            // "dlgScore"
    DIALOG_NAME = 103,             // "dlgName"
    DIALOG_DELETE = 104,           // "dlgDelete"
    DIALOG_DUBLICATE = 105,        // "dlgDublicate"
    DIALOG_PLAYER = 106,           // "dlgPlayer"
    DIALOG_GAME = 107,             // "dlgGame"
    DIALOG_LEVEL_UP = 108,         // "dlgLevelUp", "dlgBonusComplete"
    DIALOG_BUY_LEVEL = 109,        // "dlgBuyLevel"
    DIALOG_NOT_STAR = 110,         // "dlgNotStar"
    DIALOG_CREDITS = 111,          // "dlgCredits"
    DIALOG_SHOP_TUTORIAL = 112,    // "dlgShopTutorial"
    DIALOG_CLEAR_SCORE = 113,      // "dlgClearScore"
    DIALOG_CONTROLS = 114,         // "dlgControls"
    DIALOG_KEY_CHANGE = 115,       // "dlgKeyChange"
};

class CBaseDialog : public Dialog, public sListener {
public:
    // The dialog frame's own buttons and drawing are never used: only the
    // item's objects appear. The dialog draws unclipped, so its backdrop
    // covers the window.
    CBaseDialog(const std::string& itemName, int32_t id, Widget* owner);
    ~CBaseDialog() override;

    using Dialog::MouseDown;
    using Dialog::MouseUp;
    using Dialog::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    // Also takes the keyboard.
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void KeyChar(int32_t character) override;
    void KeyDown(int32_t key) override;
    void KeyUp(int32_t key) override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseDrag(int32_t x, int32_t y) override;
    void MouseWheel(int32_t notches) override;

    // Registers with the application (closing a dialog of the same id),
    // covers the window, takes the keyboard and fades in.
    virtual void Show();
    // Leaves the application's list (deleted after the loop step) and gives
    // the keyboard back to the owner while it is still in the tree.
    virtual void Close();

    // Only the first click counts: it starts the fade-out that ends in its
    // name as the command.
    void OnClick(std::string name) override;
    void OnCommand(std::string name) override;

    sObjectVector mObjects;  // owned
    std::string mPendingCommand;
    LytFade mFade;
    Widget* mOwner = nullptr;
};

} // namespace Zest
