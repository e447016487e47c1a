/*
 * Keeps the level choice in globals that outlive the screens passing it on, and resets them to the
 * values they start with.
 */
#include "game/screens/LevelChoice.h"

#include "game/screens/ScreenSlots.h"

namespace Zest {

std::string gLevelMapName;
std::string gTutorialName;
bool gIsFinalLevel = false;
bool gIsWorldEnd = false;
bool gIsBonusLevel = false;
int32_t gLevelReturnSlot = SLOT_MAP;

void ResetLevelChoice()
{
    gLevelMapName.clear();
    gTutorialName.clear();
    gIsFinalLevel = false;
    gIsWorldEnd = false;
    gIsBonusLevel = false;
    gLevelReturnSlot = SLOT_MAP;
}

} // namespace Zest
