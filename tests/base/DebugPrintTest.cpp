/*
 * Captures standard error around DebugPrintf to show that CATGAME_DEBUG decides its output: unset
 * it prints nothing, set to 1 it prints the formatted text, even when changed between calls.
 */
#include "base/DebugPrint.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace Zest;

TEST(DebugPrint, OutputOnlyWhenAskedFor) {
    unsetenv("CATGAME_DEBUG");
    testing::internal::CaptureStderr();
    DebugPrintf("quiet %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setenv("CATGAME_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    DebugPrintf("loud %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud 2\n");
    unsetenv("CATGAME_DEBUG");
}

} // namespace
