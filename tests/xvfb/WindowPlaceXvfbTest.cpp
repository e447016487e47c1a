// The game's main window on real X screens, with and without a window
// manager (openbox, started by tests/xvfb/with-openbox): where a window opens
// and comes back to after mode switches, what Alt+Enter does where no window
// fits the screen, and whether a message box gets the keyboard. Each case
// runs on the screen shapes CMakeLists.txt gives it (CATGAME_XVFB_SCREEN)
// and skips on others.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "core/widgets/Widget.h"
#include "core/widgets/WidgetManager.h"
#include "core/app/ZestAppBase.h"
#include "enemies/EnemyTypes.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/BaseMenu.h"
#include "game/map/MapTypes.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/ObjCheckbox.h"
#include "game/ui/Object.h"
#include "media/sound/MusicInterface.h"
#include "platform/Backend.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowCommon.h"
#include "platform/device3d/Device3D.h"
#include "tests/core/LoopSteps.h"
#include "tests/game/SampleTreeKit.h"
#include "tests/xvfb/DisplayKeyboard.h"
#include "tests/xvfb/XFrames.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"
#include "tools/ProfileWriter.h"
#include "world/WorldGlobals.h"

namespace {

constexpr int kKeyEnter = 13;

using xframes::ScreenIs;
using xvfbkeyboard::DisplayLayouts;
using xvfbkeyboard::RepeatingKeys;

// A box shown by a process of its own (SDL forks one for its boxes) that
// neither keys nor clicks close ends with that process.
void EndChildProcesses()
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        int pid = 0;
        while (children >> pid)
            kill(pid, SIGKILL);
    }
}

class XvfbWindowPlace : public ::testing::Test, protected xvfbgame::GameInWindow {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareTree("/tmp/catgame-xvfb-window-XXXXXX", &mClock));
        // A player who plays in a window and has not started yet.
        ASSERT_NO_FATAL_FAILURE(WritePlayer(0, 0));
    }

    void TearDown() override { Restore(); }

    // The game as the program starts it, on the software device, up to the
    // main menu.
    void BootToMainMenu()
    {
        int width = 0, height = 0;
        xframes::ScreenSize(width, height);
        // The pointer away from where the window opens.
        SDL_WarpMouseGlobal(width - 1, height - 1);
        ASSERT_NO_FATAL_FAILURE(StartGame(true));
        ASSERT_TRUE(testsupport::RunLoopUpdates(*mApp, 1));
        ASSERT_TRUE(RunUntil([] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 3000));
        Zest::ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_KEYDOWN_, kKeyEnter, 0);
        Zest::ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_KEYUP_, kKeyEnter, 0);
        while (mApp->ProcessDeferredMessages()) {
        }
        ASSERT_TRUE(RunUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone(); }, 1000));
    }


    const sObjectVector& MenuObjects() const
    {
        return dynamic_cast<Zest::CBaseMenu*>(mApp->mScreens[Zest::SLOT_MAIN_MENU])->mObjects;
    }

    struct Place {
        int clientX = 0, clientY = 0;
        int outerX = 0, outerY = 0, outerWidth = 0, outerHeight = 0;
    };
    // Where the main window is on the screen, its frame as the X server has
    // it; once a window manager runs, only after the frame came.
    bool WindowPlace(Place& place, bool framed)
    {
        const unsigned long xwindow = xframes::XWindowOf(NativeWindow());
        return PumpUntil([&] {
            int width = 0, height = 0;
            if (!mInput.FindWindow(mApp->mTitle.c_str(), place.clientX, place.clientY, width, height) ||
                !xframes::OuterRect(xwindow, place.outerX, place.outerY, place.outerWidth, place.outerHeight))
                return false;
            return !framed || place.outerWidth > width;
        });
    }

    // Where a window without a stored place opens: centred across the work
    // area, at 38.2 % of the height it leaves free, a little above the
    // middle where the eye goes first.
    static plat::PointI FirstPlace(int outerWidth, int outerHeight)
    {
        SDL_Rect work;
        SDL_GetDisplayUsableBounds(0, &work);
        return plat::PointI{work.x + (work.w - outerWidth) / 2,
                            work.y + static_cast<int>(0.382 * (work.h - outerHeight))};
    }

    xinput::XInput mInput;
    plat::TestClock mClock{1000};
};

