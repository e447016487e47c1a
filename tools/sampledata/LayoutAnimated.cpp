#include "LayoutAnimated.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace sampledata {

namespace {

using lyttools::Object;
using lyttools::Properties;
using lyttools::Record;

constexpr float kTwoPi = 6.28318531f;

// --- the records -------------------------------------------------------------

Properties At(int x, int y, int w, int h)
{
    return {{"_intX", std::to_string(x)},
            {"_intY", std::to_string(y)},
            {"_intWidth", std::to_string(w)},
            {"_intHeight", std::to_string(h)}};
}

// A sprite of the given subtype: its rectangle, its picture, its own keys.
Record Animated(const std::string& name, uint32_t subtype, const std::string& image, int x, int y, int w, int h,
                Properties more = {})
{
    Properties props = At(x, y, w, h);
    props.push_back({"_keyImg", image});
    for (auto& p : more)
        props.push_back(std::move(p));
    return Object(name, 3, subtype, std::move(props));
}

// Sprite subtypes of the moving decorations.
enum Subtype : uint32_t {
    kPlain = 0,
    kLeaf = 2,
    kCloud = 3,
    kWater = 4,
    kSwarm = 7,
    kCaustic = 8,
    kWave = 9,
    kSkew = 10,
    kEyes = 11,
    kFishArea = 12,
    kMapArrow = 13,
    kGlow = 14,
    kFrames = 15,
};

// The colour notation: one decimal number, red in its low byte.
std::string Colour(uint32_t rgb)
{
    const uint32_t r = (rgb >> 16) & 0xFF;
    const uint32_t g = (rgb >> 8) & 0xFF;
    const uint32_t b = rgb & 0xFF;
    return std::to_string(r | (g << 8) | (b << 16));
}

// The main menu's scene, back to front. The sky and the left and right
// margins carry the small things; the sea fills the bottom, where the
// buttons' column only hides what swims behind it.
std::vector<Record> MainMenuScene()
{
    std::vector<Record> s;
    // The sun in the top right corner, its rays turning and breathing.
    s.push_back(Animated("sunRays", kGlow, "anim_sun_rays", 660, -50, 200, 200,
                         {{"_intRotatePeriod", "30000"},
                          {"_intOpacityPeriod", "3000"},
                          {"_intOpacityMin", "120"},
                          {"_intScalePeriod", "5000"},
                          {"_intScalePhase", "1200"},
                          {"_floatScaleMax", "1.08"},
                          {"_floatScaleMin", "0.92"}}));
    s.push_back(Animated("sprSun", kPlain, "anim_sun", 724, 14, 72, 72));
    // Clouds drifting along the top edge, above the title; they wrap round.
    s.push_back(Animated("cloud0", kCloud, "anim_cloud", 40, 0, 120, 46, {{"_floatVelocity", "0.3"}}));
    s.push_back(Animated("cloud1", kCloud, "anim_cloud", 520, 10, 90, 34, {{"_floatVelocity", "-0.2"}}));
    s.push_back(Animated("cloud2", kCloud, "anim_cloud", 300, 2, 100, 38, {{"_floatVelocity", "0.12"}}));
    // A branch in the top left corner with its leaves swinging from their
    // stalks.
    s.push_back(Animated("sprBranch", kPlain, "anim_branch", 0, 0, 220, 90));
    const int leafX[] = {46, 104, 164};
    const int leafY[] = {30, 44, 58};
    const char* const leafPeriod[] = {"1800", "2300", "2000"};
    const char* const leafBase[] = {"8", "-6", "12"};
    for (int i = 0; i < 3; ++i) {
        s.push_back(Animated("leaf" + std::to_string(i), kLeaf, "anim_leaf", leafX[i], leafY[i], 28, 42,
                             {{"_floatAngleBase", leafBase[i]},
                              {"_floatAngleDelta", "14"},
                              {"_intCenterX", "0"},
                              {"_intCenterY", "-24"},
                              {"_intPeriod", leafPeriod[i]}}));
    }
    // A bush on the left shore with eyes that blink out of it now and then.
    s.push_back(Animated("sprBush", kPlain, "anim_bush", 20, 390, 140, 80));
    s.push_back(Animated("eyes", kEyes, "anim_eyes", 70, 418, 40, 16,
                         {{"_intHideBaseDelay", "2500"},
                          {"_intHideNoiseDelay", "3000"},
                          {"_intShowBaseDelay", "1500"},
                          {"_intShowNoiseDelay", "2000"}}));
    // A bird flapping on the right, four frames in a column.
    s.push_back(Animated("bird", kFrames, "anim_bird", 640, 170, 48, 32, {{"_intPeriod", "480"}}));
    // Reeds growing out of the sea, their tops swaying; the mouse pushes them.
    s.push_back(Animated("reeds0", kSkew, "anim_reeds", 660, 330, 80, 156,
                         {{"_intNoisePeriodX", "3100"},
                          {"_intNoisePeriodY", "2300"},
                          {"_floatNoiseX", "3"},
                          {"_floatNoiseY", "7"},
                          {"_intSide", "2"}}));
    s.push_back(Animated("reeds1", kSkew, "anim_reeds", 184, 350, 64, 130,
                         {{"_intNoisePeriodX", "2700"},
                          {"_intNoisePeriodY", "1900"},
                          {"_floatNoiseX", "2"},
                          {"_floatNoiseY", "5"},
                          {"_intSide", "2"}}));
    // The sea: its body with ripples scrolling through the mask, the foam
    // along its edge, the light playing on it.
    s.push_back(Animated("sea", kWater, "anim_water", 0, 470, 800, 130,
                         {{"_keyImgMask", "anim_water_mask"},
                          {"_keyImgTexture", "anim_water_tex"},
                          {"_floatTexScaleX", "0.8"},
                          {"_floatTexScaleY", "2"},
                          {"_intVelocity", "900"},
                          {"_colorItemWater", Colour(0xBEF0FF)},
                          {"_intAlphaColor", "110"},
                          {"_floatAngle", "12"}}));
    s.push_back(Animated("foam", kWave, "anim_wave", 0, 456, 800, 30));
    s.push_back(Animated("light", kCaustic, "anim_caustic", 0, 486, 800, 114, {{"_intAlphaSpr", "90"}}));
    // Two bands of fish and a swarm of small ones in three squads.
    s.push_back(Animated("fishArea0", kFishArea, "anim_fish", 0, 490, 800, 50,
                         {{"_intNumFish", "5"}, {"_keyImgShadow", "anim_fish_shadow"}}));
    s.push_back(Animated("fishArea1", kFishArea, "anim_fish", 0, 540, 800, 56,
                         {{"_intNumFish", "4"}, {"_keyImgShadow", "anim_fish_shadow"}}));
    s.push_back(Animated("swarm", kSwarm, "anim_swarm_fish", 30, 524, 220, 60,
                         {{"_intNumFish0", "6"},
                          {"_intNumFish1", "10"},
                          {"_intNumSquad", "3"},
                          {"_floatScale", "0.8"},
                          {"_keyImgGlossItem", "anim_swarm_gloss"}}));
    // The first button glows, breathing in size and strength.
    s.push_back(Animated("glowStart", kGlow, "anim_button_glow", 210, 146, 380, 120,
                         {{"_intAlphaSpr", "230"},
                          {"_intOpacityPeriod", "1000"},
                          {"_intOpacityMin", "40"},
                          {"_intScalePeriod", "1500"},
                          {"_floatScaleMax", "1.06"},
                          {"_floatScaleMin", "0.94"}}));
    return s;
}

Record* FindItem(lyttools::Layout& layout, const char* name)
{
    for (auto& item : layout.items) {
        if (item.name == name)
            return &item.root;
    }
    std::fprintf(stderr, "sampledata: the layout has no item %s\n", name);
    std::abort();
}

// Inserts the records before the child of that name.
void InsertBefore(Record& root, const char* name, std::vector<Record> records)
{
    auto at = std::find_if(root.children.begin(), root.children.end(),
                           [&](const Record& child) { return child.name == name; });
    if (at == root.children.end()) {
        std::fprintf(stderr, "sampledata: the item %s has no object %s\n", root.name.c_str(), name);
        std::abort();
    }
    root.children.insert(at, std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

// --- the pictures ------------------------------------------------------------------

constexpr Rgba kWhite{255, 255, 255, 255};

// A soft elliptical spot: alpha falls from the centre to the rim.
void SoftSpot(Canvas& c, float cx, float cy, float rx, float ry, Rgba colour, float power)
{
    const int x0 = static_cast<int>(std::floor(cx - rx));
    const int x1 = static_cast<int>(std::ceil(cx + rx));
    const int y0 = static_cast<int>(std::floor(cy - ry));
    const int y1 = static_cast<int>(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 1.0f)
                c.Blend(x, y, colour, std::pow(1.0f - d, power));
        }
    }
}

Canvas Cloud()
{
    Canvas c(128, 56);
    const Rgba shade = RgbaOf(0xD2DEEE, 235);
    const Rgba body = RgbaOf(0xFFFFFF, 240);
    c.Ellipse(64.0f, 40.0f, 56.0f, 13.0f, shade);
    for (int pass = 0; pass < 2; ++pass) {
        const float lift = pass == 0 ? 0.0f : -3.0f;
        const Rgba colour = pass == 0 ? shade : body;
        c.Ellipse(36.0f, 34.0f + lift, 24.0f, 16.0f, colour);
        c.Ellipse(64.0f, 26.0f + lift, 26.0f, 21.0f, colour);
        c.Ellipse(92.0f, 33.0f + lift, 24.0f, 16.0f, colour);
        c.Ellipse(64.0f, 38.0f + lift, 52.0f, 11.0f, colour);
    }
    return c;
}

Canvas Branch()
{
    Canvas c(220, 90);
    const Rgba bark = RgbaOf(0x6A4424);
    c.Curve(-4.0f, 14.0f, 90.0f, 10.0f, 214.0f, 52.0f, 14.0f, 4.0f, bark);
    // Twigs the leaves hang from (the leaves' stalk tops).
    c.Line(60.0f, 14.0f, 60.0f, 30.0f, 3.0f, bark);
    c.Line(118.0f, 20.0f, 118.0f, 44.0f, 3.0f, bark);
    c.Line(178.0f, 36.0f, 178.0f, 58.0f, 2.5f, bark);
    // A few leaves that stay still.
    c.Ellipse(24.0f, 24.0f, 12.0f, 6.0f, RgbaOf(0x3C8C32));
    c.Ellipse(150.0f, 22.0f, 11.0f, 5.0f, RgbaOf(0x4AA03C));
    c.Ellipse(206.0f, 44.0f, 9.0f, 5.0f, RgbaOf(0x3C8C32));
    return c;
}

Canvas Leaf()
{
    Canvas c(28, 48);
    c.Line(14.0f, 0.0f, 14.0f, 10.0f, 2.0f, RgbaOf(0x6A4424));
    c.Polygon({14.0f, 8.0f, 24.0f, 18.0f, 26.0f, 30.0f, 14.0f, 47.0f, 2.0f, 30.0f, 4.0f, 18.0f}, RgbaOf(0x2E8C2A));
    c.Polygon({14.0f, 11.0f, 21.0f, 19.0f, 22.0f, 29.0f, 14.0f, 42.0f}, RgbaOf(0x4EB446));
    c.Line(14.0f, 10.0f, 14.0f, 42.0f, 1.2f, RgbaOf(0xA8E08C));
    return c;
}

Canvas Bush()
{
    Canvas c(140, 80);
    const Rgba dark = RgbaOf(0x1E5A28);
    const Rgba mid = RgbaOf(0x2E7A34);
    c.Ellipse(36.0f, 56.0f, 34.0f, 24.0f, dark);
    c.Ellipse(70.0f, 40.0f, 42.0f, 34.0f, dark);
    c.Ellipse(106.0f, 56.0f, 34.0f, 24.0f, dark);
    c.Ellipse(52.0f, 36.0f, 16.0f, 12.0f, mid);
    c.Ellipse(92.0f, 30.0f, 14.0f, 10.0f, mid);
    c.Ellipse(118.0f, 50.0f, 12.0f, 9.0f, mid);
    return c;
}

Canvas Eyes()
{
    Canvas c(40, 16);
    for (const float cx : {10.0f, 30.0f}) {
        c.Ellipse(cx, 8.0f, 8.0f, 6.5f, RgbaOf(0xF4E04A));
        c.Ellipse(cx, 8.0f, 2.2f, 5.5f, RgbaOf(0x101010));
        c.Ellipse(cx - 3.0f, 5.5f, 1.5f, 1.2f, kWhite);
    }
    return c;
}

Canvas Sun()
{
    Canvas c(72, 72);
    c.Ellipse(36.0f, 36.0f, 34.0f, 34.0f, RgbaOf(0xFFB428));
    c.Ellipse(36.0f, 36.0f, 30.0f, 30.0f, RgbaOf(0xFFDC46));
    c.Ellipse(28.0f, 26.0f, 10.0f, 8.0f, RgbaOf(0xFFF5B4, 200));
    return c;
}

Canvas SunRays()
{
    Canvas c(160, 160);
    SoftSpot(c, 80.0f, 80.0f, 70.0f, 70.0f, RgbaOf(0xFFE68C), 1.6f);
    for (int i = 0; i < 12; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / 12.0f;
        const float spread = 0.09f;
        const float r = i % 2 == 0 ? 78.0f : 62.0f;
        c.Triangle(80.0f + std::cos(a - spread) * 30.0f, 80.0f + std::sin(a - spread) * 30.0f,
                   80.0f + std::cos(a + spread) * 30.0f, 80.0f + std::sin(a + spread) * 30.0f,
                   80.0f + std::cos(a) * r, 80.0f + std::sin(a) * r, RgbaOf(0xFFE68C, 150));
    }
    return c;
}

Canvas ButtonGlow()
{
    Canvas c(160, 64);
    SoftSpot(c, 80.0f, 32.0f, 79.0f, 31.0f, RgbaOf(0xFFE68C), 1.2f);
    return c;
}

// Four frames of a bird in one column: wings up, level, down, level.
Canvas Bird()
{
    Canvas c(48, 128);
    const float tips[] = {-13.0f, -3.0f, 9.0f, -3.0f};
    const Rgba body = RgbaOf(0x2C3440);
    for (int f = 0; f < 4; ++f) {
        const float oy = 32.0f * static_cast<float>(f);
        c.Triangle(16.0f, oy + 17.0f, 28.0f, oy + 17.0f, 30.0f, oy + 17.0f + tips[f], Mix(body, kWhite, 0.25f));
        c.Ellipse(24.0f, oy + 19.0f, 11.0f, 5.0f, body);
        c.Ellipse(35.0f, oy + 16.0f, 5.0f, 4.5f, body);
        c.Triangle(39.0f, oy + 14.5f, 39.0f, oy + 18.0f, 45.0f, oy + 16.5f, RgbaOf(0xF0A028));
        c.Triangle(14.0f, oy + 18.0f, 4.0f, oy + 14.0f, 5.0f, oy + 23.0f, body);
        c.Triangle(18.0f, oy + 17.0f, 26.0f, oy + 17.0f, 21.0f, oy + 17.0f + tips[f] * 1.2f, body);
        c.Ellipse(36.5f, oy + 15.0f, 1.2f, 1.2f, kWhite);
    }
    return c;
}

Canvas Reeds()
{
    Canvas c(72, 144);
    struct Blade {
        float x0, cx, cy, x1, y1;
        uint32_t rgb;
    };
    const Blade blades[] = {
        {14.0f, 10.0f, 70.0f, 4.0f, 20.0f, 0x3C8C32},   {26.0f, 28.0f, 60.0f, 22.0f, 4.0f, 0x4AA03C},
        {36.0f, 40.0f, 70.0f, 50.0f, 12.0f, 0x2E7A2A}, {46.0f, 52.0f, 80.0f, 66.0f, 30.0f, 0x4AA03C},
        {32.0f, 30.0f, 90.0f, 16.0f, 50.0f, 0x5AB446},
    };
    for (const Blade& b : blades)
        c.Curve(b.x0, 143.0f, b.cx, b.cy, b.x1, b.y1, 5.0f, 1.5f, RgbaOf(b.rgb));
    // Cattails on two stems.
    c.Line(24.0f, 143.0f, 30.0f, 14.0f, 2.0f, RgbaOf(0x5A7A32));
    c.Ellipse(30.0f, 26.0f, 4.0f, 11.0f, RgbaOf(0x7A4A28));
    c.Line(44.0f, 143.0f, 42.0f, 30.0f, 2.0f, RgbaOf(0x5A7A32));
    c.Ellipse(42.0f, 42.0f, 3.5f, 10.0f, RgbaOf(0x6A4020));
    return c;
}

// The sea's body: light at its top edge, deep below.
Canvas Water()
{
    Canvas c(800, 130);
    c.VerticalGradient(0, 0, 800, 130, RgbaOf(0x46A8DC, 215), RgbaOf(0x0E3A62));
    return c;
}

// How much of the ripples shows: much at the top, little in the depth.
// Only its red channel counts.
Canvas WaterMask()
{
    Canvas c(800, 130);
    for (int y = 0; y < 130; ++y) {
        for (int x = 0; x < 800; ++x) {
            const float t = static_cast<float>(y) / 129.0f;
            const float wobble = 0.08f * std::sin(kTwoPi * static_cast<float>(x) / 400.0f);
            const float v = std::clamp(0.9f - 0.7f * t + wobble, 0.0f, 1.0f);
            const auto level = static_cast<uint8_t>(std::lround(v * 255.0f));
            c.Set(x, y, Rgba{level, level, level, 255});
        }
    }
    return c;
}

// Ripples that tile in both directions.
Canvas WaterTexture()
{
    Canvas c(128, 128);
    const Rgba deep = RgbaOf(0x1E64A0);
    const Rgba crest = RgbaOf(0xE6F8FF);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float u = static_cast<float>(x) / 128.0f;
            const float v = static_cast<float>(y) / 128.0f;
            const float a = std::sin(kTwoPi * (2.0f * u + 0.3f * std::sin(kTwoPi * 3.0f * v)));
            const float b = std::sin(kTwoPi * (v + u));
            const float w = std::clamp(0.5f + 0.3f * a + 0.2f * b, 0.0f, 1.0f);
            c.Set(x, y, Mix(deep, crest, w * w * w));
        }
    }
    return c;
}

