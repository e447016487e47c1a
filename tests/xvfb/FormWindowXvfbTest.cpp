// The window kit's forms in real windows, driven by real X input: a text
// typed into the "Jump To Time" prompt comes back from it, and the game
// started in its report-only mode shows "Fatal Error!" and ends when
// "Close Now" is clicked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/crash/CrashCatcher.h"
#include "core/crash/CrashReportArguments.h"
#include "platform/window/MessageBox.h"
#include "platform/window/PromptBox.h"
#include "tests/xvfb/XInput.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Waits (up to half a minute: a program may start slowly under the
// sanitizers) for a window of this title to be shown.
bool WaitForWindow(xinput::XInput& input, const char* title, ScreenRect& where)
{
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
        if (input.FindWindow(title, where.x, where.y, where.width, where.height)) {
            // A moment for the window to take the keyboard, as a player's
            // eye would give it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Tap(xinput::XInput& input, const char* key)
{
    input.Key(key, true);
    input.Key(key, false);
}

void Click(xinput::XInput& input, int x, int y)
{
    input.MovePointer(x, y);
    input.Button(1, true);
    input.Button(1, false);
}

TEST(FormWindowsUnderX, TextTypedIntoJumpToTimeComesBack)
{
    xinput::XInput input;
    if (!input.Usable())
        GTEST_SKIP() << "no XTest on this display";
    bool shown = false;
    std::atomic<bool> answered{false};
    std::thread hand([&] {
        xinput::XInput own;
        ScreenRect where;
        shown = WaitForWindow(own, "Jump To Time", where);
        if (!shown)
            return;
        // The pointer rests on the dialog's empty corner; the start text is
        // all selected, so the first key replaces it.
        own.MovePointer(where.x + 4, where.y + where.height - 4);
        for (const char* key : {"1", "2", "5", "9", "BackSpace", "Left", "Delete", "End", "0"})
            Tap(own, key);
        Tap(own, "Return");
        // A prompt that never answers would hold the whole run: end it.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!answered.load() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!answered.load()) {
            std::fprintf(stderr, "the prompt took no keys and never answered\n");
            std::abort();
        }
    });
    std::string text = "4:00";
    const bool confirmed = plat::ShowTextPrompt("Jump To Time", text);
    answered.store(true);
    hand.join();
    ASSERT_TRUE(shown) << "the prompt never showed";
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(text, "120");
}

// A long report in the crashed process's own box (when the report run could
// not start) once came up 1165 pixels tall on this 768-pixel screen, its
// buttons off it: the box stays on the screen and Return still closes it.
TEST(FormWindowsUnderX, ALongReportBoxStaysOnTheScreen)
{
    xinput::XInput input;
    if (!input.Usable())
        GTEST_SKIP() << "no XTest on this display";
    std::string report = "An unexpected error has occured!\n\n";
    for (int i = 0; i < 100; ++i)
        report += "00007F3A12345678 Zest::SomeRatherLongFunctionName(int, std::string const&)+0x1F  line " +
                  std::to_string(i) + "\n";
    bool shown = false;
    ScreenRect where;
    std::atomic<bool> answered{false};
    std::thread hand([&] {
        xinput::XInput own;
        shown = WaitForWindow(own, "Fatal Error!", where);
        // Without a window manager the keys go where the pointer is: it
        // rests on the box's empty corner.
        if (shown) {
            own.MovePointer(where.x + 4, where.y + where.height - 4);
            Tap(own, "Return");
        }
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!answered.load() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!answered.load()) {
            std::fprintf(stderr, "the box took no keys and never answered\n");
            std::abort();
        }
    });
    const int answer = plat::ShowButtonBox(report, "Fatal Error!", plat::kMbIconError,
                                           {{1, "Copy Report", false, false}, {3, "Close Now", true, true}});
    answered.store(true);
    hand.join();
    ASSERT_TRUE(shown) << "the box never showed";
    EXPECT_EQ(answer, 3);
    EXPECT_GE(where.x, 0);
    EXPECT_GE(where.y, 0);
    EXPECT_LE(where.x + where.width, 1024);
    EXPECT_LE(where.y + where.height, 768);
}

