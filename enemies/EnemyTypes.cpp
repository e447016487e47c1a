/*
 * Pairs the type id of each enemy and hazard class with a function that creates it, so that the
 * object factory can build these objects by number.
 */
#include "enemies/EnemyTypes.h"

#include "enemies/BombBird.h"
#include "enemies/Bullet.h"
#include "enemies/DestroySurface.h"
#include "enemies/FallSurface.h"
#include "enemies/FishWarrior.h"
#include "enemies/Mine.h"
#include "enemies/Press.h"
#include "enemies/Spike.h"
#include "enemies/Trap.h"
#include "enemies/Warrior.h"
#include "world/objects/ObjectFactory.h"

void RegisterEnemyTypes()
{
    RegisterObjectType(cSpike::kTypeId, &CreateObjectOf<cSpike>);
    // The bullet's id is the one cProjectile declares, so code that knows only that interface can
    // spawn a projectile by it and get a cBullet.
    RegisterObjectType(cBullet::kTypeId, &CreateObjectOf<cBullet>);
    RegisterObjectType(cPressUnit::kTypeId, &CreateObjectOf<cPressUnit>);
    RegisterObjectType(cDestroySurface::kTypeId, &CreateObjectOf<cDestroySurface>);
    RegisterObjectType(cFallSurface::kTypeId, &CreateObjectOf<cFallSurface>);
    RegisterObjectType(cTrap::kTypeId, &CreateObjectOf<cTrap>);
    RegisterObjectType(cMine::kTypeId, &CreateObjectOf<cMine>);
    RegisterObjectType(cBombBird::kTypeId, &CreateObjectOf<cBombBird>);
    RegisterObjectType(cWarrior::kTypeId, &CreateObjectOf<cWarrior>);
    RegisterObjectType(cFishWarrior::kTypeId, &CreateObjectOf<cFishWarrior>);
}
