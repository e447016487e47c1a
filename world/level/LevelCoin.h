#pragma once
// What the level context asks of the coins. The coin classes live above the
// world; they implement these and the context reaches them from the level's
// objects by a cast after testing the template's type id.
#include <cstdint>

struct cBonusInfo;

// Either coin: the placed coin (type 1103), which the context counts,
// orders and uses as a place where dynamic coins appear, and the dynamic
// coin (type 1118), which the context spawns there.
class cLevelCoin {
public:
    static constexpr uint16_t kPlacedType = 1103;
    static constexpr uint16_t kDynamicType = 1118;

    // The context's description of the coin's kind (set by the coin's Init
    // or SetBonus); null before that.
    virtual const cBonusInfo* CoinBonus() const = 0;
    // The kind, 0 .. 18.
    virtual uint8_t CoinKind() const = 0;
    // A placed coin's place in the order in which dynamic coins appear.
    virtual uint16_t CoinOrder() const = 0;
    // A dynamic coin of the context's respawn: counted as a collected coin.
    virtual bool CountsAsCoin() const = 0;
    // A coin that switched itself off for good (a kind outside the table in
    // its level file): neither counted nor a place for respawned coins.
    virtual bool IsCoinOff() const { return false; }

protected:
    ~cLevelCoin() = default;
};

// The dynamic coin's side of the respawn.
class cLevelDynamicCoin {
public:
    // Makes the coin one of that kind (the context's description, its
    // animation) moving at the velocity.
    virtual void SetBonus(uint8_t kind, const float velocity[2]) = 0;
    // The respawn's settings: ticks of fading in, ticks until it runs out
    // (0 never), the acceleration added every tick, and whether it counts as
    // a collected coin.
    virtual void SetupRespawn(uint32_t fadeInTicks, uint32_t lifetimeTicks, const float gravity[2],
                              bool countsAsCoin) = 0;

protected:
    ~cLevelDynamicCoin() = default;
};
