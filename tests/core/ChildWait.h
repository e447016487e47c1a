#pragma once
// A child process of a test that hangs is a failure, not a test that never
// ends: it is waited for up to a limit, then killed.
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace testutil {

// The child's wait status; ended is false, and the child killed, where it
// had not ended within the limit.
inline int WaitForChildOrKill(pid_t child, std::chrono::seconds limit, bool& ended)
{
    int status = 0;
    pid_t done = 0;
    const auto until = std::chrono::steady_clock::now() + limit;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = done != 0;
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return status;
}

} // namespace testutil
