#pragma once
// The win screen (slot 11, item "mnWin") after the ending: rockets rise in
// twos and threes from one point, arc under gravity and burst into sixteen
// coloured spokes with a flash that lightens the screen. Its continue
// button enters the player's score in the high-score table and shows it.
//
// The particles live in the system of the item's particle host "firework"
// and are drawn with it; without that object nothing is launched.
#include <cstdint>
#include <vector>

#include "game/dialogs/BaseMenu.h"
#include "media/Color.h"

class cParticleEmitter;
class cParticleSystem;
class sSprite;

namespace Zest {

inline constexpr int32_t kFireworkColourCount = 6;
extern const Color kFireworkColours[kFireworkColourCount];

// Updates between two launches.
inline constexpr int32_t kWinLaunchPeriod = 150;
// The flash's strength: each burst adds kWinFlashStep up to kWinFlashMax,
// and it falls by one per update.
inline constexpr int32_t kWinFlashStep = 20;
inline constexpr int32_t kWinFlashMax = 50;
// Where every rocket starts.
inline constexpr float kWinLaunchX = 450.0f;
inline constexpr float kWinLaunchY = 350.0f;

struct WinRocket {
    int32_t colour = 0;             // index into kFireworkColours
    int32_t trail = 0;              // 0..2; only trail 0 bursts
    cParticleEmitter* emitter = nullptr;  // the system's
};

class CWinMenu : public CBaseMenu {
public:
    CWinMenu();
    ~CWinMenu() override;

    // Launch on the cadence, the flash's fade, the bursts of falling
    // rockets, then the objects.
    void Update() override;
    // "btnContinue" submits the score and shows the table.
    void OnClick(std::string name) override;

    // n rockets from the launch point, alternating sides, the first
    // leaning left the most; each waits a share of half a second more.
    void Launch(int32_t n);
    // The rocket's three trail emitters about the angle, each with a speed
    // of its own; a trail without a free emitter is left out.
    void StartRocket(float x, float y, int32_t colour, float angle, int32_t delay);
    // Sixteen spokes, a ring flash and a glow at the point; the flash grows.
    void Burst(int32_t colour, float x, float y);

    cParticleSystem* mFireworkSystem = nullptr;
    int32_t mLaunchCountdown = 0;
    int32_t mFlash = 0;
    sSprite* mFlashSprite = nullptr;
    std::vector<WinRocket> mRockets;

private:
    cParticleEmitter* FreeEmitter();
};

} // namespace Zest
