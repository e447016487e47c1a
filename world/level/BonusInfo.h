#pragma once
// The description of one of the 19 collectable kinds (coins, gems, stars,
// lives, armour, the timed bonuses). The level context holds one per kind,
// indexed by kind, and reloads them for every level; coins point at the
// context's description of their kind. The records are read from
// "data\objects\bonus\bonus.ini" by the coins' library, which installs its
// loader for the context (SetBonusInfoLoader, Context.h).
#include <cstdint>

#include "world/Animation.h"
#include "world/objects/PropertyStream.h"

namespace Zest {
class Image;
}

constexpr int32_t kBonusKindCount = 19;

// Kinds whose collection does more than score.
enum : uint8_t {
    kBonusCoinSmall = 0,
    kBonusCoinBig = 1,
    kBonusLife = 12,
    kBonusArmor = 13,
    kBonusFreeze = 14,
    kBonusSleep = 15,
    kBonusLavaBoots = 16,
    kBonusIceBoots = 17,
    kBonusLuckyStar = 18,
};

// One glow layer drawn behind an item.
struct cBonusGlow {
    Zest::Image* image = nullptr;  // owned by the image cache; null: layer off
    int32_t rotationPeriod = 0;    // ticks for one full turn
    int32_t colour[4] = {0, 0, 0, 0};       // red, green, blue, alpha
    int32_t colourDelta[4] = {0, 0, 0, 0};  // swing of each channel
    int32_t colourPeriod = 0;      // ticks for one pulse
    float size = 0;                // side of the drawn square, pixels
};

struct cBonusInfo {
    uint8_t kind = 0;
    int16_t score = 0;  // may be negative
    char sound[kPropertyStringSize] = {};  // empty: a silent pickup
    cAnimation animation;
    int32_t destroyTime = 0;  // ms
    cBonusGlow glow[2];
};

// The section of bonus.ini of each kind, by kind.
extern const char* const kBonusSectionNames[kBonusKindCount];
