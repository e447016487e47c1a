// X errors about another program's windows. The X server answers a request
// about a window that has gone with an error, and Xlib's own handler (which
// SDL's chains to) ends the process on any error. A window of another
// program can go at any moment: one that asks for the clipboard and quits
// before the answer, a drag source that closes. Such an error says nothing
// about this program, so it is noted on standard error and the program goes
// on; an error about a resource of our own, about None or about one of the
// server's (the root window, the default colour map) comes from a bad call
// of ours, and still takes SDL's way.
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#endif

namespace plat {

XIdOwner OwnerOfXId(uint64_t id, uint32_t ourBase, uint32_t mask)
{
    // The protocol keeps the top three of 32 bits clear in every id.
    constexpr uint64_t kIdBits = 0x1FFFFFFF;
    if (id == 0)
        return XIdOwner::Nobody;
    if ((id & ~kIdBits) != 0)
        return XIdOwner::NotAnId;
    const uint64_t base = id & ~static_cast<uint64_t>(mask);
    if (base == 0)
        return XIdOwner::Server;
    return base == ourBase ? XIdOwner::Us : XIdOwner::AnotherClient;
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

using XcbOfDisplay = xcb_connection_t* (*)(Display*);
using SetupOf = const xcb_setup_t* (*)(xcb_connection_t*);

XErrorHandler gOwnResourceErrors = nullptr;
XcbOfDisplay gXcbOfDisplay = nullptr;
SetupOf gSetupOf = nullptr;

// The errors that name a resource: the window, pixmap, cursor, font, colour
// map or graphics context the request was about.
bool NamesAResource(unsigned char code)
{
    switch (code) {
    case BadWindow:
    case BadPixmap:
    case BadCursor:
    case BadFont:
    case BadDrawable:
    case BadColor:
    case BadGC:
        return true;
    default:
        return false;
    }
}

// The server hands each connection a range of resource ids to make its
// resources with. Only an id in another connection's range is another
// program's: None, the server's own (the root window, the default colour
// map) and what no connection could have made come from a bad call of ours.
bool IsAnotherProgramsResource(Display* display, const XErrorEvent& error)
{
    if (!NamesAResource(error.error_code) || gXcbOfDisplay == nullptr || gSetupOf == nullptr)
        return false;
    xcb_connection_t* connection = gXcbOfDisplay(display);
    const xcb_setup_t* setup = connection != nullptr ? gSetupOf(connection) : nullptr;
    if (setup == nullptr)
        return false;
    return OwnerOfXId(error.resourceid, setup->resource_id_base, setup->resource_id_mask) ==
           XIdOwner::AnotherClient;
}

int OnXError(Display* display, XErrorEvent* error)
{
    if (error != nullptr && IsAnotherProgramsResource(display, *error)) {
        std::fprintf(stderr, "X error %d (request %d.%d) about 0x%lx of another program, ignored\n",
                     error->error_code, error->request_code, error->minor_code, error->resourceid);
        return 0;
    }
    return gOwnResourceErrors != nullptr ? gOwnResourceErrors(display, error) : 0;
}

} // namespace
#endif

bool SdlXIdRange(SDL_Window* window, uint32_t& base, uint32_t& mask)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || gXcbOfDisplay == nullptr || gSetupOf == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    xcb_connection_t* connection = gXcbOfDisplay(info.info.x11.display);
    const xcb_setup_t* setup = connection != nullptr ? gSetupOf(connection) : nullptr;
    if (setup == nullptr)
        return false;
    base = setup->resource_id_base;
    mask = setup->resource_id_mask;
    return true;
#else
    (void)window;
    (void)base;
    (void)mask;
    return false;
#endif
}

void NoteSdlWindowIdRange(SDL_Window* window)
{
    WindowIdRange range;
    if (SdlXIdRange(window, range.base, range.mask))
        NoteOwnWindowIdRange(range);
}

void TolerateOtherProgramsXErrors()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    // SDL loads Xlib by itself; its functions are taken from there. The
    // range of ids is in the XCB connection under the display, which the
    // small Xlib-to-XCB library gives.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    auto set = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
    void* xlibXcb = dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_LOCAL);
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    auto xcbOfDisplay =
        xlibXcb != nullptr ? reinterpret_cast<XcbOfDisplay>(dlsym(xlibXcb, "XGetXCBConnection")) : nullptr;
    auto setupOf = xcb != nullptr ? reinterpret_cast<SetupOf>(dlsym(xcb, "xcb_get_setup")) : nullptr;
    if (set != nullptr && xcbOfDisplay != nullptr && setupOf != nullptr) {
        // Both libraries stay loaded for the handler.
        gXcbOfDisplay = xcbOfDisplay;
        gSetupOf = setupOf;
        // Installed again after SDL's video started anew, SDL's handler
        // stands behind ours again, never ours itself.
        XErrorHandler before = set(OnXError);
        if (before != OnXError)
            gOwnResourceErrors = before;
    } else {
        if (xlibXcb != nullptr)
            dlclose(xlibXcb);
        if (xcb != nullptr)
            dlclose(xcb);
    }
    dlclose(xlib);
#endif
}

} // namespace plat
