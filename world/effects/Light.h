#pragma once
// The two kinds of level object that change corner colours while the game
// runs. A point light (cOmni) tints the corners of the objects in its reach
// when they ask for it through LightObjectCorners (the hero does, every
// tick); a blinking light (cBlinkLight) pulses its own corners on a sine.
//
// The lights' template colours drive both: the colour darkens what a point
// light reaches, the second colour adds a glow, and the colour's alpha is a
// point light's falloff. The template's light channel flags (kProtoLightChannel1
// and 2) pair lights with the objects they reach.
#include <cstdint>

#include "world/objects/Dynamic.h"

class cOmni : public cDynamic {
public:
    static constexpr uint16_t kTypeId = 10;

    cOmni() = default;

    // The reach is a circle of diameter width around the position: the box
    // becomes a width by width square centred on it, then the base
    // resolution.
    void ResolveResources(int32_t arg) override;
    cOmni* AsOmni() override;  // itself
};

class cBlinkLight : public cDynamic {
public:
    static constexpr uint16_t kTypeId = 210;

    cBlinkLight() = default;

    // 53 phase, 156 dim, 147-150 amplitude of red, green, blue, alpha,
    // 151-153 second amplitude of red, green, blue, 155 period; then the ids
    // of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // One 10 ms step of the pulse: the template's colours plus the
    // amplitudes times e = 0.5 + 0.5 sin(2 pi ((clock mod period) + phase) /
    // period) (e = 1 with period 0), dimmed by (255 - round(e dim)) / 255,
    // clamped to 0 .. 255 and put on all four corners with their alphas.
    void Update() override;

    uint32_t mPhase = 0;  // ms
    uint8_t mDim = 0;
    int32_t mClock = 0;  // ms since the light started
    int32_t mAmplitude[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    int32_t mSecondAmplitude[3] = {0, 0, 0};       // red, green, blue
    uint32_t mPeriod = 0;  // ms; 0: no pulse, the full amplitude
};

// Sets the object's corner colours from its template and the point lights of
// its level's light list. Objects of a type below 200 are left alone; an
// object whose template's third colour is all zero only gets the template
// colours with its corner alphas. A light counts when it shares a light
// channel with the object, its layer's index is not below the object's, the
// two layers have exactly the same parallax (an object without a layer
// counts as index 0, parallax 1, 1) and its box overlaps the object's box.
void LightObjectCorners(cInstance* object);
