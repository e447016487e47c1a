// The cannon: its reload, the stone it launches at chosen barrel angles
// (through a stand-in for the bullet class, which lives above this library),
// the bounce at both stops, the spring that settles the barrel at its
// target, the recoil of its drawing through the reload, and the mended
// launch without the gun picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/Cannon.h"
#include "actors/Projectile.h"
#include "tests/actors/TestLevel.h"
#include "tools/ImageFixtures.h"
#include "world/CameraGlobals.h"
#include "world/objects/Kinematic.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr int32_t kGunWidth = 48;
constexpr int32_t kGunHeight = 20;
constexpr float kCannonAt[2] = {100.0f, 100.0f};

// Writes down what a launcher sets on it, in order.
class StoneRecorder : public cKinematic, public cProjectile {
public:
    void SetLauncher(cInstance* launcher) override
    {
        // Every setter adds its name to one shared list, so the launch test can compare the whole
        // order of calls at once.
        mCalls.push_back("launcher");
        mLauncher = launcher;
    }
    void SetModeWord(uint16_t mode) override
    {
        mCalls.push_back("mode");
        mMode = mode;
    }
    void SetAcceleration(const float acceleration[2]) override
    {
        mCalls.push_back("acceleration");
        mAcceleration[0] = acceleration[0];
        mAcceleration[1] = acceleration[1];
    }
    void SetMaximumSpeed(float speed) override
    {
        mCalls.push_back("maximum speed");
        mMaximumSpeed = speed;
    }
    void SetBaseSize(const float size[2]) override
    {
        mCalls.push_back("base size");
        mBaseSize[0] = size[0];
        mBaseSize[1] = size[1];
    }
    void SetLifetime(int32_t milliseconds) override
    {
        mCalls.push_back("lifetime");
        mLifetime = milliseconds;
    }
    void SetOwner(cInstance* owner) override
    {
        mCalls.push_back("owner");
        mOwner = owner;
        // The launch is expected to set a null owner. Without this flag that could not be told
        // from an owner that was never set.
        mOwnerSet = true;
    }
    void SetScale(const float scale[2]) override
    {
        mCalls.push_back("scale");
        mScale[0] = scale[0];
        mScale[1] = scale[1];
        // The position at the moment of scaling is kept, to show later that the stone had already
        // reached the muzzle by then.
        mPositionAtScale[0] = mPosition[0];
        mPositionAtScale[1] = mPosition[1];
    }
    void SetPosition(const float point[2]) override
    {
        mCalls.push_back("position");
        cKinematic::SetPosition(point);
    }

    std::vector<std::string> mCalls;
    cInstance* mLauncher = nullptr;
    // Start values that the launch is not expected to set, so a setter that was skipped shows up;
    // a maximum speed of 0, for one, is a real expected result.
    uint16_t mMode = 0xFFFF;
    float mAcceleration[2] = {-1, -1};
    float mMaximumSpeed = -1;
    float mBaseSize[2] = {-1, -1};
    int32_t mLifetime = -1;
    cInstance* mOwner = nullptr;
    bool mOwnerSet = false;
    float mScale[2] = {-1, -1};
    float mPositionAtScale[2] = {0, 0};
};

