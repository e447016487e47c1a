// The game screen's construction, its tick, the end of a level and what a
// level changes in the player's profile.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "actors/StaticCoin.h"
#include "game/play/StoryState.h"
#include "game/screens/LoadingScreens.h"
#include "tests/game/GameScreenFixture.h"
#include "world/objects/ObjectFlags.h"

namespace {

using gamescreentest::GameScreenTest;
using gamescreentest::LevelSpec;
using Zest::cGame;

TEST_F(GameScreenTest, TheFirstLevelOfTheGameStartsWithNoScoreAndThreeLives)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 0, 12345, 7);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(gCurrentGame, game);
    EXPECT_EQ(profile.score, 0);
    EXPECT_EQ(profile.lives, 3);
    EXPECT_EQ(game->mLives, 3);
    EXPECT_EQ(game->mScore, 0);
    ASSERT_NE(game->mHero, nullptr);
    EXPECT_EQ(game->mEndState, Zest::EndNone);
}

TEST_F(GameScreenTest, AnyOtherLevelKeepsTheProfilesScoreAndLives)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 1, 12345, 7);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(profile.score, 12345);
    EXPECT_EQ(profile.lives, 7);
    EXPECT_EQ(game->mLives, 7);
    EXPECT_EQ(game->mScore, 0);
}

} // namespace

namespace {

using gamescreentest::LevelUpCall;

bool Visible(const sObject* object)
{
    return object != nullptr && object->mVisible;
}

// --- construction ---------------------------------------------------------------------

// A story file for the player's level hides the menu button and its
// picture and shows the skip button until the story is over; without one
// (or in test mode, which never reads it) the menu button is there from
// the start.
TEST_F(GameScreenTest, AStoryFileSwapsTheMenuAndSkipButtons)
{
    struct Case {
        const char* name;
        bool storyFile;
        bool testMode;
        bool storyShown;
    };
    for (const Case& c : {Case{"story", true, false, true}, Case{"no story", false, false, false},
                          Case{"story in test mode", true, true, false}}) {
        SCOPED_TRACE(c.name);
        BootWith();
        AddPlayer(1, 2);
        if (c.storyFile) {
            fixtures::IniWriter story;
            story.Section("0").Key("char", "cat").Key("text", "hello");
            ASSERT_TRUE(story.Write("DATA\\STORY\\story2-3.ini"));
            IniFreeCache();
            plat::ClearResolverCache();
        }
        Zest::gTestMapName = c.testMode ? "test.map" : "";
        cGame* game = MakeGame();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(Visible(game->btnSkip), c.storyShown);
        EXPECT_EQ(Visible(game->btnMenu), !c.storyShown);
        EXPECT_EQ(Visible(game->sprMenu), !c.storyShown);
        EXPECT_EQ(game->mMenuButtonsShown, !c.storyShown);
        EXPECT_EQ(gStoryState->lines.size(), c.storyShown ? 1u : 0u);
        if (c.storyShown) {
            // Once the story is over the buttons swap back, once.
            gStoryState->SkipStory();
            for (int i = 0; i < 2000 && !gStoryState->IsStoryOver(); ++i)
                Update(game);
            ASSERT_TRUE(gStoryState->IsStoryOver());
            Update(game);
            EXPECT_FALSE(Visible(game->btnSkip));
            EXPECT_TRUE(Visible(game->btnMenu));
            EXPECT_TRUE(Visible(game->sprMenu));
            EXPECT_TRUE(game->mMenuButtonsShown);
        }
        NextCase();
        plat::DeleteFile("DATA/STORY/story2-3.ini");
    }
}

// An item without "btnMenu", "btnSkip" and "sprMenu" still makes a screen
// that runs through its story and its swap of buttons.
TEST_F(GameScreenTest, MissingMenuObjectsAreSkipped)
{
    mMenuObjects = false;
    BootWith();
    AddPlayer(1, 2);
    fixtures::IniWriter story;
    story.Section("0").Key("char", "cat").Key("text", "hello");
    ASSERT_TRUE(story.Write("DATA\\STORY\\story2-3.ini"));
    IniFreeCache();
    plat::ClearResolverCache();
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->btnMenu, nullptr);
    EXPECT_EQ(game->btnSkip, nullptr);
    EXPECT_EQ(game->sprMenu, nullptr);
    EXPECT_FALSE(game->mMenuButtonsShown);
    game->mPressed = true;
    Update(game);
    gStoryState->SkipStory();
    for (int i = 0; i < 2000 && !gStoryState->IsStoryOver(); ++i)
        Update(game);
    Update(game);
    EXPECT_TRUE(game->mMenuButtonsShown);
}

// The level-loading screen, writing down the progress each time it paints
// itself while the level loads.
class RecordingLoadLevel : public Zest::CLoadLevel {
public:
    explicit RecordingLoadLevel(std::vector<std::pair<int32_t, int32_t>>* log) : mLog(log) {}
    void Draw(Zest::Graphics* g) override
    {
        if (mState == Zest::LOADLEVEL_LOADING)
            mLog->push_back({Zest::gLoadProgress, mState});
        CLoadLevel::Draw(g);
    }
    std::vector<std::pair<int32_t, int32_t>>* mLog;
};

