// Program entry: hands the command line over, builds the application object,
// starts it and runs it until it is closed.
#include "actors/ActorTypes.h"
#include "core/CrashCatcher.h"
#include "core/ZestAppBase.h"
#include "enemies/EnemyTypes.h"
#include "platform/Process.h"
#include "platform/System.h"

int main(int argc, char** argv)
{
    // Before the application object exists, so a fault during start-up is
    // reported too.
    Zest::InstallCrashCatcher();
    plat::SetProcessCommandLine(plat::BuildCommandLine(argc, argv));

    // The world's factory learns the classes above it before any level loads.
    RegisterActorTypes();
    RegisterEnemyTypes();

    auto* app = new Zest::ZestAppBase();
    app->mProductName = "catgame";
    app->mRegKey = "catgame";
    app->mTitle = std::string("catgame - ") + plat::ProductVersion();
    // Level objects draw only through the 3-D renderer: the start-up test
    // switches it on wherever it passes.
    app->mAutoEnable3D = true;
    app->Init();
    app->Start();
    delete app;
    Zest::RestoreExceptionFilter();
    return 0;
}
