// The crash catcher after the fault's first step, in the faulting process:
// the whole report with the application's part, the report's windows in a
// run of their own (or the box headless), and the upload. This may
// allocate and lock: the report is safely on disk already
// (CrashSignalSafe.cpp), and a step that hangs on a heap or lock the fault
// left taken is ended by the fault handler's watchdog.
//
// Names on the stack come from the program's own exported symbols; no
// linker map is read (a "*.map" file in the working folder is a level).
#include "core/crash/CrashCatcher.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/Buffer.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "core/crash/CrashReportArguments.h"
#include "core/crash/CrashReportState.h"
#include "core/crash/CrashReportText.h"
#include "core/transfer/HTTPTransfer.h"
#include "platform/Backend.h"
#include "platform/files/FailedSave.h"
#include "platform/files/Files.h"
#include "platform/system/Process.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

namespace Zest {

crashreport::State crashreport::gState;

namespace {

const char* const kBoundary = "---------------------------7d3e1f30eec";

// The window shows this many lines of the report; the file holds it all.
constexpr size_t kWindowLines = 40;

// The same report is built twice: into the fixed buffer inside the fault,
// and into a string afterwards, when names can be demangled.
class StringText {
public:
    StringText& Add(const char* text)
    {
        mText += text != nullptr ? text : "";
        return *this;
    }
    StringText& Add(const char* text, size_t length)
    {
        mText.append(text, length);
        return *this;
    }
    StringText& AddHex(uint64_t value, int minDigits)
    {
        mText += FormatString("%0*llX", minDigits, static_cast<unsigned long long>(value));
        return *this;
    }
    StringText& AddLowerHex(uint64_t value)
    {
        mText += FormatString("%llx", static_cast<unsigned long long>(value));
        return *this;
    }
    StringText& AddDecimal(uint64_t value)
    {
        mText += FormatString("%llu", static_cast<unsigned long long>(value));
        return *this;
    }
    std::string& Text() { return mText; }

private:
    std::string mText;
};

std::string Demangle(const char* symbol)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || plain == nullptr) {
        std::free(plain);
        return symbol;
    }
    std::string result(plain);
    std::free(plain);
    return result;
}

// Found for the string by its namespace (CrashReportText.h).
void AddFrameSymbol(StringText& out, const char* symbol)
{
    out.Add(Demangle(symbol).c_str());
}

std::string WithLineFeeds(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        result += text[i];
    }
    return result;
}

// The window's text: the head of the report, and where the whole of it
// lies when the file was written (reportFile empty: it was not, and why).
std::string WindowText(const std::string& report, const std::string& reportFile, const std::string& unwritten)
{
    std::string text = std::string(crashreport::kHeaderText) + "\n\n";
    size_t lines = 0;
    size_t pos = 0;
    while (pos < report.size() && lines < kWindowLines) {
        size_t end = report.find('\n', pos);
        if (end == std::string::npos)
            end = report.size() - 1;
        text.append(report, pos, end - pos + 1);
        pos = end + 1;
        ++lines;
    }
    if (pos < report.size())
        text += "...\n";
    if (!reportFile.empty())
        text += "\nThe whole report is in " + reportFile + ".";
    else
        text += "\nThe report could not be saved to a file (" + unwritten + ").";
    return text;
}

std::string MakeFormPart(const std::string& name, const std::string& value)
{
    return std::string("--") + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"" + name + "\"\r\n" +
           "\r\n" + value + "\r\n";
}

// Sends the report and waits for the transfer, offering a retry when it
// fails; returns when it was sent, aborted or given up.
void SendCrashReport()
{
    for (;;) {
        crashreport::Submit();
        int32_t result;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            result = gHTTPTransfer.GetResultCode();
        } while (result == HTTP_RESULT_IDLE || result == HTTP_RESULT_RUNNING);
        if (result == HTTP_RESULT_DONE || result == HTTP_RESULT_ABORTED)
            return;
        gHTTPTransfer.Reset();
        if (!crashreport::AskToRetry())
            return;
    }
}

