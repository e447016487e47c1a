/*
 * Looks up the Xlib functions the back end calls in the library already loaded into the process
 * and hands them out as one shared table. The first SdlXlib call that finds the library fills a
 * static table under a mutex and publishes its address through an atomic pointer; later calls read
 * that pointer without locking. While the library is not loaded nothing is published, so a later
 * call tries again. SdlXlibFor adds a check that the window belongs to SDL's X driver.
 */
#include "platform/sdl/x11/Xlib.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::mutex gXlibLoadMutex;
std::atomic<const XlibCalls*> gXlibCalls{nullptr};

template <typename Function>
void TakeXlibCall(void* library, const char* name, Function& into)
{
    // dlsym gives null for a name the library lacks, so a missing library and a missing function
    // look the same to XlibCalls::Has.
    into = library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

} // namespace

const XlibCalls* SdlXlib()
{
    if (const XlibCalls* loaded = gXlibCalls.load(std::memory_order_acquire))
        return loaded;
    std::lock_guard<std::mutex> lock(gXlibLoadMutex);
    // Another thread may have filled the table while this one waited; the mutex already orders the
    // memory, so a relaxed load is enough.
    if (const XlibCalls* loaded = gXlibCalls.load(std::memory_order_relaxed))
        return loaded;
    // Only the library already in the process: where SDL has not loaded it,
    // there is no X display of SDL's to talk to. The handles are never
    // closed: the table's functions stay where they are.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return nullptr;
    // Without RTLD_NOLOAD this one may be loaded here for the first time. If it is absent, only
    // xcbOfDisplay stays null.
    void* xlibXcb = dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_LOCAL);
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    static XlibCalls calls;
    TakeXlibCall(xlib, "XOpenDisplay", calls.openDisplay);
    TakeXlibCall(xlib, "XCloseDisplay", calls.closeDisplay);
    TakeXlibCall(xlib, "XSync", calls.sync);
    TakeXlibCall(xlib, "XFree", calls.xfree);
    TakeXlibCall(xlib, "XSetErrorHandler", calls.setErrorHandler);
    TakeXlibCall(xlib, "XSetIOErrorHandler", calls.setIOErrorHandler);
    TakeXlibCall(xlib, "XGetErrorText", calls.getErrorText);
    TakeXlibCall(xlib, "XQueryTree", calls.queryTree);
    TakeXlibCall(xlib, "XGetWindowAttributes", calls.getAttributes);
    TakeXlibCall(xlib, "XWithdrawWindow", calls.withdraw);
    TakeXlibCall(xlib, "XMapRaised", calls.mapRaised);
    TakeXlibCall(xlib, "XSelectInput", calls.selectInput);
    TakeXlibCall(xlib, "XInternAtom", calls.internAtom);
    TakeXlibCall(xlib, "XGetWindowProperty", calls.getProperty);
    TakeXlibCall(xlib, "XSendEvent", calls.sendEvent);
    TakeXlibCall(xlib, "XFreePixmap", calls.freePixmap);
    TakeXlibCall(xlib, "XGetInputFocus", calls.getFocus);
    TakeXlibCall(xlib, "XSetInputFocus", calls.setFocus);
    TakeXlibCall(xlib, "XKeysymToKeycode", calls.keysymToKeycode);
    TakeXlibCall(xlib, "XQueryKeymap", calls.queryKeymap);
    TakeXlibCall(xlib, "XGetKeyboardControl", calls.getKeyboardControl);
    TakeXlibCall(xlib, "XkbQueryExtension", calls.xkbQueryExtension);
    TakeXlibCall(xlib, "XkbSelectEventDetails", calls.xkbSelectEventDetails);
    TakeXlibCall(xlib, "XkbKeysymToModifiers", calls.xkbKeysymToModifiers);
    TakeXlibCall(xlibXcb, "XGetXCBConnection", calls.xcbOfDisplay);
    TakeXlibCall(xcb, "xcb_get_setup", calls.xcbSetup);
    // Stored last, with release order: a thread that sees the pointer through the acquire load
    // above also sees the filled entries.
    gXlibCalls.store(&calls, std::memory_order_release);
    return &calls;
}

const XlibCalls* SdlXlibFor(SDL_Window* window, SDL_SysWMinfo& info)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return nullptr;
    // SDL_GetWindowWMInfo reads the version from info, so it is set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return SdlXlib();
}

} // namespace plat
#endif
