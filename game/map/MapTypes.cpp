#include "game/map/MapTypes.h"

#include "game/map/MapPoint.h"
#include "world/ObjectFactory.h"

void RegisterMapTypes()
{
    RegisterObjectType(cMapPoint::kTypeId, &CreateObjectOf<cMapPoint>);
}
