// The hero's drawing: up to three pieces in this order, the shadow on the
// floor lines below it, the current animation frame as one quad, and the
// wave of a water attack. The hero's state decides which pieces show, where
// the sprite stands, about which point it turns, and whether it blinks or
// fades. Nothing of the hero changes.
#include <cmath>

#include "actors/Jumpad.h"
#include "actors/hero/Hero.h"
#include "actors/hero/HeroShadow.h"
#include "media/images/Image.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kFadeHalfTicks = 75;
constexpr float kRunBobHeight = 8.0f;
constexpr float kShadowDepth = 100.0f;
constexpr uint32_t kWaveThreshold = 50;
constexpr uint32_t kWaveSpan = 50;

uint32_t White(int32_t alpha)
{
    return PackColor(255, 255, 255, alpha);
}

} // namespace

bool cHero::IsRidingJumpad() const
{
    if (mRide == nullptr || mRideHeld == 0 || mSeated == 0 || mRide->mProto == nullptr ||
        mRide->mProto->mType != cJumpad::kTypeId)
        return false;
    // A still pad throws on touch and nobody rides it.
    const auto* jumpad = dynamic_cast<const cJumpad*>(mRide);
    return jumpad != nullptr && jumpad->IsTurning();
}

namespace {

// The sprite's rectangle in world units and the point it turns about.
struct SpritePlacement {
    float left = 0;
    float top = 0;
    float pivot[2] = {0, 0};
};

} // namespace

