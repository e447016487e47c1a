/*
 * Groups objects under one parent and passes moves, activation, damage and debug drawing on to
 * them. AddChild keeps mChildren in the order the sort mode asks for and sets the child's mParent,
 * the link its own loop check climbs. Calls reach nested folders through the same virtual methods,
 * so most actions run down the whole tree. The destructor deletes the children only while
 * mOwnsChildren is set.
 */
#include "world/objects/Folder.h"

#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"

namespace {

// Layers, lights and folders have type ids below this one.
constexpr uint16_t kFirstObjectType = 200;

uint16_t TypeOf(const cInstance* object)
{
    // An object without a template counts as a plain object.
    return object->mProto != nullptr ? object->mProto->mType : kPlainObjectType;
}

// The key a child is sorted by under a mode: the centre's x or y, or the
// sort key, which is compared as the integer it is.
struct SortKey {
    float centre = 0;
    int32_t key = 0;
};

SortKey KeyOf(cInstance* child, uint8_t mode)
{
    SortKey out;
    // Only the field that belongs to the mode is filled, and Greater reads the same one. Integer
    // keys stay out of float, which could not tell 16777217 from 16777216.
    if (mode == kSortKey) {
        out.key = child->GetSortKey();
    } else {
        float centre[2];
        child->GetCentre(centre);
        out.centre = mode == kSortCentreX ? centre[0] : centre[1];
    }
    return out;
}

bool Greater(const SortKey& a, const SortKey& b, uint8_t mode)
{
    return mode == kSortKey ? a.key > b.key : a.centre > b.centre;
}

} // namespace

cFolder::cFolder()
{
    mOwnProto.mFlags = static_cast<uint16_t>(mOwnProto.mFlags & ~kProtoPersistent);
}

cFolder::~cFolder()
{
    if (mOwnsChildren != 0) {
        for (uint32_t k = 0; k < mChildren.count; ++k)
            delete mChildren.items[k];
    }
}

bool cFolder::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case 47: TransferByte(reading, text, stream, &mExtraByte); return true;
    case 48: TransferByte(reading, text, stream, &mSortMode); return true;
    default: return cDynamic::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cFolder::Init()
{
    UpdateBounds();
    // Attach copies a given template over the embedded one, flags included, so the flag is set on
    // that copy here; the level's shared template is not changed.
    mOwnProto.mFlags = static_cast<uint16_t>(mOwnProto.mFlags | kProtoPersistent);
}

cFolder* cFolder::AsFolder()
{
    return this;
}

cLayer* cFolder::GetLayer()
{
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        cInstance* child = mChildren.items[k];
        if (child == nullptr)
            continue;
        // A nested folder searches its own children in turn, so the first layer in depth-first
        // order is the answer.
        if (cLayer* layer = child->GetLayer())
            return layer;
    }
    return nullptr;
}

bool cFolder::IsVisible()
{
    return mChildren.count > 0;
}

void cFolder::DebugDrawBounds(uint32_t colour)
{
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        if (mChildren.items[k] != nullptr)
            mChildren.items[k]->DebugDrawBounds(colour);
    }
}

void cFolder::DebugDrawCorners()
{
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        if (mChildren.items[k] != nullptr)
            mChildren.items[k]->DebugDrawCorners();
    }
}

void cFolder::SetPosition(const float point[2])
{
    // The shift is taken before the position is overwritten. Moving the folder from 10 to 25 moves
    // a child at 40 to 55, and a child folder passes the same shift on.
    const float dx = point[0] - mPosition[0];
    const float dy = point[1] - mPosition[1];
    mPosition[0] = point[0];
    mPosition[1] = point[1];
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        cInstance* child = mChildren.items[k];
        if (child == nullptr)
            continue;
        float at[2];
        child->GetPosition(at);
        at[0] += dx;
        at[1] += dy;
        child->SetPosition(at);
    }
}

bool cFolder::IsInActiveArea()
{
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        cInstance* child = mChildren.items[k];
        if (child != nullptr && child->IsInActiveArea())
            return true;
    }
    return false;
}

void cFolder::Activate()
{
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        cInstance* child = mChildren.items[k];
        if (child == nullptr || (child->mState & kStateEnabled) == 0)
            continue;
        // These children skip the lists and are activated on every call, even when already active,
        // so a nested folder hands each activation on to its own children.
        if (TypeOf(child) < kFirstObjectType) {
            child->mState = static_cast<uint16_t>(child->mState | kStateActive);
            child->Activate();
            continue;
        }
        // The tracked bit guards against a second entry in the lists for an object that has
        // already joined them.
        if ((child->mState & kStateTracked) == 0) {
            if (mLevel != nullptr)
                mLevel->AddToLists(child);
            child->mState = static_cast<uint16_t>(child->mState | kStateTracked);
        }
        // Activate runs only on the change to active; repeated calls leave an active object alone.
        if ((child->mState & kStateActive) == 0) {
            child->mState = static_cast<uint16_t>(child->mState | kStateActive);
            child->Activate();
        }
    }
}

bool cFolder::OnDamage(float amount, cInstance* source, float* push, bool)
{
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        // The children's answers are dropped: the folder reports true whatever they return, even
        // when it is empty.
        if (mChildren.items[k] != nullptr)
            mChildren.items[k]->OnDamage(amount, source, push, false);
    }
    return true;
}

bool cFolder::AddChild(cInstance* child)
{
    if (child == nullptr)
        return false;
    // Parents are folders, so a loop could only come back through this
    // folder or one of the folders above it.
    for (const cInstance* up = this; up != nullptr; up = up->mParent) {
        if (up == child)
            return false;
    }
    // Without a sort mode the child goes to the end.
    uint32_t place = mChildren.count;
    if (mSortMode >= kSortCentreX && mSortMode <= kSortKey) {
        const SortKey key = KeyOf(child, mSortMode);
        for (uint32_t k = 0; k < mChildren.count; ++k) {
            cInstance* other = mChildren.items[k];
            // The child goes before the first one with a greater key, so equal keys keep the order
            // in which they were added: 20 added to 10, 20, 30 lands at place 2. Null entries are
            // passed over.
            if (other != nullptr && Greater(KeyOf(other, mSortMode), key, mSortMode)) {
                place = k;
                break;
            }
        }
    }
    if (!PtrArrayInsert(mChildren, place, child))
        return false;
    // The parent is set only after the insertion has succeeded, so a failed one leaves the child's
    // link as it was.
    child->mParent = this;
    return true;
}

uint32_t cFolder::IndexOf(const cInstance* child) const
{
    for (uint32_t k = 0; k < mChildren.count; ++k) {
        if (mChildren.items[k] == child)
            return k;
    }
    // The count stands for not found, so callers must compare the result with it before using it
    // as an index.
    return mChildren.count;
}
