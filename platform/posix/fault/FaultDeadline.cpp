// Steps of a fault's report that may wait for something the interrupted
// code or a stopped thread holds (the unwinder's lock, a stopped terminal,
// a full pipe), bounded: a timer of the kernel's own, aimed at the calling
// thread, jumps out of the step when its time is up. Only system calls,
// as it runs inside the signal handler.
//
// Each thread's steps are its own: a fatal end on one thread and a fault's
// report on another may each be inside one at once. A step inside another
// on the same thread (a saver that writes to standard error) ends no later
// than the one around it: the outer step's timer, when it comes first,
// leaves both. A fault inside a step sets the thread's steps aside: the
// report's own steps count from the fault, each with its own timer, and
// the step the fault came in never cuts the report short.
#include <atomic>
#include <csignal>
#include <csetjmp>
#include <cstdint>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"

namespace plat {

namespace {

// A bounded step under way, kept on the stack of the RunWithin that runs
// it, and linked to the thread's step around it.
struct Step {
    sigjmp_buf exit;
    int64_t deadline = 0;  // CLOCK_MONOTONIC, in nanoseconds
    int timer = -1;
    Step* outer = nullptr;
};

// The calling thread's innermost step; null when it is in none. Read in
// the deadline's signal handler: the platform library is linked into the
// program itself, never into a library opened later, so the thread's own
// storage is reached without a call into the loader, which may allocate.
[[gnu::tls_model("initial-exec")]] constinit thread_local std::atomic<Step*> tInnermost{nullptr};

int64_t Now()
{
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void DisarmTheThreadsSteps()
{
    const struct itimerspec off{};
    for (Step* step = tInnermost.load(); step != nullptr; step = step->outer)
        syscall(SYS_timer_settime, step->timer, 0, &off, nullptr);
}

void OnDeadline(int)
{
    // A fault reported on another thread has stopped this one where it
    // stands, inside its step or not: it stays so, and its steps' timers
    // no longer wake it.
    const uint32_t reporting = fault::ReportingThread();
    if (reporting != 0 && reporting != CurrentThreadNumber()) {
        DisarmTheThreadsSteps();
        return;
    }
    // The outermost step whose time is up; those inside it go with it. A
    // timer's signal that comes after its step returned finds none whose
    // time is up, and so does one sent from outside.
    const int64_t now = Now();
    Step* cut = nullptr;
    for (Step* step = tInnermost.load(); step != nullptr; step = step->outer) {
        if (step->deadline <= now)
            cut = step;
    }
    if (cut == nullptr)
        return;
    // The steps inside it never come back to delete their timers.
    for (Step* step = tInnermost.load(); step != cut; step = step->outer)
        syscall(SYS_timer_delete, step->timer);
    tInnermost.store(cut->outer);
    siglongjmp(cut->exit, 1);
}

bool SetDeadlineAction(struct sigaction* before)
{
    struct sigaction action{};
    action.sa_handler = &OnDeadline;
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(fault::DeadlineSignal(), &action, before) == 0;
}

struct sigaction gDeadlineBefore{};
bool gDeadlineSet = false;

// Where the calling thread's next step to return has its deadline forced
// (ForceDeadlineForTesting), and which step's time is up there.
struct ForcedDeadline {
    fault::StepWayOut at = fault::StepWayOut::kNone;
    unsigned stepsOut = 0;
};
constinit thread_local ForcedDeadline tForced;

// The deadline's signal, at this point of the step's way out, as its
// timer's would come, with the forced step's time up.
void ForceDeadlineHere(fault::StepWayOut here, Step& self)
{
    if (tForced.at != here)
        return;
    tForced.at = fault::StepWayOut::kNone;
    Step* up = &self;
    for (unsigned i = 0; i < tForced.stepsOut && up != nullptr; ++i)
        up = up->outer;
    if (up == nullptr)
        return;
    up->deadline = 0;
    syscall(SYS_tgkill, getpid(), static_cast<pid_t>(CurrentThreadNumber()), fault::DeadlineSignal());
}

} // namespace

// A real-time signal nothing else in the program uses (the stop signal is
// SIGRTMIN + 3).
int fault::DeadlineSignal()
{
    return SIGRTMIN + 4;
}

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

void fault::ForceDeadlineForTesting(StepWayOut at, unsigned stepsOut)
{
    tForced = ForcedDeadline{at, stepsOut};
}

void fault::SetAsideTheThreadsSteps()
{
    DisarmTheThreadsSteps();
    tInnermost.store(nullptr);
}

bool fault::RunWithin(unsigned milliseconds, void (*step)(void*), void* context)
{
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
    Step self;
    self.timer = timer;
    self.outer = tInnermost.load();
    self.deadline = Now() + static_cast<int64_t>(milliseconds) * 1000000;
    // At the same instant on the same clock as the handler reads it, so the
    // timer never comes before the step's time is up.
    struct itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(self.deadline / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(self.deadline % 1000000000);

    // Whether the step returned, whatever comes after: its timer may still
    // fire before the step leaves the thread's steps.
    volatile bool returned = false;
    // The mask comes back with the jump: the deadline's signal is blocked
    // while its handler runs.
    if (sigsetjmp(self.exit, 1) == 0) {
        sigset_t deadlineOnly;
        sigemptyset(&deadlineOnly);
        sigaddset(&deadlineOnly, DeadlineSignal());
        pthread_sigmask(SIG_UNBLOCK, &deadlineOnly, nullptr);
        tInnermost.store(&self);
        syscall(SYS_timer_settime, timer, TIMER_ABSTIME, &when, nullptr);
        step(context);
        returned = true;
        ForceDeadlineHere(StepWayOut::kReturned, self);
        // Out of the thread's steps, the handler no longer deletes this
        // step's timer: the outer step's time, up before the deletion,
        // waits for it, or its jump would leave the timer armed. Blocked
        // and unblocked alone: the program's pthread_sigmask puts back no
        // mask whole, as it leaves out the stop signal a report blocks
        // (FaultThreads.cpp).
        pthread_sigmask(SIG_BLOCK, &deadlineOnly, nullptr);
        tInnermost.store(self.outer);
        ForceDeadlineHere(StepWayOut::kLeft, self);
        syscall(SYS_timer_delete, timer);
        pthread_sigmask(SIG_UNBLOCK, &deadlineOnly, nullptr);
        return true;
    }
    syscall(SYS_timer_delete, timer);
    return returned;
}

} // namespace plat
