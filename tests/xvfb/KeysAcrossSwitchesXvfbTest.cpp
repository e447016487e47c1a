// The game's keys while its window is made again, in a real window on the
// virtual display, with and without a window manager, from the X server's
// own keyboard: a key let go is up for the game (the hero's key slots and
// the widgets' key table) whatever windows came and went, on every layout;
// both Shift keys are one key to the game, down while either is held; every
// Alt+Enter switches, also one pressed again as soon as the new window has
// the keyboard while the last one's keys were let go where no window of the
// game's heard them; and the key that opens a prompt types nothing into it.
//
// The mode switches run on the full-HD screen, where a switch takes longest
// (each frees and makes again the screen-sized buffers): a run on each
// other screen only skips them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "actors/hero/Hero.h"
#include "core/widgets/WidgetManager.h"
#include "game/play/Game.h"
#include "game/screens/LoadingScreens.h"
#include "platform/window/PromptBox.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowCommon.h"
#include "tests/core/LoopSteps.h"
#include "tests/xvfb/DisplayKeyboard.h"
#include "tests/xvfb/OwnerWindow.h"
#include "tests/xvfb/XFrames.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"

namespace keysacrossswitches {

using xvfbkeyboard::DisplayLayouts;
using xvfbkeyboard::RepeatingKeys;

constexpr int kEnter = 13;

// Rounds of the player's sequence of two switches on each layout (three at
// least: each lets its keys go in the next of three ways), and of an
// Alt+Enter pressed again at once: each round makes the game's full-HD
// window twice under the sanitizers, most of a second each; the fault each
// guards against came in the first round, or in one round of twenty.
// CATGAME_XVFB_SOAK set runs the long form a player's session meets: twenty
// rounds of the sequence on each layout and two hundred Alt+Enter presses
// (two a round).
bool Soak()
{
    return std::getenv("CATGAME_XVFB_SOAK") != nullptr;
}
const int kTwoSwitchRounds = Soak() ? 20 : 3;
const int kAltEnterRounds = Soak() ? 100 : 12;

// Spins (the X server answers in its own time) until pred holds; false when
// it does not before until.
bool SpinUntil(const std::function<bool()>& pred, std::chrono::steady_clock::time_point until)
{
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

class XvfbKeysAcrossSwitches : public ::testing::Test, protected xvfbgame::GameInWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        if (!xframes::ScreenIs(1920, 1080))
            GTEST_SKIP() << "runs on a 1920 x 1080 screen";
        ASSERT_NO_FATAL_FAILURE(PrepareTree("/tmp/catgame-xvfb-keys-XXXXXX", &mClock));
    }

    void TearDown() override { Restore(); }

