/*
 * Turns an explosion kind into a fixed recipe of particle emitters. SpawnBombExplosion copies the
 * object's position, box centre and box diagonal into plain numbers, and Emit starts an emitter of
 * the system with shapes made from them. No emitter is given the object itself, so an explosion
 * stays where it began even if the object moves on. Each emitter takes two shapes, one for where
 * particles appear and one for the spread of their velocities, in which negative y is upward.
 */
#include "world/effects/BombExplosion.h"

#include <cmath>

#include "world/objects/Instance.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"

namespace {

// Returns the shape by value so that it can stand directly as an argument of Emit. Used as a
// velocity, the centre is the common drift and the radii are the spread: centre (0, -2) with radii
// 1 to 2 gives vertical speeds from -4 to 0, so no piece starts out downward.
cEmitterShape Ring(float x, float y, float r0, float r1, float scaleX = 1.0f, float scaleY = 1.0f)
{
    cEmitterShape shape;
    shape.SetRing(x, y, r0, r1, scaleX, scaleY);
    return shape;
}

cEmitterShape Point(float x, float y)
{
    cEmitterShape shape;
    shape.type = kShapePoint;
    shape.s1 = x;
    shape.s2 = y;
    return shape;
}

// One emitter of the explosion, with no delay; null when the pool is empty.
cParticleEmitter* Emit(cParticleSystem& system, int32_t duration, const cEmitterShape& where,
                       const cEmitterShape& velocity, float rate, int32_t entry, int32_t lifetimeMin,
                       int32_t lifetimeRange)
{
    cParticleEmitter* emitter = system.FindFreeEmitter();
    if (emitter != nullptr)
        emitter->Start(duration, where, velocity, rate, gParticleTypes[entry], lifetimeMin, lifetimeRange, 0);
    return emitter;
}

struct Place {
    float p[2];      // the object's position
    float b[2];      // the centre of its box
    float diagonal;  // of its box
};

void Wood(cParticleSystem& system, const Place& at)
{
    // Half the diagonal is the distance from the box's centre to its corners, so the pieces start
    // within the circle around the box. The dust below uses half that radius.
    cParticleEmitter* burst = Emit(system, 0, Ring(at.b[0], at.b[1], 0, at.diagonal / 2), Ring(0, -2, 1, 2), 30,
                                   21, 700, 500);
    // Emit can return null, and only this emitter is touched again after its start, to mix further
    // types into it.
    if (burst != nullptr) {
        burst->AddType(gParticleTypes[22]);
        burst->AddType(gParticleTypes[23]);
    }
    Emit(system, 200, Ring(at.b[0], at.b[1], 0, at.diagonal / 4), Ring(0, -1, 0, 1), 200, 24, 500, 250);
}

void Rocks(cParticleSystem& system, const Place& at)
{
    cParticleEmitter* burst = Emit(system, 0, Ring(at.b[0], at.b[1], 0, at.diagonal / 2), Ring(0, -2, 1, 2), 20,
                                   14, 700, 500);
    if (burst != nullptr) {
        // Together with entry 14 from the start, this gives the emitter five types.
        for (int32_t entry = 15; entry <= 18; ++entry)
            burst->AddType(gParticleTypes[entry]);
    }
    Emit(system, 200, Ring(at.b[0], at.b[1], 0, at.diagonal / 4), Ring(0, -1, 0, 1), 100, 19, 500, 250);
    Emit(system, 200, Ring(at.b[0], at.b[1], 0, at.diagonal / 4), Ring(0, -1, 0, 1), 50, 20, 500, 250);
}

void Bomb(cParticleSystem& system, const Place& at)
{
    const float x = at.p[0];
    const float y = at.p[1];
    Emit(system, 120, Ring(x, y, 0, 8), Ring(0, -1.1f, 0, 1), 30, 34, 800, 200);
    Emit(system, 200, Ring(x, y, 0, 8), Ring(0, -1.1f, 0, 1), 30, 32, 800, 200);
    Emit(system, 120, Ring(x, y, 0, 32), Ring(0, 0, 1, 3), 200, 33, 800, 200);
    // A single point with zero velocity: this particle stands still while the others fly.
    Emit(system, 0, Point(x, y), Point(0, 0), 1, 31, 200, 0);
    // The wood is centred on the box, the four emitters above on the object's position; the two
    // can lie apart.
    Wood(system, at);
}

} // namespace

