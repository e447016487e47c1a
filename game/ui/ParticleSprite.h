#pragma once
// Particle effects described wholly in the layout file (type 3): a host
// (subtype 6) owns a particle system and draws its particles where it
// stands in the object vector; an emitter (subtype 5) holds one particle
// look and one endless emitter built from its keys, and feeds the system of
// the host it names. Any number of emitters may feed one host.
#include <memory>
#include <string>

#include "game/ui/Sprite.h"
#include "world/particles/ParticleEmitter.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleType.h"

namespace Zest {

// The type's external-force bit; the world's particles give it no
// behaviour of their own, but the look keeps it as the file asks.
inline constexpr uint16_t kParticleExternalForce = 0x100;

class cParticleInterface : public sSprite {
public:
    // Pools from "_intMaxEmitters" and "_intMaxParticles" (0 when absent).
    void OnLoaded() override;
    // One 10 ms step of the system while visible.
    void Update(int updateCount) override;
    // The live particles while visible; the sprite's own image is not drawn.
    void Draw(Graphics* g) override;

    // The first free emitter of the pool, else its first one; null for a
    // host made without emitters, which has none to start.
    cParticleEmitter* FindFreeEmitter() { return mSystem.FindFreeEmitter(); }

    cParticleSystem mSystem;
};

class cEmitterInterface : public sSprite {
public:
    // Builds the look and starts the emitter from the keys, then looks for
    // the host once.
    void OnLoaded() override;
    // While visible: one step of the emitter into the host's system; until
    // the host is found, a new look for it instead (nothing emitted then).
    void Update(int updateCount) override;

    // The system of the object named by the owner name in this object's
    // vector when it is a host; null otherwise.
    cParticleSystem* FindOwnerSystem() const;

    std::string mOwnerName;
    cParticleSystem* mOwnerSystem = nullptr;
    std::unique_ptr<cParticleType> mParticleType;
    cParticleEmitter mEmitter;
};

// The emission area an "_intPosType" picks for a sprite's rectangle and the
// ring's second radius: 0 point, 1 line, 5 an ellipse ring fitted to the
// rectangle, anything else the rectangle.
cEmitterShape LytEmissionShape(int32_t posType, int32_t x, int32_t y, int32_t width, int32_t height,
                               float secondRadius);

} // namespace Zest
