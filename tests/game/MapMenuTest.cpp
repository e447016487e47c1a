// The world map screen: construction, the current point, the points'
// states and texts, the scroll, the purchase with flying stars and the
// level start with the globals it sets.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/MapMenuFixture.h"
#include "world/particles/FlyerManager.h"
#include "world/objects/Folder.h"

namespace maptest {
namespace {

using Zest::CMapMenu;

// OpenMap replaces an open map with a new one, so a hero fetched before it belongs to the old map.
// Tests that reopen the map call this again.
cMapHero* HeroOf(CMapMenu* map)
{
    return map->mMapHero;
}

// The fixture writes the points in the order 2-1, 1-2, 1-1, 2-2, 1-3 as players count them, so
// matching the order below takes a real sort and not just the file order.
TEST_F(MapMenuTest, ThePointsFollowTheFolderSortedByWorldAndLevel)
{
    BootWith();
    AddPlayer(0, 0);
    CMapMenu* map = OpenMap();
    ASSERT_EQ(map->Points().size(), 5u);
    const std::pair<int, int> order[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(map->Points()[k]->mWorld, order[k].first) << k;
        EXPECT_EQ(map->Points()[k]->mLevelIndex, order[k].second) << k;
    }
    ASSERT_NE(map->mPointFolder, nullptr);
    EXPECT_EQ(map->mPointFolder->mChildren.count, 5u);
    EXPECT_EQ(map->mMapState, Zest::MapStateFree);
    // The mouse starts in the middle of the 800 x 600 screen, away from the sides, so a freshly
    // opened map does not scroll by itself.
    EXPECT_EQ(map->mMouseX, 400);
    EXPECT_EQ(map->mMouseY, 300);
    ASSERT_NE(HeroOf(map), nullptr);
    EXPECT_EQ(HeroOf(map)->mLayer, map->mLevel->FindPlayerLayer());
}

// Checks three results of opening the map for a given place in the profile: which point becomes
// current, where the hero is put down, and where the camera rests.
TEST_F(MapMenuTest, TheHeroStartsAtTheNearestFreePointBeforeThePlayers)
{
    struct Case {
        int32_t world, level;
        int32_t current;  // index in the order of play
        float heroX;
    };
    // For 2-1 (world 1, level 0) the point just before is the bonus point at -300. It has a price,
    // so the search goes one further back to 1-2 at -600.
    const Case cases[] = {
        {0, 0, P11, -900.0f},  // the first point: the hero stands on it
        {0, 1, P12, -900.0f},
        {1, 0, P21, -600.0f},  // the bonus point before is no start
        {1, 1, P22, 0.0f},
        {5, 5, P22, 300.0f},   // no such point: the last one, the hero on it
    };
    BootWith();
    cProfile& profile = AddPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.world) + "-" + std::to_string(c.level));
        // The highest point moves together with the player's place, because a point beyond the
        // highest one counts as locked.
        profile.world = profile.maxWorld = c.world;
        profile.level = profile.maxLevel = c.level;
        CMapMenu* map = OpenMap();
        cMapPoint* current = PointAt(map, c.current);
        EXPECT_EQ(map->mCurrentPoint, current);
        // The current mark must be on exactly one point, so the others are checked to be clear as
        // well.
        for (cMapPoint* point : map->Points())
            EXPECT_EQ(point->mIsCurrent, point == current ? 1 : 0);
        cMapHero* hero = HeroOf(map);
        ASSERT_NE(hero, nullptr);
        EXPECT_FLOAT_EQ(hero->mPosition[0], c.heroX);
        EXPECT_FLOAT_EQ(hero->mPosition[1], 0.0f);
        // It walks to the current point; the camera starts over the hero
        // and stays there.
        EXPECT_FLOAT_EQ(hero->mTarget[0], current->mPosition[0]);
        // The hero counts as not yet arrived even in the rows where it already stands on its
        // target. An automatic purchase offer is different: there it is set as arrived from the
        // start.
        EXPECT_EQ(hero->mHasArrived, 0);
        EXPECT_FLOAT_EQ(map->mCameraX, c.heroX);
        EXPECT_FLOAT_EQ(map->mCameraTargetX, c.heroX);
        // The map ends at 1200 on both sides and the view is 800 wide, so its centre can go no
        // further than 1200 - 400 = 800. A hero at -900 gives a view centre of -800, while
        // mCameraX keeps the unclamped -900.
        EXPECT_FLOAT_EQ(map->mLevel->mCameraCentre[0], std::clamp(c.heroX, -800.0f, 800.0f));
        // Opening the map leaves the profile as it was, even for 5-5, which matches no point and
        // merely shows the last one as current.
        EXPECT_EQ(profile.world, c.world);
        EXPECT_EQ(profile.level, c.level);
        UpdateMap(map, 3);
        EXPECT_FLOAT_EQ(map->mCameraX, c.heroX);
    }
}

// A bonus point the player cannot pay for must not block the game: the profile goes on to the next
// free point, and the highest point is raised if it lies behind that.
TEST_F(MapMenuTest, ABonusPointOpensTheWayToTheNextFreePoint)
{
    BootWith();
    // The bonus point costs 3 and the player has no stars. The highest point is also 0-2 here, so
    // it has to be raised to 1-0 for the next point to be open.
    cProfile& profile = AddPlayer(0, 2, 0);

    // Too few stars: the way opens to world 2, level 1, and the player is
    // moved there at once.
    CMapMenu* map = OpenMap();
    EXPECT_EQ(profile.maxWorld, 1);
    EXPECT_EQ(profile.maxLevel, 0);
    EXPECT_EQ(profile.world, 1);
    EXPECT_EQ(profile.level, 0);
    EXPECT_EQ(map->mMapState, Zest::MapStateFree);
    EXPECT_EQ(map->mCurrentPoint, PointAt(map, P21));
    EXPECT_FLOAT_EQ(HeroOf(map)->mPosition[0], -600.0f);
    // An automatic offer opens its dialog on the first update, so one update is needed before its
    // absence means anything.
    UpdateMap(map);
    EXPECT_EQ(OpenDialog(Zest::DIALOG_BUY_LEVEL), nullptr);

    // A point already reached beyond it keeps the highest point.
    profile.world = 0;
    profile.level = 2;
    profile.maxWorld = 1;
    profile.maxLevel = 1;
    // Moving on leads to 1-0 again, which lies before the highest point 1-1. The highest point may
    // rise through this step but must not fall.
    OpenMap();
    EXPECT_EQ(profile.maxWorld, 1);
    EXPECT_EQ(profile.maxLevel, 1);
}

