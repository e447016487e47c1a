#pragma once
// Where an emitter puts new particles and how fast it sends them off: a
// small shape that hands out random points (or, for the arc, a point and a
// velocity together). The ten parameters s1 .. s10 mean, by type:
//
//   0 point          s1, s2 the point
//   1 line           s1, s2 start; s3, s4 direction (start + r * direction)
//   2 rectangle      s1, s2 minimum corner; s3, s4 maximum corner
//   3 triangle       s1, s2 corner; s5, s6 and s7, s8 the two edges
//   4 parallelogram  as the triangle, without folding the far half back
//   5 ellipse ring   s1, s2 centre; s5, s6 scale; s9 larger, s10 smaller radius
//   6 arc            s1, s2 centre; s5, s6 angles from, to (radians, counter-
//                    clockwise on screen); s7, s8 speeds; s9, s10 radii
//   7 trail          s1, s2 current position; s3, s4 back to the previous one
//
// Every random value is the framework's Mersenne Twister taken as
// (RandomInt() mod 10000) / 10000, drawn in the order the formulas name them.
#include <cstdint>

enum : int32_t {
    kShapePoint = 0,
    kShapeLine = 1,
    kShapeRect = 2,
    kShapeTriangle = 3,
    kShapeParallelogram = 4,
    kShapeRing = 5,
    kShapeArc = 6,
    kShapeTrail = 7,
};

class cEmitterShape {
public:
    // Each setter clears the other parameters and returns the shape.
    // Corners are sorted into minimum and maximum.
    cEmitterShape& SetRect(float x1, float y1, float x2, float y2);
    // The larger radius goes to s9, the smaller to s10.
    cEmitterShape& SetRing(float centreX, float centreY, float radiusA, float radiusB, float scaleX, float scaleY);
    // Radii as the ring; speeds and angles each smaller first.
    cEmitterShape& SetArc(float centreX, float centreY, float radiusA, float radiusB, float speedA, float speedB,
                          float angleA, float angleB);

    // A random point of the shape; (0, 0) for the arc and unknown types.
    void Sample(float out[2]) const;
    // The arc's random point, its outward speed added to velocity; returns
    // the angle it chose.
    float SampleArc(float position[2], float velocity[2]) const;
    // Moves the shape along with its emitter. A trail then runs from its
    // new position back to the old one.
    void Move(const float v[2]);
    // The rectangle's midpoint, else (s1, s2); out is left alone for an
    // unknown type.
    void GetCentre(float out[2]) const;

    int32_t type = kShapePoint;
    float s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0, s8 = 0, s9 = 0, s10 = 0;
};

// The particle system's uniform value in [0, 1): one draw of RandomInt.
float ParticleRand01();
