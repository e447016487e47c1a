/*
 * Holds the current view as globals and maps world points through it.
 */
#include "world/CameraGlobals.h"

float gCameraCentre[2] = {0.0f, 0.0f};
float gDrawOffset[2] = {0.0f, 0.0f};
int32_t gScreenSize[2] = {0, 0};
float gScreenHalfSize[2] = {0.0f, 0.0f};

void WorldToScreen(float out[2], const float world[2], const float parallax[2])
{
    // Both coordinates are read before out is written, so out may be the world array itself.
    float x = world[0];
    float y = world[1];
    out[0] = x - parallax[0] * gCameraCentre[0] + gScreenHalfSize[0] + gDrawOffset[0];
    out[1] = y - parallax[1] * gCameraCentre[1] + gScreenHalfSize[1] + gDrawOffset[1];
}

void ResetCameraGlobals()
{
    gCameraCentre[0] = gCameraCentre[1] = 0.0f;
    gDrawOffset[0] = gDrawOffset[1] = 0.0f;
    gScreenSize[0] = gScreenSize[1] = 0;
    gScreenHalfSize[0] = gScreenHalfSize[1] = 0.0f;
}
