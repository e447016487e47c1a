/*
 * Pairs each bonus kind with its section name by position: entry 12, "life", has to match
 * kBonusLife.
 */
#include "world/level/BonusInfo.h"

const char* const kBonusSectionNames[kBonusKindCount] = {
    "coin_small", "coin_big", "diamond1", "diamond2", "diamond3", "diamond4", "eye",
    "ring",       "crown",    "goblet",   "star1",    "star2",    "life",     "armor",
    "freeze",     "sleep",    "lava_boots", "ice_boots", "lucky_star",
};
