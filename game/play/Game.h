#pragma once
// The screen on which a level is played (screen slot 15, layout item
// "mnGame"). It is at once a full-window menu (its buttons: the in-game
// menu, skipping the story), the listener of those buttons and the level
// context through which the level's objects report score, lives, bonuses
// and the end of the level.
//
// The level-loading screen (in test mode the resource-loading screen) makes
// it through slot 15's maker, which also makes it the current game
// (gCurrentGame of world/SoundTable.h, the world's pointer to the running
// context). The screen switch deletes it when the player leaves.
//
// Where the parts live: construction, the update, the end of the level and
// the profile in Game.cpp; keys, mouse, buttons and the level's events in
// GameInput.cpp; drawing and the HUD in GameDraw.cpp and TimedBonusHud.cpp.
//
// The profile changes of a level are made once, at the commit that ends it
// (CommitLevelResults). What a play writes into the profile before that (a
// lucky star's bit when it is collected; the earlier stars of a replayed
// bonus level, taken off at the start) is remembered and put back when the
// screen goes without a commit, so leaving through the menu or a game over
// loses nothing that was there before.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/BaseMenu.h"
#include "game/play/LetterText.h"
#include "game/play/TimedBonusHud.h"
#include "game/play/TutorialPlate.h"
#include "game/screens/Profiles.h"
#include "world/level/Context.h"
#include "world/SoundTable.h"  // gCurrentGame: the running game as the world sees it

class cFlyerManager;
class cInstance;

namespace Zest {

class Font;
class Graphics;
class Image;

inline constexpr const char* kGameMenuIniPath = "DATA\\game_menu.ini";
inline constexpr const char* kStoryFileFormat = "DATA\\STORY\\story%d-%d.ini";
inline constexpr int32_t kLetterGroupCount = 3;
// Bits 0 .. 29 of a level entry are its lucky stars.
inline constexpr int32_t kStarBitCount = 30;
// A bonus level's award when it is won outright.
inline constexpr int32_t kBonusLevelStars = 30;

enum EndState : int32_t {
    EndNone = 0,           // the level runs
    EndLostLife = 1,       // restart, or the bonus-complete dialog in a bonus level
    EndGameOver = 2,       // the game-over screen
    EndLevelUp = 3,        // the level-up dialog, or bonus-complete in a bonus level
    EndTimeOut = 4,        // as EndLevelUp
    EndItemsGathered = 5,  // as EndLevelUp
    EndGameWin = 6,        // the final screen
};

// An icon with a text beside it ("life", "scores", "level").
struct HudIconText {
    int32_t iconX = 0;
    int32_t iconY = 0;
    Image* icon = nullptr;
    int32_t textX = 0;
    int32_t textY = 0;
    Font* font = nullptr;
};

// The HUD's places, pictures and fonts, read once from "DATA\game_menu.ini".
// A missing number reads 0; a missing or unknown font or picture is null
// and is not drawn.
struct HudLayout {
    struct Condition {  // the plates of a bonus level
        int32_t textX = 0;  // time or coins, with one condition
        int32_t textY = 0;
        int32_t timeX = 0;  // time, with both conditions
        int32_t timeY = 0;
        int32_t itemX = 0;  // coins, with both conditions
        int32_t itemY = 0;
        Font* font = nullptr;
        int32_t timePlateX = 0;
        int32_t timePlateY = 0;
        int32_t itemPlateX = 0;
        int32_t itemPlateY = 0;
        float plateX = 0;  // the one plate with one condition
        float plateY = 0;
        Image* timePlate = nullptr;
        Image* itemPlate = nullptr;
    } condition;
    struct Star {  // the star counter of ordinary levels
        int32_t plateX = 0;
        int32_t plateY = 0;
        Image* plate = nullptr;
        Font* font = nullptr;
        int32_t textX = 0;  // the text ends here
        int32_t textY = 0;
    } star;
    HudIconText life;
    HudIconText scores;
    struct Hit {  // the health row
        int32_t x = 0;
        int32_t y = 0;
        int32_t space = 0;  // between two pictures
        Image* image = nullptr;
    } hit;
    HudIconText level;
    struct Oxygen {
        int32_t barX = 0;
        int32_t barY = 0;
        Image* bar = nullptr;
        int32_t backX = 0;
        int32_t backY = 0;
        Image* back = nullptr;
    } oxygen;
    BonusHudLayout bonus;
};

// Reads every group of the layout file, in the file's group order.
void ReadHudLayout(HudLayout& layout, const char* iniPath = kGameMenuIniPath);

// The last loading progress reported to the level-loading screen (0..100).
extern int32_t gLoadProgress;
// Passes a new value to slot 14's level-loading screen, when there is one;
// a repeated value is not passed again.
void ReportGameLoadProgress(int32_t percent);

// What the typed cheat words are matched against: the last characters
// typed on the game screen since the last word was recognised. Only the
// last kTypedWordKeep characters are kept; every word is shorter.
class TypedWordBuffer {
public:
    static constexpr size_t kTypedWordKeep = 16;
    static void Append(int32_t character);
    // The buffer ends with word (exact, case-sensitive): empties it, true.
    static bool EndsWith(const char* word);
    static const std::string& Contents();
    static void Clear();  // tests
};

class cGame : public CBaseMenu, public cContext {
public:
    // levelFile is the map to play; the flags as the world map chose the
    // level (all false in test mode). Loads the level, reporting progress.
    cGame(const std::string& itemName, bool isFinalLevel, bool isWorldEnd, const std::string& levelFile,
          bool isBonusLevel);
    // Without a commit, what this play wrote into the profile is put back.
    ~cGame() override;

