/*
 * Models a gun whose barrel swings like a damped spring and which throws stones from its muzzle.
 * Update counts down the reload time and turns the barrel towards mTargetAngle, unless
 * mKeySteering switches that pull off. FireStone works only once the reload has run out and starts
 * it again, and GetPivot derives the recoil from that same counter, so firing needs no separate
 * animation state. Angles are in radians, with 0 pointing right, pi / 2 up and pi left; since y
 * grows downward, the vertical part changes sign wherever an angle becomes a direction.
 */
#include "actors/Cannon.h"

#include <cmath>

#include "actors/Projectile.h"
#include "media/images/Image.h"
#include "world/CameraGlobals.h"
#include "world/ImageCache.h"
#include "world/objects/Kinematic.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"
#include "world/VectorMath.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * kPi;
// Each tick keeps 95% of the turning speed, so without any pull it halves in about 14 ticks.
constexpr float kDamping = 0.95f;
// A barrel one radian from its target gains 0.002 radians per tick of speed each tick.
constexpr float kSpring = 0.002f;
constexpr float kStoneSpeed = 10.0f;
constexpr float kRecoilLength = 50.0f;

// What a fired stone is: it bounces with less energy each time, falls, and
// explodes after half a second.
constexpr uint16_t kStoneMode = 0x001;
constexpr uint16_t kStoneTouchMask = 102;
constexpr uint16_t kStoneResponseMask = 98;
constexpr uint16_t kStoneLinger = 100;  // ticks
constexpr float kStoneAcceleration[2] = {0.0f, 0.3f};
constexpr float kStoneSize[2] = {16.0f, 16.0f};
constexpr int32_t kStoneLifetime = 500;  // ms

} // namespace

cCannon::cCannon()
{
    mVelocity[0] = mVelocity[1] = 0.0f;
    mLingerLimit = 0;
    mClassWord = 0;
}

void cCannon::Init()
{
    InitRememberPosition();
    // The cache supplies the picture; without a cache it stays null, and then Draw leaves the
    // barrel out.
    mGunImage = gImageCache != nullptr ? gImageCache->GetImage(kCannonGunImage, 0)->image : nullptr;
    mBarrelAngle = 0.0f;
    mTargetAngle = 0.0f;
    mTurnSpeed = 0.0f;
    mReload = 0;
    mKeySteering = 0;
    mClassWord = kClassStation;
}

void cCannon::Update()
{
    // The count must stop at exactly 0: FireStone accepts no other value, and a negative rest
    // would never be counted again, leaving the gun unable to fire.
    if (mReload > 0) {
        mReload -= 10;
        if (mReload < 0)
            mReload = 0;
    }
    mTurnSpeed *= kDamping;
    // Under key steering the spring is off, but the damping above and the stops below still apply.
    if (mKeySteering == 0)
        mTurnSpeed += AngleDiff(mTargetAngle, mBarrelAngle) * kSpring;
    // Adding a full turn before the remainder keeps a small step below 0 in range: -0.1 becomes
    // about 6.18 instead of staying negative.
    mBarrelAngle = std::fmod(mBarrelAngle + mTurnSpeed + kTwoPi, kTwoPi);
    // Turned into the lower half: back to the nearer stop, bouncing back at
    // half the speed.
    const float e = AngleDiff(mBarrelAngle, 3.0f * kPi / 2.0f);
    // The value e is the signed distance from straight down, and less than a quarter turn means
    // the lower half. At 6.2 it is about 1.49, so the barrel returns to 0; at 3.3 it is about
    // -1.41, so it returns to pi.
    if (std::fabs(e) < kPi / 2.0f) {
        mTurnSpeed = -0.5f * mTurnSpeed;
        mBarrelAngle = e >= 0.0f ? 0.0f : kPi;
    }
}

