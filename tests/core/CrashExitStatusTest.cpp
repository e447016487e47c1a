// A crash ends the process as every fatal error does, with status 1, and
// leaves no core dump: whichever thread faulted, whether its report could be
// saved, and whoever showed it (the crashed run's own box headless, or the
// report run it started, or the box's text after that run failed). A second
// fault on another thread meanwhile waits for the first report, which is
// still shown; a step of the report that never returns ends in status 1 all
// the same, its first line on standard error.
//
// While a game plays on its main thread, a fault on another thread stops
// it: no more game work, no players saved, whatever ends the crashed run
// (the report answered, a request to end while the report is up, the
// watchdog when the report run never shows), and no report run outlives
// it. The watchdog does not count while the report is up; a game started
// with SIGHUP ignored has a report run that ignores it too. A game started
// with the fault signals blocked, as a launcher may leave them, reports its
// faults all the same; one started with every signal blocked stops at a
// fault and hears the requests to end, before the fault and after it, as
// one started without. A library's thread that blocks every signal it can,
// as Mesa's do, stops at a fault too.
#include "core/crash/CrashCatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/app/ZestAppBase.h"
#include "platform/Backend.h"
#include "platform/files/Files.h"
#include "platform/system/FaultHandler.h"
#include "platform/system/Thread.h"
#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "platform/window/QuitRequest.h"
#include "platform/window/Window.h"
#include "tests/core/AppFixture.h"
#include "tests/core/ChildWait.h"
#include "tests/core/standin/ForeignThreadLibrary.h"

