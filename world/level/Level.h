#pragma once
// The loaded level: it owns its templates, its objects (plain ones in one
// block, the rest made by the factory or spawned during play), its layers,
// its collision grid, the object grids of its layers and its particle
// system. The context that hosts it drives it every 10 ms through Update and
// draws it every frame through Draw.
//
// Where the parts live: the level file reader (Load, ReadMap, LinkFolders)
// in LevelFile.cpp; the lists, the tick, spawning, removal and drawing in
// Level.cpp. The object grids and the view that follows the camera
// (BuildObjectGrids, InitCamera, SetCamera, PruneLists) work on the level
// from world/level/ObjectGrid.h, and the collisions between its moving objects
// from world/collision/ObjectCollision.h.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world/objects/ClassIndex.h"
#include "world/collision/CollisionGrid.h"
#include "world/objects/Proto.h"
#include "world/objects/PtrArray.h"

class cContext;
class cInstance;
class cLayer;
class cObjectGrid;
class cParticleSystem;
class cPropertyStream;

// Bits of the level flags (the first settings byte), read by the hero and
// the camera.
enum : uint8_t {
    kLevelWaterBelowZero = 0x01,  // with kLevelWater: water only below y = 0
    kLevelWater = 0x02,
    kLevelLava = 0x04,            // lava below y = -1
    kLevelViewAboveMinus80 = 0x08,  // the view centre never goes below y = -80
};

constexpr int32_t kLevelSettingsSize = 64;
constexpr int32_t kLevelHeaderBlockSize = 128;

// The settings of a version-4 file, 64 bytes right after the version byte.
// A file without them leaves these defaults.
struct cLevelSettings {
    uint8_t flags = kLevelWaterBelowZero;
    uint8_t allCoins = 0;            // every coin must be collected to win
    uint16_t timeLimit = 0;          // seconds; 0 none
    uint8_t dynamicCoinTime = 0;     // seconds a respawned coin lives
    uint8_t dynamicCoinsAtOnce = 0;  // coins respawned together; placed coins then start switched off
    uint8_t reserved[58] = {};
};

// The 64 settings bytes, field by field.
cLevelSettings ParseLevelSettings(const uint8_t bytes[kLevelSettingsSize]);

// Type ids the level looks for.
constexpr uint16_t kOmniType = 10;
constexpr uint16_t kHeroType = 1001;
constexpr uint16_t kStaticCoinType = 1103;

class cLevel {
public:
    // An empty level of the context, with its particle system already made,
    // so that a level that was never loaded can be updated and drawn.
    explicit cLevel(cContext* context = nullptr);
    ~cLevel();
    cLevel(const cLevel&) = delete;
    cLevel& operator=(const cLevel&) = delete;

    // Releases everything the level holds and goes back to the defaults:
    // screen 800 x 600, view (0, 0, 800, 600), camera centre (400, 300), an
    // empty spawn list, gNextObjectId 0 and a fresh particle system of 250
    // emitters and 5000 particles; also the default settings, a zero map
    // size and header block, so that nothing of a previous file lingers.
    void Reset();

    // --- the level file (LevelFile.cpp) ------------------------------------
    // Resets the level and reads a ".map" file into it, then builds the
    // collision grid from the ".cln" file next to it and the object grids.
    // False when the file cannot be read, lacks the magic or is damaged, or
    // when its ".cln" file is there but damaged or unreadable (a missing one
    // is written empty and loads); the level is then empty (no templates,
    // objects or layers; its grids are still built) and mLoadError says why.
    bool Load(std::string_view path);
    // The body of the file from the stream's position: header block, map
    // size, templates, objects and layers, then the folders are linked and
    // every object gets its Init. False, with mLoadError set, at the first
    // thing that does not fit the file; what was read so far stays for the
    // caller to release.
    bool ReadMap(cPropertyStream& stream);

    // --- play (Level.cpp) ---------------------------------------------------
    // One tick of 10 ms: activity and the update slots of the active
    // objects, collisions between objects, Move, Integrate, the always
    // updated list, removals, the objects spawned meanwhile, particles.
    void Update();
    // Puts this level's camera, as it last moved, into the camera globals,
    // with no draw offset: that one belongs to a draw alone.
    // What a tick puts on the screen through them (the hero's pointer
    // steering, a bonus flying to its counter) calls this first: were they
    // set only by drawing, the state a tick reaches would follow how many
    // frames were drawn, and a demo played fast would end elsewhere than
    // one played at speed.
    void PublishCamera() const;
    // Sets the camera globals and draws the layers in file order, the
    // particles right after each layer named "player".
    void Draw(int32_t offsetX, int32_t offsetY);

    // A new object of the type for the caller to place; it joins the level
    // (its Init, then the lists) at the end of the current or next tick, and
    // only when the caller has set its state kStateEnabled by then.
    cInstance* SpawnObject(uint16_t typeId);

