// The hero: a cat drawn from ellipses, triangles and a curved tail, one cel
// row per frame, for every animation section of "data\objects\hero\cat.ini".
#include <cmath>
#include <functional>

#include "ObjectsCommon.h"

namespace sampledata::objects {

namespace {

// The 64 x 64 figure sits in a cel 80 wide and 100 high, its feet 14 rows
// above the bottom: the cels are stacked in one picture, and a filtered
// draw of one cel takes in a little of the next cel's top row and of the
// one before's bottom row, which must be empty, or the paws of one frame
// show as dashes over the head of the next. The tail of the cat on a
// ladder or a rope, dying or cheering hangs up to 12 rows below its feet.
// The cel reaches 22 rows above the figure and 14 below it. The double
// jump turns the picture about the cel's middle (row 50), so the cat
// balled up in it (rows 34 to 76) turns about a point 5 rows above its
// own middle.
constexpr int kCelWidth = 80;
constexpr int kCelHeight = 100;
constexpr float kFigureX = 8.0f;
constexpr float kFigureY = 22.0f;

// The position is between the paws, on the ground: the cel hangs above it,
// centred, reaching the empty rows below the ground, and the box stands on
// it. On its feet, crouching and swimming, the cat's box spans its figure
// from the tail to the whiskers, the way its picture is mirrored about the
// box when it looks left: a wall stops its head at the rock's face, not 14
// units inside it, and it stands on a ledge while any of it does. So that
// the figure keeps within the box but for its whiskers' tips, a tail on
// the move streams back no further than half way (a cat turning away from
// a wall keeps it out of the rock), and no paw on the ground reaches below
// a standing cat's. Climbing and cheering it stands up, its head over its
// hind paws: its box is the upright figure's, narrow enough to hang on a
// rope ladder beside a wall.
constexpr CelGeometry kBodyBox{-40, -86, -32, -48, 64, 48};
constexpr CelGeometry kCrouchBox{-40, -86, -32, -30, 64, 30};
constexpr CelGeometry kUprightBox{-40, -86, -18, -48, 36, 48};

enum HeroBox { kBody, kCrouching, kUpright };

using PoseAt = std::function<AnimalPose(int frame, int frames)>;

Canvas DrawCel(const AnimalLook& look, const AnimalPose& pose, bool flash)
{
    Canvas cel(kCelWidth, kCelHeight);
    Pen pen(cel);
    pen.SetPlacement(1.0f, kFigureX + pose.dx, kFigureY + pose.dy);
    DrawAnimal(pen, look, pose);
    if (flash)
        cel.Tint(RgbaOf(0xFF9090));
    return cel;
}

float Phase(int frame, int frames)
{
    return 2.0f * kPi * static_cast<float>(frame) / static_cast<float>(frames);
}

float Progress(int frame, int frames)
{
    return frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames - 1) : 1.0f;
}

// Legs in a trot: diagonal pairs together.
void Trot(AnimalPose& pose, float phase, float swing)
{
    const float s = std::sin(phase) * swing;
    pose.legs[0] = -s;
    pose.legs[1] = s;
    pose.legs[2] = s;
    pose.legs[3] = -s;
}

// Legs in a gallop: front pair and back pair together.
void Gallop(AnimalPose& pose, float phase, float swing)
{
    const float s = std::sin(phase) * swing;
    const float c = std::sin(phase + 0.6f) * swing;
    pose.legs[0] = -s;
    pose.legs[2] = -s * 0.9f;
    pose.legs[1] = c;
    pose.legs[3] = c * 0.9f;
}

// The cat standing up on its hind legs (turned a quarter back).
AnimalPose Upright()
{
    AnimalPose pose;
    pose.angle = -kPi / 2.0f + 0.15f;
    pose.dx = -2.0f;
    pose.dy = 0.0f;
    pose.headDx = 2.0f;
    pose.headTurn = kPi / 2.0f - 0.3f;
    pose.tail = -0.5f;
    return pose;
}

// Climbing: upright, paws reaching up and pulling down in turn.
AnimalPose Climb(float phase, float lean)
{
    AnimalPose pose = Upright();
    pose.angle += lean;
    const float s = std::sin(phase);
    pose.legs[1] = 1.2f + 0.5f * s;
    pose.legs[3] = 1.2f - 0.5f * s;
    pose.legs[0] = 0.3f - 0.3f * s;
    pose.legs[2] = 0.3f + 0.3f * s;
    pose.dy = std::fabs(s) * -2.0f;
    return pose;
}

AnimalPose Lying(float amount)
{
    AnimalPose pose;
    pose.squash = 1.0f - 0.25f * amount;
    pose.bodyDrop = 9.0f * amount;
    pose.legLength = 15.0f - 9.0f * amount;
    for (float& leg : pose.legs)
        leg = 1.3f * amount;
    pose.headDy = 4.0f * amount;
    pose.tail = -0.6f * amount;
    return pose;
}

struct HeroAnimation {
    const char* section;
    int frames;
    int timeMs;
    HeroBox box;
    PoseAt pose;
    bool flash = false;
};

std::vector<HeroAnimation> HeroAnimations()
{
    std::vector<HeroAnimation> list;
    list.push_back({"run", 8, 480, kBody, [](int k, int n) {
                        AnimalPose p;
                        const float ph = Phase(k, n);
                        Gallop(p, ph, 0.9f);
                        p.dy = -3.0f * std::fabs(std::sin(ph));
                        p.bodyTilt = 0.08f * std::sin(ph);
                        p.tail = -0.5f;
                        return p;
                    }});
    list.push_back({"stand", 4, 1200, kBody, [](int k, int n) {
                        AnimalPose p;
                        p.squash = 1.0f + 0.03f * std::sin(Phase(k, n));
                        p.tail = 0.3f * std::sin(Phase(k, n));
                        return p;
                    }});
    list.push_back({"walk", 8, 800, kBody, [](int k, int n) {
                        AnimalPose p;
                        const float ph = Phase(k, n);
                        Trot(p, ph, 0.45f);
                        p.dy = -1.0f * std::fabs(std::sin(ph));
                        p.tail = 0.2f;
                        return p;
                    }});
    list.push_back({"crouch", 4, 600, kCrouching, [](int k, int n) {
                        AnimalPose p;
                        p.squash = 0.65f;
                        p.bodyDrop = 7.0f;
                        p.legLength = 9.0f;
                        Trot(p, Phase(k, n), 0.6f);
                        p.headDy = 5.0f;
                        p.tail = -0.5f;
                        return p;
                    }});
    list.push_back({"brake", 2, 200, kBody, [](int k, int) {
                        AnimalPose p;
                        for (float& leg : p.legs)
                            leg = 0.45f + 0.05f * static_cast<float>(k);
                        p.bodyTilt = -0.12f;
                        p.dy = 2.0f;
                        p.tail = 0.6f;
                        return p;
                    }});
    list.push_back({"idle2", 8, 1600, kBody, [](int k, int n) {
                        // Washes a paw.
                        AnimalPose p;
                        const float lift = std::sin(kPi * Progress(k, n));
                        p.legs[3] = 2.2f * lift;
                        p.headDy = 2.0f * lift;
                        p.eyesClosed = lift > 0.5f;
                        p.tail = 0.3f + 0.6f * std::sin(Phase(k, n));
                        return p;
                    }});
    list.push_back({"idle3", 8, 2400, kBody, [](int k, int n) {
                        AnimalPose p = Lying(1.0f);
                        p.squash += 0.04f * std::sin(Phase(k, n));
                        p.eyesClosed = true;
                        return p;
                    }});
    list.push_back({"idle3_in", 4, 600, kBody, [](int k, int n) {
                        AnimalPose p = Lying(Progress(k, n));
                        p.eyesClosed = k == n - 1;
                        return p;
                    }});
    list.push_back({"jump_up", 4, 300, kBody, [](int k, int n) {
                        AnimalPose p;
                        const float t = Progress(k, n);
                        p.bodyTilt = -0.25f;
                        p.legs[0] = p.legs[2] = -0.9f - 0.2f * t;
                        p.legs[1] = p.legs[3] = 0.9f + 0.2f * t;
                        p.tail = -0.5f;
                        p.dy = -2.0f;
                        return p;
                    }});
    list.push_back({"jump_down", 4, 300, kBody, [](int k, int n) {
                        AnimalPose p;
                        const float t = Progress(k, n);
                        p.bodyTilt = 0.15f;
                        p.legs[0] = p.legs[2] = 0.2f - 0.2f * t;
                        p.legs[1] = p.legs[3] = 0.6f - 0.3f * t;
                        p.dy = -1.0f;
                        p.tail = 0.8f;
                        return p;
                    }});
    list.push_back({"jump_double", 8, 400, kBody, [](int k, int n) {
                        // Tucked into a ball: the game itself turns the
                        // sprite while the second jump lasts.
                        AnimalPose p = Lying(0.6f);
                        p.bodyDrop = 0.0f;
                        p.squash = 0.9f;
                        p.dy = -2.0f;
                        p.tail = 0.6f * std::sin(Phase(k, n));
                        p.eyesClosed = k % 4 == 0;
                        return p;
                    }});
    list.push_back({"swim", 8, 800, kBody, [](int k, int n) {
                        AnimalPose p;
                        const float ph = Phase(k, n);
                        for (int leg = 0; leg < 4; ++leg)
                            p.legs[leg] = 1.0f + 0.6f * std::sin(ph + static_cast<float>(leg) * kPi / 2.0f);
                        p.legLength = 13.0f;
                        p.tail = -1.0f;
                        p.dy = -6.0f;
                        return p;
                    }});
    list.push_back({"swim_idle", 6, 900, kBody, [](int k, int n) {
                        AnimalPose p;
                        const float ph = Phase(k, n);
                        p.angle = -0.5f;
                        Trot(p, ph, 0.5f);
                        p.dy = -8.0f + std::sin(ph);
                        p.tail = -0.5f;
                        return p;
                    }});
    list.push_back({"swim_idle_in", 3, 300, kBody, [](int k, int n) {
                        AnimalPose p;
                        p.angle = -0.5f * Progress(k, n);
                        p.dy = -6.0f - 2.0f * Progress(k, n);
                        p.tail = -0.8f;
                        return p;
                    }});
    list.push_back({"tunnel", 6, 600, kCrouching, [](int k, int n) {
                        AnimalPose p;
                        p.squash = 0.6f;
                        p.bodyDrop = 8.0f;
                        p.legLength = 8.0f;
                        Trot(p, Phase(k, n), 0.7f);
                        p.headDy = 6.0f;
                        p.tail = -0.5f;
                        return p;
                    }});
    list.push_back({"tunnel_in", 4, 400, kCrouching, [](int k, int n) {
                        AnimalPose p;
                        const float t = Progress(k, n);
                        p.squash = 1.0f - 0.4f * t;
                        p.bodyDrop = 8.0f * t;
                        p.legLength = 15.0f - 7.0f * t;
                        p.headDy = 6.0f * t;
                        p.tail = -0.5f * t;
                        return p;
                    }});
    list.push_back({"stair", 6, 600, kUpright, [](int k, int n) { return Climb(Phase(k, n), 0.0f); }});
    list.push_back({"h_rope", 6, 600, kUpright, [](int k, int n) {
                        // Hanging under a rope by the front paws.
                        AnimalPose p = Climb(Phase(k, n), 0.2f);
                        p.legs[0] = p.legs[2] = 0.1f;
                        p.dy = -5.0f;
                        return p;
                    }});
    list.push_back({"v_rope", 6, 600, kUpright, [](int k, int n) { return Climb(Phase(k, n), -0.1f); }});
    list.push_back({"d_rope", 6, 600, kUpright, [](int k, int n) { return Climb(Phase(k, n), 0.6f); }});
    list.push_back({"kick", 6, 300, kBody, [](int k, int n) {
                        AnimalPose p;
                        const float strike = std::sin(kPi * Progress(k, n));
                        p.legs[3] = 1.6f * strike;
                        p.legs[1] = 0.3f * strike;
                        p.legs[0] = p.legs[2] = -0.3f * strike;
                        p.bodyTilt = 0.1f * strike;
                        p.mouthOpen = strike > 0.5f;
                        return p;
                    }});
    list.push_back({"damage", 4, 400, kBody,
                    [](int k, int) {
                        AnimalPose p;
                        p.bodyTilt = -0.3f;
                        p.legs[0] = p.legs[2] = -0.6f;
                        p.legs[1] = p.legs[3] = 0.7f;
                        p.eyesCrossed = true;
                        p.mouthOpen = true;
                        p.dx = (k % 2 == 0) ? -2.0f : 0.0f;
                        p.dy = -1.0f;
                        p.tail = 1.0f;
                        return p;
                    },
                    true});
    list.push_back({"die", 8, 1000, kBody, [](int k, int n) {
                        // Rolls onto its back.
                        const float t = Progress(k, n);
                        AnimalPose p;
                        p.angle = kPi * t;
                        p.dy = -6.0f * std::sin(kPi * t) - 8.0f * t;
                        p.legs[0] = p.legs[2] = -0.5f * t;
                        p.legs[1] = p.legs[3] = 0.5f * t;
                        p.eyesCrossed = true;
                        return p;
                    }});
    list.push_back({"win", 8, 1200, kUpright, [](int k, int n) {
                        // Up on its hind legs, waving both front paws.
                        AnimalPose p = Upright();
                        const float s = std::sin(Phase(k, n));
                        p.legs[1] = 2.2f + 0.5f * s;
                        p.legs[3] = 2.2f - 0.5f * s;
                        p.dy = -3.0f * std::fabs(s);
                        p.eyesClosed = true;
                        p.mouthOpen = true;
                        p.tail = 1.0f;
                        return p;
                    }});
    return list;
}

// The periodic step sounds: a section of cat.ini each, naming a sound of
// the sound table.
struct StepSound {
    const char* section;
    const char* name;
    int periodMs;
};
constexpr StepSound kStepSounds[] = {
    {"snd_run", "HERO_RUN0", 240},     {"snd_walk", "HERO_RUN1", 400},    {"snd_crouch", "HERO_RUN2", 500},
    {"snd_stair", "HERO_STAIR0", 300}, {"snd_rope", "HERO_ROPE0", 300},   {"snd_swim", "HERO_SWIM0", 400},
    {"snd_clime", "HERO_CLIME0", 300}, {"snd_air_warning", "HERO_AIR_WARNING", 1000},
};

Canvas ShadowImage()
{
    Canvas shadow(64, 16);
    for (int k = 0; k < 6; ++k) {
        const float f = static_cast<float>(k) / 6.0f;
        shadow.Ellipse(32.0f, 8.0f, 30.0f * (1.0f - f * 0.7f), 7.0f * (1.0f - f * 0.6f),
                       Rgba{0, 0, 0, static_cast<uint8_t>(30 + 10 * k)});
    }
    return shadow;
}

Canvas WaveImage()
{
    // The water attack's stroke: a bright crescent fading at its ends.
    Canvas wave(64, 64);
    for (int k = 0; k < 5; ++k) {
        const float w = 10.0f - 2.0f * static_cast<float>(k);
        wave.Curve(12.0f, 8.0f, 60.0f, 32.0f, 12.0f, 56.0f, w * 0.3f, w * 0.3f, Rgba{180, 220, 255, 50});
        wave.Curve(16.0f, 12.0f, 54.0f, 32.0f, 16.0f, 52.0f, 1.0f, w, Rgba{230, 245, 255, 70});
    }
    return wave;
}

} // namespace

