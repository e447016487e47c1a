// A crash ends the process as every fatal error does, with status 1, and
// leaves no core dump: whichever thread faulted, whether its report could be
// saved, and whoever showed it (the crashed run's own box headless, or the
// report run it started, or the box's text after that run failed). A second
// fault on another thread meanwhile waits for the first report, which is
// still shown; a step of the report that never returns ends in status 1 all
// the same.
#include "core/crash/CrashCatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/app/ZestAppBase.h"
#include "platform/Backend.h"
#include "platform/files/Files.h"
#include "platform/system/FaultHandler.h"
#include "platform/system/Thread.h"
#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "tests/core/AppFixture.h"

namespace {

enum class ExitFault { BadAccess, Abort, BusError, NestedFault, SecondFaultElsewhere, StepNeverReturns };
enum class FaultThread { Main, Other };
enum class ReportShownBy { OwnBox, ReportRun, BoxAfterTheReportRunFailed, Nobody };

struct CrashExitCase {
    const char* name;
    ExitFault fault;
    FaultThread thread;
    bool saved;  // crash.txt can be written
    ReportShownBy shownBy;
};

// What the report run says, so the case knows it ran.
constexpr const char* kReportRunRan = "the report run ran";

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
    case ExitFault::StepNeverReturns: WriteThroughAProtectedPage(); break;
    case ExitFault::Abort: std::abort();
    case ExitFault::BusError: std::raise(SIGBUS); break;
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

class CrashExitStatusTest : public testsupport::AppTest {
protected:
    // The fault in a child whose working folder is this test's; its wait
    // status, with its standard error.
    int RunCrash(const CrashExitCase& c, std::string& standardError)
    {
        if (!c.saved) {
            // No file can take the report's name.
            EXPECT_TRUE(plat::CreateDirectory(mTempDir + "/crash.txt"));
        }
        const std::string reportRun = mTempDir + "/report-run";
        {
            std::ofstream script(reportRun, std::ios::binary);
            script << "#!/bin/sh\necho '" << kReportRunRan << "' >&2\n"
                   << (c.shownBy == ReportShownBy::BoxAfterTheReportRunFailed ? "kill -SEGV $$\n" : "exit 0\n");
        }
        EXPECT_EQ(chmod(reportRun.c_str(), 0755), 0);
        const std::string errPath = mTempDir + "/stderr.txt";
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            dup2(fd, STDERR_FILENO);
            // A core dump, were there one, would land in the working folder.
            rlimit core{};
            getrlimit(RLIMIT_CORE, &core);
            core.rlim_cur = std::min<rlim_t>(core.rlim_max, 64 << 20);
            setrlimit(RLIMIT_CORE, &core);
            plat::SetMessageBoxQuiet(false);
            if (c.shownBy != ReportShownBy::OwnBox) {
                static plat::Backend windows = plat::kHeadlessBackend;
                windows.headless = false;
                windows.runForm = &NoFormInThisProcess;
                plat::SetBackend(&windows);
                Zest::SetCrashReportProgram(reportRun);
            }
            if (c.fault == ExitFault::NestedFault)
                new FaultingInItsReport();
            if (c.fault == ExitFault::SecondFaultElsewhere)
                new FaultingElsewhereMeanwhile();
            if (c.fault == ExitFault::StepNeverReturns) {
                new NeverReturningInItsReport();
                // The watchdog's whole time would only make the test slow.
                plat::SetFaultWatchdogSeconds(1);
            }
            if (!Zest::InstallCrashCatcher())
                _exit(90);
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
        // A run that hangs is a failure too, not a test that never ends.
        int status = 0;
        pid_t ended = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            ADD_FAILURE() << "the crashed run never ended";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        std::ifstream in(errPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        standardError = text.str();
        return status;
    }
};

TEST_F(CrashExitStatusTest, EveryCrashEndsWithStatusOneAndNoCoreDump)
{
    using F = ExitFault;
    using T = FaultThread;
    using S = ReportShownBy;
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
    };
    for (const CrashExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat::RemoveTree(mTempDir + "/crash.txt");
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
    }
}

} // namespace
