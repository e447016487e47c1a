// Program entry: hands the command line over, builds the game's application
// object, starts it and runs it until it is closed.
#include "actors/ActorTypes.h"
#include "core/crash/CrashCatcher.h"
#include "core/crash/CrashReportArguments.h"
#include "core/crash/CrashReportOnlyRun.h"
#include "enemies/EnemyTypes.h"
#include "game/map/MapTypes.h"
#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"
#include "platform/system/Process.h"
#include "platform/system/System.h"

#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    // Before anything can start a child: the crash report run is waited
    // for, and its exit code says whether the player saw the report.
    plat::KeepChildExitCodes();

    // The run a crashed game starts to show its report: nothing of the game
    // starts, and no catcher is installed, so a fault there just ends it.
    if (argc > 1 && std::string_view(argv[1]).starts_with(Zest::kCrashReportSwitch))
        return Zest::RunCrashReportOnly(std::vector<std::string>(argv, argv + argc));

    // Before the application object exists, so a fault during start-up is
    // reported too. The report's windows come from this program, started
    // again after the fault.
    Zest::InstallCrashCatcher();
    Zest::SetCrashReportProgram(plat::RunningProgramPath());
    plat::SetProcessCommandLine(plat::BuildCommandLine(argc, argv));

    // The world's factory learns the classes above it before any level loads,
    // and the screen switch the screens it can make.
    RegisterActorTypes();
    RegisterEnemyTypes();
    RegisterMapTypes();
    Zest::RegisterGameScreens();

    // Name, version, window size and settings key come from the layout
    // file's settings item; without it the constructor ends the run.
    auto* app = new Zest::GameApp();
    Zest::gWinMainApp = app;
    app->Init();
    app->Start();
    // A run that a fatal error ended on a later frame fails as one that
    // ended at once.
    const int status = app->ExitStatus();
    delete app;
    Zest::RestoreExceptionFilter();
    return status;
}