// --- where the window is ---------------------------------------------------

// A first window opens at its first place, the frame a window manager
// adds included, and the place it keeps for the next start is that same
// outer place.
TEST_F(XvfbWindowPlace, TheFirstWindowOpensAtItsPlaceOnFullHd)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (!ScreenIs(1920, 1080))
        GTEST_SKIP() << "runs on a 1920 x 1080 screen";
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    ASSERT_TRUE(mApp->mIsWindowed);
    const bool managed = mInput.WindowManagerRuns();
    Place place;
    ASSERT_TRUE(WindowPlace(place, managed)) << "the window did not show";
    PumpFor(200);
    ASSERT_TRUE(WindowPlace(place, managed));
    SCOPED_TRACE(::testing::Message() << (managed ? "under a window manager" : "without a window manager")
                                      << ": client at " << place.clientX << "," << place.clientY << ", outer at "
                                      << place.outerX << "," << place.outerY << " " << place.outerWidth << "x"
                                      << place.outerHeight);
    // The client area is what the game asks for; the frame around it.
    const plat::PointI expected = FirstPlace(800, 600);
    EXPECT_EQ(place.outerX, expected.x);
    EXPECT_EQ(place.outerY, expected.y);
    // The place kept is the outer one, or none (where nobody moved the
    // window, the next start works it out again).
    if (mApp->mPreferredX != -1 || mApp->mPreferredY != -1) {
        EXPECT_EQ(mApp->mPreferredX, place.outerX);
        EXPECT_EQ(mApp->mPreferredY, place.outerY);
    }
}

// Window, full screen, window, twenty times over: the window comes back
// where it was each time, and the place kept for the next start stays.
TEST_F(XvfbWindowPlace, TwentyModeSwitchesLeaveTheWindowWhereItWas)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (!ScreenIs(1920, 1080))
        GTEST_SKIP() << "runs on a 1920 x 1080 screen";
    if (!mInput.WindowManagerRuns())
        GTEST_SKIP() << "runs under a window manager";
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    ASSERT_TRUE(mApp->mIsWindowed);
    Place first;
    ASSERT_TRUE(WindowPlace(first, true)) << "the window did not show in a frame";
    PumpFor(200);
    ASSERT_TRUE(WindowPlace(first, true));
    const int preferredX = mApp->mPreferredX;
    const int preferredY = mApp->mPreferredY;
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(::testing::Message() << "switch " << i);
        const bool toWindow = !mApp->mIsWindowed;
        mApp->SwitchScreenMode(toWindow);
        ASSERT_EQ(mApp->mIsWindowed, toWindow);
        PumpFor(100);
        if (!toWindow)
            continue;
        Place now;
        ASSERT_TRUE(WindowPlace(now, true)) << "the window did not show in a frame";
        PumpFor(100);
        ASSERT_TRUE(WindowPlace(now, true));
        EXPECT_EQ(now.clientX, first.clientX);
        EXPECT_EQ(now.clientY, first.clientY);
        EXPECT_EQ(now.outerX, first.outerX);
        EXPECT_EQ(now.outerY, first.outerY);
        EXPECT_EQ(mApp->mPreferredX, preferredX);
        EXPECT_EQ(mApp->mPreferredY, preferredY);
        if (HasFailure())
            break;
    }
}

// --- keys across a mode switch ----------------------------------------------

