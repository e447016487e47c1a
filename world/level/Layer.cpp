#include "world/level/Layer.h"

#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"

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

// The pictures that group a layer's members.
struct Pictures {
    const Zest::Image* image = nullptr;
    const Zest::Image* second = nullptr;

    bool operator==(const Pictures& other) const { return image == other.image && second == other.second; }
};

Pictures PicturesOf(const cInstance* object)
{
    const cProto* proto = object->mProto;
    return proto != nullptr ? Pictures{proto->mImage, proto->mSecondImage} : Pictures{};
}

} // namespace

void cLayer::AddMember(cInstance* object)
{
    // After the members with the same pictures and an id not above its own,
    // or at the end when none has its pictures. Spawned objects join one by
    // one past hundreds of their kind, so the object's side is read once.
    const Pictures pictures = PicturesOf(object);
    const auto id = object->mId;
    cInstance* const* items = mMembers.items;
    const uint32_t count = mMembers.count;
    uint32_t place = 0;
    while (place < count && (items[place] == nullptr || !(PicturesOf(items[place]) == pictures)))
        ++place;
    while (place < count && items[place] != nullptr && PicturesOf(items[place]) == pictures && items[place]->mId <= id)
        ++place;
    PtrArrayInsert(mMembers, place, object);
}
