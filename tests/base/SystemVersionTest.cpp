/*
 * Expects the system to be reported as Vista or later, not Win9x.
 */
#include "base/SystemVersion.h"

#include <gtest/gtest.h>

namespace {

using namespace Zest;

TEST(SystemVersion, AnswersAsTheLaterFamily) {
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsVistaOrLater());
}

} // namespace
