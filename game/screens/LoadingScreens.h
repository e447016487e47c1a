#pragma once
// The two screens that stand between the player and a wait.
//
// The resource-loading screen (slot 0, "mnLoading") shows the loading
// thread's progress and, once everything is loaded, a button to continue to
// the main menu, or in test mode straight into "test.map".
//
// The level-loading screen (slot 14, "mnLoadLevel") makes the game screen
// for the chosen level once its fade-in is over. The level loads inside that
// one update, with the frame loop blocked, so the loading progress paints
// and presents this screen itself. It shows the current player's world
// picture and the level's tip on a tutorial plate, then a button to play.
//
// Both ignore Enter and Space (and cannot be clicked) until they offer to
// continue: before that the game's tables or the game screen do not exist.
#include <cstdint>
#include <string>

#include "game/dialogs/BaseMenu.h"
#include "game/play/TutorialPlate.h"
#include "game/screens/ScreenSlots.h"

class sObjectBar;

namespace Zest {

class GameApp;

class CLoadingMenuGame : public CBaseMenu {
public:
    CLoadingMenuGame();
    ~CLoadingMenuGame() override;

    // Takes the loading thread's latest bar value and redraw request from
    // the application first, then offers to continue once loading is done.
    void Update() override;
    void KeyUp(int32_t key) override;
    void OnClick(std::string objectName) override;

    // To the main menu, or in test mode into "test.map". Only once, and only
    // after the screen has offered to continue.
    void Continue();

    sObjectBar* mBar = nullptr;  // "loadingBar"; null when missing
    sObject* mButton = nullptr;  // "btnClickHere"; null when missing
    bool mContinued = false;
};

enum LoadLevelState : int32_t {
    LOADLEVEL_WAITING = 0,  // for the fade-in to end
    LOADLEVEL_LOADING = 1,  // the game screen is being made; the level loads
    LOADLEVEL_LOADED = 2,   // waiting for the player
    LOADLEVEL_REFUSED = 3,  // the level could not be loaded: on the way back
};

class CLoadLevel : public CBaseMenu {
public:
    // returnSlot: where the player goes back to when the level cannot be
    // loaded.
    explicit CLoadLevel(int32_t returnSlot = SLOT_MAP);
    ~CLoadLevel() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void KeyUp(int32_t key) override;
    void OnClick(std::string objectName) override;

    // Loading progress, 0..100, from the level reader and from the game
    // screen's constructor (90 and 100). Only while the level loads: moves
    // the bar, paints this screen onto the display's screen image and
    // presents it at once; 100 offers to continue.
    void SetProgress(int32_t percent);

    // Hands over to the game screen. Only once, and only once it exists.
    void Continue();

    sObjectBar* mBar = nullptr;  // "sprBar"; null when missing
    int32_t mState = LOADLEVEL_WAITING;
    int32_t mReturnSlot = SLOT_MAP;
    TutorialHint mHint;
    TutorialPlate mHintStyle;
    bool mContinued = false;
};

// When the game screen in slot 15 holds a level that could not be loaded:
// the player is told why in a message box, the screen is deleted and the
// fade goes from slot from back to slot back; true. False (nothing done)
// for a playable level or no game screen.
bool RefuseUnplayableLevel(GameApp& app, int32_t from, int32_t back);
// The message's text: the level file and the reason.
std::string LevelErrorText(const std::string& levelFile, const std::string& reason);
inline constexpr const char* kLevelErrorCaption = "Level Error";

// The level reader's progress handler: passes the percentage to the
// level-loading screen of slot 14 when there is one.
void ReportLoadLevelProgress(int32_t percent);

} // namespace Zest
