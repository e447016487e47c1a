#include "world/collision/SweptCollision.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/VectorMath.h"

namespace {

constexpr float kStillMotion = 1e-7f;
constexpr float kFeetHeight = 8.0f;
constexpr int32_t kMaxAxes = 2 * kMaxShapePoints + 2;

void Project(const float axis[2], const float (*points)[2], int32_t count, float shift, float* min, float* max)
{
    *min = VecDot(axis, points[0]) + shift;
    *max = *min;
    for (int32_t i = 1; i < count; ++i) {
        const float p = VecDot(axis, points[i]) + shift;
        if (p < *min)
            *min = p;
        if (p > *max)
            *max = p;
    }
}

// SweepAxis's work, inlined where the point counts are constants: every
// moving object runs a handful of these per line it meets each tick. The
// same operations in the same order give the same values.
template <class Counts>
inline bool SweepAxisOf(const float axis[2], const float (*a)[2], const float (*b)[2], const Counts& counts,
                        const float offset[2], const float motion[2], float maxTime, float* value)
{
    float minA, maxA, minB, maxB;
    Project(axis, a, counts.a(), VecDot(axis, offset), &minA, &maxA);
    Project(axis, b, counts.b(), 0.0f, &minB, &maxB);
    const float gapA = minA - maxB;
    const float gapB = minB - maxA;
    if (gapA <= 0.0f && gapB <= 0.0f) {
        *value = gapA > gapB ? gapA : gapB;
        return true;
    }
    const float v = VecDot(motion, axis);
    if (!(std::fabs(v) >= kStillMotion))
        return false;
    float first = -gapA / v;
    float second = gapB / v;
    if (second < first) {
        const float swap = first;
        first = second;
        second = swap;
    }
    const float contact = first > 0.0f ? first : second;
    // Written so that a NaN from a non-finite coordinate separates too.
    if (!(contact >= 0.0f && contact <= maxTime))
        return false;
    *value = contact;
    return true;
}

// Point counts known when the program is built, or only when it runs.
template <int32_t A, int32_t B>
struct FixedCounts {
    static constexpr int32_t a() { return A; }
    static constexpr int32_t b() { return B; }
};
struct RunCounts {
    int32_t countA;
    int32_t countB;
    int32_t a() const { return countA; }
    int32_t b() const { return countB; }
};

bool IsZero(const float v[2]) { return v[0] == 0.0f && v[1] == 0.0f; }

// The axes of one test and the values SweepAxis gave them.
template <class Counts>
struct AxisSet {
    const float (*a)[2];
    const float (*b)[2];
    Counts counts;
    const float* offset;
    const float* motion;
    float maxTime;
    float axes[kMaxAxes][2];
    float values[kMaxAxes];
    int32_t count = 0;

    AxisSet(const float (*shapeA)[2], const float (*shapeB)[2], Counts pointCounts, const float* shapeOffset,
            const float* shapeMotion, float limit)
        : a(shapeA), b(shapeB), counts(pointCounts), offset(shapeOffset), motion(shapeMotion), maxTime(limit)
    {
    }

    // Tests the axis (left out when it has length 0); false when it separates.
    bool Try(float x, float y)
    {
        float* axis = axes[count];
        axis[0] = x;
        axis[1] = y;
        if (IsZero(axis))
            return true;
        if (!SweepAxisOf(axis, a, b, counts, offset, motion, maxTime, &values[count]))
            return false;
        ++count;
        return true;
    }

    // The perpendicular (-dy, dx) of every edge, the first from the last
    // point to the first.
    bool TryEdges(const float (*points)[2], int32_t countP)
    {
        for (int32_t i = 0; i < countP; ++i) {
            const float* from = points[i == 0 ? countP - 1 : i - 1];
            const float dx = points[i][0] - from[0];
            const float dy = points[i][1] - from[1];
            if (!Try(-dy, dx))
                return false;
        }
        return true;
    }

