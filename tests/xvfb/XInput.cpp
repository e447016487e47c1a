#include "tests/xvfb/XInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xinput {

struct XInput::Impl {
    Display* display = nullptr;
    bool xtest = false;
};

XInput::XInput() : mImpl(std::make_unique<Impl>())
{
    mImpl->display = XOpenDisplay(nullptr);
    if (mImpl->display == nullptr)
        return;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    mImpl->xtest = XTestQueryExtension(mImpl->display, &eventBase, &errorBase, &major, &minor) != 0;
}

XInput::~XInput()
{
    if (mImpl->display != nullptr)
        XCloseDisplay(mImpl->display);
}

bool XInput::Usable() const { return mImpl->display != nullptr && mImpl->xtest; }

void XInput::MovePointer(int screenX, int screenY)
{
    if (!Usable())
        return;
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
    KeyCode code = sym != NoSymbol ? XKeysymToKeycode(mImpl->display, sym) : 0;
    if (code == 0)
        return;
    XTestFakeKeyEvent(mImpl->display, code, down ? True : False, CurrentTime);
    XSync(mImpl->display, False);
}

bool XInput::WindowManagerRuns()
{
    if (mImpl->display == nullptr)
        return false;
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

} // namespace xinput
