// The box: who breaks it, how many coins a pinned roll gives, the hero's
// bounce (refused or not), and "BOX" once.
#include <string>
#include <vector>

#include "actors/Box.h"
#include "tests/actors/CoinFixture.h"

namespace {

using actortest::CoinTest;
using actortest::CountSound;
using actortest::PlayedSounds;
using actortest::StateForNext;

// Builds boxes and touchers on top of the coin fixture. Some tests call Init(), set the enabled
// flag and call OnTouch() by hand, which shows one touch alone; the bounce test lets the level's
// ticks bring the hero to the box.
class BoxTest : public CoinTest {
protected:
    cBox* AddBox(float x, float y)
    {
        actortest::ObjectSpec spec;
        spec.type = cBox::kTypeId;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = -16.0f;
        spec.boxOffset[1] = -16.0f;
        spec.size[0] = 32.0f;
        spec.size[1] = 32.0f;
        spec.properties.Byte(145, 3);
        auto* box = dynamic_cast<cBox*>(AddObject(spec));
        EXPECT_NE(box, nullptr);
        return box;
    }

    // A plain object with a class word, as a toucher.
    cInstance* Toucher(uint16_t classWord)
    {
        actortest::ObjectSpec spec;
        spec.type = 1300;
        cInstance* object = AddObject(spec);
        object->mClassWord = classWord;
        return object;
    }
};

TEST_F(BoxTest, WhoBreaksABox)
{
    // Class word 0 stands in two rows with opposite results, so the hero row is told apart by its
    // name.
    struct Case {
        const char* name;
        uint16_t classWord;  // 0: the hero
        bool breaks;
    };
    // 0x90 joins 0x80 and 0x10, which each break the box alone, yet it must not: the word is
    // expected to match as a whole, not bit by bit. 0x14 does the same with 0x10 and 0x4.
    const std::vector<Case> cases = {
        {"hero", 0, true},
        {"bullet", 0x80, true},
        {"rolling item", 0x10, true},
        {"enemy", 0x4, false},
        {"coin", 0x8, false},
        {"bullet and more", 0x90, false},
        {"rolling stone and enemy", 0x14, false},
        {"nothing", 0, false},
    };
    StartOnFloor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cBox* box = AddBox(500.0f, -100.0f);
        box->Init();
        box->mState = static_cast<uint16_t>(box->mState | kStateEnabled);
        const bool hero = std::string(c.name) == "hero";
        cInstance* other = hero ? static_cast<cInstance*>(mHero) : Toucher(c.classWord);
        PlayedSounds().clear();
        mLevel->mSpawnList.count = 0;  // the level still owns nothing of these
        box->OnTouch(other);
        EXPECT_EQ(Enabled(box), !c.breaks);
        EXPECT_EQ(CountSound("BOX"), c.breaks ? 1 : 0);
        EXPECT_EQ(Spawned().empty(), !c.breaks);
        for (cDynamicCoin* coin : Spawned()) {
            EXPECT_TRUE(coin->IsSource(other));
            delete coin;
        }
        // The deleted coins are still in the list's slots; the zero count keeps the next row and
        // the level from reaching them.
        mLevel->mSpawnList.count = 0;
    }
}

TEST_F(BoxTest, CoinsCountedFromThePinnedRoll)
{
    struct Case {
        int32_t roll;
        size_t coins;
    };
    StartOnFloor();
    // The rows fit 5 + roll * 5 / 32768 in whole numbers: 6553 * 5 = 32765 gives 5 coins, 6554 * 5
    // = 32770 gives 6, and 32767 ends at 9, so 10 is not reached.
    for (const Case& c : {Case{0, 5}, Case{6553, 5}, Case{6554, 6}, Case{19661, 8}, Case{32767, 9}}) {
        SCOPED_TRACE(c.roll);
        EXPECT_EQ(cBox::CoinCount(c.roll), c.coins);
        cBox* box = AddBox(500.0f, -100.0f);
        box->Init();
        box->mState = static_cast<uint16_t>(box->mState | kStateEnabled);
        // Seeded after Init(), as a number drawn in between would use up the pinned roll.
        // Toucher() still runs before OnTouch() does, so creating a plain object must not draw one
        // either.
        gRandomSeed.state = StateForNext(c.roll);
        box->OnTouch(Toucher(0x80));
        const std::vector<cDynamicCoin*> coins = Spawned();
        EXPECT_EQ(coins.size(), c.coins);
        // The fan from straight right over straight up, at the box.
        for (cDynamicCoin* coin : coins) {
            EXPECT_EQ(coin->mPosition[0], 500.0f);
            EXPECT_EQ(coin->mPosition[1], -100.0f);
            EXPECT_EQ(coin->mLayer, mLayer);
            // y grows downward, so no coin may start with a downward speed; 0 is allowed for one
            // thrown level.
            EXPECT_LE(coin->mVelocity[1], 0.0f);
        }
        EXPECT_GT(coins.front()->mVelocity[0], 0.0f);
        EXPECT_LT(coins.back()->mVelocity[0], 0.0f);
        for (cDynamicCoin* coin : coins)
            delete coin;
        mLevel->mSpawnList.count = 0;
    }
}

