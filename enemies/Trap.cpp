/*
 * Runs one bullet at a time through a timed state machine. CreateBullet spawns it into mNewBullet,
 * Integrate hands it over to mHeldBullet, and Update then grows, arms, shakes and launches the
 * held one according to mTrapState and mTimer. Launch either lets go of the bullet and re-arms at
 * once, or keeps it until OnSpawnedFinished or Held() finds that it has ended. Both endings go
 * through Finished, which chooses between another round and the spent state. Held() can therefore
 * change the state, and callers ask it before they look at mTrapState.
 */
#include "enemies/Trap.h"

#include <cmath>
#include <cstring>

#include "actors/ParticleNames.h"
#include "enemies/Bullet.h"
#include "world/level/Context.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleSystem.h"
#include "world/objects/PropertyStream.h"
#include "world/RandomSeed.h"

namespace {

constexpr int32_t kTickMs = 10;
constexpr const char* kTrapIni = "DATA\\OBJECTS\\TRAP\\trap.ini";
// Replaces the limit of 0 that CreateBullet gives a waiting bullet; at 10 ms a tick it comes to 3
// seconds.
constexpr uint16_t kLaunchedLinger = 300;  // ticks
constexpr uint8_t kAnimFlipX = 8;

enum : int16_t {
    kPropAccelerationX = 112,
    kPropAccelerationY = 113,
    kPropSpin = 115,
    kPropBounce = 116,
    kPropMaxSpeed = 117,
    kPropTimedTrigger = 119,
    kPropReloadDelay = 120,
    kPropGrowTime = 121,
    kPropLifetime = 122,
    kPropShakeTime = 123,
    kPropLaunchX = 124,
    kPropLaunchY = 125,
    kPropShakeX = 126,
    kPropShakeY = 127,
    kPropRangeX = 128,
    kPropRangeY = 129,
    kPropKeep = 130,
    kPropShotsPerBurst = 131,
    kPropBurstPause = 132,
    kPropSpreadX = 133,
    kPropSpreadY = 134,
    kPropKickable = 135,
    kPropKind = 145,
};

// What each kind adds at the launch: its trail (a particle name, or none),
// the trail's rate and particle life, and the explosion and bounce effect
// kinds.
struct TrapKind {
    const char* section;
    bool trail;
    ParticleName trailName;
    float rate;  // particles per second
    int32_t lifeMin;
    int32_t lifeRange;
    uint8_t explosionEffect;
    uint8_t bounceEffect;
};

// mKind indexes this table, so the order of the rows is the meaning of the kind byte, and a row
// put in the middle would shift the kinds after it. Where trail is false, the particle name, rate
// and life are placeholders that Launch does not read.
constexpr TrapKind kKinds[cTrap::kKindCount] = {
    {"acid", true, ParticleName::TrapAcidTrail, 30.0f, 300, 100, 9, 0},
    {"forest_cone", false, ParticleName::TrapAcidTrail, 0.0f, 0, 0, 0, 8},
    {"lava_cone", false, ParticleName::TrapAcidTrail, 0.0f, 0, 0, 7, 0},
    {"lava_volcano", true, ParticleName::TrapLavaTrail, 30.0f, 300, 100, 5, 0},
    {"icecle", false, ParticleName::TrapAcidTrail, 0.0f, 0, 0, 6, 0},
    {"snow_volcano", false, ParticleName::TrapAcidTrail, 0.0f, 0, 0, 0, 0},
    {"bullet", false, ParticleName::TrapAcidTrail, 0.0f, 0, 0, 0, 0},
    {"kaktus", true, ParticleName::TrapCactusTrail, 70.0f, 200, 200, 10, 0},
};
// The row of "icecle" in kKinds; it has to follow that row if the table is reordered.
constexpr uint8_t kIcicleKind = 4;
constexpr float kTrailRadius = 8.0f;
constexpr float kTrailSpeed = 1.0f;
constexpr int32_t kTrailDelay = 200;  // ms

// Copies at most size - 1 characters and always ends the name.
void CopyName(char* out, const char* in, size_t size)
{
    // strncpy writes no terminator when the source fills all size - 1 places, so the last byte is
    // set by hand. The size must be at least 1, since size - 1 would wrap at 0.
    std::strncpy(out, in, size - 1);
    out[size - 1] = '\0';
}

} // namespace

