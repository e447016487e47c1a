#pragma once
// The hero's control block: the nine key slots that the game screen writes
// when keys and mouse buttons go down and up, the directions and buttons
// resolved from them once per tick, and the pointer-steering state.
#include <cstdint>

// What each key slot feeds.
enum : uint8_t {
    kKeyLeft = 0,          // x = -1
    kKeyRight = 1,         // x = +1
    kKeyUp = 2,            // y = -1
    kKeyDown = 3,          // y = +1
    kKeyJump = 4,          // jump key
    kKeyJumpButton = 5,    // primary mouse button: jump too
    kKeyAction = 6,        // action key
    kKeyActionButton = 7,  // secondary mouse button: action too
    kKeyWalk = 8,
    kKeySlotCount = 9,
};

struct cHeroKeySlot {
    uint32_t pressTime = 0;  // game time in ms of the last event; 0 never counts
    uint8_t down = 0;
};

struct cHeroControls {
    int8_t x = 0;  // -1 left, 0, +1 right; the pointer's direction when no key gives one
    int8_t previousX = 0;
    int8_t y = 0;  // -1 up, 0, +1 down
    int8_t previousY = 0;
    uint8_t jump = 0;
    uint8_t previousJump = 0;
    uint8_t action = 0;
    uint8_t previousAction = 0;
    uint8_t walk = 0;
    uint8_t previousWalk = 0;
    cHeroKeySlot keys[kKeySlotCount];
    int16_t pointerOffset[2] = {0, 0};  // pointer - the hero's screen centre, outside its screen box
    int16_t anchor[2] = {0, 0};         // pointer position kept for the dead zones
    uint8_t latch[2] = {0, 0};          // the pointer entered the hero's box on that axis
    int16_t steerOffset[2] = {0, 0};    // pointer offset used for steering: 0 while latched
    uint8_t keyboardMode = 1;           // 1: the keyboard steers; 0: the mouse
    int8_t keyboardX = 0;               // x from the keys alone
    int8_t previousKeyboardX = 0;
    uint8_t inputBlocked = 0;           // set every tick while a story shows: the handlers see no input

    // Every control, slot, offset and latch to 0; keyboard steering.
    void Clear();
    // Once per tick: the previous-tick copies, then x, y, jump, action and
    // walk from the slots. Of two opposite direction keys held, the one
    // pressed later wins; equal times go to left (up); a press time of 0
    // never counts.
    void Resolve();
    // Writes a slot. A press time is stored as at least 1, so that a key
    // pressed at game time 0 still counts. An index outside the slots is
    // ignored.
    void SetKey(uint8_t index, bool isDown, uint32_t time);
};
