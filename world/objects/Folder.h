#pragma once
// A group of level objects: the level gives every object with a parent
// index to its folder after the whole file is read, and the folder keeps
// its children in the order of its sort mode. A folder comes into the
// active area with its children, moves them with it, and passes damage and
// debug drawing on to them. A folder of way points is a path (WayPoint.h).
#include <cstdint>

#include "world/objects/Dynamic.h"
#include "world/objects/PtrArray.h"

// cFolder::mSortMode
enum : uint8_t {
    kSortAppend = 0,
    kSortCentreX = 1,  // by the centre's x from GetCentre
    kSortCentreY = 2,
    kSortKey = 3,      // by GetSortKey
};

class cFolder : public cDynamic {
public:
    cFolder();
    ~cFolder() override;

    // 47 the extra byte, 48 the sort mode; then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, then the folder's own template becomes persistent.
    void Init() override;
    cFolder* AsFolder() override;
    // The first layer any child answers with, in child order; null when none.
    cLayer* GetLayer() override;
    bool IsVisible() override;  // when it has children
    void DebugDrawBounds(uint32_t colour) override;
    void DebugDrawCorners() override;
    // Moves the folder to the point and every child by the same amount.
    void SetPosition(const float point[2]) override;
    // True when a child is in its active area (asked in child order, up to
    // the first that is).
    bool IsInActiveArea() override;
    // Each enabled child becomes active. Layers, lights and folders (type
    // ids below 200) are activated every time; other children join the
    // level's lists the first time and are activated when not yet active.
    void Activate() override;
    // Every child takes the damage (without passing it on); always true.
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;

    // Inserts the child by the sort mode (ties after the children already
    // there; any mode above 3 appends) and makes the folder its parent.
    // False, nothing changed, for a null child, the folder itself or a
    // folder that holds this one (a loop of folders), or when the array
    // cannot grow.
    bool AddChild(cInstance* child);
    // The child's place among the children, or the child count when it is
    // not one of them.
    uint32_t IndexOf(const cInstance* child) const;

    uint8_t mExtraByte = 0;     // carried, no behaviour
    uint8_t mOwnsChildren = 0;  // the destructor deletes the children
    uint8_t mSortMode = kSortAppend;
    cPtrArray<cInstance> mChildren;
};
