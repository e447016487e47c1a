/*
 * Binds the type ids of cMapPoint and cMapHero to the functions that create them.
 */
#include "game/map/MapTypes.h"

#include "game/map/MapHero.h"
#include "game/map/MapPoint.h"
#include "world/objects/ObjectFactory.h"

void RegisterMapTypes()
{
    RegisterObjectType(cMapPoint::kTypeId, &CreateObjectOf<cMapPoint>);
    RegisterObjectType(cMapHero::kTypeId, &CreateObjectOf<cMapHero>);
}
