#include "platform/window/KeyStateMemory.h"

#include "platform/window/VirtualKeys.h"

namespace plat {

void KeyStateMemory::FocusGained()
{
    mInFocusReport = true;
    mHeldAtFocus.reset();
}

bool KeyStateMemory::Press(uint8_t vk, bool repeat, bool heldAtFocus, unsigned key)
{
    const bool wasDown = repeat || heldAtFocus || mToldDown[vk];
    // A press of a held key that does not say where it came from (SDL's
    // report of the modifiers held at the focus) keeps the key it had.
    if (key != 0 || !mToldDown[vk])
        mKeyOf[vk] = key;
    if (heldAtFocus)
        mHeldAtFocus[vk] = true;
    mToldDown[vk] = true;
    mReleasedInGoneWindow[vk] = false;
    return wasDown;
}

void KeyStateMemory::Release(uint8_t vk)
{
    mToldDown[vk] = false;
    mReleasedInGoneWindow[vk] = false;
}

void KeyStateMemory::ReleaseInGoneWindow(uint8_t vk)
{
    if (mToldDown[vk])
        mReleasedInGoneWindow[vk] = true;
}

std::vector<uint8_t> KeyStateMemory::EndFocusReport()
{
    std::vector<uint8_t> released;
    if (!mInFocusReport)
        return released;
    mInFocusReport = false;
    // SDL names only the modifiers found held; the other keys are left to
    // LetGoUnseen.
    for (uint8_t vk : {uint8_t{VK_SHIFT_}, uint8_t{VK_CONTROL_}, uint8_t{VK_MENU_}}) {
        if (!mToldDown[vk] || mHeldAtFocus[vk])
            continue;
        Release(vk);
        released.push_back(vk);
    }
    return released;
}

std::vector<uint8_t> KeyStateMemory::LetGoOf(unsigned key)
{
    std::vector<uint8_t> released;
    if (key == 0)
        return released;
    for (size_t vk = 1; vk < mToldDown.size(); ++vk) {
        if (!mToldDown[vk] || mKeyOf[vk] != key)
            continue;
        Release(static_cast<uint8_t>(vk));
        released.push_back(static_cast<uint8_t>(vk));
    }
    return released;
}

std::vector<uint8_t> KeyStateMemory::LetGoUnseen(const Probe& held)
{
    std::vector<uint8_t> released;
    if (mToldDown.none())
        return released;
    for (size_t vk = 1; vk < mToldDown.size(); ++vk) {
        if (!mToldDown[vk])
            continue;
        const int now = held(static_cast<uint8_t>(vk));
        // A key nobody can ask about stays down unless SDL said it went up:
        // a spurious release the next repeat undoes is better than a key
        // stuck down for the game.
        if (now == 1 || (now < 0 && !mReleasedInGoneWindow[vk]))
            continue;
        Release(static_cast<uint8_t>(vk));
        released.push_back(static_cast<uint8_t>(vk));
    }
    return released;
}

} // namespace plat
