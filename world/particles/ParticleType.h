#pragma once
// What a particle looks like and how it moves, shared by every particle of
// one kind (the built-in kinds are made once while the game loads and never
// change afterwards), and the particle itself: one slot of a system's pool.
#include <cstdint>

namespace Zest {
class Image;
}

// Behaviour bits of a type; a particle carries a copy in its flags.
enum : uint16_t {
    kParticleAlive = 0x1,        // every type has it: a slot with flags 0 is free
    kParticleAdditive = 0x2,     // drawn additively, else alpha blended
    kParticleTransform = 0x4,    // drawn through a Transform, scaled by the keyframes
    kParticleRotate = 0x8,       // turned by the particle's and the keyframes' rotation
    kParticleTint = 0x10,        // keyframe colour times the particle's colour factors
    kParticleArcAngle = 0x20,    // from an arc, the particle's rotation is its emission angle
    kParticleBounce = 0x40,      // below the floor line it bounces back up
    kParticleWobble = 0x80,      // sways sideways on a sine
    kParticleMatrix = 0x200,     // drawn through a matrix about the pivot
    kParticleDieAbove = 0x800,   // dies above the floor line
    kParticleDieBelow = 0x1000,  // dies below the floor line
};

// One key of the look a particle runs through in each cycle of its life.
struct cParticleKeyframe {
    float scale = 1.0f;
    float rotation = 0.0f;  // radians
    float red = 255.0f;
    float green = 255.0f;
    float blue = 255.0f;
    float alpha = 255.0f;
};

class cParticleType {
public:
    cParticleType(const float acceleration[2], Zest::Image* image, uint16_t flags, float damping, float middle,
                  int32_t cycles);

    // Whether particles of this type can be stepped: it has the alive bit, a
    // middle keyframe after the start of the cycle, and a positive period
    // when it wobbles. Emitters take only such types. A type without an
    // image (or with an image of no rows) runs but is not drawn.
    bool CanRun() const;
    // Whether it can be drawn: an image with at least one row and column.
    bool CanDraw() const;

    uint16_t mFlags;
    float mDamping;              // velocity factor every step
    float mAcceleration[2];      // added to the velocity every step
    float mMiddle;               // phase (0 .. 1) of keyframe 1
    int32_t mCycles;             // keyframe runs over one lifetime
    float mPivot[2] = {0, 0};    // matrix drawing: fractions of the image size
    cParticleKeyframe mKeyframes[3];
    Zest::Image* mImage;         // not owned; its cel rows are the frames
    float mFloorY = 0;           // line of the bounce and die bits
    int32_t mWobblePeriod = 0;   // ms per wobble cycle
    float mWobbleAmplitude = 0;  // velocity added per step, times the sine
};

// A pool slot: free (flags 0) or live, linked into the system's list.
struct cParticle {
    uint16_t flags = 0;
    float x = 0;
    float y = 0;
    float velocity[2] = {0, 0};  // pixels per step
    float rotation = 0;          // radians, added to the keyframes'
    float colour[3] = {1, 1, 1}; // red, green, blue factors 0 .. 1
    int32_t age = 0;             // ms since spawn
    int32_t lifetime = 0;        // ms; dies when the age passes it
    const cParticleType* type = nullptr;
    cParticle* next = nullptr;
    cParticle* previous = nullptr;
};