    // --- the screen (Game.cpp; drawing in GameDraw.cpp) ----------------------
    void Update() override;
    void Draw(Graphics* g) override;

    // --- input (GameInput.cpp) ---------------------------------------------------
    void KeyChar(int32_t character) override;
    void KeyDown(int32_t key) override;
    void KeyUp(int32_t key) override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDrag(int32_t x, int32_t y) override;  // as MouseMove
    void OnMouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void OnMouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    void OnClick(std::string objectName) override;
    // The in-game menu over this screen; slot is this screen's (15).
    void OpenGameMenu(int32_t slot);

    // --- the level context ----------------------------------------------------
    // After a lost life (Game.cpp): health 4 of 5, air 0 of 40000, the hero
    // back at its start, both boots ended; freeze and sleep run on.
    void RestartLevel() override;
    // The rest in GameInput.cpp, DrawWorldText in GameDraw.cpp.
    bool AreBootsActive() const override;
    bool IsFreezeActive() const override;
    bool IsSleepActive() const override;
    void OnExitReached(cInstance* exit) override;
    void OnLostLife() override;
    void OnWin() override;
    void OnGameOver() override;
    void OnTimeOut() override;
    void OnItemsGathered() override;
    void OnSecretFound() override;
    void ShowHint(const char* hint) override;
    bool IsHintShown() const override;
    void OnBonusCollected(cInstance* object) override;
    bool IsLevelEnding() const override;
    void DrawWorldText(const float position[2], const char* text, const float parallax[2]) override;
    int32_t GetFreezeTime() const override;
    int32_t GetSleepTime() const override;
    bool IsStoryActive() const override;

    // --- the end of the level (Game.cpp) ---------------------------------------
    // Award, commit and the statistics dialog of a bonus level.
    void ShowBonusComplete();
    // Commit and the statistics dialog of an ordinary level.
    void ShowLevelUp();
    // Step 12 of the update: what the pending end of the level does now.
    void UpdateEndState(bool allShown, bool allGone);
    // Resets every letter group that shows something.
    void ClearLetterGroups();
    // Disables the coins of the stars an earlier play collected; in a bonus
    // level takes its earlier stars off instead (remembered for the take-back).
    void ApplyRememberedStars();