// A key held as the window is made again and let go before the new one is
// there is up for the game afterwards, whichever key it is.
TEST_F(XvfbWindowPlace, AKeyLetGoDuringAModeSwitchIsUpAfterIt)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (!ScreenIs(1920, 1080))
        GTEST_SKIP() << "runs on a 1920 x 1080 screen";
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    ASSERT_TRUE(mApp->mIsWindowed);
    struct Key {
        const char* name;
        int vk;
    };
    const Key keys[] = {{"Left", plat::VK_LEFT_}, {"F5", plat::VK_F1_ + 4}, {"x", 'X'}};
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        // The keyboard follows the pointer where no window manager gives
        // it: the pointer on the window, wherever the mode puts it.
        MoveTo(mInput, plat::PointI{400, 100});
        PumpFor(100);
        mInput.Key(key.name, true);
        ASSERT_TRUE(PumpUntil([&] { return mApp->mWidgetManager->mKeyDown[key.vk]; }, 2000))
            << "the key did not reach the game";
        mApp->SwitchScreenMode(!mApp->mIsWindowed);
        mInput.Key(key.name, false);
        MoveTo(mInput, plat::PointI{400, 100});
        EXPECT_TRUE(PumpUntil([&] { return !mApp->mWidgetManager->mKeyDown[key.vk]; }, 2000))
            << "the key stayed down for the game";
        PumpFor(100);
    }
}

// A player who lets Alt+Enter go while the game makes its window anew and
// presses it again right as the new window appears gets both switches,
// with or without a window manager: the keys let go where no window of the
// game's heard it are up, the Enter pressed again is a new press, and the
// Alt held for it counts however late the game learns of it. Many times
// over, as the moment the keys come varies from one switch to the next.
TEST_F(XvfbWindowPlace, AltEnterAgainAsTheNewWindowAppearsSwitchesBack)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (!ScreenIs(1920, 1080))
        GTEST_SKIP() << "runs on a 1920 x 1080 screen";
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    ASSERT_TRUE(mApp->mIsWindowed);
    constexpr int kRounds = 40;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The keyboard follows the pointer where no window manager gives
        // it: the pointer on the window, wherever the mode puts it.
        MoveTo(mInput, plat::PointI{400, 100});
        ASSERT_TRUE(PumpUntil([&] { return mInput.HasFocus(mApp->mTitle.c_str()); }, 5000))
            << "the window has not the keyboard, round " << round;
        const bool startWindowed = mApp->mIsWindowed;
        const unsigned long first = xframes::XWindowOf(NativeWindow());
        std::atomic<bool> done{false};
        std::thread hand([&] {
            xinput::XInput own;
            const char* title = mApp->mTitle.c_str();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            const auto waitFor = [&](const std::function<bool()>& pred) {
                while (!pred() && std::chrono::steady_clock::now() < until) {
                }
            };
            own.Key("Alt_L", true);
            own.Key("Return", true);
            // Let go once the game took the window away.
            waitFor([&] { return own.ViewableWindow(title) != first; });
            own.Key("Return", false);
            own.Key("Alt_L", false);
            // Alt again as the new window shows, Enter once it has the
            // keyboard.
            unsigned long shown = 0;
            waitFor([&] { return (shown = own.ViewableWindow(title)) != 0 && shown != first; });
            own.Key("Alt_L", true);
            waitFor([&] { return own.FocusWindow() == shown; });
            own.Key("Return", true);
            own.Key("Return", false);
            own.Key("Alt_L", false);
            done = true;
        });
        int switches = 0;
        bool windowed = startWindowed;
        const auto count = [&] {
            if (mApp->mIsWindowed != windowed) {
                windowed = mApp->mIsWindowed;
                ++switches;
            }
            return done && switches >= 2;
        };
        PumpUntil([&] { return count() || done; }, 20000);
        hand.join();
        // What the keys still have on their way.
        PumpUntil(count, 2000);
        if (switches != 2) {
            ++lost;
            ADD_FAILURE() << "round " << round << ": " << switches << " switches for two Alt+Enter";
            // Back where the round began, for the next.
            if (mApp->mIsWindowed != startWindowed)
                mApp->SwitchScreenMode(startWindowed);
            if (lost == 3)
                break;
        }
        PumpFor(50);
    }
    EXPECT_EQ(lost, 0);
}

// --- keys on other keyboard layouts -----------------------------------------

// The game's focus widget while a test types: what the game's widgets are
// told of the keyboard, in order ("down 88", "up 88", "char 64").
class KeyRecorder : public Zest::Widget {
public:
    void KeyDown(int32_t key) override { mSeen.push_back("down " + std::to_string(key)); }
    void KeyUp(int32_t key) override { mSeen.push_back("up " + std::to_string(key)); }
    void KeyChar(int32_t character) override { mSeen.push_back("char " + std::to_string(character)); }

