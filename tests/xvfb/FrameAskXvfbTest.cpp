// Before a box of ours shows, the window manager is asked for the frame it
// will put around it (_NET_REQUEST_FRAME_EXTENTS), and the box waits a
// while for the answer. Only a manager that lists the request among what it
// supports is asked, and only once per manager and kind of window: without
// a manager nothing is asked and there is no frame; a manager that lists
// nothing, or one that ended and left its name on the root, costs no wait;
// one that lists the request and never answers costs its wait once; openbox
// answers with the frame it then puts around the window.
//
// The requests are counted as the X server hands them out: every client
// that watches the root's children gets a copy.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Ours before the X headers, whose macros (None, Status) would reach them.
#include "platform/sdl/SdlWindowManager.h"
#include "platform/window/FormWindow.h"
#include "tests/xvfb/XInput.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class FrameRequests {
public:
    FrameRequests() : mDisplay(XOpenDisplay(nullptr))
    {
        if (mDisplay == nullptr)
            return;
        mRequest = XInternAtom(mDisplay, "_NET_REQUEST_FRAME_EXTENTS", False);
        XSelectInput(mDisplay, DefaultRootWindow(mDisplay), SubstructureNotifyMask);
        XSync(mDisplay, False);
    }
    ~FrameRequests()
    {
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    bool Usable() const { return mDisplay != nullptr; }
    Display* XDisplay() const { return mDisplay; }

    // The requests sent since the last count.
    int Count()
    {
        XSync(mDisplay, False);
        int count = 0;
        while (XPending(mDisplay) > 0) {
            XEvent e;
            XNextEvent(mDisplay, &e);
            if (e.type == ClientMessage && e.xclient.message_type == mRequest)
                ++count;
        }
        return count;
    }

private:
    Display* mDisplay = nullptr;
    Atom mRequest = None;
};

// The frame of a window not shown yet, as a box asks for it.
plat::RectI FrameOfAHiddenWindow()
{
    SDL_Window* window = SDL_CreateWindow("Frame probe", 0, 0, 300, 120, SDL_WINDOW_HIDDEN);
    EXPECT_NE(window, nullptr) << SDL_GetError();
    if (window == nullptr)
        return plat::RectI{-1, -1, -1, -1};
    const plat::RectI frame = plat::SdlFrameOfHiddenWindow(window);
    SDL_DestroyWindow(window);
    return frame;
}

void ExpectFrame(const plat::RectI& frame, const plat::RectI& expected)
{
    EXPECT_EQ(frame.left, expected.left);
    EXPECT_EQ(frame.top, expected.top);
    EXPECT_EQ(frame.right, expected.right);
    EXPECT_EQ(frame.bottom, expected.bottom);
}

TEST(XvfbFrameAsk, WithoutAWindowManagerNothingIsAskedAndThereIsNoFrame)
{
    xinput::XInput input;
    if (input.WindowManagerRuns())
        GTEST_SKIP() << "a window manager runs on this display";
    FrameRequests requests;
    ASSERT_TRUE(requests.Usable());
    requests.Count();
    for (int i = 0; i < 3; ++i)
        ExpectFrame(FrameOfAHiddenWindow(), plat::RectI{});
    EXPECT_EQ(requests.Count(), 0);
}

// A manager of the test's own making: the names a window manager puts on
// the root, with nothing behind them.
class FakeManager {
public:
    FakeManager(Display* display, const std::vector<const char*>& supported) : mDisplay(display)
    {
        const Window root = DefaultRootWindow(display);
        mCheck = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&mCheck), 1);
        XChangeProperty(display, mCheck, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&mCheck), 1);
        std::vector<Atom> atoms;
        for (const char* name : supported)
            atoms.push_back(XInternAtom(display, name, False));
        XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XSync(display, False);
    }
    // The manager ends and leaves its names on the root.
    void End()
    {
        XDestroyWindow(mDisplay, mCheck);
        XSync(mDisplay, False);
        mCheck = 0;
    }
    ~FakeManager()
    {
        if (mCheck != 0)
            XDestroyWindow(mDisplay, mCheck);
        const Window root = DefaultRootWindow(mDisplay);
        XDeleteProperty(mDisplay, root, XInternAtom(mDisplay, "_NET_SUPPORTING_WM_CHECK", False));
        XDeleteProperty(mDisplay, root, XInternAtom(mDisplay, "_NET_SUPPORTED", False));
        XSync(mDisplay, False);
    }

private:
    Display* mDisplay;
    Window mCheck = 0;
};

TEST(XvfbFrameAsk, OnlyAManagerThatListsTheRequestIsAskedAndOnlyOnce)
{
    xinput::XInput input;
    if (input.WindowManagerRuns())
        GTEST_SKIP() << "a window manager runs on this display";
    FrameRequests requests;
    ASSERT_TRUE(requests.Usable());
    struct Case {
        const char* name;
        std::vector<const char*> supported;
        bool ended;
        int asked;  // requests for three windows of one kind
        plat::RectI frame;
    };
    const std::vector<Case> cases = {
        {"a manager that lists nothing", {}, false, 0, plat::kGuessedWindowFrame},
        {"a manager that lists other things", {"_NET_WM_STATE", "_NET_ACTIVE_WINDOW"}, false, 0,
         plat::kGuessedWindowFrame},
        {"a manager that lists the request and never answers", {"_NET_WM_STATE", "_NET_REQUEST_FRAME_EXTENTS"}, false,
         1, plat::kGuessedWindowFrame},
        {"a manager gone, its names left", {"_NET_REQUEST_FRAME_EXTENTS"}, true, 0, plat::RectI{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeManager manager(requests.XDisplay(), c.supported);
        if (c.ended)
            manager.End();
        requests.Count();
        for (int i = 0; i < 3; ++i)
            ExpectFrame(FrameOfAHiddenWindow(), c.frame);
        EXPECT_EQ(requests.Count(), c.asked);
    }
}

TEST(XvfbFrameAsk, OpenboxIsAskedOnceAndTheFrameIsTheOneItPutsAround)
{
    xinput::XInput input;
    if (!input.WindowManagerRuns())
        GTEST_SKIP() << "runs under a window manager";
    FrameRequests requests;
    ASSERT_TRUE(requests.Usable());
    requests.Count();
    const plat::RectI asked = FrameOfAHiddenWindow();
    for (int i = 0; i < 2; ++i)
        ExpectFrame(FrameOfAHiddenWindow(), asked);
    // Earlier boxes of this run may have asked already.
    EXPECT_LE(requests.Count(), 1);
    EXPECT_GT(asked.top, 0) << "no title bar";

    // The frame the manager puts around such a window once it shows.
    SDL_Window* shown = SDL_CreateWindow("Framed", 100, 100, 300, 120, SDL_WINDOW_SHOWN);
    ASSERT_NE(shown, nullptr) << SDL_GetError();
    int top = 0, left = 0, bottom = 0, right = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((SDL_GetWindowBordersSize(shown, &top, &left, &bottom, &right) != 0 || top == 0) &&
           std::chrono::steady_clock::now() < until) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SDL_DestroyWindow(shown);
    ExpectFrame(asked, plat::RectI{left, top, right, bottom});
}

} // namespace