// The constructor's own reports reach the level-loading screen: 0 first,
// the level reader's in between, then 90 and 100, which offers to play.
TEST_F(GameScreenTest, ProgressZeroNinetyAndHundredReachTheLevelLoadingScreen)
{
    std::vector<std::pair<int32_t, int32_t>> paints;
    Zest::SetScreenMaker(Zest::SLOT_LOAD_LEVEL,
                         [&](Zest::GameApp&, int32_t) -> Zest::Widget* { return new RecordingLoadLevel(&paints); });
    BootWith();
    AddPlayer(1, 2);
    Zest::gLevelMapName = kLevelPath;
    Zest::gLoadProgress = 100;  // as after an earlier level
    Zest::FadeToScreen(Zest::SLOT_MAIN_MENU, mApp.get(), Zest::SLOT_LOAD_LEVEL);
    for (int i = 0; i < 400 && Screen(Zest::SLOT_GAME) == nullptr; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    auto* loading = dynamic_cast<RecordingLoadLevel*>(Screen(Zest::SLOT_LOAD_LEVEL));
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(dynamic_cast<cGame*>(Screen(Zest::SLOT_GAME)), nullptr);
    EXPECT_EQ(loading->mState, Zest::LOADLEVEL_LOADED);
    ASSERT_GE(paints.size(), 3u);
    EXPECT_EQ(paints.front().first, 0);
    EXPECT_EQ(paints[paints.size() - 2].first, 90);
    EXPECT_EQ(paints.back().first, 100);
    for (size_t i = 1; i + 2 < paints.size(); ++i)
        EXPECT_EQ(paints[i].first, 0) << i;  // the reader's own values
    EXPECT_EQ(Zest::gLoadProgress, 100);
}

TEST_F(GameScreenTest, ABonusLevelPlaysTheBonusTrackAnyOtherARandomTheme)
{
    BootWith();
    AddPlayer(1, 2);
    cGame* game = MakeGame(true);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(Zest::gMusicTrack, Zest::kMusicBonus);
    LeaveGame();
    game = MakeGame(false);
    ASSERT_NE(game, nullptr);
    EXPECT_GE(Zest::gMusicTrack, 1);
    EXPECT_LE(Zest::gMusicTrack, 5);
}

// Every key of "DATA\game_menu.ini" lands in its place; numbers that are
// missing read 0, fonts and pictures that are missing or unknown are none.
TEST_F(GameScreenTest, TheHudLayoutIsReadAndMissingKeysGiveZeros)
{
    mLayoutImages = {{"hud_plate", "data\\ui\\plate.tga"}};
    BootWith();
    WritePicture("data\\ui\\plate.tga", 8, 4);
    fixtures::IniWriter ini;
    ini.Section("condition")
        .Key("text_x", 1)
        .Key("text_y", 2)
        .Key("time_x", 3)
        .Key("time_y", 4)
        .Key("item_x", 5)
        .Key("item_y", 6)
        .Key("text_font", "FONT_STAGE")
        .Key("time_plate_x", 7)
        .Key("time_plate_y", 8)
        .Key("item_plate_x", 9)
        .Key("item_plate_y", 10)
        .Key("plate_x", 11)
        .Key("plate_y", 12)
        .Key("time_plate", "hud_plate")
        .Key("item_plate", "no_such_image");
    ini.Section("star").Key("plate_x", 13).Key("font", "NO_SUCH_FONT").Key("text_x", 15);
    ini.Section("life").Key("icon_x", 16).Key("icon_y", 17).Key("icon_image", "hud_plate").Key("text_font",
                                                                                               "FONT_GENERAL");
    ini.Section("scores").Key("text_x", 18).Key("text_y", 19);
    ini.Section("hit").Key("x", 20).Key("y", 21).Key("space", 22).Key("image", "hud_plate");
    ini.Section("level").Key("text_x", 23);
    ini.Section("oxygen").Key("bar_x", 24).Key("back_y", 25).Key("bar_image", "hud_plate");
    ini.Section("bonus")
        .Key("x", 26)
        .Key("y", 27)
        .Key("step", 28)
        .Key("plate_x", 29)
        .Key("plate_y", 30)
        .Key("font_x", 31)
        .Key("font_y", 32)
        .Key("font", "FONT_GENERAL")
        .Key("icon_x", 33)
        .Key("icon_y", 34)
        .Key("icon_sx", 35)
        .Key("icon_sy", 36);
    WriteHudLayout(ini);
    AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    const Zest::HudLayout& hud = game->mHud;
    Zest::Font* stage = ResourceFont(ResourceIdByName("FONT_STAGE"));
    Zest::Font* general = ResourceFont(ResourceIdByName("FONT_GENERAL"));
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(general, nullptr);

    const auto& c = hud.condition;
    EXPECT_EQ(std::vector<int32_t>({c.textX, c.textY, c.timeX, c.timeY, c.itemX, c.itemY, c.timePlateX, c.timePlateY,
                                    c.itemPlateX, c.itemPlateY}),
              std::vector<int32_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(c.plateX, 11.0f);
    EXPECT_EQ(c.plateY, 12.0f);
    EXPECT_EQ(c.font, stage);
    EXPECT_NE(c.timePlate, nullptr);
    EXPECT_EQ(c.timePlate, GetLytImage("hud_plate"));
    EXPECT_EQ(c.itemPlate, nullptr);

    EXPECT_EQ(hud.star.plateX, 13);
    EXPECT_EQ(hud.star.plateY, 0);
    EXPECT_EQ(hud.star.plate, nullptr);
    EXPECT_EQ(hud.star.font, nullptr);  // unknown name
    EXPECT_EQ(hud.star.textX, 15);
    EXPECT_EQ(hud.star.textY, 0);

    EXPECT_EQ(hud.life.iconX, 16);
    EXPECT_EQ(hud.life.iconY, 17);
    EXPECT_NE(hud.life.icon, nullptr);
    EXPECT_EQ(hud.life.font, general);
    EXPECT_EQ(hud.life.textX, 0);
    EXPECT_EQ(hud.scores.textX, 18);
    EXPECT_EQ(hud.scores.textY, 19);
    EXPECT_EQ(hud.scores.icon, nullptr);
    EXPECT_EQ(hud.scores.font, nullptr);  // missing
    EXPECT_EQ(std::make_tuple(hud.hit.x, hud.hit.y, hud.hit.space), std::make_tuple(20, 21, 22));
    EXPECT_NE(hud.hit.image, nullptr);
    EXPECT_EQ(hud.level.textX, 23);
    EXPECT_EQ(hud.level.iconX, 0);
    EXPECT_EQ(hud.oxygen.barX, 24);
    EXPECT_EQ(hud.oxygen.backY, 25);
    EXPECT_NE(hud.oxygen.bar, nullptr);
    EXPECT_EQ(hud.oxygen.back, nullptr);

    const auto& b = hud.bonus;
    EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.step, b.plateX, b.plateY, b.fontX, b.fontY, b.iconX, b.iconY,
                                    b.iconWidth, b.iconHeight}),
              std::vector<int32_t>({26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}));
    EXPECT_EQ(b.font, general);
    EXPECT_EQ(b.plate, nullptr);

    // Without the file everything is zero and none.
    plat::DeleteFile("DATA/game_menu.ini");
    IniFreeCache();
    plat::ClearResolverCache();
    Zest::HudLayout empty;
    empty.hit.x = 99;
    Zest::ReadHudLayout(empty);
    EXPECT_EQ(empty.hit.x, 0);
    EXPECT_EQ(empty.condition.font, nullptr);
    EXPECT_EQ(empty.condition.plateX, 0.0f);
    EXPECT_EQ(empty.bonus.iconHeight, 0);
}