    void PressEnter()
    {
        Zest::ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_KEYDOWN_, kEnter, 0);
        Zest::ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_KEYUP_, kEnter, 0);
        while (mApp->ProcessDeferredMessages()) {
        }
    }

    // The game as the program starts it for a player who has not started
    // yet, on the software device, up to the main menu; the pointer in the
    // middle of the screen, on the game's window in either mode.
    void BootToMainMenu(bool fullScreen)
    {
        ASSERT_NO_FATAL_FAILURE(WritePlayer(fullScreen ? 1 : 0, 0));
        int width = 0, height = 0;
        xframes::ScreenSize(width, height);
        SDL_WarpMouseGlobal(width / 2, height / 2);
        ASSERT_NO_FATAL_FAILURE(StartGame(true));
        ASSERT_TRUE(testsupport::RunLoopUpdates(*mApp, 1));
        ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
        PressEnter();
        ASSERT_TRUE(RunUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone(); }, 1000));
        ASSERT_EQ(mApp->mIsWindowed, !fullScreen);
    }

    // A fresh 1-1 in full screen: the intro story, the level's loading, and
    // the level; the pointer put at pointer on the screen before the level
    // starts, where given.
    void BootToFirstLevel(const plat::PointI* pointer = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(BootToMainMenu(true));
        if (pointer != nullptr) {
            mInput.MovePointer(pointer->x, pointer->y);
            PumpFor(200);
        }
        PressEnter();
        ASSERT_TRUE(RunUntil([&] { return CurrentScreen() == Zest::SLOT_LOAD_LEVEL; }, 6000));
        ASSERT_TRUE(RunUntil(
            [&] {
                auto* level = dynamic_cast<Zest::CLoadLevel*>(mApp->mScreens[Zest::SLOT_LOAD_LEVEL]);
                return level != nullptr && level->mState == Zest::LOADLEVEL_LOADED;
            },
            2000));
        ASSERT_TRUE(RunUntil(
            [&] {
                PressEnter();
                return CurrentScreen() == Zest::SLOT_GAME;
            },
            1000));
        ASSERT_TRUE(RunUntil([] { return Zest::GameFadeDone(); }, 1000));
        ASSERT_NE(Hero(), nullptr);
    }

    cHero* Hero() const
    {
        auto* game = dynamic_cast<Zest::cGame*>(mApp->mScreens[Zest::SLOT_GAME]);
        return game != nullptr ? dynamic_cast<cHero*>(game->mHero) : nullptr;
    }

    // What the game takes as held: the hero's key slots and the widgets'
    // key table; empty for nothing.
    std::string HeldForTheGame() const
    {
        std::string held;
        if (cHero* hero = Hero()) {
            for (int slot = 0; slot < kKeySlotCount; ++slot) {
                if (hero->mControls.keys[slot].down != 0)
                    held += "hero's slot " + std::to_string(slot) + "; ";
            }
        }
        for (int vk = 0; vk < 255; ++vk) {
            if (mApp->mWidgetManager->mKeyDown[vk])
                held += "key " + std::to_string(vk) + "; ";
        }
        return held;
    }

    bool HasKeyboard() { return mInput.HasFocus(mApp->mTitle.c_str()); }

    // Alt+Enter as a player presses it, all four keys at once.
    void AltEnter(xinput::XInput& input)
    {
        input.Key("Alt_L", true);
        input.Key("Return", true);
        input.Key("Return", false);
        input.Key("Alt_L", false);
    }

    // Alt+Enter, and the game's loop until the mode switched.
    bool Switch()
    {
        const bool windowed = mApp->mIsWindowed;
        AltEnter(mInput);
        return PumpUntil([&] { return mApp->mIsWindowed != windowed; }, 20000);
    }

    xinput::XInput mInput;
    plat::TestClock mClock{1000};
};

// The sequence a player made, each round: hold Right, Alt+Enter, let Right
// go; hold Left, Alt+Enter, let Left go. Nothing is held for the game
// afterwards. The key is let go at once as the new window comes (where a
// window manager has not given it the keyboard yet), a moment later, or
// only once the new window has the keyboard and the game has played on:
// until then the cat runs the key's way in the new window, as it did in
// the old, full screen to window and back. On US and on the Russian layout
// of a pair. The player never touches the mouse: its pointer rests on the
// screen away from the cat, at another point of the picture in the window
// than in full screen, and the keys keep the steering, so the cat stands
// still once they are let go.
TEST_F(XvfbKeysAcrossSwitches, KeysLetGoAcrossTwoModeSwitchesAreUpForTheGame)
{
    DisplayLayouts restoreLayouts;
    RepeatingKeys repeating(mInput);
    // On the picture in both modes, up and right of its middle.
    const plat::PointI pointer{1300, 300};
    ASSERT_NO_FATAL_FAILURE(BootToFirstLevel(&pointer));
    struct Layout {
        const char* layouts;
        int group;  // the layout locked, 0 the first
    };
    const Layout layouts[] = {{"us", 0}, {"us,ru", 1}};
    struct Hold {
        const char* key;
        int slot;
        int direction;  // the cat's way while it is held
    };
    const Hold holds[] = {{"Right", kKeyRight, 1}, {"Left", kKeyLeft, -1}};
    for (const Layout& layout : layouts) {
        ASSERT_TRUE(DisplayLayouts::Set(layout.layouts)) << "setxkbmap " << layout.layouts;
        mInput.LockGroup(layout.group);
        for (int round = 0; round < kTwoSwitchRounds; ++round) {
            SCOPED_TRACE(::testing::Message() << layout.layouts << ", round " << round);
            const bool windowed = mApp->mIsWindowed;
            for (const Hold& hold : holds) {
                SCOPED_TRACE(hold.key);
                ASSERT_TRUE(PumpUntil([&] { return HasKeyboard(); })) << "the window has not the keyboard";
                mInput.Key(hold.key, true);
                ASSERT_TRUE(PumpUntil([&] { return Hero()->mControls.keys[hold.slot].down != 0; }))
                    << "the key did not reach the hero";
                ASSERT_TRUE(Switch()) << "Alt+Enter did not switch";
                if (round % 3 == 1)
                    PumpFor(200);
                if (round % 3 == 2) {
                    ASSERT_TRUE(PumpUntil([&] { return HasKeyboard() && mApp->mActive; }, 10000))
                        << "the new window did not get the keyboard";
                    const int32_t updates = mApp->mUpdateCount;
                    ASSERT_TRUE(PumpUntil([&] { return mApp->mUpdateCount >= updates + 20; }));
                    EXPECT_NE(Hero()->mControls.keys[hold.slot].down, 0)
                        << (mApp->mIsWindowed ? "in the window" : "in full screen") << ", the key held is up for the cat";
                    EXPECT_EQ(Hero()->mControls.x, hold.direction)
                        << (mApp->mIsWindowed ? "in the window" : "in full screen") << ", the cat does not run";
                }
                mInput.Key(hold.key, false);
            }
            EXPECT_TRUE(PumpUntil([&] { return HeldForTheGame().empty(); }, 3000))
                << "held for the game: " << HeldForTheGame();
            // On a busy machine the new window can get the keyboard late:
            // the cat is read once it has, and the game has run a fifth of a
            // second since.
            ASSERT_TRUE(PumpUntil([&] { return HasKeyboard() && mApp->mActive; }, 10000))
                << "the window did not get the keyboard back";
            const int32_t updates = mApp->mUpdateCount;
            ASSERT_TRUE(PumpUntil([&] { return mApp->mUpdateCount >= updates + 20; }));
            const cHeroControls& controls = Hero()->mControls;
            EXPECT_EQ(controls.keyboardMode, 1) << "the pointer took the steering";
            EXPECT_EQ(controls.steerOffset[0], 0);
            EXPECT_EQ(controls.steerOffset[1], 0);
            EXPECT_EQ(controls.x, 0) << "the cat runs";
            ASSERT_EQ(mApp->mIsWindowed, windowed);
            if (HasFailure())
                return;
        }
    }
}

