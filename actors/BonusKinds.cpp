/*
 * Turns sections of bonus.ini into cBonusInfo records and draws the glow layers those records
 * describe. LoadBonusInfo fills one record and calls LoadBonusGlow for each of its two layers;
 * later FindBonusInfo fetches a record from the level's context, and DrawBonusGlow works out a
 * layer's colour and angle from the tick clock alone, keeping no state between calls. The ini
 * reader leaves its numbers in the globals gIniInt and gIniFloat, so each result has to be taken
 * before the next read.
 */
#include "actors/BonusKinds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "media/images/Image.h"
#include "world/level/Context.h"
#include "world/ImageCache.h"
#include "world/objects/Instance.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/QuadDraw.h"

namespace {

constexpr float kPi = 3.14159265f;

int32_t ReadInt(const char* section, const char* key)
{
    // The call reports whether a value was read and the value itself waits in gIniInt; on failure
    // that global is ignored and 0 is used.
    return IniReadInt(kBonusIniPath, section, key) ? gIniInt : 0;
}

// Times and periods are never negative.
int32_t ReadTime(const char* section, const char* key)
{
    return IniHoldInt(ReadInt(section, key), 0, INT32_MAX, kBonusIniPath, section, key);
}

// Milliseconds to ticks of 10 ms, truncating; in 64 bits so that a large
// value in the file cannot overflow on the way.
int32_t MsToTicks(int32_t ms)
{
    // 1255 ms become 125 ticks, and 9 ms become 0, which DrawBonusGlow treats as standing still.
    return static_cast<int32_t>(static_cast<int64_t>(ms) * 100 / 1000);
}

// A decimal truncated toward zero, kept inside the int range (a huge value
// in the file would not convert at all).
int32_t ReadTruncated(const char* section, const char* key)
{
    if (!IniReadFloat(kBonusIniPath, section, key))
        return 0;
    const double value = gIniFloat;
    // Only a NaN differs from itself; it has no integer value, so it counts as 0.
    if (!(value == value))
        return 0;
    // The limits are compared as doubles because a float cannot hold 2147483647 exactly. Values
    // inside them lose their fraction: -3.7 becomes -3.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Appends the layer number to a key, so "glow_r" and 1 give "glow_r1". Callers use c_str() on the
// temporary inside the same call, where it is still alive; storing that pointer would leave it
// dangling.
std::string Key(const char* base, int32_t d)
{
    char key[64];
    std::snprintf(key, sizeof(key), "%s%d", base, static_cast<int>(d));
    return key;
}

} // namespace

void LoadBonusInfo(uint8_t kind, const char* section, cBonusInfo* out)
{
    out->kind = kind;
    // The field has 16 bits, so only scores from -32768 to 32767 survive the cast unchanged.
    out->score = static_cast<int16_t>(ReadInt(section, "score"));
    // Read as long as the reader allows, then cut to the field: a name of
    // 128 characters or more keeps its first 127.
    char sound[512] = {};
    if (!IniReadString(kBonusIniPath, section, "sound", sound, sizeof(sound)))
        sound[0] = 0;
    // Clearing the whole field first supplies the closing zero, since the copy below fills at most
    // all but its last byte.
    std::memset(out->sound, 0, sizeof(out->sound));
    std::memcpy(out->sound, sound, std::min(std::strlen(sound), sizeof(out->sound) - 1));
    LoadAnimation(kBonusIniPath, &out->animation, section);
    out->destroyTime = ReadTime(section, "destroy_time");
    LoadBonusGlow(&out->glow[0], section, 0);
    LoadBonusGlow(&out->glow[1], section, 1);
}

bool LoadBonusGlow(cBonusGlow* layer, const char* section, int32_t d)
{
    char name[512] = {};
    if (!IniReadString(kBonusIniPath, section, Key("glow", d).c_str(), name, sizeof(name)))
        return false;
    // An empty name leaves before any field is written, so the layer keeps its earlier contents.
    if (name[0] == 0)
        return true;
    // Without an image cache the image is null and DrawBonusGlow skips the layer, but the other
    // fields are still read.
    layer->image = gImageCache != nullptr ? gImageCache->GetImage(name, 0)->image : nullptr;
    layer->rotationPeriod = MsToTicks(ReadTime(section, Key("glow_rotate_period", d).c_str()));
    static const char* const kChannels[4] = {"glow_r", "glow_g", "glow_b", "glow_a"};
    static const char* const kDeltas[4] = {"glow_delta_r", "glow_delta_g", "glow_delta_b", "glow_delta_a"};
    for (int32_t c = 0; c < 4; ++c)
        layer->colour[c] = ReadInt(section, Key(kChannels[c], d).c_str());
    // The swings may be negative, which makes the colour fall below its base instead of rising
    // above it.
    for (int32_t c = 0; c < 4; ++c)
        layer->colourDelta[c] = ReadTruncated(section, Key(kDeltas[c], d).c_str());
    layer->colourPeriod = MsToTicks(ReadTime(section, Key("glow_color_period", d).c_str()));
    const bool sized = IniReadFloat(kBonusIniPath, section, Key("glow_size", d).c_str());
    layer->size = sized ? IniHoldFloat(gIniFloat, 0.0f, FLT_MAX, kBonusIniPath, section, Key("glow_size", d).c_str())
                        : 0.0f;
    return sized;
}

void DrawBonusGlow(int32_t d, const cBonusGlow& layer, const float position[2], uint32_t t,
                   const float parallax[2])
{
    if (layer.image == nullptr)
        return;
    // A period of 0 would divide by zero: the layer then keeps the pulse and
    // the angle it has at clock 0.
    float phase = static_cast<float>(d) * kPi / 2.0f;
    // One colourPeriod advances the phase by pi, half a cosine wave. Layer 0 therefore starts at
    // pulse 1, reaches 0 after one period and is back at 1 after two; layer 1 starts at 0.5.
    if (layer.colourPeriod != 0)
        phase = kPi * static_cast<float>(t) / static_cast<float>(layer.colourPeriod) + phase;
    const float pulse = 0.5f + 0.5f * std::cos(phase);
    int32_t channel[4];
    for (int32_t c = 0; c < 4; ++c) {
        // With a base of 100 and a swing of 50, the channel runs between 100 at pulse 0 and 150 at
        // pulse 1.
        const float value = static_cast<float>(layer.colour[c]) + static_cast<float>(layer.colourDelta[c]) * pulse;
        channel[c] = static_cast<int32_t>(std::lround(value));
    }
    const uint32_t colour = PackColor(channel[0], channel[1], channel[2], channel[3]);

    // Whole degrees; the product wraps in 32 bits like the clock itself.
    const uint32_t turned = t * 360u;
    int64_t angle = 0;
    // With a period of 200 ticks, clock 50 gives 18000 / 200 = 90 degrees.
    if (layer.rotationPeriod > 0)
        angle = turned / static_cast<uint32_t>(layer.rotationPeriod);
    else if (layer.rotationPeriod < 0)
        angle = -static_cast<int64_t>(turned / (0u - static_cast<uint32_t>(layer.rotationPeriod)));
    angle += 90 * static_cast<int64_t>(d);

    // Starting half a size left of and above the point centres the square on it.
    const float offset[2] = {-layer.size / 2.0f, -layer.size / 2.0f};
    const float size[2] = {layer.size, layer.size};
    DrawGlowSprite(layer.image, offset, size, position, static_cast<float>(angle), parallax, colour, 0);
}

const cBonusInfo* FindBonusInfo(const cLevel* level, uint8_t kind)
{
    // The kind is unsigned, so the upper bound is the only one to test, and it must hold before
    // the table is indexed.
    if (kind >= kBonusKindCount || level == nullptr || level->mContext == nullptr)
        return nullptr;
    return &level->mContext->mBonusInfo[kind];
}

void ReportBadBonusKind(const cInstance& coin, uint8_t kind)
{
    // Only writes the message: the coin is const here, so switching it off is left to the caller.
    std::fprintf(stderr, "coin at (%g, %g): kind %u is not a bonus kind (0 .. %d); the coin is switched off\n",
                 static_cast<double>(coin.mPosition[0]), static_cast<double>(coin.mPosition[1]),
                 static_cast<unsigned>(kind), static_cast<int>(kBonusKindCount - 1));
}