namespace {

// ReportFileHangs: opening the report's file never returns (a FIFO lies
// where its temporary file goes, as a file system that does not answer).
// None: no fault comes; the game plays until a request ends it.
enum class ExitFault {
    BadAccess, Abort, BusError, NestedFault, SecondFaultElsewhere, StepNeverReturns, ReportFileHangs, None
};
// OtherWhileMainPlays: the game's main loop runs on the main thread, and
// saves its players when asked to end. OtherWhileALibrarysThreadPlays: the
// same loop runs on a thread a library started, blocking as the case says,
// while the main thread waits for it.
enum class FaultThread { Main, Other, OtherWhileMainPlays, OtherWhileALibrarysThreadPlays };
enum class ReportShownBy { OwnBox, ReportRun, BoxAfterTheReportRunFailed, Nobody };
// The report run: a script that ends at once (or faults), or the game's own
// report-only run (standin/CrashReportStandIn.cpp) whose window is answered
// by Return, stays up, is answered once the test says so, or never shows.
enum class ReportRunKind { Script, AnsweredByReturn, StaysUp, AnsweredOnGo, NeverShows };
// What the test does while the report is up (or, where no fault comes,
// while the game plays): nothing, or a request to end (a session ending,
// Ctrl+C, the terminal closing, Ctrl+\ in the terminal).
enum class EndedBy { Itself, Sigterm, Sigint, Sighup, Sigquit };

struct CrashExitCase {
    const char* name;
    ExitFault fault;
    FaultThread thread;
    bool saved;  // crash.txt can be written
    ReportShownBy shownBy;
    ReportRunKind run = ReportRunKind::Script;
    EndedBy endedBy = EndedBy::Itself;
    bool hupIgnored = false;  // started as nohup starts it
    bool faultsBlocked = false;  // started with the fault signals blocked
    bool everySignalBlocked = false;  // started with every signal blocked
    // What the library's thread blocks, where the game plays on one.
    testsupport::ForeignBlocking libraryBlocking = testsupport::ForeignBlocking::Nothing;
};

int SignalOf(EndedBy endedBy)
{
    switch (endedBy) {
    case EndedBy::Sigterm: return SIGTERM;
    case EndedBy::Sigint: return SIGINT;
    case EndedBy::Sighup: return SIGHUP;
    case EndedBy::Sigquit: return SIGQUIT;
    case EndedBy::Itself: break;
    }
    return 0;
}

// What the report run says, so the case knows it ran.
constexpr const char* kReportRunRan = "the report run ran";

// The crashed run's watchdog where the game's own report run shows the
// report, and that run's time to show it.
constexpr unsigned kWatchdogSecondsWithReport = 2;
constexpr unsigned kReportShowSeconds = 3;

// The ids of the crashed run's windows.
constexpr plat::WindowIdRange kCrashedWindows{0x00A00000, 0x001FFFFF};

__attribute__((noinline)) void WriteThroughAProtectedPage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

void Fault(ExitFault fault)
{
    switch (fault) {
    case ExitFault::BadAccess:
    case ExitFault::NestedFault:
    case ExitFault::SecondFaultElsewhere:
    case ExitFault::StepNeverReturns:
    case ExitFault::ReportFileHangs: WriteThroughAProtectedPage(); break;
    case ExitFault::Abort: std::abort();
    case ExitFault::BusError: std::raise(SIGBUS); break;
    case ExitFault::None: break;
    }
}

// The report run the crashed run starts: one that shows the report and is
// closed, or one that fails.
bool NoFormInThisProcess(plat::FormModel&)
{
    return false;
}

// The report's own steps fault once more: the application's text.
class FaultingInItsReport : public Zest::ZestAppBase {
public:
    std::string GetCrashInfoText() override
    {
        WriteThroughAProtectedPage();
        return {};
    }
};

// While the report is written, another thread faults too.
class FaultingElsewhereMeanwhile : public Zest::ZestAppBase {
public:
    std::string GetCrashInfoText() override
    {
        static std::atomic<bool> faulting{false};
        std::thread([] {
            faulting.store(true);
            WriteThroughAProtectedPage();
        }).detach();
        while (!faulting.load())
            std::this_thread::yield();
        // Its fault comes at once; a process that it ended would be gone
        // long before this wait is over.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return "Second fault: waited for this report\r\n";
    }
};

// A step of the report that never returns, as one that waits for a lock or
// an X reply the interrupted code holds.
class NeverReturningInItsReport : public Zest::ZestAppBase {
public:
    std::string GetCrashInfoText() override
    {
        for (;;)
            pause();
    }
};

const char* StandInMode(ReportRunKind run)
{
    switch (run) {
    case ReportRunKind::AnsweredByReturn: return "answer";
    case ReportRunKind::StaysUp: return "stay";
    case ReportRunKind::AnsweredOnGo: return "go";
    case ReportRunKind::NeverShows: return "hang";
    case ReportRunKind::Script: break;
    }
    return "";
}

// The signals a thread's own fault raises, as a launcher may have them
// blocked when it starts the game: the mask goes to the child of fork and
// through exec. Set with the system call itself, as the program's
// pthread_sigmask and sigprocmask leave these four out of what they block.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
// The kernel's signal set: 64 signals, the first bits of the C library's.
constexpr long kKernelSignalSetBytes = 8;

sigset_t FaultSignals()
{
    sigset_t faults;
    sigemptyset(&faults);
    for (int signal : kFaultSignals)
        sigaddset(&faults, signal);
    return faults;
}

bool FaultSignalsBlocked()
{
    sigset_t current;
    sigemptyset(&current);
    if (syscall(SYS_rt_sigprocmask, SIG_BLOCK, nullptr, &current, kKernelSignalSetBytes) != 0)
        return false;
    for (int signal : kFaultSignals) {
        if (sigismember(&current, signal) != 1)
            return false;
    }
    return true;
}

// Every signal the kernel lets a process block, as a launcher that blocked
// them all leaves the mask across exec.
bool EverySignalBlocked()
{
    sigset_t current;
    sigemptyset(&current);
    if (syscall(SYS_rt_sigprocmask, SIG_BLOCK, nullptr, &current, kKernelSignalSetBytes) != 0)
        return false;
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        // The C library's own signals lie between the two ranges.
        if (signal > SIGSYS && signal < SIGRTMIN)
            continue;
        if (signal != SIGKILL && signal != SIGSTOP && sigismember(&current, signal) != 1)
            return false;
    }
    return true;
}

