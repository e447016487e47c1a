// Standard error at a fault, written without waiting on it longer than the
// report can afford.
#include <cerrno>

#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"
#include "platform/system/FaultHandler.h"

namespace plat {

namespace {

struct PendingWrite {
    const char* data;
    size_t size;
};

void WriteWhatItTakes(void* context)
{
    auto& pending = *static_cast<PendingWrite*>(context);
    while (pending.size > 0) {
        const ssize_t n = write(STDERR_FILENO, pending.data, pending.size);
        if (n > 0) {
            pending.data += n;
            pending.size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

} // namespace

void WriteToStandardError(const char* data, size_t size)
{
    PendingWrite pending{data, size};
    fault::RunWithin(kStandardErrorWaitMilliseconds, &WriteWhatItTakes, &pending);
}

} // namespace plat
