#pragma once
// One MT19937 generator for the whole program, seeded with 4357 before any
// code runs. Demo recording and playback reseed it so a run can be replayed.
#include <cstdint>

namespace Zest {

void SeedRandom(uint32_t seed);          // 0 means 4357
int32_t RandomInt();                     // 0 ... 2147483647
int32_t RandomBelow(int32_t n);          // RandomInt() mod n; 0 when n is 0

} // namespace Zest
