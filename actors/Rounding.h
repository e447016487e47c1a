#pragma once
// The two ways the hero and the props turn a float into a whole number,
// kept in one place so that each caller names the rule it follows:
// - RoundHalfEven: to the nearest integer, a value exactly half-way going
//   to the even neighbour (127.5 -> 128, 126.5 -> 126), the processor's
//   default rounding; the shadow's alphas and texture columns use it.
// - RoundNearest: to the nearest integer, a value exactly half-way going
//   away from zero (2.5 -> 3, -2.5 -> -3); screen points taken to whole
//   pixels use it.
// Both hold the result inside the int32 range and answer 0 for a NaN, so
// no caller meets an undefined conversion.
#include <cmath>
#include <cstdint>

namespace rounding_detail {

inline int32_t ClampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace rounding_detail

inline int32_t RoundHalfEven(float value)
{
    return rounding_detail::ClampToInt(std::nearbyint(static_cast<double>(value)));
}

inline int32_t RoundNearest(float value)
{
    return rounding_detail::ClampToInt(std::round(static_cast<double>(value)));
}
