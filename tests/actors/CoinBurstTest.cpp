// Drops and bursts: the kind a dropped coin gets from the context's
// generator, and the fan of coins a burst spawns with speeds from
// gRandomSeed, both generators pinned.
#include <cmath>
#include <vector>

#include "tests/actors/CoinFixture.h"

namespace {

using actortest::CoinTest;
using actortest::CountSound;
using actortest::PlayedSounds;
using actortest::StateForRoll;

TEST_F(CoinTest, DropWeightsFollowLivesAndHealth)
{
    struct Case {
        int32_t lives;
        float health;
        int32_t weights[4];
    };
    const std::vector<Case> cases = {
        {3, 4.0f, {5, 20, 100, 500}},
        {5, 2.0f, {5, 25, 100, 500}},   // (4 - 2) * 50 * 0.25
        {0, 0.0f, {21, 80, 100, 500}},
        {2, 3.5f, {7, 10, 100, 500}},
        {1, 4.5f, {14, 45, 100, 500}},  // full health still weighs 45
        {2, 3.9f, {7, 1, 100, 500}},    // 0.1 * 80 * 0.25 = 2 in reals; truncated from single precision
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives << " lives, health " << c.health);
        int32_t weights[4];
        DropWeights(c.lives, c.health, weights);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(weights[k], c.weights[k]) << k;
    }
}

TEST_F(CoinTest, DropKindAtTheRollBoundaries)
{
    struct Case {
        int32_t lives;
        float health;
        int32_t roll;
        uint8_t kind;
    };
    const std::vector<Case> cases = {
        // Weights 5, 20, 100, 500.
        {3, 4.0f, 0, kBonusLife},
        {3, 4.0f, 4, kBonusLife},
        {3, 4.0f, 5, kBonusArmor},
        {3, 4.0f, 24, kBonusArmor},
        {3, 4.0f, 25, kBonusCoinBig},
        {3, 4.0f, 124, kBonusCoinBig},
        {3, 4.0f, 125, kBonusCoinSmall},
        {3, 4.0f, 999, kBonusCoinSmall},
        // Weights 21, 80, 100, 500: the rolls past 700 fall through.
        {0, 0.0f, 20, kBonusLife},
        {0, 0.0f, 21, kBonusArmor},
        {0, 0.0f, 100, kBonusArmor},
        {0, 0.0f, 101, kBonusCoinBig},
        {0, 0.0f, 200, kBonusCoinBig},
        {0, 0.0f, 201, kBonusCoinSmall},
        {0, 0.0f, 700, kBonusCoinSmall},
        {0, 0.0f, 701, kBonusCoinSmall},
        {0, 0.0f, 999, kBonusCoinSmall},
        // Weights 7, 10.
        {2, 3.5f, 6, kBonusLife},
        {2, 3.5f, 7, kBonusArmor},
        {2, 3.5f, 16, kBonusArmor},
        {2, 3.5f, 17, kBonusCoinBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives << " lives, health " << c.health << ", roll " << c.roll);
        mContext->mLives = c.lives;
        mContext->mHealth = c.health;
        mContext->mRandom.state = StateForRoll(c.roll);
        const uint32_t before = gRandomSeed.state;
        EXPECT_EQ(ChooseDropKind(mLevel), c.kind);
        EXPECT_EQ(gRandomSeed.state, before);  // the context's generator only
    }
}

