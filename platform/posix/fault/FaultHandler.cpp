// The fault handler on a POSIX system, and the record it makes at the
// fault: sigaction on an alternate stack, the stack from the unwinder,
// names from the modules' own dynamic symbol tables (FaultNames.cpp). What
// the rest of the process does from the fault on is FaultAftermath.cpp;
// how the threads the libraries start reach the handler, FaultThreads.cpp.
// Only calls that are safe inside a signal handler run before the
// callbacks, and what may wait is bounded (FaultDeadline.cpp).
#include "platform/system/FaultHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <unwind.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"

namespace plat {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The report is written from this stack; a message box may follow on it.
constexpr size_t kAltStackSize = 1024 * 1024;
// A bad access this close to the stack pointer is taken for a stack overflow.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;

std::atomic<FaultCallback> gCallback{nullptr};
std::atomic<FaultNoticeCallback> gNotice{nullptr};
std::atomic<FaultCallback> gBeforeWalk{nullptr};
// The kernel's id of the thread whose fault is being reported; 0 before the
// first fault.
std::atomic<uint32_t> gHandlingThread{0};
bool gInstalled = false;
struct sigaction gPrevious[kSignalCount];
void* gAltStack = nullptr;
stack_t gPreviousAltStack{};

// Static: nothing is allocated inside the fault.
FaultRecord gRecord;

struct MachineState {
    uintptr_t pc = 0;
    uintptr_t sp = 0;
};

MachineState ReadMachineState(const ucontext_t* context)
{
    MachineState state;
    if (context == nullptr)
        return state;
#if defined(__x86_64__)
    state.pc = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    state.sp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    state.pc = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_EIP]);
    state.sp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    state.pc = static_cast<uintptr_t>(context->uc_mcontext.pc);
    state.sp = static_cast<uintptr_t>(context->uc_mcontext.sp);
#endif
    return state;
}

void AddRegister(FaultRecord& record, const char* name, uint64_t value, int digits, bool lineBreakAfter)
{
    if (record.registerCount >= FaultRecord::kMaxRegisters)
        return;
    record.registers[record.registerCount++] = FaultRegister{name, value, digits, lineBreakAfter};
}