TEST_F(MapMenuTest, CameraTextsAndTheScore)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 0, 7);
    profile.score = 1234;
    CMapMenu* map = OpenMap();
    // The score is padded with zeros to seven digits; the star count is not padded.
    EXPECT_EQ(TextOf(map, "txt_scores"), "0001234");
    EXPECT_EQ(TextOf(map, "txt_stars"), "7");
    // World and level count from 0 in the profile and from 1 in texts and keys, so 0-0 reads
    // "World 1 Level 1" and takes its name from the key map1-1.
    EXPECT_EQ(TextOf(map, "txtLevel0"), "World 1 Level 1");
    EXPECT_EQ(TextOf(map, "txtLevel1"), "Green Hill");
    EXPECT_EQ(map->mScore, 0);
    EXPECT_EQ(map->mLives, 0);
    // The followed point is the hero's; the view stays inside the map.
    EXPECT_FLOAT_EQ(map->mCameraY, 0.0f);
    EXPECT_FLOAT_EQ(map->mLevel->mCameraCentre[0], -800.0f);
    // The scroll ends are the outermost view centres: the map's edges at -1200 and 1200, moved in
    // by half the view, 400.
    EXPECT_FLOAT_EQ(map->ScrollLeft(), -800.0f);
    EXPECT_FLOAT_EQ(map->ScrollRight(), 800.0f);

    profile.world = profile.maxWorld = 1;
    profile.level = profile.maxLevel = 1;
    map = OpenMap();
    // A level without a name text shows its key.
    EXPECT_EQ(TextOf(map, "txtLevel0"), "World 2 Level 2");
    EXPECT_EQ(TextOf(map, "txtLevel1"), "map2-2");
}

// The profile's shopIntroState decides whether the tips show. State 2 shows them and becomes 3 as
// the map opens, so the next map made for the same profile keeps them hidden.
TEST_F(MapMenuTest, TheTipsShowOnceAndHideAfter300Updates)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 0);
    profile.shopIntroState = 2;
    CMapMenu* map = OpenMap();
    EXPECT_TRUE(map->mTipsShown);
    EXPECT_EQ(profile.shopIntroState, 3);
    EXPECT_TRUE(Shown(map, "txtTips"));
    EXPECT_TRUE(Shown(map, "sprTips"));
    // The tips must still be there after update 299 and gone after update 300, which pins the
    // limit from both sides.
    UpdateMap(map, 299);
    EXPECT_TRUE(Shown(map, "txtTips"));
    UpdateMap(map);
    EXPECT_FALSE(map->mTipsShown);
    EXPECT_FALSE(Shown(map, "txtTips"));
    EXPECT_FALSE(Shown(map, "sprTips"));

    map = OpenMap();
    EXPECT_FALSE(map->mTipsShown);
    EXPECT_FALSE(Shown(map, "txtTips"));
    EXPECT_EQ(profile.shopIntroState, 3);
}

// The glow is set while the map is made, so the shop levels and the score have to be in the
// profile before OpenMap and no update is needed to see the result.
TEST_F(MapMenuTest, TheShopGlowsWhenTheScoreReachesTheNextItem)
{
    struct Case {
        int8_t shop[4];
        int32_t score;
        bool glow;
    };
    // The lowest of the four shop levels decides. These rows fit a limit of 3000 + 6000 * (lowest
    // + 1): -1 gives 3000, 0 gives 9000, and {3, 1, 2, 1} has lowest 1 and gives 15000. From level
    // 4 on there is nothing left to buy, so no score makes the shop glow.
    const Case cases[] = {
        {{-1, -1, -1, -1}, 2999, false}, {{-1, -1, -1, -1}, 3000, true}, {{-1, 2, 2, 2}, 3000, true},
        {{0, 0, 0, 0}, 8999, false},     {{0, 0, 0, 0}, 9000, true},      {{3, 1, 2, 1}, 14999, false},
        {{3, 1, 2, 1}, 15000, true},     {{2, 3, 2, 2}, 21000, true},     {{3, 3, 3, 3}, 26999, false},
        {{3, 3, 3, 3}, 27000, true},     {{4, 4, 5, 4}, 1000000, false},
    };
    BootWith();
    cProfile& profile = AddPlayer(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shop[0]) + " " + std::to_string(c.shop[1]) + " " + std::to_string(c.shop[2]) +
                     " " + std::to_string(c.shop[3]) + " score " + std::to_string(c.score));
        std::copy(std::begin(c.shop), std::end(c.shop), std::begin(profile.shopLevel));
        profile.score = c.score;
        CMapMenu* map = OpenMap();
        EXPECT_EQ(Shown(map, "shopGlow0"), c.glow);
        EXPECT_EQ(Shown(map, "shopGlow1"), c.glow);
    }
}

