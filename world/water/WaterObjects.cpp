/*
 * Projects water objects to the screen and feeds the result to wave meshes or, for caustics, to
 * one stretched image. The plane, mirror and border follow one pattern: Init sets the mesh up over
 * the object's current screen rectangle, Update works the rectangle out again and passes it on,
 * because the camera may have moved, and Draw only draws the mesh. The mirror inherits its Draw
 * from the plane. The caustic has no mesh; its Update advances a clock, from which Draw derives
 * the texture window.
 */
#include "world/water/WaterObjects.h"

#include <algorithm>
#include <cmath>

#include "media/images/Graphics.h"
#include "world/CameraGlobals.h"
#include "world/level/Level.h"

namespace {

constexpr int32_t kPlaneCells[2] = {5, 5};
constexpr int32_t kStripCells[2] = {5, 2};

// The bounding box of n screen points as origin and size.
void Bound(const float points[][2], int n, float origin[2], float size[2])
{
    // Starting from the first point and not from 0 keeps the screen's corner out of the box, but n
    // must be at least 1. The points (10, 40), (110, 40), (110, 20), (10, 20) give origin (10, 20)
    // and size (100, 20).
    float min[2] = {points[0][0], points[0][1]};
    float max[2] = {points[0][0], points[0][1]};
    for (int k = 1; k < n; ++k) {
        for (int axis = 0; axis < 2; ++axis) {
            min[axis] = std::min(min[axis], points[k][axis]);
            max[axis] = std::max(max[axis], points[k][axis]);
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        origin[axis] = min[axis];
        size[axis] = max[axis] - min[axis];
    }
}

Zest::Image* TemplateImage(const cInstance& object)
{
    return object.mProto != nullptr ? object.mProto->mImage : nullptr;
}

// Shared by the plane and the border, so both hand their mesh the same offset; an object without a
// level counts as seen from camera x 0.
float LevelCameraX(const cLevel* level)
{
    return level != nullptr ? level->mCameraCentre[0] : 0.0f;
}

} // namespace

// Projects all four corners and bounds them, so the size is never negative, whichever way round
// the corners land. The box is taken upright: no angle enters.
void BoxOnScreen(const cInstance& object, const float parallax[2], float origin[2], float size[2])
{
    const float l = object.mPosition[0] + object.mBoxOffset[0];
    const float t = object.mPosition[1] + object.mBoxOffset[1];
    const float r = l + object.mSize[0];
    const float b = t + object.mSize[1];
    const float world[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    float screen[4][2];
    for (int k = 0; k < 4; ++k)
        WorldToScreen(screen[k], world[k], parallax);
    Bound(screen, 4, origin, size);
}

// --- cWaterPlane -------------------------------------------------------------

bool cWaterPlane::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == 72) {
        TransferFloatText(reading, text, stream, &mDepth);
        return true;
    }
    return cUnit::TransferProperty(id, reading, text, stream, typeCode);
}

float cWaterPlane::CameraOffsetX() const
{
    return LevelCameraX(mLevel);
}

// Projects only the top edge, twice: with the layer's parallax and with {0, mDepth}. The box's
// height plays no part. Since Bound sorts the points, the second line may fall above or below the
// first.
void cWaterPlane::GetScreenRect(float origin[2], float size[2]) const
{
    float parallax[2];
    GetParallax(parallax);
    const float l = mPosition[0] + mBoxOffset[0];
    const float t = mPosition[1] + mBoxOffset[1];
    const float r = l + mSize[0];
    const float left[2] = {l, t};
    const float right[2] = {r, t};
    const float far[2] = {0.0f, mDepth};
    float points[4][2];
    WorldToScreen(points[0], left, parallax);
    WorldToScreen(points[1], right, parallax);
    WorldToScreen(points[2], right, far);
    WorldToScreen(points[3], left, far);
    Bound(points, 4, origin, size);
}

void cWaterPlane::Init()
{
    InitRememberPosition();
    float origin[2];
    float size[2];
    GetScreenRect(origin, size);
    const float offset[2] = {CameraOffsetX(), 0.0f};
    mMesh.SetupPlane(kPlaneCells, TemplateImage(*this), origin, size, offset);
}

void cWaterPlane::Update()
{
    float origin[2];
    float size[2];
    GetScreenRect(origin, size);
    const float offset[2] = {CameraOffsetX(), 0.0f};
    // The argument order differs from SetupPlane: the offset comes first here and last there. All
    // three are float arrays, so the compiler would not notice a swap. The mirror and border calls
    // differ in the same way.
    mMesh.UpdatePlane(offset, origin, size, false);
}

void cWaterPlane::Draw()
{
    mMesh.Draw(Zest::gLevelGraphics);
}

// --- cWaterMirror ------------------------------------------------------------

void cWaterMirror::GetScreenRect(float origin[2], float size[2]) const
{
    float parallax[2];
    GetParallax(parallax);
    BoxOnScreen(*this, parallax, origin, size);
}

void cWaterMirror::Init()
{
    InitRememberPosition();
    float origin[2];
    float size[2];
    GetScreenRect(origin, size);
    // Unlike the plane and the border, the mirror passes no camera offset, here and in Update.
    const float offset[2] = {0.0f, 0.0f};
    mMesh.SetupMirror(kStripCells, TemplateImage(*this), origin, size, offset);
}

void cWaterMirror::Update()
{
    float origin[2];
    float size[2];
    GetScreenRect(origin, size);
    const float offset[2] = {0.0f, 0.0f};
    mMesh.UpdateMirror(offset, origin, size, false);
}

// --- cWaterBorder ------------------------------------------------------------

