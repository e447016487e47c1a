// Collectables, level props and the particle pictures: coins, gems, stars,
// hearts and the other bonus kinds of "data\objects\bonus\bonus.ini"; the
// checkpoint, the exit gate and its flag, the tutorial cat, jumpads, the
// cannon, bubbles, crack, boxes, clouds, elevator, stairs, ropes and
// rolling items; and one picture per key of the world's particle table.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "ObjectPaths.h"
#include "ObjectsCommon.h"

namespace sampledata::objects {

namespace {

const Rgba kWhite = RgbaOf(0xFFFFFF);
// The three golds are drawn as face, rim and shine of the coins, and the other gold bonuses layer
// them the same way: dark first as an outline, then the face, then a light spot.
const Rgba kGold = RgbaOf(0xFFD030);
const Rgba kGoldDark = RgbaOf(0xB07810);
const Rgba kGoldLight = RgbaOf(0xFFF0A0);

// A soft round spot: concentric discs of growing alpha.
void SoftSpot(Canvas& c, float cx, float cy, float r, Rgba colour, int steps = 8)
{
    // The first disc has the full radius r and the last r / steps, so no disc shrinks to nothing.
    // A point near the centre lies under all the discs and a point near the edge under one, which
    // gives the soft fall-off.
    for (int k = 0; k < steps; ++k) {
        const float f = 1.0f - static_cast<float>(k) / static_cast<float>(steps);
        // Each disc takes a 1.6 / steps share of the colour's alpha: 0.2 with 8 steps, 0.4 with 4.
        // The shares add up to 1.6 whatever the step count, so more steps make the spot smoother
        // without making it much stronger.
        c.Ellipse(cx, cy, r * f, r * f, Faded(colour, 1.0f / static_cast<float>(steps) * 1.6f));
    }
}

// --- bonus kinds -------------------------------------------------------------------

constexpr int kBonusCel = 32;
// The first pair centres the cel on the object's origin (-16 + 32 / 2 = 0), and the last four
// numbers centre a 24 x 24 area there too (-12 + 24 / 2 = 0). A change of kBonusCel needs both
// offsets worked out again.
constexpr CelGeometry kBonusGeometry{-16, -16, -12, -12, 24, 24};

using CelPainter = std::function<void(Canvas&, int frame, int frames)>;

// A coin turning about its upright axis: its width follows the cosine.
CelPainter Coin(float radius, Rgba face, Rgba rim, Rgba shine)
{
    // The captures are copies, as the painter is kept in a BonusKind and runs long after Coin has
    // returned. The angle is k / n of a full turn, so the frame after the last would equal frame 0
    // and the strip loops without a jump.
    return [=](Canvas& c, int k, int n) {
        const float turn = std::cos(2.0f * kPi * static_cast<float>(k) / static_cast<float>(n));
        // Edge-on the cosine is about 0, and the floor of 1.5 keeps a thin sliver visible. For
        // radius 13 and 8 frames the half-width runs 13, 9.2, 1.5, 9.2, 13 over frames 0 to 4; the
        // absolute value makes the back look like the front.
        const float w = std::max(1.5f, radius * std::fabs(turn));
        c.Ellipse(16.0f, 16.0f, w, radius, rim);
        // The face is 2 pixels smaller than the rim on both axes. Edge-on, w - 2 would be negative
        // (1.5 - 2 = -0.5), hence its own floor.
        c.Ellipse(16.0f, 16.0f, std::max(0.8f, w - 2.0f), radius - 2.0f, face);
        // The shine and the upright bar need room on the face. In an 8-frame strip with radius 9,
        // frames 2 and 6 go without them, while the next widest frames, at 6.4, still have them.
        if (w > 4.0f) {
            c.Ellipse(16.0f - w * 0.3f, 16.0f - radius * 0.35f, w * 0.25f, radius * 0.2f, shine);
            c.Rect(16.0f - w * 0.12f, 16.0f - radius * 0.45f, w * 0.24f, radius * 0.9f, rim, 1.0f);
        }
    };
}

// A cut gem that sparkles: a bright glint moves across it.
CelPainter Gem(Rgba body, Rgba light, Rgba dark)
{
    // The layers go from the outside in: the dark outline, the body inset within it, the part
    // below the widest row (y = 12) shaded by a 0.3 mix towards dark, then the lit facet at the
    // upper left.
    return [=](Canvas& c, int k, int n) {
        c.Polygon({6, 12, 11, 6, 21, 6, 26, 12, 16, 27}, dark);
        c.Polygon({8, 12, 12, 7.5f, 20, 7.5f, 24, 12, 16, 24.5f}, body);
        c.Polygon({8, 12, 24, 12, 16, 24.5f}, Mix(body, dark, 0.3f));
        c.Triangle(12, 7.5f, 16, 12, 8, 12, light);
        const float t = static_cast<float>(k) / static_cast<float>(n);
        // The glint's centre starts at x = 9 and moves 14 / n pixels a frame. With 8 frames it
        // ends at 21.25 and then jumps back to 9, so this motion is a sweep and not a swing.
        const float gx = 9.0f + 14.0f * t;
        c.Line(gx - 3, 11, gx + 3, 11, 1.0f, Faded(kWhite, 0.9f));
        c.Line(gx, 8, gx, 14, 1.0f, Faded(kWhite, 0.9f));
    };
}

// Turns a drawing that takes a scale into a CelPainter. The scale makes one sine swing between
// 0.92 and 1.08 over the strip; with 8 frames the largest is frame 2 and the smallest frame 6. A
// drawing chooses what pulses by what it multiplies by the scale.
CelPainter Pulsing(std::function<void(Canvas&, float)> draw)
{
    return [=](Canvas& c, int k, int n) {
        draw(c, 1.0f + 0.08f * std::sin(2.0f * kPi * static_cast<float>(k) / static_cast<float>(n)));
    };
}

// Two round lobes over a triangle. At s = 1 the triangle's upper corners lie on the lobes'
// outlines: 1.5 below a lobe's centre its half-width is sqrt(36 - 2.25) = 5.8, and 5 + 5.8 = 10.8.
// Changing one of these numbers alone leaves a notch or a spike at the sides.
void Heart(Canvas& c, float cx, float cy, float s, Rgba colour)
{
    c.Ellipse(cx - 5 * s, cy - 3 * s, 6 * s, 6 * s, colour);
    c.Ellipse(cx + 5 * s, cy - 3 * s, 6 * s, 6 * s, colour);
    c.Triangle(cx - 10.8f * s, cy - 1.5f * s, cx + 10.8f * s, cy - 1.5f * s, cx, cy + 10 * s, colour);
}

// Offsets are taken from the cel's centre (16, 16), so the boot grows about that point. At the
// largest Pulsing scale, 1.08, it spans about x 8.4 to 26.8 and y 4.1 to 25.7, inside the 32 x 32
// cel. The trim goes on last, as cuff and sole overlap the shaft and foot.
void Boot(Canvas& c, float s, Rgba colour, Rgba trim)
{
    c.Rect(16 - 6 * s, 16 - 10 * s, 9 * s, 16 * s, colour, 2.0f);
    c.Rect(16 - 6 * s, 16 + 2 * s, 16 * s, 7 * s, colour, 3.0f);
    c.Rect(16 - 7 * s, 16 - 11 * s, 11 * s, 4 * s, trim, 1.5f);
    c.Rect(16 - 6 * s, 16 + 7 * s, 16 * s, 2 * s, trim, 1.0f);
}

// One row of the bonus table. BonusKinds fills it by position, so the order of the fields matters;
// a new field belongs at the end with a default, like glow and margin, or the existing rows shift.
struct BonusKind {
    // Used both as the section name in bonus.ini and as the picture's file name, so it has to be
    // unique among the kinds.
    const char* section;
    int score;
    const char* sound;
    int frames;
    int timeMs;
    // Called once for each of the frames with a fresh, clear canvas; it gets the frame's index and
    // the frame count.
    CelPainter paint;
    // Adds the glow keys, with the shared glow.tga, to the kind's section.
    bool glow = false;
    // Rows of the cel above and below the 32 x 32 frame the others are
    // drawn in, for a kind whose drawing reaches that frame's edge.
    int margin = 0;
};

// Builds the table afresh on each call, in the order the sections are written to bonus.ini. The
// four diamonds differ only in section, score and colours, and the two coins in section, score,
// sound and radius.
std::vector<BonusKind> BonusKinds()
{
    std::vector<BonusKind> kinds;
    kinds.push_back({"coin_small", 10, "BONUS_COIN_SMALL", 8, 800, Coin(9.0f, kGold, kGoldDark, kGoldLight)});
    kinds.push_back({"coin_big", 50, "BONUS_COIN_BIG", 8, 800, Coin(13.0f, kGold, kGoldDark, kGoldLight)});
    kinds.push_back({"diamond1", 100, "BONUS_DIAMOND", 8, 1000,
                     Gem(RgbaOf(0x40A0FF), RgbaOf(0xC0E8FF), RgbaOf(0x104080)), true});
    kinds.push_back({"diamond2", 200, "BONUS_DIAMOND", 8, 1000,
                     Gem(RgbaOf(0xFF4050), RgbaOf(0xFFC0C8), RgbaOf(0x801018)), true});
    kinds.push_back({"diamond3", 300, "BONUS_DIAMOND", 8, 1000,
                     Gem(RgbaOf(0x40D060), RgbaOf(0xC0FFD0), RgbaOf(0x106020)), true});
    kinds.push_back({"diamond4", 500, "BONUS_DIAMOND", 8, 1000,
                     Gem(RgbaOf(0xB050FF), RgbaOf(0xE8C8FF), RgbaOf(0x501080)), true});
    kinds.push_back({"eye", 150, "BONUS_STUFF", 8, 1600, [](Canvas& c, int k, int n) {
                         // The gaze swings 3 pixels to either side and returns by the end of the
                         // strip. At its furthest the iris reaches 16 + 3 + 5 = 24, still well
                         // inside the white, which ends at 27.5. Iris, pupil and highlight share
                         // the offset so that they move as one.
                         const float look = 3.0f * std::sin(2.0f * kPi * static_cast<float>(k) / static_cast<float>(n));
                         c.Ellipse(16, 16, 13, 9, RgbaOf(0x205080));
                         c.Ellipse(16, 16, 11.5f, 7.5f, kWhite);
                         c.Ellipse(16 + look, 16, 5, 5, RgbaOf(0x3080E0));
                         c.Ellipse(16 + look, 16, 2.5f, 2.5f, RgbaOf(0x101010));
                         c.Ellipse(14 + look, 14, 1.2f, 1.2f, kWhite);
                     }});
    // Only the hoop takes the scale; the stone on top keeps its size and place. The wider dark
    // outline goes under the gold one so that it shows as a border.
    kinds.push_back({"ring", 150, "BONUS_STUFF", 8, 1600, Pulsing([](Canvas& c, float s) {
                         c.EllipseOutline(16, 19, 9 * s, 8 * s, kGoldDark, 4.0f);
                         c.EllipseOutline(16, 19, 8.5f * s, 7.5f * s, kGold, 2.5f);
                         c.Polygon({16, 3, 21, 8, 16, 13, 11, 8}, RgbaOf(0x60E0FF));
                     })});
    // The crown itself is steady, and the scale goes to the three jewels alone, so that they seem
    // to twinkle.
    kinds.push_back({"crown", 250, "BONUS_STUFF", 8, 1600, Pulsing([](Canvas& c, float s) {
                         c.Polygon({4, 24, 4, 10, 10, 17, 16, 7, 22, 17, 28, 10, 28, 24}, kGoldDark);
                         c.Polygon({5.5f, 23, 5.5f, 13, 10, 19, 16, 10, 22, 19, 26.5f, 13, 26.5f, 23}, kGold);
                         c.Ellipse(16, 20, 2.5f * s, 2.5f * s, RgbaOf(0xFF3040));
                         c.Ellipse(9, 21, 1.8f * s, 1.8f * s, RgbaOf(0x30A0FF));
                         c.Ellipse(23, 21, 1.8f * s, 1.8f * s, RgbaOf(0x30D060));
                     })});
    kinds.push_back({"goblet", 250, "BONUS_STUFF", 8, 1600, Pulsing([](Canvas& c, float s) {
                         c.Polygon({6, 5, 26, 5, 22, 16, 10, 16}, kGoldDark);
                         c.Polygon({7.5f, 6, 24.5f, 6, 21, 15, 11, 15}, kGold);
                         c.Rect(14.5f, 15, 3, 8, kGoldDark);
                         c.Ellipse(16, 26, 7, 2.5f, kGoldDark);
                         c.Ellipse(12, 9, 2 * s, 2 * s, kGoldLight);
                     })});
    // With an outer radius of at most 12 * 1.08 = 13 about y = 17, this star stays inside rows 4
    // to 30 and needs no margin, unlike lucky_star below.
    kinds.push_back({"star1", 20, "BONUS_STAR", 8, 1200, Pulsing([](Canvas& c, float s) {
                         c.Star(16, 17, 12 * s, 5 * s, kGoldDark);
                         c.Star(16, 17, 10 * s, 4.2f * s, RgbaOf(0xFFE040));
                     })});
    kinds.push_back({"star2", 40, "BONUS_STAR", 8, 1200, Pulsing([](Canvas& c, float s) {
                         c.Star(16, 17, 12 * s, 5 * s, RgbaOf(0x806020));
                         c.Star(16, 17, 10 * s, 4.2f * s, RgbaOf(0xFFB040));
                         c.Star(16, 17, 5 * s, 2.2f * s, kGoldLight);
                     })});
    // The same heart twice, at 1.05 and 0.9 of the pulse, so the dark rim grows and shrinks along
    // with the red inside it.
    kinds.push_back({"life", 0, "BONUS_LIFE", 8, 1000, Pulsing([](Canvas& c, float s) {
                         Heart(c, 16, 15, s * 1.05f, RgbaOf(0x801020));
                         Heart(c, 16, 15, s * 0.9f, RgbaOf(0xF03048));
                         c.Ellipse(11, 11, 2.5f, 2, Faded(kWhite, 0.8f));
                     })});
    kinds.push_back({"armor", 0, "BONUS_ARMOR", 8, 1000, Pulsing([](Canvas& c, float s) {
                         c.Polygon({5, 5, 27, 5, 27, 15, 16, 28, 5, 15}, RgbaOf(0x404860));
                         c.Polygon({7, 7, 25, 7, 25, 15, 16, 25.5f, 7, 15}, RgbaOf(0x90A0C0));
                         Heart(c, 16, 15, 0.5f * s, RgbaOf(0xF03048));
                     })});
    kinds.push_back({"freeze", 0, "BONUS_FREEZE", 8, 1600, [](Canvas& c, int k, int n) {
                         // The six arms are 60 degrees apart, so the flake looks the same after a
                         // sixth of a turn. Over the strip it turns just that far, 7.5 degrees a
                         // frame with 8 frames, and the loop closes without the full turn being
                         // drawn.
                         const float a0 = kPi * static_cast<float>(k) / static_cast<float>(n) / 3.0f;
                         for (int arm = 0; arm < 6; ++arm) {
                             const float a = a0 + kPi * static_cast<float>(arm) / 3.0f;
                             const float x = 16 + 12 * std::cos(a);
                             const float y = 16 + 12 * std::sin(a);
                             c.Line(16, 16, x, y, 2.5f, RgbaOf(0x80D8FF));
                             c.Ellipse(x, y, 2, 2, kWhite);
                         }
                         c.Ellipse(16, 16, 3.5f, 3.5f, kWhite);
                     }});
    kinds.push_back({"sleep", 0, "BONUS_SLEEP", 8, 1600, Pulsing([](Canvas& c, float s) {
                         // The disc, the bite and the star have to come in this order: the bite
                         // cuts the disc, and the star stands partly where the bite was.
                         c.Ellipse(15, 16, 11 * s, 11 * s, RgbaOf(0xF8E880));
                         // The crescent: clear the bite out of the disc.
                         for (int y = 0; y < 32; ++y)
                             for (int x = 0; x < 32; ++x) {
                                 // The distance is measured from the pixel's centre, hence the
                                 // 0.5, and in units of the bite's radius 9 * s, so the test below
                                 // is against 1. The bite pulses with the disc, and the crescent
                                 // keeps its proportions.
                                 const float dx = (static_cast<float>(x) + 0.5f - 20.0f) / (9.0f * s);
                                 const float dy = (static_cast<float>(y) + 0.5f - 12.0f) / (9.0f * s);
                                 if (dx * dx + dy * dy < 1.0f)
                                     c.Set(x, y, Rgba{0, 0, 0, 0});
                             }
                         // Drawn after the clearing. The point (24, 18) is 7.2 from the bite's
                         // centre and the bite's radius is at least 8.3, so part of the star would
                         // be wiped out if it were drawn before.
                         c.Star(24, 22, 4, 1.8f, kWhite);
                     })});
    kinds.push_back({"lava_boots", 0, "BONUS_LAVA_BOOTS", 8, 1200, Pulsing([](Canvas& c, float s) {
                         Boot(c, s, RgbaOf(0xE04010), RgbaOf(0xFFC020));
                     })});
    kinds.push_back({"ice_boots", 0, "BONUS_ICE_BOOTS", 8, 1200, Pulsing([](Canvas& c, float s) {
                         Boot(c, s, RgbaOf(0x60B0F0), kWhite);
                     })});
    // Swelling, the star reaches from the frame's first row to its last.
    kinds.push_back({"lucky_star", 100, "BONUS_STAR", 8, 1200,
                     [](Canvas& c, int k, int n) {
                         // A larger swing than Pulsing gives: 0.9 to 1.1. The outer radius reaches
                         // 15 * 1.1 = 16.5, so the star can rise to 18 - 16.5 = 1.5 and leaves the
                         // cel's first row clear. The eyes take no scale and stay put.
                         const float s = 1.0f + 0.1f * std::sin(2.0f * kPi * static_cast<float>(k) / static_cast<float>(n));
                         c.Star(16, 18, 15 * s, 6.5f * s, RgbaOf(0xA06000));
                         c.Star(16, 18, 13 * s, 5.6f * s, RgbaOf(0xFFC820));
                         c.Star(16, 17, 6 * s, 2.6f * s, kGoldLight);
                         c.Ellipse(13, 16, 1.3f, 2, RgbaOf(0x402000));
                         c.Ellipse(19, 16, 1.3f, 2, RgbaOf(0x402000));
                     },
                     true, 1});
    return kinds;
}

Canvas GlowImage()
{
    Canvas glow(64, 64);
    SoftSpot(glow, 32, 32, 31, kWhite, 12);
    for (int k = 0; k < 4; ++k) {
        const float a = kPi * static_cast<float>(k) / 4.0f;
        glow.Line(32 - 28 * std::cos(a), 32 - 28 * std::sin(a), 32 + 28 * std::cos(a), 32 + 28 * std::sin(a), 2.0f,
                  Faded(kWhite, 0.35f));
    }
    return glow;
}

// Draws an animation frame by frame and joins the cels into one strip. The cels share one size,
// and each starts on its own clear canvas, so nothing of a frame is left in the next. The frame
// count given here has to match the one passed to AnimationKeys for the same image.
Canvas Cels(const std::string& image, int w, int h, int frames, const CelPainter& paint)
{
    std::vector<Canvas> cels;
    for (int k = 0; k < frames; ++k) {
        Canvas cel(w, h);
        paint(cel, k, frames);
        cels.push_back(cel);
    }
    return Strip(image, cels);
}

// --- checkpoint ----------------------------------------------------------------------

// A stone post with a lantern whose light goes from cold to warm; glow is
// 0 (asleep) ... 1 (awake). The post is 96 high, its foot on the last of
// those rows, drawn `top` rows down the canvas.
void CheckpointCel(Canvas& c, float glow, float flicker, float top = 0.0f)
{
    // The post's shapes run from the roof's tip at row 2 to the foot's end at 88 + 8 = 96, all
    // shifted by top. The halo is drawn after the post and before the lantern, so it lights the
    // post and stays behind the lantern's frame.
    c.Rect(26, 40 + top, 12, 54, RgbaOf(0x605040), 2.0f);
    c.Rect(28, 42 + top, 8, 50, RgbaOf(0x8A7560), 1.0f);
    c.Rect(18, 88 + top, 28, 8, RgbaOf(0x504030), 2.0f);
    const Rgba cold = RgbaOf(0x405070);
    const Rgba warm = RgbaOf(0xFFD060);
    // Asleep there is no halo at all. Awake, with a flicker of 0.3, its radius is 20 + 1.2 = 21.2
    // and its upper edge is at row 24 - 21.2 = 2.8, just below the roof's tip.
    if (glow > 0.0f)
        SoftSpot(c, 32, 24 + top, 20.0f + 4.0f * flicker, Faded(warm, 0.5f * glow), 6);
    c.Rect(20, 10 + top, 24, 30, RgbaOf(0x303030), 4.0f);
    c.Rect(23, 13 + top, 18, 24, Mix(cold, warm, glow), 3.0f);
    c.Triangle(16, 12 + top, 48, 12 + top, 32, 2 + top, RgbaOf(0x303030));
    // The flame grows with both values: its half-width is 4 asleep, 6 when fully awake and steady,
    // and 6.6 at a flicker of 0.3. Flicker has no effect while glow is 0.
    c.Ellipse(32, 26 + top, 4.0f + 2.0f * glow * (1.0f + flicker), 6.0f + 2.0f * glow, Mix(cold, kWhite, glow));
}

// --- exit gate -----------------------------------------------------------------------

Canvas DoorImage()
{
    // The sizes here are shared by hand with other pictures: GateImage repeats the outer rectangle
    // so that its rim falls on the door's, and the eye whites, crystal and eye plate are placed in
    // this picture's pixels.
    Canvas door(128, 160);
    door.Rect(4, 20, 120, 140, RgbaOf(0x6A6058), 20.0f);
    door.Rect(10, 26, 108, 130, RgbaOf(0x8C8278), 16.0f);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 4; ++col) {
            // Bricks are 26 apart and odd rows are shifted by half of that, 13, to break the
            // joints.
            const float x = 14.0f + 26.0f * static_cast<float>(col) + (row % 2 == 0 ? 0.0f : 13.0f);
            // Drops a brick that would cross the door's face at the right. Even rows keep four, as
            // the last ends at 92 + 24 = 116; in odd rows the fourth would end at 105 + 24 = 129
            // and is left out.
            if (x + 24.0f > 116.0f)
                continue;
            door.RectOutline(x, 70.0f + 14.0f * static_cast<float>(row), 24, 14, RgbaOf(0x6A6058), 1.5f, 2.0f);
        }
    // The eye whites behind the eye plate's holes.
    door.Ellipse(44, 50, 13, 13, kWhite);
    door.Ellipse(84, 50, 13, 13, kWhite);
    return door;
}

// The plate is laid over the door at (14, 30), so its holes at x = 30 and 70, y = 20 come to (44,
// 50) and (84, 50), where DoorImage has the eye whites. Moving a hole means moving the white and
// the eye keys of entrance.ini too.
Canvas EyePlateImage()
{
    Canvas plate(100, 40);
    plate.Rect(0, 4, 100, 32, RgbaOf(0x5A5048), 10.0f);
    plate.Rect(2, 6, 96, 28, RgbaOf(0x7A7068), 8.0f);
    for (float cx : {30.0f, 70.0f}) {
        // The ring is drawn before the hole is cut, so the cut gives it a clean inner edge. The
        // hole's radius is 11 and the white behind it 13, which leaves 2 pixels of overlap and no
        // gap at the edge.
        plate.EllipseOutline(cx, 20, 13, 13, RgbaOf(0x303030), 2.5f);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - cx;
                const float dy = static_cast<float>(y) + 0.5f - 20.0f;
                if (dx * dx + dy * dy < 11.0f * 11.0f)
                    plate.Set(x, y, Rgba{0, 0, 0, 0});
            }
    }
    return plate;
}