    // The presses and releases of one key only.
    std::vector<std::string> Of(int vk) const
    {
        std::vector<std::string> of;
        for (const std::string& seen : mSeen) {
            if (seen == "down " + std::to_string(vk) || seen == "up " + std::to_string(vk))
                of.push_back(seen);
        }
        return of;
    }

    std::vector<std::string> mSeen;
};

// A key no screen takes (F9), pressed and let go after the keys a test
// sends, reaches the game after every event they made: the server sends a
// window its keyboard's events in order, and the focus moving to a window
// is among them.
constexpr const char* kMarkKey = "F9";
constexpr int kMarkVk = plat::VK_F1_ + 8;

// The SDL key code of the one key held, as SDL takes the layout; 0 for none.
SDL_Keycode HeldSdlKey()
{
    int count = 0;
    const Uint8* held = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode) {
        if (held[scancode])
            return SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    }
    return 0;
}

// A key held while Alt+Enter switches the mode stays down for the game
// until it is let go in the new window, and is let go then, whatever the
// layout makes it type: the second layout of a pair (the US keyboard's x
// types a Cyrillic letter there), AZERTY's digit row (its keys type symbols
// and SDL names them by their digits), a key that types a letter outside
// ASCII. Let go and pressed again at once it is a new press.
TEST_F(XvfbWindowPlace, AKeyHeldThroughAltEnterIsLetGoOnEveryLayout)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (!ScreenIs(1920, 1080))
        GTEST_SKIP() << "runs on a 1920 x 1080 screen";
    DisplayLayouts restoreLayouts;
    RepeatingKeys repeating(mInput);
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    struct Layout {
        const char* name;
        const char* layouts;
        int group;        // the layout locked, 0 the first
        const char* key;  // the key, by a keysym of its in the first layout
        int vk;
        SDL_Keycode sdlKey;  // what SDL makes of the key on that layout
    };
    const Layout cases[] = {
        {"US: x", "us", 0, "x", 'X', SDLK_x},
        {"US and Russian, on the Russian layout: the key of x", "us,ru", 1, "x", 'X', 0x447},
        {"US and Russian, on the Russian layout: the key of the full stop", "us,ru", 1, "period", plat::VK_OEM_PERIOD_,
         0x44E},
        {"French: the digit row's 1", "fr", 0, "1", '1', SDLK_1},
        {"French: the digit row's 2", "fr", 0, "2", '2', SDLK_2},
        {"French: u with a grave accent", "fr", 0, "ugrave", plat::VK_OEM_7_, 0xF9},
        {"French: a", "fr", 0, "a", 'A', SDLK_a},
    };
    KeyRecorder recorder;
    // Every key event sent so far has reached the game: the marking key,
    // let go after them, has. Waited for generously: on a loaded machine
    // the server's events come late.
    const auto allKeysReached = [&] {
        const auto marks = [&] {
            return std::count(recorder.mSeen.begin(), recorder.mSeen.end(), "up " + std::to_string(kMarkVk));
        };
        const auto before = marks();
        mInput.Key(kMarkKey, true);
        mInput.Key(kMarkKey, false);
        return PumpUntil([&] { return marks() > before; }, 30000);
    };
    for (const Layout& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DisplayLayouts::Set(c.layouts)) << "setxkbmap " << c.layouts;
        mInput.LockGroup(c.group);
        mApp->mWidgetManager->AddWidget(&recorder);
        mApp->mWidgetManager->SetFocus(&recorder);
        // The keyboard follows the pointer where no window manager gives
        // it: the pointer on the window, wherever the mode puts it.
        MoveTo(mInput, plat::PointI{400, 100});
        ASSERT_TRUE(PumpUntil([&] { return mInput.HasFocus(mApp->mTitle.c_str()); }, 30000))
            << "the window has not the keyboard";
        // SDL's own look at the keyboard as the focus came, before the
        // test's keys.
        ASSERT_TRUE(allKeysReached()) << "the game did not hear the keyboard as its window got it";
        recorder.mSeen.clear();

        mInput.Key(c.key, true);
        ASSERT_TRUE(PumpUntil([&] { return mApp->mWidgetManager->mKeyDown[c.vk]; }, 30000))
            << "the key did not reach the game";
        ASSERT_EQ(HeldSdlKey(), c.sdlKey) << "the layout is not the one the case is about";
        const bool windowed = mApp->mIsWindowed;
        mInput.Key("Alt_L", true);
        mInput.Key("Return", true);
        ASSERT_TRUE(PumpUntil([&] { return mApp->mIsWindowed != windowed; }, 30000)) << "Alt+Enter did not switch";
        mInput.Key("Return", false);
        mInput.Key("Alt_L", false);
        MoveTo(mInput, plat::PointI{400, 100});
        ASSERT_TRUE(PumpUntil([&] { return mInput.HasFocus(mApp->mTitle.c_str()); }, 30000))
            << "the new window has not the keyboard";
        // What the switch, the keys let go and the focus coming to the new
        // window tell the game, all of it, before the test looks.
        ASSERT_TRUE(allKeysReached()) << "the game did not hear the keyboard in its new window";

        // The game itself lets its keys go as its window loses the focus;
        // what counts is what the keyboard tells it from here on. Let go
        // and pressed again before the game looks: a key the game still
        // takes as held is let go first, one it took as let go while it
        // was held only comes down again.
        recorder.mSeen.clear();
        mInput.Key(c.key, false);
        mInput.Key(c.key, true);
        ASSERT_TRUE(allKeysReached()) << "the key's release and press did not reach the game";
        EXPECT_EQ(recorder.Of(c.vk),
                  (std::vector<std::string>{"up " + std::to_string(c.vk), "down " + std::to_string(c.vk)}))
            << "the key's release in the new window did not reach the game in its place";
        mInput.Key(c.key, false);
        EXPECT_TRUE(PumpUntil([&] { return !mApp->mWidgetManager->mKeyDown[c.vk]; }, 30000))
            << "the key stayed down for the game";
        mApp->mWidgetManager->RemoveWidget(&recorder);
        if (HasFailure())
            break;
    }
}