// --- the bullet reference ---------------------------------------------------------------

void cTrapBulletRef::Set(cBullet* bullet)
{
    mRef.Set(bullet);
    mAddress = bullet;
    // The id is taken while the bullet is known to exist. Later checks compare mAddress without
    // following it, because the bullet may be gone by then.
    mId = bullet != nullptr ? bullet->mId : 0;
}

bool cTrapBulletRef::Refers(const cInstance* object) const
{
    // The address alone is not enough: a new object can be given the memory of a deleted bullet,
    // and then only the id tells them apart. The id is read through the caller's pointer, so that
    // object must still exist.
    return object != nullptr && object == mAddress && object->mId == mId;
}

cBullet* cTrapBulletRef::Get(cLevel* level)
{
    if (mAddress == nullptr)
        return nullptr;
    // Waiting to join: the spawn list keeps it alive until the tick's end.
    if (level != nullptr) {
        // Without this search a bullet made in the current tick would come out as null below, and
        // Clear would then drop it for good.
        const cPtrArray<cInstance>& spawned = level->mSpawnList;
        for (uint32_t k = 0; k < spawned.count; ++k) {
            cInstance* object = spawned.items[k];
            if (object == mAddress && object->mId == mId)
                return dynamic_cast<cBullet*>(object);
        }
    }
    cBullet* bullet = dynamic_cast<cBullet*>(mRef.Get());
    if (bullet == nullptr)
        Clear();
    return bullet;
}

// --- the trap ------------------------------------------------------------------------------

cTrap::cTrap()
{
    mVelocity[0] = mVelocity[1] = 0.0f;
    mLingerCount = 0;
    mLingerLimit = 0;
    mClassWord = 0;
}

// Reading and writing share this switch, since each helper gets the address of the field. The
// helper has to match the field's width and sign: a short helper on a byte field would touch its
// neighbour. Ids without a case, such as 114, go on to cInstance.
bool cTrap::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kPropAccelerationX: return TransferShort(reading, text, stream, &mAcceleration[0]);
    case kPropAccelerationY: return TransferShort(reading, text, stream, &mAcceleration[1]);
    case kPropMaxSpeed: return TransferShort(reading, text, stream, &mMaxSpeed);
    case kPropLaunchX: return TransferShort(reading, text, stream, &mLaunchVelocity[0]);
    case kPropLaunchY: return TransferShort(reading, text, stream, &mLaunchVelocity[1]);
    case kPropShakeX: return TransferShort(reading, text, stream, &mShake[0]);
    case kPropShakeY: return TransferShort(reading, text, stream, &mShake[1]);
    case kPropRangeX: return TransferShort(reading, text, stream, &mTriggerRange[0]);
    case kPropRangeY: return TransferShort(reading, text, stream, &mTriggerRange[1]);
    case kPropSpreadX: return TransferShort(reading, text, stream, &mVelocitySpread[0]);
    case kPropSpreadY: return TransferShort(reading, text, stream, &mVelocitySpread[1]);
    case kPropSpin: return TransferByte(reading, text, stream, &mSpin);
    case kPropBounce: return TransferByte(reading, text, stream, &mBounce);
    case kPropKeep: return TransferByte(reading, text, stream, &mKeepProjectile);
    case kPropKickable: return TransferByte(reading, text, stream, &mKickable);
    case kPropKind: return TransferByte(reading, text, stream, &mKind);
    case kPropTimedTrigger: return TransferInt(reading, text, stream, &mTimedTrigger);
    case kPropReloadDelay: return TransferInt(reading, text, stream, &mReloadDelay);
    case kPropGrowTime: return TransferInt(reading, text, stream, &mGrowTime);
    case kPropLifetime: return TransferInt(reading, text, stream, &mProjectileLifetime);
    case kPropShakeTime: return TransferInt(reading, text, stream, &mShakeTime);
    case kPropShotsPerBurst: return TransferUShort(reading, text, stream, &mShotsPerBurst);
    case kPropBurstPause: return TransferUInt(reading, text, stream, &mBurstPause);
    default: break;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

