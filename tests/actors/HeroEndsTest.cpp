// The ends of a life and of a level as the hero plays them, beyond what the
// driver's tests check on the ground: a win that waits for the ground or for
// the exit to open, a time-out or a fall taken in mid-air, the respawn float
// in and out of water, the sparkles of the respawn and the win, and a
// restart after a death at a moved respawn point.
#include <string>
#include <vector>

#include "actors/ParticleNames.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/Dynamic.h"
#include "world/level/LevelExit.h"
#include "world/particles/ParticleSystem.h"

namespace {

using actortest::CountSound;
using actortest::LevelTest;

// An exit whose door the test opens.
class StandInExit : public cDynamic, public cLevelExit {
public:
    bool IsExitOpen() const override { return mOpen; }
    bool mOpen = false;
};

class HeroEndsFixture : public LevelTest {
protected:
    // Jumps from the floor and ticks until the hero counts as airborne.
    void JumpUntilAirborne(cHero* hero)
    {
        Key(kKeyJump, true);
        for (int k = 0; k < 20 && hero->mAirborne == 0; ++k)
            Tick();
        Key(kKeyJump, false);
        ASSERT_EQ(hero->mAirborne, 1);
        ASSERT_LT(hero->mPosition[1], -20.0f);
    }

    // The level's running emitters of the sparkle types.
    std::vector<const cParticleEmitter*> Sparkles() const
    {
        std::vector<const cParticleEmitter*> found;
        const cParticleSystem& system = *mLevel->mParticles;
        for (int32_t k = 0; k < system.mEmitterCount; ++k) {
            const cParticleEmitter& e = system.mEmitters[k];
            if (e.IsActive() && e.mTypeCount == 1 &&
                (e.mTypes[0] == FindParticleType(ParticleName::SparkleRocket) ||
                 e.mTypes[0] == FindParticleType(ParticleName::SparkleFirework)))
                found.push_back(&e);
        }
        return found;
    }

    // Two bursts, a rocket and a firework, of 700 ms at 100 particles a
    // second living 1000 + 0..500 ms, over the given rectangle.
    void ExpectSparkles(const float rect[4])
    {
        const std::vector<const cParticleEmitter*> sparkles = Sparkles();
        ASSERT_EQ(sparkles.size(), 2u);
        EXPECT_EQ(sparkles[0]->mTypes[0], FindParticleType(ParticleName::SparkleRocket));
        EXPECT_EQ(sparkles[1]->mTypes[0], FindParticleType(ParticleName::SparkleFirework));
        for (const cParticleEmitter* e : sparkles) {
            EXPECT_EQ(e->mDuration, 700);
            EXPECT_EQ(e->mRate, 100.0f);
            EXPECT_EQ(e->mLifetimeMin, 1000);
            EXPECT_EQ(e->mLifetimeRange, 500);
            EXPECT_EQ(e->mPositionShape.type, kShapeRect);
            EXPECT_EQ(e->mPositionShape.s1, rect[0]);
            EXPECT_EQ(e->mPositionShape.s2, rect[1]);
            EXPECT_EQ(e->mPositionShape.s3, rect[2]);
            EXPECT_EQ(e->mPositionShape.s4, rect[3]);
        }
    }
};

using HeroEndsTest = HeroEndsFixture;

TEST_F(HeroEndsTest, TheAllCoinsWinWaitsForTheGround)
{
    cHero* hero = StartOnFloor();
    mLevel->mSettings.allCoins = 1;
    mContext->mCoinsTotal = 2;
    mContext->mCoinsCollected = 1;
    JumpUntilAirborne(hero);
    mContext->mCoinsCollected = 2;
    Tick();
    ASSERT_EQ(hero->mWinState, 1);
    int airTicks = 0;
    while (hero->mWinState == 1 && airTicks < 300) {
        EXPECT_NE(hero->mAnimationIndex, kHeroAnimWin);
        Tick();
        ++airTicks;
    }
    EXPECT_GT(airTicks, 5);
    EXPECT_EQ(hero->mWinState, 2);
    EXPECT_EQ(hero->mAirborne, 0);
    EXPECT_EQ(hero->mPosition[1], 0.0f);  // on the floor when the win plays
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimWin);
    EXPECT_EQ(CountSound("HERO_WIN"), 1);
    EXPECT_TRUE(mContext->mEvents.empty());

