// What the checked build's runtime does beside the system's libraries: the
// leak check a program runs as it ends must end cleanly whatever those
// libraries left in a live thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// In a child of its own: threads are started until one's block of the
// loaded library's thread-local storage starts 16 bytes into a page (about
// one allocation in 128 of its size), which stays alive through a leak
// check. 0 when the check ended, 77 when no such block came.
int LeakCheckWithABlockSixteenBytesIntoAPage()
{
    void* library = dlopen(CATGAME_DYNAMIC_TLS_LIBRARY, RTLD_NOW);
    if (library == nullptr)
        return 2;
    auto blockOf = reinterpret_cast<void* (*)()>(dlsym(library, "DynamicTlsBlock"));
    if (blockOf == nullptr)
        return 2;
    std::mutex mutex;
    std::condition_variable changed;
    bool found = false, done = false;
    for (int attempt = 0; attempt < 20000 && !found; ++attempt) {
        bool told = false;
        std::thread thread([&] {
            const bool mine = reinterpret_cast<uintptr_t>(blockOf()) % 4096 == 16;
            std::unique_lock<std::mutex> lock(mutex);
            found = mine;
            told = true;
            changed.notify_all();
            if (mine)
                changed.wait(lock, [&] { return done; });
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return told; });
        }
        if (!found) {
            thread.join();
            continue;
        }
        __lsan_do_recoverable_leak_check();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }
    return found ? 0 : 77;
}
#endif

TEST(CheckedBuildRuntime, TheLeakCheckReadsAThreadsLoadedLibraryStorageWhereverItLies)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "built without the address sanitizer";
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(LeakCheckWithABlockSixteenBytesIntoAPage());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no thread's block came 16 bytes into a page";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the leak check died (1) or the library did not load (2)";
#endif
}

} // namespace