// Starts the report-only run on the report just written and waits for it;
// false (the caller shows its box) when there is no display, no program to
// start, or the run could not show its windows. A fault in that run ends it
// and nothing more: it installs no catcher.
bool StartReportOnlyRun(const std::string& title, ZestAppBase* app, const std::string& unwrittenReport,
                        const std::string& unwritten)
{
    std::string program;
    CrashReportRun run;
    {
        const crashreport::State& state = crashreport::gState;
        std::lock_guard<std::mutex> lock(crashreport::gState.mutex);
        program = state.program;
        run.attachment = state.attach ? state.attachmentPath : std::string();
    }
    // Before any back end was chosen (a fault during start-up) the run
    // finds out for itself whether it can show windows: choosing here would
    // open a display inside the fault.
    const plat::Backend* backend = plat::ChosenBackend();
    if (program.empty() || (backend != nullptr && (backend->headless || backend->runForm == nullptr)))
        return false;
    run.folder = plat::GetCurrentDirectory();
    // A report the file could not take goes along whole, on the run's
    // input, with why it was not saved: the folder may hold an older
    // crash's file.
    run.text = unwrittenReport;
    run.unsaved = unwritten;
    run.title = title;
    run.address = GetCrashReportAddress();
    if (app != nullptr) {
        run.haveApp = true;
        run.product = app->mProductName;
        run.version = app->mProductVersion;
        app->GetCrashReportFields(run.fields);
        // A replayed run leaves the player's clipboard alone.
        run.copyToClipboard = !app->mPlayingDemo;
    }
    // Its windows are taken off the screen by the run, which has a
    // connection of its own: here the fault may have come inside this
    // process's.
    run.crashedProcess = static_cast<int>(getpid());
    run.crashedWindows = plat::OwnWindowIdRange();
    run.shownDescriptor = plat::kReadyDescriptor;
    const std::vector<std::string> args = BuildCrashReportArguments(program, run);
    // The run has its own time to start and show its window (a display
    // that does not answer ends the wait); then the player reads the
    // report for as long as they like.
    plat::BeginFaultReportRun();
    int status = 0;
    const bool ran = plat::RunProgramAndWait(program, args, run.text, status, &plat::PauseFaultWatchdog);
    plat::ResumeFaultWatchdog();
    return ran && status == 0;
}

// Where no report run showed the report. Headless, the box: its text goes
// to standard error and it answers at once. With a display no window is
// made in the crashed process, whose own window system may be what
// faulted, holding its locks; nor is a back end chosen inside the fault:
// the headless box's text goes to standard error, as "crash.txt" keeps the
// report.
void ShowReportWithoutARun(const std::string& report, const std::string& title, const std::string& reportFile,
                           const std::string& unwritten)
{
    const plat::Backend* backend = plat::ChosenBackend();
    if (backend != nullptr && backend->headless) {
        ShowCrashWindow(report, title, reportFile, unwritten);
        return;
    }
    const plat::BoxButton close{kCrashButtonClose, "Close Now", true, true};
    plat::kHeadlessBackend.showButtonBox(WindowText(report, reportFile, unwritten), "Fatal Error!",
                                         plat::kMbIconError, &close, 1);
}

} // namespace

std::string GetFileNameOnly(const std::string& path)
{
    return crashreport::FileNameOnly(path.c_str());
}

std::string BuildCrashReport(const plat::FaultRecord& record, std::string* title)
{
    StringText out;
    crashreport::AddFaultReport(out, record);
    if (title != nullptr) {
        StringText heading;
        heading.Add("Exception at ");
        crashreport::AddLogicalAddress(heading, record.where);
        *title = heading.Text();
    }
    return out.Text();
}

bool WriteCrashFile(const std::string& text)
{
    const std::string whole = text + "\n";
    return plat::WriteFileAtomic(crashreport::kFileName, whole.data(), whole.size());
}

void crashreport::ReportAfterTheFault(const plat::FaultRecord& record, ZestAppBase* app, bool demoClosed)
{
    // Then everything else. Up to the report run nothing here calls into
    // the window system, SDL or the mixer (PrepareForCrash neither), whose
    // locks and X replies the interrupted code may hold. What allocates may
    // still meet a heap the fault left locked: should a step hang, the
    // fault handler's watchdog ends the process.
    std::string title;
    std::string report = BuildCrashReport(record, &title);
    if (app != nullptr) {
        app->PrepareForCrash();
        std::string info = app->GetCrashInfoText();
        if (!info.empty())
            report += "\n" + WithLineFeeds(info);
    }
    // Only a file written whole, now, is named to the player: a failed
    // write (a full disk) leaves whatever an earlier crash left there.
    std::string reportFile;
    std::string unwritten;
    if (WriteCrashFile(report)) {
        reportFile = plat::WholePath(crashreport::kFileName);
    } else {
        unwritten = plat::FailedSaveReason(errno);
        std::fprintf(stderr, "%s could not be written (%s)\n", crashreport::kFileName, unwritten.c_str());
    }

    {
        crashreport::State& state = crashreport::gState;
        std::lock_guard<std::mutex> lock(state.mutex);
        state.attach = false;
        state.attachmentPath.clear();
        if (app != nullptr) {
            if (demoClosed) {
                state.attachmentPath = app->mDemoFileName;
                state.attach = true;
            }
            std::string extra = app->GetExtraCrashInfo();
            if (!extra.empty()) {
                state.attachmentPath = extra;
                state.attach = true;
            }
        }
    }
    // The windows, in a run of their own where a display can show them.
    if (!StartReportOnlyRun(title, app, reportFile.empty() ? report : std::string(), unwritten))
        ShowReportWithoutARun(report, title, reportFile, unwritten);
}