// Runs through the outcomes of settling on a current point while the map is made: stay, offer a
// purchase, move on to a later free point, fall back to an earlier one, or stay on a locked point.
TEST_F(MapMenuTest, ResolvingTheCurrentPoint)
{
    // The kind picks the map that is written, whether the bonus level is already unlocked, and
    // which checks run in the switch below.
    enum Kind { Free, Bought, Affordable, Unaffordable, NowhereToGo, BackToPrevious };
    struct Case {
        const char* name;
        Kind kind;
        int32_t world, level, stars;
        int32_t state;                   // after construction
        int32_t profileWorld, profileLevel;  // after construction
        int32_t current;                 // index; -1 the only bonus point
    };
    // The default bonus point costs 3, so 3 stars are just enough and 2 are one too few. A bought
    // point needs no stars.
    const Case cases[] = {
        {"free", Free, 0, 1, 0, Zest::MapStateFree, 0, 1, P12},
        {"bought", Bought, 0, 2, 0, Zest::MapStateFree, 0, 2, PBonus},
        {"affordable", Affordable, 0, 2, 3, Zest::MapStateOfferPurchase, 0, 2, PBonus},
        {"unaffordable", Unaffordable, 0, 2, 2, Zest::MapStateFree, 1, 0, P21},
        {"nowhere to go", NowhereToGo, 0, 0, 0, Zest::MapStateFree, 0, 0, 0},
        {"back to the previous", BackToPrevious, 0, 1, 0, Zest::MapStateFree, 0, 0, 0},
    };
    BootWith();
    cProfile& profile = AddPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapSpec spec;
        // Both points have a price and the player has no stars, so there is no free point in
        // either direction.
        if (c.kind == NowhereToGo)
            spec.points = {{0, 0, 3, 1, 0.0f, ""}, {0, 1, 4, 1, 300.0f, ""}};
        // The only free point lies before the bonus point, so the way on is closed and the player
        // goes back to it.
        if (c.kind == BackToPrevious)
            spec.points = {{0, 0, 0, 0, -300.0f, ""}, {0, 1, 3, 1, 0.0f, ""}};
        // The map level is read when the map is made, so it must be written before OpenMap.
        WriteMapLevel(spec);
        profile.world = c.world;
        profile.level = c.level;
        profile.maxWorld = c.world;
        profile.maxLevel = c.level;
        profile.stars = c.stars;
        // The cases share one profile, so the unlocked marks are written afresh each time;
        // otherwise the bought case would carry over into the later ones.
        for (int32_t level = 0; level < 3; ++level)
            profile.LevelEntryAt(0, level)->unlocked = c.kind == Bought && level == 2 ? 1 : 0;

        CMapMenu* map = OpenMap();
        EXPECT_EQ(map->mMapState, c.state);
        EXPECT_EQ(profile.world, c.profileWorld);
        EXPECT_EQ(profile.level, c.profileLevel);
        // Settling on a point does not spend stars, not even when a purchase is offered. They are
        // taken when the dialog is answered with yes.
        EXPECT_EQ(profile.stars, c.stars);
        cMapPoint* current = PointAt(map, c.current);
        EXPECT_EQ(map->mCurrentPoint, current);
        cMapHero* hero = HeroOf(map);
        ASSERT_NE(hero, nullptr);
        switch (c.kind) {
        case Affordable:
            // Offered on the first update, without a walk.
            EXPECT_EQ(map->mPointToBuy, current);
            EXPECT_EQ(hero->mHasArrived, 1);
            EXPECT_EQ(OpenDialog(Zest::DIALOG_BUY_LEVEL), nullptr);
            UpdateMap(map);
            ASSERT_NE(OpenDialog<Zest::CDialogBuyLevel>(Zest::DIALOG_BUY_LEVEL), nullptr);
            EXPECT_EQ(TextOf(map, "txtLevel0"), "World 1 Level 3");
            EXPECT_EQ(map->mMapState, Zest::MapStatePurchaseDialog);
            // The offer is made once: a second update finds the state already at the dialog and
            // leaves it there.
            UpdateMap(map);
            EXPECT_EQ(map->mMapState, Zest::MapStatePurchaseDialog);
            break;
        case NowhereToGo:
            // The player stays, and so does the hero, standing on the point.
            EXPECT_EQ(map->mPointToBuy, nullptr);
            EXPECT_EQ(hero->mHasArrived, 1);
            EXPECT_FLOAT_EQ(hero->mPosition[0], 0.0f);
            // Being current does not unlock a point: one that must be paid for stays locked even
            // with the player on it.
            EXPECT_EQ(current->mIsLocked, 1);
            UpdateMap(map);
            EXPECT_EQ(OpenDialog(Zest::DIALOG_BUY_LEVEL), nullptr);
            break;
        case Unaffordable:
        case BackToPrevious:
            EXPECT_EQ(profile.maxWorld, c.profileWorld);
            // Falling back changes the player's place only; the highest point stays at level 1.
            // Moving on past the bonus point raises the highest point to the new place.
            EXPECT_EQ(profile.maxLevel, c.kind == BackToPrevious ? 1 : c.profileLevel);
            EXPECT_EQ(current->mIsLocked, 0);
            // These two kinds end on a free point like the plain cases, so they share the checks
            // for a hero that is walking and a map without an offer.
            [[fallthrough]];
        default:
            EXPECT_EQ(map->mPointToBuy, nullptr);
            EXPECT_FLOAT_EQ(hero->mTarget[0], current->mPosition[0]);
            EXPECT_EQ(hero->mHasArrived, 0);
            UpdateMap(map);
            EXPECT_EQ(OpenDialog(Zest::DIALOG_BUY_LEVEL), nullptr);
            break;
        }
    }
}

