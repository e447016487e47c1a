#pragma once
// The report-only run's command line: what a crashed run hands the run it
// starts to show its report, each value one argument of its own.
#include <map>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace Zest {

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

} // namespace Zest
