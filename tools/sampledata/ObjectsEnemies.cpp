// Enemies of simple shapes with eyes (ground warriors, fish, a bird) and the
// world map's point badges and small cat.
#include <cmath>
#include <functional>

#include "ObjectPaths.h"
#include "ObjectsCommon.h"

namespace sampledata::objects {

namespace {

const Rgba kWhite = RgbaOf(0xFFFFFF);
const Rgba kBlack = RgbaOf(0x101010);

// Angle for a looping motion. The division is by the full count, so the last frame stops one step
// short of a whole turn and the loop has no doubled frame: four frames give 0, a quarter, a half
// and three quarters of 2 pi. Frames must not be zero.
float Phase(int frame, int frames)
{
    return 2.0f * kPi * static_cast<float>(frame) / static_cast<float>(frames);
}

// Share of a one-way motion, reaching both ends: four frames give 0, 1/3, 2/3 and 1. Compare
// Phase, which leaves the end out because it equals the start. A single frame gets 1, the finished
// pose, which also avoids dividing by zero.
float Progress(int frame, int frames)
{
    return frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames - 1) : 1.0f;
}

using PoseAt = std::function<AnimalPose(int, int)>;
using CelPainter = std::function<void(Canvas&, int, int)>;

// --- ground warriors -------------------------------------------------------------
// Warriors are drawn facing left: the game mirrors them when they walk right.

// The 64 x 64 figure in a cel four rows higher above and below it: its
// paws reach three rows below its frame, and a cel's first and last rows
// stay clear (drawn filtered, they show over and under the cels next to it
// in the strip). As much above as below, so that a warrior spinning about
// its cel's middle spins about the figure's.
constexpr int kWarriorCel = 64;
constexpr int kWarriorMargin = 4;
// The position is on the ground under the middle of the figure. The cel is 72 rows high and starts
// 68 above the position, so its lower margin of 4 hangs below the ground. The collision box runs
// from -22 to 22 and from -42 to 0; being centred, it still fits when the picture is mirrored.
constexpr CelGeometry kWarriorBox{-32, -64 - kWarriorMargin, -22, -42, 44, 42};

// Draws one warrior frame. The figure is drawn facing right and the finished cel is mirrored, so
// pose values are written for a right-facing animal: a positive dx ends up as a shift to the left.
// The pose's shift goes in through the pen's placement, on top of the margin that centres the
// figure vertically.
Canvas WarriorCel(const AnimalLook& look, const AnimalPose& pose)
{
    Canvas cel(kWarriorCel, kWarriorCel + 2 * kWarriorMargin);
    Pen pen(cel);
    pen.SetPlacement(1.0f, pose.dx, pose.dy + static_cast<float>(kWarriorMargin));
    DrawAnimal(pen, look, pose);
    return cel.Mirrored();
}

// One section of a warrior's INI file together with its image. The section name also becomes the
// image's file name, and the pose function is called with the frame index and the frame count.
struct WarriorAnimation {
    const char* section;
    int frames;
    int timeMs;
    PoseAt pose;
};

// Swings diagonal legs together: far back with near front, far front with near back. At phase 0
// the sine is 0 and the legs hang straight; a quarter turn later, with a swing of 0.45, legs 1 and
// 2 are at 0.45 forward and legs 0 and 3 at 0.45 back.
void Trot(AnimalPose& p, float phase, float swing)
{
    const float s = std::sin(phase) * swing;
    p.legs[0] = -s;
    p.legs[1] = s;
    p.legs[2] = s;
    p.legs[3] = -s;
}

// Builds the animation list, from which AddWarrior makes one strip and one INI section per entry.
// The first entry matters beyond its order: its first frame becomes the still image, so it should
// begin in a neutral pose, as idle0 does with a squash of exactly 1.
std::vector<WarriorAnimation> WarriorAnimations(bool sleeper)
{
    std::vector<WarriorAnimation> list;
    // Breathing: over the four frames the body height runs 1, 1.04, 1, 0.96 and then loops.
    list.push_back({"idle0", 4, 1200, [](int k, int n) {
                        AnimalPose p;
                        p.squash = 1.0f + 0.04f * std::sin(Phase(k, n));
                        return p;
                    }});
    // The head uses Progress, rising up to 2 rows and settling back by the last frame, while the
    // tail uses Phase and swings through one full cycle.
    list.push_back({"idle1", 6, 1200, [](int k, int n) {
                        AnimalPose p;
                        p.headDy = -2.0f * std::sin(kPi * Progress(k, n));
                        p.tail = std::sin(Phase(k, n));
                        return p;
                    }});
    // The absolute sine lifts the body twice per leg cycle, highest when the legs are spread
    // widest (frames 2 and 6) and down on the ground when they pass each other. Negative y is up.
    list.push_back({"move", 8, 800, [](int k, int n) {
                        AnimalPose p;
                        Trot(p, Phase(k, n), 0.45f);
                        p.dy = -std::fabs(std::sin(Phase(k, n)));
                        return p;
                    }});
    list.push_back({"run", 8, 480, [](int k, int n) {
                        AnimalPose p;
                        Trot(p, Phase(k, n), 0.85f);
                        p.dy = -2.5f * std::fabs(std::sin(Phase(k, n)));
                        p.tail = -1.0f;
                        p.mouthOpen = true;
                        return p;
                    }});
    // Leans in from the neutral pose. The last frame has a tilt of 0.15, back legs at -0.4 and an
    // open mouth, which is exactly the pose hit_prefix holds; change the numbers in both places
    // together.
    list.push_back({"attack_intro", 3, 300, [](int k, int n) {
                        AnimalPose p;
                        p.bodyTilt = 0.15f * Progress(k, n);
                        p.legs[0] = p.legs[2] = -0.4f * Progress(k, n);
                        p.mouthOpen = k == n - 1;
                        return p;
                    }});
    // Both frames are the same, since the pose ignores its arguments: a held pose.
    list.push_back({"hit_prefix", 2, 200, [](int, int) {
                        AnimalPose p;
                        p.bodyTilt = 0.15f;
                        p.legs[0] = p.legs[2] = -0.4f;
                        p.mouthOpen = true;
                        return p;
                    }});
    // Starts from the tilt of hit_prefix and eases it from 0.15 to 0.05 while the front legs reach
    // out from 0 to 0.9 radians.
    list.push_back({"hit_start", 3, 300, [](int k, int n) {
                        AnimalPose p;
                        const float t = Progress(k, n);
                        p.bodyTilt = 0.15f - 0.1f * t;
                        p.legs[1] = p.legs[3] = 0.9f * t;
                        p.legs[0] = p.legs[2] = -0.6f;
                        p.mouthOpen = true;
                        return p;
                    }});
    list.push_back({"hit_process", 4, 400, [](int k, int n) {
                        AnimalPose p;
                        Trot(p, Phase(k, n), 0.9f);
                        p.mouthOpen = true;
                        p.tail = -1.0f;
                        return p;
                    }});
    // The reverse of the reach in hit_start: t falls from 1 to 0, so the front legs come back from
    // 0.9 to straight down over three frames (0.9, 0.45, 0).
    list.push_back({"hit_postfix", 3, 300, [](int k, int n) {
                        AnimalPose p;
                        const float t = 1.0f - Progress(k, n);
                        p.legs[1] = p.legs[3] = 0.9f * t;
                        p.mouthOpen = k == 0;
                        return p;
                    }});
    // Panting: the mouth is open on even frames, and the body sinks first and rises after, the
    // opposite order to idle0.
    list.push_back({"hit_delay", 4, 600, [](int k, int n) {
                        AnimalPose p;
                        p.squash = 1.0f - 0.05f * std::sin(Phase(k, n));
                        p.mouthOpen = k % 2 == 0;
                        return p;
                    }});
    // Undoes the lean of attack_intro, from a tilt of 0.15 back to level, so the last frame is the
    // neutral pose.
    list.push_back({"attack_outro", 3, 300, [](int k, int n) {
                        AnimalPose p;
                        p.bodyTilt = 0.15f * (1.0f - Progress(k, n));
                        return p;
                    }});
    // These two sections exist just for kinds marked as sleepers; the same flag gives them a
    // non-zero watch_dist in AddWarrior.
    if (sleeper) {
        // Lying down. The legs are 8 shorter than their usual 15 and the body is lowered by the
        // same 8, so the two changes have to be kept equal; the legs are also swung 1.3 radians
        // forward, close to flat.
        list.push_back({"sleep", 4, 1600, [](int k, int n) {
                            AnimalPose p;
                            p.squash = 0.8f + 0.04f * std::sin(Phase(k, n));
                            p.bodyDrop = 8.0f;
                            p.legLength = 7.0f;
                            for (float& leg : p.legs)
                                leg = 1.3f;
                            p.headDy = 4.0f;
                            p.eyesClosed = true;
                            return p;
                        }});
        // Gets up from the sleep pose. At t = 1 the values are those of sleep (squash 0.8, drop 8,
        // legs 7 long at 1.3 radians, head down 4), at t = 0 the defaults of AnimalPose. The eyes
        // are open from the first frame. Altering the sleep pose means altering these factors too,
        // or the figure jumps between the two.
        list.push_back({"sleep_out", 4, 400, [](int k, int n) {
                            AnimalPose p;
                            const float t = 1.0f - Progress(k, n);
                            p.squash = 1.0f - 0.2f * t;
                            p.bodyDrop = 8.0f * t;
                            p.legLength = 15.0f - 8.0f * t;
                            for (float& leg : p.legs)
                                leg = 1.3f * t;
                            p.headDy = 4.0f * t;
                            return p;
                        }});
    }
    return list;
}

// What sets one warrior apart from the next. It is filled by position in AddEnemies, so the order
// of the fields is part of its use. The folder must end in a backslash, because file names are
// appended to it directly, whereas the still image has a full path of its own.
struct WarriorKind {
    const char* folder;   // "data\\objects\\dog\\"
    const char* file;     // "dog.ini"
    const char* still;
    AnimalLook look;
    bool sleeper;
    const char* stun;
    const char* attack;
    const char* sleepSound;
    const char* step;
    float maxVelocity;
    float maxRunVelocity;
    int dropMin;
};

// Writes everything for one warrior: a strip per animation, the still image and the INI file. The
// sections build up in a single writer, so the text is added to the tree last, after the final
// key.
void AddWarrior(SampleTree& tree, const WarriorKind& kind)
{
    fixtures::IniWriter ini;
    ini.Section("damage")
        .Key("coll_damage", 1.0f)
        .Key("impulse_vel", 7.0f)
        .Key("impulse_time", 200)
        .Key("damage_vel_x", 5.0f)
        .Key("damage_vel_y", -4.0f);
    ini.Section("drop_item").Key("min", kind.dropMin).Key("delta", 3).Key("a0", -150).Key("a1", -30);
    // Stays empty, with a width of 0, until the first animation has been drawn; that is how the
    // loop knows to take its first cel.
    Canvas still;
    for (const WarriorAnimation& animation : WarriorAnimations(kind.sleeper)) {
        std::vector<Canvas> cels;
        for (int k = 0; k < animation.frames; ++k)
            cels.push_back(WarriorCel(kind.look, animation.pose(k, animation.frames)));
        if (still.Width() == 0)
            still = cels[0];
        const std::string image = std::string(kind.folder) + animation.section + ".tga";
        // Strip ends the program if a cel of a strip with several frames reaches its first or last
        // row, so a new pose that moves further up or down than the margin of 4 allows shows up
        // here.
        AddTga(tree, image, Strip(image, cels));
        // The section has to be opened before AnimationKeys, which adds its keys to the writer
        // without being given a section name.
        ini.Section(animation.section);
        AnimationKeys(ini, image, animation.frames, animation.timeMs, kWarriorBox);
    }
    AddTga(tree, kind.still, still);
    // Most values are shared by the warriors. The kind supplies the two speeds, and the attack
    // speed follows from the running one: a run limit of 2.5 gives an attack limit of 3. A kind
    // without sleep sections gets a watch_dist of 0, a sleeper 150.
    ini.Section("param")
        .Key("gravity", 0.5f)
        .Key("accel", 0.1f)
        .Key("max_velocity", kind.maxVelocity)
        .Key("damp", 0.95f)
        .Key("run_dist", 180)
        .Key("run_accel", 0.2f)
        .Key("max_run_velocity", kind.maxRunVelocity)
        .Key("run_damp", 0.95f)
        .Key("attack_dist", 60)
        .Key("attack_delta", 40)
        .Key("attack_accel", 0.3f)
        .Key("max_attack_velocity", kind.maxRunVelocity + 0.5f)
        .Key("attack_damp", 0.9f)
        .Key("attack_rotate", 0.0f)
        .Key("attack_imp_x", 0.0f)
        .Key("attack_imp_y", 0.0f)
        .Key("attack_imp_time", 0)
        .Key("damage_power", 1.0f)
        .Key("hit_dist", 40)
        .Key("damage_on_contact", 0)
        .Key("damage_on_attack", 0)
        .Key("idle_damp", 0.8f)
        .Key("throw_delay", 0)
        .Key("hit_delay", 500)
        .Key("watch_dist", kind.sleeper ? 150 : 0)
        .Key("throw_id", 0)
        .Key("throw_dist", 0.0f)
        .Key("throw_rapid", 0);
    ini.Section("sound").Key("stun", kind.stun).Key("attack", kind.attack).Key("sleep", kind.sleepSound);
    // Walking and running use the same sound at different periods. The move animation lasts 800 ms
    // and lifts the body twice, so 400 ms gives one step sound per lift; the run animation lasts
    // 480 ms, close to two periods of 250.
    ini.Section("snd_step").Key("name", kind.step).Key("period", 400).Key("offset", 0);
    ini.Section("snd_run").Key("name", kind.step).Key("period", 250).Key("offset", 0);
    tree.AddText(std::string(kind.folder) + kind.file, ini.Text());
}

// The defaults of AnimalLook are the hero cat's, so stripes and the long tail have to be switched
// off explicitly here, as in the other two warrior looks.
AnimalLook DogLook()
{
    AnimalLook look;
    look.fur = RgbaOf(0x9A6A40);
    look.dark = RgbaOf(0x6A4020);
    look.belly = RgbaOf(0xE8D0B0);
    look.outline = RgbaOf(0x302010);
    look.eye = RgbaOf(0x603010);
    look.ears = Ears::Floppy;
    look.stripes = false;
    look.longTail = false;
    return look;
}

// The dark colour also paints the far legs and the insides of the ears, which is why it is nearly
// black against the white fur.
AnimalLook PandaLook()
{
    AnimalLook look;
    look.fur = RgbaOf(0xF4F4F0);
    look.dark = RgbaOf(0x202020);
    look.belly = RgbaOf(0xFFFFFF);
    look.outline = RgbaOf(0x181818);
    look.eye = RgbaOf(0x402010);
    look.ears = Ears::Round;
    look.stripes = false;
    look.longTail = false;
    look.eyePatches = true;
    look.headScale = 1.15f;
    return look;
}

// Shares the round ears with the panda; the spikes and the smaller head set its outline apart.
AnimalLook HedgehogLook()
{
    AnimalLook look;
    look.fur = RgbaOf(0xC09060);
    look.dark = RgbaOf(0x806040);
    look.belly = RgbaOf(0xF0D8B8);
    look.outline = RgbaOf(0x3A2810);
    look.eye = RgbaOf(0x101010);
    look.ears = Ears::Round;
    look.stripes = false;
    look.longTail = false;
    look.spikes = true;
    look.headScale = 0.85f;
    return look;
}

// --- fish and bird -----------------------------------------------------------------
// Drawn facing right: the game mirrors them when they swim or fly left.

struct FishLook {
    Rgba body;
    Rgba fin;
    Rgba belly;
};

// Paints a fish facing right on a 64 x 40 cel, back to front: tail, back fin, body, belly, scales,
// eye, mouth. Outlines are larger shapes in a dark colour beneath the coloured ones. A tail swing
// of 1 moves the tail's end 4 rows, to rows 12 to 36, so swings within -1 to 1 keep clear of the
// cel's edge rows, as Strip demands.
void FishCel(Canvas& c, const FishLook& look, float tailSwing, bool mouthOpen, bool eyesClosed, float squeeze)
{
    const Rgba outline = RgbaOf(0x102030);
    c.Triangle(14, 20, 2, 8 + tailSwing * 4.0f, 2, 32 + tailSwing * 4.0f, outline);
    c.Triangle(13, 20, 4, 10 + tailSwing * 4.0f, 4, 30 + tailSwing * 4.0f, look.fin);
    // Drawn before the body, which covers the fin's lower edge at full width. Its tip at row 1
    // leaves row 0 empty.
    c.Triangle(26, 8, 42, 8, 30, 1, look.fin);
    // Squeeze narrows the body and belly about their own centres; the tail, scales, eye and mouth
    // keep their places.
    c.Ellipse(34, 20, 24 * squeeze + 1.2f, 14, outline);
    c.Ellipse(34, 20, 24 * squeeze, 12.8f, look.body);
    c.Ellipse(36, 26, 16 * squeeze, 5, look.belly);
    for (int k = 0; k < 3; ++k)
        c.EllipseOutline(22.0f + 7.0f * static_cast<float>(k), 18, 4, 6, Faded(look.fin, 0.6f), 1.0f);
    if (eyesClosed) {
        c.Curve(43, 16, 46, 18, 49, 16, 1.4f, 1.4f, outline);
    } else {
        c.Ellipse(46, 15, 5, 5.5f, kWhite);
        c.Ellipse(47.5f, 15.5f, 2.8f, 3.5f, kBlack);
        c.Ellipse(46.5f, 13.5f, 1, 1, kWhite);
    }
    if (mouthOpen) {
        c.Triangle(58.5f, 17, 58.5f, 27, 50, 22, RgbaOf(0x601020));
        c.Triangle(52, 20, 55, 20, 53.5f, 23, kWhite);
    } else {
        c.Line(52, 23, 57, 22, 1.2f, outline);
    }
}

// The counterpart of WarriorAnimation for figures without an AnimalPose: the function paints
// straight onto a blank cel instead of returning a pose.
struct FishAnimation {
    const char* section;
    int frames;
    int timeMs;
    CelPainter paint;
};

// Each painter captures its own copy of the look, so the list does not depend on the argument
// staying alive. Idle comes first because AddFish takes the still image from the first entry.
std::vector<FishAnimation> FishAnimations(const FishLook& look)
{
    return {
        {"idle", 4, 1000, [look](Canvas& c, int k, int n) { FishCel(c, look, 0.4f * std::sin(Phase(k, n)), false, false, 1.0f); }},
        {"swim", 6, 600, [look](Canvas& c, int k, int n) { FishCel(c, look, std::sin(Phase(k, n)), false, false, 1.0f); }},
        {"turn", 4, 300, [look](Canvas& c, int k, int n) {
             // Fakes a turn by narrowing the body and widening it again: the four frames have
             // widths of 1, 0.48, 0.48 and 1.
             FishCel(c, look, 0.0f, false, false, 1.0f - 0.6f * std::sin(kPi * Progress(k, n)));
         }},
        {"attack", 4, 400, [look](Canvas& c, int k, int) { FishCel(c, look, k % 2 == 0 ? 0.8f : -0.8f, k < 3, false, 1.0f); }},
        {"sleep", 4, 1600, [look](Canvas& c, int k, int n) { FishCel(c, look, 0.1f * std::sin(Phase(k, n)), false, true, 1.0f); }},
    };
}

// Paints a bird facing right on a 64 x 48 cel. Wing runs from 0, level with the shoulder, to 1,
// fully raised.
void BirdCel(Canvas& c, float wing, bool mouthOpen, bool eyesClosed)
{
    const Rgba body = RgbaOf(0x5060D0);
    const Rgba outline = RgbaOf(0x101840);
    // A raised wing has its tip at row 4 and its outline's tip at row 2. A value of 1.1 would
    // already bring the outline to row 0, which Strip refuses, so callers keep wing within 0 to 1.
    const float tipY = 24.0f - 20.0f * wing;
    c.Triangle(8, 30, 2, 24, 2, 36, outline);
    c.Triangle(26, 24, 14, tipY - 2.0f, 40, 24, outline);
    c.Ellipse(30, 28, 17, 11, outline);
    c.Ellipse(30, 28, 15.8f, 9.8f, body);
    c.Ellipse(31, 32, 10, 4.5f, RgbaOf(0xD0D8FF));
    // The coloured wing comes after the body and lies over it, while its outline was drawn beneath
    // the body and shows just where the wing stands clear of it.
    c.Triangle(27, 25, 16, tipY, 38, 25, RgbaOf(0x7080F0));
    c.Ellipse(46, 22, 9, 8, outline);
    c.Ellipse(46, 22, 8, 7, body);
    if (mouthOpen) {
        c.Triangle(53, 19, 63, 20, 54, 23, RgbaOf(0xFFB020));
        c.Triangle(53, 24, 62, 27, 54, 26, RgbaOf(0xFFB020));
    } else {
        c.Triangle(53, 20, 63, 23, 53, 26, RgbaOf(0xFFB020));
    }
    if (eyesClosed) {
        c.Line(46, 20, 50, 20, 1.2f, outline);
    } else {
        c.Ellipse(48, 19.5f, 3.2f, 3.5f, kWhite);
        c.Ellipse(49, 20, 1.7f, 2.2f, kBlack);
    }
    c.Line(26, 38, 24, 44, 1.5f, RgbaOf(0xFFB020));
    c.Line(32, 38, 32, 44, 1.5f, RgbaOf(0xFFB020));
}

// Describes a swimmer or flyer for AddFish. Unlike WarriorKind, file is the full path of the INI
// file. The prefix goes into the image names but not into the section names, so two kinds can
// share a folder without overwriting each other's strips: the jumping fish's idle image is
// "jump_idle.tga", its section still "idle".
struct FishKind {
    const char* file;  // game path of the .ini
    const char* folder;
    const char* prefix;
    const char* still;
    std::vector<FishAnimation> animations;
    int celW;
    int celH;
    CelGeometry box;
    const char* stun;
    const char* attack;
    const char* jump;
    const char* fly;
    bool jumper;
};

// The same course as AddWarrior, with painters instead of poses and with the cel size and box
// taken from the kind. At least one frame per animation is needed, since the still image is the
// first cel of the first one.
void AddFish(SampleTree& tree, const FishKind& kind)
{
    fixtures::IniWriter ini;
    ini.Section("damage")
        .Key("coll_damage", 1.0f)
        .Key("impulse_vel", 7.0f)
        .Key("impulse_time", 200)
        .Key("damage_vel_x", 5.0f)
        .Key("damage_vel_y", -4.0f);
    ini.Section("drop_item").Key("min", 1).Key("delta", 2).Key("a0", -150).Key("a1", -30);
    bool first = true;
    for (const FishAnimation& animation : kind.animations) {
        std::vector<Canvas> cels;
        for (int k = 0; k < animation.frames; ++k) {
            Canvas cel(kind.celW, kind.celH);
            animation.paint(cel, k, animation.frames);
            cels.push_back(cel);
        }
        if (first)
            AddTga(tree, kind.still, cels[0]);
        first = false;
        const std::string image = std::string(kind.folder) + kind.prefix + animation.section + ".tga";
        AddTga(tree, image, Strip(image, cels));
        ini.Section(animation.section);
        AnimationKeys(ini, image, animation.frames, animation.timeMs, kind.box);
    }
    ini.Section("sound").Key("stun", kind.stun).Key("attack", kind.attack).Key("jump", kind.jump).Key("fly", kind.fly);
    // The jump keys are written for every kind; one that doesn't jump gets zeros for the impulses,
    // the start and finish values, the attack and rotate switches and the attack distance.
    ini.Section("param")
        .Key("move_damp_x", 0.98f)
        .Key("delay_damp_x", 0.9f)
        .Key("velocity_x", 0.05f)
        .Key("max_velocity_x", 1.2f)
        .Key("velocity_y", 0.05f)
        .Key("max_velocity_y", 0.8f)
        .Key("boost_x", 0.1f)
        .Key("max_boost_x", 2.0f)
        .Key("damp_y", 0.95f)
        .Key("attack_dist", 60)
        .Key("impulse_jump_x", kind.jumper ? 2.0f : 0.0f)
        .Key("impulse_jump_y", kind.jumper ? -8.0f : 0.0f)
        .Key("jump_damp_x", 0.99f)
        .Key("jump_damp_y", 0.99f)
        .Key("start_jump", kind.jumper ? -0.1f : 0.0f)
        .Key("finish_jump", kind.jumper ? 0.3f : 0.0f)
        .Key("can_jump_attack", kind.jumper ? 1 : 0)
        .Key("can_jump_rotate", kind.jumper ? 1 : 0)
        .Key("delta_jump_attack", kind.jumper ? 120 : 0)
        .Key("damage_on_contact", 0)
        .Key("damage_on_jump", 0)
        .Key("terrain_expl", 0);
    tree.AddText(kind.file, ini.Text());
}

// --- world map ------------------------------------------------------------------------

// Laid out on 48 pixels and scaled to the canvas.
void Badge(Canvas& c, Rgba rim, Rgba face, bool locked, bool star, float shine)
{
    // The scale comes from the width alone, so the canvas is expected to be square. On a 40 pixel
    // cel u is about 0.83 and the rim reaches from 1.7 to 38.3, which leaves the first and last
    // rows clear.
    const float u = static_cast<float>(c.Width()) / 48.0f;
    c.Ellipse(24 * u, 24 * u, 22 * u, 22 * u, rim);
    c.Ellipse(24 * u, 24 * u, 18.5f * u, 18.5f * u, face);
    // The highlight's strength runs from 0.3 at a shine of 0 to 0.7 at a shine of 1; animating
    // shine makes the badge glint.
    c.Ellipse(18 * u, 16 * u, 7 * u, 4.5f * u, Faded(kWhite, 0.3f + 0.4f * shine));
    if (star) {
        c.Star(24 * u, 25 * u, 12 * u, 5 * u, locked ? RgbaOf(0x808080) : RgbaOf(0xFFD030));
    } else {
        // A paw print.
        const Rgba paw = locked ? RgbaOf(0x707070) : RgbaOf(0x803010);
        c.Ellipse(24 * u, 29 * u, 7 * u, 6 * u, paw);
        // Four toes 6.3 apart, from 14.5 to 33.4, nearly centred on 24; the outer two sit 3.5
        // lower, which gives the arch of a paw.
        for (int k = 0; k < 4; ++k)
            c.Ellipse((14.5f + 6.3f * static_cast<float>(k)) * u, ((k == 0 || k == 3) ? 21.0f : 17.5f) * u, 2.6f * u,
                      3.2f * u, paw);
    }
    // The padlock goes on last, over the symbol. The shackle is centred on the top edge of the
    // lock's body. The flag also greys the symbol, but rim and face colours are up to the caller.
    if (locked) {
        c.Rect(30 * u, 30 * u, 12 * u, 10 * u, RgbaOf(0x404040), 2.0f * u);
        c.EllipseOutline(36 * u, 30 * u, 4 * u, 5 * u, RgbaOf(0x404040), 2.0f * u);
    }
}

} // namespace

