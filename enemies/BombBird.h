#pragma once
// A bomb bird (type 1122): it crosses the view from one edge to the other
// on a sine wave around the height it was placed at, once each time its
// placement comes into view and again after a delay while it stays in
// view. A kind whose preset gives it a bomb carries the bomb under its body
// and drops it on the cat passing below. Any hit, and a freeze or sleep it
// has no picture for, kills it: it falls out of the picture and is removed.
//
// Four kinds share the code: a bomb bird, a bird, a fish and a shark.
#include <cstdint>

#include "enemies/EnemyUnit.h"
#include "world/Animation.h"
#include "world/SoundTable.h"

namespace Zest {
class Image;
}

class cBirdPreset : public cEnemyPreset {
public:
    static constexpr int32_t kSoundNameSize = 32;
    enum : uint8_t { kFlyEmpty = 0, kFlyBomb = 1, kSleep = 2, kAnimationCount = 3 };

    void Load(const char* name, const char* iniPath) override;

    cAnimation mAnimations[kAnimationCount];
    float mStartVelocity = 0;
    float mStartAccel = 0;
    float mIdleDamp = 0;
    Zest::Image* mBomb = nullptr;  // owned by the image cache; null: no bomb
    char mStunSound[kSoundNameSize] = {};
    char mAttackSound[kSoundNameSize] = {};
    char mFlySound[kSoundNameSize] = {};
};

cBirdPreset* FindOrLoadBirdPreset(cPresetList& list, const char* name, const char* iniPath);

class cBombBird : public cEnemyUnit {
public:
    static constexpr uint16_t kTypeId = 1122;
    static constexpr int16_t kKindProperty = 139;
    static constexpr int16_t kRepeatDelayProperty = 140;
    static constexpr int16_t kHalfPeriodProperty = 141;
    static constexpr uint8_t kKindCount = 4;
    enum : int32_t { kStateBomb = 0, kStateEmpty = 1, kStateDead = 2 };

    cBombBird() = default;
    ~cBombBird() override;

    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The kind's preset and animations; a kind beyond the table switches
    // the bird off (and says so) instead of leaving it without a preset.
    void Init() override;
    void Draw() override;
    void Update() override;
    // While flying, the box where the bird is; waiting, the box at its
    // start position.
    void GetWorldAABB(float min[2], float max[2]) const override;
    // Flying birds stay active; a waiting one only while its placement is in view.
    bool IsInActiveArea() override;
    void Deactivate() override;
    // Any hit kills a living bird once.
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;
    void Reset() override;
    bool IsWaterAttackable() const override;  // all but the shark
    void OnFreeze() override;
    void OnSleep() override;
    void LoadPreset(const char* name, const char* iniPath) override;

    // Just outside the view edge it flies away from, on its wave.
    void StartFlight();
    // The hero's box overlaps the bird's horizontally and lies wholly below it.
    bool IsHeroBelow() const;
    void DropBomb();
    bool HasLeftView() const;
    void Die();

    uint8_t mKind = 0;
    int32_t mBirdState = kStateBomb;
    uint8_t mFlying = 0;
    uint8_t mCarriesBomb = 0;
    float mDirection = -1.0f;
    uint16_t mHalfPeriod = 0;   // ms; 0: straight flight
    uint16_t mRepeatDelay = 0;  // ms; 0: one flight each time the placement comes into view
    uint32_t mPhase = 0;        // ms into the wave
    uint32_t mTimer = 0;        // ms since the flight started or ended
    cSoundLoop mFlySound;
    cBirdPreset* mBirdPreset = nullptr;  // the base's preset, typed

private:
    float WaveY(uint32_t phase) const;
    bool HasImage(uint8_t animation) const;
    void ReleaseFlySound();
    void SwitchOff();
};