void SpawnBombExplosion(uint8_t kind, cInstance* object, cParticleSystem* system)
{
    if (object == nullptr || system == nullptr)
        return;
    Place at;
    at.p[0] = object->mPosition[0];
    at.p[1] = object->mPosition[1];
    at.b[0] = object->mPosition[0] + object->mBoxOffset[0] + object->mSize[0] / 2;
    at.b[1] = object->mPosition[1] + object->mBoxOffset[1] + object->mSize[1] / 2;
    // A box of 30 by 40 gives 50: Wood and Rocks then throw pieces from within 25 of the centre
    // and dust from within 12.5.
    at.diagonal = std::sqrt(object->mSize[0] * object->mSize[0] + object->mSize[1] * object->mSize[1]);
    const float x = at.p[0];
    const float y = at.p[1];

    cParticleSystem& s = *system;
    switch (kind) {
    case kExplosionWood:
        Wood(s, at);
        break;
    case kExplosionRocks:
        Rocks(s, at);
        break;
    case kExplosionBomb:
        object->PlaySound("BOMB_EXPLOSON_1", 1.0f);
        Bomb(s, at);
        break;
    case kExplosionSpark:
        Emit(s, 120, Ring(x, y, 0, 8), Ring(0, -1.1f, 0, 1), 15, 69, 300, 250);
        Emit(s, 120, Ring(x, y, 0, 32), Ring(0, -2, 0, 1.5f), 200, 68, 250, 250);
        break;
    case kExplosionBlue:
        // y grows downward, so both emitters sit 64 units below the object's position.
        Emit(s, 100, Ring(x, y + 64, 0, 16), Ring(0, -0.25f, 0, 0.5f), 10, 71, 500, 500);
        Emit(s, 120, Ring(x, y + 64, 0, 32), Ring(0, -1, 0, 1), 200, 70, 250, 250);
        break;
    case kExplosionDark:
        // Two emitters with mirrored sideways drift, -0.2 and 0.2, spread the cloud to both sides.
        Emit(s, 100, Ring(x, y + 32, 0, 16), Ring(-0.2f, -0.25f, 0, 0.5f), 10, 75, 500, 500);
        Emit(s, 100, Ring(x, y + 32, 0, 16), Ring(0.2f, -0.25f, 0, 0.5f), 10, 76, 500, 500);
        Emit(s, 120, Ring(x, y + 32, 0, 32), Ring(0, -1, 0, 1), 200, 74, 250, 250);
        break;
    case kExplosionPuff:
        Emit(s, 100, Ring(x, y, 0, 16), Ring(-0.2f, -0.25f, 0, 0.5f), 10, 72, 500, 500);
        Emit(s, 100, Ring(x, y, 0, 16), Ring(0.2f, -0.25f, 0, 0.5f), 10, 73, 500, 500);
        break;
    case kExplosionGreen:
        // The last two numbers halve the width of the velocity ring: sideways speeds stay within
        // 0.75 while vertical ones run from -4 to -1, a narrow upward jet.
        Emit(s, 0, Ring(x, y + 32, 0, 8), Ring(0, -2.5f, 0, 1.5f, 0.5f, 1), 10, 77, 400, 200);
        break;
    case kExplosionGreenDust:
        Emit(s, 100, Ring(x, y + 32, 0, 8), Ring(0, -2.5f, 0, 1.5f, 0.5f, 1), 40, 80, 400, 200);
        break;
    default:
        break;  // 3 and unknown kinds have no explosion
    }
}
