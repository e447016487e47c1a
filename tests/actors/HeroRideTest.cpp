// The cat's rides: boarding a cannon from the ground (with down) and from
// the air (on touch), aiming by keys and by the pointer, the fire rate,
// jumping out with its knock-back and falling back in; riding a turning
// jumpad, turning with it, jumping off with the pad's throw, and the last
// ride left that keeps the cat from boarding the same pad again at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "actors/Cannon.h"
#include "actors/Jumpad.h"
#include "tests/actors/HeroStandIns.h"
#include "tests/actors/TestLevel.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/VectorMath.h"

namespace actortest {
namespace {

// Counts the stones a cannon fires.
int gStonesMade = 0;
class StoneCounter : public cUnit {
public:
    StoneCounter() { ++gStonesMade; }
};

constexpr float kRideBox[4] = {-20, -20, 40, 40};
constexpr float kTurnStep = 0.0021991148f;

class HeroRideTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        gStonesMade = 0;
        RegisterObjectType(1114, &CreateObjectOf<StoneCounter>);
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kCannonGunImage, 1));
        WriteJumpadKind(0);
        WriteHeroData();
    }

    cInstance* AddRide(uint16_t type, float x, float y, const leveltools::PropertyRecords& records = {})
    {
        ObjectSpec spec;
        spec.type = type;
        spec.flags = kProtoSolid | kProtoUpdated;
        spec.position[0] = x;
        spec.position[1] = y;
        for (int axis = 0; axis < 2; ++axis) {
            spec.boxOffset[axis] = kRideBox[axis];
            spec.size[axis] = kRideBox[2 + axis];
        }
        spec.properties = records;
        return AddObject(spec);
    }

    static void FitBox(cInstance* object)
    {
        auto* bound = dynamic_cast<cBoundInstance*>(object);
        ASSERT_NE(bound, nullptr);
        for (int axis = 0; axis < 2; ++axis) {
            bound->mCollisionOffset[axis] = kRideBox[axis];
            bound->mCollisionSize[axis] = kRideBox[2 + axis];
        }
    }

    // The cat standing on the floor at x = 0 under a cannon whose box
    // covers its head.
    cCannon* StartUnderCannon()
    {
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(0.0f, 0.0f);
        auto* cannon = dynamic_cast<cCannon*>(AddRide(cCannon::kTypeId, 0.0f, -30.0f));
        EXPECT_NE(cannon, nullptr);
        StartLevel();
        FinishRespawn();
        FitBox(cannon);
        return cannon;
    }

    // The cat falling onto a cannon 150 below it: it floats in on a short
    // ledge at x = 0 and is then moved over the cannon at (300, 130).
    cCannon* StartAboveCannon()
    {
        auto* cannon = dynamic_cast<cCannon*>(StartBesideRide(cCannon::kTypeId));
        EXPECT_NE(cannon, nullptr);
        return cannon;
    }

    cInstance* StartBesideRide(uint16_t type, const leveltools::PropertyRecords& records = {})
    {
        SetLines({{-100, 0, 100, 0, 0}});
        AddHero(0.0f, 0.0f);
        cInstance* ride = AddRide(type, 300.0f, 130.0f, records);
        StartLevel();
        FinishRespawn();
        FitBox(ride);
        mHero->mPosition[0] = 300.0f;
        mHero->mPosition[1] = 0.0f;
        mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
        return ride;
    }

    // The cat at rest 150 above the ride, falling.
    void DropOnto(cInstance* ride)
    {
        float centre[2];
        mHero->GetCentre(centre);
        mHero->mPosition[0] += ride->mPosition[0] - centre[0];
        mHero->mPosition[1] += ride->mPosition[1] - 150.0f - centre[1];
        mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
    }

    // Ticks until the condition holds, at most limit; how many, or -1.
    template <class Condition>
    int TickUntil(Condition condition, int limit)
    {
        for (int k = 1; k <= limit; ++k) {
            Tick();
            if (condition())
                return k;
        }
        return -1;
    }

    // How many quads of the cat's own drawing use its shadow image, and how
    // many something else.
    std::pair<int, int> DrawCat()
    {
        gCameraCentre[0] = mHero->mPosition[0];
        gCameraCentre[1] = mHero->mPosition[1];
        gScreenHalfSize[0] = 400.0f;
        gScreenHalfSize[1] = 300.0f;
        gDrawOffset[0] = gDrawOffset[1] = 0.0f;
        LevelFrame frame;
        mHero->Draw();
        std::pair<int, int> counts{0, 0};
        for (const worldtest::QuadCall& q : frame.mTarget.mQuads)
            (q.image == mHero->mShadowImage ? counts.first : counts.second) += 1;
        for (const worldtest::ImageCall& i : frame.mTarget.mImages)
            (i.image == mHero->mShadowImage ? counts.first : counts.second) += 1;
        return counts;
    }

    bool CentreOn(const cInstance* ride) const
    {
        float centre[2];
        mHero->GetCentre(centre);
        return std::fabs(centre[0] - ride->mPosition[0]) <= 0.001f &&
               std::fabs(centre[1] - ride->mPosition[1]) <= 0.001f;
    }
};

