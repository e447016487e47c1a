// The win screen inside the game's application: the launch cadence and the
// rockets drawn from both generators, their angles and delays, bursts, the
// flash, a layout without the particle host, and the continue button.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Random.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/GameDialogs.h"
#include "game/screens/WinMenu.h"
#include "game/ui/Sprite.h"
#include "tests/game/GameAppFixture.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/RandomSeed.h"

namespace {

using Zest::CWinMenu;
using gameapptest::Rect;

// One seed for each of the two random sources: kSeed goes to the Twister behind Zest::RandomInt,
// kLcgState straight into the state of the game generator, gRandomSeed. Keeping them apart lets a
// test tell which source a value was drawn from.
constexpr uint32_t kSeed = 20240611u;
constexpr uint32_t kLcgState = 987654321u;

class WinMenuTest : public gameapptest::GameAppTest {
protected:
    // Reads mFireworkEmitters, so BootWin has to set that before it calls Boot. A count of 0 still
    // adds the "firework" object, only with no emitters allowed; a negative count leaves it out.
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        std::vector<lyttools::Record> children;
        if (mFireworkEmitters >= 0) {
            children.push_back(lyttools::Object("firework", 3, 6,
                                                {{"_intMaxEmitters", std::to_string(mFireworkEmitters)},
                                                 {"_intMaxParticles", "4000"}}));
        }
        children.push_back(lyttools::Object("sprAddPlane", 3, 0, Rect(0, 0, 320, 240)));
        children.push_back(lyttools::Object("btnContinue", 5, 0, Rect(200, 200, 100, 30)));
        layout.items.push_back({"mnWin", lyttools::Object("root", 1, 0, Rect(0, 0, 320, 240), children)});
    }

    // The application on a small window showing the win screen; the fade
    // is over, so nothing else draws a random number.
    CWinMenu* BootWin(int fireworkEmitters = 200)
    {
        mFireworkEmitters = fireworkEmitters;
        Zest::SetScreenMaker(Zest::SLOT_WIN, [](Zest::GameApp&, int32_t) -> Zest::Widget* { return new CWinMenu(); });
        Boot(gameapptest::SmallWindow());
        EXPECT_GE(RunUntilFadeDone(1000, false), 0);
        Zest::SwitchScreen(-1, mApp.get(), Zest::SLOT_WIN);
        return dynamic_cast<CWinMenu*>(Screen(Zest::SLOT_WIN));
    }

    // Called after BootWin, so that numbers drawn during start-up cannot shift the sequences the
    // tests work out from the seeds.
    static void SeedBoth()
    {
        Zest::SeedRandom(kSeed);
        gRandomSeed.state = kLcgState;
    }

    int mFireworkEmitters = 200;  // -1: no "firework" object
};

int ActiveEmitters(const cParticleSystem& system)
{
    int n = 0;
    for (int32_t i = 0; i < system.mEmitterCount; ++i)
        n += system.mEmitters[i].IsActive() ? 1 : 0;
    return n;
}

TEST_F(WinMenuTest, RocketsLaunchEvery151UpdatesInTwosAndThreesFromTheGameGenerator)
{
    CWinMenu* menu = BootWin();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->mFireworkSystem, nullptr);
    EXPECT_EQ(menu->mLaunchCountdown, 0);
    EXPECT_EQ(menu->mFlash, 0);
    ASSERT_NE(menu->mFlashSprite, nullptr);

    // The counts the game generator gives: one draw for the count, then one
    // per trail for its speed; nothing else draws from it in between.
    cRandomSeed expected{kLcgState};
    std::vector<int> counts;
    for (int launch = 0; launch < 4; ++launch) {
        // Turns a draw of 0 to 32767 into a count of 2 or 3 by its top bit: 16383 x 2 >> 15 is 0
        // and gives 2, 16384 x 2 >> 15 is 1 and gives 3.
        const int n = (expected.Next() * 2 >> 15) + 2;
        counts.push_back(n);
        // The three trails of each rocket use up one draw apiece for their speeds; skipping these
        // keeps the next count in step with the screen's.
        for (int t = 0; t < 3 * n; ++t)
            expected.Next();
    }

    SeedBoth();
    std::vector<int> launchedAt;
    std::vector<int> launchedCounts;
    for (int update = 1; update <= 3 * 151 + 1; ++update) {
        // Read before the update, since the launching update refills the countdown: zero
        // beforehand is the sign of a launch.
        const int32_t before = menu->mLaunchCountdown;
        menu->Update();
        if (before == 0) {
            EXPECT_EQ(menu->mLaunchCountdown, Zest::kWinLaunchPeriod);
            launchedAt.push_back(update);
            // The new rockets' emitters have had their first step.
            int fresh = 0;
            for (const Zest::WinRocket& rocket : menu->mRockets)
                fresh += rocket.emitter->mClock == 10 ? 1 : 0;
            launchedCounts.push_back(fresh / 3);
        }
    }
    EXPECT_EQ(launchedAt, (std::vector<int>{1, 152, 303, 454}));
    EXPECT_EQ(launchedCounts, counts);
    EXPECT_EQ(gRandomSeed.state, expected.state);
    // Both sizes turn up over a few launches from this seed.
    EXPECT_NE(std::count(counts.begin(), counts.end(), 2), 0);
    EXPECT_NE(std::count(counts.begin(), counts.end(), 3), 0);
}

