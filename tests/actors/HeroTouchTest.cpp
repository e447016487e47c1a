// The cat's touches and contacts: what each kind of object does to it (the
// exit, lose triggers, bubble vents), the ride it picks, the barrels and
// bullets it kicks, the ground and line flags, elevators, the press's crush
// and the owners of collision lines; and the walk into an exit that wins
// the level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/Cannon.h"
#include "actors/Jumpad.h"
#include "tests/actors/ExitFixture.h"
#include "tests/actors/HeroStandIns.h"
#include "world/collision/CollisionLine.h"
#include "world/collision/Contact.h"
#include "world/objects/Folder.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

constexpr uint16_t kLoseTriggerType = 1126;
constexpr uint16_t kBubbleSourceType = 1120;
// This type and the next two are registered in SetUp as DamageRecorder, so the objects the tests
// place under these ids record the damage calls they receive.
constexpr uint16_t kPressType = 1110;
constexpr uint16_t kElevatorType = 1101;
constexpr uint16_t kBreakableType = 208;

// Most tests stage one situation and call OnTouch, or ApplyContact through Contact, directly, so a
// table row depends only on the state it writes first. Tests about timing run Tick instead, where
// the order of update, collision pass and movement matters. All rows of a table share one cat and
// one context, so each row must reset whatever an earlier row could have changed.
class HeroTouchTest : public ExitTest {
protected:
    void SetUp() override
    {
        ExitTest::SetUp();
        RegisterObjectType(cKickableItem::kBarrelType, &CreateObjectOf<BarrelStandIn>);
        RegisterObjectType(cKickableBullet::kBulletType, &CreateObjectOf<BulletStandIn>);
        RegisterObjectType(cHeroStair::kTypeId, &CreateObjectOf<StairStandIn>);
        for (uint16_t type : {kPressType, kElevatorType, kBreakableType, kPlainObjectType})
            RegisterObjectType(type, &CreateObjectOf<DamageRecorder>);
    }

    // An object of the type at (x, y) whose drawn and collision boxes are
    // the same, with the template flags.
    cInstance* Place(uint16_t type, float x, float y, const float box[4], uint16_t flags = 0,
                     uint16_t parent = 0)
    {
        // The box is x offset, y offset, width, height relative to the position. At (0, 0) the box
        // {-20, -40, 40, 40} covers x -20 .. 20 and y -40 .. 0. Negative y is up, since the cat's
        // box ends at the floor's y 0.
        ObjectSpec spec;
        spec.type = type;
        spec.flags = flags;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = box[0];
        spec.boxOffset[1] = box[1];
        spec.size[0] = box[2];
        spec.size[1] = box[3];
        spec.parentIndex = parent;
        cInstance* object = AddObject(spec);
        // The spec only carries the drawn box. The collision box is written separately, to the
        // same values, once the object exists.
        SetCollisionBox(object, box);
        return object;
    }

    static void SetCollisionBox(cInstance* object, const float box[4])
    {
        // An object that is not a cBoundInstance has no collision box of this kind and is left as
        // it is, without an error.
        auto* bound = dynamic_cast<cBoundInstance*>(object);
        if (bound == nullptr)
            return;
        bound->mCollisionOffset[0] = box[0];
        bound->mCollisionOffset[1] = box[1];
        bound->mCollisionSize[0] = box[2];
        bound->mCollisionSize[1] = box[3];
        // The bounds have to be refreshed after the offsets and sizes change. Callers that also
        // move the object set its position first, so that the refresh works from the new place.
        object->UpdateBounds();
    }

    // A kind-0 jumpad at the origin of its own box.
    cInstance* PlacePad(uint16_t rotationSpeed, const float box[4])
    {
        // The pad is parked at y -1000, far above the cat, until a test moves it. Unlike Place,
        // this sets no collision box, so the caller has to call SetCollisionBox itself. The
        // rotation speed decides whether the pad counts as turning: 100 does, 0 does not.
        ObjectSpec spec;
        spec.type = cJumpad::kTypeId;
        spec.position[1] = -1000.0f;
        spec.boxOffset[0] = box[0];
        spec.boxOffset[1] = box[1];
        spec.size[0] = box[2];
        spec.size[1] = box[3];
        spec.properties = JumpadRecords(0, 0, rotationSpeed);
        return AddObject(spec);
    }

    // The cat standing still on the floor at x = 0 (box x -10 .. 10, y -40
    // .. 0), three lives, full health, some air.
    void StartCat()
    {
        StartOnFloor();
        // The contact tests compare velocities exactly, so nothing left over from the start may
        // remain.
        mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
        mContext->mLives = 3;
        mContext->mMaxHealth = 3.0f;
        mContext->mHealth = 3.0f;
        // Air starts at 50 of 200, which leaves room for a full gain from a vent to show without
        // reaching the maximum.
        mContext->mMaxAir = 200.0f;
        mContext->mAir = 50.0f;
    }

    // A contact as the movement hands it in, with the position and velocity
    // it computed.
    void Contact(const float normal[2], float time, cInstance* object, cCollisionLine* line, const float position[2],
                 const float velocity[2])
    {
        // The contact skips the movement code and goes straight to ApplyContact. The tests set
        // either the object or the line, never both, as ApplyContact treats the two differently.
        // The position and velocity passed in are what the cat takes on if the contact is
        // accepted, so comparing them with the cat's own afterwards tells whether it was.
        cContact contact;
        contact.normal[0] = normal[0];
        contact.normal[1] = normal[1];
        contact.time = time;
        contact.object = object;
        contact.line = line;
        mHero->ApplyContact(contact, position, velocity);
    }
};

