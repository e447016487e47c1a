// The two rounding rules: halves to even, and halves away from zero; both
// held inside the int32 range, a NaN as 0.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "actors/Rounding.h"

namespace {

TEST(RoundingTest, HalvesGoToEvenOrAwayFromZero)
{
    struct Case {
        float value;
        int32_t halfEven;
        int32_t nearest;
    };
    const Case cases[] = {
        {0.5f, 0, 1},       {1.5f, 2, 2},       {2.5f, 2, 3},     {127.5f, 128, 128}, {76.5f, 76, 77},
        {-0.5f, 0, -1},     {-2.5f, -2, -3},    {2.4999f, 2, 2},  {-2.6f, -3, -3},    {3.0f, 3, 3},
        {1e20f, INT32_MAX, INT32_MAX},          {-1e20f, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundHalfEven(c.value), c.halfEven);
        EXPECT_EQ(RoundNearest(c.value), c.nearest);
    }
    EXPECT_EQ(RoundHalfEven(std::nanf("")), 0);
    EXPECT_EQ(RoundNearest(std::nanf("")), 0);
}

} // namespace
