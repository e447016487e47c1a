/*
 * Plays a user's hand and eyes on the X server through a connection of its own: it injects
 * pointer, button and key events, moves the keyboard focus, looks windows up by title and takes
 * the clipboard's text. The constructor opens the connection and lists it in gConnections, where
 * the process-wide error handler finds it; the destructor closes it and takes it off again.
 * Methods that look up a window walk the tree with Search, which compares titles read by TitleOf.
 * Methods that send requests mostly end in XSync, so their effect and their errors have arrived
 * before the caller goes on.
 */
#include "tests/xvfb/XInput.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace xinput {
namespace {

// An error about a window that went while a test's connection looked at it
// (the game makes its windows anew) is no failure of the test, where
// Xlib's own handler would end the process. Xlib has one handler for the
// whole process, and SDL swaps its own in and out around calls of its own
// on the main thread: swapped from a test's other thread as well, a handler
// could be put back in the wrong order and left calling itself for ever.
// So one handler, set before any other code runs, passes over the errors of
// these connections and hands every other one on.
std::mutex gConnectionsLock;
// Open connections of all XInput objects, guarded by gConnectionsLock, since the error handler may
// read the list on another thread than the one that changes it.
std::vector<Display*> gConnections;
XErrorHandler gHandedOn = nullptr;

// Xlib calls this on the thread that was reading the connection's replies. It takes
// gConnectionsLock through IsInputConnection, so no code may make an Xlib call that can report an
// error while holding that lock: the mutex is not recursive and the thread would wait for itself.
int PassOverOwnErrors(Display* display, XErrorEvent* error)
{
    if (IsInputConnection(display))
        return 0;
    // Xlib ignores the value returned; what matters is that returning at all lets the process go
    // on.
    return gHandedOn != nullptr ? gHandedOn(display, error) : 0;
}

// The bool only gives the lambda a place to run during static initialization, before main.
// XSetErrorHandler returns the handler that was there before, and that one gets the errors of
// foreign connections.
const bool kHandlerSet = [] {
    gHandedOn = XSetErrorHandler(&PassOverOwnErrors);
    return true;
}();

} // namespace

// Compares addresses and never looks into the display, so any pointer may be passed. Null gives
// false, as the constructor lists only connections that opened.
bool IsInputConnection(const void* display)
{
    std::lock_guard<std::mutex> lock(gConnectionsLock);
    return std::find(gConnections.begin(), gConnections.end(), display) != gConnections.end();
}

struct XInput::Impl {
    // Null when the display could not be opened; methods then return early with nothing done, or
    // with false, 0 or a fixed text.
    Display* display = nullptr;
    // Needed only for injected input. Focus, window and clipboard calls check the display alone
    // and work without XTest.
    bool xtest = false;
};

