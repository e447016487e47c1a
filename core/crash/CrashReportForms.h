#pragma once
// The report's windows, drawn by the program's own window kit: "Fatal
// Error!", "Error Details" and "Submitting Report". The report-only run
// shows them; their button answers are CrashCatcher.h's.
#include <string>

#include "core/crash/CrashCatcher.h"
#include "platform/window/FormWindow.h"

namespace Zest {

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

} // namespace Zest
