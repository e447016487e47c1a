#pragma once
// The reader and the glow drawing of the 19 collectable kinds (the record
// itself, cBonusInfo, is the world's: the level context holds one per kind).
// RegisterActorTypes installs LoadBonusInfo as the context's loader, so
// every level the context creates reads the kinds afresh.
#include <cstdint>

#include "world/level/BonusInfo.h"

class cInstance;
class cLevel;

constexpr const char* kBonusIniPath = "data\\objects\\bonus\\bonus.ini";

// Reads one kind from its section of bonus.ini: score (kept in 16 bits),
// pickup sound (at most 127 characters: a longer name is cut), animation,
// destroy time and the two glow layers. Keys that are missing read as 0 or
// empty; a layer whose "glow<d>" key is missing is left as it was.
void LoadBonusInfo(uint8_t kind, const char* section, cBonusInfo* out);

// One glow layer (d = 0 or 1) of a section. False, the layer unchanged,
// when "glow<d>" is missing; true, the layer unchanged, when it is empty;
// otherwise the layer is read and the answer is whether "glow_size<d>" was
// there. Periods are stored in ticks (ms * 100 / 1000), the colour swings
// truncated toward zero.
bool LoadBonusGlow(cBonusGlow* layer, const char* section, int32_t d);

// Draws glow layer d at a world point for the tick clock t in a layer of
// the given parallax: an additive square of the layer's size centred on the
// point, its colour pulsing between the base and base + swing and its angle
// turning once per rotation period; layer 1 runs a quarter pulse and a
// quarter turn apart from layer 0. A period of 0 ticks (key missing, or
// under 10 ms) stands still at the phase of clock 0: no turn, or no pulse.
// Nothing without an image.
void DrawBonusGlow(int32_t d, const cBonusGlow& layer, const float position[2], uint32_t t,
                   const float parallax[2]);

// The level context's description of a kind, or null: kinds outside the
// table, or a level without a context.
const cBonusInfo* FindBonusInfo(const cLevel* level, uint8_t kind);

// A coin read from a level file with a kind outside the table is switched
// off; this says so on standard error, with its place.
void ReportBadBonusKind(const cInstance& coin, uint8_t kind);
