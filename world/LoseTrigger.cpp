/*
 * Refreshes the trigger's bounds and classes it as a hazard.
 */
#include "world/LoseTrigger.h"

#include "world/ObjectFlags.h"

void cLoseTrigger::Init()
{
    UpdateBounds();
    mClassWord = kClassHazard;
}
