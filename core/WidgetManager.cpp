#include "core/WidgetManager.h"

namespace Zest {

WidgetManager::WidgetManager(ZestAppBase* app) : mApp(app) {}

WidgetManager::~WidgetManager() = default;

void WidgetManager::Resize(const Rect& mouseSource, const Rect& mouseDest)
{
    mMouseSourceRect = mouseSource;
    mMouseDestRect = mouseDest;
    mWidth = mouseDest.mWidth + 2 * mouseDest.mX;
    mHeight = mouseDest.mHeight + 2 * mouseDest.mY;
}

void WidgetManager::RemapMouse(int& x, int& y) const
{
    // A degenerate source (no display yet) leaves the position alone rather
    // than divide by zero.
    if (mMouseSourceRect.mWidth != 0)
        x = (x - mMouseSourceRect.mX) * mMouseDestRect.mWidth / mMouseSourceRect.mWidth + mMouseDestRect.mX;
    if (mMouseSourceRect.mHeight != 0)
        y = (y - mMouseSourceRect.mY) * mMouseDestRect.mHeight / mMouseSourceRect.mHeight + mMouseDestRect.mY;
}

bool WidgetManager::UpdateFrame()
{
    ++mUpdateCnt;
    return mDirty;
}

bool WidgetManager::DrawScreen()
{
    bool drew = mDirty;
    mDirty = false;
    return drew;
}

void WidgetManager::MarkAllDirty()
{
    mDirty = true;
}

void WidgetManager::GotFocus()
{
    mHasFocus = true;
}

void WidgetManager::LostFocus()
{
    mHasFocus = false;
}

void WidgetManager::CancelMousePress()
{
    mDownButtons = 0;
}

} // namespace Zest
