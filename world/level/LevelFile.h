#pragma once
// The ".map" level file. Little-endian, no alignment:
//   "MAP_V3.0" (8 bytes), a version byte, 64 bytes of level settings when
//   the version is above 3, then the body: a 128-byte header block, the map
//   width and height (signed 32-bit), and three counted lists of chunks:
//   templates (16-bit count), objects (two 16-bit counts: others, then
//   plain objects of type-200 templates, mixed in the chunks) and layers
//   (16-bit count). Every chunk starts with a signed 32-bit length counted
//   from its own first byte; a layer chunk is two such parts.
// cLevel::Load and cLevel::ReadMap (world/level/Level.h) read it. Files are outside
// data: a chunk or count that does not fit the file, a template index out of
// range, more plain objects than announced or an object chunk of the layer
// type refuse the whole level.
#include <cstdint>

constexpr char kLevelMagic[8] = {'M', 'A', 'P', '_', 'V', '3', '.', '0'};
constexpr int32_t kLevelMagicSize = 8;
// Versions above this one carry the level settings.
constexpr uint8_t kLevelVersionWithoutSettings = 3;

// The smallest chunks: a template's length and type id; an object's length,
// template index and fixed block; a layer's template part (length, type id)
// and object part (length, two bytes, fixed block, an empty name, a member
// count).
constexpr int32_t kTemplateChunkMin = 6;
constexpr int32_t kObjectChunkMin = 36;
constexpr int32_t kLayerTemplatePartMin = 6;
constexpr int32_t kLayerObjectPartMin = 39;

// The level-loading screen lives above the world; it hands the reader this
// to hear the percentage of the load (10-40 templates, 40-70 objects, 70-90
// Init). Null (the default) reports nothing.
using LevelProgressHandler = void (*)(int32_t percent);
void SetLevelProgressHandler(LevelProgressHandler handler);
// Passes a percentage on to the handler when there is one and it differs
// from the last one passed on.
void ReportLevelProgress(int32_t percent);

// Back to the start-of-run state: no handler, last percentage 0.
void ResetLevelFileGlobals();