void cTrap::LoadSounds(const char* section)
{
    // Read whole, then cut: the reader refuses values that do not fit.
    char value[256];
    // Only pointers are kept here, so the size of the fields is lost; each must be kSoundNameSize
    // long for the copy below.
    const struct {
        const char* key;
        char* field;
    } keys[] = {{"shake", mShakeSound},
                {"charge", mChargeSound},
                {"fall", mFallSound},
                {"land", mLandSound},
                {"start", mStartSound}};
    for (const auto& key : keys) {
        // The buffer serves all five keys. If it were not emptied, a missing "fall" could end up
        // with the name just read for "charge".
        if (!IniReadString(kTrapIni, section, key.key, value, static_cast<int32_t>(sizeof(value))))
            value[0] = '\0';
        CopyName(key.field, value, kSoundNameSize);
    }
}

void cTrap::Init()
{
    // Without an animation nothing gives the trap a collision box: it takes
    // the box it is drawn over, which sizes and places its projectiles.
    if (mCollisionSize[0] == 0.0f && mCollisionSize[1] == 0.0f) {
        for (int axis = 0; axis < 2; ++axis) {
            mCollisionOffset[axis] = mBoxOffset[axis];
            mCollisionSize[axis] = mSize[axis];
        }
    }
    InitRememberPosition();
    // Filled before the first launch, because Rearm counts this down to find the end of a burst.
    mShotsLeft = mShotsPerBurst;
    mNewBullet.Clear();
    mHeldBullet.Clear();
    // A kind of 8 or more has no row: its sound names are not loaded here, and Launch gives its
    // bullet no trail or effects.
    if (mKind < kKindCount)
        LoadSounds(kKinds[mKind].section);
    CreateBullet();
    mTimer = 0;
    mTrapState = kTrapArmed;
    // With a grow time CreateBullet leaves the bullet at scale 0, and a trap that starts armed
    // would not grow it. It is reached through mNewBullet because Integrate has not handed it over
    // yet.
    if (cBullet* bullet = mNewBullet.Get(mLevel)) {
        const float full[2] = {1.0f, 1.0f};
        bullet->SetScale(full);
    }
}

void cTrap::TrapCentre(float out[2]) const
{
    out[0] = mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f;
    out[1] = mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2.0f;
}

// Sets the bullet up at rest in the trap's centre, with no velocity or acceleration; Launch later
// fills in the motion, lifetime, sounds and effects. Without a level, or when the spawn gives no
// cBullet, it returns and leaves mNewBullet as it was.
void cTrap::CreateBullet()
{
    if (mLevel == nullptr)
        return;
    auto* bullet = dynamic_cast<cBullet*>(mLevel->SpawnObject(cBullet::kTypeId));
    if (bullet == nullptr)
        return;
    mNewBullet.Set(bullet);
    bullet->SetLauncher(nullptr);
    bullet->mLayer = mLayer;
    uint16_t mode = kBulletKeepInactive | kBulletPassLines;
    if (mSpin != 0)
        mode |= kBulletSpin;
    // Bouncing and exploding on contact exclude each other. With mSpin 0, mBounce 1 and mKickable
    // 0 the mode is keep-inactive, pass-lines and decay; Launch later changes some bits and leaves
    // the rest.
    mode |= mBounce != 0 ? kBulletDecay : kBulletExplodeOnContact;
    if (mKickable != 0)
        mode |= kBulletKickable;
    bullet->SetMode(mode);
    if (mProto != nullptr && mProto->mImageName[0] != '\0' && bullet->mProto != nullptr) {
        // The picture is cut into rows on the bullet's own template; the
        // cached image is shared with others that may cut it differently.
        cImageCacheEntry* entry = gImageCache != nullptr ? gImageCache->GetImage(mProto->mImageName, 0) : nullptr;
        bullet->mProto->mImage = entry != nullptr ? entry->image : nullptr;
        // A frame count of 0 on the trap's template leaves the bullet's own count in place.
        if (mProto->mFrameCount != 0 && bullet->mProto->mImage != nullptr)
            bullet->mProto->mFrameCount = mProto->mFrameCount;
    }
    bullet->mLingerLimit = 0;
    // Stored in hundredths: 250 gives a maximum speed of 2.5.
    bullet->SetMaximumSpeed(static_cast<float>(mMaxSpeed) / 100.0f);
    const float still[2] = {0.0f, 0.0f};
    bullet->SetAcceleration(still);
    bullet->SetBaseSize(mCollisionSize);
    bullet->SetOwner(this);
    bullet->mVelocity[0] = bullet->mVelocity[1] = 0.0f;
    float centre[2];
    TrapCentre(centre);
    bullet->SetPosition(centre);
    if (mProto != nullptr && (mProto->mFlags & kProtoMirrorX) != 0 && bullet->mProto != nullptr &&
        (bullet->mProto->mFlags & kProtoMirrorX) == 0) {
        bullet->mPlayer.mFlags = static_cast<uint8_t>(bullet->mPlayer.mFlags | kAnimFlipX);
        bullet->mProto->mFlags = static_cast<uint16_t>(bullet->mProto->mFlags | kProtoMirrorX);
        float frameOffset[2];
        float frameSize[2];
        float boxOffset[2];
        float boxSize[2];
        bullet->mPlayer.GetFrameGeometry(frameOffset, frameSize, boxOffset, boxSize, false);
    }
    if (mKind == kIcicleKind) {
        // Its box keeps its top edge at the trap's centre and grows down.
        bullet->mAnchor[0] = 0.0f;
        // Half the box height: a box 64 high gives an anchor of 32.
        bullet->mAnchor[1] = mCollisionSize[1] / 2.0f;
    }
    // A bullet that has to grow starts at nothing and is scaled up by Update; Init overrides this
    // for the first one.
    const float scale = mGrowTime > 0 ? 0.0f : 1.0f;
    const float scales[2] = {scale, scale};
    bullet->SetScale(scales);
}

