// The fish swarm sprite: squads made from the layout keys, their sizes,
// leaders and wandering targets, the fish's separation and mouse avoidance
// turns, the glint, and whole runs replayed against a plain re-telling of
// the flocking rules.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/LytFactory.h"
#include "game/ui/LytFile.h"
#include "game/ui/MenuMouseSprite.h"
#include "game/ui/SpriteHorde.h"
#include "media/Transform.h"
#include "media/images/Graphics.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "tests/game/LytSpriteFixture.h"
#include "tests/media/RecordingImage.h"
#include "tools/ImageFixtures.h"
#include "tools/LytWriter.h"
#include "world/RandomSeed.h"

namespace {

using Zest::HordeFish;
using Zest::HordeSquad;
using Zest::HordeSwarm;
using Zest::sSpriteHorde;
using Props = std::vector<std::pair<std::string, std::string>>;
using testsupport::RecordingImage;
using testsupport::SizedImage;

// Kept as float constants, because many of the checks below compare floats exactly and a double
// would round differently. The two turns are pi / 1000 for a neighbour and pi / 200 for the mouse,
// so one push from the mouse is worth five neighbours.
constexpr float kHordePi = 3.14159265f;
constexpr float kSeparationTurn = 0.0031415929f;
constexpr float kAvoidTurn = 0.015707964f;

// A swarm sprite as the layout reader builds one: made by the factory, its
// keys applied, then loaded. The layout tables are empty here, so the
// image the file would name is handed over before loading.
std::unique_ptr<sSpriteHorde> MakeHorde(Props props, Zest::Image* image, Zest::Image* gloss = nullptr)
{
    // The factory hands back a raw pointer that this function owns. It is deleted here if it turns
    // out to be another class, and otherwise passes to the unique_ptr at the end.
    sObject* object = CreateLytObject(3, 7);
    auto* horde = dynamic_cast<sSpriteHorde*>(object);
    if (horde == nullptr) {
        delete object;
        return nullptr;
    }
    horde->mType = 3;
    horde->mSubtype = 7;
    // The order matters: the keys must be in place before they are applied, and both the keys and
    // the image before OnLoaded, which makes the squads and works out each fish's size from the
    // image and the scale.
    horde->mProperties = std::move(props);
    ApplyLytProperties(horde);
    horde->mImage = image;
    horde->OnLoaded();
    // The fish exist only after OnLoaded, so the gloss is put straight into each of them. The
    // images stay the caller's and have to outlive the swarm's last Draw.
    if (gloss != nullptr) {
        for (int32_t i = 0; i < horde->mSwarm.mSquadCount; ++i) {
            HordeSquad& squad = horde->mSwarm.mSquads[static_cast<size_t>(i)];
            for (int32_t j = 0; j < squad.mFishCount; ++j)
                squad.mFish[static_cast<size_t>(j)].mGlossImage = gloss;
        }
    }
    return std::unique_ptr<sSpriteHorde>(horde);
}

// The rectangle in which squads start and pick their targets, as layout keys. The swarm turns it
// into limits: x 100 with width 400 gives 100 to 500.
Props Area(int x, int y, int w, int h)
{
    return {{"_intX", std::to_string(x)},
            {"_intY", std::to_string(y)},
            {"_intWidth", std::to_string(w)},
            {"_intHeight", std::to_string(h)}};
}

// Takes the first list by value and appends to that copy, so the caller's list is left alone.
Props Join(Props a, const Props& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SpriteHordeTest : public ::testing::Test {
protected:
    // Each test starts from the same generator state. The numbers worked by hand and the runs
    // against RefGen both depend on it.
    void SetUp() override { ResetRandomSeedGlobals(); }

    // The radius is the whole diagonal of the scaled image, sqrt(8 * 8 + 6 * 6) = 10.
    SizedImage mFishImage{8, 6};  // radius 10 at scale 1
    SizedImage mGloss{8, 6};
};

// --- making ---------------------------------------------------------------------

TEST_F(SpriteHordeTest, FactoryRowMakesTheSwarmWithItsKeys)
{
    auto horde = MakeHorde(Join(Area(100, 50, 400, 200), {{"_intNumSquad", "3"},
                                                          {"_intNumFish0", "5"},
                                                          {"_intNumFish1", "10"},
                                                          {"_floatScale", "1.5"},
                                                          {"_intAlphaSpr", "200"}}),
                           &mFishImage);
    ASSERT_NE(horde, nullptr);
    // The main menu pushes the fish through this base class, so the swarm has to be reachable as
    // one.
    EXPECT_NE(dynamic_cast<sMenuMouseSprite*>(static_cast<sObject*>(horde.get())), nullptr);
    const HordeSwarm& swarm = horde->mSwarm;
    ASSERT_EQ(swarm.mSquadCount, 3);
    EXPECT_EQ(swarm.mMinX, 100.0f);
    EXPECT_EQ(swarm.mMinY, 50.0f);
    EXPECT_EQ(swarm.mMaxX, 500.0f);
    EXPECT_EQ(swarm.mMaxY, 250.0f);
    for (int32_t i = 0; i < 3; ++i) {
        const HordeSquad& squad = swarm.mSquads[static_cast<size_t>(i)];
        EXPECT_EQ(squad.mIndex, i);
        // A new squad leads itself: -1 stands for no leader, and the target squad is its own
        // index.
        EXPECT_EQ(squad.mLeader, -1);
        EXPECT_EQ(squad.mTargetSquad, i);
        // The follow time is (r * 5000 / 32768 + 5000) * 100 / 1000 in whole numbers, with r from
        // 0 to 32767. That gives 500 at the least and 9999 * 100 / 1000 = 999 at the most.
        EXPECT_GE(squad.mFollowTimer, 500);
        EXPECT_LE(squad.mFollowTimer, 999);
        for (int32_t j = 0; j < squad.mFishCount; ++j) {
            const HordeFish& fish = squad.mFish[static_cast<size_t>(j)];
            EXPECT_EQ(fish.mScale, 1.5f);
            EXPECT_EQ(fish.mAlpha, 200);
            // At scale 1.5 the 8 by 6 image becomes 12 by 9, and the radius sqrt(144 + 81) = 15.
            EXPECT_EQ(fish.mWidth, 12.0f);
            EXPECT_EQ(fish.mHeight, 9.0f);
            EXPECT_EQ(fish.mRadius, 15.0f);
            // The fish points back at its squad, so the squads must keep their place in memory
            // once the fish have been made.
            EXPECT_EQ(fish.mSquad, &squad);
            // All fish of a squad start with its heading.
            EXPECT_EQ(fish.mHeading, squad.mFish[0].mHeading);
        }
    }
}

TEST_F(SpriteHordeTest, DefaultsAreOneSquadOfTenAtScaleOne)
{
    // Gives the area alone, so the number of squads, the squad size, the scale and the alpha all
    // come from the defaults.
    auto horde = MakeHorde(Area(0, 0, 100, 100), &mFishImage);
    ASSERT_EQ(horde->mSwarm.mSquadCount, 1);
    EXPECT_EQ(horde->mSwarm.mSquads[0].mFishCount, 10);
    EXPECT_EQ(horde->mSwarm.mSquads[0].mFish[0].mScale, 1.0f);
    EXPECT_EQ(horde->mSwarm.mSquads[0].mFish[0].mAlpha, 255);
}

// The first draws from the generator's start value, worked by hand: the
// start point from 16401 and 29573, the size from 21679 (5 + 5 * 21679 /
// 32768 = 8), the wander timer from 31563 (96 + 400), the target from 13082
// and 10998, the heading from 16123, the first fish's place from 18089 (33)
// and 1705 (3), its phase from 14771.
TEST_F(SpriteHordeTest, MakingDrawsInTheWrittenOrder)
{
    auto horde = MakeHorde(
        Join(Area(100, 50, 400, 200), {{"_intNumSquad", "1"}, {"_intNumFish0", "5"}, {"_intNumFish1", "10"}}),
        &mFishImage);
    const HordeSquad& squad = horde->mSwarm.mSquads[0];
    // The vertical place is drawn before the horizontal one. The start point comes out at about y
    // 150.1 and x 461.0.
    const float startY = 50.0f + 16401.0f * 200.0f / 32768.0f;
    const float startX = 100.0f + 29573.0f * 400.0f / 32768.0f;
    ASSERT_EQ(squad.mFishCount, 8);
    EXPECT_EQ(squad.mWanderTimer, 496);
    EXPECT_EQ(squad.mOwnTargetY, 50.0f + 13082.0f * 200.0f / 32768.0f);
    EXPECT_EQ(squad.mOwnTargetX, 100.0f + 10998.0f * 400.0f / 32768.0f);
    EXPECT_EQ(squad.mFish[0].mHeading, 16123.0f * (2.0f * kHordePi) / 32768.0f);
    // The draw is cut to a whole pixel from 0 to 59 before 30 is taken off, so a fish stands -30
    // to +29 pixels from the start point. Here it is 3 - 30 = -27.
    EXPECT_EQ(squad.mFish[0].mX, startX + 3.0f - 30.0f);
    EXPECT_EQ(squad.mFish[0].mY, startY + 33.0f - 30.0f);
    EXPECT_EQ(squad.mFish[0].mPhase, 14771.0f * (2.0f * kHordePi) / 32768.0f);
    for (int32_t j = 0; j < squad.mFishCount; ++j) {
        const HordeFish& fish = squad.mFish[static_cast<size_t>(j)];
        EXPECT_GE(fish.mX, startX - 30.0f);
        EXPECT_LT(fish.mX, startX + 30.0f);
        EXPECT_GE(fish.mY, startY - 30.0f);
        EXPECT_LT(fish.mY, startY + 30.0f);
    }
    // The centre is the mean of the places, the spread the farthest one.
    float cx = 0;
    float cy = 0;
    // Sums in fish order and divides once at the end, because the checks below are exact and
    // another order could round differently.
    for (int32_t j = 0; j < 8; ++j) {
        cx += squad.mFish[static_cast<size_t>(j)].mX;
        cy += squad.mFish[static_cast<size_t>(j)].mY;
    }
    EXPECT_EQ(squad.mCentreX, cx / 8.0f);
    EXPECT_EQ(squad.mCentreY, cy / 8.0f);
    EXPECT_GT(squad.mSpread, 0.0f);
}

TEST_F(SpriteHordeTest, SquadSizesStayWithinTheRange)
{
    // The number of fish is first + (most - first) * r / 32768 in whole numbers, cut towards zero.
    // From 5 to 10 the largest addition is 4, giving 9; from 10 to 5 the largest reduction is 4,
    // giving 6.
    struct Case {
        const char* fewest;
        const char* most;
        int low;
        int high;
    };
    const Case cases[] = {
        {"5", "10", 5, 9},   // the most is never reached
        {"10", "10", 10, 10},
        {"10", "5", 6, 10},  // reversed: the count runs down from the first
        {"0", "1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fewest) + ".." + c.most);
        // With 300 squads both ends of each short range turn up, so the lowest and highest counts
        // can be compared exactly.
        auto horde = MakeHorde(
            Join(Area(0, 0, 300, 300), {{"_intNumSquad", "300"}, {"_intNumFish0", c.fewest}, {"_intNumFish1", c.most}}),
            &mFishImage);
        // Both start values lie outside every range in the table, so a swarm that made no squads
        // would fail the checks.
        int seenLow = 1000;
        int seenHigh = -1;
        for (int32_t i = 0; i < horde->mSwarm.mSquadCount; ++i) {
            const int n = horde->mSwarm.mSquads[static_cast<size_t>(i)].mFishCount;
            seenLow = std::min(seenLow, n);
            seenHigh = std::max(seenHigh, n);
        }
        EXPECT_EQ(seenLow, c.low);
        EXPECT_EQ(seenHigh, c.high);
    }
}

TEST_F(SpriteHordeTest, NegativeCountsReadAsZero)
{
    // Each count below zero is raised to 0 before the range is formed. Thus 4 and -7 act as 4 down
    // to 0, which gives 1 to 4, and -5 and 4 act as 0 to 4, which gives 0 to 3.
    struct Case {
        Props props;
        int squads;
        int fishLow;
        int fishHigh;
    };
    const Case cases[] = {
        {{{"_intNumSquad", "-3"}}, 0, 0, 0},
        {{{"_intNumSquad", "20"}, {"_intNumFish0", "-5"}, {"_intNumFish1", "-1"}}, 20, 0, 0},
        {{{"_intNumSquad", "20"}, {"_intNumFish0", "-5"}, {"_intNumFish1", "4"}}, 20, 0, 3},
        {{{"_intNumSquad", "20"}, {"_intNumFish0", "4"}, {"_intNumFish1", "-7"}}, 20, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props.front().second);
        auto horde = MakeHorde(Join(Area(0, 0, 200, 200), c.props), &mFishImage);
        ASSERT_EQ(horde->mSwarm.mSquadCount, c.squads);
        for (int32_t i = 0; i < c.squads; ++i) {
            const int n = horde->mSwarm.mSquads[static_cast<size_t>(i)].mFishCount;
            EXPECT_GE(n, c.fishLow);
            EXPECT_LE(n, c.fishHigh);
        }
        // Running, pushing and drawing an empty swarm or empty squads is harmless.
        RecordingImage target(64, 64);
        Zest::Graphics g(&target);
        // Empty squads go through the whole cycle of moving and pushing, where a mean over no fish
        // must not divide by zero.
        for (int k = 0; k < 50; ++k) {
            horde->Update(0);
            horde->Avoid(10, 10);
        }
        horde->Draw(&g);
    }
}

TEST_F(SpriteHordeTest, WithoutAnImageTheFishHaveNoSizeAndDrawNothing)
{
    // The equal first and most counts make exactly four fish. They still exist and move without an
    // image; only their size, and so their radius, is zero.
    auto horde = MakeHorde(Join(Area(0, 0, 200, 200), {{"_intNumFish0", "4"}, {"_intNumFish1", "4"}}), nullptr);
    const HordeSquad& squad = horde->mSwarm.mSquads[0];
    ASSERT_EQ(squad.mFishCount, 4);
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(squad.mFish[static_cast<size_t>(j)].mWidth, 0.0f);
        EXPECT_EQ(squad.mFish[static_cast<size_t>(j)].mHeight, 0.0f);
        EXPECT_EQ(squad.mFish[static_cast<size_t>(j)].mRadius, 0.0f);
    }
    for (int k = 0; k < 20; ++k)
        horde->Update(0);
    RecordingImage target(64, 64);
    Zest::Graphics g(&target);
    horde->Draw(&g);
    // Not even an empty draw call reaches the target.
    EXPECT_TRUE(target.mCalls.empty());
    EXPECT_FALSE(g.GetTintImages());
}

// --- leaders and targets -----------------------------------------------------------

TEST_F(SpriteHordeTest, TheOnlySquadNeverFollows)
{
    // Following means taking the squad just before in the list, and squad 0 has none. Its timer
    // therefore runs on below zero without a new value: it starts at 999 at most, so 1500 updates
    // take it well past zero.
    auto horde = MakeHorde(Area(0, 0, 300, 300), &mFishImage);
    HordeSquad& squad = horde->mSwarm.mSquads[0];
    const int32_t start = squad.mFollowTimer;
    for (int k = 1; k <= 1500; ++k) {
        horde->Update(0);
        ASSERT_EQ(squad.mFollowTimer, start - k);
        ASSERT_EQ(squad.mLeader, -1);
        ASSERT_EQ(squad.mTargetSquad, 0);
    }
}

TEST_F(SpriteHordeTest, ThreeSquadsFollowInAChain)
{
    auto horde = MakeHorde(Join(Area(0, 0, 600, 400), {{"_intNumSquad", "3"}}), &mFishImage);
    HordeSwarm& swarm = horde->mSwarm;
    HordeSquad& s0 = swarm.mSquads[0];
    HordeSquad& s1 = swarm.mSquads[1];
    HordeSquad& s2 = swarm.mSquads[2];
    // Keep the squads wandering far from their targets so that nothing but
    // the timers changes what they do.
    for (HordeSquad* s : {&s0, &s1, &s2})
        s->mWanderTimer = 100000;
    // A timer at 0 drops to -1 in the next update, and below zero is what triggers the choice of a
    // leader.
    s0.mFollowTimer = 0;
    s1.mFollowTimer = 0;
    s2.mFollowTimer = 0;

    // Both timers run out in the same update: each picks its predecessor,
    // but keeps heading for its own target for now.
    horde->Update(0);
    EXPECT_EQ(s0.mLeader, -1);
    // Squad 0 has no predecessor, so its timer is left at -1 and not drawn anew.
    EXPECT_EQ(s0.mFollowTimer, -1);
    EXPECT_EQ(s1.mLeader, 0);
    EXPECT_EQ(s2.mLeader, 1);
    for (HordeSquad* s : {&s1, &s2}) {
        EXPECT_GE(s->mFollowTimer, 500);
        EXPECT_LE(s->mFollowTimer, 999);
    }
    EXPECT_EQ(s1.mTargetSquad, 1);
    EXPECT_EQ(s2.mTargetSquad, 2);
    // Remembered after the update in which squad 1 chose its leader, since the squad still took
    // its ordinary wander step in that update.
    const int32_t wander1 = s1.mWanderTimer;
    const int32_t follow1 = s1.mFollowTimer;

    // From the next update: squad 1 heads for squad 0's target, and squad
    // 2, following a follower, for that same third squad's target.
    horde->Update(0);
    EXPECT_EQ(s1.mTargetSquad, 0);
    EXPECT_EQ(s2.mTargetSquad, 0);
    EXPECT_EQ(s1.TargetX(), s0.mOwnTargetX);
    EXPECT_EQ(s2.TargetY(), s0.mOwnTargetY);
    EXPECT_EQ(s1.mFollowTimer, follow1 - 1);
    EXPECT_EQ(s1.mWanderTimer, wander1);  // a follower does not wander

    // The leader's new target shows at once, as it is the same point.
    s0.mOwnTargetX = 17.0f;
    s0.mOwnTargetY = 23.0f;
    EXPECT_EQ(s2.TargetX(), 17.0f);
    EXPECT_EQ(s2.TargetY(), 23.0f);

    // Squad 1's timer runs out: back to its own target, a new timer, and
    // squad 2 (still following squad 1) now heads for squad 1's own target.
    s1.mFollowTimer = 0;
    horde->Update(0);
    EXPECT_EQ(s1.mLeader, -1);
    EXPECT_EQ(s1.mTargetSquad, 1);
    EXPECT_GE(s1.mFollowTimer, 500);
    EXPECT_LE(s1.mFollowTimer, 999);
    EXPECT_EQ(s2.mLeader, 1);
    EXPECT_EQ(s2.mTargetSquad, 1);
}

TEST_F(SpriteHordeTest, FollowerWhoseLeaderWandersHeadsForTheLeadersTarget)
{
    auto horde = MakeHorde(Join(Area(0, 0, 600, 400), {{"_intNumSquad", "3"}}), &mFishImage);
    HordeSwarm& swarm = horde->mSwarm;
    // The large timer keeps squad 1 without a leader for the whole test, so squad 2 follows a
    // squad that is heading for its own target.
    swarm.mSquads[1].mFollowTimer = 100000;
    swarm.mSquads[2].mFollowTimer = 0;
    horde->Update(0);
    EXPECT_EQ(swarm.mSquads[2].mLeader, 1);
    // The first update only picks the leader; the target is taken over in the second.
    horde->Update(0);
    EXPECT_EQ(swarm.mSquads[1].mLeader, -1);
    EXPECT_EQ(swarm.mSquads[2].mTargetSquad, 1);
}

TEST_F(SpriteHordeTest, NewTargetWhenTheWanderTimeIsUpOrTheSquadHasGathered)
{
    // A squad has gathered when both its spread and its centre's distance to the target are under
    // 80 pixels, compared as squares against 6400. The row with 77 leaves room for the step made
    // before measuring; 100 and 120 are clearly outside.
    struct Case {
        const char* name;
        float spreadHalf;     // the fish stand this far either side of the centre
        float centreToTarget;  // the centre's distance from the target
        int32_t wander;
        bool newTarget;
    };
    const Case cases[] = {
        {"gathered at the target", 0.0f, 0.0f, 1000, true},
        {"gathered within 77 pixels", 30.0f, 77.0f, 1000, true},
        {"spread too wide", 100.0f, 0.0f, 1000, false},
        {"gathered but far away", 10.0f, 120.0f, 1000, false},
        {"wander time up", 100.0f, 300.0f, 0, true},
        {"last wander update", 100.0f, 300.0f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for every row, so that no row depends on the draws of the one before.
        ResetRandomSeedGlobals();
        auto horde = MakeHorde(Join(Area(0, 0, 800, 600), {{"_intNumFish0", "2"}, {"_intNumFish1", "2"}}),
                               &mFishImage);
        HordeSquad& squad = horde->mSwarm.mSquads[0];
        squad.mOwnTargetX = 400.0f;
        squad.mOwnTargetY = 300.0f;
        squad.mWanderTimer = c.wander;
        // Two fish one above the other, centred left of the target; a step
        // moves each by under 2 pixels.
        const float cx = 400.0f - c.centreToTarget;
        // The fish stand at equal distances above and below y 300, so their centre lies at cx,300
        // and the spread is spreadHalf.
        squad.mFish[0].mX = cx;
        squad.mFish[0].mY = 300.0f - c.spreadHalf;
        squad.mFish[1].mX = cx;
        squad.mFish[1].mY = 300.0f + c.spreadHalf;
        // The fish move first, and the centre and spread are measured afterwards, so the check
        // works on slightly shifted places.
        horde->Update(0);
        if (c.newTarget) {
            // The whole range 400 to 499 is open, because the update that draws a new time does
            // not count it down as well.
            EXPECT_GE(squad.mWanderTimer, 400);
            EXPECT_LE(squad.mWanderTimer, 499);
            EXPECT_NE(squad.mOwnTargetX, 400.0f);
            EXPECT_GE(squad.mOwnTargetX, 0.0f);
            EXPECT_LT(squad.mOwnTargetX, 800.0f);
            EXPECT_GE(squad.mOwnTargetY, 0.0f);
            EXPECT_LT(squad.mOwnTargetY, 600.0f);
        } else {
            // A time of 1 is counted down to 0 and the target is kept. Only the next update,
            // finding 0, would draw a new one.
            EXPECT_EQ(squad.mWanderTimer, c.wander - 1);
            EXPECT_EQ(squad.mOwnTargetX, 400.0f);
            EXPECT_EQ(squad.mOwnTargetY, 300.0f);
        }
    }
}

TEST_F(SpriteHordeTest, TargetsStayInsideTheRectangle)
{
    auto horde = MakeHorde(Join(Area(40, 30, 120, 90), {{"_intNumSquad", "4"}}), &mFishImage);
    // Squad 0 never follows and draws a new target at least every 500 updates, so the run covers
    // six or more of its targets besides those of the other squads.
    for (int k = 0; k < 3000; ++k) {
        horde->Update(0);
        for (int32_t i = 0; i < 4; ++i) {
            const HordeSquad& squad = horde->mSwarm.mSquads[static_cast<size_t>(i)];
            ASSERT_GE(squad.mOwnTargetX, 40.0f);
            // The upper limit is excluded: the largest draw gives 40 + 32767 * 120 / 32768, just
            // under 160.
            ASSERT_LT(squad.mOwnTargetX, 160.0f);
            ASSERT_GE(squad.mOwnTargetY, 30.0f);
            ASSERT_LT(squad.mOwnTargetY, 120.0f);
            ASSERT_LE(squad.mWanderTimer, 499);
        }
    }
}

// --- turns --------------------------------------------------------------------------

// The turn a neighbour adds: the step of the first fish with the neighbour
// at an offset, against the same step (same draws) with it far away.
TEST_F(SpriteHordeTest, SeparationTurnsAwayFromNeighboursInsideTheRadius)
{
    // The side comes from the sign of ey * vx - ex * vy. With the neighbour at 0,5 and the fish
    // moving along 1,0 it is 5, above zero, and the turn is taken off. A result of zero or less
    // adds it, which covers dead ahead and standing still.
    struct Case {
        float ex;
        float ey;
        float vx;
        float vy;
        float turn;  // added by the neighbour
    };
    const Case cases[] = {
        {0, 5, 1, 0, -kSeparationTurn},    // on the left of the path
        {0, -5, 1, 0, kSeparationTurn},    // on the right
        {5, 0, 1, 0, kSeparationTurn},     // dead ahead: the cross product is 0
        {0, 5, -1, 0, kSeparationTurn},    // moving the other way
        {6, 7.9f, 0, 0, kSeparationTurn},  // standing still
        {0, 0, 1, 0, 0},                   // on the same spot: ignored
        {10, 0, 1, 0, 0},                  // exactly at the radius
        {6, 8, 1, 0, 0},                   // likewise
        {9.9f, 0, 1, 0, kSeparationTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ex) + "," + std::to_string(c.ey));
        auto run = [&](float ex, float ey) {
            // The same start value for both runs gives the same target, heading and random
            // steering, so the difference between them is the neighbour's doing alone.
            ResetRandomSeedGlobals();
            auto horde = MakeHorde(Join(Area(0, 0, 400, 400), {{"_intNumFish0", "2"}, {"_intNumFish1", "2"}}),
                                   &mFishImage);
            HordeSquad& squad = horde->mSwarm.mSquads[0];
            HordeFish& fish = squad.mFish[0];
            fish.mX = 100;
            fish.mY = 100;
            fish.mVx = c.vx;
            fish.mVy = c.vy;
            // A turn that is not zero, to show that the push is added to the damped turn and does
            // not replace it.
            fish.mTurn = 0.01f;
            squad.mFish[1].mX = 100 + ex;
            squad.mFish[1].mY = 100 + ey;
            // Steps this one fish and not the squad, so the neighbour stays exactly where it was
            // put. The velocity set above is the one that decides the side, as a step replaces it
            // only at its end.
            fish.Step();
            return fish.mTurn;
        };
        // The offset of 500 both ways is far outside the radius of 10, so this run holds just the
        // damping and the steering.
        const float alone = run(500, 500);
        // Compared with a tolerance, because taking one float result from the other leaves a
        // rounding error.
        EXPECT_NEAR(run(c.ex, c.ey) - alone, c.turn, 1e-7f);
    }
}

TEST_F(SpriteHordeTest, AvoidTurnsFishNearTheMouseAway)
{
    // The mouse acts within 50 pixels, the limit itself excluded: 29,40 has the square 2441, below
    // 2500, while 30,40 gives exactly 2500. The sides follow the same sign rule as for neighbours.
    struct Case {
        int mx;
        int my;
        float vx;
        float vy;
        float turn;
    };
    const Case cases[] = {
        {100, 110, 1, 0, -kAvoidTurn},  // mouse on the left of the path
        {100, 90, 1, 0, kAvoidTurn},
        {129, 140, 1, 0, -kAvoidTurn},  // 49.4 pixels away
        {130, 140, 1, 0, 0},            // exactly 50
        {150, 100, 1, 0, 0},
        {100, 100, 1, 0, 0},            // exactly on the fish
        {120, 100, 1, 0, kAvoidTurn},   // dead ahead
        {100, 110, 0, -1, kAvoidTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mx) + "," + std::to_string(c.my));
        auto horde = MakeHorde(Join(Area(0, 0, 400, 400), {{"_intNumFish0", "1"}, {"_intNumFish1", "1"}}),
                               &mFishImage);
        HordeFish& fish = horde->mSwarm.mSquads[0].mFish[0];
        fish.mX = 100;
        fish.mY = 100;
        fish.mVx = c.vx;
        fish.mVy = c.vy;
        // With no turn to begin with and no step afterwards, the result is the push alone and can
        // be compared exactly.
        fish.mTurn = 0;
        // As the main menu calls it.
        sMenuMouseSprite* mouse = horde.get();
        mouse->Avoid(c.mx, c.my);
        EXPECT_EQ(fish.mTurn, c.turn);
    }
}

TEST_F(SpriteHordeTest, AvoidReachesEveryFishOfEverySquad)
{
    auto horde = MakeHorde(Join(Area(0, 0, 400, 400), {{"_intNumSquad", "3"}}), &mFishImage);
    for (int32_t i = 0; i < 3; ++i) {
        HordeSquad& squad = horde->mSwarm.mSquads[static_cast<size_t>(i)];
        for (int32_t j = 0; j < squad.mFishCount; ++j) {
            HordeFish& fish = squad.mFish[static_cast<size_t>(j)];
            // All fish stand on one spot with the same velocity, so one expected value serves for
            // all of them. No step is run, so their lying on top of each other does not matter.
            fish.mX = 200;
            fish.mY = 200;
            fish.mVx = 1;
            fish.mVy = 0;
            fish.mTurn = 0;
        }
    }
    // The mouse is 30 pixels away in y. The product 30 * 1 is above zero, so the push is the
    // negative one.
    horde->Avoid(200, 230);
    for (int32_t i = 0; i < 3; ++i) {
        const HordeSquad& squad = horde->mSwarm.mSquads[static_cast<size_t>(i)];
        for (int32_t j = 0; j < squad.mFishCount; ++j)
            EXPECT_EQ(squad.mFish[static_cast<size_t>(j)].mTurn, -kAvoidTurn);
    }
}

// --- drawing ------------------------------------------------------------------------

TEST_F(SpriteHordeTest, DrawsEachFishAndItsGlint)
{
    // The glint's strength is worked out in two cuts to whole numbers. At heading 0.05 pi, sin(pi
    // / 4) * 255 gives 180, and 180 * 255 / 256 gives 179. An alpha of 1 falls to 0 at the second
    // cut, and then there is no second draw at all.
    struct Case {
        float heading;
        int alpha;
        bool gloss;
        int glint;  // the glint's alpha; 0 for none
    };
    const Case cases[] = {
        {0.0f, 255, true, 0},          // at the glint's edge
        {kHordePi, 255, true, 0},           // facing the other way
        {0.5f * kHordePi, 255, true, 0},
        {0.1f * kHordePi, 255, true, 254},  // the peak: 255 * 255 / 256
        {1.9f * kHordePi, 255, true, 254},
        {0.05f * kHordePi, 255, true, 179},  // sin(pi / 4) * 255 = 180.3
        {0.1f * kHordePi, 128, true, 127},
        {0.1f * kHordePi, 1, true, 0},       // 1 * 255 / 256
        {0.1f * kHordePi, 255, false, 0},    // no gloss image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " alpha " + std::to_string(c.alpha));
        auto horde = MakeHorde(Join(Area(0, 0, 400, 400), {{"_intNumFish0", "1"},
                                                          {"_intNumFish1", "1"},
                                                          {"_floatScale", "2"},
                                                          {"_intAlphaSpr", std::to_string(c.alpha)}}),
                               &mFishImage, c.gloss ? &mGloss : nullptr);
        HordeFish& fish = horde->mSwarm.mSquads[0].mFish[0];
        // The place is the fish's top left corner. At scale 2 the 8 by 6 image is 16 by 12, so its
        // centre is 100 + 8, 50 + 6, the 108,56 expected below.
        fish.mX = 100;
        fish.mY = 50;
        fish.mHeading = c.heading;
        RecordingImage target(400, 400);
        Zest::Graphics g(&target);
        horde->Draw(&g);

        // The image scaled by 2 and turned by pi - heading about its centre,
        // which stands at the middle of the scaled fish.
        Zest::Transform t;
        t.Scale(2, 2);
        t.Rotate(kHordePi - c.heading);
        const Zest::Matrix3& m = t.GetMatrix();
        // Builds the recorded text of one draw. The body and the glint share place, matrix and
        // source, and differ only in alpha and draw mode.
        auto line = [&](int alpha, int mode) {
            Zest::Color colour(255, 255, 255, alpha);
            return "BltTransformed 108,56 matrix " + RecordingImage::N(m.m[0]) + "," + RecordingImage::N(m.m[1]) +
                   "," + RecordingImage::N(m.m[2]) + "," + RecordingImage::N(m.m[3]) + "," +
                   RecordingImage::N(m.m[4]) + "," + RecordingImage::N(m.m[5]) + " src 0,0,8,6 clip 0,0,400,400" +
                   RecordingImage::Tail(colour, mode);
        };
        // The body comes first in mode 0 and the glint over it in mode 1. The order of the list is
        // part of the check.
        std::vector<std::string> expected = {line(c.alpha, 0)};
        if (c.glint > 0)
            expected.push_back(line(c.glint, 1));
        EXPECT_EQ(target.mCalls, expected);
        // Both the tint flag and the draw mode must be back at their plain values, or the next
        // sprite drawn would inherit them.
        EXPECT_FALSE(g.GetTintImages());
        EXPECT_EQ(g.GetDrawMode(), 0);
    }
}

TEST_F(SpriteHordeTest, DrawsSquadsAndFishInOrderWhateverTheVisibleFlag)
{
    auto horde = MakeHorde(Join(Area(0, 0, 400, 400), {{"_intNumSquad", "2"}}), &mFishImage);
    // Draw does not look at this flag, so the fish must appear all the same.
    horde->SetVisible(false);
    RecordingImage target(400, 400);
    Zest::Graphics g(&target);
    horde->Draw(&g);
    // With the default squad size this is 10 + 10 fish.
    const int fish = horde->mSwarm.mSquads[0].mFishCount + horde->mSwarm.mSquads[1].mFishCount;
    int draws = 0;
    for (const std::string& call : target.mCalls)
        draws += call.rfind("BltTransformed", 0) == 0 ? 1 : 0;
    // Every fish once, with a glint for those facing that way.
    EXPECT_GE(draws, fish);
    ASSERT_FALSE(target.mCalls.empty());
    const HordeFish& first = horde->mSwarm.mSquads[0].mFish[0];
    // The image at scale 1 has its centre 4,3 from its corner. Finding the first fish of squad 0
    // in the first call shows where the drawing order begins.
    const std::string at = "BltTransformed " + RecordingImage::N(first.mX + 4.0f) + "," +
                           RecordingImage::N(first.mY + 3.0f) + " ";
    EXPECT_EQ(target.mCalls[0].rfind(at, 0), 0u) << target.mCalls[0];
}

// --- through the layout file ------------------------------------------------------

class SpriteHordeLytTest : public lytsprite::LytSpriteTest {};

// The reader builds the swarm from its record: the fish picture and the
// gloss from the resource table, and the gloss's use given back with the
// object.
TEST_F(SpriteHordeLytTest, TheReaderBuildsTheSwarmAndUnloadingGivesBackBothImages)
{
    // The files are ".tga" while the resource table below names ".png" paths; the pictures are
    // found all the same.
    WriteImage("data/fish.tga", 10, 4);
    WriteImage("data/gloss.tga", 10, 4);
    lyttools::Layout layout;
    layout.items.push_back(
        {"Menu", lyttools::Object("root", 1, 0, {},
                                  {lyttools::Object("school", 3, 7,
                                                    {{"_keyImg", "fish"},
                                                     {"_keyImgGlossItem", "gloss"},
                                                     {"_intX", "10"},
                                                     {"_intY", "20"},
                                                     {"_intWidth", "300"},
                                                     {"_intHeight", "100"},
                                                     {"_intNumSquad", "2"},
                                                     {"_intNumFish0", "3"},
                                                     {"_intNumFish1", "3"},
                                                     {"_floatScale", "0.5"}})})});
    layout.resources = {{{"key", "fish"}, {"path", "data\\fish.png"}, {"preload", "0"}},
                        {{"key", "gloss"}, {"path", "data\\gloss.png"}, {"preload", "0"}}};
    LoadMenu(layout);
    // An assertion failing inside LoadMenu returns from that helper only, so the test has to stop
    // itself before it uses objects that may not be there.
    if (HasFatalFailure())
        return;
    // The root and the swarm, in that order, so the swarm is at index 1.
    ASSERT_EQ(mObjects.size(), 2u);
    auto* horde = dynamic_cast<sSpriteHorde*>(mObjects[1]);
    ASSERT_NE(horde, nullptr);
    ASSERT_NE(horde->mGlossImage, nullptr);
    // The six fish share the sprite's two images, yet each resource counts one user: the sprite
    // holds the use and the fish merely point at the images.
    EXPECT_EQ(LytResources()[0].users, 1);
    EXPECT_EQ(LytResources()[1].users, 1);
    const HordeSwarm& swarm = horde->mSwarm;
    ASSERT_EQ(swarm.mSquadCount, 2);
    EXPECT_EQ(swarm.mMaxX, 310.0f);
    EXPECT_EQ(swarm.mMaxY, 120.0f);
    // The last fish of the last squad, to show that the images and the scale reach all the way
    // through. At scale 0.5 the 10 by 4 picture becomes 5 by 2.
    const HordeFish& fish = swarm.mSquads[1].mFish[2];
    EXPECT_EQ(fish.mImage, horde->mImage);
    EXPECT_EQ(fish.mGlossImage, horde->mGlossImage);
    EXPECT_EQ(fish.mWidth, 5.0f);
    EXPECT_EQ(fish.mHeight, 2.0f);

    UnloadLytImages(mObjects);
    EXPECT_EQ(LytResources()[0].users, 0);
    EXPECT_EQ(LytResources()[1].users, 0);
    // With its last user gone the gloss picture is released too, not just counted down.
    EXPECT_EQ(LytResources()[1].image, nullptr);
}

// --- whole runs -------------------------------------------------------------------------

// The flocking rules told again in the plainest way, with a generator of its
// own and the target kept as a pointer to the followed point.
struct RefGen {
    // Has to equal the state that ResetRandomSeedGlobals sets, or the reference and the swarm part
    // at the first draw.
    uint32_t s = 125423;
    int32_t Next()
    {
        // The unsigned arithmetic wraps at 32 bits, as the sequence requires. From the start value
        // the new state is 1074879734, and shifted right by 16 that is 16401, the first draw named
        // above.
        s = s * 214013u + 2531011u;
        return static_cast<int32_t>((s >> 16) & 0x7fff);
    }
    int32_t Signed()
    {
        // Advances the state exactly as Next does but keeps the top bit as a sign, so the result
        // runs from -32768 to 32767.
        s = s * 214013u + 2531011u;
        return static_cast<int16_t>(static_cast<uint16_t>(s >> 16));
    }
};

// x and y are the top left corner, vx and vy the movement of the last step, turn the change of
// heading carried from step to step, and phase the place in the slow cycle of the speed.
struct RefFish {
    float w, h, radius, heading, turn, x, y, vx, vy, phase, scale;
    int alpha;
};

struct RefSquad {
    std::vector<RefFish> fish;
    // Points at the own array of this squad or of the one it follows in the end, so a leader's new
    // target is seen by its followers without copying.
    const float* target = nullptr;
    float own[2] = {0, 0};
    // leader is -1 when there is none. wander and follow are counted in updates.
    int wander = 0, index = 0, follow = 0, leader = -1;
    float cx = 0, cy = 0, spread = 0;
};

// Draws from its generator in the same order as the swarm does, so that the two can be compared
// value by value. It must not be copied once Make has run, since the copy's target pointers would
// still lead into the first object's squads.
struct RefSwarm {
    RefGen gen;
    std::vector<RefSquad> squads;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    static float Wrap(float a, float b)
    {
        // Gives the difference of two headings from 0 to 2 pi by the shorter way round. For 0.1
        // and 6.2 the plain difference is -6.1, and adding 2 pi makes it about 0.18, a small turn
        // across the zero.
        const float pi = 3.14159265358979f;
        float d = a - b;
        if (std::fabs(d) < pi)
            return d;
        return a > b ? d - 2.0f * pi : d + 2.0f * pi;
    }

