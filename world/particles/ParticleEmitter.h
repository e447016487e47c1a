#pragma once
// An emitter sits at a position, may move, and sends particles of one to
// five types into the pool of its owner system: all at once (a burst, when
// its duration is 0), at a rate per second for a duration, or for ever (a
// negative duration). It may show a sprite of its own, the head.
//
// Emitters live in a system's pool (the system steps the active ones) or
// inside a level object, which steps its own and names the system that
// receives their particles.
#include <cstdint>

#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleType.h"

class cParticleSystem;

constexpr int32_t kEmitterMaxTypes = 5;
// The full turn that new particles' rotation is drawn from by default.
constexpr float kEmitterFullTurn = 6.2831855f;

class cParticleEmitter {
public:
    // Sets the emitter up afresh (also one that is running) and makes it
    // active: the position is the centre of the position shape, the type the
    // only one, every other setting its default. Callers then set what else
    // they need (head type, tables, colour ranges, motion, owner) and add
    // types.
    //
    // Refused, and the emitter stopped with no types, when it could not run:
    // a type that cannot (see cParticleType::CanRun), a lifetime minimum
    // below 1 ms (the particle would be drawn at 0 / 0 of its life), or a
    // rate that is negative or not finite.
    bool Start(int32_t duration, const cEmitterShape& positionShape, const cEmitterShape& velocityShape, float rate,
               const cParticleType* type, int32_t lifetimeMin, int32_t lifetimeRange, int32_t delay);
    // Appends a type while fewer than five are held and the type can run.
    bool AddType(const cParticleType* type);

    // One 10 ms step: after the delay, moves and emits into the owner's pool.
    // Nothing while the emitter is inactive (so an owner that keeps stepping
    // a finished burst does not fire it again), without an owner, or with a
    // type list that is not one to five types that can run.
    void Update();
    // Fills a particle that is already in the owner's live list: type,
    // lifetime, colour factors, velocity, position and rotation (nothing for
    // a null type).
    void SpawnParticle(cParticle& particle, const cParticleType* type, float red, float green, float blue);

    bool IsActive() const { return (mActive & 1) != 0; }

    // --- the head sprite and the emitter's motion ---
    uint16_t mFlags = 0;  // kept for the owner; the emitter never reads it
    float mPosition[2] = {0, 0};
    float mVelocity[2] = {0, 0};     // per step
    float mRotation = 0;             // of the head sprite
    float mColour[3] = {1, 1, 1};    // base colour factors of particles and head
    int32_t mClock = 0;              // ms since the start; negative: restart at the next step
    int32_t mDuration = 0;           // 0 burst, > 0 emit until clock - delay reaches it, < 0 endless
    const cParticleType* mHeadType = nullptr;  // drawn as the emitter itself when set

    // --- emitting ---
    uint8_t mActive = 0;  // bit 0: running
    int32_t mDelay = 0;   // ms before anything happens
    float mRate = 0;      // particles per second; a burst's particle count
    cEmitterShape mPositionShape;
    cEmitterShape mVelocityShape;
    int32_t mLifetimeMin = 0;    // ms
    int32_t mLifetimeRange = 0;  // ms; a random 0 .. range - 1 is added when at least 1
    int32_t mTypeCount = 0;
    const cParticleType* mTypes[kEmitterMaxTypes] = {};
    int32_t mEmitted = 0;  // since the start
    cParticleSystem* mOwner = nullptr;
    float mAcceleration[2] = {0, 0};  // added to the velocity each step
    float mDamping = 1;               // velocity factor each step
    float mSpawnOffset[2] = {0, 0};   // added to every new particle's position
    float mColourRange[3] = {0, 0, 0};  // random addition to the colour factors
    // Optional tables of x, y pairs, owned by whoever set them. A table is
    // used only with a count of at least 1.
    const float* mPositionTable = nullptr;   // one entry added to each new position
    int32_t mPositionCount = 0;
    const float* mDirectionTable = nullptr;  // one entry, times a random speed, added to each velocity
    int32_t mDirectionCount = 0;
    float mSpeedMin = 0;
    float mSpeedRange = 0;
    float mRotationMin = 0;  // random initial rotation of particles, radians
    float mRotationRange = kEmitterFullTurn;
    float mInherit = 0;  // share of the emitter's velocity new particles get

private:
    bool CanEmit() const;
};