TEST_F(BoxTest, TheHeroBouncesUpAndTheBoxBreaksOnce)
{
    // A box standing on the floor, and the hero dropped onto it.
    cBox* box = AddBox(200.0f, -16.0f);
    box->mProto->mFlags |= kProtoUpdated | kProtoSolid;
    StartOnFloor();
    ASSERT_TRUE(Enabled(box));
    mHero->mPosition[0] = 200.0f;
    // The box spans y -32 to 0, so the hero's position starts 28 above its top and he has to fall
    // onto it.
    mHero->mPosition[1] = -60.0f;
    PlayedSounds().clear();
    for (int k = 0; k < 50 && Enabled(box); ++k)
        Tick();
    ASSERT_FALSE(Enabled(box));
    EXPECT_EQ(CountSound("BOX"), 1);
    // The bounce: push (0, -1.7) over 200 ms, 19 ticks.
    EXPECT_EQ(mHero->mPush[0], 0.0f);
    EXPECT_FLOAT_EQ(mHero->mPush[1], -1.7f);
    EXPECT_EQ(mHero->mPushTicksTotal, 19u);
    // The coins joined at the end of the tick; the hero that broke the box
    // does not collect those still on it at once.
    const size_t coins = LevelCoins().size();
    // The roll is not pinned here, so only the range from 5 to 9 is checked.
    EXPECT_GE(coins, 5u);
    EXPECT_LE(coins, 9u);
    Tick();
    EXPECT_EQ(CountSound("BOX"), 1);
    EXPECT_EQ(CountEvents("bonus collected"), 0);
}

TEST_F(BoxTest, TheBoxBreaksEvenWhenTheBounceIsRefused)
{
    StartOnFloor();
    // Each pass sets one of the three flags and clears the other two, so that each refusal is
    // tested alone.
    for (int32_t refusal = 0; refusal < 3; ++refusal) {
        SCOPED_TRACE(refusal);
        cBox* box = AddBox(0.0f, -20.0f);
        box->Init();
        box->mState = static_cast<uint16_t>(box->mState | kStateEnabled);
        mHero->mRespawning = refusal == 0 ? 1 : 0;
        mHero->mDeathState = refusal == 1 ? 1 : 0;
        mHero->mWinState = refusal == 2 ? 1 : 0;
        // Values other than 0, so that a cleared velocity would be noticed as well as an added
        // impulse.
        mHero->mVelocity[0] = 0.25f;
        mHero->mVelocity[1] = 0.5f;
        mHero->mPushTicksTotal = 0;
        PlayedSounds().clear();
        box->OnTouch(mHero);
        EXPECT_FALSE(Enabled(box));
        EXPECT_EQ(mHero->mVelocity[0], 0.25f);
        EXPECT_EQ(mHero->mVelocity[1], 0.5f);
        EXPECT_EQ(mHero->mPushTicksTotal, 0u);
        EXPECT_EQ(CountSound("BOX"), 1);
        EXPECT_FALSE(Spawned().empty());
        for (cDynamicCoin* coin : Spawned())
            delete coin;
        mLevel->mSpawnList.count = 0;
    }
}

TEST_F(BoxTest, AnAcceptedBounceAddsTheImpulse)
{
    StartOnFloor();
    cBox* box = AddBox(0.0f, -20.0f);
    box->Init();
    box->mState = static_cast<uint16_t>(box->mState | kStateEnabled);
    mHero->mVelocity[0] = 0.25f;
    mHero->mVelocity[1] = 0.5f;
    box->OnTouch(mHero);
    box->OnTouch(mHero);  // a second touch in the same pass
    EXPECT_EQ(mHero->mVelocity[0], 0.25f);
    // One impulse of -1: 0.5 - 1 = -0.5. Had the second touch counted too, it would be -1.5.
    EXPECT_FLOAT_EQ(mHero->mVelocity[1], -0.5f);
    EXPECT_FLOAT_EQ(mHero->mPush[1], -1.7f);
    EXPECT_EQ(mHero->mPushTicksLeft, 19u);
    EXPECT_EQ(mHero->mJumpPhase, 1u);
    EXPECT_EQ(CountSound("BOX"), 1);
    // The 3 that AddBox() wrote as a property.
    EXPECT_EQ(box->mKind, 3);
}

} // namespace
