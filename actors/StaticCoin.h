#pragma once
// A collectable placed in a level file (type 1103): a coin, gem, star,
// life, armour, timed bonus or lucky star, by its kind. It stays where it
// was placed, plays its kind's animation with the kind's glow layers behind
// it, and is collected by the hero's first touch: the kind's pickup sound,
// the context's OnBonusCollected, and it switches off for good.
//
// A kind outside the table (a damaged level file) switches the coin off at
// Init, with a line on standard error; such a coin is neither counted nor a
// place where the context respawns coins.
#include <cstdint>

#include "world/objects/ActionUnit.h"
#include "world/Animation.h"
#include "world/level/LevelCoin.h"

class cStaticCoin : public cActionUnit, public cLevelCoin {
public:
    static constexpr uint16_t kTypeId = cLevelCoin::kPlacedType;

    cStaticCoin();

    // 75 the kind (a byte), 157 the respawn order number (16 bits); then the
    // ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, start position, white corners; the context's description of
    // its kind and its animation, looping from the first frame.
    void Init() override;
    // Glow layer 0, glow layer 1, then the animation frame.
    void Draw() override;
    // The animation; the glow clock + 1.
    void Update() override;
    void OnTouch(cInstance* other) override;

    // --- cLevelCoin -------------------------------------------------------------
    const cBonusInfo* CoinBonus() const override { return mBonus; }
    uint8_t CoinKind() const override { return mKind; }
    uint16_t CoinOrder() const override { return mNumber; }
    bool CountsAsCoin() const override { return true; }
    bool IsCoinOff() const override { return mOff != 0; }

    cAnimation mAnimation;  // a copy of the description's
    uint8_t mKind = 0;
    const cBonusInfo* mBonus = nullptr;  // the context's; null until Init, or for a bad kind
    uint16_t mNumber = 0;
    uint32_t mGlowClock = 0;  // ticks
    uint8_t mOff = 0;         // switched off for a kind outside the table
};
