#pragma once
// The keyboard's events as the key and character messages the application's
// windows are posted: SDL's key and text events, read beside the X server's
// own key events where SDL passes those on, and what the application was
// told of the keyboard (platform/window/KeyStateMemory.h), kept while its
// main window is made again. Main thread only, as the events are.
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/sdl/x11/XKeyboard.h"
#include "platform/window/KeyStateMemory.h"
#include "platform/window/Window.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_TextInputEvent;

namespace plat {

class WindowCore;

class SdlKeyMessages {
public:
    explicit SdlKeyMessages(WindowCore& core) : mCore(core) {}

    // Every event as it is taken from SDL's queue, before the window system
    // acts on it; windowGone: it names a window SDL no longer knows. True
    // when nothing more is to be done with it: the X server's own events
    // (seen ahead of what SDL makes of them), anything for a window already
    // gone, and the keys and text, posted here.
    bool Take(const SDL_Event& e, bool windowGone);
    // A window of ours gained the keyboard: SDL's report of the modifiers
    // held then follows.
    void FocusGained(uint32_t windowId);
    // SDL's queue is empty: what the events left open is settled (a key the
    // server let go that SDL passed on to nobody, the report of keys held at
    // a focus, keys let go while nobody listened).
    void Settle();

    // The display's numbers of the keys held for the application.
    std::bitset<256> KeysDown() const { return mKeys.KeysDown(); }

private:
    void TakeServerEvent(const SDL_Event& e);
    void PostReleases(WindowHandle window, const std::vector<uint8_t>& released);
    void ReleaseKeysLetGoUnseen();
    void SettleRawKey();
    void EndKeysHeldAtFocus();
    void TranslateKey(const SDL_KeyboardEvent& ke, bool heldAtFocus, const RawKeyEvent* raw);
    void TranslateText(const SDL_TextInputEvent& te);

    WindowCore& mCore;
    // The window that has just gained the focus; 0 once any other event
    // than a press of a held key followed.
    uint32_t mFocusGainedWindow = 0;
    // What the application was told of the keyboard.
    KeyStateMemory mKeys;
    // The X server's last key event (where SDL passes them on), until
    // SDL's own event for it comes, or none does.
    RawKeyEvent mRawKey;
    bool mRawKeyPending = false;
    X11KeyboardFacts mKeyboardFacts;
    // The modifiers of the press just translated, for the text it types.
    uint16_t mTypedWith = 0;
    bool mTypedWithKnown = false;
};

} // namespace plat
