#pragma once
// Catching the faults that end the process (bad memory access, bus error,
// arithmetic fault, illegal instruction, abort) so the program can leave a
// report behind. The handler runs on an alternate stack, so a stack
// overflow is caught too. Both hold on every thread of the process, the
// ones the system's libraries start included: each has an alternate stack,
// and none can block the fault signals, whatever mask the process was
// started with (blocked, a fault would end the process by the kernel's
// default action, unreported).
//
// Everything the handler is handed was gathered with calls that are safe
// inside a signal handler and take no lock another thread may hold (the
// loader's included: a thread may be stopped inside dlopen), so a report
// can be written to a file and to standard error (platform/system/FixedText.h)
// before anything that could take a lock or allocate runs. The one step
// that may wait, the stack's walk (the unwinder locks its registered frame
// tables), comes after what the fault alone gives is saved, and is cut
// short after kFaultStackWalkMilliseconds.
#include <cstddef>
#include <cstdint>

namespace plat {

// One address of the stack, named from the program's own symbol tables
// where it can be: the module holding it, the loadable segment of that
// module and the offset in it, and the exported symbol that contains it.
struct FaultAddress {
    uintptr_t address = 0;
    const char* modulePath = nullptr;  // null when no module holds it
    uint32_t segment = 0;              // 1-based loadable segment; 0 unknown
    uintptr_t segmentOffset = 0;
    const char* symbol = nullptr;      // as the linker knows it (not demangled)
    uintptr_t symbolOffset = 0;
};

struct FaultRegister {
    const char* name;
    uint64_t value;
    int digits;          // hexadecimal digits to show
    bool lineBreakAfter;
};

struct FaultRecord {
    int signal = 0;
    int signalCode = 0;
    // The exception code the fault has on Windows (0xC0000005 for a bad
    // memory access and so on), which names it in the report.
    uint32_t exceptionCode = 0;
    uint32_t threadId = 0;  // the kernel's id of the faulting thread
    FaultAddress where;     // the faulting instruction

    static constexpr int kMaxFrames = 64;
    FaultAddress frames[kMaxFrames];  // from the faulting instruction outward
    int frameCount = 0;
    // How far the stack was walked. Before the walk, and where it could not
    // start, frames hold the faulting instruction alone.
    enum class Walk : uint8_t {
        NotYet,    // the walk comes after the record is first saved
        Whole,     // every frame the unwinder found
        Stopped,   // the walk waited longer than kFaultStackWalkMilliseconds
    };
    Walk walk = Walk::NotYet;

    static constexpr int kMaxRegisters = 40;
    FaultRegister registers[kMaxRegisters];
    int registerCount = 0;

