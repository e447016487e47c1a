#pragma once
// A request from outside to end the program: SIGTERM, SIGINT or SIGHUP (a
// session ending, kill, Ctrl+C in a terminal, the terminal closing) or the
// desktop's own quit event. It ends the program as closing its main window
// does, nothing asked: both window systems hand each request to the main
// window as one WM_CLOSE, and every box and form of ours, the one open and
// any still to come, is answered as its close box would answer it, so that
// no box stands between the request and the end of the run (and the files
// saved at its end).
//
// A request is remembered for the rest of the process: a box opened while
// the program is on its way out closes at once as well.
#include <cstdint>
#include <memory>

namespace plat {

// Counts a request. Safe in a signal handler and on any thread.
void RequestQuit();
// Whether any request came, and how many: each is told to the main window
// once.
bool QuitRequested();
uint32_t QuitRequestCount();
// Tests: forgets every request, as a new process starts.
void ForgetQuitRequests();

// While one of these lives, SIGTERM, SIGINT and SIGHUP are requests instead
// of ending the process where it stands; a signal the process was started
// to ignore stays ignored (a background job's SIGINT, nohup's SIGHUP). What
// was there before comes back at its end. The thread that makes it, the
// main one, takes them whatever mask the process was started with, and
// keeps them unblocked after.
class QuitSignalCatcher {
public:
    QuitSignalCatcher();
    ~QuitSignalCatcher();
    QuitSignalCatcher(const QuitSignalCatcher&) = delete;
    QuitSignalCatcher& operator=(const QuitSignalCatcher&) = delete;

private:
    struct Before;
    std::unique_ptr<Before> mBefore;
};

} // namespace plat
