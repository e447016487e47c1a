#pragma once
// A fish warrior (type 1119): the swimming and flying enemy. It hovers or
// patrols a horizontal stretch while bobbing on a vertical wave around the
// height it was placed at, turns at the ends of its stretch and towards the
// cat, bites when the cat is in front of it, and leaps out of its band (out
// of the water, or in a dive) on its own rhythm or when the cat is above or
// below it. Any hit kills it: it drifts down out of the picture. A kind
// that explodes on the ground goes up at its first touch of a collision
// line.
//
// Five kinds share the code: a fish, a shark, a bird, a jumping fish and a
// kamikaze bird; almost everything that tells them apart is preset data.
#include <cstdint>

#include "enemies/EnemyUnit.h"
#include "world/Animation.h"
#include "world/SoundTable.h"

class cFishPreset : public cEnemyPreset {
public:
    static constexpr int32_t kSoundNameSize = 32;
    enum : uint8_t { kIdle = 0, kSwim = 1, kTurn = 2, kAttack = 3, kSleep = 4, kAnimationCount = 5 };

    void Load(const char* name, const char* iniPath) override;

    cAnimation mAnimations[kAnimationCount];
    // Sound names, cut to 31 characters.
    char mStunSound[kSoundNameSize] = {};
    char mAttackSound[kSoundNameSize] = {};
    char mJumpSound[kSoundNameSize] = {};
    char mFlySound[kSoundNameSize] = {};
    float mMoveDampX = 0;   // patrol damping of the horizontal velocity
    float mDelayDampX = 0;  // damping of both components while hovering, pausing, asleep or frozen on patrol
    float mVelocityX = 0;   // patrol acceleration
    float mMaxVelocityX = 0;
    float mVelocityY = 0;   // acceleration back into the band
    float mMaxVelocityY = 0;
    float mBoostX = 0;      // patrol acceleration while the cat is within boost reach
    float mMaxBoostX = 0;
    float mDampY = 0;       // vertical damping outside jumps
    float mAttackDist = 0;  // horizontal reach of the bite
    float mImpulseJump[2] = {0, 0};  // added when a jump starts
    float mJumpDamp[2] = {0, 0};
    float mStartJump = 0;   // vertical push per tick while the jump goes out
    float mFinishJump = 0;  // vertical pull per tick while it comes back
    uint8_t mCanJumpAttack = 0;  // jumps only at the cat
    uint8_t mCanJumpRotate = 0;  // tilts along its path while jumping
    int16_t mDeltaJumpAttack = 0;  // horizontal margin of the jump-attack test
    uint8_t mDamageOnContact = 0;  // always spiky
    uint8_t mDamageOnJump = 0;     // spiky while jumping
    uint8_t mTerrainExplode = 0;   // collides with the collision lines and explodes on them
};

cFishPreset* FindOrLoadFishPreset(cPresetList& list, const char* name, const char* iniPath);

class cFishWarrior : public cEnemyUnit {
public:
    static constexpr uint16_t kTypeId = 1119;
    static constexpr int16_t kJumpPowerProperty = 67;
    static constexpr int16_t kKindProperty = 139;
    static constexpr int16_t kDelayProperty = 140;
    static constexpr int16_t kHalfPeriodProperty = 141;
    static constexpr int16_t kBoostReachProperty = 142;
    static constexpr int16_t kJumpRangeProperty = 146;
    static constexpr uint8_t kKindCount = 5;
    enum : int32_t {
        kStateAsleep = 0,
        kStateHover = 1,
        kStateWaitStart = 2,
        kStatePause = 3,
        kStatePatrol = 4,
        kStateJumpOut = 5,
        kStateJumpBack = 6,
        kStateDead = 7,
    };

    cFishWarrior() = default;
    ~cFishWarrior() override;

    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The kind's preset, animation scale and animations; a kind beyond the
    // table switches the fish off (and says so) instead of leaving it
    // without a preset.
    void Init() override;
    // The enemy drawing, turned by the tilt.
    void Draw() override;
    void Update() override;
    // A kind that explodes on the ground goes up at a collision line.
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override;
    // A fish without a kind takes no part: switched off the first time the
    // level asks.
    bool IsInActiveArea() override;
    void Deactivate() override;
    // Any hit kills a living fish once.
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;
    void Reset() override;
    bool IsWaterAttackable() const override;  // the fish, the shark and the jumping fish
    void OnFreeze() override;
    void OnSleep() override;
    void LoadPreset(const char* name, const char* iniPath) override;

    bool IsFreeJumper() const;
    bool CanPatrol() const;
    bool CanJumpAttack() const;
    bool IsNearStartHeight() const;
    void StartJump();
    void Turn();
    void ResumeStateAnimation();
    // The turn animation is still playing its one run.
    bool IsTurning() const;
    void Die();

    uint8_t mKind = 0;
    uint16_t mDelay = 0;       // ms: pause at a stretch end and before a jump from hovering
    uint16_t mHalfPeriod = 0;  // ms; 0: no wave
    uint16_t mBoostReach = 0;  // the cat this close makes the patrol faster
    int16_t mJumpRange = 0;    // how far a jump goes from its start height; 0: never jumps
    uint16_t mJumpPower = 100; // percent of the preset's vertical jump impulse
    int32_t mFishState = kStateHover;
    uint32_t mTimer = 0;       // ms, 10 a tick
    float mEnds[2] = {0, 0};   // left and right end of the stretch
    float mDirection = 1.0f;
    uint8_t mResync = 0;       // off its wave: the next wave step finds the phase again
    uint32_t mPhase = 0;       // ms into the wave
    float mJumpStartY = 0;
    float mTilt = 0;           // degrees
    cSoundLoop mFlySound;
    cFishPreset* mFishPreset = nullptr;  // the base's preset, typed

private:
    bool HasImage(uint8_t animation) const;
    bool Jumping() const { return mFishState == kStateJumpOut || mFishState == kStateJumpBack; }
    bool AnimationLooped() const { return mPlayer.mLoops != mPlayer.mLoopsBeforeStep; }
    cInstance* Hero() const;
    void Hover();
    void Patrol();
    void BandStep();
    void StateStep();
    void UpdateTilt();
    void DampBoth(float factor);
    void ReleaseFlySound();
    void SwitchOff();
};
