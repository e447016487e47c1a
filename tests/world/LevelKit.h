#pragma once
// What the level tests share: a folder to write level files into, a
// level-object class that writes down every slot the level calls on it,
// and a particle system that writes down its updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/LevelWriter.h"
#include "world/objects/Kinematic.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/particles/ParticleSystem.h"
#include "tests/platform/TempFolder.h"
#include "tests/world/WorldFixture.h"

namespace worldtest {

// The type id the tests register the recording class under.
constexpr uint16_t kRecordingType = 5000;

// The calls of one test, in order: "<name> <slot>".
inline std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

// Where the recording objects also write their Draw, when set: a drawing
// target's own call list, so draws and what the target receives interleave.
inline std::vector<std::string>*& DrawCalls()
{
    static std::vector<std::string>* calls = nullptr;
    return calls;
}

// A kinematic object that writes down the level's calls and does what the
// test sets up: switch itself off in its update, spawn another object, stay
// out of the active area.
class RecordingObject : public cKinematic {
public:
    RecordingObject() { mName = "#" + std::to_string(mId); }
    ~RecordingObject() override
    {
        if (mDeleted != nullptr)
            ++*mDeleted;
    }

    void Init() override
    {
        cKinematic::Init();
        Note("Init");
        if (mSwitchOnInInit)
            mState = static_cast<uint16_t>(mState | kStateEnabled);
    }
    void Draw() override
    {
        Note("Draw");
        if (DrawCalls() != nullptr)
            DrawCalls()->push_back(mName + " Draw");
    }
    void OnRemove() override { Note("OnRemove"); }
    void Update() override
    {
        Note("Update");
        if (mSwitchOffInUpdate)
            mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        if (mSpawnInUpdate && mLevel != nullptr) {
            mSpawnInUpdate = false;
            auto* child = static_cast<RecordingObject*>(mLevel->SpawnObject(kRecordingType));
            child->mName = mName + ".child";
            child->mOwnProto.mFlags = mChildFlags;
            child->mSwitchOnInInit = mChildSwitchesOn;
            child->mDeleted = mDeleted;
            mSpawned = child;
        }
    }
    void PostUpdate() override { Note("PostUpdate"); }
    void Move() override { Note("Move"); }
    void Integrate() override { Note("Integrate"); }
    void OnTouch(cInstance* other) override
    {
        auto* partner = dynamic_cast<RecordingObject*>(other);
        Note("OnTouch " + (partner != nullptr ? partner->mName : std::string("?")));
    }
    bool IsInActiveArea() override { return mInArea; }
    void Activate() override { Note("Activate"); }
    void Deactivate() override { Note("Deactivate"); }

    void Note(const std::string& slot) { CallLog().push_back(mName + " " + slot); }

    std::string mName;
    bool mInArea = true;
    bool mSwitchOffInUpdate = false;
    bool mSwitchOnInInit = false;
    bool mSpawnInUpdate = false;
    uint16_t mChildFlags = 0;
    bool mChildSwitchesOn = true;
    RecordingObject* mSpawned = nullptr;
    int* mDeleted = nullptr;
};

class RecordingParticles : public cParticleSystem {
public:
    void Update() override
    {
        CallLog().push_back("particles Update");
        cParticleSystem::Update();
    }
};

// Template flags of the tests' objects.
constexpr uint16_t kUpdatedObject = kProtoUpdated | kProtoPersistent;
constexpr uint16_t kAlwaysObject = kProtoUpdated | kProtoPersistent | kProtoAlwaysUpdated;

// Records of a template: its flags one property each, as the editor writes
// them.
inline leveltools::PropertyRecords FlagRecords(uint16_t flags)
{
    static const struct {
        int16_t id;
        uint16_t mask;
    } kIds[] = {{4, kProtoSolid}, {2, kProtoPersistent}, {1, kProtoNoImages}, {3, kProtoUpdated},
                {74, kProtoLightChannel2}, {76, kProtoAlwaysUpdated}, {98, kProtoFindable}};
    leveltools::PropertyRecords records;
    for (const auto& flag : kIds) {
        if ((flags & flag.mask) != 0)
            records.Byte(flag.id, 1);
    }
    return records;
}

class LevelTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_FALSE(mFolder.Path().empty());
        plat::ClearResolverCache();
        RegisterObjectType(kRecordingType, &CreateObjectOf<RecordingObject>);
        CallLog().clear();
    }
    void TearDown() override
    {
        CallLog().clear();
        DrawCalls() = nullptr;
        WorldTest::TearDown();
    }

    // Writes the bytes as name in the test's folder; its path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = mFolder / name;
        EXPECT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
        plat::ClearResolverCache();
        return path;
    }
    std::string WriteLevel(const std::string& name, const leveltools::LevelFile& file)
    {
        return WriteFile(name, leveltools::BuildLevel(file));
    }

    // The object at a 0-based place of the object list as the recording
    // class, named.
    RecordingObject* Recorder(cLevel& level, uint32_t index, const std::string& name)
    {
        if (index >= level.mObjects.count)
            return nullptr;
        auto* object = dynamic_cast<RecordingObject*>(level.mObjects.items[index]);
        if (object != nullptr)
            object->mName = name;
        return object;
    }

    testutil::TempFolder mFolder;
};

} // namespace worldtest
