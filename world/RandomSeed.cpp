/*
 * Both generators share one step function, and each draw advances its own generator's state
 * exactly once.
 */
#include "world/RandomSeed.h"

cRandomSeed gRandomSeed;
cRandomSeed gDrawNoise;

namespace {

uint32_t Step(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return state >> 16;
}

} // namespace

int32_t cRandomSeed::Next()
{
    return static_cast<int32_t>(Step(state) & 0x7fffu);
}

int32_t cRandomSeed::NextSigned()
{
    return static_cast<int16_t>(static_cast<uint16_t>(Step(state)));
}

// With n = 10 a draw of 16384 gives 5. An n of 0 gives 0 but still uses up a step.
int32_t cRandomSeed::NextInt(int32_t n)
{
    // 64 bits, so that large n do not overflow the product.
    return static_cast<int32_t>(static_cast<int64_t>(n) * Next() / 32768);
}

void ResetRandomSeedGlobals()
{
    gRandomSeed.state = kRandomSeedStart;
    gDrawNoise.state = kRandomSeedStart;
}