    Tick(5);  // the five frames of "win"
    ASSERT_EQ(hero->mWinState, 3);
    // Sparkles rise from the hero's feet: the box's bottom 32 rows.
    const float feet[4] = {hero->mPosition[0] - 10.0f, -32.0f, hero->mPosition[0] + 10.0f, 0.0f};
    ExpectSparkles(feet);
    for (const cParticleEmitter* e : Sparkles()) {
        EXPECT_EQ(e->mVelocityShape.type, kShapeRing);
        EXPECT_EQ(e->mVelocityShape.s1, 0.0f);
        EXPECT_EQ(e->mVelocityShape.s2, -5.0f);
        EXPECT_EQ(e->mVelocityShape.s9, 2.0f);
        EXPECT_EQ(e->mVelocityShape.s10, 0.0f);
    }
    Tick(150);
    EXPECT_EQ(hero->mWinState, 4);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"items gathered"});
}

TEST_F(HeroEndsTest, AClosedExitKeepsTheHeroStandingUntilItOpens)
{
    cHero* hero = StartOnFloor();
    StandInExit exit;
    mContext->OnExitReached(&exit);
    hero->mWinState = 1;  // as touching the exit leaves it
    Tick(30);
    EXPECT_EQ(hero->mWinState, 1);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
    EXPECT_EQ(CountSound("HERO_WIN"), 0);

    exit.mOpen = true;
    Tick();
    EXPECT_EQ(hero->mWinState, 2);
    EXPECT_EQ(CountSound("HERO_WIN"), 1);
    Tick(5);
    EXPECT_EQ(hero->mWinState, 3);
    Tick(149);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"exit reached"});
    Tick();
    EXPECT_EQ(hero->mWinState, 4);
    EXPECT_EQ(mContext->mEvents, (std::vector<std::string>{"exit reached", "win"}));
    Tick(20);
    EXPECT_EQ(mContext->mEvents.size(), 2u);
    mContext->mExit = nullptr;
}

struct AirEndCase {
    const char* name;
    bool timeOut;  // else the fall into a lose trigger, which tells the context itself
};

TEST_F(HeroEndsTest, ATimeOutOrAFallInMidAirLandsAndStandsWithoutTakingALife)
{
    const AirEndCase cases[] = {{"time-out", true}, {"lose trigger", false}};
    for (const AirEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mContext->mLives = 3;
        mLevel->mSettings.timeLimit = c.timeOut ? 2 : 0;
        cHero* hero = StartOnFloor();
        while (mContext->mGameTime < 1900)
            Tick();
        JumpUntilAirborne(hero);
        if (c.timeOut) {
            while (hero->mDeathState == 0 && mContext->mGameTime < 2100)
                Tick();
            EXPECT_EQ(mContext->mGameTime, 2010u);
            EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"time-out"});
        } else {
            hero->mDeathState = 4;
        }
        ASSERT_EQ(hero->mAirborne, 1);
        Tick();
        EXPECT_EQ(hero->mAnimationIndex, kHeroAnimJumpDown);
        int ticks = 0;
        while (hero->mAirborne != 0 && ticks < 300) {
            EXPECT_EQ(hero->mAnimationIndex, kHeroAnimJumpDown);
            int32_t look[2];
            int32_t hold[2];
            hero->GetCameraHints(look, hold);
            EXPECT_EQ(hold[0], 1);
            EXPECT_EQ(hold[1], 1);
            Tick();
            ++ticks;
        }
        EXPECT_EQ(hero->mPosition[1], 0.0f);
        EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
        Tick(100);
        EXPECT_EQ(hero->mDeathState, c.timeOut ? 3 : 4);
        EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
        EXPECT_EQ(mContext->mLives, 3);
        EXPECT_EQ(CountSound("HERO_DEATH"), 0);
        EXPECT_EQ(mContext->mEvents.size(), c.timeOut ? 1u : 0u);
    }
}

