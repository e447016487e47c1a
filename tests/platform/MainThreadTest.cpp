// The main thread is one thread for the whole program: the one that started
// it, whoever asks and wherever. A forked child goes on with the thread that
// forked it, which is its main thread only when it was the parent's.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "platform/system/Thread.h"

namespace {

// What a thread learns when it asks: whether it is the main thread, and
// whether the main thread's number is that of the process it runs in (the
// kernel numbers a process's first thread with the process's id).
struct MainThreadAnswer {
    bool isMain = false;
    bool numberIsProcess = false;
};

MainThreadAnswer AskHere()
{
    return {plat::IsMainThread(), plat::MainThreadNumber() == static_cast<uint32_t>(getpid())};
}

// The answer a child forked here gets, through its exit status.
MainThreadAnswer AskInForkedChild()
{
    const pid_t child = fork();
    if (child == 0) {
        const MainThreadAnswer answer = AskHere();
        _exit((answer.isMain ? 1 : 0) | (answer.numberIsProcess ? 2 : 0));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return {true, false};  // an answer no case expects
    return {(WEXITSTATUS(status) & 1) != 0, (WEXITSTATUS(status) & 2) != 0};
}

MainThreadAnswer OnPlatformThread(const std::function<MainThreadAnswer()>& ask)
{
    MainThreadAnswer answer{true, false};
    plat::Thread thread;
    EXPECT_TRUE(thread.Start([&] { answer = ask(); }));
    thread.Join();
    return answer;
}

MainThreadAnswer OnStdThread(const std::function<MainThreadAnswer()>& ask)
{
    MainThreadAnswer answer{true, false};
    std::thread thread([&] { answer = ask(); });
    thread.join();
    return answer;
}

TEST(MainThread, IsTheThreadThatStartedTheProgramWhoeverAsks)
{
    struct Case {
        const char* where;
        std::function<MainThreadAnswer()> ask;
        MainThreadAnswer expected;
    };
    const Case cases[] = {
        {"the test's own thread (the program's first)", AskHere, {true, true}},
        {"a thread of the platform's", [] { return OnPlatformThread(AskHere); }, {false, true}},
        {"a thread made without the platform", [] { return OnStdThread(AskHere); }, {false, true}},
        {"a child the main thread forked", AskInForkedChild, {true, true}},
        // The kernel numbers the one thread of such a child with the child's
        // id as well, but it is not the thread that started the program.
        {"a child another thread forked", [] { return OnPlatformThread(AskInForkedChild); }, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const MainThreadAnswer answer = c.ask();
        EXPECT_EQ(answer.isMain, c.expected.isMain);
        EXPECT_EQ(answer.numberIsProcess, c.expected.numberIsProcess);
    }
}

} // namespace
