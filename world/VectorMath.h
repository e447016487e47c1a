#pragma once
// The small vector, angle and interval helpers of the game world. Vectors
// are two floats (x, y); matrices are nine floats in row order. Every result
// is computed in single precision in the order written here, so two runs of
// a level move their objects identically.
#include <cstdint>

void SetVector(float out[2], float x, float y);
void SetMatrix3x3(float out[9], float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                  float m8);
// The top two rows of the matrix applied to the point; in and out may be one array.
void TransformPoint(const float matrix[9], float out[2], const float point[2]);

// a . b, the x products first.
inline float VecDot(const float a[2], const float b[2]) { return a[0] * b[0] + a[1] * b[1]; }

float VectorLength(const float v[2]);
// A vector of length 0 stays as it is.
void VecNormalize(float v[2]);
// v * (1 / length); a length of exactly 0 scales by 0.0001 instead of failing.
void ScaleByInverseLength(float v[2], float length);
// out = in * (1 / divisor); a divisor of exactly 0 scales by 0.0001.
void VecDivide(float out[2], const float in[2], float divisor);

// a - b wrapped once: a difference of pi or more in size moves by one turn.
float AngleDiff(float a, float b);
// The range base + offset .. + size, widened on the side the movement goes.
void ExtendInterval(float* start, float* end, float base, float delta, float offset, float size);
// Adds and clamps to +-limit, but only while |v| is below the limit: a speed
// already at or past it is neither raised nor cut.
void ApproachClamp(float* v, float add, float limit);

// result[1]: the distance of p along a->b from a; result[0]: its distance
// from the line, negative on the side where (b - a) x (p - a) is negative.
// Returns -1 before a, 1 beyond b, else 0.
int8_t ProjectPointOnSegment(const float a[2], const float b[2], const float p[2], float result[2]);
