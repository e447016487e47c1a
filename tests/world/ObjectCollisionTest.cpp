#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/collision/CollisionGrid.h"
#include "world/objects/Dynamic.h"
#include "world/objects/Kinematic.h"
#include "world/level/Level.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/ObjectFlags.h"
#include "tests/world/WorldFixture.h"
#include "tests/world/LineKit.h"

using worldtest::WorldTest;

namespace {

// What the objects of a test report, in order.
std::vector<std::string> gLog;

// A kinematic box 20 x 20 around its position, solid, enabled and active.
class CollidingBody : public cKinematic {
public:
    CollidingBody(std::string name, cLevel* level) : mName(std::move(name))
    {
        mLevel = level;
        mCollisionOffset[0] = -10;
        mCollisionOffset[1] = -10;
        mCollisionSize[0] = 20;
        mCollisionSize[1] = 20;
        mOwnProto.mFlags = kProtoSolid;
        mState = kStateEnabled | kStateActive;
    }
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override
    {
        contacts.push_back(contact);
        cKinematic::ApplyContact(contact, position, velocity);
    }
    void OnTouch(cInstance* other) override { gLog.push_back(mName + " touched by " + NameOf(other)); }
    static std::string NameOf(cInstance* object);
    void Place(float x, float y, float vx, float vy)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mVelocity[0] = vx;
        mVelocity[1] = vy;
    }

    std::string mName;
    std::vector<cContact> contacts;
};

// A level object that is not kinematic: a box 20 x 20 around its position
// that can move (its velocity is what GetVelocity answers) and can be a
// moving platform.
class Thing : public cDynamic {
public:
    Thing(std::string name, cLevel* level) : mName(std::move(name))
    {
        mLevel = level;
        mBoxOffset[0] = -10;
        mBoxOffset[1] = -10;
        mSize[0] = 20;
        mSize[1] = 20;
        UpdateBounds();
        mOwnProto.mFlags = kProtoSolid;
        mState = kStateEnabled | kStateActive;
    }
    void OnTouch(cInstance* other) override { gLog.push_back(mName + " touched by " + CollidingBody::NameOf(other)); }
    void GetVelocity(float out[2]) const override
    {
        out[0] = velocity[0];
        out[1] = velocity[1];
    }
    bool IsMovingPlatform() const override { return platform; }

    std::string mName;
    float velocity[2] = {0, 0};
    bool platform = false;
};

std::string CollidingBody::NameOf(cInstance* object)
{
    if (auto* body = dynamic_cast<CollidingBody*>(object))
        return body->mName;
    if (auto* thing = dynamic_cast<Thing*>(object))
        return thing->mName;
    return "?";
}

class ObjectCollisionTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        gLog.clear();
        ASSERT_TRUE(mLevel.mCollisionGrid.Setup(1000, 1000));
    }
    void Activate(std::initializer_list<cInstance*> objects)
    {
        for (cInstance* object : objects)
            PtrArrayPush(mLevel.mActiveList, object);
    }
    void SetLines(std::vector<cCollisionLine> lines)
    {
        ASSERT_TRUE(mLevel.mCollisionGrid.SetLines(std::move(lines)));
    }

    cLevel mLevel;
};

using worldtest::CollisionLineOf;

// --- responses ----------------------------------------------------------------------------

struct PairCase {
    float massR, massQ;
    float shareR, shareQ;  // of the impulse change
};

