#pragma once
// The dialogs that manage the players: the list (choose, create, delete),
// the name entry, the delete confirmation and the notice that a name is
// taken. Profile changes stay in memory until the end of the run.
#include <cstdint>
#include <string>

#include "game/dialogs/BaseDialog.h"

class sEditBox;
class sListBox;

namespace Zest {

// "dlgPlayer" (106), opened by the main menu. A row click makes its player
// current at once; while no player exists the dialog cannot be left.
class CDialogPlayer : public CBaseDialog {
public:
    CDialogPlayer();
    ~CDialogPlayer() override;

    void AddedToManager(WidgetManager* manager) override;
    void OnClick(std::string name) override;
    void OnSelect(std::string listName, std::string itemText) override;
    void OnCommand(std::string name) override;

    // Every player's name in file order, the current one selected.
    void RefreshList();

    sListBox* mPlayerList = nullptr;  // "listPlayers"; null when the item lacks it
};

// "dlgName" (103): owned by the player dialog, or by nobody when the main
// menu asks a first player's name.
class CDialogName : public CBaseDialog {
public:
    explicit CDialogName(Widget* owner);
    ~CDialogName() override;

    void AddedToManager(WidgetManager* manager) override;
    void OnClick(std::string name) override;
    void KeyUp(int32_t key) override;
    void OnCommand(std::string name) override;

    // Adds the typed name as the new current player. False, the dialog
    // staying open, for an empty name or one that exists (which opens the
    // duplicate notice).
    bool AcceptName();

    sEditBox* mNameEdit = nullptr;  // "editName"; null when the item lacks it
};

// "dlgDelete" (104), owned by the player dialog: "btnYes" deletes the
// current player.
class CDialogDelete : public CBaseDialog {
public:
    explicit CDialogDelete(Widget* owner);
    ~CDialogDelete() override;

    void OnCommand(std::string name) override;
};

// "dlgDublicate" (105), owned by the name dialog, which keeps the rejected
// name in its edit box.
class CDialogDublicate : public CBaseDialog {
public:
    explicit CDialogDublicate(Widget* owner);
    ~CDialogDublicate() override;
};

} // namespace Zest