// Places one cannon at (100, 100), with StoneRecorder registered under the projectile's type, so
// that FireStone() yields an object which reports what was set on it. Tests reach the stone
// through the level's spawn list and call the cannon's Update() directly where time has to pass.
class CannonTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterObjectType(cProjectile::kTypeId, &CreateObjectOf<StoneRecorder>);
        // With the camera at the origin and a half size of 400 by 300, a world point lands on the
        // screen at x + 400, y + 300. The drawing tests add these numbers, so changing them here
        // breaks their expected corners.
        gCameraCentre[0] = 0.0f;
        gCameraCentre[1] = 0.0f;
        gScreenHalfSize[0] = 400.0f;
        gScreenHalfSize[1] = 300.0f;
        gDrawOffset[0] = 0.0f;
        gDrawOffset[1] = 0.0f;
    }

    void WriteGun()
    {
        fixtures::TgaLayout tga;
        tga.width = kGunWidth;
        tga.height = kGunHeight;
        tga.pixels.assign(static_cast<size_t>(kGunWidth * kGunHeight * 3), 0x80);
        ASSERT_TRUE(fixtures::WriteGameFile(kCannonGunImage, fixtures::MakeTga(tga)));
    }

    // The cannon and its own picture; the gun and stone pictures when asked.
    cCannon* StartWithCannon(bool gun = true)
    {
        // Written before the cannon is added and the level started, because the cannon looks for
        // its gun picture while it is set up; without the picture mGunImage stays null.
        if (gun)
            WriteGun();
        EXPECT_TRUE(fixtures::WriteAnimationStrip(kCannonStoneImage, 1));
        EXPECT_TRUE(fixtures::WriteAnimationStrip("DATA\\OBJECTS\\OTHER\\cannon.tga", 1));
        ObjectSpec spec;
        spec.type = cCannon::kTypeId;
        spec.image = "DATA\\OBJECTS\\OTHER\\cannon.tga";
        spec.position[0] = kCannonAt[0];
        spec.position[1] = kCannonAt[1];
        spec.boxOffset[0] = -20;
        spec.boxOffset[1] = -20;
        spec.size[0] = 40;
        spec.size[1] = 40;
        auto* cannon = dynamic_cast<cCannon*>(AddObject(spec));
        EXPECT_NE(cannon, nullptr);
        StartOnFloor();
        return cannon;
    }

    // The barrel held still at an angle.
    static void Aim(cCannon* cannon, float angle)
    {
        // Angle and target are equal, so the spring has nothing to pull on, and with no speed the
        // barrel stays put through later Update() calls.
        cannon->mBarrelAngle = angle;
        cannon->mTargetAngle = angle;
        cannon->mTurnSpeed = 0.0f;
        cannon->mKeySteering = 0;
    }

    uint32_t Spawned() const { return mLevel->mSpawnList.count; }
    // Needs at least one spawned object: with a count of 0 the index would wrap round.
    cInstance* LastSpawned() const { return mLevel->mSpawnList.items[mLevel->mSpawnList.count - 1]; }
};

TEST_F(CannonTest, InitSetsTheBarrelAtRest)
{
    cCannon* cannon = StartWithCannon();
    EXPECT_EQ(cannon->mClassWord, 8);
    ASSERT_NE(cannon->mGunImage, nullptr);
    EXPECT_EQ(cannon->mGunImage->GetCelWidth(), kGunWidth);
    EXPECT_EQ(cannon->mBarrelAngle, 0.0f);
    EXPECT_EQ(cannon->mTargetAngle, 0.0f);
    EXPECT_EQ(cannon->mTurnSpeed, 0.0f);
    EXPECT_EQ(cannon->mReload, 0);
    EXPECT_EQ(cannon->mKeySteering, 0);
    EXPECT_EQ(cannon->mLingerLimit, 0);
    // Reset puts it back where it stood, the barrel as it is.
    cannon->mBarrelAngle = 1.0f;
    cannon->mPosition[0] += 30.0f;
    cannon->Reset();
    EXPECT_EQ(cannon->mPosition[0], kCannonAt[0]);
    EXPECT_EQ(cannon->mBarrelAngle, 1.0f);
}

TEST_F(CannonTest, ASecondShotWaitsForTheReload)
{
    cCannon* cannon = StartWithCannon();
    Aim(cannon, 1.0f);
    const uint32_t before = Spawned();
    cannon->FireStone();
    EXPECT_EQ(Spawned(), before + 1);
    EXPECT_EQ(cannon->mReload, 200);
    // The reload falls by 10 per update, so 200 lasts 20 updates. After the 19th there are 10 left
    // and the cannon must still refuse.
    for (int tick = 1; tick <= 19; ++tick) {
        cannon->Update();
        EXPECT_EQ(cannon->mReload, 200 - 10 * tick);
        // A refused shot must not restart the reload either; the next pass would then not find 200
        // - 10 * tick.
        cannon->FireStone();
        EXPECT_EQ(Spawned(), before + 1) << tick;
    }
    cannon->Update();
    EXPECT_EQ(cannon->mReload, 0);
    cannon->Update();
    EXPECT_EQ(cannon->mReload, 0);  // not below 0
    cannon->FireStone();
    EXPECT_EQ(Spawned(), before + 2);
    EXPECT_EQ(cannon->mReload, 200);
}

