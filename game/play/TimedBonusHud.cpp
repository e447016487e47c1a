#include "game/play/TimedBonusHud.h"

#include "world/BonusInfo.h"

void InitTimedBonusHud(const cBonusInfo&, TimedBonusHud&, const BonusHudLayout&) {}

void StepTimedBonusIcon(TimedBonusHud&) {}

void DrawTimedBonusHud(TimedBonusHud&, const int32_t[2], Zest::Graphics*) {}
