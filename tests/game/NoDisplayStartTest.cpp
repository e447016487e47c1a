// The game program started by a player where no display can be opened (a
// DISPLAY where no X server runs, none at all over ssh) says so on standard
// error, naming the display and why, and ends with status 1 rather than
// running unseen; where no server is there at all, or DISPLAY names no
// display, it says so at once, not after the second in which a server
// resetting itself is asked again.
// Headless stays where it is asked for: SDL's stand-in video drivers and a
// demo played back.
//
// Each run gets a clean environment and a folder holding only the layout
// file: a program that goes on past the display stops at its missing data.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/TempFolder.h"

namespace {

// A display number no X server listens on here: none has its socket.
std::string UnusedDisplay()
{
    for (int number = 97; number > 10; --number) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return ":" + std::to_string(number);
    }
    return ":97";
}

struct GameRun {
    int status = -1;
    std::string errors;
};

class NoDisplayStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.Path().empty());
        std::filesystem::create_directories(mFolder / "data");
        std::filesystem::copy_file(std::string(SAMPLE_TREE_DIR) + "/data/resources.lyt",
                                   mFolder / "data/resources.lyt");
    }

    // Runs the game in the folder with exactly these variables (and the
    // sanitizers' options) and the arguments after the program's name.
    GameRun Run(std::vector<std::string> environment, const std::vector<std::string>& arguments)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            environment.push_back(std::string(name) + "=" + mFolder.Path());
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name))
                environment.push_back(std::string(name) + "=" + value);
        }
        std::vector<std::string> args = {CATGAME_PROGRAM, "-changedir=" + mFolder.Path()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string errorsFile = mFolder / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, mFolder.Path().c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, CATGAME_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        GameRun run;
        if (spawned != 0) {
            ADD_FAILURE() << "the game program did not start";
            return run;
        }
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.errors = testutil::ReadText(errorsFile);
        return run;
    }

    // What SDL itself says when its driver of that name is asked for the
    // display, in the game's surroundings (no Wayland server either), where
    // it cannot open it.
    std::string SdlRefusal(const char* driver, const std::string& display)
    {
        // This process's own video is no one's to stop.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            return "(SDL's video runs in the test)";
        testutil::ScopedEnv named("DISPLAY", display.c_str());
        testutil::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
        testutil::ScopedEnv runtime("XDG_RUNTIME_DIR", mFolder.Path().c_str());
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            return std::string("(SDL's ") + driver + " driver opened " + display + ")";
        }
        return SDL_GetError();
    }

    testutil::TempFolder mFolder;
};

std::string NotADisplayNameWords(const std::string& display)
{
    return "Cannot open the display \"" + display +
           "\": that is not a display name ([host]:number[.screen], as in \":0\").";
}

TEST_F(NoDisplayStart, ADisplayThatCannotBeOpenedIsNamedAndEndsTheRun)
{
    const std::string display = UnusedDisplay();
    const std::string wayland = SdlRefusal("wayland", display);
    const std::string noServer = "Cannot open the display \"" + display + "\": no X server is running there.";
    struct Case {
        std::vector<std::string> environment;
        std::string message;
    } cases[] = {
        // SDL passes over its X driver there for a stand-in of its own;
        // nothing listens where the display's server would.
        {{"DISPLAY=" + display}, noServer},
        {{"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"}, noServer},
        {{"DISPLAY=unix" + display + ".0"},
         "Cannot open the display \"unix" + display + ".0\": no X server is running there."},
        // What names no display: Xlib gives up on it at once, and no
        // server anywhere is asked again.
        {{"DISPLAY=abc"}, NotADisplayNameWords("abc")},
        {{"DISPLAY=host:", "SDL_VIDEODRIVER=x11"}, NotADisplayNameWords("host:")},
        {{"DISPLAY=::bad"}, NotADisplayNameWords("::bad")},
        // A driver the player named is the one whose reason is given.
        {{"DISPLAY=" + display, "SDL_VIDEODRIVER=wayland"},
         "Cannot open the display \"" + display + "\": " + wayland + "."},
        {{}, "Cannot open a display: DISPLAY is not set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const GameRun run = Run(c.environment, {});
        EXPECT_EQ(run.status, 1);
        // "no X server is running there" is said only where nothing took
        // the connection, and there the start asks no more: the retry is
        // for a server that took it and reset.
        EXPECT_NE(run.errors.find("FATAL ERROR: " + c.message + "\n"), std::string::npos) << run.errors;
    }
}

TEST_F(NoDisplayStart, HeadlessAskedForGoesOnWithoutADisplay)
{
    const std::string display = "DISPLAY=" + UnusedDisplay();
    struct Case {
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
    } cases[] = {
        {{display, "SDL_VIDEODRIVER=dummy"}, {}},
        {{display, "SDL_VIDEODRIVER=offscreen"}, {}},
        {{"SDL_VIDEODRIVER=dummy"}, {}},
        // The demo is missing: the run goes as far as to say so.
        {{display}, {"-play", "-demofile=" + (mFolder / "missing.dmo")}},
        {{}, {"-play", "-demofile=" + (mFolder / "missing.dmo")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? std::string("no DISPLAY") : c.environment.back());
        const GameRun run = Run(c.environment, c.arguments);
        EXPECT_EQ(run.errors.find("Cannot open the display"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("Cannot open a display"), std::string::npos) << run.errors;
        // It stopped at the data or the demo it misses.
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("FATAL ERROR"), std::string::npos) << run.errors;
    }
}

} // namespace