XInput::XInput() : mImpl(std::make_unique<Impl>())
{
    // A null name makes Xlib read $DISPLAY.
    mImpl->display = XOpenDisplay(nullptr);
    if (mImpl->display == nullptr)
        return;
    {
        // Listed before the first request goes out, so that even an early error on this connection
        // is recognised as its own.
        std::lock_guard<std::mutex> lock(gConnectionsLock);
        gConnections.push_back(mImpl->display);
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    mImpl->xtest = XTestQueryExtension(mImpl->display, &eventBase, &errorBase, &major, &minor) != 0;
    // A key the test holds down while a slow step runs (a mode switch under
    // the sanitizers on a busy machine) would otherwise be repeated by the
    // X server, and a repeated Alt+Enter switches the mode once more. The
    // virtual server is the test's own, so its repeat goes off for good.
    XAutoRepeatOff(mImpl->display);
    // False keeps the events already queued, here and in the other XSync calls; True would throw
    // them away.
    XSync(mImpl->display, False);
}

XInput::~XInput()
{
    if (mImpl->display == nullptr)
        return;
    // Closed while still listed, because closing syncs with the server and may bring in last
    // errors, which must still be passed over. The lock is taken only afterwards, as the handler
    // needs it itself.
    XCloseDisplay(mImpl->display);
    std::lock_guard<std::mutex> lock(gConnectionsLock);
    gConnections.erase(std::find(gConnections.begin(), gConnections.end(), mImpl->display));
}

bool XInput::Usable() const { return mImpl->display != nullptr && mImpl->xtest; }

void XInput::MovePointer(int screenX, int screenY)
{
    if (!Usable())
        return;
    // Screen -1 means the screen the pointer is on. The last argument of the XTest calls is a
    // delay in milliseconds, and CurrentTime is 0 there: at once.
    XTestFakeMotionEvent(mImpl->display, -1, screenX, screenY, CurrentTime);
    XSync(mImpl->display, False);
}

void XInput::Button(int button, bool down)
{
    if (!Usable())
        return;
    XTestFakeButtonEvent(mImpl->display, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(mImpl->display, False);
}

void XInput::Key(const char* keysymName, bool down)
{
    if (!Usable())
        return;
    KeySym sym = XStringToKeysym(keysymName);
    // The name becomes a keysym and then the key that carries it in the current mapping. An
    // unknown name, or a symbol on no key, ends as code 0 and nothing is pressed. Shift is not
    // added: "A" presses the same key as "a", so the caller holds Shift down itself.
    KeyCode code = sym != NoSymbol ? XKeysymToKeycode(mImpl->display, sym) : 0;
    if (code == 0)
        return;
    XTestFakeKeyEvent(mImpl->display, code, down ? True : False, CurrentTime);
    XSync(mImpl->display, False);
}

void XInput::KeyAt(const char* xkbKeyName, bool down)
{
    if (!Usable())
        return;
    // Asking for no map parts still gives a description with the lowest and highest keycode, which
    // is what the name table is walked by.
    XkbDescPtr keyboard = XkbGetMap(mImpl->display, 0, XkbUseCoreKbd);
    if (keyboard == nullptr)
        return;
    KeyCode code = 0;
    if (XkbGetNames(mImpl->display, XkbKeyNamesMask, keyboard) == Success && keyboard->names != nullptr &&
        keyboard->names->keys != nullptr) {
        for (int k = keyboard->min_key_code; k <= keyboard->max_key_code && code == 0; ++k) {
            // XKB names hold four characters without a closing zero when full, as "AE01" is, so
            // the comparison must be bounded. Shorter names are padded with zeros and end the
            // comparison early.
            if (std::strncmp(keyboard->names->keys[k].name, xkbKeyName, XkbKeyNameLength) == 0)
                code = static_cast<KeyCode>(k);
        }
    }
    // Frees the names along with the description; code was copied out before.
    XkbFreeKeyboard(keyboard, 0, True);
    if (code == 0)
        return;
    XTestFakeKeyEvent(mImpl->display, code, down ? True : False, CurrentTime);
    XSync(mImpl->display, False);
}

void XInput::RepeatKeys(bool on, int delayMs)
{
    if (mImpl->display == nullptr)
        return;
    if (on) {
        // The first repeat comes after delayMs, the following ones 40 ms apart, about 25 a second.
        // The rate is set before repeating goes on, so that no key starts at the old one.
        XkbSetAutoRepeatRate(mImpl->display, XkbUseCoreKbd, static_cast<unsigned>(delayMs), 40);
        XAutoRepeatOn(mImpl->display);
    } else {
        XAutoRepeatOff(mImpl->display);
    }
    XSync(mImpl->display, False);
}

void XInput::FocusNowhere()
{
    if (mImpl->display == nullptr)
        return;
    // With the focus at None the server drops key events until some window is given the keyboard
    // again.
    XSetInputFocus(mImpl->display, None, RevertToNone, CurrentTime);
    XSync(mImpl->display, False);
}

void XInput::LockGroup(int group)
{
    if (mImpl->display == nullptr)
        return;
    XkbLockGroup(mImpl->display, XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(mImpl->display, False);
}

void XInput::GiveKeyboard(unsigned long window)
{
    if (mImpl->display == nullptr)
        return;
    // A window that is gone or not shown refuses it: no failure of the test.
    XSync(mImpl->display, False);
    // If this window goes later, the focus falls to None, where a window from ShowFocusedWindow
    // passes it on to its parent.
    XSetInputFocus(mImpl->display, static_cast<Window>(window), RevertToNone, CurrentTime);
    XSync(mImpl->display, False);
}

unsigned long XInput::ShowFocusedWindow(const char* title, int screenX, int screenY)
{
    Display* display = mImpl->display;
    if (display == nullptr)
        return 0;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), screenX, screenY, 200, 100, 0, 0, 0xFFFFFF);
    XStoreName(display, window, title);
    // Selected before mapping; otherwise MapNotify could be sent before anyone listens, and the
    // loop below would wait for ever.
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    // The server refuses the keyboard to a window not shown yet.
    XEvent event;
    // XWindowEvent blocks and takes out other structure events of this window too, such as a move
    // by a window manager, until the mapping is reported.
    do
        XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return window;
}

void XInput::CloseWindow(unsigned long window)
{
    if (mImpl->display == nullptr)
        return;
    // The server lets any client destroy any window. One already gone only causes an error, which
    // PassOverOwnErrors drops.
    XDestroyWindow(mImpl->display, static_cast<Window>(window));
    XSync(mImpl->display, False);
}

void XInput::ClaimProcess(unsigned long window, long process)
{
    Display* display = mImpl->display;
    if (display == nullptr)
        return;
    const Atom pid = XInternAtom(display, "_NET_WM_PID", False);
    // Xlib takes 32-bit items in longs.
    XChangeProperty(display, static_cast<Window>(window), pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&process), 1);
    XSync(display, False);
}

