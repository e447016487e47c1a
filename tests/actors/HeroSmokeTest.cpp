/*
 * Starts the cat on a floor and checks that it ends upright at height zero, forty high.
 */
#include "tests/actors/TestLevel.h"

namespace {

using actortest::LevelTest;

TEST_F(LevelTest, HeroStandsOnTheFloorAfterItsRespawnFloat)
{
    cHero* hero = StartOnFloor();
    ASSERT_NE(hero, nullptr);
    EXPECT_FLOAT_EQ(hero->mPosition[1], 0.0f);
    EXPECT_EQ(hero->mAnimationIndex, kHeroAnimStand);
    EXPECT_FLOAT_EQ(hero->mCollisionSize[1], 40.0f);
}

} // namespace
