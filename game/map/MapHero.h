#pragma once
// The player's cat on the world map (level object type 1125): the map
// screen spawns it into the map level, places it on a point and sends it to
// others. It comes into view in a rain of sparks, walks straight at one
// pixel per update to the target it is given, faces the way it goes, and
// fades out in a rising burst of sparks when a level starts. It collides
// with nothing: its Move stays the empty base.
#include <cstdint>

#include "world/objects/ActionUnit.h"
#include "world/Animation.h"

constexpr const char* kMapHeroIniPath = "DATA\\OBJECTS\\MAP_HERO\\map_hero.ini";

// The states of cMapHero::mHeroState. The map screen tests for vanishing and
// gone, and starts the vanishing.
enum : int32_t {
    MapHeroWalking = 0,    // stands, or walks to the target
    MapHeroAppearing = 1,  // fades in, standing; set by Init
    MapHeroVanishing = 2,  // fades out, standing; set when a level starts
    MapHeroGone = 3,       // invisible and idle for good
};

// The animation table: "idle" and "move" of the hero's INI file.
enum : uint8_t {
    kMapHeroIdle = 0,
    kMapHeroMove = 1,
    kMapHeroAnimationCount = 2,
};

class cMapHero : public cActionUnit {
public:
    static constexpr uint16_t kTypeId = 1125;
    // Updates that appearing and vanishing each take.
    static constexpr int32_t kFadeTicks = 150;

    // Standing at its (0, 0) target; the state is first set by Init.
    cMapHero();

    // The unit's Init, the two animations from the INI file ("idle" looped),
    // the spawned object's flags, then the appearing with its sparks.
    void Init() override;
    // Nothing when gone; while appearing or vanishing the frame with the
    // corner alphas of the fade; otherwise the unit's own drawing.
    void Draw() override;
    // The animation, then one step of the state (see the .cpp).
    void Update() override;
    // Position += velocity.
    void Integrate() override;
    // Always: the map scrolls far wider than its view, and a unit out of
    // view would stop its walk and fade, and on coming back be put back
    // where it was first placed. The hero is the one thing on the map that
    // only the map screen moves.
    bool IsInActiveArea() override;

    // --- what the map screen asks of it -------------------------------------
    // A new walk: the target, and the hero no longer at it. Walking starts
    // once the appearing is over.
    void WalkTo(const float point[2]);
    // A level starts: the vanishing sparks and the vanishing, unless the hero
    // is already vanishing or gone. True when this call started it.
    bool StartVanishing();
    // On its way to a target (not standing at it), whatever the state.
    bool IsWalking() const { return mHasArrived == 0; }
    bool IsAppearing() const { return mHeroState == MapHeroAppearing; }
    // Vanishing or gone: a level start was requested.
    bool IsVanishing() const { return mHeroState == MapHeroVanishing || mHeroState == MapHeroGone; }
    bool IsGone() const { return mHeroState == MapHeroGone; }
    // The position is mPosition (world units, the hero's feet); placing it
    // goes through SetPosition, which also makes it the start position.

    // The top and bottom corners' alphas for the fade of the current state
    // and tick count; (255, 255) while walking, (0, 0) when gone.
    void GetFadeAlphas(int32_t& top, int32_t& bottom) const;

    cAnimation mHeroAnimations[kMapHeroAnimationCount];  // idle, move: the unit's table
    float mTarget[2] = {0, 0};
    uint8_t mHasArrived = 1;
    // Not the instance's state word mState, which holds the level's flags.
    int32_t mHeroState = MapHeroWalking;
    int32_t mStateTicks = 0;  // updates spent in the current fade
};

// The two spark emitters of the level's particles: a rain falling onto the
// hero as it appears, a burst rising from its feet as it vanishes. Nothing
// without a level or particle system.
void SpawnMapHeroAppearSparks(cMapHero& hero);
void SpawnMapHeroVanishSparks(cMapHero& hero);