// --- cannons ----------------------------------------------------------------------

TEST_F(HeroRideTest, OnTheGroundTheCatBoardsACannonOnlyWithDown)
{
    cCannon* cannon = StartUnderCannon();
    Tick(20);
    EXPECT_FALSE(mHero->IsRidingCannon());
    EXPECT_EQ(mHero->mRideHeld, 0);
    EXPECT_EQ(mHero->mRide, cannon);  // proposed by this tick's touch, not taken
    EXPECT_EQ(mHero->mAirborne, 0);

    Key(3, true);
    Tick();
    EXPECT_TRUE(mHero->IsRidingCannon());
    EXPECT_TRUE(CentreOn(cannon));
    EXPECT_EQ(mHero->mVelocity[0], 0.0f);
    EXPECT_EQ(mHero->mVelocity[1], 0.0f);
    Key(3, false);
    // Seated, it stays where the cannon is.
    Tick(50);
    EXPECT_TRUE(mHero->IsRidingCannon());
    EXPECT_TRUE(CentreOn(cannon));
    EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimStand);
}

TEST_F(HeroRideTest, InTheAirTheCatBoardsACannonOnTouch)
{
    cCannon* cannon = StartAboveCannon();
    const int ticks = TickUntil([&] { return mHero->IsRidingCannon(); }, 100);
    ASSERT_GT(ticks, 0);
    EXPECT_TRUE(CentreOn(cannon));
    EXPECT_EQ(mHero->mAirborne, 1);
    Tick(30);
    EXPECT_TRUE(mHero->IsRidingCannon());
    EXPECT_TRUE(CentreOn(cannon));
}

TEST_F(HeroRideTest, JumpingOutOfACannonThrowsTheCatUpAndItFallsBackIn)
{
    cCannon* cannon = StartAboveCannon();
    ASSERT_GT(TickUntil([&] { return mHero->IsRidingCannon(); }, 100), 0);
    Tick(5);
    Key(4, true);
    Tick();
    // Let go; the touch of the same tick offers the cannon again.
    EXPECT_FALSE(mHero->IsRidingCannon());
    EXPECT_EQ(mHero->mRideHeld, 0);
    EXPECT_EQ(mHero->mSeated, 0);
    // Knock-back: impulse (0, -3) at once, push (0, -1.7) over 500 ms.
    EXPECT_EQ(mHero->mVelocity[0], 0.0f);
    EXPECT_EQ(mHero->mVelocity[1], -3.0f);
    EXPECT_EQ(mHero->mPush[0], 0.0f);
    EXPECT_EQ(mHero->mPush[1], -1.7f);
    EXPECT_EQ(mHero->mPushTicksTotal, 49u);
    EXPECT_EQ(mHero->mJumpPhase, 1u);
    EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimJumpUp);
    // A cannon is not remembered as left: falling back, the cat boards it
    // again, though jump is still held.
    EXPECT_EQ(mHero->mLastRideLeft, nullptr);
    float highest = cannon->mPosition[1];
    const int ticks = TickUntil(
        [&] {
            float centre[2];
            mHero->GetCentre(centre);
            highest = std::min(highest, centre[1]);
            return mHero->IsRidingCannon();
        },
        300);
    ASSERT_GT(ticks, 0);
    EXPECT_LT(highest, cannon->mPosition[1] - 20.0f);
    EXPECT_TRUE(CentreOn(cannon));
}

