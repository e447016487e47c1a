// The cat meets the exit through the level's collision pass: the exit
// collides over the outline of its door, so a solid exit is touched
// wherever the cat overlaps the door, on the ground, falling or jumping
// through it, and a one-way exit (template without the solid flag) only by
// the cat's feet coming down through the top of the door.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/actors/ExitFixture.h"

namespace actortest {
namespace {

struct TouchCase {
    const char* name;
    bool solid;
    float position[2];  // the cat's, after its respawn float
    float velocity[2];
    bool touched;
};

class ExitTouchTest : public ExitTest, public testing::WithParamInterface<TouchCase> {};

TEST_P(ExitTouchTest, TheCollisionPassTouchesTheExitWhereTheCatMeetsTheDoor)
{
    const TouchCase& c = GetParam();
    WriteExitData();
    WriteKnownDoor();
    WriteHeroData();  // the cat's box: (-10, -40) 20 x 40
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0.0f, 0.0f);
    // The door: (68, -64) to (132, 0), standing on the floor.
    ObjectSpec spec;
    spec.type = cEntrance::kTypeId;
    spec.flags = static_cast<uint16_t>(kProtoUpdated | (c.solid ? kProtoSolid : 0));
    spec.image = kDoorPath;
    spec.position[0] = 100.0f;
    spec.boxOffset[0] = -32.0f;
    spec.boxOffset[1] = -64.0f;
    spec.size[0] = 64.0f;
    spec.size[1] = 64.0f;
    auto* exit = dynamic_cast<cEntrance*>(AddObject(spec));
    ASSERT_NE(exit, nullptr);
    StartLevel();
    FinishRespawn();

    float offset[2];
    float size[2];
    exit->GetBox(offset, size);
    EXPECT_EQ(offset[0], -32.0f);
    EXPECT_EQ(offset[1], -64.0f);
    EXPECT_EQ(size[0], 64.0f);
    EXPECT_EQ(size[1], 64.0f);

    mContext->mEvents.clear();
    mHero->mPosition[0] = c.position[0];
    mHero->mPosition[1] = c.position[1];
    mHero->mVelocity[0] = c.velocity[0];
    mHero->mVelocity[1] = c.velocity[1];
    Tick();
    if (c.touched) {
        EXPECT_EQ(mHero->mWinState, 1);
        EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"exit reached"});
        EXPECT_NE(exit->mExitState, 0);
    } else {
        EXPECT_EQ(mHero->mWinState, 0);
        EXPECT_TRUE(mContext->mEvents.empty());
        EXPECT_EQ(exit->mExitState, 0);
    }
    mContext->mExit = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Exit, ExitTouchTest,
    testing::Values(TouchCase{"SolidOnTheGround", true, {100.0f, 0.0f}, {0.0f, 0.0f}, true},
                    TouchCase{"SolidWalkingIntoTheDoorsEdge", true, {60.0f, 0.0f}, {3.0f, 0.0f}, true},
                    TouchCase{"SolidInTheAirOverTheDoor", true, {80.0f, -20.0f}, {0.0f, 0.0f}, true},
                    TouchCase{"SolidJumpingUpThroughTheDoor", true, {120.0f, -10.0f}, {0.0f, -8.0f}, true},
                    TouchCase{"SolidBesideTheDoor", true, {150.0f, 0.0f}, {0.0f, 0.0f}, false},
                    TouchCase{"SolidAboveTheDoor", true, {100.0f, -80.0f}, {0.0f, -2.0f}, false},
                    TouchCase{"OneWayFallingThroughTheTop", false, {100.0f, -66.0f}, {0.0f, 4.0f}, true},
                    TouchCase{"OneWayJumpingUpThroughTheTop", false, {100.0f, -62.0f}, {0.0f, -8.0f}, false},
                    TouchCase{"OneWayOnTheGround", false, {100.0f, 0.0f}, {0.0f, 0.0f}, false}),
    [](const testing::TestParamInfo<TouchCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace actortest