// Both Shift keys (the walk key) held through a switch: the game's Shift
// stays down while either is held, whichever is let go first, and is let go
// with the second.
TEST_F(XvfbKeysAcrossSwitches, ShiftStaysDownWhileEitherShiftKeyIsHeld)
{
    RepeatingKeys repeating(mInput);
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu(false));
    const bool* keyDown = mApp->mWidgetManager->mKeyDown;
    struct Order {
        const char* first;   // the Shift key let go first, by its place
        const char* second;
    };
    const Order orders[] = {{"LFSH", "RTSH"}, {"RTSH", "LFSH"}};
    for (const Order& order : orders) {
        SCOPED_TRACE(::testing::Message() << order.first << " let go first");
        ASSERT_TRUE(PumpUntil([&] { return HasKeyboard(); })) << "the window has not the keyboard";
        mInput.KeyAt(order.second, true);
        mInput.KeyAt(order.first, true);
        ASSERT_TRUE(PumpUntil([&] { return keyDown[plat::VK_SHIFT_]; })) << "Shift did not reach the game";
        ASSERT_TRUE(Switch()) << "Alt+Enter did not switch";
        // The new window is told of both as held as it gains the keyboard.
        ASSERT_TRUE(PumpUntil([&] { return HasKeyboard() && keyDown[plat::VK_SHIFT_]; }))
            << "the held Shift keys did not reach the new window";
        mInput.KeyAt(order.first, false);
        PumpFor(200);
        EXPECT_TRUE(keyDown[plat::VK_SHIFT_]) << "Shift let go while the other Shift key is held";
        mInput.KeyAt(order.second, false);
        EXPECT_TRUE(PumpUntil([&] { return !keyDown[plat::VK_SHIFT_]; }, 3000)) << "Shift stayed down";
        if (HasFailure())
            return;
    }
}