bool crashreport::AskToRetry()
{
    return plat::ShowMessageBox("Failed to connect to server.", "Connection Failed",
                                plat::kMbRetryCancel | plat::kMbIconError) == plat::kIdRetry;
}

void crashreport::Submit()
{
    gHTTPTransfer.SendRequest(BuildCrashReportRequest(CurrentCrashUpload(), GetCrashReportAddress()));
}

void ShowCrashWindow(const std::string& report, const std::string& title, const std::string& reportFile,
                     const std::string& unwritten)
{
    {
        crashreport::State& state = crashreport::gState;
        std::lock_guard<std::mutex> lock(state.mutex);
        state.errorTitle = title;
        state.reportText = report;
    }
    ZestAppBase* app = gCrashApp;
    std::vector<plat::BoxButton> buttons;
    if (app != nullptr && !GetCrashReportAddress().empty())
        buttons.push_back({kCrashButtonSend, "Send Report", false, false});
    // The player's clipboard is only touched when asked.
    if (app != nullptr)
        buttons.push_back({kCrashButtonCopy, "Copy Report", false, false});
    buttons.push_back({kCrashButtonClose, "Close Now", true, true});

    const std::string text = WindowText(report, reportFile, unwritten);
    for (;;) {
        int answer = plat::ShowButtonBox(text, "Fatal Error!", plat::kMbIconError, buttons);
        if (answer == kCrashButtonCopy && app != nullptr) {
            app->CopyToClipboard(report);
            continue;  // the window stays, so the copy can be pasted
        }
        if (answer == kCrashButtonSend && app != nullptr && !GetCrashReportAddress().empty())
            SendCrashReport();
        return;
    }
}

void SetCrashReportAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(crashreport::gState.mutex);
    crashreport::gState.address = address;
}

std::string GetCrashReportAddress()
{
    std::lock_guard<std::mutex> lock(crashreport::gState.mutex);
    return crashreport::gState.address;
}

std::string BuildCrashReportRequest(const CrashUpload& upload, const std::string& address)
{
    std::string body;
    for (const auto& field : upload.fields)
        body += MakeFormPart(field.first, field.second);
    body += MakeFormPart("prod", upload.product);
    body += MakeFormPart("version", upload.version);
    body += MakeFormPart("usertext", upload.userText);
    body += MakeFormPart("errortitle", upload.errorTitle);
    body += MakeFormPart("errortext", upload.errorText);
    if (upload.attach) {
        body += std::string("--") + kBoundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"demofile\"; filename=\"kettlefin.dmo\"\r\n";
        body += "Content-Type: application/octet-stream\r\n";
        body += "\r\n";
        body += upload.attachment;
        body += "\r\n";
    }
    body += std::string("--") + kBoundary + "--\r\n";

    std::string request = "POST /opulent_error.php HTTP/1.1\r\n";
    request += std::string("Content-Type: multipart/form-data; boundary=") + kBoundary + "\r\n";
    request += "User-Agent: Mozilla/4.0 (compatible; kettlefin)\r\n";
    request += "Host: " + address + "\r\n";
    request += FormatString("Content-Length: %d\r\n", static_cast<int>(body.size()));
    request += "Connection: close\r\n";
    request += "\r\n";
    return request + body;
}

void SetCrashReportProgram(const std::string& path)
{
    std::lock_guard<std::mutex> lock(crashreport::gState.mutex);
    crashreport::gState.program = path;
}

CrashUpload CurrentCrashUpload()
{
    CrashUpload upload;
    {
        const crashreport::State& state = crashreport::gState;
        std::lock_guard<std::mutex> lock(crashreport::gState.mutex);
        upload.userText = state.userText;
        upload.errorTitle = state.errorTitle;
        upload.errorText = state.reportText;
        upload.attach = state.attach;
        upload.product = state.product;
        upload.version = state.version;
        upload.fields = state.fields;
        if (state.attach) {
            Buffer file;
            if (ReadFileToBuffer(state.attachmentPath, file) && file.Data() != nullptr)
                upload.attachment.assign(reinterpret_cast<const char*>(file.Data()),
                                         static_cast<size_t>(file.ByteCount()));
        }
    }
    if (ZestAppBase* app = gCrashApp) {
        upload.fields.clear();
        app->GetCrashReportFields(upload.fields);
        upload.product = app->mProductName;
        upload.version = app->mProductVersion;
    }
    return upload;
}

void StartCrashReportUpload()
{
    crashreport::Submit();
}

} // namespace Zest
