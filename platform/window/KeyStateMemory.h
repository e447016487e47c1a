#pragma once
// What the application was told of the keyboard, kept while its main window
// is made again (every mode switch). SDL forgets its keys as a window goes:
// it sends a release of every held key to the window being destroyed, let go
// or not, and passes on no later release of a key it no longer knows as
// held. Which keys the application still takes as down, and which it must
// be told are up, is decided here from SDL's events, from the display's own
// key events and from what the keyboard holds now. Plain numbers in and out
// (Windows virtual-key codes, the display's key numbers), so a test drives
// it without a window.
//
// Every press is kept by the physical key it came from, and its release is
// paired with it by that key, never by what the layout makes the key type:
// the layout may change while a key is held, and the same key types other
// symbols on other layouts. A virtual key is down while any of its keys is
// (the two Shift keys are one virtual key).
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

namespace plat {

// A physical key as the events name it; a field not known is 0.
struct PhysicalKey {
    // As the display numbers it (an X keycode): the key whatever the
    // layout, and what the display's own events and its keyboard's state
    // name it by.
    unsigned key = 0;
    // SDL's scancode, which names the same key in SDL's own events.
    int code = 0;
    // The SDL key code it had as it went down: the keyboard can be asked by
    // it where the display's number is not known.
    int32_t symbol = 0;
};

class KeyStateMemory {
public:
    // Whether a key is held now: 1 held, 0 not, -1 nobody can say (a video
    // driver that cannot be asked, a key without a symbol there). Given the
    // physical key as it went down and the virtual key it was told as.
    using Probe = std::function<int(const PhysicalKey& at, uint8_t vk)>;

    struct Pressed {
        uint8_t vk;    // what the application is told: the virtual key the physical key went down as
        bool wasDown;  // the application knows the key as down already
    };

    // A window gained the keyboard. SDL follows this with a press of each
    // modifier it finds held at that moment (Press with heldAtFocus).
    void FocusGained();
    // Whether the presses of keys found held at the focus may still come.
    bool InFocusReport() const { return mInFocusReport; }

    // A press in a live window; repeat: SDL's word that it repeats a key it
    // holds; heldAtFocus: one of those reported at the focus. A press of a
    // physical key held already is its repeat (or a key held through a mode
    // switch that the new window is told of as a new press) and keeps the
    // virtual key it went down as. Where the display's number of the key is
    // known, what the display said of it decides: a press of a key it let
    // go is a new one, whatever SDL says.
    Pressed Press(uint8_t vk, bool repeat, bool heldAtFocus, const PhysicalKey& at = {});
    // A release in a live window. The virtual key to tell the application
    // is up: the one the key went down as; 0 where there is none to tell
    // (the key was never told down, or the other key of its kind is held).
    uint8_t Release(uint8_t vk, const PhysicalKey& at = {});
    // A release SDL sent for a window already destroyed: the key may be let
    // go or still held; what the keyboard holds decides (LetGoUnseen).
    void ReleaseInGoneWindow(uint8_t vk, const PhysicalKey& at = {});

    // Whether the physical key is held for the application.
    bool Holds(const PhysicalKey& at) const { return Find(at, 0) >= 0; }

    // The report of keys held at the focus is over: the modifiers told
    // down and not found held were let go while no window of ours had the
    // keyboard. Their releases, for the application.
    std::vector<uint8_t> EndFocusReport();

    // Keys told down that were let go unseen: the probe says they are not
    // held, or it cannot say and SDL sent their release to a window that
    // is gone. Their releases, for the application.
    std::vector<uint8_t> LetGoUnseen(const Probe& held);

    // The display let go of a physical key where nobody passed it on (to a
    // window already gone, or of a key SDL no longer took as held). Their
    // releases, for the application.
    std::vector<uint8_t> LetGoOf(unsigned key);

    // The display's whole keyboard at one moment of its event stream (as a
    // window of ours gains the keyboard or the pointer), by its key numbers:
    // a key told down that was not held then was let go while no window of
    // ours heard it, and a press of it that follows is a new one. Keys whose
    // number is not known are left to the other rules. Their releases, for
    // the application.
    std::vector<uint8_t> KeyboardWas(const std::bitset<256>& held);

    // Told down and not since up: while any key it went down as is held.
    bool IsDown(uint8_t vk) const;
    bool AnyDown() const { return !mHeld.empty(); }
    // The display's numbers of the physical keys held for the application.
    std::bitset<256> KeysDown() const;

private:
    struct Held {
        PhysicalKey at;
        uint8_t vk = 0;
        bool heldAtFocus = false;
        bool releasedInGoneWindow = false;
    };

    // The held key the event names: by the display's number, else by SDL's
    // scancode, else (neither known) the first held without either that went
    // down as vk. -1 for none.
    int Find(const PhysicalKey& at, uint8_t vk) const;
    // Forgets a held key; the virtual key it went down as when that is up
    // now, else 0.
    uint8_t Forget(size_t index);
    template <class Pred>
    std::vector<uint8_t> ForgetWhere(Pred pred);

    std::vector<Held> mHeld;
    bool mInFocusReport = false;
};

// The keys down as a window of ours opens over the application (a box, a
// prompt): they were pressed for the window behind it, so their repeats and
// the text they type are not the new window's, until they are let go.
// Fed the display's own key events, which come ahead of what SDL makes of
// them.
class KeysDownBefore {
public:
    // held: the display's numbers of the keys held for the application.
    explicit KeysDownBefore(const std::bitset<256>& held) : mHeld(held) {}
    // The display's key event; whether what SDL makes of it (the press, the
    // text it types) belongs to a key down before, to be passed over.
    bool PassOver(bool press, unsigned key);
    // The display's whole keyboard at one moment of its event stream: a key
    // not held then was let go, and a press of it after is a new one.
    void KeyboardWas(const std::bitset<256>& held) { mHeld &= held; }

private:
    std::bitset<256> mHeld;
};

} // namespace plat
