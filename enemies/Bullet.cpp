/*
 * Moves a launched projectile and ends it by contact, by age or by leaving the view. A launcher
 * sets the mode, picture, scale and velocity. After that Update works out the velocity and
 * Integrate adds it to the position. ApplyContact counts contacts and weakens the restitution; the
 * next Update reads both for damping, sound and effects and then clears the count. The mode bits
 * choose which of these steps apply, and the enabled bit makes sure that an explosion happens only
 * once.
 */
#include "enemies/Bullet.h"

#include <cmath>

#include "media/images/Image.h"
#include "world/effects/BombExplosion.h"
#include "world/CameraGlobals.h"
#include "world/collision/Contact.h"
#include "world/level/Level.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/QuadDraw.h"
#include "world/VectorMath.h"

namespace {

// Below these the restitution no longer spins the bullet, sounds its
// bounces or raises the bounce effect.
constexpr float kSpinThreshold = 0.1f;
constexpr float kSoundThreshold = 0.2f;
constexpr float kEffectThreshold = 0.5f;
// What one Update adds to the age and to the contact time.
constexpr int32_t kTickMs = 10;
// The class words the clear test of a bullet inside the ground looks for:
// the collision lines and elevators.
constexpr uint16_t kClearTestMask = kBulletResponseMask;

} // namespace

// Starts with the same masks SetMode gives an ordinary bullet. A restitution of 1 is above all
// three thresholds, so spin, bounce sound and effect work until decay lowers it.
cBullet::cBullet()
{
    mClassWord = kClassHazard;
    mTouchMask = kBulletTouchMask;
    mResponseMask = kBulletResponseMask;
    mMass = 0.0f;
    mRestitution = 1.0f;
    mFriction = 0.0f;
}

cBullet::~cBullet()
{
    // Without a sound manager nothing ever played.
    if (GameSoundManager() != nullptr)
        mLoopSound.Stop();
}

// Replaces the whole mode and picks the masks to match, so flags set by writing mMode directly
// would leave the masks behind.
void cBullet::SetMode(uint16_t mode)
{
    mMode = mode;
    if ((mode & (kBulletLeaveView | kBulletPassLines)) != 0) {
        mTouchMask = kBulletPassTouchMask;
        mResponseMask = kBulletPassResponseMask;
    } else {
        mTouchMask = kBulletTouchMask;
        mResponseMask = kBulletResponseMask;
    }
}

void cBullet::SetAcceleration(const float acceleration[2])
{
    mAcceleration[0] = acceleration[0];
    mAcceleration[1] = acceleration[1];
}

void cBullet::SetBaseSize(const float size[2])
{
    mBaseSize[0] = size[0];
    mBaseSize[1] = size[1];
}

