/*
 * Turns a particle name into an entry of the built-in type table. DustGroup reduces the world
 * number to a colour group, and FindParticleType combines that group with the name through
 * EntryOf. Only the three footstep dust names depend on the group; the others have one fixed
 * entry.
 */
#include "actors/ParticleNames.h"

#include "world/particles/ParticleTypes.h"

namespace {

// Entries of the built-in table. The footstep dust comes in three colours of
// three looks each (walk, run, landing), pale from entry 40, brown from 43,
// snow from 46.
constexpr int32_t kDustBase[3] = {40, 43, 46};
constexpr int32_t kWalkDustLook = 0;
constexpr int32_t kRunDustLook = 1;
constexpr int32_t kLandingDustLook = 2;

// The group indexes kDustBase unchecked, so the caller must keep it within 0 to 2. RunDust in
// group 1 gives 43 + 1 = 44.
int32_t EntryOf(ParticleName name, int32_t group)
{
    switch (name) {
    case ParticleName::WalkDust: return kDustBase[group] + kWalkDustLook;
    case ParticleName::RunDust: return kDustBase[group] + kRunDustLook;
    case ParticleName::Dust: return kDustBase[group] + kLandingDustLook;
    case ParticleName::SurfaceBubbleBig: return 0;
    case ParticleName::SurfaceBubbleSmall: return 1;
    case ParticleName::BubbleBig: return 25;
    case ParticleName::BubbleSmall: return 26;
    case ParticleName::SourceBubbleBig: return 29;
    case ParticleName::SourceBubbleSmall: return 30;
    case ParticleName::SurfaceAttackSpark: return 39;
    case ParticleName::AttackSpark: return 38;
    case ParticleName::SplashDrop: return 2;
    case ParticleName::SplashSpark: return 3;
    case ParticleName::SparkleRocket: return 57;
    case ParticleName::SparkleFirework: return 58;
    case ParticleName::SpikeRisingSparks: return 60;
    case ParticleName::SpikeRisingEmbers: return 61;
    case ParticleName::SpikeSpoutSparks: return 62;
    case ParticleName::SpikeSpoutSmoke: return 63;
    case ParticleName::SpikeSpoutEmbers: return 64;
    case ParticleName::CrystalSpark: return 12;
    case ParticleName::CrystalRocketSpark: return 13;
    case ParticleName::GateRocks1: return 4;
    case ParticleName::GateRocks2: return 5;
    case ParticleName::GateRocks3: return 6;
    case ParticleName::GateRocks4: return 7;
    case ParticleName::GateRocks5: return 8;
    case ParticleName::GateSpark: return 9;
    case ParticleName::GateDust: return 10;
    case ParticleName::GateRay: return 11;
    case ParticleName::TrapAcidTrail: return 78;
    case ParticleName::TrapLavaTrail: return 80;
    case ParticleName::TrapCactusTrail: return 79;
    }
    // A value outside the listed names ends here; FindParticleType turns the -1 into null.
    return -1;
}

} // namespace

int32_t DustGroup(uint8_t world)
{
    if (world == 1 || world == 2)
        return 1;
    if (world == 3)
        return 2;
    return 0;
}

const cParticleType* FindParticleType(ParticleName name, int32_t dustGroup)
{
    // An unknown group falls back to the pale dust instead of failing. This must come before
    // EntryOf, which reads the array with it.
    if (dustGroup < 0 || dustGroup > 2)
        dustGroup = 0;
    const int32_t entry = EntryOf(name, dustGroup);
    // The entry numbers are written by hand, so they are held against the table's size before the
    // lookup. Callers must expect null.
    if (entry < 0 || entry >= kParticleTypeCount)
        return nullptr;
    return gParticleTypes[entry];
}