void cHero::Draw()
{
    if (mWinState == 4)
        return;

    const float footX = mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f;
    const float footY = mPosition[1] + mCollisionOffset[1] + mCollisionSize[1];
    const float width = mSize[0];
    const float height = mSize[1];

    // Draws the current frame over the placement, with the corner colours
    // given (the hero's own, or the fade's).
    auto drawSprite = [&](const SpritePlacement& at, const uint32_t colours[4]) {
        cAnimation* animation = mPlayer.mAnimation;
        if (animation == nullptr || animation->image == nullptr || mProto == nullptr)
            return;
        Zest::Image* image = animation->image;
        const uint16_t flags = mProto->mFlags;
        float parallax[2];
        GetParallax(parallax);
        if ((flags & kProtoTiled) != 0) {
            // The action unit's tiled drawing, over this case's rectangle
            // and colours, never turned: the box and colours move there for
            // the one call and come straight back.
            const float savedPosition[2] = {mPosition[0], mPosition[1]};
            const float savedOffset[2] = {mBoxOffset[0], mBoxOffset[1]};
            uint32_t savedColours[4];
            for (int k = 0; k < 4; ++k) {
                savedColours[k] = mCornerColour[k];
                mCornerColour[k] = colours[k];
            }
            mPosition[0] = at.left;
            mPosition[1] = at.top;
            mBoxOffset[0] = mBoxOffset[1] = 0.0f;
            DrawImageQuad(image, animation->frames, mPlayer.GetFrame(), false);
            mPosition[0] = savedPosition[0];
            mPosition[1] = savedPosition[1];
            mBoxOffset[0] = savedOffset[0];
            mBoxOffset[1] = savedOffset[1];
            for (int k = 0; k < 4; ++k)
                mCornerColour[k] = savedColours[k];
            return;
        }
        const float right = at.left + width;
        const float bottom = at.top + height;
        float corners[4][2] = {{at.left, at.top}, {right, at.top}, {right, bottom}, {at.left, bottom}};
        if (mAngle != 0.0f) {
            const float r = mAngle * kPi / 180.0f;
            const float c = std::cos(r);
            const float s = std::sin(r);
            for (auto& corner : corners) {
                const float dx = corner[0] - at.pivot[0];
                const float dy = corner[1] - at.pivot[1];
                corner[0] = at.pivot[0] + dx * c + dy * s;
                corner[1] = at.pivot[1] - dx * s + dy * c;
            }
        }
        QuadPoints screen;
        for (int k = 0; k < 4; ++k)
            WorldToScreen(screen[k], corners[k], parallax);
        DrawSpriteQuad(screen, colours, mCornerSecondColour, image, (flags & kProtoMirrorX) != 0 ? 1 : 0,
                       (flags & kProtoMirrorY) != 0 ? 1 : 0, (flags & kProtoAdditive) != 0 ? 1 : 0,
                       mPlayer.GetFrame(), animation->frames);
    };

    auto drawShadow = [&](float anchorX, float anchorY) {
        if (mShadowImage == nullptr)
            return;
        const float anchor[2] = {anchorX, anchorY};
        DrawHeroShadow(anchor, static_cast<float>(mShadowImage->GetWidth()), kShadowDepth, mLevel, mShadowImage,
                       this);
    };

    if (mRespawning != 0 || mWinState == 3) {
        // Fades: a respawning hero appears from the feet up, a winning one
        // vanishes from the head down, each over twice the half-length.
        const int32_t t = mStateTicks;
        int32_t topAlpha;
        int32_t bottomAlpha;
        if (mRespawning != 0) {
            topAlpha = t < kFadeHalfTicks ? 0 : (t - kFadeHalfTicks) * 255 / kFadeHalfTicks;
            bottomAlpha = t < kFadeHalfTicks ? t * 255 / kFadeHalfTicks : 255;
        } else {
            topAlpha = t < kFadeHalfTicks ? 255 - t * 255 / kFadeHalfTicks : 0;
            bottomAlpha = t < kFadeHalfTicks ? 255 : 255 - (t - kFadeHalfTicks) * 255 / kFadeHalfTicks;
        }
        const uint32_t fade[4] = {White(topAlpha), White(topAlpha), White(bottomAlpha), White(bottomAlpha)};
        SpritePlacement at;
        at.left = mPosition[0] + mBoxOffset[0];
        at.top = mPosition[1] + mBoxOffset[1];
        at.pivot[0] = mPosition[0];
        at.pivot[1] = mPosition[1];
        drawSprite(at, fade);
        return;
    }

    const bool hidden = mInvulnerableTicks > 0 && mBlinkPhase >= 0;
    if (!hidden) {
        SpritePlacement at;
        if (IsRidingJumpad()) {
            at.left = mPosition[0] + mBoxOffset[0];
            at.top = mPosition[1] + mBoxOffset[1];
            at.pivot[0] = mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f;
            at.pivot[1] = mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2.0f;
        } else if (mAnimationIndex == kHeroAnimJumpDouble) {
            drawShadow(footX, footY);
            at.pivot[0] = mPosition[0];
            at.pivot[1] = mPosition[1] - mCollisionSize[1] / 2.0f;
            at.left = mPosition[0] - width / 2.0f;
            at.top = mPosition[1] - mCollisionSize[1] / 2.0f - height / 2.0f;
        } else {
            float bob = 0.0f;
            if (mAnimationIndex == kHeroAnimRun && mPlayer.mLength > 0)
                bob = std::fabs(kRunBobHeight * std::cos(2.0f * kPi * static_cast<float>(mPlayer.mPosition) /
                                                         static_cast<float>(mPlayer.mLength)));
            drawShadow(footX, footY - bob);
            at.pivot[0] = mPosition[0];
            at.pivot[1] = mPosition[1] - bob;
            at.left = at.pivot[0] + mBoxOffset[0];
            at.top = at.pivot[1] + mBoxOffset[1];
        }
        drawSprite(at, mCornerColour);
    }

    if (mSwimming != 0 && mWaterAttackTicks > kWaveThreshold && mWaveImage != nullptr && mWaveImage->mNumCols > 0 &&
        mWaveImage->mNumRows > 0) {
        const uint32_t c = mWaterAttackTicks;
        const float s = (100.0f - static_cast<float>(c)) / static_cast<float>(kWaveSpan);
        const float size[2] = {static_cast<float>(mWaveImage->GetCelWidth()) * (1.0f + 1.5f * s),
                               static_cast<float>(mWaveImage->GetCelHeight()) * (0.7f + 1.2f * s)};
        const float offset[2] = {-size[0] / 2.0f, -size[1] / 2.0f};
        const float centre[2] = {mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f,
                                 mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2.0f};
        const int32_t alpha = static_cast<int32_t>((c - kWaveThreshold) * 255u / kWaveSpan);
        float parallax[2];
        GetParallax(parallax);
        DrawGlowSprite(mWaveImage, offset, size, centre, mWaterAttackAngle, parallax, PackColor(200, 200, 255, alpha),
                       0);
    }
}
