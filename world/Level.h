#pragma once
// The loaded level. Only what the level objects use of it lives here so
// far: the view rectangle that objects test themselves against, the object
// list that layers name their members from, the update lists that a folder
// puts its children in when it comes into view, and the context that hosts
// the level. The level's files, update and drawing join it with the level
// itself; until then the lists own nothing.
#include "world/PtrArray.h"

class cContext;
class cInstance;

class cLevel {
public:
    // Puts an object in the lists it belongs to: its layer's members, and
    // with template flag kProtoUpdated the always-updated list (with
    // kProtoAlwaysUpdated) or the active list; a light of channel 2 that is
    // not updated goes to the light list.
    void AddToLists(cInstance* object);

    float mView[4] = {0, 0, 800, 600};  // left, top, right, bottom (world units)
    cPtrArray<cInstance> mObjects;      // every object, in file order
    cPtrArray<cInstance> mActiveList;   // updated while in the active area
    cPtrArray<cInstance> mLightList;
    cPtrArray<cInstance> mAlwaysList;   // updated every tick
    cContext* mContext = nullptr;       // the screen's context that made the level
};
