#pragma once
// The X server's keyboard beside SDL's: the key events as the server sent
// them, its word of the keys held, what those need of the display's
// keyboard, and whether a key is held now.
#include <bitset>
#include <cstdint>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace plat {

// Whether a key is held on the window's display now: 1 held, 0 not, -1
// where that cannot be asked (another video driver, a key known neither by
// its X keycode nor by a keysym of its own). The key goes by its X keycode
// where that is known (xKeycode, not 0), which names the same key on every
// layout; else by the keysym of its SDL key code, which does only for keys
// whose symbol no layout changes (modifiers, arrows, function keys).
int SdlKeyIsDown(SDL_Window* window, unsigned xKeycode, int32_t sdlKey);
// The X keysym of every key the game knows by an SDL key code; 0 for others.
unsigned long X11KeysymOfSdlKey(int32_t sdlKey);
// A key event as the X server sent it, seen (through SDL's system-window
// events) before SDL acts on it. SDL passes on no key let go in a window
// already destroyed, nor one it no longer takes as held; and the modifiers
// it names are those it takes as held when it handles the event: its own
// reading of the keyboard as a window gains the focus reflects the keyboard
// of that moment, ahead of the events still queued, and may have let Alt go
// before the Enter pressed with it arrives.
struct RawKeyEvent {
    bool press = false;
    // The key itself, as the X server numbers it: SDL's scancode is made
    // from it, and it stays the same key whatever the layout, its group
    // and the modifiers held make it type.
    unsigned keycode = 0;
    bool alt = false;    // held as the key went down or up
    bool ctrl = false;
    bool altGr = false;  // the layout's third level (AltGr) held
    // Whether the server repeats the key while it is held: a press of a
    // key it does not repeat is always a new one.
    bool repeats = true;
};
// What key events need of an X display's keyboard beyond the events
// themselves: which keys the server repeats and which modifier AltGr sets.
// Asked of the server at the first key event and again only after the
// server said the keyboard changed (a layout or mapping loaded, repeat
// turned on or off), never at every key.
struct X11KeyboardFacts {
    const void* display = nullptr;  // the connection they were asked on; null: to be asked
    int xkbEventType = -1;          // the XKB extension's events there, -1 without it
    bool repeatOn = true;           // the server repeats held keys at all
    std::bitset<256> repeatingKeys = std::bitset<256>().set();  // by keycode
    unsigned altGrMask = 0;         // the modifier bits of AltGr's key (level three, mode switch)
};
// Has SDL pass on the X server's events; false on another video driver.
bool EnableRawKeyEvents();
// The key event in one of SDL's system-window events; false for any other.
// The server's word that its keyboard changed leaves facts to be asked
// again at the next key.
bool RawKeyEventOf(const SDL_SysWMmsg* message, X11KeyboardFacts& facts, RawKeyEvent& out);
// The keyboard in one of SDL's system-window events: the X server's word of
// which keys were held (by keycode) as a window of ours gained the keyboard
// or the pointer, at that place in the order of its events (KeymapNotify,
// which follows every FocusIn and EnterNotify); false for any other event.
bool KeymapEventOf(const SDL_SysWMmsg* message, std::bitset<256>& held);

} // namespace plat
