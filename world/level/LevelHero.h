#pragma once
// What the world asks of the hero. The hero's class lives above the world,
// so the world cannot name it; the hero implements this and the context
// holds the hero through it.
#include <cstdint>

class cInstance;

class cLevelHero {
public:
    // The hero as a level object: its position, its state.
    virtual cInstance* HeroObject() = 0;
    // The hero's collision box relative to its position: offset x, offset y,
    // width, height.
    virtual void GetHeroBox(int16_t box[4]) const = 0;

    // The screen hands the hero its input through the context. A hero that
    // has no such input (a test's stand-in) keeps these empty defaults.
    // Pointer steering: mode +1 when a direction key went down, -1 when a
    // mouse button went down or up, 0 for anything else; the point in screen
    // pixels.
    virtual void OnMouse(int32_t mode, const int16_t point[2]);
    // Writes control slot index: the key is down or up since time (ms of game
    // time).
    virtual void SetControl(uint8_t index, bool down, int32_t time);
    // Where the hero wants the camera to look, read every update: a direction
    // per axis (-1, 0 or 1) and a lock per axis (non-zero: the look-ahead on
    // that axis holds still). None by default.
    virtual void GetCameraHints(int32_t look[2], int32_t lock[2]) const;

protected:
    ~cLevelHero() = default;
};