// The plate gets the hint of every tutorial character, once per name, in
// object order.
TEST_F(GameScreenTest, TheTutorialCharactersGiveThePlateItsHints)
{
    LevelSpec spec;
    spec.tutorials = {"jump", "swim", "jump"};
    BootWith(spec);
    AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    std::vector<std::string> names;
    for (const auto& hint : game->mTutorial.hints)
        names.push_back(hint->name);
    EXPECT_EQ(names, (std::vector<std::string>{"jump", "swim"}));
    EXPECT_EQ(game->mTutorial.current, nullptr);
    EXPECT_FALSE(game->mTutorial.pending.has_value());
}

// --- the tick ------------------------------------------------------------------------------

// The level's clock runs 10 ms an update while the hero plays, and stands
// still without a hero and while the hero wins or dies.
TEST_F(GameScreenTest, GameTimeStandsStillWithoutAHeroAndWhileItWinsOrDies)
{
    struct Case {
        const char* name;
        bool hero;
        int32_t winState;
        int32_t deathState;
        uint32_t advance;
    };
    for (const Case& c : {Case{"playing", true, 0, 0, 10}, Case{"no hero", false, 0, 0, 0},
                          Case{"winning", true, 2, 0, 0}, Case{"dying", true, 0, 1, 0}}) {
        SCOPED_TRACE(c.name);
        LevelSpec spec;
        spec.hero = c.hero;
        BootWith(spec);
        AddPlayer(1, 2);
        cGame* game = MakeGame();
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->mHero != nullptr, c.hero);
        if (cHero* hero = HeroOf(game)) {
            hero->mWinState = c.winState;
            hero->mDeathState = c.deathState;
        }
        const uint32_t before = game->mGameTime;
        Update(game);
        EXPECT_EQ(game->mGameTime - before, c.advance);
        NextCase();
    }
}

// While the game is paused only the layout objects update: no game time,
// no letters, no timed bonuses, no end of the level, and the press is kept
// for the first update after the pause.
TEST_F(GameScreenTest, ThePauseFreezesEverythingAfterTheObjectsOwnUpdate)
{
    BootWith();
    AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    Update(game, 3);
    game->mTimedBonuses[TimedFreeze].remaining = 500;
    game->mTimedBonuses[TimedFreeze].total = 1000;
    game->mRunningBonuses.push_back(&game->mTimedBonuses[TimedFreeze]);
    game->mLetterGroups[0].timer = 40;
    game->mEndState = Zest::EndLostLife;
    game->mPressed = true;
    const uint32_t time = game->mGameTime;
    const int32_t updates = game->mUpdateCnt;
    const float heroX = game->mHero->HeroObject()->mPosition[0];

    Zest::gGamePaused = 1;
    Update(game, 5);
    EXPECT_EQ(game->mUpdateCnt, updates + 5);
    EXPECT_EQ(game->mGameTime, time);
    EXPECT_EQ(game->mTimedBonuses[TimedFreeze].remaining, 500);
    EXPECT_EQ(game->mLetterGroups[0].timer, 40);
    EXPECT_EQ(game->mEndState, Zest::EndLostLife);
    EXPECT_TRUE(game->mPressed);
    EXPECT_EQ(game->mHero->HeroObject()->mPosition[0], heroX);

    Zest::gGamePaused = 0;
    Update(game);
    EXPECT_EQ(game->mGameTime, time + 10);
    EXPECT_EQ(game->mTimedBonuses[TimedFreeze].remaining, 490);
    EXPECT_EQ(game->mLetterGroups[0].timer, 50);
    EXPECT_FALSE(game->mPressed);
}

