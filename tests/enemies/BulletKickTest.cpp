// The cat kicking a real bullet: a falling kickable stone that drops onto
// the cat's shoulder flies off with the kick, its mode now vanishing out of
// view (which leaves the collision lines alone), bouncing with full energy;
// the cat's own stone is never kicked.
#include <gtest/gtest.h>

#include "enemies/Bullet.h"
#include "enemies/EnemyTypes.h"
#include "tests/actors/TestLevel.h"
#include "tools/ImageFixtures.h"
#include "world/ImageCache.h"

namespace actortest {
namespace {

constexpr const char* kStoneImage = "DATA\\OBJECTS\\OTHER\\stone1.tga";

class BulletKickTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterEnemyTypes();
        fixtures::TgaLayout tga;
        tga.width = 12;
        tga.height = 16;
        tga.descriptor = 0x20;
        tga.pixels.assign(12 * 16 * 3, 0x80);
        ASSERT_TRUE(fixtures::WriteGameFile(kStoneImage, fixtures::MakeTga(tga)));
    }

    // A falling stone 12 x 16 centred at (x, y), as a launcher sets it up;
    // it joins the level at the end of the next tick.
    cBullet* Drop(uint16_t mode, float x, float y, cInstance* launcher)
    {
        auto* bullet = dynamic_cast<cBullet*>(mLevel->SpawnObject(cBullet::kTypeId));
        EXPECT_NE(bullet, nullptr);
        if (bullet == nullptr)
            return nullptr;
        bullet->mLayer = mLayer;
        bullet->SetLauncher(launcher);
        bullet->SetMode(mode);
        bullet->mProto->mImage = gImageCache->GetImage(kStoneImage, 0)->image;
        bullet->mProto->mFrameCount = 1;
        bullet->mAcceleration[0] = 0.0f;
        bullet->mAcceleration[1] = 0.3f;
        bullet->mVelocity[0] = 0.0f;
        bullet->mVelocity[1] = 1.0f;
        const float at[2] = {x, y};
        bullet->SetPosition(at);
        const float scale[2] = {1.0f, 1.0f};
        bullet->SetScale(scale);
        return bullet;
    }
};

TEST_F(BulletKickTest, AFallingStoneOnTheCatsShoulderIsKickedOffOnceTheCatsOwnIsNot)
{
    StartOnFloor();
    mContext->mMaxHealth = 3.0f;
    mContext->mHealth = 3.0f;
    // The cat's box spans x -10 .. 10 and y -40 .. 0; the stones overlap
    // its right shoulder.
    cBullet* own = Drop(0x201, -15.0f, -30.0f, mHero);
    Tick();  // both join at the end of this tick
    cBullet* stone = Drop(0x201, 15.0f, -30.0f, nullptr);
    Tick();
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->mMode, 0x201);
    EXPECT_EQ(own->mVelocity[0], 0.0f);

    Tick();
    EXPECT_EQ(stone->mMode, 0x211);
    EXPECT_EQ(stone->mTouchMask, kBulletPassTouchMask);
    EXPECT_EQ(stone->mResponseMask, kBulletPassResponseMask);
    EXPECT_EQ(stone->mVelocity[0], 5.0f);
    EXPECT_LT(stone->mVelocity[1], -3.0f);
    EXPECT_EQ(stone->mRestitution, 1.0f);
    EXPECT_EQ(stone->mRestitutionDecay, 0.7f);
    EXPECT_EQ(mHero->mKickCooldown, 15);
    EXPECT_EQ(mHero->mAnimationIndex, kHeroAnimKick);
    EXPECT_EQ(CountSound("HERO_KICK"), 1);
    // The stone spares the taller cat; the cat's own stone never touches it.
    EXPECT_EQ(mContext->mHealth, 3.0f);
    EXPECT_EQ(own->mMode, 0x201);
}

} // namespace
} // namespace actortest
