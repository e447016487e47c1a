#include "enemies/EnemyTypes.h"

#include "enemies/Bullet.h"
#include "enemies/Spike.h"
#include "world/ObjectFactory.h"

void RegisterEnemyTypes()
{
    RegisterObjectType(cSpike::kTypeId, &CreateObjectOf<cSpike>);
    RegisterObjectType(cBullet::kTypeId, &CreateObjectOf<cBullet>);
}