namespace {

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, the one XStoreName sets. A
// window with neither, or one that is gone, gives an empty string.
std::string TitleOf(Display* display, Window window)
{
    std::string title;
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 4-byte units, so at most 1024 bytes of title are read. A property of
    // another type comes back with no items, and the fallback below is tried.
    if (XGetWindowProperty(display, window, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    if (title.empty()) {
        XTextProperty name;
        if (XGetWMName(display, window, &name) != 0 && name.value != nullptr) {
            if (name.format == 8)
                title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
            XFree(name.value);
        }
    }
    return title;
}

// Depth first, a window before its children, and siblings from the bottom of the stack upwards:
// the first match wins. IsViewable also demands that every ancestor is mapped. found is written
// only on a match.
bool Search(Display* display, Window window, const char* title, Window& found, int depth)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
        TitleOf(display, window) == title) {
        found = window;
        return true;
    }
    // The root is depth 0. A window at depth 4 is still compared by title, but its children are
    // not visited, so the walk reaches four levels below the root, enough to pass through a window
    // manager's frames.
    if (depth > 3)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that went during the walk fails here and counts as no match; its siblings are still
    // searched.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return false;
    bool hit = false;
    for (unsigned int i = 0; i < count && !hit; ++i)
        hit = Search(display, children[i], title, found, depth + 1);
    if (children != nullptr)
        XFree(children);
    return hit;
}

} // namespace

bool XInput::FindWindow(const char* title, int& screenX, int& screenY, int& width, int& height)
{
    if (mImpl->display == nullptr)
        return false;
    Display* display = mImpl->display;
    Window root = DefaultRootWindow(display);
    // Windows come and go while the tree is walked (SDL makes and drops
    // windows of its own): an error about one that went is no failure of
    // the search, where Xlib's own handler would end the process.
    XSync(display, False);
    Window found = 0;
    XWindowAttributes attributes;
    Window child = 0;
    // The window's own x and y are relative to its parent, which may be a frame, so its corner 0,0
    // is translated to the root instead. Each step runs only if the one before succeeded.
    const bool got = Search(display, root, title, found, 0) && XGetWindowAttributes(display, found, &attributes) != 0 &&
                     XTranslateCoordinates(display, found, root, 0, 0, &screenX, &screenY, &child) != 0;
    XSync(display, False);
    if (!got)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

unsigned long XInput::ViewableWindow(const char* title)
{
    if (mImpl->display == nullptr)
        return 0;
    Display* display = mImpl->display;
    XSync(display, False);
    Window found = 0;
    const bool got = Search(display, DefaultRootWindow(display), title, found, 0);
    XSync(display, False);
    return got ? found : 0;
}

unsigned long XInput::FocusWindow()
{
    if (mImpl->display == nullptr)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mImpl->display, &focus, &revert);
    return focus;
}