// The game's loop on a thread a library started: the frames it counts, and
// its end at a request.
std::atomic<uint32_t>* gLibraryThreadFrames = nullptr;

void PlayUntilAskedToEnd()
{
    while (!plat::QuitRequested()) {
        gLibraryThreadFrames->fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PlayOnALibrarysThread(testsupport::ForeignBlocking blocking)
{
    testsupport::RunOnTheLibrarysThread(&PlayUntilAskedToEnd, blocking);
}

bool FileThere(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A process that still runs: not gone, and not a zombie nobody took.
bool ProcessRuns(pid_t process)
{
    if (process <= 0 || kill(process, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

template <class Condition>
bool WaitFor(Condition condition, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class CrashExitStatusTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        void* shared = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        mFrames = new (shared) std::atomic<uint32_t>(0);
    }
    void TearDown() override
    {
        if (mFrames != nullptr)
            munmap(mFrames, sizeof(std::atomic<uint32_t>));
        AppTest::TearDown();
    }

    // The crashed run: the fault in a child whose working folder is this
    // test's. Its main thread plays on as a game's does where the case says
    // so: a frame counted every few milliseconds until a request to end,
    // then the players saved and a normal end.
    [[noreturn]] void CrashedRun(const CrashExitCase& c, const std::string& errPath, const std::string& reportRun)
    {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(fd, STDERR_FILENO);
        // A core dump, were there one, would land in the working folder. A
        // request that comes before any fault ends the run by the signal's
        // own action where it has one (SIGQUIT's), whose core is none of the
        // test's business.
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = c.fault == ExitFault::None ? 0 : std::min<rlim_t>(core.rlim_max, 64 << 20);
        setrlimit(RLIMIT_CORE, &core);
        plat::SetMessageBoxQuiet(false);
        if (c.hupIgnored)
            signal(SIGHUP, SIG_IGN);
        // The case is about a run that starts so.
        if (c.faultsBlocked && !FaultSignalsBlocked())
            _exit(89);
        if (c.everySignalBlocked && !EverySignalBlocked())
            _exit(89);
        if (c.shownBy != ReportShownBy::OwnBox) {
            static plat::Backend windows = plat::kHeadlessBackend;
            windows.headless = false;
            windows.runForm = &NoFormInThisProcess;
            plat::SetBackend(&windows);
            Zest::SetCrashReportProgram(reportRun);
        }
        if (c.run != ReportRunKind::Script) {
            setenv("CATGAME_STAND_IN_DIR", mTempDir.c_str(), 1);
            setenv("CATGAME_STAND_IN_MODE", StandInMode(c.run), 1);
            // As the window back end notes it for the game's windows.
            plat::NoteOwnWindowIdRange(kCrashedWindows);
        }
        if (c.fault == ExitFault::NestedFault)
            new FaultingInItsReport();
        if (c.fault == ExitFault::SecondFaultElsewhere)
            new FaultingElsewhereMeanwhile();
        if (c.fault == ExitFault::StepNeverReturns)
            new NeverReturningInItsReport();
        // The watchdog's whole time would only make the test slow; with a
        // report run, it is shorter than the report is up.
        if (c.fault == ExitFault::StepNeverReturns || c.fault == ExitFault::ReportFileHangs)
            plat::SetFaultWatchdogSeconds(1);
        if (c.run != ReportRunKind::Script)
            plat::SetFaultWatchdogSeconds(kWatchdogSecondsWithReport, kReportShowSeconds);
        if (!Zest::InstallCrashCatcher())
            _exit(90);
        if (c.thread == FaultThread::OtherWhileALibrarysThreadPlays) {
            plat::QuitSignalCatcher requests;
            plat::Thread other;
            other.Start([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                Fault(c.fault);
            });
            gLibraryThreadFrames = mFrames;
            PlayOnALibrarysThread(c.libraryBlocking);
            std::ofstream(mTempDir + "/players.dat", std::ios::binary) << "players";
            _exit(0);
        }
        if (c.thread == FaultThread::OtherWhileMainPlays) {
            // As the application has them while it runs.
            plat::QuitSignalCatcher requests;
            plat::Thread other;
            other.Start([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                Fault(c.fault);
            });
            while (!plat::QuitRequested()) {
                mFrames->fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            std::ofstream(mTempDir + "/players.dat", std::ios::binary) << "players";
            _exit(0);
        }
        if (c.thread == FaultThread::Other) {
            // The game's own kind of thread: the main thread serves its
            // box while it waits.
            plat::Thread other;
            other.Start([&] { Fault(c.fault); });
            other.Join();
        } else {
            Fault(c.fault);
        }
        _exit(91);
    }

    // What the test does while the report run is up, as the case says.
    void ActOnTheReportRun(const CrashExitCase& c, pid_t crashed)
    {
        const std::string pidFile = mTempDir + "/report-run.pid";
        ASSERT_TRUE(WaitFor([&] { return FileThere(pidFile) || !ProcessRuns(crashed); }, 30));
        ASSERT_TRUE(FileThere(pidFile)) << "no report run";
        std::ifstream(pidFile) >> mReportRun;
        mFramesAtReport = mFrames->load();
        if (c.run != ReportRunKind::StaysUp && c.run != ReportRunKind::AnsweredOnGo)
            return;
        ASSERT_TRUE(WaitFor([&] { return FileThere(mTempDir + "/report-shown"); }, 30)) << "the report never showed";
        mFramesAtReport = mFrames->load();
        // Longer than the watchdog's time: it does not count while the
        // player reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchdogSecondsWithReport * 1000 + 500));
        EXPECT_TRUE(ProcessRuns(crashed)) << "ended while its report was up";
        if (c.hupIgnored) {
            // The terminal closes: its processes are told, the report run
            // too.
            kill(crashed, SIGHUP);
            kill(mReportRun, SIGHUP);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(ProcessRuns(crashed)) << "SIGHUP ended the crashed run started with it ignored";
            EXPECT_TRUE(ProcessRuns(mReportRun)) << "SIGHUP ended the report run of a run started with it ignored";
        }
        if (c.endedBy != EndedBy::Itself)
            kill(crashed, SignalOf(c.endedBy));
        if (c.run == ReportRunKind::AnsweredOnGo)
            std::ofstream(mTempDir + "/go") << "";
    }

    // Its wait status, with its standard error.
    int RunCrash(const CrashExitCase& c, std::string& standardError)
    {
        if (!c.saved) {
            // No file can take the report's name.
            EXPECT_TRUE(plat::CreateDirectory(mTempDir + "/crash.txt"));
        }
        if (c.fault == ExitFault::ReportFileHangs) {
            EXPECT_EQ(mkfifo((mTempDir + "/.crash.txt.tmp").c_str(), 0600), 0);
        }
        std::string reportRun = mTempDir + "/report-run";
        if (c.run == ReportRunKind::Script) {
            std::ofstream script(reportRun, std::ios::binary);
            script << "#!/bin/sh\necho '" << kReportRunRan << "' >&2\n"
                   << (c.shownBy == ReportShownBy::BoxAfterTheReportRunFailed ? "kill -SEGV $$\n" : "exit 0\n");
            script.close();
            EXPECT_EQ(chmod(reportRun.c_str(), 0755), 0);
        } else {
            reportRun = CATGAME_CRASH_REPORT_STAND_IN;
        }
        mFrames->store(0);
        mReportRun = 0;
        mFramesAtReport = 0;
        const std::string errPath = mTempDir + "/stderr.txt";
        std::fflush(nullptr);
        // As a launcher that blocked them starts the game.
        sigset_t blocked = FaultSignals();
        // Every bit, the C library's own signals too, which sigfillset
        // leaves out.
        if (c.everySignalBlocked)
            std::memset(&blocked, 0xFF, sizeof blocked);
        sigset_t before;
        sigemptyset(&before);
        const bool blocking = c.faultsBlocked || c.everySignalBlocked;
        if (blocking) {
            EXPECT_EQ(syscall(SYS_rt_sigprocmask, SIG_BLOCK, &blocked, &before, kKernelSignalSetBytes), 0);
        }
        const pid_t child = fork();
        if (child == 0)
            CrashedRun(c, errPath, reportRun);
        if (blocking)
            syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, kKernelSignalSetBytes);
        if (c.run != ReportRunKind::Script)
            ActOnTheReportRun(c, child);
        if (c.fault == ExitFault::None && c.endedBy != EndedBy::Itself) {
            // The request comes once the game plays.
            EXPECT_TRUE(WaitFor([&] { return mFrames->load() > 0 || !ProcessRuns(child); }, 30))
                << "the game never played";
            kill(child, SignalOf(c.endedBy));
        }
        // A run that hangs is a failure too, not a test that never ends.
        const testutil::ChildEnd end = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
        if (!end.ended)
            ADD_FAILURE() << "the crashed run " << end.failure;
        std::ifstream in(errPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        standardError = text.str();
        return end.status;
    }

    std::atomic<uint32_t>* mFrames = nullptr;  // the crashed game's frames, shared with it
    uint32_t mFramesAtReport = 0;
    pid_t mReportRun = 0;
};

TEST_F(CrashExitStatusTest, EveryCrashEndsWithStatusOneAndNoCoreDump)
{
    using F = ExitFault;
    using T = FaultThread;
    using S = ReportShownBy;
    using R = ReportRunKind;
    using E = EndedBy;
    const CrashExitCase cases[] = {
        {"main thread, headless, saved", F::BadAccess, T::Main, true, S::OwnBox},
        {"main thread, headless, not saved", F::BusError, T::Main, false, S::OwnBox},
        {"other thread, headless, saved", F::BadAccess, T::Other, true, S::OwnBox},
        {"other thread, headless, not saved", F::Abort, T::Other, false, S::OwnBox},
        {"main thread, report run, saved", F::Abort, T::Main, true, S::ReportRun},
        {"main thread, report run, not saved", F::BadAccess, T::Main, false, S::ReportRun},
        {"other thread, report run, saved", F::BusError, T::Other, true, S::ReportRun},
        {"other thread, report run, not saved", F::BadAccess, T::Other, false, S::ReportRun},
        {"main thread, the report run failed", F::BadAccess, T::Main, true, S::BoxAfterTheReportRunFailed},
        {"other thread, the report run failed", F::Abort, T::Other, false, S::BoxAfterTheReportRunFailed},
        {"a fault inside the report", F::NestedFault, T::Main, true, S::OwnBox},
        {"a fault inside the report, other thread", F::NestedFault, T::Other, true, S::OwnBox},
        {"a second fault elsewhere, report run", F::SecondFaultElsewhere, T::Main, true, S::ReportRun},
        {"a second fault elsewhere, other thread, report run", F::SecondFaultElsewhere, T::Other, false, S::ReportRun},
        {"a second fault elsewhere, headless", F::SecondFaultElsewhere, T::Main, true, S::OwnBox},
        {"a step that never returns", F::StepNeverReturns, T::Main, true, S::Nobody},
        {"a step that never returns, other thread", F::StepNeverReturns, T::Other, true, S::Nobody},
        {"the report's file never opens", F::ReportFileHangs, T::Main, true, S::Nobody},
        // The game plays on its main thread while another faults.
        {"game playing, report answered by Return", F::BadAccess, T::OtherWhileMainPlays, true, S::ReportRun,
         R::AnsweredByReturn},
        {"game playing, SIGTERM while the report is up", F::BadAccess, T::OtherWhileMainPlays, true, S::ReportRun,
         R::StaysUp, E::Sigterm},
        {"game playing, SIGHUP while the report is up", F::BusError, T::OtherWhileMainPlays, false, S::ReportRun,
         R::StaysUp, E::Sighup},
        {"game playing, SIGQUIT while the report is up", F::BadAccess, T::OtherWhileMainPlays, true, S::ReportRun,
         R::StaysUp, E::Sigquit},
        {"game playing, the report run never shows", F::BadAccess, T::OtherWhileMainPlays, true, S::ReportRun,
         R::NeverShows},
        {"main thread, the report run never shows", F::Abort, T::Main, true, S::ReportRun, R::NeverShows},
        {"game playing, started with SIGHUP ignored", F::BadAccess, T::OtherWhileMainPlays, true, S::ReportRun,
         R::AnsweredOnGo, E::Itself, true},
        // The game plays on a thread a library started, one that blocks
        // every signal it can.
        {.name = "game playing on a thread started as Mesa starts them", .fault = F::BadAccess,
         .thread = T::OtherWhileALibrarysThreadPlays, .saved = true, .shownBy = S::ReportRun,
         .run = R::AnsweredByReturn, .libraryBlocking = testsupport::ForeignBlocking::AsMesaStartsThem},
        {.name = "game playing on a library's thread that blocks every signal itself", .fault = F::BusError,
         .thread = T::OtherWhileALibrarysThreadPlays, .saved = true, .shownBy = S::ReportRun,
         .run = R::AnsweredByReturn, .libraryBlocking = testsupport::ForeignBlocking::ItselfWithSetMask},
        {.name = "game playing on a library's thread that blocks every signal with sigprocmask, SIGTERM",
         .fault = F::BadAccess, .thread = T::OtherWhileALibrarysThreadPlays, .saved = true, .shownBy = S::ReportRun,
         .run = R::StaysUp, .endedBy = E::Sigterm,
         .libraryBlocking = testsupport::ForeignBlocking::ItselfWithSigprocmask},
    };
    for (const CrashExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"crash.txt", ".crash.txt.tmp", "players.dat", "report-run.pid", "report-shown", "go",
                                 "withdrawn"})
            plat::RemoveTree(mTempDir + "/" + name);
        std::string standardError;
        const int status = RunCrash(c, standardError);
        EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "ended by signal " : "status ")
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : status);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), Zest::kFatalErrorExitCode);
        }
        EXPECT_FALSE(WCOREDUMP(status));
        for (const auto& entry : std::filesystem::directory_iterator(mTempDir))
            EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u) << entry.path();
        // The path the case is about was the one taken.
        EXPECT_NE(standardError.substr(0, standardError.find('\n')).find("xception: "), std::string::npos)
            << standardError;
        const bool ownBox = standardError.find("Fatal Error!") != std::string::npos;
        if (c.fault != ExitFault::NestedFault) {
            EXPECT_EQ(ownBox, c.shownBy == ReportShownBy::OwnBox ||
                                  c.shownBy == ReportShownBy::BoxAfterTheReportRunFailed)
                << standardError;
        }
        const bool reportRun = standardError.find(kReportRunRan) != std::string::npos;
        EXPECT_EQ(reportRun, c.shownBy == ReportShownBy::ReportRun ||
                                 c.shownBy == ReportShownBy::BoxAfterTheReportRunFailed)
            << standardError;
        // The first report was written whole, the application's part too.
        if (c.fault == ExitFault::SecondFaultElsewhere && c.saved) {
            std::ifstream file(mTempDir + "/crash.txt", std::ios::binary);
            std::stringstream report;
            report << file.rdbuf();
            EXPECT_NE(report.str().find("Second fault: waited for this report"), std::string::npos) << report.str();
        }
        if (c.thread == FaultThread::OtherWhileMainPlays || c.thread == FaultThread::OtherWhileALibrarysThreadPlays) {
            EXPECT_GT(mFramesAtReport, 0u) << "the game never played";
            EXPECT_EQ(mFrames->load(), mFramesAtReport) << "the game played on after the fault";
            EXPECT_FALSE(FileThere(mTempDir + "/players.dat")) << "the crashed game saved its players";
        }
        if (c.run != ReportRunKind::Script) {
            // The crashed run's windows, and no other, left the screen.
            std::string withdrawn;
            std::ifstream(mTempDir + "/withdrawn") >> withdrawn;
            EXPECT_EQ(withdrawn, std::to_string(kCrashedWindows.base) + "/" + std::to_string(kCrashedWindows.mask));
            EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(mReportRun); }, 10))
                << "the report run outlived the crashed run";
            if (ProcessRuns(mReportRun))
                kill(mReportRun, SIGKILL);
        }
    }
}