AnimalLook HeroLook()
{
    return AnimalLook{};
}

void AddHero(SampleTree& tree)
{
    const AnimalLook look = HeroLook();
    fixtures::IniWriter ini;
    for (const HeroAnimation& animation : HeroAnimations()) {
        std::vector<Canvas> cels;
        for (int k = 0; k < animation.frames; ++k)
            cels.push_back(DrawCel(look, animation.pose(k, animation.frames), animation.flash && k % 2 == 0));
        const std::string image = std::string("data\\objects\\hero\\") + animation.section + ".tga";
        AddTga(tree, image, Strip(image, cels));
        if (std::string(animation.section) == "stand")
            AddTga(tree, "data\\objects\\hero\\still.tga", cels[0]);
        ini.Section(animation.section);
        const CelGeometry boxes[] = {kBodyBox, kCrouchBox, kUprightBox};
        AnimationKeys(ini, image, animation.frames, animation.timeMs, boxes[animation.box]);
    }
    for (const StepSound& sound : kStepSounds)
        ini.Section(sound.section).Key("name", sound.name).Key("period", sound.periodMs).Key("offset", 0);
    tree.AddText("data\\objects\\hero\\cat.ini", ini.Text());
    AddTga(tree, "data\\objects\\hero\\shadow.tga", ShadowImage());
    AddTga(tree, "data\\objects\\hero\\wave.tga", WaveImage());
}

} // namespace sampledata::objects