// Where the crystal hangs in the door's picture (entrance.ini), and its
// outline there: a diamond.
constexpr float kCrystalX = 48.0f;
constexpr float kCrystalY = 60.0f;
// Points as x, y pairs in the crystal's own 32 x 48 picture. Both CrystalImage and WithinCrystal
// read them, so the gate's window follows a change of shape. The list has to stay convex and
// clockwise, as WithinCrystal relies on both.
const std::vector<float> kCrystalOutline = {16, 1, 30, 16, 16, 47, 2, 16};

// The dark outline shape, a lighter one inset in it, and the left half lighter still, which gives
// the crystal its facet down the middle.
Canvas CrystalImage()
{
    Canvas crystal(32, 48);
    crystal.Polygon(kCrystalOutline, RgbaOf(0x2060C0));
    crystal.Polygon({16, 4, 27, 16, 16, 43, 5, 16}, RgbaOf(0x60B0FF));
    crystal.Polygon({16, 4, 16, 43, 5, 16}, RgbaOf(0xA0D8FF));
    return crystal;
}

// Whether a point of the door's picture lies inside the crystal's outline
// by at least margin pixels.
bool WithinCrystal(float x, float y, float margin)
{
    // For each edge the cross product divided by the edge's length is the point's signed distance
    // from that edge's line, positive inside. The smallest one decides: for the point (64, 76) the
    // upper edges give 210 / 20.5 = 10.2 and the lower ones 12.8, so the point is 10.2 inside.
    const size_t n = kCrystalOutline.size() / 2;
    float inward = 1e9f;
    for (size_t i = 0; i < n; ++i) {
        const float ax = kCrystalX + kCrystalOutline[2 * i];
        const float ay = kCrystalY + kCrystalOutline[2 * i + 1];
        // The modulo joins the last point back to the first; without it the closing edge would
        // read past the end of the outline.
        const float bx = kCrystalX + kCrystalOutline[2 * ((i + 1) % n)];
        const float by = kCrystalY + kCrystalOutline[2 * ((i + 1) % n) + 1];
        const float ex = bx - ax;
        const float ey = by - ay;
        // The outline runs clockwise on the picture (y down): inside is on
        // each edge's right.
        inward = std::min(inward, (ex * (y - ay) - ey * (x - ax)) / std::sqrt(ex * ex + ey * ey));
    }
    // A point outside is behind at least one edge and has a negative smallest distance, so it
    // fails for a margin of 0 or more.
    return inward >= margin;
}

