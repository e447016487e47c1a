/*
 * A hero without input ignores mouse and controls and gives the camera no hints.
 */
#include "world/level/LevelHero.h"

void cLevelHero::OnMouse(int32_t, const int16_t[2]) {}

void cLevelHero::SetControl(uint8_t, bool, int32_t) {}

void cLevelHero::GetCameraHints(int32_t look[2], int32_t lock[2]) const
{
    look[0] = look[1] = 0;
    lock[0] = lock[1] = 0;
}
