#include "world/SinCos.h"

#include <gtest/gtest.h>

#include "world/WorldGlobals.h"

namespace {

TEST(SinCosTest, TablesTakePiAs3Point14159)
{
    ResetWorldGlobals();
    BuildSinCosTables();
    EXPECT_EQ(gCosTable[0], 1.0f);
    EXPECT_EQ(gSinTable[0], 0.0f);
    // A quarter turn falls short of pi / 2 by 1.2676e-6 (3.14159 as a float
    // is 3.14159012), which the cosine shows; with pi itself it would be
    // -4.4e-8, a float's rounding of pi / 2.
    EXPECT_NEAR(gCosTable[256], 1.2676e-6, 1e-10);
    EXPECT_EQ(gSinTable[256], 1.0f);
    EXPECT_NEAR(gSinTable[512], 2.5352e-6, 1e-10);
    EXPECT_EQ(gCosTable[512], -1.0f);

    ResetWorldGlobals();
    EXPECT_EQ(gCosTable[0], 0.0f);
    EXPECT_EQ(gSinTable[256], 0.0f);
}

} // namespace
