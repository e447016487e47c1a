#pragma once
// A crusher (type 1110): a solid block that waits, moves out along its
// travel vector on an easing curve, holds at the far end and moves back,
// for ever. It hurts nothing itself; it is a moving solid box (class word
// 0x200) for kinematic objects, and the hero turns a press closing in on
// it into damage from its own contact handling.
//
// The cycle restarts from the initial state and the start delay whenever
// the press's travel box comes into view; it plays "PRESS_START" when it
// starts out, "PRESS_STOP" when it arrives and loops "PRESS_BACK" on the
// way back.
#include <cstdint>

#include "world/SoundTable.h"
#include "world/objects/Unit.h"

class cPressUnit : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1110;

    enum : int32_t { kWait = 0, kOut = 1, kHold = 2, kBack = 3 };

    // Defaults, the press class word, and the back loop's sound chosen
    // from the sound table (a variant of "PRESS_BACK", or none).
    cPressUnit();
    ~cPressUnit() override;

    // 104, 105 the travel (signed 16 bits); 106 down, 107 up, 108 hold,
    // 109 wait, 110 the start delay (unsigned 16 bits, ms); 111 the initial
    // state (a byte); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The collision box from the drawn box, bounds; the position becomes
    // the rest position.
    void Init() override;
    // One 10 ms step of the cycle.
    void Update() override;
    // position += velocity: the eased target of MoveTo is reached in the
    // tick it was asked for.
    void Integrate() override;
    // The box spanning the rest position and the far end, widened by the
    // bounds: the press stays active while any of its travel is in view.
    void GetWorldAABB(float min[2], float max[2]) const override;
    void Deactivate() override;  // the back loop stops
    // Back to rest, in the initial state, still and silent; the start delay
    // runs before the first wait or hold.
    void Reset() override;

    // Aims the press at the point of the travel for the fraction:
    // k = 1 - cos(f * pi / 2) in double precision, stored as a float.
    void MoveTo(float fraction);

    uint16_t mDownTime = 1000;  // ms of the move out
    uint16_t mUpTime = 1000;    // ms of the move back
    uint16_t mHoldTime = 0;     // ms at the far end
    uint16_t mWaitTime = 0;     // ms at rest
    int16_t mTravel[2] = {0, 0};  // far end from the rest position
    uint16_t mStartDelay = 0;   // extra ms of the first wait or hold after a reset
    uint8_t mInitialState = kWait;
    int32_t mPressState = kWait;
    int32_t mTimer = 0;  // ms in the state; negative during a start delay
    cSoundLoop mBackSound;

private:
    // A new state: timer 0 and standing still for this tick.
    void Enter(int32_t state);
    void StopBackSound();
};
