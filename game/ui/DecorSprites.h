#pragma once
// Decorative sprites of the layout file (type 3) that move on their own: a
// cloud that drifts and wraps around the screen (subtype 3), a sprite that
// swings about a pivot (subtype 2), eyes that blink at random (subtype 11),
// the map's arrow that fades in and out (subtype 13), a button glow that
// pulses, grows and turns (subtype 14) and a frame animation (subtype 15).
//
// Each reads its own keys when loaded, after the common sprite keys, and
// takes one 10 ms step per update. They draw by themselves instead of
// through the sprite's callbacks.
//
// Without an image there is nothing to draw and no size to scale by: such
// a sprite draws nothing, and the cloud and the swinging sprite stay where
// they are.
#include <cstdint>

#include "game/ui/Sprite.h"

namespace Zest {

class sSpriteOblako : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    // Drawn whether visible or not.
    void Draw(Graphics* g) override;

    float mVelocity = 0;  // pixels per update; negative drifts left
    float mScaleX = 0;
    float mScaleY = 0;
    float mCenterX = 0;
    float mCenterY = 0;
    // Part of the cloud is over an edge: a second copy shows it coming in
    // from the other side.
    bool mWrapping = false;
};

class sSpriteLeaf : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    // Drawn whether visible or not.
    void Draw(Graphics* g) override;

    // The pivot, in image pixels from the image's centre, negated.
    float mPivotX = 0;
    float mPivotY = 0;
    float mBaseAngle = 0;            // radians
    float mSwing = 3.14159265f;      // radians either side of the base
    float mCenterX = 0;
    float mCenterY = 0;
    float mScaleX = 0;
    float mScaleY = 0;
    float mStep = 0;                 // radians per update
    float mAngle = 0;
    float mPhase = 0;
};

class sSpriteEyes : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    // The image at its own size while shown, visible or not.
    void Draw(Graphics* g) override;

    int32_t mShown = 0;
    int32_t mTimer = 0;  // ms until the next toggle
    int32_t mHideBaseDelay = 0;
    int32_t mHideNoiseDelay = 0;
    int32_t mShowBaseDelay = 0;
    int32_t mShowNoiseDelay = 0;
};

class cMapArrow : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    void Draw(Graphics* g) override;

    // Bit 0 set: fade out; clear: fade in. The map screen sets it.
    int32_t mFlags = 0;
    int32_t mLevel = 0;  // 0 (gone) to kFullLevel (full strength)

    static constexpr int32_t kFullLevel = 70;
};

class cButtonGlow : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    void Draw(Graphics* g) override;

    // Periods in ms; 0 switches the effect off. The rotate period's sign
    // gives the direction of the turn.
    int32_t mRotatePeriod = 0;
    int32_t mRotatePhase = 0;
    int32_t mOpacityPeriod = 0;
    int32_t mOpacityPhase = 0;
    int32_t mOpacityExtreme = 255;  // the alpha the pulse swings to
    int32_t mScalePeriod = 0;
    int32_t mScalePhase = 0;
    float mScaleMax = 1.0f;
    float mScaleMin = 1.0f;
    int32_t mTime = 0;  // ms
};

class cAnimSprite : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    void Draw(Graphics* g) override;

    // The frame shown at the current time: the image's rows spread evenly
    // over the period; 0 without a period.
    int32_t CurrentFrame() const;

    int32_t mPeriod = 0;  // ms for all frames
    int32_t mTime = 0;    // ms into the period
};

} // namespace Zest
