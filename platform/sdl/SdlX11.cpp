// What SDL leaves to an X window manager. SDL asks the window manager to make
// a window full screen; on a display that has none nobody does, and the
// window stays as it was while SDL takes it for the whole screen. There the
// window covers the screen itself, which an X server without a window
// manager lets any window do.
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <cstring>

namespace plat {

bool SdlDisplayLacksWindowManager(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // SDL loads Xlib by itself; its functions are taken from there.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return false;
    auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    auto getProperty = reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(xlib, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<decltype(&XFree)>(dlsym(xlib, "XFree"));
    bool lacks = false;
    if (internAtom != nullptr && getProperty != nullptr && xfree != nullptr) {
        // A window manager names its check window on the root window.
        Display* display = info.info.x11.display;
        Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool named = check != None &&
                     getProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                 &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
        if (data != nullptr)
            xfree(data);
        lacks = !named;
    }
    dlclose(xlib);
    return lacks;
#else
    (void)window;
    return false;
#endif
}

int SdlKeyIsDown(SDL_Window* window, int32_t sdlKey)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL's key codes of the printable keys are their keysyms; its control
    // characters are X's function keysyms 0xFF00 above them.
    unsigned long keysym = 0;
    if (sdlKey >= 0x20 && sdlKey <= 0x7E)
        keysym = static_cast<unsigned long>(sdlKey);
    else if (sdlKey == SDLK_RETURN || sdlKey == SDLK_ESCAPE || sdlKey == SDLK_BACKSPACE || sdlKey == SDLK_TAB)
        keysym = 0xFF00ul | static_cast<unsigned long>(sdlKey);
    else
        return -1;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return -1;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return -1;
    auto toKeycode = reinterpret_cast<decltype(&XKeysymToKeycode)>(dlsym(xlib, "XKeysymToKeycode"));
    auto queryKeymap = reinterpret_cast<decltype(&XQueryKeymap)>(dlsym(xlib, "XQueryKeymap"));
    int down = -1;
    if (toKeycode != nullptr && queryKeymap != nullptr) {
        const KeyCode code = toKeycode(info.info.x11.display, keysym);
        char keys[32] = {};
        if (code != 0 && queryKeymap(info.info.x11.display, keys) != 0)
            down = (keys[code / 8] & (1 << (code % 8))) != 0 ? 1 : 0;
    }
    dlclose(xlib);
    return down;
#else
    (void)window;
    (void)sdlKey;
    return -1;
#endif
}

bool CoverDisplay(SDL_Window* window, SDL_Rect& before)
{
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds;
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
        return false;
    SDL_GetWindowPosition(window, &before.x, &before.y);
    SDL_GetWindowSize(window, &before.w, &before.h);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_RaiseWindow(window);
    // SDL waits for the X server's answer: the window is where it went, or
    // full screen cannot be had this way.
    SDL_Rect now;
    SDL_GetWindowPosition(window, &now.x, &now.y);
    SDL_GetWindowSize(window, &now.w, &now.h);
    return now.x == bounds.x && now.y == bounds.y && now.w == bounds.w && now.h == bounds.h;
}

void UncoverDisplay(SDL_Window* window, const SDL_Rect& before)
{
    SDL_SetWindowSize(window, before.w, before.h);
    SDL_SetWindowPosition(window, before.x, before.y);
}

} // namespace plat
