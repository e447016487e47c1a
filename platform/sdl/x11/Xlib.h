#pragma once
// Xlib's functions as the back end calls them, in one table. They are taken
// from the libX11 SDL's X driver loaded, never from a copy of our own: a
// second Xlib would have its own error handlers and its own idea of every
// connection. The table is filled once, the first time it is asked for once
// SDL has loaded the library, and holds the library for the process's life,
// so a function taken from it stays valid whatever SDL does with its video.
// An X error handler may read a table it was handed; only the asking loads.
#include <SDL_config.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace plat {

// Each member is null where the library lacks that function: a caller asks
// for those it needs (Has) and keeps to its own way without them.
struct XlibCalls {
    // Connections.
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XFree) xfree = nullptr;
    // Errors.
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
    decltype(&XGetErrorText) getErrorText = nullptr;
    // Windows and their properties.
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XGetWindowAttributes) getAttributes = nullptr;
    decltype(&XWithdrawWindow) withdraw = nullptr;
    decltype(&XMapRaised) mapRaised = nullptr;
    decltype(&XSelectInput) selectInput = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getProperty = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XFreePixmap) freePixmap = nullptr;
    // The keyboard.
    decltype(&XGetInputFocus) getFocus = nullptr;
    decltype(&XSetInputFocus) setFocus = nullptr;
    decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype(&XQueryKeymap) queryKeymap = nullptr;
    decltype(&XGetKeyboardControl) getKeyboardControl = nullptr;
    decltype(&XkbQueryExtension) xkbQueryExtension = nullptr;
    decltype(&XkbSelectEventDetails) xkbSelectEventDetails = nullptr;
    decltype(&XkbKeysymToModifiers) xkbKeysymToModifiers = nullptr;
    // The XCB connection under a display (the small Xlib-to-XCB library)
    // and what the server told it as it was set up (the range of resource
    // ids among it).
    xcb_connection_t* (*xcbOfDisplay)(Display*) = nullptr;
    const xcb_setup_t* (*xcbSetup)(xcb_connection_t*) = nullptr;

    // Whether the library has every function named (&XlibCalls::sync, ...).
    template <typename... Calls>
    bool Has(Calls XlibCalls::*... calls) const
    {
        return ((this->*calls != nullptr) && ...);
    }
};

// The table; null while SDL has not loaded Xlib (then asked again next
// time), and in a process that never does. Any thread.
const XlibCalls* SdlXlib();
// The table for the X window of an SDL window on SDL's X driver (info
// receives its display and window); null for any other.
const XlibCalls* SdlXlibFor(SDL_Window* window, SDL_SysWMinfo& info);

} // namespace plat
#endif