// Whatever mask the game was started with, a fault is reported on any
// thread: the main thread's own fault (which the kernel would otherwise
// end the process with, by the signal) and one raised by the game, as its
// -crash switch raises one (which would otherwise wait, pending, while the
// game played on).
TEST_F(CrashExitStatusTest, ACrashIsReportedWhateverMaskTheRunStartedWith)
{
    using F = ExitFault;
    using T = FaultThread;
    using S = ReportShownBy;
    const CrashExitCase cases[] = {
        {.name = "main thread, a bad access", .fault = F::BadAccess, .thread = T::Main, .saved = true,
         .shownBy = S::OwnBox, .faultsBlocked = true},
        {.name = "main thread, a raised bus error", .fault = F::BusError, .thread = T::Main, .saved = true,
         .shownBy = S::OwnBox, .faultsBlocked = true},
        {.name = "main thread, a bad access, report run", .fault = F::BadAccess, .thread = T::Main, .saved = true,
         .shownBy = S::ReportRun, .faultsBlocked = true},
        {.name = "other thread, a bad access", .fault = F::BadAccess, .thread = T::Other, .saved = true,
         .shownBy = S::OwnBox, .faultsBlocked = true},
    };
    for (const CrashExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat::RemoveTree(mTempDir + "/crash.txt");
        std::string standardError;
        const int status = RunCrash(c, standardError);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 89) << "the run started with them unblocked";
        EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "ended by signal " : "status ")
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : status);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), Zest::kFatalErrorExitCode);
        }
        std::ifstream file(mTempDir + "/crash.txt", std::ios::binary);
        std::string firstLine;
        std::getline(file, firstLine);
        EXPECT_EQ(firstLine.rfind("Exception: ", 0), 0u) << firstLine;
        EXPECT_EQ(standardError.rfind(firstLine + "\n", 0), 0u) << standardError;
    }
}