// The braces fill WarriorKind and FishKind by position, so inserting a field in either struct
// shifts the values here.
void AddEnemies(SampleTree& tree)
{
    AddWarrior(tree, {"data\\objects\\dog\\", "dog.ini", kDogImage, DogLook(), false, "DOG_STUN", "DOG_ATTACK",
                      "DOG_SLEEP", "SMALL_MONSTER_STEP", 1.0f, 2.5f, 1});
    AddWarrior(tree, {"data\\objects\\panda\\", "panda.ini", kPandaImage, PandaLook(), true, "PANDA_STUN",
                      "PANDA_ATTACK", "DOG_SLEEP", "LARGE_MONSTER_STEP", 0.7f, 2.0f, 2});
    AddWarrior(tree, {"data\\objects\\hedgehog\\", "hedgehog.ini", kHedgehogImage, HedgehogLook(), false,
                      "HEDGEHOG_STUN", "HEDGEHOG_ATTACK", "DOG_SLEEP", "SMALL_MONSTER_STEP", 0.8f, 2.2f, 1});

    const FishLook fish{RgbaOf(0xFF8030), RgbaOf(0xE05010), RgbaOf(0xFFE0A0)};
    const FishLook jumper{RgbaOf(0x40C0A0), RgbaOf(0x208070), RgbaOf(0xD0FFF0)};
    // The fish's position is the middle of its 64 x 40 cel, not the ground as for warriors. The
    // box is 50 x 28, from -24 to 26 across and -14 to 14 down.
    const CelGeometry fishBox{-32, -20, -24, -14, 50, 28};
    AddFish(tree, {"data\\objects\\fish\\fish.ini", "data\\objects\\fish\\", "", kFishImage, FishAnimations(fish), 64,
                   40, fishBox, "FISH_STUN", "FISH_ATTACK", "FISH_JUMP", "FISH_MOVE", false});
    // Shares the folder, box and sounds of the plain fish; the colours, the "jump_" prefix and the
    // jumper flag differ.
    AddFish(tree, {"data\\objects\\fish\\jump_fish.ini", "data\\objects\\fish\\", "jump_", kJumpFishImage,
                   FishAnimations(jumper), 64, 40, fishBox, "FISH_STUN", "FISH_ATTACK", "FISH_JUMP", "FISH_MOVE",
                   true});
    // The bird goes through AddFish too, so its sections carry the fish's names and "swim" is its
    // flight. Idle and swim use the same wing curve, but swim completes a beat in 480 ms instead
    // of 600.
    std::vector<FishAnimation> bird = {
        {"idle", 4, 600, [](Canvas& c, int k, int n) { BirdCel(c, 0.5f + 0.5f * std::sin(Phase(k, n)), false, false); }},
        {"swim", 6, 480, [](Canvas& c, int k, int n) { BirdCel(c, 0.5f + 0.5f * std::sin(Phase(k, n)), false, false); }},
        {"turn", 4, 300, [](Canvas& c, int k, int) { BirdCel(c, k % 2 == 0 ? 0.0f : 1.0f, false, false); }},
        {"attack", 4, 400, [](Canvas& c, int k, int) { BirdCel(c, k % 2 == 0 ? 1.0f : 0.2f, true, false); }},
        {"sleep", 4, 1600, [](Canvas& c, int, int) { BirdCel(c, 0.3f, false, true); }},
    };
    AddFish(tree, {"data\\objects\\fly_bird\\fly_bird.ini", "data\\objects\\fly_bird\\", "", kBirdImage, bird, 64,
                   48, CelGeometry{-32, -24, -22, -12, 46, 30}, "BIRD_STUN", "BIRD_STUN", "BIRD_FLY", "BIRD_FLY", false});
}

