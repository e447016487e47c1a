#include "actors/ActorTypes.h"

#include "actors/Checkpoint.h"
#include "actors/Cloud.h"
#include "actors/Entrance.h"
#include "actors/EntranceFlag.h"
#include "actors/Tutorial.h"
#include "actors/hero/Hero.h"
#include "world/ObjectFactory.h"

void RegisterActorTypes()
{
    RegisterObjectType(cHero::kTypeId, &CreateObjectOf<cHero>);
    RegisterObjectType(cEntrance::kTypeId, &CreateObjectOf<cEntrance>);
    RegisterObjectType(cEntranceFlag::kTypeId, &CreateObjectOf<cEntranceFlag>);
    RegisterObjectType(cCloud::kTypeId, &CreateObjectOf<cCloud>);
    RegisterObjectType(cTutorial::kTypeId, &CreateObjectOf<cTutorial>);
    RegisterObjectType(cCheckpoint::kTypeId, &CreateObjectOf<cCheckpoint>);
}