void cBullet::SetScale(const float scale[2])
{
    // A base size of -1 on both axes means not yet known. It is measured once, so the picture and
    // frame count must be in place before the first call; a later picture keeps the old size
    // unless SetBaseSize is called. A picture 32 high with a frame count of 2 gives a height of
    // 16.
    if (mBaseSize[0] == -1.0f && mBaseSize[1] == -1.0f) {
        // The cel of the picture as the launcher cut it on this template;
        // without a picture the box has no size.
        const Zest::Image* image = mProto != nullptr ? mProto->mImage : nullptr;
        if (image != nullptr && image->mNumCols > 0) {
            const int32_t rows = mProto->mFrameCount > 0 ? mProto->mFrameCount : image->mNumRows;
            mBaseSize[0] = static_cast<float>(image->GetCelWidth());
            mBaseSize[1] = rows > 0 ? static_cast<float>(image->mHeight / rows) : 0.0f;
        } else {
            mBaseSize[0] = 0.0f;
            mBaseSize[1] = 0.0f;
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        const float size = scale[axis] * mBaseSize[axis];
        // The anchor is the box's centre relative to the position and grows with the scale. A base
        // of 16, a scale of 2 and an anchor of 3 give a size of 32 and an offset of 6 - 16 = -10.
        // The drawn box and the collision box are kept equal.
        const float offset = mAnchor[axis] * scale[axis] - size / 2.0f;
        mSize[axis] = size;
        mBoxOffset[axis] = offset;
        mCollisionSize[axis] = size;
        mCollisionOffset[axis] = offset;
    }
}

void cBullet::StartLoopSound(const char* name)
{
    // An empty or null name keeps the entry set earlier and plays that; a name the table does not
    // know clears it.
    if (name != nullptr && name[0] != '\0' && gSoundTable != nullptr) {
        cSoundEntry* entry = gSoundTable->Find(name);
        mLoopSound.mEntry = entry != nullptr ? entry->PickVariant() : nullptr;
    }
    PlaySoundLoop(mLoopSound, 1.0f);
}

cParticleEmitter* cBullet::AddEmitter()
{
    // There is a single emitter, stored inside the bullet, so a second request gets null and the
    // pointer is good only as long as the bullet.
    if (mEmitterCount != 0)
        return nullptr;
    mEmitterCount = 1;
    return &mEmitter;
}

void cBullet::Init()
{
    // A spawned bullet enables itself here and needs its template by now. The flags are added to
    // those the template already has.
    if ((mState & kStateSpawned) != 0) {
        mProto->mFlags = static_cast<uint16_t>(mProto->mFlags | kProtoSolid | kProtoPersistent | kProtoNoImages |
                                               kProtoUpdated);
        mState = static_cast<uint16_t>(mState | kStateEnabled | kStateActive);
    }
    InitRememberPosition();
}

void cBullet::Draw()
{
    if (mProto == nullptr || mProto->mImage == nullptr)
        return;
    Zest::Image* image = mProto->mImage;
    // A tiled picture is drawn upright in the box; the spin is not applied to it.
    if ((mProto->mFlags & kProtoTiled) != 0) {
        DrawImageQuad(image, mProto->mFrameCount, mProto->mFrame, false);
        return;
    }
    // The box turned about the position by the spin, top cel row.
    const float l = mBoxOffset[0];
    const float t = mBoxOffset[1];
    const float r = l + mSize[0];
    const float b = t + mSize[1];
    float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    if (mSpin != 0.0f) {
        // The spin is in degrees. At 90 the corner (8, 0) goes to (0, -8), a counterclockwise turn
        // on screen as y grows downward. Both coordinates are copied first because the second
        // formula still needs the old x.
        const float theta = mSpin * 3.14159265f / 180.0f;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        for (auto& p : corners) {
            const float x = p[0];
            const float y = p[1];
            p[0] = x * c + y * s;
            p[1] = -x * s + y * c;
        }
    }
    float parallax[2];
    GetParallax(parallax);
    QuadPoints screen;
    for (int k = 0; k < 4; ++k) {
        const float world[2] = {mPosition[0] + corners[k][0], mPosition[1] + corners[k][1]};
        WorldToScreen(screen[k], world, parallax);
    }
    const uint16_t flags = mProto->mFlags;
    DrawSpriteQuad(screen, mCornerColour, mCornerSecondColour, image, (flags & kProtoMirrorX) != 0 ? 1 : 0,
                   (flags & kProtoMirrorY) != 0 ? 1 : 0, (flags & kProtoAdditive) != 0 ? 1 : 0, 0,
                   mProto->mFrameCount);
}

void cBullet::Explode()
{
    // Age, contact time and several contacts in one tick can all lead here; the bit lets only the
    // first through. It is cleared before the owner is told, so the owner already sees a finished
    // bullet.
    if ((mState & kStateEnabled) == 0)
        return;
    PlaySound(mHitSound, 1.0f);
    if (mLevel != nullptr)
        SpawnBombExplosion(mExplosionEffect, this, mLevel->mParticles.get());
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
    if (mOwner != nullptr)
        mOwner->OnSpawnedFinished(this);
}

void cBullet::Update()
{
    mPlayer.Advance();

    // Launched from inside the ground: it starts colliding once nothing of
    // the lines or elevators lies under its top edge within its height.
    if ((mMode & kBulletPassLines) != 0 && (mMode & kBulletClearTest) != 0 && mCollisionSize[0] > 0.0f &&
        mCollisionSize[1] > 0.0f && mLevel != nullptr) {
        // The top edge is swept down by the box's height, which covers the whole box. When nothing
        // is hit the passing bit goes, so the test is not made again.
        const float start[2] = {mPosition[0] + mCollisionOffset[0], mPosition[1] + mCollisionOffset[1]};
        const float end[2] = {start[0] + mCollisionSize[0], start[1]};
        const float motion[2] = {0.0f, mCollisionSize[1]};
        cContact hit;
        if (!SweepAgainstGeometry(hit, start, end, motion, kClearTestMask, this, false, mLevel, false)) {
            mMode = static_cast<uint16_t>(mMode & ~kBulletPassLines);
            mTouchMask = kBulletTouchMask;
            mResponseMask = kBulletResponseMask;
        }
    }

    if ((mMode & kBulletLeaveView) != 0) {
        const float min[2] = {mPosition[0] + mCollisionOffset[0], mPosition[1] + mCollisionOffset[1]};
        const float max[2] = {min[0] + mCollisionSize[0], min[1] + mCollisionSize[1]};
        if (!BoxIntersectsView(mLevel, min, max)) {
            // Leaving the view ends the bullet quietly: there is no explosion, and the owner is
            // not told.
            mState = static_cast<uint16_t>(mState & ~kStateEnabled);
            return;
        }
    }

    // The rate follows the restitution, so a bullet turns more slowly as its bounces weaken.
    if ((mMode & kBulletSpin) != 0 && mRestitution > kSpinThreshold)
        mSpin += mSpinRate * mRestitution;

    UpdateSoundLoop(mLoopSound, 1.0f);

    for (int axis = 0; axis < 2; ++axis) {
        // The new acceleration is damped in the same tick: 10 with 0.3 added and a damping of 0.98
        // becomes 10.094.
        mVelocity[axis] += mAcceleration[axis];
        mVelocity[axis] *= mDamping[axis];
    }

    // Several contacts since the last Update damp the velocity and sound only once.
    if (mContactCount > 0) {
        if (GameSoundManager() != nullptr)
            mLoopSound.Stop();
        mVelocity[0] *= mContactDamping[0];
        mVelocity[1] *= mContactDamping[1];
        if (mHitSound[0] != '\0' && mRestitution > kSoundThreshold)
            PlaySound(mHitSound, mRestitution);
        if (mRestitution > kEffectThreshold && mLevel != nullptr)
            SpawnBombExplosion(mBounceEffect, this, mLevel->mParticles.get());
    }

    if ((mMode & kBulletTimed) != 0) {
        // The age is tested before it grows, so a lifetime of 1000 ends on the 102nd update, when
        // the age is 1010. A lifetime of 0 sets no limit.
        if (mLifetime > 0 && mAge > static_cast<uint32_t>(mLifetime))
            Explode();
        mAge += kTickMs;
    }
    if (mContactCount > 0) {
        // The same lifetime also limits the ticks spent in contact, even for a bullet without the
        // timed mode.
        if (mLifetime > 0 && mContactTime > mLifetime)
            Explode();
        mContactTime += kTickMs;
    }
    // Cleared only after the last reader above; contacts that come in from here on belong to the
    // next Update.
    mContactCount = 0;

    if (mMaxSpeed > 0.0f) {
        const float speed = VectorLength(mVelocity);
        // Both axes shrink alike, so the direction is kept: (3, 4) with a limit of 2.5 becomes
        // (1.5, 2). A limit of 0 means none.
        if (speed > mMaxSpeed) {
            mVelocity[0] = mVelocity[0] / speed * mMaxSpeed;
            mVelocity[1] = mVelocity[1] / speed * mMaxSpeed;
        }
    }

    if (mEmitterCount == 1 && mEmitter.IsActive()) {
        const float delta[2] = {mPosition[0] - mEmitter.mPosition[0], mPosition[1] - mEmitter.mPosition[1]};
        mEmitter.mPosition[0] = mPosition[0];
        mEmitter.mPosition[1] = mPosition[1];
        // The shape is shifted by the distance moved and not set to the position, so it keeps its
        // own offset from the bullet.
        mEmitter.mPositionShape.Move(delta);
        mEmitter.Update();
    }
}

void cBullet::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
    for (cInstance*& ignored : mIgnored) {
        // An ignored object is forgotten once it is switched off, so the pointer does not outlast
        // its use.
        if (ignored != nullptr && (ignored->mState & kStateEnabled) == 0)
            ignored = nullptr;
    }
}

