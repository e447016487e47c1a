// What the exit shows in each state: the closed door with its eyes, the
// crumbling door over the gate and crystal, and the open gate with its
// glowing crystal and sweeping light.
#include <cmath>

#include "actors/Entrance.h"
#include "actors/Rounding.h"
#include "media/images/Graphics.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/QuadDraw.h"

namespace {

constexpr float kPi = 3.14159265f;

} // namespace

void cEntrance::DrawPiece(Zest::Image* image, const float offset[2], const float size[2], int32_t rows,
                          const uint32_t* secondColours)
{
    if (image == nullptr || mProto == nullptr)
        return;
    // The object's own quad drawing (plain or tiled, parallax, flips) over
    // another rectangle: the box and the second colours are lent to it for
    // this one call.
    const float savedOffset[2] = {mBoxOffset[0], mBoxOffset[1]};
    const float savedSize[2] = {mSize[0], mSize[1]};
    uint32_t savedSeconds[4];
    for (int k = 0; k < 4; ++k)
        savedSeconds[k] = mCornerSecondColour[k];
    mBoxOffset[0] = savedOffset[0] + offset[0];
    mBoxOffset[1] = savedOffset[1] + offset[1];
    mSize[0] = size[0];
    mSize[1] = size[1];
    if (secondColours != nullptr) {
        for (int k = 0; k < 4; ++k)
            mCornerSecondColour[k] = secondColours[k];
    }
    DrawImageQuad(image, rows, 0, false);
    mBoxOffset[0] = savedOffset[0];
    mBoxOffset[1] = savedOffset[1];
    mSize[0] = savedSize[0];
    mSize[1] = savedSize[1];
    for (int k = 0; k < 4; ++k)
        mCornerSecondColour[k] = savedSeconds[k];
}

void cEntrance::DrawOwnSize(Zest::Image* image, float offsetX, float offsetY, const uint32_t* secondColours)
{
    if (image == nullptr)
        return;
    const float offset[2] = {offsetX, offsetY};
    const float size[2] = {static_cast<float>(image->mWidth), static_cast<float>(image->mHeight)};
    DrawPiece(image, offset, size, 0, secondColours);
}

void cEntrance::DrawGateSweep()
{
    float corner[2];
    QuadCorner(corner);
    const float left = corner[0] + static_cast<float>(mGateOffset[0]);
    const float top = corner[1] + static_cast<float>(mGateOffset[1]);
    const float right = left + static_cast<float>(mGateImage->mWidth);
    const float bottom = top + static_cast<float>(mGateImage->mHeight);
    const float world[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    float parallax[2];
    GetParallax(parallax);
    QuadPoints screen;
    for (int k = 0; k < 4; ++k)
        WorldToScreen(screen[k], world[k], parallax);
    const uint16_t flags = mProto != nullptr ? mProto->mFlags : 0;
    const float v = 1.0f - mBlinkClock / 2000.0f;
    DrawSpriteQuadDual(screen, mCornerColour, mCornerSecondColour, mGateImage, (flags & kProtoMirrorX) != 0 ? 1 : 0,
                       (flags & kProtoMirrorY) != 0 ? 1 : 0, (flags & kProtoAdditive) != 0 ? 1 : 0, mBlinkImage, v,
                       v, v + 0.5f, v + 0.5f, 1);
}

void cEntrance::Draw()
{
    if (mExitState == kExitClosed || mExitState == kExitFlagRising) {
        if (mProto != nullptr) {
            const float origin[2] = {0.0f, 0.0f};
            DrawPiece(mProto->mImage, origin, mSize, mProto->mFrameCount, nullptr);
        }
        if (mPupilImage != nullptr) {
            // Halves in whole pixels, truncated toward zero.
            const int32_t halfW = mPupilImage->mWidth / 2;
            const int32_t halfH = mPupilImage->mHeight / 2;
            for (const auto& pupil : mPupil)
                DrawOwnSize(mPupilImage, pupil[0] - static_cast<float>(halfW), pupil[1] - static_cast<float>(halfH));
        }
        DrawOwnSize(mEyePlateImage, static_cast<float>(mEyePlateOffset[0]), static_cast<float>(mEyePlateOffset[1]));
        return;
    }

    if (mExitState == kExitBreaking) {
        DrawOwnSize(mCrystalImage, static_cast<float>(mCrystalOffset[0]), static_cast<float>(mCrystalOffset[1]));
        DrawOwnSize(mGateImage, static_cast<float>(mGateOffset[0]), static_cast<float>(mGateOffset[1]));
        if (mParticles != nullptr && Zest::gLevelGraphics != nullptr)
            mParticles->Draw(*Zest::gLevelGraphics);
        mMesh.Draw();
        return;
    }

    // Open: the crystal's added light swings between 0 and 32 every 2 s.
    const float wave = 0.5f + 0.5f * std::sin(kPi * static_cast<float>(mOpenTime) / 1000.0f);
    const int32_t g = RoundHalfEven(wave * 32.0f);
    const uint32_t glow = PackColor(g, g, g, 0);
    const uint32_t glows[4] = {glow, glow, glow, glow};
    DrawOwnSize(mCrystalImage, static_cast<float>(mCrystalOffset[0]), static_cast<float>(mCrystalOffset[1]), glows);
    // Without the light image the sweep has nothing to show: the plain gate.
    if (mBlinkClock != 0.0f && mGateImage != nullptr && mBlinkImage != nullptr)
        DrawGateSweep();
    else
        DrawOwnSize(mGateImage, static_cast<float>(mGateOffset[0]), static_cast<float>(mGateOffset[1]));
    if (mParticles != nullptr && Zest::gLevelGraphics != nullptr)
        mParticles->Draw(*Zest::gLevelGraphics);
}
