#pragma once
// The quit question, the in-game menu, the high-score table with its
// clearing question, and the world map's level purchase question. The plain
// notices ("dlgNotStar", "dlgCredits", "dlgShopTutorial") are CBaseDialog
// objects of their own: any button fades them out and closes them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/BaseDialog.h"

class sText;

namespace Zest {

class MapPurchase;

class CDialogExit : public CBaseDialog {
public:
    // "dlgExit", DIALOG_EXIT.
    CDialogExit(const std::string& itemName, int32_t id, Widget* owner = nullptr);
    explicit CDialogExit(Widget* owner = nullptr) : CDialogExit("dlgExit", DIALOG_EXIT, owner) {}

    // "btnYes" fades from the main menu to the end of the program.
    void OnCommand(std::string name) override;
};

class CDialogGameMenu : public CBaseDialog {
public:
    // "dlgGame", DIALOG_GAME. Pauses the game for the dialog's life;
    // fromSlot is the slot of the screen that opened it.
    CDialogGameMenu(const std::string& itemName, int32_t id, Widget* owner, int32_t fromSlot);
    CDialogGameMenu(Widget* owner, int32_t fromSlot) : CDialogGameMenu("dlgGame", DIALOG_GAME, owner, fromSlot) {}

    // "btnMenu" asks for the menu music and fades to the main menu while the
    // dialog fades out; "btnOptions" opens the options on top; "btnRestart"
    // is taken and does nothing; any other button closes the dialog.
    void OnClick(std::string name) override;
    // Releases the pause and closes.
    void OnCommand(std::string name) override;

    int32_t mFromSlot = -1;
};

inline constexpr int32_t kHighScoreRowsMax = 10;

class CDialogHighscore : public CBaseDialog {
public:
    // "dlgScore", DIALOG_SCORE. place is the newest entry's place 1..10, 0
    // for none; it matters only once mFromWinScreen is set.
    CDialogHighscore(const std::string& itemName, int32_t id, int32_t place, Widget* owner = nullptr);
    explicit CDialogHighscore(int32_t place, Widget* owner = nullptr)
        : CDialogHighscore("dlgScore", DIALOG_SCORE, place, owner)
    {
    }
    ~CDialogHighscore() override;

    // The rows again from gHighScores, each a copy of its template moved
    // down by the row step.
    virtual void FillRows();
    // The rows over the item: the highlighted rows at full strength, the
    // others half transparent, both following the dialog's fade.
    void Draw(Graphics* g) override;
    // "btnOk" closes (back to the main menu when opened from the win
    // screen); "btnClear" asks to clear; others do nothing.
    void OnClick(std::string name) override;

    bool mFromWinScreen = false;
    int32_t mPlace = 0;
    // "txtNum", "txtName", "txtScore"; null when missing or not a text.
    sText* mNumTemplate = nullptr;
    sText* mNameTemplate = nullptr;
    sText* mScoreTemplate = nullptr;
    std::string mEmptyName;
    int32_t mRows = kHighScoreRowsMax;  // 0..10
    int32_t mRowStep = 0;
    // One text per row for each template present; empty for a missing one.
    std::vector<std::unique_ptr<sText>> mNumTexts;
    std::vector<std::unique_ptr<sText>> mNameTexts;
    std::vector<std::unique_ptr<sText>> mScoreTexts;
};

// The number of rows a root's "_iNumScores" asks for: 10 when absent or
// empty, else the value within 0..10.
int32_t HighScoreRowCount(const std::string& value);

class CDialogClearScore : public CBaseDialog {
public:
    // "dlgClearScore", DIALOG_CLEAR_SCORE, over the high-score dialog.
    CDialogClearScore(const std::string& itemName, int32_t id, CDialogHighscore* scores);
    explicit CDialogClearScore(CDialogHighscore* scores)
        : CDialogClearScore("dlgClearScore", DIALOG_CLEAR_SCORE, scores)
    {
    }

    // "btnYes" empties the table in memory (the file keeps it until the next
    // new score) and refills the open table; every button then closes.
    void OnCommand(std::string name) override;

    CDialogHighscore* mScores = nullptr;
};

class CDialogBuyLevel : public CBaseDialog {
public:
    // "dlgBuyLevel", DIALOG_BUY_LEVEL, opened by the world-map screen
    // mapScreen, which offers map's operations; price in stars.
    CDialogBuyLevel(const std::string& itemName, int32_t id, Widget* mapScreen, MapPurchase* map, int32_t price);
    CDialogBuyLevel(Widget* mapScreen, MapPurchase* map, int32_t price)
        : CDialogBuyLevel("dlgBuyLevel", DIALOG_BUY_LEVEL, mapScreen, map, price)
    {
    }

    // "btnYes" buys the offered point, "btnNo" drops it; every button then
    // closes.
    void OnCommand(std::string name) override;

    MapPurchase* mMap = nullptr;
};

// "txtBuyLevelMsg0", the price and "txtBuyLevelMsg1", one blank between
// each, at most 255 characters.
std::string BuyLevelText(int32_t price);

} // namespace Zest
