/*
 * Lets the player be chosen, created and deleted in dialogs stacked on one another. Buttons arrive
 * in OnClick, which opens a further dialog, scrolls the list or passes the click on to the base.
 * OnCommand then updates whoever shows player names, the owning list or the main menu, and closes.
 * The state they share is gProfiles and gCurrentProfile, so a list must be rebuilt after either
 * changes.
 */
#include "game/dialogs/PlayerDialogs.h"

#include <cstring>

#include "game/screens/MainMenu.h"
#include "game/screens/Profiles.h"
#include "game/ui/EditBox.h"
#include "game/ui/ListBox.h"
#include "game/ui/LytFile.h"

namespace Zest {

namespace {

constexpr int32_t kListScrollStep = 32;

// A null owner or one of another type fails the cast and nothing happens.
void RefreshOwnerList(Widget* owner)
{
    if (auto* players = dynamic_cast<CDialogPlayer*>(owner))
        players->RefreshList();
}

} // namespace

CDialogPlayer::CDialogPlayer() : CBaseDialog("dlgPlayer", DIALOG_PLAYER, nullptr) {}

CDialogPlayer::~CDialogPlayer() = default;

void CDialogPlayer::AddedToManager(WidgetManager* manager)
{
    CBaseDialog::AddedToManager(manager);
    mPlayerList = dynamic_cast<sListBox*>(FindLytObject("listPlayers", mObjects));
    RefreshList();
}

void CDialogPlayer::RefreshList()
{
    if (mPlayerList == nullptr)
        return;
    // Cleared before the test for no profiles, so deleting the last player leaves no stale row.
    mPlayerList->Clear();
    if (gProfiles.empty())
        return;
    for (const cProfile& profile : gProfiles)
        mPlayerList->AddItem(profile.name);
    if (gCurrentProfile != nullptr)
        mPlayerList->SelectByName(gCurrentProfile->name);
}

void CDialogPlayer::OnClick(std::string name)
{
    if (name == "btnCreate") {
        auto* dialog = new CDialogName(this);
        dialog->Show();
    } else if (name == "btnDelete") {
        if (gProfiles.empty())
            return;
        auto* dialog = new CDialogDelete(this);
        dialog->Show();
    } else if (name == "btnUp") {
        if (mPlayerList != nullptr)
            mPlayerList->ScrollUp(kListScrollStep);
    } else if (name == "btnDown") {
        if (mPlayerList != nullptr)
            mPlayerList->ScrollDown(kListScrollStep);
    } else if (!gProfiles.empty()) {
        CBaseDialog::OnClick(name);
    }
}

void CDialogPlayer::OnSelect(std::string listName, std::string itemText)
{
    if (listName != "listPlayers")
        return;
    cProfile* chosen = nullptr;
    // An unknown name leaves the current player as it was.
    if (!FindProfileByName(itemText.c_str(), chosen))
        return;
    gCurrentProfile = chosen;
    // Zeroing the whole field first removes the tail of a longer earlier name and, with one byte
    // held back from the copy, keeps the text terminated.
    std::memset(gProfileHeader.currentName, 0, sizeof gProfileHeader.currentName);
    std::strncpy(gProfileHeader.currentName, chosen->name, sizeof gProfileHeader.currentName - 1);
}

void CDialogPlayer::OnCommand(std::string /*name*/)
{
    if (CMainMenu* menu = MainMenuScreen())
        menu->WelcomeUpdate();
    Close();
}

CDialogName::CDialogName(Widget* owner) : CBaseDialog("dlgName", DIALOG_NAME, owner) {}

CDialogName::~CDialogName() = default;

void CDialogName::AddedToManager(WidgetManager* manager)
{
    CBaseDialog::AddedToManager(manager);
    mNameEdit = dynamic_cast<sEditBox*>(FindLytObject("editName", mObjects));
    if (mNameEdit != nullptr)
        mNameEdit->SetText(std::string());
}

bool CDialogName::AcceptName()
{
    if (mNameEdit == nullptr)
        return false;
    const std::string text = mNameEdit->GetText();
    if (text.empty())
        return false;
    // A false result is taken as a duplicate name.
    if (AddProfile(text.c_str()))
        return true;
    auto* notice = new CDialogDublicate(this);
    notice->Show();
    return false;
}

void CDialogName::OnClick(std::string name)
{
    // Whichever button was clicked, the name must be accepted before the base sees it.
    if (AcceptName())
        CBaseDialog::OnClick(name);
}

void CDialogName::KeyUp(int32_t key)
{
    // Enter (13) acts as "btnYes" and is not passed on, even when the name is refused.
    if (key == 13) {
        if (AcceptName())
            CBaseDialog::OnClick("btnYes");
        return;
    }
    CBaseDialog::KeyUp(key);
}

void CDialogName::OnCommand(std::string /*name*/)
{
    if (mOwner == nullptr) {
        if (CMainMenu* menu = MainMenuScreen())
            menu->WelcomeUpdate();
    } else {
        RefreshOwnerList(mOwner);
    }
    Close();
}

CDialogDelete::CDialogDelete(Widget* owner) : CBaseDialog("dlgDelete", DIALOG_DELETE, owner) {}

CDialogDelete::~CDialogDelete() = default;

void CDialogDelete::OnCommand(std::string name)
{
    // Other answers skip the deletion but still refresh and close.
    if (name == "btnYes" && gCurrentProfile != nullptr) {
        // A copy: the record holding the name goes away.
        const std::string doomed = gCurrentProfile->name;
        DeleteProfile(doomed.c_str());
    }
    RefreshOwnerList(mOwner);
    Close();
}

CDialogDublicate::CDialogDublicate(Widget* owner) : CBaseDialog("dlgDublicate", DIALOG_DUBLICATE, owner) {}

CDialogDublicate::~CDialogDublicate() = default;

} // namespace Zest
