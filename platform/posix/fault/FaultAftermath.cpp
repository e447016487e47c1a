// What the rest of the process does from a fault on: the other threads
// stop, a watchdog bounds the report, requests to end give the crash's
// status, and no core dump follows. All of it with plain system calls, as
// it runs inside the signal handler.
#include <atomic>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"
#include "platform/system/FaultHandler.h"

namespace plat {

namespace {

// Set by the first fault: from then on the watchdog runs, except while the
// report run is up.
std::atomic<bool> gWatchdogArmed{false};
std::atomic<unsigned> gWatchdogSeconds{kFaultWatchdogSeconds};
std::atomic<unsigned> gReportShowSeconds{kFaultReportShowSeconds};
// A request to end came after the fault; the callback's report is saved.
std::atomic<bool> gEndRequested{false};
std::atomic<bool> gReportSaved{false};

void OnWatchdog(int)
{
    _exit(kFaultExitStatus);
}

// The requests to end a process gets: a session ending, Ctrl+C, the
// terminal closing; and Ctrl+\, whose core dump would only repeat the
// report.
constexpr int kRequestSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void OnRequestToEndAfterFault(int)
{
    gEndRequested.store(true);
    if (gReportSaved.load())
        _exit(kFaultExitStatus);
}

[[noreturn]] void StayStopped(int)
{
    for (;;)
        pause();
}

struct sigaction gStopSignalBefore{};
bool gStopSignalSet = false;

// Only a fault's stop stops a thread: the same signal from anywhere else
// before one is passed over.
void OnStopSignalBeforeAFault(int)
{
    if (gWatchdogArmed.load())
        StayStopped(0);
}

// The kernel's id of a thread from its entry in /proc/self/task; 0 for
// anything else.
uint32_t ThreadOfEntry(const char* name)
{
    uint32_t thread = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || thread > 100000000u)
            return 0;
        thread = thread * 10 + static_cast<uint32_t>(*p - '0');
    }
    return thread;
}

constexpr int kMostThreadsTold = 1024;
// The kernel's signal set, the first bytes of the C library's.
constexpr long kKernelSignalSetBytes = _NSIG / 8;
constexpr int kStopPasses = 20;

} // namespace

// Stops the other threads: a real-time signal, which nothing else in the
// program uses.
int fault::StopSignal()
{
    return SIGRTMIN + 3;
}

// The main thread takes the requests to end: SDL's threads block them,
// and so do Mesa's. Were they blocked on the main thread too, as a
// launcher's mask leaves them across exec, a request would wait unheard,
// before a fault and after one. One the process ignores stays ignored: the
// mask is not what ignores it.
void fault::UnblockTheRequestsToEnd()
{
    sigset_t requests;
    sigemptyset(&requests);
    for (int signal : kRequestSignals)
        sigaddset(&requests, signal);
    pthread_sigmask(SIG_UNBLOCK, &requests, nullptr);
}

// A core dump would only repeat the report, and the report run started
// from the fault inherits the limit, so it leaves none either.
void fault::KeepNoCoreDump()
{
    struct rlimit none{};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// Whatever a step of the report then does (waits for a lock or an X reply
// the interrupted code holds, never returns), the process ends with the
// crash's status. alarm's signal goes to whichever thread takes it; this
// one, at least, does.
void fault::StartWatchdog()
{
    struct sigaction action{};
    action.sa_handler = &OnWatchdog;
    action.sa_flags = SA_ONSTACK;
    sigfillset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    gWatchdogArmed.store(true);
    alarm(gWatchdogSeconds.load());
}

// After the fault, a request to end no longer goes to the program (whose
// main thread is stopped, and whose own end would save what the fault may
// have spoilt), nor ends it through the kernel with the signal: it ends the
// process with the crash's status, once the report is saved. A signal the
// process ignores (nohup's SIGHUP) stays ignored.
void fault::EndOnRequestsAfterTheFault()
{
    for (int signal : kRequestSignals) {
        struct sigaction now{};
        if (sigaction(signal, nullptr, &now) != 0)
            continue;
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
            continue;
        struct sigaction action{};
        action.sa_handler = &OnRequestToEndAfterFault;
        action.sa_flags = SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// Every other thread of the process stops where it is and stays so: the
// game plays on no more, whatever it was doing. Read from /proc with plain
// system calls, as nothing else may run here. A thread told to stop may be
// making another one just then, so the list is read again after a moment,
// until it names no thread that was not told.
//
// The reporting thread blocks the signal first: a stop signal sent to the
// process as a whole (rather than to a thread) could otherwise only land
// here, once every other thread sits stopped, and stop the report. It does
// so through the system call itself, as the program's pthread_sigmask
// leaves the stop signal out of what any thread blocks (FaultThreads.cpp).
void fault::StopOtherThreads(uint32_t self)
{
    sigset_t stopOnly;
    sigemptyset(&stopOnly);
    sigaddset(&stopOnly, StopSignal());
    syscall(SYS_rt_sigprocmask, SIG_BLOCK, &stopOnly, nullptr, kKernelSignalSetBytes);
    struct sigaction stop{};
    stop.sa_handler = &StayStopped;
    stop.sa_flags = SA_ONSTACK;
    sigemptyset(&stop.sa_mask);
    if (sigaction(StopSignal(), &stop, nullptr) != 0)
        return;
    const pid_t process = getpid();
    static uint32_t told[kMostThreadsTold];
    int toldCount = 0;
    for (int pass = 0; pass < kStopPasses; ++pass) {
        const int folder = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        bool newThread = false;
        alignas(struct dirent64) char entries[4096];
        long got = 0;
        while ((got = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                const uint32_t thread = ThreadOfEntry(entry->d_name);
                if (thread == 0 || thread == self)
                    continue;
                bool before = false;
                for (int i = 0; i < toldCount && !before; ++i)
                    before = told[i] == thread;
                if (before)
                    continue;
                syscall(SYS_tgkill, process, static_cast<pid_t>(thread), StopSignal());
                if (toldCount < kMostThreadsTold)
                    told[toldCount++] = thread;
                newThread = true;
            }
        }
        close(folder);
        if (!newThread)
            return;
        struct timespec moment{0, 10 * 1000 * 1000};
        nanosleep(&moment, nullptr);
    }
}

void fault::QuietStopSignalUntilAFault()
{
    struct sigaction quiet{};
    quiet.sa_handler = &OnStopSignalBeforeAFault;
    quiet.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&quiet.sa_mask);
    gStopSignalSet = sigaction(StopSignal(), &quiet, &gStopSignalBefore) == 0;
}

void fault::RestoreStopSignal()
{
    if (gStopSignalSet && !gWatchdogArmed.load())
        sigaction(StopSignal(), &gStopSignalBefore, nullptr);
    gStopSignalSet = false;
}

void FaultReportSaved()
{
    if (!gWatchdogArmed.load())
        return;
    gReportSaved.store(true);
    if (gEndRequested.load())
        _exit(kFaultExitStatus);
}

void BeginFaultReportRun()
{
    if (gWatchdogArmed.load())
        alarm(gReportShowSeconds.load());
}

void PauseFaultWatchdog()
{
    if (gWatchdogArmed.load())
        alarm(0);
}

void ResumeFaultWatchdog()
{
    if (gWatchdogArmed.load())
        alarm(gWatchdogSeconds.load());
}

void SetFaultWatchdogSeconds(unsigned seconds, unsigned reportShowSeconds)
{
    gWatchdogSeconds.store(seconds > 0 ? seconds : 1);
    gReportShowSeconds.store(reportShowSeconds > 0 ? reportShowSeconds : 1);
}

} // namespace plat