    // The direction and its perpendicular of the segment p0 -> p1.
    bool TryDirection(const float p0[2], const float p1[2])
    {
        const float dx = p1[0] - p0[0];
        const float dy = p1[1] - p0[1];
        return Try(dx, dy) && Try(-dy, dx);
    }
};

template <class Counts>
bool SweepAgainstSegment(const float (*a)[2], Counts counts, const float b[2][2], const float offset[2],
                         const float motion[2], float normal[2], float* time)
{
    AxisSet<Counts> set(a, b, counts, offset, motion, *time);
    if (!set.TryDirection(a[0], a[1]) || !set.TryDirection(b[0], b[1]))
        return false;
    float n[2];
    float t;
    if (!PickContactAxis(set.axes, set.values, set.count, n, &t))
        return false;
    // Towards B's walkable side: (dy, -dx) of B is up for a left-to-right line.
    const float side[2] = {b[1][1] - b[0][1], -(b[1][0] - b[0][0])};
    if (VecDot(n, side) < 0.0f) {
        n[0] = -n[0];
        n[1] = -n[1];
    }
    normal[0] = n[0];
    normal[1] = n[1];
    *time = t;
    return true;
}

void Centroid(const float (*points)[2], int32_t count, float out[2])
{
    float x = 0;
    float y = 0;
    for (int32_t i = 0; i < count; ++i) {
        x += points[i][0];
        y += points[i][1];
    }
    out[0] = x / static_cast<float>(count);
    out[1] = y / static_cast<float>(count);
}

} // namespace

bool SweepAxis(const float axis[2], const float (*a)[2], int32_t countA, const float (*b)[2], int32_t countB,
               const float offset[2], const float motion[2], float maxTime, float* value)
{
    return SweepAxisOf(axis, a, b, RunCounts{countA, countB}, offset, motion, maxTime, value);
}

namespace {

// The contact axis among the tested ones: the largest positive value (the
// earliest time of a contact to come), or, when every value is an overlap,
// the least overlap per unit length, a diagonal axis winning a tie. The
// axes' lengths and values per unit length come from the caller, who may
// have them already.
template <class LengthOf, class PerLength>
bool PickAxisOf(const float (*axes)[2], const float* values, int32_t count, LengthOf lengthOf, PerLength perLength,
                float normal[2], float* time)
{
    int32_t best = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] > 0.0f && (best < 0 || values[i] > values[best]))
            best = i;
    }
    float t;
    if (best >= 0) {
        t = values[best];
    } else {
        float bestValue = 0;
        for (int32_t i = 0; i < count; ++i) {
            const float length = lengthOf(i);
            if (length == 0.0f)
                continue;
            const float value = perLength(i, length);
            const bool diagonal = axes[i][0] != 0.0f && axes[i][1] != 0.0f;
            if (best < 0 || value > bestValue || (value == bestValue && diagonal)) {
                best = i;
                bestValue = value;
            }
        }
        if (best < 0)
            return false;
        t = bestValue;
    }
    normal[0] = axes[best][0];
    normal[1] = axes[best][1];
    ScaleByInverseLength(normal, lengthOf(best));
    *time = t;
    return true;
}

} // namespace

bool PickContactAxis(const float (*axes)[2], const float* values, int32_t count, float normal[2], float* time)
{
    return PickAxisOf(
        axes, values, count, [axes](int32_t i) { return VectorLength(axes[i]); },
        [values](int32_t i, float length) { return values[i] / length; }, normal, time);
}

