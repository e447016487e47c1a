#pragma once
// The sine and cosine tables that level objects turn by and particles wobble
// with: 1024 steps to the full turn, indexed by a 10-bit angle.
#include <cstdint>

constexpr int32_t kSinCosTableSize = 1024;

extern float gCosTable[kSinCosTableSize];
extern float gSinTable[kSinCosTableSize];

// Fills both tables; the game runs it once while loading, before anything
// turns. Entry i holds the cosine and sine of i x 2 x 3.14159 / 1024 (the
// angle taken in single precision with that value of pi, which is what the
// table index of a turned object, degrees x 3.1415927 / 180 x 162.9748,
// is made to match).
void BuildSinCosTables();

// Back to the start-of-run state: both tables zero.
void ResetSinCosTables();
