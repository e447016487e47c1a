/*
 * Describes a shape by a type and ten shared numbers, and turns random draws into points of it.
 * The setters clear the shape before filling in the numbers of their type, and Sample, Move and
 * GetCentre read them back by type. An arc goes through SampleArc, which derives position and
 * velocity from one angle. Draws come from a shared generator, so changing their number or order
 * changes later results.
 */
#include "world/particles/ParticleShape.h"

#include <cmath>

#include "base/Random.h"

float ParticleRand01()
{
    return static_cast<float>(Zest::RandomInt() % 10000) / 10000.0f;
}

cEmitterShape& cEmitterShape::SetRect(float x1, float y1, float x2, float y2)
{
    *this = cEmitterShape();
    type = kShapeRect;
    s1 = x1 < x2 ? x1 : x2;
    s2 = y1 < y2 ? y1 : y2;
    s3 = x1 < x2 ? x2 : x1;
    s4 = y1 < y2 ? y2 : y1;
    return *this;
}

cEmitterShape& cEmitterShape::SetRing(float centreX, float centreY, float radiusA, float radiusB, float scaleX,
                                      float scaleY)
{
    *this = cEmitterShape();
    type = kShapeRing;
    s1 = centreX;
    s2 = centreY;
    s5 = scaleX;
    s6 = scaleY;
    s9 = radiusA > radiusB ? radiusA : radiusB;
    s10 = radiusA > radiusB ? radiusB : radiusA;
    return *this;
}

cEmitterShape& cEmitterShape::SetArc(float centreX, float centreY, float radiusA, float radiusB, float speedA,
                                     float speedB, float angleA, float angleB)
{
    *this = cEmitterShape();
    type = kShapeArc;
    s1 = centreX;
    s2 = centreY;
    // Sorting makes the sweep run upward from s5 to s6. Angles 5.5 and 0.5 become 0.5 to 5.5, the
    // long way round; an arc across zero needs a negative start.
    s5 = angleA < angleB ? angleA : angleB;
    s6 = angleA < angleB ? angleB : angleA;
    s7 = speedA < speedB ? speedA : speedB;
    s8 = speedA < speedB ? speedB : speedA;
    s9 = radiusA > radiusB ? radiusA : radiusB;
    s10 = radiusA > radiusB ? radiusB : radiusA;
    return *this;
}

void cEmitterShape::Sample(float out[2]) const
{
    switch (type) {
    case kShapePoint:
        out[0] = s1;
        out[1] = s2;
        return;
    case kShapeLine:
    case kShapeTrail: {
        // One draw serves both coordinates, which keeps the point on the line; two would scatter
        // it over a rectangle.
        float r = ParticleRand01();
        out[0] = s1 + s3 * r;
        out[1] = s2 + s4 * r;
        return;
    }
    case kShapeRect: {
        float r1 = ParticleRand01();
        float r2 = ParticleRand01();
        out[0] = s1 + (s3 - s1) * r1;
        out[1] = s2 + (s4 - s2) * r2;
        return;
    }
    case kShapeTriangle:
    case kShapeParallelogram: {
        float u = ParticleRand01();
        float v = ParticleRand01();
        // The far half of the parallelogram folds back onto the triangle.
        if (type == kShapeTriangle && u + v >= 1.0f) {
            // Draws of 0.8 and 0.6 add up to 1.4 and become 0.2 and 0.4.
            u = 1.0f - u;
            v = 1.0f - v;
        }
        out[0] = s1 + u * s5 + v * s7;
        out[1] = s2 + u * s6 + v * s8;
        return;
    }
    case kShapeRing: {
        float dx = ParticleRand01() - 0.5f;
        float dy = ParticleRand01() - 0.5f;
        float length = std::sqrt(dx * dx + dy * dy);
        // Draws of 0.5 and 0.5 give a length of zero, and dividing by it would give NaN. So short
        // an offset stays as it is, and the point lands close to the centre.
        if (length > 0.001f) {
            dx /= length;
            dy /= length;
        }
        float radius = s9 == s10 ? s9 : s10 + (s9 - s10) * ParticleRand01();
        out[0] = s1 + dx * radius * s5;
        out[1] = s2 + dy * radius * s6;
        return;
    }
    default:
        out[0] = 0;
        out[1] = 0;
        return;
    }
}

float cEmitterShape::SampleArc(float position[2], float velocity[2]) const
{
    float angle = s5 + (s6 - s5) * ParticleRand01();
    float speed = s7 + (s8 - s7) * ParticleRand01();
    float radius = s9 + (s10 - s9) * ParticleRand01();
    float c = std::cos(angle);
    float s = std::sin(angle);
    position[0] = s1 + c * radius;
    // Screen y grows downwards, so the sine is subtracted: a quarter turn puts the point above the
    // centre.
    position[1] = s2 - s * radius;
    velocity[0] += c * speed;
    velocity[1] += -s * speed;
    return angle;
}

void cEmitterShape::Move(const float v[2])
{
    switch (type) {
    case kShapeRect:
        s1 += v[0];
        s2 += v[1];
        s3 += v[0];
        s4 += v[1];
        return;
    case kShapeTrail:
        s1 += v[0];
        s2 += v[1];
        // With v = (3, 0) the trail reaches 3 back from the new position, so sampling after each
        // move covers the path between steps.
        s3 = -v[0];
        s4 = -v[1];
        return;
    case kShapePoint:
    case kShapeLine:
    case kShapeTriangle:
    case kShapeParallelogram:
    case kShapeRing:
    case kShapeArc:
        s1 += v[0];
        s2 += v[1];
        return;
    default:
        return;
    }
}

void cEmitterShape::GetCentre(float out[2]) const
{
    if (type == kShapeRect) {
        out[0] = (s1 + s3) * 0.5f;
        out[1] = (s2 + s4) * 0.5f;
    } else if (type >= kShapePoint && type <= kShapeTrail) {
        out[0] = s1;
        out[1] = s2;
    }
}
