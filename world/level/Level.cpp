#include "world/level/Level.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "media/images/Graphics.h"
#include "world/CameraGlobals.h"
#include "world/level/Context.h"
#include "world/objects/Dynamic.h"
#include "world/objects/Folder.h"
#include "world/objects/Instance.h"
#include "world/level/Layer.h"
#include "world/level/LevelCoin.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"
#include "world/particles/ParticleSystem.h"

namespace {

constexpr int32_t kParticleEmitters = 250;
constexpr int32_t kParticleCount = 5000;
constexpr uint32_t kSpawnListCapacity = 32;

uint16_t FlagsOf(const cInstance* object)
{
    return object->mProto != nullptr ? object->mProto->mFlags : 0;
}

uint16_t TypeOf(const cInstance* object)
{
    return object->mProto != nullptr ? object->mProto->mType : kPlainObjectType;
}

// Makes the level's particle system, ready to run.
std::unique_ptr<cParticleSystem> NewParticleSystem()
{
    auto particles = std::make_unique<cParticleSystem>();
    particles->Init(kParticleEmitters, kParticleCount);
    return particles;
}

bool Holds(const cPtrArray<cInstance>& list, const cInstance* object)
{
    for (uint32_t k = 0; k < list.count; ++k) {
        if (list.items[k] == object)
            return true;
    }
    return false;
}

template <class T>
void FreeList(cPtrArray<T>& list)
{
    PtrArrayReserve(list, 0, 0);
}

} // namespace

cLevelSettings ParseLevelSettings(const uint8_t bytes[kLevelSettingsSize])
{
    cLevelSettings settings;
    settings.flags = bytes[0];
    settings.allCoins = bytes[1];
    settings.timeLimit = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    settings.dynamicCoinTime = bytes[4];
    settings.dynamicCoinsAtOnce = bytes[5];
    std::memcpy(settings.reserved, bytes + 6, sizeof(settings.reserved));
    return settings;
}

cLevel::cLevel(cContext* context) : mContext(context)
{
    // A level made by the context is updated and drawn before anything is
    // loaded into it, so it has its particle system from the start.
    mParticles = NewParticleSystem();
}

cLevel::~cLevel()
{
    Release();
}

void cLevel::ResetView()
{
    mScreenSize[0] = 800;
    mScreenSize[1] = 600;
    mView[0] = 0;
    mView[1] = 0;
    mView[2] = 800;
    mView[3] = 600;
    mCameraCentre[0] = 400;
    mCameraCentre[1] = 300;
}

void cLevel::Release()
{
    FreeList(mActiveList);
    FreeList(mLightList);
    FreeList(mAlwaysList);
    // Objects spawned but not yet joined are in no other list.
    for (uint32_t k = 0; k < mSpawnList.count; ++k) {
        if (mSpawnList.items[k] != nullptr && !IsPlainObject(mSpawnList.items[k]))
            delete mSpawnList.items[k];
    }
    FreeList(mSpawnList);
    mDoomed.clear();
    mDirtyArrays.clear();
    for (uint32_t k = 0; k < mObjects.count; ++k) {
        if (mObjects.items[k] != nullptr && !IsPlainObject(mObjects.items[k]))
            delete mObjects.items[k];
    }
    FreeList(mObjects);
    for (uint32_t k = 0; k < mLayers.count; ++k)
        delete mLayers.items[k];
    FreeList(mLayers);
    ReleaseObjectGrids(*this);
    FreeList(mObjectGrids);
    mPlainObjects.reset();
    mPlainCount = 0;
    std::vector<cProto>().swap(mTemplates);
    mParticles.reset();
    mCollisionGrid.Release();
}

void cLevel::Reset()
{
    Release();
    ResetView();
    // A level loaded after another starts from the file's own settings, or
    // the defaults when it has none.
    mSettings = cLevelSettings();
    std::memset(mHeaderBlock, 0, sizeof(mHeaderBlock));
    mWidth = 0;
    mHeight = 0;
    PtrArrayReserve(mSpawnList, kSpawnListCapacity, 0);
    gNextObjectId = 0;
    mParticles = NewParticleSystem();
}

bool cLevel::IsPlainObject(const cInstance* object) const
{
    if (mPlainObjects == nullptr || object == nullptr)
        return false;
    const std::less<const cInstance*> before;
    const cInstance* first = mPlainObjects.get();
    return !before(object, first) && before(object, first + mPlainCount);
}