// A net of light lines for the additive caustic.
Canvas Caustic()
{
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float u = static_cast<float>(x) / 128.0f;
            const float v = static_cast<float>(y) / 128.0f;
            const float l1 = std::fabs(std::sin(kTwoPi * (2.0f * u + 0.25f * std::sin(kTwoPi * 2.0f * v))));
            const float l2 = std::fabs(std::sin(kTwoPi * (2.0f * v + 0.25f * std::sin(kTwoPi * 2.0f * u))));
            const float light = std::min(1.0f, std::pow(1.0f - l1, 6.0f) + std::pow(1.0f - l2, 6.0f));
            c.Set(x, y, RgbaOf(0xC8F0FF, static_cast<uint8_t>(std::lround(light * 255.0f))));
        }
    }
    return c;
}

// The foam along the sea's edge: a wavy white crest fading downwards.
Canvas Wave()
{
    Canvas c(256, 32);
    for (int x = 0; x < 256; ++x) {
        const float top = 10.0f + 5.0f * std::sin(kTwoPi * static_cast<float>(x) / 64.0f);
        for (int y = 0; y < 32; ++y) {
            const float d = static_cast<float>(y) + 0.5f - top;
            if (d < -1.0f)
                continue;
            const float edge = std::clamp(d + 1.0f, 0.0f, 1.0f);
            const float fade = std::clamp(1.0f - d / (31.0f - top), 0.0f, 1.0f);
            c.Blend(x, y, RgbaOf(0xF0FAFF, static_cast<uint8_t>(std::lround(220.0f * fade))), edge);
        }
    }
    return c;
}

