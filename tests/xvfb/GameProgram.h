// The game program itself started on a copy of the sample tree, in a
// process of its own, as a player's first start: its settings, user data
// and runtime files in a folder of the test's, no sound device.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace xvfbgame {

struct GameProgramStart {
    std::string tree;         // the working folder, which the game is told of too
    std::string folder;       // settings, user data and runtime files
    std::vector<std::string> args;      // after the program's name and the folder switch
    std::vector<std::string> dropEnv;   // "NAME=" prefixes of this process's environment left out
    std::vector<std::string> extraEnv;  // "NAME=value" entries added
    std::string errorsPath;   // standard error goes there when given
    // The signals that ask the game to end start at their defaults, as from
    // a terminal, whatever this process was started with; these start
    // ignored instead (as nohup starts a program with SIGHUP).
    std::vector<int> ignoredSignals;
};

// False when the process could not be started.
inline bool StartGameProgram(const GameProgramStart& start, pid_t& child)
{
    std::vector<std::string> set;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        set.push_back(std::string(name) + "=" + start.folder);
    set.push_back("SDL_AUDIODRIVER=dummy");
    set.insert(set.end(), start.extraEnv.begin(), start.extraEnv.end());
    // What is set here replaces what this process has (a game of an earlier
    // test in this process named its own folder, since removed).
    std::vector<std::string> dropped = start.dropEnv;
    for (const std::string& entry : set)
        dropped.push_back(entry.substr(0, entry.find('=') + 1));
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool drop = false;
        for (const std::string& prefix : dropped)
            drop = drop || entry.rfind(prefix, 0) == 0;
        if (!drop)
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = {CATGAME_PROGRAM, "-changedir=" + start.tree};
    args.insert(args.end(), start.args.begin(), start.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, start.tree.c_str());
    if (!start.errorsPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, start.errorsPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A program inherits only the signals its starter ignores: those are
    // ignored here for the moment of the start, the others set back to
    // their defaults in the new process.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&defaults, signal);
    std::vector<std::pair<int, struct sigaction>> before;
    for (const int signal : start.ignoredSignals) {
        sigdelset(&defaults, signal);
        struct sigaction ignore {}, was {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (sigaction(signal, &ignore, &was) == 0)
            before.emplace_back(signal, was);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int spawned = posix_spawn(&child, args[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    for (const auto& [signal, was] : before)
        sigaction(signal, &was, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
}

// A game still running ended, and the test's folder removed.
// Whether the game program has ended, its wait status then in status and
// child 0; a child already 0 has ended before.
inline bool GameProgramEnded(pid_t& child, int& status)
{
    if (child <= 0)
        return true;
    if (waitpid(child, &status, WNOHANG) != child)
        return false;
    child = 0;
    return true;
}

inline void EndGameProgram(pid_t& child, const std::string& folder)
{
    if (child > 0) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        child = 0;
    }
    if (!folder.empty())
        std::filesystem::remove_all(folder);
}

// Whether pred came to hold within the limit of wall time: another process
// and the X server act in their own time.
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace xvfbgame