cPtrArray<cInstance>* cLevel::ListOf(const cInstance* object)
{
    if (object->mProto == nullptr)
        return nullptr;
    const uint16_t flags = object->mProto->mFlags;
    if ((flags & kProtoUpdated) != 0)
        return (flags & kProtoAlwaysUpdated) != 0 ? &mAlwaysList : &mActiveList;
    if (object->mProto->mType == kOmniType && (flags & kProtoLightChannel2) != 0)
        return &mLightList;
    return nullptr;
}

void cLevel::AddToLists(cInstance* object)
{
    if (object == nullptr)
        return;
    cPtrArray<cInstance>* list = ListOf(object);
    // A persistent child of a folder joined the lists when the level was
    // built, and its folder brings it in again when it comes into view (it
    // is not tracked, having no grid cells): once is enough. Only folder
    // children can come twice, so only they pay for the look.
    const bool maybeThere = object->mParent != nullptr;
    if (object->mLayer != nullptr && !(maybeThere && Holds(object->mLayer->mMembers, object)))
        object->mLayer->AddMember(object);
    if (list != nullptr && !(maybeThere && Holds(*list, object)))
        PtrArrayPush(*list, object);
}

void cLevel::RemoveFromLists(cInstance* object, bool remove)
{
    if (object == nullptr)
        return;
    // Removals only null their entries while the tick runs: the step that
    // walks a list must not have entries move under it. The gaps are closed
    // after the step.
    const bool walking = mUpdating > 0;
    auto drop = [&](cPtrArray<cInstance>& list) {
        PtrArrayRemove(list, object);
        if (!walking)
            PtrArrayCompact(list);
        else if (std::find(mDirtyArrays.begin(), mDirtyArrays.end(), &list) == mDirtyArrays.end())
            mDirtyArrays.push_back(&list);  // once: one compaction closes all its gaps
    };
    if (cPtrArray<cInstance>* list = ListOf(object))
        drop(*list);
    if (!remove)
        return;

    if ((object->mState & kStateSpawned) != 0)
        drop(mSpawnList);
    if (object->mParent != nullptr) {
        drop(object->mParent->mChildren);
        object->mParent = nullptr;
    }
    if (object->mLayer != nullptr) {
        drop(object->mLayer->mMembers);
        object->mLayer = nullptr;
    }
    // A spawned object is in no object grid, and a persistent one never went
    // into one: once out of the lists nothing of the level holds either, so
    // both go. Other objects of the file stay in their grid cells and in the
    // object list until the level is released.
    if (IsPlainObject(object))
        return;
    if ((object->mState & kStateSpawned) == 0 && (FlagsOf(object) & kProtoPersistent) == 0)
        return;
    if (!walking)
        DeleteObject(object);
    else if (!IsDoomed(object))
        mDoomed.push_back(object);
}

bool cLevel::IsDoomed(const cInstance* object) const
{
    for (const cInstance* doomed : mDoomed) {
        if (doomed == object)
            return true;
    }
    return false;
}

void cLevel::ReleaseChildren(cInstance* object)
{
    if (cFolder* folder = object->AsFolder()) {
        for (uint32_t k = 0; k < folder->mChildren.count; ++k) {
            if (folder->mChildren.items[k] != nullptr && folder->mChildren.items[k]->mParent == folder)
                folder->mChildren.items[k]->mParent = nullptr;
        }
    }
}

void cLevel::DeleteObject(cInstance* object)
{
    ReleaseChildren(object);
    PtrArrayRemove(mObjects, object);
    PtrArrayCompact(mObjects);
    delete object;
}

void cLevel::FlushRemovals(bool deleteToo)
{
    // The arrays named here all outlive the tick's removals: deletions come
    // after this compaction.
    for (cPtrArray<cInstance>* list : mDirtyArrays)
        PtrArrayCompact(*list);
    mDirtyArrays.clear();
    if (!deleteToo)
        return;
    std::vector<cInstance*> doomed;
    doomed.swap(mDoomed);
    // As DeleteObject one by one, with one compaction of the object list
    // for all: a tick that ends many objects does not close the list's gaps
    // again for each.
    for (cInstance* object : doomed) {
        ReleaseChildren(object);
        PtrArrayRemove(mObjects, object);
        delete object;
    }
    if (!doomed.empty())
        PtrArrayCompact(mObjects);
}