// Five stars would pay for the bonus point, and a map made with the player on it would offer the
// purchase. A later ResolveCurrentPoint makes no offer and moves on to the next free point
// instead.
TEST_F(MapMenuTest, AResolutionAfterTheStartMovesOffAnAffordablePoint)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 1, 5);
    profile.maxWorld = 1;
    profile.maxLevel = 0;
    CMapMenu* map = OpenMap();
    // The profile is changed behind the open map's back, and the map takes notice when
    // ResolveCurrentPoint is called.
    profile.level = 2;
    map->ResolveCurrentPoint();
    EXPECT_EQ(map->mMapState, Zest::MapStateFree);
    EXPECT_EQ(map->mPointToBuy, nullptr);
    EXPECT_EQ(profile.world, 1);
    EXPECT_EQ(profile.level, 0);
    EXPECT_EQ(map->mCurrentPoint, PointAt(map, P21));
    // The camera seeks the new point.
    EXPECT_TRUE(map->mCameraRecentring);
    EXPECT_FLOAT_EQ(map->mCameraTargetX, 0.0f);
}

// Refusing the offer must not leave the player on a locked point. The map moves on as if the stars
// were too few, but all five are kept.
TEST_F(MapMenuTest, TheDialogsNoMovesOnToTheNextFreePoint)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 2, 5);
    CMapMenu* map = OpenMap();
    UpdateMap(map);
    auto* dialog = OpenDialog<Zest::CDialogBuyLevel>(Zest::DIALOG_BUY_LEVEL);
    ASSERT_NE(dialog, nullptr);
    // The dialog's answer works at once, so the checks below need no further update.
    dialog->OnCommand("btnNo");
    EXPECT_EQ(map->mMapState, Zest::MapStateFree);
    EXPECT_EQ(map->mPointToBuy, nullptr);
    EXPECT_EQ(profile.world, 1);
    EXPECT_EQ(profile.level, 0);
    EXPECT_EQ(profile.stars, 5);
    EXPECT_EQ(map->mCurrentPoint, PointAt(map, P21));
    EXPECT_FLOAT_EQ(HeroOf(map)->mTarget[0], 0.0f);
    EXPECT_EQ(HeroOf(map)->mHasArrived, 0);
}

