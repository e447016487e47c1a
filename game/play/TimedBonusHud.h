#pragma once
// A running timed bonus on the HUD (freeze, sleep, lava boots, ice boots):
// its plate, its remaining time and its icon, one record per kind. The game
// screen keeps four of them and lists the running ones in the order they
// started.
#include <cstdint>

#include "world/Animation.h"

struct cBonusInfo;

namespace Zest {
class Font;
class Graphics;
class Image;
} // namespace Zest

// Kinds 14 .. 17 of the bonus table, in record order.
inline constexpr int32_t kTimedBonusCount = 4;
inline constexpr int32_t kTimedBonusFirstKind = 14;
enum TimedBonusIndex : int32_t {
    TimedFreeze = 0,
    TimedSleep = 1,
    TimedLavaBoots = 2,
    TimedIceBoots = 3,
};

// The "bonus" group of "DATA\game_menu.ini": where the running timed
// bonuses go and what each of them shows. Positions of the plate, the text
// and the icon are offsets from a record's place in the list.
struct BonusHudLayout {
    int32_t x = 0;  // the first running bonus
    int32_t y = 0;
    int32_t step = 0;  // down to the next one
    int32_t plateX = 0;
    int32_t plateY = 0;
    Zest::Image* plate = nullptr;  // a layout-file image
    int32_t fontX = 0;  // the remaining time, centred there
    int32_t fontY = 0;
    Zest::Font* font = nullptr;
    int32_t iconX = 0;
    int32_t iconY = 0;
    int32_t iconWidth = 0;  // drawn size
    int32_t iconHeight = 0;
};

struct TimedBonusHud {
    int32_t remaining = 0;  // ms left; counts down by 10 per update
    int32_t total = 0;      // ms it was started with; 0: not started
    int32_t iconX = 0;
    int32_t iconY = 0;
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
    cAnimPlayer icon;  // plays the kind's animation
    int32_t plateX = 0;
    int32_t plateY = 0;
    Zest::Image* plate = nullptr;
    int32_t textX = 0;
    int32_t textY = 0;
    Zest::Font* font = nullptr;
};

// Copies the layout into the record, stops it (remaining and total 0) and
// sets its icon playing the kind's animation, looping.
void InitTimedBonusHud(const cBonusInfo& bonus, TimedBonusHud& record, const BonusHudLayout& layout);
// One update of the icon's animation by the player's flags.
void StepTimedBonusIcon(TimedBonusHud& record);
// Plate, remaining time and icon at the record's place; nothing while it
// has not been started.
void DrawTimedBonusHud(TimedBonusHud& record, const int32_t position[2], Zest::Graphics* g);
