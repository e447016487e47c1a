#pragma once
// Images that level objects, animations, story scenes and menus name by file
// name. Each name is loaded once; every later request of it gets the same
// entry. Images are released by generation: while a level loads, every image
// it requests is stamped with that load's number, and after the load the
// images stamped only by earlier loads go. Entries requested with a lock, or
// while the permanent flag is set, are never purged.
//
// There is one cache, gImageCache. The loading thread creates and first fills
// it before the main thread uses it; afterwards only the main thread does.
#include <cstdint>
#include <string>
#include <vector>

namespace Zest {
class Image;
}

constexpr int32_t kImageCacheNameLength = 128;  // names compare on this many characters

struct cImageCacheEntry {
    std::string name;             // as requested, at most 128 characters
    int32_t useCount = 0;         // requests so far
    Zest::Image* image = nullptr; // owned; null when the file did not load
    uint8_t lock = 0;             // non-zero: kept through every purge
    int32_t generation = 0;       // cache generation of the latest request
};

class cImageCache {
public:
    cImageCache();
    ~cImageCache();
    cImageCache(const cImageCache&) = delete;
    cImageCache& operator=(const cImageCache&) = delete;

    // Permanent flag off, everything deleted, room for 1000 images and 10
    // second images, generation 0.
    void Init();
    // Deletes every entry of both lists with its image.
    void Clear();

    // The entry of the named image, loaded on first request (a failed load is
    // remembered: the entry keeps a null image and is not tried again). The
    // entry's lock gains lock and the permanent flag; its use count grows by
    // one and it takes the cache's generation. The caller never deletes the
    // image, and must not keep it across a purge.
    cImageCacheEntry* GetImage(const char* name, uint8_t lock);
    // The same over the second images of level templates, a name space of its
    // own, locked by the permanent flag alone.
    cImageCacheEntry* GetSecondImage(const char* name);

    // Deletes, in both lists, the unlocked entries of generation 0 (requested
    // outside a level load).
    void PurgeUnlocked();
    // Deletes, in both lists, the unlocked entries whose generation is
    // neither 0 nor gLevelLoadCounter (used only by earlier level loads).
    void PurgeOtherGenerations();
    // Deletes the first image-list entry that holds image; nothing when none.
    void RemoveImage(Zest::Image* image);

    // Requests, in order; purges keep the order of what stays.
    std::vector<cImageCacheEntry*> mImages;
    std::vector<cImageCacheEntry*> mSecondImages;
    int32_t mGeneration = 0;  // stamped on every request; 0 except during a level load
    uint8_t mPermanent = 0;   // OR-ed into the lock of every request while set
};

extern cImageCache* gImageCache;
// Level loads so far; the screen that hosts a level raises it before each
// load and makes it the cache's generation for the load.
extern int32_t gLevelLoadCounter;

// Loads an image file through the application's image loader, ready for the
// level's quads: 32-bit texture, one cel row, a palette when it has at most
// 256 colours. Null for a null name, without an application, or when the
// file does not load. The caller owns the image.
Zest::Image* LoadCacheImage(const char* name);

// Back to the start-of-run state: the cache deleted (its images with it, so
// call this while the application still exists) and the load counter 0.
void ResetImageCacheGlobals();
