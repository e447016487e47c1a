#pragma once
// A character placed in a level that gives the player one hint (type 207).
// While the hero is near it talks: it asks the hosting screen for its hint
// on every update, plays its talk sound now and then, and plays random
// speaking and pointing animations; when the hero walks away it finishes
// the animation under way and goes back to idling.
#include <cstdint>

#include "world/objects/ActionUnit.h"
#include "world/objects/Preset.h"
#include "world/objects/PropertyStream.h"
#include "world/SoundTable.h"

// The animations and the talk sound every tutorial character of a level
// shares, read once per level from "DATA\OBJECTS\TUTORIAL\tutorial.ini".
class cTutorialPreset : public cPreset {
public:
    static constexpr int32_t kAnimationCount = 10;

    // The name, the ten animations in table order, then the talk sound from
    // the section "snd_talk".
    void Load(const char* name, const char* iniPath) override;

    cAnimation mAnimations[kAnimationCount];
    cPeriodicSound mTalkSound;
};

// The table: 0 "idle", 1 .. 6 "speak0" .. "speak5", 7 .. 9 the pointing.
constexpr const char* kTutorialSections[cTutorialPreset::kAnimationCount] = {
    "idle", "speak0", "speak1", "speak2", "speak3", "speak4", "speak5", "direct_left", "direct_right", "direct_up"};
constexpr const char* kTutorialIniPath = "DATA\\OBJECTS\\TUTORIAL\\tutorial.ini";
constexpr const char* kTutorialPresetName = "o_tutorial";
constexpr const char* kTutorialTalkSection = "snd_talk";

class cTutorial : public cActionUnit {
public:
    static constexpr uint16_t kTypeId = 207;
    static constexpr int16_t kHintProperty = 97;
    // How far the hero's box may be from the character's drawn box and still
    // count as near: wider while a hint is on screen, so that the character
    // keeps talking until the hero is clearly away.
    static constexpr float kNearMargin = 150.0f;
    static constexpr float kNearMarginWithHint = 170.0f;

    cTutorial() = default;

    // 97 the hint's name (a string); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The base Init, the shared preset and its table, "idle" looped, and a
    // talk sound of its own copied from the preset.
    void Init() override;
    // The animation, then talking or going back to idle.
    void Update() override;

    // Whether the hero's collision box overlaps the drawn box grown by the
    // margin on all sides (strictly, on both axes).
    bool IsNear(cInstance* hero, float margin) const;
    // The level context's preset of this kind, loaded on first use; null
    // without a context.
    cTutorialPreset* FindTutorialPreset() const;

    char mHint[kPropertyStringSize] = {};
    // Each character's own copy, name included: its last play time is its
    // own, and nothing of it is shared with the preset or other characters.
    cPeriodicSound mTalkSound;
    cTutorialPreset* mPreset = nullptr;  // owned by the context's preset list
};
