// Collecting: placed and dynamic coins tell the context once, play their
// kind's sound once and are never touched again; a placed coin draws its
// glow layers behind its sprite; a coin whose kind is outside the table is
// switched off and said so.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/actors/CoinFixture.h"
#include "tools/LevelWriter.h"

namespace {

using actortest::CoinTest;
using actortest::CountSound;
using actortest::PlayedSounds;
using actortest::LevelFrame;

// Puts coins into a small test level, lets the hero touch them and checks what the context, the
// sound list and the drawn quads show afterwards. Bonus kinds come from the ini file that the
// fixture writes and loads during SetUp, so a test that wants other data changes it before adding
// its coin. Placed coins are added before the level starts, while burst coins are spawned into the
// running level and need one tick to join. Events and sounds pile up from tick to tick, so tests
// that count them clear both lists just before the collecting tick.
class CoinCollectTest : public CoinTest {};

// One coin and the totals expected after its collection, counted from 3 lives and a health of 2
// out of 4. A life therefore gives lives = 4 and armour gives health = 3.0.
struct CollectCase {
    const char* name;
    bool placed;
    uint8_t kind;
    // Stays 0 for the burst coins: they score and raise the event, but do not count towards the
    // level's coins.
    int32_t coins;  // coins collected afterwards
    int32_t lives;
    float health;
    int32_t stars;
};

class CollectOnceTest : public CoinTest, public testing::WithParamInterface<CollectCase> {};

TEST_P(CollectOnceTest, TheHeroCollectsTheCoinOnce)
{
    const CollectCase& c = GetParam();
    cInstance* coin = nullptr;
    // A placed coin comes onto the hero once its respawn float is over.
    if (c.placed)
        coin = AddStaticCoin(c.kind, 300.0f, -20.0f);
    StartOnFloor();
    const float onHero[2] = {0.0f, -20.0f};
    // The coin waited 300 to the side, so the hero could not collect it while the level was
    // starting.
    if (c.placed)
        coin->SetPosition(onHero);
    mContext->mLives = 3;
    mContext->mMaxHealth = 4.0f;
    mContext->mHealth = 2.0f;
    // Anything logged or played during the start would spoil the exact comparisons below.
    mContext->mEvents.clear();
    PlayedSounds().clear();
    if (!c.placed) {
        coin = SpawnCoin(c.kind, 0.0f, -20.0f);
        // The coin joins at the end of this tick, so it is still enabled afterwards and the next
        // tick collects it.
        Tick();  // joins
    }
    EXPECT_TRUE(Enabled(coin));
    Tick();
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"bonus collected"});
    EXPECT_EQ(CountSound("PICK_" + std::to_string(c.kind)), 1);
    // The fixture gives each kind a score of 10 * (kind + 1), so a wrong kind shows up here too:
    // kind 1 must give 20.
    EXPECT_EQ(mContext->mScore, 10 * (c.kind + 1));
    EXPECT_EQ(mContext->mCoinsCollected, c.coins);
    EXPECT_EQ(mContext->mLives, c.lives);
    EXPECT_FLOAT_EQ(mContext->mHealth, c.health);
    EXPECT_EQ(mContext->mLuckyStarsCollected, c.stars);
    if (c.placed) {
        EXPECT_FALSE(Enabled(coin));
        EXPECT_EQ(coin->mClassWord, 0);
        // Touched again directly: nothing more.
        coin->OnTouch(mHero);
    } else {
        // A burst coin leaves the level when collected, so its pointer is not used again; a placed
        // one stays as a switched-off object and can be touched once more.
        EXPECT_TRUE(LevelCoins().empty());
    }
    // The placed coin still lies on the hero during these ticks, so a second collection would
    // raise the counts above 1.
    Tick(5);
    EXPECT_EQ(CountEvents("bonus collected"), 1);
    EXPECT_EQ(CountSound("PICK_" + std::to_string(c.kind)), 1);
}

INSTANTIATE_TEST_SUITE_P(Coins, CollectOnceTest,
                         testing::Values(CollectCase{"placed small coin", true, kBonusCoinSmall, 1, 3, 2.0f, 0},
                                         CollectCase{"placed life", true, kBonusLife, 1, 4, 2.0f, 0},
                                         CollectCase{"placed lucky star", true, kBonusLuckyStar, 1, 3, 2.0f, 1},
                                         CollectCase{"burst coin", false, kBonusCoinBig, 0, 3, 2.0f, 0},
                                         CollectCase{"burst armour", false, kBonusArmor, 0, 3, 3.0f, 0}));