// AltGr is Ctrl+Alt to the game, as to Windows: what it types is text,
// what is pressed with it is no system key, and AltGr+Enter switches no
// mode.
TEST_F(XvfbWindowPlace, AltGrTypesTextAndIsNoAlt)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (!ScreenIs(1920, 1080))
        GTEST_SKIP() << "runs on a 1920 x 1080 screen";
    DisplayLayouts restoreLayouts;
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    ASSERT_TRUE(DisplayLayouts::Set("fr"));
    struct Typed {
        const char* name;
        const char* place;  // the key's place on the keyboard
        std::vector<std::string> seen;
    };
    // AltGr itself is the right Alt key, Alt (18) to the game.
    const Typed cases[] = {
        {"AltGr and the key of 0 type an at sign", "AE10", {"down 18", "down 48", "char 64", "up 48", "up 18"}},
        {"AltGr and E type the euro sign", "AD03", {"down 18", "down 69", "char 128", "up 69", "up 18"}},
        {"AltGr and Enter are an Enter", "RTRN", {"down 18", "down 13", "char 13", "up 13", "up 18"}},
    };
    KeyRecorder recorder;
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.name);
        MoveTo(mInput, plat::PointI{400, 100});
        ASSERT_TRUE(PumpUntil([&] { return mInput.HasFocus(mApp->mTitle.c_str()); }))
            << "the window has not the keyboard";
        // SDL's own look at the keyboard as the focus came, before the
        // test's keys.
        PumpFor(100);
        mApp->mWidgetManager->AddWidget(&recorder);
        mApp->mWidgetManager->SetFocus(&recorder);
        recorder.mSeen.clear();
        const bool windowed = mApp->mIsWindowed;
        mInput.KeyAt("RALT", true);
        PumpFor(50);
        mInput.KeyAt(c.place, true);
        PumpFor(50);
        mInput.KeyAt(c.place, false);
        PumpFor(50);
        mInput.KeyAt("RALT", false);
        PumpFor(200);
        EXPECT_EQ(recorder.mSeen, c.seen);
        EXPECT_EQ(mApp->mIsWindowed, windowed) << "the mode switched";
        mApp->mWidgetManager->RemoveWidget(&recorder);
    }
}

