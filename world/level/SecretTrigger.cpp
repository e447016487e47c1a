/*
 * Reports a secret once, when the hero's box first overlaps the trigger's, and switches off the
 * other triggers of the folder with it. Init arms the object, Update tests the overlap on each
 * call while mArmed is set, and Disarm is applied to the siblings through the parent's child list.
 */
#include "world/level/SecretTrigger.h"

#include "world/level/Context.h"
#include "world/objects/Folder.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFactory.h"

namespace {

void Disarm(cInstance* object)
{
    object->mClassWord = 0;
    // The caller picks siblings by their template's type number, not by C++ class, hence the
    // checked cast before mArmed is touched.
    if (auto* trigger = dynamic_cast<cSecretTrigger*>(object))
        trigger->mArmed = 0;
}

} // namespace

void cSecretTrigger::Init()
{
    UpdateBounds();
    mArmed = 1;
    mClassWord = 0;
}

void cSecretTrigger::Update()
{
    if (mArmed == 0 || mLevel == nullptr || mLevel->mContext == nullptr)
        return;
    cContext* context = mLevel->mContext;
    cLevelHero* hero = context->mHero;
    cInstance* heroObject = hero != nullptr ? hero->HeroObject() : nullptr;
    if (heroObject == nullptr)
        return;

    // The first two values are an offset from the hero's position, the last two a size: x 100 with
    // offset -10 and width 20 spans 90 to 110.
    int16_t box[4];
    hero->GetHeroBox(box);
    const float heroMin[2] = {heroObject->mPosition[0] + box[0], heroObject->mPosition[1] + box[1]};
    const float heroMax[2] = {heroMin[0] + box[2], heroMin[1] + box[3]};
    float min[2];
    float max[2];
    GetWorldBox(min, max);
    if (!BoxesOverlapAsView(min, max, heroMin, heroMax))
        return;

    mArmed = 0;
    context->OnSecretFound();
    if (mParent == nullptr)
        return;
    // The list includes this trigger too, so its own class word is cleared along with the others.
    const cPtrArray<cInstance>& siblings = mParent->mChildren;
    for (uint32_t k = 0; k < siblings.count; ++k) {
        cInstance* sibling = siblings.items[k];
        if (sibling != nullptr && sibling->mProto != nullptr && sibling->mProto->mType == kSecretTriggerType)
            Disarm(sibling);
    }
}