    void NewTarget(RefSquad& s)
    {
        // Draws the time first, then y, then x. The order is part of the rules, because another
        // one would hand the same numbers to different values.
        s.wander = gen.Next() * 100 / 32768 + 400;
        s.own[1] = minY + static_cast<float>(gen.Next()) * (maxY - minY) / 32768.0f;
        s.own[0] = minX + static_cast<float>(gen.Next()) * (maxX - minX) / 32768.0f;
    }
    int FollowTime() { return (gen.Next() * 5000 / 32768 + 5000) * 100 / 1000; }
    static void Centre(RefSquad& s)
    {
        s.cx = s.cy = s.spread = 0;
        // An empty squad keeps centre and spread at zero and avoids the division by its size.
        if (s.fish.empty())
            return;
        for (const RefFish& f : s.fish) {
            s.cx += f.x;
            s.cy += f.y;
        }
        s.cx /= static_cast<float>(s.fish.size());
        s.cy /= static_cast<float>(s.fish.size());
        for (const RefFish& f : s.fish) {
            // The spread stays a squared distance, which is why it is later compared with 6400 and
            // not with 80.
            float d = (f.x - s.cx) * (f.x - s.cx) + (f.y - s.cy) * (f.y - s.cy);
            if (d > s.spread)
                s.spread = d;
        }
    }

