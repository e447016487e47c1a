#pragma once
// Short-lived sprites (smoke, sparks, debris, bubbles, glows, fireworks) for
// the level and for several screens. A system owns two pools made once by
// Init, one of emitters and one of particles, and never allocates while it
// runs: particles take the lowest free slot of the pool and join a live list
// (oldest first) through their own links. Everything advances in steps of
// 10 ms, one per Update.
#include <cstdint>
#include <memory>

#include "world/particles/ParticleEmitter.h"
#include "world/particles/ParticleType.h"

namespace Zest {
class Graphics;
}

class cParticleSystem {
public:
    cParticleSystem() = default;
    virtual ~cParticleSystem() = default;
    // Emitters point at their system, so it stays where it was made.
    cParticleSystem(const cParticleSystem&) = delete;
    cParticleSystem& operator=(const cParticleSystem&) = delete;

    // Makes both pools anew (a negative count makes an empty pool): every
    // emitter inactive, without tables, owned by this system; every particle
    // slot free; the live list empty; the draw offset 0, 0.
    void Init(int32_t emitterCount, int32_t particleCount);
    // Kills every particle and stops every pool emitter.
    void Clear();

    // One step of every live particle, oldest first, then of every active
    // pool emitter. Particles spawned now are first stepped next time.
    virtual void Update();
    // The live particles oldest first, then the heads of the active pool
    // emitters in pool order, through the context's image operations. Ends
    // with normal draw mode and tinting off. What cannot be drawn (a type
    // without an image, or with an image of no rows or columns, or a point
    // that is not finite) is skipped.
    void Draw(Zest::Graphics& g);

    // The first inactive pool emitter; when all run, the first one, which the
    // caller's Start then takes over. Null only for an empty pool.
    cParticleEmitter* FindFreeEmitter();
    // The lowest free slot of the pool, marked alive and appended to the live
    // list; null when the pool is full. The caller gives it a type
    // (cParticleEmitter::SpawnParticle); one left without dies at the next step.
    cParticle* TakeFreeParticle();

    int32_t mParticleCount = 0;
    std::unique_ptr<cParticle[]> mParticles;
    int32_t mEmitterCount = 0;
    std::unique_ptr<cParticleEmitter[]> mEmitters;
    float mDrawOffset[2] = {0, 0};  // added to positions when drawing, except for matrix types
    cParticle* mHead = nullptr;     // live list, oldest first
    cParticle* mTail = nullptr;

private:
    void Kill(cParticle* particle);

    int32_t mLowestFree = 0;  // no slot below it is free
};
