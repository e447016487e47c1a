// The report run the crash tests start in place of the game: the game's own
// report-only run, with a window back end that draws nothing and does what
// the case asks of the report window (CATGAME_STAND_IN_MODE):
//   answer: it shows and is closed a moment later, as by Return;
//   stay:   it shows and stays until this run is ended;
//   go:     it shows and is closed once the file "go" lies in the case's
//           folder;
//   hang:   it never shows, as on a display that does not answer.
// What it does lands in the case's folder (CATGAME_STAND_IN_DIR):
// "report-run.pid" as it starts, "report-shown" once its window shows, and
// "withdrawn" with the range of window ids it took off the screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/crash/CrashCatcher.h"
#include "core/crash/CrashReportOnlyRun.h"
#include "platform/Backend.h"
#include "platform/window/FormWindow.h"

namespace {

std::string gFolder;
std::string gMode;

// Written whole under another name first: the test reads it meanwhile.
void LeaveFile(const char* name, const std::string& text)
{
    const std::string path = gFolder + "/" + name;
    {
        std::ofstream out(path + ".part", std::ios::binary);
        out << text;
    }
    std::rename((path + ".part").c_str(), path.c_str());
}

[[noreturn]] void StayUntilEnded()
{
    for (;;)
        pause();
}

bool ShowAsAsked(plat::FormModel& form)
{
    if (gMode == "hang")
        StayUntilEnded();
    if (form.onShown)
        form.onShown(form);
    LeaveFile("report-shown", "");
    if (gMode == "stay")
        StayUntilEnded();
    if (gMode == "go") {
        while (access((gFolder + "/go").c_str(), F_OK) != 0)
            usleep(10 * 1000);
    } else {
        usleep(300 * 1000);
    }
    form.End(Zest::kCrashButtonClose);
    return true;
}

bool NoteWithdrawal(uint32_t idBase, uint32_t idMask)
{
    LeaveFile("withdrawn", std::to_string(idBase) + "/" + std::to_string(idMask));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* folder = std::getenv("CATGAME_STAND_IN_DIR");
    const char* mode = std::getenv("CATGAME_STAND_IN_MODE");
    if (folder == nullptr || mode == nullptr)
        return 2;
    gFolder = folder;
    gMode = mode;
    LeaveFile("report-run.pid", std::to_string(getpid()));
    std::fprintf(stderr, "the report run ran\n");
    static plat::Backend windows = plat::kHeadlessBackend;
    windows.headless = false;
    windows.runForm = &ShowAsAsked;
    windows.withdrawConnectionWindows = &NoteWithdrawal;
    plat::SetBackend(&windows);
    const int status = Zest::RunCrashReportOnly(std::vector<std::string>(argv, argv + argc));
    std::fflush(nullptr);
    // What the program's end would check (leaks among them) is not the
    // case's business.
    _exit(status);
}