// The air panel fades in over 20 updates while the hero swims and stays
// there; out of the water, and without a hero, it fades out one step an
// update.
TEST_F(GameScreenTest, TheOxygenPanelFadesWithSwimming)
{
    LevelSpec spec;
    spec.flags = 2;  // water everywhere: the hero starts swimming
    BootWith(spec);
    AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    cHero* hero = HeroOf(game);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->mSwimming, 0);
    EXPECT_EQ(game->mOxygenFade, 0);
    std::vector<int32_t> fades;
    for (int i = 0; i < 22; ++i) {
        Update(game);
        fades.push_back(game->mOxygenFade);
    }
    EXPECT_EQ(fades[0], 1);
    EXPECT_EQ(fades[18], 19);
    EXPECT_EQ(fades[19], 20);
    EXPECT_EQ(fades[21], 20);

    game->mHero = nullptr;  // as a level without a hero
    Update(game);
    EXPECT_EQ(game->mOxygenFade, 19);
    Update(game, 25);
    EXPECT_EQ(game->mOxygenFade, 0);
    game->mHero = hero;
}

} // namespace

namespace {

// --- the end of the level ----------------------------------------------------------

// What one update's end-of-level step did.
std::string EndAction(GameScreenTest* test, cGame* game, const std::vector<LevelUpCall>& levelUps,
                      int32_t stateBefore, bool fadeBefore)
{
    (void)test;
    std::string action;
    if (!levelUps.empty())
        action = levelUps.back().item;
    if (stateBefore == Zest::EndLostLife && game->mEndState == Zest::EndNone)
        action = "restart";
    const Zest::CFade* fade = Zest::gGameApp->mFade;
    if (!fadeBefore && fade->mState == Zest::FADE_OUT)
        action = "fade to " + std::to_string(fade->mTo);
    return action.empty() ? "nothing" : action;
}

// The end-of-level state machine, row by row: confirmed is a press with
// every letter shown, or every letter gone; a lost life wants the press.
TEST_F(GameScreenTest, TheEndOfLevelStateMachine)
{
    struct Row {
        int32_t state;
        bool pressed;
        bool allShown;
        bool allGone;
        bool testMode;
        bool bonus;
        const char* action;
    };
    using namespace Zest;
    const Row rows[] = {
        {EndNone, true, true, true, false, false, "nothing"},
        {EndLostLife, false, true, false, false, false, "nothing"},
        {EndLostLife, true, false, false, false, false, "nothing"},
        {EndLostLife, false, false, true, false, false, "nothing"},  // gone is not enough
        {EndLostLife, true, true, false, false, false, "restart"},
        {EndLostLife, true, true, false, true, false, "restart"},
        {EndLostLife, true, true, false, false, true, "dlgBonusComplete"},
        {EndLostLife, true, true, false, true, true, "restart"},
        {EndGameOver, false, true, false, false, false, "nothing"},
        {EndGameOver, true, true, false, false, false, "fade to 10"},
        {EndGameOver, false, false, true, false, false, "fade to 10"},
        {EndGameOver, false, false, true, true, false, "fade to 10"},
        {EndLevelUp, true, false, false, false, false, "nothing"},
        {EndLevelUp, true, true, false, false, false, "dlgLevelUp"},
        {EndLevelUp, false, false, true, false, false, "dlgLevelUp"},
        {EndLevelUp, true, true, false, true, false, "nothing"},
        {EndLevelUp, true, true, false, false, true, "dlgBonusComplete"},
        {EndTimeOut, true, true, false, false, false, "dlgLevelUp"},
        {EndTimeOut, false, false, true, false, true, "dlgBonusComplete"},
        {EndItemsGathered, true, true, false, false, false, "dlgLevelUp"},
        {EndItemsGathered, false, true, false, false, false, "nothing"},
        {EndGameWin, false, true, false, false, false, "nothing"},
        {EndGameWin, true, true, false, false, false, "fade to 9"},
        {EndGameWin, false, false, true, true, false, "fade to 9"},
    };
    BootWith();
    cProfile& profile = AddPlayer(1, 2, 500, 4);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(&row - rows));
        Zest::gTestMapName = row.testMode ? "test.map" : "";
        game->mBonusLevel = row.bonus ? 1 : 0;
        game->mEndState = row.state;
        game->mResultsCommitted = false;
        game->mPressed = row.pressed;
        game->mHealth = 1.0f;
        game->mScore = 0;
        profile.score = 500;
        profile.lives = 4;
        mLevelUps.clear();
        mApp->mFade->mState = FADE_DONE;
        mApp->mFade->mTo = -1;
        game->UpdateEndState(row.allShown, row.allGone);
        EXPECT_EQ(EndAction(this, game, mLevelUps, row.state, false), row.action);
        if (std::string(row.action) == "restart") {
            EXPECT_EQ(game->mHealth, 4.0f);
        }
        if (row.state == EndGameOver && std::string(row.action) != "nothing") {
            // Game over starts the player afresh, except in test mode.
            EXPECT_EQ(profile.score, row.testMode ? 500 : 0);
            EXPECT_EQ(profile.lives, row.testMode ? 4 : 3);
        }
        if (row.state == EndLostLife && row.bonus && !row.testMode && row.pressed && row.allShown) {
            EXPECT_EQ(game->mEndState, EndLostLife);  // the dialog leads on
        }
    }
    Zest::gTestMapName.clear();
}

