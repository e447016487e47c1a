// The crash catcher and its report. Inside the fault only the first step
// runs (signal-safe: fixed buffers, open, write, rename); everything that
// allocates, locks, or talks to the application and the desktop comes after
// the report is safely on disk.
//
// Names on the stack come from the program's own exported symbols; no
// linker map is read (a "*.map" file in the working folder is a level).
#include "core/crash/CrashCatcher.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/util/Buffer.h"
#include "core/util/Strings.h"
#include "core/transfer/HTTPTransfer.h"
#include "core/app/ZestAppBase.h"
#include "platform/Backend.h"
#include "platform/window/Clipboard.h"
#include "platform/files/CrashSafeFile.h"
#include "platform/files/FailedSave.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/system/Process.h"
#include "platform/HexDigit.h"
#include "platform/SystemFont.h"

namespace Zest {

// A crash is one of the program's fatal errors and ends the run as they do.
static_assert(plat::kFaultExitStatus == kFatalErrorExitCode);

namespace {

struct ExceptionName {
    uint32_t code;
    const char* name;
};

// Searched in order; the first row with the code names it.
const ExceptionName kExceptionNames[] = {
    {0x40000005u, "Segment Notification"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single step"},
    {0x00000000u, "Wait 0"},
    {0x00000080u, "Abandoned Wait 0"},
    {0x000000C0u, "User APC"},
    {0x00000102u, "Timeout"},
    {0x00000103u, "Pending"},
    {0x80000001u, "Guard Page Violation"},
    {0x80000002u, "Data Type Misalignment"},
    {0xC0000005u, "Access Violation"},
    {0xC0000006u, "In Page Error"},
    {0xC0000017u, "No Memory"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Noncontinuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Divide by Zero"},
    {0xC000008Fu, "Float Inexact Result"},
    {0xC0000090u, "Float Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide by Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Privileged Instruction"},
    {0xC00000FDu, "Stack Overflow"},
    {0xC000013Au, "Ctrl+C Exit"},
};

const char* const kHeaderText = "An unexpected error has occured!";
const char* const kRequestText = "Please help out by providing as much information as you can about this crash.";
const char* const kFailureText = "Failed to connect to server.";
const char* const kBoundary = "---------------------------7d3e1f30eec";
const char* const kCrashFileName = "crash.txt";
const char* const kCrashTempName = ".crash.txt.tmp";

// The window shows this many lines of the report; the file holds it all.
constexpr size_t kWindowLines = 40;

// The most of a report the report-only run reads from its input.
constexpr size_t kInputReportLimit = 16 * 1024 * 1024;

// Addresses are shown with every digit a pointer has.
constexpr int kAddressDigits = static_cast<int>(sizeof(void*) * 2);

// Written inside the fault: static, so nothing is allocated there.
char gFaultText[64 * 1024];

// State shared by the window and the upload (the design's globals).
std::mutex gStateMutex;
std::string gReportAddress;
std::string gErrorTitle;
std::string gReportText;
std::string gUserText;  // typed in the details window; empty behind a message box
std::string gAttachmentPath;
bool gAttach = false;
// What the application object gives the upload; a report-only run has none
// and takes these from the crashed run's arguments.
std::string gProduct;
std::string gVersion;
std::map<std::string, std::string> gFields;
std::string gReportProgram;

// The longest user text the details window keeps.
constexpr size_t kUserTextLimit = 8191;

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

const char* FileNameOnly(const char* path)
{
    if (path == nullptr)
        return "";
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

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

template <class Text>
void AddLogicalAddress(Text& out, const plat::FaultAddress& address)
{
    out.AddHex(address.segment, 4).Add(":").AddHex(address.segmentOffset, 8);
}

template <class Text>
void AddSymbol(Text& out, const char* symbol)
{
    if constexpr (std::is_same_v<Text, StringText>)
        out.Add(Demangle(symbol).c_str());
    else
        out.Add(symbol);
}

template <class Text>
void AddSystemInfo(Text& out, const plat::FaultRecord& record)
{
    if (record.systemName[0] == '\0')
        return;
    out.Add(record.systemName).Add(" Ver: ").Add(record.systemRelease).Add(" ").Add(record.systemVersion);
    out.Add(" ").Add(record.machine).Add("\n");
}

// The report without the application's part, in the design's order: the
// exception, its module and logical address, the stack, the registers and
// the system.
template <class Text>
void AddFaultReport(Text& out, const plat::FaultRecord& record)
{
    const char* name = GetExceptionName(record.exceptionCode);
    if (name != nullptr && name[0] != '\0')
        out.Add("Exception: ").Add(name).Add(" (code 0x");
    else
        out.Add("Unknown exception: (code 0x");
    out.AddLowerHex(record.exceptionCode).Add(") at address ");
    out.AddHex(record.where.address, kAddressDigits).Add(" in thread ").AddHex(record.threadId, 1).Add("\n");
    out.Add("Module: ").Add(FileNameOnly(record.where.modulePath)).Add("\n");
    out.Add("Logical Address: ");
    AddLogicalAddress(out, record.where);
    out.Add("\n\n");

    for (int i = 0; i < record.frameCount; ++i) {
        const plat::FaultAddress& frame = record.frames[i];
        out.AddHex(frame.address, kAddressDigits).Add(" ");
        if (frame.symbol != nullptr) {
            AddSymbol(out, frame.symbol);
            out.Add("+").AddHex(frame.symbolOffset, 1);
        } else {
            AddLogicalAddress(out, frame);
            out.Add(" ").Add(FileNameOnly(frame.modulePath));
        }
        out.Add("\n");
    }
    out.Add("\n");

    if (record.registerCount > 0) {
        for (int i = 0; i < record.registerCount; ++i) {
            const plat::FaultRegister& reg = record.registers[i];
            out.Add(reg.name).Add(":").AddHex(reg.value, reg.digits);
            out.Add(reg.lineBreakAfter || i + 1 == record.registerCount ? "\n" : " ");
        }
        out.Add("\n");
    }

    AddSystemInfo(out, record);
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
    std::string text = std::string(kHeaderText) + "\n\n";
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

// Builds the request from the report of the last crash and hands it to the
// transfer, whose worker sends it.
void SubmitCrashReport()
{
    gHTTPTransfer.SendRequest(BuildCrashReportRequest(CurrentCrashUpload(), GetCrashReportAddress()));
}

// Sends the report and waits for the transfer, offering a retry when it
// fails; returns when it was sent, aborted or given up.
void SendCrashReport()
{
    for (;;) {
        SubmitCrashReport();
        int32_t result;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            result = gHTTPTransfer.GetResultCode();
        } while (result == HTTP_RESULT_IDLE || result == HTTP_RESULT_RUNNING);
        if (result == HTTP_RESULT_DONE || result == HTTP_RESULT_ABORTED)
            return;
        gHTTPTransfer.Reset();
        if (plat::ShowMessageBox(kFailureText, "Connection Failed", plat::kMbRetryCancel | plat::kMbIconError) !=
            plat::kIdRetry)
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
        std::lock_guard<std::mutex> lock(gStateMutex);
        program = gReportProgram;
        run.attachment = gAttach ? gAttachmentPath : std::string();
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

const char* const kArgTitle = "-crashtitle=";
const char* const kArgProduct = "-crashproduct=";
const char* const kArgVersion = "-crashversion=";
const char* const kArgAddress = "-crashaddress=";
const char* const kArgAttach = "-crashattach=";
const char* const kArgField = "-crashfield=";
const char* const kArgApp = "-crashapp";
const char* const kArgCopy = "-crashcopy";
const char* const kArgTextOnInput = "-crashtextoninput";
const char* const kArgUnsaved = "-crashunsaved=";
const char* const kArgCrashed = "-crashpid=";
const char* const kArgWindows = "-crashwindows=";
const char* const kArgShown = "-crashshown=";

// The highest X resource id: the protocol keeps the top three bits clear.
constexpr uint32_t kHighestWindowId = 0x1FFFFFFF;

// "BASE/MASK", eight hexadecimal digits each.
std::string WindowRangeText(const plat::WindowIdRange& range)
{
    return FormatString("%08X/%08X", range.base, range.mask);
}

bool ParseHexNumber(const std::string& text, uint32_t& number)
{
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = plat::HexDigitValue(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    number = value;
    return true;
}

// A connection's range: a mask, and a base of no bit of it; the server's
// own range (base 0) is no program's.
bool ParseWindowRange(const std::string& text, plat::WindowIdRange& range)
{
    const size_t slash = text.find('/');
    plat::WindowIdRange parsed;
    if (slash == std::string::npos || !ParseHexNumber(text.substr(0, slash), parsed.base) ||
        !ParseHexNumber(text.substr(slash + 1), parsed.mask))
        return false;
    if (parsed.mask == 0 || parsed.base == 0 || (parsed.base & parsed.mask) != 0 ||
        (parsed.base | parsed.mask) > kHighestWindowId)
        return false;
    range = parsed;
    return true;
}

// A process number: decimal digits only, above 0, as an int holds them.
bool ParseProcessNumber(const std::string& text, int& number)
{
    if (text.empty() || text.size() > 9)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value <= 0)
        return false;
    number = value;
    return true;
}

bool TakeValue(const std::string& arg, const char* name, std::string& value)
{
    const size_t length = std::char_traits<char>::length(name);
    if (arg.compare(0, length, name) != 0)
        return false;
    value = arg.substr(length);
    return true;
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

plat::FormControl MakeButton(int id, const char* text, plat::RectI rect, plat::FormFont font)
{
    return plat::MakeFormControl(plat::FormControlKind::Button, id, rect, text, font);
}

plat::FormControl MakeTextControl(int id, std::string text, plat::RectI rect, plat::FormFont font)
{
    return plat::MakeFormControl(plat::FormControlKind::Text, id, rect, std::move(text), font);
}

} // namespace

const char* GetExceptionName(uint32_t code)
{
    for (const ExceptionName& row : kExceptionNames) {
        if (row.code == code)
            return row.name;
    }
    return nullptr;
}

std::string GetFileNameOnly(const std::string& path)
{
    return FileNameOnly(path.c_str());
}

std::string BuildCrashReport(const plat::FaultRecord& record, std::string* title)
{
    StringText out;
    AddFaultReport(out, record);
    if (title != nullptr) {
        StringText heading;
        heading.Add("Exception at ");
        AddLogicalAddress(heading, record.where);
        *title = heading.Text();
    }
    return out.Text();
}

bool WriteCrashFile(const std::string& text)
{
    const std::string whole = text + "\n";
    return plat::WriteFileAtomic(kCrashFileName, whole.data(), whole.size());
}

void CrashExceptionFilter(const plat::FaultRecord& record)
{
    // First, inside the fault: the report without the application's part
    // to the file, and the demo being recorded.
    plat::FixedText text(gFaultText, sizeof gFaultText);
    AddFaultReport(text, record);
    // Its first line to standard error, before anything that may hang (a
    // file system that does not answer): the window (or, headless, its text
    // there) may never come if the fault left the heap broken.
    size_t firstLine = 0;
    while (firstLine < text.Size() && text.Data()[firstLine] != '\n')
        ++firstLine;
    plat::WriteToStandardError(text.Data(), firstLine < text.Size() ? firstLine + 1 : firstLine);
    {
        plat::CrashSafeFile file;
        if (file.Open(kCrashTempName, kCrashFileName)) {
            file.Write(text.Data(), text.Size());
            file.Write("\n", 1);
            file.Commit();
        }
    }

    ZestAppBase* app = gCrashApp;
    bool demoClosed = app != nullptr && app->WriteDemoFileOnCrash();
    // What must outlive the process is on disk: a request to end may end
    // it from here on.
    plat::FaultReportSaved();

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
        reportFile = plat::GetCurrentDirectory() + "/" + kCrashFileName;
    } else {
        unwritten = plat::FailedSaveReason(errno);
        std::fprintf(stderr, "%s could not be written (%s)\n", kCrashFileName, unwritten.c_str());
    }

    {
        std::lock_guard<std::mutex> lock(gStateMutex);
        gAttach = false;
        gAttachmentPath.clear();
        if (app != nullptr) {
            if (demoClosed) {
                gAttachmentPath = app->mDemoFileName;
                gAttach = true;
            }
            std::string extra = app->GetExtraCrashInfo();
            if (!extra.empty()) {
                gAttachmentPath = extra;
                gAttach = true;
            }
        }
    }
    // The windows, in a run of their own where a display can show them.
    if (!StartReportOnlyRun(title, app, reportFile.empty() ? report : std::string(), unwritten))
        ShowReportWithoutARun(report, title, reportFile, unwritten);
}

bool InstallCrashCatcher()
{
    return plat::InstallFaultHandler(&CrashExceptionFilter);
}

void RestoreExceptionFilter()
{
    plat::RestoreFaultHandler();
}

void ShowCrashWindow(const std::string& report, const std::string& title, const std::string& reportFile,
                     const std::string& unwritten)
{
    {
        std::lock_guard<std::mutex> lock(gStateMutex);
        gErrorTitle = title;
        gReportText = report;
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
    std::lock_guard<std::mutex> lock(gStateMutex);
    gReportAddress = address;
}

std::string GetCrashReportAddress()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gReportAddress;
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
    std::lock_guard<std::mutex> lock(gStateMutex);
    gReportProgram = path;
}

CrashUpload CurrentCrashUpload()
{
    CrashUpload upload;
    {
        std::lock_guard<std::mutex> lock(gStateMutex);
        upload.userText = gUserText;
        upload.errorTitle = gErrorTitle;
        upload.errorText = gReportText;
        upload.attach = gAttach;
        upload.product = gProduct;
        upload.version = gVersion;
        upload.fields = gFields;
        if (gAttach) {
            Buffer file;
            if (ReadFileToBuffer(gAttachmentPath, file) && file.Data() != nullptr)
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
    SubmitCrashReport();
}

// --- the report-only run -----------------------------------------------------------------

const char* const kCrashReportSwitch = "-crashreport=";

std::vector<std::string> BuildCrashReportArguments(const std::string& program, const CrashReportRun& run)
{
    std::vector<std::string> args{program, kCrashReportSwitch + run.folder};
    args.push_back(kArgTitle + run.title);
    args.push_back(kArgProduct + run.product);
    args.push_back(kArgVersion + run.version);
    args.push_back(kArgAddress + run.address);
    if (!run.attachment.empty())
        args.push_back(kArgAttach + run.attachment);
    if (!run.text.empty())
        args.push_back(kArgTextOnInput);
    if (!run.unsaved.empty())
        args.push_back(kArgUnsaved + run.unsaved);
    for (const auto& field : run.fields)
        args.push_back(kArgField + field.first + "=" + field.second);
    if (run.crashedProcess > 0)
        args.push_back(kArgCrashed + std::to_string(run.crashedProcess));
    if (!run.crashedWindows.Empty())
        args.push_back(kArgWindows + WindowRangeText(run.crashedWindows));
    if (run.shownDescriptor >= 0)
        args.push_back(kArgShown + std::to_string(run.shownDescriptor));
    if (run.haveApp)
        args.push_back(kArgApp);
    if (run.copyToClipboard)
        args.push_back(kArgCopy);
    return args;
}

bool ParseCrashReportArguments(const std::vector<std::string>& args, CrashReportRun& run)
{
    CrashReportRun parsed;
    if (args.size() < 2 || !TakeValue(args[1], kCrashReportSwitch, parsed.folder) || parsed.folder.empty())
        return false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string field;
        if (TakeValue(arg, kArgTitle, parsed.title) || TakeValue(arg, kArgProduct, parsed.product) ||
            TakeValue(arg, kArgVersion, parsed.version) || TakeValue(arg, kArgAddress, parsed.address) ||
            TakeValue(arg, kArgAttach, parsed.attachment) || TakeValue(arg, kArgUnsaved, parsed.unsaved))
            continue;
        std::string number;
        if (TakeValue(arg, kArgCrashed, number)) {
            if (!ParseProcessNumber(number, parsed.crashedProcess))
                return false;
        } else if (TakeValue(arg, kArgWindows, number)) {
            if (!ParseWindowRange(number, parsed.crashedWindows))
                return false;
        } else if (TakeValue(arg, kArgShown, number)) {
            // Never one of the standard three.
            if (!ParseProcessNumber(number, parsed.shownDescriptor) || parsed.shownDescriptor <= STDERR_FILENO)
                return false;
        } else if (TakeValue(arg, kArgField, field)) {
            const size_t equals = field.find('=');
            if (equals == std::string::npos || equals == 0)
                return false;
            parsed.fields[field.substr(0, equals)] = field.substr(equals + 1);
        } else if (arg == kArgApp) {
            parsed.haveApp = true;
        } else if (arg == kArgCopy) {
            parsed.copyToClipboard = true;
        } else if (arg == kArgTextOnInput) {
            parsed.textOnInput = true;
        } else {
            return false;
        }
    }
    run = std::move(parsed);
    return true;
}

bool ReadCrashReportFile(const std::string& folder, std::string& report)
{
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(folder + "/" + kCrashFileName, bytes))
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
        std::lock_guard<std::mutex> lock(gStateMutex);
        gErrorTitle = run.title;
        gReportText = report;
        gUserText.clear();
        gProduct = run.product;
        gVersion = run.version;
        gFields = run.fields;
        gAttach = !run.attachment.empty();
        gAttachmentPath = run.attachment;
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
    std::string header = kHeaderText;
    if (!unsaved.empty())
        header += "\n\nThis report could not be saved to " + std::string(kCrashFileName) + " (" + unsaved +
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
            std::lock_guard<std::mutex> lock(gStateMutex);
            // Sent as the game's own text, as typed text always reached it.
            gUserText = plat::Windows1252FromText(f.Text(kDetailsUserText)).substr(0, kUserTextLimit);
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
        if (plat::ShowMessageBox(kFailureText, "Connection Failed", plat::kMbRetryCancel | plat::kMbIconError) ==
            plat::kIdRetry)
            SubmitCrashReport();
        else
            f.End(result);
    };
    return form;
}

} // namespace Zest
