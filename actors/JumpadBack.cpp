/*
 * Draws a template's picture as a quad whose four corners can each be shifted. Draw picks the
 * image and frame and passes its stored offsets to DrawMovedCorners, which builds the box relative
 * to the object's position, shifts, turns and projects it, and hands it over with colours and
 * flips.
 */
#include "actors/JumpadBack.h"

#include <cmath>

#include "world/CameraGlobals.h"
#include "world/level/Layer.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"

void DrawMovedCorners(const cInstance& object, Zest::Image* image, const float offsets[8], int32_t rows,
                      int32_t row)
{
    const uint16_t flags = object.mProto != nullptr ? object.mProto->mFlags : 0;
    const float l = object.mBoxOffset[0];
    const float t = object.mBoxOffset[1];
    const float r = l + object.mSize[0];
    const float b = t + object.mSize[1];
    float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int k = 0; k < 4; ++k) {
        corners[k][0] += offsets[2 * k];
        corners[k][1] += offsets[2 * k + 1];
    }
    if (object.mAngle != 0.0f) {
        const float theta = object.mAngle * 3.14159265f / 180.0f;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        for (auto& p : corners) {
            // Both old coordinates are needed for both results, hence the copies. With y growing
            // downwards, an angle of 90 takes a corner at (10, 0) to (0, -10), straight above the
            // position.
            const float x = p[0];
            const float y = p[1];
            p[0] = x * c + y * s;
            p[1] = y * c - x * s;
        }
    }
    // An object without a layer is projected with a factor of 1 on both axes.
    float parallax[2] = {1.0f, 1.0f};
    if (object.mLayer != nullptr) {
        parallax[0] = object.mLayer->mParallax[0];
        parallax[1] = object.mLayer->mParallax[1];
    }
    QuadPoints screen;
    for (int k = 0; k < 4; ++k) {
        const float world[2] = {object.mPosition[0] + corners[k][0], object.mPosition[1] + corners[k][1]};
        WorldToScreen(screen[k], world, parallax);
    }
    DrawSpriteQuad(screen, object.mCornerColour, object.mCornerSecondColour, image,
                   (flags & kProtoMirrorX) != 0 ? 1 : 0, (flags & kProtoMirrorY) != 0 ? 1 : 0,
                   (flags & kProtoAdditive) != 0 ? 1 : 0, row, rows);
}

void cJumpadBack::Draw()
{
    if (mProto == nullptr || mProto->mImage == nullptr)
        return;
    // The tiled path does not pass on the corner offsets, so they have no effect here.
    if ((mProto->mFlags & kProtoTiled) != 0) {
        DrawImageQuad(mProto->mImage, mProto->mFrameCount, mProto->mFrame, false);
        return;
    }
    DrawMovedCorners(*this, mProto->mImage, mCornerOffsets, mProto->mFrameCount, mProto->mFrame);
}
