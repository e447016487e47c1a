#include "game/ui/Object.h"

bool sObject::TakeFocus()
{
    if (mParent == nullptr)
        return false;
    mParent->mFocusedChild = this;
    return true;
}

bool sObject::FocusIfSibling(sObject* other)
{
    if (other == nullptr || other->mParent != mParent)
        return false;
    return other->TakeFocus();
}

bool HitTestRect(const Zest::Rect& rect, int x, int y)
{
    // In 64 bits: a rectangle at the end of the int range must not wrap.
    int64_t right = int64_t(rect.mX) + rect.mWidth;
    int64_t bottom = int64_t(rect.mY) + rect.mHeight;
    return rect.mX <= x && x <= right && rect.mY <= y && y <= bottom;
}
