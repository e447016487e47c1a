/*
 * Asks the X server about windows on a test's behalf, and changes a few things there. The size,
 * window id and connection lookups go through SDL, and RequestsSent reads the count off a
 * connection such as XConnectionOf returns. The remaining functions open a connection of their own
 * for the call and close it before returning, so their requests add nothing to the count on SDL's
 * connection.
 */
#include "tests/xvfb/XFrames.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

namespace xframes {

void ScreenSize(int& width, int& height)
{
    // The zeros stand if SDL cannot report display 0, so ScreenIs is then false for every real
    // size.
    SDL_Rect screen{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &screen);
    width = screen.w;
    height = screen.h;
}

bool ScreenIs(int width, int height)
{
    int w = 0, h = 0;
    ScreenSize(w, h);
    return w == width && h == height;
}

unsigned long XWindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it has to be set before the
    // query.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

void* XConnectionOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    // The connection still belongs to SDL: use it, but never close it.
    return info.info.x11.display;
}

unsigned long RequestsSent(void* connection)
{
    auto* display = static_cast<Display*>(connection);
    if (display == nullptr)
        return 0;
    // SDL has Xlib lock its connections for threads: the count is read
    // between two of the owner's requests.
    XLockDisplay(display);
    const unsigned long next = XNextRequest(display);
    XUnlockDisplay(display);
    // XNextRequest is the serial the next request will get, and serials start at 1: a next of 58
    // means 57 were made.
    return next - 1;
}

bool OuterRect(unsigned long window, int& x, int& y, int& width, int& height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window root = DefaultRootWindow(display);
    Window top = static_cast<Window>(window);
    bool known = true;
    // Climbs from the window to its ancestor directly under the root, which is the window
    // manager's frame if there is one. A parent of 0 means the window was the root itself.
    for (;;) {
        Window rootOut = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, top, &rootOut, &parent, &children, &count) == 0) {
            known = false;
            break;
        }
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        top = parent;
    }
    XWindowAttributes attributes;
    Window child = 0;
    known = known && XGetWindowAttributes(display, top, &attributes) != 0 &&
            XTranslateCoordinates(display, top, root, 0, 0, &x, &y, &child) != 0;
    if (known) {
        // The origin inside the border; the frame's own border around it.
        x -= attributes.border_width;
        y -= attributes.border_width;
        // X sizes leave out the border: 640 wide with a border of 2 covers 644, and an inner
        // origin at 102 moves to 100.
        width = attributes.width + 2 * attributes.border_width;
        height = attributes.height + 2 * attributes.border_width;
    }
    XCloseDisplay(display);
    return known;
}

void FocusFollowsPointer()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled the focus change, so it is in force on return.
    XSync(display, False);
    XCloseDisplay(display);
}

// Looks only at the root's direct children, for an exact title, and stops after the first client
// it ends.
bool EndOtherClientWithWindow(const char* title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    Window rootOut = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool ended = false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    if (XQueryTree(display, DefaultRootWindow(display), &rootOut, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !ended; ++i) {
            char* name = nullptr;
            const bool named = XFetchName(display, children[i], &name) != 0 && name != nullptr &&
                               std::strcmp(name, title) == 0;
            if (name != nullptr)
                XFree(name);
            if (!named)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Stays 0 when the window carries no usable process id; such a window counts as
            // another program's.
            long pid = 0;
            // Xlib hands back format 32 items as longs, even where a long has 64 bits, hence the
            // cast below.
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr && items == 1 && format == 32)
                pid = *reinterpret_cast<long*>(data);
            if (data != nullptr)
                XFree(data);
            if (pid == static_cast<long>(getpid()))
                continue;
            // Cuts off the whole client that made the window, not just this window.
            XKillClient(display, children[i]);
            ended = true;
        }
        if (children != nullptr)
            XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return ended;
}

} // namespace xframes
