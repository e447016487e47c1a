#pragma once
// A breakable crate placed in a level file (type 1116). The first touch by
// the hero, or by an object whose class word is exactly that of a bullet
// (0x80) or a rolling item (0x10), breaks it: the hero is bounced upward
// (the box breaks even when the hero refuses the bounce), 5 to 9 coins fan
// out of it from straight right over straight up, "BOX" plays and the box
// is gone for good.
#include <cstdint>

#include "world/objects/Unit.h"

class cBox : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1116;
    // The hero's bounce: an immediate velocity change, then a push spread
    // over the time.
    static constexpr float kImpulse[2] = {0.0f, -1.0f};
    static constexpr float kPush[2] = {0.0f, -1.7f};
    static constexpr uint32_t kPushMilliseconds = 200;

    cBox();

    // 145 the kind (a byte, kept, unused); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, start position, and the drawn box as the collision box.
    void Init() override;
    void OnTouch(cInstance* other) override;

    // Whether a toucher breaks a box: the hero, or class word exactly 0x80
    // or 0x10.
    static bool Breaks(const cInstance* other);
    // The coins of a broken box: 5 + (roll * 5) / 32768 for a roll 0..32767.
    static uint8_t CoinCount(int32_t roll);

    uint8_t mKind = 0;
};
