/*
 * Puts gGodMode, the one global handled here, back to 0.
 */
#include "actors/ActorGlobals.h"

#include "actors/hero/Hero.h"

void ResetActorGlobals()
{
    gGodMode = 0;
}
