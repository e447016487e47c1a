/*
 * Files an object with its layer and in at most one of the update and light lists.
 */
#include "world/Level.h"

#include "world/Instance.h"
#include "world/Layer.h"
#include "world/ObjectFlags.h"

namespace {

constexpr uint16_t kOmniType = 10;

} // namespace

void cLevel::AddToLists(cInstance* object)
{
    if (object == nullptr)
        return;
    // Comes before the template test, so an object without a template still joins its layer.
    if (object->mLayer != nullptr)
        object->mLayer->AddMember(object);
    if (object->mProto == nullptr)
        return;
    const uint16_t flags = object->mProto->mFlags;
    if ((flags & kProtoUpdated) != 0)
        PtrArrayPush((flags & kProtoAlwaysUpdated) != 0 ? mAlwaysList : mActiveList, object);
    else if (object->mProto->mType == kOmniType && (flags & kProtoLightChannel2) != 0)
        PtrArrayPush(mLightList, object);
}
