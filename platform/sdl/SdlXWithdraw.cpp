// Another process's windows taken off an X screen: the crash report run
// withdraws those of the crashed run that started it and waits for it. That
// run cannot hide them itself: its fault may have come inside its own X
// calls, holding its connection's lock or waiting for a reply nobody reads.
// This takes a connection of its own, so nothing of SDL's is involved; Xlib
// is the one SDL loaded.
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace plat {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct WithdrawXCalls {
    explicit WithdrawXCalls(void* xlib)
        : openDisplay(reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"))),
          closeDisplay(reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"))),
          internAtom(reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"))),
          getProperty(reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(xlib, "XGetWindowProperty"))),
          queryTree(reinterpret_cast<decltype(&XQueryTree)>(dlsym(xlib, "XQueryTree"))),
          getAttributes(reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(xlib, "XGetWindowAttributes"))),
          withdraw(reinterpret_cast<decltype(&XWithdrawWindow)>(dlsym(xlib, "XWithdrawWindow"))),
          sync(reinterpret_cast<decltype(&XSync)>(dlsym(xlib, "XSync"))),
          setErrorHandler(reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"))),
          xfree(reinterpret_cast<decltype(&XFree)>(dlsym(xlib, "XFree")))
    {
    }
    bool Usable() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && internAtom != nullptr && getProperty != nullptr &&
               queryTree != nullptr && getAttributes != nullptr && withdraw != nullptr && sync != nullptr &&
               setErrorHandler != nullptr && xfree != nullptr;
    }

    decltype(&XOpenDisplay) openDisplay;
    decltype(&XCloseDisplay) closeDisplay;
    decltype(&XInternAtom) internAtom;
    decltype(&XGetWindowProperty) getProperty;
    decltype(&XQueryTree) queryTree;
    decltype(&XGetWindowAttributes) getAttributes;
    decltype(&XWithdrawWindow) withdraw;
    decltype(&XSync) sync;
    decltype(&XSetErrorHandler) setErrorHandler;
    decltype(&XFree) xfree;
};

// A window of the other process may go while it is looked at (that
// process may end meanwhile): the error about it is no reason to end this
// one.
int PassOverWithdrawError(Display*, XErrorEvent*)
{
    return 0;
}

// The process a window says it belongs to (_NET_WM_PID, which SDL sets);
// false when it says none.
bool WindowProcess(Display* display, const WithdrawXCalls& x, Window window, Atom pidName, unsigned long& process)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool named = x.getProperty(display, window, pidName, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                     &after, &data) == Success &&
                       type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr;
    // Xlib hands 32-bit items over in longs.
    if (named)
        process = *reinterpret_cast<const unsigned long*>(data);
    if (data != nullptr)
        x.xfree(data);
    return named;
}

// The machine a window says its process runs on (WM_CLIENT_MACHINE);
// empty when it says nothing.
std::string WindowMachine(Display* display, const WithdrawXCalls& x, Window window)
{
    std::string machine;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (x.getProperty(display, window, XA_WM_CLIENT_MACHINE, 0, 64, False, AnyPropertyType, &type, &format, &count,
                      &after, &data) == Success &&
        format == 8 && data != nullptr)
        machine.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        x.xfree(data);
    return machine;
}

// Every shown window under parent, down to the given depth (a window
// manager puts each window of a program inside a frame of its own), that
// names the process as its own on this machine.
void FindProcessWindows(Display* display, const WithdrawXCalls& x, Window parent, int depth, Atom pidName,
                        unsigned long process, const std::string& machine, std::vector<Window>& found)
{
    Window root = 0;
    Window parentBack = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (x.queryTree(display, parent, &root, &parentBack, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        unsigned long owner = 0;
        if (WindowProcess(display, x, child, pidName, owner) && owner == process) {
            const std::string where = WindowMachine(display, x, child);
            XWindowAttributes attributes{};
            if ((where.empty() || where == machine) && x.getAttributes(display, child, &attributes) != 0 &&
                attributes.map_state != IsUnmapped)
                found.push_back(child);
            continue;
        }
        if (depth > 1)
            FindProcessWindows(display, x, child, depth - 1, pidName, process, machine, found);
    }
    if (children != nullptr)
        x.xfree(children);
}

} // namespace
#endif

bool WithdrawSdlProcessWindows(int process)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (process <= 0 || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return false;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return false;
    const WithdrawXCalls x(xlib);
    Display* display = x.Usable() ? x.openDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        dlclose(xlib);
        return false;
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // The handler is the process's: this connection's errors go to it as
    // well as SDL's, and nothing else of this process talks X meanwhile.
    XErrorHandler before = x.setErrorHandler(&PassOverWithdrawError);
    std::vector<Window> found;
    const Atom pidName = x.internAtom(display, "_NET_WM_PID", True);
    // Top-level windows, or the ones a window manager's frames hold; no
    // deeper, where a program's own child windows lie.
    constexpr int kFrameDepth = 3;
    if (pidName != None)
        FindProcessWindows(display, x, DefaultRootWindow(display), kFrameDepth, pidName,
                           static_cast<unsigned long>(process), host, found);
    for (Window window : found)
        x.withdraw(display, window, DefaultScreen(display));
    x.sync(display, False);
    x.setErrorHandler(before);
    x.closeDisplay(display);
    dlclose(xlib);
    return !found.empty();
#else
    (void)process;
    return false;
#endif
}

} // namespace plat
