#include <set>

#include "tests/game/GameAppFixture.h"
#include "world/RandomSeed.h"

using gameapptest::GameAppTest;
using gameapptest::StandIn;

namespace {

class MusicTest : public GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        Zest::SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
        Boot();
        // Drops whatever booting logged, so a test that reads the log sees its own calls.
        MusicCalls().clear();
    }

    // The calls one operation makes.
    template <class Operation>
    std::vector<std::string> CallsOf(Operation operation)
    {
        MusicCalls().clear();
        operation();
        return MusicCalls();
    }
};

using Calls = std::vector<std::string>;

TEST_F(MusicTest, TheMainMenusFirstRequestForTheMenuTrackChangesNothing)
{
    // The request is dropped because track 0 is both current and previous; one match alone is not
    // enough, as the repeated-track test shows.
    ASSERT_EQ(Zest::gMusicTrack, 0);
    ASSERT_EQ(Zest::gPreviousMusicTrack, 0);
    EXPECT_EQ(CallsOf([] { Zest::PlayMusicTrack(0); }), Calls{});
    EXPECT_EQ(Zest::gMusicTrack, 0);
}

TEST_F(MusicTest, AnotherTrackRightAfterStartGoesThrough)
{
    // A bonus level played at once must not keep the menu music.
    EXPECT_EQ(CallsOf([] { Zest::PlayMusicTrack(6); }), (Calls{"out 0 stop 0.005", "in 6 0 0.005 loop"}));
    EXPECT_EQ(Zest::gMusicTrack, 6);
    EXPECT_EQ(Zest::gPreviousMusicTrack, 0);
}

TEST_F(MusicTest, ARepeatedTrackRestartsOnceAndTheGuardDropsOnlyThatTrack)
{
    // Leaves current 3 and previous 0, so the next request for 3 still passes and makes both 3.
    EXPECT_EQ(CallsOf([] { Zest::PlayMusicTrack(3); }), (Calls{"out 0 stop 0.005", "in 3 0 0.005 loop"}));
    // The playing track asked for again fades out and in again...
    EXPECT_EQ(CallsOf([] { Zest::PlayMusicTrack(3); }), (Calls{"out 3 stop 0.005", "in 3 0 0.005 loop"}));
    EXPECT_EQ(Zest::gPreviousMusicTrack, 3);
    // ...once: a third request for it is dropped,
    EXPECT_EQ(CallsOf([] { Zest::PlayMusicTrack(3); }), Calls{});
    // but the next other track is not.
    EXPECT_EQ(CallsOf([] { Zest::PlayMusicTrack(0); }), (Calls{"out 3 stop 0.005", "in 0 0 0.005 loop"}));
    EXPECT_EQ(Zest::gMusicTrack, 0);
    EXPECT_EQ(Zest::gPreviousMusicTrack, 3);
}

TEST_F(MusicTest, StopMusicFadesEverythingOutAndTheNextChangeFadesNothingOut)
{
    Zest::PlayMusicTrack(2);
    EXPECT_EQ(CallsOf([] { Zest::StopMusic(); }), (Calls{"outall stop 0.005"}));
    EXPECT_EQ(Zest::gMusicTrack, -1);
    EXPECT_EQ(Zest::gPreviousMusicTrack, 2);
    // StopMusic left -1 as the current track, so there is nothing to fade out and one call is
    // expected.
    Calls next = CallsOf([] { Zest::PlayRandomTheme(); });
    ASSERT_EQ(next.size(), 1u);
    // The track is random here, so just the start of the call is compared.
    EXPECT_EQ(next[0].rfind("in ", 0), 0u) << next[0];

    Zest::StopMusic();
    EXPECT_EQ(CallsOf([] { Zest::PlayMusicTrack(6); }), (Calls{"in 6 0 0.005 loop"}));
}

TEST_F(MusicTest, RandomThemesNeverRepeatTheOldOneAndNeverPickTheFifth)
{
    struct Case {
        int32_t old;
        std::set<int32_t> possible;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4}},   // menu
        {6, {1, 2, 3, 4}},   // bonus
        {-1, {1, 2, 3, 4}},  // stopped
        {1, {2, 3, 4}},
        {2, {3, 4, 1}},
        {3, {4, 1, 2}},
        {4, {1, 2, 3}},
        {5, {2, 3, 4}},      // the fifth, only ever asked for by name
    };
    // A fixed seed makes the draws, and so the result, the same in every run.
    gRandomSeed.state = 20240611;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        std::set<int32_t> seen;
        for (int i = 0; i < 400; ++i) {
            // Put back before every draw, since the previous draw replaced it with the chosen
            // track.
            Zest::gMusicTrack = c.old;
            Calls calls = CallsOf([] { Zest::PlayRandomTheme(); });
            const int32_t chosen = Zest::gMusicTrack;
            ASSERT_TRUE(c.possible.count(chosen)) << chosen;
            ASSERT_EQ(Zest::gPreviousMusicTrack, c.old);
            const std::string in = "in " + std::to_string(chosen) + " 0 0.005 loop";
            if (c.old == -1)
                ASSERT_EQ(calls, Calls{in});
            else
                ASSERT_EQ(calls, (Calls{"out " + std::to_string(c.old) + " stop 0.005", in}));
            seen.insert(chosen);
        }
        // Equality works both ways: 400 draws must reach every possible theme, not merely avoid
        // the others.
        EXPECT_EQ(seen, c.possible);
    }
}

TEST_F(MusicTest, TheThemeComesFromOneStepOfTheGamesGenerator)
{
    // Each state is the one whose next step draws r.
    struct Case {
        int32_t old;
        int32_t r;
        uint32_t state;
        int32_t expected;
    };
    // The expected tracks fit r scaled from 0..32767. From track 0 there are four choices: 8192 *
    // 4 / 32768 = 1, plus 1 is track 2. From track 3 there are three: 10923 * 3 / 32768 = 1, and
    // (3 + 1) % 4 + 1 = 1.
    const Case cases[] = {
        {0, 0, 2708534849u, 1},
        {0, 8192, 1097922113u, 2},
        {0, 32767, 4028364353u, 4},
        {3, 0, 2708534849u, 4},      // old + 0, wrapped into 1..4 and shifted
        {3, 10923, 2268591681u, 1},  // old + 1
        {3, 32767, 4028364353u, 2},  // old + 2
        {5, 0, 2708534849u, 2},
        {5, 32767, 4028364353u, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.old) + " r " + std::to_string(c.r));
        gRandomSeed.state = c.state;
        Zest::gMusicTrack = c.old;
        Zest::PlayRandomTheme();
        EXPECT_EQ(Zest::gMusicTrack, c.expected);
        // Playing the theme advanced the generator, so the state is set again to confirm that it
        // really draws r.
        gRandomSeed.state = c.state;
        EXPECT_EQ(gRandomSeed.Next(), c.r);
    }
}

} // namespace
