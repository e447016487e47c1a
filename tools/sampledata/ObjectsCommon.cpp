/*
 * Turns drawings into the pictures and animation entries of the sample tree's objects. A figure is
 * drawn in its own coordinates through a Pen, which turns, scales and shifts the points before
 * passing them to its Canvas. Finished cels are stacked into one strip, stored as TGA or PNG, and
 * described by a block of INI keys. The pen's turn and placement are state that stays in force
 * until set again, so they must be set before the shapes they should affect. DrawAnimal sets the
 * turn itself and leaves the placement to its caller.
 */
#include "ObjectsCommon.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sampledata::objects {

// Writes one animation's keys through the writer at its current position. The frame count is taken
// as given and not compared with the picture, so the caller must keep it equal to the number of
// cels in the strip.
void AnimationKeys(fixtures::IniWriter& ini, const std::string& image, int frames, int timeMs,
                   const CelGeometry& geometry)
{
    ini.Key("name", image)
        .Key("frames", frames)
        .Key("time", timeMs)
        .Key("sprx", geometry.sprx)
        .Key("spry", geometry.spry)
        .Key("bbx", geometry.bbx)
        .Key("bby", geometry.bby)
        .Key("bbxs", geometry.bbxs)
        .Key("bbys", geometry.bbys);
}

// Stacks the cels top to bottom, in order, into one picture. The first cel's size is used for all
// of them, so they must be equally large: eight cels of 64 x 64 give a strip of 64 x 512, with the
// cel of index 3 starting at row 192.
Canvas Strip(const std::string& image, const std::vector<Canvas>& cels)
{
    // Guards the reads of cels[0] below; an empty list yields a 1 x 1 canvas.
    if (cels.empty())
        return Canvas(1, 1);
    const int w = cels[0].Width();
    const int h = cels[0].Height();
    // A cel is drawn filtered: at its top edge the row above it in the
    // strip shows through, at its bottom edge the row below it. Ink in a
    // cel's first or last row would float as a dash over or under the
    // figure of the cel next to it. Clearing those rows here would cut the
    // figure instead (a hanging tail, paws on the ground); a drawing that
    // reaches them is a generator bug, to be mended where the figure is
    // drawn, by moving it in or making its cels taller. A lone cel has no
    // neighbour to show.
    bool reaches = false;
    // The size test in the condition lets a lone cel skip the check altogether.
    for (size_t k = 0; cels.size() > 1 && k < cels.size(); ++k) {
        for (const int row : {0, h - 1}) {
            int ink = 0;
            // Counts pixels with any alpha above zero, so even a faint smoothed edge counts as
            // ink.
            for (int x = 0; x < w; ++x)
                ink += cels[k].Get(x, row).a != 0;
            if (ink == 0)
                continue;
            std::fprintf(stderr,
                         "sampledata: \"%s\", cel %zu of %zu: the drawing reaches the cel's %s row (%d pixels)\n",
                         image.c_str(), k + 1, cels.size(), row == 0 ? "first" : "last", ink);
            reaches = true;
        }
    }
    // Stopping waits until all cels have been checked, so one run reports every offending row and
    // not just the first.
    if (reaches)
        std::abort();
    Canvas strip(w, h * static_cast<int>(cels.size()));
    for (size_t k = 0; k < cels.size(); ++k)
        strip.Copy(cels[k], 0, h * static_cast<int>(k));
    return strip;
}

void AddTga(SampleTree& tree, const std::string& path, const Canvas& canvas)
{
    // TGA images are read only as plain files.
    tree.Add(path, canvas.Tga(true), Storage::PlainOnly);
}

void AddPng(SampleTree& tree, const std::string& path, const Canvas& canvas)
{
    tree.Add(path, canvas.Png(true));
}

// --- the pen ---------------------------------------------------------------------

void Pen::SetTurn(float angle, float pivotX, float pivotY)
{
    mAngle = angle;
    mPivot[0] = pivotX;
    mPivot[1] = pivotY;
}

void Pen::SetPlacement(float scale, float dx, float dy)
{
    mScale = scale;
    mShift[0] = dx;
    mShift[1] = dy;
}

// Turns the point about the pivot first, then scales, then shifts, so the pivot is given in
// unscaled drawing units. With a quarter turn about (32, 44), the point (42, 44) goes to (32, 54);
// scale 0.5 and shift (4, 0) then make it (20, 27). As y grows downwards, a positive angle turns
// clockwise on the picture.
void Pen::Map(float x, float y, float* outX, float* outY) const
{
    const float c = std::cos(mAngle);
    const float s = std::sin(mAngle);
    const float rx = x - mPivot[0];
    const float ry = y - mPivot[1];
    const float tx = mPivot[0] + rx * c - ry * s;
    const float ty = mPivot[1] + rx * s + ry * c;
    *outX = tx * mScale + mShift[0];
    *outY = ty * mScale + mShift[1];
}

