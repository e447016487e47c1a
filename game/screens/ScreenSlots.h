#pragma once
// The seventeen screen slots and the one black fade every change of screen
// passes through. A screen exists only while it is shown: switching away
// deletes it, switching to an empty slot makes it anew through the slot's
// maker. Slot 16 is no screen: switching there stops the music and ends
// the run.
#include <cstdint>
#include <functional>

#include "core/widgets/Widget.h"

namespace Zest {

class GameApp;

enum ScreenSlot : int32_t {
    SLOT_LOADING = 0,       // CLoadingMenuGame, "mnLoading"
    SLOT_SPLASH = 1,        // cIntroSplash, "mnSplash"
    SLOT_MAIN_MENU = 2,     // CMainMenu, "mnMainMenu"
    SLOT_INTRO_STORY = 3,   // CSlideMenu "scene"; 4..8 the diamond stories
    SLOT_DIAMOND_RED = 4,
    SLOT_DIAMOND_MAGENTA = 8,
    SLOT_FINAL = 9,         // CFinalMenu, "mnFinal"
    SLOT_GAME_OVER = 10,    // CGameOver, "mnGameOver"
    SLOT_WIN = 11,          // CWinMenu, "mnWin"
    SLOT_SHOP = 12,         // CShopMenu, "mnShop"
    SLOT_MAP = 13,          // CMapMenu, "mnMapMenu"
    SLOT_LOAD_LEVEL = 14,   // CLoadLevel, "mnLoadLevel"
    SLOT_GAME = 15,         // cGame, "mnGame": made by the loading screens, never by a switch
    SLOT_QUIT = 16,         // stops the music and shuts down
};

// Makes the screen of a slot; from is the slot being left (the shop asks
// whether it was opened from the main menu). Slot 15's maker builds the
// game screen from the level-choice globals (game/screens/LevelChoice.h)
// and sets the current game.
using ScreenMaker = std::function<Widget*(GameApp& app, int32_t from)>;

// One table of makers. An entry not filled makes nothing: a switch to it
// logs one line. Tests put stand-in screens here.
void SetScreenMaker(int32_t slot, ScreenMaker maker);
const ScreenMaker& GetScreenMaker(int32_t slot);
// Fills the table with the screens this program has, and gives the game
// screen its statistics dialog (game/play/LevelUpMaker.h).
void RegisterGameScreens();
// Empties the table and removes the statistics dialog's maker (tests).
void ClearScreenMakers();

// Makes the game screen through slot 15's maker and stores it in the slot;
// null (logged) when there is no maker. Not added to the widget manager.
Widget* CreateGameScreen(GameApp& app);

// Deletes the screen of a slot (taken out of the widget manager first);
// nothing when the slot is empty.
void DeleteScreen(GameApp* app, int32_t slot);

// Immediate switch: deletes slot from's screen, makes slot to's when empty,
// sizes it to the window, adds it, and keeps the fade in front.
void SwitchScreen(int32_t from, GameApp* app, int32_t to);
// The switch every screen uses: darken, switch at full black, lighten.
// A second call during a fade takes over from the current alpha.
void FadeToScreen(int32_t from, GameApp* app, int32_t to);
void DeleteAllScreens(GameApp* app);

// The fade's black alpha, 255 at start so the first screen fades in.
extern int32_t gFadeAlpha;

enum FadeState : int32_t {
    FADE_IN = 0,
    FADE_OUT = 1,
    FADE_DONE = 3,
};

class CFade : public Widget {
public:
    CFade(int32_t from, int32_t to);
    ~CFade() override;
    void Update() override;
    void Draw(Graphics* g) override;

    int32_t mState = FADE_IN;
    int32_t mFrom = -1;
    int32_t mTo = -1;
};

// Whether the application's fade has finished (state 3); true without an
// application or fade.
bool GameFadeDone();

} // namespace Zest
