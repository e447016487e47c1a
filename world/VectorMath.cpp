/*
 * Helpers without shared state: each works only on its arguments and hands results back by return
 * value or through the caller's arrays.
 */
#include "world/VectorMath.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kZeroDivisorScale = 0.0001f;
} // namespace

void SetVector(float out[2], float x, float y)
{
    out[0] = x;
    out[1] = y;
}

void SetMatrix3x3(float out[9], float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                  float m8)
{
    out[0] = m0;
    out[1] = m1;
    out[2] = m2;
    out[3] = m3;
    out[4] = m4;
    out[5] = m5;
    out[6] = m6;
    out[7] = m7;
    out[8] = m8;
}

void TransformPoint(const float matrix[9], float out[2], const float point[2])
{
    // Both coordinates are read first: with out and point the same array, writing out[0] would
    // spoil the x that out[1] needs.
    float x = point[0];
    float y = point[1];
    out[0] = matrix[0] * x + matrix[1] * y + matrix[2];
    out[1] = matrix[3] * x + matrix[4] * y + matrix[5];
}

float VectorLength(const float v[2])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}

void VecNormalize(float v[2])
{
    float length = VectorLength(v);
    if (length == 0.0f)
        return;
    v[0] = v[0] / length;
    v[1] = v[1] / length;
}

void ScaleByInverseLength(float v[2], float length)
{
    float factor = length == 0.0f ? kZeroDivisorScale : 1.0f / length;
    v[0] = v[0] * factor;
    v[1] = v[1] * factor;
}

void VecDivide(float out[2], const float in[2], float divisor)
{
    float factor = divisor == 0.0f ? kZeroDivisorScale : 1.0f / divisor;
    out[0] = in[0] * factor;
    out[1] = in[1] * factor;
}

float AngleDiff(float a, float b)
{
    float d = a - b;
    if (std::fabs(d) < kPi)
        return d;
    // 3 - (-3) = 6 becomes about -0.283, the short way round. Only one turn is taken off, so a
    // difference of 10 still leaves about 3.717.
    return a > b ? d - kTwoPi : d + kTwoPi;
}

void ExtendInterval(float* start, float* end, float base, float delta, float offset, float size)
{
    *start = base + offset;
    *end = *start + size;
    // Base 10, offset 2 and size 5 give 12 to 17; delta 3 makes it 12 to 20, delta -3 makes it 9
    // to 17.
    if (delta > 0.0f)
        *end += delta;
    else
        *start += delta;
}

void ApproachClamp(float* v, float add, float limit)
{
    // Written as a negated test so that a NaN also returns here unchanged.
    if (!(std::fabs(*v) < limit))
        return;
    float next = *v + add;
    if (next > limit)
        next = limit;
    else if (next < -limit)
        next = -limit;
    *v = next;
}

int8_t ProjectPointOnSegment(const float a[2], const float b[2], const float p[2], float result[2])
{
    float dx = b[0] - a[0];
    float dy = b[1] - a[1];
    float px = p[0] - a[0];
    float py = p[1] - a[1];
    float dot = dx * px + dy * py;
    float length = std::sqrt(dx * dx + dy * dy);
    float along = length <= 0.001f ? dot : dot / length;
    result[1] = along;
    // For a (0, 0), b (10, 0), p (3, 4): along is 3, across is sqrt(25 - 9) = 4. Rounding can push
    // the difference just below zero, hence fabs.
    float across = std::sqrt(std::fabs(px * px + py * py - along * along));
    float cross = dx * py - dy * px;
    result[0] = cross < 0.0f ? -across : across;
    if (along < 0.0f)
        return -1;
    if (along > length)
        return 1;
    return 0;
}