// The open exit, drawn over the crystal where the door stood: the door's
// stone rim around the passage the door closed, dark and glowing violet
// towards the crystal, which shows through a window of its own shape.
Canvas GateImage()
{
    // Drawn from back to front: rim, stones, passage, violet light, floor light. The window is cut
    // at the very end, since a shape drawn after it would cover the crystal again.
    Canvas gate(128, 160);
    gate.Rect(4, 20, 120, 140, RgbaOf(0x6A6058), 20.0f);
    // The rim's stones.
    for (int k = 0; k < 5; ++k) {
        // The stones start at y = 46, 68, 90, 112 and 134, the last ending at 154, six rows above
        // the picture's bottom. They are a little wider than the rim, and the passage drawn next
        // covers their inner edges.
        const float y = 46.0f + 22.0f * static_cast<float>(k);
        gate.RectOutline(4, y, 7, 20, RgbaOf(0x5A5048), 1.5f, 1.5f);
        gate.RectOutline(117, y, 7, 20, RgbaOf(0x5A5048), 1.5f, 1.5f);
    }
    // Four rows taller than the door's inner face: it ends at 26 + 134 = 160, the picture's last
    // row, so the passage is open at the floor.
    gate.Rect(10, 26, 108, 134, RgbaOf(0x120E30), 16.0f);
    // Ten ellipses shrink from 50 x 64 to 5 x 6.4 about (64, 84), which is the middle of the
    // crystal's picture on the door (48 + 16, 60 + 24). Their low alpha builds up where they
    // overlap, so the light is strongest behind the crystal.
    for (int k = 0; k < 10; ++k) {
        const float f = static_cast<float>(k) / 10.0f;
        gate.Ellipse(64, 84, 50.0f * (1.0f - f), 64.0f * (1.0f - f), Rgba{120, 90, 255, 34});
    }
    // Light on the passage's floor.
    gate.Ellipse(64, 156, 46, 5, Rgba{170, 150, 255, 70});
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 128; ++x) {
            // Tested at pixel centres. The 1.5 makes the window smaller than the crystal all
            // round, so the gate overlaps its edge and no gap opens between the two pictures.
            if (WithinCrystal(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 1.5f))
                gate.Set(x, y, Rgba{0, 0, 0, 0});
        }
    return gate;
}