// --- Alt+Enter where no window fits ----------------------------------------

// On a screen no larger than the game the full screen is forced: Alt+Enter
// on the main menu does nothing (it is no Enter: "Play" does not start), and
// the options dialog's "Play in a window" stays unticked, the player's
// choice as it was.
TEST_F(XvfbWindowPlace, AltEnterWhereNoWindowFitsIsNoEnter)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (!ScreenIs(800, 600))
        GTEST_SKIP() << "runs on an 800 x 600 screen";
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    ASSERT_FALSE(mApp->mIsWindowed);
    ASSERT_TRUE(mApp->mForceFullscreen);
    // Where no window manager gives it, the keyboard follows the pointer.
    MoveTo(mInput, plat::PointI{400, 100});
    PumpFor(100);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "Enter let go first" : "Alt let go first");
        mInput.Key("Alt_L", true);
        PumpFor(30);
        mInput.Key("Return", true);
        PumpFor(100);
        mInput.Key(round == 0 ? "Return" : "Alt_L", false);
        PumpFor(30);
        mInput.Key(round == 0 ? "Alt_L" : "Return", false);
        PumpFor(300);
        testsupport::RunUpdatesOnly(*mApp, 30);
        EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU) << "Alt+Enter acted as Enter";
        EXPECT_TRUE(Zest::GameFadeDone()) << "Alt+Enter started a change of screen";
        EXPECT_FALSE(mApp->mIsWindowed);
    }

    ASSERT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU);
    ClickAt(mInput, Middle(MenuObjects(), "btnOptions"));
    Zest::CBaseDialog* options = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        options = dynamic_cast<Zest::CBaseDialog*>(mApp->FindDialog(Zest::DIALOG_OPTIONS));
        return options != nullptr;
    })) << "the options dialog did not open";
    ASSERT_TRUE(RunUntil([&] { return options->mFade.direction == 0; }, 200));
    auto* box = dynamic_cast<sObjCheckbox*>(FindLytObject("btnChkScreen", options->mObjects));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsChecked());
    ASSERT_NE(gCurrentProfile, nullptr);
    const int storedChoice = gCurrentProfile->fullScreen;
    ClickAt(mInput, Middle(options->mObjects, "btnChkScreen"));
    PumpFor(200);
    EXPECT_FALSE(box->IsChecked()) << "the box was ticked where no window can be had";
    EXPECT_EQ(gCurrentProfile->fullScreen, storedChoice) << "the player's stored choice changed";
    EXPECT_FALSE(mApp->mIsWindowed);
    ClickAt(mInput, Middle(options->mObjects, "btnOk"));
    ASSERT_TRUE(RunUntil([&] { return mApp->FindDialog(Zest::DIALOG_OPTIONS) == nullptr; }, 200));

    // A plain Enter still is the game's.
    mInput.Key("Return", true);
    PumpFor(50);
    mInput.Key("Return", false);
    EXPECT_TRUE(PumpUntil([&] { return CurrentScreen() != Zest::SLOT_MAIN_MENU || !Zest::GameFadeDone(); }))
        << "Enter no longer reaches the menu";
}

// --- message boxes without a window manager --------------------------------