// A game started with every signal blocked, as a launcher that blocked them
// all leaves the mask across exec (set here with the system call itself,
// as the program's pthread_sigmask leaves some out), runs as one started
// without: a fault on another thread stops the main thread, which plays on
// no more; a request to end before a fault ends the game as closing its
// window does, the players saved, and SIGQUIT by its own action as ever;
// after the fault each request ends the crashed game with status 1,
// nothing saved.
TEST_F(CrashExitStatusTest, AGameStartedWithEverySignalBlockedStopsAtAFaultAndHearsRequestsToEnd)
{
    using F = ExitFault;
    using T = FaultThread;
    using S = ReportShownBy;
    using R = ReportRunKind;
    using E = EndedBy;
    struct MaskCase {
        CrashExitCase run;
        int status;         // how it exits; -1: the request's own signal ends it
        bool playersSaved;
    };
    const MaskCase cases[] = {
        {{.name = "a fault on another thread, the report answered", .fault = F::BadAccess,
          .thread = T::OtherWhileMainPlays, .saved = true, .shownBy = S::ReportRun, .run = R::AnsweredByReturn,
          .everySignalBlocked = true},
         Zest::kFatalErrorExitCode, false},
        {{.name = "SIGTERM after a fault", .fault = F::BadAccess, .thread = T::OtherWhileMainPlays, .saved = true,
          .shownBy = S::ReportRun, .run = R::StaysUp, .endedBy = E::Sigterm, .everySignalBlocked = true},
         Zest::kFatalErrorExitCode, false},
        {{.name = "SIGINT after a fault", .fault = F::BusError, .thread = T::OtherWhileMainPlays, .saved = true,
          .shownBy = S::ReportRun, .run = R::StaysUp, .endedBy = E::Sigint, .everySignalBlocked = true},
         Zest::kFatalErrorExitCode, false},
        {{.name = "SIGHUP after a fault", .fault = F::BadAccess, .thread = T::OtherWhileMainPlays, .saved = false,
          .shownBy = S::ReportRun, .run = R::StaysUp, .endedBy = E::Sighup, .everySignalBlocked = true},
         Zest::kFatalErrorExitCode, false},
        {{.name = "SIGQUIT after a fault", .fault = F::Abort, .thread = T::OtherWhileMainPlays, .saved = true,
          .shownBy = S::ReportRun, .run = R::StaysUp, .endedBy = E::Sigquit, .everySignalBlocked = true},
         Zest::kFatalErrorExitCode, false},
        {{.name = "SIGTERM, no fault", .fault = F::None, .thread = T::OtherWhileMainPlays, .saved = true,
          .shownBy = S::Nobody, .endedBy = E::Sigterm, .everySignalBlocked = true},
         0, true},
        {{.name = "SIGINT, no fault", .fault = F::None, .thread = T::OtherWhileMainPlays, .saved = true,
          .shownBy = S::Nobody, .endedBy = E::Sigint, .everySignalBlocked = true},
         0, true},
        {{.name = "SIGHUP, no fault", .fault = F::None, .thread = T::OtherWhileMainPlays, .saved = true,
          .shownBy = S::Nobody, .endedBy = E::Sighup, .everySignalBlocked = true},
         0, true},
        {{.name = "SIGQUIT, no fault", .fault = F::None, .thread = T::OtherWhileMainPlays, .saved = true,
          .shownBy = S::Nobody, .endedBy = E::Sigquit, .everySignalBlocked = true},
         -1, false},
    };
    for (const MaskCase& m : cases) {
        const CrashExitCase& c = m.run;
        SCOPED_TRACE(c.name);
        for (const char* name : {"crash.txt", "players.dat", "report-run.pid", "report-shown", "withdrawn"})
            plat::RemoveTree(mTempDir + "/" + name);
        std::string standardError;
        const int status = RunCrash(c, standardError);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 89) << "the run started with signals unblocked";
        if (m.status >= 0) {
            EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "ended by signal " : "status ")
                                           << (WIFSIGNALED(status) ? WTERMSIG(status) : status);
            if (WIFEXITED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), m.status);
            }
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SignalOf(c.endedBy))
                << (WIFEXITED(status) ? "status " : "ended by signal ")
                << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        }
        EXPECT_GT(mFrames->load(), 0u) << "the game never played";
        EXPECT_EQ(FileThere(mTempDir + "/players.dat"), m.playersSaved);
        if (c.fault == ExitFault::None) {
            EXPECT_EQ(standardError.find("xception"), std::string::npos) << standardError;
            continue;
        }
        EXPECT_NE(standardError.substr(0, standardError.find('\n')).find("xception: "), std::string::npos)
            << standardError;
        EXPECT_GT(mFramesAtReport, 0u) << "the game never played";
        EXPECT_EQ(mFrames->load(), mFramesAtReport) << "the game played on after the fault";
        EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(mReportRun); }, 10)) << "the report run outlived the crashed run";
        if (ProcessRuns(mReportRun))
            kill(mReportRun, SIGKILL);
    }
}

} // namespace
