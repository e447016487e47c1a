/*
 * Loads small levels of recording objects, runs cLevel::Update a tick at a time and compares the
 * logged calls, in order, with an expected list. Most tests start with LoadRecorders, which loads,
 * names and switches on the objects and empties the log; Tick then returns the calls of one
 * update. The removal, drawing and look-up tests build their own files and check the level's
 * lists, the draw calls or the objects returned. File objects are in mObjects from the load on,
 * while spawned ones wait in mSpawnList until a tick ends; the flags decide between the active and
 * the always-updated list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/images/Graphics.h"
#include "tools/LevelWriter.h"
#include "world/CameraGlobals.h"
#include "world/collision/CollisionGrid.h"
#include "world/level/Context.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleType.h"
#include "tests/media/RecordingImage.h"
#include "tests/world/LevelKit.h"

using leveltools::LayerChunk;
using leveltools::LevelFile;
using leveltools::ObjectChunk;
using leveltools::TemplateChunk;
using worldtest::CallLog;
using worldtest::kAlwaysObject;
using worldtest::kRecordingType;
using worldtest::kUpdatedObject;
using worldtest::LevelTest;
using worldtest::RecordingObject;
using worldtest::RecordingParticles;

namespace {

using Calls = std::vector<std::string>;

// A level file of recording objects, one template per object with the given
// flags; a layer "player" names those whose inLayer is set.
struct Placed {
    // Reaches the template through FlagRecords, one property per flag; a flag that is not in the
    // table there would not be written.
    uint16_t flags;
    bool inLayer = false;
    uint16_t type = kRecordingType;
};

// Object k gets template k of its own, so flags can differ from object to object. Member numbers
// count from 1, hence k + 1. The layer is written even when it names nobody, so FindPlayerLayer
// finds one in these levels.
LevelFile RecorderLevel(const std::vector<Placed>& placed)
{
    LevelFile file;
    LayerChunk player;
    player.name = "player";
    for (size_t k = 0; k < placed.size(); ++k) {
        TemplateChunk proto;
        proto.type = placed[k].type;
        proto.properties = worldtest::FlagRecords(placed[k].flags);
        file.templates.push_back(proto);
        ObjectChunk object;
        object.templateIndex = static_cast<uint16_t>(k);
        file.objects.push_back(object);
        if (placed[k].inLayer)
            player.members.push_back(static_cast<uint16_t>(k + 1));
    }
    file.layers.push_back(player);
    return file;
}

class LevelUpdateTest : public LevelTest {
protected:
    // Loads the objects, names them in order, switches them on and puts a
    // recording particle system in.
    void LoadRecorders(const std::vector<Placed>& placed, const std::vector<std::string>& names)
    {
        // A failed ASSERT returns from this helper alone; the calling test goes on, with mObjects
        // filled as far as the helper got.
        ASSERT_TRUE(mLevel.Load(WriteLevel("update.map", RecorderLevel(placed))));
        for (size_t k = 0; k < names.size(); ++k) {
            // The objects were called "#" and their id until now, so the Init calls of the load
            // carry those names; the log is emptied below.
            RecordingObject* object = Recorder(mLevel, static_cast<uint32_t>(k), names[k]);
            ASSERT_NE(object, nullptr);
            // The destructor adds one to this counter, so a deletion can be checked when the
            // pointer itself may no longer be used.
            object->mDeleted = &mDeleted;
            mObjects.push_back(object);
        }
        mLevel.EnableObjects();
        auto particles = std::make_unique<RecordingParticles>();
        particles->Init(4, 16);
        // The level takes over the recording system. Its "particles Update" comes last in a tick,
        // so it also marks the tick's end in the log.
        mLevel.mParticles = std::move(particles);
        CallLog().clear();
    }

    Calls Tick()
    {
        // Emptied before and after the update, so that calls made by a test between two ticks do
        // not show up in either result.
        CallLog().clear();
        mLevel.Update();
        Calls calls = CallLog();
        CallLog().clear();
        return calls;
    }

    static bool Holds(const cPtrArray<cInstance>& list, const cInstance* object)
    {
        // Compares addresses without following them, so it can also be asked about an object that
        // has been deleted.
        for (uint32_t k = 0; k < list.count; ++k) {
            if (list.items[k] == object)
                return true;
        }
        return false;
    }

    cLevel mLevel;
    std::vector<RecordingObject*> mObjects;
    int mDeleted = 0;
};

// --- the order of one tick -------------------------------------------------------------

TEST_F(LevelUpdateTest, ATickRunsActivityCollisionsMovesTheAlwaysListSpawnsAndParticlesInThatOrder)
{
    LoadRecorders({{kUpdatedObject | kProtoSolid}, {kUpdatedObject | kProtoSolid}, {kAlwaysObject}},
                  {"A", "B", "C"});
    RecordingObject& a = *mObjects[0];
    RecordingObject& b = *mObjects[1];
    // A touches boxes and B is one; their boxes overlap where they stand.
    a.mTouchMask = kClassBox;
    // One matching mask is enough for the pair: the test gives B no touch mask, yet both objects
    // get OnTouch, B first.
    b.mClassWord = kClassBox;
    for (RecordingObject* object : {&a, &b}) {
        // Offset -10 and size 20 make a box from -10 to 10 around the object. The file gives
        // neither object a position, so the two boxes coincide.
        object->mCollisionOffset[0] = object->mCollisionOffset[1] = -10;
        object->mCollisionSize[0] = object->mCollisionSize[1] = 20;
    }
    a.mSpawnInUpdate = true;
    a.mChildFlags = kUpdatedObject;
    // C carries kProtoUpdated as well, but kProtoAlwaysUpdated sends it to the other list, so the
    // active list holds just A and B.
    ASSERT_EQ(mLevel.mActiveList.count, 2u);
    ASSERT_EQ(mLevel.mAlwaysList.count, 1u);

    // Update and PostUpdate run object by object, while Move runs for all active objects before
    // the first Integrate. C gets Update alone. The child spawned during A's Update is left out of
    // the remaining steps and has its Init near the end of the tick.
    EXPECT_EQ(Tick(), (Calls{"A Activate", "A Update", "A PostUpdate", "B Activate", "B Update", "B PostUpdate",
                             "B OnTouch A", "A OnTouch B", "A Move", "B Move", "A Integrate", "B Integrate",
                             "C Update", "A.child Init", "particles Update"}));
    // The spawned object switched itself on in its Init and joined.
    ASSERT_NE(a.mSpawned, nullptr);
    EXPECT_EQ(mLevel.mActiveList.count, 3u);
    EXPECT_EQ(mLevel.mObjects.items[mLevel.mObjects.count - 1], a.mSpawned);

    // Activate comes on entering the active area: A and B had theirs in the first tick, the child
    // has it now. The child joined last and so follows B in each step. C still comes after the
    // whole active list.
    EXPECT_EQ(Tick(), (Calls{"A Update", "A PostUpdate", "B Update", "B PostUpdate", "A.child Activate",
                             "A.child Update", "A.child PostUpdate", "B OnTouch A", "A OnTouch B", "A Move",
                             "B Move", "A.child Move", "A Integrate", "B Integrate", "A.child Integrate",
                             "C Update", "particles Update"}));

    // Leaving the active area: Deactivate, and no slots while outside.
    b.mInArea = false;
    // A loses its OnTouch although nothing about A has changed, because B no longer takes part in
    // collisions. The Deactivate stands at B's turn in the activity step.
    EXPECT_EQ(Tick(), (Calls{"A Update", "A PostUpdate", "B Deactivate", "A.child Update", "A.child PostUpdate",
                             "A Move", "A.child Move", "A Integrate", "A.child Integrate", "C Update",
                             "particles Update"}));
    EXPECT_EQ(b.mState & kStateActive, 0);
}

TEST_F(LevelUpdateTest, AnObjectWithoutTheUpdatedFlagIsNeverUpdated)
{
    LoadRecorders({{kProtoPersistent, true}}, {"still"});
    EXPECT_EQ(mLevel.mActiveList.count, 0u);
    EXPECT_EQ(Tick(), Calls{"particles Update"});
    // Being drawn and being updated are separate matters: membership of a layer does not need
    // kProtoUpdated.
    EXPECT_EQ(mLevel.FindPlayerLayer()->mMembers.count, 1u);  // but it is drawn
}

// --- spawning ---------------------------------------------------------------------------

TEST_F(LevelUpdateTest, ASpawnedObjectJoinsAtTheEndOfTheTickWhenItsCallerSwitchedItOn)
{
    LoadRecorders({}, {});
    auto* spawned = dynamic_cast<RecordingObject*>(mLevel.SpawnObject(kRecordingType));
    ASSERT_NE(spawned, nullptr);
    spawned->mName = "S";
    // SpawnObject returns the object before its Init and not yet enabled, which gives the caller
    // time to set its name, flags and layer.
    EXPECT_EQ(spawned->mState, kStateSpawned);
    EXPECT_EQ(spawned->mLevel, &mLevel);
    EXPECT_EQ(spawned->mProto->mType, kRecordingType);
    EXPECT_EQ(spawned->mProto->mFlags, 0);
    EXPECT_FALSE(Holds(mLevel.mObjects, spawned));
    EXPECT_TRUE(Holds(mLevel.mSpawnList, spawned));

    // The flags start at 0 and count when the object joins: with kProtoUpdated set by then, it
    // ends up in the active list.
    spawned->mOwnProto.mFlags = kUpdatedObject;
    spawned->mLayer = mLevel.FindPlayerLayer();
    spawned->mState = static_cast<uint16_t>(spawned->mState | kStateEnabled);
    // In the tick in which it joins, the object gets its Init and nothing else; its first Update
    // comes one tick later.
    EXPECT_EQ(Tick(), (Calls{"S Init", "particles Update"}));
    EXPECT_TRUE(Holds(mLevel.mObjects, spawned));
    EXPECT_TRUE(Holds(mLevel.mActiveList, spawned));
    EXPECT_TRUE(Holds(mLevel.FindPlayerLayer()->mMembers, spawned));
    EXPECT_EQ(mLevel.mSpawnList.count, 0u);
    EXPECT_EQ(Tick(), (Calls{"S Activate", "S Update", "S PostUpdate", "S Move", "S Integrate", "particles Update"}));
}

TEST_F(LevelUpdateTest, ASpawnedObjectThatStaysOffIsDeletedUnseen)
{
    LoadRecorders({{kUpdatedObject, true}}, {"A"});
    mObjects[0]->mSpawnInUpdate = true;
    mObjects[0]->mChildFlags = kUpdatedObject;
    // The child's Init then leaves kStateEnabled unset. Init runs all the same, and whether the
    // object may join is decided after it.
    mObjects[0]->mChildSwitchesOn = false;
    EXPECT_EQ(Tick(), (Calls{"A Activate", "A Update", "A PostUpdate", "A Move", "A Integrate", "A.child Init",
                             "particles Update"}));
    // The child counts into A's counter, which A passed on when spawning it. No OnRemove is
    // logged, since the child was in neither the object list nor an update list.
    EXPECT_EQ(mDeleted, 1);
    EXPECT_EQ(mLevel.mObjects.count, 1u);
    EXPECT_EQ(mLevel.mActiveList.count, 1u);
    EXPECT_EQ(mLevel.FindPlayerLayer()->mMembers.count, 1u);
}

TEST_F(LevelUpdateTest, ObjectsStillWaitingToJoinGoWithTheLevel)
{
    LoadRecorders({}, {});
    auto* spawned = dynamic_cast<RecordingObject*>(mLevel.SpawnObject(kRecordingType));
    spawned->mDeleted = &mDeleted;
    // The waiting object is not in mObjects yet, so Reset has to delete what the spawn list holds.
    // Afterwards that list is empty and has room for 32 again.
    mLevel.Reset();
    EXPECT_EQ(mDeleted, 1);
    EXPECT_EQ(mLevel.mSpawnList.count, 0u);
    EXPECT_EQ(mLevel.mSpawnList.capacity, 32u);
}

// --- removal ------------------------------------------------------------------------------

struct RemovalCase {
    const char* name;
    uint16_t flags;
    // Made by SpawnObject during a tick instead of read from the file. This is what turns a
    // removal into a deletion.
    bool spawned;
    bool removed;  // OnRemove, and out of its list
    // Destroyed as well, and so gone from mObjects, its folder and its layer.
    bool deleted;
};

class LevelRemovalTest : public LevelUpdateTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(LevelRemovalTest, AnObjectSwitchedOffInItsUpdateIsRemovedByItsFlagsInTheSameTick)
{
    const RemovalCase& c = GetParam();
    // A folder of the file to put the object in, and the layer.
    LevelFile file = RecorderLevel({{kUpdatedObject}});
    TemplateChunk folder;
    folder.type = kFolderType;
    file.templates.push_back(folder);
    ObjectChunk folderObject;
    folderObject.templateIndex = 1;
    file.objects.push_back(folderObject);
    if (!c.spawned) {
        TemplateChunk tested;
        tested.type = kRecordingType;
        tested.properties = worldtest::FlagRecords(c.flags);
        file.templates.push_back(tested);
        ObjectChunk object;
        // The tested object and its template both come third. Templates count from 0, giving index
        // 2, while objects count from 1: parent 2 is the folder before it and member 3 is the
        // object itself.
        object.templateIndex = 2;
        object.parentIndex = 2;
        file.objects.push_back(object);
        file.layers[0].members.push_back(3);
    }
    ASSERT_TRUE(mLevel.Load(WriteLevel("removal.map", file)));
    mLevel.EnableObjects();
    const int32_t screen[2] = {800, 600};
    const float centre[2] = {0, 0};
    InitCamera(mLevel, screen, centre);  // the object of the file comes into view
    RecordingObject* host = Recorder(mLevel, 0, "host");
    cFolder* parent = mLevel.mObjects.items[1]->AsFolder();
    cLayer* layer = mLevel.FindPlayerLayer();
    ASSERT_NE(parent, nullptr);

    RecordingObject* object = nullptr;
    if (c.spawned) {
        // The host spawns in its next Update and withdraws the request itself, so the tick below
        // makes one child, which has joined by the time Tick returns.
        host->mSpawnInUpdate = true;
        host->mChildFlags = c.flags;
        Tick();
        object = host->mSpawned;
        ASSERT_NE(object, nullptr);
        // A spawned object gets no folder or layer from the file, so the test puts it into both; a
        // deletion then has to take it out of both.
        parent->AddChild(object);
        object->mLayer = layer;
        layer->AddMember(object);
    } else {
        // A spawned child is named after its host with ".child" added. Giving the file's object
        // the same name lets the checks below search for one name in both cases.
        object = Recorder(mLevel, 2, "host.child");
    }
    ASSERT_NE(object, nullptr);
    object->mDeleted = &mDeleted;
    cPtrArray<cInstance>& list = (c.flags & kProtoAlwaysUpdated) != 0 ? mLevel.mAlwaysList : mLevel.mActiveList;
    // Without this, finding the object absent from the list later would prove nothing about its
    // removal.
    ASSERT_TRUE(Holds(list, object));

    // Switched off in step 1, an object of the active list goes in step 6 of
    // the same tick; switched off in step 5, one of the always-updated list
    // goes in step 5 of the next.
    object->mSwitchOffInUpdate = true;
    Calls calls = Tick();
    if ((c.flags & kProtoAlwaysUpdated) != 0) {
        const Calls more = Tick();
        calls.insert(calls.end(), more.begin(), more.end());
    }
    const bool onRemove = std::find(calls.begin(), calls.end(), "host.child OnRemove") != calls.end();
    EXPECT_EQ(onRemove, c.removed);
    EXPECT_EQ(mDeleted, c.deleted ? 1 : 0);
    // A deleted object is from here on no more than an address: the checks that look into it stay
    // inside this branch, and those after it go through Holds or the containers.
    if (!c.deleted) {
        // A removed file object leaves its update list but stays in the object list, its folder
        // and its layer. A persistent one keeps its place in the update list too.
        EXPECT_EQ(Holds(list, object), !c.removed);
        EXPECT_TRUE(Holds(mLevel.mObjects, object));
        EXPECT_EQ(object->mParent, parent);
        EXPECT_EQ(object->mLayer, layer);
    }
    EXPECT_EQ(Holds(mLevel.mObjects, object), !c.deleted);
    EXPECT_EQ(parent->mChildren.count, c.deleted ? 0u : 1u);
    EXPECT_EQ(layer->mMembers.count, c.deleted ? 0u : 1u);

    // Nothing more happens to it on the next tick.
    const Calls next = Tick();
    // With position 0, rfind matches at the start of the text alone, so a result of 0 means a call
    // on the object itself. A persistent object that is still listed gets no calls either, because
    // it is switched off.
    for (const std::string& call : next)
        EXPECT_NE(call.rfind("host.child", 0), 0u) << call;
}

// Persistence protects file objects alone: they stay in their list when switched off, while file
// objects without it are removed but kept alive. Spawned objects are removed and deleted whether
// persistent or not. The always-updated list follows the same rules, one tick later.
const RemovalCase kRemovals[] = {
    {"FileObject", kProtoUpdated, false, true, false},
    {"PersistentFileObject", kUpdatedObject, false, false, false},
    {"AlwaysFileObject", kProtoUpdated | kProtoAlwaysUpdated, false, true, false},
    {"PersistentAlwaysFileObject", kAlwaysObject, false, false, false},
    {"SpawnedObject", kProtoUpdated, true, true, true},
    {"SpawnedPersistentObject", kUpdatedObject, true, true, true},
    {"SpawnedAlwaysObject", kProtoUpdated | kProtoAlwaysUpdated, true, true, true},
};
INSTANTIATE_TEST_SUITE_P(Rules, LevelRemovalTest, ::testing::ValuesIn(kRemovals),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LevelUpdateTest, NeighboursSwitchedOffInOneTickAreAllRemoved)
{
    LoadRecorders({{kProtoUpdated}, {kProtoUpdated}, {kProtoUpdated}, {kUpdatedObject}}, {"A", "B", "C", "D"});
    for (int k = 0; k < 3; ++k)
        mObjects[k]->mSwitchOffInUpdate = true;
    const Calls calls = Tick();
    // The last call is the particle update, so the three before it are taken. A, B and C stand
    // side by side in the active list; a walk that stepped on after taking one out would pass over
    // its neighbour.
    EXPECT_EQ(Calls(calls.end() - 4, calls.end() - 1), (Calls{"A OnRemove", "B OnRemove", "C OnRemove"}));
    ASSERT_EQ(mLevel.mActiveList.count, 1u);
    EXPECT_EQ(mLevel.mActiveList.items[0], mObjects[3]);
}

TEST_F(LevelUpdateTest, RemovingASpawnedObjectOutsideTheTickDeletesItAtOnce)
{
    LoadRecorders({}, {});
    auto* spawned = dynamic_cast<RecordingObject*>(mLevel.SpawnObject(kRecordingType));
    spawned->mDeleted = &mDeleted;
    spawned->mOwnProto.mFlags = kProtoUpdated;
    spawned->mState = static_cast<uint16_t>(spawned->mState | kStateEnabled);
    Tick();
    ASSERT_TRUE(Holds(mLevel.mActiveList, spawned));
    // No walk over the lists is under way between ticks, so the object is deleted inside this
    // call, and the pointer must not be followed afterwards.
    mLevel.RemoveFromLists(spawned, true);
    EXPECT_EQ(mDeleted, 1);
    EXPECT_EQ(mLevel.mActiveList.count, 0u);
    EXPECT_EQ(mLevel.mObjects.count, 0u);
}

// --- a level that was never loaded ----------------------------------------------------

TEST_F(LevelUpdateTest, AFreshLevelHasItsParticleSystemAndRuns)
{
    // The constructor alone has to leave a level that can be updated and drawn, so this one is
    // used without any load.
    cLevel level;
    ASSERT_NE(level.mParticles, nullptr);
    EXPECT_EQ(level.mParticles->mEmitterCount, 250);
    EXPECT_EQ(level.mParticles->mParticleCount, 5000);
    cParticle* particle = level.mParticles->TakeFreeParticle();
    ASSERT_NE(particle, nullptr);
    worldtest::LevelFrame frame;
    level.Update();
    level.Draw(0, 0);
    // The comparison treats -0.0 and 0.0 as equal, so either sign of zero passes.
    EXPECT_FLOAT_EQ(level.mParticles->mDrawOffset[0], -0.0f);
}

// --- drawing ----------------------------------------------------------------------------

TEST_F(LevelUpdateTest, LayersDrawInFileOrderWithTheParticlesAfterEachPlayerLayer)
{
    LevelFile file;
    TemplateChunk shown;
    shown.type = kRecordingType;
    shown.properties = worldtest::FlagRecords(kProtoPersistent);
    file.templates = {shown};
    for (int k = 0; k < 4; ++k) {
        ObjectChunk object;
        file.objects.push_back(object);
    }
    auto layer = [](const char* name, uint16_t member) {
        LayerChunk chunk;
        chunk.name = name;
        chunk.members = {member};
        return chunk;
    };
    // Two layers are named exactly "player", and "players" merely begins with it. The particles
    // are expected after the second and the fourth layer and not after the third, so the whole
    // name has to match.
    file.layers = {layer("back", 1), layer("player", 2), layer("players", 3), layer("player", 4)};
    ASSERT_TRUE(mLevel.Load(WriteLevel("draw.map", file)));
    mLevel.EnableObjects();
    const char* names[] = {"back", "player1", "players", "player2"};
    for (uint32_t k = 0; k < 4; ++k)
        ASSERT_NE(Recorder(mLevel, k, names[k]), nullptr);

    testsupport::SizedImage sprite(8, 8);
    const float still[2] = {0, 0};
    cParticleType type(still, &sprite, kParticleAlive, 1, 0.5f, 1);
    cParticle* particle = mLevel.mParticles->TakeFreeParticle();
    ASSERT_NE(particle, nullptr);
    // The particle keeps the address of the type, which was given the address of the sprite, so
    // both locals have to live until the drawing is done.
    particle->type = &type;
    particle->flags = type.mFlags;
    particle->x = 50;
    particle->y = 60;
    particle->lifetime = 1000;
    particle->colour[0] = particle->colour[1] = particle->colour[2] = 1;

    testsupport::RecordingImage target(800, 600);
    Zest::Graphics graphics(&target);
    Zest::gLevelGraphics = &graphics;
    // The objects now write their Draw into the target's own call list, so the particle's call can
    // be placed between theirs. TearDown sets this pointer back to null.
    worldtest::DrawCalls() = &target.mCalls;
    mLevel.mCameraCentre[0] = 10;
    mLevel.mCameraCentre[1] = 20;
    mLevel.Draw(5, 7);
    // The graphics object is a local of this test, so the global must not keep pointing at it once
    // the test ends.
    Zest::gLevelGraphics = nullptr;

    const Calls& calls = target.mCalls;
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "back Draw");
    EXPECT_EQ(calls[1], "player1 Draw");
    EXPECT_EQ(calls[2].find(" Draw"), std::string::npos) << calls[2];  // the particle
    EXPECT_EQ(calls[3], "players Draw");
    EXPECT_EQ(calls[4], "player2 Draw");
    // Nothing moves between the two passes, so the same particle produces an identical call both
    // times.
    EXPECT_EQ(calls[5], calls[2]);

    // Draw leaves its offset, the level's camera centre and the target's size in globals, from
    // which world positions are mapped to the screen. The half size of an 800 by 600 target is 400
    // by 300.
    EXPECT_FLOAT_EQ(gDrawOffset[0], 5);
    EXPECT_FLOAT_EQ(gDrawOffset[1], 7);
    EXPECT_FLOAT_EQ(gCameraCentre[0], 10);
    EXPECT_FLOAT_EQ(gCameraCentre[1], 20);
    EXPECT_EQ(gScreenSize[0], 800);
    EXPECT_EQ(gScreenSize[1], 600);
    EXPECT_FLOAT_EQ(gScreenHalfSize[0], 400);
    EXPECT_FLOAT_EQ(gScreenHalfSize[1], 300);
}

// A draw's offset shifts only that draw's picture. What a tick maps to the
// screen (the pointer's steering, a bonus flying to its counter) takes the
// level's camera as it last moved and no offset, whether or not a frame was
// drawn since.
TEST_F(LevelUpdateTest, TheTickMapsByTheCameraWithoutTheOffsetOfTheLastDraw)
{
    cLevel level;
    worldtest::LevelFrame frame;
    level.mCameraCentre[0] = 10;
    level.mCameraCentre[1] = 20;
    level.Draw(5, 7);
    const float world[2] = {100, 50};
    const float parallax[2] = {1, 1};
    float screen[2];
    WorldToScreen(screen, world, parallax);
    // At parallax 1 the result is the world position less the camera centre, plus half the screen
    // and the draw's offset: 495 for x and 337 for y.
    EXPECT_FLOAT_EQ(screen[0], 100 - 10 + 400 + 5);
    EXPECT_FLOAT_EQ(screen[1], 50 - 20 + 300 + 7);

    level.mCameraCentre[0] = 30;
    // Brings the moved centre into the globals and takes the last draw's offset out again: x
    // becomes 470, and y falls from 337 to 330 although the camera's y has not changed.
    level.PublishCamera();
    WorldToScreen(screen, world, parallax);
    EXPECT_FLOAT_EQ(screen[0], 100 - 30 + 400);
    EXPECT_FLOAT_EQ(screen[1], 50 - 20 + 300);
}

// --- look-ups -----------------------------------------------------------------------------

// A placed coin with its order number.
class TestCoin : public cDynamic, public cLevelCoin {
public:
    const cBonusInfo* CoinBonus() const override { return nullptr; }
    uint8_t CoinKind() const override { return 0; }
    uint16_t CoinOrder() const override { return mOrder; }
    bool CountsAsCoin() const override { return false; }
    // Set by the test once the level is loaded; the class does not read it from the file.
    uint16_t mOrder = 0;
};

TEST_F(LevelUpdateTest, TheHeroCoinsInOrderAndWhatEnableObjectsLeavesOff)
{
    // Has to come before the load, because the factory looks the type up while the objects are
    // being read.
    RegisterObjectType(kStaticCoinType, &CreateObjectOf<TestCoin>);
    LevelFile file = RecorderLevel({{0, false, kStaticCoinType},
                                    {0, false, kStaticCoinType},
                                    {0, false, kHeroType},
                                    {0, false, kStaticCoinType},
                                    {0, false, kStaticCoinType},
                                    {0, false, kHeroType}});
    file.settings.dynamicCoinsAtOnce = 2;
    ASSERT_TRUE(mLevel.Load(WriteLevel("coins.map", file)));
    cInstance* const* objects = mLevel.mObjects.items;
    // Entry 2 falls on the hero and is skipped by the loop. Two coins share the number 5, to show
    // what happens to equal numbers.
    const uint16_t orders[] = {5, 2, 0, 5, 1};
    for (int k : {0, 1, 3, 4})
        dynamic_cast<TestCoin&>(*objects[k]).mOrder = orders[k];

    // The file holds two heroes, and the first in file order is the one returned.
    EXPECT_EQ(mLevel.FindHero(), objects[2]);
    cPtrArray<cInstance> order;
    mLevel.CollectCoinsInOrder(order);
    ASSERT_EQ(order.count, 4u);
    // The numbers 1, 2, 5, 5 belong to objects 4, 1, 0 and 3: ascending order, with equal numbers
    // left in file order.
    EXPECT_EQ(order.items[0], objects[4]);
    EXPECT_EQ(order.items[1], objects[1]);
    EXPECT_EQ(order.items[2], objects[0]);
    EXPECT_EQ(order.items[3], objects[3]);

    mLevel.EnableObjects();
    EXPECT_EQ(objects[0]->mState & kStateEnabled, 0);  // coins respawn: placed ones stay off
    EXPECT_EQ(objects[2]->mState & kStateEnabled, kStateEnabled);
}

TEST_F(LevelUpdateTest, AnObjectsOutlineLinesGoOffAndOnAndLeadBackToIt)
{
    LevelFile file = RecorderLevel({{kUpdatedObject | kProtoFindable}});
    file.objects[0].properties.Float(39, 100).Float(40, 50).Float(43, 64).Float(44, 32);
    ASSERT_TRUE(mLevel.Load(WriteLevel("outline.map", file)));
    cInstance* object = mLevel.mObjects.items[0];
    ASSERT_TRUE(Holds(mLevel.mActiveList, object));
    const cCollisionBox box = GetObjectCollisionBox(*object);
    std::vector<cCollisionLine> lines;
    for (int k = 0; k < 4; ++k) {
        // Four lines from the points of the outline: for k = 0 from point 4 to point 0, then 0 to
        // 1, 1 to 2 and 2 to 3.
        const float* from = box.outline[(k + 4) % 5];
        const float* to = box.outline[k];
        cCollisionLine line{};
        line.x1 = from[0];
        line.y1 = from[1];
        line.x2 = to[0];
        line.y2 = to[1];
        // The lines start without kLineOff, so finding it set after DisableCollisionUnder shows
        // that the call reached them.
        line.flags = kLineSolid | kLineOutline;
        lines.push_back(line);
    }
    ASSERT_TRUE(mLevel.mCollisionGrid.SetLines(lines));

    mLevel.DisableCollisionUnder(object);
    for (const cCollisionLine& line : mLevel.mCollisionGrid.mLines)
        EXPECT_NE(line.flags & kLineOff, 0);
    const cCollisionLine& first = mLevel.mCollisionGrid.mLines[1];
    const float segment[4] = {first.x1, first.y1, first.x2, first.y2};
    // The way back from a line to its object has to work while the lines are switched off, so this
    // look-up comes before they are switched on again.
    EXPECT_EQ(mLevel.FindFlaggedObjectAt(segment), object);
    mLevel.EnableCollisionInBox(box);
    for (const cCollisionLine& line : mLevel.mCollisionGrid.mLines)
        EXPECT_EQ(line.flags & kLineOff, 0);
    // The same segment moved by 1 in x. Its direction and length still fit, but lying close to the
    // outline is not enough to find the object.
    const float elsewhere[4] = {first.x1 + 1, first.y1, first.x2 + 1, first.y2};
    EXPECT_EQ(mLevel.FindFlaggedObjectAt(elsewhere), nullptr);
}

TEST_F(LevelUpdateTest, RandomSignedStepsTheContextsGenerator)
{
    EXPECT_EQ(mLevel.RandomSigned(5.0f), 0.0f);  // no context
    cContext context;
    mLevel.mContext = &context;
    // Follows the level's generator step by step from the same start. The state is unsigned, so
    // the multiplication wraps modulo 2 to the 32nd as intended.
    uint32_t state = kRandomSeedStart;
    for (int k = 0; k < 4; ++k) {
        state = state * 214013u + 2531011u;
        // The upper 16 bits are read as a signed number from -32768 to 32767. Scaled by 8 / 32768,
        // the lowest gives exactly -8 and the highest about 7.9998, which is why the lower bound
        // below is inclusive and the upper one is not.
        const float expected = static_cast<float>(static_cast<int16_t>(state >> 16)) * 8.0f / 32768.0f;
        const float value = mLevel.RandomSigned(8.0f);
        EXPECT_FLOAT_EQ(value, expected);
        EXPECT_GE(value, -8.0f);
        EXPECT_LT(value, 8.0f);
    }
    // Equal states after four calls show that a call advances the generator by one step.
    EXPECT_EQ(context.mRandom.state, state);
    // The context is a local and the level belongs to the fixture, which lives longer, so the
    // pointer is taken out before the context goes.
    mLevel.mContext = nullptr;
}

} // namespace