// A fish facing left, as the bands of fish draw it.
Canvas Fish()
{
    Canvas c(48, 24);
    c.Triangle(34.0f, 12.0f, 47.0f, 3.0f, 47.0f, 21.0f, RgbaOf(0xD2641E));
    c.Triangle(16.0f, 6.0f, 30.0f, 5.0f, 26.0f, 0.5f, RgbaOf(0xD2641E));
    c.Ellipse(21.0f, 12.0f, 18.0f, 8.0f, RgbaOf(0xF08C28));
    c.Ellipse(21.0f, 15.0f, 13.0f, 4.0f, RgbaOf(0xFFC878));
    c.Ellipse(9.0f, 10.0f, 2.6f, 2.6f, kWhite);
    c.Ellipse(8.5f, 10.0f, 1.3f, 1.3f, RgbaOf(0x101010));
    return c;
}

Canvas FishShadow()
{
    Canvas c(48, 16);
    SoftSpot(c, 24.0f, 8.0f, 22.0f, 7.0f, RgbaOf(0x08203C, 170), 0.8f);
    return c;
}

// The swarm's small fish facing left, and the glint laid over it.
Canvas SwarmFish()
{
    Canvas c(24, 10);
    c.Triangle(18.0f, 5.0f, 24.0f, 1.0f, 24.0f, 9.0f, RgbaOf(0x5A86AA));
    c.Ellipse(11.0f, 5.0f, 9.5f, 4.0f, RgbaOf(0x8CB4D2));
    c.Ellipse(11.0f, 6.5f, 7.0f, 2.0f, RgbaOf(0xD2E6F0));
    c.Ellipse(4.0f, 4.0f, 1.0f, 1.0f, RgbaOf(0x101820));
    return c;
}