// A lost life: health and air as at the start, the hero back, the boots
// ended; a running freeze or sleep runs on. Score and letters stay.
TEST_F(GameScreenTest, RestartAfterALostLife)
{
    BootWith();
    AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    cHero* hero = HeroOf(game);
    ASSERT_NE(hero, nullptr);
    Update(game, 5);
    const float startX = hero->mStartPosition[0];
    const float away[2] = {startX + 300.0f, -50.0f};
    hero->mPosition[0] = away[0];
    hero->mPosition[1] = away[1];
    game->mHealth = 1.5f;
    game->mAir = 3000.0f;
    game->mHeroLost = 1;
    game->mScore = 70;
    game->mEndState = Zest::EndLostLife;
    for (int32_t i = 0; i < kTimedBonusCount; ++i) {
        game->mTimedBonuses[i].remaining = 5000 + i;
        game->mTimedBonuses[i].total = 10000;
        game->mRunningBonuses.push_back(&game->mTimedBonuses[i]);
    }

    game->RestartLevel();
    EXPECT_EQ(game->mHealth, 4.0f);
    EXPECT_EQ(game->mMaxHealth, 5.0f);
    EXPECT_EQ(game->mAir, 0.0f);
    EXPECT_EQ(game->mMaxAir, 40000.0f);
    EXPECT_EQ(game->mHeroLost, 0);
    EXPECT_EQ(game->mEndState, Zest::EndNone);
    EXPECT_EQ(hero->mPosition[0], startX);
    EXPECT_EQ(game->mScore, 70);
    for (int32_t i : {TimedLavaBoots, TimedIceBoots}) {
        EXPECT_EQ(game->mTimedBonuses[i].remaining, 0);
        EXPECT_EQ(game->mTimedBonuses[i].total, 0);
    }
    EXPECT_EQ(game->mTimedBonuses[TimedFreeze].remaining, 5000);
    EXPECT_EQ(game->mTimedBonuses[TimedSleep].remaining, 5001);

    // The boots leave the list at the next update; the others keep their
    // order.
    Update(game);
    ASSERT_EQ(game->mRunningBonuses.size(), 2u);
    EXPECT_EQ(game->mRunningBonuses[0], &game->mTimedBonuses[TimedFreeze]);
    EXPECT_EQ(game->mRunningBonuses[1], &game->mTimedBonuses[TimedSleep]);
    EXPECT_EQ(game->mTimedBonuses[TimedFreeze].remaining, 4990);
}

// However often the end-of-level step runs after a win, the profile takes
// the level's results once and the dialog opens once.
TEST_F(GameScreenTest, OneCommitPerLevelEnd)
{
    BootWith();
    cProfile& profile = AddPlayer(1, 2, 500, 4);
    profile.stars = 3;
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    game->mScore = 120;
    game->mLives = 2;
    game->mLuckyStarsCollected = 1;
    game->mEndState = Zest::EndLevelUp;
    for (int i = 0; i < 5; ++i) {
        game->mPressed = true;
        game->UpdateEndState(true, true);
    }
    ASSERT_EQ(mLevelUps.size(), 1u);
    EXPECT_EQ(mLevelUps[0].item, "dlgLevelUp");
    EXPECT_EQ(mLevelUps[0].id, 108);
    EXPECT_EQ(profile.score, 620);
    EXPECT_EQ(profile.lives, 2);
    EXPECT_EQ(profile.stars, 4);
    EXPECT_EQ(game->mScore, 0);
    EXPECT_TRUE(game->mResultsCommitted);
    // The level keeps running behind the dialog; nothing more is committed.
    game->mScore = 50;
    Update(game, 3);
    EXPECT_EQ(profile.score, 620);

    // The final level's win commits and advances once, however often the
    // fade is asked for again.
    NextCase();
    BootWith();
    cProfile& winner = AddPlayer(4, 19, 1000, 2);
    game = MakeGame(false, true, true);
    ASSERT_NE(game, nullptr);
    game->mScore = 7;
    game->mEndState = Zest::EndGameWin;
    for (int i = 0; i < 4; ++i)
        game->UpdateEndState(false, true);
    EXPECT_EQ(winner.score, 1007);
    EXPECT_EQ(winner.world, 0);
    EXPECT_EQ(winner.level, 0);
    EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_FINAL);
    EXPECT_TRUE(mLevelUps.empty());
}

// The statistics of an ordinary level: stars placed in it, stars of all
// plays, enemies, secrets and whole seconds.
TEST_F(GameScreenTest, TheLevelUpDialogShowsTheLevelsCounts)
{
    LevelSpec spec;
    spec.stars = {0, 1, 2};
    spec.warrior = true;
    BootWith(spec);
    cProfile& profile = AddPlayer(1, 2);
    profile.LevelEntryAt(1, 2)->starBits = 1u << 2;
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    game->mLuckyStarsCollected = 1;
    game->mEnemiesDefeated = 1;
    game->mSecretsTotal = 2;
    game->mSecretsFound = 1;
    game->mGameTime = 65990;
    game->ShowLevelUp();
    ASSERT_EQ(mLevelUps.size(), 1u);
    const Zest::LevelUpValues& v = mLevelUps[0].values;
    EXPECT_EQ(v.starsTotal, 3);
    EXPECT_EQ(v.stars, 2);
    EXPECT_EQ(v.enemiesTotal, 1);
    EXPECT_EQ(v.enemiesKilled, 1);
    EXPECT_EQ(v.secretsTotal, 2);
    EXPECT_EQ(v.secretsFound, 1);
    EXPECT_EQ(v.seconds, 65);
    EXPECT_FALSE(v.bonusLevel);
}

// Without a maker of the statistics dialog nothing opens; one line says so.
TEST_F(GameScreenTest, NoStatisticsDialogWithoutItsMaker)
{
    BootWith();
    cProfile& profile = AddPlayer(1, 2, 10, 4);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    Zest::SetLevelUpMaker(nullptr);
    game->mScore = 5;
    testing::internal::CaptureStderr();
    game->ShowLevelUp();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dlgLevelUp"), std::string::npos) << log;
    EXPECT_EQ(profile.score, 15);  // the commit still happened
}

