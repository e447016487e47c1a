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
#include "world/ObjectFlags.h"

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
