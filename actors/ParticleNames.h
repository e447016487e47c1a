#pragma once
// The particle looks that the hero and the level's props ask for by name,
// each mapped here, and only here, to its entry of the world's built-in
// table (world/particles/ParticleTypes.h).
#include <cstdint>

class cParticleType;

enum class ParticleName : uint8_t {
    WalkDust,   // footsteps while walking
    RunDust,    // footsteps while running
    Dust,       // a landing, or something crumbling
    SurfaceBubbleBig,
    SurfaceBubbleSmall,
    BubbleBig,
    BubbleSmall,
    SourceBubbleBig,    // a bubble vent's stream
    SourceBubbleSmall,
    SurfaceAttackSpark,
    AttackSpark,
    SplashDrop,
    SplashSpark,
    SparkleRocket,     // the hero's respawn and win sparkles
    SparkleFirework,
    SpikeRisingSparks,  // a glowing spike zone's sparks and embers, rising slowly
    SpikeRisingEmbers,
    SpikeSpoutSparks,   // a spouting spike zone's sparks, smoke and embers
    SpikeSpoutSmoke,
    SpikeSpoutEmbers,
    CrystalSpark,        // the open exit's crystal
    CrystalRocketSpark,
    GateRocks1,          // debris, dust, sparks and rays of the exit's crumbling door
    GateRocks2,
    GateRocks3,
    GateRocks4,
    GateRocks5,
    GateDust,
    GateSpark,
    GateRay,
    TrapAcidTrail,    // the trails of launched trap projectiles
    TrapLavaTrail,
    TrapCactusTrail,
};

// The dust colours follow the world being played: world 1 and 2 share one,
// world 3 has its own, and world 0 or anything above 3 the pale one.
int32_t DustGroup(uint8_t world);

// The built-in type of a name; the dust names take the colour of the group.
// Null until the world's types are built.
const cParticleType* FindParticleType(ParticleName name, int32_t dustGroup = 0);