// Approximates the ellipse by 32 points, 11.25 degrees apart, and tilts them about its centre. The
// points stay in drawing coordinates because Polygon maps them; mapping them here too would apply
// the turn and placement twice.
void Pen::Ellipse(float cx, float cy, float rx, float ry, Rgba c, float tilt)
{
    constexpr int kPoints = 32;
    std::vector<float> xy;
    xy.reserve(kPoints * 2);
    const float ct = std::cos(tilt);
    const float st = std::sin(tilt);
    for (int k = 0; k < kPoints; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / kPoints;
        const float ex = rx * std::cos(a);
        const float ey = ry * std::sin(a);
        xy.push_back(cx + ex * ct - ey * st);
        xy.push_back(cy + ex * st + ey * ct);
    }
    Polygon(xy, c);
}

void Pen::Triangle(float x0, float y0, float x1, float y1, float x2, float y2, Rgba c)
{
    float p[6];
    Map(x0, y0, &p[0], &p[1]);
    Map(x1, y1, &p[2], &p[3]);
    Map(x2, y2, &p[4], &p[5]);
    mCanvas.Triangle(p[0], p[1], p[2], p[3], p[4], p[5], c);
}

// The end points carry the turn and shift, but a width has no direction or position, so it takes
// the scale alone.
void Pen::Line(float x0, float y0, float x1, float y1, float width, Rgba c)
{
    float p[4];
    Map(x0, y0, &p[0], &p[1]);
    Map(x1, y1, &p[2], &p[3]);
    mCanvas.Line(p[0], p[1], p[2], p[3], width * mScale, c);
}

void Pen::Curve(float x0, float y0, float cx, float cy, float x1, float y1, float width0, float width1, Rgba c)
{
    float p[6];
    Map(x0, y0, &p[0], &p[1]);
    Map(cx, cy, &p[2], &p[3]);
    Map(x1, y1, &p[4], &p[5]);
    mCanvas.Curve(p[0], p[1], p[2], p[3], p[4], p[5], width0 * mScale, width1 * mScale, c);
}

void Pen::Polygon(const std::vector<float>& xy, Rgba c)
{
    std::vector<float> mapped(xy.size());
    // Coordinates come in x, y pairs. Testing k + 1 against the size also handles an empty list,
    // where size() - 1 would wrap round.
    for (size_t k = 0; k + 1 < xy.size(); k += 2)
        Map(xy[k], xy[k + 1], &mapped[k], &mapped[k + 1]);
    mCanvas.Polygon(mapped, c);
}

// --- the animal --------------------------------------------------------------------

namespace {

struct Point {
    float x;
    float y;
};

// A point of the body, which may tilt about its centre.
Point OnBody(Point centre, float tilt, float x, float y)
{
    const float c = std::cos(tilt);
    const float s = std::sin(tilt);
    return {centre.x + x * c - y * s, centre.y + x * s + y * c};
}

// A swing of 0 points the leg straight down and a positive one moves the paw to the right, the way
// the animal faces. Swing 0.5 with length 10 puts the paw about 4.8 right of the hip and 8.8 below
// it. The wider outline goes first, so the narrower fur leaves a rim.
void DrawLeg(Pen& pen, Point hip, float swing, float length, Rgba fur, Rgba outline)
{
    const Point paw{hip.x + std::sin(swing) * length, hip.y + std::cos(swing) * length};
    pen.Line(hip.x, hip.y, paw.x, paw.y, 7.0f, outline);
    pen.Line(hip.x, hip.y, paw.x, paw.y, 5.0f, fur);
    pen.Ellipse(paw.x + std::cos(swing) * 1.5f, paw.y - std::sin(swing) * 1.0f, 3.5f, 2.5f, outline);
    pen.Ellipse(paw.x + std::cos(swing) * 1.5f, paw.y - std::sin(swing) * 1.0f, 2.5f, 1.6f, fur);
}

} // namespace

