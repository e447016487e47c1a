#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "world/collision/CollisionGrid.h"
#include "world/collision/Contact.h"
#include "world/objects/Kinematic.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "tests/world/WorldFixture.h"
#include "tests/world/LineKit.h"

using worldtest::WorldTest;

namespace {

// A kinematic box 20 x 20 whose bottom centre is its position; it keeps
// every contact that Move reports.
class Body : public cKinematic {
public:
    explicit Body(cLevel* level)
    {
        mLevel = level;
        mCollisionOffset[0] = -10;
        mCollisionOffset[1] = -20;
        mCollisionSize[0] = 20;
        mCollisionSize[1] = 20;
        mTouchMask = kTouchSolidLines | kTouchOneWayLines;
    }
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override
    {
        contacts.push_back(contact);
        cKinematic::ApplyContact(contact, position, velocity);
    }
    void Place(float x, float y, float vx, float vy)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mVelocity[0] = vx;
        mVelocity[1] = vy;
    }
    // One tick of motion as the level runs it.
    void Step()
    {
        Move();
        Integrate();
    }

    std::vector<cContact> contacts;
};

using worldtest::CollisionLineOf;

class KinematicTest : public WorldTest {
protected:
    void SetLines(std::vector<cCollisionLine> lines)
    {
        ASSERT_TRUE(mLevel.mCollisionGrid.Setup(1000, 1000));
        ASSERT_TRUE(mLevel.mCollisionGrid.SetLines(std::move(lines)));
    }

    cLevel mLevel;
};

struct StepCase {
    const char* what;
    float y, vy;  // the box's bottom and vertical speed before the tick
    float endY, endVy;
    size_t contacts;
};

void RunSteps(cLevel& level, const StepCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const StepCase& c = cases[i];
        SCOPED_TRACE(c.what);
        Body body(&level);
        body.Place(0, c.y, 0, c.vy);
        body.Step();
        EXPECT_FLOAT_EQ(body.mPosition[1], c.endY);
        EXPECT_FLOAT_EQ(body.mVelocity[1], c.endVy);
        EXPECT_EQ(body.contacts.size(), c.contacts);
        for (const cContact& contact : body.contacts) {
            EXPECT_EQ(contact.object, nullptr);
            EXPECT_EQ(contact.line, &level.mCollisionGrid.mLines[0]);
        }
    }
}

TEST_F(KinematicTest, OneWayLinesStopOnlyWhatComesDown)
{
    SetLines({CollisionLineOf(-100, 100, 100, 100, 0)});
    const StepCase cases[] = {
        {"resting, moving up", 100, -1, 99, -1, 0},
        {"from below, moving up", 105, -10, 95, -10, 0},
        {"resting, still", 100, 0, 100, 0, 0},
        {"resting, pressing down", 100, 3, 100, 0, 1},
        {"falling onto it", 90, 20, 100, 0, 1},
        {"falling short of it", 70, 20, 90, 20, 0},
    };
    RunSteps(mLevel, cases, std::size(cases));
}

TEST_F(KinematicTest, SolidLinesStopFromBothSides)
{
    SetLines({CollisionLineOf(-100, 100, 100, 100, kLineSolid)});
    const StepCase cases[] = {
        {"falling onto it", 90, 20, 100, 0, 1},
        {"rising into it from below", 125, -10, 120, 0, 1},  // top 105 meets the line at half the step
    };
    RunSteps(mLevel, cases, std::size(cases));
}

TEST_F(KinematicTest, WithoutLineBitsMoveDoesNothing)
{
    SetLines({CollisionLineOf(-100, 100, 100, 100, kLineSolid)});
    Body body(&mLevel);
    body.mTouchMask = kClassBox | kClassEnemy;
    body.Place(0, 90, 0, 20);
    body.Step();
    EXPECT_FLOAT_EQ(body.mPosition[1], 110);
    EXPECT_TRUE(body.contacts.empty());

    // Only the bit of the kind of line counts.
    body.mTouchMask = kTouchOneWayLines;
    body.Place(0, 90, 0, 20);
    body.Step();
    EXPECT_FLOAT_EQ(body.mPosition[1], 110);

    Body alone(nullptr);  // no level: nothing to meet
    alone.Place(0, 90, 0, 20);
    alone.Step();
    EXPECT_FLOAT_EQ(alone.mPosition[1], 110);
}

