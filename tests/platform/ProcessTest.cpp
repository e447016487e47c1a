#include <gtest/gtest.h>

#include "platform/Process.h"

#include <string>
#include <vector>

namespace {

TEST(RunProgram, ArgumentsArriveAsGivenAndTheExitCodeComesBack)
{
    // The shell here is the program under test's stand-in, handed the
    // argument as $1: it must arrive whole, never read by a shell.
    const std::string tricky = "a b; \"c\" $(exit 9) 'd'";
    int status = -1;
    ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "[ \"$1\" = \"$2\" ] && exit 7; exit 1", "sh", tricky,
                                                    tricky},
                                        status));
    EXPECT_EQ(status, 7);
    ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "kill -TERM $$"}, status));
    EXPECT_EQ(status, 128 + 15);
    EXPECT_FALSE(plat::RunProgramAndWait("/nonexistent/program", {"program"}, status));
}

} // namespace