std::string XInput::DescribeWindow(unsigned long window)
{
    // 0 and 1 are the focus values None and PointerRoot, not windows, so they are answered before
    // any request could ask about them.
    if (window == 0)
        return "no window";
    if (window == 1)
        return "the window under the pointer";
    if (mImpl->display == nullptr)
        return "an unknown window";
    Display* display = mImpl->display;
    XSync(display, False);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    std::string text = std::string("window ") + id + " \"" + TitleOf(display, window) + "\"";
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The process number is one 32-bit item, which Xlib hands over in an unsigned long. It is what
    // the window claims, and is left out when the property is missing or of another type.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1)
        text += " of process " + std::to_string(*reinterpret_cast<const unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    XSync(display, False);
    return text;
}

bool XInput::HasFocus(const char* title)
{
    if (mImpl->display == nullptr)
        return false;
    Display* display = mImpl->display;
    XSync(display, False);
    Window found = 0;
    Window focus = 0;
    int revert = 0;
    // Focus is compared with the titled window itself: a focused child of it, or a frame around
    // it, gives false.
    XGetInputFocus(display, &focus, &revert);
    const bool got = Search(display, DefaultRootWindow(display), title, found, 0);
    XSync(display, False);
    return got && focus == found;
}

bool XInput::WindowManagerRuns()
{
    if (mImpl->display == nullptr)
        return false;
    // True asks for the atom only if some client has already made it; None therefore means that no
    // window manager has used the name on this server.
    Atom check = XInternAtom(mImpl->display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(mImpl->display, DefaultRootWindow(mImpl->display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

bool XInput::ReadClipboard(std::string& text)
{
    Display* display = mImpl->display;
    if (display == nullptr)
        return false;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    // Without an owner nobody would answer, so this returns before the wait.
    if (XGetSelectionOwner(display, clipboard) == None)
        return false;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "CATGAME_TEST_PASTE", False);
    // Never shown; it only gives the owner an address and a place to store the text. Each call
    // makes a new one, so answers can be told apart.
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, clipboard, utf8, property, requestor, CurrentTime);
    XFlush(display);
    bool answered = false;
    bool got = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered && std::chrono::steady_clock::now() < until) {
        // Polled, because XNextEvent would block past the deadline if the owner stayed silent. The
        // owner has to handle its events meanwhile: called on the very thread that serves the
        // owner, this would wait out the full 30 seconds.
        if (XPending(display) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // Other events on this connection, such as those of a window from ShowFocusedWindow, are
        // dropped here.
        if (event.type != SelectionNotify || event.xselection.requestor != requestor)
            continue;
        answered = true;
        // The owner answered but could not give the text as UTF-8: the wait ends and the result is
        // false.
        if (event.xselection.property == None)
            break;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in 4-byte units, so LONG_MAX / 4 asks for the whole property without
        // overflowing when turned into bytes. True deletes the property once read. text is changed
        // only for data in single bytes.
        if (XGetWindowProperty(display, requestor, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 8) {
            text.assign(reinterpret_cast<const char*>(data), count);
            got = true;
        }
        if (data != nullptr)
            XFree(data);
    }
    XDestroyWindow(display, requestor);
    XSync(display, False);
    return got;
}

bool XInput::AskClipboardForAGoneWindow()
{
    Display* display = mImpl->display;
    if (display == nullptr)
        return false;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    if (XGetSelectionOwner(display, clipboard) == None)
        return false;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "CATGAME_TEST_PASTE", False);
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // While the server is grabbed it serves no other program: the owner's
    // answer, whenever it comes, is about a window that is gone.
    XGrabServer(display);
    // The request and the destruction both fall within the grab, and the ungrab must follow, or
    // every other program would stay frozen out. The result true says that the owner was asked,
    // not that it replied.
    XConvertSelection(display, clipboard, utf8, property, requestor, CurrentTime);
    XDestroyWindow(display, requestor);
    XUngrabServer(display);
    XSync(display, False);
    return true;
}

} // namespace xinput
