#pragma once
// A creature placed in a level that sleeps until the hero first touches it
// (type 1104). That touch wakes it, plays "CHECKPOINT" and makes its place
// the hero's respawn point: a lost life brings the hero back here instead of
// to the level's start. Awake, it plays random idles for the rest of the
// level; later touches, of this or an older checkpoint, change nothing.
#include <cstdint>

#include "world/objects/ActionUnit.h"
#include "world/objects/Preset.h"

// The animations every checkpoint of a level shares, read once per level
// from "DATA\OBJECTS\CHECKPOINT\checkpoint.ini".
class cCheckpointPreset : public cPreset {
public:
    static constexpr int32_t kAnimationCount = 8;

    // The name, then the eight animations in table order.
    void Load(const char* name, const char* iniPath) override;

    cAnimation mAnimations[kAnimationCount];
};

// The table: 0 "sleep", 1 "wake_up", 2 .. 7 "idle1" .. "idle6".
constexpr const char* kCheckpointSections[cCheckpointPreset::kAnimationCount] = {
    "sleep", "wake_up", "idle1", "idle2", "idle3", "idle4", "idle5", "idle6"};
constexpr const char* kCheckpointIniPath = "DATA\\OBJECTS\\CHECKPOINT\\checkpoint.ini";
constexpr const char* kCheckpointPresetName = "o_checkpoint";

enum : uint8_t {
    kCheckpointSleep = 0,
    kCheckpointWakeUp = 1,
    kCheckpointFirstIdle = 2,
    kCheckpointIdleCount = 6,
};

class cCheckpoint : public cActionUnit {
public:
    static constexpr uint16_t kTypeId = 1104;

    cCheckpoint();  // class word: a station, which the hero touches

    // The base Init, the shared preset and its table, "sleep" looped.
    void Init() override;
    // The animation; when a pass of it ended, the next one (an idle when
    // awake, "sleep" once more unlooped when not).
    void Update() override;
    // The hero's first touch wakes it and moves the respawn point here.
    void OnTouch(cInstance* other) override;

    // The level context's preset of this kind, loaded on first use; null
    // without a context.
    cCheckpointPreset* FindCheckpointPreset() const;

    uint8_t mAwake = 0;
    cCheckpointPreset* mPreset = nullptr;  // owned by the context's preset list
};
