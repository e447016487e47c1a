#include "platform/system/Thread.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <system_error>

#include "platform/system/FaultHandler.h"

namespace plat {

namespace {

void RenumberMainThreadInChild();

// The thread that starts the program, taken by the first question about it;
// the initialiser below asks as the program is loaded, so no other thread
// can be taken for it.
struct MainThreadRecord {
    MainThreadRecord() : id(std::this_thread::get_id()), number(CurrentThreadNumber())
    {
        // A child forked by the main thread goes on as its main thread, with
        // a kernel number of its own.
        pthread_atfork(nullptr, nullptr, &RenumberMainThreadInChild);
    }
    const std::thread::id id;
    std::atomic<uint32_t> number;
};

MainThreadRecord& TheMainThread()
{
    static MainThreadRecord record;
    return record;
}

void RenumberMainThreadInChild()
{
    MainThreadRecord& record = TheMainThread();
    if (record.id == std::this_thread::get_id())
        record.number = CurrentThreadNumber();
}

[[maybe_unused]] const bool gMainThreadTakenAtLoad = (TheMainThread(), true);

// Work another thread handed to the main thread, and whether it has run.
struct MainThreadCall {
    const std::function<void()>* work = nullptr;
    bool done = false;
};

std::mutex gCallsMutex;
// Told of work asked for, of work that has run and of a thread that ended.
std::condition_variable gCallsChanged;
std::deque<MainThreadCall*> gCalls;

// The asking thread hears that its work has run even when the work leaves
// by an exception.
void RunCall(MainThreadCall& call)
{
    struct Answered {
        MainThreadCall& call;
        ~Answered()
        {
            std::lock_guard<std::mutex> lock(gCallsMutex);
            call.done = true;
            gCallsChanged.notify_all();
        }
    } answered{call};
    (*call.work)();
}

// Runs the oldest work waiting; the lock is held on entry and on return,
// but not while the work runs (it may wait for the user).
void RunOldestCall(std::unique_lock<std::mutex>& lock)
{
    MainThreadCall* call = gCalls.front();
    gCalls.pop_front();
    lock.unlock();
    RunCall(*call);
    lock.lock();
}

} // namespace

Thread::~Thread()
{
    // A thread that destroys its own object cannot wait for itself; letting
    // it run on is the only way that does not end the process.
    if (mThread.joinable() && mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    Join();
}

bool Thread::Start(std::function<void()> body)
{
    if (mThread.joinable() || !body)
        return false;
    auto finished = std::make_shared<bool>(false);
    // The library reports a thread that cannot be made by throwing; here that
    // is an ordinary failure result.
    try {
        mThread = std::thread([work = std::move(body), finished] {
            {
                // A stack overflow on this thread reaches the fault handler too.
                ThreadFaultStack faultStack;
                work();
            }
            std::lock_guard<std::mutex> lock(gCallsMutex);
            *finished = true;
            gCallsChanged.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    mFinished = std::move(finished);
    return true;
}

void Thread::Join()
{
    if (!mThread.joinable() || mThread.get_id() == std::this_thread::get_id())
        return;
    if (IsMainThread() && mFinished) {
        std::unique_lock<std::mutex> lock(gCallsMutex);
        for (;;) {
            if (!gCalls.empty())
                RunOldestCall(lock);
            else if (*mFinished)
                break;
            else
                gCallsChanged.wait(lock);
        }
    }
    mThread.join();
}

bool IsMainThread()
{
    return TheMainThread().id == std::this_thread::get_id();
}

uint32_t MainThreadNumber()
{
    return TheMainThread().number;
}

void RunOnMainThread(const std::function<void()>& work)
{
    if (IsMainThread()) {
        work();
        return;
    }
    MainThreadCall call;
    call.work = &work;
    std::unique_lock<std::mutex> lock(gCallsMutex);
    gCalls.push_back(&call);
    gCallsChanged.notify_all();
    gCallsChanged.wait(lock, [&] { return call.done; });
}

void ServeMainThreadCalls()
{
    if (!IsMainThread())
        return;
    std::unique_lock<std::mutex> lock(gCallsMutex);
    while (!gCalls.empty())
        RunOldestCall(lock);
}

} // namespace plat