// --- touches -------------------------------------------------------------------------

TEST_F(HeroTouchTest, EachKindOfObjectGetsItsReactionOnlyInTheRightState)
{
    StartCat();
    const float box[4] = {-20, -40, 40, 40};
    cInstance* exit = Place(cLevelExit::kTypeId, 0, 0, box);
    cInstance* trigger = Place(kLoseTriggerType, 0, 0, box);
    cInstance* vent = Place(kBubbleSourceType, 0, 0, box);
    cInstance* plain = Place(kPlainObjectType, 0, 0, box);

    // The fields up to lives are written to the cat and the context before the touch; events and
    // those after it are what the touch must leave behind.
    struct Case {
        const char* name;
        cInstance* other;
        int32_t win, death;
        uint8_t noLifeLoss;
        int32_t lives;
        std::vector<std::string> events;
        int32_t winAfter, deathAfter, livesAfter;
        uint8_t heroLost;
        float air;
        uint8_t charging;
    };
    const std::vector<std::string> none;
    // Exit and lose trigger react only while both the win and the death state are 0. The trigger
    // then sets death state 4 and takes a life, 3 to 2, unless life loss is off. With one life
    // left the count reaches 0 and the event is "game over" instead of "lost life". The vent adds
    // 100 air, 50 to 150, and marks the air as charging.
    const Case cases[] = {
        {"exit", exit, 0, 0, 0, 3, {"exit reached"}, 1, 0, 3, 0, 50, 0},
        {"exit while winning", exit, 2, 0, 0, 3, none, 2, 0, 3, 0, 50, 0},
        {"exit while dying", exit, 0, 1, 0, 3, none, 0, 1, 3, 0, 50, 0},
        {"exit after a time-out", exit, 0, 3, 0, 3, none, 0, 3, 3, 0, 50, 0},
        {"lose trigger", trigger, 0, 0, 0, 3, {"lost life"}, 0, 4, 2, 1, 50, 0},
        {"lose trigger on the last life", trigger, 0, 0, 0, 1, {"game over"}, 0, 4, 0, 1, 50, 0},
        {"lose trigger without life loss", trigger, 0, 0, 1, 3, {"lost life"}, 0, 4, 3, 1, 50, 0},
        {"lose trigger while winning", trigger, 1, 0, 0, 3, none, 1, 0, 3, 0, 50, 0},
        {"lose trigger while dying", trigger, 0, 1, 0, 3, none, 0, 1, 3, 0, 50, 0},
        {"bubble vent", vent, 0, 0, 0, 3, none, 0, 0, 3, 0, 150, 1},
        {"plain object", plain, 0, 0, 0, 3, none, 0, 0, 3, 0, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset the death state 4 left by one trigger row would make the next row's
        // touch do nothing.
        mHero->mWinState = c.win;
        mHero->mDeathState = c.death;
        mHero->mAirCharging = 0;
        mContext->mNoLifeLoss = c.noLifeLoss;
        mContext->mLives = c.lives;
        mContext->mHeroLost = 0;
        mContext->mAir = 50.0f;
        // The context keeps the last exit reached, so a stale pointer has to go before each row or
        // the check below would see it.
        mContext->mExit = nullptr;
        mContext->mEvents.clear();
        mHero->OnTouch(c.other);
        EXPECT_EQ(mContext->mEvents, c.events);
        EXPECT_EQ(mHero->mWinState, c.winAfter);
        EXPECT_EQ(mHero->mDeathState, c.deathAfter);
        EXPECT_EQ(mContext->mLives, c.livesAfter);
        EXPECT_EQ(mContext->mHeroLost, c.heroLost);
        EXPECT_EQ(mContext->mAir, c.air);
        EXPECT_EQ(mHero->mAirCharging, c.charging);
        // The exit is stored in the context only when its event fires; a refused touch of the exit
        // leaves the pointer null.
        EXPECT_EQ(mContext->mExit, c.events == std::vector<std::string>{"exit reached"} ? exit : nullptr);
        // None of these four kinds is a ride, so no touch here may propose one.
        EXPECT_EQ(mHero->mRide, nullptr);
    }
    mContext->mExit = nullptr;

    // A second touch of the trigger finds the cat already falling.
    mHero->mWinState = mHero->mDeathState = 0;
    mContext->mNoLifeLoss = 0;
    mContext->mLives = 3;
    mContext->mEvents.clear();
    mHero->OnTouch(trigger);
    // The first touch left the death state at 4, and any state but 0 blocks the trigger. The lives
    // therefore go from 3 to 2, not to 1, and a single event is sent.
    mHero->OnTouch(trigger);
    EXPECT_EQ(mContext->mLives, 2);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"lost life"});

    // The vent fills the air up to its maximum only.
    mContext->mAir = 150.0f;
    // The gain of 100 would bring 150 to 250, so the result is cut to the maximum of 200. The
    // death state is still 4 here, which shows that the vent, unlike the exit and the trigger,
    // does not depend on it.
    mHero->OnTouch(vent);
    EXPECT_EQ(mContext->mAir, 200.0f);
}

