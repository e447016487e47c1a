#pragma once
// A collision line from its end points and flags, for the tests that lay
// out their own lines.
#include <cstdint>

#include "world/collision/CollisionLine.h"

namespace worldtest {

inline cCollisionLine CollisionLineOf(float x1, float y1, float x2, float y2, uint8_t flags = kLineSolid)
{
    cCollisionLine line;
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
    line.flags = flags;
    return line;
}

} // namespace worldtest