// RefreshPoints works out star count, bought and locked for the points from the profile. The map
// runs it when it is made, and it can be called again after the profile has changed.
TEST_F(MapMenuTest, RefreshingThePoints)
{
    MapSpec spec;
    // Points whose world or level has no entry in a player's record take
    // no part.
    spec.points.push_back({10, 0, 0, 0, 600.0f, ""});
    spec.points.push_back({0, 20, 0, 0, 900.0f, ""});
    BootWith(spec);
    cProfile& profile = AddPlayer(1, 0, 2);
    // Bits 0 to 29 count as stars. 0xB has three bits set, and bits 30 and 31 are set as well but
    // must not be counted, so the result is 3. The next entry has all thirty counting bits set and
    // gives 30.
    profile.LevelEntryAt(0, 0)->starBits = 0xBu | (1u << 30) | (1u << 31);
    profile.LevelEntryAt(0, 1)->starBits = 0x3FFFFFFFu;
    profile.LevelEntryAt(1, 0)->starBits = 1;
    CMapMenu* map = OpenMap();
    // The folder holds seven points, but the two without a level entry are left out of Points(),
    // which keeps the indexes of the default map valid.
    ASSERT_EQ(map->Points().size(), 5u);

    struct Expect {
        int32_t stars;
        uint8_t bought;
        uint8_t locked;
    };
    // Compares the five points in the order of play, with the row number in the trace to tell
    // which point failed.
    auto check = [&](const Expect (&expected)[5]) {
        for (size_t k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(map->Points()[k]->mStarCount, expected[k].stars);
            EXPECT_EQ(map->Points()[k]->mIsBought, expected[k].bought);
            EXPECT_EQ(map->Points()[k]->mIsLocked, expected[k].locked);
        }
    };
    // The bonus point costs more stars than there are; world 2, level 2
    // is beyond the highest point.
    check({{3, 0, 0}, {30, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}});

    // Once unlocked, the bonus point is open whatever the stars say: the player still has 2 and it
    // costs 3. Raising the highest point to 1-1 opens the last point too.
    profile.LevelEntryAt(0, 2)->unlocked = 1;
    profile.LevelEntryAt(0, 2)->starBits = 0x7;
    profile.maxLevel = 1;
    profile.level = 1;
    // No map is reopened here; the refresh also rewrites the level texts from the player's new
    // place.
    map->RefreshPoints();
    check({{3, 0, 0}, {30, 0, 0}, {3, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(TextOf(map, "txtLevel0"), "World 2 Level 2");
    EXPECT_EQ(TextOf(map, "txtLevel1"), "map2-2");

    // The points without an entry are locked, never current and never
    // found; a profile at one of them resolves to the last point.
    for (uint32_t k = 0; k < map->mPointFolder->mChildren.count; ++k) {
        auto* point = dynamic_cast<cMapPoint*>(map->mPointFolder->mChildren.items[k]);
        ASSERT_NE(point, nullptr);
        if (point->HasLevelEntry())
            continue;
        EXPECT_EQ(point->mIsLocked, 1);
        int32_t at[2];
        ScreenOf(map, point, at);
        // The search is made at the point's own screen position, so it is the missing entry that
        // hides the point and not a missed spot.
        EXPECT_EQ(map->FindPointAt(at[0], at[1]), nullptr);
    }
    // A point for 10-0 does stand on this map, yet it is treated like a place that does not exist.
    profile.world = 10;
    profile.level = 0;
    map->ResolveCurrentPoint();
    EXPECT_EQ(map->mCurrentPoint, PointAt(map, P22));
}

// --- the scroll ------------------------------------------------------------------------

TEST_F(MapMenuTest, TheScrollAcceleratesToItsCapAndEasesIn)
{
    BootWith();
    AddPlayer(1, 0);
    CMapMenu* map = OpenMap();
    map->mCameraX = 0.0f;
    map->mCameraVelocity = 0.0f;

    // Left edge: the target is the left end, the speed grows by 0.05 per
    // update up to 3.
    map->mMouseX = 49;
    float velocity = 0.0f;
    float x = 0.0f;
    // The cap is reached after about 3 / 0.05 = 60 steps and some 91 pixels; the last 20 steps add
    // 3 pixels each. The camera ends near -151, still far from the slow zone before -800.
    for (int n = 1; n <= 80; ++n) {
        map->ScrollStep();
        // The speed changes first and the new speed then moves the camera. Swapping the two would
        // put the position one step behind.
        velocity = std::max(velocity - 0.05f, -3.0f);
        x += velocity;
        ASSERT_FLOAT_EQ(map->mCameraVelocity, velocity) << n;
        ASSERT_FLOAT_EQ(map->mCameraX, x) << n;
    }
    EXPECT_FLOAT_EQ(map->mCameraVelocity, -3.0f);
    EXPECT_FLOAT_EQ(map->mCameraTargetX, -800.0f);
    EXPECT_FALSE(map->mCameraDrifting);

    // Within the last 100 pixels the speed follows 3 (a / 100)^2.
    map->mCameraX = -750.0f;
    // The distance left is 50, so the speed drops at once from 3 to 3 * 0.5 * 0.5 = 0.75, and the
    // camera goes from -750 to -750.75.
    map->ScrollStep();
    EXPECT_FLOAT_EQ(map->mCameraVelocity, -0.75f);
    EXPECT_FLOAT_EQ(map->mCameraX, -750.75f);

    // Right edge: a speed above the distance left lands on the end.
    map->mMouseX = 751;
    map->mCameraX = 799.0f;
    map->mCameraVelocity = 3.0f;
    // One pixel is left and the speed is 3, so a full step would pass the end. The camera is put
    // on 800 exactly and the speed becomes 0.
    map->ScrollStep();
    EXPECT_FLOAT_EQ(map->mCameraTargetX, 800.0f);
    EXPECT_FLOAT_EQ(map->mCameraX, 800.0f);
    EXPECT_FLOAT_EQ(map->mCameraVelocity, 0.0f);

    // The update moves the view with it.
    map->mMouseX = 751;
    UpdateMap(map);
    EXPECT_FLOAT_EQ(map->mLevel->mCameraCentre[0], 800.0f);
}

TEST_F(MapMenuTest, TheScrollGlidesToAHaltBetweenTheEdges)
{
    BootWith();
    AddPlayer(1, 0);
    CMapMenu* map = OpenMap();
    map->mMouseX = 10;
    map->mCameraX = 0.0f;
    map->mCameraVelocity = -3.0f;
    // This step at the edge makes sure the glide below starts from a scroll that is really running
    // at the cap.
    map->ScrollStep();
    EXPECT_FALSE(map->mCameraDrifting);

    map->mMouseX = 400;
    float velocity = -3.0f;
    float x = map->mCameraX;
    // Each step keeps 95 percent of the speed. After 100 steps 3 has shrunk to about 0.018, which
    // is why the check below allows 0.02 and does not ask for a full stop.
    for (int n = 1; n <= 100; ++n) {
        map->ScrollStep();
        velocity *= 0.95f;
        x += velocity;
        ASSERT_FLOAT_EQ(map->mCameraVelocity, velocity) << n;
        ASSERT_FLOAT_EQ(map->mCameraX, x) << n;
    }
    EXPECT_TRUE(map->mCameraDrifting);
    EXPECT_GT(map->mCameraVelocity, -0.02f);

    // While a point is offered or bought the view holds still.
    map->mMouseX = 10;
    // The mouse is at the left edge again, so without the pending point this step would move the
    // view.
    map->mPointToBuy = PointAt(map, PBonus);
    const float held = map->mCameraX;
    map->ScrollStep();
    EXPECT_FLOAT_EQ(map->mCameraX, held);
    // The position is held, but the remaining speed is not cleared.
    EXPECT_LT(map->mCameraVelocity, 0.0f);
    map->mPointToBuy = nullptr;
}

// The camera stays where the map opened while the cat walks, until the
// cat comes near the view's side: a cat that walks from far away (here from
// 1-2 past the bonus point to 2-1, 600 pixels) stays in the picture all the
// way, and the view settles over it where it arrives.
TEST_F(MapMenuTest, TheViewFollowsAWalkingHeroThatNearsItsSide)
{
    BootWith();
    AddPlayer(1, 0);
    CMapMenu* map = OpenMap();
    cMapHero* hero = HeroOf(map);
    ASSERT_NE(hero, nullptr);
    ASSERT_FLOAT_EQ(hero->mPosition[0], -600.0f);
    ASSERT_FLOAT_EQ(map->mCameraX, -600.0f);
    int updates = 0;
    // The hero first appears and then walks, so both states keep the loop going. The limit of 2000
    // ends the test if it should never arrive.
    for (; updates < 2000 && (hero->IsAppearing() || hero->IsWalking()); ++updates) {
        UpdateMap(map);
        // Screen x is the distance from the view's centre plus half the width. At the start that
        // is -600 + 600 + 400 = 400, the middle of the screen.
        const float screenX = hero->mPosition[0] - map->mLevel->mCameraCentre[0] + 400.0f;
        ASSERT_GE(screenX, 0.0f) << updates;
        ASSERT_LT(screenX, 800.0f) << updates;
    }
    EXPECT_FALSE(hero->IsWalking());
    EXPECT_FLOAT_EQ(hero->mPosition[0], 0.0f);
    UpdateMap(map, 300);
    // The camera slows down more and more as it nears its target, so it is only expected to come
    // within 20 pixels.
    EXPECT_NEAR(map->mLevel->mCameraCentre[0], 0.0f, 20.0f);

    // A short walk that stays well inside the view leaves the camera where
    // it was.
    cProfile& profile = *gCurrentProfile;
    profile.world = profile.maxWorld = 1;
    profile.level = profile.maxLevel = 1;
    map = OpenMap();
    hero = HeroOf(map);
    ASSERT_NE(hero, nullptr);
    ASSERT_FLOAT_EQ(hero->mPosition[0], 0.0f);
    // The hero walks from 0 to 300. With the camera at 0 that ends at screen x 700, still inside
    // the 800 wide view, so nothing has to follow it.
    UpdateMap(map, 150 + 310);
    EXPECT_FALSE(hero->IsWalking());
    EXPECT_FLOAT_EQ(map->mCameraX, 0.0f);
}

// The mouse stays in the middle, where a scroll would normally glide to a halt. Seeking a new
// current point overrides that and uses the same acceleration, cap and slow zone as the edges.
TEST_F(MapMenuTest, ANewCurrentPointRecentresTheScroll)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 0);
    profile.maxWorld = 1;
    profile.maxLevel = 1;
    CMapMenu* map = OpenMap();
    EXPECT_FLOAT_EQ(map->mCameraX, -900.0f);
    profile.world = 1;
    profile.level = 1;
    map->ResolveCurrentPoint();
    EXPECT_FLOAT_EQ(map->mCameraTargetX, 300.0f);
    UpdateMap(map);
    EXPECT_FLOAT_EQ(map->mCameraVelocity, 0.05f);
    EXPECT_FALSE(map->mCameraDrifting);
    // At full speed, then ever slower over the last 100 pixels.
    UpdateMap(map, 600);
    EXPECT_GT(map->mCameraX, 250.0f);
    EXPECT_LT(map->mCameraX, 300.0f);
}

// --- the purchase -------------------------------------------------------------------------

class MapPurchaseTest : public MapMenuTest {
protected:
    // A player at world 1, level 2 with five stars who has reached world 2.
    CMapMenu* OpenBeforeTheBonusPoint()
    {
        BootWith();
        cProfile& profile = AddPlayer(0, 1, 5);
        // The highest point lies beyond the bonus point, so the bonus point is within reach and
        // its price is all that keeps it locked.
        profile.maxWorld = 1;
        profile.maxLevel = 0;
        return OpenMap();
    }

    // Moves, presses and releases at the point's present screen position. The position depends on
    // the camera, so it is worked out anew for each click.
    static void Click(CMapMenu* map, const cMapPoint* point)
    {
        int32_t at[2];
        ScreenOf(map, point, at);
        map->MouseMove(at[0], at[1]);
        map->MouseDown(at[0], at[1], 1);
        map->MouseUp(at[0], at[1], 1);
    }
};

// The purchase is settled in the profile at once, while the stars still have to fly. The level
// start waits for the last star to leave, and the counter on screen catches up with the profile
// star by star.
TEST_F(MapPurchaseTest, AClickedPurchaseFliesOneStarPer11UpdatesThenStartsTheLevel)
{
    CMapMenu* map = OpenBeforeTheBonusPoint();
    cProfile& profile = *gCurrentProfile;
    cMapPoint* bonus = PointAt(map, PBonus);
    // A click on a point with a price opens the dialog right away, without waiting for an update
    // as the automatic offer does. It also notes that the level is to start after the purchase.
    Click(map, bonus);
    EXPECT_EQ(map->mPointToBuy, bonus);
    EXPECT_TRUE(map->mStartAfterPurchase);
    auto* dialog = OpenDialog<Zest::CDialogBuyLevel>(Zest::DIALOG_BUY_LEVEL);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(map, "txt_stars"), "5");
    dialog->OnCommand("btnYes");
    EXPECT_TRUE(map->mIsBuying);
    // 5 - 3 = 2 stars are left from this moment, though the counter goes on showing the old total
    // for a while.
    EXPECT_EQ(profile.stars, 2);
    EXPECT_EQ(profile.LevelEntryAt(0, 2)->unlocked, 1);
    EXPECT_EQ(map->mMapState, Zest::MapStateFree);
    EXPECT_EQ(map->mStarsToLaunch, 3);

    // The counter shows the old total, then one less as each star leaves.
    std::vector<std::pair<int, std::string>> counter;
    std::string last = TextOf(map, "txt_stars");
    int stars = 0;
    int startedAt = 0;
    for (int n = 1; n <= 40; ++n) {
        // A launch shows as a drop in this number during the update, so it is read before.
        const int before = map->mStarsToLaunch;
        UpdateMap(map);
        if (map->mStarsToLaunch < before) {
            ++stars;
            ASSERT_FALSE(map->mFlyers->mFlying.empty());
            // A new star is put at the end of the list, so the last one is the star just launched.
            // It must head for the bonus point's place on screen.
            const cFlyer* flyer = map->mFlyers->mFlying.back();
            float target[2];
            map->PointToScreen(*bonus, target);
            EXPECT_FLOAT_EQ(flyer->mTarget[0], target[0]);
            EXPECT_FLOAT_EQ(flyer->mTarget[1], target[1]);
        }
        if (TextOf(map, "txt_stars") != last) {
            last = TextOf(map, "txt_stars");
            counter.push_back({n, last});
        }
        if (map->mStartPending && startedAt == 0)
            startedAt = n;
        if (n < 34) {
            EXPECT_TRUE(map->mIsBuying) << n;
            EXPECT_FALSE(map->mStartPending) << n;
        }
    }
    EXPECT_EQ(stars, 3);
    // The first star leaves on update 12 and the others 11 updates apart, on 23 and 34. With the
    // third the counter shows 2, the same as the profile.
    const std::vector<std::pair<int, std::string>> expected = {{12, "4"}, {23, "3"}, {34, "2"}};
    EXPECT_EQ(counter, expected);
    // The purchase ends and the start begins on the very update that launches the last star; the
    // start does not wait for the star to land.
    EXPECT_EQ(startedAt, 34);
    EXPECT_FALSE(map->mIsBuying);
    EXPECT_EQ(map->mPointToBuy, nullptr);
    EXPECT_FALSE(map->mStartAfterPurchase);
    EXPECT_EQ(profile.world, 0);
    EXPECT_EQ(profile.level, 2);
    EXPECT_EQ(map->mCurrentPoint, bonus);
    EXPECT_EQ(bonus->mIsBought, 1);
    EXPECT_EQ(bonus->mIsLocked, 0);
    // The hero vanishes where it stands and does not walk to the bonus point, since the level is
    // starting.
    EXPECT_TRUE(HeroOf(map)->IsVanishing());
}