TEST_F(HeroRideTest, KeysTurnTheBarrelByTheirDirectionWithUpAndDownDeciding)
{
    cCannon* cannon = StartUnderCannon();
    Tick();  // the touch proposes it
    Key(3, true);
    Tick();
    Key(3, false);
    ASSERT_TRUE(mHero->IsRidingCannon());
    struct Case {
        const char* name;
        int8_t x, y;
        uint8_t blocked;
        int sign;  // +1 counter-clockwise, -1 clockwise, 0 untouched
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0},       {"right", 1, 0, 0, -1},          {"left", -1, 0, 0, 1},
        {"down", 0, 1, 0, -1},         {"up", 0, -1, 0, 1},             {"up and right", 1, -1, 0, 1},
        {"down and left", -1, 1, 0, -1}, {"down and right", 1, 1, 0, -1}, {"up and left", -1, -1, 0, 1},
        {"right while blocked", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cannon->mTurnSpeed = 0.01f;
        cannon->mKeySteering = 0;
        mHero->mControls.x = c.x;
        mHero->mControls.y = c.y;
        mHero->mControls.inputBlocked = c.blocked;
        mHero->RideCannon();
        EXPECT_FLOAT_EQ(cannon->mTurnSpeed, 0.01f + static_cast<float>(c.sign) * kTurnStep);
        EXPECT_EQ(cannon->mKeySteering, c.sign != 0 ? 1 : 0);
        EXPECT_TRUE(mHero->IsRidingCannon());
    }
    mHero->mControls.x = mHero->mControls.y = 0;
    mHero->mControls.inputBlocked = 0;

    // Held keys turn it tick after tick, through the cannon's own update.
    Key(2, true);
    const float before = cannon->mBarrelAngle;
    Tick(10);
    EXPECT_GT(AngleDiff(cannon->mBarrelAngle, before), 0.0f);
    EXPECT_EQ(cannon->mKeySteering, 1);
    Key(2, false);
}

TEST_F(HeroRideTest, ThePointerAimsTheBarrelAndTheCatFacesItsSide)
{
    cCannon* cannon = StartUnderCannon();
    Tick();  // the touch proposes it
    Key(3, true);
    Tick();
    Key(3, false);
    ASSERT_TRUE(mHero->IsRidingCannon());
    mHero->mControls.keyboardMode = 0;
    mHero->mAimAngle = 2.5f;
    cannon->mKeySteering = 1;
    cannon->mTurnSpeed = 0.0f;
    mHero->RideCannon();
    EXPECT_EQ(cannon->mTargetAngle, 2.5f);
    EXPECT_EQ(cannon->mKeySteering, 0);
    EXPECT_EQ(cannon->mTurnSpeed, 0.0f);
    // The spring brings the barrel round; the cat faces left once the
    // barrel points more than a quarter turn from the right.
    EXPECT_EQ(mHero->mFacing, 0);
    Tick(1500);
    EXPECT_NEAR(cannon->mBarrelAngle, 2.5f, 0.01f);
    EXPECT_EQ(mHero->mFacing, 1);
    mHero->mAimAngle = 0.3f;
    Tick(1500);
    EXPECT_NEAR(cannon->mBarrelAngle, 0.3f, 0.01f);
    EXPECT_EQ(mHero->mFacing, 0);
}

TEST_F(HeroRideTest, HoldingActionFiresAStoneEveryTwentyTicks)
{
    StartUnderCannon();
    Tick();  // the touch proposes it
    Key(3, true);
    Tick();
    Key(3, false);
    ASSERT_TRUE(mHero->IsRidingCannon());
    Key(6, true);
    Tick(100);
    EXPECT_EQ(gStonesMade, 5);
    Tick();
    EXPECT_EQ(gStonesMade, 6);
    Key(6, false);
    Tick(100);
    EXPECT_EQ(gStonesMade, 6);
    EXPECT_TRUE(mHero->IsRidingCannon());
}

