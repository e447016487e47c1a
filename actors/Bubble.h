#pragma once
// Two underwater props. A bubble vent (type 1120) streams bubble particles
// for ever, upward from near its bottom edge or, flipped vertically,
// downward from near its top edge; the hero's own touch handler gives it air
// while it touches one. A big bubble (type 1121) grows in over two seconds,
// pulses, wobbles, carries five circling glints and a glow, and rises ever
// faster; a fish warrior or bomb bird that runs into it is hurt once and
// the bubble is gone.
#include <cstdint>

#include "world/particles/ParticleEmitter.h"
#include "world/objects/Unit.h"

namespace Zest {
class Image;
}

class cBubbleSource : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1120;
    static constexpr int32_t kEmitterCount = 3;

    cBubbleSource();

    // Bounds, start position, class word, and the three endless emitters at
    // the anchor.
    void Init() override;
    // Steps the three emitters in order.
    void Update() override;

    // Where the bubbles start: the middle of the collision box, 16 inside
    // its bottom edge (its top edge when flipped vertically).
    void Anchor(float out[2]) const;

    cParticleEmitter mEmitters[kEmitterCount];
};

class cBubble : public cUnit {
public:
    static constexpr uint16_t kTypeId = 1121;
    static constexpr int32_t kGlintCount = 5;
    // The enemies it hurts: the fish warrior and the bomb bird.
    static constexpr uint16_t kFishType = 1119;
    static constexpr uint16_t kBirdType = 1122;

    struct Glint {
        float offset[2] = {0, 0};  // from the bubble's position
        float size[2] = {0, 0};
        uint32_t colour = 0;
        uint32_t baseColour = 0;
        float rotation = 0;  // degrees as drawn
        Zest::Image* image = nullptr;  // owned by the image cache
        float parallax[2] = {1, 1};
    };

    // Draws each glint's base colour and turn, and the phase, from
    // gRandomSeed.
    cBubble();

    // The body image on its own template, cut into one cel row there (the
    // cached image is shared and stays as it is); start values; the dust
    // and glow images.
    void Init() override;
    // Body, five glints and the glow.
    void Draw() override;
    // Clock, pulse, rise, growth, wobble, sizes and glints.
    void Update() override;
    // Position += velocity.
    void Integrate() override;
    // Hurts a fish warrior or bomb bird once and vanishes; nothing else.
    void OnTouch(cInstance* other) override;
    // Updated wherever it is.
    bool IsInActiveArea() override;

    int32_t mWobble = 0;  // ticks of squash and stretch left
    Glint mGlints[kGlintCount];
    float mPhase = 0;  // radians: glint 0's angle around the bubble
    Zest::Image* mDustImage = nullptr;  // owned by the image cache
    Zest::Image* mGlowImage = nullptr;
    float mScale[2] = {0, 0};
    uint32_t mClock = 0;     // ms
    uint32_t mLife = 2000;   // ms of growth
};

constexpr const char* kBubbleBodyImage = "DATA\\FX\\bubble_body.jpg";
constexpr const char* kBubbleDustImage = "DATA\\FX\\bubble_dust.tga";
constexpr const char* kBubbleGlowImage = "DATA\\FX\\bubble_glow.tga";
