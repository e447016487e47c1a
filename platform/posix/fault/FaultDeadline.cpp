// Steps of a fault's report that may wait for something the interrupted
// code or a stopped thread holds (the unwinder's lock, a stopped terminal,
// a full pipe), bounded: a timer of the kernel's own, aimed at the calling
// thread, jumps out of the step when its time is up. Only system calls,
// as it runs inside the signal handler.
#include <atomic>
#include <csignal>
#include <csetjmp>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"

namespace plat {

namespace {

// The thread inside a bounded step; 0 when none is.
std::atomic<uint32_t> gStepThread{0};
sigjmp_buf gStepExit;

// A real-time signal nothing else in the program uses (the stop signal is
// SIGRTMIN + 3).
int DeadlineSignal()
{
    return SIGRTMIN + 4;
}

void OnDeadline(int)
{
    // A timer's signal that comes after its step returned finds no step,
    // and so does one sent from outside.
    if (gStepThread.load() != CurrentThreadNumber())
        return;
    gStepThread.store(0);
    siglongjmp(gStepExit, 1);
}

bool SetDeadlineAction(struct sigaction* before)
{
    struct sigaction action{};
    action.sa_handler = &OnDeadline;
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(DeadlineSignal(), &action, before) == 0;
}

struct sigaction gDeadlineBefore{};
bool gDeadlineSet = false;

} // namespace

// By the kernel's default a real-time signal ends the process: sent from
// outside to a game that has not faulted, it would end it at once, unsaved.
void fault::QuietDeadlineSignalUntilAFault()
{
    gDeadlineSet = SetDeadlineAction(&gDeadlineBefore);
}

void fault::RestoreDeadlineSignal()
{
    if (gDeadlineSet)
        sigaction(DeadlineSignal(), &gDeadlineBefore, nullptr);
    gDeadlineSet = false;
}

bool fault::RunWithin(unsigned milliseconds, void (*step)(void*), void* context)
{
    // One step at a time: the report runs on one thread, and a step is
    // never started inside another.
    if (gStepThread.load() != 0) {
        step(context);
        return true;
    }
    if (!SetDeadlineAction(nullptr)) {
        step(context);
        return true;
    }
    // The kernel's own call: the C library's timer_create may allocate.
    struct sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = DeadlineSignal();
    event._sigev_un._tid = static_cast<pid_t>(CurrentThreadNumber());
    int timer = -1;
    if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &timer) != 0) {
        step(context);
        return true;
    }
    struct itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    when.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;

    bool finished = false;
    // The mask comes back with the jump: the deadline's signal is blocked
    // while its handler runs.
    if (sigsetjmp(gStepExit, 1) == 0) {
        sigset_t deadlineOnly;
        sigemptyset(&deadlineOnly);
        sigaddset(&deadlineOnly, DeadlineSignal());
        pthread_sigmask(SIG_UNBLOCK, &deadlineOnly, nullptr);
        gStepThread.store(CurrentThreadNumber());
        syscall(SYS_timer_settime, timer, 0, &when, nullptr);
        step(context);
        gStepThread.store(0);
        finished = true;
    }
    syscall(SYS_timer_delete, timer);
    return finished;
}

} // namespace plat