void cTrap::StartGrowing()
{
    mTrapState = kTrapGrowing;
    // Growth is mTimer divided by mGrowTime, so the timer has to restart here or the bullet would
    // jump to a part-grown size.
    mTimer = 0;
    PlaySound(mChargeSound, 1.0f);
}

bool cTrap::IsTriggered()
{
    // The time is tested before the hero, so a trap with both triggers fires on whichever comes
    // first. mTimer counts from arming: a value of 500 fires at 510, on the 51st tick.
    if (mTimedTrigger > 0 && mTimer > static_cast<uint32_t>(mTimedTrigger))
        return true;
    if (mTriggerRange[0] == 0 && mTriggerRange[1] == 0)
        return false;
    if (mLevel == nullptr || mLevel->mContext == nullptr || mLevel->mContext->mHero == nullptr)
        return false;
    cInstance* hero = mLevel->mContext->mHero->HeroObject();
    if (hero == nullptr)
        return false;
    float position[2];
    float offset[2];
    float size[2];
    hero->GetPosition(position);
    hero->GetBox(offset, size);
    float centre[2];
    TrapCentre(centre);
    // Rounded to nearest, ties to even (the default rounding mode).
    const long dx = std::lrint(position[0] + offset[0] - centre[0]);
    const long dy = std::lrint(position[1] + offset[1] - centre[1]);
    // Both comparisons are strict and both axes must pass. A range of 96 accepts a distance of 95
    // but not 96, and 95.5 has already been rounded to 96. If just one range is 0, that axis
    // cannot pass and the hero does not trigger the trap.
    return std::labs(dx) < mTriggerRange[0] && std::labs(dy) < mTriggerRange[1];
}

cBullet* cTrap::Held()
{
    // An empty reference is not a vanished bullet: it returns null without finishing anything, so
    // a trap that is reloading or spent is not moved on again.
    if (mHeldBullet.Empty())
        return nullptr;
    cBullet* bullet = mHeldBullet.Get(mLevel);
    if (bullet == nullptr)
        Finished();  // gone without a word: as if it had exploded
    return bullet;
}

void cTrap::Finished()
{
    // Cleared first, so that the next Held() finds an empty reference and does not finish the same
    // bullet twice.
    mHeldBullet.Clear();
    if (mReloadDelay > 0)
        Rearm();
    else
        mTrapState = kTrapSpent;
}

void cTrap::MakeNext()
{
    // The new bullet waits in mNewBullet until Integrate runs, so until then Held() gives null and
    // the states below must cope with that.
    CreateBullet();
    if (mGrowTime > 0) {
        StartGrowing();
    } else {
        mTrapState = kTrapArmed;
        mTimer = 0;
    }
}