    // Puts an object in the lists it belongs to: its layer's members, and
    // with template flag kProtoUpdated the always-updated list (with
    // kProtoAlwaysUpdated) or the active list; a light of channel 2 that is
    // not updated goes to the light list. A folder's child already there is
    // not put there twice.
    void AddToLists(cInstance* object);
    // Takes an object out of the list its flags put it in. With remove set
    // it also leaves its folder and its layer, and a spawned or persistent
    // object leaves the object list and is deleted. During Update the lists
    // are only marked and closed up after the step that walks them, and
    // deletions wait for the end of the tick.
    void RemoveFromLists(cInstance* object, bool remove);

    // The lowest y (downward) of the level: the bottom of the lowest view
    // the camera shows (half the map height below 0, or for a map lower
    // than the screen, the screen's bottom when the camera rests at -half)
    // or the lowest end of a collision line, whichever is lower. Nothing
    // below it can ever land again: a unit whose box top passes it has
    // fallen out of the level. Non-finite line ends are passed over.
    float LowerBound() const;

    cInstance* FindHero() const;         // the first object of type 1001, or null
    cLayer* FindPlayerLayer() const;     // the first layer named exactly "player", or null
    // Switches every object on, except placed coins when the level respawns
    // dynamic coins.
    void EnableObjects();
    // Appends every placed coin (type 1103) to the array in the order of
    // their order numbers, equal numbers in object order. Objects of that
    // type that are no coins, and coins switched off, are passed over.
    void CollectCoinsInOrder(cPtrArray<cInstance>& out) const;
    // A value in [-range, range) from the context's generator; 0 without a
    // context.
    float RandomSigned(float range);

    // Collision lines that belong to objects (breaking and falling
    // platforms), in the level's collision grid: the object's outline lines
    // off, the outline lines in a box on again, and the findable object of
    // the active list that owns a line (x1, y1, x2, y2), or null.
    void DisableCollisionUnder(const cInstance* object);
    void EnableCollisionInBox(const cCollisionBox& box);
    cInstance* FindFlaggedObjectAt(const float segment[4]) const;

    // --- state ---------------------------------------------------------------
    uint8_t mHeaderBlock[kLevelHeaderBlockSize] = {};
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::vector<cProto> mTemplates;            // allocated once per load, never moved
    std::unique_ptr<cInstance[]> mPlainObjects;  // the objects of type-200 templates
    uint32_t mPlainCount = 0;
    cPtrArray<cInstance> mObjects;      // every object in file order, then spawned ones
    cPtrArray<cInstance> mActiveList;   // updated while in the active area
    cPtrArray<cLayer> mLayers;          // in file order
    cPtrArray<cInstance> mSpawnList;    // made during the tick, joining at its end
    cPtrArray<cInstance> mLightList;
    cPtrArray<cInstance> mAlwaysList;   // updated every tick
    int32_t mScreenSize[2] = {800, 600};
    float mView[4] = {0, 0, 800, 600};  // left, top, right, bottom (world units)
    float mCameraCentre[2] = {400, 300};
    cCollisionGrid mCollisionGrid;
    cPtrArray<cObjectGrid> mObjectGrids;  // one per distinct layer parallax; ReleaseObjectGrids frees them
    cContext* mContext = nullptr;         // the screen's context that made the level
    std::unique_ptr<cParticleSystem> mParticles;
    cLevelSettings mSettings;
    std::string mLoadError;  // why the last Load failed; empty after a good one
    cClassIndex mSweepIndex;  // the active list's objects by class, for SweepAgainstGeometry

private:
    void Release();
    void ResetView();
    bool IsPlainObject(const cInstance* object) const;
    // The list that an object's flags put it in, or null.
    cPtrArray<cInstance>* ListOf(const cInstance* object);
    // One object's activity test and update slots (step 1 of the tick).
    void UpdateActivity(cInstance* object);
    // Removal of a switched-off object in steps 5 and 6 of the tick.
    void RemoveIfDone(cInstance* object);
    // Closes the gaps that removals left in the lists, and with deleteToo
    // deletes the objects whose removal waited for the end of the tick.
    void FlushRemovals(bool deleteToo);
    void DeleteObject(cInstance* object);
    // A folder's children no longer name it as their parent.
    void ReleaseChildren(cInstance* object);
    bool IsDoomed(const cInstance* object) const;

    int32_t mUpdating = 0;  // inside Update: removals wait
    std::vector<cPtrArray<cInstance>*> mDirtyArrays;  // lists with nulled entries
    std::vector<cInstance*> mDoomed;  // removed with delete during the tick
};

// Gives every object with a parent index to that folder, in file order. An
// index of 0, beyond the objects, naming a non-folder, or one that would make
// a folder its own ancestor is passed over.
void LinkFolders(cLevel& level);
