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
