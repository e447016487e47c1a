/*
 * Resolves a remembered object by searching its level's list for the address and then checking id
 * and enabled state. A failed search clears the reference.
 */
#include "actors/ObjectRef.h"

#include "world/objects/Instance.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"

void cObjectRef::Set(cInstance* object)
{
    mObject = object;
    mLevel = object != nullptr ? object->mLevel : nullptr;
    mId = object != nullptr ? object->mId : 0;
}

void cObjectRef::Clear()
{
    Set(nullptr);
}

cInstance* cObjectRef::Get()
{
    if (mObject == nullptr || mLevel == nullptr)
        return nullptr;
    // The level pointer is followed unchecked, so the level must outlive the reference.
    const cPtrArray<cInstance>& objects = mLevel->mObjects;
    for (uint32_t k = 0; k < objects.count; ++k) {
        cInstance* object = objects.items[k];
        if (object != mObject)
            continue;
        // The address may have been given to a newer object: ids only grow
        // within a level.
        if (object->mId == mId && (object->mState & kStateEnabled) != 0)
            return object;
        break;
    }
    // An object that is enabled again later has to be Set anew.
    Clear();
    return nullptr;
}