TEST_F(HeroEndsTest, TheLastLifeLostEndsTheGame)
{
    mContext->mLives = 1;
    mContext->mMaxHealth = 1.0f;
    mContext->mHealth = 1.0f;
    cHero* hero = StartOnFloor();
    float push[2] = {0.0f, 0.0f};
    ASSERT_TRUE(hero->OnDamage(-1.0f, nullptr, push, false));
    Tick(20);
    EXPECT_EQ(hero->mDeathState, 2);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"game over"});
    EXPECT_EQ(mContext->mLives, 0);
}

struct FloatCase {
    const char* name;
    uint8_t flags;
    float startY;
    bool falls;
};

TEST_F(HeroEndsTest, TheRespawnFloatFallsOnlyOutOfWater)
{
    const FloatCase cases[] = {
        {"dry level", 0, -100.0f, true},
        {"water everywhere", kLevelWater, -100.0f, false},
        {"above the water's surface", kLevelWater | kLevelWaterBelowZero, -100.0f, true},
        // The box's top at 160: under the surface.
        {"under the surface", kLevelWater | kLevelWaterBelowZero, 200.0f, false},
        // The box's top at -0.5, above the surface, though the feet are in.
        {"the box's top just above the surface", kLevelWater | kLevelWaterBelowZero, 39.5f, true},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mLevel->mSettings.flags = c.flags;
        WriteHeroData();
        SetLines({{-1000, 1000, 1000, 1000, 0}});
        cHero* hero = AddHero(0.0f, c.startY);
        StartLevel();
        Key(kKeyJump, true);
        Tick(10);
        EXPECT_EQ(hero->mPosition[0], 0.0f);
        if (c.falls) {
            EXPECT_GT(hero->mPosition[1], c.startY);
        } else {
            EXPECT_EQ(hero->mPosition[1], c.startY);
            EXPECT_EQ(hero->mVelocity[1], 0.0f);
        }
        Tick(140);
        EXPECT_EQ(hero->mRespawning, 1);
        Tick();
        EXPECT_EQ(hero->mRespawning, 0);
        EXPECT_EQ(hero->mStateTicks, 151);
    }
}

TEST_F(HeroEndsTest, RestartAfterADeathStartsAtTheMovedRespawnPointWithItsSparkles)
{
    mContext->mLives = 3;
    mContext->mMaxHealth = 1.0f;
    mContext->mHealth = 1.0f;
    cHero* hero = StartOnFloor(0, 40.0f);
    float push[2] = {0.0f, 0.0f};
    ASSERT_TRUE(hero->OnDamage(-1.0f, nullptr, push, false));
    Tick(20);
    ASSERT_EQ(hero->mDeathState, 2);
    ASSERT_EQ(Sparkles().size(), 0u);  // the first respawn's are long over

    // A checkpoint moves the respawn point.
    hero->mStartPosition[0] = 300.0f;
    hero->mStartPosition[1] = -50.0f;
    mContext->RestartLevel();
    EXPECT_EQ(hero->mPosition[0], 300.0f);
    EXPECT_EQ(hero->mPosition[1], -50.0f);
    EXPECT_EQ(hero->mDeathState, 0);
    EXPECT_EQ(hero->mWinState, 0);
    EXPECT_EQ(hero->mRespawning, 1);
    EXPECT_EQ(hero->mInvulnerableTicks, 0);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
    // Sparkles fall onto the hero from up to 150 above its box, 32 to each
    // side: (0, 0.5) plus a random share of (0, 2.5).
    const float above[4] = {300.0f - 10.0f - 32.0f, -90.0f - 150.0f, 300.0f + 10.0f + 32.0f, -90.0f};
    ExpectSparkles(above);
    for (const cParticleEmitter* e : Sparkles()) {
        EXPECT_EQ(e->mVelocityShape.type, kShapeLine);
        EXPECT_EQ(e->mVelocityShape.s1, 0.0f);
        EXPECT_EQ(e->mVelocityShape.s2, 0.5f);
        EXPECT_EQ(e->mVelocityShape.s3, 0.0f);
        EXPECT_EQ(e->mVelocityShape.s4, 2.5f);
    }
    FinishRespawn();
    EXPECT_EQ(hero->mPosition[0], 300.0f);
    EXPECT_EQ(hero->mPosition[1], 0.0f);
}