void ReadRegisters(const ucontext_t* context, FaultRecord& record)
{
    if (context == nullptr)
        return;
#if defined(__x86_64__)
    const auto& g = context->uc_mcontext.gregs;
    struct Row {
        const char* name;
        int index;
    };
    static const Row kRows[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
        {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP},
        {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
    };
    for (int i = 0; i < 16; ++i)
        AddRegister(record, kRows[i].name, static_cast<uint64_t>(g[kRows[i].index]), 16, i % 4 == 3);
    AddRegister(record, "RIP", static_cast<uint64_t>(g[REG_RIP]), 16, true);
    // Segment selectors come packed: CS, GS, FS in 16 bits each.
    const auto selectors = static_cast<uint64_t>(g[REG_CSGSFS]);
    AddRegister(record, "CS", selectors & 0xFFFF, 4, false);
    AddRegister(record, "FS", (selectors >> 32) & 0xFFFF, 4, false);
    AddRegister(record, "GS", (selectors >> 16) & 0xFFFF, 4, true);
    AddRegister(record, "Flags", static_cast<uint64_t>(g[REG_EFL]), 8, true);
#elif defined(__aarch64__)
    static const char* const kNames[31] = {"X0",  "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",
                                           "X8",  "X9",  "X10", "X11", "X12", "X13", "X14", "X15",
                                           "X16", "X17", "X18", "X19", "X20", "X21", "X22", "X23",
                                           "X24", "X25", "X26", "X27", "X28", "X29", "X30"};
    for (int i = 0; i < 31; ++i)
        AddRegister(record, kNames[i], context->uc_mcontext.regs[i], 16, i % 4 == 3 || i == 30);
    AddRegister(record, "PC", context->uc_mcontext.pc, 16, false);
    AddRegister(record, "SP", context->uc_mcontext.sp, 16, true);
    AddRegister(record, "Flags", context->uc_mcontext.pstate, 8, true);
#else
    (void)record;
#endif
}

void CopyField(char (&to)[65], const char* from)
{
    size_t n = 0;
    while (n + 1 < sizeof to && from[n] != '\0') {
        to[n] = from[n];
        ++n;
    }
    to[n] = '\0';
}

// The faulting thread runs the report with the fault signals blocked; one
// of them then would end the process through the kernel with the signal,
// not with the status below. Unblocked, it comes back to the handler.
void LetNestedFaultsReachTheHandler()
{
    sigset_t faults;
    sigemptyset(&faults);
    for (int signal : kSignals)
        sigaddset(&faults, signal);
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

// A fault on this thread while another one reports its own: that report
// (and the report run it starts, which the player may be reading) goes on,
// and its end ends the process, this thread with it. The watchdog still
// counts.
[[noreturn]] void WaitForTheFirstReport()
{
    for (;;)
        pause();
}

// The walk's raw addresses, innermost first: the handler's own frames,
// then the interrupted code's.
struct StackWalk {
    static constexpr int kRoom = FaultRecord::kMaxFrames + 16;
    uintptr_t addresses[kRoom];
    volatile int count = 0;
    volatile bool ended = false;
};
StackWalk gWalk;

_Unwind_Reason_Code TakeFrame(struct _Unwind_Context* context, void* raw)
{
    auto& walk = *static_cast<StackWalk*>(raw);
    if (walk.count >= StackWalk::kRoom)
        return _URC_END_OF_STACK;
    walk.addresses[walk.count] = static_cast<uintptr_t>(_Unwind_GetIP(context));
    walk.count = walk.count + 1;
    return _URC_NO_REASON;
}

void WalkTheStack(void* raw)
{
    auto& walk = *static_cast<StackWalk*>(raw);
    _Unwind_Backtrace(&TakeFrame, &walk);
    walk.ended = true;
}

// The stack from the faulting instruction outward, as far as the unwinder
// gets within its time; each frame is named as it is kept.
void AddTheStack(FaultRecord& record, uintptr_t pc)
{
    StackWalk& walk = gWalk;
    walk.count = 0;
    walk.ended = false;
    fault::RunWithin(kFaultStackWalkMilliseconds, &WalkTheStack, &walk);
    const int count = walk.count;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (walk.addresses[i] == pc) {
            first = i;
            break;
        }
    }
    record.frameCount = 1;  // the faulting instruction, named already
    if (first >= 0) {
        for (int i = first + 1; i < count && record.frameCount < FaultRecord::kMaxFrames; ++i)
            fault::NameAddress(walk.addresses[i], record.frames[record.frameCount++]);
    }
    // A walk that ended without reaching the interrupted code lost it:
    // the faulting instruction alone is still worth naming.
    record.walk = walk.ended ? FaultRecord::Walk::Whole : FaultRecord::Walk::Stopped;
}

// From the fault on, writing to a pipe whose reader has gone (standard
// error, a report's reader) is an error on this thread, never the end of
// the process by SIGPIPE. Held back here, the signal is not handed on: a
// program started from here begins with no signal blocked.
void HoldBackBrokenPipes()
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

void OnFault(int signal, siginfo_t* info, void* rawContext)
{
    const uint32_t self = CurrentThreadNumber();
    uint32_t reporting = 0;
    if (!gHandlingThread.compare_exchange_strong(reporting, self)) {
        // A fault inside the report itself: no second report.
        if (reporting == self)
            _exit(kFaultExitStatus);
        WaitForTheFirstReport();
    }
    // A fault inside a fatal end's step (its saver, its flush): the
    // report goes on past that step's time.
    fault::SetAsideTheThreadsSteps();
    HoldBackBrokenPipes();
    // The watchdog first: it bounds everything after it, the stop too.
    fault::StartWatchdog();
    fault::EndOnRequestsAfterTheFault();
    fault::StopOtherThreads(self);
    fault::KeepNoCoreDump();
    LetNestedFaultsReachTheHandler();
    const auto* context = static_cast<const ucontext_t*>(rawContext);
    const MachineState state = ReadMachineState(context);

    FaultRecord& record = gRecord;
    record.signal = signal;
    record.signalCode = info != nullptr ? info->si_code : 0;
    bool overflow = false;
    if (signal == SIGSEGV && info != nullptr && info->si_code > 0 && state.sp != 0) {
        const auto bad = reinterpret_cast<uintptr_t>(info->si_addr);
        overflow = bad + kStackOverflowReach >= state.sp && bad <= state.sp + kStackOverflowReach;
    }
    record.exceptionCode = ExceptionCodeForSignal(signal, record.signalCode, overflow);
    record.threadId = CurrentThreadNumber();
    record.where = FaultAddress{};
    record.where.address = state.pc;
    record.frameCount = 0;
    record.walk = FaultRecord::Walk::NotYet;
    if (FaultNoticeCallback notice = gNotice.load())
        notice(record);

    // All that the fault alone gives, saved before the walk.
    fault::NameAddress(state.pc, record.where);
    record.frames[0] = record.where;
    record.frameCount = 1;
    ReadRegisters(context, record);
    struct utsname names{};
    if (uname(&names) == 0) {
        CopyField(record.systemName, names.sysname);
        CopyField(record.systemRelease, names.release);
        CopyField(record.systemVersion, names.version);
        CopyField(record.machine, names.machine);
    }
    if (FaultCallback beforeWalk = gBeforeWalk.load())
        beforeWalk(record);

    AddTheStack(record, state.pc);

    if (FaultCallback callback = gCallback.load())
        callback(record);

    // The program's own report stands in for the system's crash handling:
    // the process ends as after any other fatal error, on whichever thread
    // the fault was.
    _exit(kFaultExitStatus);
}

// A report written to standard error must reach standard error: a program
// started with it closed would otherwise have it be whatever file it opened
// first.
void KeepStandardDescriptorsOpen()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int nothing = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (nothing >= 0 && nothing != fd) {
            dup2(nothing, fd);
            close(nothing);
        }
    }
}

} // namespace

