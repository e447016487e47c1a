#include "game/screens/LevelChoice.h"

namespace Zest {

std::string gLevelMapName;
std::string gTutorialName;
bool gIsFinalLevel = false;
bool gIsWorldEnd = false;
bool gIsBonusLevel = false;

void ResetLevelChoice()
{
    gLevelMapName.clear();
    gTutorialName.clear();
    gIsFinalLevel = false;
    gIsWorldEnd = false;
    gIsBonusLevel = false;
}

} // namespace Zest
