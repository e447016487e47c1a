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
#include "tests/xvfb/OwnerWindow.h"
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

// Return pressed for the box; a box it did not close is clicked away so the
// run goes on. Whether Return closed it.
bool AnswerWithReturn(xinput::XInput& own, const std::string& caption, const std::atomic<bool>& returned)
{
    own.Key("Return", true);
    own.Key("Return", false);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool answered = returned;
    int x = 0, y = 0, width = 0, height = 0;
    for (int attempt = 0; !returned && attempt < 20; ++attempt) {
        if (own.FindWindow(caption.c_str(), x, y, width, height)) {
            own.MovePointer(x + width / 2, y + height - 24);
            own.Button(1, true);
            own.Button(1, false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return answered;
}

bool WaitForBox(xinput::XInput& own, const std::string& caption)
{
    int x = 0, y = 0, width = 0, height = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!own.FindWindow(caption.c_str(), x, y, width, height)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool WaitForKeyboard(xinput::XInput& own, const std::string& caption)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!own.HasFocus(caption.c_str())) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The hand of a player: waits for the box, for the keyboard to be the
// box's, presses Return; a box Return did not close is clicked away so the
// run goes on.
void Hand(const std::string& caption, unsigned long gameWindow, const std::atomic<bool>& returned, Round& round)
{
    xinput::XInput own;
    if (!(round.shown = WaitForBox(own, caption)))
        return;
    // Once the box had the keyboard, it goes elsewhere.
    WaitForKeyboard(own, caption);
    if (round.afterwards == Afterwards::GameWindowTakesIt)
        own.GiveKeyboard(gameWindow);
    else if (round.afterwards == Afterwards::NobodyHasIt)
        own.FocusNowhere();
    if (!(round.focused = WaitForKeyboard(own, caption))) {
        round.keyboard = own.DescribeWindow(own.FocusWindow());
        round.box = own.DescribeWindow(own.ViewableWindow(caption.c_str()));
    }
    round.answered = AnswerWithReturn(own, caption, returned);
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

    const Afterwards kinds[] = {Afterwards::Nothing, Afterwards::GameWindowTakesIt, Afterwards::NobodyHasIt};
    std::vector<Round> rounds(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        rounds[i].afterwards = kinds[i % 3];
        // The game's window made and shown anew; in some rounds its events
        // are read for a while before the box comes.
        const plat::WindowHandle game =
            xvfbwindow::ShowOwnerWindow(windows, "Keyboard owner", i / 3 % 2 == 0 ? 0 : 20);
        ASSERT_NE(game, nullptr);
        const unsigned long gameWindow = xframes::XWindowOf(static_cast<SDL_Window*>(game->native));

        const std::string caption = "Keyboard box " + std::to_string(i + 1);
        std::atomic<bool> returned{false};
        std::thread hand([&, i] { Hand(caption, gameWindow, returned, rounds[i]); });
        const int answer = plat::ShowMessageBox("Press Return.", caption, plat::kMbOk | plat::kMbIconWarning);
        returned = true;
        hand.join();
        EXPECT_EQ(answer, plat::kIdOk);

        windows.DestroyWindow(game);
        xvfbwindow::DrainMessages(windows);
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

// The box over the game's window without a window manager, on the 4:3
// screen: where the box alone decides who has the keyboard.
class XvfbBoxKeyboardAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        if (mInput.WindowManagerRuns())
            GTEST_SKIP() << "a window manager gives the keyboard here";
        if (!xframes::ScreenIs(1024, 768))
            GTEST_SKIP() << "runs on a 1024 x 768 screen";
        ASSERT_FALSE(mWindows.IsHeadless());
        mGame = xvfbwindow::ShowOwnerWindow(mWindows, "Keyboard owner", 20);
        ASSERT_NE(mGame, nullptr);
    }

    void TearDown() override
    {
        if (mGame == nullptr)
            return;
        mWindows.DestroyWindow(mGame);
        xvfbwindow::DrainMessages(mWindows);
    }

    // The box, on this thread, until it is answered: a hand on another
    // thread reads returned.
    static int ShowBox(const std::string& caption, std::atomic<bool>& returned)
    {
        const int answer = plat::ShowMessageBox("Press Return.", caption, plat::kMbOk | plat::kMbIconWarning);
        returned = true;
        return answer;
    }

    xinput::XInput mInput;
    plat::WindowSystem& mWindows = plat::GetWindowSystem();
    plat::WindowHandle mGame = nullptr;
};

// Another program the player turned to before our box came (the box of a
// slow load, a box from the game's loading thread) keeps the keyboard: the
// box takes it only from nobody and from our own windows. Once that program
// goes, the keyboard reverts to nobody, and the box takes it from there.
TEST_F(XvfbBoxKeyboardAlone, AnotherProgramKeepsTheKeyboardItHadBeforeTheBox)
{
    const char* const other = "Another program";
    const unsigned long otherWindow = mInput.ShowFocusedWindow(other, 760, 600);
    ASSERT_NE(otherWindow, 0u);
    ASSERT_TRUE(mInput.HasFocus(other));

    const std::string caption = "Box behind another program";
    std::atomic<bool> returned{false};
    bool shown = false;
    bool kept = true;
    std::string takenBy;
    bool tookFromNobody = false;
    bool answered = false;
    std::thread hand([&] {
        xinput::XInput own;
        if (!(shown = WaitForBox(own, caption)))
            return;
        // A second of the box open, its window shown: time for many of its
        // looks at the keyboard.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (kept && std::chrono::steady_clock::now() < until) {
            if (!own.HasFocus(other)) {
                kept = false;
                takenBy = own.DescribeWindow(own.FocusWindow());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The pointer over no window: the keyboard reverted to the root
        // would be heard of in the window under it.
        own.MovePointer(1020, 4);
        mInput.CloseWindow(otherWindow);
        tookFromNobody = WaitForKeyboard(own, caption);
        answered = AnswerWithReturn(own, caption, returned);
    });
    const int answer = ShowBox(caption, returned);
    hand.join();

    ASSERT_TRUE(shown) << "the box did not come up";
    EXPECT_TRUE(kept) << "the box took the keyboard from another program; " << takenBy << " has it";
    EXPECT_TRUE(tookFromNobody) << "the box did not take the keyboard once nobody had it";
    EXPECT_TRUE(answered) << "Return did not reach the box";
    EXPECT_EQ(answer, plat::kIdOk);
}

// A box that waits, the keyboard its own, sends the X server nothing: where
// it looked at the keyboard on a timer, every box open cost the server and
// the machine round trips while the player read it.
TEST_F(XvfbBoxKeyboardAlone, AnIdleBoxSendsTheServerNothing)
{
    void* const connection = xframes::XConnectionOf(static_cast<SDL_Window*>(mGame->native));
    ASSERT_NE(connection, nullptr);

    const std::string caption = "Idle box";
    std::atomic<bool> returned{false};
    bool shown = false;
    bool focused = false;
    unsigned long sent = 0;
    bool answered = false;
    std::thread hand([&] {
        xinput::XInput own;
        if (!(shown = WaitForBox(own, caption)) || !(focused = WaitForKeyboard(own, caption)))
            return;
        // Once the box has been drawn and has read the news of its keyboard
        // (the requests stop for a fifth of a second), a second of nothing.
        unsigned long before = xframes::RequestsSent(connection);
        auto quietSince = std::chrono::steady_clock::now();
        const auto until = quietSince + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(200) &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const unsigned long now = xframes::RequestsSent(connection);
            if (now != before) {
                before = now;
                quietSince = std::chrono::steady_clock::now();
            }
        }
        before = xframes::RequestsSent(connection);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sent = xframes::RequestsSent(connection) - before;
        answered = AnswerWithReturn(own, caption, returned);
    });
    const int answer = ShowBox(caption, returned);
    hand.join();

    ASSERT_TRUE(shown) << "the box did not come up";
    ASSERT_TRUE(focused) << "the box did not get the keyboard";
    // SDL keeps the screen saver off with a request every half minute.
    EXPECT_LE(sent, 1u) << "requests of a box that waits, in a second";
    EXPECT_TRUE(answered) << "Return did not reach the box";
    EXPECT_EQ(answer, plat::kIdOk);
}

} // namespace
