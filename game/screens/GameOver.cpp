/*
 * Turns the two answers of the game-over screen into fades to the next screen; a click on any
 * other object does nothing.
 */
#include "game/screens/GameOver.h"

#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"

namespace Zest {

CGameOver::CGameOver() : CBaseMenu("mnGameOver") {}

CGameOver::~CGameOver() = default;

void CGameOver::OnClick(std::string name)
{
    if (name == "btnYes")
        FadeToScreen(SLOT_GAME_OVER, gGameApp, SLOT_LOAD_LEVEL);
    else if (name == "btnNo")
        FadeToScreen(SLOT_GAME_OVER, gGameApp, SLOT_MAP);
}

} // namespace Zest
