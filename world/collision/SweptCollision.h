#pragma once
// Swept separating-axis tests on small convex point sets. Given shape A at
// an offset from shape B and A's motion relative to B over one tick, a test
// answers with the earliest time of first contact within the motion (a
// positive fraction of it) or, when the shapes already overlap, minus the
// smallest push-out, and with a unit contact normal. Points are (x, y) in
// world units, y downward; the tests allocate nothing.
#include <cstdint>

// The most points a shape may have: the object shapes below have 2 or 4.
constexpr int32_t kMaxShapePoints = 8;

// Projects both shapes on the axis (A's interval shifted by the offset's
// projection); gapA = min A - max B, gapB = min B - max A.
// - Both gaps at most 0 (overlapping now): value = the larger gap, a hit.
// - Else with v the motion's projection: |v| < 1e-7 separates. The entry
//   and exit times are -gapA / v and gapB / v, ordered; the contact time is
//   the smaller when above 0, else the larger; a hit when it lies in
//   0 .. maxTime (maxTime included), value = that time.
// False: the axis separates the shapes (value untouched).
bool SweepAxis(const float axis[2], const float (*a)[2], int32_t countA, const float (*b)[2], int32_t countB,
               const float offset[2], const float motion[2], float maxTime, float* value);

// Chooses the contact from the values SweepAxis gave each axis. When any
// value is above 0: the largest (the first of equal ones) is the time and
// its axis, scaled to length 1, the normal. Otherwise every value is divided
// by its axis's length and the largest wins (the least penetration), a tie
// going to a later axis whose components are both non-zero. Axes of length 0
// carry no direction and are passed over there. False when no axis is left.
bool PickContactAxis(const float (*axes)[2], const float* values, int32_t count, float normal[2], float* time);

// The general test; A has 1 to kMaxShapePoints points, B 2 to
// kMaxShapePoints. The axes are the perpendiculars (-dy, dx) of A's edges
// (previous point to point i, the first edge from the last point to the
// first), then of B's, then B's direction when B is a segment and A's when A
// is one; axes of length 0 (a degenerate edge) can neither separate nor give
// a normal and are left out. The normal is turned to point from B's centroid
// towards A's. *time holds the maximum time on entry and the contact's time
// after a hit; normal and time are untouched when the shapes miss.
bool SweepPolygons(const float (*a)[2], int32_t countA, const float (*b)[2], int32_t countB, const float offset[2],
                   const float motion[2], float normal[2], float* time);

// Against one segment B, on four axes: A's direction and its perpendicular
// (for the four-point shape, of its first edge P0 to P1), then B's direction
// and its perpendicular. The normal is turned to B's walkable side: with y
// downward a segment from (0, 0) to (10, 0) gives (0, -1). Time as above.
bool SweepSegments(const float a[2][2], const float b[2][2], const float offset[2], const float motion[2],
                   float normal[2], float* time);
bool SweepBoxSegment(const float a[4][2], const float b[2][2], const float offset[2], const float motion[2],
                     float normal[2], float* time);

// The change of velocity of a contact: with vn = v . n,
// -(v - n vn) f - n vn (1 + e). Added to v it keeps (1 - f) of the
// tangential velocity and turns the normal velocity into -e times itself.
void ContactImpulse(const float velocity[2], const float normal[2], float restitution, float friction,
                    float change[2]);
// v -= normal * depth (a negative depth pushes along the normal).
void PushOut(float v[2], const float normal[2], float depth);
// Each side takes half the push-out: a += n (-depth / 2), b -= n (-depth / 2).
void SplitPushOut(float a[2], float b[2], const float normal[2], float depth);

// The shapes a level object presents, from its five corner points
// (cInstance::GetCorners: top left, bottom left, bottom right, top right, and
// a fifth), relative to its position.
// Solid body: the first four points.
void GetSolidBody(const float corners[5][2], float out[4][2]);
// Top edge: P0 to P3, the surface of a one-way platform object.
void GetTopEdge(const float corners[5][2], float out[2][2]);
// Feet strip: (P1.x, P1.y - 8), P1, P2, (P2.x, P2.y - 8), the bottom 8 units,
// tested against one-way surfaces.
void GetFeetStrip(const float corners[5][2], float out[4][2]);
