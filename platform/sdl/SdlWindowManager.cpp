// What SDL leaves to an X window manager. SDL asks the window manager to make
// a window full screen; on a display that has none nobody does, and the
// window stays as it was while SDL takes it for the whole screen. There the
// window covers the screen itself, which an X server without a window
// manager lets any window do.
#include "platform/sdl/SdlWindowManager.h"
#include "platform/sdl/x11/XOwnership.h"

#include "platform/sdl/x11/Xlib.h"
#include "platform/window/FormWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace plat {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// What the window manager's questions need of Xlib.
bool CanAskManager(const XlibCalls& x)
{
    return x.Has(&XlibCalls::internAtom, &XlibCalls::getProperty, &XlibCalls::queryTree, &XlibCalls::xfree);
}

// The window a running window manager names on the root as its check
// window; 0 where none runs. A manager that ended leaves the name behind,
// naming a window that is gone: the check window is made by the manager on
// the root, so it must be among the root's children now. (Asking the
// window itself would end the process over the X error for one that is
// gone.)
Window LiveManagerCheck(Display* display, const XlibCalls& x)
{
    const Window root = DefaultRootWindow(display);
    const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (x.getProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        named = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
    if (data != nullptr)
        x.xfree(data);
    if (named == 0)
        return 0;
    Window rootBack = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    bool live = false;
    if (x.queryTree(display, root, &rootBack, &parent, &children, &childCount) != 0) {
        for (unsigned int i = 0; i < childCount && !live; ++i)
            live = children[i] == named;
    }
    if (children != nullptr)
        x.xfree(children);
    return live ? named : 0;
}

// Whether the window manager lists the atom among what it supports
// (_NET_SUPPORTED on the root).
bool ManagerSupports(Display* display, const XlibCalls& x, const char* name)
{
    const Atom supported = x.internAtom(display, "_NET_SUPPORTED", True);
    const Atom wanted = x.internAtom(display, name, True);
    if (supported == None || wanted == None)
        return false;
    bool listed = false;
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool read = x.getProperty(display, DefaultRootWindow(display), supported, offset, 1024, False, XA_ATOM,
                                        &type, &format, &count, &after, &data) == Success &&
                          type == XA_ATOM && format == 32 && data != nullptr;
        if (read) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count && !listed; ++i)
                listed = atoms[i] == wanted;
        }
        if (data != nullptr)
            x.xfree(data);
        if (!read || listed || after == 0)
            return listed;
        offset += static_cast<long>(count);
    }
}

// The Xlib of an SDL window on SDL's X driver with the window's display
// and X window, where the library has every function named
// (&XlibCalls::sync, ...); empty (no calls) for any other.
struct XWindowCalls {
    const XlibCalls* calls = nullptr;
    Display* display = nullptr;
    Window window = 0;
};

template <typename... Calls>
XWindowCalls XlibOfWindow(SDL_Window* window, Calls XlibCalls::*... needed)
{
    SDL_SysWMinfo info;
    const XlibCalls* calls = SdlXlibFor(window, info);
    if (calls == nullptr || !calls->Has(needed...))
        return {};
    return {calls, info.info.x11.display, info.info.x11.window};
}

// The frames a window manager answered (or the guess where it did not),
// one per manager and kind of window: every window of a kind gets the same
// frame, and a manager that does not answer costs its wait only once.
std::mutex gFrameMutex;
std::map<std::pair<Window, Uint32>, RectI> gFrames;

} // namespace
#endif

bool SdlDisplayLacksWindowManager(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    const XlibCalls* x = SdlXlibFor(window, info);
    return x != nullptr && CanAskManager(*x) && LiveManagerCheck(info.info.x11.display, *x) == 0;
#else
    (void)window;
    return false;
#endif
}

