#pragma once
// A collision line: one segment of the level's static geometry. Lines come
// from the level's ".cln" file (world/collision/CollisionFile.h) and sit in the cells
// of the collision grid (world/collision/CollisionGrid.h). Drawn from left to right a
// line has its walkable side up (y grows downward).
#include <cstdint>

// Line flags (cCollisionLine::flags).
enum : uint8_t {
    kLineSolid = 0x01,    // stops objects from every side; else one-way, stopping only downward motion
    kLineHero = 0x02,     // read by the hero's contact handling
    kLineIcy = 0x04,      // low grip
    kLineOutline = 0x08,  // an edge of an object's outline: switched off and on with the object
    kLineOff = 0x10,      // switched off: every query ignores it
};

struct cCollisionLine {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // end points, world units
    int32_t value = 0;                     // carried for the level designers' tools; nothing here reads it
    uint8_t flags = 0;
    // The number of the last grid query that met the line, so a line lying in
    // several cells is handled once per query; 0 before the first.
    uint32_t stamp = 0;
};