// The profile's next level, compared without sign as the map reads it.
TEST_F(GameScreenTest, AdvanceProfileLevel)
{
    struct Case {
        const char* name;
        bool worldEnd;
        bool finalLevel;
        int32_t world, level, maxWorld, maxLevel;
        int32_t newWorld, newLevel, newMaxWorld, newMaxLevel;
    };
    const Case cases[] = {
        {"next level raises the highest", false, false, 1, 3, 1, 3, 1, 4, 1, 4},
        {"next level below the highest", false, false, 1, 3, 1, 7, 1, 4, 1, 7},
        {"next level in an earlier world", false, false, 0, 3, 2, 1, 0, 4, 2, 1},
        {"a negative highest level is large", false, false, 1, 3, 1, -1, 1, 4, 1, -1},
        {"world end", true, false, 1, 19, 1, 19, 2, 0, 2, 0},
        {"world end of an earlier world", true, false, 0, 19, 3, 5, 1, 0, 3, 5},
        {"final level", true, true, 4, 19, 4, 19, 0, 0, 4, 19},
        {"final flag alone is a next level", false, true, 4, 10, 4, 10, 4, 11, 4, 11},
    };
    BootWith();
    cProfile& profile = AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->mIsWorldEnd = c.worldEnd;
        game->mIsFinalLevel = c.finalLevel;
        profile.world = c.world;
        profile.level = c.level;
        profile.maxWorld = c.maxWorld;
        profile.maxLevel = c.maxLevel;
        Zest::AdvanceProfileLevel(*game);
        EXPECT_EQ(std::make_tuple(profile.world, profile.level, profile.maxWorld, profile.maxLevel),
                  std::make_tuple(c.newWorld, c.newLevel, c.newMaxWorld, c.newMaxLevel));
    }
}

// A bonus level's award: all 30 stars above the coins' total, 20 after a
// lost life or a time-out, else the rounded share of the coins' score.
TEST_F(GameScreenTest, TheBonusAward)
{
    using namespace Zest;
    struct Case {
        int32_t state;
        int32_t score;
        int32_t coins;
        int32_t stars;
    };
    const Case cases[] = {
        {EndLevelUp, 500, 400, 30},     {EndItemsGathered, 401, 400, 30}, {EndTimeOut, 500, 400, 20},
        {EndLostLife, 500, 400, 20},    {EndLevelUp, 400, 400, 30},       {EndTimeOut, 400, 400, 20},
        {EndLevelUp, 200, 400, 15},     {EndTimeOut, 100, 300, 7},        {EndLevelUp, 1, 400, 0},
        {EndLevelUp, 7, 400, 1},        {EndLevelUp, 0, 400, 0},          {EndLevelUp, 0, 0, 0},
        {EndLevelUp, 10, 0, 30},        {EndLostLife, 10, 0, 20},         {EndLevelUp, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.score) + "/" + std::to_string(c.coins));
        EXPECT_EQ(BonusLevelAward(c.state, c.score, c.coins), c.stars);
    }
}

// The award replaces the stars collected in the bonus level: its bits,
// the profile's stars and the dialog's values.
TEST_F(GameScreenTest, BonusCompleteAwardsAndCommits)
{
    LevelSpec spec;
    spec.coins = {kBonusCoinSmall, kBonusCoinSmall};  // 10 each
    spec.stars = {};
    BootWith(spec);
    cProfile& profile = AddPlayer(1, 2, 100, 4);
    profile.stars = 40;
    profile.LevelEntryAt(1, 2)->starBits = 0xFF;  // an earlier play's 8
    cGame* game = MakeGame(true);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(profile.stars, 32);
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 0u);
    EXPECT_EQ(game->mCoinScoreTotal, 20);
    game->mScore = 10;
    game->mLuckyStarsCollected = 2;
    game->mEndState = Zest::EndTimeOut;
    game->mGameTime = 12345;
    game->ShowBonusComplete();
    // 20 x 10 / 20 = 10 stars.
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 0x3FFu);
    EXPECT_EQ(profile.stars, 42);
    EXPECT_EQ(profile.score, 110);
    EXPECT_EQ(game->mLuckyStarsTotal, 30);
    ASSERT_EQ(mLevelUps.size(), 1u);
    EXPECT_EQ(mLevelUps[0].item, "dlgBonusComplete");
    EXPECT_EQ(mLevelUps[0].id, 108);
    const Zest::LevelUpValues& v = mLevelUps[0].values;
    EXPECT_EQ(std::make_tuple(v.starsTotal, v.stars, v.seconds, v.bonusLevel), std::make_tuple(30, 10, 12, true));
    // Committed: leaving keeps the award.
    LeaveGame();
    EXPECT_EQ(profile.stars, 42);
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 0x3FFu);
}

// --- stars across plays ------------------------------------------------------------------

// The stars of earlier plays are counted and their coins switched off.
TEST_F(GameScreenTest, RememberedStarsDisableTheirCoins)
{
    LevelSpec spec;
    spec.stars = {0, 1, 2, 29};
    BootWith(spec);
    cProfile& profile = AddPlayer(1, 2);
    profile.LevelEntryAt(1, 2)->starBits = (1u << 1) | (1u << 29) | (1u << 30) | (1u << 31);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->mExtraStarCount, 2);  // bits 30 and 31 do not count
    std::vector<cInstance*> stars = Coins(game, kBonusLuckyStar);
    ASSERT_EQ(stars.size(), 4u);
    std::string enabled;
    for (cInstance* star : stars)
        enabled += (star->mState & kStateEnabled) != 0 ? '1' : '0';
    EXPECT_EQ(enabled, "1010");
    EXPECT_EQ(game->mLuckyStarsTotal, 4);
}

