// Bomb birds: the flight across a view of known edges on the sine wave,
// the repeat after the delay, the bomb dropped on the cat below, the fall
// out of the picture when hit, frozen or asleep, the preset of each kind
// and a kind beyond the table.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "enemies/BombBird.h"
#include "enemies/Bullet.h"
#include "enemies/Mine.h"
#include "tests/enemies/HazardFixture.h"
#include "tools/ImageFixtures.h"
#include "world/CameraGlobals.h"
#include "world/objects/PropertyStream.h"

namespace {

using hazardtest::HazardTest;

constexpr const char* kBombIni = "DATA\\OBJECTS\\RIDE_BOMB\\ride_bomb.ini";
// Must equal the start_velocity that WritePreset writes, since the expected positions are computed
// from it.
constexpr float kSpeed = 4.0f;

// Several tests fill this by position, so the order of the fields matters: {0, 40, 500, 0, 100, 0}
// is range x, range y, half period, repeat delay, start delay and kind.
struct BirdPlacement {
    // Just the sign counts for the direction: a positive value flies right, zero or a negative one
    // flies left.
    int16_t rangeX = -1;
    // The height of the wave. A negative value has the same height but begins half a period later.
    int16_t rangeY = 0;
    // Zero means no wave, and the bird flies straight at its start height.
    uint16_t halfPeriod = 0;
    // How long a finished bird waits before it flies again. With zero it does not repeat while its
    // placement stays in view.
    uint16_t repeatDelay = 0;
    // Becomes the phase of the wave at the start of the flight.
    uint32_t startDelay = 0;
    uint8_t kind = 0;
};

struct BirdPresetData {
    bool bomb = true;       // a bomb image and a "fly_bomb" picture
    bool sleep = false;     // a "sleep" picture
    std::string stun = "BIRD_STUN";
    float impulseVel = 0;   // the cat's bounce off a stomped bird
};

class BombBirdTest : public HazardTest {
protected:
    void SetUp() override
    {
        HazardTest::SetUp();
        // Both generators are set to a fixed state after the base set-up, so that random choices
        // come out the same on each run.
        gRandomSeed.state = kRandomSeedStart;
        mContext->mRandom.state = kRandomSeedStart;
    }

    // A kind's .ini: 20 x 20 boxes centred on the position, a start speed
    // of 4 reached at once, and the pictures the case asks for.
    void WritePreset(const char* iniPath, const BirdPresetData& data = BirdPresetData())
    {
        fixtures::IniWriter ini;
        const std::string strip = "DATA\\OBJECTS\\RIDE_BOMB\\fly.tga";
        ASSERT_TRUE(fixtures::WriteAnimationStrip(strip, 2));
        // The picture without a bomb is written for each preset; the other two depend on the case.
        std::vector<const char*> sections = {"fly_empty"};
        if (data.bomb)
            sections.push_back("fly_bomb");
        if (data.sleep)
            sections.push_back("sleep");
        for (const char* section : sections) {
            ini.Section(section).Key("name", strip).Key("frames", 2).Key("time", 200);
            ini.Key("bbx", -10).Key("bby", -10).Key("bbxs", 20).Key("bbys", 20);
        }
        // The damping of 0.5 halves the speed of a frozen bird per tick, and the acceleration of
        // 0.5 brings it back. The freeze test computes its speeds from these two numbers.
        ini.Section("param").Key("start_velocity", 4).Key("start_accel", std::string("0.5")).Key("idle_damp", std::string("0.5"));
        if (data.bomb) {
            const std::string bomb = "DATA\\OBJECTS\\RIDE_BOMB\\bomb.tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(bomb, 1));
            ini.Key("bomb", bomb);
        }
        ini.Section("sound").Key("stun", data.stun).Key("attack", "BIRD_ATTACK").Key("fly", "BIRD_FLY");
        // Written just when a test wants the stomp to throw the cat up; the other presets have no
        // damage section.
        if (data.impulseVel != 0.0f)
            ini.Section("damage").Key("impulse_vel", data.impulseVel).Key("impulse_time", 100);
        ASSERT_TRUE(ini.Write(iniPath));
        // Cases write different contents to the same path, so the cached text is dropped and the
        // next load reads the new file.
        IniFreeCache();
    }

    cBombBird* AddBird(float x, float y, const BirdPlacement& p = BirdPlacement())
    {
        leveltools::PropertyRecords properties;
        properties.Short(cEnemyUnit::kRangeXProperty, p.rangeX).Short(cEnemyUnit::kRangeYProperty, p.rangeY);
        properties.UInt(cEnemyUnit::kStartDelayProperty, p.startDelay);
        properties.Byte(cBombBird::kKindProperty, p.kind);
        properties.UShort(cBombBird::kRepeatDelayProperty, p.repeatDelay);
        properties.UShort(cBombBird::kHalfPeriodProperty, p.halfPeriod);
        // The same 20 x 20 box as in the preset, given as offset and size. The 10 in the expected
        // positions of these tests is half of it.
        const float box[4] = {-10.0f, -10.0f, 20.0f, 20.0f};
        auto* bird = dynamic_cast<cBombBird*>(Place(cBombBird::kTypeId, x, y, box, kProtoSolid | kProtoUpdated, properties));
        EXPECT_NE(bird, nullptr);
        return bird;
    }

