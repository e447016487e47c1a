#pragma once
// Threads and the re-entrant lock that stands in for a critical section.
#include <functional>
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
    void Join();
    bool IsStarted() const { return mThread.joinable(); }

private:
    std::thread mThread;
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

} // namespace plat