TEST(FormWindowsUnderX, TheReportOnlyRunEndsAtCloseNow)
{
    xinput::XInput input;
    if (!input.Usable())
        GTEST_SKIP() << "no XTest on this display";
    const std::string folder = std::filesystem::temp_directory_path() / ("catgame-report-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream file(folder + "/crash.txt", std::ios::binary);
        file << "Exception: Access Violation (code 0xc0000005) at address 0000000000401000 in thread 1\n"
                "Module: catgame\n\n";
    }
    Zest::CrashReportRun run;
    run.folder = folder;
    run.title = "Exception at 0001:00001000";
    // It tells the crashed run when its window shows, as that run waits.
    int told[2];
    ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);
    run.shownDescriptor = 3;
    std::vector<std::string> args = Zest::BuildCrashReportArguments(CATGAME_PROGRAM, run);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, told[1], run.shownDescriptor);
    pid_t child = 0;
    const int started = posix_spawn(&child, CATGAME_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(told[1]);
    ASSERT_EQ(started, 0);

    ScreenRect where;
    const bool shown = WaitForWindow(input, "Fatal Error!", where);
    char word = 0;
    pollfd said{told[0], POLLIN, 0};
    const bool toldShown = shown && poll(&said, 1, 10000) == 1 && read(told[0], &word, 1) == 1;
    close(told[0]);
    EXPECT_TRUE(toldShown) << "the run never said its window showed";
    if (shown) {
        // "Close Now" alone spans the bottom row: 8, 268, 384 x 24.
        Click(input, where.x + 200, where.y + 280);
    }
    int status = 0;
    pid_t ended = 0;
    // Generous: the run starts under the sanitizers on a busy machine.
    const auto until = Clock::now() + std::chrono::seconds(30);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(shown) << "the report window never showed";
    ASSERT_EQ(ended, child) << "the report-only run did not end at the click";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A program that asks for the report the run put on the clipboard and is
// gone before the answer once ended the run at once with an X error about
// its window ("BadWindow"), the run's own window gone with it. Here the
// test's own window asks and is destroyed before the run can answer.
TEST(FormWindowsUnderX, TheReportRunOutlivesAClipboardReaderThatWentAway)
{
    xinput::XInput input;
    if (!input.Usable())
        GTEST_SKIP() << "no XTest on this display";
    const std::string folder =
        std::filesystem::temp_directory_path() / ("catgame-clipboard-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string report = "Exception: Access Violation (code 0xc0000005) at address 0000000000401000 in thread 1\n"
                               "Module: catgame\n";
    {
        std::ofstream file(folder + "/crash.txt", std::ios::binary);
        file << report << "\n";
    }
    Zest::CrashReportRun run;
    run.folder = folder;
    run.title = "Exception at 0001:00001000";
    run.haveApp = true;
    run.copyToClipboard = true;
    std::vector<std::string> args = Zest::BuildCrashReportArguments(CATGAME_PROGRAM, run);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, CATGAME_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);

    ScreenRect where;
    const bool shown = WaitForWindow(input, "Fatal Error!", where);
    bool asked = false;
    std::string pasted;
    bool stillThere = false;
    if (shown) {
        asked = input.AskClipboardForAGoneWindow();
        // The run answers in turn: once a live reader has its answer, the
        // gone one's request was served before it.
        input.ReadClipboard(pasted);
        siginfo_t end{};
        const bool running = waitid(P_PID, static_cast<id_t>(child), &end, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                             end.si_pid == 0;
        stillThere = running && input.FindWindow("Fatal Error!", where.x, where.y, where.width, where.height);
        Click(input, where.x + 200, where.y + 280);
    }
    int status = 0;
    pid_t ended = 0;
    const auto until = Clock::now() + std::chrono::seconds(30);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(shown) << "the report window never showed";
    ASSERT_TRUE(asked) << "the report run holds no clipboard";
    EXPECT_EQ(pasted, report);
    EXPECT_TRUE(stillThere) << "the report run or its window went away";
    ASSERT_EQ(ended, child) << "the report-only run did not end at the click";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