uint32_t ExceptionCodeForSignal(int signal, int signalCode, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? 0xC00000FDu : 0xC0000005u;
    case SIGBUS:
        // A misaligned access, or a mapped page that cannot be read in.
        return signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000094u;  // integer division, the usual one
        }
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGABRT:
        // What a program's abort reports on Windows: a fatal application exit.
        return 0x40000015u;
    default:
        return 0;
    }
}

uint32_t fault::ReportingThread()
{
    return gHandlingThread.load();
}

uint32_t CurrentThreadNumber()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

bool InstallFaultHandler(FaultCallback callback, FaultNoticeCallback notice, FaultCallback beforeWalk)
{
    gCallback.store(callback);
    gNotice.store(notice);
    gBeforeWalk.store(beforeWalk);
    if (gInstalled)
        return true;
    KeepStandardDescriptorsOpen();
    // Before the working folder changes, and outside any fault.
    fault::RememberTheProgram();
    // Binds the unwinder's calls now, outside any fault.
    StackWalk warmUp;
    WalkTheStack(&warmUp);
    fault::ReachEveryThread();

    if (gAltStack == nullptr) {
        void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        gAltStack = memory;
    }
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &gPreviousAltStack) != 0)
        return false;

    struct sigaction action{};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    // Until the fault's steps are set aside: the time of a step it came in
    // would jump out of the handler. The report's first step opens it again.
    sigaddset(&action.sa_mask, fault::DeadlineSignal());
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &gPrevious[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(kSignals[j], &gPrevious[j], nullptr);
            sigaltstack(&gPreviousAltStack, nullptr);
            return false;
        }
    }
    fault::QuietStopSignalUntilAFault();
    fault::QuietDeadlineSignalUntilAFault();
    // The installing thread is the main one, which no pthread_create of the
    // program's started: it has the mask the process was started with, and
    // a launcher may have had every signal blocked. Only once the handler
    // stands: a fault signal raised before and held pending comes to it.
    // The threads the game starts from here on inherit what it opens.
    fault::UnblockTheHandlersSignals();
    fault::UnblockTheRequestsToEnd();
    gInstalled = true;
    return true;
}

void RestoreFaultHandler()
{
    if (!gInstalled)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    fault::RestoreStopSignal();
    fault::RestoreDeadlineSignal();
    // The stack stays mapped: another thread may still be on it.
    sigaltstack(&gPreviousAltStack, nullptr);
    gInstalled = false;
    gCallback.store(nullptr);
    gNotice.store(nullptr);
    gBeforeWalk.store(nullptr);
}

ThreadFaultStack::ThreadFaultStack()
{
    // A thread started through the program's pthread_create has one of the
    // handler's size already (FaultThreads.cpp), plat::Thread's among them.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
        current.ss_size >= kAltStackSize)
        return;
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    stack_t previous{};
    if (sigaltstack(&stack, &previous) != 0) {
        munmap(memory, kAltStackSize);
        return;
    }
    mMemory = memory;
    mPreviousStack = previous.ss_sp;
    mPreviousSize = previous.ss_size;
    mPreviousFlags = previous.ss_flags;
}

ThreadFaultStack::~ThreadFaultStack()
{
    if (mMemory == nullptr)
        return;
    stack_t previous{};
    previous.ss_sp = mPreviousStack;
    previous.ss_size = mPreviousSize;
    previous.ss_flags = mPreviousFlags & SS_DISABLE;
    if (sigaltstack(&previous, nullptr) != 0) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    munmap(mMemory, kAltStackSize);
}

} // namespace plat