// The light that sweeps over the open exit, added to the gate's colours
// through a window of half its size: during a sweep the window slides from
// (1, 1) to (0, 0), and between sweeps it rests at (0, 0). The picture is
// black (it adds nothing) but for a soft band along u + v = 1.5 in the
// lower right quarter: the window carries it across the gate from the top
// left to the bottom right while it passes (0.5, 0.5), and never sees it at
// rest. Opaque throughout, so the gate keeps its own alpha.
Canvas BlinkImage()
{
    // Starts all black and opaque, and only texels on the band are written again. The window is
    // half the picture, so a picture of 64 shows 32 texels at a time on the gate.
    constexpr int kSide = 64;
    constexpr float kHalfWidth = 0.05f;  // of the band, in texture units
    constexpr float kEnds = 0.08f;       // where the band fades at the quarter's edges
    Canvas blink(kSide, kSide, Rgba{0, 0, 0, 255});
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSide;
            const float v = (static_cast<float>(y) + 0.5f) / kSide;
            // Dividing by the square root of 2 turns the difference in u + v into the distance at
            // right angles to the band, so kHalfWidth is a true half-width.
            const float across = std::fabs(u + v - 1.5f) / std::sqrt(2.0f);
            // Positive only where both u and v are beyond 0.5, that is in the lower right quarter.
            // The last texel centre before it, 31.5 / 64 = 0.492, already gives a negative value
            // and stays black for the window at rest.
            const float fromEdge = std::min(u, v) - 0.5f;
            if (across >= kHalfWidth || fromEdge <= 0.0f)
                continue;
            // Full light needs both a place on the band's middle and 0.08 of distance from the
            // quarter's edge. At u = v = 0.75 both factors are 1; at the quarter's first texel,
            // 0.0078 from the edge, the second is about 0.1. The light stays within 0 and 1, so
            // the casts to bytes below cannot overflow.
            const float light = (1.0f - across / kHalfWidth) * std::min(1.0f, fromEdge / kEnds);
            blink.Set(x, y, Rgba{static_cast<uint8_t>(190.0f * light), static_cast<uint8_t>(175.0f * light),
                                 static_cast<uint8_t>(255.0f * light), 255});
        }
    return blink;
}

// The outline goes along the upper edge from left to right and back along the lower one, so the
// polygon doesn't cross itself. Both edges use the same wave and the cloth keeps its height of 24
// everywhere. The wave is scaled by x / 46: still at the pole, 3 pixels at the free end, where the
// upper edge moves between rows 1 and 7.
Canvas FlagCloth(const std::string& image)
{
    return Cels(image, 48, 32, 8, [](Canvas& c, int k, int n) {
        std::vector<float> xy;
        // A full turn of phase over the strip, so the last frame leads back into the first.
        const float ph = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
        for (int x = 0; x <= 46; x += 2)
            xy.insert(xy.end(), {static_cast<float>(x), 4.0f + 3.0f * std::sin(ph + static_cast<float>(x) * 0.15f) *
                                                               static_cast<float>(x) / 46.0f});
        for (int x = 46; x >= 0; x -= 2)
            xy.insert(xy.end(), {static_cast<float>(x), 28.0f + 3.0f * std::sin(ph + static_cast<float>(x) * 0.15f) *
                                                                static_cast<float>(x) / 46.0f});
        c.Polygon(xy, RgbaOf(0xE02030));
        // The 2.7 is the wave's phase at the star's own column, 18 * 0.15, so the star rises and
        // falls with the cloth around it, by 0.8 pixels.
        c.Star(18, 16 + 2.0f * std::sin(ph + 2.7f) * 0.4f, 7, 3, RgbaOf(0xFFE040));
    });
}

// --- tutorial cat --------------------------------------------------------------------

