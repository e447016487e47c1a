#include "platform/window/KeyStateMemory.h"

#include "platform/window/VirtualKeys.h"

namespace plat {

void KeyStateMemory::FocusGained()
{
    mInFocusReport = true;
    for (Held& h : mHeld)
        h.heldAtFocus = false;
}

int KeyStateMemory::Find(const PhysicalKey& at, uint8_t vk) const
{
    if (at.key != 0) {
        for (size_t i = 0; i < mHeld.size(); ++i) {
            if (mHeld[i].at.key == at.key)
                return static_cast<int>(i);
        }
    }
    // SDL's own events name the key by its scancode alone: the same key as
    // one the display named, or one SDL found held by itself.
    if (at.code != 0) {
        for (size_t i = 0; i < mHeld.size(); ++i) {
            const PhysicalKey& h = mHeld[i].at;
            if (h.code == at.code && (h.key == 0 || at.key == 0))
                return static_cast<int>(i);
        }
        return -1;
    }
    if (at.key != 0 || vk == 0)
        return -1;
    for (size_t i = 0; i < mHeld.size(); ++i) {
        const Held& h = mHeld[i];
        if (h.vk == vk && h.at.key == 0 && h.at.code == 0)
            return static_cast<int>(i);
    }
    return -1;
}

uint8_t KeyStateMemory::Forget(size_t index)
{
    const uint8_t vk = mHeld[index].vk;
    mHeld.erase(mHeld.begin() + static_cast<std::ptrdiff_t>(index));
    return IsDown(vk) ? 0 : vk;
}

template <class Pred>
std::vector<uint8_t> KeyStateMemory::ForgetWhere(Pred pred)
{
    std::vector<uint8_t> released;
    for (size_t i = 0; i < mHeld.size();) {
        if (!pred(mHeld[i])) {
            ++i;
            continue;
        }
        if (uint8_t vk = Forget(i))
            released.push_back(vk);
    }
    return released;
}

KeyStateMemory::Pressed KeyStateMemory::Press(uint8_t vk, bool repeat, bool heldAtFocus, const PhysicalKey& at)
{
    const int found = Find(at, vk);
    if (found >= 0) {
        Held& h = mHeld[static_cast<size_t>(found)];
        // What a later event says of the key that an earlier one did not
        // (SDL's report of a modifier held at the focus names no display
        // number) is kept.
        if (h.at.key == 0)
            h.at.key = at.key;
        if (h.at.code == 0)
            h.at.code = at.code;
        if (h.at.symbol == 0)
            h.at.symbol = at.symbol;
        h.heldAtFocus = h.heldAtFocus || heldAtFocus;
        h.releasedInGoneWindow = false;
        return Pressed{h.vk, true};
    }
    // A key the display let go and pressed again is a new press even where
    // SDL took the release for a repeat; without the display's word, SDL's
    // is all there is.
    const bool wasDown = IsDown(vk) || ((repeat || heldAtFocus) && at.key == 0);
    Held h;
    h.at = at;
    h.vk = vk;
    h.heldAtFocus = heldAtFocus;
    mHeld.push_back(h);
    return Pressed{vk, wasDown};
}

uint8_t KeyStateMemory::Release(uint8_t vk, const PhysicalKey& at)
{
    const int found = Find(at, vk);
    return found >= 0 ? Forget(static_cast<size_t>(found)) : 0;
}

void KeyStateMemory::ReleaseInGoneWindow(uint8_t vk, const PhysicalKey& at)
{
    const int found = Find(at, vk);
    if (found >= 0)
        mHeld[static_cast<size_t>(found)].releasedInGoneWindow = true;
}

std::vector<uint8_t> KeyStateMemory::EndFocusReport()
{
    if (!mInFocusReport)
        return {};
    mInFocusReport = false;
    // SDL names only the modifiers found held; the other keys are left to
    // LetGoUnseen.
    return ForgetWhere([](const Held& h) {
        return !h.heldAtFocus && (h.vk == VK_SHIFT_ || h.vk == VK_CONTROL_ || h.vk == VK_MENU_);
    });
}

std::vector<uint8_t> KeyStateMemory::LetGoOf(unsigned key)
{
    if (key == 0)
        return {};
    return ForgetWhere([key](const Held& h) { return h.at.key == key; });
}

std::vector<uint8_t> KeyStateMemory::KeyboardWas(const std::bitset<256>& held)
{
    return ForgetWhere([&held](const Held& h) { return h.at.key != 0 && h.at.key < 256 && !held[h.at.key]; });
}

std::vector<uint8_t> KeyStateMemory::LetGoUnseen(const Probe& held)
{
    return ForgetWhere([&held](const Held& h) {
        const int now = held(h.at, h.vk);
        // A key nobody can ask about stays down unless SDL said it went up:
        // a spurious release the next repeat undoes is better than a key
        // stuck down for the game.
        return now == 0 || (now < 0 && h.releasedInGoneWindow);
    });
}

bool KeyStateMemory::IsDown(uint8_t vk) const
{
    for (const Held& h : mHeld) {
        if (h.vk == vk)
            return true;
    }
    return false;
}

std::bitset<256> KeyStateMemory::KeysDown() const
{
    std::bitset<256> down;
    for (const Held& h : mHeld) {
        if (h.at.key != 0 && h.at.key < 256)
            down[h.at.key] = true;
    }
    return down;
}

bool KeysDownBefore::PassOver(bool press, unsigned key)
{
    if (key == 0 || key >= 256 || !mHeld[key])
        return false;
    if (press)
        return true;
    mHeld[key] = false;
    return false;
}

} // namespace plat