// Here the player is already on the bonus point when the map opens. Payment and star flight run as
// after a click, but the hero then walks to the point and the player stays on the map.
TEST_F(MapPurchaseTest, TheAutomaticOfferWalksToTheBoughtPointWithoutAStart)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 2, 5);
    CMapMenu* map = OpenMap();
    EXPECT_FLOAT_EQ(HeroOf(map)->mPosition[0], -600.0f);
    UpdateMap(map);
    auto* dialog = OpenDialog<Zest::CDialogBuyLevel>(Zest::DIALOG_BUY_LEVEL);
    ASSERT_NE(dialog, nullptr);
    dialog->OnCommand("btnYes");
    // One update short of the 34 that three stars take, so the purchase is still running and the
    // hero must not have set off yet.
    UpdateMap(map, 33);
    EXPECT_TRUE(map->mIsBuying);
    EXPECT_EQ(HeroOf(map)->mHasArrived, 1);
    UpdateMap(map);
    EXPECT_FALSE(map->mIsBuying);
    EXPECT_EQ(profile.stars, 2);
    EXPECT_EQ(profile.world, 0);
    EXPECT_EQ(profile.level, 2);
    // The walk begins after the last star; no level starts.
    EXPECT_FLOAT_EQ(HeroOf(map)->mTarget[0], -300.0f);
    EXPECT_EQ(HeroOf(map)->mHasArrived, 0);
    UpdateMap(map, 300);
    EXPECT_FALSE(map->mStartPending);
    EXPECT_EQ(FadeTarget(), -1);
}

