#pragma once
// A collectable with physics (type 1118): thrown out in bursts by broken
// boxes and defeated enemies (SpawnCoinBurst), or respawned by the level
// context at the places of the placed coins. It falls (unless the level's
// water holds it, or it is a life or armour), slows down, bounces lower at
// each contact until it rests, may fade in, blinks through the last 100
// ticks of its lifetime and then goes. The hero collects it by touch, as a
// placed coin; only the context's respawned coins count as coins.
//
// The object that released a coin (the hero that broke the box) cannot
// collect it while it still overlaps it: the coin forgets its source at the
// first update after a collision pass without a touch, or once it is older
// than 20 ticks.
#include <cstdint>

#include "world/Animation.h"
#include "world/objects/Kinematic.h"
#include "world/level/LevelCoin.h"

class cLevel;

class cDynamicCoin : public cKinematic, public cLevelCoin, public cLevelDynamicCoin {
public:
    static constexpr uint16_t kTypeId = cLevelCoin::kDynamicType;
    // Touches elevators (class word 2) and collides with both kinds of line.
    static constexpr uint16_t kMask = 0x62;
    // The source is forgotten once the age passes this, touching or not.
    static constexpr uint32_t kSourceTicks = 20;
    // Ticks of blinking at the end of a lifetime, and of each blink phase.
    static constexpr uint32_t kBlinkTicks = 100;
    static constexpr uint32_t kBlinkPhaseTicks = 10;

    cDynamicCoin();

    // 75 the kind (a byte); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // As the placed coin's, and the age from 0. A coin spawned during play
    // switches itself on (updated, persistent, active) and stays for its
    // kind's destroy time out of view (500 ticks without one).
    void Init() override;
    // Faded in, blinking, or the plain animation frame; no glow.
    void Draw() override;
    void Update() override;
    // The new position and velocity, and each bounce lower than the last.
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override;
    void OnTouch(cInstance* other) override;
    // Respawned coins never leave the active area; others linger.
    bool IsInActiveArea() override;
    void Deactivate() override;  // gone
    void Reset() override;       // start position, at rest

    // --- cLevelCoin -------------------------------------------------------------
    const cBonusInfo* CoinBonus() const override { return mBonus; }
    uint8_t CoinKind() const override { return mKind; }
    uint16_t CoinOrder() const override { return 0; }
    bool CountsAsCoin() const override { return mCounted != 0; }
    bool IsCoinOff() const override { return mOff != 0; }

    // --- cLevelDynamicCoin ------------------------------------------------------
    // Kind, the context's description and its animation (restarted), and
    // the velocity.
    void SetBonus(uint8_t kind, const float velocity[2]) override;
    void SetupRespawn(uint32_t fadeInTicks, uint32_t lifetimeTicks, const float gravity[2],
                      bool countsAsCoin) override;

    // The object that released the coin; touches with it are ignored. Only
    // its address and id are kept, and compared with a live toucher: the
    // source may be gone long before the coin.
    void SetSource(const cInstance* source);
    bool IsSource(const cInstance* other) const;

    cAnimation mAnimation;  // a copy of the description's
    uint8_t mKind = 0;
    const cBonusInfo* mBonus = nullptr;  // the context's; null for a bad kind
    const cInstance* mSource = nullptr;  // compared, never followed
    int32_t mSourceId = 0;
    uint8_t mTouchingSource = 1;  // the source touched it in the last collision pass
    float mGravity[2] = {0.0f, 0.3f};
    uint32_t mAge = 0;       // ticks since Init
    uint32_t mFadeIn = 0;    // ticks; 0 none
    uint32_t mLifetime = 1000;  // ticks; 0 unlimited
    uint8_t mCounted = 0;    // a coin of the context's respawn
    uint8_t mOff = 0;        // switched off for a kind outside the table

private:
    // Switched off: not updated, drawn or touched any more; a counted coin
    // gives its place in the context's count of live respawned coins back.
    void Finish();
};

// The kind of one dropped coin, from the context's generator: life, armour,
// big coin or small coin, weighted so that lives and armour come more often
// while the player is short of them. kBonusCoinSmall without a context.
uint8_t ChooseDropKind(cLevel* level);

// The weights ChooseDropKind uses for lives and health: life, armour, big
// coin, small coin, out of 1000.
void DropWeights(int32_t lives, float health, int32_t weights[4]);

// Spawns count dynamic coins at the point in the drawing layer, fanned out
// over the angles first, first + step, ..., last - step (radians, y down;
// step = (last - first) / count): speed (base + random share of range) per
// axis from gRandomSeed, kind from ChooseDropKind. Lives and armour float.
// The coins join the level at the end of the tick.
void SpawnCoinBurst(uint8_t count, const float point[2], cLevel* level, const float baseSpeed[2],
                    const float randomSpeed[2], cInstance* source, cLayer* layer, float firstAngle,
                    float lastAngle);
