// A dynamic coin's life: the source it ignores, the fade-in and the
// lifetime blink, the bounces that die down, the linger limit out of view,
// floating in water, and the context's respawned coins.
#include <vector>

#include "world/collision/Contact.h"

#include "tests/actors/CoinFixture.h"

namespace {

using actortest::CoinTest;
using actortest::CountSound;
using actortest::PlayedSounds;
using actortest::LevelFrame;

class DynamicCoinTest : public CoinTest {
protected:
    // A coin on the hero's middle, released by the hero.
    cDynamicCoin* CoinFromHero()
    {
        cDynamicCoin* coin = SpawnCoin(kBonusCoinBig, mHero->mPosition[0], mHero->mPosition[1] - 20.0f);
        coin->SetSource(mHero);
        coin->mTouchingSource = 1;
        Tick();  // joins
        return coin;
    }

    // The quads a coin draws now.
    size_t DrawnQuads(cDynamicCoin* coin, uint32_t* alpha = nullptr)
    {
        LevelFrame frame;
        coin->Draw();
        if (alpha != nullptr && !frame.mTarget.mQuads.empty())
            *alpha = frame.mTarget.mQuads[0].vertices[0].mDiffuse >> 24;
        return frame.mTarget.mQuads.size();
    }
};

TEST_F(DynamicCoinTest, TheHeroThatReleasedACoinCollectsItOnlyAfter20Ticks)
{
    StartOnFloor();
    CoinFromHero();
    // The source is forgotten in the update after the age passes 20: the
    // 22nd tick after joining.
    Tick(21);
    EXPECT_EQ(CountEvents("bonus collected"), 0);
    ASSERT_EQ(LevelCoins().size(), 1u);
    Tick();
    EXPECT_EQ(CountEvents("bonus collected"), 1);
    EXPECT_EQ(CountSound("PICK_1"), 1);
}

TEST_F(DynamicCoinTest, OnePassWithoutTouchingTheSourceEndsTheLink)
{
    StartOnFloor();
    cDynamicCoin* coin = CoinFromHero();
    Tick(3);  // overlapping the hero all along
    EXPECT_EQ(CountEvents("bonus collected"), 0);
    EXPECT_EQ(coin->mSource, static_cast<const cInstance*>(mHero));
    const float away[2] = {300.0f, -200.0f};
    const float back[2] = {coin->mPosition[0], coin->mPosition[1]};
    coin->SetPosition(away);
    Tick();  // a collision pass without the hero
    EXPECT_EQ(coin->mSource, static_cast<const cInstance*>(mHero));
    EXPECT_EQ(coin->mTouchingSource, 0);
    coin->SetPosition(back);
    Tick();  // the update forgets the source; the pass collects
    EXPECT_EQ(CountEvents("bonus collected"), 1);
}

TEST_F(DynamicCoinTest, ACoinFadesInAndBlinksThroughTheEndOfItsLifetime)
{
    StartLevel();
    cDynamicCoin* coin = SpawnCoin(kBonusCoinSmall, 0.0f, -100.0f);
    const float still[2] = {0.0f, 0.0f};
    coin->SetupRespawn(25, 1000, still, false);
    Tick();
    struct Case {
        uint32_t age;
        size_t quads;
        uint32_t alpha;
    };
    const std::vector<Case> cases = {
        {0, 1, 0},     {10, 1, 102},  {24, 1, 244},  {25, 1, 255},  {900, 1, 255}, {901, 0, 0},
        {909, 0, 0},   {910, 1, 255}, {919, 1, 255}, {920, 0, 0},   {990, 1, 255}, {1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        coin->mAge = c.age;
        uint32_t alpha = 0;
        EXPECT_EQ(DrawnQuads(coin, &alpha), c.quads);
        EXPECT_EQ(alpha, c.alpha);
    }
    // Gone once the age passes the lifetime.
    coin->mAge = 999;
    Tick();
    EXPECT_EQ(coin->mAge, 1000u);
    EXPECT_TRUE(Enabled(coin));
    Tick();
    EXPECT_TRUE(LevelCoins().empty());
}

TEST_F(DynamicCoinTest, BouncesDieDownUntilTheCoinRests)
{
    SetLines({{-1000, 0, 1000, 0, 0}});
    StartLevel();
    cDynamicCoin* coin = SpawnCoin(kBonusCoinSmall, 0.0f, -100.0f, true);
    coin->mLifetime = 0;
    Tick();
    int bounces = 0;
    float restitution = coin->mRestitution;
    float previousVelocity = coin->mVelocity[1];
    for (int k = 0; k < 600; ++k) {
        Tick();
        // Only ever lower, and each bounce back up slower than the last.
        EXPECT_LE(coin->mRestitution, restitution);
        restitution = coin->mRestitution;
        if (previousVelocity > 0.0f && coin->mVelocity[1] < 0.0f)
            ++bounces;
        previousVelocity = coin->mVelocity[1];
    }
    EXPECT_GT(bounces, 2);
    EXPECT_EQ(coin->mRestitution, 0.0f);
    // At rest on the floor: its box bottom (8 below the position) on y = 0.
    EXPECT_NEAR(coin->mPosition[1], -8.0f, 0.5f);
    EXPECT_NEAR(coin->mVelocity[1], 0.0f, 0.35f);
    const float y = coin->mPosition[1];
    Tick(10);
    EXPECT_NEAR(coin->mPosition[1], y, 0.01f);
}

TEST_F(DynamicCoinTest, EachContactTakesTheResponseAndLowersTheBounce)
{
    StartLevel();
    cDynamicCoin* coin = SpawnCoin(kBonusCoinSmall, 0.0f, -100.0f);
    Tick();
    const cContact contact{};
    const float position[2] = {5.0f, -9.0f};
    const float velocity[2] = {0.5f, -2.0f};
    coin->ApplyContact(contact, position, velocity);
    EXPECT_EQ(coin->mPosition[0], 5.0f);
    EXPECT_EQ(coin->mPosition[1], -9.0f);
    EXPECT_EQ(coin->mVelocity[0], 0.5f);
    EXPECT_EQ(coin->mVelocity[1], -2.0f);
    EXPECT_FLOAT_EQ(coin->mRestitution, 0.92f);
    coin->ApplyContact(contact, position, velocity);
    EXPECT_FLOAT_EQ(coin->mRestitution, 0.92f * 0.92f);
}

TEST_F(DynamicCoinTest, RestitutionBelowATenthBecomesZero)
{
    StartLevel();
    cDynamicCoin* coin = SpawnCoin(kBonusCoinSmall, 0.0f, -100.0f);
    Tick();
    coin->mRestitution = 0.1f;
    Tick();
    EXPECT_EQ(coin->mRestitution, 0.1f);
    coin->mRestitution = 0.099f;
    Tick();
    EXPECT_EQ(coin->mRestitution, 0.0f);
}

TEST_F(DynamicCoinTest, OutOfViewACoinStaysForItsLingerLimit)
{
    StartLevel();
    cDynamicCoin* coin = SpawnCoin(kBonusCoinSmall, 0.0f, -100.0f);
    Tick();
    ASSERT_EQ(coin->mLingerLimit, 300);  // destroy time 3000 ms
    MoveView(3000.0f, 3000.0f);
    Tick(299);
    ASSERT_EQ(LevelCoins().size(), 1u);
    EXPECT_TRUE(Enabled(coin));
    Tick();
    EXPECT_TRUE(LevelCoins().empty());
}

TEST_F(DynamicCoinTest, ACoinPlacedInTheLevelFileGoesAsSoonAsItLeavesTheView)
{
    actortest::ObjectSpec spec;
    spec.type = cDynamicCoin::kTypeId;
    spec.flags = kProtoUpdated;
    spec.position[1] = -100.0f;
    spec.properties.Byte(75, kBonusCoinBig);
    auto* coin = dynamic_cast<cDynamicCoin*>(AddObject(spec));
    ASSERT_NE(coin, nullptr);
    StartLevel();
    EXPECT_EQ(coin->mLingerLimit, 0);
    EXPECT_EQ(coin->mBonus, &mContext->mBonusInfo[kBonusCoinBig]);
    coin->mGravity[1] = 0.0f;
    Tick();
    EXPECT_TRUE(Enabled(coin));
    MoveView(3000.0f, 3000.0f);
    Tick();
    EXPECT_FALSE(Enabled(coin));
}

// Gravity by the level's water: a coin floats below the water line of a
// level with a surface, and everywhere in one without.
TEST_F(DynamicCoinTest, CoinsFloatInWater)
{
    struct Case {
        const char* name;
        uint8_t flags;
        float y;
        bool falls;
    };
    const std::vector<Case> cases = {
        {"dry", 0, 100.0f, true},
        {"surface, below", kLevelWater | kLevelWaterBelowZero, 100.0f, false},
        {"surface, above", kLevelWater | kLevelWaterBelowZero, -100.0f, true},
        {"surface, on the line", kLevelWater | kLevelWaterBelowZero, 0.0f, true},
        {"no surface, above", kLevelWater, -100.0f, false},
    };
    StartLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLevel->mSettings.flags = c.flags;
        cDynamicCoin* coin = SpawnCoin(kBonusCoinSmall, 0.0f, c.y, true);
        Tick();  // joins
        coin->mVelocity[0] = 1.0f;
        coin->mVelocity[1] = 0.0f;
        const float y = coin->mPosition[1];
        coin->Update();
        EXPECT_FLOAT_EQ(coin->mVelocity[0], 0.98f);
        EXPECT_FLOAT_EQ(coin->mVelocity[1], c.falls ? 0.3f : 0.0f);
        EXPECT_EQ(coin->mPosition[1], y);
        coin->mState = static_cast<uint16_t>(coin->mState & ~kStateEnabled);
        Tick();
    }
}

// --- the context's respawn ---------------------------------------------------------------

class RespawnTest : public DynamicCoinTest {
protected:
    // Three placed coins numbered 5, 1 and 3; the level respawns two at a
    // time for 3 seconds each.
    void BuildRespawnLevel()
    {
        mPlaced[0] = AddStaticCoin(kBonusDiamond1, 100.0f, -100.0f, 5);
        mPlaced[1] = AddStaticCoin(kBonusRing, 200.0f, -100.0f, 1);
        mPlaced[2] = AddStaticCoin(kBonusStar1, 300.0f, -100.0f, 3);
        mLevel->mSettings.dynamicCoinsAtOnce = 2;
        mLevel->mSettings.dynamicCoinTime = 3;
        StartOnFloor();
        mLevel->CollectCoinsInOrder(mContext->mCoinOrder);
        mContext->mCoinsTotal = 3;
    }

