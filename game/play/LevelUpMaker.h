#pragma once
// The one way the game screen opens the level-statistics dialog at the end
// of a level. The dialog's class comes later than the game screen; until it
// registers its maker here (tests put stand-ins here) no dialog opens and
// the request is logged.
#include <cstdint>
#include <functional>
#include <string>

namespace Zest {

class CBaseDialog;
class Widget;

// What the dialog shows.
struct LevelUpValues {
    int32_t starsTotal = 0;     // stars of the level (30 in a bonus level)
    int32_t stars = 0;          // stars collected (the award in a bonus level)
    int32_t enemiesTotal = 0;
    int32_t enemiesKilled = 0;
    int32_t secretsTotal = 0;
    int32_t secretsFound = 0;
    int32_t seconds = 0;        // game time in whole seconds
    bool bonusLevel = false;
};

// Makes the dialog (not yet shown) for the item ("dlgLevelUp" or
// "dlgBonusComplete"), dialog id and owner.
using LevelUpMaker =
    std::function<CBaseDialog*(const std::string& itemName, int32_t id, Widget* owner, const LevelUpValues& values)>;

// An empty maker removes the one set.
void SetLevelUpMaker(LevelUpMaker maker);
// Makes the dialog through the maker and shows it; null, with one line on
// standard error, without a maker or when the maker makes nothing.
CBaseDialog* CreateLevelUp(const std::string& itemName, int32_t id, Widget* owner, const LevelUpValues& values);

} // namespace Zest