    // Makes all squads one after another: start point, size, first target, common heading, then
    // the fish and last the follow time. Each of these takes its draws at this place in the
    // sequence.
    void Make(float x, float y, float w, float h, int n, int lo, int hi, float iw, float ih, float scale, int alpha)
    {
        const float twoPi = 2.0f * 3.14159265f;
        minX = x;
        minY = y;
        maxX = x + w;
        maxY = y + h;
        squads.resize(static_cast<size_t>(n));  // never resized again: the pointers hold
        for (int i = 0; i < n; ++i) {
            // Drawn into variables of their own, because two draws within one expression could be
            // evaluated in either order.
            const int r1 = gen.Next();
            const int r2 = gen.Next();
            const float sy = minY + static_cast<float>(r1) * (maxY - minY) / 32768.0f;
            const float sx = minX + static_cast<float>(r2) * (maxX - minX) / 32768.0f;
            const int count = lo + (hi - lo) * gen.Next() / 32768;
            RefSquad& s = squads[static_cast<size_t>(i)];
            s.index = i;
            NewTarget(s);
            s.target = s.own;
            const float heading = static_cast<float>(gen.Next()) * twoPi / 32768.0f;
            for (int j = 0; j < count; ++j) {
                // Two draws per fish go unused. They must stay, or every later value would shift
                // against the swarm's.
                gen.Next();
                gen.Next();
                const int r3 = gen.Next();
                const int r4 = gen.Next();
                // The empty braces zero the turn and the velocity, so a new fish has no movement
                // until its first step.
                RefFish f{};
                // Divided as whole numbers before the conversion to float, so the offset is a
                // whole pixel.
                f.x = sx + static_cast<float>(r4 * 60 / 32768) - 30.0f;
                f.y = sy + static_cast<float>(r3 * 60 / 32768) - 30.0f;
                f.heading = heading;
                f.scale = scale;
                f.alpha = alpha;
                f.w = iw * scale;
                f.h = ih * scale;
                // Squaring keeps the radius positive even for a negative scale: at -0.5 the sizes
                // are -4 and -3 and the radius is 5.
                f.radius = std::sqrt(f.w * f.w + f.h * f.h);
                f.phase = static_cast<float>(gen.Next()) * twoPi / 32768.0f;
                s.fish.push_back(f);
            }
            s.follow = FollowTime();
            s.leader = -1;
            Centre(s);
        }
    }