void cBullet::OnTouch(cInstance* other)
{
    if (other == nullptr || other == mIgnored[0] || other == mIgnored[1])
        return;
    if ((mMode & kBulletKickable) != 0) {
        float position[2];
        float offset[2];
        float size[2];
        other->GetPosition(position);
        other->GetBox(offset, size);
        // Something whose top is higher than the bullet's top is not hurt by a kickable one: with
        // the bullet's top at 100, a top at 60 is spared and one at 100 is hit.
        if (position[1] + offset[1] < mPosition[1] + mCollisionOffset[1])
            return;
    }
    float theirs[2];
    float mine[2];
    other->GetCentre(theirs);
    GetCentre(mine);
    const float d[2] = {theirs[0] - mine[0], theirs[1] - mine[1]};
    float push[2] = {d[0] * mPushStrength[0], d[1] * mPushStrength[1]};
    // The length is that of the plain distance, not of the push, so the strengths are not divided
    // away again.
    ScaleByInverseLength(push, VectorLength(d));
    other->OnDamage(-1.0f, this, push, true);
}

void cBullet::ApplyContact(const cContact& contact, const float position[2], const float velocity[2])
{
    cKinematic::ApplyContact(contact, position, velocity);
    if ((mMode & kBulletDecay) != 0)
        mRestitution *= mRestitutionDecay;
    // Stops at 255 so that a narrow counter cannot wrap to 0 and hide the contacts from Update.
    if (mContactCount < 255)
        ++mContactCount;
    if ((mMode & kBulletExplodeOnContact) != 0)
        Explode();
}

void cBullet::GetWorldAABB(float min[2], float max[2]) const
{
    min[0] = mPosition[0] + mCollisionOffset[0];
    min[1] = mPosition[1] + mCollisionOffset[1];
    max[0] = min[0] + mCollisionSize[0];
    max[1] = min[1] + mCollisionSize[1];
}

void cBullet::Deactivate()
{
    // In this mode the bullet stays enabled and its loop goes on outside the active area.
    if ((mMode & kBulletKeepInactive) != 0)
        return;
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
    if (GameSoundManager() != nullptr)
        mLoopSound.Stop();
}

// Nothing is restored: the velocity, age and mode stay as the launcher and the last tick left
// them.
void cBullet::Reset() {}