    std::vector<cBullet*> Bullets() const
    {
        // A dropped bomb waits in the spawn list before it joins the level's objects, so both
        // lists are searched. Without the second one a bomb would be missed in the tick of its
        // drop.
        std::vector<cBullet*> found;
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            if (auto* bullet = dynamic_cast<cBullet*>(mLevel->mObjects.items[k]); bullet != nullptr && Enabled(bullet))
                found.push_back(bullet);
        for (uint32_t k = 0; k < mLevel->mSpawnList.count; ++k)
            if (auto* bullet = dynamic_cast<cBullet*>(mLevel->mSpawnList.items[k]))
                found.push_back(bullet);
        return found;
    }

    static float Wave(float startY, int16_t rangeY, uint16_t halfPeriod, uint32_t phase)
    {
        // The phase runs through half a sine in one half period: with a range of 30 and a half
        // period of 400, phase 200 lies 30 below the start height. The half period must not be
        // zero, since it is the divisor.
        return startY + std::fabs(static_cast<float>(rangeY)) *
                            std::sin(static_cast<float>(phase) * 3.1415927f / static_cast<float>(halfPeriod));
    }
};

TEST_F(BombBirdTest, FlightStartsJustOutsideTheFarEdgeOnItsWave)
{
    struct Case {
        const char* name;
        BirdPlacement placement;
        float direction;
        uint32_t phase;
    } cases[] = {
        {"range x 0 flies left", {0, 40, 500, 0, 100, 0}, -1.0f, 100},
        {"positive range x flies right", {30, 40, 500, 0, 100, 0}, 1.0f, 100},
        {"negative range y starts half a period later", {-5, -40, 500, 0, 100, 0}, -1.0f, 600},
        {"no wave: straight at the start height", {10, 40, 0, 0, 100, 0}, 1.0f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with a fresh level, because the fixture sets up just once for the whole
        // test.
        TearDown();
        SetUp();
        WritePreset(kBombIni);
        cBombBird* bird = AddBird(0.0f, -100.0f, c.placement);
        StartWithoutHero({});
        // Reset is what begins the flight: it places the bird at the edge and sets its phase and
        // speed.
        bird->Reset();
        const float* view = mLevel->mView;
        EXPECT_EQ(bird->mDirection, c.direction);
        EXPECT_EQ(bird->mFlying, 1);
        // The third case starts at 100 + 500 = 600. Half a period turns the sign of the sine, so
        // the wave can use the absolute range.
        EXPECT_EQ(bird->mPhase, c.phase);
        // view[0] is the left edge and view[2] the right one. The bird starts with its box just
        // touching the edge from outside, on the side it flies away from.
        EXPECT_FLOAT_EQ(bird->mPosition[0], c.direction > 0.0f ? view[0] - 10.0f : view[2] + 10.0f);
        const float y = c.placement.halfPeriod > 0 ? Wave(-100.0f, c.placement.rangeY, c.placement.halfPeriod, c.phase)
                                                   : -100.0f;
        EXPECT_FLOAT_EQ(bird->mPosition[1], y);
        EXPECT_EQ(bird->mVelocity[0], c.direction * kSpeed);
        EXPECT_EQ(bird->mCarriesBomb, 1);
        EXPECT_EQ(bird->mBirdState, cBombBird::kStateBomb);
        EXPECT_EQ(bird->mAnimationIndex, 1);
    }
}

TEST_F(BombBirdTest, CrossesEdgeToEdgeOnTheWaveThenWaitsOutOfSight)
{
    WritePreset(kBombIni);
    const BirdPlacement placement = {1, 30, 400, 0, 0, 0};
    cBombBird* bird = AddBird(0.0f, 0.0f, placement);
    StartWithoutHero({});
    bird->Reset();
    const float* view = mLevel->mView;
    // The wave below uses start height 0, a range of 30 and a half period of 400, as in the
    // placement.
    const float startX = view[0] - 10.0f;
    // The box leaves the far edge once its left side is past it.
    const int ticks = static_cast<int>(std::floor((view[2] + 10.0f - startX) / kSpeed)) + 1;
    // This is the phase used by the coming move. It advances by 10 a tick after the position is
    // set and wraps at 800, a full period.
    uint32_t phase = 0;
    for (int k = 1; k <= ticks; ++k) {
        Tick();
        ASSERT_EQ(bird->mFlying, 1) << "tick " << k;
        EXPECT_FLOAT_EQ(bird->mPosition[0], startX + kSpeed * static_cast<float>(k));
        EXPECT_NEAR(bird->mPosition[1], Wave(0.0f, 30, 400, phase), 1e-3f) << "tick " << k;
        phase = (phase + 10) % 800;
    }
    // The update after the move that took it out sees it gone.
    EXPECT_GT(bird->mPosition[0] - 10.0f, view[2]);
    // The bird checks for the edge before it moves, so it takes one more tick to notice that it
    // has left the view.
    Tick();
    EXPECT_EQ(bird->mFlying, 0);
    // Without a repeat delay it waits while its placement stays in view.
    Tick(100);
    EXPECT_EQ(bird->mFlying, 0);
}

TEST_F(BombBirdTest, RepeatsAfterTheDelayWhileItsPlacementStaysInView)
{
    WritePreset(kBombIni);
    const BirdPlacement placement = {-1, 0, 0, 200, 0, 0};
    cBombBird* bird = AddBird(0.0f, 0.0f, placement);
    StartWithoutHero({});
    bird->Reset();
    int guard = 0;
    // The guard ends the loop if the flight does not finish, and the assertion after it then fails
    // instead of the test hanging.
    while (bird->mFlying != 0 && guard++ < 1000)
        Tick();
    ASSERT_EQ(bird->mFlying, 0);
    EXPECT_EQ(bird->mTimer, 0u);
    // The timer passes 200 on the 21st tick.
    Tick(20);
    // 20 ticks of 10 make exactly 200, which is not yet more than the delay.
    EXPECT_EQ(bird->mFlying, 0);
    Tick();
    EXPECT_EQ(bird->mFlying, 1);
    // Started at the right edge in the update, then moved once.
    EXPECT_FLOAT_EQ(bird->mPosition[0], mLevel->mView[2] + 10.0f - kSpeed);
}

TEST_F(BombBirdTest, DropsItsBombOnTheCatStrictlyBelowWithItsOwnVelocity)
{
    WriteHeroData();
    WritePreset(kBombIni);
    SetLines({{-1000, 0, 1000, 0, 0}});
    cHero* hero = AddHero(0.0f, 0.0f);
    cBombBird* bird = AddBird(0.0f, -200.0f);
    StartLevel();
    FinishRespawn();
    MoveView(0.0f, -100.0f);
    // Comes after the view has been moved, because the start of the flight is taken from the edges
    // of the view.
    bird->Reset();

    float heroPosition[2];
    float heroOffset[2];
    float heroSize[2];
    hero->GetPosition(heroPosition);
    hero->GetBox(heroOffset, heroSize);
    // The right side of the cat's box. A bird at heroRight + 10 has its left side exactly there.
    const float heroRight = heroPosition[0] + heroOffset[0] + heroSize[0];
    // Edge to edge is not above: the boxes must overlap.
    bird->mPosition[0] = heroRight + 10.0f;
    EXPECT_FALSE(bird->IsHeroBelow());
    // At 9.5 the boxes overlap by half a unit, which is enough.
    bird->mPosition[0] = heroRight + 9.5f;
    EXPECT_TRUE(bird->IsHeroBelow());
    // Nor is a cat whose top is level with the bird's bottom.
    const float heroTop = heroPosition[1] + heroOffset[1];
    const float savedY = bird->mPosition[1];
    bird->mPosition[1] = heroTop - 10.0f;
    EXPECT_FALSE(bird->IsHeroBelow());
    // The height is put back, so the drop below happens at the height where the flight began.
    bird->mPosition[1] = savedY;

    // The bird flies left at 4 a tick. It starts 4 short of touching, so the first move reaches
    // the edge, the second brings it 4 over, and the third update drops the bomb.
    bird->mPosition[0] = heroRight + 10.0f + kSpeed;
    ASSERT_TRUE(Bullets().empty());
    // Sounds played so far are forgotten, so that the count below belongs to the drop alone.
    actortest::PlayedSounds().clear();
    Tick();  // moves to the edge: not yet
    EXPECT_TRUE(Bullets().empty());
    EXPECT_EQ(bird->mCarriesBomb, 1);
    Tick();  // the update sees the edge touching; the move brings it over
    EXPECT_TRUE(Bullets().empty());
    Tick();
    const std::vector<cBullet*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 1u);
    cBullet* bomb = bullets[0];
    EXPECT_EQ(bomb->ModeWord(), kBulletExplodeOnContact);
    EXPECT_EQ(bird->mCarriesBomb, 0);
    EXPECT_EQ(bird->mBirdState, cBombBird::kStateEmpty);
    EXPECT_EQ(bird->mAnimationIndex, 0);
    // The bomb appears directly under the bird, so it has to pass over contact with the bird that
    // dropped it.
    EXPECT_TRUE(bomb->Ignores(bird));
    EXPECT_EQ(bomb->mExplosionEffect, 4);
    EXPECT_EQ(actortest::CountSound("BIRD_ATTACK"), 1);
    // Where the carried bomb was drawn: under the middle of the bird's box.
    float birdBox[2][2];
    float bombBox[2][2];
    float offset[2];
    float size[2];
    bird->GetBox(offset, size);
    // The bird has moved once since it dropped the bomb in the same tick. Taking its velocity off
    // gives the position at the moment of the drop.
    const float birdPositionBefore[2] = {bird->mPosition[0] - bird->mVelocity[0], bird->mPosition[1] - bird->mVelocity[1]};
    // Just the first pair is used, as a point: the middle of the box in x and its lower side in y.
    birdBox[0][0] = birdPositionBefore[0] + offset[0] + size[0] / 2.0f;
    birdBox[0][1] = birdPositionBefore[1] + offset[1] + size[1];
    float bombPosition[2];
    bomb->GetPosition(bombPosition);
    // Here the first pair is the offset of the bomb's box and the second its size, so offset +
    // size / 2 leads to its centre.
    bomb->GetBox(bombBox[0], bombBox[1]);
    const auto bombHeight = static_cast<float>(bird->mBirdPreset->mBomb->GetHeight());
    // Spawned in this tick's update, it joins the level after the moves.
    EXPECT_FLOAT_EQ(bombPosition[0] + bombBox[0][0] + bombBox[1][0] / 2.0f, birdBox[0][0]);
    // The top of the bomb touches the bird's box, so its centre lies half the image height below.
    EXPECT_FLOAT_EQ(bombPosition[1] + bombBox[0][1] + bombBox[1][1] / 2.0f, birdBox[0][1] + bombHeight / 2.0f);
    // It took the bird's velocity; the fall is added from its first tick on.
    float velocity[2];
    bomb->GetVelocity(velocity);
    EXPECT_NEAR(velocity[0], -kSpeed, 0.1f);
    Tick(3);
    // The bird is still over the cat, but its bomb is gone, so no second one follows.
    EXPECT_EQ(Bullets().size(), 1u);  // one bomb only
}

TEST_F(BombBirdTest, WithoutACatItKeepsItsBombAndAWaitingBirdOutOfViewIsDeactivated)
{
    WritePreset(kBombIni);
    cBombBird* bird = AddBird(0.0f, 0.0f);
    // No cat exists in this level, so the bird crosses the whole view without a target and still
    // has its bomb at the end.
    StartWithoutHero({});
    bird->Reset();
    int guard = 0;
    while (bird->mFlying != 0 && guard++ < 1000)
        Tick();
    ASSERT_EQ(bird->mFlying, 0);
    EXPECT_EQ(bird->mCarriesBomb, 1);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_TRUE(Active(bird));
    // The placement leaves the view: no lingering for a waiting bird.
    MoveView(5000.0f, 0.0f);
    Tick();
    EXPECT_FALSE(Active(bird));
    // Deactivated is not removed: a bird that is merely out of view stays enabled, unlike one that
    // has fallen out dead.
    EXPECT_TRUE(Enabled(bird));
}

TEST_F(BombBirdTest, TheFlySoundPlaysWhileItCrossesAndIsReleasedWhenItIsDeactivated)
{
    // Gives the level a sound of this name, so that IsPlaying can tell a running sound from a
    // silent one.
    UseRecordedSounds({"BIRD_FLY"});
    WritePreset(kBombIni);
    cBombBird* bird = AddBird(0.0f, 0.0f);
    StartWithoutHero({});
    bird->Reset();
    EXPECT_TRUE(bird->mFlySound.IsPlaying());
    int guard = 0;
    while (bird->mFlying != 0 && guard++ < 1000)
        Tick();
    // The end of the flight stops the sound, although the bird itself is still active and waiting.
    EXPECT_FALSE(bird->mFlySound.IsPlaying());
    // A second flight starts the sound again, so that the deactivation can be checked with a sound
    // that is really playing.
    bird->Reset();
    ASSERT_TRUE(bird->mFlySound.IsPlaying());
    bird->Deactivate();
    EXPECT_FALSE(bird->mFlySound.IsPlaying());
    EXPECT_TRUE(Enabled(bird));  // only a dead bird goes with it
}

TEST_F(BombBirdTest, AnyHitKillsOnceAndTheBirdFallsOutOfThePicture)
{
    WritePreset(kBombIni);
    cBombBird* bird = AddBird(0.0f, 0.0f);
    StartWithoutHero({});
    bird->Reset();
    // Brings the bird 200 units into its flight, well away from the edge where it began.
    Tick(50);
    const int32_t defeated = mContext->mEnemiesDefeated;
    actortest::PlayedSounds().clear();
    float push[2] = {0.0f, 0.0f};
    // Returns true for the hit that kills. No object is named as the source and the push is zero,
    // so the fall below comes from the death itself.
    EXPECT_TRUE(bird->OnDamage(-1.0f, nullptr, push, true));
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    EXPECT_EQ(bird->mBirdState, cBombBird::kStateDead);
    EXPECT_EQ(bird->mVelocity[1], 5.0f);
    // A dead bird gives up its class and touch mask, so it no longer takes part as an enemy while
    // it falls.
    EXPECT_EQ(bird->mClassWord, 0);
    EXPECT_EQ(bird->mTouchMask, 0);
    EXPECT_EQ(bird->mCarriesBomb, 1);  // kept, never dropped
    EXPECT_EQ(actortest::CountSound("BIRD_STUN"), 1);
    // The second hit is refused, and the count below stays where it was.
    EXPECT_FALSE(bird->OnDamage(-1.0f, nullptr, push, true));
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    int guard = 0;
    // The dead bird stays enabled while it falls and goes once it has left the picture. The guard
    // bounds the wait.
    while (Enabled(bird) && guard++ < 1000)
        Tick();
    EXPECT_FALSE(Enabled(bird));
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(BombBirdTest, AMineBlastABulletAndTheFrozenCatsTouchEachKillIt)
{
    enum Hit { kBlast, kBullet, kFrozenTouch };
    for (Hit hit : {kBlast, kBullet, kFrozenTouch}) {
        SCOPED_TRACE(static_cast<int>(hit));
        TearDown();
        SetUp();
        BirdPresetData data;
        data.sleep = true;  // the freeze itself leaves it alive
        WritePreset(kBombIni, data);
        WriteHeroData();
        fixtures::IniWriter mineIni;
        const std::string image = "DATA\\OBJECTS\\MINE\\idle.tga";
        ASSERT_TRUE(fixtures::WriteAnimationStrip(image, 1));
        mineIni.Section("idle").Key("name", image).Key("frames", 1).Key("time", 200);
        ASSERT_TRUE(mineIni.Write(kMineIniPath));
        // The mine's file is written after WritePreset has already emptied the cache, so the cache
        // is dropped once more before the level loads it.
        IniFreeCache();
        SetLines({{-1000, 0, 1000, 0, 0}});
        // Cat and mine stand far from the bird, so that nothing but the chosen hit can reach it.
        cHero* hero = AddHero(-300.0f, 0.0f);
        cBombBird* bird = AddBird(0.0f, -100.0f);
        const float box[4] = {-10.0f, -10.0f, 20.0f, 20.0f};
        auto* mine = dynamic_cast<cMine*>(Place(cMine::kTypeId, 300.0f, -300.0f, box, kProtoSolid | kProtoUpdated));
        ASSERT_NE(mine, nullptr);
        StartLevel();
        FinishRespawn();
        MoveView(0.0f, -100.0f);
        bird->Reset();
        // Reset put the bird at the edge of the view, so it is moved to the middle before the
        // tick.
        bird->mPosition[0] = 0.0f;
        Tick();
        ASSERT_TRUE(Active(bird));
        const int32_t defeated = mContext->mEnemiesDefeated;
        switch (hit) {
        case kBlast:
            // The blast is set off by hand with the mine 40 to the side of the bird, at the same
            // height.
            mine->mPosition[0] = bird->mPosition[0] + 40.0f;
            mine->mPosition[1] = bird->mPosition[1];
            mine->DamageAround();
            break;
        case kBullet: {
            auto* bullet = dynamic_cast<cBullet*>(mLevel->SpawnObject(cBullet::kTypeId));
            ASSERT_NE(bullet, nullptr);
            bullet->SetPosition(bird->mPosition);
            // The touch is called directly, so the case does not depend on the bullet's flight or
            // on the collision pass.
            bullet->OnTouch(bird);
            break;
        }
        case kFrozenTouch:
            mContext->mFreezeTime = 5000;
            // One tick lets the bird take over the freeze. It must be frozen and alive before the
            // cat touches it, or the touch would prove nothing.
            Tick();
            ASSERT_EQ(bird->mFrozen, 1);
            ASSERT_NE(bird->mBirdState, cBombBird::kStateDead);
            bird->OnHeroTouch(hero);
            break;
        }
        EXPECT_EQ(bird->mBirdState, cBombBird::kStateDead);
        // Exactly one more in each case, as the count is taken after the set-up and before the
        // hit.
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    }
}

TEST_F(BombBirdTest, FreezeOrSleepWithoutASleepPictureKillsWithoutCountOrSound)
{
    struct Case {
        const char* name;
        bool freeze;
        bool sleepPicture;
        // Expected outcome: without a sleep picture both bonuses end the bird, and with one it
        // lives through them.
        bool dies;
    } cases[] = {
        {"freeze, no sleep picture", true, false, true},
        {"sleep, no sleep picture", false, false, true},
        {"freeze with a sleep picture", true, true, false},
        {"sleep with a sleep picture", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BirdPresetData data;
        data.sleep = c.sleepPicture;
        WritePreset(kBombIni, data);
        cBombBird* bird = AddBird(0.0f, 0.0f);
        StartWithoutHero({});
        bird->Reset();
        Tick(5);
        const int32_t defeated = mContext->mEnemiesDefeated;
        actortest::PlayedSounds().clear();
        if (c.freeze)
            mContext->mFreezeTime = 5000;
        else
            mContext->mSleepTime = 5000;
        Tick();
        EXPECT_EQ(bird->mBirdState == cBombBird::kStateDead, c.dies);
        // A bird that ends this way is not credited to the player, in contrast to one that is hit.
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated);
        EXPECT_EQ(actortest::CountSound("BIRD_STUN"), 0);
        if (!c.freeze && c.sleepPicture) {
            // Index 2 is the sleep picture. Just the sleeping bird is checked for it, not the
            // frozen one.
            EXPECT_EQ(bird->mAnimationIndex, 2);
        }
    }
}

TEST_F(BombBirdTest, AFrozenBirdGlidesToAHaltAndPicksUpAgain)
{
    BirdPresetData data;
    data.sleep = true;  // frozen, it lives
    WritePreset(kBombIni, data);
    const BirdPlacement placement = {1, 30, 400, 0, 0, 0};
    cBombBird* bird = AddBird(0.0f, 0.0f, placement);
    StartWithoutHero({});
    bird->Reset();
    Tick(10);
    // Ten ticks of 10, with a start delay of zero.
    ASSERT_EQ(bird->mPhase, 100u);
    // Freeze time left -> the wave's step that tick: slowing over the first
    // half second, halted, picking up over the last half second.
    struct Step {
        int32_t left;
        uint32_t phaseStep;
    } steps[] = {{10000, 10}, {9750, 5}, {9600, 2}, {9000, 0}, {5000, 0}, {400, 2}, {250, 5}};
    // Follows the expected speed: it is halved on each of the seven ticks, from 4 down to 0.03125.
    float speed = kSpeed;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.left);
        // The time is set anew before each tick, so the steps need not follow from one another.
        mContext->mFreezeTime = step.left;
        const uint32_t phase = bird->mPhase;
        const float x = bird->mPosition[0];
        Tick();
        ASSERT_EQ(bird->mFrozen, 1);
        ASSERT_NE(bird->mBirdState, cBombBird::kStateDead);
        speed *= 0.5f;
        EXPECT_FLOAT_EQ(bird->mVelocity[0], speed);
        EXPECT_FLOAT_EQ(bird->mPosition[0], x + speed);
        EXPECT_EQ(bird->mPhase, phase + step.phaseStep);
        // The height belongs to the phase before the tick, as the phase moves on after it has been
        // used.
        EXPECT_NEAR(bird->mPosition[1], Wave(0.0f, 30, 400, phase), 1e-3f);
    }
    // The bonus over: the speed comes back by the start acceleration.
    mContext->mFreezeTime = 0;
    Tick();
    EXPECT_EQ(bird->mFrozen, 0);
    EXPECT_FLOAT_EQ(bird->mVelocity[0], speed + 0.5f);
    // 0.03125 plus eight steps of 0.5 passes 4, so 20 more ticks are more than enough, and the
    // speed must stop at the preset's value.
    Tick(20);
    EXPECT_FLOAT_EQ(bird->mVelocity[0], kSpeed);
}