Canvas SwarmGloss()
{
    Canvas c(24, 10);
    SoftSpot(c, 11.0f, 4.0f, 9.0f, 3.0f, kWhite, 0.7f);
    return c;
}

// The map's arrow, pointing down.
Canvas Arrow()
{
    Canvas c(40, 48);
    const Rgba rim = RgbaOf(0x6A3C0A);
    c.Rect(12.0f, 0.0f, 16.0f, 28.0f, rim, 3.0f);
    c.Triangle(0.0f, 22.0f, 40.0f, 22.0f, 20.0f, 48.0f, rim);
    c.Rect(15.0f, 2.0f, 10.0f, 25.0f, RgbaOf(0xFFD23C), 2.0f);
    c.Triangle(5.0f, 25.0f, 35.0f, 25.0f, 20.0f, 44.0f, RgbaOf(0xFFD23C));
    return c;
}

} // namespace

void AddAnimatedSprites(lyttools::Layout& layout)
{
    // Behind everything but the background: the title, the greeting and
    // the buttons come after them and stay on top.
    InsertBefore(*FindItem(layout, "mnMainMenu"), "txtTitle", MainMenuScene());

    // The map's arrow above the play button, before it in the list.
    InsertBefore(*FindItem(layout, "mnMapMenu"), "btnPlay",
                 {Animated("arrowPlay", kMapArrow, "anim_arrow", 652, 488, 40, 48)});
}