TEST_F(CannonTest, TheStoneLeavesTheMuzzleAtTheBarrelAngle)
{
    cCannon* cannon = StartWithCannon();
    cImageCacheEntry* stoneImage = gImageCache->GetImage(kCannonStoneImage, 0);
    ASSERT_NE(stoneImage->image, nullptr);
    struct Row {
        double angle;
        // The angle turns counterclockwise from straight right while y grows downward, hence the
        // minus sign of the sine.
        float direction[2];  // (cos a, -sin a)
    };
    const double r = std::sqrt(0.5);
    const Row rows[] = {
        {0.0, {1.0f, 0.0f}},
        {kPiD / 4, {static_cast<float>(r), static_cast<float>(-r)}},
        {kPiD / 2, {0.0f, -1.0f}},
        {3 * kPiD / 4, {static_cast<float>(-r), static_cast<float>(-r)}},
        {kPiD, {-1.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        Aim(cannon, static_cast<float>(row.angle));
        cannon->mReload = 0;
        cannon->FireStone();
        auto* stone = dynamic_cast<StoneRecorder*>(LastSpawned());
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(stone->mProto->mType, cProjectile::kTypeId);
        // The whole order is fixed here. In particular the position comes before the scale, so the
        // stone is scaled where it will start.
        EXPECT_EQ(stone->mCalls, (std::vector<std::string>{"launcher", "mode", "acceleration", "maximum speed",
                                                           "base size", "lifetime", "owner", "position",
                                                           "scale"}));
        EXPECT_EQ(stone->mLauncher, cannon);
        EXPECT_EQ(stone->mLayer, cannon->mLayer);
        EXPECT_EQ(stone->mMode, 0x001);
        EXPECT_EQ(stone->mTouchMask, 102);
        EXPECT_EQ(stone->mResponseMask, 98);
        EXPECT_EQ(stone->mProto->mImage, stoneImage->image);
        EXPECT_EQ(stone->mProto->mFrameCount, 1);
        EXPECT_EQ(stoneImage->image->mNumRows, 1);  // the cached image is left alone
        EXPECT_EQ(stone->mLingerLimit, 100);
        EXPECT_EQ(stone->mAcceleration[0], 0.0f);
        EXPECT_EQ(stone->mAcceleration[1], 0.3f);
        EXPECT_EQ(stone->mMaximumSpeed, 0.0f);
        EXPECT_EQ(stone->mBaseSize[0], 16.0f);
        EXPECT_EQ(stone->mBaseSize[1], 16.0f);
        EXPECT_EQ(stone->mLifetime, 500);
        EXPECT_TRUE(stone->mOwnerSet);
        EXPECT_EQ(stone->mOwner, nullptr);
        EXPECT_EQ(stone->mScale[0], 1.0f);
        EXPECT_EQ(stone->mScale[1], 1.0f);
        EXPECT_NEAR(stone->mVelocity[0], 10 * row.direction[0], 1e-5);
        EXPECT_NEAR(stone->mVelocity[1], 10 * row.direction[1], 1e-5);
        // One barrel length from the cannon along the firing direction: at pi / 2 that is (100,
        // 100 - 48) = (100, 52).
        const float muzzle[2] = {kCannonAt[0] + kGunWidth * row.direction[0],
                                 kCannonAt[1] + kGunWidth * row.direction[1]};
        EXPECT_NEAR(stone->mPosition[0], muzzle[0], 1e-4);
        EXPECT_NEAR(stone->mPosition[1], muzzle[1], 1e-4);
        EXPECT_EQ(stone->mPositionAtScale[0], stone->mPosition[0]);
        EXPECT_EQ(stone->mPositionAtScale[1], stone->mPosition[1]);
        EXPECT_EQ(stone->mState & kStateSpawned, kStateSpawned);
    }
}

TEST_F(CannonTest, TheBarrelBouncesBackFromBothStopsAtHalfSpeed)
{
    cCannon* cannon = StartWithCannon();
    struct Row {
        // Update() damps the speed by 0.95, then adds the spring, then turns the barrel. In the
        // first row 0.1 * 0.95 = 0.095, and 3.1 + 0.095 = 3.195 lies past pi, so the barrel stops
        // at pi and the speed becomes -0.0475.
        float angle;
        float speed;
        // Non-zero keeps the spring off, so the target of 0 in the first four rows has no pull.
        uint8_t keys;
        float target;
        // In the third row 0.5 - 1.14 = -0.64, which as a wrapped angle is about 5.64. That is
        // nearer to 2 pi than to pi, so the stop at 0 is taken.
        float angleAfter;
        float speedAfter;
    };
    const float pi = 3.1415927f;
    const Row rows[] = {
        // Past pi: back at pi, half the damped speed, turned round.
        {3.1f, 0.1f, 1, 0.0f, pi, -0.5f * (0.1f * 0.95f)},
        // Past 0 (the angle wraps to near 2 pi): back at 0.
        {0.02f, -0.1f, 1, 0.0f, 0.0f, 0.5f * (0.1f * 0.95f)},
        // Far past a stop in one tick still ends at the nearer stop.
        {0.5f, -1.2f, 1, 0.0f, 0.0f, 0.5f * (1.2f * 0.95f)},
        // Inside the half circle nothing stops it.
        {1.0f, 0.1f, 1, 0.0f, 1.0f + 0.1f * 0.95f, 0.1f * 0.95f},
        // The spring adds 0.002 of the way to the target when the keys do not steer.
        {1.0f, 0.0f, 0, 2.0f, 1.002f, 0.002f},
        {1.0f, 0.0f, 1, 2.0f, 1.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.angle << " at " << row.speed);
        cannon->mBarrelAngle = row.angle;
        cannon->mTurnSpeed = row.speed;
        cannon->mKeySteering = row.keys;
        cannon->mTargetAngle = row.target;
        cannon->Update();
        EXPECT_NEAR(cannon->mBarrelAngle, row.angleAfter, 1e-5);
        EXPECT_NEAR(cannon->mTurnSpeed, row.speedAfter, 1e-6);
    }
}

TEST_F(CannonTest, TheBarrelSettlesAtTheTargetAngle)
{
    cCannon* cannon = StartWithCannon();
    // Each target starts from where the one before left the barrel. The last target is the stop at
    // pi itself, so swinging over it runs into the bounce.
    for (float target : {2.5f, 0.3f, 3.1415927f}) {
        SCOPED_TRACE(target);
        cannon->mTargetAngle = target;
        cannon->mKeySteering = 0;
        for (int tick = 0; tick < 3000; ++tick) {
            cannon->Update();
            // Asserted on each tick, not just at the end, so a swing through a stop on the way is
            // caught too.
            ASSERT_GE(cannon->mBarrelAngle, 0.0f);
            ASSERT_LE(cannon->mBarrelAngle, 3.1415927f);
        }
        EXPECT_NEAR(cannon->mBarrelAngle, target, 1e-3);
        EXPECT_NEAR(cannon->mTurnSpeed, 0.0f, 1e-5);
    }
}

TEST_F(CannonTest, TheBarrelRecoilsThroughTheReload)
{
    cCannon* cannon = StartWithCannon();
    Zest::Image* own = cannon->mProto->mImage;
    ASSERT_NE(own, nullptr);
    for (double angle : {kPiD / 2, kPiD / 6}) {
        SCOPED_TRACE(angle);
        Aim(cannon, static_cast<float>(angle));
        cannon->mReload = 0;
        cannon->FireStone();
        // Tick 0 draws the barrel right after the shot, when the sine is 0 and it is still at
        // rest; tick 20 has the reload at 0, and 21 shows that it stays there.
        for (int tick = 0; tick <= 21; ++tick) {
            SCOPED_TRACE(tick);
            const double reload = tick <= 20 ? 200 - 10 * tick : 0;
            ASSERT_EQ(cannon->mReload, static_cast<int32_t>(reload));
            // 50 s k pixels against the firing direction.
            const double back = 50 * std::sin((200 - reload) * kPiD / 100) * reload / 200;
            // The recoil swings: at reload 150 it is 50 * 1 * 0.75 = 37.5 back, at 100 it is 0,
            // and at 50 it is -12.5, that is forward. The angle pi - a gives (-cos a, sin a), the
            // opposite of the firing direction.
            const double pivot[2] = {kCannonAt[0] + back * std::cos(kPiD - angle),
                                     kCannonAt[1] + back * std::sin(kPiD - angle)};
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            // Local corners (0, -H/2), (W, -H/2), (W, H/2), (0, H/2), turned.
            const double local[4][2] = {
                {0, -kGunHeight / 2.0}, {kGunWidth, -kGunHeight / 2.0}, {kGunWidth, kGunHeight / 2.0},
                {0, kGunHeight / 2.0}};
            LevelFrame frame;
            cannon->Draw();
            ASSERT_EQ(frame.mTarget.mQuads.size(), 2u);
            const auto& barrel = frame.mTarget.mQuads[0];
            EXPECT_EQ(barrel.image, cannon->mGunImage);
            EXPECT_EQ(frame.mTarget.mQuads[1].image, own);
            // The vertices are stored by triangle, so corners that two triangles share occur
            // twice; indices 0, 1, 2 and 4 hold the four corners in the order of local.
            const int corner[4] = {0, 1, 2, 4};
            for (int k = 0; k < 4; ++k) {
                const double x = pivot[0] + local[k][0] * c + local[k][1] * s + 400;
                const double y = pivot[1] + local[k][1] * c - local[k][0] * s + 300;
                EXPECT_NEAR(barrel.vertices[corner[k]].mX, x, 1e-3) << k;
                EXPECT_NEAR(barrel.vertices[corner[k]].mY, y, 1e-3) << k;
            }
            cannon->Update();
        }
    }
}

TEST_F(CannonTest, ATiledGunCoversTheUnturnedBarrelBox)
{
    cCannon* cannon = StartWithCannon();
    Aim(cannon, 1.0f);
    cannon->mOwnProto.mFlags = kProtoTiled;
    LevelFrame frame;
    cannon->Draw();
    ASSERT_GE(frame.mTarget.mQuads.size(), 2u);
    // From the pivot (the position at rest), W wide, centred vertically.
    const auto& first = frame.mTarget.mQuads.front();
    EXPECT_EQ(first.image, cannon->mGunImage);
    EXPECT_NEAR(first.vertices[0].mX, kCannonAt[0] + 400, 1e-4);
    EXPECT_NEAR(first.vertices[0].mY, kCannonAt[1] - kGunHeight / 2.0f + 300, 1e-4);
    // The number of tiles is left open; only the outer edge counts, here 100 + 48 + 400 = 548
    // across and 100 + 10 + 300 = 410 down.
    float right = 0;
    float bottom = 0;
    for (const auto& quad : frame.mTarget.mQuads) {
        if (quad.image != cannon->mGunImage)
            continue;
        for (const auto& v : quad.vertices) {
            right = std::max(right, v.mX);
            bottom = std::max(bottom, v.mY);
        }
    }
    EXPECT_NEAR(right, kCannonAt[0] + kGunWidth + 400, 1e-4);
    EXPECT_NEAR(bottom, kCannonAt[1] + kGunHeight / 2.0f + 300, 1e-4);
    // The cannon's own picture comes last, tiled over its own box.
    EXPECT_EQ(frame.mTarget.mQuads.back().image, cannon->mProto->mImage);
    // Drawing must leave the cannon's own place and size alone: still 40 wide, not the gun's 48.
    EXPECT_EQ(cannon->mPosition[0], kCannonAt[0]);
    EXPECT_EQ(cannon->mSize[0], 40.0f);
}

TEST_F(CannonTest, WithoutTheGunPictureTheStoneStartsAtTheCannon)
{
    cCannon* cannon = StartWithCannon(false);
    EXPECT_EQ(cannon->mGunImage, nullptr);
    Aim(cannon, 1.0f);
    cannon->FireStone();
    auto* stone = dynamic_cast<StoneRecorder*>(LastSpawned());
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->mPosition[0], kCannonAt[0]);
    EXPECT_EQ(stone->mPosition[1], kCannonAt[1]);
    // Only the starting point depends on the picture. The direction still comes from the barrel:
    // 10 * cos 1 = 5.40 to the right and 10 * sin 1 = 8.41 up.
    EXPECT_NEAR(stone->mVelocity[0], 10 * std::cos(1.0), 1e-5);
    EXPECT_NEAR(stone->mVelocity[1], -10 * std::sin(1.0), 1e-5);
    // Only the cannon's own picture is drawn.
    LevelFrame frame;
    cannon->Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    EXPECT_EQ(frame.mTarget.mQuads[0].image, cannon->mProto->mImage);
}

TEST_F(CannonTest, WithoutABulletClassTheSpawnedObjectGetsOnlyWhatEveryObjectHas)
{
    cCannon* cannon = StartWithCannon();
    // Replaces the recorder registered in SetUp(), so that the launch gets an object that is no
    // cProjectile. The setters of that interface cannot be called on it, and only layer, picture
    // and position are checked.
    RegisterObjectType(cProjectile::kTypeId, nullptr);
    Aim(cannon, 0.0f);
    cannon->FireStone();
    cInstance* stone = LastSpawned();
    EXPECT_EQ(dynamic_cast<cProjectile*>(stone), nullptr);
    EXPECT_EQ(stone->mLayer, cannon->mLayer);
    EXPECT_NE(stone->mProto->mImage, nullptr);
    // At angle 0 the cosine is exactly 1 and the sine 0, so the muzzle at 100 + 48 = 148 can be
    // compared without a tolerance.
    EXPECT_EQ(stone->mPosition[0], kCannonAt[0] + kGunWidth);
    EXPECT_EQ(stone->mPosition[1], kCannonAt[1]);
    // It never joins the level: nobody switched it on.
    Tick(1);
    for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
        EXPECT_NE(mLevel->mObjects.items[k], stone);
}

} // namespace
} // namespace actortest
