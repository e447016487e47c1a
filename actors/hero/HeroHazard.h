#pragma once
// What the hero asks of the hazards that hurt it. The spike zone (type 206)
// lives with the enemies, above the hero's library: it implements this, and
// the hero reads its kind through it when the zone is the source of damage.
#include <cstdint>

class cHeroHazard {
public:
    static constexpr uint16_t kSpikeZoneType = 206;

    // The zone's kind; kind 1 does nothing to a hero whose lava or ice boots
    // run.
    virtual uint8_t HazardKind() const = 0;

protected:
    ~cHeroHazard() = default;
};
