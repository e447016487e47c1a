#pragma once
// A moving platform placed in a level file (type 1101). It runs back and
// forth between its start and a far end, along a straight line or a smooth
// curve through the objects of its folder, and waits at both ends. Without
// a path but with a size change it is a plate that grows or shrinks in
// place, and may fade out and in. It can wait for the cat before its first
// run, sink under the cat, ease its runs and turn its picture toward where
// it travels. It steers itself by setting its velocity to the step to the
// next target; the level's contact response carries whatever rests on it.
#include <cstdint>
#include <vector>

#include "world/objects/Unit.h"

// The points of a smooth path (relative to the elevator's start) and the
// segment of the uniform Catmull-Rom spline through them that is loaded.
class cSplinePath {
public:
    // The spline parameter of a fraction 0..1 of the run:
    // f * (count - 1), kept within 0..count.
    float ParamAt(float fraction) const;
    // Loads the four control points around segment k (indices clamped into
    // the points) unless that segment is loaded already.
    void SelectSegment(int32_t segment);
    // The point of the curve at a fraction 0..1 of the run; it passes
    // through every point, one equal share of the run per segment.
    void PointAt(float fraction, float out[2]);
    int32_t Count() const { return static_cast<int32_t>(mPoints.size() / 2); }

    std::vector<float> mPoints;  // x, y pairs
    int32_t mSegment = -1;       // -1: none loaded
    float mControl[4][2] = {};
    float mLargestParameter = 0;
    float mFraction = 0;  // within the loaded segment
};

// The run's ease curve: (2t)^e / 2 below the half, 1 - (2(1 - t))^e / 2
// above it; e = 1 is linear.
float EaseInOut(float t, float exponent);

class cElevator : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1101;

    enum : int32_t {
        kWaitingForHero = 0,
        kRunning = 1,
        kWaitingAtStart = 2,
        kWaitingAtEnd = 3,
    };

    cElevator();

    // 53 first wait, 54 55 path, 56 travel time, 57 start on touch, 58 59
    // sag depth and time, 60 easing, 61 end wait, 62 63 size change, 64
    // fade, 65 smooth path, 66 face motion; then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    void Init() override;
    void Update() override;
    void Integrate() override;  // position += velocity
    void OnTouch(cInstance* other) override;
    // The whole straight span, widened by the bounds (a smooth path is not
    // counted).
    void GetWorldAABB(float min[2], float max[2]) const override;
    bool IsMovingPlatform() const override { return true; }
    void Reset() override;

    // Clears the sound flags; a plate entering a run (not silent) plays its
    // sound. Then the state.
    void SetState(int32_t state, bool silent);
    bool HasSmoothPath() const;

    uint32_t mPhase = 0;  // ms in the current state
    int16_t mPathX = 0;
    int16_t mPathY = 0;
    int32_t mTravelTime = 1;  // ms of one run
    uint8_t mDirection = 0;   // 0 outward, 1 back
    uint8_t mFirstWaitPending = 1;
    uint32_t mFirstWait = 0;
    uint8_t mStartOnTouch = 0;
    int32_t mEndWait = 0;
    uint8_t mTouched = 0;  // the cat touched it in the last collision pass
    int16_t mSagDepth = 0;
    int32_t mSagTime = 0;  // ms as read, ticks after Init
    uint32_t mSagCounter = 0;
    int16_t mEasing = 0;  // hundredths of the ease exponent
    int16_t mSizeChange[2] = {0, 0};
    uint8_t mFade = 0;
    float mSavedCollisionBox[4] = {0, 0, 0, 0};  // offset x, y, width, height
    float mSavedInstanceBox[4] = {0, 0, 0, 0};
    uint8_t mSavedAlpha = 255;
    uint8_t mFaceMotion = 0;
    uint8_t mSmoothPath = 0;
    uint8_t mFinishSoundPlayed = 0;
    uint8_t mStartSoundPlayed = 0;
    int32_t mElevatorState = kWaitingForHero;
    cSplinePath mPath;

private:
    void BuildPath();
    int32_t FirstState() const;
    // Boxes at the share u of the size change.
    void SizeBoxes(float u);
    void SetAlpha(uint8_t alpha);
    // Solid while the box has an area and it is visible enough (or does not
    // fade); the bar is exclusive while running and inclusive on arrival.
    void UpdateClassWord(bool arrival);
    void FarEnd(float out[2]);
};
