/*
 * Finds or loads images by name in two separate lists that share one request path and one purge
 * path. A request stamps its entry with the cache's generation and adds to its lock; the purges
 * later read both to decide what goes. Entries own their images, so deletion of either goes
 * through DeleteEntry.
 */
#include "world/ImageCache.h"

#include <algorithm>
#include <cstring>

#include "core/app/ZestAppBase.h"
#include "media/images/MemoryImage.h"

cImageCache* gImageCache = nullptr;
int32_t gLevelLoadCounter = 0;

namespace {

constexpr size_t kInitialImages = 1000;
constexpr size_t kInitialSecondImages = 10;

std::string CacheName(const char* name)
{
    if (name == nullptr)
        return std::string();
    return std::string(name, strnlen(name, kImageCacheNameLength));
}

void DeleteEntry(cImageCacheEntry* entry)
{
    delete entry->image;
    delete entry;
}

cImageCacheEntry* Request(std::vector<cImageCacheEntry*>& list, const char* name, uint8_t lock, uint8_t permanent,
                          int32_t generation)
{
    const std::string key = CacheName(name);
    cImageCacheEntry* entry = nullptr;
    for (cImageCacheEntry* candidate : list) {
        if (candidate->name == key) {
            entry = candidate;
            break;
        }
    }
    if (entry != nullptr) {
        entry->lock = static_cast<uint8_t>(entry->lock | lock | permanent);
    } else {
        // Entries are allocated one by one, so a returned pointer stays valid when the list grows.
        entry = new cImageCacheEntry;
        entry->name = key;
        // A null result is stored too, and later requests for the name find this entry instead of
        // trying the file again.
        entry->image = LoadCacheImage(name);
        entry->lock = static_cast<uint8_t>(lock | permanent);
        list.push_back(entry);
    }
    entry->useCount += 1;
    // The latest request wins: an image from load 2 requested again in load 3 becomes generation 3
    // and survives that load's purge.
    entry->generation = generation;
    return entry;
}

// Deletes the entries the test picks and closes the gaps, order kept.
template <class Doomed>
void Purge(std::vector<cImageCacheEntry*>& list, Doomed doomed)
{
    // A partition keeps every pointer, with the doomed ones gathered at the end; std::remove_if
    // would leave unspecified values there, unfit to delete.
    auto kept = std::stable_partition(list.begin(), list.end(), [&](cImageCacheEntry* e) { return !doomed(e); });
    for (auto it = kept; it != list.end(); ++it)
        DeleteEntry(*it);
    list.erase(kept, list.end());
}

} // namespace

cImageCache::cImageCache()
{
    Init();
}

cImageCache::~cImageCache()
{
    Clear();
}

void cImageCache::Init()
{
    mPermanent = 0;
    Clear();
    mImages.reserve(kInitialImages);
    mSecondImages.reserve(kInitialSecondImages);
    mGeneration = 0;
}

void cImageCache::Clear()
{
    for (cImageCacheEntry* entry : mImages)
        DeleteEntry(entry);
    for (cImageCacheEntry* entry : mSecondImages)
        DeleteEntry(entry);
    mImages.clear();
    mSecondImages.clear();
}

cImageCacheEntry* cImageCache::GetImage(const char* name, uint8_t lock)
{
    return Request(mImages, name, lock, mPermanent, mGeneration);
}

cImageCacheEntry* cImageCache::GetSecondImage(const char* name)
{
    return Request(mSecondImages, name, 0, mPermanent, mGeneration);
}

void cImageCache::PurgeUnlocked()
{
    auto doomed = [](cImageCacheEntry* e) { return e->lock == 0 && e->generation == 0; };
    Purge(mImages, doomed);
    Purge(mSecondImages, doomed);
}

void cImageCache::PurgeOtherGenerations()
{
    const int32_t current = gLevelLoadCounter;
    auto doomed = [current](cImageCacheEntry* e) {
        // With the counter at 3, an unlocked entry of generation 2 goes, while 3 and 0 stay.
        return e->lock == 0 && e->generation != 0 && e->generation != current;
    };
    Purge(mImages, doomed);
    Purge(mSecondImages, doomed);
}

void cImageCache::RemoveImage(Zest::Image* image)
{
    // Failed loads also hold null, so a null argument would otherwise match one of them.
    if (image == nullptr)
        return;
    auto it = std::find_if(mImages.begin(), mImages.end(), [image](cImageCacheEntry* e) { return e->image == image; });
    if (it == mImages.end())
        return;
    // The lock is not consulted here, so even a permanent entry goes.
    DeleteEntry(*it);
    mImages.erase(it);
}

Zest::Image* LoadCacheImage(const char* name)
{
    if (name == nullptr || Zest::gAppBase == nullptr)
        return nullptr;
    Zest::MemoryImage* image = Zest::gAppBase->LoadImageFile(name, true);
    if (image == nullptr)
        return nullptr;
    image->mD3DFlags |= 8;  // a8r8g8b8 texture
    image->mNumRows = 1;
    image->Palletize();
    return image;
}

void ResetImageCacheGlobals()
{
    delete gImageCache;
    gImageCache = nullptr;
    gLevelLoadCounter = 0;
}
