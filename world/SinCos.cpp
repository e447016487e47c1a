/*
 * Fills and clears the two shared lookup tables; a reader that comes before BuildSinCosTables
 * finds only zeros.
 */
#include "world/SinCos.h"

#include <cmath>

float gCosTable[kSinCosTableSize];
float gSinTable[kSinCosTableSize];

void BuildSinCosTables()
{
    for (int32_t i = 0; i < kSinCosTableSize; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * 3.14159f / 1024.0f;
        // Entry 256 is a quarter turn: sine about 1, cosine about 0.
        gSinTable[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
        gCosTable[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    }
}

void ResetSinCosTables()
{
    for (int32_t i = 0; i < kSinCosTableSize; ++i) {
        gCosTable[i] = 0.0f;
        gSinTable[i] = 0.0f;
    }
}
