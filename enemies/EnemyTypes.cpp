#include "enemies/EnemyTypes.h"

#include "world/ObjectFactory.h"

void RegisterEnemyTypes()
{
    // No enemy or hazard class exists yet: every id of this library still
    // makes the world's plain object.
}