void cTrap::Update()
{
    mTimer += kTickMs;
    // Asked before the switch because it may change the state: if an armed trap's bullet has
    // vanished, Finished has already moved it to reload, pause or spent, and this tick runs that
    // case.
    cBullet* held = Held();
    switch (mTrapState) {
    case kTrapBurstPause:
        if (mTimer > mBurstPause)
            MakeNext();
        break;
    case kTrapReload:
        // A delay of -1 becomes 4294967295 when cast, which the timer cannot exceed, so no further
        // bullet is made. A delay of 0 makes the next one on the first tick, when the timer is 10.
        if (mTimer > static_cast<uint32_t>(mReloadDelay))
            MakeNext();
        break;
    case kTrapGrowing:
        if (mTimer > static_cast<uint32_t>(mGrowTime)) {
            if (held != nullptr) {
                // The last step may fall short of full size: with a grow time of 505 the final
                // ratio is 500 / 505, so the scale is set to exactly 1 here.
                const float full[2] = {1.0f, 1.0f};
                held->SetScale(full);
            }
            mTrapState = kTrapArmed;
            mTimer = 0;
        } else if (held != nullptr) {
            // With a grow time of 500 the bullet has half its size at 250 ms.
            const float s = static_cast<float>(mTimer) / static_cast<float>(mGrowTime);
            const float scale[2] = {s, s};
            held->SetScale(scale);
        }
        break;
    case kTrapArmed:
        if (IsTriggered()) {
            if (mShakeTime > 0) {
                mTrapState = kTrapShaking;
                mTimer = 0;
                PlaySound(mShakeSound, 1.0f);
            } else {
                Launch();
            }
        }
        break;
    case kTrapShaking:
        // This comparison includes equality, unlike the other delays: a shake time of 2000
        // launches on the 200th tick after the trigger.
        if (mTimer >= static_cast<uint32_t>(mShakeTime)) {
            Launch();
        } else if (held != nullptr && mLevel != nullptr) {
            float at[2];
            // Each offset starts again from the centre, so the shaking does not add up and drift
            // away.
            TrapCentre(at);
            // x first, then y, from the context's generator.
            const float dx = mLevel->RandomSigned(static_cast<float>(mShake[0]));
            const float dy = mLevel->RandomSigned(static_cast<float>(mShake[1]));
            at[0] += dx;
            at[1] += dy;
            held->SetPosition(at);
        }
        break;
    // Launched and spent traps do nothing by themselves; a launched one moves on through Finished,
    // either from OnSpawnedFinished or from Held() above.
    default:
        break;
    }
}

void cTrap::Launch()
{
    // Set before Held() is asked, since a vanished bullet makes Finished choose the next state,
    // and setting it afterwards would overwrite that choice.
    mTrapState = kTrapLaunched;
    cBullet* bullet = Held();
    if (bullet == nullptr)
        return;
    if (mSpin != 0) {
        const int32_t r = mLevel != nullptr && mLevel->mContext != nullptr ? mLevel->mContext->mRandom.Next() : 0;
        // A draw of 0 gives 90, and 16384 gives 135.
        bullet->mSpin = 90.0f + static_cast<float>(r) * 90.0f / 32768.0f;
        bullet->mSpinRate = 20.0f;
    }
    // The first draw goes to y and the second to x. Swapping them would change the launch that a
    // given seed produces.
    const int32_t a = gRandomSeed.NextSigned();
    const int32_t b = gRandomSeed.NextSigned();
    // Worked in whole hundredths and divided at the end: a launch value of 300, a spread of 100
    // and a draw of 16384 give 300 + 50, so 3.5. The integer division cuts small shares to 0.
    bullet->mVelocity[0] =
        static_cast<float>(mLaunchVelocity[0] + b * mVelocitySpread[0] / 32768) / 100.0f;
    bullet->mVelocity[1] =
        static_cast<float>(mLaunchVelocity[1] + a * mVelocitySpread[1] / 32768) / 100.0f;
    float centre[2];
    TrapCentre(centre);
    // Shaking may have left the bullet off centre, so it is put back before it flies.
    bullet->SetPosition(centre);
    const float acceleration[2] = {static_cast<float>(mAcceleration[0]) / 100.0f,
                                   static_cast<float>(mAcceleration[1]) / 100.0f};
    bullet->SetAcceleration(acceleration);
    bullet->SetLifetime(mProjectileLifetime);
    bullet->mLingerLimit = kLaunchedLinger;
    uint16_t mode = bullet->mMode;
    // Only a kept projectile without a reload delay retains the keep-inactive bit. With a delay of
    // 500, or when the projectile is not kept, the bit is removed.
    if (!(mReloadDelay <= 0 && mKeepProjectile != 0))
        mode = static_cast<uint16_t>(mode & ~kBulletKeepInactive);
    mode |= kBulletClearTest;
    if (mKeepProjectile == 0)
        mode |= kBulletTimed;
    bullet->SetMode(mode);
    bullet->StartLoopSound(mFallSound);
    CopyName(bullet->mHitSound, mLandSound, cBullet::kSoundNameSize);
    if (mKind < kKindCount) {
        const TrapKind& kind = kKinds[mKind];
        if (kind.trail) {
            // If the bullet gives no emitter it flies without a trail; the effects below are set
            // either way.
            if (cParticleEmitter* emitter = bullet->AddEmitter()) {
                cEmitterShape positions;
                positions.SetRing(centre[0], centre[1], 0.0f, kTrailRadius, 1.0f, 1.0f);
                cEmitterShape velocities;
                velocities.SetRing(0.0f, 0.0f, 0.0f, kTrailSpeed, 1.0f, 1.0f);
                emitter->mPosition[0] = centre[0];
                emitter->mPosition[1] = centre[1];
                emitter->Start(-1, positions, velocities, kind.rate, FindParticleType(kind.trailName), kind.lifeMin,
                               kind.lifeRange, kTrailDelay);
                emitter->mOwner = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
            }
        }
        bullet->mExplosionEffect = kind.explosionEffect;
        bullet->mBounceEffect = kind.bounceEffect;
    }
    // A projectile that is not kept is forgotten here, so the next can be prepared while it flies,
    // and its end no longer matches in OnSpawnedFinished. A kept one leaves the trap in the
    // launched state.
    if (mKeepProjectile == 0) {
        mHeldBullet.Clear();
        Rearm();
    }
    PlaySound(mStartSound, 1.0f);
}