TEST_F(BombBirdTest, EachKindTakesItsOwnPreset)
{
    struct Case {
        uint8_t kind;
        const char* name;
        const char* file;
        // Factor on the size of the box: the fish's 20 becomes 18.
        float scale;
        bool waterAttackable;
    } cases[] = {
        {0, "b_bombbird", "DATA\\OBJECTS\\RIDE_BOMB\\ride_bomb.ini", 1.0f, true},
        {1, "b_bird", "DATA\\OBJECTS\\RIDE_BOMB\\ride_bird.ini", 1.0f, true},
        {2, "b_fish", "DATA\\OBJECTS\\FISH\\ride_fish.ini", 0.9f, true},
        {3, "b_shark", "DATA\\OBJECTS\\SHARK\\ride_shark.ini", 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WritePreset(c.file);
        BirdPlacement placement;
        placement.kind = c.kind;
        cBombBird* bird = AddBird(0.0f, 0.0f, placement);
        StartWithoutHero({});
        ASSERT_NE(bird->mBirdPreset, nullptr);
        EXPECT_EQ(bird->mBirdPreset->mName, c.name);
        // The bird has two pointers to one preset, by the derived and by the base type. The cast
        // makes them comparable, as both must mean the same object.
        EXPECT_EQ(static_cast<cEnemyPreset*>(bird->mBirdPreset), bird->mPreset);
        EXPECT_EQ(bird->mBirdPreset->mStartVelocity, 4.0f);
        EXPECT_EQ(bird->mBirdPreset->mIdleDamp, 0.5f);
        EXPECT_NE(bird->mBirdPreset->mBomb, nullptr);
        EXPECT_EQ(bird->mClassWord, kClassEnemy);
        EXPECT_EQ(bird->mTouchMask, 0x400);
        // The shark is the one kind of the four that water cannot attack.
        EXPECT_EQ(bird->IsWaterAttackable(), c.waterAttackable);
        float offset[2];
        float size[2];
        bird->Reset();
        bird->GetBox(offset, size);
        EXPECT_FLOAT_EQ(size[0], 20.0f * c.scale);
    }
}

TEST_F(BombBirdTest, AKindBeyondTheTableSwitchesTheBirdOff)
{
    WritePreset(kBombIni);
    BirdPlacement placement;
    // The table ends at kind 3, so 4 is the first value beyond it.
    placement.kind = 4;
    cBombBird* bird = AddBird(0.0f, 0.0f, placement);
    placement.kind = 0;
    // A valid bird in the same level shows that the bad kind switches off its own bird and leaves
    // the others running.
    cBombBird* good = AddBird(50.0f, 0.0f, placement);
    StartWithoutHero({});
    Tick(5);
    EXPECT_EQ(bird->mPreset, nullptr);
    EXPECT_FALSE(Enabled(bird));
    EXPECT_TRUE(Enabled(good));
}

TEST_F(BombBirdTest, SoundNamesAreCutTo31Characters)
{
    BirdPresetData data;
    data.stun = std::string(40, 'S');
    WritePreset(kBombIni, data);
    cBombBird* bird = AddBird(0.0f, 0.0f);
    StartWithoutHero({});
    ASSERT_NE(bird->mBirdPreset, nullptr);
    // Building the string reads up to the closing zero, so this also shows that the shortened name
    // is terminated.
    EXPECT_EQ(std::string(bird->mBirdPreset->mStunSound), std::string(31, 'S'));
}

// A flying bird draws its frame and then the carried bomb, one cel of the
// whole image (as the bomb it drops), centred under its box, in its own
// untinted colours; frozen, only the bird is tinted. A waiting bird draws nothing, nor one without its bomb
// a bomb.
TEST_F(BombBirdTest, DrawsItsFrameAndTheCarriedBombUnderItsBoxTintedOnlyItselfWhileFrozen)
{
    BirdPresetData data;
    data.sleep = true;
    WritePreset(kBombIni, data);
    // A bomb picture of 8 x 12.
    fixtures::TgaLayout bomb;
    // WritePreset has just written its own bomb picture to this path. The new one has to replace
    // it before the level starts and loads the image.
    bomb.depth = 32;
    bomb.width = 8;
    bomb.height = 12;
    bomb.descriptor = 0x28;
    bomb.pixels.assign(8 * 12 * 4, 0xFF);
    ASSERT_TRUE(fixtures::WriteGameFile("DATA\\OBJECTS\\RIDE_BOMB\\bomb.tga", fixtures::MakeTga(bomb)));
    cBombBird* bird = AddBird(0.0f, 0.0f);
    StartWithoutHero({});
    bird->Reset();
    // Moved off the origin, so that a position left out of the drawing would show in the checks.
    bird->mPosition[0] = 30.0f;
    bird->mPosition[1] = -20.0f;
    Zest::Image* bombImage = bird->mBirdPreset->mBomb;
    ASSERT_NE(bombImage, nullptr);
    bombImage->mNumRows = 2;  // as a template of another object may cut it: not the bomb

    struct Case {
        const char* name;
        uint8_t frozen;
        uint32_t birdColour;
    } cases[] = {
        {"plain", 0, 0xFFFFFFFFu},
        {"frozen", 1, kFrozenColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by hand and without a tick, so the bird keeps its place and picture in both cases.
        bird->mFrozen = c.frozen;
        mContext->mFreezeTime = 5000;
        // Collects the quads of one drawing. Made anew for each case, so the quads of the previous
        // one are not counted again.
        actortest::LevelFrame frame;
        bird->Draw();
        const auto& quads = frame.mTarget.mQuads;
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].image, bird->mBirdPreset->mAnimations[cBirdPreset::kFlyBomb].image);
        EXPECT_EQ(quads[1].image, bombImage);
        for (const Zest::ColoredTriVertex& v : quads[0].vertices)
            EXPECT_EQ(v.mDiffuse, c.birdColour);
        for (const Zest::ColoredTriVertex& v : quads[1].vertices) {
            EXPECT_EQ(v.mDiffuse, 0xFFFFFFFFu);
            EXPECT_EQ(v.mSpecular, 0u);
        }
        // One cel: the whole image.
        float v0 = 1e9f;
        float v1 = -1e9f;
        // Finds the vertical texture range of the quad. With the image cut into two rows it would
        // span half, so 0 to 1 proves that the row count was passed over.
        for (const Zest::ColoredTriVertex& v : quads[1].vertices) {
            v0 = std::min(v0, v.mV);
            v1 = std::max(v1, v.mV);
        }
        EXPECT_FLOAT_EQ(v0, 0.0f);
        EXPECT_FLOAT_EQ(v1, 1.0f);
        // Drawing must leave the row count of the image at 2, as the image may be shared with
        // another object.
        EXPECT_EQ(bombImage->mNumRows, 2);
        // A cel of 8 x 12 centred at (box centre x, box bottom + 6).
        float extent[4];
        worldtest::QuadExtent(quads[1], extent);
        const float parallax[2] = {1.0f, 1.0f};
        // Half of the 8 is taken from x 30, and the top is the lower side of the box, -20 + 10.
        // That makes (26, -10) in the world, turned into screen coordinates below.
        const float topLeft[2] = {30.0f - 4.0f, -20.0f + 10.0f};
        float screen[2];
        WorldToScreen(screen, topLeft, parallax);
        EXPECT_FLOAT_EQ(extent[0], screen[0]);
        EXPECT_FLOAT_EQ(extent[1], screen[1]);
        EXPECT_FLOAT_EQ(extent[2], screen[0] + 8.0f);
        EXPECT_FLOAT_EQ(extent[3], screen[1] + 12.0f);
        // The bird's own box and colours are kept.
        EXPECT_EQ(bird->mCornerColour[0], 0xFFFFFFFFu);
        float offset[2];
        float size[2];
        bird->GetBox(offset, size);
        EXPECT_EQ(offset[0], -10.0f);
        EXPECT_EQ(size[1], 20.0f);
    }
    bird->mFrozen = 0;

    // Without its bomb only the bird; waiting, nothing.
    bird->mCarriesBomb = 0;
    {
        // A fresh frame in its own block, so the single quad counted here is the bird's.
        actortest::LevelFrame frame;
        bird->Draw();
        EXPECT_EQ(frame.mTarget.mQuads.size(), 1u);
    }
    bird->mFlying = 0;
    {
        actortest::LevelFrame frame;
        bird->Draw();
        EXPECT_TRUE(frame.mTarget.mQuads.empty());
    }
}