    // One step in a fixed order: damp the turn, take the speed, steer for the target, add the
    // pushes from neighbours, then turn and move. The neighbours are judged with the velocity of
    // the step before, which is replaced only at the end.
    void StepFish(RefSquad& s, RefFish& f)
    {
        const float pi = 3.14159265f;
        f.turn = f.turn * 0.9f;
        const float maxTurn = f.scale * 0.03141593f;
        // The cosine is brought to 0 to 1 and then to 0.7 to 1, so at scale 1 a fish swims between
        // 0.77 and 1.1 pixels per update. The phase moves on by pi / 1000, and one slow cycle
        // takes 2000 updates.
        const float speed = ((std::cos(f.phase) * 0.5f + 0.5f) * 0.3f + 0.7f) * f.scale * 1.1f;
        f.phase = std::fmod(f.phase + 0.0031415929f, 2.0f * pi);
        const float dx = s.target[0] - f.x;
        const float dy = s.target[1] - f.y;
        // atan2 gives -pi to pi. Adding 2 pi before the remainder brings the angle into 0 to 2 pi,
        // the range that Wrap expects.
        const float wanted = std::fmod(std::atan2(dy, dx) + 2.0f * pi, 2.0f * pi);
        float steer = Wrap(wanted, f.heading);
        // The first draw is made in every step, the second only in the roughly 8 of 100 steps that
        // get a random swerve. The number of draws in a step therefore varies, and one wrong
        // decision would shift all that follows.
        if (gen.Next() * 100 / 32768 < 8)
            steer += static_cast<float>(gen.Signed()) * pi / 32768.0f;
        // Two separate tests and not a clamp, so that a negative scale has a defined result. At
        // scale -0.5 the limit is about -0.0157, and whatever the steering was, the second test
        // leaves it at +0.0157.
        if (steer > maxTurn)
            steer = maxTurn;
        if (steer < -maxTurn)
            steer = -maxTurn;
        // Looks at the fish of the same squad only. Those earlier in the list have already moved
        // in this update and the later ones have not, so the fish must be stepped in list order.
        for (const RefFish& o : s.fish) {
            if (&o == &f)
                continue;
            const float ex = o.x - f.x;
            const float ey = o.y - f.y;
            // A distance of zero is left out, as it gives no side to turn to, and so is a distance
            // equal to the radius.
            const float d2 = ex * ex + ey * ey;
            if (d2 > 0 && d2 < f.radius * f.radius)
                f.turn = ey * f.vx - ex * f.vy > 0 ? f.turn - 0.0031415929f : f.turn + 0.0031415929f;
        }
        // A tenth of the limited steering is added per step, on top of the pushes, which are not
        // limited themselves.
        f.turn = f.turn + steer * 0.1f;
        // The added 2 pi keeps the sum above zero for a small negative turn, so the remainder
        // stays within 0 to 2 pi.
        f.heading = std::fmod(f.turn + f.heading + 2.0f * pi, 2.0f * pi);
        f.vx = std::cos(f.heading) * speed;
        f.vy = std::sin(f.heading) * speed;
        f.x = f.x + f.vx;
        f.y = f.y + f.vy;
    }

