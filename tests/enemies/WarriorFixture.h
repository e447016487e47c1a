#pragma once
// What the warrior tests share: preset files written with only the
// animation sections and keys a case needs, warriors placed on a floor,
// and the hero put where a case wants it.
#include <map>
#include <string>
#include <vector>

#include "enemies/Warrior.h"
#include "tests/enemies/HazardFixture.h"
#include "world/objects/PropertyStream.h"
#include "world/RandomSeed.h"

namespace warriortest {

using hazardtest::HazardTest;

constexpr const char* kDogIni = "data\\objects\\dog\\dog.ini";
constexpr const char* kPandaIni = "data\\objects\\panda\\panda.ini";

// A kind's preset: each animation section with its frame count (one frame
// per tick, so an animation of n frames ends every n ticks); sections not
// named are missing. Every animation has the box 20 x 40 standing on the
// position, from the "default" section.
struct PresetData {
    std::map<std::string, int> animations = {{"idle0", 4}};
    std::map<std::string, std::string> params;
    std::string stun = "W_STUN";
    std::string fire = "W_FIRE";
    std::string attack = "W_ATTACK";
    std::string sleep = "W_SLEEP";
    std::string stepSound;  // "snd_step" name, period 0
    std::string runSound;   // "snd_run" name, period 0
    int32_t dropMin = 0;
    int32_t dropDelta = 0;
};

struct Placement {
    uint8_t kind = 1;  // the panda: scale 1
    int16_t rangeX = 0;
    uint32_t idleTime = 0;
    uint32_t startDelay = 0;
    bool mirrored = false;
};

class WarriorTest : public HazardTest {
protected:
    void SetUp() override
    {
        HazardTest::SetUp();
        gRandomSeed.state = kRandomSeedStart;
        mContext->mRandom.state = kRandomSeedStart;
    }

    static std::string Folder(const std::string& iniPath) { return iniPath.substr(0, iniPath.rfind('\\') + 1); }

    void WritePreset(const std::string& iniPath, const PresetData& data)
    {
        fixtures::IniWriter ini;
        ini.Section("default").Key("bbx", -10).Key("bby", -40).Key("bbxs", 20).Key("bbys", 40);
        ini.Key("sprx", -10).Key("spry", -40);
        for (const auto& [section, frames] : data.animations) {
            const std::string image = Folder(iniPath) + section + ".tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(image, frames));
            ini.Section(section).Key("name", image).Key("frames", frames).Key("time", frames * 10);
        }
        ini.Section("param");
        for (const auto& [key, value] : data.params)
            ini.Key(key, value);
        ini.Section("damage").Key("coll_damage", 1).Key("damage_vel_x", 3).Key("damage_vel_y", 2);
        ini.Key("impulse_vel", 5).Key("impulse_time", 100);
        ini.Section("drop_item").Key("min", data.dropMin).Key("delta", data.dropDelta).Key("a0", 0).Key("a1", 180);
        ini.Section("sound").Key("stun", data.stun).Key("fire", data.fire).Key("attack", data.attack);
        ini.Key("sleep", data.sleep);
        if (!data.stepSound.empty())
            ini.Section("snd_step").Key("name", data.stepSound).Key("period", 0);
        if (!data.runSound.empty())
            ini.Section("snd_run").Key("name", data.runSound).Key("period", 0);
        ASSERT_TRUE(ini.Write(iniPath));
        IniFreeCache();
    }

    cWarrior* AddWarrior(float x, float y, const Placement& p = Placement())
    {
        leveltools::PropertyRecords properties;
        properties.Short(cEnemyUnit::kRangeXProperty, p.rangeX);
        properties.UInt(cEnemyUnit::kStartDelayProperty, p.startDelay);
        properties.UInt(cWarrior::kIdleTimeProperty, p.idleTime);
        properties.Byte(cWarrior::kKindProperty, p.kind);
        const float box[4] = {-10.0f, -40.0f, 20.0f, 40.0f};
        const uint16_t flags = kProtoSolid | kProtoUpdated | (p.mirrored ? kProtoMirrorX : 0);
        auto* warrior = dynamic_cast<cWarrior*>(Place(cWarrior::kTypeId, x, y, box, flags, properties));
        EXPECT_NE(warrior, nullptr);
        return warrior;
    }

    // The lines, the hero standing far away through its respawn, then the
    // view held around the origin (the warriors in it become active) and the
    // hero put at x (out of every reach when none is asked for); the
    // warriors are reset once more with the hero in place.
    cHero* StartWithHero(const std::vector<actortest::LineSpec>& lines, float heroX = 900.0f)
    {
        WriteHeroData();
        SetLines(lines);
        cHero* hero = AddHero(900.0f, 0.0f);
        StartLevel();
        FinishRespawn();
        MoveView(0.0f, -100.0f);
        Tick();  // the warriors in view enter the active area
        PutHero(heroX);
        ResetWarriors();
        return hero;
    }

    // The hero standing on the floor at x, still.
    void PutHero(float x, float y = 0.0f)
    {
        mHero->mPosition[0] = x;
        mHero->mPosition[1] = y;
        mHero->mVelocity[0] = 0.0f;
        mHero->mVelocity[1] = 0.0f;
    }

    void ResetWarriors()
    {
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            if (auto* warrior = dynamic_cast<cWarrior*>(mLevel->mObjects.items[k]))
                warrior->Reset();
    }

    // The objects of a type spawned and not yet joined, or joined and enabled.
    template <class T>
    std::vector<T*> Spawned() const
    {
        std::vector<T*> found;
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            if (auto* object = dynamic_cast<T*>(mLevel->mObjects.items[k]); object != nullptr && Enabled(object))
                found.push_back(object);
        for (uint32_t k = 0; k < mLevel->mSpawnList.count; ++k)
            if (auto* object = dynamic_cast<T*>(mLevel->mSpawnList.items[k]))
                found.push_back(object);
        return found;
    }

    // Ticks until the warrior is in the state (at most limit ticks); the
    // number of ticks taken, or -1.
    int TicksUntil(const cWarrior* warrior, int32_t state, int limit = 2000)
    {
        for (int k = 1; k <= limit; ++k) {
            Tick();
            if (warrior->mWarriorState == state)
                return k;
        }
        return -1;
    }

    // The animation index the next random idle picks among the present
    // idles, from a copy of the generator.
    static uint8_t NextIdle(const std::vector<uint8_t>& present)
    {
        cRandomSeed copy = gRandomSeed;
        const int32_t pick = static_cast<int32_t>(present.size()) * copy.Next() / 32768;
        return present[static_cast<size_t>(pick)];
    }

    // A floor under x -1000 .. 1000 at y = 0.
    static std::vector<actortest::LineSpec> Floor() { return {{-1000, 0, 1000, 0, 0}}; }
};

} // namespace warriortest
