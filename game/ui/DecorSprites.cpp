#include "game/ui/DecorSprites.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "base/Random.h"
#include "core/app/ZestAppBase.h"
#include "game/ui/LytValue.h"
#include "media/Matrix.h"
#include "media/Transform.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/RandomSeed.h"

namespace Zest {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;

float Real(const std::string& value)
{
    return static_cast<float>(LytParseReal(value));
}

// A sprite without an image, or with an empty one, has no size to scale
// by: it draws nothing, and the sprites that move by it stay put.
bool HasImage(const sSprite& sprite)
{
    return sprite.mImage != nullptr && sprite.mImage->GetWidth() > 0 && sprite.mImage->GetHeight() > 0;
}

// The sprite's size over its image's, the scale that stretches the image
// over the sprite's rectangle; 0 instead of a division by zero.
float ScaleOf(int32_t size, int32_t imageSize)
{
    return imageSize > 0 ? static_cast<float>(size) / static_cast<float>(imageSize) : 0.0f;
}

// The window's width, which a drifting cloud wraps around.
int32_t ScreenWidth()
{
    return gAppBase != nullptr ? gAppBase->mWidth : 0;
}

// noise x r / 32768 + base with a fresh draw r of the game generator. The
// sum is taken in 64 bits and held to the int range, so that delays near
// the ends of the range given in a file cannot overflow.
int32_t DrawDelay(int32_t noise, int32_t base)
{
    const int64_t delay = static_cast<int64_t>(gRandomSeed.NextInt(noise)) + base;
    return static_cast<int32_t>(std::clamp<int64_t>(delay, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Timers run for as long as the menu shows; wrapping around instead of
// overflowing keeps them defined however long that is.
int32_t AddTime(int32_t time, int32_t ms)
{
    return static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(ms));
}

// time mod 2 x period + phase, the point of a cycle of two periods that
// the glow's effects have reached; 64 bits because twice a long period
// from the file would not fit in an int.
float CyclePoint(int32_t time, int64_t period, int32_t phase)
{
    const int64_t twice = 2 * period;
    return static_cast<float>(static_cast<int64_t>(time) % twice + phase);
}

} // namespace

// --- cloud -----------------------------------------------------------------------

void sSpriteOblako::OnLoaded()
{
    bool haveVelocity = false;
    for (const auto& [key, value] : mProperties) {
        // The first velocity counts; later ones are ignored.
        if (key == "_floatVelocity" && !haveVelocity) {
            mVelocity = Real(value);
            haveVelocity = true;
        }
    }
    if (HasImage(*this)) {
        mScaleX = ScaleOf(mWidth, mImage->GetWidth());
        mScaleY = ScaleOf(mHeight, mImage->GetHeight());
    }
    mCenterX = static_cast<float>(mX + (mWidth >> 1));
    mCenterY = static_cast<float>(mY + (mHeight >> 1));
    mWrapping = false;
}

void sSpriteOblako::Update(int /*updateCount*/)
{
    if (!HasImage(*this))
        return;
    mCenterX = mCenterX + mVelocity;
    const float c = mCenterX;
    const float h = static_cast<float>(mWidth >> 1);
    const float w = static_cast<float>(ScreenWidth());
    if (mVelocity < 0) {
        if (c - h < 0) {
            mWrapping = true;
            // Wholly off the left edge: the copy that came in on the right
            // becomes the cloud.
            if (c + h < 0) {
                mCenterX = c + w;
                mWrapping = false;
            }
        }
    } else if (mVelocity > 0) {
        if (c + h > w) {
            mWrapping = true;
            if (c - h > w) {
                mCenterX = c - w;
                mWrapping = false;
            }
        }
    }
}

void sSpriteOblako::Draw(Graphics* g)
{
    if (!HasImage(*this))
        return;
    Transform transform;
    transform.Scale(mScaleX, mScaleY);
    g->DrawImageTransformF(mImage, transform, mCenterX, mCenterY);
    if (mWrapping) {
        const float w = static_cast<float>(ScreenWidth());
        const float otherX = mVelocity < 0 ? mCenterX + w : mCenterX - w;
        g->DrawImageTransformF(mImage, transform, otherX, mCenterY);
    }
}

// --- swinging sprite -------------------------------------------------------------

void sSpriteLeaf::OnLoaded()
{
    int32_t periodUpdates = 5000;
    for (const auto& [key, value] : mProperties) {
        if (key == "_floatAngleBase")
            mBaseAngle = Real(value) * kPi / 180.0f;
        else if (key == "_floatAngleDelta")
            mSwing = Real(value) * kPi / 180.0f;
        else if (key == "_intCenterX")
            mPivotX = -static_cast<float>(LytParseInt(value));
        else if (key == "_intCenterY")
            mPivotY = -static_cast<float>(LytParseInt(value));
        else if (key == "_intPeriod")
            // Milliseconds to updates of 10 ms; 64 bits so that large
            // values do not overflow on the way.
            periodUpdates = static_cast<int32_t>(static_cast<int64_t>(LytParseInt(value)) * 100 / 1000);
    }
    mCenterX = static_cast<float>(mX) + static_cast<float>(mWidth) * 0.5f;
    mCenterY = static_cast<float>(mY) + static_cast<float>(mHeight) * 0.5f;
    if (HasImage(*this)) {
        mScaleX = ScaleOf(mWidth, mImage->GetWidth());
        mScaleY = ScaleOf(mHeight, mImage->GetHeight());
    }
    mStep = 0;
    mPhase = 0;
    if (periodUpdates > 0) {
        mStep = kPi / static_cast<float>(periodUpdates);
        // Each leaf starts somewhere in its swing, so a row of them does not
        // move in step.
        mPhase = static_cast<float>(RandomBelow(periodUpdates)) * mStep;
    }
    mAngle = std::sin(mPhase) * mSwing + mBaseAngle;
}

void sSpriteLeaf::Update(int /*updateCount*/)
{
    if (!HasImage(*this))
        return;
    mPhase = std::fmod(mPhase + mStep + kTwoPi, kTwoPi);
    mAngle = std::sin(mPhase) * mSwing + mBaseAngle;
}

void sSpriteLeaf::Draw(Graphics* g)
{
    if (!HasImage(*this))
        return;
    // Each step applies after the ones before: to the pivot, turn, stretch
    // to the sprite's size, and back.
    Matrix3 matrix;
    matrix.Translate(mPivotX, mPivotY);
    matrix.Rotate(mAngle);
    matrix.Scale(mScaleX, mScaleY);
    matrix.Translate(-mPivotX, -mPivotY);
    g->DrawImageMatrix(mImage, matrix, mCenterX, mCenterY);
}

// --- blinking sprite -------------------------------------------------------------

void sSpriteEyes::OnLoaded()
{
    for (const auto& [key, value] : mProperties) {
        if (key == "_intHideBaseDelay")
            mHideBaseDelay = LytParseInt(value);
        else if (key == "_intHideNoiseDelay")
            mHideNoiseDelay = LytParseInt(value);
        else if (key == "_intShowBaseDelay")
            mShowBaseDelay = LytParseInt(value);
        else if (key == "_intShowNoiseDelay")
            mShowNoiseDelay = LytParseInt(value);
    }
    mTimer = DrawDelay(mHideNoiseDelay, mHideBaseDelay);
    mShown = 0;
}

void sSpriteEyes::Update(int /*updateCount*/)
{
    if (mTimer > 0) {
        mTimer -= 10;
        return;
    }
    if (mShown != 0) {
        mShown = 0;
        mTimer = DrawDelay(mHideNoiseDelay, mHideBaseDelay);
    } else {
        mShown = 1;
        mTimer = DrawDelay(mShowNoiseDelay, mShowBaseDelay);
    }
}

void sSpriteEyes::Draw(Graphics* g)
{
    if (mShown != 0 && mImage != nullptr)
        g->DrawImage(mImage, mX, mY);
}

// --- map arrow -------------------------------------------------------------------

void cMapArrow::OnLoaded()
{
    mFlags = 0;
    mLevel = kFullLevel;
}

void cMapArrow::Update(int /*updateCount*/)
{
    if ((mFlags & 1) != 0)
        mLevel = std::max(mLevel - 1, 0);
    else
        mLevel = std::min(mLevel + 1, kFullLevel);
}

void cMapArrow::Draw(Graphics* g)
{
    if (mLevel == 0 || mImage == nullptr)
        return;
    g->SetDrawMode(DRAWMODE_NORMAL);
    g->SetTintImages(true);
    g->SetColor(Color(255, 255, 255, mLevel * 255 / kFullLevel));
    // The sprite's own rectangle, a negative size mirroring across the same
    // area; the map draws unscaled, so the Graphics scale does not apply.
    Rect dest(mX, mY, mWidth, mHeight);
    if (mWidth < 0)
        dest.mX += -mWidth;
    if (mHeight < 0)
        dest.mY += -mHeight;
    g->DrawImageStretched(mImage, dest, Rect(0, 0, mImage->GetWidth(), mImage->GetHeight()));
}

// --- button glow -----------------------------------------------------------------

void cButtonGlow::OnLoaded()
{
    for (const auto& [key, value] : mProperties) {
        if (key == "_intRotatePeriod")
            mRotatePeriod = LytParseInt(value);
        else if (key == "_intRotatePhase")
            mRotatePhase = LytParseInt(value);
        else if (key == "_intOpacityPeriod")
            mOpacityPeriod = LytParseInt(value);
        else if (key == "_intOpacityPhase")
            mOpacityPhase = LytParseInt(value);
        else if (key == "_intOpacityMin")
            mOpacityExtreme = LytParseInt(value);
        else if (key == "_intScalePeriod")
            mScalePeriod = LytParseInt(value);
        else if (key == "_intScalePhase")
            mScalePhase = LytParseInt(value);
        else if (key == "_floatScaleMax")
            mScaleMax = Real(value);
        else if (key == "_floatScaleMin")
            mScaleMin = Real(value);
    }
}

void cButtonGlow::Update(int /*updateCount*/)
{
    mTime = AddTime(mTime, 10);
}

void cButtonGlow::Draw(Graphics* g)
{
    if (!mVisible || !HasImage(*this))
        return;
    g->SetTintImages(true);
    g->SetDrawMode(DRAWMODE_ADDITIVE);
    Color color = mColor;
    if (mOpacityPeriod > 0) {
        const float period = static_cast<float>(mOpacityPeriod);
        const float s = std::sin(CyclePoint(mTime, mOpacityPeriod, mOpacityPhase) * kPi / period);
        const float alpha = static_cast<float>(color.mAlpha) +
                            ((s * 0.5f) + 0.5f) * static_cast<float>(mOpacityExtreme - color.mAlpha);
        // An extreme outside 0 to 255 from the file would give an alpha no
        // colour can hold.
        color.mAlpha = std::clamp(static_cast<int32_t>(std::lround(alpha)), 0, 255);
    }
    g->SetColor(color);

    float k = 1.0f;
    if (mScalePeriod > 0) {
        const float s =
            std::sin(CyclePoint(mTime, mScalePeriod, mScalePhase) * kPi / static_cast<float>(mScalePeriod));
        k = mScaleMax + s * (mScaleMin - mScaleMax);
    }
    Transform transform;
    transform.Scale(k * static_cast<float>(mWidth) / static_cast<float>(mImage->GetWidth()),
                    k * static_cast<float>(mHeight) / static_cast<float>(mImage->GetHeight()));
    if (mRotatePeriod != 0) {
        const int64_t span = std::abs(static_cast<int64_t>(mRotatePeriod));
        transform.Rotate(CyclePoint(mTime, span, mRotatePhase) * kPi / static_cast<float>(mRotatePeriod));
    }
    g->DrawImageTransform(mImage, transform, static_cast<float>(mX) + static_cast<float>(mWidth) * 0.5f,
                          static_cast<float>(mY) + static_cast<float>(mHeight) * 0.5f);
    g->SetTintImages(false);
    g->SetDrawMode(DRAWMODE_NORMAL);
}

// --- frame animation -------------------------------------------------------------

void cAnimSprite::OnLoaded()
{
    for (const auto& [key, value] : mProperties) {
        if (key == "_intPeriod")
            mPeriod = LytParseInt(value);
    }
}

void cAnimSprite::Update(int /*updateCount*/)
{
    // Without a (positive) period there is no cycle to run through: the
    // first frame stays.
    if (mPeriod <= 0) {
        mTime = 0;
        return;
    }
    mTime = static_cast<int32_t>((static_cast<int64_t>(mTime) + 10) % mPeriod);
}

int32_t cAnimSprite::CurrentFrame() const
{
    if (mPeriod <= 0 || mImage == nullptr)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(mImage->mNumRows) * mTime / mPeriod);
}

void cAnimSprite::Draw(Graphics* g)
{
    if (!mVisible || mImage == nullptr)
        return;
    g->SetTintImages(true);
    g->SetDrawMode(DRAWMODE_NORMAL);
    g->SetColor(mColor);
    g->DrawImageCel(mImage, Rect(mX, mY, mWidth, mHeight), CurrentFrame());
    g->SetTintImages(false);
}

} // namespace Zest