// The cat falling onto a flying bird stomps it in the level's collision
// pass: the bird dies once, counted, and the cat bounces off unhurt.
TEST_F(BombBirdTest, TheCatLandingOnAFlyingBirdStompsItAndBounces)
{
    BirdPresetData data;
    data.impulseVel = 6.0f;
    WritePreset(kBombIni, data);
    cBombBird* bird = AddBird(0.0f, -40.0f);
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    cHero* hero = AddHero(-300.0f, 0.0f);
    StartLevel();
    FinishRespawn();
    mContext->mMaxHealth = 5.0f;
    // Health stands at its maximum, so any harm the cat took from the contact would show below.
    mContext->mHealth = 5.0f;
    MoveView(0.0f, 0.0f);
    bird->Reset();
    // The bird hangs in the cat's way down; the cat drops from above it.
    bird->mPosition[0] = 0.0f;
    bird->mPosition[1] = -40.0f;
    bird->mVelocity[0] = 0.0f;
    // Clearing the velocity is not enough, as the bird would speed up again to its start velocity
    // and fly out from under the cat.
    bird->mBirdPreset->mStartVelocity = 0.0f;
    hero->mPosition[0] = 0.0f;
    // 20 above the bird and at rest, so the cat falls onto it by itself.
    hero->mPosition[1] = -60.0f;
    hero->mVelocity[0] = 0.0f;
    hero->mVelocity[1] = 0.0f;
    const int32_t defeated = mContext->mEnemiesDefeated;
    actortest::PlayedSounds().clear();
    int guard = 0;
    while (bird->mBirdState != cBombBird::kStateDead && guard++ < 60)
        Tick();
    ASSERT_EQ(bird->mBirdState, cBombBird::kStateDead);
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    EXPECT_EQ(actortest::CountSound("HERO_MONSTER"), 1);
    EXPECT_EQ(actortest::CountSound("BIRD_STUN"), 1);
    // Negative y is upwards, so the cat is on its way up again.
    EXPECT_LT(hero->mVelocity[1], 0.0f);
    EXPECT_EQ(mContext->mHealth, 5.0f);
    // The cleared class lets the cat fall through the dead bird without a second stomp or any
    // harm.
    EXPECT_EQ(bird->mClassWord, 0);
    // Falling through it afterwards changes nothing.
    Tick(20);
    EXPECT_EQ(mContext->mEnemiesDefeated, defeated + 1);
    EXPECT_EQ(mContext->mHealth, 5.0f);
}

