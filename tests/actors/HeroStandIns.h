#pragma once
// Stand-ins for the objects the cat meets whose own classes come later or
// live above the actors (stair segments, elevators, presses, breakable
// surfaces, barrels, bullets): each has the type the cat asks for and
// writes down what the cat does to it.
#include <string>
#include <vector>

#include "actors/Jumpad.h"
#include "actors/hero/HeroKick.h"
#include "actors/hero/HeroStair.h"
#include "world/objects/Kinematic.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/Unit.h"

namespace actortest {

// Any object that hears damage: whom from and how much, in order.
class DamageRecorder : public cUnit {
public:
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override
    {
        mDamage.push_back(amount);
        mSources.push_back(source);
        mPushes.push_back(push != nullptr ? push[0] * push[0] + push[1] * push[1] : -1.0f);
        mPropagate.push_back(propagate);
        return true;
    }

    std::vector<float> mDamage;
    std::vector<cInstance*> mSources;
    std::vector<float> mPushes;  // squared length of each push; -1 without one
    std::vector<bool> mPropagate;
};

// A barrel that counts its kicks and can be set rolling already.
class BarrelStandIn : public cUnit, public cKickableItem {
public:
    bool IsPushed() const override { return mPushed != 0; }
    void Kick(cInstance* kicker) override { mKickers.push_back(kicker); }

    uint8_t mPushed = 0;
    std::vector<cInstance*> mKickers;
};

// A bullet as the cat's kick reads and sets it.
class BulletStandIn : public cKinematic, public cKickableBullet {
public:
    BulletStandIn() { mRestitution = 0.3f; }
    bool Ignores(const cInstance* object) const override { return object == mLauncher; }
    uint16_t ModeWord() const override { return mMode; }
    float FallAcceleration() const override { return mFall; }
    void SetMode(uint16_t mode) override
    {
        mMode = mode;
        ++mSetModeCalls;
    }
    void SetRestitutionDecay(float decay) override { mDecay = decay; }

    cInstance* mLauncher = nullptr;
    uint16_t mMode = 0;
    float mFall = 0.0f;
    float mDecay = 0.75f;
    int mSetModeCalls = 0;
};

// A segment of a stair of the given kind.
class StairStandIn : public cUnit, public cHeroStair {
public:
    uint16_t StairFlags() const override { return mFlags; }

    uint16_t mFlags = 0;
};

// A jumpad kind's file: idle and active strips, no bob, deformation or
// breathing, the throw sound "JUMPAD_BOING".
inline void WriteJumpadKind(uint8_t kind)
{
    const std::string stem = "DATA\\OBJECTS\\JUMPAD\\kind" + std::to_string(kind);
    ASSERT_TRUE(fixtures::WriteAnimationStrip(stem + "_idle.tga", 2));
    ASSERT_TRUE(fixtures::WriteAnimationStrip(stem + "_active.tga", 2));
    fixtures::IniWriter ini;
    ini.Section("idle").Key("name", stem + "_idle.tga").Key("frames", 2).Key("time", 20);
    ini.Section("active").Key("name", stem + "_active.tga").Key("frames", 2).Key("time", 20);
    ini.Section("options").Key("time", 0).Key("animate", 1).Key("sound", "JUMPAD_BOING");
    ASSERT_TRUE(ini.Write(kJumpadKinds[kind].iniPath));
    IniFreeCache();
}

// The records of a kind-0 jumpad: its throw (1/100 pixel per tick) and its
// rotation speed (1/100 degree per tick).
inline leveltools::PropertyRecords JumpadRecords(int16_t impulseY, int16_t pushY, uint16_t rotationSpeed)
{
    leveltools::PropertyRecords records;
    records.Short(67, 0).Short(68, impulseY).UShort(69, 300).Byte(70, 0).Short(102, 0).Short(103, pushY);
    records.UShort(136, rotationSpeed);
    return records;
}

} // namespace actortest
