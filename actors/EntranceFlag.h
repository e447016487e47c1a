#pragma once
// The flag beside the level exit. The exit raises it at the cat's first
// touch; from then on its cloth grows and climbs from the bottom to the top
// of the flag's collision box in one second, and the exit waits that second
// before its door crumbles.
#include <cstdint>

#include "world/Animation.h"
#include "world/objects/Unit.h"

class cEntranceFlag : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1106;

    cEntranceFlag();

    void Init() override;
    void Draw() override;
    void Update() override;

    cAnimation mCloth;
    cAnimPlayer mPlayer;
    float mHotSpot[2] = {0, 0};    // of the current frame, scaled; kept by Update
    float mFrameSize[2] = {0, 0};  // of the current frame, scaled; kept by Update
    uint32_t mCounter = 0;         // ms since the flag was raised
    int32_t mRaised = 0;           // 0 lowered, 1 raised; only the exit raises it
};
