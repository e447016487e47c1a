#include "actors/ActorTypes.h"

#include "actors/Cannon.h"
#include "actors/Jumpad.h"
#include "actors/JumpadBack.h"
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
    RegisterObjectType(cJumpad::kTypeId, &CreateObjectOf<cJumpad>);
    RegisterObjectType(cJumpadBack::kTypeId, &CreateObjectOf<cJumpadBack>);
    RegisterObjectType(cCannon::kTypeId, &CreateObjectOf<cCannon>);
}