// A world or level outside the table applies and records no stars.
TEST_F(GameScreenTest, AnEntryOutOfRangeAppliesAndRecordsNoStars)
{
    for (const auto& [world, level] : {std::pair{10, 0}, std::pair{-1, 0}, std::pair{0, 20}, std::pair{2, -3}}) {
        SCOPED_TRACE(std::to_string(world) + "-" + std::to_string(level));
        LevelSpec spec;
        spec.stars = {0, 1};
        BootWith(spec);
        cProfile& profile = AddPlayer(world, level);
        profile.stars = 9;
        cGame* game = MakeGame(world == 2);  // one as a bonus level
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->mExtraStarCount, 0);
        for (cInstance* star : Coins(game, kBonusLuckyStar))
            EXPECT_NE(star->mState & kStateEnabled, 0);
        game->SetCollectedStarBit(0);
        EXPECT_EQ(game->mStarBitsSet, 0u);
        EXPECT_EQ(profile.stars, 9);
        LeaveGame();
        EXPECT_EQ(profile.stars, 9);
        NextCase();
    }
}

// A star collected in a play that is left without its end (the menu, a
// game over) is there again on the next play; one whose play ended
// stays collected.
TEST_F(GameScreenTest, AStarCollectedAndAbandonedIsThereAgainOnReplay)
{
    LevelSpec spec;
    spec.stars = {0, 1};
    BootWith(spec);
    cProfile& profile = AddPlayer(1, 2);
    profile.LevelEntryAt(1, 2)->starBits = 1u << 1;
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // What collecting the star writes.
    game->SetCollectedStarBit(0);
    game->mLuckyStarsCollected = 1;
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 3u);
    // An index that is no bit sets nothing.
    game->SetCollectedStarBit(32);
    game->SetCollectedStarBit(40);
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 3u);
    LeaveGame();
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 2u);
    EXPECT_EQ(profile.stars, 0);

    game = MakeGame();
    ASSERT_NE(game, nullptr);
    std::vector<cInstance*> stars = Coins(game, kBonusLuckyStar);
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_NE(stars[0]->mState & kStateEnabled, 0);
    EXPECT_EQ(stars[1]->mState & kStateEnabled, 0);
    // This time the level ends: the star stays.
    game->SetCollectedStarBit(0);
    game->mLuckyStarsCollected = 1;
    game->ShowLevelUp();
    LeaveGame();
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 3u);
    EXPECT_EQ(profile.stars, 1);
}

// A replayed bonus level takes its earlier stars off at the start; left
// before its end, it puts them back.
TEST_F(GameScreenTest, AnAbandonedBonusLevelGivesBackItsEarlierStars)
{
    BootWith();
    cProfile& profile = AddPlayer(1, 2);
    profile.stars = 25;
    profile.LevelEntryAt(1, 2)->starBits = 0x7Fu;
    cGame* game = MakeGame(true);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(profile.stars, 18);
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 0u);
    LeaveGame();
    EXPECT_EQ(profile.stars, 25);
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 0x7Fu);
}

// In test mode without any player the level plays on a profile of its own:
// three lives and the keys a new player gets; no player appears and none
// is written.
TEST_F(GameScreenTest, TestModeWithoutAPlayerUsesADefaultProfileHeldApart)
{
    BootWith();
    ASSERT_EQ(gCurrentProfile, nullptr);
    Zest::gTestMapName = "test.map";
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->mUsesDefaultProfile);
    EXPECT_EQ(&game->Profile(), &game->mDefaultProfile);
    EXPECT_EQ(game->mLives, 3);
    EXPECT_EQ(game->Profile().lives, 3);
    ASSERT_TRUE(AddProfile("Reference"));
    const cProfile reference = *gCurrentProfile;
    ClearProfiles();
    EXPECT_TRUE(std::equal(std::begin(reference.keys), std::end(reference.keys), std::begin(game->Profile().keys)));
    game->mScore = 99;
    game->mEndState = Zest::EndGameWin;
    game->UpdateEndState(false, true);  // test mode: nothing committed
    Update(game, 3);
    LeaveGame();
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_EQ(gCurrentProfile, nullptr);
    mApp.reset();
    EXPECT_FALSE(plat::FileExists(kProfileFileName) && [] {
        std::vector<uint8_t> bytes;
        return plat::ReadWholeFile(kProfileFileName, bytes) && bytes.size() > kProfileHeaderSize;
    }());
    Zest::gTestMapName.clear();
}

} // namespace

