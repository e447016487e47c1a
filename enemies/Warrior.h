#pragma once
// The ground warrior (type 1107): it sleeps, idles, patrols a stretch of
// ground, runs at the cat, fights it in close combat and throws arrows or
// stones at it. Nine kinds share the code; everything that differs between
// them (animations, speeds, reaches, damage, sounds, what it throws and
// whether it sleeps) comes from the kind's preset.
//
// The behaviour is a machine of 17 states stepped once per tick (see
// WarriorStates.cpp); the preset, set-up, throw and drawing live in
// Warrior.cpp and WarriorDraw.cpp.
#include <cstdint>

#include "enemies/EnemyUnit.h"
#include "world/Animation.h"
#include "world/level/LevelWarrior.h"
#include "world/SoundTable.h"

class cWarriorPreset : public cEnemyPreset {
public:
    static constexpr int32_t kSoundNameSize = 32;
    // The animation table, by the index the behaviour plays.
    enum : uint8_t {
        kIdle0 = 0,
        kIdle1,
        kIdle2,
        kIdle3,
        kMove,
        kRun,
        kAttackIntro,
        kHitPrefix,
        kHitStart,
        kHitProcess,
        kHitPostfix,
        kHitDelay,
        kAttackOutro,
        kThrowIn,
        kThrowOut,
        kThrowDelay,
        kSleep,
        kSleepOut,
        kAnimationCount
    };
    // What a throw makes.
    enum : int32_t { kThrowNothing = 0, kThrowStone = 1, kThrowArrow = 2 };

    // The .ini section of each animation, by table index.
    static const char* const kAnimationSections[kAnimationCount];

    void Load(const char* name, const char* iniPath) override;
    // The animation has an image.
    bool Has(uint8_t animation) const;

    cAnimation mAnimations[kAnimationCount];

    // [param]
    float mGravity = 0;
    float mAccel = 0;
    float mMaxVelocity = 0;  // also the look-ahead of the walking probes
    float mDamp = 0;
    float mRunDist = 0;
    float mRunAccel = 0;
    float mMaxRunVelocity = 0;  // also the look-ahead while running
    float mRunDamp = 0;
    float mAttackDist = 0;
    float mAttackDelta = 0;  // vertical margin of the attack reach
    float mAttackAccel = 0;
    float mMaxAttackVelocity = 0;
    float mAttackDamp = 0;
    float mAttackRotate = 0;  // degrees per second of spin while hitting
    float mAttackImp[2] = {0, 0};
    int32_t mAttackImpTime = 0;  // ms over which the lunge fades
    float mDamagePower = 0;
    float mHitDist = 0;
    uint8_t mDamageOnContact = 0;  // always spiky
    uint8_t mDamageOnAttack = 0;   // spiky while hitting
    float mIdleDamp = 0;
    int32_t mThrowDelay = 0;  // ms, at least
    int32_t mHitDelay = 0;    // ms, to be exceeded
    float mWatchDist = 0;     // > 0 with a "sleep" animation: a sleeper
    int32_t mThrowId = kThrowNothing;
    float mThrowDist = 0;
    uint8_t mThrowRapid = 0;  // > 0: series of that many throws at the end of idles

    // [sound], each cut to 31 characters.
    char mStunSound[kSoundNameSize] = {};
    char mFireSound[kSoundNameSize] = {};
    char mAttackSound[kSoundNameSize] = {};
    char mSleepSound[kSoundNameSize] = {};
    cPeriodicSound mStepSound;
    cPeriodicSound mRunSound;
};

cWarriorPreset* FindOrLoadWarriorPreset(cPresetList& list, const char* name, const char* iniPath);

class cWarrior : public cEnemyUnit, public cLevelWarrior {
public:
    static constexpr uint16_t kTypeId = cLevelWarrior::kTypeId;
    static constexpr int16_t kIdleTimeProperty = 140;
    static constexpr int16_t kKindProperty = 145;
    static constexpr uint8_t kKindCount = 9;
    static constexpr uint8_t kHedgehogKind = 6;
    static constexpr uint16_t kMask = 114;  // static lines, moving platforms, rolling items