TEST_F(KinematicTest, RestitutionAndFriction)
{
    SetLines({CollisionLineOf(-100, 100, 100, 100, kLineSolid)});
    Body bouncer(&mLevel);
    bouncer.mRestitution = 1.0f;
    bouncer.Place(0, 90, 0, 20);
    bouncer.Step();  // meets the floor after 10, turns and goes up 20 from there
    EXPECT_FLOAT_EQ(bouncer.mVelocity[1], -20);
    EXPECT_FLOAT_EQ(bouncer.mPosition[1], 80);
    ASSERT_EQ(bouncer.contacts.size(), 1u);
    EXPECT_FLOAT_EQ(bouncer.contacts[0].time, 0.5f);
    EXPECT_FLOAT_EQ(bouncer.contacts[0].normal[0], 0);
    EXPECT_FLOAT_EQ(bouncer.contacts[0].normal[1], -1);

    Body slider(&mLevel);
    slider.mFriction = 0.5f;
    slider.Place(0, 90, 6, 20);
    slider.Step();  // halfway to x 3, then half of the speed along the floor
    EXPECT_FLOAT_EQ(slider.mVelocity[0], 3);
    EXPECT_FLOAT_EQ(slider.mVelocity[1], 0);
    EXPECT_FLOAT_EQ(slider.mPosition[0], 6);
    EXPECT_FLOAT_EQ(slider.mPosition[1], 100);
}

TEST_F(KinematicTest, AnOverlapIsPushedOut)
{
    SetLines({CollisionLineOf(-100, 97, 100, 97, kLineSolid)});
    Body body(&mLevel);
    body.Place(0, 100, 0, 0);  // 3 into the floor
    body.Step();
    EXPECT_FLOAT_EQ(body.mPosition[1], 97);
    ASSERT_EQ(body.contacts.size(), 1u);
    EXPECT_FLOAT_EQ(body.contacts[0].time, -3);
}

TEST_F(KinematicTest, CornerMeetsBothLines)
{
    // A floor and a wall at x 50; moving right and down into the corner.
    SetLines({CollisionLineOf(-100, 100, 100, 100, kLineSolid), CollisionLineOf(50, 0, 50, 200, kLineSolid)});
    Body body(&mLevel);
    body.Place(35, 90, 10, 20);
    body.Step();
    EXPECT_EQ(body.contacts.size(), 2u);
    EXPECT_FLOAT_EQ(body.mPosition[0], 40);  // the box's right edge at the wall
    EXPECT_FLOAT_EQ(body.mPosition[1], 100);
    EXPECT_FLOAT_EQ(body.mVelocity[0], 0);
    EXPECT_FLOAT_EQ(body.mVelocity[1], 0);
}

TEST_F(KinematicTest, AtMost64ContactsPerMove)
{
    // Seventy copies of a slope rising from the box's bottom right corner.
    // Moving right the box touches them all; sliding along the first one it
    // stays in touch with the others, and each is met once.
    std::vector<cCollisionLine> lines(70, CollisionLineOf(10, 100, 110, 0, kLineSolid));
    SetLines(std::move(lines));
    Body body(&mLevel);
    body.Place(0, 100, 1, 0);
    body.Move();
    ASSERT_EQ(body.contacts.size(), 64u);
    for (size_t i = 0; i < body.contacts.size(); ++i) {
        EXPECT_FLOAT_EQ(body.contacts[i].time, 0);
        for (size_t k = 0; k < i; ++k)
            EXPECT_NE(body.contacts[i].line, body.contacts[k].line);
    }
    EXPECT_FLOAT_EQ(body.mVelocity[0], 0.5f);  // the part along the slope
    EXPECT_FLOAT_EQ(body.mVelocity[1], -0.5f);
}

TEST_F(KinematicTest, SwitchedOffLinesAreNotMet)
{
    std::vector<cCollisionLine> lines = {CollisionLineOf(-100, 100, 100, 100, kLineSolid | kLineOff)};
    SetLines(std::move(lines));
    Body body(&mLevel);
    body.Place(0, 90, 0, 20);
    body.Step();
    EXPECT_FLOAT_EQ(body.mPosition[1], 110);
}

} // namespace
