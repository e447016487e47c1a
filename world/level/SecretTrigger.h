#pragma once
// A hidden place: the first time the hero's box overlaps the trigger's box
// the context hears of one secret found. The triggers of one folder are one
// secret: the first to fire disarms them all.
#include <cstdint>

#include "world/objects/Dynamic.h"

class cSecretTrigger : public cDynamic {
public:
    cSecretTrigger() = default;

    // Bounds; armed; class word 0.
    void Init() override;
    // While armed and the level has a hero whose box overlaps the trigger's
    // (touching is not overlapping): fires once (see the .cpp).
    void Update() override;

    uint8_t mArmed = 0;
};