// --- a fall out of the level -------------------------------------------------------------------
// Below the level's lower bound no line can catch the cat again: it is lost
// as into a lose trigger, so a level with a hole in its floor (or with no
// lines at all) never holds the player for ever.

struct FallOutCase {
    const char* name;
    int32_t lives;
    uint8_t noLifeLoss;
    int32_t livesAfter;
    const char* event;
};

class HeroFallOutTest : public HeroEndsFixture, public ::testing::WithParamInterface<FallOutCase> {};

TEST_P(HeroFallOutTest, WalkingOffTheFloorEndsAsALoseTriggerDoes)
{
    const FallOutCase& c = GetParam();
    mContext->mLives = c.lives;
    mContext->mNoLifeLoss = c.noLifeLoss;
    cHero* hero = StartOnFloor(0, 900.0f);
    const float bound = mLevel->LowerBound();
    ASSERT_EQ(bound, kMapSize / 2.0f);
    Key(kKeyRight, true);
    int ticks = 0;
    while (hero->mDeathState == 0 && ticks < 3000) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(hero->mDeathState, 4) << "still falling at y " << hero->mPosition[1];
    // The tick it went: its box top has just passed the bound.
    float offset[2];
    float size[2];
    hero->GetBox(offset, size);
    EXPECT_GT(hero->mPosition[1] + offset[1], bound);
    EXPECT_LT(hero->mPosition[1] + offset[1], bound + 30.0f);
    EXPECT_EQ(mContext->mHeroLost, 1);
    EXPECT_EQ(mContext->mLives, c.livesAfter);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{c.event});

    // Once: falling on takes nothing more.
    Tick(200);
    EXPECT_EQ(hero->mDeathState, 4);
    EXPECT_EQ(mContext->mLives, c.livesAfter);
    EXPECT_EQ(mContext->mEvents.size(), 1u);
}

const FallOutCase kFallOutCases[] = {
    {"OneLifeOfThree", 3, 0, 2, "lost life"},
    {"TheLastLife", 1, 0, 0, "game over"},
    {"BonusLevelLosesNoLife", 3, 1, 3, "lost life"},
};
INSTANTIATE_TEST_SUITE_P(Cases, HeroFallOutTest, ::testing::ValuesIn(kFallOutCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HeroEndsTest, AFloorBelowTheMapsLowerEdgeStillCatchesTheCat)
{
    // The lines reach lower than the map's own edge: the bound follows them.
    WriteHeroData();
    const float floorY = kMapSize / 2.0f + 500.0f;
    SetLines({{-1000, floorY, 1000, floorY, 0}});
    cHero* hero = AddHero(0.0f, floorY - 300.0f);
    StartLevel();
    FinishRespawn();
    EXPECT_EQ(mLevel->LowerBound(), floorY);
    Tick(300);
    EXPECT_EQ(hero->mDeathState, 0);
    EXPECT_EQ(hero->mPosition[1], floorY);
    EXPECT_TRUE(mContext->mEvents.empty());
}

} // namespace