void cWaterBorder::Init()
{
    InitRememberPosition();
    float parallax[2];
    GetParallax(parallax);
    float origin[2];
    float size[2];
    BoxOnScreen(*this, parallax, origin, size);
    const float offset[2] = {LevelCameraX(mLevel), 0.0f};
    mMesh.Setup(kStripCells, TemplateImage(*this), origin, size, offset);
}

void cWaterBorder::Update()
{
    float parallax[2];
    GetParallax(parallax);
    float origin[2];
    float size[2];
    BoxOnScreen(*this, parallax, origin, size);
    const float offset[2] = {LevelCameraX(mLevel), 0.0f};
    mMesh.Update(offset, origin, size, false);
}

void cWaterBorder::Draw()
{
    mMesh.Draw(Zest::gLevelGraphics);
}

// --- cWaterCaustic -----------------------------------------------------------

bool cWaterCaustic::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream,
                                     uint8_t typeCode)
{
    switch (id) {
    case 53: TransferUInt(reading, text, stream, &mStartTime); return true;
    case 54: TransferUShort(reading, text, stream, &mAmplitude); return true;
    case 93: TransferFloatText(reading, text, stream, &mScale[0]); return true;
    case 94: TransferFloatText(reading, text, stream, &mScale[1]); return true;
    case 95: TransferUInt(reading, text, stream, &mPeriod); return true;
    default: break;
    }
    return cUnit::TransferProperty(id, reading, text, stream, typeCode);
}

void cWaterCaustic::Init()
{
    InitRememberPosition();
    // Not reduced to one turn here: the first Update does that, and until then sine and cosine
    // give the same phase anyway. A start time above the signed range turns negative, which is why
    // readers cast the clock back to unsigned.
    mClock = static_cast<int32_t>(mStartTime);
}

void cWaterCaustic::Update()
{
    // Also keeps the remainder below from dividing by zero.
    if (mPeriod == 0)
        return;
    // In 64 bits: twice a period near the top of its range does not fit 32.
    const uint64_t turn = 2ull * mPeriod;
    // With a period of 1000 a turn is 2000 ms, so a clock of 1995 goes to 2005 and wraps to 5. The
    // inner cast to 32 bits comes first so that a negative clock is not sign-extended into a huge
    // number.
    mClock = static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(mClock)) + 10u) % turn);
}

void cWaterCaustic::GetTextureWindow(float out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0;
    Zest::Image* image = TemplateImage(*this);
    // The period and both image sizes are divisors below; in these cases the window stays all
    // zero.
    if (image == nullptr || mPeriod == 0 || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    // A clock equal to the period gives pi, half a turn.
    const float angle = static_cast<float>(static_cast<uint32_t>(mClock)) * 3.14159265f / static_cast<float>(mPeriod);
    float parallax[2];
    GetParallax(parallax);
    const float camera[2] = {mLevel != nullptr ? mLevel->mCameraCentre[0] : 0.0f,
                             mLevel != nullptr ? mLevel->mCameraCentre[1] : 0.0f};
    const float levelSize[2] = {mLevel != nullptr ? static_cast<float>(mLevel->mWidth) : 0.0f,
                                mLevel != nullptr ? static_cast<float>(mLevel->mHeight) : 0.0f};
    const float amplitude = static_cast<float>(mAmplitude);
    // The circle's part runs from 0 to twice the amplitude in pixels, then is divided by the image
    // width: amplitude 16 on an image 128 wide gives 32 / 128 = 0.25 at clock 0 and 0 half a turn
    // later. The camera's part vanishes for a layer with parallax 1.
    out[0] = ((std::cos(angle) + 1.0f) * amplitude +
              std::fmod((levelSize[0] + camera[0]) * mScale[0], w) * (1.0f - parallax[0])) /
             w;
    out[1] = ((std::sin(angle) + 1.0f) * amplitude +
              std::fmod((levelSize[1] + camera[1]) * mScale[1], h) * (1.0f - parallax[1])) /
             h;
    // A size, not a right edge; Draw adds it to the origin. A box 256 wide over an image 128 wide
    // at scale 1 gives 2, two repeats.
    out[2] = mSize[0] / w * mScale[0];
    out[3] = mSize[1] / h * mScale[1];
}

void cWaterCaustic::Draw()
{
    Zest::Image* image = TemplateImage(*this);
    Zest::Graphics* g = Zest::gLevelGraphics;
    // A non-null image also proves that mProto is set, which the colour access below relies on.
    if (g == nullptr || image == nullptr || mPeriod == 0 || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    float window[4];
    GetTextureWindow(window);
    float parallax[2];
    GetParallax(parallax);
    const float topLeft[2] = {mPosition[0] + mBoxOffset[0], mPosition[1] + mBoxOffset[1]};
    const float bottomRight[2] = {topLeft[0] + mSize[0], topLeft[1] + mSize[1]};
    float a[2];
    float b[2];
    WorldToScreen(a, topLeft, parallax);
    WorldToScreen(b, bottomRight, parallax);
    // Multiplied over what lies below on the 3-D display; software targets
    // draw nothing in this mode.
    constexpr Zest::DrawMode kMultiply = 3;
    const uint8_t* colour = mProto->mColour;
    g->SetTintImages(true);
    g->SetDrawMode(kMultiply);
    g->SetColor(Zest::Color(colour[kRed], colour[kGreen], colour[kBlue], colour[kAlpha]));
    g->DrawImageStretchedUV(image, a[0], a[1], b[0] - a[0], b[1] - a[1], window[0], window[1],
                            window[0] + window[2], window[1] + window[3]);
    // The level graphics are shared, so mode and tinting are set back for whatever is drawn next.
    g->SetDrawMode(Zest::DRAWMODE_NORMAL);
    g->SetTintImages(false);
}