TEST_F(HeroRideTest, BoardingWaitsForDownOnTheGroundAndRefusesWhileRisingWithJumpOrEnding)
{
    cCannon* cannon = StartUnderCannon();
    StairStandIn stair;
    cProto stairProto(cHeroStair::kTypeId);
    stair.mProto = &stairProto;
    struct Case {
        const char* name;
        cInstance* ride;
        uint8_t held;
        uint8_t airborne;
        int8_t y;
        int16_t mouseSteerY;  // with the mouse steering when not 0
        uint8_t jump;
        float velocityY;
        bool lastLeft;
        int32_t win, death, respawning;
        bool boards;
    };
    const Case cases[] = {
        {"on the ground without down", cannon, 0, 0, 0, 0, 0, 0.0f, false, 0, 0, 0, false},
        {"on the ground with down", cannon, 0, 0, 1, 0, 0, 0.0f, false, 0, 0, 0, true},
        {"on the ground with up", cannon, 0, 0, -1, 0, 0, 0.0f, false, 0, 0, 0, false},
        {"on the ground, the pointer below", cannon, 0, 0, 0, 30, 0, 0.0f, false, 0, 0, 0, true},
        {"on the ground, the pointer above", cannon, 0, 0, 0, -30, 0, 0.0f, false, 0, 0, 0, false},
        {"on the ground with down, left just now", cannon, 0, 0, 1, 0, 0, 0.0f, true, 0, 0, 0, false},
        {"in the air", cannon, 0, 1, 0, 0, 0, 2.0f, false, 0, 0, 0, true},
        {"in the air, left just now", cannon, 0, 1, 0, 0, 0, 2.0f, true, 0, 0, 0, false},
        {"rising with jump held", cannon, 0, 1, 0, 0, 1, -2.0f, false, 0, 0, 0, false},
        {"at the top with jump held", cannon, 0, 1, 0, 0, 1, 0.0f, false, 0, 0, 0, false},
        {"falling with jump held", cannon, 0, 1, 0, 0, 1, 0.5f, false, 0, 0, 0, true},
        {"rising without jump", cannon, 0, 1, 0, 0, 0, -2.0f, false, 0, 0, 0, true},
        {"already held", cannon, 1, 1, 0, 0, 0, 2.0f, false, 0, 0, 0, false},
        {"a stair", &stair, 0, 1, 0, 0, 0, 2.0f, false, 0, 0, 0, false},
        {"nothing proposed", nullptr, 0, 1, 0, 0, 0, 2.0f, false, 0, 0, 0, false},
        {"winning", cannon, 0, 1, 0, 0, 0, 2.0f, false, 1, 0, 0, false},
        {"dying", cannon, 0, 1, 0, 0, 0, 2.0f, false, 0, 1, 0, false},
        {"respawning", cannon, 0, 1, 0, 0, 0, 2.0f, false, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHero->mRide = c.ride;
        mHero->mRideHeld = c.held;
        mHero->mAirborne = c.airborne;
        mHero->mControls.y = c.y;
        mHero->mControls.keyboardMode = c.mouseSteerY != 0 ? 0 : 1;
        mHero->mControls.steerOffset[1] = c.mouseSteerY;
        mHero->mControls.jump = c.jump;
        mHero->mVelocity[1] = c.velocityY;
        mHero->mLastRideLeft = c.lastLeft ? c.ride : nullptr;
        mHero->mWinState = c.win;
        mHero->mDeathState = c.death;
        mHero->mRespawning = c.respawning;
        EXPECT_EQ(mHero->CanMountRide(), c.boards);
    }
    mHero->mControls.Clear();
    mHero->mRide = mHero->mLastRideLeft = nullptr;
    mHero->mRideHeld = 0;
    mHero->mWinState = mHero->mDeathState = mHero->mRespawning = 0;
    mHero->mVelocity[1] = 0.0f;
}

// --- turning jumpads -----------------------------------------------------------

TEST_F(HeroRideTest, ARidingCatTurnsWithThePadAndItsJumpIsThePadsThrow)
{
    // Turning a degree a tick; its push (0, -2).
    auto* pad = dynamic_cast<cJumpad*>(StartBesideRide(cJumpad::kTypeId, JumpadRecords(-500, -200, 100)));
    ASSERT_NE(pad, nullptr);
    ASSERT_GT(TickUntil([&] { return mHero->IsRidingJumpad(); }, 100), 0);
    EXPECT_TRUE(CentreOn(pad));
    for (int k = 0; k < 20; ++k) {
        const float angle = pad->mAngle;
        Tick();
        ASSERT_TRUE(mHero->IsRidingJumpad());
        EXPECT_EQ(mHero->mAngle, angle);
        EXPECT_EQ(mHero->mLastRideLeft, pad);
    }
    EXPECT_NE(mHero->mAngle, 0.0f);
    EXPECT_EQ(pad->mStatus, kJumpadIdle);

    PlayedSounds().clear();
    const float angle = pad->mAngle;
    Key(4, true);
    Tick();
    EXPECT_FALSE(mHero->IsRidingJumpad());
    EXPECT_EQ(mHero->mRideHeld, 0);
    EXPECT_EQ(mHero->mSeated, 0);
    EXPECT_EQ(mHero->mAngle, 0.0f);
    EXPECT_EQ(pad->mStatus, kJumpadActive);
    EXPECT_EQ(CountSound("JUMPAD_BOING"), 1);
    // The pad's throw: its push unturned at once, and turned with the pad
    // over the throw time.
    EXPECT_FLOAT_EQ(mHero->mVelocity[0], 0.0f);
    EXPECT_FLOAT_EQ(mHero->mVelocity[1], -2.0f);
    const double turned = static_cast<double>(angle) * 3.14159265358979 / 180.0;
    EXPECT_NEAR(mHero->mPush[0], -2.0 * std::sin(turned), 1e-4);
    EXPECT_NEAR(mHero->mPush[1], -2.0 * std::cos(turned), 1e-4);
    EXPECT_EQ(mHero->mPushTicksTotal, 29u);
    EXPECT_EQ(mHero->mLastRideLeft, pad);
}

TEST_F(HeroRideTest, APadLeftIsNotBoardedAgainWhileTouchedUntilTheCatLands)
{
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0.0f, 0.0f);
    // A pad that throws nothing, 60 above the floor: jumping off it, the
    // cat drops through it to the floor.
    auto* pad = dynamic_cast<cJumpad*>(AddRide(cJumpad::kTypeId, 0.0f, -60.0f, JumpadRecords(0, 0, 100)));
    ASSERT_NE(pad, nullptr);
    StartLevel();
    FinishRespawn();
    FitBox(pad);
    DropOnto(pad);
    ASSERT_GT(TickUntil([&] { return mHero->IsRidingJumpad(); }, 100), 0);
    Tick(3);
    // On the pad the cat is drawn without its shadow.
    ASSERT_NE(mHero->mShadowImage, nullptr);
    EXPECT_EQ(DrawCat(), std::make_pair(0, 1));
    Key(4, true);
    Tick();
    Key(4, false);
    ASSERT_FALSE(mHero->IsRidingJumpad());
    ASSERT_EQ(mHero->mLastRideLeft, pad);

    // Falling through the pad it touches, the cat is offered it tick after
    // tick and does not take it; it forgets it on landing.
    int offered = 0;
    const int landed = TickUntil(
        [&] {
            EXPECT_FALSE(mHero->IsRidingJumpad());
            EXPECT_EQ(mHero->mRideHeld, 0);
            if (mHero->mGroundlessTicks != 0) {
                EXPECT_EQ(mHero->mLastRideLeft, pad);
            }
            offered += mHero->mRide == pad ? 1 : 0;
            return mHero->mGroundlessTicks == 0;
        },
        100);
    ASSERT_GT(landed, 0);
    EXPECT_GT(offered, 0);
    EXPECT_EQ(mHero->mLastRideLeft, nullptr);
    Tick(20);
    EXPECT_EQ(DrawCat(), std::make_pair(1, 1));

    // Without it remembered, a touching cat in the air boards again.
    DropOnto(pad);
    ASSERT_GT(TickUntil([&] { return mHero->IsRidingJumpad(); }, 100), 0);
}