namespace {

// SweepPolygons's answer from the contact axis n and time t: n turned from
// B's centroid towards A's.
void OrientPolygons(const float (*a)[2], int32_t countA, const float (*b)[2], int32_t countB, const float offset[2],
                    float n[2], float t, float normal[2], float* time)
{
    float centreA[2];
    float centreB[2];
    Centroid(a, countA, centreA);
    Centroid(b, countB, centreB);
    const float apart[2] = {centreA[0] + offset[0] - centreB[0], centreA[1] + offset[1] - centreB[1]};
    if (VecDot(n, apart) < 0.0f) {
        n[0] = -n[0];
        n[1] = -n[1];
    }
    normal[0] = n[0];
    normal[1] = n[1];
    *time = t;
}

// The contact of SweepPolygons from the values of its axes.
bool FinishPolygons(const float (*a)[2], int32_t countA, const float (*b)[2], int32_t countB, const float offset[2],
                    const float (*axes)[2], const float* values, int32_t count, float normal[2], float* time)
{
    float n[2];
    float t;
    if (!PickContactAxis(axes, values, count, n, &t))
        return false;
    OrientPolygons(a, countA, b, countB, offset, n, t, normal, time);
    return true;
}

template <class Counts>
bool SweepPolygonsOf(const float (*a)[2], const float (*b)[2], Counts counts, const float offset[2],
                     const float motion[2], float normal[2], float* time)
{
    const int32_t countA = counts.a();
    const int32_t countB = counts.b();
    AxisSet<Counts> set(a, b, counts, offset, motion, *time);
    if (!set.TryEdges(a, countA) || !set.TryEdges(b, countB))
        return false;
    if (countB == 2 && !set.Try(b[1][0] - b[0][0], b[1][1] - b[0][1]))
        return false;
    if (countA == 2 && !set.Try(a[1][0] - a[0][0], a[1][1] - a[0][1]))
        return false;
    return FinishPolygons(a, countA, b, countB, offset, set.axes, set.values, set.count, normal, time);
}

#if defined(__SSE2__)
// A body against a line is the test every moving object runs on every line
// it meets each tick. Its seven axes go four at a time through the
// processor's vector unit: each lane does SweepAxisOf's operations in the
// same order (no contraction into fused operations), so every value is
// the same, bit for bit, and the axes are then taken in their order as
// AxisSet takes them.
using Lanes = float __attribute__((vector_size(16)));
using LaneMasks = int32_t __attribute__((vector_size(16)));

Lanes Splat(float v) { return Lanes{v, v, v, v}; }

// SweepAxisOf on four axes: hit lanes do not separate, value holds what
// SweepAxisOf would give them.
void SweepFourAxes(const Lanes& x, const Lanes& y, const float (*a)[2], const float (*b)[2], const float offset[2],
                   const float motion[2], float maxTime, Lanes& value, LaneMasks& hit)
{
    const Lanes shift = x * Splat(offset[0]) + y * Splat(offset[1]);
    Lanes minA = (x * Splat(a[0][0]) + y * Splat(a[0][1])) + shift;
    Lanes maxA = minA;
    for (int32_t i = 1; i < 4; ++i) {
        const Lanes p = (x * Splat(a[i][0]) + y * Splat(a[i][1])) + shift;
        minA = p < minA ? p : minA;
        maxA = p > maxA ? p : maxA;
    }
    const Lanes zero = Splat(0.0f);
    Lanes minB = (x * Splat(b[0][0]) + y * Splat(b[0][1])) + zero;
    Lanes maxB = minB;
    {
        const Lanes p = (x * Splat(b[1][0]) + y * Splat(b[1][1])) + zero;
        minB = p < minB ? p : minB;
        maxB = p > maxB ? p : maxB;
    }
    const Lanes gapA = minA - maxB;
    const Lanes gapB = minB - maxA;
    const LaneMasks overlap = (gapA <= zero) & (gapB <= zero);
    const Lanes overlapValue = gapA > gapB ? gapA : gapB;
    const Lanes v = Splat(motion[0]) * x + Splat(motion[1]) * y;
    const LaneMasks moving = (v >= Splat(kStillMotion)) | (v <= Splat(-kStillMotion));
    const Lanes first = -gapA / v;
    const Lanes second = gapB / v;
    const LaneMasks swap = second < first;
    const Lanes earlier = swap ? second : first;
    const Lanes later = swap ? first : second;
    const Lanes contact = earlier > zero ? earlier : later;
    const LaneMasks inTime = (contact >= zero) & (contact <= Splat(maxTime));
    hit = overlap | (moving & inTime);
    value = overlap ? overlapValue : contact;
}

bool SweepBodyAgainstLine(const float (*a)[2], const float (*b)[2], const float offset[2], const float motion[2],
                          float normal[2], float* time)
{
    float edgeX[8];
    float edgeY[8];
    // The perpendiculars (-dy, dx) of A's edges, the first from the last
    // point; then of B's two edges, B's direction, and an empty lane.
    for (int32_t i = 0; i < 4; ++i) {
        const float* from = a[i == 0 ? 3 : i - 1];
        edgeX[i] = -(a[i][1] - from[1]);
        edgeY[i] = a[i][0] - from[0];
    }
    for (int32_t i = 0; i < 2; ++i) {
        const float* from = b[i == 0 ? 1 : 0];
        edgeX[4 + i] = -(b[i][1] - from[1]);
        edgeY[4 + i] = b[i][0] - from[0];
    }
    edgeX[6] = b[1][0] - b[0][0];
    edgeY[6] = b[1][1] - b[0][1];
    edgeX[7] = 0.0f;
    edgeY[7] = 0.0f;
    Lanes values[2];
    LaneMasks hits[2];
    for (int32_t half = 0; half < 2; ++half) {
        const float* x = edgeX + 4 * half;
        const float* y = edgeY + 4 * half;
        SweepFourAxes(Lanes{x[0], x[1], x[2], x[3]}, Lanes{y[0], y[1], y[2], y[3]}, a, b, offset, motion, *time,
                      values[half], hits[half]);
    }
    // What PickContactAxis works out axis by axis, for all at once: the
    // lengths (VectorLength's sum and root) and the values per unit length.
    Lanes lengths[2];
    Lanes perLength[2];
    for (int32_t half = 0; half < 2; ++half) {
        const float* x = edgeX + 4 * half;
        const float* y = edgeY + 4 * half;
        const Lanes lx = Lanes{x[0], x[1], x[2], x[3]};
        const Lanes ly = Lanes{y[0], y[1], y[2], y[3]};
        lengths[half] = reinterpret_cast<Lanes>(_mm_sqrt_ps(reinterpret_cast<__m128>(lx * lx + ly * ly)));
        perLength[half] = values[half] / lengths[half];
    }
    float axes[7][2];
    float axisValues[7];
    float axisLengths[7];
    float axisPerLength[7];
    int32_t count = 0;
    for (int32_t i = 0; i < 7; ++i) {
        // An axis of length 0 is left out before it is tested.
        if (edgeX[i] == 0.0f && edgeY[i] == 0.0f)
            continue;
        if (hits[i / 4][i % 4] == 0)
            return false;
        axes[count][0] = edgeX[i];
        axes[count][1] = edgeY[i];
        axisValues[count] = values[i / 4][i % 4];
        axisLengths[count] = lengths[i / 4][i % 4];
        axisPerLength[count] = perLength[i / 4][i % 4];
        ++count;
    }
    // PickContactAxis's choice, with the lengths and values per unit length
    // worked out above.
    float n[2];
    float t;
    if (!PickAxisOf(
            axes, axisValues, count, [&axisLengths](int32_t i) { return axisLengths[i]; },
            [&axisPerLength](int32_t i, float) { return axisPerLength[i]; }, n, &t))
        return false;
    OrientPolygons(a, 4, b, 2, offset, n, t, normal, time);
    return true;
}
#endif

} // namespace