void cTrap::Rearm()
{
    mTimer = 0;
    // With 2 shots per burst the counter goes 2, 1, 0 over two reloads, and the third launch finds
    // 0, takes the pause and refills it: three launches per burst.
    if (mShotsPerBurst == 0) {
        mTrapState = kTrapReload;
    } else if (mShotsLeft > 0) {
        --mShotsLeft;
        mTrapState = kTrapReload;
    } else {
        mTrapState = kTrapBurstPause;
        mShotsLeft = mShotsPerBurst;
    }
}

void cTrap::Integrate()
{
    // Copying an empty reference would wipe the held bullet whenever no new one was made.
    if (!mNewBullet.Empty()) {
        mHeldBullet = mNewBullet;
        mNewBullet.Clear();
    }
}

void cTrap::OnSpawnedFinished(cInstance* object)
{
    // Either reference may match, as a bullet can end before Integrate has handed it over. Other
    // objects, such as a launched projectile that was let go, are ignored.
    if (mNewBullet.Refers(object))
        mNewBullet.Clear();
    if (mHeldBullet.Refers(object))
        Finished();
}

void cTrap::GetWorldAABB(float min[2], float max[2]) const
{
    for (int axis = 0; axis < 2; ++axis) {
        // mBounds holds the lower x and y, then the upper ones. A start of 100, bounds of -16 and
        // 16 and a range of 200 give -116 to 316.
        min[axis] = mStartPosition[axis] + mBounds[axis] - static_cast<float>(mTriggerRange[axis]);
        max[axis] = mStartPosition[axis] + mBounds[axis + 2] + static_cast<float>(mTriggerRange[axis]);
    }
}

void cTrap::Deactivate()
{
    // A held bullet that vanished finishes first, which may leave these
    // states.
    cBullet* held = Held();
    if (mTrapState == kTrapGrowing) {
        // Growth is not resumed later. The bullet may be in either reference, so both are brought
        // to full size.
        const float full[2] = {1.0f, 1.0f};
        if (held != nullptr)
            held->SetScale(full);
        if (cBullet* made = mNewBullet.Get(mLevel))
            made->SetScale(full);
        mTrapState = kTrapArmed;
        mTimer = 0;
    } else if (mTrapState == kTrapShaking && held != nullptr) {
        // The trap switches the bullet off itself and finishes it at once, so it reloads or is
        // spent instead of resuming the shake.
        held->mState = static_cast<uint16_t>(held->mState & ~kStateEnabled);
        Finished();
    }
}
