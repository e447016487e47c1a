// What the game screen draws each frame: the level, the HUD, the plates,
// the messages, the story and the flying bonus icons.
#include "game/play/Game.h"

namespace Zest {

void cGame::Draw(Graphics* g)
{
    CBaseMenu::Draw(g);
}

void cGame::DrawWorldText(const float[2], const char*, const float[2]) {}

void cGame::DrawConditionPlates(Graphics*) {}

void cGame::DrawStarCounter(Graphics*) {}

void cGame::DrawTimeText(Graphics*, const int32_t[2]) {}

void cGame::DrawItemText(Graphics*, const int32_t[2]) {}

} // namespace Zest
