#include "platform/sdl/SdlKeyMessages.h"

#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/SdlWindowSystem.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowCommon.h"

#include <SDL.h>

namespace plat {
namespace {

// Key-message lparam: repeat count 1; bit 30 is the key's previous state
// (down for a repeat, and always for a release); bit 31 marks a release.
constexpr uint32_t kPrevDown = 1u << 30;
constexpr uint32_t kReleased = 1u << 31;

// Characters typed with Alt held are "system" characters on Windows:
// menu mnemonics, never text in an edit field.
uint32_t CharMessage(uint16_t mod)
{
    return (mod & KMOD_ALT) != 0 && (mod & KMOD_CTRL) == 0 ? WM_SYSCHAR_ : WM_CHAR_;
}

} // namespace

bool SdlKeyMessages::Take(const SDL_Event& e, bool windowGone)
{
    // The X server's own key event comes first; SDL's, where it makes
    // one, right after it.
    if (e.type != SDL_KEYDOWN && e.type != SDL_TEXTINPUT)
        mTypedWithKnown = false;
    if (e.type == SDL_SYSWMEVENT) {
        TakeServerEvent(e);
        return true;
    }
    const bool fromServer = (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && mRawKeyPending &&
                            mRawKey.press == (e.type == SDL_KEYDOWN);
    if (fromServer)
        mRawKeyPending = false;
    else
        SettleRawKey();
    if (windowGone) {
        // The release SDL sends of every held key as a window goes: the
        // key may still be held. What reaches a destroyed window reaches
        // no window, but the keys remember it.
        if (e.type == SDL_KEYUP) {
            mKeys.ReleaseInGoneWindow(VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode),
                                      PhysicalKey{0, e.key.keysym.scancode, e.key.keysym.sym});
        }
        return true;
    }
    // SDL tells a window that gains the focus of every modifier held at
    // that moment as a press, right after the focus event; where the X
    // server's events are seen, a press it sent is none of those.
    const bool heldAtFocus = e.type == SDL_KEYDOWN && !e.key.repeat && mFocusGainedWindow != 0 &&
                             e.key.windowID == mFocusGainedWindow && !fromServer;
    if (!heldAtFocus && mFocusGainedWindow != 0)
        EndKeysHeldAtFocus();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key, heldAtFocus, fromServer ? &mRawKey : nullptr);
        return true;
    case SDL_TEXTINPUT:
        TranslateText(e.text);
        return true;
    default:
        return false;
    }
}

void SdlKeyMessages::TakeServerEvent(const SDL_Event& e)
{
    RawKeyEvent raw;
    std::bitset<256> held;
    if (RawKeyEventOf(e.syswm.msg, mKeyboardFacts, raw)) {
        SettleRawKey();
        mRawKey = raw;
        mRawKeyPending = true;
    } else if (KeymapEventOf(e.syswm.msg, held)) {
        // The keyboard as a window of ours gained it: what was let
        // go before, where no window of ours heard it, is up before
        // any key event that follows (a key pressed again at once
        // is a new press, not the one held through a mode switch).
        SettleRawKey();
        PostReleases(mCore.MainWindow(), mKeys.KeyboardWas(held));
    }
}

void SdlKeyMessages::FocusGained(uint32_t windowId)
{
    mFocusGainedWindow = windowId;
    mKeys.FocusGained();
}

void SdlKeyMessages::Settle()
{
    SettleRawKey();
    if (mFocusGainedWindow != 0)
        EndKeysHeldAtFocus();
    ReleaseKeysLetGoUnseen();
}

// Releases the application is told of where no key event of SDL's
// tells it: keys found let go while nobody listened.
void SdlKeyMessages::PostReleases(WindowHandle window, const std::vector<uint8_t>& released)
{
    if (window == nullptr)
        return;
    for (uint8_t vk : released)
        mCore.Post(window, WM_KEYUP_, vk, static_cast<intptr_t>(1u | kPrevDown | kReleased));
}

// A key the application was told of as down that SDL no longer holds
// (it forgets its keys as a window goes: a mode switch replaces the
// main window) is asked of the keyboard itself; one let go while nobody
// listened is released now.
void SdlKeyMessages::ReleaseKeysLetGoUnseen()
{
    if (!mKeys.AnyDown())
        return;
    int count = 0;
    const Uint8* sdlHeld = SDL_GetKeyboardState(&count);
    const WindowHandle main = mCore.MainWindow();
    SDL_Window* native = nullptr;
    mCore.Read(main, [&](const WindowObject& w) { native = static_cast<SDL_Window*>(w.native); });
    const auto heldNow = [&](const PhysicalKey& at, uint8_t) {
        if (at.code > 0 && at.code < count && sdlHeld[at.code])
            return 1;
        return SdlKeyIsDown(native, at.key, at.symbol);
    };
    PostReleases(main, mKeys.LetGoUnseen(heldNow));
}

