/*
 * Keeps the state behind the widget tree's entry points: the mouse mapping, held buttons and keys,
 * focus and one dirty flag for the whole screen. MarkAllDirty raises that flag, UpdateFrame only
 * reports it, and DrawScreen takes it down. Button presses and releases update their masks and
 * then pass through MouseMove, so a click also records the position.
 */
#include "core/WidgetManager.h"

namespace Zest {

WidgetManager::WidgetManager(ZestAppBase* app) : mApp(app) {}

WidgetManager::~WidgetManager() = default;

void WidgetManager::Resize(const Rect& mouseSource, const Rect& mouseDest)
{
    mMouseSourceRect = mouseSource;
    mMouseDestRect = mouseDest;
    // Assumes equal margins on both sides: a destination at x 80 that is 640 wide gives 640 + 2 *
    // 80 = 800.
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

// Forgets the pressed buttons but leaves mActualDownButtons, which still tells what is physically
// held.
void WidgetManager::CancelMousePress()
{
    mDownButtons = 0;
}

namespace {
// The button bit a click code stands for: 1 left, 2 right, 4 middle.
int ButtonBit(int clickCount)
{
    // The sign is tested first, so -1 and -2 both give 2; codes 1 and 2 both fall through to 1.
    if (clickCount < 0)
        return 2;
    if (clickCount == 3)
        return 4;
    return 1;
}
} // namespace

bool WidgetManager::MouseMove(int x, int y)
{
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    return true;
}

bool WidgetManager::MouseDown(int x, int y, int clickCount)
{
    mActualDownButtons |= ButtonBit(clickCount);
    mDownButtons |= ButtonBit(clickCount);
    return MouseMove(x, y);
}

bool WidgetManager::MouseUp(int x, int y, int clickCount)
{
    mActualDownButtons &= ~ButtonBit(clickCount);
    mDownButtons &= ~ButtonBit(clickCount);
    return MouseMove(x, y);
}

bool WidgetManager::MouseWheel(int delta)
{
    (void)delta;
    return true;
}

bool WidgetManager::MouseExit()
{
    mMouseIn = false;
    return true;
}

bool WidgetManager::KeyDown(int key)
{
    // The table has 255 entries, so the highest key kept is 254; others are ignored but still
    // reported as handled.
    if (key >= 0 && key < 255)
        mKeyDown[key] = true;
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    if (key >= 0 && key < 255)
        mKeyDown[key] = false;
    return true;
}

bool WidgetManager::KeyChar(int character)
{
    (void)character;
    return true;
}

} // namespace Zest
