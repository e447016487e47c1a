/*
 * Ties the numeric type ids of the hero and the props to functions that create them, so that the
 * object factory can build an object from an id alone. Each entry takes the id and the class from
 * the same name, which keeps the two from drifting apart. The same call hands LoadBonusInfo to the
 * level context, because the coins' descriptions come through the context and not through the
 * factory. Nothing is created here: only function addresses are stored for later.
 */
#include "actors/ActorTypes.h"

#include "actors/BonusKinds.h"
#include "actors/Box.h"
#include "actors/Bubble.h"
#include "actors/Cannon.h"
#include "actors/Checkpoint.h"
#include "actors/Cloud.h"
#include "actors/DynamicCoin.h"
#include "actors/Elevator.h"
#include "actors/Entrance.h"
#include "actors/EntranceFlag.h"
#include "actors/Jumpad.h"
#include "actors/JumpadBack.h"
#include "actors/LaunchStone.h"
#include "actors/RollingItem.h"
#include "actors/RollingStone.h"
#include "actors/Stair.h"
#include "actors/StaticCoin.h"
#include "actors/Tutorial.h"
#include "actors/hero/Hero.h"
#include "world/level/Context.h"
#include "world/objects/ObjectFactory.h"

void RegisterActorTypes()
{
    // CreateObjectOf is instantiated for the class whose kTypeId stands beside it. When copying a
    // line for a new class, change both names, or the id would build an object of the wrong class.
    RegisterObjectType(cHero::kTypeId, &CreateObjectOf<cHero>);
    RegisterObjectType(cStaticCoin::kTypeId, &CreateObjectOf<cStaticCoin>);
    RegisterObjectType(cDynamicCoin::kTypeId, &CreateObjectOf<cDynamicCoin>);
    RegisterObjectType(cBox::kTypeId, &CreateObjectOf<cBox>);
    // Every level the context creates reads the bonus kinds through it.
    SetBonusInfoLoader(&LoadBonusInfo);
    RegisterObjectType(cEntrance::kTypeId, &CreateObjectOf<cEntrance>);
    RegisterObjectType(cEntranceFlag::kTypeId, &CreateObjectOf<cEntranceFlag>);
    RegisterObjectType(cCloud::kTypeId, &CreateObjectOf<cCloud>);
    RegisterObjectType(cTutorial::kTypeId, &CreateObjectOf<cTutorial>);
    RegisterObjectType(cCheckpoint::kTypeId, &CreateObjectOf<cCheckpoint>);
    RegisterObjectType(cJumpad::kTypeId, &CreateObjectOf<cJumpad>);
    RegisterObjectType(cJumpadBack::kTypeId, &CreateObjectOf<cJumpadBack>);
    RegisterObjectType(cCannon::kTypeId, &CreateObjectOf<cCannon>);
    RegisterObjectType(cRollingBarell::kTypeId, &CreateObjectOf<cRollingBarell>);
    RegisterObjectType(cRollingStone::kTypeId, &CreateObjectOf<cRollingStone>);
    RegisterObjectType(cLaunchStone::kTypeId, &CreateObjectOf<cLaunchStone>);
    RegisterObjectType(cElevator::kTypeId, &CreateObjectOf<cElevator>);
    RegisterObjectType(cStair::kTypeId, &CreateObjectOf<cStair>);
    RegisterObjectType(cBubbleSource::kTypeId, &CreateObjectOf<cBubbleSource>);
    RegisterObjectType(cBubble::kTypeId, &CreateObjectOf<cBubble>);
}