AnimalLook TutorLook()
{
    AnimalLook look;
    look.fur = RgbaOf(0xA0A8B8);
    look.dark = RgbaOf(0x687080);
    look.belly = RgbaOf(0xF0F0F8);
    look.outline = RgbaOf(0x303440);
    look.eye = RgbaOf(0x3070E0);
    return look;
}

Canvas TutorCel(const AnimalPose& pose)
{
    // The 64 x 64 figure 12 rows down an 80 x 80 cel, its feet 4 rows above
    // the bottom: the cel's edge rows stay empty, or a filtered draw shows
    // the neighbouring cel's edge over the head or under the feet.
    Canvas cel(80, 80);
    Pen pen(cel);
    // 8 is half of what an 80 wide cel leaves beside a 64 wide figure. The 12 rows above put the
    // feet at 12 + 64 = 76, the row that the tutorial's geometry sets on the origin.
    pen.SetPlacement(1.0f, 8.0f + pose.dx, 12.0f + pose.dy);
    DrawAnimal(pen, TutorLook(), pose);
    // A wise cat's hat.
    const float x = pose.dx + pose.headDx;
    const float y = pose.dy + pose.headDy;
    // The hat is given in the cel's pixels, with the figure's 8 and 12 already counted in, and
    // moves by the pose's body and head offsets together so that it stays on the head. Its tip is
    // at row 10, which leaves room for the head's rise of 2 in direct_up.
    cel.Triangle(49 + x, 31 + y, 67 + x, 31 + y, 59 + x, 10 + y, RgbaOf(0x4030A0));
    cel.Rect(46 + x, 29 + y, 24, 4, RgbaOf(0x302080), 2.0f);
    cel.Star(59 + x, 21 + y, 3.5f, 1.5f, RgbaOf(0xFFE040));
    return cel;
}

// The counterpart of Cels for the cat: it asks the callback for the pose of frame k and lets
// TutorCel draw it, so an animation needs to state nothing but its poses.
Canvas TutorAnimation(const std::string& image, int frames, const std::function<AnimalPose(int, int)>& pose)
{
    std::vector<Canvas> cels;
    for (int k = 0; k < frames; ++k)
        cels.push_back(TutorCel(pose(k, frames)));
    return Strip(image, cels);
}

// --- jumpads -------------------------------------------------------------------------

// The pad 96 x 32, its stem's foot on the last of those rows, with rows
// added above and below it.
Canvas JumpadCel(Rgba top, Rgba stem, float squash, int above = 0, int below = 0)
{
    // Squash changes the pad's height and leaves its width and the stem alone; 1 is the pad at
    // rest. The extra rows only move the drawing down the canvas and do not scale it.
    Canvas c(96, 32 + above + below);
    const auto y = static_cast<float>(above);
    c.Rect(40, 14 + y, 16, 18, stem, 3.0f);
    const float h = 14.0f * squash;
    // The two minus signs make this a shift down by 4 * (1 - squash). At 0.6 the pad is 8.4 high
    // to either side and sits 1.6 lower; at 1.15 it is 16.1 and sits 0.6 higher.
    c.Ellipse(48, 16 + y - (1.0f - squash) * -4.0f, 46, h, Mix(top, RgbaOf(0x000000), 0.35f));
    c.Ellipse(48, 15 + y - (1.0f - squash) * -4.0f, 44, h - 2.0f, top);
    for (int k = 0; k < 4; ++k)
        c.Ellipse(20.0f + 18.0f * static_cast<float>(k), 12 + y, 5, 3 * squash, Faded(kWhite, 0.7f));
    return c;
}

void AddJumpad(SampleTree& tree, const std::string& name, Rgba top, Rgba stem, const char* sound)
{
    const std::string folder = "DATA\\OBJECTS\\JUMPAD\\";
    const std::string idle = folder + name + ".tga";
    const std::string active = folder + name + "_active.tga";
    AddTga(tree, idle, JumpadCel(top, stem, 1.0f));
    // Stretched, the pad rises above the 32 rows; the active cels have room
    // for it and a clear row at each end. Their bottom stays near the
    // stem's foot: the pad's wobble moves its top, the more the higher.
    constexpr int kAbove = 2;
    // At squash 1.15 the pad spans 15.4 - 16.1 = -0.7 to 31.5. With two rows added above, that is
    // 1.3 to 33.5 of 35 rows, so the first and the last row stay clear.
    constexpr int kBelow = 1;
    std::vector<Canvas> cels;
    // Pressed, half released, stretched, and back to the shape of the idle picture, so the change
    // to idle shows no jump. The count of 4 in the \"active\" section below has to match this
    // list.
    for (float squash : {0.6f, 0.8f, 1.15f, 1.0f})
        cels.push_back(JumpadCel(top, stem, squash, kAbove, kBelow));
    AddTga(tree, active, Strip(active, cels));
    const CelGeometry geometry{-48, -32, -48, -32, 96, 32};
    // Raised by the rows added above, so row 2 of an active cel lands where row 0 of the idle one
    // does and the pad stays in place when the animation changes. The last four numbers are the
    // same for both.
    const CelGeometry activeGeometry{-48, -32 - kAbove, -48, -32, 96, 32};
    fixtures::IniWriter ini;
    ini.Section("idle");
    AnimationKeys(ini, idle, 1, 1000, geometry);
    ini.Section("active");
    AnimationKeys(ini, active, 4, 300, activeGeometry);
    ini.Section("offset").Key("skew", 0).Key("period", 0).Key("delta", 0.0f);
    ini.Section("options").Key("time", 500).Key("animate", 1).Key("sphere", 0).Key("destroy", 0).Key("sound", sound);
    ini.Section("deform").Key("period", 250).Key("delta", 0.12f);
    ini.Section("breath").Key("period", 2000).Key("delta", 0.03f);
    tree.AddText(folder + name + ".ini", ini.Text());
}

// --- still props ---------------------------------------------------------------------

Canvas BoxImage()
{
    Canvas box(48, 48);
    box.Rect(1, 1, 46, 46, RgbaOf(0x6A4020), 3.0f);
    box.Rect(4, 4, 40, 40, RgbaOf(0xB07838), 2.0f);
    for (int k = 0; k < 3; ++k)
        box.Line(5, 14.0f + 10.0f * static_cast<float>(k), 43, 14.0f + 10.0f * static_cast<float>(k), 1.0f,
                 RgbaOf(0x8A5828));
    // The braces go over the plank lines and have the frame's colour, so they read as one piece
    // with it.
    box.Line(6, 6, 42, 42, 4.0f, RgbaOf(0x6A4020));
    box.Line(42, 6, 6, 42, 4.0f, RgbaOf(0x6A4020));
    return box;
}

Canvas CloudImage()
{
    Canvas cloud(128, 48);
    const Rgba shade = RgbaOf(0xC8D8EE);
    // Puffs as centre and radius; only the first names std::tuple, which gives the list its
    // element type. The shade has to be complete before the white: its puffs are 1 larger and 2
    // lower, and drawn in turn with the white ones they would cover their neighbours.
    for (auto [x, y, r] : {std::tuple{30.0f, 30.0f, 18.0f}, {58.0f, 22.0f, 20.0f}, {88.0f, 26.0f, 19.0f},
                           {106.0f, 32.0f, 14.0f}, {20.0f, 34.0f, 12.0f}})
        cloud.Ellipse(x, y + 2.0f, r, r * 0.8f, shade);
    for (auto [x, y, r] : {std::tuple{30.0f, 28.0f, 17.0f}, {58.0f, 20.0f, 19.0f}, {88.0f, 24.0f, 18.0f},
                           {106.0f, 30.0f, 13.0f}, {20.0f, 32.0f, 11.0f}})
        cloud.Ellipse(x, y, r, r * 0.8f, kWhite);
    return cloud;
}

Canvas ElevatorImage()
{
    Canvas plate(128, 24);
    plate.Rect(0, 2, 128, 20, RgbaOf(0x404850), 4.0f);
    plate.Rect(2, 4, 124, 12, RgbaOf(0x8090A0), 3.0f);
    // The rivets stand at 8, 24 and so on to 120. The half step at both ends keeps the spacing of
    // 16 when two plates are set side by side.
    for (int k = 0; k < 8; ++k)
        plate.Ellipse(8.0f + 16.0f * static_cast<float>(k), 17, 2, 2, RgbaOf(0x202830));
    return plate;
}