TEST_F(HeroTouchTest, TheNearestRideWithinTheHandsStrictReachIsProposed)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0.0f, 0.0f);
    const float padBox[4] = {-10, -10, 20, 20};
    // The jumpad kind has to be written before PlacePad creates pads that refer to it.
    WriteJumpadKind(0);
    auto* turning = dynamic_cast<cJumpad*>(PlacePad(100, padBox));
    auto* still = dynamic_cast<cJumpad*>(PlacePad(0, padBox));
    ASSERT_NE(turning, nullptr);
    ASSERT_NE(still, nullptr);
    const uint16_t folder = AddFolder();
    // A stair counts as a ride only if its folder holds more than one. The second stair is there
    // just to give this one a sibling, which is why its pointer is not kept; the lonely stair gets
    // a folder to itself.
    cInstance* stair = Place(cHeroStair::kTypeId, 0, -1000, padBox, 0, folder);
    Place(cHeroStair::kTypeId, 0, -1000, padBox, 0, folder);
    const uint16_t lonelyFolder = AddFolder();
    cInstance* lonelyStair = Place(cHeroStair::kTypeId, 0, -1000, padBox, 0, lonelyFolder);
    cInstance* cannon = Place(cCannon::kTypeId, 0, -1000, padBox);
    cInstance* farCannon = Place(cCannon::kTypeId, 0, -1000, padBox);
    StartLevel();
    FinishRespawn();
    // PlacePad gave the pads only a drawn box, so their collision boxes are set here. The casts
    // give both list elements one common type, which the braced list in the loop needs.
    for (cInstance* object : {static_cast<cInstance*>(turning), static_cast<cInstance*>(still)})
        SetCollisionBox(object, padBox);
    // The two jumpad rows mean nothing unless one pad really turns and the other does not, so this
    // is checked first.
    ASSERT_TRUE(turning->IsTurning());
    ASSERT_FALSE(still->IsTurning());

    // The hands reach x -2.5 .. 2.5 and y -40 .. -33.33 (the box's middle
    // quarter and top sixth), stretched by this tick's velocity.
    struct Case {
        const char* name;
        cInstance* other;
        float box[4];  // world box of the candidate
        float velocity[2];
        uint8_t rideHeld;
        bool taken;
    };
    // Touching edges do not count: a box starting at x 2.5 is out of reach, one starting at 2.4 is
    // in. Velocity stretches the reach on the side of the motion. At velocity 1 the right edge
    // moves to 3.5 and passes a box starting at 3; rising at -3 moves the top to -43, above a box
    // that ends at -42. A held ride blocks the stair even when it is in reach.
    const Case cases[] = {
        {"cannon over the hands", cannon, {-5, -45, 10, 10}, {0, 0}, 0, true},
        {"cannon touching the right edge", cannon, {2.5f, -45, 10, 10}, {0, 0}, 0, false},
        {"cannon just over the right edge", cannon, {2.4f, -45, 10, 10}, {0, 0}, 0, true},
        {"cannon touching the left edge", cannon, {-12.5f, -45, 10, 10}, {0, 0}, 0, false},
        {"cannon touching the top", cannon, {-5, -50, 10, 10}, {0, 0}, 0, false},
        {"cannon touching the bottom of the sixth", cannon, {-5, -33.3f, 10, 10}, {0, 0}, 0, false},
        {"cannon below the sixth", cannon, {-5, -30, 10, 20}, {0, 0}, 0, false},
        {"moving right reaches it", cannon, {3, -45, 10, 10}, {1, 0}, 0, true},
        {"moving left does not", cannon, {3, -45, 10, 10}, {-1, 0}, 0, false},
        {"moving left reaches the left", cannon, {-13, -45, 10, 10}, {-1, 0}, 0, true},
        {"rising reaches above", cannon, {-5, -52, 10, 10}, {0, -3}, 0, true},
        {"falling reaches below", cannon, {-5, -32, 10, 10}, {0, 3}, 0, true},
        {"turning jumpad", turning, {-5, -45, 10, 10}, {0, 0}, 0, true},
        {"still jumpad", still, {-5, -45, 10, 10}, {0, 0}, 0, false},
        {"stair of two", stair, {-5, -45, 10, 10}, {0, 0}, 0, true},
        {"stair of two while holding a ride", stair, {-5, -45, 10, 10}, {0, 0}, 1, false},
        {"stair alone in its folder", lonelyStair, {-5, -45, 10, 10}, {0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The local box always starts at (-5, -5), so the position is the wanted corner plus 5.
        // For the corner (3, -45) the position is (8, -40), and a 10 by 10 box covers x 3 .. 13
        // and y -45 .. -35.
        c.other->mPosition[0] = c.box[0] + 5.0f;
        c.other->mPosition[1] = c.box[1] + 5.0f;
        const float box[4] = {-5, -5, c.box[2], c.box[3]};
        SetCollisionBox(c.other, box);
        mHero->mPosition[0] = mHero->mPosition[1] = 0.0f;
        mHero->mVelocity[0] = c.velocity[0];
        mHero->mVelocity[1] = c.velocity[1];
        // A ride left from an earlier row would compete by distance with this row's candidate, so
        // the proposal starts empty.
        mHero->mRide = nullptr;
        mHero->mRideHeld = c.rideHeld;
        mHero->OnTouch(c.other);
        EXPECT_EQ(mHero->mRide, c.taken ? c.other : nullptr);
        // The stored distance is squared and ignores the velocity. For the first row dx is -5 + 10
        // - 10 = -5 and dy is -45 + 10 = -35, which gives 25 + 1225 = 1250. The 10 is the x of the
        // cat's own bottom-right corner.
        if (c.taken) {
            // Between the bottom-right corners: (c.x + c.w - 10, c.y + c.h).
            const float dx = c.box[0] + c.box[2] - 10.0f;
            const float dy = c.box[1] + c.box[3];
            EXPECT_FLOAT_EQ(mHero->mRideDistance, dx * dx + dy * dy);
        }
    }
    mHero->mRideHeld = 0;
    mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;

    // Of two in reach the nearer wins, whichever comes first.
    const float nearBox[4] = {-5, -5, 10, 10};
    // Both boxes start at the same corner and overlap the hands, so only the distance can decide.
    // The near box ends at x 5, 5 short of the cat's corner, for 1250; the far one ends at x 25,
    // 15 beyond it, for 225 + 1225 = 1450.
    const float farBox[4] = {-5, -5, 30, 10};
    cannon->mPosition[0] = 0.0f;
    cannon->mPosition[1] = -40.0f;
    SetCollisionBox(cannon, nearBox);
    farCannon->mPosition[0] = 0.0f;
    farCannon->mPosition[1] = -40.0f;
    SetCollisionBox(farCannon, farBox);
    // Running both orders catches a rule that simply keeps the first or the last candidate. The
    // far one must be replaced when it came first and refused when it came second.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        mHero->mRide = nullptr;
        mHero->OnTouch(nearFirst ? cannon : farCannon);
        mHero->OnTouch(nearFirst ? farCannon : cannon);
        EXPECT_EQ(mHero->mRide, cannon);
        EXPECT_FLOAT_EQ(mHero->mRideDistance, 5.0f * 5.0f + 35.0f * 35.0f);
    }
    mHero->mRide = nullptr;
}