// Alt+Enter, let go while the game makes its window anew (no window of the
// game's hears it), and pressed again as soon as the new window has the
// keyboard, before the game reads a thing of it: both switch. The game's
// loop waits meanwhile, as a busy one does.
TEST_F(XvfbKeysAcrossSwitches, AltEnterPressedAgainAtOnceSwitchesBack)
{
    // From full screen: the window is shown only once the display is
    // ready in it, so no window of the game's has the keyboard for a while.
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu(true));
    const std::string title = mApp->mTitle;
    // The hand's own connection, opened before the keys repeat as on a
    // player's desktop (each connection of XInput's turns the repeat off as
    // it opens): a key that repeats can be held through a switch, so its
    // press in the new window tells nothing by itself.
    xinput::XInput own;
    RepeatingKeys repeating(mInput);
    int lost = 0;
    for (int round = 0; round < kAltEnterRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_TRUE(PumpUntil([&] { return HasKeyboard(); })) << "the window has not the keyboard";
        const bool startWindowed = mApp->mIsWindowed;
        const unsigned long first = xframes::XWindowOf(static_cast<SDL_Window*>(mApp->mHWnd->native));
        std::atomic<bool> pressedAgain{false};
        std::thread hand([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            own.Key("Alt_L", true);
            own.Key("Return", true);
            SpinUntil([&] { return own.ViewableWindow(title.c_str()) != first; }, until);
            own.Key("Return", false);
            own.Key("Alt_L", false);
            unsigned long shown = 0;
            SpinUntil(
                [&] {
                    shown = own.ViewableWindow(title.c_str());
                    return shown != 0 && shown != first && own.FocusWindow() == shown;
                },
                until);
            AltEnter(own);
            pressedAgain = true;
        });
        const bool switched = PumpUntil([&] { return mApp->mIsWindowed != startWindowed; }, 20000);
        SpinUntil([&] { return pressedAgain.load(); }, std::chrono::steady_clock::now() + std::chrono::seconds(25));
        hand.join();
        const bool back = switched && PumpUntil([&] { return mApp->mIsWindowed == startWindowed; }, 5000);
        EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU) << "an Alt+Enter acted as Enter";
        if (!back) {
            ++lost;
            ADD_FAILURE() << (switched ? "the second Alt+Enter did not switch" : "the first Alt+Enter did not switch");
            // Back where the round began, for the next.
            if (mApp->mIsWindowed != startWindowed)
                mApp->SwitchScreenMode(startWindowed);
            if (lost == 3)
                break;
        }
        PumpUntil([&] { return HeldForTheGame().empty(); }, 2000);
    }
    EXPECT_EQ(lost, 0);
}

// A prompt opened by a key still held: the key repeats while the prompt is
// up, but what the prompt's field gets is only what is typed after it was
// let go. Where the display is and which window manager runs makes no
// difference: it runs on the 4:3 screen only.
TEST(XvfbPromptKeys, TheKeyThatOpensAPromptTypesNothingIntoIt)
{
    xinput::XInput input;
    ASSERT_TRUE(input.Usable()) << "no XTest on the display";
    if (!xframes::ScreenIs(1024, 768))
        GTEST_SKIP() << "runs on a 1024 x 768 screen";
    plat::WindowSystem& windows = plat::GetWindowSystem();
    ASSERT_FALSE(windows.IsHeadless());
    const char* const title = "Prompt owner";
    const plat::WindowHandle owner = xvfbwindow::ShowOwnerWindow(windows, title, 0);
    ASSERT_NE(owner, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(owner->native), &width, &height);
    input.MovePointer(40 + width / 2, 40 + height / 2);

    // Each connection of XInput's turns the repeat off as it opens: the
    // hand's is opened first.
    xinput::XInput hand;
    RepeatingKeys repeating(input, 150);
    plat::Message m;
    const auto pumpUntil = [&](const std::function<bool(const plat::Message&)>& seen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            while (windows.PeekMessage(m)) {
                if (seen(m))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    ASSERT_TRUE(pumpUntil([&](const plat::Message&) { return input.HasFocus(title); }))
        << "the window has not the keyboard";
    input.Key("j", true);
    ASSERT_TRUE(pumpUntil([](const plat::Message& message) {
        return message.message == plat::WM_KEYDOWN_ && message.wParam == 'J';
    })) << "J did not reach the window";

    std::atomic<bool> answered{false};
    std::thread typing([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        SpinUntil([&] { return hand.HasFocus("Jump To Time"); }, until);
        // J held on while the prompt is up: the server repeats it.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        hand.Key("j", false);
        hand.Key("3", true);
        hand.Key("3", false);
        hand.Key("Return", true);
        hand.Key("Return", false);
        // A prompt that took no key is closed, so the run goes on.
        if (!SpinUntil([&] { return answered.load(); }, std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
            hand.Key("Escape", true);
            hand.Key("Escape", false);
        }
    });
    std::string text = "12:00";
    const bool ok = plat::ShowTextPrompt("Jump To Time", text);
    answered = true;
    typing.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "3");

    windows.DestroyWindow(owner);
    xvfbwindow::DrainMessages(windows);
}

} // namespace keysacrossswitches
