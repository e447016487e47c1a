// A box of ours closing on a real X display leaves no X error behind. SDL
// talks to the X server over two connections: its main one, where our
// windows live, and one it keeps for waking a thread that waits for events
// (while a wait is armed, each event SDL queues sends a message to the
// waiting window over that second connection). The server orders the
// requests of one connection only: on a busy machine it may destroy a box's
// window, asked for on the main connection, before it delivers a wake-up
// sent to that window just before over the other one. The error for it
// comes back on the second connection, where Xlib's default handler ends
// the process the next time SDL writes there.
//
// The test makes that order happen every time: a grab of the server by
// SDL's main connection keeps every other connection waiting while the box
// reads Return and closes, and the grab ends only after the box's window is
// gone. The run shares the program of the window tests (its main starts
// SDL on the display).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/MessageBox.h"
#include "tests/xvfb/XInput.h"

namespace {

struct SeenError {
    unsigned char request;
    unsigned char code;
    unsigned long resource;
};

std::mutex gErrorsMutex;
std::vector<SeenError> gErrors;

// Every X error of the process, on whichever connection it comes back but
// the hands' own: kept for the test instead of ending the process.
int KeepError(Display* display, XErrorEvent* error)
{
    if (xinput::IsInputConnection(display))
        return 0;
    std::lock_guard<std::mutex> lock(gErrorsMutex);
    gErrors.push_back(SeenError{error->request_code, error->error_code, error->resourceid});
    return 0;
}

class ErrorsKept {
public:
    ErrorsKept()
    {
        {
            std::lock_guard<std::mutex> lock(gErrorsMutex);
            gErrors.clear();
        }
        mBefore = XSetErrorHandler(KeepError);
    }
    ~ErrorsKept() { XSetErrorHandler(mBefore); }
    std::vector<SeenError> Seen() const
    {
        std::lock_guard<std::mutex> lock(gErrorsMutex);
        return gErrors;
    }

private:
    int (*mBefore)(Display*, XErrorEvent*) = nullptr;
};

Display* SdlDisplayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

// A wait of SDL's, armed, then woken from another thread: SDL writes to
// its second connection, and an error the server sent there before comes
// back now.
void WakeSdlWaitOnce()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    const Uint32 type = SDL_RegisterEvents(1);
    std::atomic<bool> woken{false};
    std::thread waker([&] {
        while (!woken) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            SDL_Event user{};
            user.type = type;
            SDL_PushEvent(&user);
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int wakes = 0;
    while (wakes < 3 && std::chrono::steady_clock::now() < until) {
        if (SDL_WaitEventTimeout(&e, 1000) && e.type == type)
            ++wakes;
    }
    woken = true;
    waker.join();
    while (SDL_PollEvent(&e)) {
    }
}

TEST(XvfbBoxClose, ABoxClosedWhileOtherConnectionsWaitLeavesNoXError)
{
    xinput::XInput input;
    ASSERT_TRUE(input.Usable()) << "no XTest on the display";
    // A window of the game's own, as when a box shows over it.
    SDL_Window* game = SDL_CreateWindow("Box close owner", 40, 40, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(game, nullptr) << SDL_GetError();
    Display* sdlDisplay = SdlDisplayOf(game);
    ASSERT_NE(sdlDisplay, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(sdlDisplay, &eventBase, &errorBase, &major, &minor));
    const KeyCode enter = XKeysymToKeycode(sdlDisplay, XStringToKeysym("Return"));
    ASSERT_NE(enter, 0);

    ErrorsKept errors;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(::testing::Message() << "box " << round);
        const std::string caption = "Closing box " + std::to_string(round);
        std::atomic<bool> returned{false};
        std::atomic<bool> pressed{false};
        std::thread hand([&] {
            xinput::XInput own;
            int x = 0, y = 0, width = 0, height = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!returned && !own.FindWindow(caption.c_str(), x, y, width, height) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The box has asked for the keyboard; let it settle into its wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (returned)
                return;
            // From here until the box is gone the server serves SDL's main
            // connection alone; the key comes through it too.
            XGrabServer(sdlDisplay);
            XTestFakeKeyEvent(sdlDisplay, enter, True, CurrentTime);
            XTestFakeKeyEvent(sdlDisplay, enter, False, CurrentTime);
            XFlush(sdlDisplay);
            pressed = true;
            const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!returned && std::chrono::steady_clock::now() < give)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            XUngrabServer(sdlDisplay);
            XFlush(sdlDisplay);
            if (!returned) {
                // Return did not close it: a click on its button does.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (own.FindWindow(caption.c_str(), x, y, width, height)) {
                    own.MovePointer(x + width / 2, y + height - 24);
                    own.Button(1, true);
                    own.Button(1, false);
                }
            }
        });
        SDL_RaiseWindow(game);
        const int answer = plat::ShowMessageBox("Closed by Return.", caption, plat::kMbOk);
        returned = true;
        hand.join();
        XSync(sdlDisplay, False);
        EXPECT_TRUE(pressed.load()) << "the box did not show";
        EXPECT_EQ(answer, plat::kIdOk);
        // Whatever the server still had for SDL's other connection.
        WakeSdlWaitOnce();
    }
    XSync(sdlDisplay, False);
    for (const SeenError& seen : errors.Seen()) {
        ADD_FAILURE() << "X error " << int(seen.code) << " for request " << int(seen.request) << " on resource 0x"
                      << std::hex << seen.resource
                      << (seen.request == X_SendEvent ? " (a message sent to a window that was gone)" : "");
    }
    SDL_DestroyWindow(game);
}

} // namespace