TEST_F(HeroRideTest, TheLastRideLeftLastsWhileItsPathIsTouchedUntilLandingOrTheEndOfAFall)
{
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0.0f, -500.0f);
    StartLevel();
    FinishRespawn();
    cInstance pad;
    cInstance other;
    struct Case {
        const char* name;
        cInstance* samePath;
        uint32_t groundless;
        float startVelocityY, velocityY;
        cInstance* after;
    };
    const Case cases[] = {
        {"still touching, falling", &pad, 5, 2.0f, 2.6f, &pad},
        {"touching another of its path", &other, 5, 2.0f, 2.6f, &other},
        {"no longer touching", nullptr, 5, 2.0f, 2.6f, nullptr},
        {"landed", &pad, 0, 2.0f, 0.0f, nullptr},
        {"the fall stopped", &pad, 5, 2.0f, 0.0f, nullptr},
        {"the fall turned", &pad, 5, 0.5f, -1.0f, nullptr},
        {"rising", &pad, 5, -2.0f, -1.4f, &pad},
        {"rising to the top", &pad, 5, -0.3f, 0.0f, &pad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHero->mRideHeld = 0;
        mHero->mRide = nullptr;
        mHero->mLastRideLeft = &pad;
        mHero->mSamePathObject = c.samePath;
        mHero->mGroundlessTicks = c.groundless;
        mHero->mTickStartVelocity[1] = c.startVelocityY;
        mHero->mVelocity[0] = 0.0f;
        mHero->mVelocity[1] = c.velocityY;
        mHero->Integrate();
        EXPECT_EQ(mHero->mLastRideLeft, c.after);
    }
    mHero->mLastRideLeft = mHero->mSamePathObject = nullptr;
}

} // namespace
} // namespace actortest
