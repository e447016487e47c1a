// See ForeignThreadLibrary.h. The program opens it with dlopen, as the GL
// driver is opened, so the calls below are bound when it loads.
#include "tests/core/standin/ForeignThreadLibrary.h"

#include <csignal>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

using testsupport::ForeignBlocking;

namespace {

// The kernel's signal set: 64 signals, where the C library's sigset_t has
// room for 1024 and begins with the same bits.
constexpr long kKernelSignalSetBytes = 8;

struct Work {
    void (*body)();
    ForeignBlocking blocking;
};

void* RunWork(void* raw)
{
    const Work& work = *static_cast<const Work*>(raw);
    sigset_t every;
    sigfillset(&every);
    if (work.blocking == ForeignBlocking::ItselfWithSetMask)
        pthread_sigmask(SIG_SETMASK, &every, nullptr);
    if (work.blocking == ForeignBlocking::ItselfWithSigprocmask)
        sigprocmask(SIG_BLOCK, &every, nullptr);
    work.body();
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ForeignThreadRun(void (*body)(), ForeignBlocking blocking)
{
    Work work{body, blocking};
    sigset_t before;
    if (blocking == ForeignBlocking::AsMesaStartsThem) {
        sigset_t most;
        sigfillset(&most);
        sigdelset(&most, SIGSYS);
        sigdelset(&most, SIGSEGV);
        pthread_sigmask(SIG_BLOCK, &most, &before);
        syscall(SYS_rt_sigprocmask, SIG_BLOCK, &most, nullptr, kKernelSignalSetBytes);
    }
    pthread_t thread;
    const bool started = pthread_create(&thread, nullptr, &RunWork, &work) == 0;
    if (blocking == ForeignBlocking::AsMesaStartsThem)
        syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, kKernelSignalSetBytes);
    if (started)
        pthread_join(thread, nullptr);
}