// A box asks for the keyboard as it opens: Return closes it whichever window
// X gave the keyboard to before (the game's, none, or whichever the pointer
// is over) and wherever the pointer rests (on the game's window, or where
// the box comes up); when it closes the game's window has the keyboard.
TEST_F(XvfbWindowPlace, WithoutAWindowManagerAMessageBoxTakesReturn)
{
    ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
    if (mInput.WindowManagerRuns())
        GTEST_SKIP() << "a window manager runs on this display";
    if (!ScreenIs(1920, 1080))
        GTEST_SKIP() << "runs on a 1920 x 1080 screen";
    ASSERT_NO_FATAL_FAILURE(BootToMainMenu());
    ASSERT_TRUE(mApp->mIsWindowed);
    Place game;
    ASSERT_TRUE(WindowPlace(game, false));

    enum class Keyboard { GameWindow, Nowhere, FollowsPointer };
    struct Condition {
        const char* name;
        Keyboard keyboard;
        bool pointerOnTheBox;
    };
    const Condition conditions[] = {
        {"the game's window has the keyboard, the pointer on it", Keyboard::GameWindow, false},
        {"the game's window has the keyboard, the pointer on the box", Keyboard::GameWindow, true},
        {"no window has the keyboard", Keyboard::Nowhere, false},
        {"the keyboard follows the pointer, which rests on the game's window", Keyboard::FollowsPointer, false},
        {"the keyboard follows the pointer, which rests on the box", Keyboard::FollowsPointer, true},
    };
    int shown = 0;
    for (const Condition& condition : conditions) {
        SCOPED_TRACE(condition.name);
        // Near the bottom of the game's window, which reaches below any box.
        mInput.MovePointer(game.clientX + 400, game.clientY + 580);
        PumpFor(50);
        switch (condition.keyboard) {
        case Keyboard::GameWindow:
            SDL_SetWindowInputFocus(NativeWindow());
            break;
        case Keyboard::Nowhere:
            mInput.FocusNowhere();
            break;
        case Keyboard::FollowsPointer:
            xframes::FocusFollowsPointer();
            break;
        }
        PumpFor(100);

        const std::string caption = "Box " + std::to_string(++shown);
        std::atomic<bool> returned{false};
        std::atomic<bool> clicked{false};
        std::atomic<bool> focused{false};
        std::thread hand([&] {
            xinput::XInput own;
            int x = 0, y = 0, width = 0, height = 0;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!own.FindWindow(caption.c_str(), x, y, width, height) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (condition.pointerOnTheBox)
                own.MovePointer(x + width / 2, y + height / 3);
            // Return once the box has the keyboard, as a player presses it
            // once the box is up: on a busy machine the box may show a while
            // before it asks for the keyboard. A box that never takes it
            // gets the key all the same, and fails below.
            until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!(focused = own.HasFocus(caption.c_str())) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            own.Key("Return", true);
            own.Key("Return", false);
            // A box the key did not reach is closed by a click on its
            // button, so the run goes on.
            until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!returned && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (int attempt = 0; !returned && attempt < 40; ++attempt) {
                clicked = true;
                // Another program's box that takes no click either goes
                // with its program.
                if (attempt < 6 && own.FindWindow(caption.c_str(), x, y, width, height)) {
                    own.MovePointer(x + width / 2, y + height - 24);
                    own.Button(1, true);
                    own.Button(1, false);
                } else if (attempt < 10) {
                    xframes::EndOtherClientWithWindow(caption.c_str());
                } else {
                    EndChildProcesses();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
        const int answer = plat::ShowMessageBox("The box's text.", caption, plat::kMbOk | plat::kMbIconWarning);
        returned = true;
        hand.join();
        EXPECT_TRUE(focused.load()) << "the box did not take the keyboard";
        EXPECT_FALSE(clicked.load()) << "Return did not reach the box";
        if (!clicked) {
            EXPECT_EQ(answer, plat::kIdOk);
        }

        // The keyboard is the game's again.
        mInput.MovePointer(game.clientX + 400, game.clientY + 100);
        PumpFor(100);
        mInput.Key("a", true);
        const bool reached = PumpUntil([&] { return mApp->mWidgetManager->mKeyDown['A']; }, 5000);
        mInput.Key("a", false);
        PumpFor(50);
        EXPECT_TRUE(reached) << "the keyboard did not come back to the game's window";
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // Where the run asks for a window manager, SDL must find it running as
    // it starts, as in a player's session.
    if (std::getenv("CATGAME_XVFB_WINDOW_MANAGER") != nullptr) {
        xinput::XInput probe;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!probe.WindowManagerRuns() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!probe.WindowManagerRuns()) {
            std::fprintf(stderr, "the window manager did not start\n");
            return 1;
        }
    }
    // run-under-xvfb skips where it has no virtual X server; a display it
    // started that cannot be opened is a failure, not a run without windows.
    if (plat::GetBackend().headless) {
        std::fprintf(stderr, "%s (run under tests/xvfb/run-under-xvfb)\n", plat::NoDisplayReason().c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
