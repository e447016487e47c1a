// X errors about another program's windows. The X server answers a request
// about a window that has gone with an error, and Xlib's own handler (which
// SDL's chains to) ends the process on any error. A window of another
// program can go at any moment: one that asks for the clipboard and quits
// before the answer, a drag source that closes. Such an error says nothing
// about this program, so it is noted on standard error and the program goes
// on. An error about a resource of our own, about None or about one of the
// server's (the root window, the default colour map) comes from a bad call
// of ours, or, about a window the game still holds, from another program
// that took it away (`xdotool windowclose`): the run cannot go on, and ends
// with status 1.
#include "platform/sdl/x11/XOwnership.h"
#include "platform/system/Process.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <atomic>
#include <cstddef>

#if defined(SDL_VIDEO_DRIVER_X11)
#include "platform/sdl/x11/Xlib.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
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

// A window the game still holds that the server no longer knows was
// destroyed behind the game's back: any client may destroy any window
// (`xdotool windowclose`). One the game destroyed itself and then asked
// about, or any other resource of ours, is a bad request of the game's.
// The error may name the window as a drawable, and the GL driver's
// requests get GLX's own errors, whose numbers the server hands out as the
// extension starts: those are known by the name the driver gives them.
const char* FatalXErrorSentence(int code, std::string_view name, bool heldWindow)
{
    // The protocol's numbers (BadWindow, BadDrawable, FirstExtensionError).
    constexpr int kBadWindowCode = 3;
    constexpr int kBadDrawableCode = 9;
    constexpr int kFirstExtensionErrorCode = 128;
    const bool aboutAWindow = code == kBadWindowCode || code == kBadDrawableCode ||
                              (code >= kFirstExtensionErrorCode && (name == "GLXBadDrawable" || name == "GLXBadWindow"));
    if (aboutAWindow && heldWindow)
        return "catgame: another program closed the game's window, and the game cannot go on without it\n";
    return "catgame: the display refused a request of the game's, and the game cannot go on\n";
}

namespace {

// The SDL windows the game holds, each in a slot of its own (null: free).
// The X error handler reads them without a lock: the thread an error comes
// on may hold any of the game's.
constexpr size_t kHeldSdlWindowSlots = 16;
std::atomic<SDL_Window*> gHeldSdlWindows[kHeldSdlWindowSlots];

} // namespace

void NoteHeldSdlWindow(SDL_Window* window)
{
    for (std::atomic<SDL_Window*>& slot : gHeldSdlWindows) {
        SDL_Window* free = nullptr;
        if (window == nullptr || slot.compare_exchange_strong(free, window))
            return;
    }
}

void ForgetHeldSdlWindow(SDL_Window* window)
{
    for (std::atomic<SDL_Window*>& slot : gHeldSdlWindows) {
        SDL_Window* held = window;
        if (window != nullptr && slot.compare_exchange_strong(held, nullptr))
            return;
    }
}

// None while SDL makes a window anew: its X window is then neither the old
// one nor yet the new.
bool IsAHeldSdlXWindow(uint64_t id)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    for (const std::atomic<SDL_Window*>& slot : gHeldSdlWindows) {
        SDL_Window* window = slot.load();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
            info.info.x11.window == id)
            return true;
    }
#else
    (void)id;
#endif
    return false;
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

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
// Whose the id the error names is, by our connection's range; NotAnId where
// the connection cannot be asked.
XIdOwner OwnerOfTheErrorsId(Display* display, const XErrorEvent& error)
{
    const XlibCalls* x = gErrorsInHand.load(std::memory_order_acquire);
    xcb_connection_t* connection = x != nullptr ? x->xcbOfDisplay(display) : nullptr;
    const xcb_setup_t* setup = connection != nullptr ? x->xcbSetup(connection) : nullptr;
    if (setup == nullptr)
        return XIdOwner::NotAnId;
    return OwnerOfXId(error.resourceid, setup->resource_id_base, setup->resource_id_mask);
}

bool IsAnotherProgramsResource(Display* display, const XErrorEvent& error)
{
    return NamesAResource(error.error_code) && OwnerOfTheErrorsId(display, error) == XIdOwner::AnotherClient;
}

// The end an error about a resource of our own makes: status 1 and the
// error on standard error, in the game's words and then in Xlib's, as
// Xlib's own handler ends the run, but not through it (nor through SDL's,
// which hands on to it). That one calls exit(), whose static destructors
// take the window system and the path cache down under the threads still
// at work (the pointer thread and the loading thread faulted in them), and
// ask SDL to close its windows, which waits for ever for word of a window
// that is gone. SDL's handler would also put back a video mode it had
// changed; the game changes none (its full screen is the desktop's own
// mode).
[[noreturn]] void EndOnOwnResourceError(Display* display, const XErrorEvent& error)
{
    const XlibCalls* x = gErrorsInHand.load(std::memory_order_acquire);
    char name[160] = "";
    if (x != nullptr && x->getErrorText != nullptr)
        x->getErrorText(display, error.error_code, name, sizeof name);
    if (name[0] == '\0')
        std::snprintf(name, sizeof name, "%d", error.error_code);
    char text[768];
    const int length =
        std::snprintf(text, sizeof text,
                      "%s"
                      "X Error of failed request:  %s\n"
                      "  Major opcode of failed request:  %d\n"
                      "  Minor opcode of failed request:  %d\n"
                      "  Resource id in failed request:  0x%lx\n"
                      "  Serial number of failed request:  %lu\n",
                      FatalXErrorSentence(error.error_code, name, IsAHeldSdlXWindow(error.resourceid)), name,
                      error.request_code, error.minor_code, error.resourceid, error.serial);
    EndProcessAtOnce(1, std::string_view(text, length > 0 ? std::min<size_t>(size_t(length), sizeof text - 1) : 0));
}

int OnXError(Display* display, XErrorEvent* error)
{
    if (error == nullptr)
        return 0;
    if (!IsAnotherProgramsResource(display, *error))
        EndOnOwnResourceError(display, *error);
    std::fprintf(stderr, "X error %d (request %d.%d) about 0x%lx of another program, ignored\n", error->error_code,
                 error->request_code, error->minor_code, error->resourceid);
    return 0;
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
    x->setErrorHandler(OnXError);
#endif
}

} // namespace plat