TEST_F(CoinCollectTest, OnlyTheHeroCollects)
{
    cStaticCoin* coin = AddStaticCoin(kBonusCoinSmall, 0.0f, -20.0f);
    StartLevel();
    actortest::ObjectSpec spec;
    spec.type = 1300;  // any other kind of object
    cInstance* other = AddObject(spec);
    // With all class bits set, the refusal cannot be put down to a missing class bit.
    other->mClassWord = 0xFFFF;
    coin->OnTouch(other);
    coin->OnTouch(nullptr);
    EXPECT_TRUE(Enabled(coin));
    EXPECT_TRUE(mContext->mEvents.empty());
}

TEST_F(CoinCollectTest, AnEmptySoundCollectsSilently)
{
    // Changes the loaded table directly; calling ReloadBonusKinds after this would bring the sound
    // name back.
    std::snprintf(mContext->mBonusInfo[kBonusCoinSmall].sound, kPropertyStringSize, "%s", "");
    cStaticCoin* coin = AddStaticCoin(kBonusCoinSmall, 300.0f, -20.0f);
    StartOnFloor();
    const float onHero[2] = {0.0f, -20.0f};
    coin->SetPosition(onHero);
    PlayedSounds().clear();
    mContext->mEvents.clear();
    Tick();
    EXPECT_EQ(CountEvents("bonus collected"), 1);
    // Other sounds may play during the tick, so only names starting with PICK_ are refused. rfind
    // with position 0 looks at the start of the string alone and returns 0 on a match.
    for (const std::string& sound : PlayedSounds())
        EXPECT_NE(sound.rfind("PICK_", 0), 0u) << sound;
}

TEST_F(CoinCollectTest, APlacedCoinAnimatesAndDrawsItsGlowBehindItself)
{
    const std::string glow = "data\\objects\\bonus\\glow.tga";
    ASSERT_TRUE(fixtures::WriteAnimationStrip(glow, 1));
    fixtures::IniWriter ini;
    ini.Section("crown")
        .Key("name", "data\\objects\\bonus\\crown.tga")
        .Key("frames", 2)
        .Key("time", 20)
        .Key("glow0", glow)
        .Key("glow1", glow)
        .Key("glow_rotate_period0", 1000)
        .Key("glow_color_period1", 1000)
        .Key("glow_r1", 40)
        .Key("glow_delta_r1", 100)
        .Key("glow_a1", 255)
        .Key("glow_size0", 30)
        .Key("glow_size1", 10);
    ASSERT_TRUE(fixtures::WriteAnimationStrip("data\\objects\\bonus\\crown.tga", 2));
    ASSERT_TRUE(ini.Write(kBonusIniPath));
    // The file now holds the crown section alone, and the reload drops the cached ini before
    // reading it.
    ReloadBonusKinds();
    // Kind 8 has to be the crown's index in kBonusSectionNames, or the coin would have no glow to
    // draw.
    cStaticCoin* coin = AddStaticCoin(8, 0.0f, -200.0f);
    StartLevel();
    Tick(7);
    EXPECT_EQ(coin->mGlowClock, 7u);
    EXPECT_EQ(coin->mPlayer.GetFrame(), 1);  // 7 ticks of a 2-frame, 2-tick loop

    LevelFrame frame;
    coin->Draw();
    const auto& quads = frame.mTarget.mQuads;
    // Stops the test before quads 0 to 2 are indexed if the number differs. The order is back to
    // front: both glow layers, then the sprite.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].image, mContext->mBonusInfo[8].glow[0].image);
    EXPECT_EQ(quads[1].image, mContext->mBonusInfo[8].glow[1].image);
    EXPECT_EQ(quads[2].image, mContext->mBonusInfo[8].animation.image);
    // Layer 0: 30 wide, turned 7 * 360 / 100 = 25 degrees; layer 1: 10 wide.
    const auto& v0 = quads[0].vertices;
    const auto& v1 = quads[1].vertices;
    // Measured along the edge from vertex 0 to vertex 1, because a turned quad's width is not its
    // extent in x.
    const float w0 = std::hypot(v0[1].mX - v0[0].mX, v0[1].mY - v0[0].mY);
    const float w1 = std::hypot(v1[1].mX - v1[0].mX, v1[1].mY - v1[0].mY);
    EXPECT_NEAR(w0, 30.0f, 1e-3);
    EXPECT_NEAR(w1, 10.0f, 1e-3);
    // Y grows downwards, so it is negated to make the angle counter-clockwise. The exact turn is
    // 25.2 degrees; the tolerance of 0.01 accepts only the whole 25.
    EXPECT_NEAR(std::atan2(-(v0[1].mY - v0[0].mY), v0[1].mX - v0[0].mX) * 180.0f / 3.14159265f, 25.0f, 1e-2);
    // Layer 1's pulse at clock 7 of 100: 0.5 + 0.5 cos(7 pi / 100 + pi / 2).
    const float pulse = 0.5f + 0.5f * std::cos(3.14159265f * 7.0f / 100.0f + 3.14159265f / 2.0f);
    // Red sits in bits 16 to 23. The pulse is about 0.391, so 40 + 100 * 0.391 rounds to 79.
    EXPECT_EQ((v1[0].mDiffuse >> 16) & 0xFF, static_cast<uint32_t>(std::lround(40.0f + 100.0f * pulse)));
}

