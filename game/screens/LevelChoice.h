#pragma once
// The level chosen by the main menu or the world map, on its way through
// the level-loading screen to the game screen.
#include <cstdint>
#include <string>

namespace Zest {

extern std::string gLevelMapName;  // "DATA\MAPS\map%d-%d.map" (1-based) or "test.map"
extern std::string gTutorialName;  // the level's tutorial hint, read by the loading screen
extern bool gIsFinalLevel;
extern bool gIsWorldEnd;
extern bool gIsBonusLevel;
// The screen slot that chose the level (the world map or the main menu),
// where a level that cannot be played goes back to; the world map at start.
extern int32_t gLevelReturnSlot;

void ResetLevelChoice();

} // namespace Zest
