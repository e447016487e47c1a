/*
 * Draws the base object and then a second image over it, shifted by an amount that grows with a
 * clock. Update advances the clock, GetScroll splits the movement into u and v with the cosine and
 * sine of the direction, and Draw adds the result to the texture coordinates. ResolveResources has
 * to run between reading the properties and drawing, since it turns the direction into radians.
 */
#include "world/water/Waterfall.h"

#include <cmath>

#include "media/images/Image.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"
#include "world/collision/TurnedBox.h"

namespace {

// The share of an image length the overlay has moved along one axis, with
// that axis's part d of the direction; none for an axis the direction
// hardly has.
float ScrollAlong(int32_t clock, float d, float period)
{
    // Written as a negation so that a NaN also gives 0; it also keeps period / d from growing
    // huge.
    if (!(std::fabs(d) > 0.001f))
        return 0.0f;
    // Wraps after one whole image length: with period 2000 and d 0.5 that takes 4000 ms, so clock
    // 5000 gives 1000 * 0.5 / 2000 = 0.25. A negative d gives a negative share.
    return std::fmod(static_cast<float>(static_cast<uint32_t>(clock)), period / d) * d / period;
}

} // namespace

bool cWaterfall::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case 92: TransferFloatText(reading, text, stream, &mDirection); return true;
    case 93: TransferFloatText(reading, text, stream, &mScale[0]); return true;
    case 94: TransferFloatText(reading, text, stream, &mScale[1]); return true;
    case 95: TransferUShort(reading, text, stream, &mPeriod); return true;
    case 96: TransferByte(reading, text, stream, &mAlpha); return true;
    default: break;
    }
    return cDynamic::TransferProperty(id, reading, text, stream, typeCode);
}

void cWaterfall::ResolveResources(int32_t arg)
{
    cDynamic::ResolveResources(arg);
    // Converted in place, so run this once per load: a second call would shrink 1.5708 to 0.0274.
    mDirection = mDirection * 3.14159265f / 180.0f;
}

void cWaterfall::Init()
{
    cDynamic::Init();
    mClock = 0;
}

void cWaterfall::Update()
{
    mClock += 10;
}

void cWaterfall::GetScroll(float out[2]) const
{
    out[0] = out[1] = 0;
    if (mPeriod == 0)
        return;
    const float period = static_cast<float>(mPeriod);
    out[0] = ScrollAlong(mClock, std::cos(mDirection), period);
    out[1] = ScrollAlong(mClock, std::sin(mDirection), period);
}

void cWaterfall::Draw()
{
    cDynamic::Draw();
    if (mProto == nullptr || mProto->mImage == nullptr || mProto->mSecondImage == nullptr || mPeriod == 0)
        return;
    Zest::Image* second = mProto->mSecondImage;
    if (second->GetWidth() <= 0 || second->GetHeight() <= 0)
        return;
    // Repeats across the box: scale 1, box 256 and image 128 give 2.
    const float su = mScale[0] * mSize[0] / static_cast<float>(second->GetWidth());
    const float sv = mScale[1] * mSize[1] / static_cast<float>(second->GetHeight());
    float scroll[2];
    GetScroll(scroll);

    float parallax[2];
    GetParallax(parallax);
    const float noOffsets[4][2] = {};
    QuadPoints screen;
    TurnedBoxToScreen(screen, mPosition, mBoxOffset, mSize, mAngle, noOffsets, parallax);
    // Alpha goes in the top byte over white: 128 gives 0x80FFFFFF.
    const uint32_t colour = (static_cast<uint32_t>(mAlpha) << 24) | 0x00FFFFFFu;
    const uint32_t colours[4] = {colour, colour, colour, colour};
    const uint32_t seconds[4] = {0, 0, 0, 0};
    const uint16_t flags = mProto->mFlags;
    DrawSpriteQuadDual(screen, colours, seconds, mProto->mImage, (flags & kProtoMirrorX) != 0 ? 1 : 0,
                       (flags & kProtoMirrorY) != 0 ? 1 : 0, (flags & kProtoAdditive) != 0 ? 1 : 0, second,
                       su + scroll[0], sv + scroll[1], 2 * su + scroll[0], 2 * sv + scroll[1], 0);
}
