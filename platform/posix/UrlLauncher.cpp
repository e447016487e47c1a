// The desktop's opener started with posix_spawn: the program and the address
// are the child's whole argument vector, so no shell ever reads the address.
#include "platform/system/Shell.h"

#include "platform/system/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace plat {
namespace {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    explicit DesktopUrlLauncher(std::string program) : mProgram(std::move(program)) {}

    bool IsHeadless() const override { return false; }

    bool OpenUrl(std::string_view url) override
    {
        if (!IsWebAddress(url) || mProgram.empty())
            return false;
        std::string address(url);
        char* argv[] = {mProgram.data(), address.data(), nullptr};

        // The child starts with no blocked signals and SIGPIPE at its default,
        // whatever this process has set for itself, unless the game was
        // started with it ignored.
        posix_spawnattr_t attr;
        if (posix_spawnattr_init(&attr) != 0)
            return false;
        sigset_t none;
        sigemptyset(&none);
        const sigset_t defaults = SignalsAtDefaultInChildren();
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t pid = 0;
        int result = posix_spawnp(&pid, mProgram.c_str(), nullptr, &attr, argv, environ);
        posix_spawnattr_destroy(&attr);
        if (result != 0)
            return false;

        // The opener may outlive any wait we could afford; a thread of its own
        // collects it so it never lingers as a zombie.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }

private:
    std::string mProgram;
};

} // namespace

std::unique_ptr<UrlLauncher> CreateDesktopUrlLauncher(std::string program)
{
    return std::make_unique<DesktopUrlLauncher>(std::move(program));
}

} // namespace plat
