#pragma once
// An object's drawn box on the screen: each corner moved by its own offset
// (top-left, top-right, bottom-right, bottom-left), then turned about the
// object's position by its angle in degrees and seen through its layer's
// parallax.
#include <cmath>

#include "world/CameraGlobals.h"
#include "world/QuadDraw.h"

inline void TurnedBoxToScreen(QuadPoints& screen, const float position[2], const float boxOffset[2],
                              const float size[2], float angle, const float offsets[4][2], const float parallax[2])
{
    const float l = boxOffset[0];
    const float t = boxOffset[1];
    const float r = l + size[0];
    const float b = t + size[1];
    const float box[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    const float a = angle * 3.14159265f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (int k = 0; k < 4; ++k) {
        const float ox = box[k][0] + offsets[k][0];
        const float oy = box[k][1] + offsets[k][1];
        float world[2] = {position[0] + ox, position[1] + oy};
        if (angle != 0.0f) {
            world[0] = position[0] + ox * c + oy * s;
            world[1] = position[1] + oy * c - ox * s;
        }
        WorldToScreen(screen[k], world, parallax);
    }
}
