// The X server's keyboard beside SDL's: its own key events and its word of
// the keys held, what those need of the keyboard, and whether a key is held
// now.
#include "platform/sdl/x11/XKeyboard.h"

#include "platform/sdl/x11/Xlib.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/keysym.h>
#endif

#include <cstring>

namespace plat {

unsigned long X11KeysymOfSdlKey(int32_t sdlKey)
{
    // SDL's key codes of the printable keys are their keysyms; its control
    // characters are X's function keysyms 0xFF00 above them.
    if (sdlKey >= 0x20 && sdlKey <= 0x7E)
        return static_cast<unsigned long>(sdlKey);
    if (sdlKey == SDLK_RETURN || sdlKey == SDLK_ESCAPE || sdlKey == SDLK_BACKSPACE || sdlKey == SDLK_TAB)
        return 0xFF00ul | static_cast<unsigned long>(sdlKey);
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return 0xFFBEul + static_cast<unsigned long>(sdlKey - SDLK_F1);
    if (sdlKey >= SDLK_F13 && sdlKey <= SDLK_F24)
        return 0xFFCAul + static_cast<unsigned long>(sdlKey - SDLK_F13);
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return 0xFFB1ul + static_cast<unsigned long>(sdlKey - SDLK_KP_1);
    switch (sdlKey) {
    case SDLK_DELETE: return 0xFFFF;
    case SDLK_HOME: return 0xFF50;
    case SDLK_LEFT: return 0xFF51;
    case SDLK_UP: return 0xFF52;
    case SDLK_RIGHT: return 0xFF53;
    case SDLK_DOWN: return 0xFF54;
    case SDLK_PAGEUP: return 0xFF55;
    case SDLK_PAGEDOWN: return 0xFF56;
    case SDLK_END: return 0xFF57;
    case SDLK_INSERT: return 0xFF63;
    case SDLK_APPLICATION: return 0xFF67;
    case SDLK_PAUSE: return 0xFF13;
    case SDLK_SCROLLLOCK: return 0xFF14;
    case SDLK_NUMLOCKCLEAR: return 0xFF7F;
    case SDLK_CAPSLOCK: return 0xFFE5;
    case SDLK_LSHIFT: return 0xFFE1;
    case SDLK_RSHIFT: return 0xFFE2;
    case SDLK_LCTRL: return 0xFFE3;
    case SDLK_RCTRL: return 0xFFE4;
    case SDLK_LALT: return 0xFFE9;
    case SDLK_RALT: return 0xFFEA;
    case SDLK_LGUI: return 0xFFEB;
    case SDLK_RGUI: return 0xFFEC;
    case SDLK_KP_ENTER: return 0xFF8D;
    case SDLK_KP_0: return 0xFFB0;
    case SDLK_KP_MULTIPLY: return 0xFFAA;
    case SDLK_KP_PLUS: return 0xFFAB;
    case SDLK_KP_MINUS: return 0xFFAD;
    case SDLK_KP_PERIOD: return 0xFFAE;
    case SDLK_KP_DIVIDE: return 0xFFAF;
    default: return 0;
    }
}

int SdlKeyIsDown(SDL_Window* window, unsigned xKeycode, int32_t sdlKey)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const unsigned long keysym = xKeycode == 0 ? X11KeysymOfSdlKey(sdlKey) : 0;
    if (xKeycode == 0 && keysym == 0)
        return -1;
    SDL_SysWMinfo info;
    const XlibCalls* x = SdlXlibFor(window, info);
    if (x == nullptr || !x->Has(&XlibCalls::keysymToKeycode, &XlibCalls::queryKeymap))
        return -1;
    const unsigned code = xKeycode != 0 ? xKeycode : x->keysymToKeycode(info.info.x11.display, keysym);
    char keys[32] = {};
    if (code != 0 && code < 256 && x->queryKeymap(info.info.x11.display, keys) != 0)
        return (keys[code / 8] & (1 << (code % 8))) != 0 ? 1 : 0;
    return -1;
#else
    (void)window;
    (void)xKeycode;
    (void)sdlKey;
    return -1;
#endif
}

bool EnableRawKeyEvents()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
#else
    return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The facts asked of the display anew, and the server asked to say when
// the keys it repeats change (xset r, a desktop's keyboard settings); a
// new layout or mapping it says to every client.
void AskKeyboardFacts(Display* display, X11KeyboardFacts& facts)
{
    facts = X11KeyboardFacts{};
    facts.display = display;
    const XlibCalls* x = SdlXlib();
    if (x == nullptr)
        return;
    int opcode = 0, eventBase = 0, errorBase = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (x->Has(&XlibCalls::xkbQueryExtension, &XlibCalls::xkbSelectEventDetails) &&
        x->xkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor) != 0) {
        facts.xkbEventType = eventBase;
        // Repeat turned on or off for all keys is a control enabled or not.
        const unsigned long repeat = XkbPerKeyRepeatMask | XkbControlsEnabledMask;
        x->xkbSelectEventDetails(display, XkbUseCoreKbd, XkbControlsNotify, repeat, repeat);
    }
    XKeyboardState keyboard;
    if (x->getKeyboardControl != nullptr && x->getKeyboardControl(display, &keyboard) != 0) {
        facts.repeatOn = keyboard.global_auto_repeat == AutoRepeatModeOn;
        for (unsigned code = 0; code < 256; ++code)
            facts.repeatingKeys[code] = (keyboard.auto_repeats[code / 8] & (1 << (code % 8))) != 0;
    }
    // Where the layout has an AltGr key it shifts to the third level (or,
    // on older maps, switches the mode); the modifier it sets says so in
    // the events of the keys pressed with it.
    if (x->xkbKeysymToModifiers != nullptr)
        facts.altGrMask =
            x->xkbKeysymToModifiers(display, XK_ISO_Level3_Shift) | x->xkbKeysymToModifiers(display, XK_Mode_switch);
}

} // namespace
#endif

bool RawKeyEventOf(const SDL_SysWMmsg* message, X11KeyboardFacts& facts, RawKeyEvent& out)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& event = message->msg.x11.event;
    if (event.type == MappingNotify || (facts.xkbEventType >= 0 && event.type == facts.xkbEventType)) {
        facts.display = nullptr;
        return false;
    }
    if (event.type != KeyPress && event.type != KeyRelease)
        return false;
    const XKeyEvent& key = event.xkey;
    if (facts.display != key.display)
        AskKeyboardFacts(key.display, facts);
    out.press = event.type == KeyPress;
    out.keycode = key.keycode;
    out.repeats = facts.repeatOn && key.keycode < 256 && facts.repeatingKeys[key.keycode];
    out.alt = (key.state & Mod1Mask) != 0;
    out.ctrl = (key.state & ControlMask) != 0;
    out.altGr = (key.state & facts.altGrMask) != 0;
    return true;
#else
    (void)message;
    (void)facts;
    (void)out;
    return false;
#endif
}

bool KeymapEventOf(const SDL_SysWMmsg* message, std::bitset<256>& held)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 || message->msg.x11.event.type != KeymapNotify)
        return false;
    // The event carries keycodes 8 to 255; Xlib leaves the first byte
    // (keycodes 0 to 7, which name no key) as it found it.
    const XKeymapEvent& keymap = message->msg.x11.event.xkeymap;
    held.reset();
    for (unsigned code = 8; code < 256; ++code)
        held[code] = (keymap.key_vector[code / 8] & (1 << (code % 8))) != 0;
    return true;
#else
    (void)message;
    (void)held;
    return false;
#endif
}

} // namespace plat