TEST_F(CoinCollectTest, AKindOutsideTheTableSwitchesTheCoinOff)
{
    // Capturing begins before the coins are added, so a message is caught whether it comes on
    // creation or at the level's start.
    testing::internal::CaptureStderr();
    cStaticCoin* placed = AddStaticCoin(19, 40.0f, -20.0f, 2);
    cStaticCoin* good = AddStaticCoin(kBonusCoinSmall, 500.0f, -20.0f, 1);
    actortest::ObjectSpec spec;
    spec.type = cDynamicCoin::kTypeId;
    spec.flags = kProtoUpdated;
    spec.position[0] = -40.0f;
    spec.position[1] = -20.0f;
    spec.properties.Byte(75, 255);
    auto* dynamic = dynamic_cast<cDynamicCoin*>(AddObject(spec));
    StartOnFloor(0, 0.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("kind 19 is not a bonus kind"), std::string::npos) << log;
    EXPECT_NE(log.find("kind 255 is not a bonus kind"), std::string::npos) << log;

    // The casts give both pointers one type, which the braced list needs.
    for (cInstance* coin : {static_cast<cInstance*>(placed), static_cast<cInstance*>(dynamic)}) {
        EXPECT_FALSE(Enabled(coin));
        EXPECT_EQ(coin->mClassWord, 0);
        // A new frame for each coin, so the quads of one cannot be taken for the other's.
        LevelFrame frame;
        coin->Draw();
        EXPECT_TRUE(frame.mTarget.mQuads.empty());
        coin->OnTouch(mHero);
    }
    EXPECT_TRUE(placed->IsCoinOff());
    EXPECT_EQ(placed->CoinBonus(), nullptr);
    EXPECT_TRUE(mContext->mEvents.empty());
    // Not a place for respawned coins.
    cPtrArray<cInstance> order;
    mLevel->CollectCoinsInOrder(order);
    ASSERT_EQ(order.count, 1u);
    EXPECT_EQ(order.items[0], good);
}

// Loaded from a level file: the coin of a bad kind is neither counted nor a
// place where the context respawns coins.
TEST_F(CoinCollectTest, ALevelFileCoinOfABadKindIsNotCounted)
{
    leveltools::LevelFile file;
    file.width = 2000;
    file.height = 1000;
    file.settings.dynamicCoinsAtOnce = 1;
    file.settings.dynamicCoinTime = 2;
    leveltools::TemplateChunk coinTemplate;
    coinTemplate.type = cStaticCoin::kTypeId;
    coinTemplate.properties.Byte(3, 1).Byte(4, 1);  // updated, solid
    file.templates.push_back(coinTemplate);
    // The bad kind stands between two good ones, so the loader has to skip it and still go on to
    // the third coin.
    const uint8_t kinds[3] = {kBonusCoinSmall, 40, kBonusCoinBig};
    leveltools::LayerChunk layer;
    layer.name = "player";
    for (uint16_t k = 0; k < 3; ++k) {
        leveltools::ObjectChunk coin;
        // The coins stand at x = 100, 200 and 300 with respawn numbers 0, 1 and 2.
        coin.properties.Float(39, 100.0f * (k + 1)).Float(40, -50.0f).Byte(75, kinds[k]).UShort(157, k);
        file.objects.push_back(coin);
        // Layer members count objects from 1, so object 0 is entered as 1.
        layer.members.push_back(static_cast<uint16_t>(k + 1));
    }
    file.layers.push_back(layer);
    ASSERT_TRUE(leveltools::WriteLevel("coins.map", file));

    testing::internal::CaptureStderr();
    mContext->CreateLevel();
    ReloadBonusKinds();
    // The result is kept and checked only after the capture has ended, since a failing ASSERT
    // returns at once and would leave stderr captured.
    const bool loaded = mContext->LoadLevel("coins.map");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << mContext->mLevel->mLoadError;
    EXPECT_NE(log.find("coin at (200, -50): kind 40 is not a bonus kind"), std::string::npos) << log;
    EXPECT_EQ(mContext->mCoinsTotal, 2);
    ASSERT_EQ(mContext->mCoinOrder.count, 2u);
    // The coins are told apart by x: numbers 0 and 2 remain in order, and the gap left by number 1
    // takes no slot.
    EXPECT_EQ(mContext->mCoinOrder.items[0]->mPosition[0], 100.0f);
    EXPECT_EQ(mContext->mCoinOrder.items[1]->mPosition[0], 300.0f);
}

} // namespace