TEST(ObjectResponseTest, PairsShareTheImpulseByMass)
{
    const PairCase cases[] = {
        {1, 3, 0.75f, 0.25f},     // the lighter takes more
        {3, 1, 0.25f, 0.75f},
        {2, 2, 0.5f, 0.5f},
        {0, 3, 0.5f, 0.5f},       // a mass of 0 shares equally
        {0.001f, 5, 0.5f, 0.5f},  // as does one of 0.001
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.massR << " against " << c.massQ);
        CollidingBody r("R", nullptr);
        CollidingBody q("Q", nullptr);
        r.mMass = c.massR;
        q.mMass = c.massQ;
        // Head on along x: relative speed 8, so the change is 8 in all.
        float velocityR[2] = {4, 1};
        float velocityQ[2] = {-4, 1};
        const float normal[2] = {-1, 0};
        RespondPair(r, velocityR, q, velocityQ, normal, 0.5f);
        EXPECT_FLOAT_EQ(velocityR[0], 4 - 8 * c.shareR);
        EXPECT_FLOAT_EQ(velocityQ[0], -4 + 8 * c.shareQ);
        EXPECT_FLOAT_EQ(velocityR[1], 1);  // no friction: the tangent stays
        EXPECT_FLOAT_EQ(velocityQ[1], 1);
    }
}

TEST(ObjectResponseTest, PairsMovingApartKeepTheirSpeeds)
{
    CollidingBody r("R", nullptr);
    CollidingBody q("Q", nullptr);
    float velocityR[2] = {-2, 0};
    float velocityQ[2] = {3, 0};
    const float normal[2] = {-1, 0};
    RespondPair(r, velocityR, q, velocityQ, normal, 0);
    EXPECT_FLOAT_EQ(velocityR[0], -2);
    EXPECT_FLOAT_EQ(velocityQ[0], 3);

    // An overlap of 4 is split into the two velocities first; then both move
    // apart.
    float restR[2] = {0, 0};
    float restQ[2] = {0, 0};
    RespondPair(r, restR, q, restQ, normal, -4);
    EXPECT_FLOAT_EQ(restR[0], -2);
    EXPECT_FLOAT_EQ(restQ[0], 2);
}

TEST(ObjectResponseTest, RestitutionAndFrictionAreTheMeansOfThePair)
{
    CollidingBody r("R", nullptr);
    CollidingBody q("Q", nullptr);
    r.mRestitution = 1.0f;
    q.mRestitution = 0.0f;
    r.mFriction = 1.0f;
    q.mFriction = 0.0f;
    float velocityR[2] = {2, 4};
    float velocityQ[2] = {0, 0};
    const float normal[2] = {-1, 0};
    RespondPair(r, velocityR, q, velocityQ, normal, 0.5f);
    // w = (2, 4): change -(0, 4) * 0.5 - n * -2 * 1.5 = (-3, -2), half each.
    EXPECT_FLOAT_EQ(velocityR[0], 0.5f);
    EXPECT_FLOAT_EQ(velocityR[1], 3);
    EXPECT_FLOAT_EQ(velocityQ[0], 1.5f);
    EXPECT_FLOAT_EQ(velocityQ[1], 1);
}

TEST(ObjectResponseTest, AMovingPlatformCarriesTheResponder)
{
    CollidingBody rider("rider", nullptr);
    Thing platform("platform", nullptr);
    platform.platform = true;
    platform.velocity[0] = 2;
    float position[2] = {10, 20};
    float velocity[2] = {0, 4};
    const float normal[2] = {0, -1};
    RespondToObject(rider, position, velocity, platform, normal, 0.5f);
    // Carried by (2, 0), then half of the relative motion (-2, 4).
    EXPECT_FLOAT_EQ(position[0], 11);
    EXPECT_FLOAT_EQ(position[1], 22);
    EXPECT_FLOAT_EQ(velocity[0], 0);
    EXPECT_FLOAT_EQ(velocity[1], 0);

    // In an overlap it is pushed out instead; leaving upward it keeps its speed.
    float overlapping[2] = {10, 20};
    float leaving[2] = {0, -6};
    RespondToObject(rider, overlapping, leaving, platform, normal, -3);
    EXPECT_FLOAT_EQ(overlapping[0], 12);
    EXPECT_FLOAT_EQ(overlapping[1], 17);
    EXPECT_FLOAT_EQ(leaving[1], -6);
}

