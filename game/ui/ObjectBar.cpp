#include "game/ui/ObjectBar.h"

#include <cstdint>

#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"

namespace {

// Rectangles come from the layout file and may sit at the ends of the int
// range; sums are taken in 64 bits and brought back into it.
int32_t ClampToInt(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// The filled part of an extent, truncated towards zero; the value is in
// 0..1, so the product stays within the extent.
int32_t FillOf(float value, int32_t extent)
{
    const double product = static_cast<double>(value * static_cast<float>(extent));
    return ClampToInt(static_cast<int64_t>(product));
}

} // namespace

sObjectBar::~sObjectBar()
{
    for (const std::string& key : mHeldKeys)
        ReleaseLytImage(key);
}

void sObjectBar::OnLoaded()
{
    mFillWidth = mWidth;
    mFillHeight = mHeight;
    for (const auto& [key, value] : mProperties) {
        if (key == "_floatDelta") {
            // A negative step would walk away from the target for ever.
            mDelta = static_cast<float>(LytParseReal(value));
            if (!(mDelta >= 0.0f))
                mDelta = 0.0f;
        } else if (key == "_keyImgBackBar" || key == "_keyImgCenterBar") {
            Zest::Image* image = GetLytImage(value);
            if (image != nullptr)
                mHeldKeys.push_back(value);
            (key == "_keyImgBackBar" ? mBackImage : mKnobImage) = image;
        } else if (key == "_strTypeBar") {
            if (value == "HOR_LEFT") {
                mOrientation = kLeft;
                mFillWidth = 0;
            } else if (value == "HOR_RIGHT") {
                mOrientation = kRight;
                mFillWidth = 0;
            } else if (value == "VERT_TOP") {
                mOrientation = kTop;
                mFillHeight = 0;
            } else if (value == "VERT_BOTTOM") {
                mOrientation = kBottom;
                mFillHeight = 0;
            }
        }
    }
    mValue = 0;
    mTarget = 0;
    mFillX = 0;
    mFillY = 0;
    if (mKnobImage != nullptr) {
        mKnobWidth = mKnobImage->GetWidth();
        mKnobHeight = mKnobImage->GetHeight();
    }
}

void sObjectBar::Update(int /*updateCount*/)
{
    if (mTarget > mValue + mDelta)
        mValue += mDelta;
    else if (mTarget > mValue)
        mValue = mTarget;
    if (mTarget < mValue - mDelta)
        mValue -= mDelta;
    else if (mTarget < mValue)
        mValue = mTarget;

    switch (mOrientation) {
    case kLeft:
        mFillWidth = FillOf(mValue, mWidth);
        break;
    case kRight: {
        const int32_t c = FillOf(mValue, mWidth);
        mFillX = ClampToInt(int64_t{mWidth} - c);
        mFillWidth = c;
        break;
    }
    case kTop:
        mFillHeight = FillOf(mValue, mHeight);
        break;
    case kBottom: {
        const int32_t c = FillOf(mValue, mHeight);
        mFillY = ClampToInt(int64_t{mHeight} - c);
        mFillHeight = c;
        break;
    }
    default:
        break;
    }
}

void sObjectBar::Draw(Zest::Graphics* g)
{
    if (!mVisible)
        return;
    if (mBackImage != nullptr)
        g->DrawImage(mBackImage, mX, mY);
    if (mImage != nullptr)
        g->DrawImage(mImage, ClampToInt(int64_t{mX} + mFillX), ClampToInt(int64_t{mY} + mFillY),
                     Zest::Rect(mFillX, mFillY, mFillWidth, mFillHeight));
    if (mKnobImage == nullptr)
        return;
    // A knob without a bar image centres on the bar's own rectangle.
    const int32_t barWidth = mImage != nullptr ? mImage->GetWidth() : mWidth;
    const int32_t barHeight = mImage != nullptr ? mImage->GetHeight() : mHeight;
    if (mOrientation == kLeft || mOrientation == kRight) {
        mKnobX = ClampToInt(int64_t{mX} + (mOrientation == kLeft ? mFillWidth : mFillX) - (mKnobWidth >> 1));
        mKnobY = ClampToInt(int64_t{mY} + mFillY - ((int64_t{mKnobHeight} - barHeight) >> 1));
    } else {
        mKnobX = ClampToInt(int64_t{mX} + mFillX - ((int64_t{mKnobWidth} - barWidth) >> 1));
        mKnobY = ClampToInt(int64_t{mY} + (mOrientation == kTop ? mFillHeight : mFillY) - (mKnobHeight >> 1));
    }
    g->DrawImage(mKnobImage, mKnobX, mKnobY);
}

bool sObjectBar::HitsBarOrKnob(int x, int y) const
{
    if (HitTestRect(Zest::Rect(mX, mY, mWidth, mHeight), x, y))
        return true;
    return mKnobImage != nullptr && HitTestRect(Zest::Rect(mKnobX, mKnobY, mKnobWidth, mKnobHeight), x, y);
}

void sObjectBar::MouseMove(int x, int y)
{
    if (!mInteractive)
        return;
    // The parent hands presses only to its focused child, and a button the
    // mouse left gives the focus up to nobody: a bar that waited for a
    // sibling to hand it over would, in a dialog, almost never get a press.
    // So it takes the focus nobody holds, as the buttons do.
    if (mVisible && HitsBarOrKnob(x, y) && mParent != nullptr) {
        if (mParent->mFocusedChild != nullptr)
            mParent->mFocusedChild->FocusIfSibling(this);
        else
            TakeFocus();
    }
    if (mDragging)
        SetFromPoint(x, y);
}

bool sObjectBar::MouseDown(int x, int y, int /*clickCount*/)
{
    if (!mInteractive || !HitsBarOrKnob(x, y))
        return false;
    mDragging = true;
    SetFromPoint(x, y);
    return true;
}

bool sObjectBar::MouseUp(int /*x*/, int /*y*/, int /*clickCount*/)
{
    if (!mInteractive || !mDragging)
        return false;
    mDragging = false;
    return true;
}

bool sObjectBar::FocusIfSibling(sObject* other)
{
    if (mDragging)
        return false;
    return sSprite::FocusIfSibling(other);
}

void sObjectBar::SetFromPoint(int x, int y)
{
    // Measured from the far end, as a fraction of the bar's extent; a bar
    // without extent reads as empty.
    float v = 0;
    const bool horizontal = mOrientation == kLeft || mOrientation == kRight;
    const int32_t extent = horizontal ? mWidth : mHeight;
    if (extent != 0) {
        const float fromEnd = horizontal ? static_cast<float>(int64_t{mX} + mWidth - x)
                                         : static_cast<float>(int64_t{mY} + mHeight - y);
        const float share = fromEnd / static_cast<float>(extent);
        v = (mOrientation == kLeft || mOrientation == kTop) ? 1.0f - share : share;
    }
    if (!(v >= 0.0f))
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    mTarget = v;
    mValue = v;
    if (mListener != nullptr)
        mListener->OnBarChanged(mName, v);
}

void sObjectBar::SetValue(float value)
{
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    mTarget = value;
}