    // The running system, as uname gives it.
    char systemName[65] = {};
    char systemRelease[65] = {};
    char systemVersion[65] = {};
    char machine[65] = {};
};

// The status a fault ends the process with, as any fatal error of the
// program: a launcher tells a crash from a run the player ended by it.
constexpr int kFaultExitStatus = 1;

// Called on the faulting thread, inside the signal handler, once per
// process: a second fault in it ends the process at once; one on another
// thread meanwhile waits for it, so the first report is never cut short.
// When it returns, the process ends with kFaultExitStatus, whichever thread
// faulted. No core dump follows, from this process or from a program it
// starts meanwhile, so no system crash handling follows the program's own
// report.
//
// Before it is called, every other thread of the process stops where it
// is, for good: a process whose memory can no longer be trusted does no
// more of its work and saves nothing. (A thread that blocks every signal,
// as some drivers' workers do, is not stopped; it only works for the
// others.) From then on a request to end (SIGTERM, SIGINT, SIGHUP, and
// SIGQUIT, whose core dump would only repeat the report; one the process
// ignores stays ignored) ends the process with kFaultExitStatus too, once
// the callback has said that its report is saved (FaultReportSaved), or as
// it returns.
//
// The fault may have come inside any call on that thread, holding its
// locks: the callback takes none that the interrupted code may hold and
// makes no call into the window system. Should a step hang all the same,
// a watchdog started at the fault ends the process with kFaultExitStatus
// once kFaultWatchdogSeconds have passed. (A stopped thread may hold a
// lock too: the same watchdog answers for that.)
using FaultCallback = void (*)(const FaultRecord& record);
constexpr unsigned kFaultWatchdogSeconds = 5;
// Called first, once the other threads are stopped, with the record's
// signal, exception code, thread and faulting address filled in (the
// address not yet named, the stack not yet walked): the report's first
// word goes out before anything that could fault again or wait.
using FaultNoticeCallback = void (*)(const FaultRecord& record);
// Called next with all that the fault alone gives: the address named, the
// registers, the system; the stack not walked yet (walk NotYet). What it
// saves stands should the walk never end (the unwinder faults on a broken
// stack, and a fault inside the report ends the process at once).
//
// The walk then waits for no lock longer than this: the unwinder takes a
// lock of its own once any frame table is registered (a JIT compiler's,
// as the GL driver's shader compiler registers them), and a thread
// stopped while holding it would hold it for good. A walk cut so keeps the
// frames it found (walk Stopped).
constexpr unsigned kFaultStackWalkMilliseconds = 500;

// The callback's report is saved (its steps that are safe in a signal
// handler are done): a request to end that came meanwhile ends the process
// now, and any later one at once.
void FaultReportSaved();

// A program of our own that shows the report (the player reads it for as
// long as they like) gets kFaultReportShowSeconds from
// BeginFaultReportRun to start and show its window; then, once it said it
// is shown, PauseFaultWatchdog stops the count while the player reads, and
// ResumeFaultWatchdog starts the watchdog's time afresh after it. All three
// do nothing before a fault.
constexpr unsigned kFaultReportShowSeconds = 30;
void BeginFaultReportRun();
void PauseFaultWatchdog();
void ResumeFaultWatchdog();
// Tests: the watchdog's time and the report run's time to show, in seconds
// (each at least 1).
void SetFaultWatchdogSeconds(unsigned seconds, unsigned reportShowSeconds = kFaultReportShowSeconds);

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT and
// gives the calling thread an alternate stack; the actions that were there
// before are kept. False when any of it could not be done.
//
// It also makes sure the standard descriptors are open (on /dev/null where
// they were closed), so that a report written to standard error never
// lands in a file the program opened, and sets the signals the handler
// uses from a fault on (the one that stops the other threads, and the one
// that cuts a step of the report short) to do nothing before one.
bool InstallFaultHandler(FaultCallback callback, FaultNoticeCallback notice = nullptr,
                         FaultCallback beforeWalk = nullptr);
// Puts the kept actions back, those of the two signals above too.
void RestoreFaultHandler();

// While it lives, the calling thread has an alternate stack of its own for
// the handler, so a stack overflow on it is reported too. Every thread that
// plat::Thread starts has one, and so has every thread a library starts
// (platform/posix/fault/FaultThreads.cpp), but in a build whose sanitizer
// runtime is linked into the program itself (clang's).
class ThreadFaultStack {
public:
    ThreadFaultStack();
    ~ThreadFaultStack();
    ThreadFaultStack(const ThreadFaultStack&) = delete;
    ThreadFaultStack& operator=(const ThreadFaultStack&) = delete;

private:
    void* mMemory = nullptr;
    void* mPreviousStack = nullptr;
    size_t mPreviousSize = 0;
    int mPreviousFlags = 0;
};

// Standard error as it is at a fault may be a terminal the player stopped
// (Ctrl+S), a pipe that is full or whose reader has gone, a full disk or
// nothing at all: what it does not take within this time is dropped. (A
// reader gone is only an error there: the fault handler holds SIGPIPE back
// on the reporting thread from the fault on.)
constexpr unsigned kStandardErrorWaitMilliseconds = 200;
// Files are written with platform/files/CrashSafeFile.h.
void WriteToStandardError(const char* data, size_t size);

// The Windows exception code of a signal with its si_code; stackOverflow
// marks a bad access at the stack pointer.
uint32_t ExceptionCodeForSignal(int signal, int signalCode, bool stackOverflow);

// The kernel's id of the calling thread (what the report calls a thread id).
uint32_t CurrentThreadNumber();

} // namespace plat
