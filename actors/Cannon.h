#pragma once
// A fixed gun (type 1115) that the hero climbs into, aims and fires. Its
// barrel turns over the upper half circle under a damped spring toward a
// target angle (or by a turn speed the hero's keys set), bounces back from
// both stops at half speed, and fires bouncing stones (bullets, type 1114)
// at most every 200 ms, kicking back in its drawing through the reload.
// The hero's ride reads and writes the barrel fields and calls FireStone.
#include <cstdint>

#include "world/objects/Unit.h"

namespace Zest {
class Image;
}

constexpr const char* kCannonGunImage = "DATA\\OBJECTS\\OTHER\\gun.tga";
constexpr const char* kCannonStoneImage = "DATA\\OBJECTS\\OTHER\\stone1.tga";

class cCannon : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1115;
    static constexpr int32_t kReloadTime = 200;  // ms

    cCannon();

    // Bounds, start position, the gun image, the barrel at rest pointing
    // right, nothing to reload, class word 8.
    void Init() override;
    // Reload, damping, spring, turn and the stops.
    void Update() override;
    // The barrel about its recoiling pivot, then the cannon's own picture.
    void Draw() override;

    // A stone out of the muzzle, unless still reloading.
    void FireStone();

    Zest::Image* mGunImage = nullptr;  // owned by the image cache; null when it did not load
    float mBarrelAngle = 0;  // radians: 0 right, pi/2 up, pi left
    int32_t mReload = 0;     // ms until the next shot
    float mTurnSpeed = 0;    // radians per tick
    float mTargetAngle = 0;  // radians
    uint8_t mKeySteering = 0;  // 1: the keys set the turn speed; 0: the spring pulls to the target

private:
    // The point the barrel turns about, kicked back against the firing
    // direction through the reload.
    void GetPivot(float out[2]) const;
};
