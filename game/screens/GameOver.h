#pragma once
// The game-over screen (slot 10, item "mnGameOver"): play the lost level
// again, or back to the world map.
#include <string>

#include "game/dialogs/BaseMenu.h"

namespace Zest {

class CGameOver : public CBaseMenu {
public:
    CGameOver();
    ~CGameOver() override;

    // "btnYes" loads the same level again (the level choice is unchanged),
    // "btnNo" goes to the world map.
    void OnClick(std::string name) override;
};

} // namespace Zest