RectI SdlFrameOfHiddenWindow(SDL_Window* window)
{
    const RectI guess = kGuessedWindowFrame;
#if defined(SDL_VIDEO_DRIVER_X11)
    const XWindowCalls target = XlibOfWindow(window, &XlibCalls::sendEvent, &XlibCalls::sync);
    if (target.calls == nullptr || !CanAskManager(*target.calls))
        return guess;
    const XlibCalls& x = *target.calls;
    Display* display = target.display;
    const Window manager = LiveManagerCheck(display, x);
    // Without a window manager nobody frames a window.
    if (manager == 0)
        return RectI{};
    // The kind of window, as far as a frame can differ by it.
    const Uint32 kind = SDL_GetWindowFlags(window) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE |
                                                      SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR |
                                                      SDL_WINDOW_UTILITY | SDL_WINDOW_TOOLTIP | SDL_WINDOW_POPUP_MENU);
    const auto key = std::make_pair(manager, kind);
    {
        std::lock_guard<std::mutex> lock(gFrameMutex);
        if (auto known = gFrames.find(key); known != gFrames.end())
            return known->second;
    }
    RectI frame = guess;
    // Asked only of a manager that says it answers: one that does not know
    // the request never answers, and every box would wait for it.
    if (ManagerSupports(display, x, "_NET_REQUEST_FRAME_EXTENTS")) {
        const Window xwindow = target.window;
        const Atom request = x.internAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        const Atom extents = x.internAtom(display, "_NET_FRAME_EXTENTS", False);
        // The window manager answers by setting the extents on the window,
        // as it would frame it now; asked of a window not yet shown, so it
        // is sized and placed once, frame and all, inside the work area.
        XEvent ask{};
        ask.xclient.type = ClientMessage;
        ask.xclient.window = xwindow;
        ask.xclient.message_type = request;
        ask.xclient.format = 32;
        x.sendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
        // One that lists the request and still does not answer: the guess
        // stands after a short while.
        for (int tries = 0; tries < 100; ++tries) {
            x.sync(display, False);
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            const bool have = x.getProperty(display, xwindow, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                            &count, &after, &data) == Success &&
                              type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr;
            if (have) {
                const long* values = reinterpret_cast<const long*>(data);
                frame = RectI{static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                              static_cast<int>(values[3])};
            }
            if (data != nullptr)
                x.xfree(data);
            if (have)
                break;
            SDL_Delay(5);
        }
    }
    std::lock_guard<std::mutex> lock(gFrameMutex);
    gFrames[key] = frame;
    return frame;
#else
    (void)window;
    return guess;
#endif
}

bool SdlTakeKeyboard(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const XWindowCalls target = XlibOfWindow(window, &XlibCalls::getFocus, &XlibCalls::setFocus,
                                             &XlibCalls::getAttributes, &XlibCalls::sync);
    bool has = false;
    if (target.calls != nullptr) {
        const XlibCalls* x = target.calls;
        Display* display = target.display;
        const Window xwindow = target.window;
        Window focus = 0;
        int revert = 0;
        x->getFocus(display, &focus, &revert);
        has = focus == xwindow;
        // The keyboard reverts to nobody when the window that had it goes,
        // and a window of ours (the game's, which had it before) gives it to
        // its box; another program that has it took it itself. Where our
        // range is unknown, nothing is taken from any window.
        uint32_t base = 0;
        uint32_t mask = 0;
        bool mayTake = focus == None || focus == PointerRoot || focus == DefaultRootWindow(display);
        if (SdlXIdRange(window, base, mask)) {
            const XIdOwner holder = OwnerOfXId(focus, base, mask);
            mayTake = holder == XIdOwner::Nobody || holder == XIdOwner::Server || holder == XIdOwner::Us;
        }
        XWindowAttributes attributes;
        // The server refuses the keyboard to a window not viewable yet.
        if (!has && mayTake && x->getAttributes(display, xwindow, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            x->setFocus(display, xwindow, RevertToNone, CurrentTime);
            x->sync(display, False);
            x->getFocus(display, &focus, &revert);
            has = focus == xwindow;
        }
    }
    return has;
#else
    (void)window;
    return false;
#endif
}

bool SdlShowKeepingKeyboard(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const XWindowCalls target = XlibOfWindow(window, &XlibCalls::mapRaised, &XlibCalls::sync);
    if (target.calls == nullptr)
        return false;
    // Nobody redirects the map where no window manager runs: once the
    // server has it, the window is viewable.
    target.calls->mapRaised(target.display, target.window);
    target.calls->sync(target.display, False);
    return true;
#else
    (void)window;
    return false;
#endif
}

FocusHearing SdlHearFocusMoves(SDL_Window* window)
{
    FocusHearing was;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    const XlibCalls* x = SdlXlibFor(window, info);
    if (x == nullptr)
        return was;
    was.windowEventsOn = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    Display* display = info.info.x11.display;
    XWindowAttributes root;
    // What this connection hears of the root already (SDL's own choice)
    // is kept, and given back as it was.
    if (x->Has(&XlibCalls::getAttributes, &XlibCalls::selectInput) &&
        x->getAttributes(display, DefaultRootWindow(display), &root) != 0) {
        was.rootSet = true;
        was.rootMask = root.your_event_mask;
        x->selectInput(display, DefaultRootWindow(display), root.your_event_mask | FocusChangeMask);
    }
#else
    (void)window;
#endif
    return was;
}

void SdlStopHearingFocusMoves(SDL_Window* window, const FocusHearing& was)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    const XlibCalls* x = SdlXlibFor(window, info);
    if (x == nullptr)
        return;
    if (was.rootSet && x->selectInput != nullptr)
        x->selectInput(info.info.x11.display, DefaultRootWindow(info.info.x11.display), was.rootMask);
    if (!was.windowEventsOn)
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
#else
    (void)window;
    (void)was;
#endif
}

bool IsFocusMove(const SDL_SysWMmsg* message)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    return message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
           (message->msg.x11.event.type == FocusIn || message->msg.x11.event.type == FocusOut);
#else
    (void)message;
    return false;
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
