/*
 * Checks the generator against std::mt19937: a draw is the reference's 32-bit output with the top
 * bit cleared, so it is not negative. SeedRandom restarts the sequence, and RandomBelow takes its
 * number from that same sequence.
 */
#include "base/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Zest;

TEST(Random, FirstOutputForSeed5489HasTopBitCleared) {
    SeedRandom(5489);
    EXPECT_EQ(RandomInt(), 1351727964);  // 3499211612 without its top bit
}

TEST(Random, MatchesReferenceGeneratorAcrossSeveralBlocks) {
    for (uint32_t seed : {1u, 4357u, 0xDEADBEEFu}) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        // The Mersenne Twister renews its state after 624 outputs, so 2000 draws cross three
        // renewals.
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(RandomInt(), static_cast<int32_t>(reference() & 0x7FFFFFFFu))
                << "seed " << seed << " draw " << i;
        }
    }
}

TEST(Random, SeedZeroMeans4357) {
    SeedRandom(0);
    std::vector<int32_t> zero;
    // Past 624 draws, so a renewed state is compared too.
    for (int i = 0; i < 700; ++i) zero.push_back(RandomInt());
    SeedRandom(4357);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(RandomInt(), zero[i]) << i;
}

TEST(Random, RandomBelowIsTheNextDrawModN) {
    SeedRandom(77);
    std::vector<int32_t> draws;
    for (int i = 0; i < 50; ++i) draws.push_back(RandomInt());
    SeedRandom(77);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomBelow(7), draws[i] % 7);
    // A zero range still uses up a draw, so later draws stay in step.
    SeedRandom(77);
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(RandomInt(), draws[1]);
}

} // namespace