void AppendAnimatedImages(std::vector<UiImage>& images)
{
    auto add = [&](const std::string& key, Canvas picture, int rows = 1, bool alpha = true) {
        UiImage image;
        image.key = key;
        image.path = "data\\ui\\" + key + ".tga";
        image.rows = rows;
        image.alpha = alpha;
        image.picture = std::move(picture);
        images.push_back(std::move(image));
    };
    add("anim_sun_rays", SunRays());
    add("anim_sun", Sun());
    add("anim_cloud", Cloud());
    add("anim_branch", Branch());
    add("anim_leaf", Leaf());
    add("anim_bush", Bush());
    add("anim_eyes", Eyes());
    add("anim_bird", Bird(), 4);
    add("anim_reeds", Reeds());
    add("anim_water", Water());
    add("anim_water_mask", WaterMask(), 1, false);
    add("anim_water_tex", WaterTexture(), 1, false);
    add("anim_wave", Wave());
    add("anim_caustic", Caustic());
    add("anim_fish", Fish());
    add("anim_fish_shadow", FishShadow());
    add("anim_swarm_fish", SwarmFish());
    add("anim_swarm_gloss", SwarmGloss());
    add("anim_button_glow", ButtonGlow());
    add("anim_arrow", Arrow());
}

} // namespace sampledata