namespace {

// While the level-loading screen fades out the game screen waits behind
// it (outside test mode): not even its objects update.
TEST_F(GameScreenTest, TheScreenWaitsWhileTheLevelLoadingScreenFadesOut)
{
    BootWith();
    AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    auto* loading = new gameapptest::StandInScreen("mnLoadLevel");
    mApp->mScreens[Zest::SLOT_LOAD_LEVEL] = loading;
    for (bool testMode : {false, true}) {
        SCOPED_TRACE(testMode);
        Zest::gTestMapName = testMode ? "test.map" : "";
        mApp->mFade->mState = Zest::FADE_OUT;
        const int32_t updates = game->mUpdateCnt;
        const uint32_t time = game->mGameTime;
        Update(game);
        EXPECT_EQ(game->mUpdateCnt - updates, testMode ? 1 : 0);
        EXPECT_EQ(game->mGameTime - time, testMode ? 10u : 0u);
        // Once the fade is over it runs.
        mApp->mFade->mState = Zest::FADE_DONE;
        Update(game);
        EXPECT_EQ(game->mGameTime - time, testMode ? 20u : 10u);
    }
    Zest::gTestMapName.clear();
    mApp->mScreens[Zest::SLOT_LOAD_LEVEL] = nullptr;
    delete loading;
}

// While the level ends the arrow comes back every update; a game over
// without any message letters is confirmed by the update at once (no
// letters count as all gone), and the state machine's fade starts there.
TEST_F(GameScreenTest, TheUpdateRunsTheEndOfTheLevel)
{
    BootWith();
    cProfile& profile = AddPlayer(1, 2, 300, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    for (LetterText& group : game->mLetterGroups)
        group.letters.clear();
    mApp->mFade->mState = Zest::FADE_DONE;
    Update(game);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_DONE);
    mApp->SetCursorKind(5);
    game->mEndState = Zest::EndGameOver;
    Update(game);
    EXPECT_EQ(mApp->mCursorKind, 0);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_OUT);
    EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_GAME_OVER);
    EXPECT_EQ(profile.score, 0);
    EXPECT_EQ(profile.lives, 3);
    EXPECT_FALSE(game->mPressed);
}

// The screen going clears the running game.
TEST_F(GameScreenTest, LeavingTheScreenEndsTheCurrentGame)
{
    BootWith();
    AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(gCurrentGame, game);
    LeaveGame();
    EXPECT_EQ(gCurrentGame, nullptr);
}

} // namespace

namespace {

// Leaving through a game over or for the main menu switches the screen
// away without a commit: the star bits of the play go, the profile's
// stars stay.
TEST_F(GameScreenTest, LeavingWithoutTheEndGivesBackTheStarsOfThePlay)
{
    for (bool gameOver : {true, false}) {
        SCOPED_TRACE(gameOver ? "game over" : "menu");
        LevelSpec spec;
        spec.stars = {0, 1};
        BootWith(spec);
        cProfile& profile = AddPlayer(1, 2);
        profile.stars = 6;
        profile.LevelEntryAt(1, 2)->starBits = 1u << 1;
        cGame* game = MakeGame();
        ASSERT_NE(game, nullptr);
        game->Resize(0, 0, mApp->mWidth, mApp->mHeight);
        mApp->mWidgetManager->AddWidget(game);
        game->SetCollectedStarBit(0);
        game->mLuckyStarsCollected = 1;
        EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 3u);
        const int32_t target = gameOver ? Zest::SLOT_GAME_OVER : Zest::SLOT_MAIN_MENU;
        if (gameOver) {
            for (LetterText& group : game->mLetterGroups)
                group.letters.clear();
            game->mEndState = Zest::EndGameOver;
        } else {
            Zest::FadeToScreen(Zest::SLOT_GAME, mApp.get(), target);
        }
        for (int i = 0; i < 600 && Screen(target) == nullptr; ++i)
            ASSERT_TRUE(UpdateOnly(1));
        ASSERT_NE(Screen(target), nullptr);
        EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
        EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 2u);
        EXPECT_EQ(profile.stars, 6);
        NextCase();
    }
}

} // namespace

namespace {

// The hero picks up a lucky star; the play is left without its end; the
// star is in its place again on the next play.
TEST_F(GameScreenTest, AStarPickedUpAndAbandonedIsThereAgainOnReplay)
{
    LevelSpec spec;
    spec.stars = {3};
    spec.starX = spec.heroX;
    spec.starY = -20.0f;
    BootWith(spec);
    cProfile& profile = AddPlayer(1, 2);
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 400 && game->mLuckyStarsCollected == 0; ++i)
        Update(game);
    ASSERT_EQ(game->mLuckyStarsCollected, 1);
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 1u << 3);
    LeaveGame();
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 0u);
    EXPECT_EQ(profile.stars, 0);

    // The star is there again: the hero picks it up once more.
    game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->mExtraStarCount, 0);
    for (int i = 0; i < 400 && game->mLuckyStarsCollected == 0; ++i)
        Update(game);
    EXPECT_EQ(game->mLuckyStarsCollected, 1);
    EXPECT_EQ(profile.LevelEntryAt(1, 2)->starBits, 1u << 3);
}

} // namespace

namespace {

// Slot 15's maker passes the level-choice globals on; test mode plays with
// three lives whatever the player has.
TEST_F(GameScreenTest, TheMakerTakesTheLevelChoice)
{
    BootWith();
    AddPlayer(1, 2, 500, 7);
    cGame* game = MakeGame(true, true, false);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->mIsFinalLevel);
    EXPECT_FALSE(game->mIsWorldEnd);
    EXPECT_EQ(game->mBonusLevel, 1);
    EXPECT_EQ(game->mNoLifeLoss, 1);
    EXPECT_EQ(game->mWorld, 1);
    EXPECT_EQ(game->mLives, 7);
    EXPECT_EQ(Screen(Zest::SLOT_GAME), game);
    LeaveGame();

    Zest::gTestMapName = "test.map";
    game = MakeGame(false, false, true);
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->mIsFinalLevel);
    EXPECT_TRUE(game->mIsWorldEnd);
    EXPECT_EQ(game->mBonusLevel, 0);
    EXPECT_EQ(game->mLives, 3);
    EXPECT_FALSE(game->mUsesDefaultProfile);
    Zest::gTestMapName.clear();
}

} // namespace
