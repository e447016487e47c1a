#pragma once
// A launcher of projectiles placed in the level (type 1113): it makes a
// bullet at its centre, may let it grow to full size, waits for the hero
// to come within its trigger area or for a set time, shakes the bullet and
// launches it; then it makes the next one after a reload, in bursts with a
// pause between them, after the launched one has finished, or never. The
// trap itself collides with nothing; the bullet it holds shows its image.
//
// The bullets belong to the level, which deletes them when they switch
// themselves off, sometimes without telling the trap (a held bullet kicked
// away that leaves the view, a kept bullet that leaves the active area).
// The trap therefore refers to them weakly and takes a bullet that has
// vanished as finished.
#include <cstdint>

#include "actors/ObjectRef.h"
#include "world/objects/Unit.h"

class cBullet;

// The trap's reference to one of its bullets. A bullet made in this tick
// is still on the level's spawn list, where the weak reference cannot see
// it, so until it joins the level it is found there.
class cTrapBulletRef {
public:
    void Set(cBullet* bullet);
    void Clear() { Set(nullptr); }
    bool Empty() const { return mAddress == nullptr; }
    // Whether the object is the bullet referred to (only compared).
    bool Refers(const cInstance* object) const;
    // The bullet while the level still holds it and it is switched on;
    // null otherwise, and the reference is then empty.
    cBullet* Get(cLevel* level);

private:
    cObjectRef mRef;
    const cInstance* mAddress = nullptr;
    int32_t mId = 0;
};

enum : int32_t {
    kTrapBurstPause = 0,
    kTrapReload = 1,
    kTrapGrowing = 2,
    kTrapArmed = 3,
    kTrapShaking = 4,
    kTrapLaunched = 5,
    kTrapSpent = 6,
};

class cTrap : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1113;
    static constexpr uint8_t kKindCount = 8;
    static constexpr int32_t kSoundNameSize = 32;

    cTrap();

    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds and start position, the kind's sounds, the first bullet, armed
    // at once at full size.
    void Init() override;
    // A bullet that exploded: the trap re-arms or is spent when it was the
    // held one.
    void OnSpawnedFinished(cInstance* object) override;
    // The state machine, once per 10 ms tick.
    void Update() override;
    // The bullet made in this tick becomes the held one.
    void Integrate() override;
    // The start position's box widened by the trigger ranges.
    void GetWorldAABB(float min[2], float max[2]) const override;
    // Growth ends at full size; a shaking bullet is dropped.
    void Deactivate() override;

    // The five sound names of the kind's section of the trap's ini file;
    // missing keys give empty names, long values are cut to 31 characters.
    void LoadSounds(const char* section);
    void CreateBullet();
    bool IsTriggered();
    void StartGrowing();
    void Launch();
    void Rearm();

    // The trap's centre: position + collision offset + half the box.
    void TrapCentre(float out[2]) const;

    char mShakeSound[kSoundNameSize] = {};
    char mChargeSound[kSoundNameSize] = {};
    char mFallSound[kSoundNameSize] = {};
    char mLandSound[kSoundNameSize] = {};
    char mStartSound[kSoundNameSize] = {};
    uint8_t mKind = 0;
    int32_t mTrapState = kTrapArmed;
    uint32_t mTimer = 0;                 // ms in the current state
    int16_t mTriggerRange[2] = {0, 0};   // half width and height of the trigger area
    int16_t mShake[2] = {0, 0};          // largest offsets of the shaking bullet
    uint8_t mSpin = 0;
    uint8_t mBounce = 0;
    uint8_t mKeepProjectile = 0;
    uint8_t mKickable = 0;
    int32_t mReloadDelay = -1;           // ms; compared unsigned: -1 never
    int32_t mGrowTime = -1;              // ms; 0 or less: no growing
    int32_t mShakeTime = 2000;           // ms; 0 or less: no shaking
    int32_t mTimedTrigger = -1;          // ms; above 0: fires without the hero
    int16_t mLaunchVelocity[2] = {0, 0}; // x 100
    int16_t mVelocitySpread[2] = {0, 0}; // x 100
    int16_t mAcceleration[2] = {0, 0};   // x 100
    int16_t mMaxSpeed = 0;               // x 100; 0 none
    int32_t mProjectileLifetime = -1;    // ms
    uint16_t mShotsPerBurst = 0;         // 0: no bursts; n: bursts of n + 1
    uint16_t mShotsLeft = 0;
    uint32_t mBurstPause = 0;            // ms
    cTrapBulletRef mNewBullet;           // made in this tick
    cTrapBulletRef mHeldBullet;          // the one the trap controls

private:
    // The held bullet, or null; one that vanished unnoticed finishes it.
    cBullet* Held();
    void Finished();
    void MakeNext();
};
