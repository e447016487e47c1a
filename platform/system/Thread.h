#pragma once
// Threads and the re-entrant lock that stands in for a critical section,
// and the calls other threads hand to the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

class Thread {
public:
    Thread() = default;
    ~Thread();  // joins a thread still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Start(std::function<void()> body);
    // On the main thread the wait runs what other threads ask of it (see
    // RunOnMainThread): the thread waited for may be one of them.
    void Join();
    bool IsStarted() const { return mThread.joinable(); }

private:
    std::thread mThread;
    // Set as the body returns; shared, since a thread may outlive its object.
    std::shared_ptr<bool> mFinished;
};

// Thread priorities have no effect here; kept so callers can still ask for them.
enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
inline void SetCurrentThreadPriority(ThreadPriority) {}
inline ThreadPriority GetCurrentThreadPriority() { return ThreadPriority::Normal; }

// Re-entrant: the owning thread may enter again; every Enter needs a Leave.
class RecursiveLock {
public:
    void Enter() { mMutex.lock(); }
    bool TryEnter() { return mMutex.try_lock(); }
    void Leave() { mMutex.unlock(); }
    // BasicLockable, for std::lock_guard.
    void lock() { Enter(); }
    void unlock() { Leave(); }
private:
    std::recursive_mutex mMutex;
};

// --- the main thread -------------------------------------------------------
//
// Windows and their events belong to the process's main thread, the one that
// pumps the event queue: a window made on another thread would read events
// from the same queue as the main loop, which would take the window's keys
// for the game's. Another thread that needs a window (a box) hands the work
// to the main thread and waits until it has run there. The main thread runs
// what was asked from its message pump, and while it waits for a thread to
// end (Join), so a thread it waits for is never left waiting for it.

// The main thread is the one that starts the program: it is taken as the
// program is loaded, before main() runs, and never changes. Everything that
// asks which thread is the main one (the application, the window system,
// the calls handed over below) asks here.
//
// Whether the caller is the process's main thread.
bool IsMainThread();
// The kernel's number of the main thread, as crash reports name threads.
uint32_t MainThreadNumber();

// Runs work on the main thread and returns once it has run there; on the
// main thread itself, at once.
void RunOnMainThread(const std::function<void()>& work);

// On the main thread: runs every work other threads have asked for and are
// waiting on. Elsewhere it does nothing.
void ServeMainThreadCalls();

} // namespace plat