// --- the level start --------------------------------------------------------------------------

TEST_F(MapMenuTest, StartingALevelSetsTheLevelChoice)
{
    struct Case {
        int32_t world, level;
        const char* map;
        const char* tutorial;
        bool final, worldEnd, bonus;
        int32_t slot;
    };
    // File names count from 1, so 0-2 loads map1-3. The last level of a world counts as its end
    // even if it is a bonus level, the last point of the map is the final level, and the very
    // first level goes through the intro story.
    const Case cases[] = {
        {0, 0, "DATA\\MAPS\\map1-1.map", "hint1-1", false, false, false, Zest::SLOT_INTRO_STORY},
        {0, 1, "DATA\\MAPS\\map1-2.map", "hint1-2", false, false, false, Zest::SLOT_LOAD_LEVEL},
        {0, 2, "DATA\\MAPS\\map1-3.map", "bonus1", false, true, true, Zest::SLOT_LOAD_LEVEL},
        {1, 0, "DATA\\MAPS\\map2-1.map", "hint2-1", false, false, false, Zest::SLOT_LOAD_LEVEL},
        {1, 1, "DATA\\MAPS\\map2-2.map", "hint2-2", true, true, false, Zest::SLOT_LOAD_LEVEL},
    };
    BootWith();
    cProfile& profile = AddPlayer();
    // Without this the player, who has no stars, would be moved from the bonus point to 2-1 as the
    // map opens, and the third row would start the wrong level.
    profile.LevelEntryAt(0, 2)->unlocked = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        profile.world = profile.maxWorld = c.world;
        profile.level = profile.maxLevel = c.level;
        // Clears what the previous row left, so the values checked below must come from this
        // start.
        Zest::ResetLevelChoice();
        CMapMenu* map = OpenMap();
        map->StartLevel();
        EXPECT_EQ(Zest::gLevelMapName, c.map);
        EXPECT_EQ(Zest::gTutorialName, c.tutorial);
        EXPECT_EQ(Zest::gIsFinalLevel, c.final);
        EXPECT_EQ(Zest::gIsWorldEnd, c.worldEnd);
        EXPECT_EQ(Zest::gIsBonusLevel, c.bonus);
        EXPECT_EQ(FadeTarget(), c.slot);
        FinishFade();
    }
}

TEST_F(MapMenuTest, TheLevelStartsWhenTheHeroIsGoneOrOutOfView)
{
    BootWith();
    AddPlayer(0, 1);
    CMapMenu* map = OpenMap();
    // The hero joins the level on the first update; the start is asked for after that here and
    // before it further down.
    UpdateMap(map);
    map->BeginLevelStart();
    EXPECT_TRUE(map->mStartPending);
    EXPECT_TRUE(HeroOf(map)->IsVanishing());
    UpdateMap(map, 200);
    EXPECT_TRUE(HeroOf(map)->IsGone());
    // The hero is gone by now, but the fade starts only on the update after that.
    EXPECT_EQ(FadeTarget(), -1);
    UpdateMap(map);
    EXPECT_EQ(FadeTarget(), Zest::SLOT_LOAD_LEVEL);
    EXPECT_EQ(Zest::gLevelMapName, "DATA\\MAPS\\map1-2.map");
    // The map stands still while the fade runs.
    const int32_t timer = map->mStartTimer;
    UpdateMap(map, 5);
    EXPECT_EQ(map->mStartTimer, timer);

    // A start asked for before the hero has joined the level (a click
    // while the map fades in) still ends in the level.
    map = OpenMap();
    map->BeginLevelStart();
    // 202 updates are as many as in the first case: one for joining, 200 for vanishing and one for
    // the start.
    UpdateMap(map, 202);
    EXPECT_TRUE(HeroOf(map)->IsGone());
    EXPECT_EQ(FadeTarget(), Zest::SLOT_LOAD_LEVEL);

    // A hero scrolled out of view starts the level on the next update.
    map = OpenMap();
    UpdateMap(map, 2);
    // At 800 the view covers 400 to 1200, and the hero is still near its start at -900. There is
    // nothing to see vanish, so the start does not wait.
    map->mCameraX = 800.0f;
    map->BeginLevelStart();
    UpdateMap(map);
    EXPECT_EQ(FadeTarget(), Zest::SLOT_LOAD_LEVEL);
}

