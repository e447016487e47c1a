/*
 * Toggles a check box on the press: MouseMove records the hover, MouseDown relies on that instead
 * of its own coordinates, and Click reports the new state.
 */
#include "game/ui/ObjCheckbox.h"

void sObjCheckbox::MouseMove(int x, int y)
{
    if (!mVisible || mState == kDisabled)
        return;
    if (HitTest(x, y)) {
        if (TakeFocusOnHover())
            mHovered = true;
    } else {
        mHovered = false;
    }
}

bool sObjCheckbox::MouseDown(int /*x*/, int /*y*/, int clickCount)
{
    if (!mHovered || clickCount < 0)
        return false;
    mState = mState == kNormal ? kOver : kNormal;
    // The toggle comes first because Click passes IsChecked() to the listener, which must hear the
    // new value.
    Click();
    return true;
}

bool sObjCheckbox::MouseUp(int /*x*/, int /*y*/, int /*clickCount*/)
{
    return false;
}

void sObjCheckbox::MouseDrag(int x, int y)
{
    if (!mVisible || mState == kDisabled)
        return;
    if (mParent != nullptr && mParent->mFocusedChild == this && !HitTest(x, y))
        mParent->mFocusedChild = nullptr;
}

void sObjCheckbox::Click()
{
    if (mListener != nullptr)
        mListener->OnCheck(mName, IsChecked());
}