// A dead bird is not killed again by a freeze or the sleep bonus: no
// second count, no more coins, its fall goes on.
TEST_F(BombBirdTest, FreezeOrSleepOnADeadBirdChangesNothing)
{
    struct Case {
        const char* name;
        bool freeze;
        bool sleepPicture;
    } cases[] = {
        {"freeze, no sleep picture", true, false},
        {"sleep, no sleep picture", false, false},
        {"freeze with a sleep picture", true, true},
        {"sleep with a sleep picture", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BirdPresetData data;
        data.sleep = c.sleepPicture;
        WritePreset(kBombIni, data);
        cBombBird* bird = AddBird(0.0f, -200.0f);
        StartWithoutHero({});
        bird->Reset();
        // Put in the middle of the view, so that the fall is still going on when the bonus begins.
        bird->mPosition[0] = 0.0f;
        Tick();
        float push[2] = {0.0f, 0.0f};
        ASSERT_TRUE(bird->OnDamage(-1.0f, nullptr, push, true));
        // Lets the death finish, with whatever it spawned, before the numbers are taken.
        Tick(3);
        const int32_t defeated = mContext->mEnemiesDefeated;
        // The sum of both lists, because an object moving from the spawn list into the level would
        // change each of them but not the total.
        const uint32_t spawned = mLevel->mSpawnList.count + mLevel->mObjects.count;
        const uint32_t seed = gRandomSeed.state;
        const float vy = bird->mVelocity[1];
        actortest::PlayedSounds().clear();
        if (c.freeze)
            mContext->mFreezeTime = 5000;
        else
            mContext->mSleepTime = 5000;
        Tick();
        EXPECT_EQ(bird->mBirdState, cBombBird::kStateDead);
        EXPECT_EQ(mContext->mEnemiesDefeated, defeated);
        EXPECT_EQ(mLevel->mSpawnList.count + mLevel->mObjects.count, spawned);
        EXPECT_EQ(gRandomSeed.state, seed);  // no drop roll
        EXPECT_TRUE(actortest::PlayedSounds().empty());
        // Still falling on from where it was, not thrown back to 5.
        EXPECT_FLOAT_EQ(bird->mVelocity[1], vy + 0.01f);
        // The bird is still falling after the bonus tick. It is neither removed early nor brought
        // back to life.
        EXPECT_TRUE(Enabled(bird));
    }
}

} // namespace
