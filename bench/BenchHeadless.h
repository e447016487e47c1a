#pragma once
// The headless platform the screen and game benchmarks run in: a private
// folder under /tmp as the working folder, headless windows, settings in
// memory, no single-instance rule and message boxes that never wait.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

namespace benchheadless {

// Makes "/tmp/catgame-bench-<name>-XXXXXX", works in it and returns it.
inline std::string StartHeadlessPlatform(const std::string& name)
{
    std::string folder = "/tmp/catgame-bench-";
    folder += name;
    folder += "-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        std::abort();
    plat::SetCurrentDirectory(folder);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
    plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
    plat::SetSingleInstanceEnabled(false);
    plat::SetUserDataFolderOverride(folder + "/userdata");
    plat::SetMessageBoxQuiet(true);
    plat::SetProcessCommandLine("catgame");
    return folder;
}

} // namespace benchheadless
