// Another connection's windows taken off an X screen: the crash report run
// withdraws those of the crashed run that started it and waits for it, found
// by the range of ids the server gave that run's connection. That run cannot
// hide them itself: its fault may have come inside its own X calls, holding
// its connection's lock or waiting for a reply nobody reads. This takes a
// connection of its own, so nothing of SDL's is involved; Xlib is the one
// SDL loaded.
#include "platform/sdl/x11/XOwnership.h"

#include <SDL.h>

#include "platform/sdl/x11/Xlib.h"

#include <cstring>
#include <vector>

namespace plat {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// What the withdrawal needs of Xlib.
bool CanWithdraw(const XlibCalls& x)
{
    return x.Has(&XlibCalls::openDisplay, &XlibCalls::closeDisplay, &XlibCalls::queryTree, &XlibCalls::getAttributes,
                 &XlibCalls::withdraw, &XlibCalls::sync, &XlibCalls::setErrorHandler, &XlibCalls::xfree);
}

// A window of the other process may go while it is looked at (that
// process may end meanwhile): the error about it is no reason to end this
// one.
int PassOverWithdrawError(Display*, XErrorEvent*)
{
    return 0;
}

// Every shown window under parent, down to the given depth (a window
// manager puts each window of a program inside a frame of its own), that
// was made on the connection of that range. What a window says of its
// process or machine is not asked: any program may say anything there.
void FindConnectionWindows(Display* display, const XlibCalls& x, Window parent, int depth, uint32_t idBase,
                           uint32_t idMask, std::vector<Window>& found)
{
    Window root = 0;
    Window parentBack = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (x.queryTree(display, parent, &root, &parentBack, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        if (OwnerOfXId(child, idBase, idMask) == XIdOwner::Us) {
            XWindowAttributes attributes{};
            if (x.getAttributes(display, child, &attributes) != 0 && attributes.map_state != IsUnmapped)
                found.push_back(child);
            continue;
        }
        if (depth > 1)
            FindConnectionWindows(display, x, child, depth - 1, idBase, idMask, found);
    }
    if (children != nullptr)
        x.xfree(children);
}

} // namespace
#endif

bool WithdrawSdlConnectionWindows(uint32_t idBase, uint32_t idMask)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    // A range that is none, or the server's own (base 0), names no
    // program's windows.
    if (idMask == 0 || idBase == 0 || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return false;
    const XlibCalls* calls = SdlXlib();
    if (calls == nullptr)
        return false;
    const XlibCalls& x = *calls;
    Display* display = CanWithdraw(x) ? x.openDisplay(nullptr) : nullptr;
    if (display == nullptr)
        return false;
    // The handler is the process's: this connection's errors go to it as
    // well as SDL's, and nothing else of this process talks X meanwhile.
    XErrorHandler before = x.setErrorHandler(&PassOverWithdrawError);
    std::vector<Window> found;
    // Top-level windows, or the ones a window manager's frames hold; no
    // deeper, where a program's own child windows lie.
    constexpr int kFrameDepth = 3;
    FindConnectionWindows(display, x, DefaultRootWindow(display), kFrameDepth, idBase, idMask, found);
    for (Window window : found)
        x.withdraw(display, window, DefaultScreen(display));
    x.sync(display, False);
    x.setErrorHandler(before);
    x.closeDisplay(display);
    return !found.empty();
#else
    (void)idBase;
    (void)idMask;
    return false;
#endif
}

} // namespace plat
