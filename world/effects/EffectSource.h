#pragma once
// A level object that smokes: once set up, it keeps two endless emitters
// running at the centre of its collision box while the level updates it
// (that is, while it is in the active area). It draws as its template says,
// so it may show an image of its own.
#include <cstdint>

#include "world/objects/BoundInstance.h"
#include "world/particles/ParticleEmitter.h"

class cEffectSource : public cBoundInstance {
public:
    static constexpr uint16_t kTypeId = 214;

    cEffectSource() = default;

    // 145 is the off flag; then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The bounds; then, unless switched off, the two smoke emitters, their
    // particles going to the level's system.
    void Init() override;
    // One step of each running smoke emitter.
    void Update() override;

    uint8_t mOff = 1;  // non-zero: starts nothing (a source must be switched on in the level)
    uint8_t mEmitterCount = 0;
    cParticleEmitter mEmitters[3];  // the third is spare
};
