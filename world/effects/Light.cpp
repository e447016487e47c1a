/*
 * Computes the colours of an object's four corners. LightObjectCorners starts from the template's
 * colours, sums the lights that reach each corner in two Accumulators, one to darken the colour
 * and one to brighten the second colour, and blends the sums in by the template's third colour.
 * cBlinkLight::Update instead derives one pulsing pair of colours from its own clock and puts it
 * on all four corners. Both write the corner colours afresh from the template, so repeated calls
 * do not build up.
 */
#include "world/effects/Light.h"

#include <cmath>

#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/Instance.h"
#include "world/objects/ObjectFlags.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr uint16_t kLightChannels = kProtoLightChannel1 | kProtoLightChannel2;

// Each value must already lie in 0 .. 255: nothing is masked here, so a larger or negative one
// would spill into the neighbouring channels.
uint32_t Pack(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
           (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

uint32_t PackBytes(const uint8_t colour[4])
{
    return Pack(colour[kRed], colour[kGreen], colour[kBlue], colour[kAlpha]);
}

int32_t Channel(uint32_t colour, int32_t shift)
{
    return static_cast<int32_t>((colour >> shift) & 0xFFu);
}

// Replaces the colour's alpha by the product of the two alphas, divided by 256 through the shift:
// 255 and 128 give 127, and two full alphas give 254.
uint32_t WithCornerAlpha(uint32_t colour, uint8_t cornerAlpha, uint32_t alpha)
{
    return (colour & 0x00FFFFFFu) | (((cornerAlpha * alpha) >> 8) << 24);
}

// The light sums of one corner: red, green, blue, each at most 1.
struct Accumulator {
    // Tells a corner no light has reached from one that was reached; the sums alone cannot, as the
    // glow's start at the object's own second colour.
    int32_t count = 0;
    float rgb[3] = {0, 0, 0};

    void Add(const uint8_t colour[4], float weight)
    {
        const int32_t channels[3] = {kRed, kGreen, kBlue};
        for (int c = 0; c < 3; ++c) {
            rgb[c] += colour[channels[c]] / 255.0f * weight;
            // Capped after each light, so overlapping lights saturate at full strength and the
            // blends in LightObjectCorners stay in range.
            if (rgb[c] > 1.0f)
                rgb[c] = 1.0f;
        }
        ++count;
    }
};

// The layer's place and parallax; an object without a layer sits at place 0
// with parallax 1, 1.
void LayerOf(const cInstance* object, int32_t* index, float parallax[2])
{
    *index = object->mLayer != nullptr ? object->mLayer->mIndex : 0;
    parallax[0] = object->mLayer != nullptr ? object->mLayer->mParallax[0] : 1.0f;
    parallax[1] = object->mLayer != nullptr ? object->mLayer->mParallax[1] : 1.0f;
}

void BoxOf(const cInstance* object, float min[2], float max[2])
{
    for (int axis = 0; axis < 2; ++axis) {
        min[axis] = object->mPosition[axis] + object->mBoxOffset[axis];
        max[axis] = min[axis] + object->mSize[axis];
    }
}

// The weight of a light at squared distance d2 from a corner, or 0 when the
// corner is out of reach or the weight too small to count.
float LightWeight(float d2, float r2, uint8_t falloff)
{
    // Past this test a zero r2 leaves only d2 = 0, which skips the division below.
    if (!(d2 <= r2))
        return 0.0f;
    float weight = 1.0f;
    // Falloff 0 lights the whole circle evenly. Otherwise the weight drops with the squared
    // distance: at half the radius falloff 8 gives 1 - 0.25 = 0.75, and 16 squares that to 0.5625.
    if (d2 != 0.0f && falloff != 0) {
        weight = 1.0f - d2 / r2;
        if (falloff != 8)
            weight = std::pow(weight, falloff / 8.0f);
    }
    return weight > 0.001f ? weight : 0.0f;
}

} // namespace

void cOmni::ResolveResources(int32_t arg)
{
    // The height is overwritten because LightObjectCorners takes the radius from the width alone
    // and the centre from the box. A width of 200 gives offsets of -100, which puts the centre on
    // the position.
    mSize[1] = mSize[0];
    mBoxOffset[0] = -mSize[0] / 2;
    mBoxOffset[1] = -mSize[0] / 2;
    cDynamic::ResolveResources(arg);
}

cOmni* cOmni::AsOmni()
{
    return this;
}

bool cBlinkLight::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case 53: TransferUInt(reading, text, stream, &mPhase); return true;
    case 156: TransferByte(reading, text, stream, &mDim); return true;
    case 147: TransferInt(reading, text, stream, &mAmplitude[0]); return true;
    case 148: TransferInt(reading, text, stream, &mAmplitude[1]); return true;
    case 149: TransferInt(reading, text, stream, &mAmplitude[2]); return true;
    case 150: TransferInt(reading, text, stream, &mAmplitude[3]); return true;
    case 151: TransferInt(reading, text, stream, &mSecondAmplitude[0]); return true;
    case 152: TransferInt(reading, text, stream, &mSecondAmplitude[1]); return true;
    case 153: TransferInt(reading, text, stream, &mSecondAmplitude[2]); return true;
    case 155: TransferUInt(reading, text, stream, &mPeriod); return true;
    default: return cDynamic::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cBlinkLight::Update()
{
    // Advances even without a template, so the pulse keeps its time.
    mClock += 10;
    if (mProto == nullptr)
        return;
    float e = 1.0f;
    if (mPeriod != 0) {
        // Unsigned like the period and the phase, so a clock that has run
        // past 2^31 still pulses on.
        uint32_t phase = static_cast<uint32_t>(mClock) % mPeriod + mPhase;
        // With period 1000 and phase 0, clock 0 gives 0.5, 250 gives 1 and 750 gives 0. e stays
        // within 0 .. 1, so amplitudes are only ever added in part or in full.
        e = 0.5f + 0.5f * std::sin(kTwoPi * static_cast<float>(phase) / static_cast<float>(mPeriod));
    }

    const cProto& proto = *mProto;
    int32_t values[7] = {
        proto.mColour[kRed] + static_cast<int32_t>(std::lround(e * static_cast<float>(mAmplitude[0]))),
        proto.mColour[kGreen] + static_cast<int32_t>(std::lround(e * static_cast<float>(mAmplitude[1]))),
        proto.mColour[kBlue] + static_cast<int32_t>(std::lround(e * static_cast<float>(mAmplitude[2]))),
        proto.mColour[kAlpha] + static_cast<int32_t>(std::lround(e * static_cast<float>(mAmplitude[3]))),
        proto.mSecondColour[kRed] + static_cast<int32_t>(std::lround(e * static_cast<float>(mSecondAmplitude[0]))),
        proto.mSecondColour[kGreen] + static_cast<int32_t>(std::lround(e * static_cast<float>(mSecondAmplitude[1]))),
        proto.mSecondColour[kBlue] + static_cast<int32_t>(std::lround(e * static_cast<float>(mSecondAmplitude[2]))),
    };
    // Lies in 0 .. 255, as e is at most 1 and mDim is a byte. A dim of 255 turns the light black
    // at the peak of the pulse.
    const int32_t keep = 255 - static_cast<int32_t>(std::lround(e * static_cast<float>(mDim)));
    // Dimming comes before the clamp, so an overshoot offsets part of it: 200 + 255 = 455 with
    // keep 128 gives 228, where clamping first would give 128.
    for (int32_t& value : values) {
        // 64 bits: amplitudes are whole 32-bit numbers from the level file.
        int64_t scaled = static_cast<int64_t>(value) * keep / 255;
        value = scaled < 0 ? 0 : scaled > 255 ? 255 : static_cast<int32_t>(scaled);
    }

    const uint32_t alpha = static_cast<uint32_t>(values[3]);
    const uint32_t colour = Pack(values[0], values[1], values[2], values[3]);
    // The second colour's alpha comes straight from the template; neither the pulse nor the
    // dimming touches it.
    const uint32_t second = Pack(values[4], values[5], values[6], proto.mSecondColour[kAlpha]);
    for (int k = 0; k < 4; ++k) {
        mCornerColour[k] = WithCornerAlpha(colour, proto.mCornerAlpha[k], alpha);
        mCornerSecondColour[k] = second;
    }
}

void LightObjectCorners(cInstance* object)
{
    if (object == nullptr || object->mProto == nullptr || object->mProto->mType < 200)
        return;
    const cProto& proto = *object->mProto;

    const uint32_t colour = PackBytes(proto.mColour);
    const uint32_t second = PackBytes(proto.mSecondColour);
    Accumulator dark[4];
    Accumulator glow[4];
    for (int k = 0; k < 4; ++k) {
        object->mCornerColour[k] = colour;
        object->mCornerSecondColour[k] = second;
        glow[k].rgb[0] = proto.mSecondColour[kRed] / 255.0f;
        glow[k].rgb[1] = proto.mSecondColour[kGreen] / 255.0f;
        glow[k].rgb[2] = proto.mSecondColour[kBlue] / 255.0f;
    }

    const uint8_t* third = proto.mThirdColour;
    // When only the fourth byte is set the lights are still summed, but the blends below use the
    // first three colour channels and leave the colours as they were.
    const bool lit = third[0] != 0 || third[1] != 0 || third[2] != 0 || third[3] != 0;
    if (lit && object->mLevel != nullptr) {
        int32_t layerIndex = 0;
        float parallax[2];
        LayerOf(object, &layerIndex, parallax);
        float boxMin[2];
        float boxMax[2];
        BoxOf(object, boxMin, boxMax);
        const float corners[4][2] = {
            {boxMin[0], boxMin[1]}, {boxMax[0], boxMin[1]}, {boxMax[0], boxMax[1]}, {boxMin[0], boxMax[1]}};

        const cPtrArray<cInstance>& lights = object->mLevel->mLightList;
        for (uint32_t i = 0; i < lights.count; ++i) {
            const cInstance* light = lights.items[i];
            if (light == nullptr || light->mProto == nullptr)
                continue;
            const cProto& lightProto = *light->mProto;
            // The same channel bit must be set on both sides: a light on channel 1 alone does not
            // reach an object on channel 2 alone.
            if ((lightProto.mFlags & proto.mFlags & kLightChannels) == 0)
                continue;
            int32_t lightLayerIndex = 0;
            float lightParallax[2];
            LayerOf(light, &lightLayerIndex, lightParallax);
            if (lightLayerIndex < layerIndex || lightParallax[0] != parallax[0] || lightParallax[1] != parallax[1])
                continue;
            float lightMin[2];
            float lightMax[2];
            BoxOf(light, lightMin, lightMax);
            // A coarse test ahead of the distances. Overlap alone does not light anything: a small
            // light in the middle of a wide object reaches none of its corners and changes
            // nothing.
            if (!BoxesOverlapAsView(lightMin, lightMax, boxMin, boxMax))
                continue;

            const float centre[2] = {lightMin[0] + light->mSize[0] * 0.5f, lightMin[1] + light->mSize[1] * 0.5f};
            // The square of half the width, compared with squared distances to save a root: width
            // 200 gives 10000.
            const float r2 = light->mSize[0] * light->mSize[0] * 0.25f;
            for (int k = 0; k < 4; ++k) {
                const float dx = corners[k][0] - centre[0];
                const float dy = corners[k][1] - centre[1];
                // The alpha of the light's colour is no opacity here but the falloff exponent in
                // eighths.
                const float weight = LightWeight(dx * dx + dy * dy, r2, lightProto.mColour[kAlpha]);
                if (weight == 0.0f)
                    continue;
                dark[k].Add(lightProto.mColour, weight);
                glow[k].Add(lightProto.mSecondColour, weight);
            }
        }
    }

    const uint32_t alpha = proto.mColour[kAlpha];
    const int32_t shifts[3] = {16, 8, 0};  // red, green, blue in a packed colour
    const uint8_t q[3] = {third[kRed], third[kGreen], third[kBlue]};
    for (int k = 0; k < 4; ++k) {
        int32_t c[3];
        int32_t s[3];
        for (int ch = 0; ch < 3; ++ch) {
            c[ch] = Channel(object->mCornerColour[k], shifts[ch]);
            s[ch] = Channel(object->mCornerSecondColour[k], shifts[ch]);
            if (dark[k].count != 0) {
                // Both parts are at most 1, so the factor stays in 0 .. 1 and needs no clamp. A
                // light sum of 0.5 with a third colour of 255 gives 0.5 and takes 200 down to 100;
                // a third colour of 0 keeps 200.
                float factor = 1.0f - q[ch] / 255.0f * dark[k].rgb[ch];
                c[ch] = static_cast<int32_t>(std::lround(factor * static_cast<float>(c[ch])));
            }
            if (glow[k].count != 0) {
                // Moves from the object's own value towards the glow sum by q / 255, so it also
                // stays in 0 .. 255. A second colour of 51 starts the sum at 0.2; a light adding
                // 0.4 makes 0.6, and q = 255 gives 51 + 0.4 * 255 = 153.
                float value = static_cast<float>(s[ch]) + (glow[k].rgb[ch] - s[ch] / 255.0f) * q[ch];
                s[ch] = static_cast<int32_t>(std::lround(value));
            }
        }
        // Runs for unlit objects too, since this is where the corner alphas are applied. The alpha
        // packed as 0 is replaced at once.
        object->mCornerColour[k] = WithCornerAlpha(Pack(c[0], c[1], c[2], 0), proto.mCornerAlpha[k], alpha);
        object->mCornerSecondColour[k] = Pack(s[0], s[1], s[2], Channel(object->mCornerSecondColour[k], 24));
    }
}
