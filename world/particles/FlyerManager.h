#pragma once
// Homing flyers: small sprites that fly from where they appear to a point on
// the screen (a collected bonus to its counter, a bought star to its item),
// turning at a limited rate and speeding up to a top speed, and that burst
// into a few particles when they arrive. Positions are screen coordinates.
// The owner calls Update every 10 ms and Draw when it draws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/Animation.h"

namespace Zest {
class Graphics;
}

class cParticleSystem;

// How a kind of flyer moves; speeds in pixels per step.
struct cFlyerKind {
    float startSpeed;
    float acceleration;
    float topSpeed;
    float aim[2];     // where it first heads; (0, 0): at its target
    float turnLimit;  // radians per step at the start
    int32_t turnRamp; // ms over which the limit grows to a full turn; 0: no limit
};

constexpr int32_t kFlyerKindCount = 2;
// 0 darts straight to its target; 1 first heads for the screen centre and
// only slowly learns to turn.
extern const cFlyerKind gFlyerKinds[kFlyerKindCount];

class cFlyer {
public:
    // Takes the template's animation, place, target, colours, start frame,
    // clock and kind (an unknown kind moves as kind 0), starts the animation
    // looping and heads for the kind's aim. The in-use bit is the manager's.
    void Start(const cFlyer& from);
    // One 10 ms step; false when the flyer has arrived (within one step and a
    // pixel of its target). Nothing but the clock moves while it is negative.
    bool Step();
    // The current frame at the flyer's place through the level's quad
    // drawing, on g; nothing while the clock is negative. The level frame's
    // context is put back afterwards.
    void Draw(Zest::Graphics& g);

    // --- the template the owner fills in ---
    cAnimation mAnimation;  // the image belongs to the image cache
    float mPosition[2] = {0, 0};
    float mTarget[2] = {0, 0};
    uint32_t mColour = 0xFFFFFFFFu;   // all four corners
    uint32_t mSecondColour = 0;       // all four corners
    int16_t mStartFrame = 0;
    int32_t mClock = 0;  // ms; negative: a delay before it shows
    int32_t mKind = 0;   // row of gFlyerKinds

    // --- flight ---
    uint8_t mInUse = 0;  // bit 0 while in flight
    cAnimPlayer mPlayer;
    float mFrameOffset[2] = {0, 0};
    float mFrameSize[2] = {0, 0};
    float mHeading = 0;  // radians in [0, 2 pi); y grows downwards
    float mSpeed = 0;    // pixels per step

private:
    const cFlyerKind& Kind() const;
    void TakeFrameGeometry();
    // A level load purges the images the new level does not use, and a
    // flyer may outlive the level whose bonus gave it its animation: after a
    // load the image is looked up again by the name the cache held it under.
    void ResolveImage();

    std::string mImageName;  // empty: not a cache image, kept as it is
    int32_t mImageLoad = 0;  // gLevelLoadCounter when the image was last resolved
};

class cFlyerManager {
public:
    static constexpr int32_t kPoolSize = 100;

    cFlyerManager();  // ready to use (Init)
    ~cFlyerManager();
    cFlyerManager(const cFlyerManager&) = delete;
    cFlyerManager& operator=(const cFlyerManager&) = delete;

    // Everything anew: a pool of 100 free flyers, none in flight, and a
    // particle system of 50 emitters and 300 particles.
    void Init();
    // Starts a flyer from the template: the first free one, or when all 100
    // fly, the oldest, which starts over in its place without a burst.
    void Add(const cFlyer& from);
    // Steps the flyers oldest first; each that arrives bursts at its target
    // and leaves the list. Then the particles.
    void Update();
    // The flyers oldest first, then their particles.
    void Draw(Zest::Graphics& g);
    // The first pool flyer not in flight, or null.
    cFlyer* FindFree();

    int32_t mPoolSize = 0;
    std::unique_ptr<cFlyer[]> mPool;
    std::vector<cFlyer*> mFlying;  // oldest first
    std::unique_ptr<cParticleSystem> mParticles;

private:
    void Burst(const float at[2]);
};