    void Update()
    {
        // For each squad in index order all fish step first, and then its timers and target are
        // settled. The order lets a chain of followers pass a new target down within one update.
        for (RefSquad& s : squads) {
            for (RefFish& f : s.fish)
                StepFish(s, f);
            if (s.leader >= 0) {
                s.follow--;
                if (s.follow >= 0) {
                    // Taken again in every update, so that a follower notices when its leader
                    // begins or stops following another squad.
                    s.target = squads[static_cast<size_t>(s.leader)].target;
                } else {
                    s.target = s.own;
                    s.leader = -1;
                    s.follow = FollowTime();
                }
                // A follower skips the measuring and the wander time, so its own target waits
                // unchanged until it leads itself again.
                continue;
            }
            s.follow--;
            // With no squad before it, index 0 can never follow, and its timer goes on falling.
            if (s.follow < 0 && s.index > 0) {
                s.follow = FollowTime();
                s.leader = s.index - 1;
            }
            Centre(s);
            const float dx = s.target[0] - s.cx;
            const float dy = s.target[1] - s.cy;
            // The first part ends a wander by time, the second when the squad is close together
            // and near its target. The draws of NewTarget are made only then.
            if (s.wander <= 0 || (s.spread < 6400 && dx * dx + dy * dy < 6400))
                NewTarget(s);
            else
                s.wander--;
        }
    }

