#pragma once
// The report-only run: the program started again by a crashed run
// (CrashReportArguments.h) to show its report's windows
// (CrashReportForms.h) in a healthy process of its own.
#include <string>
#include <vector>

namespace Zest {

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

} // namespace Zest