bool SweepPolygons(const float (*a)[2], int32_t countA, const float (*b)[2], int32_t countB, const float offset[2],
                   const float motion[2], float normal[2], float* time)
{
    if (countA < 1 || countA > kMaxShapePoints || countB < 2 || countB > kMaxShapePoints)
        return false;
    // The shapes of the game: a body against a line or a body, a segment
    // against a body.
    if (countA == 4 && countB == 2) {
#if defined(__SSE2__)
        return SweepBodyAgainstLine(a, b, offset, motion, normal, time);
#else
        return SweepPolygonsOf(a, b, FixedCounts<4, 2>{}, offset, motion, normal, time);
#endif
    }
    if (countA == 4 && countB == 4)
        return SweepPolygonsOf(a, b, FixedCounts<4, 4>{}, offset, motion, normal, time);
    if (countA == 2 && countB == 4)
        return SweepPolygonsOf(a, b, FixedCounts<2, 4>{}, offset, motion, normal, time);
    return SweepPolygonsOf(a, b, RunCounts{countA, countB}, offset, motion, normal, time);
}

bool SweepSegments(const float a[2][2], const float b[2][2], const float offset[2], const float motion[2],
                   float normal[2], float* time)
{
    return SweepAgainstSegment(a, FixedCounts<2, 2>{}, b, offset, motion, normal, time);
}

bool SweepBoxSegment(const float a[4][2], const float b[2][2], const float offset[2], const float motion[2],
                     float normal[2], float* time)
{
    return SweepAgainstSegment(a, FixedCounts<4, 2>{}, b, offset, motion, normal, time);
}

void ContactImpulse(const float velocity[2], const float normal[2], float restitution, float friction,
                    float change[2])
{
    const float vn = VecDot(velocity, normal);
    for (int k = 0; k < 2; ++k)
        change[k] = -(velocity[k] - normal[k] * vn) * friction - normal[k] * vn * (1.0f + restitution);
}

void PushOut(float v[2], const float normal[2], float depth)
{
    v[0] -= normal[0] * depth;
    v[1] -= normal[1] * depth;
}

void SplitPushOut(float a[2], float b[2], const float normal[2], float depth)
{
    const float half = -depth / 2.0f;
    a[0] += normal[0] * half;
    a[1] += normal[1] * half;
    b[0] -= normal[0] * half;
    b[1] -= normal[1] * half;
}

void GetSolidBody(const float corners[5][2], float out[4][2])
{
    for (int k = 0; k < 4; ++k) {
        out[k][0] = corners[k][0];
        out[k][1] = corners[k][1];
    }
}

void GetTopEdge(const float corners[5][2], float out[2][2])
{
    out[0][0] = corners[0][0];
    out[0][1] = corners[0][1];
    out[1][0] = corners[3][0];
    out[1][1] = corners[3][1];
}

void GetFeetStrip(const float corners[5][2], float out[4][2])
{
    out[0][0] = corners[1][0];
    out[0][1] = corners[1][1] - kFeetHeight;
    out[1][0] = corners[1][0];
    out[1][1] = corners[1][1];
    out[2][0] = corners[2][0];
    out[2][1] = corners[2][1];
    out[3][0] = corners[2][0];
    out[3][1] = corners[2][1] - kFeetHeight;
}
