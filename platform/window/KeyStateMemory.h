#pragma once
// What the application was told of the keyboard, kept while its main window
// is made again (every mode switch). SDL forgets its keys as a window goes:
// it sends a release of every held key to the window being destroyed, let go
// or not, and passes on no later release of a key it no longer knows as
// held. Which keys the application still takes as down, and which it must
// be told are up, is decided here from SDL's events and from what the
// keyboard holds now. Plain numbers in and out (Windows virtual-key codes),
// so a test drives it without a window.
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

namespace plat {

class KeyStateMemory {
public:
    // Whether the key of a virtual-key code is held now: 1 held, 0 not, -1
    // nobody can say (a video driver that cannot be asked, a key without a
    // symbol there).
    using Probe = std::function<int(uint8_t vk)>;

    // A window gained the keyboard. SDL follows this with a press of each
    // modifier it finds held at that moment (Press with heldAtFocus).
    void FocusGained();
    // Whether the presses of keys found held at the focus may still come.
    bool InFocusReport() const { return mInFocusReport; }

    // A press in a live window; heldAtFocus: one of those reported at the
    // focus; key: the physical key it came from as the display numbers it
    // (an X keycode), 0 where that is not known. Returns whether the
    // application knows the key as down already (a repeat, or a key held
    // through a mode switch that the new window is told of as a new press).
    bool Press(uint8_t vk, bool repeat, bool heldAtFocus, unsigned key = 0);
    // A release in a live window: the application is told.
    void Release(uint8_t vk);
    // A release SDL sent for a window already destroyed: the key may be let
    // go or still held; what the keyboard holds decides (LetGoUnseen).
    void ReleaseInGoneWindow(uint8_t vk);

    // The report of keys held at the focus is over: the modifiers told
    // down and not found held were let go while no window of ours had the
    // keyboard. Their releases, for the application.
    std::vector<uint8_t> EndFocusReport();

    // Keys told down that were let go unseen: the probe says they are not
    // held, or it cannot say and SDL sent their release to a window that
    // is gone. Their releases, for the application.
    std::vector<uint8_t> LetGoUnseen(const Probe& held);

    // The display let go of a physical key where nobody passed it on (to a
    // window already gone, or of a key SDL no longer took as held): every
    // key told down from it is up. The key, not what the layout types with
    // it, pairs the release with its press: the layout may have changed in
    // between, and the same key types other symbols on other layouts.
    // Their releases, for the application.
    std::vector<uint8_t> LetGoOf(unsigned key);

    // Told down and not since up.
    bool IsDown(uint8_t vk) const { return mToldDown[vk]; }
    // The physical key a key told down came from; 0 where not known.
    unsigned KeyOf(uint8_t vk) const { return mToldDown[vk] ? mKeyOf[vk] : 0; }
    bool AnyDown() const { return mToldDown.any(); }

private:
    std::bitset<256> mToldDown;
    std::bitset<256> mHeldAtFocus;
    std::bitset<256> mReleasedInGoneWindow;
    bool mInFocusReport = false;
    unsigned mKeyOf[256] = {};
};

} // namespace plat
