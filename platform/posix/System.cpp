// Per-user folders and the single-instance lock on a POSIX system.
#include "platform/system/System.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

namespace {

std::mutex gFolderMutex;
std::string gDataOverride;
std::atomic<bool> gSingleInstance{true};

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // No HOME (a service account, a bare environment): ask the user database.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path, as the base
// directory rules say; otherwise the fallback under the home folder is used.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return WithoutTrailingSlash(value);
    return WithoutTrailingSlash(HomeFolder() + fallback);
}

std::string LockFolder()
{
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value && value[0] == '/')
            return WithoutTrailingSlash(value);
    }
    return "/tmp";
}

} // namespace

std::string GetUserDataFolder()
{
    {
        std::lock_guard<std::mutex> lock(gFolderMutex);
        if (!gDataOverride.empty())
            return gDataOverride;
    }
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

void SetUserDataFolderOverride(std::string_view path)
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    gDataOverride = WithoutTrailingSlash(std::string(path));
}

std::string GetUserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

void SetSingleInstanceEnabled(bool enabled) { gSingleInstance.store(enabled); }

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire(std::string_view name)
{
    Release();
    if (!gSingleInstance.load()) {
        mBypassed = true;
        return true;
    }
    // The name becomes a file name: nothing in it may reach another folder.
    std::string file;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        file += plain ? c : '_';
    }
    std::string path = LockFolder() + "/" + file + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The lock belongs to this open file description: it goes away with the
    // process however that ends, so a crash never leaves the name taken.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

void InstanceLock::Release()
{
    // The file itself stays: removing it would let a second process lock a
    // new file of the same name while a third still holds the old one.
    if (mFd >= 0) {
        close(mFd);
        mFd = -1;
    }
    mBypassed = false;
}

} // namespace plat
