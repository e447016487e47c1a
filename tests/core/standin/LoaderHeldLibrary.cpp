// A library whose start never ends while the test runs: the thread that
// opened it sits inside dlopen, holding the loader's lock, as a sound
// driver's thread opening its plug-ins does. It says that it has started
// by a byte on the descriptor CATGAME_LOADER_HELD_FD names.
#include <cstdlib>

#include <unistd.h>

namespace {

__attribute__((constructor)) void StartSlowly()
{
    if (const char* descriptor = std::getenv("CATGAME_LOADER_HELD_FD")) {
        const int fd = std::atoi(descriptor);
        while (write(fd, "!", 1) < 0) {
        }
    }
    for (;;)
        pause();
}

} // namespace
