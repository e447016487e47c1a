#pragma once
// A library that starts a thread of its own and waits for it, as a GL
// driver or a sound library does: through pthread_create, which it reaches
// through its own table of imports like any library the program loads.

#if defined(CATGAME_FOREIGN_THREAD_LIBRARY)
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace testsupport {

// Which signals the library's thread blocks.
enum class ForeignBlocking {
    Nothing,
    // As Mesa starts its threads: every signal but SIGSEGV and SIGSYS
    // blocked around pthread_create with pthread_sigmask, and with the
    // system call as well, as a mask is where no stand-in for
    // pthread_sigmask sees it (inherited across exec, set by the raw call):
    // the thread begins with the fault signals blocked.
    AsMesaStartsThem,
    // The thread blocks every signal itself, with pthread_sigmask's
    // SIG_SETMASK.
    ItselfWithSetMask,
    // The thread blocks every signal itself, with sigprocmask's SIG_BLOCK.
    ItselfWithSigprocmask,
};

// The library's one function: runs body on a thread it starts, blocking
// as asked, and returns when the thread ends.
using ForeignThreadRunFunction = void (*)(void (*body)(), ForeignBlocking blocking);
constexpr const char* kForeignThreadRunName = "ForeignThreadRun";

#if defined(CATGAME_FOREIGN_THREAD_LIBRARY)
// For a child run: body on the library's thread, the child ending with 97
// where the library cannot be opened.
inline void RunOnTheLibrarysThread(void (*body)(), ForeignBlocking blocking)
{
    void* library = dlopen(CATGAME_FOREIGN_THREAD_LIBRARY, RTLD_NOW);
    auto run = library != nullptr
                   ? reinterpret_cast<ForeignThreadRunFunction>(dlsym(library, kForeignThreadRunName))
                   : nullptr;
    if (run == nullptr)
        _exit(97);
    run(body, blocking);
}
#endif

} // namespace testsupport
