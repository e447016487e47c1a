#include "platform/Thread.h"

#include <system_error>

#include "platform/FaultHandler.h"

namespace plat {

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
    // The library reports a thread that cannot be made by throwing; here that
    // is an ordinary failure result.
    try {
        mThread = std::thread([work = std::move(body)] {
            // A stack overflow on this thread reaches the fault handler too.
            ThreadFaultStack faultStack;
            work();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::Join()
{
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id())
        mThread.join();
}

} // namespace plat
