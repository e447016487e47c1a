#pragma once
// The crash catcher: when a fault ends the program, it leaves "crash.txt"
// in the working folder (the fault, the stack, the registers, the system and
// the application's own state), closes a demo being recorded so the crash
// can be replayed, and shows a window with the report whose buttons copy it
// to the clipboard or, when a report server is configured, send it there.
//
// The report is written in two steps. Inside the fault only calls that are
// safe in a signal handler run: the first line of the report without the
// application's part goes to standard error, the whole of it to
// "crash.txt", and a demo being recorded is closed and written. Only then
// does anything that allocates, locks or shows a window run: the
// application is told, its state is added and the file is written again,
// and the window is shown. (The program's other threads are stopped from
// the fault on: platform/system/FaultHandler.h.)
//
// No window is made inside the faulting process, and nothing there calls
// into the window system: the fault may have come inside it. With a
// display, it starts the program again in a report-only run (the arguments
// below), which takes the crashed run's windows off the screen, shows the
// report windows of our own window kit and may send the report, and waits
// for it. Headless, the crashed process shows a message box with the report,
// whose text goes to standard error; where the report run could not show
// it, the same text goes there.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/system/FaultHandler.h"
#include "platform/window/FormWindow.h"
#include "platform/window/Window.h"

namespace Zest {

// Installs the catcher; runs during program start, before the application
// object exists. RestoreExceptionFilter puts the previous handling back.
bool InstallCrashCatcher();
void RestoreExceptionFilter();

// The handler the platform calls inside the fault.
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

// --- the report-only run ----------------------------------------------------------
// What the crashed run hands over, each as one argument of its own.
struct CrashReportRun {
    std::string folder;  // where "crash.txt" lies
    std::string title;   // "Exception at SSSS:OOOOOOOO"
    std::string product;
    std::string version;
    std::string address;     // the report server; empty keeps sending off
    std::string attachment;  // the file sent as the demo; empty for none
    std::string text;        // the report itself where its file could not be written
    std::string unsaved;     // then why it could not be
    bool textOnInput = false;  // parsed: the report comes on standard input
    int crashedProcess = 0;  // the crashed run's process, which started the run; 0 none
    // The ids of the crashed run's windows, which the run takes off the
    // screen; empty for none.
    plat::WindowIdRange crashedWindows;
    // Where the run says its window shows (a byte written, then closed);
    // -1 for nowhere.
    int shownDescriptor = -1;
    bool haveApp = false;    // the crashed run had its application object
    bool copyToClipboard = false;
    std::map<std::string, std::string> fields;  // the application's extra fields
};
// The switch that starts the report-only run; it comes first.
extern const char* const kCrashReportSwitch;  // "-crashreport="
// The program's argument vector for the run, its own name first. The
// report itself is never among them (any local user may read a process's
// arguments, and a NUL would end it there): where the run has one, the
// arguments say that it comes on the run's standard input.
std::vector<std::string> BuildCrashReportArguments(const std::string& program, const CrashReportRun& run);
// True when the arguments (the program's name first) are a report-only
// run's; run then holds what they carry. Anything else is refused.
bool ParseCrashReportArguments(const std::vector<std::string>& args, CrashReportRun& run);
// The report the crashed run left in the folder, without the line feed the
// file adds; false when there is none.
bool ReadCrashReportFile(const std::string& folder, std::string& report);
// The report-only run: shows the windows (with the report on its standard
// input where the arguments say so, else the one in the folder's file) and
// returns 0 when they were closed; 2 for arguments that are no report-only
// run, 3 when there is no report or no window to show it in, or when the
// crashed run that started it has ended already. It reads no settings,
// starts nothing of the game and installs no catcher, so a fault in it just
// ends it; and it ends with the crashed run, however that ends.
int RunCrashReportOnly(const std::vector<std::string>& args);

// --- the report windows ---------------------------------------------------------------
// The controls' ids besides the buttons above.
enum : int {
    kCrashHeaderText = 10,
    kCrashReportText = 11,
    kDetailsRequestText = 20,
    kDetailsUserText = 21,
    kDetailsContinue = 22,
    kDetailsAbort = 23,
    kProgressText = 30,
    kProgressAbort = 31,
    kProgressPollTimer = 0,
    kProgressDotsTimer = 1,
};
// "Fatal Error!": the header, the report, and "Send Report" (disabled
// without an application object) beside "Close Now" when reports can be
// sent, else "Close Now" alone. Its result is the button's id. Where the
// report could not be saved (unsaved says why), the header says so.
plat::FormModel MakeCrashForm(const std::string& report, bool haveApp, bool canSend,
                              const std::string& unsaved = std::string());
// "Error Details": the request, a field for the user's own words with the
// keyboard, "Continue" (disabled without an application object, keeps the
// words as the user text) and "Abort".
plat::FormModel MakeDetailsForm(bool haveApp);
// "Submitting Report": polls the transfer every 20 ms until it is done,
// aborted or given up (after the "Connection Failed" box), and adds a dot
// to "Please Wait" every second; "Abort" and the close box abort the
// transfer.
plat::FormModel MakeProgressForm();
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
