#pragma once
// The crash catcher: when a fault ends the program, it leaves "crash.txt"
// in the working folder (the fault, the stack, the registers, the system and
// the application's own state), closes a demo being recorded so the crash
// can be replayed, and shows a window with the report whose buttons copy it
// to the clipboard or, when a report server is configured, send it there.
//
// The report is written in steps. Inside the fault only calls that are
// safe in a signal handler run: the first line of the report goes to
// standard error (as far as it takes it without waiting), the report
// without the stack to "crash.txt", then, once the stack is walked, the
// whole of it without the application's part, and a demo being recorded
// is closed and written. Only then
// does anything that allocates, locks or shows a window run: the
// application is told, its state is added and the file is written again,
// and the window is shown. (The program's other threads are stopped from
// the fault on: platform/system/FaultHandler.h.)
//
// No window is made inside the faulting process, and nothing there calls
// into the window system: the fault may have come inside it. With a
// display, it starts the program again in a report-only run
// (CrashReportArguments.h, CrashReportOnlyRun.h), which takes the crashed run's windows off the screen, shows the
// report windows of our own window kit and may send the report, and waits
// for it. Headless, the crashed process shows a message box with the report,
// whose text goes to standard error; where the report run could not show
// it, the same text goes there.
#include <cstdint>
#include <map>
#include <string>

#include "platform/system/FaultHandler.h"

namespace Zest {

// Installs the catcher; runs during program start, before the application
// object exists. RestoreExceptionFilter puts the previous handling back.
bool InstallCrashCatcher();
void RestoreExceptionFilter();

// The handlers the platform calls inside the fault: the report's first
// line to standard error as the fault is noticed, what the fault alone
// gives to "crash.txt" before the stack's walk, then the report.
void CrashFirstLine(const plat::FaultRecord& record);
void CrashBeforeTheWalk(const plat::FaultRecord& record);
void CrashExceptionFilter(const plat::FaultRecord& record);

// The name of a Windows exception code, or null when the table has none.
const char* GetExceptionName(uint32_t code);

// The part after the last '\\' or '/', or the whole path.
std::string GetFileNameOnly(const std::string& path);

// The report built from a fault, without the application's part; lines end
// with a line feed. title receives "Exception at SSSS:OOOOOOOO".
std::string BuildCrashReport(const plat::FaultRecord& record, std::string* title);

// Writes the text and a line feed to "crash.txt" in the working folder,
// replacing it whole.
bool WriteCrashFile(const std::string& text);

// The report window. It offers "Copy Report" (with an application object),
// "Send Report" (with an application object and a report server address)
// and "Close Now", and returns when it is closed or the report was sent.
// The answers of its buttons, for scripted boxes:
enum : int {
    kCrashButtonSend = 1,
    kCrashButtonCopy = 2,
    kCrashButtonClose = 3,
};
// reportFile is the file the whole report was written to; empty when it
// could not be (unwritten says why), and the window then names no file.
void ShowCrashWindow(const std::string& report, const std::string& title, const std::string& reportFile,
                     const std::string& unwritten = std::string());

// The program that shows the report windows when started with the
// report-only switch (the game itself); empty, the default, keeps the
// report in the crashed process's message box.
void SetCrashReportProgram(const std::string& path);

// Hands the upload of the last report to the transfer.
void StartCrashReportUpload();

// Where reports are sent: a host name with an optional ":port". It is a
// deployment setting; empty (the default, and this program's value) keeps
// sending off.
void SetCrashReportAddress(const std::string& address);
std::string GetCrashReportAddress();

// What a report upload carries besides the report.
struct CrashUpload {
    std::map<std::string, std::string> fields;  // the application's extra fields
    std::string product;
    std::string version;
    std::string userText;
    std::string errorTitle;
    std::string errorText;
    bool attach = false;
    std::string attachment;  // the bytes of the attached demo file
};
// What an upload of the last report carries now.
CrashUpload CurrentCrashUpload();
// The whole HTTP request that posts the upload as a multipart form to
// "/opulent_error.php" on the address.
std::string BuildCrashReportRequest(const CrashUpload& upload, const std::string& address);

} // namespace Zest
