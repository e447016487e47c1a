#pragma once
// The crash catcher: when a fault ends the program, it leaves "crash.txt"
// in the working folder (the fault, the stack, the registers, the system and
// the application's own state), closes a demo being recorded so the crash
// can be replayed, and shows a window with the report whose buttons copy it
// to the clipboard or, when a report server is configured, send it there.
//
// The report is written in two steps. Inside the fault only calls that are
// safe in a signal handler run: the report without the application's part
// goes to "crash.txt", its first line to standard error, and a demo being
// recorded is closed and written. Only then does anything that
// allocates, locks or shows a window run: the application is told, its
// state is added and the file is written again, and the window is shown
// (headless, its text goes to standard error).
#include <cstdint>
#include <map>
#include <string>

#include "platform/FaultHandler.h"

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
void ShowCrashWindow(const std::string& report, const std::string& title);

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
// The whole HTTP request that posts the upload as a multipart form to
// "/opulent_error.php" on the address.
std::string BuildCrashReportRequest(const CrashUpload& upload, const std::string& address);

} // namespace Zest