    // The player whose profile this play changes: the current player, or in
    // test mode without any player a default one held apart (three lives,
    // the default keys) that is never saved.
    cProfile& Profile();
    const cProfile& Profile() const;
    // The entry of the level being played (the profile's world and level at
    // construction), or null when they are out of range: then no stars are
    // applied or recorded.
    LevelEntry* PlayEntry();
    // A lucky star with that index was collected: sets its bit in the play's
    // entry and remembers it, so that leaving without a commit clears it
    // again. An index of 32 or more, or a bit already set, sets and
    // remembers nothing. The bonus handler of GameInput.cpp calls this.
    void SetCollectedStarBit(uint16_t starIndex);

    // --- input and events helpers (GameInput.cpp) --------------------------------
    // The index of the record in runningBonuses, -1 when not running.
    int32_t FindRunningTimedBonus(const TimedBonusHud* record) const;
    // A collected bonus's icon flies from the unit to a HUD point.
    void LaunchBonusFlyer(cInstance* unit, const int32_t hudPoint[2]);

    // --- HUD helpers (GameDraw.cpp) --------------------------------------------
    void DrawConditionPlates(Graphics* g);
    void DrawStarCounter(Graphics* g);
    void DrawTimeText(Graphics* g, const int32_t position[2]);
    void DrawItemText(Graphics* g, const int32_t position[2]);

    // --- state --------------------------------------------------------------------
    sObject* btnMenu = nullptr;  // opens the in-game menu; null when the item lacks it
    sObject* btnSkip = nullptr;  // skips the story
    sObject* sprMenu = nullptr;  // the picture behind the menu button
    int32_t mMousePos[2] = {0, 0};  // screen pixels
    bool mKeyHeld = false;  // a key or mouse button is down
    bool mPressed = false;  // one went down since the last update
    LetterText mLetterGroups[kLetterGroupCount];
    int32_t mEndState = EndNone;
    HudLayout mHud;
    TutorialPlate mTutorial;
    bool mResultsCommitted = false;
    int32_t mOxygenFade = 0;  // 0 .. 20
    bool mIsFinalLevel = false;
    bool mIsWorldEnd = false;
    // The running timed bonuses in the order they started; they point into
    // mTimedBonuses.
    std::vector<TimedBonusHud*> mRunningBonuses;
    TimedBonusHud mTimedBonuses[kTimedBonusCount];
    std::unique_ptr<cFlyerManager> mFlyers;
    bool mMenuButtonsShown = false;  // menu button shown, skip button hidden

    // What this play wrote into the profile before its commit.
    int32_t mPlayWorld = 0;  // the entry played
    int32_t mPlayLevel = 0;
    uint32_t mStarBitsSet = 0;      // bits set by stars collected in this play
    uint32_t mBonusBitsTaken = 0;   // a replayed bonus level's earlier bits
    int32_t mBonusStarsTaken = 0;   // and the stars taken off for them
    cProfile mDefaultProfile;       // test mode without any player
    bool mUsesDefaultProfile = false;
    // The statistics dialog has moved the profile on past this level: it
    // does so once, whichever of its buttons asks first.
    bool mProfileAdvanced = false;
    // Why the level file (or its collision file) could not be loaded; empty
    // when it loaded. Such a level is not played: the screen that made this
    // one tells the player and goes back, and the profile is as it was
    // before the construction.
    std::string mLevelError;
    std::string mLevelFile;  // the level file asked for
};

// The profile's share of a level's end (all on cGame::Profile()).
// Score and lives from the level, the stars of this play; once.
void CommitLevelResults(cGame& game);
// On to the next level, or the next world after the world's last level.
void AdvanceProfileLevel(cGame& game);
// A bonus level's stars: all 30 (20 after a lost life or a time-out) for a
// level score above the coins' total, else that share of them, rounded.
int32_t BonusLevelAward(int32_t endState, int32_t levelScore, int32_t coinScoreTotal);

} // namespace Zest
