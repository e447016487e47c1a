/*
 * Checks how level objects are sorted into grid cells and how the camera decides which of them are
 * updated and drawn. The first tests use a lone cObjectGrid: cell sizes come from map size and
 * parallax, and coordinates, boxes and views become cell ranges. The culling tests then fill a
 * cLevel in order: map size, layers, objects, BuildObjectGrids, InitCamera, camera moves. Building
 * puts an object into cells or straight into the level's lists; later moves add objects from cells
 * that come into view and drop those left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "world/objects/Dynamic.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

// Counts every match instead of stopping at the first, so a duplicate entry fails the running test
// even where the caller expects true. The membership checks below thereby also check that an
// object joined only once.
template <class T>
bool Holds(const cPtrArray<T>& list, const cInstance* object)
{
    uint32_t found = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        if (list.items[i] == object)
            ++found;
    }
    EXPECT_LE(found, 1u) << "an object is in a list more than once";
    return found != 0;
}

// --- one grid ----------------------------------------------------------------------------

struct GridCase {
    // The first two fields are the input, the rest the expected result. In each row totalWidth is
    // cellWidth * columns and halfWidth is half of that, the offset that moves centred coordinates
    // to start at 0.
    int32_t mapWidth;
    float parallax;
    int32_t cellWidth, columns, totalWidth, halfWidth;
};

TEST(ObjectGridTest, CellsPerMapSizeAndParallax)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A parallax above 1 widens the cells to ceil(256 * parallax); at or below 1 they stay 256.
    // Columns are floor(scaled width / cell width) + 1, so a width of exactly 256 gives 2 columns
    // and 255 gives 1. Zero, negative and NaN sizes still leave one column, and the largest width
    // stops at kMaxSide.
    const GridCase cases[] = {
        {4000, 0.5f, 256, 8, 2048, 1024},    // floor(2000 / 256) + 1
        {4000, 2.0f, 512, 16, 8192, 4096},   // cells of ceil(2 * 256)
        {4000, 1.0f, 256, 16, 4096, 2048},
        {1000, 1.3f, 333, 4, 1332, 666},     // ceil(1300 / 333) ... floor(1300 / 333) + 1
        {255, 1.0f, 256, 1, 256, 128},
        {256, 1.0f, 256, 2, 512, 256},
        {80000, 1.0f, 256, 313, 80128, 40064},  // past 255 cells
        {4000, 0.0f, 256, 1, 256, 128},
        {4000, -1.0f, 256, 1, 256, 128},     // a negative scaled size counts as 0
        {4000, nan, 256, 1, 256, 128},
        {-50, 1.0f, 256, 1, 256, 128},
        {std::numeric_limits<int32_t>::max(), 1.0f, 256, cObjectGrid::kMaxSide, 256 * cObjectGrid::kMaxSide,
         128 * cObjectGrid::kMaxSide},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapWidth << " at parallax " << c.parallax);
        cObjectGrid grid;
        const float parallax[2] = {c.parallax, 1.0f};
        // A height of 0 still gives one row of 256, so the number of cells equals the number of
        // columns.
        grid.Setup(c.mapWidth, 0, parallax);
        EXPECT_EQ(grid.mCellWidth, c.cellWidth);
        EXPECT_EQ(grid.mColumns, c.columns);
        EXPECT_EQ(grid.mTotalWidth, c.totalWidth);
        EXPECT_EQ(grid.mHalfWidth, c.halfWidth);
        EXPECT_EQ(grid.mCellHeight, 256);
        EXPECT_EQ(grid.mRows, 1);
        EXPECT_EQ(grid.mCells.size(), static_cast<size_t>(grid.mColumns));
    }
}

// One huge side is merely cut to kMaxSide, as the last case above shows. With both sides huge the
// grid falls back to a single cell, and coordinates far out on either side still map to index 0.
TEST(ObjectGridTest, TooManyCellsBecomeOne)
{
    cObjectGrid grid;
    const float parallax[2] = {1.0f, 1.0f};
    grid.Setup(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), parallax);
    EXPECT_EQ(grid.mColumns, 1);
    EXPECT_EQ(grid.mRows, 1);
    EXPECT_EQ(grid.mCells.size(), 1u);
    EXPECT_EQ(grid.ColumnOf(-1e9), 0);
    EXPECT_EQ(grid.ColumnOf(1e9), 0);
}

// A coordinate is floored, shifted by half the grid and divided by the cell size, then clamped to
// the grid. For example -257 + 512 = 255 gives 0, -256 + 512 = 256 gives 1, and 512 + 512 = 1024
// would give 4 but is held at 3. NaN lands in cell 0.
TEST(ObjectGridTest, CoordinatesToCells)
{
    cObjectGrid grid;  // 1000 units: 4 columns of 256, half 512
    const float parallax[2] = {1.0f, 1.0f};
    grid.Setup(1000, 1000, parallax);
    const struct {
        double v;
        int32_t column;
    } cases[] = {
        {-1e12, 0}, {-513, 0}, {-512, 0}, {-257, 0}, {-256, 1}, {0, 2}, {255, 2}, {256, 3}, {511, 3}, {512, 3},
        {1e12, 3},  {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.ColumnOf(c.v), c.column) << c.v;
        EXPECT_EQ(grid.RowOf(c.v), c.column) << c.v;
    }

    // Boxes take floor of the minimum and ceil of the maximum.
    int32_t range[4];
    const float min[2] = {-256.5f, -0.5f};
    const float max[2] = {255.5f, 0.0f};
    // The range is filled as first column, first row, last column, last row, with both ends
    // included.
    grid.BoxRange(min, max, range);
    EXPECT_EQ(range[0], 0);  // floor(-256.5) = -257
    EXPECT_EQ(range[1], 1);  // floor(-0.5) = -1 -> 511 / 256
    EXPECT_EQ(range[2], 3);  // ceil(255.5) = 256
    EXPECT_EQ(range[3], 2);

    // The view: round(centre * parallax), half a screen each way.
    const float centre[2] = {0.4f, -300.0f};
    const int32_t screen[2] = {513, 100};
    // Half of 513 is taken as 256 and the centre 0.4 rounds to 0, so x runs from -256 to 256;
    // shifted by 512 that is 256 to 768, columns 1 to 3. In y, -350 + 512 = 162 is row 0 and -250
    // + 512 = 262 is row 1.
    grid.ViewRange(centre, screen, range);
    EXPECT_EQ(range[0], 1);  // 0 - 256
    EXPECT_EQ(range[2], 3);  // 0 + 256
    EXPECT_EQ(range[1], 0);  // -350
    EXPECT_EQ(range[3], 1);  // -250
}

// --- grids of a level ------------------------------------------------------------------------

class ObjectGridLevelTest : public WorldTest {
protected:
    // Layers must be added before BuildObjectGrids, which picks each layer's grid by its parallax
    // pair.
    cLayer* AddLayer(float parallaxX, float parallaxY)
    {
        auto* layer = new cLayer();
        layer->mParallax[0] = parallaxX;
        layer->mParallax[1] = parallaxY;
        layer->mLevel = &mLevel;
        PtrArrayPush(mLevel.mLayers, layer);
        return layer;
    }

    // An enabled object over (x, y) .. (x + w, y + h) in the layer.
    cDynamic* AddObject(cLayer* layer, float x, float y, float w, float h, uint16_t flags = kProtoUpdated)
    {
        auto* object = new cDynamic();
        object->mLevel = &mLevel;
        object->mLayer = layer;
        object->mOwnProto.mFlags = flags;
        object->mPosition[0] = x;
        object->mPosition[1] = y;
        object->mSize[0] = w;
        object->mSize[1] = h;
        // Comes after position and size are set, since the bounds are worked out from them.
        object->UpdateBounds();
        object->mState = kStateEnabled;
        PtrArrayPush(mLevel.mObjects, static_cast<cInstance*>(object));
        return object;
    }

    // The 800 by 600 screen makes the view reach 400 units left and right of the centre and 300 up
    // and down; the column numbers in the tests below rest on this.
    void InitCameraAt(float x, float y)
    {
        const int32_t screen[2] = {800, 600};
        const float centre[2] = {x, y};
        InitCamera(mLevel, screen, centre);
    }
    // Keeps the screen size given to InitCamera, so that call has to come first.
    void MoveCameraTo(float x, float y)
    {
        const float centre[2] = {x, y};
        SetCamera(mLevel, centre);
    }

    // Tells whether the object is in one of the level's three update lists. Evaluation stops at
    // the first list that holds it, so duplicates are looked for only up to there.
    bool Listed(const cInstance* object) const
    {
        return Holds(mLevel.mActiveList, object) || Holds(mLevel.mAlwaysList, object) ||
               Holds(mLevel.mLightList, object);
    }
    // Drawing is tracked apart from updating, in the member list of the object's layer. An object
    // without a layer is never reported as drawn.
    bool Drawn(const cInstance* object) const
    {
        return object->mLayer != nullptr && Holds(object->mLayer->mMembers, object);
    }

    // Each test gets a fresh level, because gtest constructs a new fixture object per test.
    cLevel mLevel;
};

TEST_F(ObjectGridLevelTest, LayersOfOneParallaxShareAGrid)
{
    mLevel.mWidth = 4000;
    mLevel.mHeight = 1000;
    cLayer* back = AddLayer(0.5f, 0.5f);
    cLayer* main = AddLayer(1.0f, 1.0f);
    cLayer* front = AddLayer(1.0f, 1.0f);
    cLayer* far = AddLayer(0.5f, 1.0f);  // x alike, y not: a grid of its own
    BuildObjectGrids(mLevel);

    // Four layers but three distinct parallax pairs. Both numbers of the pair must match for a
    // grid to be shared.
    ASSERT_EQ(mLevel.mObjectGrids.count, 3u);
    EXPECT_EQ(main->mGrid, front->mGrid);
    EXPECT_NE(back->mGrid, main->mGrid);
    EXPECT_NE(far->mGrid, back->mGrid);
    EXPECT_EQ(back->mGrid->mColumns, 8);
    EXPECT_EQ(back->mGrid->mRows, 2);   // floor(500 / 256) + 1
    EXPECT_EQ(far->mGrid->mRows, 4);

    // Release also clears the layers' grid pointers, so no layer is left pointing at a freed grid.
    ReleaseObjectGrids(mLevel);
    EXPECT_EQ(mLevel.mObjectGrids.count, 0u);
    EXPECT_EQ(main->mGrid, nullptr);
}

TEST_F(ObjectGridLevelTest, ObjectsLiveInEveryCellTheyCoverAndJoinOnce)
{
    mLevel.mWidth = 4000;
    mLevel.mHeight = 1000;
    cLayer* layer = AddLayer(1.0f, 1.0f);
    // x -48 .. 520 spans columns 7 .. 10 (column k starts at -2048 + 256 k),
    // y -400 .. -300 row 0.
    cDynamic* wide = AddObject(layer, -48.0f, -400.0f, 568.0f, 100.0f);
    BuildObjectGrids(mLevel);

    EXPECT_EQ(wide->mCells[0], 7);   // floor(-48) + 2048 = 2000 -> 7
    EXPECT_EQ(wide->mCells[2], 10);  // ceil(520) + 2048 = 2568 -> 10
    EXPECT_EQ(wide->mCells[1], 0);   // -400 + 512 = 112
    EXPECT_EQ(wide->mCells[3], 0);   // -300 + 512 = 212
    const cObjectGrid& grid = *layer->mGrid;
    // Counts entries in cells, not objects: the one object fills four columns of one row.
    EXPECT_EQ(grid.mObjectCount, 4u);
    for (int32_t column = 0; column < grid.mColumns; ++column) {
        uint32_t count = 0;
        cInstance* const* objects = grid.CellObjects(column, 0, count);
        const bool covered = column >= 7 && column <= 10;
        ASSERT_EQ(count, covered ? 1u : 0u) << column;
        if (covered) {
            EXPECT_EQ(objects[0], wide);
        }
    }
    EXPECT_FALSE(Listed(wide));  // nothing joins before the camera is set

    InitCameraAt(200.0f, -300.0f);  // sees columns 7 .. 10
    EXPECT_TRUE(Listed(wide));
    EXPECT_TRUE(Drawn(wide));
    // The tracked bit goes up when the object joins and is cleared again when it is pruned, as the
    // pruning test shows.
    EXPECT_NE(wide->mState & kStateTracked, 0);

    // Stepping along its cells adds it no second time.
    for (float x = 200.0f; x < 600.0f; x += 64.0f)
        MoveCameraTo(x, -300.0f);
    // The last step is x = 584, where the view covers columns 8 to 11 instead of 7 to 10. The
    // object stays in view throughout, and Holds would report a second entry.
    EXPECT_TRUE(Listed(wide));
    EXPECT_TRUE(Drawn(wide));
}

// The camera centre is multiplied by the layer's parallax before cells are looked up, so one
// camera position shows a different stretch of each layer.
TEST_F(ObjectGridLevelTest, ParallaxLayersCullInTheirOwnScale)
{
    mLevel.mWidth = 8000;
    mLevel.mHeight = 600;
    cLayer* back = AddLayer(0.5f, 1.0f);
    cLayer* main = AddLayer(1.0f, 1.0f);
    cLayer* front = AddLayer(2.0f, 1.0f);
    // The same place in each layer's own coordinates.
    cDynamic* inBack = AddObject(back, 1500.0f, 0.0f, 50.0f, 50.0f);
    cDynamic* inMain = AddObject(main, 1500.0f, 0.0f, 50.0f, 50.0f);
    cDynamic* inFront = AddObject(front, 1500.0f, 0.0f, 50.0f, 50.0f);
    BuildObjectGrids(mLevel);
    EXPECT_EQ(front->mGrid->mCellWidth, 512);

    // Camera at 3000: the back layer's view is around 1500, the main one's
    // around 3000, the front one's around 6000.
    InitCameraAt(3000.0f, 0.0f);
    EXPECT_TRUE(Listed(inBack));
    EXPECT_FALSE(Listed(inMain));
    EXPECT_FALSE(Listed(inFront));

    MoveCameraTo(1500.0f, 0.0f);  // main around 1500
    EXPECT_TRUE(Listed(inMain));
    EXPECT_FALSE(Listed(inFront));
    // The view of the back layer is now 350 to 1150, columns 9 to 12 after the shift by 2048,
    // while the object sits in columns 13 and 14.
    EXPECT_FALSE(Listed(inBack));  // back now around 750: its cells are out of view

    MoveCameraTo(750.0f, 0.0f);  // front around 1500
    EXPECT_TRUE(Listed(inFront));
    EXPECT_FALSE(Listed(inMain));
}

TEST_F(ObjectGridLevelTest, MapsWiderThan255Cells)
{
    mLevel.mWidth = 80000;  // 313 columns, half 40064
    mLevel.mHeight = 600;
    cLayer* layer = AddLayer(1.0f, 1.0f);
    // Column 295; in a byte it would read as column 39.
    cDynamic* far = AddObject(layer, 295 * 256 - 40064 + 100.0f, 0.0f, 20.0f, 20.0f);
    BuildObjectGrids(mLevel);
    EXPECT_EQ(far->mCells[0], 295);
    EXPECT_EQ(far->mCells[2], 295);

    // If cell numbers were cut to a byte, 295 would become 295 - 256 = 39 and the object would
    // wrongly appear here.
    InitCameraAt(39 * 256 - 40064 + 110.0f, 0.0f);  // column 39 and its neighbours
    EXPECT_FALSE(Listed(far));
    MoveCameraTo(295 * 256 - 40064 + 110.0f, 0.0f);
    EXPECT_TRUE(Listed(far));
}

// Objects that are not culled by position go into the lists during BuildObjectGrids, before a
// camera exists, and camera moves leave them there.
TEST_F(ObjectGridLevelTest, PersistentAndLayerlessObjectsJoinAtLoad)
{
    mLevel.mWidth = 4000;
    mLevel.mHeight = 4000;
    cLayer* layer = AddLayer(1.0f, 1.0f);
    cDynamic* persistent = AddObject(layer, 1900.0f, 1900.0f, 10.0f, 10.0f, kProtoUpdated | kProtoPersistent);
    cDynamic* always =
        AddObject(layer, 1900.0f, 1900.0f, 10.0f, 10.0f, kProtoUpdated | kProtoAlwaysUpdated | kProtoPersistent);
    // Without a layer there is no grid to sit in, so this one joins at load even though it lacks
    // the persistent flag.
    cDynamic* layerless = AddObject(nullptr, 1900.0f, 1900.0f, 10.0f, 10.0f);
    cDynamic* culled = AddObject(layer, 1900.0f, 1900.0f, 10.0f, 10.0f);
    BuildObjectGrids(mLevel);

    EXPECT_TRUE(Holds(mLevel.mActiveList, persistent));
    EXPECT_TRUE(Holds(mLevel.mAlwaysList, always));
    EXPECT_TRUE(Drawn(persistent));
    EXPECT_TRUE(Holds(mLevel.mActiveList, layerless));
    EXPECT_FALSE(Listed(culled));
    EXPECT_EQ(layer->mGrid->mObjectCount, 1u);  // only the culled one sits in a cell
    // The lists are given spare room at load: the 2 and 1 are the objects already in them, the
    // rest is space for later joins.
    EXPECT_GE(mLevel.mActiveList.capacity, 2u + 1500u);
    EXPECT_GE(mLevel.mAlwaysList.capacity, 1u + 100u);
    EXPECT_GE(mLevel.mLightList.capacity, 20u);

    // Far away from all of them, whatever the camera does.
    InitCameraAt(-1800.0f, -1800.0f);
    MoveCameraTo(-1500.0f, -1800.0f);
    EXPECT_TRUE(Holds(mLevel.mActiveList, persistent));
    EXPECT_TRUE(Holds(mLevel.mAlwaysList, always));
    EXPECT_TRUE(Drawn(persistent));
    EXPECT_TRUE(Holds(mLevel.mActiveList, layerless));
    EXPECT_FALSE(Listed(culled));
}

TEST_F(ObjectGridLevelTest, FoldersJoinAtLoad)
{
    mLevel.mWidth = 1000;
    mLevel.mHeight = 1000;
    AddLayer(1.0f, 1.0f);
    // Built by hand instead of through AddObject, so this test assigns it neither a layer nor the
    // enabled state.
    auto* folder = new cFolder();
    folder->mOwnProto.mFlags = kProtoUpdated;  // its Init would make it persistent; a folder is taken as one anyway
    folder->mLevel = &mLevel;
    PtrArrayPush(mLevel.mObjects, static_cast<cInstance*>(folder));
    BuildObjectGrids(mLevel);
    EXPECT_TRUE(Holds(mLevel.mActiveList, folder));
}

TEST_F(ObjectGridLevelTest, CellsAddOnlyWhenTheyComeIntoView)
{
    mLevel.mWidth = 4000;
    mLevel.mHeight = 600;
    cLayer* layer = AddLayer(1.0f, 1.0f);
    cDynamic* object = AddObject(layer, 0.0f, 0.0f, 20.0f, 20.0f);
    // An object that is not enabled is passed over when its cells are scanned, though it still
    // sits in them.
    object->mState = 0;  // switched off while its cells come into view
    BuildObjectGrids(mLevel);
    InitCameraAt(0.0f, 0.0f);
    EXPECT_FALSE(Listed(object));

    // A camera that stays scans nothing, so the object switched on meanwhile
    // waits until its cells come into view again.
    object->mState = kStateEnabled;
    MoveCameraTo(0.0f, 0.0f);
    // The view moves from -400..400 to -399..401, which is columns 6 to 9 both times, so no cell
    // counts as newly visible.
    MoveCameraTo(1.0f, 0.0f);  // the same cells
    EXPECT_FALSE(Listed(object));
    // Columns 12 to 15 are in view here and the object is in column 8, so the move back makes its
    // cells come into view afresh.
    MoveCameraTo(1500.0f, 0.0f);
    EXPECT_FALSE(Listed(object));
    MoveCameraTo(0.0f, 0.0f);
    EXPECT_TRUE(Listed(object));
    EXPECT_TRUE(Drawn(object));
}

// Four objects share one place and differ only in flags and state, so what stays after the camera
// leaves depends on those alone.
TEST_F(ObjectGridLevelTest, PruningDropsWhatLeftTheView)
{
    mLevel.mWidth = 4000;
    mLevel.mHeight = 600;
    cLayer* layer = AddLayer(1.0f, 1.0f);
    cDynamic* scenery = AddObject(layer, 0.0f, 0.0f, 20.0f, 20.0f, 0);  // drawn, never updated
    cDynamic* idle = AddObject(layer, 0.0f, 0.0f, 20.0f, 20.0f);
    cDynamic* running = AddObject(layer, 0.0f, 0.0f, 20.0f, 20.0f);
    cDynamic* stopped = AddObject(layer, 0.0f, 0.0f, 20.0f, 20.0f);
    BuildObjectGrids(mLevel);
    InitCameraAt(0.0f, 0.0f);
    for (cDynamic* object : {idle, running, stopped})
        EXPECT_TRUE(Holds(mLevel.mActiveList, object));
    EXPECT_TRUE(Drawn(scenery));
    EXPECT_FALSE(Listed(scenery));

    running->mState |= kStateActive;
    // Active but not enabled, to show that being active is not enough to stay.
    stopped->mState = static_cast<uint16_t>((stopped->mState | kStateActive) & ~kStateEnabled);  // switched off
    // The view now covers columns 13 to 15, well away from column 8 where the four objects are.
    MoveCameraTo(1800.0f, 0.0f);

    // An updated object that is active and enabled stays, in its layer and
    // (still tracked) in the active list; every other one leaves both.
    EXPECT_TRUE(Drawn(running));
    EXPECT_TRUE(Holds(mLevel.mActiveList, running));
    EXPECT_NE(running->mState & kStateTracked, 0);
    for (cDynamic* object : {scenery, idle, stopped}) {
        SCOPED_TRACE(object == scenery ? "scenery" : object == idle ? "idle" : "stopped");
        EXPECT_FALSE(Drawn(object));
        EXPECT_FALSE(Listed(object));
        EXPECT_EQ(object->mState & kStateTracked, 0);
    }

    // Once it is no longer active it goes too.
    running->mState &= static_cast<uint16_t>(~kStateActive);
    // One unit further leaves the view on the same columns 13 to 15, yet the object is dropped:
    // pruning does not wait for the range of cells to change.
    MoveCameraTo(1801.0f, 0.0f);
    EXPECT_FALSE(Drawn(running));
    EXPECT_FALSE(Listed(running));
}

// The view is stored as left, top, right, bottom, half a screen from the centre: 100 - 320 = -220
// and -50 - 240 = -290, then 420 and 190. No layers or grids are set up, so InitCamera has to cope
// with an empty level.
TEST_F(ObjectGridLevelTest, ViewFollowsTheCentre)
{
    const int32_t screen[2] = {640, 480};
    const float centre[2] = {100.0f, -50.0f};
    InitCamera(mLevel, screen, centre);
    EXPECT_EQ(mLevel.mScreenSize[0], 640);
    EXPECT_EQ(mLevel.mCameraCentre[0], 100.0f);
    EXPECT_EQ(mLevel.mCameraCentre[1], -50.0f);
    EXPECT_EQ(mLevel.mView[0], -220.0f);
    EXPECT_EQ(mLevel.mView[1], -290.0f);
    EXPECT_EQ(mLevel.mView[2], 420.0f);
    EXPECT_EQ(mLevel.mView[3], 190.0f);
}

} // namespace
