/*
 * Init sets the bounds and overwrites the whole class word, keeping no earlier bits.
 */
#include "world/level/LoseTrigger.h"

#include "world/objects/ObjectFlags.h"

void cLoseTrigger::Init()
{
    UpdateBounds();
    mClassWord = kClassHazard;
}
