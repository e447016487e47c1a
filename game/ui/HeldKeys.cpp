/*
 * Keeps a set of held keys: TakeHeldNow fills it, Down only reads it, and Up takes a released key
 * out, so its next press counts.
 */
#include "game/ui/HeldKeys.h"

#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"

namespace Zest {

void HeldKeys::TakeHeldNow()
{
    // Emptied first, so without an application no key of an earlier call stays.
    mHeld.reset();
    if (gAppBase == nullptr || gAppBase->mWidgetManager == nullptr)
        return;
    for (int32_t key = 0; key < kKeys; ++key)
        mHeld[static_cast<size_t>(key)] = gAppBase->mWidgetManager->mKeyDown[key];
}

bool HeldKeys::Down(int32_t key) const
{
    return key < 0 || key >= kKeys || !mHeld[static_cast<size_t>(key)];
}

bool HeldKeys::Up(int32_t key)
{
    if (key < 0 || key >= kKeys || !mHeld[static_cast<size_t>(key)])
        return true;
    mHeld[static_cast<size_t>(key)] = false;
    return false;
}

} // namespace Zest
