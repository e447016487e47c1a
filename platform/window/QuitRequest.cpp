#include "platform/window/QuitRequest.h"

#include <signal.h>

#include <atomic>
#include <iterator>
#include <memory>

namespace plat {

namespace {

// Lock-free, so the signal handler may count on it.
std::atomic<uint32_t> gQuitRequests{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// SIGHUP: the terminal the game was started from closed. Only its shell
// was meant to go; the game ends as a closed window ends it, its files saved.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

void RequestQuit()
{
    gQuitRequests.fetch_add(1, std::memory_order_relaxed);
}

namespace {

void CountQuitSignal(int)
{
    RequestQuit();
}

} // namespace

bool QuitRequested()
{
    return gQuitRequests.load(std::memory_order_relaxed) != 0;
}

uint32_t QuitRequestCount()
{
    return gQuitRequests.load(std::memory_order_relaxed);
}

void ForgetQuitRequests()
{
    gQuitRequests.store(0, std::memory_order_relaxed);
}

struct QuitSignalCatcher::Before {
    struct sigaction actions[std::size(kQuitSignals)];
    bool replaced[std::size(kQuitSignals)];
};

QuitSignalCatcher::QuitSignalCatcher() : mBefore(std::make_unique<Before>())
{
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        struct sigaction& before = mBefore->actions[i];
        if (sigaction(kQuitSignals[i], nullptr, &before) != 0)
            continue;
        // A program started in the background of a shell that has no job
        // control ignores SIGINT: the terminal's Ctrl+C is not for it. One
        // started with nohup ignores SIGHUP: it is meant to outlive the
        // terminal.
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = CountQuitSignal;
        sigemptyset(&action.sa_mask);
        // The program's own waits and reads go on; the request is looked
        // at between the steps of its loops.
        action.sa_flags = SA_RESTART;
        mBefore->replaced[i] = sigaction(kQuitSignals[i], &action, nullptr) == 0;
    }
    // A launcher may have started the program with them blocked (exec keeps
    // the mask): they would wait unheard for as long as it runs. The
    // threads the libraries start may block them; this one takes them.
    sigset_t requests;
    sigemptyset(&requests);
    for (int signal : kQuitSignals)
        sigaddset(&requests, signal);
    pthread_sigmask(SIG_UNBLOCK, &requests, nullptr);
}

QuitSignalCatcher::~QuitSignalCatcher()
{
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        if (mBefore->replaced[i])
            sigaction(kQuitSignals[i], &mBefore->actions[i], nullptr);
    }
}

} // namespace plat
