/*
 * Puts cFolder, a level object that holds other objects as children, through insertion, moving,
 * damage, activation and destruction. A typical test links children to a folder with AddChild,
 * calls one folder method and reads the children's fields afterwards. RecordingChild serves where
 * the question is what the folder asked of a child, and CountedChild where it is who deletes it.
 * The activation tests attach their objects to a cLevel first, because the outcome is read from
 * that level's lists as well as from the state flags.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tools/LevelWriter.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/WayPoint.h"
#include "tests/world/LevelChunks.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

using FolderTest = WorldTest;

// A child that notes what its folder asks of it.
class RecordingChild : public cDynamic {
public:
    void Activate() override { ++activations; }
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override
    {
        // Keeps the raw pointers, so a test can check that source and push are the very ones
        // handed to the folder.
        damage.push_back({amount, source, push, propagate});
        return false;
    }
    bool IsInActiveArea() override
    {
        // Counts before answering, which lets a test see whether the folder stopped at an earlier
        // child.
        ++areaAsked;
        return inArea;
    }

    struct Damage {
        float amount;
        cInstance* source;
        float* push;
        bool propagate;
    };
    int activations = 0;
    int areaAsked = 0;
    bool inArea = false;
    std::vector<Damage> damage;
};

// Adds one to the caller's counter when destroyed. The counter is only pointed to, so it must
// outlive the child.
class CountedChild : public cDynamic {
public:
    explicit CountedChild(int* deleted) : mDeleted(deleted) {}
    ~CountedChild() override { ++*mDeleted; }
    int* mDeleted;
};

// --- sort modes ---------------------------------------------------------------------

struct SortCase {
    uint8_t mode;
    // xs, ys and keys run in parallel, one element per child, and the length of xs sets the number
    // of children.
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<uint32_t> keys;
    std::vector<int> order;  // arrival numbers in the folder's order
};

class FolderSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(FolderSortTest, ChildrenTakeTheirPlaceByTheSortMode)
{
    const SortCase& c = GetParam();
    cFolder folder;
    folder.mSortMode = c.mode;
    // The way points belong to this vector. The folder must not delete them too, and by default it
    // does not own its children.
    std::vector<std::unique_ptr<cWayPoint>> points;
    for (size_t k = 0; k < c.xs.size(); ++k) {
        auto point = std::make_unique<cWayPoint>();
        point->mPosition[0] = c.xs[k];  // a way point's box is empty: its centre is its position
        point->mPosition[1] = c.ys[k];
        point->mSortKey = c.keys[k];
        // Position and key are set before this call because AddChild picks the place at the moment
        // of insertion.
        ASSERT_TRUE(folder.AddChild(point.get()));
        EXPECT_EQ(point->mParent, &folder);
        points.push_back(std::move(point));
    }
    ASSERT_EQ(folder.mChildren.count, c.order.size());
    // order[k] is the arrival number expected at place k. For keys 7, 1, 7, 0 that is 3, 1, 0, 2:
    // key 0, key 1, then the two 7s as they came.
    for (size_t k = 0; k < c.order.size(); ++k)
        EXPECT_EQ(folder.mChildren.items[k], points[c.order[k]].get()) << "place " << k;
}

// In the case with large keys, a comparison as 32-bit floats would round 16777217 to 16777216, see
// a tie and keep the arrival order 0, 1. The expected order 1, 0 rules that out.
INSTANTIATE_TEST_SUITE_P(
    Modes, FolderSortTest,
    ::testing::Values(
        // Appended in arrival order whatever the keys.
        SortCase{kSortAppend, {5, 3, 5}, {0, 0, 0}, {2, 1, 0}, {0, 1, 2}},
        // Centre x 5, 3, 5: 3 first, the two 5s in arrival order.
        SortCase{kSortCentreX, {5, 3, 5}, {0, 0, 0}, {0, 0, 0}, {1, 0, 2}},
        SortCase{kSortCentreY, {0, 0, 0, 0}, {2, 9, -1, 9}, {0, 0, 0, 0}, {2, 0, 1, 3}},
        SortCase{kSortKey, {0, 0, 0, 0}, {0, 0, 0, 0}, {7, 1, 7, 0}, {3, 1, 0, 2}},
        // Keys past 2^24 still compare as the integers they are.
        SortCase{kSortKey, {0, 0}, {0, 0}, {16777217, 16777216}, {1, 0}},
        // A mode the folder does not know appends.
        SortCase{9, {5, 3, 1}, {0, 0, 0}, {3, 2, 1}, {0, 1, 2}}));

TEST_F(FolderTest, CentreModesSortByTheBoxCentreNotThePosition)
{
    cFolder folder;
    folder.mSortMode = kSortCentreX;
    cDynamic offsetBox;  // position 0, box 10 .. 14: centre 12
    offsetBox.mBoxOffset[0] = 10;
    offsetBox.mSize[0] = 4;
    cDynamic atEleven;  // position 11, no box: centre 11
    atEleven.mPosition[0] = 11;
    folder.AddChild(&offsetBox);
    folder.AddChild(&atEleven);
    // By position the box would come first, 0 before 11. By centre it comes second, because 0 + 10
    // + 4 / 2 = 12 lies past 11.
    EXPECT_EQ(folder.mChildren.items[0], &atEleven);
    EXPECT_EQ(folder.mChildren.items[1], &offsetBox);
}

TEST_F(FolderTest, ChildArrayGrowsByHalfPlusOne)
{
    cFolder folder;
    folder.mSortMode = kSortCentreX;
    cDynamic children[5];
    // A full array of capacity c grows to c + c / 2 + 1 with integer division: 0 to 1, 1 to 2, 2
    // to 4. The fourth child still fits, and the fifth takes 4 to 4 + 2 + 1 = 7.
    const uint32_t capacities[5] = {1, 2, 4, 4, 7};
    for (int k = 0; k < 5; ++k) {
        // Positions fall from 10 to 6, so each insertion also has to shift the children already
        // there, including when the array has just grown.
        children[k].mPosition[0] = static_cast<float>(10 - k);  // each goes first
        folder.AddChild(&children[k]);
        EXPECT_EQ(folder.mChildren.capacity, capacities[k]);
        EXPECT_EQ(folder.mChildren.items[0], &children[k]);
    }
}

TEST_F(FolderTest, AFolderIsNeverItsOwnChildOrDescendant)
{
    cFolder outer;
    cFolder inner;
    ASSERT_TRUE(outer.AddChild(&inner));
    EXPECT_FALSE(outer.AddChild(&outer));
    // outer already holds inner, so accepting this would close a loop, and calls that pass from
    // folder to child folder, such as GetLayer, would never end.
    EXPECT_FALSE(inner.AddChild(&outer));
    EXPECT_FALSE(inner.AddChild(nullptr));
    EXPECT_EQ(inner.mChildren.count, 0u);
    // A refused child is left as it was: no parent is set and no count changes.
    EXPECT_EQ(outer.mParent, nullptr);
    EXPECT_EQ(outer.mChildren.count, 1u);
}

TEST_F(FolderTest, PropertiesFromAnObjectChunk)
{
    leveltools::ObjectChunk chunk;
    chunk.parentIndex = 4;
    // The checks below show where each property id lands: 47 in mExtraByte, 48 in mSortMode, 39 in
    // the x position and 2 in the folder's own template flags.
    chunk.properties.Byte(47, 9).Byte(48, kSortCentreY).Float(39, 12.5f).Byte(2, 1);
    std::vector<uint8_t> bytes = leveltools::ObjectChunkBytes(chunk);

    cProto fileTemplate(kFolderType);
    cDynamic* made = CreateObjectByType(kFolderType);
    std::unique_ptr<cDynamic> owner(made);
    made->Attach(nullptr, &fileTemplate);
    worldtest::ReadObjectChunk(bytes, *made);
    cFolder* folder = made->AsFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->mExtraByte, 9);
    EXPECT_EQ(folder->mSortMode, kSortCentreY);
    EXPECT_EQ(folder->mPosition[0], 12.5f);
    EXPECT_EQ(folder->mParentIndex, 4);
    // Id 2 is the template's persistent flag.
    EXPECT_EQ(folder->mOwnProto.mFlags & kProtoPersistent, kProtoPersistent);
}

TEST_F(FolderTest, InitMakesTheFolderPersistent)
{
    cFolder folder;
    cProto fileTemplate(kFolderType);
    folder.Attach(nullptr, &fileTemplate);
    folder.mSize[0] = 6;
    folder.mSize[1] = 8;
    // Attaching alone does not set the flag, so finding it later shows that Init did.
    EXPECT_EQ(folder.mOwnProto.mFlags & kProtoPersistent, 0);
    folder.Init();
    EXPECT_EQ(folder.mOwnProto.mFlags & kProtoPersistent, kProtoPersistent);
    EXPECT_EQ(fileTemplate.mFlags & kProtoPersistent, 0);  // the level's template is not touched
    // With position and box offset at 0, the far edges of the bounds equal the size.
    EXPECT_EQ(folder.mBounds[2], 6);
    EXPECT_EQ(folder.mBounds[3], 8);
}

TEST_F(FolderTest, LayerAndVisibilityComeFromTheChildren)
{
    cFolder folder;
    EXPECT_FALSE(folder.IsVisible());
    EXPECT_EQ(folder.GetLayer(), nullptr);
    cLayer back;
    cLayer front;
    cDynamic none;
    cDynamic first;
    first.mLayer = &back;
    cDynamic second;
    second.mLayer = &front;
    folder.AddChild(&none);
    // One child is enough to make the folder visible, even a child without a layer.
    EXPECT_TRUE(folder.IsVisible());
    EXPECT_EQ(folder.GetLayer(), nullptr);
    folder.AddChild(&first);
    folder.AddChild(&second);
    // The first child that has a layer decides. The one without is passed over, and the later
    // front layer has no say.
    EXPECT_EQ(folder.GetLayer(), &back);

    // A nested folder answers with its own children's layer.
    cFolder outer;
    outer.AddChild(&folder);
    EXPECT_EQ(outer.GetLayer(), &back);
}

TEST_F(FolderTest, SetPositionCarriesTheChildren)
{
    cFolder folder;
    folder.mPosition[0] = 10;
    folder.mPosition[1] = 20;
    cDynamic plain;
    plain.mPosition[0] = 1;
    plain.mPosition[1] = 2;
    cWayPoint unit;
    unit.mPosition[0] = 30;
    unit.mPosition[1] = 40;
    folder.AddChild(&plain);
    folder.AddChild(&unit);

    // The children move by the difference between the new and the old position, here (15 - 10, 10
    // - 20) = (5, -10). They are not placed at the target, so plain goes from (1, 2) to (6, -8).
    const float to[2] = {15, 10};
    folder.SetPosition(to);
    EXPECT_EQ(folder.mPosition[0], 15);
    EXPECT_EQ(folder.mPosition[1], 10);
    EXPECT_EQ(plain.mPosition[0], 6);
    EXPECT_EQ(plain.mPosition[1], -8);
    EXPECT_EQ(unit.mPosition[0], 35);
    EXPECT_EQ(unit.mPosition[1], 30);
    // A unit moved by its folder starts from there from now on.
    EXPECT_EQ(unit.mStartPosition[0], 35);
    EXPECT_EQ(unit.mStartPosition[1], 30);
}

TEST_F(FolderTest, DamageReachesEveryChildWithoutPropagating)
{
    cFolder folder;
    RecordingChild a;
    RecordingChild b;
    folder.AddChild(&a);
    folder.AddChild(&b);
    cDynamic source;
    float push[2] = {1, 2};
    // The folder answers true although both children return false, so its result does not come
    // from theirs. The children get propagate as false whatever the caller passed.
    EXPECT_TRUE(folder.OnDamage(3.5f, &source, push, true));
    for (RecordingChild* child : {&a, &b}) {
        ASSERT_EQ(child->damage.size(), 1u);
        EXPECT_EQ(child->damage[0].amount, 3.5f);
        EXPECT_EQ(child->damage[0].source, &source);
        EXPECT_EQ(child->damage[0].push, push);
        EXPECT_FALSE(child->damage[0].propagate);
    }
    cFolder empty;
    // Even with no child to damage the answer is true.
    EXPECT_TRUE(empty.OnDamage(1, nullptr, nullptr, true));
}

TEST_F(FolderTest, ActiveWhileAnyChildIsAskedInOrder)
{
    cFolder folder;
    EXPECT_FALSE(folder.IsInActiveArea());
    RecordingChild a;
    RecordingChild b;
    RecordingChild c;
    folder.AddChild(&a);
    folder.AddChild(&b);
    folder.AddChild(&c);
    EXPECT_FALSE(folder.IsInActiveArea());
    b.inArea = true;
    // The earlier call found no active child and so asked all three. This one stops at b, which
    // makes the counts 2, 2 and 1.
    EXPECT_TRUE(folder.IsInActiveArea());
    EXPECT_EQ(a.areaAsked, 2);
    EXPECT_EQ(b.areaAsked, 2);
    EXPECT_EQ(c.areaAsked, 1);  // not asked once one child was in its area
}

TEST_F(FolderTest, AFolderOfUnitsLingersAsItsUnitsDo)
{
    cLevel level;  // view (0, 0) .. (800, 600)
    cFolder folder;
    folder.Attach(&level, nullptr);
    cWayPoint unit;
    unit.Attach(&level, nullptr);
    unit.mSize[0] = unit.mSize[1] = 10;
    unit.Init();
    unit.mLingerLimit = 3;
    folder.AddChild(&unit);

    const float inView[2] = {100, 100};
    folder.SetPosition(inView);
    EXPECT_TRUE(folder.IsInActiveArea());

    const float away[2] = {5000, 100};
    folder.SetPosition(away);  // start and position both out of view
    // Asking is what advances the linger count, so each call here stands for one tick. An extra
    // call within a tick would shorten the linger.
    EXPECT_TRUE(folder.IsInActiveArea());
    EXPECT_TRUE(folder.IsInActiveArea());
    EXPECT_FALSE(folder.IsInActiveArea());  // inactive on the third tick out of view
    EXPECT_FALSE(folder.IsInActiveArea());

    folder.SetPosition(inView);
    EXPECT_TRUE(folder.IsInActiveArea());
    // Coming back into view clears the count, so the next time out of view starts from the full
    // limit again.
    EXPECT_EQ(unit.mLingerCount, 0);
}

TEST_F(FolderTest, ActivationTracksObjectsOnceAndActivatesFoldersEveryTime)
{
    cLevel level;
    cLayer layer;
    cFolder folder;
    folder.Attach(&level, nullptr);

    cProto updated(1116);
    updated.mFlags = kProtoUpdated;
    RecordingChild object;
    object.Attach(&level, &updated);
    object.mLayer = &layer;
    object.mState = kStateEnabled;

    RecordingChild off;
    off.Attach(&level, &updated);  // not enabled: left alone

    cProto light(10);
    RecordingChild omni;  // a type below 200 is never tracked, only activated
    omni.Attach(&level, &light);
    omni.mState = kStateEnabled;

    folder.AddChild(&object);
    folder.AddChild(&off);
    folder.AddChild(&omni);

    // For object this does two things: tracking, which enters it in the level's active list and in
    // its layer's members, and activation, which sets the active flag and calls Activate once.
    folder.Activate();
    EXPECT_EQ(object.mState, kStateEnabled | kStateActive | kStateTracked);
    EXPECT_EQ(object.activations, 1);
    ASSERT_EQ(level.mActiveList.count, 1u);
    EXPECT_EQ(level.mActiveList.items[0], &object);
    ASSERT_EQ(layer.mMembers.count, 1u);
    EXPECT_EQ(layer.mMembers.items[0], &object);
    EXPECT_EQ(off.mState, 0);
    EXPECT_EQ(off.activations, 0);
    EXPECT_EQ(omni.mState, kStateEnabled | kStateActive);
    EXPECT_EQ(omni.activations, 1);

    folder.Activate();  // already tracked and active: nothing new
    EXPECT_EQ(object.activations, 1);
    EXPECT_EQ(level.mActiveList.count, 1u);
    EXPECT_EQ(layer.mMembers.count, 1u);
    // The active flag does not hold back the child of type 10: it is activated again here, while
    // the tracked object is not.
    EXPECT_EQ(omni.activations, 2);

    // Only the active flag is missing now. The tracked flag alone must keep the object from being
    // entered in the lists twice.
    object.mState = kStateEnabled | kStateTracked;  // left the area: active again, not tracked again
    folder.Activate();
    EXPECT_EQ(object.activations, 2);
    EXPECT_EQ(level.mActiveList.count, 1u);
}

TEST_F(FolderTest, ANestedFolderPassesActivationDown)
{
    cLevel level;
    cFolder outer;
    outer.Attach(&level, nullptr);
    cProto folderTemplate(kFolderType);
    cFolder inner;
    inner.Attach(&level, &folderTemplate);
    inner.mState = kStateEnabled;
    cProto always(1101);
    always.mFlags = kProtoUpdated | kProtoAlwaysUpdated;
    RecordingChild object;
    object.Attach(&level, &always);
    object.mState = kStateEnabled;
    inner.AddChild(&object);
    outer.AddChild(&inner);

    outer.Activate();
    // The nested folder becomes active but not tracked, so it takes no place in the level's lists
    // itself.
    EXPECT_EQ(inner.mState, kStateEnabled | kStateActive);
    EXPECT_EQ(object.activations, 1);
    ASSERT_EQ(level.mAlwaysList.count, 1u);
    EXPECT_EQ(level.mAlwaysList.items[0], &object);
    // With both update flags set, the object goes into the always list only, so it is not listed
    // twice.
    EXPECT_EQ(level.mActiveList.count, 0u);
}

TEST_F(FolderTest, DeletesItsChildrenOnlyWhenItOwnsThem)
{
    int deleted = 0;
    {
        cFolder folder;
        folder.AddChild(new CountedChild(&deleted));
        folder.AddChild(new CountedChild(&deleted));
        // The flag takes effect when the folder is destroyed, so it can be set after the children
        // are added. Owned children must come from new, as these do.
        folder.mOwnsChildren = 1;
    }
    EXPECT_EQ(deleted, 2);

    // This child lives on the stack, so a delete by the folder would be invalid. Its own
    // destructor runs after the last check, which is why the count stays at 2.
    CountedChild kept(&deleted);
    {
        cFolder folder;
        folder.AddChild(&kept);
    }
    EXPECT_EQ(deleted, 2);
}

} // namespace
