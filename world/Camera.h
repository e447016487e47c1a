#pragma once
// The camera that decides which part of the level the screen shows. It
// follows a target point (the centre of the hero's box, or a point of the
// world map) with a dead zone and a catch-up curve, adds a look-ahead offset
// that springs toward a target the hero chooses, may shake, and keeps the
// view inside the level. Every step gives the view centre that the level
// culls and draws around. All arithmetic is single precision.
//
// Two behaviours are kept on purpose because levels were tuned with them:
// horizontally the camera trails a target more than 130 units away by
// exactly 130, so a target 130 units off moves it by 100 while one 131 off
// moves it by 1; and a map narrower (or lower) than the screen clamps the
// view centre to -half, the lower bound being tested first.
#include <cstdint>

class cContext;

class cCamera {
public:
    // How far the target may stray from the followed point, either way,
    // before the camera moves: 30 units across, 80 up and down.
    static constexpr float kDeadZone[2] = {30.0f, 80.0f};

    // Binds the camera to the context (whose level gives the bounds) and
    // places it at centre: no offset, no velocity, no target offset, no
    // shake; one step toward centre gives the view centre, which the level
    // takes through InitCamera with its screen size; then both locks clear.
    void Init(const float centre[2], cContext* context);
    // One 10 ms step toward the target: the look-ahead spring, the follow
    // rule per axis, the shake, then the view centre (position + offset +
    // shake) clamped to the level.
    void Update(const float target[2], float viewCentre[2]);
    // Update, then the level's SetCamera with the view centre.
    void Follow(const float target[2]);
    // Keeps a view centre inside the level's map: within +-(map / 2 -
    // screen / 2) per axis (each half an integer division), and with level
    // flag kLevelViewAboveMinus80 at most -80 in y. Nothing without a level.
    void ClampToLevel(float point[2]) const;
    // Starts a shake of the given length in ticks with the amplitudes (world
    // units): one more shake counted, the ticks restarted. The shake fades
    // with sin(remaining / length).
    void StartShake(int32_t ticks, float amplitudeX, float amplitudeY);

    float mPosition[2] = {0, 0};      // the followed point, without the offset
    float mOffset[2] = {0, 0};        // the current look-ahead
    float mOffsetTarget[2] = {0, 0};  // where the look-ahead springs to; the context sets it every update
    int32_t mLock[2] = {0, 0};        // non-zero: no pull on that axis
    float mOffsetVelocity[2] = {0, 0};
    cContext* mContext = nullptr;

    uint8_t mShakeCount = 0;       // shakes running; 0: none
    int32_t mShakeRemaining = 0;   // ticks
    int32_t mShakeLength = 0;      // ticks
    float mShakeOffset[2] = {0, 0};     // this step's displacement of the view
    float mShakeAmplitude[2] = {0, 0};  // largest displacement per axis
};
