#pragma once
// Small system services: per-user folders, the single-instance lock, the
// command line as one raw string, and the product version.
#include <string>
#include <string_view>

namespace plat {

// Stands in for the common application-data folder: $XDG_DATA_HOME
// (default ~/.local/share). Tests set an override; empty clears it.
std::string GetUserDataFolder();
void SetUserDataFolderOverride(std::string_view path);

// "$XDG_CONFIG_HOME" or "~/.config".
std::string GetUserConfigFolder();

// Only one running copy per name: a flock'ed file under $XDG_RUNTIME_DIR (or
// the temporary folder). Acquire fails while another process holds the name.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool Acquire(std::string_view name);
    void Release();
    bool IsHeld() const { return mFd >= 0 || mBypassed; }
private:
    int mFd = -1;
    bool mBypassed = false;
};
// Tests switch the rule off; every Acquire then succeeds without a file.
void SetSingleInstanceEnabled(bool enabled);

// Linux hands over words; the application scans the one raw string Windows
// gives, program name first. Words holding blanks, tabs or nothing at all are
// put in double quotes.
std::string BuildCommandLine(int argc, const char* const* argv);

// Stands in for the executable's version block, e.g. "1.0.0.0".
const char* ProductVersion();

} // namespace plat