// --- maps without points, missing objects ---------------------------------------------------

TEST_F(MapMenuTest, AMapWithoutPointsShowsAndKeepsThePlayer)
{
    // Points outside a folder are not picked up, and an empty folder counts as no folder at all,
    // so the three kinds end in the same state.
    enum Kind { LoosePoints, EmptyFolder, NoMapFile };
    BootWith();
    cProfile& profile = AddPlayer(0, 1, 4);
    for (Kind kind : {LoosePoints, EmptyFolder, NoMapFile}) {
        SCOPED_TRACE(kind);
        MapSpec spec;
        if (kind == LoosePoints)
            spec.folder = false;
        if (kind == EmptyFolder)
            spec.points.clear();
        WriteMapLevel(spec);
        if (kind == NoMapFile) {
            plat::DeleteFile("DATA/MAPS/map.map");
            // File lookups are remembered, so the cache is cleared for the deletion to be noticed.
            plat::ClearResolverCache();
        }
        CMapMenu* map = OpenMap();
        EXPECT_TRUE(map->Points().empty());
        EXPECT_EQ(map->mPointFolder, nullptr);
        EXPECT_EQ(map->mCurrentPoint, nullptr);
        map->ResolveCurrentPoint();
        map->RefreshPoints();
        EXPECT_EQ(map->FindPointAt(400, 300), nullptr);
        map->MouseMove(400, 300);
        map->MouseDown(400, 300, 1);
        map->MouseUp(400, 300, 1);
        map->KeyUp(plat::VK_RETURN_);
        UpdateMap(map, 250);
        EXPECT_EQ(FadeTarget(), -1);
        EXPECT_EQ(profile.world, 0);
        EXPECT_EQ(profile.level, 1);
        EXPECT_EQ(profile.stars, 4);
        // The menu button still leads out.
        map->OnClick("btnMenu");
        EXPECT_EQ(FadeTarget(), Zest::SLOT_MAIN_MENU);
        FinishFade();
    }
}

// The message waits for the first update, when the screen is running. The same update starts the
// fade to the main menu, and the player's record is not touched.
TEST_F(MapMenuTest, ADamagedMapSaysWhyAndGoesBackToTheMenu)
{
    BootWith();
    // With 5 stars on the bonus point an intact map would offer a purchase here, so an unchanged
    // profile shows that nothing of the kind went ahead.
    cProfile& profile = AddPlayer(0, 2, 5);
    const cProfile before = profile;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The noise follows a fixed rule, starting 11, 48, 85, so a failure can be repeated.
    std::vector<uint8_t> noise(300);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> cut;
    // The good file is read before the loop, because the cases overwrite it.
    ASSERT_TRUE(plat::ReadWholeFile(Zest::kMapLevelPath, cut));
    ASSERT_GT(cut.size(), 40u);
    cut.resize(cut.size() / 2);
    for (const Case& c : {Case{"random bytes", noise}, Case{"cut to half", cut}, Case{"empty", {}}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::WriteGameFile(Zest::kMapLevelPath, c.bytes));
        plat::ClearResolverCache();
        // The count runs on through the cases, so each one compares with its own starting value.
        const int boxes = plat::MessageBoxCount();
        CMapMenu* map = OpenMap();
        EXPECT_EQ(plat::MessageBoxCount(), boxes);  // not before the screen runs
        UpdateMap(map);
        ASSERT_EQ(plat::MessageBoxCount(), boxes + 1);
        EXPECT_EQ(plat::LastMessageBox().caption, "Level Error");
        EXPECT_NE(plat::LastMessageBox().text.find("DATA\\MAPS\\map.map: "), std::string::npos)
            << plat::LastMessageBox().text;
        EXPECT_EQ(FadeTarget(), Zest::SLOT_MAIN_MENU);
        // Further updates while the fade runs must not bring up the message again.
        UpdateMap(map, 20);
        EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);  // once
        EXPECT_EQ(profile.world, before.world);
        EXPECT_EQ(profile.level, before.level);
        EXPECT_EQ(profile.stars, before.stars);
        FinishFade();
    }
}

// Text, sprite and button pointers may be null when the layout lacks them. Purchase, tips and menu
// button must work all the same.
TEST_F(MapMenuTest, MissingLayoutObjectsAreSkipped)
{
    // AddLayoutItems reads this flag while the data is built, so it has to be set before BootWith.
    mMenuObjects = false;
    BootWith();
    cProfile& profile = AddPlayer(0, 2, 5);
    profile.shopIntroState = 2;
    CMapMenu* map = OpenMap();
    EXPECT_EQ(map->mTxtLevel0, nullptr);
    EXPECT_EQ(map->mTxtStars, nullptr);
    // The tips keep their state and their timer even with nothing to show.
    EXPECT_TRUE(map->mTipsShown);
    UpdateMap(map);
    auto* dialog = OpenDialog<Zest::CDialogBuyLevel>(Zest::DIALOG_BUY_LEVEL);
    ASSERT_NE(dialog, nullptr);
    dialog->OnCommand("btnYes");
    // 310 updates cover both the 34 of the star flight and the rest of the 300 after which the
    // tips end.
    UpdateMap(map, 310);
    EXPECT_FALSE(map->mIsBuying);
    EXPECT_FALSE(map->mTipsShown);
    // The menu button is part of the layout in either case, so the way out stays open.
    map->OnClick("btnMenu");
    EXPECT_EQ(FadeTarget(), Zest::SLOT_MAIN_MENU);
}

} // namespace
} // namespace maptest
