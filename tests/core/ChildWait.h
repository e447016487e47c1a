#pragma once
// A child process of a test that hangs is a failure, not a test that never
// ends: it is waited for up to a limit, then killed. A child that cannot be
// waited for at all (reaped elsewhere, not ours) is a failure too, never an
// end with status 0.
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace testutil {

struct ChildEnd {
    // The child ended by itself within the limit, and status is its wait
    // status. Otherwise failure says why not, and status is no wait status
    // of an end (-1) unless the child was killed at the limit.
    bool ended = false;
    int status = -1;
    std::string failure;
};

// The limit is in seconds for a hang's guard, or a small multiple of a
// bound in time that the child's end must hold.
inline ChildEnd WaitForChildOrKill(pid_t child, std::chrono::milliseconds limit)
{
    ChildEnd end;
    int status = 0;
    pid_t done = 0;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        done = waitpid(child, &status, WNOHANG);
        if (done == -1 && errno == EINTR)
            continue;
        if (done != 0 || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == -1) {
        // Nothing to kill: the number may be another process's by now.
        end.failure = "could not be waited for (" + std::string(std::strerror(errno)) + ")";
        return end;
    }
    if (done == 0) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
        end.status = status;
        end.failure = "had not ended after " +
                      (limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                                 : std::to_string(limit.count()) + " ms") +
                      " and was killed";
        return end;
    }
    end.ended = true;
    end.status = status;
    return end;
}

// How the child ended, for a failure's message.
inline std::string HowItEnded(const ChildEnd& end)
{
    if (!end.ended)
        return end.failure;
    if (WIFSIGNALED(end.status))
        return "ended by signal " + std::to_string(WTERMSIG(end.status));
    return "ended with status " + std::to_string(WEXITSTATUS(end.status));
}

} // namespace testutil