Canvas StairImage()
{
    Canvas rung(32, 16);
    rung.Rect(0, 5, 32, 7, RgbaOf(0x5A3818), 2.0f);
    rung.Rect(1, 6, 30, 4, RgbaOf(0xA07040), 1.5f);
    // The side ropes run the picture's whole height, so copies stacked one above the other join
    // into a ladder.
    rung.Line(2, 0, 2, 16, 2.0f, RgbaOf(0xC8A870));
    rung.Line(30, 0, 30, 16, 2.0f, RgbaOf(0xC8A870));
    return rung;
}

Canvas RopeImage()
{
    Canvas rope(16, 16);
    rope.Rect(5, 0, 6, 16, RgbaOf(0x8A6A38));
    // Each strand falls 4 rows from left to right and ends on the row where the next begins. The
    // last ends at row 16, which is row 0 of a copy below, so the rope can be repeated downwards.
    for (int k = 0; k < 4; ++k)
        rope.Line(5, 4.0f * static_cast<float>(k), 11, 4.0f * static_cast<float>(k) + 4.0f, 1.2f, RgbaOf(0x5A4020));
    return rope;
}

Canvas BarrelImage()
{
    Canvas barrel(48, 48);
    barrel.Ellipse(24, 24, 23, 23, RgbaOf(0x5A3818));
    barrel.Ellipse(24, 24, 20, 20, RgbaOf(0xA06A30));
    barrel.EllipseOutline(24, 24, 13, 13, RgbaOf(0x5A3818), 2.0f);
    // The cross ends at the inner disc's edge, 24 - 20 = 4 and 24 + 20 = 44, and leaves the dark
    // rim whole.
    barrel.Line(24, 4, 24, 44, 2.0f, RgbaOf(0x5A3818));
    barrel.Line(4, 24, 44, 24, 2.0f, RgbaOf(0x5A3818));
    return barrel;
}

Canvas StoneImage(int size)
{
    Canvas stone(size, size);
    // Everything is placed by the half size, so one drawing serves the 24 and the 48 pixel stones.
    // The size has to be above 6, or the lighter disc's radius r - 3 is no longer positive.
    const float r = static_cast<float>(size) * 0.5f;
    stone.Ellipse(r, r, r - 0.5f, r - 0.5f, RgbaOf(0x505050));
    stone.Ellipse(r - 1, r - 1, r - 3, r - 3, RgbaOf(0x909088));
    stone.Ellipse(r * 0.7f, r * 0.7f, r * 0.3f, r * 0.25f, RgbaOf(0xB8B8B0));
    return stone;
}

Canvas CannonImage()
{
    Canvas base(64, 48);
    base.Rect(4, 24, 56, 22, RgbaOf(0x4A3020), 4.0f);
    base.Ellipse(16, 40, 8, 8, RgbaOf(0x303030));
    base.Ellipse(48, 40, 8, 8, RgbaOf(0x303030));
    base.Ellipse(16, 40, 3, 3, RgbaOf(0x808080));
    base.Ellipse(48, 40, 3, 3, RgbaOf(0x808080));
    return base;
}

Canvas GunImage()
{
    // A picture apart from the base's, with the muzzle's wider ring at the right end, x 54 to 64.
    Canvas gun(64, 24);
    gun.Rect(0, 2, 60, 20, RgbaOf(0x202428), 8.0f);
    gun.Rect(2, 5, 56, 6, RgbaOf(0x60686E), 3.0f);
    gun.Rect(54, 0, 10, 24, RgbaOf(0x303438), 3.0f);
    return gun;
}

Canvas ArrowImage()
{
    Canvas arrow(32, 8);
    arrow.Line(6, 4, 26, 4, 1.8f, RgbaOf(0x7A5028));
    // The head's point is at x = 0 and the feathers are at the other end, so the picture shows an
    // arrow flying left.
    arrow.Triangle(0, 4, 7, 0.5f, 7, 7.5f, RgbaOf(0x606870));
    arrow.Triangle(24, 4, 31, 0.5f, 29, 4, RgbaOf(0xE0E0E0));
    arrow.Triangle(24, 4, 31, 7.5f, 29, 4, RgbaOf(0xE0E0E0));
    return arrow;
}

Canvas CrackImage()
{
    Canvas crack(64, 64);
    const Rgba dark = Rgba{30, 20, 10, 200};
    // Four arms start at the centre, and the two thinner lines below branch off close to the upper
    // arms.
    crack.Line(32, 32, 8, 10, 2.5f, dark);
    crack.Line(32, 32, 58, 18, 2.0f, dark);
    crack.Line(32, 32, 20, 60, 2.0f, dark);
    crack.Line(32, 32, 54, 52, 1.5f, dark);
    crack.Line(16, 18, 6, 30, 1.2f, dark);
    crack.Line(46, 25, 52, 4, 1.2f, dark);
    return crack;
}

void BubbleImages(SampleTree& tree)
{
    // The body is a JPEG, which has no alpha of its own: its alpha comes
    // from the grey mask beside it, "_bubble_body.jpg", the way the image
    // loader pairs them.
    Canvas body(64, 64, Rgba{150, 200, 235, 255});
    body.Ellipse(32, 36, 26, 24, Rgba{110, 170, 220, 255});
    body.Ellipse(22, 20, 9, 6, kWhite);
    tree.Add("DATA\\FX\\bubble_body.jpg", body.Jpeg(90));
    Canvas mask(64, 64, Rgba{0, 0, 0, 255});
    // In the mask a grey level stands for alpha: 0 outside, 70 for a thin film inside, 230 for the
    // rim and 240 for the highlight. The highlight shares its centre with the white spot of the
    // body and is 1 pixel smaller, so only white shows at that strength.
    mask.Ellipse(32, 32, 30, 30, Rgba{70, 70, 70, 255});
    mask.EllipseOutline(32, 32, 30, 30, Rgba{230, 230, 230, 255}, 2.5f);
    mask.Ellipse(22, 20, 8, 5, Rgba{240, 240, 240, 255});
    tree.Add("DATA\\FX\\_bubble_body.jpg", mask.Jpeg(95));
    Canvas dust(16, 16);
    SoftSpot(dust, 8, 8, 7, RgbaOf(0xE0F4FF), 5);
    AddTga(tree, "DATA\\FX\\bubble_dust.tga", dust);
    Canvas glow(64, 64);
    SoftSpot(glow, 32, 32, 31, RgbaOf(0x80C8FF), 10);
    AddTga(tree, "DATA\\FX\\bubble_glow.tga", glow);
}

} // namespace

// Writes the shared glow, then for each kind its strip and its section. The keys go to the section
// opened last, so Section has to come first, and bonus.ini is written once, after the loop has
// gathered every kind.
void AddBonuses(SampleTree& tree)
{
    const std::string folder = "data\\objects\\bonus\\";
    const std::string glow = folder + "glow.tga";
    AddTga(tree, glow, GlowImage());
    fixtures::IniWriter ini;
    for (const BonusKind& kind : BonusKinds()) {
        const std::string image = folder + kind.section + ".tga";
        AddTga(tree, image, Cels(image, kBonusCel, kBonusCel + 2 * kind.margin, kind.frames, kind.paint));
        ini.Section(kind.section).Key("score", kind.score).Key("sound", kind.sound).Key("destroy_time", 5000);
        // A copy for each kind, as the margin changes it. For lucky_star the cel is 34 rows high
        // and starts at -17, so its middle is still on the origin: -17 + 34 / 2 = 0.
        CelGeometry geometry = kBonusGeometry;
        geometry.spry -= kind.margin;
        AnimationKeys(ini, image, kind.frames, kind.timeMs, geometry);
        if (kind.glow) {
            ini.Key("glow0", glow)
                .Key("glow_rotate_period0", 6000)
                .Key("glow_r0", 255)
                .Key("glow_g0", 230)
                .Key("glow_b0", 160)
                .Key("glow_a0", 110)
                .Key("glow_delta_r0", 0.0f)
                .Key("glow_delta_g0", 0.0f)
                .Key("glow_delta_b0", 0.0f)
                .Key("glow_delta_a0", 60)
                .Key("glow_color_period0", 1200)
                .Key("glow_size0", 64.0f);
        }
    }
    tree.AddText("data\\objects\\bonus\\bonus.ini", ini.Text());
}

