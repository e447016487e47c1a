/*
 * Animates layout pictures in four ways: a water texture scrolled over a picture, two additive
 * wave meshes, a single tinted wave mesh, and a quad with one swaying edge. Each sprite prepares
 * its state in OnLoaded, advances it in Update and only reads it in Draw, so loading has to come
 * first and the speed follows the number of updates, not of frames. The water sprite also holds
 * counted uses of two layout images, which its destructor gives back. The skew sprite takes
 * outside input through Push, whose impulse the following updates turn into movement.
 */
#include "game/ui/WaterSprites.h"

#include <cmath>

#include "core/app/ZestAppBase.h"
#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "world/RandomSeed.h"

namespace Zest {

namespace {

constexpr float kPi = 3.14159265358979f;

bool HasSize(const Image* image)
{
    return image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0;
}

// The image of key, holding one use of it under held; a later key of the
// same kind gives back the earlier use first.
Image* HoldImage(std::string& held, const std::string& key)
{
    if (!held.empty())
        ReleaseLytImage(held);
    held.clear();
    // The key is recorded only when an image was found, so a non-empty held key means exactly one
    // use to give back. The destructor relies on this.
    Image* image = GetLytImage(key);
    if (image != nullptr)
        held = key;
    return image;
}

} // namespace

// --- water ---------------------------------------------------------------------------------

sSpriteWater::~sSpriteWater()
{
    // The masked copy is ours; the two pictures belong to the layout's table.
    if (!mMaskKey.empty())
        ReleaseLytImage(mMaskKey);
    if (!mTextureKey.empty())
        ReleaseLytImage(mTextureKey);
}

void sSpriteWater::OnLoaded()
{
    // Keys take effect in the order mProperties yields them. "_colorItemWater" replaces the whole
    // colour, alpha included, so when both are present "_intAlphaColor" counts only if it comes
    // later. The angle is given in degrees and kept in radians: 90 becomes about 1.571.
    for (const auto& [key, value] : mProperties) {
        if (key == "_keyImgMask")
            mMask = HoldImage(mMaskKey, value);
        else if (key == "_keyImgTexture")
            mTexture = HoldImage(mTextureKey, value);
        else if (key == "_floatTexScaleX")
            mTexScaleX = static_cast<float>(LytParseReal(value));
        else if (key == "_floatTexScaleY")
            mTexScaleY = static_cast<float>(LytParseReal(value));
        else if (key == "_intVelocity")
            mVelocity = LytParseInt(value);
        else if (key == "_colorItemWater")
            mWaterColor = LytParseColor(value);
        else if (key == "_intAlphaColor")
            mWaterColor.mAlpha = LytParseInt(value);
        else if (key == "_floatAngle")
            mAngle = static_cast<float>(LytParseReal(value) * 3.14159265358979 / 180.0);
    }
    // Has to follow the loop, since the copy is built from the mask that the loop fetches.
    MakeMaskedImage();
    mCounter = 0;
}

void sSpriteWater::MakeMaskedImage()
{
    // Dropping the old copy before the checks means that a missing mask or picture leaves none,
    // and Draw then takes its unmasked path.
    mMaskedImage.reset();
    if (mMask == nullptr || mImage == nullptr)
        return;
    const int32_t width = mImage->GetWidth();
    const int32_t height = mImage->GetHeight();
    MemoryImage* masked = gAppBase != nullptr ? gAppBase->NewDisplayImage() : new MemoryImage(nullptr);
    // The unique pointer takes ownership at once; the raw pointer is only for use within this
    // method.
    mMaskedImage.reset(masked);
    masked->Create(width, height);
    {
        // The block ends the Graphics before the copy's pixels are edited directly below.
        Graphics g(masked);
        g.DrawImage(mImage, 0, 0);
    }
    // A mask of another size leaves the copy with the picture's own alpha.
    auto* mask = dynamic_cast<MemoryImage*>(mMask);
    // The cast gives null for a mask that is not a MemoryImage, and such a mask is ignored just
    // like one of the wrong size.
    if (mask != nullptr && mMask->GetWidth() == width && mMask->GetHeight() == height) {
        uint32_t* bits = masked->GetBits();
        const uint32_t* maskBits = mask->GetBits();
        if (bits != nullptr && maskBits != nullptr) {
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
            // Bits 16 to 23 of the mask pixel become the alpha of the copy, and the colour stays:
            // picture 0xFF112233 under mask 0x00804020 gives 0x80112233.
            for (size_t i = 0; i < count; ++i)
                bits[i] = (bits[i] & 0x00FFFFFFu) | ((maskBits[i] >> 16) & 0xFFu) << 24;
        }
    }
    // Called after the last direct write to the pixels, and also when no mask was applied.
    masked->OnBitsChanged();
}

// The size check also protects the divisions in Draw, which divide by the texture's width and
// height.
bool sSpriteWater::CanDraw() const
{
    return HasSize(mImage) && HasSize(mTexture);
}

// The counter stands still while either image is unusable, so the scroll does not jump ahead. The
// visible flag plays no part here.
void sSpriteWater::Update(int)
{
    if (CanDraw())
        ++mCounter;
}

void sSpriteWater::ScrollOffset(float& du, float& dv) const
{
    du = 0;
    dv = 0;
    // Without a velocity the texture stands still (the travel would divide
    // by it).
    if (mVelocity == 0)
        return;
    // mVelocity is the number of updates for one full texture of travel along the angle, so a
    // larger value scrolls more slowly. At angle 0 with velocity 200, counter 250 gives fmod(250,
    // 200) / 200 = 0.25. At 60 degrees the u period is 200 / 0.5 = 400 updates, and counter 100
    // gives 0.5 * 100 / 200 = 0.25. Wrapping at the period keeps each offset within one texture
    // either way; a negative cosine or sine makes its offset negative.
    const float c = std::cos(mAngle);
    const float s = std::sin(mAngle);
    const float counter = static_cast<float>(mCounter);
    const float velocity = static_cast<float>(mVelocity);
    // A component this close to zero would make the period huge or divide by zero, so that axis
    // keeps its offset of 0.
    if (std::fabs(c) > 0.001f)
        du = c * std::fmod(counter, velocity / c) / velocity;
    if (std::fabs(s) > 0.001f)
        dv = s * std::fmod(counter, velocity / s) / velocity;
}

void sSpriteWater::Draw(Graphics* g)
{
    if (!CanDraw())
        return;
    // The texture repeats across the picture: a picture 256 wide with a texture 128 wide and scale
    // 1 gives a = 2. The u range then runs from 2 to 4 plus the scroll, which is two texture
    // widths.
    const float a = static_cast<float>(mImage->GetWidth()) * mTexScaleX / static_cast<float>(mTexture->GetWidth());
    const float b = static_cast<float>(mImage->GetHeight()) * mTexScaleY / static_cast<float>(mTexture->GetHeight());
    float du = 0;
    float dv = 0;
    ScrollOffset(du, dv);

    // The picture goes down first in its own colours; the tint is switched on only for the water
    // laid over it.
    g->SetTintImages(false);
    g->DrawImage(mImage, mX, mY);
    g->SetTintImages(true);
    g->SetColor(mWaterColor);
    const float left = a + du;
    const float top = b + dv;
    const float right = 2 * a + du;
    const float bottom = 2 * b + dv;
    // The masked copy brings its per-pixel alpha into the draw, so the mask can shape the water.
    // Without it the texture alone covers the picture's full size.
    if (mMaskedImage)
        g->DrawImageDualTexture(mMaskedImage.get(), mX, mY, mTexture, left, top, right, bottom);
    else
        g->DrawImageStretchedUV(mTexture, static_cast<float>(mX), static_cast<float>(mY),
                                static_cast<float>(mImage->GetWidth()), static_cast<float>(mImage->GetHeight()), left,
                                top, right, bottom);
    g->SetTintImages(false);
}

// --- caustic -------------------------------------------------------------------------------

namespace {

void DrawMesh(Graphics* g, const cWaveMesh& mesh)
{
    // Skips a mesh that has no usable image or is not ready, so callers can draw their meshes
    // without checking each one.
    if (HasSize(mesh.mImage) && mesh.CanDraw())
        g->DrawTexturedTriangles(mesh.mImage, mesh.Triangles(), mesh.mTriangleCount);
}

} // namespace

void sSpriteCaustic::OnLoaded()
{
    mTexOffset[0] = 0;
    mTexOffset[1] = 0;
    const int32_t cells[2] = {5, 5};
    const float origin[2] = {static_cast<float>(mX), static_cast<float>(mY)};
    const float size[2] = {static_cast<float>(mWidth), static_cast<float>(mHeight)};
    // The second strip shares image, cells and origin with the first but has both sizes negated.
    // Update has to pass the same signs, or the two layers would no longer be opposed.
    const float mirrored[2] = {-size[0], -size[1]};
    const float offset[2] = {0, 0};
    mMesh1.SetupStrip(cells, mImage, origin, size, offset);
    mMesh2.SetupStrip(cells, mImage, origin, mirrored, offset);
}

void sSpriteCaustic::Update(int)
{
    // The rectangle is read afresh on every update, so the meshes are given the object's current
    // place and size.
    const float origin[2] = {static_cast<float>(mX), static_cast<float>(mY)};
    const float size[2] = {static_cast<float>(mWidth), static_cast<float>(mHeight)};
    const float mirrored[2] = {-size[0], -size[1]};
    const float offset[2] = {0, 0};
    mMesh1.UpdateStrip(offset, origin, size, false);
    mMesh2.UpdateStrip(offset, origin, mirrored, false);
}

void sSpriteCaustic::Draw(Graphics* g)
{
    if (!HasSize(mImage))
        return;
    // Both layers add their light to what is below, so they brighten where they overlap. Tint and
    // draw mode are put back at the end because later objects draw with the same Graphics.
    g->SetDrawMode(DRAWMODE_ADDITIVE);
    g->SetTintImages(true);
    g->SetColor(mColor);
    DrawMesh(g, mMesh1);
    DrawMesh(g, mMesh2);
    g->SetTintImages(false);
    g->SetDrawMode(DRAWMODE_NORMAL);
}

// --- wave ----------------------------------------------------------------------------------

void sSpriteWave::OnLoaded()
{
    // Five cells by one, in a single mesh built with Setup, where the caustic sprite uses two
    // strips of five by five.
    const int32_t cells[2] = {5, 1};
    const float origin[2] = {static_cast<float>(mX), static_cast<float>(mY)};
    const float size[2] = {static_cast<float>(mWidth), static_cast<float>(mHeight)};
    const float offset[2] = {0, 0};
    mMesh.Setup(cells, mImage, origin, size, offset);
}

void sSpriteWave::Update(int)
{
    // As with the caustic meshes, the current rectangle is passed each time, so a moved object
    // takes its wave along.
    const float origin[2] = {static_cast<float>(mX), static_cast<float>(mY)};
    const float size[2] = {static_cast<float>(mWidth), static_cast<float>(mHeight)};
    const float offset[2] = {0, 0};
    mMesh.Update(offset, origin, size, false);
}

void sSpriteWave::Draw(Graphics* g)
{
    if (!HasSize(mImage))
        return;
    g->SetTintImages(true);
    g->SetColor(mColor);
    DrawMesh(g, mMesh);
    g->SetTintImages(false);
}

// --- skew ----------------------------------------------------------------------------------

void sSpriteSkew::OnLoaded()
{
    for (const auto& [key, value] : mProperties) {
        if (key == "_intNoisePeriodX")
            mPeriodAlong = LytParseInt(value);
        else if (key == "_intNoisePeriodY")
            mPeriodAcross = LytParseInt(value);
        else if (key == "_floatNoiseX")
            mNoiseAlong = static_cast<float>(LytParseReal(value));
        else if (key == "_floatNoiseY")
            mNoiseAcross = static_cast<float>(LytParseReal(value));
        else if (key == "_intSide")
            mSide = LytParseInt(value);
    }
    // One draw starts both noises at the same fraction of their periods.
    const float f = static_cast<float>(gRandomSeed.Next()) / 32767.0f;
    // With f = 0.25, periods of 1000 and 400 start at 250 and 100. A draw that rounds up to the
    // full period is harmless: its cosine equals that of phase 0, and the first update wraps it.
    mPhaseAlong = static_cast<int32_t>(std::lround(static_cast<float>(mPeriodAlong) * f));
    mPhaseAcross = static_cast<int32_t>(std::lround(static_cast<float>(mPeriodAcross) * f));

    // Colour and rectangle are fixed into the vertices here. Update and Draw do not read mColor,
    // mX or mY again, so later changes to them do not show.
    const uint32_t colour = mColor.ToARGB();
    const float left = static_cast<float>(mX);
    const float top = static_cast<float>(mY);
    const float right = static_cast<float>(mX + mWidth);
    const float bottom = static_cast<float>(mY + mHeight);
    // Two triangles share the diagonal from top-left to bottom-right, so both of its corners
    // appear twice.
    mVertices[0] = TriVertex{left, top, 0, 0, colour};
    mVertices[1] = TriVertex{right, top, 1, 0, colour};
    mVertices[2] = TriVertex{right, bottom, 1, 1, colour};
    mVertices[3] = TriVertex{right, bottom, 1, 1, colour};
    mVertices[4] = TriVertex{left, bottom, 0, 1, colour};
    mVertices[5] = TriVertex{left, top, 0, 0, colour};

    mCurNoiseAlong = mCurNoiseAcross = 0;
    for (int i = 0; i < 2; ++i)
        mImpulse[i] = mVelocity[i] = mOffset[i] = mSpring[i] = 0;
}

void sSpriteSkew::Update(int)
{
    if (!HasSize(mImage))
        return;
    // A damped spring for each axis, 0 for x and 1 for y. The pull in mSpring comes from the
    // offset of the previous update. From rest, an impulse of 40 gives velocity 0.01 and offset
    // 0.01; damping then leaves impulse 39.2, velocity 0.0098 and offset 0.0098, and the next pull
    // is -0.0098. Since all three values shrink on every update, the edge comes to rest once the
    // pushes stop.
    for (int i = 0; i < 2; ++i) {
        mVelocity[i] += mImpulse[i] * 0.00025f;
        mVelocity[i] += mSpring[i] * 0.01f;
        mOffset[i] += mVelocity[i];
        mImpulse[i] *= 0.98f;
        mVelocity[i] *= 0.98f;
        mOffset[i] *= 0.98f;
        mSpring[i] = -mOffset[i];
    }
    // A period of 0 or less would break the division and the remainder, so that noise keeps the 0
    // set on load. The phase moves by 10 per update: a period of 1000 repeats after 100 updates.
    if (mPeriodAlong > 0) {
        mCurNoiseAlong = std::cos(static_cast<float>(mPhaseAlong) * 2 * kPi / static_cast<float>(mPeriodAlong)) *
                         mNoiseAlong;
        mPhaseAlong = (mPhaseAlong + 10) % mPeriodAlong;
    }
    if (mPeriodAcross > 0) {
        mCurNoiseAcross =
            std::cos(static_cast<float>(mPhaseAcross) * 2 * kPi / static_cast<float>(mPeriodAcross)) * mNoiseAcross;
        mPhaseAcross = (mPhaseAcross + 10) % mPeriodAcross;
    }
}

void sSpriteSkew::DistortedVertices(TriVertex out[6]) const
{
    // Works on a copy of the resting quad, so the displacement is applied afresh each time and
    // never adds up.
    for (int i = 0; i < 6; ++i)
        out[i] = mVertices[i];
    // The vertices of each corner: top-left 0 and 5, top-right 1,
    // bottom-right 2 and 3, bottom-left 4. "Along" noise runs along the
    // moved edge, "across" noise across it.
    int moved[3] = {-1, -1, -1};
    float dx = 0;
    float dy = 0;
    switch (mSide) {
    case kLeft:
        // Both copies of a doubled corner have to move together, or the two triangles would come
        // apart along the diagonal. For the upright left and right edges "along" is y; for the top
        // and bottom edges it is x.
        moved[0] = 0, moved[1] = 5, moved[2] = 4;
        dx = mOffset[0] + mCurNoiseAcross;
        dy = mOffset[1] + mCurNoiseAlong;
        break;
    case kRight:
        moved[0] = 1, moved[1] = 2, moved[2] = 3;
        dx = mOffset[0] + mCurNoiseAcross;
        dy = mOffset[1] + mCurNoiseAlong;
        break;
    case kTop:
        moved[0] = 0, moved[1] = 5, moved[2] = 1;
        dx = mOffset[0] + mCurNoiseAlong;
        dy = mOffset[1] + mCurNoiseAcross;
        break;
    case kBottom:
        moved[0] = 2, moved[1] = 3, moved[2] = 4;
        dx = mOffset[0] + mCurNoiseAlong;
        dy = mOffset[1] + mCurNoiseAcross;
        break;
    default:
        // Any other side moves nothing, and the quad stays in its resting shape whatever the
        // spring does.
        return;
    }
    for (int index : moved) {
        out[index].mX += dx;
        out[index].mY += dy;
    }
}

void sSpriteSkew::Draw(Graphics* g)
{
    if (!HasSize(mImage))
        return;
    TriVertex quad[6];
    DistortedVertices(quad);
    g->DrawTexturedTriangles(mImage, quad, 2);
}

void sSpriteSkew::Push(int x, int y, int dx, int dy)
{
    // The hit test uses the displaced quad, so it matches the shape that Draw puts on screen.
    TriVertex quad[6];
    DistortedVertices(quad);
    // One vertex per corner, clockwise on screen from the top-left; the sign test below depends on
    // this order.
    const TriVertex* corners[4] = {&quad[0], &quad[1], &quad[2], &quad[4]};
    const float qx = static_cast<float>(x);
    const float qy = static_cast<float>(y);
    // Each edge from corner A to corner B, the last corner's edge first.
    for (int i = 0; i < 4; ++i) {
        const TriVertex& a = *corners[(i + 3) % 4];
        const TriVertex& b = *corners[i];
        const float ex = qx - a.mX;
        const float ey = qy - a.mY;
        const float ddx = b.mX - a.mX;
        const float ddy = b.mY - a.mY;
        // A positive cross product puts the point outside this edge. For a top edge from (0, 0) to
        // (100, 0), the point (50, -5) gives 500 and is rejected, while (50, 5) gives -500 and
        // passes. A point exactly on an edge gives 0 and counts as inside.
        if (ex * ddy - ey * ddx > 0)
            return;
    }
    // The movement is added to what is left of earlier pushes, so several calls between two
    // updates build up.
    mImpulse[0] += static_cast<float>(dx);
    mImpulse[1] += static_cast<float>(dy);
}

} // namespace Zest