    static constexpr uint8_t kBonusDiamond1 = 2;
    static constexpr uint8_t kBonusRing = 7;
    static constexpr uint8_t kBonusStar1 = 10;
    cStaticCoin* mPlaced[3] = {};
};

TEST_F(RespawnTest, RespawnedCoinsFadeInAtThePlacesInOrderAndStayActive)
{
    BuildRespawnLevel();
    EXPECT_TRUE(LevelCoins().empty());
    Tick();
    const std::vector<cDynamicCoin*> coins = LevelCoins();
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(mContext->mDynamicCoinsAlive, 2);
    const uint8_t kinds[2] = {kBonusRing, kBonusStar1};
    const float xs[2] = {200.0f, 300.0f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(coins[k]->mKind, kinds[k]);
        EXPECT_EQ(coins[k]->mPosition[0], xs[k]);
        EXPECT_EQ(coins[k]->mFadeIn, 25u);
        EXPECT_EQ(coins[k]->mLifetime, 300u);
        EXPECT_EQ(coins[k]->mGravity[1], 0.0f);
        EXPECT_TRUE(coins[k]->CountsAsCoin());
    }
    // Fading in from transparent.
    uint32_t alpha = 99;
    EXPECT_EQ(DrawnQuads(coins[0], &alpha), 1u);
    EXPECT_EQ(alpha, 0u);
    // Far out of view for longer than any linger limit: still there.
    MoveView(3000.0f, 3000.0f);
    Tick(150);
    EXPECT_EQ(LevelCoins().size(), 2u);
    EXPECT_EQ(mContext->mDynamicCoinsAlive, 2);
}

TEST_F(RespawnTest, OnlyCountedCoinsLowerTheLiveCount)
{
    BuildRespawnLevel();
    Tick();
    ASSERT_EQ(mContext->mDynamicCoinsAlive, 2);
    // A burst coin collected by the hero and one that runs out.
    SpawnCoin(kBonusCoinSmall, mHero->mPosition[0], mHero->mPosition[1] - 20.0f);
    cDynamicCoin* expiring = SpawnCoin(kBonusCoinSmall, -300.0f, -100.0f);
    expiring->mLifetime = 5;
    Tick(10);
    EXPECT_EQ(CountEvents("bonus collected"), 1);
    EXPECT_EQ(mContext->mCoinsCollected, 0);  // not a counted coin
    EXPECT_EQ(LevelCoins().size(), 2u);
    EXPECT_EQ(mContext->mDynamicCoinsAlive, 2);

    // A respawned coin collected: the count drops, and both places are
    // taken again only when the other is gone too.
    cDynamicCoin* first = LevelCoins()[0];
    const float onHero[2] = {mHero->mPosition[0], mHero->mPosition[1] - 20.0f};
    first->SetPosition(onHero);
    Tick();
    EXPECT_EQ(mContext->mDynamicCoinsAlive, 1);
    EXPECT_EQ(mContext->mCoinsCollected, 1);
    ASSERT_EQ(LevelCoins().size(), 1u);
    // The other runs out (lifetime 300 ticks from joining).
    Tick(300);
    EXPECT_EQ(mContext->mDynamicCoinsAlive, 2);
    const std::vector<cDynamicCoin*> next = LevelCoins();
    ASSERT_EQ(next.size(), 2u);
    // The respawn goes on round the places: numbers 5, then 1 again.
    EXPECT_EQ(next[0]->mKind, kBonusDiamond1);
    EXPECT_EQ(next[1]->mKind, kBonusRing);
}

} // namespace
