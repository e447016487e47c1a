// X errors about another program's windows. The X server answers a request
// about a window that has gone with an error, and Xlib's own handler (which
// SDL's chains to) ends the process on any error. A window of another
// program can go at any moment: one that asks for the clipboard and quits
// before the answer, a drag source that closes. Such an error says nothing
// about this program, so it is noted on standard error and the program goes
// on; an error about a resource of our own, about None or about one of the
// server's (the root window, the default colour map) comes from a bad call
// of ours, and still takes SDL's way.
#include "platform/sdl/x11/XOwnership.h"
#include "platform/window/Window.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include "platform/sdl/x11/Xlib.h"

#include <SDL_syswm.h>

#include <atomic>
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

XErrorHandler gOwnResourceErrors = nullptr;
// Xlib's table once X errors are taken in hand, with the XCB calls that
// read a connection's range of ids; the handler reads only this.
std::atomic<const XlibCalls*> gErrorsInHand{nullptr};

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
    const XlibCalls* x = gErrorsInHand.load(std::memory_order_acquire);
    if (!NamesAResource(error.error_code) || x == nullptr)
        return false;
    xcb_connection_t* connection = x->xcbOfDisplay(display);
    const xcb_setup_t* setup = connection != nullptr ? x->xcbSetup(connection) : nullptr;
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
    const XlibCalls* x = gErrorsInHand.load(std::memory_order_acquire);
    if (window == nullptr || x == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    xcb_connection_t* connection = x->xcbOfDisplay(info.info.x11.display);
    const xcb_setup_t* setup = connection != nullptr ? x->xcbSetup(connection) : nullptr;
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
    // The range of ids is in the XCB connection under the display, which
    // the small Xlib-to-XCB library gives.
    const XlibCalls* x = SdlXlib();
    if (x == nullptr ||
        !x->Has(&XlibCalls::setErrorHandler, &XlibCalls::xcbOfDisplay, &XlibCalls::xcbSetup))
        return;
    gErrorsInHand.store(x, std::memory_order_release);
    // Installed again after SDL's video started anew, SDL's handler stands
    // behind ours again, never ours itself.
    XErrorHandler before = x->setErrorHandler(OnXError);
    if (before != OnXError)
        gOwnResourceErrors = before;
#endif
}

} // namespace plat
