#include "enemies/EnemyTypes.h"

#include "enemies/Spike.h"
#include "world/ObjectFactory.h"

void RegisterEnemyTypes()
{
    RegisterObjectType(cSpike::kTypeId, &CreateObjectOf<cSpike>);
}
