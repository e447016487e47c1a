#pragma once
#include <cstdint>

namespace Zest {

// A reduced fraction; the display reads it as the aspect ratio to keep.
struct Ratio {
    int32_t mNumerator = 1;
    int32_t mDenominator = 1;

    Ratio() = default;
    Ratio(int32_t numerator, int32_t denominator) { Set(numerator, denominator); }

    void Set(int32_t numerator, int32_t denominator)
    {
        int32_t a = numerator < 0 ? -numerator : numerator;
        int32_t b = denominator < 0 ? -denominator : denominator;
        while (b != 0) {
            int32_t t = a % b;
            a = b;
            b = t;
        }
        // A zero pair has no divisor; keep it as given rather than divide by 0.
        if (a == 0)
            a = 1;
        mNumerator = numerator / a;
        mDenominator = denominator / a;
    }

    // This ratio is wider than the other one, in 32-bit integer arithmetic
    // with truncating division. A ratio over 0 is never the narrower one.
    bool IsWider(const Ratio& other) const
    {
        if (other.mDenominator == 0)
            return false;
        return other.mNumerator * mDenominator / other.mDenominator < mNumerator;
    }

    bool operator==(const Ratio&) const = default;
};

} // namespace Zest
