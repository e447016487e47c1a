#pragma once
// The level fixture with the bonus kinds written and loaded: every kind's
// section of bonus.ini with a two-frame animation strip, a 16 x 16 box
// about the position and a pickup sound "PICK_<kind>", and helpers that
// spawn and place coins and pin the generators' next values.
#include <string>

#include "actors/BonusKinds.h"
#include "actors/DynamicCoin.h"
#include "actors/StaticCoin.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {

// The state whose next step gives the wanted state: the step inverted.
inline uint32_t StateBefore(uint32_t wanted)
{
    // The inverse of the odd multiplier modulo 2^32, by Newton's iteration.
    uint32_t inverse = 214013u;
    for (int k = 0; k < 5; ++k)
        inverse *= 2u - 214013u * inverse;
    return (wanted - 2531011u) * inverse;
}

// A generator state whose next Next() is value (0 .. 32767).
inline uint32_t StateForNext(int32_t value)
{
    return StateBefore(static_cast<uint32_t>(value) << 16);
}

// A generator state whose next roll value * 1000 / 32768 is r (0 .. 999).
inline uint32_t StateForRoll(int32_t r)
{
    return StateForNext((r * 32768 + 999) / 1000);
}

class CoinTest : public LevelTest {
protected:
    static constexpr int32_t kCoinFrames = 2;
    static constexpr int32_t kCoinHalf = 8;  // the box is -8 .. 8 about the position

    void SetUp() override
    {
        LevelTest::SetUp();
        WriteBonusData();
    }

    // Every kind with an animation, a box and a sound; score 10 * (kind + 1).
    // destroyTime goes to every kind.
    void WriteBonusData(int32_t destroyTime = 3000)
    {
        fixtures::IniWriter ini;
        for (int32_t kind = 0; kind < kBonusKindCount; ++kind) {
            const std::string section = kBonusSectionNames[kind];
            const std::string image = "data\\objects\\bonus\\" + section + ".tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(image, kCoinFrames));
            ini.Section(section)
                .Key("score", 10 * (kind + 1))
                .Key("sound", "PICK_" + std::to_string(kind))
                .Key("destroy_time", destroyTime)
                .Key("name", image)
                .Key("frames", kCoinFrames)
                .Key("time", kCoinFrames * 10)
                .Key("bbx", -kCoinHalf)
                .Key("bby", -kCoinHalf)
                .Key("bbxs", 2 * kCoinHalf)
                .Key("bbys", 2 * kCoinHalf)
                .Key("sprx", -kCoinHalf)
                .Key("spry", -kCoinHalf);
        }
        ASSERT_TRUE(ini.Write(kBonusIniPath));
        IniFreeCache();
        ReloadBonusKinds();
    }

    // What CreateLevel does for the kinds, into the fixture's context.
    void ReloadBonusKinds()
    {
        IniFreeCache();
        for (int32_t kind = 0; kind < kBonusKindCount; ++kind)
            LoadBonusInfo(static_cast<uint8_t>(kind), kBonusSectionNames[kind], &mContext->mBonusInfo[kind]);
    }

    // A placed coin of the kind (and respawn number) at a point.
    cStaticCoin* AddStaticCoin(uint8_t kind, float x, float y, uint16_t number = 0)
    {
        ObjectSpec spec;
        spec.type = cStaticCoin::kTypeId;
        spec.flags = kProtoUpdated | kProtoSolid;  // touched as a body
        spec.position[0] = x;
        spec.position[1] = y;
        spec.properties.Byte(75, kind).UShort(157, number);
        auto* coin = dynamic_cast<cStaticCoin*>(AddObject(spec));
        EXPECT_NE(coin, nullptr);
        return coin;
    }

    // A dynamic coin spawned now at a point, joining at the end of the next
    // tick: still, without gravity unless asked, no source.
    cDynamicCoin* SpawnCoin(uint8_t kind, float x, float y, bool withGravity = false)
    {
        auto* coin = dynamic_cast<cDynamicCoin*>(mLevel->SpawnObject(cDynamicCoin::kTypeId));
        EXPECT_NE(coin, nullptr);
        if (coin == nullptr)
            return nullptr;
        const float still[2] = {0.0f, 0.0f};
        const float point[2] = {x, y};
        coin->mLayer = mLayer;
        coin->SetBonus(kind, still);
        coin->SetPosition(point);
        if (!withGravity)
            coin->mGravity[1] = 0.0f;
        return coin;
    }

    bool Enabled(const cInstance* object) const { return (object->mState & kStateEnabled) != 0; }

    int CountEvents(const std::string& event) const
    {
        int count = 0;
        for (const std::string& e : mContext->mEvents)
            count += e == event ? 1 : 0;
        return count;
    }

    // The dynamic coins waiting to join the level.
    std::vector<cDynamicCoin*> Spawned() const
    {
        std::vector<cDynamicCoin*> coins;
        for (uint32_t k = 0; k < mLevel->mSpawnList.count; ++k)
            if (auto* coin = dynamic_cast<cDynamicCoin*>(mLevel->mSpawnList.items[k]))
                coins.push_back(coin);
        return coins;
    }

    // The dynamic coins in the level's objects.
    std::vector<cDynamicCoin*> LevelCoins() const
    {
        std::vector<cDynamicCoin*> coins;
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            if (auto* coin = dynamic_cast<cDynamicCoin*>(mLevel->mObjects.items[k]))
                coins.push_back(coin);
        return coins;
    }
};

} // namespace actortest
