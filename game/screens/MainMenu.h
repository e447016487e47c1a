#pragma once
// The main menu (slot 2, item "mnMainMenu"): greets the current player,
// opens the options, player, high-score and exit dialogs, leads to the
// shop and starts play. When no player exists it asks for a name as soon
// as it is fully visible. Its decorative sprites follow the mouse.
#include <cstdint>
#include <string>

#include "game/dialogs/BaseMenu.h"

namespace Zest {

inline constexpr int32_t kKeyEnter = 13;
inline constexpr int32_t kKeySpace = 32;

class CMainMenu : public CBaseMenu {
public:
    CMainMenu();
    ~CMainMenu() override;

    using CBaseMenu::MouseDown;
    using CBaseMenu::MouseUp;

    void AddedToManager(WidgetManager* manager) override;
    void Update() override;
    void MouseMove(int32_t x, int32_t y) override;
    void KeyUp(int32_t key) override;
    void OnClick(std::string name) override;

    // Shows the greeting for the current player and lets the name dialog
    // open again; the player dialogs call it when they close.
    void WelcomeUpdate();
    // Start, Enter and Space: a new player's first level through the intro
    // story, otherwise the world map. Nothing without a current player.
    void StartGame();

    int32_t mPrevX = 0;
    int32_t mPrevY = 0;
    bool mHasPrev = false;
    bool mNameDialogShown = false;
    // The text "welcome_txt" held when first read; the greeting is built on
    // it, so the name is never added twice.
    std::string mWelcomeTemplate;
    bool mWelcomeRead = false;

private:
    void OpenOptionsDialog();
    void OpenExitDialog();
    void OpenScoreDialog();
};

// The main menu while it is the screen of slot 2; null otherwise or
// without an application.
CMainMenu* MainMenuScreen();

} // namespace Zest