TEST(ObjectResponseTest, AnotherObjectActsAsAMovingWall)
{
    CollidingBody pushed("pushed", nullptr);
    Thing press("press", nullptr);
    press.velocity[0] = -3;
    float position[2] = {0, 0};
    float velocity[2] = {1, 0};
    const float normal[2] = {-1, 0};  // the press is to its right
    RespondToObject(pushed, position, velocity, press, normal, 0.25f);
    EXPECT_FLOAT_EQ(velocity[0], -3);  // goes with the press
    EXPECT_FLOAT_EQ(position[0], 0);   // the position is left to Integrate

    // An overlap goes into the velocity and is not taken back.
    Thing wall("wall", nullptr);
    float resting[2] = {0, 0};
    const float up[2] = {0, -1};
    RespondToObject(pushed, position, resting, wall, up, -2);
    EXPECT_FLOAT_EQ(resting[0], 0);
    EXPECT_FLOAT_EQ(resting[1], -2);
}

// --- the pass over the active list -------------------------------------------------------

TEST_F(ObjectCollisionTest, HeadOnPairSplitsByMassAndBothHearTheTouch)
{
    CollidingBody r("R", &mLevel);
    CollidingBody q("Q", &mLevel);
    r.mClassWord = kClassRolling;
    q.mClassWord = kClassEnemy;
    r.mTouchMask = r.mResponseMask = kClassEnemy;
    q.mTouchMask = q.mResponseMask = kClassRolling;
    r.mMass = 1;
    q.mMass = 3;
    r.Place(0, 0, 4, 0);
    q.Place(25, 0, -4, 0);  // 5 apart, closing by 8: contact at 5 / 8
    Activate({&r, &q});
    CollideDynamicObjects(&mLevel);

    ASSERT_EQ(r.contacts.size(), 1u);
    ASSERT_EQ(q.contacts.size(), 1u);
    EXPECT_FLOAT_EQ(r.contacts[0].time, 0.625f);
    EXPECT_FLOAT_EQ(r.contacts[0].normal[0], -1);
    EXPECT_EQ(r.contacts[0].object, &q);
    EXPECT_FLOAT_EQ(q.contacts[0].normal[0], 1);
    EXPECT_EQ(q.contacts[0].object, &r);
    // Momentum 4 - 12 shared by a mass of 4: both end at -2.
    EXPECT_FLOAT_EQ(r.mVelocity[0], -2);
    EXPECT_FLOAT_EQ(q.mVelocity[0], -2);
    EXPECT_FLOAT_EQ(r.mPosition[0], 0);  // positions are Integrate's
    EXPECT_EQ(gLog, (std::vector<std::string>{"Q touched by R", "R touched by Q"}));
}

TEST_F(ObjectCollisionTest, TouchesNeedAMaskThatMeetsAClassWord)
{
    CollidingBody hero("hero", &mLevel);
    hero.mClassWord = 0x0001;
    hero.mTouchMask = kClassStation | kClassHazard;  // no line bits: Move would do nothing
    Thing coin("coin", &mLevel);
    coin.mClassWord = kClassStation;
    Thing spike("spike", &mLevel);
    spike.mClassWord = kClassHazard;
    spike.mState = kStateEnabled;  // not active: not touched
    Thing cloud("cloud", &mLevel);  // class word 0: touched by nobody
    Thing box("box", &mLevel);
    box.mClassWord = kClassBox;  // not in the hero's mask
    hero.Place(0, 0, 2, 0);
    for (Thing* thing : {&coin, &spike, &cloud, &box}) {
        thing->mPosition[0] = 15;  // overlapping the hero
        thing->mPosition[1] = 0;
    }
    Activate({&coin, &hero, &spike, &cloud, &box});
    CollideDynamicObjects(&mLevel);

    // The coin comes first in the list, so it is R and the hero its partner.
    EXPECT_EQ(gLog, (std::vector<std::string>{"hero touched by coin", "coin touched by hero"}));
    EXPECT_TRUE(hero.contacts.empty());  // the hero's response mask is empty
}

