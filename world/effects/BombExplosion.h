#pragma once
// The explosions of the level's breakable and exploding things: a barrel
// breaking into wood, a stone into rocks, a mine or a fish blowing up, and
// the impacts of the bullets' kinds. Each kind starts a fixed set of
// emitters of the built-in particle types at the object; the emitters end
// by themselves.
#include <cstdint>

class cInstance;
class cParticleSystem;

enum : uint8_t {
    kExplosionWood = 1,    // a barrel breaking
    kExplosionRocks = 2,   // a stone breaking
    kExplosionBomb = 4,    // a mine or a fish: flash, smoke, sparks, dust, then the wood's
    kExplosionSpark = 5,   // bullet impacts, kinds 5 to 10
    kExplosionBlue = 6,
    kExplosionDark = 7,
    kExplosionPuff = 8,
    kExplosionGreen = 9,
    kExplosionGreenDust = 10,
};

// Starts the emitters of an explosion kind (1, 2, 4 .. 10; other kinds,
// including 3, start nothing) at the object, in the system's pool: each takes
// the system's first free emitter, or its first emitter when all run. Kind 4
// first plays "BOMB_EXPLOSON_1" at the object. The position of the object and
// its drawn box are read; nothing without an object or a system. Entries of
// the particle table that were not built leave their emitters stopped.
void SpawnBombExplosion(uint8_t kind, cInstance* object, cParticleSystem* system);
