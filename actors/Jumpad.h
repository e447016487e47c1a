#pragma once
// A bounce pad (type 1102) that throws the hero through his knock-back.
// Its kind (0 .. 14) names a preset shared by the level's pads of that kind:
// two animations, a springy deformation after a throw, a bob, a steady
// breathing, the throw sound and three switches. Flat pads throw along their
// angle on touch; sphere pads throw away from their centre when touched on
// the upper half and only wobble when touched below; turning pads (rotation
// speed not 0) never throw on touch: the hero rides them and asks for the
// throw with Bounce when the player jumps. Backs (type 209) in the pad's
// folder get its angle and corner offsets every tick.
#include <cstdint>

#include "world/Animation.h"
#include "world/objects/Preset.h"
#include "world/objects/Unit.h"

class cHero;

constexpr int32_t kJumpadKindCount = 15;
constexpr int32_t kJumpadSoundSize = 128;

// One kind's preset name and .ini file; four explode kinds share a file but
// are four presets, because presets are found by name.
struct JumpadKind {
    const char* presetName;
    const char* iniPath;
};
extern const JumpadKind kJumpadKinds[kJumpadKindCount];

class cJumpadPreset : public cPreset {
public:
    // The name, then the sections "idle", "active", "offset", "options",
    // "deform" and "breath"; a missing key reads as 0 or empty.
    void Load(const char* name, const char* iniPath) override;

    cAnimation mIdle;
    cAnimation mActive;
    uint8_t mSkew = 0;           // 0: the bob moves the whole picture; else one vertical edge
    uint32_t mBobPeriod = 0;     // ms; 0 no bob
    float mBobDelta = 0;         // pixels
    uint32_t mTime = 0;          // ms a deformation lasts
    uint32_t mDeformPeriod = 0;  // ms; 0 no deformation
    float mDeformDelta = 0;      // fraction of the box
    uint32_t mBreathPeriod = 0;  // ms; 0 no breathing
    float mBreathDelta = 0;      // fraction of the box
    uint8_t mAnimate = 0;        // a throw starts the active animation
    uint8_t mSphere = 0;         // radial throw
    uint8_t mDestroy = 0;        // the pad goes after its first throw
    char mSound[kJumpadSoundSize] = {};  // at most 127 characters and the terminator
};

enum : int32_t {
    kJumpadIdle = 0,
    kJumpadActive = 1,
};

class cJumpad : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1102;
    // A turning pad is a station the hero passes into and rides; a still one
    // is something he stands on.
    static constexpr uint16_t kTurningClass = 0x0008;
    static constexpr uint16_t kStillClass = 0x0800;

    cJumpad();

    // Ids 67, 68 (impulse), 69 (throw time), 70 (kind), 102, 103 (push) and
    // 136 (rotation speed).
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, start position, the kind's preset, the idle animation looped
    // and the class word by rotation speed. A kind outside the table has no
    // preset: the pad is logged and switched off for good.
    void Init() override;
    void Draw() override;
    // Rotation, animation, end of the active state, corner offsets, backs,
    // and a destroy pad's exit.
    void Update() override;
    // A still pad throws the hero who touches it while idle.
    void OnTouch(cInstance* other) override;
    // Idle, idle animation, no deformation, breathing from 0, start
    // position; the angle stays.
    void Reset() override;

    // The throw of the hero (or a sphere pad's wobble when he is below its
    // centre). A throw the hero refuses leaves the pad untouched. The hero's
    // ride on a turning pad calls it when the player jumps.
    void Bounce(cHero* hero);
    // Idle to active, with the active animation when the preset animates.
    void SetActive();

    // True for a pad that the hero rides (rotation speed not 0).
    bool IsTurning() const { return mRotationSpeed != 0; }

    int16_t mImpulse[2] = {0, 0};  // 1/100 pixel per tick
    int16_t mPush[2] = {0, 0};     // 1/100 pixel per tick
    uint16_t mThrowTime = 300;     // ms
    int32_t mStatus = kJumpadIdle;
    cAnimPlayer mPlayer;
    uint8_t mKind = 0;
    uint32_t mDeformTimer = 0;  // ms of deformation left
    uint16_t mRotationSpeed = 0;  // 1/100 degree per tick
    // x, y of the corners top-left, top-right, bottom-right, bottom-left.
    float mCornerOffsets[8] = {};
    float mWobble[2] = {0, 0};
    uint32_t mBreathPhase = 0;  // ms
    cJumpadPreset* mPreset = nullptr;  // owned by the context's preset list
    uint8_t mOff = 0;  // a kind without a preset: never updated, drawn or touched

private:
    void StartAnimation(cAnimation* animation, bool loop);
    void UpdateOffsets();
    void PassToBacks();
};
