#pragma once
// A headless world for the application object: test clock, headless windows,
// settings in memory, a private data folder, no single-instance rule, and an
// exit that throws back into the test instead of ending the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/window/QuitRequest.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

namespace testsupport {

struct ExitCalled {
    int code;
};

// Remembers every settings operation in order, over a memory store.
class RecordingSettingsStore : public plat::MemorySettingsStore {
public:
    std::vector<std::string> mLog;
    bool mFailWrites = false;

    bool ReadValue(std::string_view key, std::string_view name, plat::RegValue& out) override
    {
        mLog.push_back("read " + std::string(name));
        return MemorySettingsStore::ReadValue(key, name, out);
    }
    bool WriteValue(std::string_view key, std::string_view name, const plat::RegValue& value) override
    {
        mLog.push_back("write " + std::string(name));
        if (mFailWrites)
            return false;
        return MemorySettingsStore::WriteValue(key, name, value);
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/catgame-app-XXXXXX";
        char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        mTempDir = dir;
        mOldCwd = plat::GetCurrentDirectory();
        plat::SetCurrentDirectory(mTempDir);

        // Registered-message sockets stay inside this test's folder.
        mOldRuntimeDir = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        setenv("XDG_RUNTIME_DIR", mTempDir.c_str(), 1);
        plat::SetClock(&mClock);
        plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
        auto store = std::make_unique<RecordingSettingsStore>();
        mStore = store.get();
        plat::SetSettingsStore(std::move(store));
        plat::SetSingleInstanceEnabled(false);
        plat::SetUserDataFolderOverride(mTempDir + "/userdata");
        plat::SetMessageBoxQuiet(true);
        plat::ClearScriptedAnswers();
        // A request to end an earlier test made is no request of this one.
        plat::ForgetQuitRequests();
        plat::SetProcessCommandLine("catgame");
        Zest::SetExitHandler([](int code) { throw ExitCalled{code}; });
    }

    void TearDown() override
    {
        plat::ForgetQuitRequests();
        Zest::SetExitHandler(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::SetClock(nullptr);
        plat::SetUserDataFolderOverride("");
        plat::SetCurrentDirectory(mOldCwd);
        if (mOldRuntimeDir.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", mOldRuntimeDir.c_str(), 1);
        plat::RemoveTree(mTempDir);
        plat::ClearResolverCache();
    }

    plat::TestClock mClock{1000};
    RecordingSettingsStore* mStore = nullptr;
    std::string mTempDir;
    std::string mOldCwd;
    std::string mOldRuntimeDir;
};

// Starts a child run of the application as the program runs it: its
// standard error into errPath, and no exit handler of the test's, so every
// end goes through the process's own (the fatal end and its saver). The
// child runs body, and ends with 91 should body return.
inline pid_t StartAppChild(const std::string& errPath, const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(fd, STDERR_FILENO);
        Zest::SetExitHandler(nullptr);
        body();
        _exit(91);
    }
    return child;
}

} // namespace testsupport
