// Without a window manager nobody gives a new window the keyboard: a box of
// ours takes it itself as it opens. It must have it every time: right after
// the game's window appeared (the box of an unreadable player file comes at
// once at the start; a mode switch makes the game's window anew), on a busy
// machine, and also where the keyboard goes elsewhere after the box asked
// for it (a request of the game's window that the server acts on later,
// the keyboard left to nobody), or Return goes to the game's window behind
// the box, or nowhere, and the box waits for ever. Many rounds, the machine
// kept busy meanwhile: each box has the X server's keyboard focus and
// Return answers it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/window/WindowCommon.h"
#include "tests/xvfb/XFrames.h"
#include "tests/xvfb/XInput.h"

namespace {

constexpr int kRounds = 45;

// What happens to the keyboard once the box is up.
enum class Afterwards { Nothing, GameWindowTakesIt, NobodyHasIt };

struct Round {
    Afterwards afterwards = Afterwards::Nothing;
    bool shown = false;     // the box came up
    bool focused = false;   // X gave it the keyboard
    bool answered = false;  // Return closed it
    std::string keyboard;   // where the keyboard was instead
    std::string box;
};

// The hand of a player: waits for the box, for the keyboard to be the
// box's, presses Return; a box Return did not close is clicked away so the
// run goes on.
void Hand(const std::string& caption, unsigned long gameWindow, const std::atomic<bool>& returned, Round& round)
{
    xinput::XInput own;
    int x = 0, y = 0, width = 0, height = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(round.shown = own.FindWindow(caption.c_str(), x, y, width, height)) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!round.shown)
        return;
    // Once the box had the keyboard, it goes elsewhere.
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!own.HasFocus(caption.c_str()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (round.afterwards == Afterwards::GameWindowTakesIt)
        own.GiveKeyboard(gameWindow);
    else if (round.afterwards == Afterwards::NobodyHasIt)
        own.FocusNowhere();
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(round.focused = own.HasFocus(caption.c_str())) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!round.focused) {
        round.keyboard = own.DescribeWindow(own.FocusWindow());
        round.box = own.DescribeWindow(own.ViewableWindow(caption.c_str()));
    }
    own.Key("Return", true);
    own.Key("Return", false);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    round.answered = returned;
    for (int attempt = 0; !returned && attempt < 20; ++attempt) {
        if (own.FindWindow(caption.c_str(), x, y, width, height)) {
            own.MovePointer(x + width / 2, y + height - 24);
            own.Button(1, true);
            own.Button(1, false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

const char* NameOf(Afterwards afterwards)
{
    switch (afterwards) {
    case Afterwards::Nothing: return "the keyboard left alone";
    case Afterwards::GameWindowTakesIt: return "the game's window takes the keyboard";
    case Afterwards::NobodyHasIt: return "nobody has the keyboard";
    }
    return "";
}

TEST(XvfbBoxKeyboard, EveryBoxHasTheKeyboardAndReturnReachesIt)
{
    xinput::XInput input;
    ASSERT_TRUE(input.Usable()) << "no XTest on the display";
    if (input.WindowManagerRuns())
        GTEST_SKIP() << "a window manager gives the keyboard here";
    plat::WindowSystem& windows = plat::GetWindowSystem();
    ASSERT_FALSE(windows.IsHeadless());
    // Where the box and the keyboard go does not depend on the screen's
    // size; the rounds run on the screen the lost keyboard was seen on, as
    // they keep every core busy for seconds.
    if (!xframes::ScreenIs(1024, 768))
        GTEST_SKIP() << "runs on a 1024 x 768 screen";

    // Other work on every core, as a busy machine has.
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
        load.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop)
                spin = spin + 1;
        });
    }

    plat::WindowDesc desc;
    desc.className = "MainWindow";
    desc.title = "Keyboard owner";
    desc.style = plat::WS_POPUP_ | plat::WS_CAPTION_ | plat::WS_SYSMENU_;
    desc.x = 40;
    desc.y = 40;
    desc.width = 640;
    desc.height = 480;
    const Afterwards kinds[] = {Afterwards::Nothing, Afterwards::GameWindowTakesIt, Afterwards::NobodyHasIt};
    std::vector<Round> rounds(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        rounds[i].afterwards = kinds[i % 3];
        // The game's window made and shown anew; in some rounds its events
        // are read for a while before the box comes.
        const plat::WindowHandle game = windows.CreateWindow(desc);
        ASSERT_NE(game, nullptr);
        windows.ShowWindow(game, plat::SW_SHOWNORMAL_);
        windows.SetForegroundWindow(game);
        plat::Message m;
        for (int step = 0; step < (i / 3 % 2 == 0 ? 0 : 20); ++step) {
            while (windows.PeekMessage(m)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const unsigned long gameWindow = xframes::XWindowOf(static_cast<SDL_Window*>(game->native));

        const std::string caption = "Keyboard box " + std::to_string(i + 1);
        std::atomic<bool> returned{false};
        std::thread hand([&, i] { Hand(caption, gameWindow, returned, rounds[i]); });
        const int answer = plat::ShowMessageBox("Press Return.", caption, plat::kMbOk | plat::kMbIconWarning);
        returned = true;
        hand.join();
        EXPECT_EQ(answer, plat::kIdOk);

        windows.DestroyWindow(game);
        while (windows.PeekMessage(m)) {
        }
    }
    stop = true;
    for (std::thread& t : load)
        t.join();

    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(::testing::Message() << "box " << i + 1 << ", " << NameOf(rounds[i].afterwards));
        EXPECT_TRUE(rounds[i].shown) << "the box did not come up";
        EXPECT_TRUE(rounds[i].focused) << "the box (" << rounds[i].box << ") does not have the keyboard, "
                                       << rounds[i].keyboard << " has it";
        EXPECT_TRUE(rounds[i].answered) << "Return did not reach the box";
    }
}

} // namespace
