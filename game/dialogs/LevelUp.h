#pragma once
// The statistics at the end of a level ("dlgLevelUp"; "dlgBonusComplete"
// for a bonus level): score, stars, enemies, secrets and time appear one
// line after the other with a sound and a burst of sparks, a bonus level's
// stars are counted one by one, and the buttons lead on: "btnNextLevel"
// (Enter or Space too) to the next screen, "btnReplay" to the same level
// again, "btnMenu" to the in-game menu over the dialog.
//
// The game screen asks for it through its one maker (game/play/
// LevelUpMaker.h), which MakeLevelUp fills.
//
// The profile moves on to the next level at most once per finished level,
// whichever of "btnMenu" and "btnNextLevel" comes first; "btnReplay" after
// such a move puts the player back on the level just played (the highest
// world and level reached stay raised: that level was won).
#include <cstdint>
#include <memory>
#include <string>

#include "game/dialogs/BaseDialog.h"
#include "game/play/LevelUpMaker.h"
#include "game/ui/HeldKeys.h"

class cParticleSystem;
class cProfile;

namespace Zest {

class Image;
class cGame;

// Where the star row of a bonus level lies: star i is centred on
// (kLevelUpStarX + kLevelUpStarStep * i, kLevelUpStarY).
inline constexpr int32_t kLevelUpStarX = 270;
inline constexpr int32_t kLevelUpStarStep = 10;
inline constexpr int32_t kLevelUpStarY = 370;

class CLevelUp : public CBaseDialog {
public:
    // Plays the menu music and fills the five result texts, hidden. The
    // dialog has no owner.
    CLevelUp(const std::string& itemName, int32_t id, int32_t starsTotal, int32_t starsCollected,
             int32_t enemiesTotal, int32_t enemiesKilled, int32_t secretsTotal, int32_t secretsFound,
             int32_t seconds, bool bonusLevel);
    ~CLevelUp() override;

    // The next line (every 210 ms, 60 ms once a key was pressed); after the
    // last one a bonus level counts a star every 60 ms. Closes once the game
    // screen has gone (the in-game menu's way to the main menu).
    void Update() override;
    // The item, a bonus level's star row, the sparks.
    void Draw(Graphics* g) override;
    // Any key hurries the lines on. A key that was already down when the
    // dialog came up (the jump at the exit) is no press here: neither its
    // repeats nor its release count.
    void KeyDown(int32_t key) override;
    // Enter or Space while the dialog's fade is still act as "btnNextLevel";
    // no key-up reaches the objects.
    void KeyUp(int32_t key) override;
    // "btnMenu" opens the in-game menu on top (after moving the profile on);
    // any other button fades the dialog out.
    void OnClick(std::string name) override;
    // After the fade-out: "btnReplay" and "btnNextLevel" close the dialog and
    // leave the game screen; anything else does nothing.
    void OnCommand(std::string name) override;

    // Shows the named object when it exists and is hidden: the sound, and
    // sparks at its centre when it is a sprite or a text.
    void RevealLine(const char* name);
    // The three emitters of one burst of sparks centred on (x, y).
    void StartSparks(float x, float y);

    std::unique_ptr<cParticleSystem> mParticles;
    int32_t mTimer = 0;     // ms since the last step
    bool mHurry = false;    // a key was pressed
    int32_t mStage = 1;     // the next line, 1..5; 6 when all are shown
    bool mBonus = false;
    int32_t mCounted = 0;   // a bonus level's stars counted so far
    int32_t mCollected = 0;
    int32_t mTotal = 0;
    Image* mStarImage = nullptr;  // "stats-star"; one use of it held
    HeldKeys mHeldKeys;           // down when the dialog came up
};

// The lines in the order they appear.
inline constexpr const char* kLevelUpLines[5] = {"txtScoresVal", "txtStarsVal", "txtMonstersVal",
                                                 "txtSecretsVal", "txtTimeVal"};

// The game screen's statistics dialog, for SetLevelUpMaker. The owner the
// game screen passes is not used.
CBaseDialog* MakeLevelUp(const std::string& itemName, int32_t id, Widget* owner, const LevelUpValues& values);

// Moves the profile of the game on to the next level unless this finished
// level already did; true when it moved now.
bool AdvanceFinishedLevel(cGame& game);
// After such a move, the profile's world and level are the finished
// level's again; the highest ones reached stay.
void ReturnToFinishedLevel(cGame& game);

// The screen that follows the statistics for a profile that has moved on:
// a diamond story at the level after a world's diamond, the shop once when
// the score has reached 3000, otherwise the map. Steps shopIntroState.
int32_t NextScreenAfterLevel(cProfile& profile);

} // namespace Zest
