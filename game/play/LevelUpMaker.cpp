/*
 * Holds one program-wide maker function and opens the level-statistics dialog through it.
 */
#include "game/play/LevelUpMaker.h"

#include <cstdio>
#include <utility>

#include "game/dialogs/BaseDialog.h"

namespace Zest {

namespace {

LevelUpMaker& Maker()
{
    // Built on first use, so a maker registered during another source's static initialisation
    // finds it ready.
    static LevelUpMaker maker;
    return maker;
}

} // namespace

void SetLevelUpMaker(LevelUpMaker maker)
{
    Maker() = std::move(maker);
}

CBaseDialog* CreateLevelUp(const std::string& itemName, int32_t id, Widget* owner, const LevelUpValues& values)
{
    CBaseDialog* dialog = Maker() ? Maker()(itemName, id, owner, values) : nullptr;
    if (dialog == nullptr) {
        std::fprintf(stderr, "no level statistics dialog for \"%s\"; nothing shown\n", itemName.c_str());
        return nullptr;
    }
    dialog->Show();
    return dialog;
}

} // namespace Zest