TEST_F(ObjectCollisionTest, TouchesComeInTimeOrderAfterAllPartners)
{
    CollidingBody r("R", &mLevel);
    r.mTouchMask = kClassBox;
    r.Place(0, 0, 10, 0);
    Thing late("late", &mLevel);
    Thing early("early", &mLevel);
    Thing overlapping("overlapping", &mLevel);
    for (Thing* thing : {&late, &early, &overlapping})
        thing->mClassWord = kClassBox;
    late.mPosition[0] = 28;         // 8 apart: at 0.8
    early.mPosition[0] = 23;        // 3 apart: at 0.3
    overlapping.mPosition[0] = 18;  // 2 deep
    Activate({&r, &late, &early, &overlapping});
    CollideDynamicObjects(&mLevel);
    EXPECT_EQ(gLog, (std::vector<std::string>{"overlapping touched by R", "R touched by overlapping",
                                              "early touched by R", "R touched by early", "late touched by R",
                                              "R touched by late"}));
}

TEST_F(ObjectCollisionTest, OnlyTheSideWhoseMaskMeetsResponds)
{
    CollidingBody r("R", &mLevel);
    CollidingBody q("Q", &mLevel);
    r.mClassWord = kClassRolling;
    q.mClassWord = kClassEnemy;
    r.mTouchMask = kClassEnemy;
    q.mTouchMask = q.mResponseMask = kClassRolling;  // only Q is pushed
    r.Place(0, 0, 4, 0);
    q.Place(22, 0, 0, 0);  // 2 apart: contact at half the tick
    Activate({&r, &q});
    CollideDynamicObjects(&mLevel);
    EXPECT_TRUE(r.contacts.empty());
    ASSERT_EQ(q.contacts.size(), 1u);
    EXPECT_FLOAT_EQ(q.contacts[0].normal[0], 1);  // pointing towards Q
    EXPECT_EQ(q.contacts[0].object, &r);
    EXPECT_FLOAT_EQ(q.mVelocity[0], 4);  // taken along by R as by a wall
    EXPECT_FLOAT_EQ(r.mVelocity[0], 4);
    EXPECT_EQ(gLog.size(), 2u);
}

