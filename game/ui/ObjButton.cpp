/*
 * Implements a layout button: an image with one cell per state, a centred label and a click sent
 * to the listener. Stored properties are applied first, then OnLoaded looks up the font they name,
 * and SetListener works out the image cells and the hit rectangle that drawing and mouse handling
 * rely on. The mouse methods move mState from normal to over to pressed and back, with hovering
 * tied to the parent's focused child.
 */
#include "game/ui/ObjButton.h"

#include <cstdint>
#include <cstdlib>

#include "game/ui/LytFactory.h"
#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "game/ui/Sprite.h"
#include "game/ui/Text.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"

namespace {

// Rectangles come from the layout file and may sit at the ends of the int
// range; sums are taken in 64 bits and brought back into it.
int32_t ClampToInt(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

} // namespace

void ApplyLytButtonProperties(sObject* object)
{
    // The cast is unchecked, so object must really be an sObjButton; the same holds for the two
    // functions below.
    auto* button = static_cast<sObjButton*>(object);
    // A label without "_colorItem" starts at alpha 0, while a parsed colour is opaque.
    button->mLabelColor = Zest::Color(255, 255, 255, 0);
    for (const auto& [key, value] : object->mProperties) {
        if (ApplyLytRectProperty(object, key, value))
            continue;
        if (key == "_keyText") {
            button->mLabel = GetLytText(value);
        } else if (key == "_keyImg") {
            // Only the last one is fetched: releasing the vector gives back
            // the use of that one key.
            if (&value == &LytImageKey(object))
                button->mImage = GetLytImage(value);
        } else if (key == "_intDeltaX") {
            button->mLabelOffsetX = LytParseInt(value);
        } else if (key == "_intDeltaY") {
            button->mLabelOffsetY = LytParseInt(value);
        } else if (key == "_strFontName") {
            button->mFontName = value;
        } else if (key == "_colorItem") {
            button->mLabelColor = LytParseColor(value);
        }
    }
}

Zest::Image** LytButtonImageSlot(sObject* object)
{
    return &static_cast<sObjButton*>(object)->mImage;
}

void SetLytButtonFadeAlpha(sObject* object, int32_t alpha)
{
    static_cast<sObjButton*>(object)->mLabelColor.mAlpha = alpha;
}

void sObjButton::OnLoaded()
{
    mFont = LytFontByName(mFontName);
}

void sObjButton::SetListener(sListener* listener)
{
    sObject::SetListener(listener);
    // Cleared first because an image without four columns sets no disabled cell, and a button
    // without an image sets none at all.
    for (Zest::Rect& rect : mStateRects)
        rect = Zest::Rect();
    if (mImage != nullptr) {
        const int32_t w = mImage->GetWidth();
        const int32_t h = mImage->GetHeight();
        switch (mImage->mNumCols) {
        // With two cells, over and pressed share the second one.
        case 2: {
            const int32_t c = w >> 1;
            mStateRects[kNormal] = Zest::Rect(0, 0, c, h);
            mStateRects[kOver] = Zest::Rect(c, 0, c, h);
            mStateRects[kPressed] = Zest::Rect(c, 0, c, h);
            break;
        }
        case 3: {
            const int32_t c = w / 3;
            mStateRects[kNormal] = Zest::Rect(0, 0, c, h);
            mStateRects[kOver] = Zest::Rect(c, 0, c, h);
            mStateRects[kPressed] = Zest::Rect(2 * c, 0, c, h);
            break;
        }
        // Only this layout has a disabled cell, and it comes first. An image 200 wide gives cells
        // of 50: disabled at 0, normal at 50, over at 100, pressed at 150.
        case 4: {
            const int32_t c = w >> 2;
            mStateRects[kDisabled] = Zest::Rect(0, 0, c, h);
            mStateRects[kNormal] = Zest::Rect(c, 0, c, h);
            mStateRects[kOver] = Zest::Rect(2 * c, 0, c, h);
            mStateRects[kPressed] = Zest::Rect(3 * c, 0, c, h);
            break;
        }
        default:
            mStateRects[kNormal] = Zest::Rect(0, 0, w, h);
            mStateRects[kOver] = Zest::Rect(0, 0, w, h);
            mStateRects[kPressed] = Zest::Rect(0, 0, w, h);
            break;
        }
    }
    // The size without its sign; a mirrored button is hit where it is drawn.
    mHitRect = Zest::Rect(mX, mY, ClampToInt(std::llabs(mWidth)), ClampToInt(std::llabs(mHeight)));
}

void sObjButton::Draw(Zest::Graphics* g)
{
    if (!mVisible)
        return;
    // mState indexes mStateRects, so a value outside the known states draws no image.
    if (mImage != nullptr && mState >= kDisabled && mState <= kPressed)
        g->DrawImageStretched(mImage, SpriteDestRect(this, g), mStateRects[mState]);
    if (mLabel.empty())
        return;
    int32_t tx = 0;
    int32_t ty = 0;
    if (mFont != nullptr) {
        const int32_t ascent = mFont->GetAscent();
        // Centres the text: a hit rectangle at x 100, 80 wide, with a label 50 wide gives 100 + 15
        // = 115.
        tx = ClampToInt(mHitRect.mX + ((int64_t{mHitRect.mWidth} - mFont->StringWidth(mLabel)) >> 1));
        // With y 20, height 30 and ascent 12 this is 20 + ((12 + 30 - 2 - 1) >> 1) = 39.
        ty = ClampToInt(mHitRect.mY + ((int64_t{ascent} + mHitRect.mHeight - ascent / 6 - 1) >> 1));
    }
    // A pressed label is shifted one pixel right and down.
    const int32_t pressed = mState == kPressed ? 1 : 0;
    g->SetFont(mFont);
    g->SetColor(mLabelColor);
    g->DrawString(mLabel, ClampToInt(int64_t{tx} + mLabelOffsetX + pressed),
                  ClampToInt(int64_t{ty} + mLabelOffsetY + pressed));
}

bool sObjButton::TakeFocusOnHover()
{
    // Without a parent there is no focus to take, so MouseMove leaves the state unchanged even
    // inside the button.
    if (mParent == nullptr)
        return false;
    if (mParent->mFocusedChild == nullptr)
        return TakeFocus();
    // The child that holds the focus is asked whether this button may have it.
    return mParent->mFocusedChild->FocusIfSibling(this);
}

bool sObjButton::HitTest(int x, int y) const
{
    return HitTestRect(mHitRect, x, y);
}

void sObjButton::MouseMove(int x, int y)
{
    if (!mVisible || mState == kDisabled)
        return;
    if (HitTest(x, y)) {
        if (!TakeFocusOnHover())
            return;
        // Moving about inside the button must not undo a press, or the release would not click.
        if (mState != kPressed)
            mState = kOver;
    } else {
        // Leaving also cancels a press.
        mState = kNormal;
    }
}

void sObjButton::MouseDrag(int x, int y)
{
    if (!mVisible || mState == kDisabled)
        return;
    // Dragging off the button gives up both focus and press, so a later MouseUp finds no kPressed
    // and sends no click. Dragging back in does not restore them.
    if (mParent != nullptr && mParent->mFocusedChild == this && !HitTest(x, y)) {
        mParent->mFocusedChild = nullptr;
        mState = kNormal;
    }
}

bool sObjButton::MouseDown(int /*x*/, int /*y*/, int clickCount)
{
    // Negative counts are the right button.
    if (mState != kOver || clickCount < 0)
        return false;
    mState = kPressed;
    return true;
}

bool sObjButton::MouseUp(int /*x*/, int /*y*/, int /*clickCount*/)
{
    if (mState != kPressed)
        return false;
    // Changed before Click, so no member is written after the listener has run.
    mState = kOver;
    Click();
    return true;
}

void sObjButton::Click()
{
    if (mListener != nullptr)
        mListener->OnClick(mName);
}
