#pragma once
// Water scenery drawn from the template's image: a rippling surface band
// (cWaterPlane), a rippling reflection (cWaterMirror), a rippling border
// strip (cWaterBorder), each a wave mesh laid over its rectangle on the
// screen and rebuilt every 10 ms, and moving light caustics
// (cWaterCaustic), one stretched image whose texture window circles. They
// have no collision and no behaviour beyond their looks.
//
// The screen rectangles use the camera globals of the last frame drawn. A
// template without an image of some size, a rectangle of width 0 or a
// caustic with period 0 draws nothing.
#include <cstdint>

#include "world/objects/Unit.h"
#include "world/water/WaveMesh.h"

constexpr uint16_t kWaterPlaneType = 201;
constexpr uint16_t kWaterMirrorType = 202;
constexpr uint16_t kWaterBorderType = 203;
constexpr uint16_t kWaterCausticType = 1127;

// The surface band: from the water line as the layer shows it down (or up)
// to the same line seen with no horizontal parallax and the vertical
// parallax "depth", so its height follows the camera.
class cWaterPlane : public cUnit {
public:
    cWaterPlane() = default;

    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    void Init() override;
    void Draw() override;  // the mesh on the level frame
    void Update() override;

    // The mesh's screen rectangle: origin and size.
    virtual void GetScreenRect(float origin[2], float size[2]) const;

    float mDepth = 1.0f;  // property 72
    cWaveMesh mMesh;

protected:
    float CameraOffsetX() const;
};

// The reflection: the box on the screen, swaying sideways. It reads and
// writes the depth but does not use it.
class cWaterMirror : public cWaterPlane {
public:
    void Init() override;
    void Update() override;
    void GetScreenRect(float origin[2], float size[2]) const override;
};

// A strip along the water's edge: the box on the screen, bobbing.
class cWaterBorder : public cUnit {
public:
    cWaterBorder() = default;

    void Init() override;
    void Draw() override;
    void Update() override;

    cWaveMesh mMesh;
};

class cWaterCaustic : public cUnit {
public:
    cWaterCaustic() = default;

    // 53 start time, 54 amplitude, 93 and 94 the scales, 95 the period.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    void Init() override;  // clock := start time
    void Draw() override;
    void Update() override;  // clock := (clock + 10) mod 2 x period

    // The texture window's top-left (u, v) and size at the current clock.
    void GetTextureWindow(float out[4]) const;

    int32_t mClock = 0;  // ms
    uint32_t mPeriod = 0;  // ms for half a turn of the window
    uint16_t mAmplitude = 0;  // pixels: the radius of the window's circle
    uint32_t mStartTime = 0;  // ms
    float mScale[2] = {1.0f, 1.0f};
};

// The screen's bounding box of the object's box as its layer shows it.
void BoxOnScreen(const cInstance& object, const float parallax[2], float origin[2], float size[2]);
