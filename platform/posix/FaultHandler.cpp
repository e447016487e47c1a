// The fault handler on a POSIX system: sigaction on an alternate stack, the
// stack from backtrace, names from the program's own dynamic symbol tables
// through dladdr. Only calls that are safe inside a signal handler run
// before the callback; backtrace is called once at installation so its
// unwinder is loaded by then rather than inside the fault.
#include "platform/system/FaultHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The report is written from this stack; a message box may follow on it.
constexpr size_t kAltStackSize = 1024 * 1024;
// A bad access this close to the stack pointer is taken for a stack overflow.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;

std::atomic<FaultCallback> gCallback{nullptr};
// The kernel's id of the thread whose fault is being reported; 0 before the
// first fault.
std::atomic<uint32_t> gHandlingThread{0};
// Set by the first fault: from then on the watchdog runs, except while the
// report run is up.
std::atomic<bool> gWatchdogArmed{false};
std::atomic<unsigned> gWatchdogSeconds{kFaultWatchdogSeconds};
std::atomic<unsigned> gReportShowSeconds{kFaultReportShowSeconds};
// A request to end came after the fault; the callback's report is saved.
std::atomic<bool> gEndRequested{false};
std::atomic<bool> gReportSaved{false};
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

// The loadable segment of the module at base that holds the address: the
// module's own program headers, read where the loader mapped them.
void FindSegment(uintptr_t address, uintptr_t base, FaultAddress& out)
{
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0)
        return;
    const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
    // The segment that starts at file offset 0 is mapped at base; that gives
    // the load bias whether or not the module is position-independent.
    uintptr_t bias = 0;
    bool haveBias = false;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (headers[i].p_type == PT_LOAD && headers[i].p_offset == 0) {
            bias = base - static_cast<uintptr_t>(headers[i].p_vaddr);
            haveBias = true;
            break;
        }
    }
    if (!haveBias)
        return;
    const uintptr_t relative = address - bias;
    uint32_t segment = 0;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (headers[i].p_type != PT_LOAD)
            continue;
        ++segment;
        const auto start = static_cast<uintptr_t>(headers[i].p_vaddr);
        if (relative >= start && relative - start < static_cast<uintptr_t>(headers[i].p_memsz)) {
            out.segment = segment;
            out.segmentOffset = relative - start;
            return;
        }
    }
}

void Describe(uintptr_t address, FaultAddress& out)
{
    out = FaultAddress{};
    out.address = address;
    Dl_info info{};
    void* entry = nullptr;
    if (dladdr1(reinterpret_cast<void*>(address), &info, &entry, RTLD_DL_SYMENT) == 0)
        return;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    out.modulePath = info.dli_fname;
    if (info.dli_fbase != nullptr)
        FindSegment(address, reinterpret_cast<uintptr_t>(info.dli_fbase), out);
    // dladdr gives the nearest exported symbol below the address; it only
    // names the address when the symbol's extent covers it.
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr && symbol != nullptr) {
        const auto start = reinterpret_cast<uintptr_t>(info.dli_saddr);
        const auto size = static_cast<uintptr_t>(symbol->st_size);
        if (address >= start && (address - start < size || (size == 0 && address == start))) {
            out.symbol = info.dli_sname;
            out.symbolOffset = address - start;
        }
    }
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

