#pragma once
// What the crash catcher's files share: the report file's names, the texts
// more than one window shows, what the report windows and the upload share,
// and the steps one file hands on to another. For core/crash alone.
#include <map>
#include <mutex>
#include <string>

#include "platform/system/FaultHandler.h"

namespace Zest {

class ZestAppBase;

namespace crashreport {

inline constexpr const char* kFileName = "crash.txt";
inline constexpr const char* kTempName = ".crash.txt.tmp";
inline constexpr const char* kHeaderText = "An unexpected error has occured!";
// Where the game's own part of the report (product, version, its state)
// stands until it is written.
inline constexpr const char* kApplicationPartMissing =
    "(The game's own part of the report is missing: the report ended before it.)";

// The last report and where it goes, shared by the windows and the upload
// (which runs on a thread of its own) under the mutex.
struct State {
    std::mutex mutex;
    std::string address;  // the report server; empty keeps sending off
    std::string errorTitle;
    std::string reportText;
    std::string userText;  // typed in the details window; empty behind a message box
    std::string attachmentPath;
    bool attach = false;
    // What the application object gives the upload; a report-only run has
    // none and takes these from the crashed run's arguments.
    std::string product;
    std::string version;
    std::map<std::string, std::string> fields;
    // The program that shows the report in a run of its own.
    std::string program;
};
extern State gState;

// Builds the request from the last report and hands it to the transfer,
// whose worker sends it.
void Submit();
// "Connection Failed": the upload failed; true for another try.
bool AskToRetry();

// Everything after the report's first step inside the fault (which saved
// it, and the demo: demoClosed), in the faulting process: what may
// allocate or lock, the application's part and the report's windows.
void ReportAfterTheFault(const plat::FaultRecord& record, ZestAppBase* app, bool demoClosed);

} // namespace crashreport

} // namespace Zest
