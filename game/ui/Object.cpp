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
