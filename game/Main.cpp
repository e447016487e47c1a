// Program entry: hands the command line over, builds the application object,
// starts it and runs it until it is closed.
#include "core/ZestAppBase.h"
#include "platform/Process.h"
#include "platform/System.h"

int main(int argc, char** argv)
{
    plat::SetProcessCommandLine(plat::BuildCommandLine(argc, argv));

    auto* app = new Zest::ZestAppBase();
    app->mProductName = "catgame";
    app->mRegKey = "catgame";
    app->mTitle = std::string("catgame - ") + plat::ProductVersion();
    app->Init();
    app->Start();
    delete app;
    return 0;
}