// A core dump would only repeat the report, and the report run started
// from the fault inherits the limit, so it leaves none either.
void KeepNoCoreDump()
{
    struct rlimit none{};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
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

void OnWatchdog(int)
{
    _exit(kFaultExitStatus);
}

// Whatever a step of the report then does (waits for a lock or an X reply
// the interrupted code holds, never returns), the process ends with the
// crash's status. alarm's signal goes to whichever thread takes it; this
// one, at least, does.
void StartWatchdog()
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

// The requests to end a process gets: a session ending, Ctrl+C, the
// terminal closing.
constexpr int kRequestSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnRequestToEndAfterFault(int)
{
    gEndRequested.store(true);
    if (gReportSaved.load())
        _exit(kFaultExitStatus);
}

// After the fault, a request to end no longer goes to the program (whose
// main thread is stopped, and whose own end would save what the fault may
// have spoilt), nor ends it through the kernel with the signal: it ends the
// process with the crash's status, once the report is saved. A signal the
// process ignores (nohup's SIGHUP) stays ignored.
void EndOnRequestsAfterTheFault()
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

// Stops the other threads: a real-time signal, which nothing else in the
// program uses.
int StopSignal()
{
    return SIGRTMIN + 3;
}

[[noreturn]] void StayStopped(int)
{
    for (;;)
        pause();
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
constexpr int kStopPasses = 20;

// Every other thread of the process stops where it is and stays so: the
// game plays on no more, whatever it was doing. Read from /proc with plain
// system calls, as nothing else may run here. A thread told to stop may be
// making another one just then, so the list is read again after a moment,
// until it names no thread that was not told.
void StopOtherThreads(uint32_t self)
{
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

// A fault on this thread while another one reports its own: that report
// (and the report run it starts, which the player may be reading) goes on,
// and its end ends the process, this thread with it. The watchdog still
// counts.
[[noreturn]] void WaitForTheFirstReport()
{
    for (;;)
        pause();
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
    // The watchdog first: it bounds everything after it, the stop too.
    StartWatchdog();
    EndOnRequestsAfterTheFault();
    StopOtherThreads(self);
    KeepNoCoreDump();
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
    Describe(state.pc, record.where);

    // The walk starts inside this handler; the report starts at the
    // faulting instruction.
    void* raw[FaultRecord::kMaxFrames + 16];
    const int count = backtrace(raw, static_cast<int>(sizeof raw / sizeof raw[0]));
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(raw[i]) == state.pc) {
            first = i;
            break;
        }
    }
    record.frameCount = 0;
    if (first < 0) {
        // The unwinder lost the interrupted code: the faulting instruction
        // alone is still worth naming.
        record.frames[record.frameCount++] = record.where;
    } else {
        for (int i = first; i < count && record.frameCount < FaultRecord::kMaxFrames; ++i)
            Describe(reinterpret_cast<uintptr_t>(raw[i]), record.frames[record.frameCount++]);
    }

    ReadRegisters(context, record);

    struct utsname names{};
    if (uname(&names) == 0) {
        CopyField(record.systemName, names.sysname);
        CopyField(record.systemRelease, names.release);
        CopyField(record.systemVersion, names.version);
        CopyField(record.machine, names.machine);
    }

    if (FaultCallback callback = gCallback.load())
        callback(record);

    // The program's own report stands in for the system's crash handling:
    // the process ends as after any other fatal error, on whichever thread
    // the fault was.
    _exit(kFaultExitStatus);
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

uint32_t CurrentThreadNumber()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

bool InstallFaultHandler(FaultCallback callback)
{
    gCallback.store(callback);
    if (gInstalled)
        return true;

    // Loads the unwinder now, outside any fault.
    void* warmUp[1];
    backtrace(warmUp, 1);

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
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &gPrevious[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(kSignals[j], &gPrevious[j], nullptr);
            sigaltstack(&gPreviousAltStack, nullptr);
            return false;
        }
    }
    gInstalled = true;
    return true;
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

void RestoreFaultHandler()
{
    if (!gInstalled)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    // The stack stays mapped: another thread may still be on it.
    sigaltstack(&gPreviousAltStack, nullptr);
    gInstalled = false;
    gCallback.store(nullptr);
}

ThreadFaultStack::ThreadFaultStack()
{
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

FixedText& FixedText::Add(const char* text)
{
    return Add(text, text != nullptr ? std::strlen(text) : 0);
}

FixedText& FixedText::Add(const char* text, size_t length)
{
    // One byte stays free for a terminating NUL.
    for (size_t i = 0; i < length && mSize + 1 < mCapacity; ++i)
        mData[mSize++] = text[i];
    if (mCapacity > 0)
        mData[mSize] = '\0';
    return *this;
}

namespace {

// The digits come out least significant first; they are turned round on the
// stack, as nothing here may allocate. Padding stops at 16 digits, all a
// 64-bit value has in hex.
FixedText& AddDigits(FixedText& out, uint64_t value, unsigned base, const char* alphabet, int minDigits)
{
    char digits[20];  // a 64-bit value has at most 20 decimal digits
    int n = 0;
    do {
        digits[n++] = alphabet[value % base];
        value /= base;
    } while (value != 0 && n < 20);
    while (n < minDigits && n < 16)
        digits[n++] = '0';
    char text[20];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    return out.Add(text, static_cast<size_t>(n));
}

} // namespace

FixedText& FixedText::AddHex(uint64_t value, int minDigits)
{
    return AddDigits(*this, value, 16, "0123456789ABCDEF", minDigits);
}

FixedText& FixedText::AddLowerHex(uint64_t value)
{
    return AddDigits(*this, value, 16, "0123456789abcdef", 0);
}

FixedText& FixedText::AddDecimal(uint64_t value)
{
    return AddDigits(*this, value, 10, "0123456789", 0);
}

void WriteToStandardError(const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(STDERR_FILENO, data + done, size - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

} // namespace plat