// The fan over 0 .. pi, the kind and speed of each coin from the pinned
// generators, and what every burst coin is given.
TEST_F(CoinTest, ABurstFansOutWithPinnedSpeedsAndKinds)
{
    mContext->mLives = 1;
    mContext->mHealth = 2.0f;
    mContext->mRandom.state = StateForRoll(0);  // the first coin is a life
    cRandomSeed kinds = mContext->mRandom;
    cRandomSeed speeds = gRandomSeed;
    cInstance* source = AddObject(actortest::ObjectSpec());
    const float point[2] = {120.0f, -30.0f};
    const float base[2] = {1.0f, 3.0f};
    const float range[2] = {2.0f, 5.0f};
    const float pi = 3.14159265f;
    SpawnCoinBurst(5, point, mLevel, base, range, source, mLayer, 0.0f, pi);

    const std::vector<cDynamicCoin*> coins = Spawned();
    ASSERT_EQ(coins.size(), 5u);
    const float step = pi / 5.0f;
    float angle = 0.0f;
    for (size_t k = 0; k < coins.size(); ++k, angle += step) {
        SCOPED_TRACE(k);
        const cDynamicCoin& coin = *coins[k];
        EXPECT_NEAR(angle, static_cast<float>(k) * pi / 5.0f, 1e-5);
        // The kind as ChooseDropKind rolls it with weights 14, 40, 100, 500.
        const int32_t roll = kinds.Next() * 1000 / 32768;
        const uint8_t kind = roll < 14 ? kBonusLife : roll < 54 ? kBonusArmor : roll < 154 ? kBonusCoinBig : kBonusCoinSmall;
        EXPECT_EQ(coin.mKind, kind);
        const int32_t r1 = speeds.Next();
        const int32_t r2 = speeds.Next();
        EXPECT_FLOAT_EQ(coin.mVelocity[0], std::cos(angle) * (1.0f + static_cast<float>(r1) * 2.0f / 32768.0f));
        EXPECT_FLOAT_EQ(coin.mVelocity[1], -std::sin(angle) * (3.0f + static_cast<float>(r2) * 5.0f / 32768.0f));
        EXPECT_EQ(coin.mPosition[0], point[0]);
        EXPECT_EQ(coin.mPosition[1], point[1]);
        EXPECT_EQ(coin.mStartPosition[0], point[0]);
        EXPECT_EQ(coin.mStartPosition[1], point[1]);
        EXPECT_EQ(coin.mLayer, mLayer);
        EXPECT_EQ(coin.mBonus, &mContext->mBonusInfo[kind]);
        EXPECT_TRUE(coin.IsSource(source));
        EXPECT_EQ(coin.mTouchingSource, 1);
        EXPECT_EQ(coin.mCounted, 0);
        // Lives and armour float; the rest fall.
        const bool floats = kind == kBonusLife || kind == kBonusArmor;
        EXPECT_EQ(coin.mGravity[0], 0.0f);
        EXPECT_EQ(coin.mGravity[1], floats ? 0.0f : 0.3f);
    }
    EXPECT_EQ(coins[0]->mKind, kBonusLife);
    EXPECT_EQ(mContext->mRandom.state, kinds.state);
    EXPECT_EQ(gRandomSeed.state, speeds.state);
    // The first coin flies straight right, the third almost straight up.
    EXPECT_GT(coins[0]->mVelocity[0], 0.0f);
    EXPECT_EQ(coins[0]->mVelocity[1], -0.0f);
    EXPECT_LT(coins[4]->mVelocity[0], 0.0f);
}

TEST_F(CoinTest, ABurstOfNoCoinsSpawnsNothing)
{
    const float point[2] = {0.0f, 0.0f};
    const float speed[2] = {1.0f, 1.0f};
    const uint32_t kinds = mContext->mRandom.state;
    const uint32_t speeds = gRandomSeed.state;
    SpawnCoinBurst(0, point, mLevel, speed, speed, nullptr, mLayer, 0.0f, 1.0f);
    EXPECT_TRUE(Spawned().empty());
    EXPECT_EQ(mContext->mRandom.state, kinds);
    EXPECT_EQ(gRandomSeed.state, speeds);
}

// A spawned coin switches itself on when it joins and stays out of view
// for its kind's destroy time (500 ticks without one).
TEST_F(CoinTest, SpawnedCoinsJoinSwitchedOnWithTheirLingerLimit)
{
    struct Case {
        int32_t destroyTime;
        uint16_t linger;
    };
    StartLevel();
    for (const Case& c : {Case{3000, 300}, Case{0, 500}, Case{-20, 500}, Case{65536 + 1000, 100}}) {
        SCOPED_TRACE(c.destroyTime);
        WriteBonusData(c.destroyTime);
        cDynamicCoin* coin = SpawnCoin(kBonusCoinSmall, 100.0f, -100.0f);
        Tick();
        ASSERT_EQ(LevelCoins().size(), 1u);
        EXPECT_EQ(LevelCoins()[0], coin);
        EXPECT_TRUE(Enabled(coin));
        EXPECT_NE(coin->mState & kStateActive, 0);
        EXPECT_EQ(coin->mProto->mFlags & 0xF, 0xF);
        EXPECT_EQ(coin->mLingerLimit, c.linger);
        EXPECT_EQ(coin->mAge, 0u);
        // Gone for good: the next case starts from an empty level.
        coin->mState = static_cast<uint16_t>(coin->mState & ~kStateEnabled);
        Tick();
        EXPECT_TRUE(LevelCoins().empty());
    }
}

} // namespace
