/*
 * Turns a compile-time table of particle looks into heap-allocated cParticleType objects.
 * CreateParticleTypes first clears what an earlier call left, then hands each row of kRows to
 * Build, which asks the lookup for the image and copies the row into the type and its three
 * keyframes. The results land in gParticleTypes under the row's own entry number, and three of
 * them are also lent to gCoinEffectTypes. The array owns the objects; DeleteParticleTypes
 * withdraws the lent pointers before it frees them.
 */
#include "world/particles/ParticleTypes.h"

#include "world/level/Context.h"
#include "world/particles/ParticleType.h"

// Starting with null in each slot lets CreateParticleTypes call DeleteParticleTypes even on its
// first run, since deleting null does nothing.
cParticleType* gParticleTypes[kParticleTypeCount] = {};

namespace {

constexpr float kPi = 3.1415927f;

// The colour of the three keyframes, red, green, blue each.
struct Tint {
    // First index the keyframe (0 start, 1 middle, 2 end), second the channel (0 red, 1 green, 2
    // blue), which is how Build reads them. The values run from 0 to 255 and are kept as floats.
    // For kWhiteToBlue, rgb[2] is {0, 0, 255}.
    float rgb[3][3];
};

constexpr Tint Same(float r, float g, float b)
{
    return Tint{{{r, g, b}, {r, g, b}, {r, g, b}}};
}

// Nine numbers in keyframe order. kFlame repeats 255, 200, 32 for the first two keyframes, so its
// shift to red lies wholly between the middle and the end.
constexpr Tint Fade(float r0, float g0, float b0, float r1, float g1, float b1, float r2, float g2, float b2)
{
    return Tint{{{r0, g0, b0}, {r1, g1, b1}, {r2, g2, b2}}};
}

constexpr Tint kWhite = Same(255, 255, 255);
// Bright sparks and drops that cool to blue as they fade.
constexpr Tint kWhiteToBlue = Fade(255, 255, 255, 255, 255, 255, 0, 0, 255);
// Flame: yellow to red.
constexpr Tint kFlame = Fade(255, 200, 32, 255, 200, 32, 255, 0, 0);
// Explosion dust that chars to black.
constexpr Tint kCharring = Fade(255, 180, 0, 180, 128, 0, 0, 0, 0);
constexpr Tint kPale = Same(255, 230, 180);
// Shared by the footstep rows 43 to 45 and the bullet puffs 72 and 73, so a new shade shows in
// both. kPale likewise serves entry 24 besides the footsteps.
constexpr Tint kBrown = Same(180, 140, 100);
constexpr Tint kSnow = Same(255, 255, 240);

// A turn and back: 0, the middle angle, the end angle.
struct Turn {
    float angle[3];
};

constexpr Turn kNoTurn = {{0, 0, 0}};
// The middle angle is 1.9 / 2.0 = 0.95 of the end angle, and the rows that use this turn or
// kRockBackward give 0.95 as their middle value too. Change both shares together: with the middle
// keyframe at that share of the life, the rock turns at one steady rate.
constexpr Turn kRockForward = {{0, 1.9f * kPi, 2.0f * kPi}};
constexpr Turn kRockBackward = {{0, -1.9f * kPi, -2.0f * kPi}};
// Half the end angle matches the middle value 0.5 of entries 13, 40, 43 and 46. Entries 42, 45 and
// 48 pair the same turn with 0.2, so there the two shares differ.
constexpr Turn kHalfTurn = {{0, 0.5f * kPi, kPi}};          // 0, pi/2, pi
constexpr Turn kDustTurn = {{0, 0.2f * kPi, kPi}};          // 0, pi/5, pi
constexpr Turn kDustTurnBack = {{0, -0.2f * kPi, -kPi}};
constexpr Turn kFullTurn = {{0, kPi, 2.0f * kPi}};
// 0.9424779 is 0.3 pi, three tenths of the end angle; entries 2 and 10, which use it, have the
// middle value 0.3.
constexpr Turn kDropTurn = {{0, 0.9424779f, kPi}};

// One line of kRows, filled by position: a field added, removed or moved here has to be changed at
// the same place in each row. Build copies the fields into the type, except entry, which chooses
// the slot, and key, which serves to find the image.
struct Row {
    // Index into gParticleTypes, not the row's place in kRows. No row has 49 or 50, so from there
    // on the two differ by 2: entry 51 is kRows[49]. Nothing checks the number: it must lie in 0
    // to 83 and be unique, since a second row with the same entry would overwrite the first
    // pointer and leak its object.
    int32_t entry;
    const char* key;
    uint16_t flags;
    float damping;
    // Negative pulls up, as for the rising bubbles at -0.02; positive pulls down, as for the
    // splash drops at 0.1. There is no sideways field, because Build passes 0 for x.
    float accelerationY;
    float middle;
    int32_t cycles;
    float floorY;
    // Period and amplitude go together: a row has both above 0, such as 500 ms and 0.05 for entry
    // 0, or both 0.
    int32_t wobblePeriod;  // ms
    float wobbleAmplitude;
    float scale[3];
    Turn rotation;
    Tint colour;
    // From 0 to 255, one per keyframe. {0, 255, 0} fades in and out again; {255, 255, 0} holds up
    // to the middle keyframe and then fades out.
    float alpha[3];
};

// clang-format off
constexpr Row kRows[] = {
    // Hero bubbles: rise, sway, grow, fade out late; 0 and 1 burst above the water line.
    { 0, "bubble_big",      0x895, 1.0f,  -0.02f, 0.7f,  1,  0, 500, 0.05f, {0, 0.7f, 1}, kNoTurn, kWhite, {255, 255, 0}},
    { 1, "bubble_small",    0x895, 1.0f,  -0.02f, 0.7f,  1,  0, 500, 0.05f, {0, 0.7f, 1}, kNoTurn, kWhite, {255, 255, 0}},
    // Hero splash: drops that die below their floor line.
    { 2, "bomb_dust",      0x101f, 1.0f,   0.1f,  0.3f,  1, 40,   0, 0,     {0.5f, 0.45f, 1.5f}, kDropTurn, kWhiteToBlue, {0, 64, 0}},
    { 3, "bomb_spark",     0x101f, 1.0f,   0.1f,  0.3f,  1, 40,   0, 0,     {0.5f, 0.3f, 1}, kNoTurn, kWhiteToBlue, {0, 255, 0}},
    // Exit gate rocks, sparks, dust, rays and flag sparks.
    { 4, "rocks1",           0x1d, 1.0f,   0,     0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    { 5, "rocks2",           0x1d, 1.0f,   0,     0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockBackward, kWhite, {255, 255, 0}},
    { 6, "rocks3",           0x1d, 1.0f,   0,     0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    { 7, "rocks4",           0x1d, 1.0f,   0,     0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockBackward, kWhite, {255, 255, 0}},
    { 8, "rocks5",           0x1d, 1.0f,   0,     0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    { 9, "dark_bomb_spark",  0x1d, 1.0f,   0.1f,  0.3f,  1,  0,   0, 0,     {0.5f, 0.3f, 1}, kNoTurn, Same(200, 180, 100), {0, 255, 0}},
    {10, "bomb_dust",        0x1d, 1.0f,   0.1f,  0.3f,  1,  0,   0, 0,     {0.5f, 0.45f, 1.5f}, kDropTurn, Same(200, 180, 100), {0, 64, 0}},
    {11, "ray",              0x17, 1.0f,   0,     0.2f,  1,  0,   0, 0,     {0, 0.6f, 3}, kNoTurn, Same(100, 100, 255), {255, 200, 0}},
    {12, "firework_spark",   0x17, 1.0f,  -0.01f, 0.5f,  1,  0,   0, 0,     {0, 0.3f, 0}, kNoTurn, Same(255, 200, 128), {0, 128, 0}},
    {13, "rocket_spark",     0x1f, 1.0f,   0,     0.5f,  1,  0,   0, 0,     {0, 1, 1}, kHalfTurn, Same(255, 200, 128), {255, 255, 0}},
    // A breaking stone.
    {14, "rocks1",           0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    {15, "rocks2",           0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockBackward, kWhite, {255, 255, 0}},
    {16, "rocks3",           0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    {17, "rocks4",           0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockBackward, kWhite, {255, 255, 0}},
    {18, "rocks5",           0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    {19, "bomb_dust",        0x1d, 0.98f,  0,     0.2f,  1,  0,   0, 0,     {0, 0.5f, 1}, kDustTurn, Same(128, 128, 128), {0, 128, 0}},
    {20, "bomb_spark",       0x1f, 1.0f,   0.1f,  0.2f,  1,  0,   0, 0,     {0, 1, 1}, kNoTurn, kWhite, {0, 128, 0}},
    // A breaking barrel.
    {21, "wood1",            0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    {22, "wood2",            0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    {23, "wood3",            0x1d, 1.0f,   0.1f,  0.95f, 1,  0,   0, 0,     {0.5f, 0.5f, 0}, kRockForward, kWhite, {255, 255, 0}},
    {24, "bomb_dust",        0x1d, 0.98f,  0,     0.2f,  1,  0,   0, 0,     {0, 0.5f, 1}, kDustTurn, kPale, {0, 128, 0}},
    // More bubbles: the hero's second set, two spare ones, the bubble source's.
    {25, "bubble_big",       0x95, 1.0f,  -0.02f, 0.7f,  1,  0, 500, 0.05f, {0, 0.7f, 1}, kNoTurn, kWhite, {255, 255, 0}},
    {26, "bubble_small",     0x95, 1.0f,  -0.02f, 0.7f,  1,  0, 500, 0.05f, {0, 0.7f, 1}, kNoTurn, kWhite, {255, 255, 0}},
    {27, "bubble_big",      0x895, 1.0f,  -0.02f, 0.7f,  1,  0, 200, 0.05f, {0, 0.91f, 1.3f}, kNoTurn, kWhite, {255, 255, 0}},
    {28, "bubble_small",    0x895, 1.0f,  -0.02f, 0.7f,  1,  0, 200, 0.05f, {0, 0.91f, 1.3f}, kNoTurn, kWhite, {255, 255, 0}},
    {29, "bubble_big",       0x95, 1.0f,  -0.02f, 0.7f,  1,  0, 200, 0.05f, {0, 2.1f, 3}, kNoTurn, kWhite, {255, 255, 0}},
    {30, "bubble_small",     0x95, 1.0f,  -0.02f, 0.7f,  1,  0, 200, 0.05f, {0, 2.1f, 3}, kNoTurn, kWhite, {255, 255, 0}},
    // A mine: flash, smoke, sparks, charring dust.
    {31, "bomb_cloud",       0x1f, 1.0f,   0,     0.3f,  1,  0,   0, 0,     {5, 2.5f, 0}, kNoTurn, Fade(255, 200, 180, 255, 200, 180, 255, 200, 128), {0, 255, 0}},
    {32, "bomb_cloud",       0x1f, 1.0f,   0,     0.3f,  1,  0,   0, 0,     {0.2f, 1, 2}, kNoTurn, Same(180, 140, 80), {0, 255, 0}},
    {33, "bomb_spark",       0x1b, 1.0f,   0,     1.0f,  1,  0,   0, 0,     {1, 1, 1}, kNoTurn, Fade(255, 200, 0, 255, 0, 0, 255, 200, 0), {255, 0, 0}},
    {34, "bomb_dust",        0x1d, 0.98f,  0,     0.3f,  1,  0,   0, 0,     {0, 1, 2}, kNoTurn, kCharring, {255, 255, 0}},
    // A flyer's arrival.
    {35, "glow_spot",        0x17, 1.0f,   0,     0.3f,  1,  0,   0, 0,     {5, 2.5f, 0}, kNoTurn, kWhite, {0, 64, 128}},
    {36, "firework_spark",   0x13, 1.0f,   0.01f, 0.1f,  1,  0,   0, 0,     {1, 1, 1}, kNoTurn, kWhite, {0, 128, 0}},
    {37, "bomb_spark",       0x13, 1.0f,   0.01f, 0.1f,  1,  0,   0, 0,     {1, 1, 1}, kNoTurn, kWhite, {0, 128, 0}},
    // Hero sparks that rise; 39 dies above its floor line.
    {38, "bomb_spark",       0x1f, 1.0f,  -0.02f, 0.3f,  1,  0,   0, 0,     {0.5f, 0.3f, 1}, kNoTurn, kWhiteToBlue, {0, 255, 0}},
    {39, "bomb_spark",      0x81f, 1.0f,  -0.02f, 0.3f,  1, 32,   0, 0,     {0.5f, 0.3f, 1}, kNoTurn, kWhiteToBlue, {0, 255, 0}},
    // Footstep dust in the level's three colours: pale, brown, white.
    {40, "bomb_dust",        0x1d, 0.98f,  0,     0.5f,  1,  0,   0, 0,     {0, 0.5f, 1}, kHalfTurn, kPale, {0, 100, 0}},
    {41, "bomb_dust",        0x1d, 0.98f,  0,     0.2f,  1,  0,   0, 0,     {0, 0.5f, 1}, kDustTurn, kPale, {0, 64, 0}},
    {42, "bomb_dust",        0x1d, 0.98f, -0.01f, 0.2f,  1,  0,   0, 0,     {1, 1.1f, 2}, kHalfTurn, kPale, {0, 128, 0}},
    {43, "bomb_dust",        0x1d, 0.98f,  0,     0.5f,  1,  0,   0, 0,     {0, 0.5f, 1}, kHalfTurn, kBrown, {0, 100, 0}},
    {44, "bomb_dust",        0x1d, 0.98f,  0,     0.2f,  1,  0,   0, 0,     {0, 0.5f, 1}, kDustTurn, kBrown, {0, 64, 0}},
    {45, "bomb_dust",        0x1d, 0.98f, -0.01f, 0.2f,  1,  0,   0, 0,     {1, 1.1f, 2}, kHalfTurn, kBrown, {0, 128, 0}},
    {46, "bomb_dust",        0x1d, 0.98f,  0,     0.5f,  1,  0,   0, 0,     {0, 0.5f, 1}, kHalfTurn, kSnow, {0, 100, 0}},
    {47, "bomb_dust",        0x1d, 0.98f,  0,     0.2f,  1,  0,   0, 0,     {0, 0.5f, 1}, kDustTurn, kSnow, {0, 64, 0}},
    {48, "bomb_dust",        0x1d, 0.98f, -0.01f, 0.2f,  1,  0,   0, 0,     {1, 1.1f, 2}, kHalfTurn, kSnow, {0, 128, 0}},
    // 49 and 50 stay empty.
    // The win screen, the shop and the hero's and map hero's fireworks.
    {51, "glow_spot",        0x1b, 1.0f,   0,     0.9f,  1,  0,   0, 0,     {1, 1, 1}, {{0, 1.8f * kPi, 2.0f * kPi}}, kWhite, {0, 80, 0}},
    {52, "fall_star",        0x1f, 0.98f,  0,     0.1f,  1,  0,   0, 0,     {1.5f, 0.3f, 0.01f}, kNoTurn, kWhite, {0, 255, 0}},
    {53, "rocket_spark",     0x9f, 0.99f,  0,     0.5f,  3,  0, 500, 0.02f, {0.5f, 0.5f, 0.5f}, kFullTurn, kWhite, {0, 255, 0}},
    {54, "firework_spark",   0x9b, 0.99f,  0,     0.5f,  1,  0, 500, 0.02f, {1, 1, 1}, kFullTurn, kWhite, {0, 128, 0}},
    {55, "rocket_spark",     0x1f, 0.99f,  0,     0.5f,  1,  0,   0, 0,     {0.5f, 0.5f, 0.5f}, kFullTurn, Same(255, 200, 100), {0, 255, 0}},
    {56, "firework_spark",   0x1b, 0.99f,  0,     0.5f,  1,  0,   0, 0,     {1, 1, 1}, kFullTurn, Same(255, 200, 100), {0, 128, 0}},
    {57, "rocket_spark",     0x17, 1.0f,   0.01f, 0.5f,  3,  0,   0, 0,     {0.25f, 0.5f, 1}, kNoTurn, kWhite, {255, 255, 0}},
    {58, "firework_spark",   0x1f, 1.0f,   0.01f, 0.5f,  3,  0,   0, 0,     {0.25f, 1, 0.1f}, kNoTurn, kWhite, {255, 255, 0}},
    {59, "glow_spot",        0x17, 1.0f,   0,     1.0f,  1,  0,   0, 0,     {5, 1, 3}, kNoTurn, kWhite, {128, 0, 0}},
    // Spikes.
    {60, "bomb_spark",       0x17, 1.0f,   0,     0.1f,  1,  0,   0, 0,     {0, 0.1f, 1}, kNoTurn, kFlame, {0, 255, 0}},
    {61, "bomb_dust",        0x1f, 1.0f,   0,     0.5f,  1,  0,   0, 0,     {0.3f, 0.5f, 0.7f}, kNoTurn, kFlame, {0, 150, 0}},
    {62, "bomb_spark",       0x1f, 1.0f,   0,     0.5f,  1,  0,   0, 0,     {0, 0.5f, 1}, kNoTurn, kFlame, {0, 255, 0}},
    {63, "bomb_cloud",       0x1f, 1.0f,   0,     0.5f,  1,  0,   0, 0,     {0, 0.25f, 0.5f}, kNoTurn, kFlame, {0, 128, 0}},
    {64, "bomb_dust",        0x1d, 0.98f,  0,     0.3f,  1,  0,   0, 0,     {0, 0.5f, 1}, kNoTurn, kCharring, {255, 255, 0}},
    // The effect source's two smokes.
    {65, "bomb_dust",        0x1f, 0.98f,  0,     0.2f,  1,  0,   0, 0,     {0.4f, 0.48f, 0.8f}, kNoTurn, kFlame, {0, 64, 0}},
    {66, "bomb_dust",        0x1d, 1.0f,   0,     0.2f,  1,  0,   0, 0,     {0.5f, 0.7f, 1.5f}, kNoTurn, Fade(128, 64, 0, 128, 96, 64, 64, 64, 64), {0, 128, 0}},
    {67, "bomb_dust",        0x1f, 0.99f,  0,     0.1f,  1,  0,   0, 0,     {0.25f, 0.5f, 0.2f}, kNoTurn, Fade(255, 128, 0, 128, 64, 32, 0, 0, 0), {255, 255, 255}},
    // Bullets' impacts and puffs.
    {68, "bomb_spark",       0x1f, 0.99f,  0,     0.5f,  1,  0,   0, 0,     {0.1f, 0.4f, 0.8f}, kNoTurn, Fade(255, 255, 255, 255, 255, 0, 255, 0, 0), {255, 255, 0}},
    {69, "bomb_dust",        0x1d, 0.98f,  0,     0.3f,  1,  0,   0, 0,     {0, 0.5f, 1}, kNoTurn, kCharring, {255, 255, 0}},
    {70, "bomb_spark",       0x1f, 0.99f,  0,     0.5f,  1,  0,   0, 0,     {0, 0.5f, 1}, kNoTurn, Same(255, 200, 255), {255, 255, 0}},
    {71, "bomb_dust",        0x1f, 1.0f,   0,     0.2f,  1,  0,   0, 0,     {0.2f, 0.5f, 0.8f}, kDustTurn, Same(200, 200, 255), {0, 255, 0}},
    {72, "bomb_dust",        0x1d, 1.0f,   0,     0.2f,  1,  0,   0, 0,     {0.5f, 0.7f, 0.9f}, kDustTurn, kBrown, {0, 255, 0}},
    {73, "bomb_dust",        0x1d, 1.0f,   0,     0.2f,  1,  0,   0, 0,     {0.5f, 0.7f, 0.9f}, kDustTurnBack, kBrown, {0, 255, 0}},
    {74, "dark_bomb_spark",  0x1d, 0.99f,  0,     0.5f,  1,  0,   0, 0,     {0, 0.5f, 1}, kNoTurn, Same(255, 180, 100), {255, 255, 0}},
    {75, "bomb_dust",        0x1d, 1.0f,   0,     0.2f,  1,  0,   0, 0,     {0.5f, 0.7f, 0.9f}, kDustTurn, Same(255, 180, 100), {0, 255, 0}},
    {76, "bomb_dust",        0x1d, 1.0f,   0,     0.2f,  1,  0,   0, 0,     {0.5f, 0.7f, 0.9f}, kDustTurnBack, Same(255, 180, 100), {0, 255, 0}},
    {77, "dark_bomb_spark",  0x1d, 1.0f,   0.1f,  0.1f,  1,  0,   0, 0,     {0.3f, 0.8f, 1.3f}, kNoTurn, Same(0, 255, 0), {255, 255, 0}},
    // Traps.
    {78, "bomb_dust",        0x1d, 0.99f,  0,     0.1f,  1,  0,   0, 0,     {0.25f, 0.5f, 0.2f}, kNoTurn, Same(0, 255, 0), {128, 255, 0}},
    {79, "dark_bomb_spark",  0x1f, 0.99f,  0,     0.5f,  3,  0,   0, 0,     {0.5f, 0.5f, 0.5f}, kNoTurn, Fade(0, 255, 0, 64, 255, 0, 0, 128, 0), {0, 255, 0}},
    {80, "bomb_dust",        0x1f, 1.0f,   0.1f,  0.1f,  1,  0,   0, 0,     {0.2f, 0.4f, 0.8f}, kNoTurn, Fade(80, 180, 0, 80, 180, 0, 80, 180, 32), {255, 255, 0}},
    // A respawned coin's appearance.
    {81, "rocket_spark",     0x1b, 0.98f,  0,     0.5f,  1,  0,   0, 0,     {1, 1, 1}, kFullTurn, Same(140, 160, 255), {0, 255, 0}},
    {82, "firework_spark",   0x1b, 0.98f,  0,     0.5f,  1,  0,   0, 0,     {1, 1, 1}, kFullTurn, Same(140, 160, 255), {0, 255, 0}},
    {83, "bonus_glow",       0x1f, 1.0f,   0,     0.5f,  1,  0,   0, 0,     {0.1f, 1, 1.5f}, kFullTurn, Same(255, 200, 100), {0, 128, 0}},
};
// clang-format on

// The coin appearance effect: firework sparks on the closing ring with
// rocket sparks among them, and the glow at the place.
constexpr int32_t kCoinSparkEntry = 82;
// Like the other two, an entry number and not a position in kRows. Nothing ties the three
// constants to the rows: if a coin row is renumbered or dropped, its constant has to follow, or
// the coin effect receives another look or a null pointer.
constexpr int32_t kCoinRocketSparkEntry = 81;
constexpr int32_t kCoinGlowEntry = 83;

// Returns a new object that the caller owns. Traced for entry 2: the start keyframe gets scale
// 0.5, angle 0, white and alpha 0; the middle one 0.45, about 0.94, white and alpha 64; the end
// one 1.5, pi, blue and alpha 0.
cParticleType* Build(const Row& row, ParticleImageLookup lookup)
{
    const float acceleration[2] = {0.0f, row.accelerationY};
    // The test is needed because calling through a null function pointer is undefined. The lookup
    // runs once per row, even for keys that several rows share.
    Zest::Image* image = lookup != nullptr ? lookup(row.key) : nullptr;
    auto* type = new cParticleType(acceleration, image, kParticleAlive, row.damping, row.middle, row.cycles);
    for (int k = 0; k < 3; ++k) {
        cParticleKeyframe& key = type->mKeyframes[k];
        key.scale = row.scale[k];
        key.rotation = row.rotation.angle[k];
        key.red = row.colour.rgb[k][0];
        key.green = row.colour.rgb[k][1];
        key.blue = row.colour.rgb[k][2];
        key.alpha = row.alpha[k];
    }
    // Assigned, not combined with what the constructor set, so a row has to list every bit its
    // type needs.
    type->mFlags = row.flags;
    type->mFloorY = row.floorY;
    type->mWobblePeriod = row.wobblePeriod;
    type->mWobbleAmplitude = row.wobbleAmplitude;
    return type;
}

} // namespace

void CreateParticleTypes(ParticleImageLookup lookup)
{
    // Without this a second call would overwrite the pointers in the table and leak their objects.
    // Pointers copied out of the table before such a call dangle after it and must be fetched
    // again.
    DeleteParticleTypes();
    for (const Row& row : kRows)
        gParticleTypes[row.entry] = Build(row, lookup);
    gCoinEffectTypes.spark = gParticleTypes[kCoinSparkEntry];
    gCoinEffectTypes.rocketSpark = gParticleTypes[kCoinRocketSparkEntry];
    gCoinEffectTypes.glow = gParticleTypes[kCoinGlowEntry];
}

// May be called on an empty table or twice in a row: the slots are null then, and there is nothing
// left to free.
void DeleteParticleTypes()
{
    // The coin effect must not keep pointers to deleted types.
    if (gCoinEffectTypes.spark == gParticleTypes[kCoinSparkEntry])
        gCoinEffectTypes.spark = nullptr;
    // Each pointer is cleared only if it is still the table's own, so a type set from elsewhere
    // survives. The comparisons have to precede the loop: once the slots are null they would no
    // longer match, and the effect would keep freed addresses.
    if (gCoinEffectTypes.rocketSpark == gParticleTypes[kCoinRocketSparkEntry])
        gCoinEffectTypes.rocketSpark = nullptr;
    if (gCoinEffectTypes.glow == gParticleTypes[kCoinGlowEntry])
        gCoinEffectTypes.glow = nullptr;
    // Taken by reference so that the null is written into the slot itself and not into a copy.
    for (cParticleType*& type : gParticleTypes) {
        delete type;
        type = nullptr;
    }
}
