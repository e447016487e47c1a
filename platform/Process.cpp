#include "platform/Process.h"

#include <climits>
#include <mutex>
#include <unistd.h>

namespace plat {

namespace {
std::mutex gCommandLineLock;
std::string gCommandLine;
}

void SetProcessCommandLine(std::string_view commandLine)
{
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    gCommandLine.assign(commandLine);
}

std::string GetProcessCommandLine()
{
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    return gCommandLine;
}

std::string GetExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace plat
