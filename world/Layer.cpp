/*
 * Loads a layer, groups its objects by image and draws them. Read only points the listed objects
 * back at this layer; the member list is filled by AddMember, which cLevel::AddToLists calls for
 * objects whose layer is set. Draw follows the list, so the place AddMember picks decides what is
 * painted over what.
 */
#include "world/Layer.h"

#include "world/Level.h"
#include "world/ObjectFlags.h"

bool cLayer::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case 49: TransferFloatText(reading, text, stream, &mParallax[0]); return true;
    case 50: TransferFloatText(reading, text, stream, &mParallax[1]); return true;
    default: return cDynamic::TransferProperty(id, reading, text, stream, typeCode);
    }
}

bool cLayer::Read(cPropertyStream& stream)
{
    if (!cDynamic::Read(stream))
        return false;
    if (!ReadPropertyString(stream, mName))
        return false;
    uint16_t count = 0;
    if (!stream.ReadUInt16(count))
        return false;
    for (uint16_t k = 0; k < count; ++k) {
        uint16_t index = 0;
        if (!stream.ReadUInt16(index))
            return false;
        // Indices count from 1, so 1 names items[0]. One that names no object is skipped after
        // being read, which keeps the stream in step.
        if (mLevel == nullptr || index == 0 || index > mLevel->mObjects.count)
            continue;
        cInstance* object = mLevel->mObjects.items[index - 1];
        if (object != nullptr)
            object->mLayer = this;
    }
    return true;
}

void cLayer::Draw()
{
    for (uint32_t k = 0; k < mMembers.count; ++k) {
        cInstance* member = mMembers.items[k];
        if (member != nullptr && (member->mState & kStateEnabled) != 0)
            member->Draw();
    }
}

cLayer* cLayer::GetLayer()
{
    return this;
}

namespace {

// Compares image pointers, not contents; a missing template counts as having neither image.
bool SameImages(const cInstance* a, const cInstance* b)
{
    const cProto* pa = a->mProto;
    const cProto* pb = b->mProto;
    const Zest::Image* imageA = pa != nullptr ? pa->mImage : nullptr;
    const Zest::Image* imageB = pb != nullptr ? pb->mImage : nullptr;
    const Zest::Image* secondA = pa != nullptr ? pa->mSecondImage : nullptr;
    const Zest::Image* secondB = pb != nullptr ? pb->mSecondImage : nullptr;
    return imageA == imageB && secondA == secondB;
}

} // namespace

// The first loop stops at the first member with the same images, or at the end; the second passes
// those with ids up to the new one. Ids 3 and 7 sharing images thus take 5 between them.
void cLayer::AddMember(cInstance* object)
{
    uint32_t place = 0;
    while (place < mMembers.count &&
           (mMembers.items[place] == nullptr || !SameImages(mMembers.items[place], object)))
        ++place;
    while (place < mMembers.count && mMembers.items[place] != nullptr &&
           SameImages(mMembers.items[place], object) && mMembers.items[place]->mId <= object->mId)
        ++place;
    PtrArrayInsert(mMembers, place, object);
}