// Works out each launch from the seeds and compares all its trails. Launch is called directly with
// the rocket count, so no number is drawn for the count and the game generator's first one is
// already the first trail's speed.
TEST_F(WinMenuTest, TheRocketsAnglesDelaysSpeedsAndColoursFollowBothGenerators)
{
    CWinMenu* menu = BootWin();
    ASSERT_NE(menu, nullptr);
    struct Case {
        int n;
        std::vector<float> angles;  // per rocket, before the trails spread it
        std::vector<int> delays;
    };
    // Angles are in radians with y growing downwards, so negative ones point up: -1.885 is 108
    // degrees, left of vertical, and -1.414 is 81 degrees, right of it. The delays fit 500 split
    // by the rocket count in whole numbers: 500 / 3 is 166, which gives 0, 166 and 332.
    const Case cases[] = {
        {1, {-1.8849556f}, {0}},
        {2, {-1.8849556f, -1.4137167f}, {0, 250}},
        {3, {-1.8849556f, -1.3613569f, -1.6755161f}, {0, 166, 332}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Both are emptied together: the rocket entries point at emitters of this system, and
        // entries left from the last case would spoil the size check.
        menu->mFireworkSystem->Clear();
        menu->mRockets.clear();

        // What the generators will give: per rocket a discarded and a colour
        // value of the Twister, per trail a speed of the game generator.
        Zest::SeedRandom(kSeed);
        std::vector<int> colours;
        for (int i = 0; i < c.n; ++i) {
            (void)Zest::RandomInt();
            colours.push_back(Zest::RandomInt() % 6);
        }
        // A private copy of the generator, so predicting the speeds, from 5.0 for a draw of 0 to
        // 5.2 for 32767, leaves gRandomSeed as it is.
        cRandomSeed lcg{kLcgState};
        std::vector<float> speeds;
        for (int i = 0; i < 3 * c.n; ++i)
            speeds.push_back(5.0f + 0.2f * static_cast<float>(lcg.Next()) / 32767.0f);

        // Needed after the predictions, which took their colours from the very Twister that Launch
        // is about to use.
        SeedBoth();
        menu->Launch(c.n);
        ASSERT_EQ(menu->mRockets.size(), static_cast<size_t>(3 * c.n));
        for (int i = 0; i < c.n; ++i) {
            for (int t = 0; t < 3; ++t) {
                SCOPED_TRACE("rocket " + std::to_string(i) + " trail " + std::to_string(t));
                const Zest::WinRocket& rocket = menu->mRockets[static_cast<size_t>(3 * i + t)];
                const cParticleEmitter& e = *rocket.emitter;
                EXPECT_EQ(rocket.trail, t);
                EXPECT_EQ(rocket.colour, colours[static_cast<size_t>(i)]);
                // The three trails of a rocket fan out by tiny steps about its angle: the offsets
                // are -0.0118, -0.0039 and +0.0039 for trails 0, 1 and 2.
                const float angle = c.angles[static_cast<size_t>(i)] - 0.0117809735f + 0.007853982f * t;
                const float speed = speeds[static_cast<size_t>(3 * i + t)];
                EXPECT_NEAR(e.mVelocity[0], std::cos(angle) * speed, 1e-5);
                EXPECT_NEAR(e.mVelocity[1], std::sin(angle) * speed, 1e-5);
                EXPECT_EQ(e.mDelay, c.delays[static_cast<size_t>(i)]);
                EXPECT_FLOAT_EQ(e.mPosition[0], 450.0f);
                EXPECT_FLOAT_EQ(e.mPosition[1], 350.0f);
                EXPECT_EQ(e.mPositionShape.type, kShapeTrail);
                EXPECT_EQ(e.mVelocityShape.type, kShapeRing);
                EXPECT_FLOAT_EQ(e.mVelocityShape.s9, 0.5f);
                EXPECT_EQ(e.mDuration, -1);
                EXPECT_FLOAT_EQ(e.mRate, 50.0f);
                EXPECT_EQ(e.mTypes[0], gParticleTypes[52]);
                EXPECT_EQ(e.mHeadType, gParticleTypes[51]);
                EXPECT_EQ(e.mLifetimeMin, 500);
                EXPECT_EQ(e.mLifetimeRange, 500);
                EXPECT_FLOAT_EQ(e.mAcceleration[1], 0.05f);
                EXPECT_FLOAT_EQ(e.mDamping, 1.0f);
                EXPECT_FLOAT_EQ(e.mInherit, 0.7f);
                EXPECT_FLOAT_EQ(e.mRotationRange, 6.2831855f);
                EXPECT_FLOAT_EQ(e.mColourRange[0], -0.3f);
                const Zest::Color& colour = Zest::kFireworkColours[rocket.colour];
                EXPECT_FLOAT_EQ(e.mColour[0], static_cast<float>(colour.mRed) / 255.0f);
                EXPECT_FLOAT_EQ(e.mColour[2], static_cast<float>(colour.mBlue) / 255.0f);
            }
        }
        EXPECT_EQ(gRandomSeed.state, lcg.state);
        // The first rocket leans left, the second right.
        EXPECT_LT(menu->mRockets[0].emitter->mVelocity[0], 0.0f);
        if (c.n > 1) {
            EXPECT_GT(menu->mRockets[3].emitter->mVelocity[0], 0.0f);
        }
    }
}

// Update drops a trail once its vertical speed is above 1.5, and only trail 0 sets off a burst as
// it goes. The test writes speeds straight into the emitters to bring each trail to that point
// without flying it there.
TEST_F(WinMenuTest, OnlyTheFirstTrailBurstsOnceItFallsAndEveryFallingTrailGoes)
{
    CWinMenu* menu = BootWin();
    ASSERT_NE(menu, nullptr);
    menu->mLaunchCountdown = 100000;  // no launch in this test
    SeedBoth();
    menu->Launch(1);
    ASSERT_EQ(menu->mRockets.size(), 3u);
    cParticleEmitter* first = menu->mRockets[0].emitter;
    cParticleEmitter* second = menu->mRockets[1].emitter;
    cParticleEmitter* third = menu->mRockets[2].emitter;

    // Trails 1 and 2 fall: they go without a burst.
    second->mVelocity[1] = 1.6f;
    third->mVelocity[1] = 1.6f;
    first->mVelocity[1] = 1.5f;  // not above 1.5 yet
    // Without this the pull of 0.05 set at launch could carry the speed over 1.5 within the
    // update.
    first->mAcceleration[1] = 0.0f;
    menu->Update();
    ASSERT_EQ(menu->mRockets.size(), 1u);
    EXPECT_EQ(menu->mRockets[0].emitter, first);
    EXPECT_FALSE(second->IsActive());
    EXPECT_FALSE(third->IsActive());
    EXPECT_EQ(menu->mFlash, 0);
    EXPECT_EQ(ActiveEmitters(*menu->mFireworkSystem), 1);

    // Trail 0 falls: sixteen spokes, the ring flash and the glow where it is.
    first->mVelocity[1] = 1.75f;
    const float x = first->mPosition[0] + first->mVelocity[0];
    const float y = first->mPosition[1] + first->mVelocity[1];
    // Steps the particle system alone: the menu's own Update would notice the falling rocket and
    // burst it before the test can look.
    menu->mFireworkSystem->Update();  // one step: the rocket moves to (x, y)
    ASSERT_FLOAT_EQ(first->mPosition[0], x);
    Zest::SeedRandom(kSeed);
    // The burst's first draw turns the whole star: a remainder of 2500 gives 0.25 x 6.2831855, a
    // quarter turn. Seeding again afterwards lets Burst draw the same number.
    const float theta0 = static_cast<float>(Zest::RandomInt() % 10000) / 10000.0f * 6.2831855f;
    Zest::SeedRandom(kSeed);
    // Counted on the pool before the host's own step ends the glow.
    const int32_t burstColour = menu->mRockets[0].colour;
    std::vector<cParticleEmitter*> started;
    for (int32_t i = 0; i < menu->mFireworkSystem->mEmitterCount; ++i)
        started.push_back(&menu->mFireworkSystem->mEmitters[i]);
    menu->Burst(burstColour, x, y);
    EXPECT_EQ(menu->mFlash, Zest::kWinFlashStep);
    int spokes = 0;
    int rings = 0;
    int glows = 0;
    for (cParticleEmitter* e : started) {
        if (!e->IsActive() || e == first)
            continue;
        if (e->mTypes[0] == gParticleTypes[58]) {
            // The spokes are 0.3926991 apart, a sixteenth of a turn, and the counter gives each
            // its angle. This counts on the pool holding them in the order they were started:
            // spoke 4 stands at a right angle to spoke 0.
            const float theta = theta0 + static_cast<float>(spokes) * 0.3926991f;
            EXPECT_NEAR(e->mVelocity[0], 5.0f * std::cos(theta), 1e-4) << spokes;
            EXPECT_NEAR(e->mVelocity[1], 5.0f * std::sin(theta), 1e-4) << spokes;
            EXPECT_NEAR(e->mPosition[0], x + 8.0f * std::cos(theta), 1e-3) << spokes;
            EXPECT_NEAR(e->mPosition[1], y + 8.0f * std::sin(theta), 1e-3) << spokes;
            EXPECT_EQ(e->mDuration, 300);
            EXPECT_EQ(e->mLifetimeMin, 700);
            EXPECT_EQ(e->mLifetimeRange, 200);
            ++spokes;
        } else if (e->mTypes[0] == gParticleTypes[57]) {
            EXPECT_EQ(e->mPositionShape.type, kShapeArc);
            EXPECT_FLOAT_EQ(e->mRate, 200.0f);
            ++rings;
        } else if (e->mTypes[0] == gParticleTypes[59]) {
            EXPECT_EQ(e->mDuration, 0);
            EXPECT_EQ(e->mLifetimeMin, 150);
            ++glows;
        }
    }
    EXPECT_EQ(spokes, 16);
    EXPECT_EQ(rings, 1);
    EXPECT_EQ(glows, 1);

    // Through the update: the falling first trail bursts and goes.
    menu->mFlash = 0;
    menu->Update();
    EXPECT_TRUE(menu->mRockets.empty());
    // The slot may already serve another emitter, so being active is not enough to fail; it must
    // also still carry the trail's type.
    EXPECT_FALSE(first->IsActive() && first->mTypes[0] == gParticleTypes[52]);
    EXPECT_EQ(menu->mFlash, Zest::kWinFlashStep);
}

TEST_F(WinMenuTest, TheFlashRisesByTwentyCapsAtFiftyAndFadesByOnePerUpdate)
{
    CWinMenu* menu = BootWin();
    ASSERT_NE(menu, nullptr);
    menu->mLaunchCountdown = 100000;
    SeedBoth();
    const int rise[] = {20, 40, 50, 50};
    for (int expected : rise) {
        menu->Burst(0, 100.0f, 100.0f);
        EXPECT_EQ(menu->mFlash, expected);
    }
    // The plane's alpha: flash x 255 / 50 after each step down; 0 once out.
    struct Step {
        int updates;  // since the last burst
        int flash;
        int alpha;
    };
    // The alpha is cut to a whole number: 49 x 255 / 50 is 249.9 and gives 249, 25 x 255 / 50 is
    // 127.5 and gives 127. The row for 51 shows that the flash stops at 0.
    const Step steps[] = {{1, 49, 249}, {2, 48, 244}, {25, 25, 127}, {49, 1, 5}, {50, 0, 0}, {51, 0, 0}};
    int done = 0;
    for (const Step& s : steps) {
        // The counter runs on from row to row, so the rows must be in rising order of updates.
        while (done < s.updates) {
            menu->Update();
            ++done;
        }
        SCOPED_TRACE(s.updates);
        EXPECT_EQ(menu->mFlash, s.flash);
        EXPECT_EQ(menu->mFlashSprite->mColor.mAlpha, s.alpha);
    }
}

TEST_F(WinMenuTest, WithoutAFireworkObjectNothingIsLaunched)
{
    CWinMenu* menu = BootWin(-1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->mFireworkSystem, nullptr);
    SeedBoth();
    // Launches fall due at updates 1, 152 and 303, and the next would be at 454, so 400 updates
    // cover three.
    for (int i = 0; i < 400; ++i)
        menu->Update();
    EXPECT_TRUE(menu->mRockets.empty());
    EXPECT_EQ(menu->mFlash, 0);
    // The counts were still drawn (three launches), the Twister never.
    cRandomSeed expected{kLcgState};
    for (int i = 0; i < 3; ++i)
        expected.Next();
    EXPECT_EQ(gRandomSeed.state, expected.state);
    Zest::SeedRandom(kSeed);
    // The first number after seeding; getting it again after Launch and Burst proves that neither
    // touched the Twister.
    const int32_t next = Zest::RandomInt();
    SeedBoth();
    menu->Launch(3);
    menu->Burst(1, 10.0f, 10.0f);
    EXPECT_TRUE(menu->mRockets.empty());
    EXPECT_EQ(Zest::RandomInt(), next);
    // The screen runs through the loop, drawn, all the same.
    EXPECT_TRUE(Tick(3));
}

// The "firework" object exists but allows no emitters, so there is a system with an empty pool.
// Launch must then add no rocket, while Burst still raises the flash.
TEST_F(WinMenuTest, AHostWithoutEmittersHasNoEmitterZeroToFallBackOn)
{
    CWinMenu* menu = BootWin(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->mFireworkSystem, nullptr);
    EXPECT_EQ(menu->mFireworkSystem->mEmitterCount, 0);
    SeedBoth();
    menu->Launch(3);
    EXPECT_TRUE(menu->mRockets.empty());
    menu->Burst(2, 50.0f, 50.0f);
    EXPECT_EQ(menu->mFlash, Zest::kWinFlashStep);
    for (int i = 0; i < 300; ++i)
        menu->Update();
    EXPECT_TRUE(menu->mRockets.empty());
    EXPECT_TRUE(Tick(3));
}

TEST_F(WinMenuTest, ContinueEntersTheScoreAndShowsTheTableFromTheWinScreen)
{
    struct Case {
        const char* what;
        int32_t score;
        uint32_t tableScore;  // every entry of the table; 0 empty
        int32_t place;
        bool written;
    };
    // Place 0 means not in the table. A score of 0 gets no place even among empty entries, and the
    // file is written only when the score got in.
    const Case cases[] = {
        {"into an empty table", 1234, 0, 1, true},
        {"below a full table", 5, 1000000, 0, false},
        {"no score", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteProfiles({profiletools::NewProfileRecord("Tom")}, "Tom");
        CWinMenu* menu = BootWin();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(gCurrentProfile, nullptr);
        gCurrentProfile->score = c.score;
        for (HighScoreEntry& entry : gHighScores)
            entry.score = c.tableScore;
        // Removed after the start, so a file found later can only come from the click.
        plat::DeleteFile(kHighScoreFileName);

        menu->OnClick("btnOk");  // not this screen's
        EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_SCORE), nullptr);
        menu->OnClick("btnContinue");
        auto* dialog = dynamic_cast<Zest::CDialogHighscore*>(mApp->FindDialog(Zest::DIALOG_SCORE));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->mFromWinScreen);
        EXPECT_EQ(dialog->mPlace, c.place);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(plat::ReadWholeFile(kHighScoreFileName, bytes), c.written);
        if (c.place > 0) {
            EXPECT_EQ(gHighScores[static_cast<size_t>(c.place - 1)].score, static_cast<uint32_t>(c.score));
            EXPECT_STREQ(gHighScores[static_cast<size_t>(c.place - 1)].name, "Tom");
        }
        mApp.reset();
        ResetAll();
        plat::ClearResolverCache();
    }
}

} // namespace
