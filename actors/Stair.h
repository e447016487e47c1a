#pragma once
// One segment of a hanging stair (type 1109). The segments of one folder,
// in the folder's order, make the stair: a rope ladder that hangs from its
// first segment and swings as a damped chain, a rope bridge spanned between
// its first and last segment that sags springily, or, with the fixed flag,
// a rigid stair whose segments stay where they were placed. The first
// segment runs the physics of the whole chain; the hero places segments
// itself while it holds the stair and flags them so that the physics leaves
// them alone for one step.
#include <cstdint>

#include "actors/hero/HeroStair.h"
#include "world/level/WayPoint.h"

class cStair : public cWayPoint, public cHeroStair {
public:
    static constexpr uint16_t kTypeId = cHeroStair::kTypeId;

    cStair();

    // 99 the sort key, 100 the fixed flag, 101 the hanging flag; then the
    // ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The path point's Init, then the slope; a bridge's middle segments
    // start on the straight line between its ends.
    void Init() override;
    // Only the first segment of a moving stair: one physics step for every
    // stair segment of its folder.
    void Update() override;
    // Segments move inside the first one's update; the velocity set there is
    // seen by others only until here.
    void Integrate() override;
    void Reset() override;
    // Fixed or alone: its own picture. Otherwise the link from the previous
    // segment's centre to its own as one quad of a continuous 10-pixel band.
    void Draw() override;

    uint16_t StairFlags() const override { return mFlags; }

    // One physics step of a segment of this folder (this is its first).
    void SwingSegment(cStair& segment);
    void SagSegment(cStair& segment);

    uint16_t mFlags = 0;  // kFixed, kHanging
    uint8_t mSkip = 0;    // placed by the hero: the next step only clears it
    float mSwingAngle = 0;  // radians from the downward vertical
    float mSpeed = 0;       // swing: angular; bridge: vertical; per tick
    float mSlope = 0;       // bridge: dy/dx from first to last; hanging: 1
};

// The folder's object at index as a stair segment, or null (another object,
// or outside the folder).
cStair* StairInFolder(cFolder* folder, int32_t index);