void cCannon::FireStone()
{
    if (mReload != 0)
        return;
    // The reload starts before the stone exists, so a shot that finds no level or gets no object
    // still costs the full wait.
    mReload = kReloadTime;
    if (mLevel == nullptr)
        return;
    cInstance* stone = mLevel->SpawnObject(cProjectile::kTypeId);
    if (stone == nullptr)
        return;
    // The factory returns a plain cInstance, so each group of settings below checks for the class
    // it needs and is skipped if the object is of another.
    auto* projectile = dynamic_cast<cProjectile*>(stone);
    if (projectile != nullptr)
        projectile->SetLauncher(this);
    stone->mLayer = mLayer;
    if (projectile != nullptr)
        projectile->SetModeWord(kStoneMode);
    if (cKinematic* kinematic = stone->AsKinematic()) {
        kinematic->mTouchMask = kStoneTouchMask;
        kinematic->mResponseMask = kStoneResponseMask;
    }
    if (stone->mProto != nullptr) {
        // The stone's own template is cut into one row; the cached image,
        // which others may cut differently, is left alone.
        stone->mProto->mImage = gImageCache != nullptr ? gImageCache->GetImage(kCannonStoneImage, 0)->image : nullptr;
        if (stone->mProto->mImage != nullptr)
            stone->mProto->mFrameCount = 1;
    }
    auto* unit = dynamic_cast<cUnit*>(stone);
    if (unit != nullptr)
        unit->mLingerLimit = kStoneLinger;
    if (projectile != nullptr) {
        projectile->SetAcceleration(kStoneAcceleration);
        projectile->SetMaximumSpeed(0.0f);
        projectile->SetBaseSize(kStoneSize);
        projectile->SetLifetime(kStoneLifetime);
        projectile->SetOwner(nullptr);
    }
    // y grows downward: the stone leaves upward for angles between 0 and pi.
    const float direction[2] = {std::cos(-mBarrelAngle), std::sin(-mBarrelAngle)};
    if (unit != nullptr) {
        unit->mVelocity[0] = kStoneSpeed * direction[0];
        unit->mVelocity[1] = kStoneSpeed * direction[1];
    }
    // From the muzzle; without the gun picture there is no barrel length
    // and the stone starts at the cannon's position.
    const float length = mGunImage != nullptr ? static_cast<float>(mGunImage->GetCelWidth()) : 0.0f;
    // The muzzle is measured from mPosition, not from GetPivot, so the recoil does not shift where
    // a stone starts.
    const float at[2] = {mPosition[0] + length * direction[0], mPosition[1] + length * direction[1]};
    stone->SetPosition(at);
    if (projectile != nullptr) {
        const float scale[2] = {1.0f, 1.0f};
        projectile->SetScale(scale);
    }
}

// Moves the barrel's pivot along its axis in a sway that dies out with the reload. Right after a
// shot the sine is 0, so nothing jumps; 50 ms later it is 1 and the barrel sits back by 50 times
// the share of reload left; at 150 ms it swings forward. With the reload at 0 the pivot is the
// cannon's position.
void cCannon::GetPivot(float out[2]) const
{
    const float r = static_cast<float>(mReload);
    const float k = r / static_cast<float>(kReloadTime);
    const float s = std::sin((static_cast<float>(kReloadTime) - r) * kPi / 100.0f);
    const float back = kRecoilLength * s * k;
    // Taking pi minus the angle gives the exact opposite of the direction in which FireStone
    // throws, so a positive value moves away from the muzzle.
    out[0] = mPosition[0] + back * std::cos(kPi - mBarrelAngle);
    out[1] = mPosition[1] + back * std::sin(kPi - mBarrelAngle);
}

void cCannon::Draw()
{
    if (mGunImage != nullptr && mProto != nullptr) {
        float pivot[2];
        GetPivot(pivot);
        const float w = static_cast<float>(mGunImage->GetCelWidth());
        const float h = static_cast<float>(mGunImage->GetCelHeight());
        if ((mProto->mFlags & kProtoTiled) != 0) {
            // The tiling runs over the object's own box: lend it the
            // unturned barrel box for the call.
            float position[2] = {mPosition[0], mPosition[1]};
            float boxOffset[2] = {mBoxOffset[0], mBoxOffset[1]};
            float size[2] = {mSize[0], mSize[1]};
            mPosition[0] = pivot[0];
            mPosition[1] = pivot[1];
            mBoxOffset[0] = 0.0f;
            mBoxOffset[1] = -h / 2.0f;
            mSize[0] = w;
            mSize[1] = h;
            DrawImageQuad(mGunImage, 0, 0, false);
            // The borrowed values have to be put back before cInstance::Draw below, which would
            // otherwise draw the body in the barrel's place, and before anything else reads the
            // position.
            for (int axis = 0; axis < 2; ++axis) {
                mPosition[axis] = position[axis];
                mBoxOffset[axis] = boxOffset[axis];
                mSize[axis] = size[axis];
            }
        } else {
            // The corners run from the top left through the top right and bottom right to the
            // bottom left, with the middle of the barrel's left edge as the origin, so it turns
            // about its rear end.
            const float local[4][2] = {{0.0f, -h / 2.0f}, {w, -h / 2.0f}, {w, h / 2.0f}, {0.0f, h / 2.0f}};
            const float c = std::cos(mBarrelAngle);
            const float s = std::sin(mBarrelAngle);
            float parallax[2];
            GetParallax(parallax);
            QuadPoints screen;
            for (int k = 0; k < 4; ++k) {
                // With y growing downward these signs turn the barrel counterclockwise on the
                // screen. At pi / 2 the muzzle point (w, 0) lands at (0, -w) from the pivot,
                // straight up, which agrees with the direction in FireStone.
                const float world[2] = {pivot[0] + local[k][0] * c + local[k][1] * s,
                                        pivot[1] + local[k][1] * c - local[k][0] * s};
                WorldToScreen(screen[k], world, parallax);
            }
            const uint16_t flags = mProto->mFlags;
            DrawSpriteQuad(screen, mCornerColour, mCornerSecondColour, mGunImage,
                           (flags & kProtoMirrorX) != 0 ? 1 : 0, (flags & kProtoMirrorY) != 0 ? 1 : 0,
                           (flags & kProtoAdditive) != 0 ? 1 : 0, 0);
        }
    }
    // The cannon's own image comes after the barrel, and is drawn even when there is no gun
    // picture.
    cInstance::Draw();
}