    // Changes the turn alone. The effect shows in the fish's next step, after that step's damping
    // by 0.9.
    void Avoid(float px, float py)
    {
        for (RefSquad& s : squads) {
            for (RefFish& f : s.fish) {
                const float ex = px - f.x;
                const float ey = py - f.y;
                const float d2 = ex * ex + ey * ey;
                if (d2 > 0 && d2 < 2500)
                    f.turn = ey * f.vx - ex * f.vy > 0 ? f.turn - 0.015707964f : f.turn + 0.015707964f;
            }
        }
    }
};

// A mouse that wanders over the area and back through the fish.
void MousePath(int step, int& x, int& y)
{
    // Keeps x within 100 to 499 and y within 50 to 249, the area used by the whole runs, and draws
    // no random numbers. Step 3 gives 121,59.
    x = 100 + (step * 7) % 400;
    y = 50 + (step * 3) % 200;
}

// Compares exactly, floats included, so the reference has to keep the swarm's order of operations
// and not just its mathematics. An assertion returns from here only, and the caller must ask
// HasFatalFailure.
void ExpectSame(const HordeSwarm& swarm, const RefSwarm& ref, int update)
{
    SCOPED_TRACE("update " + std::to_string(update));
    ASSERT_EQ(swarm.mSquadCount, static_cast<int32_t>(ref.squads.size()));
    for (int32_t i = 0; i < swarm.mSquadCount; ++i) {
        const HordeSquad& s = swarm.mSquads[static_cast<size_t>(i)];
        const RefSquad& r = ref.squads[static_cast<size_t>(i)];
        // The sizes are checked before the elements, so that the indexing below stays inside both
        // lists.
        ASSERT_EQ(s.mFishCount, static_cast<int32_t>(r.fish.size()));
        ASSERT_EQ(s.TargetX(), r.target[0]);
        ASSERT_EQ(s.TargetY(), r.target[1]);
        ASSERT_EQ(s.mOwnTargetX, r.own[0]);
        ASSERT_EQ(s.mOwnTargetY, r.own[1]);
        ASSERT_EQ(s.mWanderTimer, r.wander);
        ASSERT_EQ(s.mFollowTimer, r.follow);
        ASSERT_EQ(s.mLeader, r.leader);
        for (int32_t j = 0; j < s.mFishCount; ++j) {
            const HordeFish& f = s.mFish[static_cast<size_t>(j)];
            const RefFish& g = r.fish[static_cast<size_t>(j)];
            ASSERT_EQ(f.mX, g.x) << "squad " << i << " fish " << j;
            ASSERT_EQ(f.mY, g.y);
            ASSERT_EQ(f.mHeading, g.heading);
            ASSERT_EQ(f.mTurn, g.turn);
            ASSERT_EQ(f.mPhase, g.phase);
            ASSERT_EQ(f.mVx, g.vx);
            ASSERT_EQ(f.mVy, g.vy);
        }
    }
}

TEST_F(SpriteHordeTest, WholeRunMatchesThePlainRules)
{
    // A negative scale turns the steering limit around: the lower bound
    // wins, and nothing else breaks.
    for (const char* scale : {"1.5", "-0.5"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        ResetRandomSeedGlobals();
        auto horde = MakeHorde(Join(Area(100, 50, 400, 200), {{"_intNumSquad", "3"},
                                                             {"_intNumFish0", "5"},
                                                             {"_intNumFish1", "10"},
                                                             {"_floatScale", scale}}),
                               &mFishImage);
        RefSwarm ref;
        // The same area, counts and scale as the layout keys above, with the fish image's 8 by 6
        // written out.
        ref.Make(100, 50, 400, 200, 3, 5, 10, 8, 6, std::stof(scale), 255);
        ExpectSame(horde->mSwarm, ref, 0);
        // An equal state after making means that both took the same number of draws, including
        // those that show in no field.
        ASSERT_EQ(gRandomSeed.state, ref.gen.s);

        int followed = 0;
        int chained = 0;
        for (int k = 1; k <= 2500; ++k) {
            // The mouse pushes on every third update and before the step, in both models alike.
            if (k % 3 == 0) {
                int x = 0;
                int y = 0;
                MousePath(k, x, y);
                horde->Avoid(x, y);
                ref.Avoid(static_cast<float>(x), static_cast<float>(y));
            }
            horde->Update(0);
            ref.Update();
            ExpectSame(horde->mSwarm, ref, k);
            // Stops at the first update that differs, since every later one would most likely
            // differ as a result.
            if (HasFatalFailure())
                return;
            followed += horde->mSwarm.mSquads[1].mLeader >= 0 ? 1 : 0;
            // Squad 2 can only follow squad 1, so heading for squad 0's target means that squad 1
            // was following at that moment. The 2500 updates are long enough for the timers of 999
            // at most to run out more than once.
            chained += horde->mSwarm.mSquads[2].mTargetSquad == 0 ? 1 : 0;
        }
        EXPECT_EQ(gRandomSeed.state, ref.gen.s);
        // The run went through following, and through a follower of a follower.
        EXPECT_GT(followed, 0);
        EXPECT_GT(chained, 0);
        RecordingImage target(800, 600);
        Zest::Graphics g(&target);
        horde->Draw(&g);
        EXPECT_FALSE(target.mCalls.empty());
    }
}

// Checks repeatability by itself, without the reference: the drawn calls carry place, matrix and
// alpha, so any difference between the runs would show.
TEST_F(SpriteHordeTest, TwoRunsFromTheStartValueDrawAlike)
{
    auto run = [&]() {
        // Inside the lambda, because the first run leaves the generator in another state.
        ResetRandomSeedGlobals();
        auto horde = MakeHorde(Join(Area(100, 50, 400, 200), {{"_intNumSquad", "4"},
                                                             {"_intNumFish0", "3"},
                                                             {"_intNumFish1", "8"},
                                                             {"_intAlphaSpr", "220"}}),
                               &mFishImage, &mGloss);
        RecordingImage target(800, 600);
        Zest::Graphics g(&target);
        for (int k = 1; k <= 1000; ++k) {
            if (k % 5 == 0) {
                int x = 0;
                int y = 0;
                MousePath(k, x, y);
                horde->Avoid(x, y);
            }
            horde->Update(0);
            // Draws ten times in the 1000 updates and collects all calls in one list.
            if (k % 100 == 0)
                horde->Draw(&g);
        }
        return target.mCalls;
    };
    const std::vector<std::string> first = run();
    const std::vector<std::string> second = run();
    EXPECT_EQ(first, second);
    // Four squads of at least 3 fish make 12 draws each time, so ten drawings give at least 120
    // calls. This keeps the comparison from passing on two empty lists.
    EXPECT_GT(first.size(), 10u * 12u);
}

} // namespace
