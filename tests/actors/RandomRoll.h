#pragma once
// Pinning a roll of the game's generator: the state that makes the next
// step give a chosen value, so a test can set it just before the action and
// know which entry the roll picks.
#include <cstdint>

namespace actortest {

// The generator's multiplier inverted modulo 2^32 (Newton's iteration; each
// round doubles the correct low bits).
inline uint32_t InverseMultiplier()
{
    const uint32_t a = 214013u;
    uint32_t x = a;  // right in the low 3 bits for any odd a
    for (int k = 0; k < 5; ++k)
        x *= 2u - a * x;
    return x;
}

// The state whose next step leaves (state >> 16) & 0x7fff equal to r.
inline uint32_t StateBeforeRoll(int32_t r)
{
    const uint32_t after = static_cast<uint32_t>(r) << 16;
    return (after - 2531011u) * InverseMultiplier();
}

} // namespace actortest
