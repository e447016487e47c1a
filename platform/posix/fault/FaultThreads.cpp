// Every thread of the process reaches the fault handler, whoever started
// it. The system's libraries start threads of their own: SDL's audio
// thread, where the game's mixer runs, and the GL driver's (Mesa's
// llvmpipe-N, its disk-cache thread and workers), where its compiled
// shader code runs. Such a thread has no alternate stack, so a stack
// overflow on it has nowhere to run the handler and the kernel ends the
// process by SIGSEGV; and Mesa starts its threads with every signal but
// SIGSEGV and SIGSYS blocked, and for a fault on a blocked signal the
// kernel takes the default action: the process ends by SIGILL, SIGBUS or
// SIGFPE. Either way nothing is written.
//
// So the program stands in for the C library's pthread_create, which the
// libraries call to start their threads (the program exports the name, so
// a library opened later, as the GL driver is, binds to it as well): the
// new thread runs with an alternate stack of its own, and with the fault
// signals unblocked whatever mask it inherited. And it stands in for
// pthread_sigmask and sigprocmask, which leave those four signals out of
// what a thread blocks. Blocking one of them never held back a fault of
// the thread's own, which the kernel delivers or ends the process with; it
// only held back the same signal sent by kill, which the handler takes for
// a fault like any other. The same goes for the signal that stops the
// threads at a fault, which does nothing before one: a thread that blocked
// it, as Mesa's block every signal they can, would play on after the fault.
// The main thread, which no pthread_create starts, unblocks them as it
// installs the handler: the mask a process starts with is the one its
// parent had at exec, and a launcher may have had them blocked.
//
// What a library's thread blocks otherwise stays blocked: SDL's threads
// block the requests to end so that the main thread takes them, and Mesa's
// block them too.
//
// Not reached: threads the C library starts inside itself (a timer's
// SIGEV_THREAD, asynchronous I/O), whose pthread_create is internal, and a
// mask set by the raw system call. Left out where a sanitizer's runtime is
// linked into the program itself, as clang links it: that runtime defines
// these very names (platform/CMakeLists.txt).
#include <atomic>
#include <csignal>
#include <cstdlib>

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

#include "platform/posix/fault/FaultInternal.h"
#include "platform/system/FaultHandler.h"

namespace {

// The faults a thread causes itself; SIGABRT comes from raise, which sends
// it whatever the mask and unblocks it in abort.
constexpr int kThreadsOwnFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

} // namespace

void plat::fault::UnblockTheHandlersSignals()
{
    sigset_t open;
    sigemptyset(&open);
    for (int signal : kThreadsOwnFaults)
        sigaddset(&open, signal);
    sigaddset(&open, StopSignal());
    pthread_sigmask(SIG_UNBLOCK, &open, nullptr);
}

#ifndef CATGAME_NO_FOREIGN_THREAD_FAULTS

namespace {

using CreateCall = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using MaskCall = int (*)(int, const sigset_t*, sigset_t*);

// The calls stood in for: the next definition after the program's, the C
// library's or a sanitizer's in front of it. Found before they are needed
// where possible: pthread_sigmask is safe in a signal handler, and the
// loader's lookup is not.
std::atomic<CreateCall> gNextCreate{nullptr};
std::atomic<MaskCall> gNextThreadMask{nullptr};
std::atomic<MaskCall> gNextProcessMask{nullptr};

template <class Call>
Call NextDefinition(std::atomic<Call>& found, const char* name)
{
    Call call = found.load(std::memory_order_acquire);
    if (call == nullptr) {
        call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
        found.store(call, std::memory_order_release);
    }
    return call;
}

void FindTheNextDefinitions()
{
    NextDefinition(gNextCreate, "pthread_create");
    NextDefinition(gNextThreadMask, "pthread_sigmask");
    NextDefinition(gNextProcessMask, "sigprocmask");
}

// Before main, ahead of any signal handler of the program's.
__attribute__((constructor)) void FindThemAtTheStart()
{
    FindTheNextDefinitions();
}

// The set a thread asks to block, without the faults and the stop signal.
const sigset_t* WithoutTheHandlersSignals(int how, const sigset_t* set, sigset_t& copy)
{
    if (set == nullptr || (how != SIG_BLOCK && how != SIG_SETMASK))
        return set;
    copy = *set;
    for (int signal : kThreadsOwnFaults)
        sigdelset(&copy, signal);
    sigdelset(&copy, plat::fault::StopSignal());
    return &copy;
}

struct ForeignStart {
    void* (*routine)(void*);
    void* argument;
};

// Not noexcept: a thread cancelled or ended by pthread_exit unwinds
// through here, and the stack is let go on the way.
void* RunWithAFaultStack(void* raw)
{
    const ForeignStart start = *static_cast<const ForeignStart*>(raw);
    std::free(raw);
    // Inherited from a thread that had them blocked, as Mesa's threads are.
    plat::fault::UnblockTheHandlersSignals();
    plat::ThreadFaultStack stack;
    return start.routine(start.argument);
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept
{
    const CreateCall create = NextDefinition(gNextCreate, "pthread_create");
    if (create == nullptr)
        return ENOSYS;
    auto* start = static_cast<ForeignStart*>(std::malloc(sizeof(ForeignStart)));
    if (start == nullptr)
        return EAGAIN;
    start->routine = routine;
    start->argument = argument;
    const int result = create(thread, attributes, &RunWithAFaultStack, start);
    if (result != 0)
        std::free(start);
    return result;
}

extern "C" int pthread_sigmask(int how, const sigset_t* set, sigset_t* before) noexcept
{
    // pthread_sigmask returns the error; sigprocmask sets errno.
    const MaskCall call = NextDefinition(gNextThreadMask, "pthread_sigmask");
    if (call == nullptr)
        return ENOSYS;
    sigset_t copy;
    return call(how, WithoutTheHandlersSignals(how, set, copy), before);
}

extern "C" int sigprocmask(int how, const sigset_t* set, sigset_t* before) noexcept
{
    const MaskCall call = NextDefinition(gNextProcessMask, "sigprocmask");
    if (call == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    sigset_t copy;
    return call(how, WithoutTheHandlersSignals(how, set, copy), before);
}

void plat::fault::ReachEveryThread()
{
    FindTheNextDefinitions();
}

#else

void plat::fault::ReachEveryThread() {}

#endif