// A key the X server let go that SDL passed on to nobody (the window
// it went to is gone, or SDL had let the key go by itself) is let go
// for the application too, at once: a press of it that follows is a
// new one, not the key still held.
void SdlKeyMessages::SettleRawKey()
{
    if (!mRawKeyPending)
        return;
    mRawKeyPending = false;
    if (mRawKey.press)
        return;
    PostReleases(mCore.MainWindow(), mKeys.LetGoOf(mRawKey.keycode));
}

// A key that went down before the focus came here and is no longer
// held was let go elsewhere (in the window a mode switch replaced, or
// while no window had the keyboard): the application is told of its
// release now.
void SdlKeyMessages::EndKeysHeldAtFocus()
{
    const WindowHandle w = SdlEventTarget(mCore, mFocusGainedWindow);
    mFocusGainedWindow = 0;
    PostReleases(w, mKeys.EndFocusReport());
}

// raw: the X server's event SDL made this one of, or null.
void SdlKeyMessages::TranslateKey(const SDL_KeyboardEvent& ke, bool heldAtFocus, const RawKeyEvent* raw)
{
    bool down = ke.type == SDL_KEYDOWN;
    // The modifiers held as the key went down, as the X server says:
    // SDL's may have been let go ahead of this event.
    uint16_t mod = ke.keysym.mod;
    if (raw != nullptr) {
        mod &= static_cast<uint16_t>(~(KMOD_ALT | KMOD_CTRL));
        if (raw->alt)
            mod |= KMOD_LALT;
        if (raw->ctrl)
            mod |= KMOD_LCTRL;
        // AltGr is Ctrl+Alt to Windows: what is pressed with it is no
        // system key, and what it types is text. SDL takes it for the
        // right Alt alone.
        if (raw->altGr)
            mod |= KMOD_LCTRL | KMOD_RALT;
    }
    // The text SDL types for a press comes right after it, typed with
    // the modifiers of that press.
    if (down) {
        mTypedWith = mod;
        mTypedWithKnown = true;
    }
    // The key itself, which pairs a release with its press whatever the
    // layout made of either.
    const PhysicalKey at{raw != nullptr ? raw->keycode : 0u, ke.keysym.scancode, ke.keysym.sym};
    uint8_t vk = VirtualKeyFromSdl(ke.keysym.sym, ke.keysym.scancode);
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // Windows makes these "system" keys: anything with Alt held (but not
    // Ctrl+Alt, which layouts use for AltGr), Alt itself, and F10.
    const auto systemKey = [&](uint8_t key) {
        return !ctrl && ((mod & KMOD_ALT) != 0 || key == VK_MENU_ || key == VK_F10_);
    };
    WindowHandle w = SdlEventTarget(mCore, ke.windowID);
    uint32_t lparam = 1;
    if (!down) {
        // The virtual key the key went down as; none where the
        // application was never told of it as down, or the other key of
        // its kind is still held.
        vk = mKeys.Release(vk, at);
        if (vk == 0)
            return;
        lparam |= kPrevDown | kReleased;
    } else {
        // A key the application was told of as down and not since as up
        // is down already: SDL tells the next window of one still held,
        // or of its repeat, as a new press. But a key the server does not
        // repeat went down anew: it was let go where no window of ours
        // heard it (while the window a mode switch replaced was going).
        if (raw != nullptr && !raw->repeats && mKeys.Holds(at)) {
            if (const uint8_t up = mKeys.Release(vk, at))
                mCore.Post(w, systemKey(up) ? WM_SYSKEYUP_ : WM_KEYUP_, up,
                           static_cast<intptr_t>(1u | kPrevDown | kReleased));
        }
        if (vk == 0 && !mKeys.Holds(at))
            return;
        const KeyStateMemory::Pressed pressed = mKeys.Press(vk, ke.repeat != 0, heldAtFocus, at);
        vk = pressed.vk;
        if (pressed.wasDown)
            lparam |= kPrevDown;
    }
    const bool system = systemKey(vk);
    uint32_t message = down ? (system ? WM_SYSKEYDOWN_ : WM_KEYDOWN_) : (system ? WM_SYSKEYUP_ : WM_KEYUP_);
    mCore.Post(w, message, vk, static_cast<intptr_t>(lparam));
    // SDL types no text for these keys; Windows gives them a character,
    // but none for a key that was only found held.
    if (down && (lparam & kPrevDown) == 0 && (vk == VK_BACK_ || vk == VK_TAB_ || vk == VK_RETURN_ || vk == VK_ESCAPE_))
        mCore.Post(w, CharMessage(mod), vk, static_cast<intptr_t>(lparam));
}

void SdlKeyMessages::TranslateText(const SDL_TextInputEvent& te)
{
    WindowHandle w = SdlEventTarget(mCore, te.windowID);
    uint32_t message = CharMessage(mTypedWithKnown ? mTypedWith : static_cast<uint16_t>(SDL_GetModState()));
    for (char c : Windows1252FromUtf8(te.text))
        mCore.Post(w, message, static_cast<unsigned char>(c), 1);
}

} // namespace plat
