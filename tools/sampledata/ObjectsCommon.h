#pragma once
// Shared pieces of the object part: the animation sections of the object
// INI files, cel strips, and a turnable pen for figures drawn from
// primitives.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/IniWriter.h"
#include "Paint.h"
#include "SampleTree.h"

namespace sampledata::objects {

void AddHero(SampleTree& tree);
void AddBonuses(SampleTree& tree);
void AddProps(SampleTree& tree);
void AddEnemies(SampleTree& tree);
void AddMapObjects(SampleTree& tree);
void AddParticleImages(SampleTree& tree);

// Where a cel sits from the object's position ("sprx", "spry") and the
// collision box from the position ("bbx", "bby", "bbxs", "bbys").
struct CelGeometry {
    int sprx = 0;
    int spry = 0;
    int bbx = 0;
    int bby = 0;
    int bbxs = 0;
    int bbys = 0;
};

// The keys the animation reader takes from one section: the image, its
// frame count, the time of one run in milliseconds and the geometry.
void AnimationKeys(fixtures::IniWriter& ini, const std::string& image, int frames, int timeMs,
                   const CelGeometry& geometry);

// The cels stacked top to bottom, the way an animation image holds its
// frames, for the image of that name; every cel has the size of the first.
// Drawn filtered, a cel shows its neighbours' edge rows: where there are
// several, a cel whose drawing reaches its first or last row ends the
// program, naming the image and the cel.
Canvas Strip(const std::string& image, const std::vector<Canvas>& cels);

void AddTga(SampleTree& tree, const std::string& path, const Canvas& canvas);
void AddPng(SampleTree& tree, const std::string& path, const Canvas& canvas);

constexpr float kPi = 3.14159265f;

// Draws on a canvas through a turn about a pivot, a scale and a shift, so
// one figure can be drawn lying, upright or spinning. Ellipses become
// polygons so that they turn with the rest.
class Pen {
public:
    explicit Pen(Canvas& canvas) : mCanvas(canvas) {}

    // Points are turned by angle (radians, clockwise on screen) about the
    // pivot, then scaled about the origin and shifted.
    void SetTurn(float angle, float pivotX, float pivotY);
    void SetPlacement(float scale, float dx, float dy);

    void Map(float x, float y, float* outX, float* outY) const;
    void Ellipse(float cx, float cy, float rx, float ry, Rgba c, float tilt = 0.0f);
    void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, Rgba c);
    void Line(float x0, float y0, float x1, float y1, float width, Rgba c);
    void Curve(float x0, float y0, float cx, float cy, float x1, float y1, float width0, float width1, Rgba c);
    void Polygon(const std::vector<float>& xy, Rgba c);

    Canvas& Target() { return mCanvas; }

private:
    Canvas& mCanvas;
    float mAngle = 0.0f;
    float mPivot[2] = {0.0f, 0.0f};
    float mScale = 1.0f;
    float mShift[2] = {0.0f, 0.0f};
};

// A four-legged animal seen from the side, facing right, in a 64 x 64 frame
// of its own (feet at y 62). The hero, the tutorial cat, the map cat and
// the ground enemies are all drawn through it with their own look.
enum class Ears : uint8_t { Pointed, Floppy, Round };

struct AnimalLook {
    Rgba fur = RgbaOf(0xF0A040);
    Rgba dark = RgbaOf(0xC06A20);   // far legs, stripes, ear insides
    Rgba belly = RgbaOf(0xFFE0B0);
    Rgba outline = RgbaOf(0x5A3010);
    Rgba eye = RgbaOf(0x40A040);
    Ears ears = Ears::Pointed;
    bool stripes = true;
    bool longTail = true;
    bool spikes = false;     // a hedgehog's back
    bool eyePatches = false; // a panda's
    float headScale = 1.0f;
};

struct AnimalPose {
    float angle = 0.0f;       // turn of the whole figure about (32, 44)
    float dx = 0.0f;          // shift of the whole figure
    float dy = 0.0f;
    float bodyTilt = 0.0f;    // the body alone, about its centre
    float squash = 1.0f;      // body height factor (crouching)
    float bodyDrop = 0.0f;    // body and head lowered by this much
    float legLength = 15.0f;
    // Swing of each leg from straight down (radians, positive forward):
    // far back, far front, near back, near front.
    float legs[4] = {0, 0, 0, 0};
    float tail = 0.0f;        // -1 streaming back ... 1 curled up over the back
    float headDx = 0.0f;
    float headDy = 0.0f;
    float headTurn = 0.0f;    // the head alone, about its centre
    bool eyesClosed = false;
    bool eyesCrossed = false; // hurt
    bool mouthOpen = false;
};

void DrawAnimal(Pen& pen, const AnimalLook& look, const AnimalPose& pose);
// The hero's own colours (the map cat shares them).
AnimalLook HeroLook();

} // namespace sampledata::objects
