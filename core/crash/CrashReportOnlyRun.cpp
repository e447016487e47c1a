// The report-only run: the program started again by a crashed run, with
// the report's windows (drawn by the program's own window kit) and the
// crashed run's windows taken off the screen. It runs in a healthy process
// of its own, so anything may allocate here.
#include "core/crash/CrashCatcher.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/crash/CrashReportState.h"
#include "core/transfer/HTTPTransfer.h"
#include "platform/files/Files.h"
#include "platform/window/Clipboard.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/SystemFont.h"

namespace Zest {

namespace {

const char* const kRequestText = "Please help out by providing as much information as you can about this crash.";

// The most of a report the report-only run reads from its input.
constexpr size_t kInputReportLimit = 16 * 1024 * 1024;

// The longest user text the details window keeps.
constexpr size_t kUserTextLimit = 8191;

plat::FormControl MakeButton(int id, const char* text, plat::RectI rect, plat::FormFont font)
{
    return plat::MakeFormControl(plat::FormControlKind::Button, id, rect, text, font);
}

plat::FormControl MakeTextControl(int id, std::string text, plat::RectI rect, plat::FormFont font)
{
    return plat::MakeFormControl(plat::FormControlKind::Text, id, rect, std::move(text), font);
}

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
    // would have hidden them itself. Only the windows of the run that
    // started this one, which a number on the command line cannot change.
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

// --- the report windows ----------------------------------------------------------------------

plat::FormModel MakeCrashForm(const std::string& report, bool haveApp, bool canSend, const std::string& unsaved)
{
    plat::FormModel form("Fatal Error!", 400, 300);
    form.SetPosition(64, 64, false);
    // Where the report lives only in this window, the header says so, in
    // view whatever the report's length.
    std::string header = crashreport::kHeaderText;
    if (!unsaved.empty())
        header += "\n\nThis report could not be saved to " + std::string(crashreport::kFileName) + " (" + unsaved +
                  "); it is only in this window.";
    form.Add(MakeTextControl(kCrashHeaderText, header, plat::FormRect(8, 8, 384, 84), plat::FormFont::Heading));
    plat::FormControl text = MakeTextControl(kCrashReportText, report, plat::FormRect(8, 92, 384, 168),
                                             plat::FormFont::Fixed);
    text.border = true;
    text.scrollBar = true;
    form.Add(std::move(text));
    plat::FormControl close;
    if (canSend) {
        plat::FormControl send =
            MakeButton(kCrashButtonSend, "Send Report", plat::FormRect(8, 268, 188, 24), plat::FormFont::Heading);
        send.enabled = haveApp;
        form.Add(std::move(send));
        close = MakeButton(kCrashButtonClose, "Close Now", plat::FormRect(204, 268, 188, 24), plat::FormFont::Heading);
    } else {
        close = MakeButton(kCrashButtonClose, "Close Now", plat::FormRect(8, 268, 384, 24), plat::FormFont::Heading);
    }
    close.isDefault = true;
    close.isCancel = true;
    form.Add(std::move(close));
    return form;
}

plat::FormModel MakeDetailsForm(bool haveApp)
{
    plat::FormModel form("Error Details", 400, 300);
    form.SetPosition(80, 80, false);
    form.Add(MakeTextControl(kDetailsRequestText, kRequestText, plat::FormRect(8, 8, 384, 84), plat::FormFont::Heading));
    plat::FormControl field;
    field.kind = plat::FormControlKind::Edit;
    field.id = kDetailsUserText;
    field.rect = plat::FormRect(8, 92, 384, 168);
    field.font = plat::FormFont::Dialog;
    field.multiLine = true;
    field.border = true;
    field.scrollBar = true;
    field.maxLength = kUserTextLimit;
    form.Add(std::move(field));
    plat::FormControl next =
        MakeButton(kDetailsContinue, "Continue", plat::FormRect(8, 268, 188, 24), plat::FormFont::Heading);
    next.enabled = haveApp;
    form.Add(std::move(next));
    plat::FormControl abort = MakeButton(kDetailsAbort, "Abort", plat::FormRect(204, 268, 188, 24), plat::FormFont::Heading);
    abort.isCancel = true;
    form.Add(std::move(abort));
    form.SetFocus(kDetailsUserText);
    form.onButton = [](plat::FormModel& f, int id) {
        if (id == kDetailsContinue) {
            // Sent as the game's own text, as typed text always reached it.
            std::string words = plat::Windows1252FromText(f.Text(kDetailsUserText)).substr(0, kUserTextLimit);
            std::lock_guard<std::mutex> lock(crashreport::gState.mutex);
            crashreport::gState.userText = std::move(words);
        }
        f.End(id);
    };
    return form;
}

plat::FormModel MakeProgressForm()
{
    plat::FormModel form("Submitting Report", 240, 64);
    form.SetPosition(64, 64, false);
    form.Add(MakeTextControl(kProgressText, "Please Wait", plat::FormRect(24, 10, 224, 24), plat::FormFont::DialogBold));
    plat::FormControl abort = MakeButton(kProgressAbort, "Abort", plat::FormRect(72, 36, 96, 22), plat::FormFont::Dialog);
    abort.isCancel = true;
    form.Add(std::move(abort));
    // The window stays until the next poll sees the transfer aborted.
    form.onButton = [](plat::FormModel&, int) { gHTTPTransfer.Abort(); };
    form.onClose = [](plat::FormModel&) { gHTTPTransfer.Abort(); };
    form.SetTimer(kProgressPollTimer, 20);
    form.SetTimer(kProgressDotsTimer, 1000);
    auto dots = std::make_shared<int>(0);
    form.onTimer = [dots](plat::FormModel& f, int id) {
        if (id == kProgressDotsTimer) {
            ++*dots;
            std::string text = "Please Wait";
            for (int i = 0; i < *dots % 10; ++i)
                text += " .";
            f.SetText(kProgressText, text);
            return;
        }
        const int32_t result = gHTTPTransfer.GetResultCode();
        if (result == HTTP_RESULT_IDLE || result == HTTP_RESULT_RUNNING)
            return;
        if (result == HTTP_RESULT_DONE || result == HTTP_RESULT_ABORTED) {
            f.End(result);
            return;
        }
        gHTTPTransfer.Reset();
        if (crashreport::AskToRetry())
            crashreport::Submit();
        else
            f.End(result);
    };
    return form;
}

} // namespace Zest
