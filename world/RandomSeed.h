#pragma once
// The game's linear congruential generator. Each level context has one of
// its own (item drops, the level's signed random offsets); the game objects
// share gRandomSeed (camera shake, sound variants, scenery phases). Replays
// depend on the exact sequence, so the step is fixed:
// state := state * 214013 + 2531011 (32-bit wrap-around).
#include <cstdint>

constexpr uint32_t kRandomSeedStart = 125423;

struct cRandomSeed {
    uint32_t state = kRandomSeedStart;

    // One step; the high half of the new state, bits 16..30: 0 .. 32767.
    int32_t Next();
    // One step; the high half of the new state as a signed 16-bit value:
    // -32768 .. 32767.
    int32_t NextSigned();
    // One step; n * Next() / 32768 (integer division): 0 .. n - 1 for n > 0.
    int32_t NextInt(int32_t n);
};

extern cRandomSeed gRandomSeed;

// The noise of how a frame looks (a shaking plate, the jitter of a story
// picture), taken while drawing. A replay draws as many frames as its
// machine has time for, so drawing never steps gRandomSeed: what the
// updates roll (drops, coin counts, idle moves) would follow the frame
// rate, the load and the display, and the replay would end elsewhere.
extern cRandomSeed gDrawNoise;

// Back to the start-of-run state: both generators at their start value.
void ResetRandomSeedGlobals();