void cLevel::UpdateActivity(cInstance* object)
{
    cInstance* top = object;
    while (top->mParent != nullptr)
        top = top->mParent;
    const bool inside = top->IsInActiveArea();
    const bool active = (object->mState & kStateActive) != 0;
    if (inside && !active) {
        // A folder brings its children in with it.
        cInstance* entering = object->mParent != nullptr ? top : object;
        entering->mState = static_cast<uint16_t>(entering->mState | kStateActive);
        entering->Activate();
    } else if (!inside && active) {
        object->Deactivate();
        object->mState = static_cast<uint16_t>(object->mState & ~kStateActive);
    }
    if ((object->mState & kStateActive) != 0) {
        object->Update();
        object->PostUpdate();
    }
}

void cLevel::RemoveIfDone(cInstance* object)
{
    // A persistent object of the file only sleeps while switched off; a
    // spawned one goes whatever its flags.
    if ((FlagsOf(object) & kProtoPersistent) != 0 && (object->mState & kStateSpawned) == 0)
        return;
    object->OnRemove();
    RemoveFromLists(object, (object->mState & kStateSpawned) != 0);
}

void cLevel::PublishCamera() const
{
    gCameraCentre[0] = mCameraCentre[0];
    gCameraCentre[1] = mCameraCentre[1];
    // A draw's offset shifts only its own picture; the level's view has
    // none, and Draw puts its offset after this.
    gDrawOffset[0] = 0.0f;
    gDrawOffset[1] = 0.0f;
    gScreenSize[0] = mScreenSize[0];
    gScreenSize[1] = mScreenSize[1];
    gScreenHalfSize[0] = static_cast<float>(mScreenSize[0]) * 0.5f;
    gScreenHalfSize[1] = static_cast<float>(mScreenSize[1]) * 0.5f;
}

void cLevel::Update()
{
    ++mUpdating;
    constexpr uint16_t kLive = kStateEnabled | kStateActive;

    // 1. Activity and the update slots. Objects that join the list during
    // the pass (a folder bringing its children in) are met in the same pass.
    for (uint32_t k = 0; k < mActiveList.count; ++k) {
        cInstance* object = mActiveList.items[k];
        if (object != nullptr && (object->mState & kStateEnabled) != 0)
            UpdateActivity(object);
    }
    FlushRemovals(false);

    // 2. Moving objects against each other.
    CollideDynamicObjects(this);
    FlushRemovals(false);

    // 3 and 4. Every live object moves, then every one integrates.
    for (uint32_t k = 0; k < mActiveList.count; ++k) {
        cInstance* object = mActiveList.items[k];
        if (object != nullptr && (object->mState & kLive) == kLive)
            object->Move();
    }
    for (uint32_t k = 0; k < mActiveList.count; ++k) {
        cInstance* object = mActiveList.items[k];
        if (object != nullptr && (object->mState & kLive) == kLive)
            object->Integrate();
    }
    FlushRemovals(false);

    // 5. The always-updated list: no activity test, no PostUpdate.
    for (uint32_t k = 0; k < mAlwaysList.count; ++k) {
        cInstance* object = mAlwaysList.items[k];
        if (object == nullptr)
            continue;
        if ((object->mState & kStateEnabled) != 0)
            object->Update();
        else
            RemoveIfDone(object);
    }
    FlushRemovals(false);

    // 6. Switched-off objects of the active list.
    for (uint32_t k = 0; k < mActiveList.count; ++k) {
        cInstance* object = mActiveList.items[k];
        if (object != nullptr && (object->mState & kStateEnabled) == 0)
            RemoveIfDone(object);
    }
    FlushRemovals(false);

    // 7. What was spawned joins, in order; an object spawned by another's
    // Init joins in the same pass.
    for (uint32_t k = 0; k < mSpawnList.count; ++k) {
        cInstance* object = mSpawnList.items[k];
        if (object == nullptr)
            continue;
        mSpawnList.items[k] = nullptr;
        ++mSpawnList.changes;
        object->Init();
        if (IsDoomed(object))
            continue;  // removed itself in its Init
        if ((object->mState & kStateEnabled) != 0) {
            PtrArrayPush(mObjects, object);
            AddToLists(object);
        } else {
            // Never joined: the caller may have given it a folder or a layer,
            // but it is in neither's list.
            object->mParent = nullptr;
            object->mLayer = nullptr;
            mDoomed.push_back(object);
        }
    }
    mSpawnList.count = 0;
    ++mSpawnList.changes;
    FlushRemovals(true);
    --mUpdating;

    // 8. Particles, drawn relative to the view.
    if (mParticles != nullptr) {
        mParticles->mDrawOffset[0] = -mView[0];
        mParticles->mDrawOffset[1] = -mView[1];
        mParticles->Update();
    }
}