// Two independent blocks, each with its own folder, INI writer and local add helper, so neither's
// sections end up in the other's file.
void AddMapObjects(SampleTree& tree)
{
    // The points: a badge per state, the flag on the current point, the star
    // line's icons.
    {
        const std::string folder = "DATA\\OBJECTS\\MAP_POINT\\";
        // The badge hangs from the point's position: the tooltip stands in
        // the 60 pixels above it, the star line is centred 40 below it, and
        // the cat stands on its rim.
        const CelGeometry badgeBox{-20, -6, -20, -6, 40, 40};
        fixtures::IniWriter ini;
        // Paints the frames, stores the strip and writes the section in one step, so image and
        // keys can't disagree about the frame count. It works on this block's writer and folder by
        // reference, and returns the first cel for use as a still image.
        auto add = [&](const char* section, int w, int h, int frames, int timeMs, const CelGeometry& geometry,
                       const CelPainter& paint) {
            std::vector<Canvas> cels;
            for (int k = 0; k < frames; ++k) {
                Canvas cel(w, h);
                paint(cel, k, frames);
                cels.push_back(cel);
            }
            const std::string image = folder + section + ".tga";
            AddTga(tree, image, Strip(image, cels));
            ini.Section(section);
            AnimationKeys(ini, image, frames, timeMs, geometry);
            return cels[0];
        };
        // The sine is moved into the range 0 to 1 that shine expects. Frame 0 has a shine of 0.5,
        // so the still image shows the highlight at half strength.
        const Canvas still = add("enable", 40, 40, 8, 1600, badgeBox, [](Canvas& c, int k, int n) {
            Badge(c, RgbaOf(0x806020), RgbaOf(0xF0C040), false, false, 0.5f + 0.5f * std::sin(Phase(k, n)));
        });
        AddTga(tree, kMapPointImage, still);
        // Locked badges don't glint, so a single frame with a shine of 0 is enough.
        add("disable", 40, 40, 1, 1000, badgeBox,
            [](Canvas& c, int, int) { Badge(c, RgbaOf(0x404040), RgbaOf(0xA0A0A0), true, false, 0.0f); });
        add("star_enable", 40, 40, 8, 1600, badgeBox, [](Canvas& c, int k, int n) {
            Badge(c, RgbaOf(0x402080), RgbaOf(0x9070E0), false, true, 0.5f + 0.5f * std::sin(Phase(k, n)));
        });
        add("star_disable", 40, 40, 1, 1000, badgeBox,
            [](Canvas& c, int, int) { Badge(c, RgbaOf(0x404040), RgbaOf(0xA0A0A0), true, true, 0.0f); });
        // The cloth waves over the whole 20 rows of its box; its cels are a
        // row higher above and below, which stay clear.
        add("flag", 32, 22, 8, 800, CelGeometry{3, -61, 3, -60, 32, 20}, [](Canvas& c, int k, int n) {
            std::vector<float> xy;
            const float ph = Phase(k, n);
            // The outline runs along the top edge to the right, then back along the bottom edge,
            // so that the points form one closed shape. The wave grows with x / 30: the side at
            // the pole stays fixed and the free end moves by up to 2 rows. Both edges use the same
            // wave, which keeps the cloth 16 rows deep.
            for (int x = 0; x <= 30; x += 2)
                xy.insert(xy.end(), {static_cast<float>(x), 3.0f + 2.0f * std::sin(ph + 0.25f * static_cast<float>(x)) *
                                                                  static_cast<float>(x) / 30.0f});
            // The lowest point is 19 + 2 = 21, the upper border of the last of the 22 rows, so
            // that row stays empty; a stronger wave needs a higher cel.
            for (int x = 30; x >= 0; x -= 2)
                xy.insert(xy.end(), {static_cast<float>(x), 19.0f + 2.0f * std::sin(ph + 0.25f * static_cast<float>(x)) *
                                                                   static_cast<float>(x) / 30.0f});
            c.Polygon(xy, RgbaOf(0xE02030));
        });
        // Both star icons are a larger dark star with a smaller one on top, which leaves a rim.
        // They share one size and geometry, so a full star covers an empty one exactly.
        add("empty_star", 16, 16, 1, 1000, CelGeometry{0, 0, 0, 0, 16, 16}, [](Canvas& c, int, int) {
            c.Star(8, 8.5f, 7.5f, 3.2f, RgbaOf(0x404040));
            c.Star(8, 8.5f, 6, 2.6f, RgbaOf(0x909090));
        });
        add("full_star", 16, 16, 1, 1000, CelGeometry{0, 0, 0, 0, 16, 16}, [](Canvas& c, int, int) {
            c.Star(8, 8.5f, 7.5f, 3.2f, RgbaOf(0x805000));
            c.Star(8, 8.5f, 6, 2.6f, RgbaOf(0xFFD030));
        });
        // The pole spans -60 to -4 above the position, so its foot meets the badge's rim, and the
        // cloth starts at x 3, the pole's middle. It may fill its cel down to the last row because
        // a strip of one cel has no neighbours.
        add("flag_stock", 6, 56, 1, 1000, CelGeometry{0, -60, 0, -60, 6, 56}, [](Canvas& c, int, int) {
            c.Rect(1, 2, 4, 54, RgbaOf(0x5A4A3A), 1.5f);
            c.Ellipse(3, 3, 3, 3, RgbaOf(0xFFD030));
        });
        tree.AddText(folder + "map_point.ini", ini.Text());
    }

    // The small map cat, standing and walking; its feet at the position.
    {
        const std::string folder = "DATA\\OBJECTS\\MAP_HERO\\";
        // The figure at 0.7 of its size, feet 46 rows down, in a cel two
        // rows higher above and below it: the paws reach a row below its
        // 48, and a cel's first and last rows stay clear.
        constexpr int kMargin = 2;
        // Figure point (32, 62), between the feet, lands at 32 * 0.7 + 2 = 24.4 across and 62 *
        // 0.7 + 5 = 48.4 down in the cel. Shifting by -24 and -48 puts it on the position. The
        // margin appears here and in the pen's placement, so the two cancel out.
        const CelGeometry geometry{-24, -46 - kMargin, -12, -30, 24, 30};
        fixtures::IniWriter ini;
        // The pose-driven version of the helper above, with a fixed cel size. The cels are not
        // mirrored, so the map cat faces right, unlike the warriors.
        auto add = [&](const char* section, int frames, int timeMs, const PoseAt& pose) {
            std::vector<Canvas> cels;
            for (int k = 0; k < frames; ++k) {
                Canvas cel(48, 48 + 2 * kMargin);
                Pen pen(cel);
                pen.SetPlacement(0.7f, 2.0f, 3.0f + static_cast<float>(kMargin));
                DrawAnimal(pen, HeroLook(), pose(k, frames));
                cels.push_back(cel);
            }
            const std::string image = folder + section + ".tga";
            AddTga(tree, image, Strip(image, cels));
            ini.Section(section);
            AnimationKeys(ini, image, frames, timeMs, geometry);
            return cels[0];
        };
        // Frame 0 has the tail at 0 and otherwise default values, so the still image shows the cat
        // at rest.
        const Canvas still = add("idle", 4, 1200, [](int k, int n) {
            AnimalPose p;
            p.tail = 0.5f * std::sin(Phase(k, n));
            return p;
        });
        AddTga(tree, kMapHeroImage, still);
        add("move", 8, 640, [](int k, int n) {
            AnimalPose p;
            Trot(p, Phase(k, n), 0.5f);
            p.dy = -std::fabs(std::sin(Phase(k, n)));
            return p;
        });
        tree.AddText(folder + "map_hero.ini", ini.Text());
    }
}

} // namespace sampledata::objects
