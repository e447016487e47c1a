#include "actors/ActorTypes.h"

#include "actors/hero/Hero.h"
#include "world/ObjectFactory.h"

void RegisterActorTypes()
{
    RegisterObjectType(cHero::kTypeId, &CreateObjectOf<cHero>);
}