TEST_F(ObjectCollisionTest, OneWayObjectsCarryOnlyWhatComesDown)
{
    // The platform is not solid: its top edge (y -10) stops solid bodies that
    // come down onto it, but not those moving up through it.
    const struct {
        const char* what;
        float y, vy;  // the body's box is y - 10 .. y + 10
        size_t contacts;
        float endVy;
    } cases[] = {
        {"landing", -20, 5, 1, 0},
        {"resting 1 deep", -19, 0, 1, -1},  // the push-out goes into the velocity
        {"rising through", -15, -5, 0, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        PtrArrayReserve(mLevel.mActiveList, 0, 0);
        Thing platform("platform", &mLevel);
        platform.mOwnProto.mFlags = 0;
        platform.mClassWord = kClassElevator;
        CollidingBody body("body", &mLevel);
        body.mTouchMask = body.mResponseMask = kClassElevator;
        body.Place(0, c.y, 0, c.vy);
        Activate({&body, &platform});
        CollideDynamicObjects(&mLevel);
        EXPECT_EQ(body.contacts.size(), c.contacts);
        EXPECT_EQ(gLog.size(), 2 * c.contacts);
        EXPECT_FLOAT_EQ(body.mVelocity[1], c.endVy);
        if (!body.contacts.empty()) {
            EXPECT_FLOAT_EQ(body.contacts[0].normal[0], 0);
            EXPECT_FLOAT_EQ(body.contacts[0].normal[1], -1);
        }
    }
}

TEST_F(ObjectCollisionTest, BoxesThatDoNotMeetAreNotTested)
{
    CollidingBody r("R", &mLevel);
    CollidingBody q("Q", &mLevel);
    r.mTouchMask = kClassEnemy;
    q.mClassWord = kClassEnemy;
    r.Place(0, 0, 15, 0);
    q.Place(35, 0, 0, 0);  // 15 apart: the swept boxes only touch
    Activate({&r, &q});
    CollideDynamicObjects(&mLevel);
    EXPECT_TRUE(gLog.empty());
    CollideDynamicObjects(nullptr);  // nothing to do without a level
}

// --- sweeps -------------------------------------------------------------------------------

TEST_F(ObjectCollisionTest, SweepWithNothingInRange)
{
    SetLines({CollisionLineOf(500, 400, 600, 400, kLineSolid)});  // far away
    cContact result;
    result.time = 0.25f;
    const float start[2] = {-5, 50};
    const float end[2] = {5, 50};
    const float motion[2] = {0, 100};
    EXPECT_FALSE(SweepAgainstGeometry(result, start, end, motion, 0xFFFF, nullptr, false, &mLevel, false));
    EXPECT_FLOAT_EQ(result.time, 1.01f);
    EXPECT_EQ(result.line, nullptr);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_FALSE(SweepAgainstGeometry(result, start, end, motion, 0xFFFF, nullptr, true, &mLevel, true));
    EXPECT_FLOAT_EQ(result.time, 1.01f);
    EXPECT_FALSE(SweepAgainstGeometry(result, start, end, motion, 0xFFFF, nullptr, false, nullptr, false));
}

TEST_F(ObjectCollisionTest, SweepMeetsTheEarliestLine)
{
    // A solid floor at 120 and a one-way floor at 100, both walkable from
    // above, and a ceiling at 20 drawn from right to left, walkable from below.
    SetLines({CollisionLineOf(-100, 120, 100, 120, kLineSolid), CollisionLineOf(-100, 100, 100, 100, 0),
              CollisionLineOf(100, 20, -100, 20, kLineSolid)});
    const cCollisionLine* lines = mLevel.mCollisionGrid.mLines.data();
    const float start[2] = {-5, 50};
    const float end[2] = {5, 50};
    const float down[2] = {0, 100};
    cContact result;
    ASSERT_TRUE(SweepAgainstGeometry(result, start, end, down, kTouchSolidLines, nullptr, false, &mLevel, false));
    EXPECT_FLOAT_EQ(result.time, 0.5f);
    EXPECT_EQ(result.line, &lines[1]);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_FLOAT_EQ(result.normal[0], 0);
    EXPECT_FLOAT_EQ(result.normal[1], -1);

    // Passing one-way lines over leaves the solid one.
    ASSERT_TRUE(SweepAgainstGeometry(result, start, end, down, kTouchSolidLines, nullptr, true, &mLevel, false));
    EXPECT_FLOAT_EQ(result.time, 0.7f);
    EXPECT_EQ(result.line, &lines[0]);

    // Moving up, the one-way line lets it through and the solid floor is met
    // from its back, which does not count; the ceiling does.
    const float below[2] = {-5, 150};
    const float belowEnd[2] = {5, 150};
    const float up[2] = {0, -200};
    ASSERT_TRUE(SweepAgainstGeometry(result, below, belowEnd, up, kTouchSolidLines, nullptr, false, &mLevel, false));
    EXPECT_EQ(result.line, &lines[2]);
    EXPECT_FLOAT_EQ(result.time, 0.65f);
    EXPECT_FLOAT_EQ(result.normal[1], 1);

    // Without a line bit in the mask the lines are not looked at.
    EXPECT_FALSE(SweepAgainstGeometry(result, start, end, down, kClassEnemy, nullptr, false, &mLevel, false));
}

TEST_F(ObjectCollisionTest, SweepAcceptingAnyLineInRange)
{
    // The line's box meets the sweep's, but the segment passes by it.
    SetLines({CollisionLineOf(4, 160, 30, 60, kLineSolid)});
    const float start[2] = {-5, 50};
    const float end[2] = {5, 50};
    const float down[2] = {0, 100};
    cContact result;
    EXPECT_FALSE(SweepAgainstGeometry(result, start, end, down, kTouchSolidLines, nullptr, false, &mLevel, false));
    ASSERT_TRUE(SweepAgainstGeometry(result, start, end, down, kTouchSolidLines, nullptr, false, &mLevel, true));
    EXPECT_EQ(result.line, &mLevel.mCollisionGrid.mLines[0]);
    EXPECT_FLOAT_EQ(result.time, 1);
    EXPECT_FLOAT_EQ(result.normal[0], 0);
    EXPECT_FLOAT_EQ(result.normal[1], 0);
}

TEST_F(ObjectCollisionTest, SweepMeetsObjectsOfTheMask)
{
    Thing box("box", &mLevel);
    box.mClassWord = kClassBox;
    box.mPosition[0] = 0;
    box.mPosition[1] = 90;  // top at 80
    Thing platform("platform", &mLevel);
    platform.mOwnProto.mFlags = 0;
    platform.mClassWord = kClassElevator;
    platform.mPosition[0] = 0;
    platform.mPosition[1] = 70;  // top edge at 60
    Activate({&box, &platform});
    const float start[2] = {-5, 50};
    const float end[2] = {5, 50};
    const float down[2] = {0, 100};
    cContact result;

    ASSERT_TRUE(SweepAgainstGeometry(result, start, end, down, kClassBox, nullptr, false, &mLevel, false));
    EXPECT_EQ(result.object, &box);
    EXPECT_EQ(result.line, nullptr);
    EXPECT_FLOAT_EQ(result.time, 0.3f);

    ASSERT_TRUE(
        SweepAgainstGeometry(result, start, end, down, kClassBox | kClassElevator, nullptr, false, &mLevel, false));
    EXPECT_EQ(result.object, &platform);
    EXPECT_FLOAT_EQ(result.time, 0.1f);

    // The ignored object, solid objects with skipSome, and disabled objects
    // are passed over.
    ASSERT_TRUE(SweepAgainstGeometry(result, start, end, down, kClassBox | kClassElevator, &platform, false, &mLevel,
                                     false));
    EXPECT_EQ(result.object, &box);
    EXPECT_FALSE(SweepAgainstGeometry(result, start, end, down, kClassBox, nullptr, true, &mLevel, false));
    box.mState = 0;
    EXPECT_FALSE(SweepAgainstGeometry(result, start, end, down, kClassBox, nullptr, false, &mLevel, false));
}

TEST_F(ObjectCollisionTest, SnapToGround)
{
    // A floor at 100 and a ceiling at -90 (drawn from right to left).
    SetLines({CollisionLineOf(-100, 100, 100, 100, kLineSolid), CollisionLineOf(100, -90, -100, -90, kLineSolid)});
    CollidingBody unit("unit", &mLevel);
    unit.Place(0, 40, 0, 0);  // box 30 .. 50
    SnapToGround(kTouchSolidLines, &unit, 80);
    EXPECT_FLOAT_EQ(unit.mPosition[1], 90);  // box bottom on the floor

    unit.Place(0, 40, 0, 0);
    SnapToGround(kTouchSolidLines, &unit, 10);  // the floor is beyond the reach
    EXPECT_FLOAT_EQ(unit.mPosition[1], 40);

    // Upwards the bottom edge is swept up by height - step and the box's top
    // put where it met the line.
    unit.Place(0, -75, 0, 0);  // box -85 .. -65
    SnapToGround(kTouchSolidLines, &unit, -10);
    EXPECT_FLOAT_EQ(unit.mPosition[1], -80);

    SnapToGround(kTouchSolidLines, nullptr, 10);
}

} // namespace
