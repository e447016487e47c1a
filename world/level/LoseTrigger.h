#pragma once
// A place the hero loses a life in (a pit, deep water). It does nothing of
// its own: its class word marks it as a hazard, and the hero reacts when the
// level's object pass finds them touching.
#include "world/objects/BoundInstance.h"

class cLoseTrigger : public cBoundInstance {
public:
    cLoseTrigger() = default;

    // Bounds; class word kClassHazard.
    void Init() override;
};