// Paints from back to front, so the order of the blocks decides what hides what. Most parts hang
// from the body centre through OnBody and follow its drop and tilt. At rest the neck is at (44,
// 38) and the head at (49, 30).
void DrawAnimal(Pen& pen, const AnimalLook& look, const AnimalPose& pose)
{
    pen.SetTurn(pose.angle, 32.0f, 44.0f);

    const Point body{30.0f, 42.0f + pose.bodyDrop};
    const float bodyRx = 17.0f;
    const float bodyRy = 10.0f * pose.squash;
    const Point hipFar = OnBody(body, pose.bodyTilt, -11.0f, 4.0f * pose.squash);
    const Point shoulderFar = OnBody(body, pose.bodyTilt, 9.0f, 4.0f * pose.squash);
    const Point hipNear = OnBody(body, pose.bodyTilt, -13.0f, 5.0f * pose.squash);
    const Point shoulderNear = OnBody(body, pose.bodyTilt, 11.0f, 5.0f * pose.squash);
    const Point tailBase = OnBody(body, pose.bodyTilt, -16.0f, -3.0f);
    const Point neck = OnBody(body, pose.bodyTilt, 14.0f, -4.0f);
    // The head inherits the drop through the neck and adds a fifth of it, so a bodyDrop of 5
    // lowers it by 6.
    const Point head{neck.x + 5.0f + pose.headDx, neck.y - 8.0f + pose.headDy + pose.bodyDrop * 0.2f};

    // The tail, behind everything.
    if (look.longTail) {
        const float t = pose.tail;
        // Tail values run naturally from -1 to 1: at -1 the tip is 16 behind the base and 8 above
        // it, at 1 it is 4 behind and 24 above.
        const Point tip{tailBase.x - 10.0f + 6.0f * t, tailBase.y - 8.0f - 16.0f * (t + 1.0f) * 0.5f};
        const Point control{tailBase.x - 14.0f - 2.0f * t, tailBase.y + 2.0f - 6.0f * t};
        pen.Curve(tailBase.x, tailBase.y, control.x, control.y, tip.x, tip.y, 6.5f, 4.0f, look.outline);
        pen.Curve(tailBase.x, tailBase.y, control.x, control.y, tip.x, tip.y, 4.5f, 2.5f, look.fur);
        pen.Ellipse(tip.x, tip.y, 2.0f, 2.0f, look.dark);
    } else {
        pen.Ellipse(tailBase.x - 1.0f, tailBase.y - 1.0f, 4.0f, 3.0f, look.outline);
        pen.Ellipse(tailBase.x - 1.0f, tailBase.y - 1.0f, 3.0f, 2.0f, look.fur);
    }

    // Far legs, darker.
    DrawLeg(pen, hipFar, pose.legs[0], pose.legLength, look.dark, look.outline);
    DrawLeg(pen, shoulderFar, pose.legs[1], pose.legLength, look.dark, look.outline);

    // The body.
    if (look.spikes) {
        for (int k = 0; k < 7; ++k) {
            // Spreads seven spikes over the upper half of the body; k = 3 gives minus a quarter
            // turn, straight up. They are drawn before the body, which covers their bases.
            const float a = -kPi + kPi * (static_cast<float>(k) + 0.5f) / 7.0f;
            const Point base0 = OnBody(body, pose.bodyTilt, std::cos(a - 0.2f) * bodyRx, std::sin(a - 0.2f) * bodyRy);
            const Point base1 = OnBody(body, pose.bodyTilt, std::cos(a + 0.2f) * bodyRx, std::sin(a + 0.2f) * bodyRy);
            const Point tip = OnBody(body, pose.bodyTilt, std::cos(a) * (bodyRx + 7.0f),
                                     std::sin(a) * (bodyRy + 7.0f));
            pen.Triangle(base0.x, base0.y, base1.x, base1.y, tip.x, tip.y, look.outline);
        }
    }
    pen.Ellipse(body.x, body.y, bodyRx + 1.2f, bodyRy + 1.2f, look.outline, pose.bodyTilt);
    pen.Ellipse(body.x, body.y, bodyRx, bodyRy, look.fur, pose.bodyTilt);
    const Point belly = OnBody(body, pose.bodyTilt, 1.0f, 4.0f * pose.squash);
    pen.Ellipse(belly.x, belly.y, bodyRx * 0.7f, bodyRy * 0.45f, look.belly, pose.bodyTilt);
    if (look.stripes) {
        for (int k = 0; k < 3; ++k) {
            const float x = -8.0f + 6.0f * static_cast<float>(k);
            const Point top = OnBody(body, pose.bodyTilt, x, -bodyRy + 0.5f);
            const Point low = OnBody(body, pose.bodyTilt, x - 1.5f, -bodyRy * 0.35f);
            pen.Line(top.x, top.y, low.x, low.y, 2.2f, look.dark);
        }
    }

    // Near legs.
    DrawLeg(pen, hipNear, pose.legs[2], pose.legLength, look.fur, look.outline);
    DrawLeg(pen, shoulderNear, pose.legs[3], pose.legLength, look.fur, look.outline);

    // The head, which may turn on its own about its centre (so that a
    // figure standing up still looks ahead). P gives a point of the head
    // from its offset at the head's scale.
    const float hs = look.headScale;
    const float hr = 11.0f * hs;
    const float hc = std::cos(pose.headTurn);
    const float hsn = std::sin(pose.headTurn);
    // Offsets are for a head of scale 1. Sizes given to oval are not scaled there, so callers
    // multiply by hs where a part should grow with the head.
    auto P = [&](float dx, float dy) {
        const float x = dx * hs;
        const float y = dy * hs;
        return Point{head.x + x * hc - y * hsn, head.y + x * hsn + y * hc};
    };
    auto tri = [&](Point a, Point b, Point c, Rgba colour) { pen.Triangle(a.x, a.y, b.x, b.y, c.x, c.y, colour); };
    auto oval = [&](Point c, float rx, float ry, Rgba colour, float tilt = 0.0f) {
        pen.Ellipse(c.x, c.y, rx, ry, colour, tilt + pose.headTurn);
    };
    auto line = [&](Point a, Point b, float width, Rgba colour) { pen.Line(a.x, a.y, b.x, b.y, width, colour); };
    auto curve = [&](Point a, Point c, Point b, float width, Rgba colour) {
        pen.Curve(a.x, a.y, c.x, c.y, b.x, b.y, width, width, colour);
    };
    // Pointed and round ears come before the head, which hides their lower ends. Floppy ears lie
    // over it and are therefore drawn after the muzzle.
    switch (look.ears) {
    case Ears::Pointed:
        tri(P(-8, -4), P(-5, -17), P(1, -8), look.outline);
        tri(P(-6.5f, -6), P(-4.8f, -14), P(-1, -8), look.dark);
        tri(P(1, -9), P(6, -18), P(9, -4), look.outline);
        tri(P(2.5f, -9), P(5.8f, -15), P(7.5f, -6), look.dark);
        break;
    case Ears::Round:
        oval(P(-6, -9), 4.5f * hs, 4.5f * hs, look.dark);
        oval(P(6, -9), 4.5f * hs, 4.5f * hs, look.dark);
        break;
    case Ears::Floppy:
        break;
    }
    oval(P(0, 0), hr + 1.2f, hr * 0.9f + 1.2f, look.outline);
    oval(P(0, 0), hr, hr * 0.9f, look.fur);
    // Muzzle.
    oval(P(6, 4), 5.5f * hs, 4.0f * hs, look.belly);
    if (look.ears == Ears::Floppy) {
        oval(P(-6, -1), 3.5f * hs, 8.0f * hs, look.outline, 0.3f);
        oval(P(-6, -1), 2.5f * hs, 7.0f * hs, look.dark, 0.3f);
    }
    // Eyes.
    for (float ex : {1.5f, 7.0f}) {
        const Point e = P(ex, -2.5f);
        if (look.eyePatches)
            oval(P(ex, -2.0f), 3.8f * hs, 4.2f * hs, look.dark, 0.4f);
        // Crossed eyes win when both eye flags are set.
        if (pose.eyesCrossed) {
            line(P(ex - 2.0f, -4.5f), P(ex + 2.0f, -0.5f), 1.4f, look.outline);
            line(P(ex - 2.0f, -0.5f), P(ex + 2.0f, -4.5f), 1.4f, look.outline);
        } else if (pose.eyesClosed) {
            curve(P(ex - 2.2f, -2.5f), P(ex, -0.7f), P(ex + 2.2f, -2.5f), 1.3f, look.outline);
        } else {
            oval(e, 2.6f * hs, 3.2f * hs, RgbaOf(0xFFFFFF));
            oval(P(ex + 0.6f, -2.2f), 1.6f * hs, 2.4f * hs, look.eye);
            oval(P(ex + 0.8f, -2.2f), 0.8f * hs, 1.8f * hs, RgbaOf(0x101010));
            oval(P(ex + 0.1f, -3.5f), 0.6f, 0.6f, RgbaOf(0xFFFFFF));
        }
    }
    // Nose, mouth and whiskers.
    tri(P(9.5f, 1.5f), P(12.0f, 1.5f), P(10.8f, 3.2f), RgbaOf(0xE06080));
    // The closed mouth is a curve whose middle argument is the control point, which pulls the line
    // downwards.
    if (pose.mouthOpen)
        oval(P(9.0f, 6.5f), 2.2f * hs, 1.8f * hs, RgbaOf(0x802020));
    else
        curve(P(7.5f, 5.0f), P(9.0f, 6.5f), P(10.8f, 4.0f), 0.9f, look.outline);
    line(P(8, 4), P(16, 2), 0.7f, look.outline);
    line(P(8, 5), P(16, 6), 0.7f, look.outline);
}

} // namespace sampledata::objects
