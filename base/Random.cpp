#include "base/Random.h"

namespace Zest {

namespace {

// The published MT19937 generator.
class MersenneTwister {
public:
    constexpr explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    constexpr void Seed(uint32_t seed) {
        mState[0] = seed;
        for (uint32_t i = 1; i < kSize; ++i) {
            mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
        }
        mIndex = kSize;  // the next draw regenerates the block
    }

    uint32_t Next() {
        if (mIndex >= kSize) Regenerate();
        uint32_t y = mState[mIndex++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr uint32_t kSize = 624;
    static constexpr uint32_t kShift = 397;
    static constexpr uint32_t kUpper = 0x80000000u;
    static constexpr uint32_t kLower = 0x7FFFFFFFu;
    static constexpr uint32_t kMatrix = 0x9908B0DFu;

    void Regenerate() {
        for (uint32_t k = 0; k < kSize; ++k) {
            uint32_t y = (mState[k] & kUpper) | (mState[(k + 1) % kSize] & kLower);
            mState[k] = mState[(k + kShift) % kSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
        }
        mIndex = 0;
    }

    uint32_t mState[kSize] = {};
    uint32_t mIndex = kSize;
};

constexpr uint32_t kStartSeed = 4357;

// Constant-initialised, so it is seeded before any other code can draw.
constinit MersenneTwister gRandom{kStartSeed};

} // namespace

void SeedRandom(uint32_t seed) {
    gRandom.Seed(seed == 0 ? kStartSeed : seed);
}

int32_t RandomInt() {
    return static_cast<int32_t>(gRandom.Next() & 0x7FFFFFFFu);
}

int32_t RandomBelow(int32_t n) {
    // The draw is made even for 0, so the sequence stays the same length.
    int32_t value = RandomInt();
    return n == 0 ? 0 : value % n;
}

} // namespace Zest
