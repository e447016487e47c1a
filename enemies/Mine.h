#pragma once
// A floating mine (type 1124): it swings on its own path, a Lissajous
// figure of two independent axes around the point it was placed at, and
// blows up at the first touch of the cat, a fish warrior or a bomb bird.
// The blast hurts every one of those within 150 units and pushes it away,
// the harder the closer it is; the mine is then switched off and removed.
//
// Every mine of a level shares one animation preset, "o_mine".
#include <cstdint>

#include "world/objects/ActionUnit.h"
#include "world/objects/Preset.h"

// The one animation of the mines, read once per level from section "idle"
// of "DATA\OBJECTS\MINE\mine.ini".
class cMinePreset : public cPreset {
public:
    void Load(const char* name, const char* iniPath) override;

    cAnimation mIdle;
};

constexpr const char* kMinePresetName = "o_mine";
constexpr const char* kMineIniPath = "DATA\\OBJECTS\\MINE\\mine.ini";

class cMine : public cActionUnit {
public:
    static constexpr uint16_t kTypeId = 1124;
    // The blast reaches this far (squared: 22500).
    static constexpr float kBlastRadius = 150.0f;
    // The longest push of the blast. Its length 5 * (22500 - d^2) / d^2
    // grows without bound towards the centre (over 100000 at distance 1)
    // and would throw things through the level; the cap only cuts pushes
    // nearer than about 27 units.
    static constexpr float kMaxPush = 150.0f;

    cMine();

    // 53 the phase (unsigned 32 bits); 54, 55 the amplitudes and 158, 159
    // the half periods (signed 16 bits); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, the swing centre, plain white colours, the mine class word
    // and the shared animation, started looped.
    void Init() override;
    // The animation, then the step onto the next point of the path.
    void Update() override;
    // position += velocity: the mine stands on its path after every tick
    // and its velocity is the step it just made.
    void Integrate() override;
    // The cat, a fish warrior or a bomb bird sets it off; nothing else.
    void OnTouch(cInstance* other) override;
    // The box over the whole path: the mine is active while any point of
    // it is in view.
    void GetWorldAABB(float min[2], float max[2]) const override;
    // Back to the phase's point of the path, standing still.
    void Reset() override;

    // The point of the path at the swing clock; the angle is worked out in
    // double precision and kept as a float before its cosine or sine.
    void GetSwingPosition(float out[2]) const;
    // Hurts and pushes every enabled, active cat, fish warrior and bomb
    // bird within the blast radius.
    void DamageAround();

    // Whether a template type sets a mine off and is hurt by its blast.
    static bool IsBlastTarget(uint16_t type);

    int16_t mAmplitude[2] = {0, 0};
    int16_t mHalfPeriod[2] = {0, 0};  // ms of half a swing; 0: that axis stands
    uint32_t mPhase = 0;              // the swing clock at a reset
    uint32_t mSwingClock = 0;         // ms, 10 a tick
    cMinePreset* mPreset = nullptr;   // owned by the context's preset list
};