void cLevel::Draw(int32_t offsetX, int32_t offsetY)
{
    PublishCamera();
    gDrawOffset[0] = static_cast<float>(offsetX);
    gDrawOffset[1] = static_cast<float>(offsetY);
    for (uint32_t k = 0; k < mLayers.count; ++k) {
        cLayer* layer = mLayers.items[k];
        if (layer == nullptr)
            continue;
        layer->Draw();
        if (std::strcmp(layer->mName, "player") == 0 && mParticles != nullptr && Zest::gLevelGraphics != nullptr)
            mParticles->Draw(*Zest::gLevelGraphics);
    }
}

cInstance* cLevel::SpawnObject(uint16_t typeId)
{
    cDynamic* object = CreateObjectByType(typeId);
    cProto proto(typeId);
    object->Attach(this, &proto);
    object->mState = kStateSpawned;
    PtrArrayPush(mSpawnList, static_cast<cInstance*>(object));
    return object;
}

cInstance* cLevel::FindHero() const
{
    for (uint32_t k = 0; k < mObjects.count; ++k) {
        cInstance* object = mObjects.items[k];
        if (object != nullptr && TypeOf(object) == kHeroType)
            return object;
    }
    return nullptr;
}

float cLevel::LowerBound() const
{
    // The camera's clamp: a view centre at most half = map height / 2 -
    // screen height / 2, or -half when that is negative.
    const int32_t screenHalf = mScreenSize[1] / 2;
    const int32_t half = mHeight / 2 - screenHalf;
    float lowest = static_cast<float>(half >= 0 ? half : -half) + static_cast<float>(screenHalf);
    for (const cCollisionLine& line : mCollisionGrid.mLines) {
        for (const float y : {line.y1, line.y2}) {
            if (std::isfinite(y) && y > lowest)
                lowest = y;
        }
    }
    return lowest;
}

cLayer* cLevel::FindPlayerLayer() const
{
    for (uint32_t k = 0; k < mLayers.count; ++k) {
        cLayer* layer = mLayers.items[k];
        if (layer != nullptr && std::strcmp(layer->mName, "player") == 0)
            return layer;
    }
    return nullptr;
}

void cLevel::EnableObjects()
{
    const bool coinsRespawn = mSettings.dynamicCoinsAtOnce != 0;
    for (uint32_t k = 0; k < mObjects.count; ++k) {
        cInstance* object = mObjects.items[k];
        if (object == nullptr || (coinsRespawn && TypeOf(object) == kStaticCoinType))
            continue;
        object->mState = static_cast<uint16_t>(object->mState | kStateEnabled);
    }
}

void cLevel::CollectCoinsInOrder(cPtrArray<cInstance>& out) const
{
    for (uint32_t k = 0; k < mObjects.count; ++k) {
        cInstance* object = mObjects.items[k];
        if (object == nullptr || TypeOf(object) != kStaticCoinType)
            continue;
        const auto* coin = dynamic_cast<const cLevelCoin*>(object);
        if (coin == nullptr || coin->IsCoinOff())
            continue;
        const uint16_t order = coin->CoinOrder();
        uint32_t place = out.count;
        for (uint32_t i = 0; i < out.count; ++i) {
            const auto* other = dynamic_cast<const cLevelCoin*>(out.items[i]);
            if (other != nullptr && other->CoinOrder() > order) {
                place = i;
                break;
            }
        }
        PtrArrayInsert(out, place, object);
    }
}

float cLevel::RandomSigned(float range)
{
    if (mContext == nullptr)
        return 0.0f;
    const int32_t value = mContext->mRandom.NextSigned();
    return static_cast<float>(value) * range * (1.0f / 32768.0f);
}

void cLevel::DisableCollisionUnder(const cInstance* object)
{
    if (object != nullptr)
        ::DisableCollisionUnder(mCollisionGrid, *object);
}

void cLevel::EnableCollisionInBox(const cCollisionBox& box)
{
    ::EnableCollisionInBox(mCollisionGrid, box);
}

cInstance* cLevel::FindFlaggedObjectAt(const float segment[4]) const
{
    return ::FindFlaggedObjectAt(mActiveList, segment);
}