    enum : int32_t {
        kStateAsleep = 0,
        kStateFallingAsleep,
        kStateWaking,
        kStateIdle,
        kStateWalking,
        kStateRunning,
        kStateAttackIntro,
        kStateHitPrefix,
        kStateHitStart,
        kStateHitProcess,
        kStateHitPostfix,
        kStateHitDelay,
        kStateAttackOutro,
        kStateThrowIn,
        kStateThrowOut,
        kStateThrowDelay,
        kStateDefeated,
    };
    // Which reach results an engagement accepts.
    enum Side : uint8_t { kFrontOnly, kEitherSide };
    // Checks TryEngage leaves out.
    enum : uint8_t { kSkipRun = 1, kSkipThrow = 2, kSkipAttack = 4 };
    enum : int32_t { kTargetLeft = 0, kTargetRight = 1 };

    cWarrior() = default;
    ~cWarrior() override;

    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The kind's preset and animations; a kind beyond the table switches
    // the warrior off (and says so) instead of leaving it without a preset.
    void Init() override;
    // Turning about its box centre while it hits; else the enemy drawing.
    void Draw() override;
    void Update() override;
    // A defeated warrior goes with it; a hedgehog's attack loop stops.
    void Deactivate() override;
    // A warrior without a preset is taken out the first time the level asks.
    bool IsInActiveArea() override;
    // Any damage defeats a living warrior once.
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;
    void Reset() override;
    void OnSleep() override;
    void OnWake() override;
    void LoadPreset(const char* name, const char* iniPath) override;

    // The preset's least drop and its spread, for the level's statistics.
    void GetDropRange(int32_t* minimum, int32_t* delta) const override;

    // The kind's projectile, by the preset's "throw_id".
    void Throw();

    // The state changes (each sets the state and its animation).
    void WakeUp();
    void FallAsleep();
    void EnterSleep();
    void EnterIdle(uint8_t skipRun);
    void EnterWalk();
    void EnterRun();
    void StartPatrol();
    void EnterAttack();
    void EnterHitPrefix();
    void StartHit();
    void HitProcess();
    void EnterHitPostfix();
    void AfterHit();
    void EndAttack();
    void EnterThrow();
    void ReleaseThrow();
    void AfterThrow();

    // Hero checks; none of them holds without a hero.
    bool TryEngage(Side side, uint8_t skip, bool pathCheck);
    bool CanAttack(Side side, bool extended) const;
    bool CanThrow(Side side, bool extended) const;
    bool CanRun(Side side, bool extended, bool pathCheck) const;
    bool IsHeroWatched(float reach) const;
    bool CanEverThrow() const;
    bool CanSleep() const;
    bool IsAtHome() const;
    float ProbeDistance() const;

    // Movement.
    void WalkStep();
    void RunStep();
    void HitMove();
    void MeleeHit();
    void Die();

    // The k-th present idle animation for a roll of gRandomSeed; -1 when
    // the preset has none.
    int32_t PickIdleAnimation();
    // The spin of the hit states, degrees.
    float SpinAngle() const;

    uint8_t mKind = 0;
    int32_t mWarriorState = kStateIdle;
    cPeriodicSound mStepSound;
    cPeriodicSound mRunSound;
    cSoundLoop mAttackLoop;  // the hedgehog's
    uint32_t mIdleTime = 0;  // ms between patrol legs
    uint32_t mStateTimer = 0;
    int32_t mDirection = -1;
    uint8_t mFirstIdle = 0;
    uint8_t mPlacedMirrored = 0;
    float mEnds[2] = {0, 0};  // left and right end of the patrol
    uint8_t mRapidThrowsLeft = 0;
    int32_t mTargetEnd = kTargetRight;
    uint8_t mSkipRun = 0;
    uint32_t mHitTime = 0;   // ms in the hit states since the attack began
    uint32_t mHitStart = 0;  // state timer when the current hit began
    cWarriorPreset* mWarriorPreset = nullptr;  // the base's preset, typed

private:
    bool Has(uint8_t animation) const;
    bool AnimationEnded() const;
    cInstance* Hero() const;
    // Sets the state and plays the animation.
    void Play(int32_t state, uint8_t animation, bool loop, bool reverse = false, bool restart = false);
    // State 3 with a random idle.
    void PlayIdle(bool loop, bool restart);
    void Turn();
    void FaceHero();
    void SetDirection(int32_t direction);
    // The target end is the farther one, or the other when the way to it
    // is blocked; the direction heads for it.
    void ChooseLeg();
    void Damp();
    void StepState();
    void IdleStep();
    void ReleaseAttackLoop();
    void SwitchOff();
};
