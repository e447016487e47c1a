// The unwinder searches the frame tables registered with it (a JIT
// compiler's) under a lock of its own, once any table is registered. The
// thread below registers the program's own table and then looks a frame
// up, and the lock's first taking on that thread never returns: the
// program's pthread_mutex_lock, which the unwinder's library calls in
// place of the C library's, keeps that thread there once it has the lock.
#include "tests/core/UnwinderHeld.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

extern "C" {
// The unwinder's registry (libgcc's exports; a JIT compiler calls the same).
void __register_frame_info(const void* begin, void* object);
const void* _Unwind_Find_FDE(void* pc, void* bases);
}

namespace {

thread_local bool tHoldTheNextLock = false;
std::atomic<int> gHeldReport{-1};

using MutexLock = int (*)(pthread_mutex_t*);
// A constant start: no guard, which would itself lock.
std::atomic<MutexLock> gRealLock{nullptr};

// The program's own .eh_frame, from the header the loader finds: its
// pointer encoded as a 4-byte offset from where it stands (0x1B), the
// encoding every linker writes there.
const void* OwnFrameTable()
{
    struct dl_find_object found{};
    if (_dl_find_object(reinterpret_cast<void*>(&OwnFrameTable), &found) != 0 || found.dlfo_eh_frame == nullptr)
        return nullptr;
    const auto* header = static_cast<const unsigned char*>(found.dlfo_eh_frame);
    if (header[0] != 1 || header[1] != 0x1B)
        return nullptr;
    int32_t offset = 0;
    std::memcpy(&offset, header + 4, sizeof offset);
    return header + 4 + offset;
}

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    MutexLock real = gRealLock.load(std::memory_order_acquire);
    if (real == nullptr) {
        real = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        gRealLock.store(real, std::memory_order_release);
    }
    const int result = real(mutex);
    if (tHoldTheNextLock) {
        tHoldTheNextLock = false;
        const char held = 1;
        while (write(gHeldReport.load(), &held, 1) < 0) {
        }
        for (;;)
            pause();
    }
    return result;
}

namespace testsupport {

bool HoldTheUnwindersLock()
{
    const void* table = OwnFrameTable();
    int report[2];
    if (table == nullptr || pipe(report) != 0)
        return false;
    gHeldReport.store(report[1]);
    std::thread([table] {
        // The unwinder's bookkeeping of a registered table; it writes no
        // more than a few pointers.
        static void* object[32];
        __register_frame_info(table, object);
        void* bases[3] = {};
        tHoldTheNextLock = true;
        _Unwind_Find_FDE(reinterpret_cast<void*>(&OwnFrameTable), bases);
        // Back: the lookup took no lock.
        tHoldTheNextLock = false;
        const char none = 0;
        while (write(gHeldReport.load(), &none, 1) < 0) {
        }
    }).detach();
    char answer = 0;
    const bool held = read(report[0], &answer, 1) == 1 && answer == 1;
    close(report[0]);
    return held;
}

} // namespace testsupport
