// Another program takes the game's window away (as `xdotool windowclose`
// does: the window destroyed over a connection of its own). The X server's
// next answer about that window is an error about a window of the game's
// own, which ends the run with status 1, on standard error a sentence
// saying so and then the error.
// It comes while the game's threads run: the pointer thread from the first
// frame on, the loading thread through the loading screen, the music's
// decoder and SDL's sound thread. Each end is the game's status and nothing
// more: no fault on the way out (no crash.txt, no report run, no signal,
// no run that never ends), and a player file that was there stays as it
// was. Many times over, at several moments of the start, on both 3-D
// devices, with and without a player file.
// A window the game destroyed itself is no longer one of those it holds:
// an error about it is the game's own, not another program's doing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Backend.h"
#include "platform/files/Files.h"
#include "platform/sdl/SdlWindowSystem.h"
#include "platform/sdl/x11/XOwnership.h"
#include "platform/window/Window.h"
#include "tests/platform/TempFolder.h"
#include "tests/xvfb/GameProgram.h"
#include "tests/xvfb/OwnerWindow.h"
#include "tests/xvfb/XFrames.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"
#include "tools/ProfileWriter.h"

namespace {

constexpr const char* kWindowTitle = "catgame - 1.0";
constexpr const char* kWindowClosedSentence =
    "catgame: another program closed the game's window, and the game cannot go on without it\n";

struct WindowTakenAwayCase {
    const char* name;
    bool gl;      // the GL device (Mesa told it is a card), else the software one
    bool player;  // a player who plays in a window on file, else a first start in full screen
};

class XvfbWindowTakenAway : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xframes::ScreenIs(1024, 768))
            GTEST_SKIP() << "runs on a 1024 x 768 screen";
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        ASSERT_NO_FATAL_FAILURE(xvfbgame::CopySampleTree("/tmp/catgame-taken-XXXXXX", mDir, mTree));
    }

    void TearDown() override { xvfbgame::EndGameProgram(mChild, mDir); }

    // One run: the game started, its window taken away delayMs after it
    // showed, and its end looked at.
    void TakeAwayOnce(const WindowTakenAwayCase& c, int delayMs, int run)
    {
        const profiletools::Bytes players =
            profiletools::Join({profiletools::ProfileHeader(1, "Anna"), profiletools::NewProfileRecord("Anna", 0, 1)});
        const std::string profile = mTree + "/profile.dat";
        const std::string crashFile = mTree + "/crash.txt";
        std::filesystem::remove(crashFile);
        std::filesystem::remove(profile);
        if (c.player) {
            ASSERT_TRUE(plat::WriteFileAtomic(profile, players.data(), players.size()));
        }

        xvfbgame::GameProgramStart start;
        start.tree = mTree;
        // Settings and user data of a machine the game never ran on.
        start.folder = mDir + "/home-" + std::to_string(run);
        std::filesystem::create_directories(start.folder);
        start.errorsPath = start.folder + "/stderr.txt";
        start.dropEnv = {"force_gl_renderer="};
        if (c.gl)
            start.extraEnv = {"force_gl_renderer=Test Card"};
        else
            start.args = {"-software3d"};
        ASSERT_TRUE(xvfbgame::StartGameProgram(start, mChild));
        int status = 0;
        const auto ended = [&] { return xvfbgame::GameProgramEnded(mChild, status); };
        const auto errors = [&] { return testutil::ReadText(start.errorsPath); };

        unsigned long window = 0;
        ASSERT_TRUE(xvfbgame::WaitFor([&] { return (window = mInput.ViewableWindow(kWindowTitle)) != 0 || ended(); },
                                      std::chrono::seconds(120)))
            << "the game's window never showed\n" << errors();
        ASSERT_NE(window, 0u) << "the game ended before its window showed, wait status " << status << "\n"
                              << errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        mInput.CloseWindow(window);

        // A run whose end faulted stays up behind its report, or hangs on
        // the way out.
        const bool itEnded = xvfbgame::WaitFor(ended, std::chrono::seconds(60));
        const bool crashed = std::filesystem::exists(crashFile);
        if (!itEnded)
            xvfbgame::EndGameProgram(mChild, "");
        const std::string said = errors();
        ASSERT_TRUE(itEnded) << "the game still ran after its window was gone"
                             << (crashed ? ", behind a crash report" : "") << "\n" << said;
        EXPECT_FALSE(crashed) << testutil::ReadText(crashFile) << "\n" << said;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << said;
        EXPECT_EQ(WEXITSTATUS(status), 1) << said;
        // The game says what happened in its own words before Xlib's,
        // which name only a request code and an id.
        const size_t sentence = said.find(kWindowClosedSentence);
        const size_t xError = said.find("X Error of failed request");
        EXPECT_NE(sentence, std::string::npos) << said;
        EXPECT_NE(xError, std::string::npos) << said;
        EXPECT_LT(sentence, xError) << said;
        EXPECT_EQ(said.find("Exception:"), std::string::npos) << said;
        EXPECT_EQ(said.find("ERROR: AddressSanitizer"), std::string::npos) << said;
        if (c.player) {
            std::vector<uint8_t> kept;
            EXPECT_TRUE(plat::ReadWholeFile(profile, kept));
            EXPECT_EQ(kept, players) << "the player file changed";
        }
    }

    xinput::XInput mInput;
    std::string mDir;
    std::string mTree;
    pid_t mChild = 0;
};

TEST_F(XvfbWindowTakenAway, EachEndIsStatusOneWithItsErrorAndNoFault)
{
    const WindowTakenAwayCase cases[] = {
        {"first start, software device", false, false},
        {"first start, GL device", true, false},
        {"a player in a window, software device", false, true},
        {"a player in a window, GL device", true, true},
    };
    // The moments after the window shows: at once (the loading thread at
    // work), then on through the loading screen to the menu.
    const int delaysMs[] = {0, 300, 700, 1200, 2000};
    int run = 0;
    for (const WindowTakenAwayCase& c : cases) {
        for (const int delayMs : delaysMs) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(delayMs) + " ms after the window showed");
            TakeAwayOnce(c, delayMs, ++run);
        }
    }
}

// The windows the game holds, by which an X error about one says another
// program closed it: a window from its making until the game destroys it,
// by the X window SDL has for it.
TEST(XvfbHeldWindows, AWindowIsHeldUntilTheGameDestroysIt)
{
    if (plat::GetBackend().headless)
        GTEST_SKIP() << "no display";
    if (!xframes::ScreenIs(1024, 768))
        GTEST_SKIP() << "runs on a 1024 x 768 screen";
    plat::WindowSystem& windows = plat::GetWindowSystem();
    const plat::WindowHandle window = xvfbwindow::ShowOwnerWindow(windows, "Held by the game", 100);
    ASSERT_NE(window, nullptr);
    const unsigned long id = xframes::XWindowOf(plat::SdlMainWindow());
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(plat::IsAHeldSdlXWindow(id));
    windows.DestroyWindow(window);
    xvfbwindow::DrainMessages(windows);
    EXPECT_FALSE(plat::IsAHeldSdlXWindow(id));
}

} // namespace