// Each group below writes its pictures and collects its sections in an IniWriter of its own, in a
// block of its own, so the helpers named add and the folders do not mix.
void AddProps(SampleTree& tree)
{
    // Checkpoint: asleep, waking, and six ways of glowing once awake.
    {
        const std::string folder = "DATA\\OBJECTS\\CHECKPOINT\\";
        // The post takes its cel's whole height; the cels have a clear row
        // more above and below it.
        constexpr int kMargin = 1;
        // The post's foot ends at row 97 of the cel, and -97 + 97 = 0 puts it on the origin. The
        // last four numbers describe an area 32 wide and 96 high standing on the same point,
        // without the margin.
        const CelGeometry geometry{-32, -96 - kMargin, -16, -96, 32, 96};
        fixtures::IniWriter ini;
        // The section's name is also the picture's file name, and the frame count goes to both the
        // strip and the keys, so the two cannot disagree.
        auto add = [&](const std::string& section, int frames, int timeMs, const CelPainter& paint) {
            const std::string image = folder + section + ".tga";
            AddTga(tree, image, Cels(image, 64, 96 + 2 * kMargin, frames, paint));
            ini.Section(section);
            AnimationKeys(ini, image, frames, timeMs, geometry);
        };
        add("sleep", 4, 1600, [](Canvas& c, int, int) { CheckpointCel(c, 0.0f, 0.0f, kMargin); });
        // The glow is (k + 1) / n, from 1/6 in the first frame to 1 in the last. It starts already
        // lit, unlike sleep, and ends at the glow the idle animations hold.
        add("wake_up", 6, 600, [](Canvas& c, int k, int n) {
            CheckpointCel(c, static_cast<float>(k + 1) / static_cast<float>(n), 0.0f, kMargin);
        });
        for (int idle = 1; idle <= 6; ++idle)
            add("idle" + std::to_string(idle), 6, 600 + 100 * idle, [idle](Canvas& c, int k, int n) {
                // The phase is multiplied by a whole number, 1 + idle % 3, so the flicker returns
                // to its start at the end of the strip; idle1, for one, gets 2 waves. The glow
                // itself stays at 1.
                const float ph = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
                CheckpointCel(c, 1.0f, 0.3f * std::sin(ph * static_cast<float>(1 + idle % 3)), kMargin);
            });
        // A single picture of the sleeping post without the margin rows, so top keeps its default
        // of 0 and the canvas is 96 high.
        Canvas still(64, 96);
        CheckpointCel(still, 0.0f, 0.0f);
        AddTga(tree, kCheckpointImage, still);
        tree.AddText(folder + "checkpoint.ini", ini.Text());
    }

    // The exit gate, its eyes, crystal, gate and the flag beside it.
    {
        const std::string folder = "data\\objects\\entrance\\";
        AddTga(tree, kDoorImage, DoorImage());
        AddTga(tree, folder + "eye_plate.tga", EyePlateImage());
        Canvas pupil(12, 12);
        pupil.Ellipse(6, 6, 5.5f, 5.5f, RgbaOf(0x101010));
        pupil.Ellipse(4.5f, 4.5f, 1.5f, 1.5f, kWhite);
        AddTga(tree, folder + "pupil.tga", pupil);
        AddTga(tree, folder + "crystal.tga", CrystalImage());
        AddTga(tree, folder + "gate.tga", GateImage());
        AddTga(tree, folder + "blink.tga", BlinkImage());
        AddTga(tree, folder + "flag.tga", FlagCloth(folder + "flag.tga"));
        Canvas pole(16, 128);
        pole.Rect(6, 4, 4, 124, RgbaOf(0x605850), 1.5f);
        pole.Ellipse(8, 5, 4.5f, 4.5f, kGold);
        AddTga(tree, kFlagPoleImage, pole);
        fixtures::IniWriter ini;
        // These positions are in the door's pixels and have to agree with DoorImage: the plate's
        // holes come to 14 + 30 = 44 and 14 + 70 = 84 across and 30 + 20 = 50 down, the same
        // points as the eye section below gives.
        ini.Section("eye_plate").Key("x", 14).Key("y", 30).Key("image", folder + "eye_plate.tga");
        ini.Section("eye")
            .Key("radius", 6)
            .Key("x0", 44)
            .Key("y0", 50)
            .Key("x1", 84)
            .Key("y1", 50)
            .Key("image", folder + "pupil.tga");
        // Written from the constants that WithinCrystal uses, so the crystal and the gate's window
        // move together. The casts drop a fraction, so the constants should stay whole numbers.
        ini.Section("crystal")
            .Key("x", static_cast<int>(kCrystalX))
            .Key("y", static_cast<int>(kCrystalY))
            .Key("image", folder + "crystal.tga");
        // The gate covers the door's whole picture.
        ini.Section("gate").Key("x", 0).Key("y", 0).Key("image", folder + "gate.tga").Key("blink",
                                                                                        folder + "blink.tga");
        // The 8 frames and the 48 x 32 size below repeat what FlagCloth draws and have to change
        // with it.
        ini.Section("flag");
        // The cloth is drawn a row down its cel, clear of the cel's first
        // row, and so the cel hangs a row higher.
        AnimationKeys(ini, folder + "flag.tga", 8, 800, CelGeometry{2, 3, 2, 4, 48, 32});
        tree.AddText(folder + "entrance.ini", ini.Text());
    }

    // The tutorial cat: idle, six ways of talking, three of pointing.
    {
        const std::string folder = "DATA\\OBJECTS\\TUTORIAL\\";
        // The cel is centred across (-40 + 80 / 2 = 0), and its row 76, where the cat's feet end,
        // is on the origin; the four clear rows hang below it. The area is 36 wide and 48 high,
        // ending at the feet.
        const CelGeometry geometry{-40, -76, -18, -48, 36, 48};
        fixtures::IniWriter ini;
        auto add = [&](const std::string& section, int frames, int timeMs,
                       const std::function<AnimalPose(int, int)>& pose) {
            const std::string image = folder + section + ".tga";
            AddTga(tree, image, TutorAnimation(image, frames, pose));
            ini.Section(section);
            AnimationKeys(ini, image, frames, timeMs, geometry);
        };
        add("idle", 4, 1600, [](int k, int n) {
            AnimalPose p;
            // Over 4 frames the sine gives 0, 1, 0 and -1: the tail swings to both sides and the
            // loop closes.
            p.tail = std::sin(2.0f * kPi * static_cast<float>(k) / static_cast<float>(n));
            return p;
        });
        for (int s = 0; s < 6; ++s)
            add("speak" + std::to_string(s), 6, 600 + 60 * s, [s](int k, int) {
                AnimalPose p;
                // The mouth changes with each frame, and an odd s starts with it closed, so
                // neighbouring speak animations differ from the first frame on. An even count of 6
                // frames keeps the alternation going across the loop.
                p.mouthOpen = (k + s) % 2 == 0;
                p.headDy = (k % 3 == 0) ? -1.0f : 0.0f;
                // Only speak1, speak3 and speak5 lift this limb, and only in frames 2 to 4, so
                // they begin and end with it down.
                p.legs[3] = (s % 2 == 1 && k > 1 && k < 5) ? 1.2f : 0.0f;
                p.tail = 0.5f;
                return p;
            });
        add("direct_left", 4, 800, [](int k, int) {
            AnimalPose p;
            // The limb swings by 0.1 between even and odd frames, so the pointing pose is not
            // frozen; direct_right and direct_up do the same with legs[3].
            p.legs[0] = -1.6f - 0.1f * static_cast<float>(k % 2);
            p.mouthOpen = k % 2 == 0;
            return p;
        });
        add("direct_right", 4, 800, [](int k, int) {
            AnimalPose p;
            p.legs[3] = 1.6f + 0.1f * static_cast<float>(k % 2);
            p.mouthOpen = k % 2 == 0;
            return p;
        });
        add("direct_up", 4, 800, [](int k, int) {
            AnimalPose p;
            p.legs[3] = 2.8f + 0.1f * static_cast<float>(k % 2);
            p.headDy = -2.0f;
            p.mouthOpen = k % 2 == 0;
            return p;
        });
        ini.Section("snd_talk").Key("name", "TUTORIAL_SPEECH1").Key("period", 800).Key("offset", 0);
        // A still picture of the cat in the default pose, made by the same TutorCel and so with
        // the hat and the same clear rows.
        AddTga(tree, kTutorialImage, TutorCel(AnimalPose{}));
        tree.AddText(folder + "tutorial.ini", ini.Text());
    }

    AddJumpad(tree, "island_ground", RgbaOf(0xE04040), RgbaOf(0xF0E0C0), "JUMPAD_1");
    AddJumpad(tree, "forest_ground", RgbaOf(0x40B040), RgbaOf(0x806040), "JUMPAD_2");

    AddTga(tree, kBoxImage, BoxImage());
    AddTga(tree, kCloudImage, CloudImage());
    AddTga(tree, kElevatorImage, ElevatorImage());
    AddTga(tree, kStairImage, StairImage());
    AddTga(tree, kRopeImage, RopeImage());
    AddTga(tree, kBarrelImage, BarrelImage());
    AddTga(tree, kRollingStoneImage, StoneImage(48));
    AddTga(tree, kCannonImage, CannonImage());
    AddTga(tree, "DATA\\OBJECTS\\OTHER\\gun.tga", GunImage());
    AddTga(tree, "DATA\\OBJECTS\\OTHER\\stone1.tga", StoneImage(24));
    AddTga(tree, "DATA\\OBJECTS\\OTHER\\arrow.tga", ArrowImage());
    // The 24 pixel stone again, stored under a second folder; a change to StoneImage alters both
    // and the 48 pixel one.
    AddTga(tree, "DATA\\DESIGN4\\stone1.tga", StoneImage(24));
    AddTga(tree, "DATA\\OBJECTS\\CRACK\\crack.tga", CrackImage());
    BubbleImages(tree);
}

