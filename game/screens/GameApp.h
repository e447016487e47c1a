#pragma once
// The game's application: the framework application made into this game.
// Its name, version and window size come from the layout file's settings
// item "Trellis"; start-up loads the players, applies the current player's
// choices, starts the menu music and shows the first screen while a loading
// thread loads the rest of the game's resources and builds its tables. A
// player file start-up could not read is named in one message box; the
// players are written back at the end only when they were read or changed.
#include <atomic>
#include <cstdint>
#include <string>

#include "core/app/ZestAppBase.h"
#include "game/ui/Object.h"

namespace Zest {

class CFade;
class CLoadingMenuGame;
class Widget;

inline constexpr int32_t kScreenSlotCount = 17;

class GameApp : public ZestAppBase {
public:
    // Reads "data\resources.lyt" and probes "test.map" in the folder the
    // process was started from, before Init changes folder. A missing layout
    // file or settings item ends the process with status 1 and one message
    // naming the file.
    GameApp();
    ~GameApp() override;

    void Init() override;
    void LoadingThreadBody() override;
    void OnLoadingDone() override;
    void OnAppActivated() override;
    void OnAppDeactivated() override;

    CFade* mFade = nullptr;                          // owned
    Widget* mScreens[kScreenSlotCount] = {};         // each owned; null when empty
    // Slot 0 while it exists; the loading thread reports progress through it.
    std::atomic<CLoadingMenuGame*> mLoadingScreen{nullptr};
    sObjectVector mSettingsObjects;                  // item "Trellis"; first is its sMain

    // The loading bar as the loading thread last set it (0.5 at its start,
    // then per loaded resource, 1.0 at its end) and its redraw request. The
    // thread never touches the screen itself: the loading screen takes both
    // on the main thread (exchange the request with false, then read the
    // value into its bar).
    std::atomic<float> mLoadingBarValue{0.0f};
    std::atomic<bool> mLoadingBarRedraw{false};
};

// The bar's value after loaded of total counted resources: 0.5 + 0.3 x
// loaded / total in single precision, kept within 0..1; a total of 0 (a
// group without sounds) gives a full bar.
float LoadingBarValue(int32_t loaded, int32_t total);

extern GameApp* gGameApp;
extern GameApp* gWinMainApp;

// The current player's choices are in game/screens/Profiles.h (gFullScreen,
// gCustomCursors); these are the application's own.
extern bool gUse3D;
// 0 loading; 1 the loading thread has finished (OnLoadingDone); 2 the
// loading screen offers to continue. Only rises.
extern std::atomic<uint8_t> gLoadingState;
extern std::string gTestMapName;  // "test.map" in test mode, else empty
extern Image* gCursorImage;
extern int32_t gCursorIndex;
extern uint8_t gGamePaused;
extern uint8_t gGamePausedSaved;

void LoadCursorImage();
void SetCursorImage(int32_t index);

// The screen mode the application is in (true: full screen), which Alt+Enter
// and the fallbacks change without asking the player's choice gFullScreen.
// A demo always plays in a window and stands for the recorded run's mode.
bool ShowsFullScreen(const ZestAppBase& app);

// Back to the start-of-run values of this file's globals (tests).
void ResetGameAppGlobals();

} // namespace Zest
