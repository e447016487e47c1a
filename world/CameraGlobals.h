#pragma once
// The camera of the frame being drawn. The level's draw sets these before it
// draws its layers; every draw operation of a level object reads them to map
// world points to the screen.
#include <cstdint>

extern float gCameraCentre[2];
extern float gDrawOffset[2];
extern int32_t gScreenSize[2];
extern float gScreenHalfSize[2];

// screen = world - parallax * camera centre + half screen + draw offset, per axis.
void WorldToScreen(float out[2], const float world[2], const float parallax[2]);

// Back to the values before any level was drawn (all zero).
void ResetCameraGlobals();
