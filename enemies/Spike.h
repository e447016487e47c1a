#pragma once
// A still, rectangular zone that hurts what touches it, such as a row of
// spikes or a bed of embers (type 206). The hero loses one point of health
// per accepted touch and is thrown away from the zone's middle; enemy units
// (class word 0x4) are hurt without a push; nothing else is hurt at all.
//
// The zone is its collision box. Its kind says how it looks and pushes:
//   0  a plain zone;
//   1  sparks and embers rise from its whole area, and it pushes nothing
//      (a hero in lava or ice boots ignores it; the hero decides that, by
//      asking the kind through cHeroHazard);
//   2  sparks, smoke and embers spout from around its centre;
//   any other kind behaves as kind 0.
// The emitters step in the zone's update, which the level runs only while
// the zone is in the active area: out of view they pause, and the particles
// they already sent on live out their lives in the level's system.
#include <cstdint>

#include "actors/hero/HeroHazard.h"
#include "world/objects/BoundInstance.h"
#include "world/particles/ParticleEmitter.h"

class cSpike : public cBoundInstance, public cHeroHazard {
public:
    static constexpr uint16_t kTypeId = cHeroHazard::kSpikeZoneType;
    static constexpr int32_t kEmitterCount = 3;
    // Every emitter's rate (particles per second) and the random addition to
    // its particles' life (0 .. 99 ms).
    static constexpr float kEmitterRate = 20.0f;
    static constexpr int32_t kLifeRange = 100;
    // Kind 2's emitters send from a disc of this radius about the centre.
    static constexpr float kSpoutRadius = 24.0f;
    // The push a touching hero gets on each axis.
    static constexpr float kPush = 10.0f;

    cSpike() = default;

    // 145 is the kind (a byte); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The bounds, the hazard class word and the emitters of the kind.
    void Init() override;
    // One 10 ms step of each emitter the kind uses.
    void Update() override;
    // Hurts the hero (with its push) or an enemy unit.
    void OnTouch(cInstance* other) override;

    uint8_t HazardKind() const override { return mKind; }

    // How many of the emitters a kind uses: 2 for kind 1, 3 for kind 2,
    // none for the others.
    static int32_t EmittersOfKind(uint8_t kind);

    cParticleEmitter mEmitters[kEmitterCount];  // idle until Init
    uint8_t mKind = 0;
};
