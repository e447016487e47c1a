/*
 * Checks that one thread can hold the lock three deep, through AutoCrit and std::lock_guard alike,
 * and that two threads adding 10000 each under it lose no increment.
 */
#include "core/threads/CriticalSection.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

using namespace Zest;

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
    CriticalSection section;
    {
        AutoCrit outer(section);
        AutoCrit inner(section);
        std::lock_guard<CriticalSection> again(section);
    }
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            AutoCrit hold(section);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

} // namespace
