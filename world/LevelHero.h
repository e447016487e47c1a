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

protected:
    ~cLevelHero() = default;
};
