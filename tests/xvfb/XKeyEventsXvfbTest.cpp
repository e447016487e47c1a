// The X server's key events as the SDL back end reads them, on a real X
// connection (SDL's own): reading one asks the server nothing; what the
// events need of the keyboard is asked at the first and again only after
// the server said the keyboard changed.
#include <gtest/gtest.h>

#include "platform/sdl/x11/XKeyboard.h"
#include "tests/xvfb/XInput.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <functional>

namespace {

class XvfbKeyEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        mWindow = SDL_CreateWindow("key events", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(mWindow, &info) && info.subsystem == SDL_SYSWM_X11);
        mDisplay = info.info.x11.display;
        ASSERT_TRUE(plat::EnableRawKeyEvents());
    }

    void TearDown() override
    {
        if (mWindow != nullptr)
            SDL_DestroyWindow(mWindow);
        // Nothing of this window reaches a later test's game.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // A key event of SDL's connection as the X server sends it, read.
    bool ReadKey(int type, unsigned keycode, plat::RawKeyEvent& out)
    {
        SDL_SysWMmsg message{};
        SDL_VERSION(&message.version);
        message.subsystem = SDL_SYSWM_X11;
        XKeyEvent& key = message.msg.x11.event.xkey;
        key.type = type;
        key.display = mDisplay;
        key.window = 0;
        key.keycode = keycode;
        return plat::RawKeyEventOf(&message, mFacts, out);
    }

    // SDL's own events read as the back end reads them, until pred holds;
    // false when it does not within the wall-clock limit.
    bool ReadEventsUntil(const std::function<bool()>& pred, int limitMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            SDL_PumpEvents();
            SDL_Event event;
            while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT) == 1) {
                plat::RawKeyEvent out;
                plat::RawKeyEventOf(event.syswm.msg, mFacts, out);
            }
            SDL_Delay(1);
        }
        return true;
    }

    xinput::XInput mInput;  // leaves the server repeating no key
    SDL_Window* mWindow = nullptr;
    Display* mDisplay = nullptr;
    plat::X11KeyboardFacts mFacts;
};

TEST_F(XvfbKeyEvents, AKeyEventAsksTheServerNothingUntilTheKeyboardChanged)
{
    plat::RawKeyEvent out;
    ASSERT_TRUE(ReadKey(KeyPress, 53, out));
    EXPECT_FALSE(out.repeats) << "the server repeats no key";

    // Presses and releases of keys, read: no request goes to the server.
    const unsigned long next = XNextRequest(mDisplay);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(ReadKey(i % 2 == 0 ? KeyRelease : KeyPress, 53 + static_cast<unsigned>(i / 2), out));
        EXPECT_EQ(out.keycode, 53u + static_cast<unsigned>(i / 2));
    }
    EXPECT_EQ(XNextRequest(mDisplay), next) << "reading a key event asked the X server";

    // Keys repeated from now on, as the desktop's settings may say at any
    // time: the server says so, and the next key is read with it.
    mInput.RepeatKeys(true, 60000);
    EXPECT_TRUE(ReadEventsUntil([&] { return mFacts.display == nullptr; }))
        << "the server's word that its keys repeat now was not heard";
    ASSERT_TRUE(ReadKey(KeyPress, 53, out));
    EXPECT_TRUE(out.repeats) << "the key is read as the keyboard was";
    mInput.RepeatKeys(false, 0);
    EXPECT_TRUE(ReadEventsUntil([&] { return mFacts.display == nullptr; }))
        << "the server's word that no key repeats was not heard";
    ASSERT_TRUE(ReadKey(KeyPress, 53, out));
    EXPECT_FALSE(out.repeats);

    // Asked once, read many times again.
    const unsigned long after = XNextRequest(mDisplay);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(ReadKey(i % 2 == 0 ? KeyRelease : KeyPress, 53, out));
    EXPECT_EQ(XNextRequest(mDisplay), after) << "reading a key event asked the X server";
}

} // namespace