TEST_F(HeroTouchTest, OnlyAnUnpushedBarrelIsKickedAndOnlyOnTheGroundWithTheKick)
{
    StartCat();
    const float box[4] = {-16, -32, 32, 32};
    auto* barrel = dynamic_cast<BarrelStandIn*>(Place(cKickableItem::kBarrelType, 20, 0, box));
    ASSERT_NE(barrel, nullptr);
    struct Case {
        const char* name;
        uint8_t pushed;
        uint32_t jumpPhase;
        bool kicked;
        bool kickAnimation;
    };
    // The push and the cat's own animation are separate decisions. A barrel lying still is kicked
    // even during a jump, but then without the kick animation and its sound; one already pushed
    // gets neither.
    const Case cases[] = {
        {"lying barrel", 0, 0, true, true},
        {"lying barrel during a jump", 0, 1, true, false},
        {"rolling barrel", 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        barrel->mPushed = c.pushed;
        barrel->mKickers.clear();
        mHero->mJumpPhase = c.jumpPhase;
        // Each row starts from the standing animation, so a kick animation found afterwards was
        // started by this touch.
        mHero->SetAnimation(kHeroAnimStand, true, false, true);
        PlayedSounds().clear();
        mHero->OnTouch(barrel);
        EXPECT_EQ(barrel->mKickers, c.kicked ? std::vector<cInstance*>{mHero} : std::vector<cInstance*>{});
        EXPECT_EQ(mHero->mAnimationIndex, c.kickAnimation ? kHeroAnimKick : kHeroAnimStand);
        EXPECT_EQ(CountSound("HERO_KICK"), c.kickAnimation ? 1 : 0);
    }
    mHero->mJumpPhase = 0;
}

TEST_F(HeroTouchTest, AFallingKickableBulletOfAnotherIsKickedAwayOnceEveryFifteenTicks)
{
    StartCat();
    const float box[4] = {-4, -4, 8, 8};
    auto* bullet = dynamic_cast<BulletStandIn*>(Place(cKickableBullet::kBulletType, 0, -20, box));
    ASSERT_NE(bullet, nullptr);
    // The cat's box centre is (0, -20).
    struct Case {
        const char* name;
        float bulletX;
        bool launchedByHero;
        uint16_t mode;
        float fall;
        int32_t cooldown;
        float heroVelocityX;
        uint32_t jumpPhase;
        bool kicked;
        float velocityX;  // after the kick, from (1, 2)
    };
    // The kick adds 5 away from the cat plus the cat's own speed to the bullet's x velocity of 1:
    // 1 + 5 + 0 = 6, 1 - 5 - 2 = -6 and, in the jump, 1 + 5 + 2 = 8. Straight above there is no
    // side, so neither part is added and it stays 1 although the cat moves at 3. The refused rows
    // each break one condition: the launcher, the 0x200 mode bit, a fall above 0, or a cooldown of
    // 0.
    const Case cases[] = {
        {"to the right", 6, false, 0x201, 0.5f, 0, 0, 0, true, 6},
        {"to the left, the cat running", -6, false, 0x200, 0.5f, 0, -2, 0, true, -6},
        {"straight above", 0, false, 0x200, 0.5f, 0, 3, 0, true, 1},
        {"during a jump", 6, false, 0x200, 0.5f, 0, 2, 1, true, 8},
        {"launched by the cat", 6, true, 0x200, 0.5f, 0, 0, 0, false, 1},
        {"not kickable", 6, false, 0x001, 0.5f, 0, 0, 0, false, 1},
        {"not falling", 6, false, 0x200, 0.0f, 0, 0, 0, false, 1},
        {"rising acceleration", 6, false, 0x200, -0.5f, 0, 0, 0, false, 1},
        {"cooling down", 6, false, 0x200, 0.5f, 1, 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bullet->mPosition[0] = c.bulletX;
        // The start values differ from those a kick leaves, so a refused kick shows as unchanged
        // fields and an accepted one as changed in every field.
        bullet->mVelocity[0] = 1.0f;
        bullet->mVelocity[1] = 2.0f;
        bullet->mRestitution = 0.3f;
        bullet->mDecay = 0.75f;
        bullet->mMode = c.mode;
        bullet->mSetModeCalls = 0;
        bullet->mFall = c.fall;
        bullet->mLauncher = c.launchedByHero ? mHero : nullptr;
        mHero->mKickCooldown = c.cooldown;
        mHero->mVelocity[0] = c.heroVelocityX;
        mHero->mJumpPhase = c.jumpPhase;
        mHero->SetAnimation(kHeroAnimStand, true, false, true);
        PlayedSounds().clear();
        mHero->OnTouch(bullet);
        EXPECT_EQ(bullet->mVelocity[0], c.velocityX);
        EXPECT_EQ(bullet->mVelocity[1], c.kicked ? -3.0f : 2.0f);
        // The kick adds the bit 0x010 and keeps the others: 0x201 becomes 0x211.
        EXPECT_EQ(bullet->mMode, c.kicked ? (c.mode | 0x010) : c.mode);
        EXPECT_EQ(bullet->mSetModeCalls, c.kicked ? 1 : 0);
        EXPECT_EQ(bullet->mRestitution, c.kicked ? 1.0f : 0.3f);
        EXPECT_EQ(bullet->mDecay, c.kicked ? 0.7f : 0.75f);
        EXPECT_EQ(mHero->mKickCooldown, c.kicked ? 15 : c.cooldown);
        // As with the barrel, a kick during a jump works on the bullet but leaves the cat's
        // animation and the sound alone.
        const bool animation = c.kicked && c.jumpPhase == 0;
        EXPECT_EQ(mHero->mAnimationIndex, animation ? kHeroAnimKick : kHeroAnimStand);
        EXPECT_EQ(CountSound("HERO_KICK"), animation ? 1 : 0);
    }
    mHero->mJumpPhase = 0;
    mHero->mVelocity[0] = 0.0f;

    // The cooldown runs down one a tick: 15 ticks after a kick the next one
    // comes, not one tick sooner.
    bullet->mLauncher = nullptr;
    bullet->mMode = 0x200;
    bullet->mFall = 0.5f;
    mHero->mKickCooldown = 0;
    mHero->OnTouch(bullet);
    ASSERT_EQ(mHero->mKickCooldown, 15);
    // After 14 ticks the cooldown has gone from 15 to 1, which still refuses a kick; one more tick
    // brings it to 0.
    Tick(14);
    // The kick above has already counted a call, so the counter restarts to show only what the
    // next touch does.
    bullet->mSetModeCalls = 0;
    mHero->OnTouch(bullet);
    EXPECT_EQ(bullet->mSetModeCalls, 0);
    Tick();
    EXPECT_EQ(mHero->mKickCooldown, 0);
    mHero->OnTouch(bullet);
    EXPECT_EQ(bullet->mSetModeCalls, 1);
}

// --- contacts -----------------------------------------------------------------------------

TEST_F(HeroTouchTest, OnlyANormalSteeperThanTheThresholdIsGround)
{
    StartCat();
    cCollisionLine line{};
    const float position[2] = {0.0f, 0.0f};
    const float velocity[2] = {0.0f, 0.0f};
    struct Case {
        float normalY;
        bool ground;
    };
    // The limit itself is excluded: a normal y of -0.21 is ground, -0.2 is not. A normal pointing
    // down, as from a ceiling, is never ground.
    for (const Case& c : {Case{-1.0f, true}, Case{-0.21f, true}, Case{-0.2f, false}, Case{0.0f, false},
                          Case{1.0f, false}}) {
        SCOPED_TRACE(c.normalY);
        // Starting from 9 makes the reset to 0 visible, and shows that other contacts leave the
        // count alone instead of clearing it.
        mHero->mGroundlessTicks = 9;
        const float normal[2] = {0.0f, c.normalY};
        Contact(normal, 0.0f, nullptr, &line, position, velocity);
        EXPECT_EQ(mHero->mGroundlessTicks, c.ground ? 0u : 9u);
    }
}

TEST_F(HeroTouchTest, LineFlagsMarkDustyGroundAndIceForTheNextTick)
{
    struct Case {
        uint8_t flags;
        uint8_t groundLine;
        uint8_t slippery;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{kLineHero, 1, 0}, Case{kLineIcy, 0, 1},
                          Case{kLineHero | kLineIcy, 1, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        // The flags belong to the floor line the level is built with, so each case needs a new
        // level. The extra TearDown and SetUp stay paired: gtest's own SetUp is closed by the
        // first TearDown here, and the last SetUp by gtest's own TearDown.
        TearDown();
        SetUp();
        StartOnFloor(c.flags);
        Tick();
        // The movement's contact with the floor set them after this tick's
        // update; the next update reads them.
        EXPECT_EQ(mHero->mGroundLine, c.groundLine);
        EXPECT_EQ(mHero->mSlippery, c.slippery);
        EXPECT_EQ(mHero->mGroundlessTicks, 0u);
    }
}

TEST_F(HeroTouchTest, ElevatorsMarkTheCatAndANarrowOneForbidsRunning)
{
    StartCat();
    const float box[4] = {0, 0, 0, 0};
    cInstance* elevator = Place(kElevatorType, 0, 0, box);
    const float normal[2] = {0.0f, -1.0f};
    const float position[2] = {0.0f, 0.0f};
    const float velocity[2] = {0.0f, 0.0f};
    struct Case {
        float width;
        uint8_t wide;
        uint8_t running;
    };
    for (const Case& c : {Case{300.0f, 0, 0}, Case{301.0f, 1, 1}}) {
        SCOPED_TRACE(c.width);
        // The width is read from the object's size, not from its collision box, which stays empty
        // here. 300 is still narrow and 301 is wide.
        elevator->mSize[0] = c.width;
        mHero->mOnElevator = mHero->mOnWideElevator = 0;
        Contact(normal, 0.0f, elevator, nullptr, position, velocity);
        EXPECT_EQ(mHero->mOnElevator, 1);
        EXPECT_EQ(mHero->mOnWideElevator, c.wide);
        // The right key is held: the update reads the contact of the last
        // movement.
        Key(1, true);
        // Update and PostUpdate are called by hand instead of through Tick, so no movement or
        // collision pass comes between the staged contact and the update that reads it.
        mContext->mGameTime += 10;
        mHero->Update();
        EXPECT_EQ(mHero->mRunning, c.running);
        Key(1, false);
        mHero->PostUpdate();
        // The mark lasts for one update only, so a cat standing on an elevator has to be given a
        // new contact by each movement.
        EXPECT_EQ(mHero->mOnElevator, 0);
    }
    // A contact with a plain object or a line is no elevator.
    cCollisionLine line{};
    Contact(normal, 0.0f, nullptr, &line, position, velocity);
    EXPECT_EQ(mHero->mOnElevator, 0);
}

TEST_F(HeroTouchTest, APressClosingOnTheCatQueuesOneCrushForTheIntegration)
{
    StartCat();
    const float box[4] = {-20, -20, 40, 20};
    cInstance* press = Place(kPressType, 0, -50, box);
    // The normal points down, away from a press above the cat.
    const float normal[2] = {0.0f, 1.0f};
    const float moved[2] = {5.0f, 7.0f};
    const float velocity[2] = {0.5f, 0.25f};
    struct Case {
        const char* name;
        float time;
        int32_t invulnerable;
        bool alreadyQueued;
        bool applied;
        bool queued;
    };
    // A negative time means the press is already closing on the cat: the contact is dropped and a
    // crush is queued instead. From 0 up the contact is applied as usual. An invulnerable cat
    // ignores the press entirely, with no push and no crush. With a crush already queued, further
    // contacts are dropped too and the queue stays as it was.
    const Case cases[] = {
        {"closing in", -2.0f, 0, false, false, true},
        {"touching", 0.0f, 0, false, true, false},
        {"coming closer", 0.5f, 0, false, true, false},
        {"closing in on an invulnerable cat", -2.0f, 5, false, false, false},
        {"touching an invulnerable cat", 0.5f, 5, false, false, false},
        {"closing in with a crush queued", -2.0f, 0, true, false, true},
        {"touching with a crush queued", 0.5f, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHero->mPosition[0] = mHero->mPosition[1] = 0.0f;
        mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
        mHero->mInvulnerableTicks = c.invulnerable;
        mHero->mQueuedDamage = c.alreadyQueued ? -1.0f : 0.0f;
        mHero->mQueuedDamageSource = c.alreadyQueued ? press : nullptr;
        Contact(normal, c.time, press, nullptr, moved, velocity);
        // The position and velocity handed in differ from the zeros set above, so they show up
        // only if the contact was applied.
        EXPECT_EQ(mHero->mPosition[0], c.applied ? 5.0f : 0.0f);
        EXPECT_EQ(mHero->mVelocity[1], c.applied ? 0.25f : 0.0f);
        EXPECT_EQ(mHero->mQueuedDamageSource, c.queued ? press : nullptr);
        EXPECT_EQ(mHero->mQueuedDamage, c.queued ? -1.0f : 0.0f);
    }
    mHero->mInvulnerableTicks = 0;

    // The integration applies it once, as damage from the press.
    mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
    mHero->mQueuedDamage = -1.0f;
    mHero->mQueuedDamageSource = press;
    // Integrate takes the queued -1 off the health, 3 to 2, starts 100 invulnerable ticks and
    // empties the queue. The second call finds nothing queued, so the health stays at 2 and the
    // sound is heard once.
    mHero->Integrate();
    EXPECT_EQ(mContext->mHealth, 2.0f);
    EXPECT_EQ(mHero->mInvulnerableTicks, 100);
    EXPECT_EQ(mHero->mQueuedDamageSource, nullptr);
    EXPECT_EQ(mHero->mQueuedDamage, 0.0f);
    mHero->Integrate();
    EXPECT_EQ(mContext->mHealth, 2.0f);
    EXPECT_EQ(CountSound("HERO_DAMAGE"), 1);
}

// A solid press that has moved into the cat: its contact comes in the
// level's collision pass, before the movement, and the crush lands at the
// end of the same tick; then the invulnerable cat lets it pass through.
TEST_F(HeroTouchTest, TheCollisionPassCrushesTheCatInTheSameTickAndOnlyOnce)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0.0f, 0.0f);
    const float box[4] = {-20, -20, 40, 20};
    // The press waits at x 200, clear of the cat, so that the level can start and the respawn can
    // finish without a crush.
    cInstance* press = Place(kPressType, 200, -30, box, kProtoSolid | kProtoUpdated);
    StartLevel();
    FinishRespawn();
    SetCollisionBox(press, box);
    press->mClassWord = kClassPress;
    mContext->mMaxHealth = 3.0f;
    mContext->mHealth = 3.0f;
    ASSERT_EQ(mHero->mInvulnerableTicks, 0);
    // The press has come down over the cat's head.
    press->mPosition[0] = 0.0f;
    const float before[2] = {mHero->mPosition[0], mHero->mPosition[1]};
    Tick();
    EXPECT_EQ(mContext->mHealth, 2.0f);
    EXPECT_EQ(mHero->mQueuedDamageSource, nullptr);
    // The count is still the full 100 after the tick, as the crush lands after that tick's update.
    EXPECT_EQ(mHero->mInvulnerableTicks, 100);
    // The crushing contact was not applied: the press did not push the cat.
    EXPECT_EQ(mHero->mPosition[0], before[0]);
    EXPECT_EQ(mHero->mPosition[1], before[1]);
    // The press still overlaps the cat, and 20 ticks lie well within the 100 invulnerable ones.
    // Neither a second crush nor a push may happen in that time.
    Tick(20);
    EXPECT_EQ(mContext->mHealth, 2.0f);
    EXPECT_EQ(CountSound("HERO_DAMAGE"), 1);
    EXPECT_EQ(mHero->mPosition[1], before[1]);
}

TEST_F(HeroTouchTest, ALinesOwnerHearsTheHitABreakableSurfaceOnlyWhenHitHard)
{
    StartCat();
    // Owners 100 wide and 20 high; the contact's line is the top edge.
    const float box[4] = {0, 0, 100, 20};
    auto* breakable = dynamic_cast<DamageRecorder*>(Place(kBreakableType, 200, -300, box, kProtoFindable));
    auto* other = dynamic_cast<DamageRecorder*>(Place(kPressType, 600, -300, box, kProtoFindable));
    auto* unflagged = dynamic_cast<DamageRecorder*>(Place(kPlainObjectType, 1000, -300, box));
    ASSERT_NE(breakable, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(unflagged, nullptr);
    for (cInstance* object : {static_cast<cInstance*>(breakable), static_cast<cInstance*>(other),
                              static_cast<cInstance*>(unflagged)}) {
        // A line contact names no object, so the owner has to be found among the level's active
        // objects. These were placed after the level started and are activated and listed by hand.
        // The unflagged one is listed too, so its missing findable flag is the only thing that can
        // keep it out.
        object->mState = static_cast<uint16_t>(object->mState | kStateEnabled | kStateActive);
        PtrArrayPush(mLevel->mActiveList, object);
    }
    const float normal[2] = {0.0f, -1.0f};
    struct Case {
        const char* name;
        float x;  // the line's left end; it runs 100 to the right at y -300
        uint8_t flags;
        float velocityY;  // into the line: velocity . normal = -velocityY
        DamageRecorder* hit;
    };
    // The speed into the line has to exceed 4 for a breakable owner: 4.5 is heard, 4.0 is not. Any
    // other owner hears each contact, even at 0 or moving away at -2. Both the outline flag on the
    // line and the findable flag on the owner are needed, whatever the speed.
    const Case cases[] = {
        {"breakable, hit hard", 200, kLineOutline, 4.5f, breakable},
        {"breakable, at the limit", 200, kLineOutline, 4.0f, nullptr},
        {"breakable, softly", 200, kLineOutline, 1.0f, nullptr},
        {"other owner, softly", 600, kLineOutline, 0.0f, other},
        {"other owner, moving away", 600, kLineOutline, -2.0f, other},
        {"line without the owner flag", 600, kLineHero, 9.0f, nullptr},
        {"owner without the findable flag", 1000, kLineOutline, 9.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (DamageRecorder* recorder : {breakable, other, unflagged})
            recorder->mDamage.clear();
        cCollisionLine line{};
        line.x1 = c.x;
        line.y1 = -300.0f;
        line.x2 = c.x + 100.0f;
        line.y2 = -300.0f;
        line.flags = c.flags;
        mHero->mVelocity[0] = 0.0f;
        // The speed of the hit is taken from the cat's velocity before the contact, not from the
        // zero velocity handed in as its result.
        mHero->mVelocity[1] = c.velocityY;
        const float position[2] = {c.x + 50.0f, -300.0f};
        const float velocity[2] = {0.0f, 0.0f};
        Contact(normal, 0.0f, nullptr, &line, position, velocity);
        for (DamageRecorder* recorder : {breakable, other, unflagged}) {
            if (recorder == c.hit) {
                ASSERT_EQ(recorder->mDamage.size(), 1u);
                // The owner is told of the hit with a damage of 0, so what it does about it is
                // left to its own reaction.
                EXPECT_EQ(recorder->mDamage[0], 0.0f);
                EXPECT_EQ(recorder->mSources[0], mHero);
                EXPECT_EQ(recorder->mPushes[0], 0.0f);
                EXPECT_TRUE(recorder->mPropagate[0]);
            } else {
                EXPECT_TRUE(recorder->mDamage.empty());
            }
        }
        // The contact itself is applied after the owner heard the hit.
        EXPECT_EQ(mHero->mVelocity[1], 0.0f);
    }
}

TEST_F(HeroTouchTest, AMovingStairTheCatReachesForSwingsBackOffAWall)
{
    StartCat();
    const float box[4] = {-5, -5, 10, 10};
    auto* stair = dynamic_cast<StairStandIn*>(Place(cHeroStair::kTypeId, 0, -40, box));
    ASSERT_NE(stair, nullptr);
    cCollisionLine wall{};
    // The normal is horizontal, so this contact is a wall and not ground.
    const float normal[2] = {-1.0f, 0.0f};
    const float position[2] = {0.0f, 0.0f};
    const float velocity[2] = {0.0f, 0.0f};
    struct Case {
        const char* name;
        uint16_t flags;
        float swing;
        bool riding;
        bool bounces;
        bool lands;
    };
    // A bounce turns the swing around at half its speed: 0.01 becomes -0.005. The landing sound
    // needs a hanging stair and a swing of at least 0.01 either way, so 0.009 bounces silently,
    // and so does a bridge at any of the speeds here. A fixed stair does not bounce, and without a
    // ride the swing is left alone.
    const Case cases[] = {
        {"hanging, fast", cHeroStair::kHanging, 0.01f, true, true, true},
        {"hanging, slow", cHeroStair::kHanging, 0.009f, true, true, false},
        {"hanging, fast backwards", cHeroStair::kHanging, -0.01f, true, true, true},
        {"bridge, fast", 0, 0.01f, true, true, false},
        {"fixed hanging stair", cHeroStair::kFixed | cHeroStair::kHanging, 0.01f, true, false, false},
        {"no stair", cHeroStair::kHanging, 0.01f, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stair->mFlags = c.flags;
        mHero->mRide = c.riding ? stair : nullptr;
        mHero->mSwingSpeed = c.swing;
        PlayedSounds().clear();
        Contact(normal, 0.0f, nullptr, &wall, position, velocity);
        EXPECT_FLOAT_EQ(mHero->mSwingSpeed, c.bounces ? -c.swing * 0.5f : c.swing);
        EXPECT_EQ(CountSound("HERO_LAND"), c.lands ? 1 : 0);
        // An object contact is no wall.
        mHero->mSwingSpeed = c.swing;
        // The same normal comes with an object and no line, so the swing must stay as it was.
        Contact(normal, 0.0f, stair, nullptr, position, velocity);
        EXPECT_EQ(mHero->mSwingSpeed, c.swing);
    }
    mHero->mRide = nullptr;
}

// --- end to end -------------------------------------------------------------------------

TEST_F(HeroTouchTest, TheCatWalksIntoTheExitWithItsFlagItOpensAndTheLevelIsWonOnce)
{
    WriteExitData();
    WriteKnownDoor();
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0.0f, 0.0f);
    // The exit and its flag share this folder, which ties them together: the flag raised below is
    // the one beside this exit.
    const uint16_t parent = AddFolder();
    cEntrance* exit = AddExit(200.0f, 0.0f, parent);
    // The solid flag is set on the prototype before the level starts.
    exit->mProto->mFlags = static_cast<uint16_t>(exit->mProto->mFlags | kProtoSolid);
    cEntranceFlag* flag = AddFlag(260.0f, 0.0f, parent);
    StartLevel();
    FinishRespawn();
    const float box[4] = {-32, -64, 64, 64};
    SetCollisionBox(exit, box);

    Key(1, true);
    int ticks = 0;
    // One tick counter runs through all three loops, so the limits of 200, 2000 and 3000 are
    // totals from the start of the walk. They make a cat that gets stuck fail the test instead of
    // hanging it.
    while (mHero->mWinState == 0 && ticks < 200) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(mHero->mWinState, 1);
    // The exit's box begins at 200 - 32 = 168 and the cat reaches 10 to its right, so the two meet
    // at about x 158. The 4 allows for the contact coming slightly before that; a win any earlier
    // means the exit reacted from a distance.
    EXPECT_GT(mHero->mPosition[0], 200.0f - 32.0f - 10.0f - 4.0f);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"exit reached"});
    EXPECT_EQ(mContext->mExit, exit);
    Key(1, false);
    // The exit heard the cat too: its flag rises and the door breaks.
    Tick();
    EXPECT_EQ(flag->mRaised, 1);
    while (exit->mExitState != kExitOpen && ticks < 2000) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(exit->mExitState, kExitOpen);
    // The win state stays short of 4 until the exit is open, then moves on as the cat finishes.
    while (mHero->mWinState != 4 && ticks < 3000) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(mHero->mWinState, 4);
    // Running on for 200 ticks shows that the finished state does not send the win event or play
    // its sound again.
    Tick(200);
    EXPECT_EQ(mContext->mEvents, (std::vector<std::string>{"exit reached", "win"}));
    EXPECT_EQ(CountSound("HERO_WIN"), 1);
    mContext->mExit = nullptr;
}

} // namespace
} // namespace actortest
