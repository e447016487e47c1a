#pragma once
// The stones among the rolling items. Every stone, once pushed, hurts the
// hero it runs into and breaks on him whether he took the hit or not, and
// hurts the enemy units (class word exactly 4) it moves towards while
// rolling on. The placed stone (type 1111) may push itself after a delay
// given in the level file.
#include <cstdint>

#include "actors/RollingItem.h"

class cBaseStone : public cRollingItem {
public:
    // Takes a variant of "STONE_MOVE" as its rolling sound.
    cBaseStone();

    void OnTouch(cInstance* other) override;
    // Rock explosion and "STONE_DESTROY".
    void Destroy() override;
};

class cRollingStone : public cBaseStone {
public:
    static constexpr uint16_t kTypeId = 1111;

    // 53 the delay (unsigned 32 bits, ms), 112 and 113 the self-push
    // (signed 16 bits, hundredths of a unit per tick), 114 its duration
    // (unsigned 32 bits, ms), 145 the kind; then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The item's update; then, once the stone has been active for longer
    // than its delay and nothing has pushed it yet, its own push.
    void Update() override;

    int16_t mSelfPush[2] = {0, 0};
    uint32_t mDelay = 0;          // ms
    uint32_t mStoneClock = 0;     // ms of active updates; Reset leaves it
    uint32_t mSelfPushDuration = 0;  // ms
};
