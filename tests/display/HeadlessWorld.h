#pragma once
// The platform a headless display test runs on: a folder of its own for the
// runtime files, the test's clock, a headless window system, settings in
// memory, no single-instance lock and no message box shown. The surface
// library is the fixture's choice; Leave drops it with the rest.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "platform/surface/Surface.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

namespace displaytest {

class HeadlessWorld {
protected:
    // name: the runtime folder's name in the temporary folder, before its
    // random end.
    void EnterHeadlessWorld(const char* name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        mFolder = mkdtemp(pattern.data());
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            mOldRuntimeDir = old;
        setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
        plat::SetClock(&mClock);
        plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
        plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
        plat::SetSingleInstanceEnabled(false);
        plat::SetMessageBoxQuiet(true);
    }

    void LeaveHeadlessWorld()
    {
        plat::SetSurfaceLibrary(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::SetClock(nullptr);
        if (mOldRuntimeDir)
            setenv("XDG_RUNTIME_DIR", mOldRuntimeDir->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }

    plat::TestClock mClock{1000};
    std::string mFolder;
    std::optional<std::string> mOldRuntimeDir;
};

} // namespace displaytest