void AddParticleImages(SampleTree& tree)
{
    const std::string folder = kParticleFolder;
    // The key becomes the file's name in the particle folder, so a name given to add has to be
    // spelled as the key is.
    auto add = [&](const char* key, const Canvas& c) { AddPng(tree, folder + key + ".png", c); };

    Canvas bubbleBig(32, 32);
    // A nearly clear film, a stronger rim and a highlight at the upper left. The small bubble
    // below is drawn anew with a thinner line and not scaled down.
    bubbleBig.Ellipse(16, 16, 14, 14, Rgba{200, 230, 255, 50});
    bubbleBig.EllipseOutline(16, 16, 14, 14, Rgba{230, 245, 255, 220}, 2.0f);
    bubbleBig.Ellipse(11, 10, 4, 3, Rgba{255, 255, 255, 230});
    add("bubble_big", bubbleBig);
    Canvas bubbleSmall(16, 16);
    bubbleSmall.Ellipse(8, 8, 6.5f, 6.5f, Rgba{200, 230, 255, 50});
    bubbleSmall.EllipseOutline(8, 8, 6.5f, 6.5f, Rgba{230, 245, 255, 220}, 1.5f);
    bubbleSmall.Ellipse(6, 5, 2, 1.5f, Rgba{255, 255, 255, 230});
    add("bubble_small", bubbleSmall);

    Canvas dust(32, 32);
    SoftSpot(dust, 16, 16, 15, kWhite, 8);
    add("bomb_dust", dust);
    Canvas cloud(64, 64);
    // Two overlapping spots make an uneven puff. Together they reach from x = 26 - 22 = 4 to 40 +
    // 20 = 60, so the cloud isn't cut off by the picture's edge.
    SoftSpot(cloud, 26, 30, 22, kWhite, 8);
    SoftSpot(cloud, 40, 34, 20, kWhite, 8);
    add("bomb_cloud", cloud);
    Canvas spark(16, 16);
    SoftSpot(spark, 8, 8, 7.5f, kWhite, 6);
    // The solid core goes over the soft spot, which alone would stay a little see-through even at
    // its centre.
    spark.Ellipse(8, 8, 2.5f, 2.5f, kWhite);
    add("bomb_spark", spark);
    Canvas darkSpark(16, 16);
    SoftSpot(darkSpark, 8, 8, 7.5f, RgbaOf(0xC0C0C0), 4);
    darkSpark.Ellipse(8, 8, 2.0f, 2.0f, RgbaOf(0xE0E0E0));
    add("dark_bomb_spark", darkSpark);
    Canvas ray(64, 16);
    // Two halves that meet at x = 32 with the same alpha of 220, so no seam shows, and fade to
    // nothing at both ends. The colour is white throughout and only the alpha changes.
    ray.HorizontalGradient(0, 6, 32, 4, Rgba{255, 255, 255, 0}, Rgba{255, 255, 255, 220});
    ray.HorizontalGradient(32, 6, 32, 4, Rgba{255, 255, 255, 220}, Rgba{255, 255, 255, 0});
    add("ray", ray);
    Canvas firework(16, 16);
    firework.Line(8, 1, 8, 15, 1.5f, kWhite);
    firework.Line(1, 8, 15, 8, 1.5f, kWhite);
    SoftSpot(firework, 8, 8, 4, kWhite, 4);
    add("firework_spark", firework);
    Canvas rocket(16, 16);
    SoftSpot(rocket, 8, 8, 7, RgbaOf(0xFFF0D0), 5);
    rocket.Ellipse(8, 8, 3, 3, kWhite);
    add("rocket_spark", rocket);
    Canvas glowSpot(64, 64);
    SoftSpot(glowSpot, 32, 32, 31, kWhite, 14);
    add("glow_spot", glowSpot);
    Canvas fallStar(16, 16);
    fallStar.Star(8, 8.5f, 7.5f, 3.2f, kWhite);
    add("fall_star", fallStar);
    Canvas bonusGlow(32, 32);
    SoftSpot(bonusGlow, 16, 16, 15, kWhite, 10);
    // The star has long thin points, 12 against 3, and lies over the soft spot at 0.6 strength.
    bonusGlow.Star(16, 16, 12, 3, Faded(kWhite, 0.6f));
    add("bonus_glow", bonusGlow);
    for (int k = 1; k <= 5; ++k) {
        Canvas rock(24, 24);
        std::vector<float> xy;
        for (int p = 0; p < 7; ++p) {
            // Seven points at equal angles, started k radians round so that the five rocks are
            // turned differently. The points come in order of angle, which keeps the outline from
            // crossing itself.
            const float a = 2.0f * kPi * static_cast<float>(p) / 7.0f + static_cast<float>(k);
            // The remainder is between 0 and 4, so the radius is between 7 and 11 and the rock
            // stays within 12 - 11 = 1 and 12 + 11 = 23 of its 24 pixel picture.
            const float r = 7.0f + static_cast<float>((p * 5 + k * 3) % 5);
            xy.insert(xy.end(), {12.0f + r * std::cos(a), 12.0f + r * std::sin(a)});
        }
        rock.Polygon(xy, RgbaOf(0x707068));
        rock.Ellipse(10, 10, 3, 2, RgbaOf(0xA0A098));
        // The helper takes a const char*, and the string made here lives until the end of the full
        // statement, so the pointer holds for the whole call.
        add(("rocks" + std::to_string(k)).c_str(), rock);
    }
    for (int k = 1; k <= 3; ++k) {
        Canvas wood(24, 24);
        // The splinters are 13, 16 and 19 long, and k - 2 tilts them: the first rises 4 rows to
        // the right, the second is level and the third falls 4 rows.
        const float len = 10.0f + 3.0f * static_cast<float>(k);
        wood.Line(12 - len * 0.5f, 12 - 2.0f * static_cast<float>(k - 2), 12 + len * 0.5f,
                  12 + 2.0f * static_cast<float>(k - 2), 5.0f, RgbaOf(0x8A5A28));
        // The lighter streak has the same tilt, lies a row higher and is shorter at both ends, so
        // it stays on the wood.
        wood.Line(12 - len * 0.4f, 11 - 2.0f * static_cast<float>(k - 2), 12 + len * 0.4f,
                  11 + 2.0f * static_cast<float>(k - 2), 1.2f, RgbaOf(0xC08848));
        add(("wood" + std::to_string(k)).c_str(), wood);
    }
}

} // namespace sampledata::objects
