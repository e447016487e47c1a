// The report-only run: the program started again by a crashed run, with
// the report's windows (CrashReportForms.cpp) and the crashed run's windows
// taken off the screen. It runs in a healthy process
// of its own, so anything may allocate here.
#include "core/crash/CrashReportOnlyRun.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/crash/CrashCatcher.h"
#include "core/crash/CrashReportArguments.h"
#include "core/crash/CrashReportForms.h"
#include "core/crash/CrashReportState.h"
#include "core/transfer/HTTPTransfer.h"
#include "platform/files/Files.h"
#include "platform/window/Clipboard.h"
#include "platform/window/FormWindow.h"
#include "platform/window/Window.h"
#include "platform/SystemFont.h"

namespace Zest {

namespace {

// The most of a report the report-only run reads from its input.
constexpr size_t kInputReportLimit = 16 * 1024 * 1024;

// The three windows in turn; false when the first could not be shown. The
// crashed run's watchdog counts until the first one shows, which is told
// on shownDescriptor (none: -1).
bool ShowCrashForms(const std::string& report, bool haveApp, const std::string& unsaved, int shownDescriptor)
{
    plat::FormModel crash = MakeCrashForm(report, haveApp, !GetCrashReportAddress().empty(), unsaved);
    if (shownDescriptor >= 0) {
        crash.onShown = [shownDescriptor](plat::FormModel&) {
            while (write(shownDescriptor, "!", 1) < 0 && errno == EINTR) {
            }
            close(shownDescriptor);
        };
    }
    if (!plat::RunFormWindow(crash))
        return false;
    if (crash.Result() != kCrashButtonSend || !haveApp || GetCrashReportAddress().empty())
        return true;
    plat::FormModel details = MakeDetailsForm(haveApp);
    if (!plat::RunFormWindow(details) || details.Result() != kDetailsContinue)
        return true;
    StartCrashReportUpload();
    plat::FormModel progress = MakeProgressForm();
    plat::RunFormWindow(progress);
    // Whatever ended the window, no transfer outlives it.
    gHTTPTransfer.Reset();
    return true;
}

} // namespace

bool ReadCrashReportFile(const std::string& folder, std::string& report)
{
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(folder + "/" + crashreport::kFileName, bytes))
        return false;
    report.assign(bytes.begin(), bytes.end());
    // The file is the report and a line feed.
    if (!report.empty() && report.back() == '\n')
        report.pop_back();
    return true;
}

int RunCrashReportOnly(const std::vector<std::string>& args)
{
    CrashReportRun run;
    if (!ParseCrashReportArguments(args, run))
        return 2;
    // Nothing this run starts holds the crashed run's wait open.
    if (run.shownDescriptor >= 0)
        fcntl(run.shownDescriptor, F_SETFD, FD_CLOEXEC);
    // The report goes with the crashed run, however that ends (the report
    // answered, a request to end, its watchdog, a kill): no report window
    // outlives the game it is about. One that ended before this run could
    // follow it leaves nothing to report to.
    if (run.crashedProcess > 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (run.crashedProcess != static_cast<int>(getppid()))
            return 3;
    }
    std::string report;
    if (run.textOnInput) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || report.size() >= kInputReportLimit)
                break;
            report.append(buffer, static_cast<size_t>(got));
        }
    }
    if (report.empty() && !ReadCrashReportFile(run.folder, report)) {
        std::fprintf(stderr, "no crash report in %s\n", run.folder.c_str());
        return 3;
    }
    if (!plat::FormWindowsAvailable())
        return 3;
    // The crashed run waits for this one with its windows frozen where they
    // were: they leave the screen before the report comes, as that run
    // would have hidden them itself. Only the windows made on the
    // connection whose range of ids the starting run named. That range is
    // taken on trust: a program that starts this run itself may name any
    // range, but any program on the display may take those windows off the
    // screen through a connection of its own, so naming it here gains it
    // nothing.
    if (run.crashedProcess > 0 && !run.crashedWindows.Empty())
        plat::WithdrawWindowsOfConnection(run.crashedWindows);
    SetCrashReportAddress(run.address);
    {
        crashreport::State& state = crashreport::gState;
        std::lock_guard<std::mutex> lock(state.mutex);
        state.errorTitle = run.title;
        state.reportText = report;
        state.userText.clear();
        state.product = run.product;
        state.version = run.version;
        state.fields = run.fields;
        state.attach = !run.attachment.empty();
        state.attachmentPath = run.attachment;
    }
    // The report goes on the clipboard as the window opens; this run
    // answers for it while its windows are up.
    if (run.copyToClipboard)
        plat::GetClipboard().SetText(plat::Utf8FromText(report));
    const bool shown = ShowCrashForms(report, run.haveApp, run.unsaved, run.shownDescriptor);
    return shown ? 0 : 3;
}

} // namespace Zest
