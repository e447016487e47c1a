#pragma once
// What the tests of the press, the breakable surfaces and the falling
// plates share: the enemies registered, objects placed by their drawn box,
// a level started without or with the hero, and a sound manager that
// writes down each instance the objects start (the test fixture otherwise
// has none, and loops need one).
#include <memory>
#include <string>
#include <vector>

#include "enemies/EnemyTypes.h"
#include "media/sound/SoundManager.h"
#include "tests/actors/SoundRecorder.h"
#include "tests/actors/TestLevel.h"
#include "world/collision/CollisionLine.h"
#include "world/objects/ObjectFlags.h"
#include "world/SoundTable.h"

namespace hazardtest {

using actortest::LevelTest;
using actortest::ObjectSpec;

using actortest::PlayedSound;
using actortest::RecordingSoundManager;

class HazardTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterEnemyTypes();
    }

    // An object of the type at (x, y) over the drawn box (offset x, y,
    // width, height), with the template flags and a parent folder (1-based
    // object index, 0 none).
    cInstance* Place(uint16_t type, float x, float y, const float box[4], uint16_t flags,
                     const leveltools::PropertyRecords& properties = leveltools::PropertyRecords(),
                     uint16_t parent = 0)
    {
        ObjectSpec spec;
        spec.type = type;
        spec.flags = flags;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = box[0];
        spec.boxOffset[1] = box[1];
        spec.size[0] = box[2];
        spec.size[1] = box[3];
        spec.properties = properties;
        spec.parentIndex = parent;
        return AddObject(spec);
    }

    // A folder (for groups of pieces) under a parent folder or at the top.
    cInstance* PlaceFolder(uint16_t parent = 0)
    {
        ObjectSpec spec;
        spec.type = kFolderType;
        spec.flags = kProtoUpdated;
        spec.parentIndex = parent;
        return AddObject(spec);
    }

    // 1-based index of an object among the level's objects, as folders are
    // named by their children.
    uint16_t IndexOf(const cInstance* object) const
    {
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            if (mLevel->mObjects.items[k] == object)
                return static_cast<uint16_t>(k + 1);
        return 0;
    }

    // A level without the hero: the lines, every object's Init, the view's
    // centre held at the point, and the first tick, in which the objects in
    // view enter the active area (and are reset) and update once.
    void StartWithoutHero(const std::vector<actortest::LineSpec>& lines, float viewX = 0.0f, float viewY = 0.0f)
    {
        SetLines(lines);
        LinkFolders(*mLevel);
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            mLevel->mObjects.items[k]->Init();
        BuildObjectGrids(*mLevel);
        mContext->RestartLevel();
        mLevel->EnableObjects();
        MoveView(viewX, viewY);
        Tick();
    }

    // A sound manager that hands out recorded instances, and a sound table
    // that knows only the names given (so only they make instances).
    RecordingSoundManager* UseRecordedSounds(const std::vector<std::string>& names)
    {
        auto* manager = new RecordingSoundManager();
        mApp->mSoundManager = manager;  // owned by the application
        gSoundTable = new cSoundTable();
        for (size_t k = 0; k < names.size(); ++k) {
            gSoundTable->mEntries.push_back(std::make_unique<cSoundEntry>());
            gSoundTable->mEntries.back()->mName = names[k];
            gSoundTable->mEntries.back()->mSound = 40 + static_cast<int32_t>(k);
        }
        return manager;
    }

    // The line with these end points in the level's grid, or null.
    cCollisionLine* LineAt(float x1, float y1, float x2, float y2)
    {
        for (cCollisionLine& line : mLevel->mCollisionGrid.mLines)
            if (line.x1 == x1 && line.y1 == y1 && line.x2 == x2 && line.y2 == y2)
                return &line;
        return nullptr;
    }

    static bool Enabled(const cInstance* object) { return (object->mState & kStateEnabled) != 0; }
    static bool Active(const cInstance* object) { return (object->mState & kStateActive) != 0; }
};

} // namespace hazardtest
